// Buffered strings and their pool: the size classes, reuse of released
// buffers, copies that never see a change, formatting, UTF-8 input, and no
// allocation once the pool is warm.
#include <gtest/gtest.h>

#include <string>

#include "base/format.h"
#include "buffered_string.h"
#include "support/countingnew.h"

namespace {

// A null string reads as an empty one here, so tests that care about the difference ask isNull()
// themselves.
std::string text(const BufferedString& s)
{
    return s.isNull() ? std::string() : std::string(s.chars(), static_cast<size_t>(s.length()));
}

// Units from 0x80 up become '?', so this suits only ASCII expectations. The UTF-8 checks compare
// units directly.
std::string text(const BufferedUcs2& s)
{
    std::string out;
    for (Qv::s32 i = 0; i < s.length(); ++i)
        out += s.units()[i] < 0x80 ? static_cast<char>(s.units()[i]) : '?';
    return out;
}

// Pooling on for the tests that need it (the global pool starts off).
struct PoolOn {
    // Nothing switches pooling off again, so it outlasts the test that creates this object.
    PoolOn() { gStringBufferHolder.Init(); }
};

TEST(StringBufferPool, SizeClasses)
{
    struct Case {
        Qv::s64 bytes;
        Qv::s32 sizeClass;
    };
    // Class n holds up to 64 << n bytes: 65 needs class 1 (128 bytes), and 4194304 is 64 << 16, so
    // one byte more gives 17.
    const Case cases[] = {{0, 0}, {1, 0}, {64, 0}, {65, 1}, {128, 1}, {129, 2}, {4194304, 16}, {4194305, 17}};
    for (const Case& c : cases)
        EXPECT_EQ(cStringBufferHolder::SizeClass(c.bytes), c.sizeClass) << c.bytes;
}

TEST(StringBufferPool, CapacitiesAndReuse)
{
    cStringBufferHolder pool;
    pool.Init();
    cStringBuffer* small = pool.Allocate(1);
    EXPECT_EQ(small->GetCapacity(), 64);
    // A buffer leaves the pool with no references. Strings add theirs when they take it.
    EXPECT_EQ(small->GetReferences(), 0);
    cStringBuffer* medium = pool.Allocate(65);
    EXPECT_EQ(medium->GetCapacity(), 128);
    pool.Free(medium);
    EXPECT_EQ(pool.GetFreeCount(1), 1);
    // 100 bytes fall in class 1 (65 to 128), so the buffer just released comes back, shown by the
    // equal pointer.
    EXPECT_EQ(pool.Allocate(100), medium);
    EXPECT_EQ(pool.GetFreeCount(1), 0);
    cStringBuffer* huge = pool.Allocate(4194305);
    // Beyond the pooled classes the capacity is the exact request, not rounded up to a power of
    // two.
    EXPECT_EQ(huge->GetCapacity(), 4194305);
    pool.Free(huge); // deleted, never kept
    for (Qv::s32 i = 0; i < cStringBufferHolder::kClassCount; ++i)
        EXPECT_EQ(pool.GetFreeCount(i), 0) << i;
    pool.Free(small);
    // Not a second release of the same allocation: the pool handed medium out again for the 100
    // bytes.
    pool.Free(medium);
    EXPECT_EQ(pool.GetFreeCount(0), 1);
}

TEST(StringBufferPool, WithoutInitNothingIsKept)
{
    cStringBufferHolder pool;
    cStringBuffer* buffer = pool.Allocate(10);
    pool.Free(buffer);
    EXPECT_EQ(pool.GetFreeCount(0), 0);
}

TEST(BufferedStringTest, CopiesShareAndNeverSeeChanges)
{
    PoolOn pool;
    BufferedString first;
    first.set("score", 5);
    BufferedString copy(first);
    EXPECT_EQ(copy.buffer(), first.buffer());
    EXPECT_EQ(first.buffer()->GetReferences(), 2);
    // The buffer has two holders here, so the append must move copy to a buffer of its own before
    // writing.
    copy += Qv::PureString(" 100");
    copy += '!';
    EXPECT_EQ(text(first), "score");
    EXPECT_EQ(text(copy), "score 100!");
    EXPECT_NE(copy.buffer(), first.buffer());

    BufferedString assigned;
    assigned = first;
    // Source and target share one buffer at this point. The append has to read the old text while
    // giving assigned a new buffer.
    assigned += first;
    EXPECT_EQ(text(assigned), "scorescore");
    EXPECT_EQ(text(first), "score");
    first += first; // its own text, in place
    EXPECT_EQ(text(first), "scorescore");
}

TEST(BufferedStringTest, NullAndEmpty)
{
    PoolOn pool;
    BufferedString s;
    EXPECT_TRUE(s.isNull());
    s += Qv::PureString("");
    EXPECT_TRUE(s.isNull());
    BufferedString other;
    other.set("abc", 3);
    // Appending to a null string takes over the other's buffer, with no characters copied.
    s += other; // shares
    EXPECT_EQ(s.buffer(), other.buffer());
    s.set(nullptr, 3);
    EXPECT_TRUE(s.isNull());
    // A format whose result is empty gives a null string, not an empty buffer.
    s.format(Qv::PureString("%n"), Qv::PureString(""));
    EXPECT_TRUE(s.isNull());
    s.format(Qv::PureString("%n-%n"), 12, Qv::PureString("x"));
    EXPECT_EQ(text(s), "12-x");
    s.setNull();
    EXPECT_EQ(s.length(), 0);
}

TEST(BufferedStringTest, LongTextsGrowPastTheInlineStream)
{
    PoolOn pool;
    const std::string part(1500, 'p');
    BufferedString s;
    s.format(Qv::PureString("%n%n"), Qv::PureString(part.c_str()), Qv::PureString(part.c_str()));
    EXPECT_EQ(text(s), part + part);
    // The text has 3000 characters: 2048 is too small, so the next class, 4096, is used.
    EXPECT_EQ(s.buffer()->GetCapacity(), 4096);
}

TEST(BufferedUcs2Test, Utf8SetAndFormat)
{
    PoolOn pool;
    BufferedUcs2 s;
    // The two bytes are the UTF-8 form of U+00E9, so the length counts units, not bytes.
    s.setAsUtf8("\xC3\xA9", 2);
    ASSERT_EQ(s.length(), 1);
    EXPECT_EQ(s.units()[0], 0xE9);
    // 0xFF can't occur in UTF-8. It becomes one replacement character, and the text before it is
    // kept.
    s.setAsUtf8("ab\xFF", 3);
    ASSERT_EQ(s.length(), 3);
    EXPECT_EQ(s.units()[2], 0xFFFD);
    s.setAsUtf8("", 0);
    EXPECT_TRUE(s.isNull());

    BufferedUcs2 formatted;
    formatted.format(Qv::PureString("%n of %n"), 3, 5);
    EXPECT_EQ(text(formatted), "3 of 5");
    BufferedUcs2 copy(formatted);
    // Formatting over a shared buffer must not write into it, or copy would change too.
    formatted.format(Qv::PureString("%n/%n"), 1, 2);
    EXPECT_EQ(text(copy), "3 of 5");
    EXPECT_EQ(text(formatted), "1/2");

    const Qv::u16 units[] = {'h', 'i'};
    BufferedUcs2 plain;
    plain.set(units, 2);
    EXPECT_EQ(text(plain), "hi");
    plain.set(nullptr, 2);
    EXPECT_TRUE(plain.isNull());
}

TEST(BufferedStringTest, SteadyStateFormattingAndAppendingAllocateNothing)
{
    PoolOn pool;
    BufferedString score;
    BufferedString line;
    BufferedUcs2 label;
    auto frame = [&](int n) {
        score.format(Qv::PureString("%n POINTS"), n * 1000);
        line.setNull();
        line += Qv::PureString("BALL ");
        line += score;
        line += '.';
        label.format(Qv::PureString("%n/%n"), n, 3);
    };
    // Warms the pool up. The later, longer texts still fit the smallest class ("BALL 999000
    // POINTS." has 19 characters), so the counted frames need no new buffer size.
    for (int n = 0; n < 10; ++n)
        frame(n);
    // Counting starts only after the warm-up and stops before the expectations, whose own strings
    // would allocate.
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (int n = 0; n < 1000; ++n)
        frame(n);
    zztest::countAllocations = false;
    EXPECT_EQ(zztest::allocationCount.load(), 0);
    EXPECT_EQ(text(line), "BALL 999000 POINTS.");
}

} // namespace
