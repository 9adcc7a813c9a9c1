#pragma once
// The counters of the counting allocation operators (countingnew.h), for the
// other source files of a program that counts: while countAllocations is
// set, every allocation adds one to allocationCount.
#include <atomic>

namespace zztest {

inline std::atomic<bool> countAllocations{false};
inline std::atomic<long> allocationCount{0};

} // namespace zztest
