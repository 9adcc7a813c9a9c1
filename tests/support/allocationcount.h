#pragma once
// The counters of the counting allocation operators (countingnew.h), for the
// other source files of a program that counts: while countAllocations is
// set, every allocation adds one to allocationCount.
#include <atomic>

namespace zztest {

inline std::atomic<bool> countAllocations{false};
inline std::atomic<long> allocationCount{0};
// While countOwnThreadsOnly is set, only the allocations of threads that set
// their countThisThread count: for a test whose program runs threads of its
// own (links, a server) beside the path it measures.
inline std::atomic<bool> countOwnThreadsOnly{false};
inline thread_local bool countThisThread = false;

} // namespace zztest
