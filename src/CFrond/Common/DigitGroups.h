#pragma once
// Digits of a number in groups from the right ("1,234,567", "1-2345-6789"):
// the one grouping of every number text on screen.
#include "base/qvtypes.h"

// Writes the decimal digits of value into out, a separator between groups of
// groupSize digits counted from the right (no separator for a separator count
// of 0 units). At most capacity units are written: a longer text is cut at
// the end. Returns the units written. groupSize below 1 writes no separators.
Qv::s32 formatDigitGroups(unsigned long long value, Qv::s32 groupSize, const Qv::u16* separator,
                          Qv::s32 separatorLength, Qv::u16* out, Qv::s32 capacity);
