/*
 * Checks the 8-bit and 16-bit string classes together with the pool that supplies their buffers. A
 * string is empty, borrows someone else's text or owns a pooled buffer, and the tests tell these
 * apart by the storage kind, by comparing text pointers and by the pool's counters. The pool is
 * shared by all tests, so each one notes the counters first and then checks differences, not
 * absolute values. Strings have to be cleared or leave their scope before a count is expected to
 * be back at its start.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CFrond/Common/FRStr.h"
#include "CFrond/Common/FRStringPool.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

namespace {

FRStringPool& strPool()
{
    return *FRStringPool::Get();
}

// Copies by length and not up to a terminator, because borrowed text may go on past the string's
// end.
std::u16string strUnits(const FRUcs2& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.GetText()), s.GetLength());
}

// Uses the length for the same reason: a string borrowing the 2 characters "or" out of "borrowed"
// would otherwise read as "orrowed".
std::string strBytes(const FRStr& s)
{
    return std::string(s.GetText(), s.GetLength());
}

} // namespace

TEST(FRStrBasics, EmptyBorrowedAndPooledKinds)
{
    FRStr s;
    EXPECT_EQ(s.GetStorage(), FRStorage_Empty);
    EXPECT_EQ(s.GetText(), FRStr::Empty());
    EXPECT_EQ(s.GetText()[0], 0);

    // Setting zero characters is not the same as clearing. Both show the shared empty text, but
    // only Clear and a null pointer lead to the Empty kind.
    s.Set("", 0);
    EXPECT_EQ(s.GetStorage(), FRStorage_Borrowed);
    EXPECT_EQ(s.GetText(), FRStr::Empty());
    s.Clear();
    EXPECT_EQ(s.GetStorage(), FRStorage_Empty);

    s.Set("hello");
    EXPECT_EQ(s.GetStorage(), FRStorage_Pooled);
    EXPECT_EQ(strBytes(s), "hello");
    EXPECT_EQ(s.GetText()[5], 0); // pooled buffers are terminated

    s.Set(static_cast<const char*>(nullptr));
    EXPECT_EQ(s.GetStorage(), FRStorage_Empty);

    const char literal[] = "borrowed";
    FRStr ref = FRStr::Ref(literal);
    EXPECT_EQ(ref.GetStorage(), FRStorage_Borrowed);
    EXPECT_EQ(ref.GetText(), literal);
    EXPECT_EQ(ref.GetLength(), 8u);
    EXPECT_EQ(FRStr::Ref(literal, 3).GetLength(), 3u);
    EXPECT_EQ(FRStr::Ref(Qv::PureString("abc", 2)).GetLength(), 2u);
    EXPECT_EQ(FRStr::Ref(static_cast<const char*>(nullptr)).GetStorage(), FRStorage_Empty);

    // Points into the middle of the literal without copying, so the string has no terminator of
    // its own after "or".
    ref.Attach(literal + 1, 2);
    EXPECT_EQ(strBytes(ref), "or");
    EXPECT_TRUE(ref == "or");
    EXPECT_TRUE(ref == FRStr::Ref("or"));
    EXPECT_FALSE(ref == FRStr::Ref("ox"));
}

TEST(FRStrBasics, CopiesShareBorrowedAndDuplicatePooled)
{
    const char literal[] = "shared";
    FRStr borrowed = FRStr::Ref(literal);
    FRStr copy(borrowed);
    EXPECT_EQ(copy.GetText(), literal);
    EXPECT_EQ(copy.GetStorage(), FRStorage_Borrowed);

    FRStr pooled;
    pooled.Set("owned text");
    // Taken while pooled already owns its buffer, so the counts below show only the buffers added
    // by copies.
    const Qv::s32 live = strPool().GetLiveCount();
    FRStr pooledCopy;
    pooledCopy = pooled;
    EXPECT_EQ(strPool().GetLiveCount(), live + 1);
    EXPECT_NE(pooledCopy.GetText(), pooled.GetText());
    EXPECT_EQ(pooledCopy.GetStorage(), FRStorage_Pooled);
    EXPECT_TRUE(pooledCopy == pooled);

    // Assigning a string to itself keeps its buffer.
    const char* before = pooled.GetText();
    FRStr& alias = pooled;
    pooled = alias;
    EXPECT_EQ(pooled.GetText(), before);
    EXPECT_EQ(strPool().GetLiveCount(), live + 1);

    // A string that borrows a pooled buffer and then copies its owner takes
    // a buffer of its own: one buffer never has two owners.
    FRStr borrower = FRStr::Ref(pooled.GetText(), static_cast<int>(pooled.GetLength()));
    borrower = pooled;
    EXPECT_EQ(borrower.GetStorage(), FRStorage_Pooled);
    EXPECT_NE(borrower.GetText(), pooled.GetText());
    // Borrower and pooledCopy each own one extra buffer by now; clearing both leaves just the one
    // counted at the start.
    borrower.Clear();
    pooledCopy.Clear();
    EXPECT_EQ(strPool().GetLiveCount(), live);

    // Moves hand the buffer over.
    FRStr moved(static_cast<FRStr&&>(pooled));
    EXPECT_EQ(moved.GetText(), before);
    EXPECT_EQ(pooled.GetStorage(), FRStorage_Empty);
}

TEST(FRStrBasics, SetFromOwnTextKeepsPoolBalanced)
{
    const Qv::s32 live = strPool().GetLiveCount();
    {
        FRStr s;
        s.Set("abcdefghijklmnopqrstuvwxyz");
        // The source lies in the buffer being replaced. 26 characters need a 32-byte buffer and 3
        // need a 16-byte one, so the text must be copied before the old buffer goes back to the
        // pool.
        s.Set(s.GetText(), 3); // shorter, from its own buffer
        EXPECT_EQ(strBytes(s), "abc");
        s.Set(s.GetText() + 1, 100); // cut to what the text holds
        EXPECT_EQ(strBytes(s), "bc");
        EXPECT_EQ(strPool().GetLiveCount(), live + 1);
    }
    EXPECT_EQ(strPool().GetLiveCount(), live);

    {
        FRUcs2 u;
        // 26 units take 54 bytes with the terminator and 20 units take 42, both within a 64-byte
        // buffer. 4 units take 10 bytes, which belongs to the 16-byte class.
        u.Set("abcdefghijklmnopqrstuvwxyz");
        u.Set(u.GetText(), 20); // same pool class: cut in place
        EXPECT_EQ(u.GetLength(), 20u);
        u.Set(u.GetText(), 4); // another class: moved to a smaller buffer
        EXPECT_EQ(strUnits(u), u"abcd");
        u.Set(u.GetText(), 50); // never longer than it is
        EXPECT_EQ(u.GetLength(), 4u);
        // A length of zero gives the buffer back at once, as the live count shows while the string
        // still exists.
        u.Set(u.GetText(), 0);
        EXPECT_EQ(u.GetLength(), 0u);
        EXPECT_EQ(strPool().GetLiveCount(), live);
    }
    EXPECT_EQ(strPool().GetLiveCount(), live);
}

// Which pool class a string of each length draws from.
TEST(FRStrPool, SizeClassTable)
{
    struct Case {
        unsigned length;
        bool ucs2;
        int sizeClass; // -1: heap
    };
    // The rows sit on both sides of the class limits, which are 16, 32, 64 and 128 bytes with the
    // terminator included. 15 characters plus 1 byte just fit class 0 and 16 do not; 7 units make
    // 14 + 2 = 16 bytes and fit, while 8 units need 18.
    const Case cases[] = {
        {1, false, 0},   {15, false, 0},  {16, false, 1},  {31, false, 1}, {32, false, 2},
        {127, false, 3}, {128, false, -1}, {7, true, 0},   {8, true, 1},   {63, true, 3},
        {64, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << (c.ucs2 ? " units" : " bytes"));
        const unsigned bytes = c.ucs2 ? 2 * c.length : c.length;
        const unsigned terminator = c.ucs2 ? 2 : 1;
        EXPECT_EQ(FRStringPool::GetSizeClass(bytes, terminator), c.sizeClass);

        const Qv::s32 live = strPool().GetLiveCount();
        const Qv::s32 heap = strPool().GetHeapCount();
        const Qv::s32 freeBefore = c.sizeClass >= 0 ? strPool().GetFreeCount(c.sizeClass) : 0;
        if (c.ucs2) {
            FRUcs2 s;
            std::u16string text(c.length, u'x');
            s.Set(reinterpret_cast<const unsigned short*>(text.data()), c.length);
            EXPECT_EQ(strPool().GetLiveCount(), live + 1);
            // A heap buffer counts as live too, so a long string raises both counters.
            EXPECT_EQ(strPool().GetHeapCount(), heap + (c.sizeClass < 0 ? 1 : 0));
        } else {
            FRStr s;
            std::string text(c.length, 'x');
            s.Set(text.data(), c.length);
            EXPECT_EQ(strPool().GetLiveCount(), live + 1);
            EXPECT_EQ(strPool().GetHeapCount(), heap + (c.sizeClass < 0 ? 1 : 0));
        }
        EXPECT_EQ(strPool().GetLiveCount(), live);
        EXPECT_EQ(strPool().GetHeapCount(), heap);
        if (c.sizeClass >= 0) {
            // If the list had a free buffer, the string took it and returned it. If the list was
            // empty, the new buffer joins it on release, so at least one must be there.
            EXPECT_GE(strPool().GetFreeCount(c.sizeClass), freeBefore > 0 ? freeBefore : 1);
        }
    }
}

TEST(FRStrPool, FreedBuffersComeBackLastInFirstOut)
{
    FRStringPool& pool = strPool();
    // Lengths 20, 25 and 17 all fall into the 32-byte class, which is why the later requests can
    // get these same two buffers back although the lengths differ.
    char* a = pool.Alloc(20, 1);
    char* b = pool.Alloc(20, 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    pool.Free(a, 20, 1);
    pool.Free(b, 20, 1);
    EXPECT_EQ(pool.Alloc(25, 1), b);
    EXPECT_EQ(pool.Alloc(17, 1), a);
    // Free is told the length and terminator again, so pass those of the latest Alloc; here a was
    // last handed out for 17 characters and b for 25.
    pool.Free(a, 17, 1);
    pool.Free(b, 25, 1);

    // Empty requests use the shared empty buffer and count nothing.
    const Qv::s32 live = pool.GetLiveCount();
    char* empty = pool.Alloc(0, 1);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(pool.Alloc(0, 2), empty);
    pool.Free(empty, 0, 1);
    pool.Free(nullptr, 5, 1);
    EXPECT_EQ(pool.GetLiveCount(), live);
}

TEST(FRStrPool, TwoThreadsBalanceTheLiveCount)
{
    const Qv::s32 live = strPool().GetLiveCount();
    const Qv::s32 heap = strPool().GetHeapCount();
    // Lengths run from 0 to 199 and so cover the empty buffer, the size classes and the heap. With
    // eight slots overwritten in turn, both threads keep taking and returning buffers at the same
    // time. The strings die with the vector when the worker returns, so the counts can be compared
    // once both threads are joined.
    auto worker = [](unsigned seed) {
        std::vector<FRStr> held(8);
        for (int i = 0; i < 10000; ++i) {
            const unsigned length = (seed * 31 + static_cast<unsigned>(i) * 17) % 200;
            std::string text(length, static_cast<char>('a' + i % 26));
            FRStr& slot = held[static_cast<size_t>(i) % held.size()];
            slot.Set(text.data(), length);
            // Looks at the last character, which would likely differ if the other thread had been
            // given the same buffer. Length 0 has no last character and is skipped.
            if (slot.GetLength() != length || (length > 0 && slot.GetText()[length - 1] != text[length - 1]))
                ADD_FAILURE() << "string content lost";
        }
    };
    std::thread first(worker, 1u);
    std::thread second(worker, 2u);
    first.join();
    second.join();
    EXPECT_EQ(strPool().GetLiveCount(), live);
    EXPECT_EQ(strPool().GetHeapCount(), heap);
}

TEST(FRUcs2Basics, Utf8ConversionsBothWays)
{
    FRUcs2 u;
    u.Set("caf\xC3\xA9 \xE2\x82\xAC"); // "café €"
    EXPECT_EQ(strUnits(u), u"caf\u00E9 \u20AC");
    EXPECT_EQ(u.GetStorage(), FRStorage_Pooled);
    EXPECT_EQ(u.GetText()[u.GetLength()], 0);

    FRStr back;
    back.Set(u.View());
    EXPECT_EQ(strBytes(back), "caf\xC3\xA9 \xE2\x82\xAC");

    // A sequence cut by the end of the input ends the text.
    u.Set("ab\xE2\x82", 4);
    EXPECT_EQ(strUnits(u), u"ab");
    u.Set(static_cast<const char*>(nullptr));
    EXPECT_EQ(u.GetStorage(), FRStorage_Empty);

    // A view without storage empties an 8-bit string.
    back.Set(Qv::PureUcs2());
    EXPECT_EQ(back.GetLength(), 0u);
}

TEST(FRUcs2Basics, BorrowCopyAndCompare)
{
    static const unsigned short text[] = {'h', 'i', '!', 0};
    FRUcs2 ref = FRUcs2::Ref(text, 2);
    EXPECT_EQ(ref.GetStorage(), FRStorage_Borrowed);
    EXPECT_EQ(ref.GetText(), text);
    FRUcs2 copy = ref;
    EXPECT_EQ(copy.GetText(), text);

    FRUcs2 owned;
    owned.Set(text, 3);
    FRUcs2 ownedCopy;
    ownedCopy.Set(owned);
    EXPECT_NE(ownedCopy.GetText(), owned.GetText());
    EXPECT_TRUE(ownedCopy == owned);
    // The borrowed string holds only "hi", so the lengths 3 and 2 already make them unequal.
    EXPECT_FALSE(ownedCopy == ref);

    FRUcs2 viaView;
    viaView.Attach(Qv::PureUcs2(text, 3));
    EXPECT_TRUE(viaView == owned);
    EXPECT_EQ(FRUcs2::Ref(Qv::PureUcs2(text, 1)).GetLength(), 1u);

    // Borrowing the own text only shortens it.
    ref.Set(ref.GetText(), 1);
    EXPECT_EQ(ref.GetLength(), 1u);
    EXPECT_EQ(ref.GetStorage(), FRStorage_Borrowed);
}

TEST(FRStrDeathTest, CopyOfUnknownStorageKindStops)
{
    // The statement runs in a child process, so the damaged string does no harm here. The write
    // relies on the storage kind being the fourth int of the object; if the members of FRStr move,
    // the index must follow. The empty pattern accepts whatever is printed.
    EXPECT_DEATH(
        {
            FRStr bad = FRStr::Ref("x");
            // Corrupt the kind the way a stray write would.
            reinterpret_cast<int*>(&bad)[3] = 7;
            FRStr copy(bad);
        },
        "");
}

TEST(FRStrFormat, StringsPrintAsParameters)
{
    FRStr name;
    name.Set("Bumper");
    FRUcs2 label;
    label.Set("\xC3\xA9t\xC3\xA9");
    Qv::String text;
    // The output is 8-bit, so each é of the 16-bit label comes out as a single '*', not as its two
    // UTF-8 bytes.
    text.format(Qv::PureString("%n: %n"), name, label);
    EXPECT_EQ(std::string(text.chars(), static_cast<size_t>(text.length())), "Bumper: *t*");

    Qv::Ucs2 wide;
    // With 16-bit output the same label keeps its é, and the 8-bit name is widened.
    wide.format(Qv::PureString("%n=%n"), name, label);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.units()), static_cast<size_t>(wide.length())),
              u"Bumper=\u00E9t\u00E9");
}
