/*
 * Checks that strings with equal text share one reference-counted entry in the global
 * istringRepository. Sharing is seen from outside through equal character pointers, the count
 * behind a pointer and the repository's number of entries. The repository serves the whole
 * process, so tests compare the number of entries with one taken at their start. The later tests
 * do the same from two threads and, in a child process, after all entries were released.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/istring.h"

namespace {

using Qv::IString;
using Qv::IStringRepository;
using Qv::istringRepository;

TEST(IStringTest, EqualTextsShareOneCountedEntry)
{
    const Qv::s32 before = istringRepository.getEntryCount();
    {
        IString a(Qv::PureString("interned-name"));
        IString b(Qv::PureString("interned-name"));
        EXPECT_EQ(a.chars(), b.chars());
        EXPECT_EQ(IStringRepository::getReferenceCount(a.chars()), 2u);
        EXPECT_EQ(istringRepository.getEntryCount(), before + 1);
        EXPECT_EQ(istringRepository.getBucketCount(), 8192);
        EXPECT_EQ(a.length(), 13);
        EXPECT_TRUE(a == "interned-name");
        EXPECT_TRUE(a != "interned-nam");

        // A copy takes a reference to the same entry, and assigning another text gives it back, so
        // the count goes 2, 3, 2.
        IString c = a;
        EXPECT_EQ(IStringRepository::getReferenceCount(a.chars()), 3u);
        c = Qv::PureString("other");
        EXPECT_EQ(IStringRepository::getReferenceCount(a.chars()), 2u);
        // c holds the only reference to its entry here, so dropping the old text before taking the
        // new one would lose it.
        c = c; // self-assignment keeps the entry
        EXPECT_TRUE(c == "other");
        // The source lies inside the entry being replaced; the new text has to be interned before
        // the old entry is released.
        c.set(c.chars(), 3); // a view of its own characters
        EXPECT_TRUE(c == "oth");
        c.clear();
        EXPECT_TRUE(c.isNull());
    }
    // The inner block has destroyed a, b and c, so their last references are gone and the entry
    // has left the repository.
    EXPECT_EQ(istringRepository.getEntryCount(), before);
}

TEST(IStringTest, NullAndEmptyEquality)
{
    IString null;
    // Null and empty are different values in both directions, though both have no characters to
    // compare.
    EXPECT_TRUE(null == Qv::PureString());
    EXPECT_FALSE(null == Qv::PureString("", 0));
    IString empty(Qv::PureString("", 0));
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.length(), 0);
    EXPECT_TRUE(empty == Qv::PureString("", 0));
    EXPECT_FALSE(empty == Qv::PureString());
    EXPECT_TRUE(empty != "x");
    // Texts with equal hashes only in the low bits still differ by bytes.
    IString ab(Qv::PureString("ab")), ba(Qv::PureString("ba"));
    EXPECT_NE(ab.chars(), ba.chars());
}

TEST(IStringTest, TwoThreadsInternTheSameNames)
{
    constexpr int kNames = 5000;
    std::vector<std::string> names;
    // The numbers 0 to 2499 are used twice and the second half gets a suffix, so all 5000 names
    // differ: index 1 gives thread-name-1 and index 2501 gives thread-name-1-b.
    for (int i = 0; i < kNames; ++i)
        names.push_back("thread-name-" + std::to_string(i % 2500) + (i < 2500 ? "" : "-b"));
    const Qv::s32 before = istringRepository.getEntryCount();

    // Sized before the threads start, so each thread writes only to elements of its own vector and
    // the repository is all they contend for.
    std::vector<IString> first(kNames), second(kNames);
    auto intern = [&names](std::vector<IString>* out, bool reverse) {
        for (int k = 0; k < kNames; ++k) {
            // One thread walks up and the other down, so each name may be created by either of
            // them.
            const int i = reverse ? kNames - 1 - k : k;
            (*out)[i] = Qv::PureString(names[i].c_str());
            IString extra = (*out)[i]; // copies and drops under contention too
        }
    };
    std::thread t1(intern, &first, false);
    std::thread t2(intern, &second, true);
    t1.join();
    t2.join();

    for (int i = 0; i < kNames; ++i) {
        ASSERT_EQ(first[i].chars(), second[i].chars()) << names[i];
        ASSERT_TRUE(first[i] == Qv::PureString(names[i].c_str()));
        // One reference from each vector; a higher count would mean that an extra copy was not
        // given back.
        ASSERT_EQ(IStringRepository::getReferenceCount(first[i].chars()), 2u);
    }
    EXPECT_EQ(istringRepository.getEntryCount(), before + kNames);

    // Both threads drop the same names together, and whichever comes last for a name has to remove
    // its entry exactly once.
    std::thread d1([&first] { first.clear(); });
    std::thread d2([&second] { second.clear(); });
    d1.join();
    d2.join();
    EXPECT_EQ(istringRepository.getEntryCount(), before);
}

// IStrings that outlive the exit-time release (statics destroyed later) must
// still read their text and do no harm, and late names still intern.
TEST(IStringDeathTest, ReleaseAllLeavesLateStringsHarmless)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // releaseAll runs in the child process only, so the parent's repository stays usable for other
    // tests. std::exit does not destroy the block's strings but does run static destructors, so a
    // crash there would change the exit code.
    EXPECT_EXIT(
        {
            IString early(Qv::PureString("early-name"));
            IString copy = early;
            istringRepository.releaseAll();
            const bool readable = copy == "early-name" && early == "early-name";
            copy.clear();
            early = Qv::PureString("late-name");
            IString again(Qv::PureString("late-name"));
            const bool ok = readable && again.chars() == early.chars() && again == "late-name";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
