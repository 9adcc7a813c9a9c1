// The matchup, score-pool and news-feed records: their registration, default
// bytes, lists of opponents, detail lines, pools and events, texts longer
// than their length field, version bytes, and round trips of filled records
// through the binary form and configuration text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "matchup_test_records.h"

using namespace recordtest;

namespace {

// One row pairs the name a record is registered under with the number of bytes a freshly reset
// record writes, its version byte included.
struct DefaultCase {
    const char* typeName;
    int size;
};

} // namespace

// Works through the type names instead of the classes, so it covers the registration as well as
// the defaults. The checks after the loop pin exact bytes for chosen records, because a correct
// size alone would not reveal a wrong default.
TEST(MatchupAndNewsFeedRecords, CreatedByNameWithTheirDefaultSizes)
{
    // The sizes are sums over the fields. MatchupDetails is 7: one version byte, two empty texts
    // of one length byte each, and a four-byte float. NewsFeedData is 5: the version byte and a
    // four-byte count of zero events.
    const DefaultCase cases[] = {
        {"MatchupGetUserInfoRequest", 2},
        {"MatchupGetUserInfoResponse", 37},
        {"MatchupStartRequest", 2},
        {"MatchupOpponent", 19},
        {"MatchupStartResponse", 20},
        {"MatchupFinishRequest", 23},
        {"MatchupDetails", 7},
        {"MatchupFinishResponse", 24},
        {"MatchupGetActiveScorePoolListRequest", 2},
        {"MatchupGetScorePoolListRequest", 2},
        {"MatchupSeasonInfoRequest", 2},
        {"MatchupSeasonInfoResponse", 13},
        {"ScorePool", 4},
        {"ScorePoolList", 29},
        {"CreateNewsFeedEvent", 4},
        {"NewsFeedEvent", 21},
        {"NewsFeedData", 5},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.typeName);
        RCOReference<Section> made = Section::Create(Qv::PureString(c.typeName), Qv::PureString("m"), true, nullptr);
        // A name that is not registered gives an empty reference, so the test has to stop here
        // before the record is dereferenced.
        ASSERT_TRUE(made);
        EXPECT_EQ(str(made->GetTypeName()), c.typeName);
        EXPECT_EQ(made->GetDesc()->m_Version, 1);
        const Bytes bytes = recordBytes(*made);
        EXPECT_EQ(static_cast<int>(bytes.size()), c.size);
        EXPECT_EQ(bytes[0], 1);
        // A descriptor's index must equal its position in the list. The version range 0 to 65535
        // puts every field in use for whatever version byte a record carries.
        for (Qv::s32 i = 0; i < made->GetDesc()->m_Properties.getCount(); ++i) {
            const PropertyBase& p = *made->GetDesc()->m_Properties[i];
            EXPECT_EQ(p.GetIndex(), i);
            EXPECT_EQ(p.GetMinVersion(), 0);
            EXPECT_EQ(p.GetMaxVersion(), 65535);
            EXPECT_FALSE(p.IsOptional());
            // Both sides are addresses inside the same object, so this fails if a descriptor's
            // getter is bound to a different member, even one holding an equal value.
            EXPECT_EQ(p.GetGetter()._Call(made.Get()), made->GetMemberAddress(p)) << str(p.GetName());
        }
    }
    EXPECT_EQ(recordBytes(MatchupGetUserInfoRequestSection()), (Bytes{0x01, 0x00}));
    // Nineteen bytes: the version, a difficulty of 1, eight zero bytes, one zero byte and eight
    // more zero bytes. The difficulty is the one field here whose default is not zero.
    EXPECT_EQ(recordBytes(MatchupOpponentSection()),
              (Bytes{0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Bytes info = recordBytes(MatchupGetUserInfoResponseSection());
    // These four bytes have all their bits set, so a zeroed record is not the same as a default
    // one. The offset 13 counts from the version byte at 0 and moves if a field in front of it
    // changes size.
    EXPECT_EQ((Bytes(info.begin() + 13, info.begin() + 17)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(recordBytes(ScorePoolSection()), (Bytes{0x01, 0x00, 0x00, 0x00}));
    // After the version byte come an empty text with a one-byte length and an empty text with a
    // two-byte length.
    EXPECT_EQ(recordBytes(CreateNewsFeedEventSection()), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(recordBytes(NewsFeedSection()), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00}));
    const Bytes pools = recordBytes(ScorePoolListSection());
    // The pool list is written last, so an empty list leaves its four-byte count of zero at the
    // end.
    EXPECT_EQ((Bytes(pools.end() - 4, pools.end())), (Bytes{0, 0, 0, 0}));

    // The reference must stay in scope while the raw pointer from the cast is used, since it holds
    // the created record.
    RCOReference<Section> finish = Section::Create("MatchupFinishResponse", "f", true, nullptr);
    auto* finishResponse = dynamic_cast<MatchupFinishResponseSection*>(finish.Get());
    ASSERT_NE(finishResponse, nullptr);
    // The two records have different instance names, yet their bytes match: the instance name is
    // not part of the binary form.
    EXPECT_EQ(recordBytes(*finishResponse), recordBytes(MatchupFinishResponseSection()));
    EXPECT_NE(dynamic_cast<NewsFeedSection*>(Section::Create("NewsFeedData", "", true, nullptr).Get()), nullptr);
    // The class is NewsFeedSection but its registered name is NewsFeedData. A lookup by the
    // class-like name finds nothing and returns an empty reference.
    EXPECT_FALSE(Section::Create("NewsFeed", "", true, nullptr));
    EXPECT_TRUE(NewsFeedSection::m_NewsFeedSectionRegistered);
    EXPECT_TRUE(MatchupOpponentSection::m_MatchupOpponentSectionRegistered);

    // Defaults and construction without reset.
    EXPECT_EQ(MatchupFinishRequestSection().GetDifficulty(), eMatchupDifficulty_Normal);
    EXPECT_FALSE(ScorePoolSection().GetActive());
    // Passing false skips the reset, so the difficulty is 0 here instead of the default 1, and the
    // text pointer is null instead of pointing at an empty text.
    const MatchupOpponentSection bare(Qv::PureString(), false);
    EXPECT_EQ(static_cast<int>(bare.GetDifficulty()), 0);
    EXPECT_EQ(bare.GetName().chars(), nullptr);
    EXPECT_EQ(MatchupSeasonInfoResponseSection(Qv::PureString(), false).GetSeason(), 0);
}

TEST(MatchupAndNewsFeedRecords, TheRegistryListsEveryGameServerRecordInOrder)
{
    int count = 0;
    const Qv::PureString* names = GameServerRecordNames(count);
    Section::GetRegistry();
    const STypeInitializer& types = *STypeInitializer::Get();
    std::vector<std::string> registered;
    // Walks the types in registration order and keeps the names that are on the list, ignoring
    // other registered types. A listed type registered twice would be collected twice and break
    // the count below.
    for (int g = 0; g < types.m_Count; ++g) {
        const std::string typeName = str(types.m_Getters[g]().m_TypeName);
        for (int i = 0; i < count; ++i)
            if (str(names[i]) == typeName)
                registered.push_back(typeName);
    }
    // Equal counts are needed before the loop, which indexes both lists with the same number.
    // Together with the comparison by position, this rules out missing, repeated and misplaced
    // types.
    ASSERT_EQ(static_cast<int>(registered.size()), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(registered[static_cast<size_t>(i)], str(names[i]));
        SectionDesc* desc = Section::GetRegistry().Get(names[i]);
        ASSERT_NE(desc, nullptr) << str(names[i]);
        EXPECT_EQ(str(desc->m_TypeName), str(names[i]));
    }
}

TEST(MatchupAndNewsFeedRecords, ListsOfOpponentsDetailsPoolsAndEvents)
{
    MatchupStartResponseSection start;
    fill(start);
    const Bytes startBytes = recordBytes(start);
    const Bytes first = recordBytes(start.GetOpponents()[0]);
    const Bytes second = recordBytes(start.GetOpponents()[1]);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(second[0], 1);
    // A list is written as a four-byte count, high byte first, followed by whole records that each
    // carry their own version byte.
    const Bytes tail = concat({{0, 0, 0, 2}, first, second});
    // Guards the subtraction in the next check, which would otherwise step in front of the buffer.
    ASSERT_GT(startBytes.size(), tail.size());
    EXPECT_EQ((Bytes(startBytes.end() - static_cast<long>(tail.size()), startBytes.end())), tail);

    // The second opponent's difficulty byte 3 fails the whole record; the
    // fields before the list hold what was read.
    Bytes bad = startBytes;
    // The second opponent is the last thing in the buffer, so size minus its length is its version
    // byte and one further is its difficulty.
    bad[bad.size() - second.size() + 1] = 3;
    MatchupStartResponseSection back;
    EXPECT_FALSE(readBytes(back, bad));
    EXPECT_EQ(back.GetLevel(), 2);
    EXPECT_EQ(back.GetPoints(), 77u);
    EXPECT_EQ(str(back.GetData()), "start data");
    EXPECT_EQ(back.GetFallPercent(), 30);

    // The detail line of the example: a, b and 1.0.
    MatchupDetailsSection detail;
    fill(detail, 0);
    Qv::DynamicArray<MatchupDetailsSection> details;
    details.add(detail);
    // Descriptors are fetched by position in the field list. The name check catches a reordering
    // that would make the checks below look at another field.
    const PropertyBase& detailsProperty = *MatchupFinishResponseSection::GetDescStatic().m_Properties[7];
    EXPECT_EQ(str(detailsProperty.GetName()), "Details");
    // An element is written only where the whole holder fits: the holder's
    // writer checks the room once.
    RCOReference<WriteBuffer> out(new WriteBuffer(detailsProperty.GetSize(&details)));
    detailsProperty.Write(*out, &details);
    // Count 1 with the high byte first, version 1, "a" and "b" each behind a length byte, then 1.0
    // as 0x3F800000 with the low byte first. That is 4 + 1 + 2 + 2 + 4 = 13 bytes.
    EXPECT_EQ(bytesOf(*out), (Bytes{0, 0, 0, 1, 0x01, 0x01, 0x61, 0x01, 0x62, 0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(detailsProperty.GetSize(&details), 13);

    // A feed of three events: the count, then three whole events.
    NewsFeedSection feed;
    fill(feed);
    const Bytes feedBytes = recordBytes(feed);
    // The feed's own version byte, then the count 3. The loop appends the events as they are
    // written on their own, which shows that nesting changes nothing in their bytes.
    Bytes expected = {0x01, 0, 0, 0, 3};
    for (Qv::s32 i = 0; i < 3; ++i) {
        const Bytes event = recordBytes(feed.GetEvents()[i]);
        EXPECT_EQ(event[0], 1);
        expected.insert(expected.end(), event.begin(), event.end());
    }
    EXPECT_EQ(feedBytes, expected);
    NewsFeedSection feedBack;
    ASSERT_TRUE(readBytes(feedBack, feedBytes));
    ASSERT_EQ(feedBack.GetEvents().getCount(), 3);
    EXPECT_EQ(str(feedBack.GetEvents()[2].GetEventName()), "HighScore");
    // The last event cut short fails the feed.
    EXPECT_FALSE(readBytes(feedBack, Bytes(feedBytes.begin(), feedBytes.end() - 1)));
    // A count the data cannot hold fails at once, with nothing kept.
    Bytes huge = feedBytes;
    // Byte 1 is the high byte of the count, so the 3 becomes 0xFF000003, far more events than the
    // remaining bytes could supply.
    huge[1] = 0xFF;
    EXPECT_FALSE(readBytes(feedBack, huge));
    EXPECT_EQ(feedBack.GetEvents().getCount(), 0);

    // The list properties.
    const PropertyBase& pools = *ScorePoolListSection::GetDescStatic().m_Properties[3];
    const PropertyBase& events = *NewsFeedSection::GetDescStatic().m_Properties[0];
    const PropertyBase& opponents = *MatchupStartResponseSection::GetDescStatic().m_Properties[7];
    EXPECT_EQ(str(pools.GetName()), "ScorePools");
    EXPECT_EQ(str(events.GetName()), "Events");
    EXPECT_EQ(str(opponents.GetName()), "Opponents");
    // Lists share one signature whatever their element type, so the signature cannot tell these
    // four apart.
    for (const PropertyBase* p : {&pools, &events, &opponents, &detailsProperty}) {
        EXPECT_EQ(str(p->GetSignature()), "Array");
        EXPECT_EQ(str(p->ToString(p->GetDefaultValue())), "Array");
    }
    // Reset empties a list and frees its storage.
    feed.Reset();
    // The feed still holds its three events at this point, so both checks see a real change.
    EXPECT_EQ(feed.GetEvents().getCount(), 0);
    EXPECT_EQ(feed.GetEvents().getCapacity(), 0);
}

TEST(MatchupAndNewsFeedRecords, BoolsLongTextsAndVersionBytes)
{
    ScorePoolSection pool;
    // The last byte is the active flag. Any non-zero value such as 2 reads as true, but true is
    // written as 1, so these bytes do not come back unchanged.
    ASSERT_TRUE(readBytes(pool, Bytes{0x01, 0x00, 0x00, 0x02}));
    EXPECT_TRUE(pool.GetActive());
    EXPECT_EQ(recordBytes(pool), (Bytes{0x01, 0x00, 0x00, 0x01}));
    ASSERT_TRUE(readBytes(pool, Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(pool.GetActive());

    const std::string text(300, 'x');
    CreateNewsFeedEventSection event;
    event.SetParameters(Qv::ConstString(text.data(), 300));
    Bytes bytes = recordBytes(event);
    // The version byte, the empty name's length byte, a two-byte length and the text: 304 bytes in
    // all. The length 300 is 0x012C, written as 01 then 2C.
    EXPECT_EQ(bytes.size(), 1u + 1u + 2u + 300u);
    EXPECT_EQ(bytes[2], 0x01);
    EXPECT_EQ(bytes[3], 0x2C);
    // Emptying the parameters leaves just their two length bytes, so the next size depends on the
    // name alone.
    event.SetParameters(view(""));
    event.SetEventName(Qv::ConstString(text.data(), 300));
    bytes = recordBytes(event);
    // A one-byte length can state at most 255, so the 300 characters are cut to 255 in the written
    // record and the length byte is FF, giving 259 bytes.
    EXPECT_EQ(bytes.size(), 1u + 1u + 255u + 2u);
    EXPECT_EQ(bytes[1], 0xFF);

    // Version 2 fails, version 0 reads every field.
    MatchupFinishRequestSection request;
    fill(request);
    bytes = recordBytes(request);
    MatchupFinishRequestSection back;
    bytes[0] = 2;
    EXPECT_FALSE(readBytes(back, bytes));
    // The bytes hold season 12, so a season still at 0 shows that the version was refused before
    // this field was stored.
    EXPECT_EQ(back.GetSeason(), 0u);
    bytes[0] = 0;
    ASSERT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(back.GetSeason(), 12u);
    EXPECT_EQ(back.GetDifficulty(), eMatchupDifficulty_Hard);
    // Writing uses the record's current version 1, not the 0 that was read, so the expected bytes
    // need their first byte changed back.
    bytes[0] = 1;
    EXPECT_EQ(recordBytes(back), bytes);
}

TEST(MatchupAndNewsFeedRecords, DateDefaultsAreTakenOnceForTheRun)
{
    ScorePoolListSection first;
    MatchupSeasonInfoResponseSection firstSeason;
    // A default taken anew in each constructor would differ between the two pairs after this
    // pause. Without the pause both could fall on the same clock reading and the test would prove
    // nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ScorePoolListSection second;
    MatchupSeasonInfoResponseSection secondSeason;
    EXPECT_TRUE(first.GetNextResetDate() == second.GetNextResetDate());
    EXPECT_TRUE(first.GetValidTo() == second.GetValidTo());
    EXPECT_TRUE(firstSeason.GetNextResetDate() == secondSeason.GetNextResetDate());
    EXPECT_TRUE(NewsFeedEventSection().GetExpirationDate() == NewsFeedEventSection().GetExpirationDate());
}

// The registered name is passed beside the class because it cannot be derived from it, as the last
// line shows. The list matches the table of default sizes, so a new record belongs in both.
TEST(MatchupAndNewsFeedRecords, FilledRecordsRoundTrip)
{
    roundTrip<MatchupGetUserInfoRequestSection>("MatchupGetUserInfoRequest");
    roundTrip<MatchupGetUserInfoResponseSection>("MatchupGetUserInfoResponse");
    roundTrip<MatchupStartRequestSection>("MatchupStartRequest");
    roundTrip<MatchupOpponentSection>("MatchupOpponent");
    roundTrip<MatchupStartResponseSection>("MatchupStartResponse");
    roundTrip<MatchupFinishRequestSection>("MatchupFinishRequest");
    roundTrip<MatchupDetailsSection>("MatchupDetails");
    roundTrip<MatchupFinishResponseSection>("MatchupFinishResponse");
    roundTrip<MatchupGetActiveScorePoolListRequestSection>("MatchupGetActiveScorePoolListRequest");
    roundTrip<MatchupGetScorePoolListRequestSection>("MatchupGetScorePoolListRequest");
    roundTrip<MatchupSeasonInfoRequestSection>("MatchupSeasonInfoRequest");
    roundTrip<MatchupSeasonInfoResponseSection>("MatchupSeasonInfoResponse");
    roundTrip<ScorePoolSection>("ScorePool");
    roundTrip<ScorePoolListSection>("ScorePoolList");
    roundTrip<CreateNewsFeedEventSection>("CreateNewsFeedEvent");
    roundTrip<NewsFeedEventSection>("NewsFeedEvent");
    roundTrip<NewsFeedSection>("NewsFeedData");
}
