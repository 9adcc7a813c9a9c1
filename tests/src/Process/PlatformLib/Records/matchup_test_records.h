/*
 * Overloads of fill() each give one record type a fixed set of values, and roundTrip() picks the
 * matching overload from the type it is instantiated with. Records that hold lists build them from
 * element records, passing a seed so that the elements differ. The seed defaults to 0, so
 * roundTrip() can also fill an element type on its own. The bytes of the filled record are then
 * the yardstick for the read, copied and loaded ones.
 */
#pragma once
// The matchup, score-pool and news-feed records of the tests, each filled
// with values that differ from its defaults, and the round trip of every
// filled game-server record.
#include "scoreboard_test_records.h"

namespace recordtest {

inline void fill(MatchupGetUserInfoRequestSection& r) { r.SetMatchupID(view("matchup-1")); }
inline void fill(MatchupGetActiveScorePoolListRequestSection& r) { r.SetMatchupID(view("active")); }
inline void fill(MatchupGetScorePoolListRequestSection& r) { r.SetMatchupID(view("pools")); }
inline void fill(MatchupSeasonInfoRequestSection& r) { r.SetMatchupID(view("season")); }
inline void fill(MatchupStartRequestSection& r) { r.SetPoolID(view("pool-9")); }

inline void fill(MatchupGetUserInfoResponseSection& r)
{
    r.SetLevel(3);
    r.SetMaxLevel(10);
    r.SetScoreboardID(0xBEEF);
    r.SetPoints(123456);
    r.SetRank(42);
    // The length is passed by hand because these are raw bytes, not text; the literal's terminator
    // stays out.
    r.SetData(DataBuffer::Copy("\x01\x02\x03", 3));
    r.SetScoreboardGroupSize(50);
    r.SetSeason(7);
    r.SetNextResetDate(dateOf(2034, 7, 8, 9, 10, 11));
    r.SetRisePercent(20);
    r.SetFallPercent(65535);
}

inline void fill(MatchupOpponentSection& r, int seed = 0)
{
    r.SetDifficulty(seed % 2 ? eMatchupDifficulty_Hard : eMatchupDifficulty_Easy);
    // The ID needs more than 32 bits; seed 1 turns the last byte from 88 into 89.
    r.SetID(0x1122334455667788ull + static_cast<Qv::u64>(seed));
    r.SetName(seed % 2 ? view("rival") : view("ghost"));
    r.SetScore(-1000000000000ll + seed);
}

inline void fill(MatchupStartResponseSection& r)
{
    r.SetLevel(2);
    r.SetMaxLevel(9);
    r.SetPoints(77);
    r.SetData(view("start data"));
    // Above the signed 32-bit maximum of 2147483647, yet within the unsigned range.
    r.SetSeason(4000000000u);
    r.SetRisePercent(10);
    r.SetFallPercent(30);
    Qv::DynamicArray<MatchupOpponentSection> opponents;
    // Seeds 0 and 1 give an easy "ghost" and a hard "rival", so swapped or repeated elements would
    // change the bytes.
    fill(opponents.add(), 0);
    fill(opponents.add(), 1);
    r.SetOpponents(opponents);
}

inline void fill(MatchupFinishRequestSection& r)
{
    r.SetPoolID(view("pool-2"));
    r.SetOpponentScore(5000);
    r.SetUserScore(-1);
    r.SetDifficulty(eMatchupDifficulty_Hard);
    r.SetSeason(12);
}

inline void fill(MatchupDetailsSection& r, int seed = 0)
{
    r.SetNameKey(seed ? view("bonus") : view("a"));
    r.SetValueKey(seed ? view("points") : view("b"));
    // Both values are exact in binary, so a trip through text need not round them.
    r.SetValue(seed ? -2.5f : 1.0f);
}

inline void fill(MatchupFinishResponseSection& r)
{
    r.SetLevel(5);
    r.SetPoints(1000);
    r.SetLevelGained(1);
    r.SetPointsGained(250);
    r.SetNewRank(3);
    r.SetScoreboardSize(99);
    r.SetData(view("finish"));
    Qv::DynamicArray<MatchupDetailsSection> details;
    fill(details.add(), 0);
    fill(details.add(), 1);
    r.SetDetails(details);
}

inline void fill(MatchupSeasonInfoResponseSection& r)
{
    // Negative here, while the start response takes a season too large for a signed 32-bit number.
    r.SetSeason(-3);
    r.SetNextResetDate(dateOf(2036, 1, 31, 22, 0, 1));
}

inline void fill(ScorePoolSection& r, int seed = 0)
{
    r.SetName(seed ? view("second pool") : view("pool"));
    r.SetDescription(view("a pool of scores"));
    r.SetActive(seed == 0);
}

inline void fill(ScorePoolListSection& r)
{
    r.SetNextResetDate(dateOf(2037, 2, 3, 4, 5, 6));
    r.SetValidFrom(dateOf(2037, 1, 1, 0, 0, 0));
    r.SetValidTo(dateOf(2038, 1, 1, 0, 0, 0));
    Qv::DynamicArray<ScorePoolSection> pools;
    fill(pools.add(), 0);
    fill(pools.add(), 1);
    r.SetScorePools(pools);
}

inline void fill(CreateNewsFeedEventSection& r)
{
    r.SetEventName(view("TableUnlocked"));
    r.SetParameters(view("table=7;mode=2"));
}

inline void fill(NewsFeedEventSection& r, int seed = 0)
{
    r.SetSenderID(static_cast<Qv::u64>(900 + seed));
    r.SetSenderName(view("friend"));
    r.SetEventName(seed ? view("HighScore") : view("Joined"));
    r.SetParameters(view("score=1200"));
    // The seed moves the seconds: 0 to 2 give 9 to 11, and a seed above 50 would leave the minute.
    r.SetExpirationDate(dateOf(2039, 9, 9, 9, 9, 9 + seed));
}

inline void fill(NewsFeedSection& r)
{
    Qv::DynamicArray<NewsFeedEventSection> events;
    for (int i = 0; i < 3; ++i)
        fill(events.add(), i);
    r.SetEvents(events);
}

// The filled record writes, reads back and loads back from its configuration
// text to the same bytes (defined after every fill, which it calls).
template<class S>
void roundTrip(const char* typeName)
{
    SCOPED_TRACE(typeName);
    S filled;
    fill(filled);
    S defaults;
    const Bytes bytes = recordBytes(filled);
    ASSERT_EQ(static_cast<int>(bytes.size()), filled.GetDataSize());
    // Without this difference, a reader that left its record at the defaults could still pass.
    EXPECT_NE(bytes, recordBytes(defaults)) << "the filled record is its defaults";

    // The name differs from that of the filled record, so equal bytes also show that the name is
    // not written.
    S back(Qv::PureString("back"), false);
    ASSERT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(recordBytes(back), bytes);
    // The copy holds the same values.
    const S copy(back);
    EXPECT_EQ(recordBytes(copy), bytes);

    const std::string text = savedRecord(filled, "saved");
    // The type name passed in must be the one the record saves after its own name, not just a
    // label for the trace.
    EXPECT_NE(text.find(std::string("saved:") + typeName), std::string::npos) << text;
    ParsedConfig parsed(text);
    S loaded;
    ASSERT_TRUE(loaded.LoadFromConfig(parsed.First())) << text;
    // The qualified call asks for the section's name, even for a record that has a name value too,
    // such as ScorePoolSection.
    EXPECT_EQ(str(loaded.Section::GetName()), "saved");
    EXPECT_EQ(recordBytes(loaded), bytes) << text;
    // The hash follows the values, not the way they came.
    EXPECT_EQ(loaded.CalcHash(), filled.CalcHash());
    EXPECT_NE(defaults.CalcHash(), filled.CalcHash());
}

} // namespace recordtest
