// Score and user-id texts, and the texts of score limits and penalties.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/simplememoryfilesystem.h"
#include "score_text.h"
#include "shelltext.h"
#include "string_table.h"
#include "support/allocationcount.h"

namespace {

using shelltest::utf8;

// Checks the texts made from scores, user ids, score limits and penalties, comparing them as plain
// strings. score and userId let the engine write into a 64-unit stack array through a StaticUcs2,
// whose capacity a test can lower to see where the text is cut; it must stay at 64 or below. Limit
// and penalty texts come from a string table instead, so their fixture points the global
// StringTable::sInstance at a table built in memory and puts the old pointer back afterwards.
std::string score(long long value, long long limit, Qv::s32 capacity = 64)
{
    Qv::u16 units[64];
    Qv::StaticUcs2 out(units, capacity);
    getScoreString(value, out, limit);
    return utf8(out);
}

// The capacity may be at most 64, the size of the array behind the text.
std::string userId(unsigned long long id, Qv::s32 capacity = 64)
{
    Qv::u16 units[64];
    Qv::StaticUcs2 out(units, capacity);
    getUserIDString(id, out);
    return utf8(out);
}

TEST(ScoreText, GroupsAndMillions)
{
    // As a limit, LLONG_MAX leaves every score grouped except those whose magnitude reaches it:
    // LLONG_MAX itself, LLONG_MIN + 1 and LLONG_MIN.
    const long long none = LLONG_MAX;
    struct Case {
        long long value;
        long long limit;
        const char* text;
    };
    // Millions are cut, not rounded: 12,345,678,900 gives 12,345M and 1,999,999 gives 1M. The
    // limit is compared with the magnitude, so -12,345,678,900 also passes 10,000,000,000. The
    // LLONG_MIN rows matter because its magnitude is one more than a long long can hold.
    const Case cases[] = {
        {0, none, "0"},
        {999, none, "999"},
        {1000, none, "1,000"},
        {1001, none, "1,001"},
        {1234567, none, "1,234,567"},
        {1000000000, none, "1,000,000,000"},
        {12345678900ll, 10000000000ll, "12,345M"},
        // At the limit the score is shown in millions.
        {10000000000ll, 10000000000ll, "10,000M"},
        {9999999999ll, 10000000000ll, "9,999,999,999"},
        {1000000, 1000000, "1M"},
        {999999, 1000000, "999,999"},
        {1999999, 1000000, "1M"},
        // Negative scores: "-" before the magnitude's text.
        {-1, none, "-1"},
        {-1234, none, "-1,234"},
        {-12345678900ll, 10000000000ll, "-12,345M"},
        {LLONG_MAX, none, "9,223,372,036,854M"},
        {LLONG_MAX - 1, none, "9,223,372,036,854,775,806"},
        {LLONG_MIN, none, "-9,223,372,036,854M"},
        {LLONG_MIN + 1, none, "-9,223,372,036,854M"},
        {LLONG_MIN, 1000000, "-9,223,372,036,854M"},
        // A limit of 0 or below shows every score in millions.
        {5, 0, "0M"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(score(c.value, c.limit), c.text) << c.value << " limit " << c.limit;
}

TEST(ScoreText, ItalianMillionsAndAShortBuffer)
{
    // The suffix is kept between calls and getScoreString takes no language, so the test must end
    // on a language that shows "M"; otherwise "Mil" would leak into later tests.
    setMillionMeasureTextFor(Qv::PureString("ita"));
    EXPECT_EQ(score(1000000, 1000000), "1Mil");
    EXPECT_EQ(score(12345678900ll, 10000000000ll), "12,345Mil");
    setMillionMeasureTextFor(Qv::PureString("ger"));
    EXPECT_EQ(score(1000000, 1000000), "1M");
    // Cut at the buffer, never written past it.
    Qv::u16 units[8] = {};
    // The fill value makes a stray write visible: with a capacity of 4, units[4] is the first unit
    // that must keep it.
    for (Qv::u16& u : units)
        u = 0xBEEF;
    Qv::StaticUcs2 out(units, 4);
    getScoreString(1234567, out, LLONG_MAX);
    EXPECT_EQ(utf8(out), "1,23");
    EXPECT_EQ(units[4], 0xBEEF);
    // A capacity of 1 holds only the sign, and 0 gives an empty text.
    EXPECT_EQ(score(-1234567, LLONG_MAX, 1), "-");
    EXPECT_EQ(score(1234567, LLONG_MAX, 0), "");
    EXPECT_EQ(score(1000000, 1000000, 2), "1M");
    // "12M" needs three units, so with two the suffix is lost and the text reads as a plain 12.
    EXPECT_EQ(score(12000000, 1000000, 2), "12");
}

TEST(ScoreText, UserIdsInFours)
{
    // Groups of four are counted from the right, and every group after the first keeps its zeros:
    // 10001 splits into 1 and 0001.
    EXPECT_EQ(userId(0), "0");
    EXPECT_EQ(userId(9999), "9999");
    EXPECT_EQ(userId(10000), "1-0000");
    EXPECT_EQ(userId(10001), "1-0001");
    EXPECT_EQ(userId(123456789), "1-2345-6789");
    EXPECT_EQ(userId(ULLONG_MAX), "1844-6744-0737-0955-1615");
    EXPECT_EQ(userId(123456789, 3), "1-2");
}

TEST(ScoreText, NoAllocationPerCall)
{
    Qv::u16 units[32];
    // Only the difference is checked, so counts left by earlier tests don't matter.
    long before = zztest::allocationCount.load();
    zztest::countAllocations = true;
    // Times 1000 this runs from -5,000,000 to just under 5,000,000,000, below the limit of
    // 10,000,000,000, so both signs are covered but only in the grouped form.
    for (long long v = -5000; v < 5000000; v += 997) {
        Qv::StaticUcs2 out(units, 32);
        getScoreString(v * 1000, out, 10000000000ll);
    }
    zztest::countAllocations = false;
    EXPECT_EQ(zztest::allocationCount.load() - before, 0);
}

// Each of the 15 keys gets a text naming the key itself, so a row that looks up the wrong key
// shows up in the comparison.
class LimitTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = StringTable::sInstance;
        std::string list = "<UTF-8>\n";
        for (const char* key : {"MPHOSTLIST_SL_1M", "MPHOSTLIST_SL_5M", "MPHOSTLIST_SL_10M", "MPHOSTLIST_SL_25M",
                                "MPHOSTLIST_SL_50M", "MPHOSTLIST_SL_100M", "MPHOSTLIST_TL_1MIN", "MPHOSTLIST_TL_5MIN",
                                "MPHOSTLIST_TL_10MIN", "MPHOSTLIST_P_0", "MPHOSTLIST_P_5", "MPHOSTLIST_P_10",
                                "MPHOSTLIST_P_25", "MPHOSTLIST_P_50", "MPHOSTLIST_P_100"})
            list += std::string("[") + key + "] {text of " + key + "}\n";
        m_list = list;
        Qv::SimpleMemoryFileSystem files;
        files.setNMaxOpenedFiles(2);
        // The entry carries the "_eng.lst" ending while addFile is given only "limits"; the table
        // adds the language and ending itself.
        files.addEntry(Qv::PureString("limits_eng.lst"), m_list.data(), Qv::s32(m_list.size()));
        m_table.addFile(files, Qv::PureString("limits"), true, false);
        StringTable::sInstance = &m_table;
    }
    // Runs before m_table is destroyed, so sInstance never points at a dead table.
    void TearDown() override { StringTable::sInstance = m_saved; }

    StringTable* m_saved = nullptr;
    StringTable m_table;
    std::string m_list;
};

TEST_F(LimitTexts, EveryRowOfBothTablesAndTheMissingKeyText)
{
    // Positive values are scores and negative ones are times in seconds: -300 is 5 times 60 and
    // selects the 5MIN text.
    const std::pair<int, const char*> limits[] = {
        {1000000, "MPHOSTLIST_SL_1M"},   {5000000, "MPHOSTLIST_SL_5M"},   {10000000, "MPHOSTLIST_SL_10M"},
        {25000000, "MPHOSTLIST_SL_25M"}, {50000000, "MPHOSTLIST_SL_50M"}, {100000000, "MPHOSTLIST_SL_100M"},
        {-60, "MPHOSTLIST_TL_1MIN"},     {-300, "MPHOSTLIST_TL_5MIN"},    {-600, "MPHOSTLIST_TL_10MIN"},
    };
    for (const auto& [value, key] : limits)
        EXPECT_EQ(utf8(getScoreLimitString(value)), std::string("text of ") + key) << value;
    const std::pair<int, const char*> penalties[] = {
        {0, "MPHOSTLIST_P_0"},   {5, "MPHOSTLIST_P_5"},   {10, "MPHOSTLIST_P_10"},
        {25, "MPHOSTLIST_P_25"}, {50, "MPHOSTLIST_P_50"}, {100, "MPHOSTLIST_P_100"},
    };
    for (const auto& [value, key] : penalties)
        EXPECT_EQ(utf8(getPenaltyString(value)), std::string("text of ") + key) << value;
    // Values must match a row exactly, sign included: 5 has a penalty text but -5 has none.
    for (int other : {7, -1, 1, 2000000, 60, -5})
        EXPECT_EQ(utf8(getPenaltyString(other)), "NOT_LOCALIZED_YET") << other;
    for (int other : {0, 7, 2000000, 60})
        EXPECT_EQ(utf8(getScoreLimitString(other)), "NOT_LOCALIZED_YET") << other;
    // Without the GUI's table: the missing-key text too.
    StringTable::sInstance = nullptr;
    EXPECT_EQ(utf8(getPenaltyString(5)), "NOT_LOCALIZED_YET");
}

} // namespace
