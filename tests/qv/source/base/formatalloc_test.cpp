// Heap use of formatting, seen through a counting global operator new. The
// replacement covers the whole test program but counts only while a test on
// the current thread asks it to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

namespace {

// Both variables have constant initializers, so operator new can read them even when something
// allocates during start-up, before dynamic initialization has run.
thread_local bool t_allocCounting = false;
thread_local int t_allocCount = 0;

// A request is counted before malloc runs, so one that then fails is counted too. A zero size is
// raised to one byte, because operator new must return a non-null pointer for it while malloc(0)
// may return null, which would be mistaken for exhaustion.
void* allocCounted(std::size_t size)
{
    if (t_allocCounting)
        ++t_allocCount;
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* allocCountedAligned(std::size_t size, std::align_val_t alignment)
{
    if (t_allocCounting)
        ++t_allocCount;
    const std::size_t a = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc demands: 20 bytes at
    // alignment 16 become 35 / 16 * 16 = 32.
    void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Counts the allocations made while it lives.
class AllocCounter {
public:
    // Starting a counter resets the thread's one shared count, so counters can follow each other
    // but not nest.
    AllocCounter()
    {
        t_allocCount = 0;
        t_allocCounting = true;
    }
    ~AllocCounter() { t_allocCounting = false; }
    // Counting ends before the value is returned, so whatever the assertion around the call
    // allocates stays out of the result. The count itself survives until the next counter starts.
    int stop()
    {
        t_allocCounting = false;
        return t_allocCount;
    }
};

} // namespace

void* operator new(std::size_t size) { return allocCounted(size); }
void* operator new[](std::size_t size) { return allocCounted(size); }
// The nothrow forms are noexcept, so bad_alloc has to be caught here and turned into null; letting
// it escape would terminate the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocCounted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocCounted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocCountedAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocCountedAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return allocCountedAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return allocCountedAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
// Each form of delete ends in free, which accepts memory from both malloc and aligned_alloc and
// ignores null. The whole set is replaced together so that no block from these operators reaches
// the library's own delete.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

TEST(FormatAllocation, EmbeddedStringMakesNoHeapAllocation)
{
    const Qv::String name("table.cfg");
    Qv::EmbeddedString<256> text;
    // The name and the text buffer exist before counting starts, so only the format call is
    // measured.
    AllocCounter counter;
    text.format("%n:%n: %n", name, Qv::fs32(1234, 6, Qv::FormatPad::zero), Qv::ffloat(2.5f, ".3f"));
    EXPECT_EQ(counter.stop(), 0);
    EXPECT_EQ(std::string(text.chars(), size_t(text.length())), "table.cfg:001234: 2.500");
}

TEST(FormatAllocation, FixedUcs2FormatsMakeNoHeapAllocation)
{
    const Qv::u16 units[] = {'a', 0xE9};
    const Qv::PureUcs2 word(units, 2);
    Qv::EmbeddedUcs2<64> text;
    AllocCounter counter;
    text.format("%n-%n-%n", word, 42, "x");
    EXPECT_EQ(counter.stop(), 0);
    // Two units of word, a dash, two digits, a dash and one letter: 2 + 1 + 2 + 1 + 1 = 7.
    EXPECT_EQ(text.length(), 7);
}

TEST(FormatAllocation, StringFormatAllocatesOnceUpTo1024Characters)
{
    const std::string body(1000, 'b');
    const Qv::fstring bodyItem(body.data(), Qv::s32(body.size()));
    // The expected length is 1000 for the body, at least one character for the 7, and 8 for the
    // float. Width 16 gives 1000 + 16 + 8 = 1024, the longest result that may still cost a single
    // allocation.
    for (const int width : {0, 10, 16}) {
        Qv::String text;
        AllocCounter counter;
        text.format("%n%n%n", bodyItem, Qv::fs32(7, width, Qv::FormatPad::after), 1.5f);
        EXPECT_EQ(counter.stop(), 1) << width;
        EXPECT_EQ(text.length(), 1000 + (width > 1 ? width : 1) + 8) << width;
    }

    // 1024 characters exactly still fit the inline part.
    Qv::String text;
    AllocCounter counter;
    text.format("%n%n", bodyItem, Qv::fs32(5, 24, Qv::FormatPad::zero));
    EXPECT_EQ(counter.stop(), 1);
    EXPECT_EQ(text.length(), 1024);

    // Longer results grow the second part.
    AllocCounter longer;
    // The text already holds 1024 characters from the call before; this result needs 2000, so more
    // than one allocation is expected.
    text.format("%n%n", bodyItem, bodyItem);
    EXPECT_GT(longer.stop(), 1);
    EXPECT_EQ(text.length(), 2000);
}

TEST(FormatAllocation, Ucs2FormatAllocatesOnceUpTo512Units)
{
    Qv::Ucs2 text;
    const std::string body(500, 'u');
    AllocCounter counter;
    // 500 units of body and a number padded to 12 give 512, exactly the limit.
    text.format("%n%n", Qv::fstring(body.data(), Qv::s32(body.size())), Qv::fs32(-5, 12, Qv::FormatPad::zero));
    EXPECT_EQ(counter.stop(), 1);
    EXPECT_EQ(text.length(), 512);
}
