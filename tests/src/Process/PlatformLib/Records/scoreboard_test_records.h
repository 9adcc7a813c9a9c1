/*
 * Builds the sample records that the record tests work on, and moves a record through its binary
 * and text forms. The fill overloads nest: a list record fills each element through that element's
 * own overload, and the seed makes neighbouring elements differ so that swapped or repeated ones
 * show. The texts come from string literals, which last for the whole program. The helpers that
 * read and save take any record through the Section base, so they work with each filled type.
 */
#pragma once
// The scoreboard records of the tests: reads from byte lists,
// and each record filled with values that differ from its defaults.
#include <string>

#include "Process/PlatformLib/Records/GameServerDataSections.h"
#include "records_test_support.h"

namespace recordtest {

// Reads the bytes into the record; the read never ends past the data.
inline bool readBytes(Section& record, const Bytes& bytes, int* position = nullptr)
{
    ReadBuffer reader = readerOf(bytes);
    const bool ok = record.Read(reader);
    // Checked whether or not the read succeeded, so a refused buffer is held to the same bound.
    EXPECT_LE(reader.GetPosition(), reader.GetLength());
    // Stored after a failed read as well, so a caller can see how far it went.
    if (position)
        *position = reader.GetPosition();
    return ok;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The configuration text of a record saved under a name.
inline std::string savedRecord(const Section& record, const char* name)
{
    ConfigFile out;
    // The record writes into this buffer, so it has to be set before SaveToConfig.
    out.SetOutput(RCOReference<WriteBuffer>(new WriteBuffer()));
    record.SaveToConfig(out, Qv::PureString(name));
    // The explicit length keeps zero bytes, and the copy outlives the configuration object and its
    // buffer.
    return std::string(out.GetOutput()->GetData(), static_cast<size_t>(out.GetOutput()->GetLength()));
}

// The casts cut silently: the year keeps 16 bits and each other part 8, so a month of 257 would
// arrive as 1.
inline DateTime dateOf(int year, int month, int day, int hour, int minute, int second)
{
    // Whole seconds: the text form holds no milliseconds.
    DateTime when;
    when.Set(static_cast<Qv::u16>(year), static_cast<Qv::u8>(month), static_cast<Qv::u8>(day),
             static_cast<Qv::u8>(hour), static_cast<Qv::u8>(minute), static_cast<Qv::u8>(second), 0);
    return when;
}

inline void fill(ScoreboardFilterSection& r, int seed = 0)
{
    // An even seed gives Priority with "1500", an odd one StrProperty3 with "table-7".
    r.SetPropertyID(seed % 2 ? eScoreboardProperty_StrProperty3 : eScoreboardProperty_Priority);
    r.SetOperator(eScoreboardFilterOperator_SmallerOrEqual);
    r.SetParameter(seed % 2 ? view("table-7") : view("1500"));
}

inline void fill(ScoreboardListRequestSection& r)
{
    // Eight different bytes, so any change of byte order changes the value.
    r.SetOwnerID(0x0102030405060708ull);
    r.SetVisibility(eScoreboardVisibility_Friends);
    r.SetType(eScoreboardType_Cumulative);
    r.SetResetType(eScoreboardResetType_Tournament);
    r.SetSBStatus(eScoreboardStatusFilter_All);
    r.SetFrom(dateOf(2031, 1, 2, 3, 4, 5));
    r.SetTo(dateOf(2031, 12, 30, 23, 58, 59));
    r.SetPriority(7);
    r.SetFilter(200);
    Qv::DynamicArray<ScoreboardFilterSection> filters;
    fill(filters.add(), 0);
    fill(filters.add(), 1);
    r.SetPropertyFilters(filters);
    Qv::DynamicArray<Qv::s8> order;
    order.add(5);
    // A negative element, 0xFA as a byte, shows whether the sign survives.
    order.add(-6);
    r.SetOrder(order);
    r.SetOffset(40);
    r.SetLimit(0xFFFF);
}

// The seed changes the id and the third number: seed 2 gives id 1002 and the numbers -1, the
// largest signed 64-bit value and 2.
inline void fill(ScoreboardResultSection& r, int seed = 0)
{
    r.SetScoreboardID(1000u + static_cast<Qv::u32>(seed));
    r.SetScoreboardName(view("Weekly"));
    r.SetOwnerID(99);
    r.SetOwnerName(view("owner"));
    r.SetCreator(view("server"));
    r.SetVisibility(eScoreboardVisibility_Friends);
    r.SetType(eScoreboardType_Latest);
    r.SetResetType(eScoreboardResetType_Periodic);
    r.SetResetInterval(view("7d"));
    // A leap day, which exists because 2032 is divisible by four.
    r.SetNextResetDate(dateOf(2032, 2, 29, 12, 0, 0));
    r.SetValidFrom(dateOf(2030, 1, 1, 0, 0, 0));
    r.SetValidTo(dateOf(2040, 6, 15, 6, 30, 45));
    r.SetPriority(3);
    Int64ArrayProperty8::C numbers;
    numbers.add(-1);
    numbers.add(0x7FFFFFFFFFFFFFFFll);
    numbers.add(seed);
    r.SetIntProperty(numbers);
    ConstStringArrayProperty4::C texts;
    texts.add(view("a"));
    texts.add(view("long text"));
    r.SetStrProperty(texts);
    r.SetSize(12345);
    r.SetSeason(4);
    r.SetTopUserID(0xFFFFFFFFFFFFFFFFull);
    r.SetTopUserName(view("top"));
    r.SetTopUserScore(-5);
    r.SetUserRank(17);
    // Above 4294967295, so a cut to 32 bits would show.
    r.SetUserScore(123456789012ll);
}

inline void fill(ScoreboardResultListSection& r)
{
    r.SetTotalSize(65535);
    Qv::DynamicArray<ScoreboardResultSection> list;
    fill(list.add(), 1);
    fill(list.add(), 2);
    // Has to follow the fill call, which sets the creator to "server".
    list[1].SetCreator(view(""));
    r.SetScoreboardList(list);
}

inline void fill(ScoreboardCreateRequestSection& r)
{
    r.SetName(view("Monthly board"));
    r.SetVisibility(eScoreboardVisibility_Friends);
    r.SetType(eScoreboardType_Cumulative);
    r.SetResetType(eScoreboardResetType_Matchup);
    r.SetResetInterval(view("1m"));
    r.SetNextResetDate(dateOf(2033, 3, 4, 5, 6, 7));
    r.SetValidFrom(dateOf(2033, 1, 1, 1, 1, 1));
    r.SetValidTo(dateOf(2034, 1, 1, 1, 1, 1));
    r.SetPriority(0);
    Int64ArrayProperty8::C numbers;
    // Fills all eight places, from -3 and 997 up to 6997.
    for (int i = 0; i < 8; ++i)
        numbers.add(i * 1000 - 3);
    r.SetIntProperties(numbers);
    StringArrayProperty4::C texts;
    // The empty second text checks that an empty element keeps its place between others.
    for (const char* t : {"one", "", "three", "four"})
        texts.add(Qv::String(t));
    r.SetStrProperties(texts);
}

inline void fill(ScoreboardCreateResponseSection& r) { r.SetScoreboardID(258); }

inline void fill(ScoreEntrySection& r, int seed = 0)
{
    r.SetScoreboardID(4000000000u);
    r.SetRank(static_cast<Qv::u32>(seed + 1));
    r.SetScore(0xFEDCBA9876543210ull);
    r.SetScoreGroup(seed - 2);
    // Seeds 0 and 2 carry data and seed 1 leaves it unset. The length of 10 is passed because the
    // text holds a zero byte after "score".
    if (seed % 2 == 0)
        r.SetData(DataBuffer::Copy("score\0data", 10));
}

inline void fill(ScoreboardGetAllScoreResponseSection& r)
{
    Qv::DynamicArray<ScoreEntrySection> scores;
    for (int i = 0; i < 3; ++i)
        fill(scores.add(), i);
    r.SetScores(scores);
}

} // namespace recordtest
