#pragma once
// Counting replacements of the global allocation operators, for programs that
// check that a path allocates nothing (tests and benchmarks). Include this
// header in exactly one source file of the program: it defines the
// operators. While countAllocations is set, every allocation adds one to
// allocationCount (other source files of the program read the counters
// through allocationcount.h).
#include <cstddef>
#include <cstdlib>
#include <new>

#include "allocationcount.h"

namespace zztest {

// Kept out of line: the compiler must not pair these operators with the
// standard ones when it inlines them.
[[gnu::noinline]] inline void *countedAllocate(std::size_t size, std::size_t alignment)
{
    if (countAllocations.load(std::memory_order_relaxed) &&
        (!countOwnThreadsOnly.load(std::memory_order_relaxed) || countThisThread))
        allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    void *p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace zztest

// The deletes stay out of line, so that the compiler never sees a pointer of
// operator new reach free().
void *operator new(std::size_t size) { return zztest::countedAllocate(size, 0); }
void *operator new[](std::size_t size) { return zztest::countedAllocate(size, 0); }
void *operator new(std::size_t size, std::align_val_t a) { return zztest::countedAllocate(size, std::size_t(a)); }
void *operator new[](std::size_t size, std::align_val_t a) { return zztest::countedAllocate(size, std::size_t(a)); }
// The nothrow forms too: their memory reaches the deletes below.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return zztest::countedAllocate(size, 0);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
[[gnu::noinline]] void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void *p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
