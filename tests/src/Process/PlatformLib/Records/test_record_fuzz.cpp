// The game-server records read random, damaged and cut buffers: each read
// answers true or false, never moves past the end and never keeps a view
// outside the data; what reads writes the size it reports and reads again
// (the sanitizers watch the rest).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "matchup_test_records.h"

using namespace recordtest;

namespace {

struct Span {
    const char* begin;
    const char* end;
};

void checkView(const Qv::ConstString& value, const Span& data)
{
    if (value.length() == 0)
        return;
    EXPECT_GE(value.chars(), data.begin);
    EXPECT_LE(value.chars() + value.length(), data.end);
}

template<class S>
void checkElements(const Qv::DynamicArray<S>& list, const Span& data);

// Every text view of a record, its fixed arrays and its list elements.
void checkRecord(const Section& record, const Span& data)
{
    const SectionDesc& desc = *record.GetDesc();
    for (Qv::s32 i = 0; i < desc.m_Properties.getCount(); ++i) {
        const PropertyBase& p = *desc.m_Properties[i];
        if (str(p.GetSignature()) == "ConstString")
            checkView(*static_cast<const Qv::ConstString*>(record.GetMemberAddress(p)), data);
    }
    if (const auto* result = dynamic_cast<const ScoreboardResultSection*>(&record)) {
        ASSERT_LE(result->GetIntProperty().getCount(), 8);
        ASSERT_LE(result->GetStrProperty().getCount(), 4);
        for (Qv::s32 i = 0; i < result->GetStrProperty().getCount(); ++i)
            checkView(result->GetStrProperty()[i], data);
    } else if (const auto* list = dynamic_cast<const ScoreboardResultListSection*>(&record)) {
        for (Qv::s32 i = 0; i < list->GetScoreboardList().getCount(); ++i)
            checkRecord(list->GetScoreboardList()[i], data);
    } else if (const auto* request = dynamic_cast<const ScoreboardListRequestSection*>(&record)) {
        for (Qv::s32 i = 0; i < request->GetPropertyFilters().getCount(); ++i)
            checkRecord(request->GetPropertyFilters()[i], data);
    } else if (const auto* create = dynamic_cast<const ScoreboardCreateRequestSection*>(&record)) {
        ASSERT_LE(create->GetIntProperties().getCount(), 8);
        ASSERT_LE(create->GetStrProperties().getCount(), 4);
    } else if (const auto* start = dynamic_cast<const MatchupStartResponseSection*>(&record)) {
        checkElements(start->GetOpponents(), data);
    } else if (const auto* finish = dynamic_cast<const MatchupFinishResponseSection*>(&record)) {
        checkElements(finish->GetDetails(), data);
    } else if (const auto* pools = dynamic_cast<const ScorePoolListSection*>(&record)) {
        checkElements(pools->GetScorePools(), data);
    } else if (const auto* feed = dynamic_cast<const NewsFeedSection*>(&record)) {
        checkElements(feed->GetEvents(), data);
    }
}

template<class S>
void checkElements(const Qv::DynamicArray<S>& list, const Span& data)
{
    for (Qv::s32 i = 0; i < list.getCount(); ++i)
        checkRecord(list[i], data);
}

template<class S>
Bytes filledBytes()
{
    S record;
    fill(record);
    return recordBytes(record);
}

template<class S>
void addSeeds(std::vector<Bytes>& seeds)
{
    seeds.push_back(recordBytes(S()));
    seeds.push_back(filledBytes<S>());
}

// Seeds: each record reset and filled.
std::vector<Bytes> seedBuffers()
{
    std::vector<Bytes> seeds;
    addSeeds<ScoreboardFilterSection>(seeds);
    addSeeds<ScoreboardListRequestSection>(seeds);
    addSeeds<ScoreboardResultSection>(seeds);
    addSeeds<ScoreboardResultListSection>(seeds);
    addSeeds<ScoreboardCreateRequestSection>(seeds);
    addSeeds<ScoreboardCreateResponseSection>(seeds);
    addSeeds<ScoreEntrySection>(seeds);
    addSeeds<ScoreboardGetAllScoreResponseSection>(seeds);
    addSeeds<MatchupGetUserInfoRequestSection>(seeds);
    addSeeds<MatchupGetUserInfoResponseSection>(seeds);
    addSeeds<MatchupStartRequestSection>(seeds);
    addSeeds<MatchupOpponentSection>(seeds);
    addSeeds<MatchupStartResponseSection>(seeds);
    addSeeds<MatchupFinishRequestSection>(seeds);
    addSeeds<MatchupDetailsSection>(seeds);
    addSeeds<MatchupFinishResponseSection>(seeds);
    addSeeds<MatchupSeasonInfoResponseSection>(seeds);
    addSeeds<ScorePoolSection>(seeds);
    addSeeds<ScorePoolListSection>(seeds);
    addSeeds<CreateNewsFeedEventSection>(seeds);
    addSeeds<NewsFeedEventSection>(seeds);
    addSeeds<NewsFeedSection>(seeds);
    return seeds;
}

Bytes fuzzBuffer(std::mt19937& random, const std::vector<Bytes>& seeds)
{
    Bytes bytes;
    switch (random() % 4) {
    case 0: // random bytes after a version byte of 0, 1 or other
        bytes.resize(random() % 120);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(random() % 3 ? random() % 4 : random());
        if (!bytes.empty())
            bytes[0] = static_cast<unsigned char>(random() % 4);
        break;
    case 1: { // a record with a few bytes changed
        bytes = seeds[random() % seeds.size()];
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes && !bytes.empty(); ++i) {
            const unsigned char values[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF, static_cast<unsigned char>(random())};
            bytes[random() % bytes.size()] = values[random() % 7];
        }
        break;
    }
    case 2: { // a record with a count or length overwritten by a large one
        bytes = seeds[random() % seeds.size()];
        if (bytes.size() > 4) {
            const size_t at = random() % (bytes.size() - 3);
            for (size_t i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<unsigned char>(random() % 2 ? 0xFF : random());
        }
        break;
    }
    default: // two records one after the other
        bytes = seeds[random() % seeds.size()];
        {
            const Bytes& more = seeds[random() % seeds.size()];
            bytes.insert(bytes.end(), more.begin(), more.end());
        }
        break;
    }
    if (!bytes.empty() && random() % 2 == 0)
        bytes.resize(random() % bytes.size());
    return bytes;
}

void fuzzRead(Section& record, const Bytes& bytes)
{
    // The data lives in a buffer of its own, so a view past it is seen.
    ReadBuffer reader = readerOf(bytes);
    const bool ok = record.Read(reader);
    ASSERT_GE(reader.GetPosition(), 0);
    ASSERT_LE(reader.GetPosition(), reader.GetLength()) << str(record.GetTypeName());
    // Without data or with a newer version the record is left as it was,
    // with the data it keeps; otherwise its views are in the new data.
    if (!bytes.empty() && bytes[0] <= 1)
        checkRecord(record, Span{reader.GetData(), reader.GetData() + reader.GetLength()});
    if (!ok)
        return;
    RCOReference<WriteBuffer> out(new WriteBuffer(record.GetDataSize()));
    ASSERT_TRUE(record.Write(*out)) << str(record.GetTypeName());
    ASSERT_EQ(out->GetLength(), record.GetDataSize()) << str(record.GetTypeName());
    ReadBuffer again(out);
    RCOReference<Section> copy = Section::Create(record.GetTypeName(), Qv::PureString(), false, nullptr);
    EXPECT_TRUE(copy->Read(again)) << str(record.GetTypeName());
}

} // namespace

TEST(GameServerRecordFuzz, RecordsReadRandomDamagedAndCutBuffers)
{
    const std::vector<Bytes> seeds = seedBuffers();
    // Every buffer goes to one record of each kind, read again and again (its
    // lists keep their storage), and to a fresh one of some kind.
    int count = 0;
    const Qv::PureString* names = GameServerRecordNames(count);
    std::vector<RCOReference<Section>> kept;
    for (int i = 0; i < count; ++i) {
        kept.push_back(Section::Create(names[i], Qv::PureString(), true, nullptr));
        ASSERT_TRUE(kept.back()) << str(names[i]);
    }
    std::mt19937 random(0x5C0AEB0A);
    for (int round = 0; round < 100000; ++round) {
        const Bytes bytes = fuzzBuffer(random, seeds);
        for (const RCOReference<Section>& record : kept)
            fuzzRead(*record, bytes);
        RCOReference<Section> fresh = Section::Create(names[round % count], Qv::PureString(), round % 2 == 0, nullptr);
        fuzzRead(*fresh, bytes);
        if (HasFailure())
            FAIL() << "round " << round;
    }
}
