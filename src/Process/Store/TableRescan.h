#pragma once
// The rescan of the table packages that the store's table processes end
// with: the packages read again and the catalogue entries merged at once, so
// that a caller sees the result in the same frame. Main thread only.
namespace StoreTables {
void Rescan();
} // namespace StoreTables
