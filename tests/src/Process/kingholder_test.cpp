// The king among the friends: the holder evaluates the friends' leaderboard
// node of view 1 as the cache fills it, follows the online state and asks
// for fresh data only while it watches.
#include <gtest/gtest.h>

#include <initializer_list>

#include "Process/FriendsLBInfoHolder.h"
#include "Process/PlatformLib/Time.h"
#include "Process/ZoruzozKingInfoHolder.h"
#include "support/callrecord.h"
#include "net.h"
#include "support/online/fakeonlineservices.h"

namespace {

constexpr long long kPlayer = 7;

// One leaderboard line of a test board: a player's ID and score. Deliver adds the rows in the
// order given and does no sorting, so a test must list the highest score first.
struct Row {
    long long id;
    long long score;
};

class KingHolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Online.SetInternet(true);
        m_Online.m_UserID = kPlayer;
        m_Online.SetState(4);
        net.Init();
        net.Update();
        // The test keeps its own reference to the node it installs. Changes made later through
        // m_Node are therefore what the holder finds, with no real request behind them.
        m_Node = Qv::SharedPointer<FriendsLBNode>(new FriendsLBNode(ZoruzozKingInfoHolder::ViewID));
        FriendsLBInfoHolder::SetLBDataForTest(m_Node);
        // The holder is one object shared by all tests, so it is reset before the online check.
        // That check then starts from a clean state with the user online and the node in place.
        Holder().ResetForTest();
        Holder().CheckOnlineState();
    }
    void TearDown() override
    {
        Holder().ResetForTest();
        FriendsLBInfoHolder::ResetForTest();
        m_Online.SetState(0);
        m_Online.SetInternet(false);
        net.Update();
    }

    static ZoruzozKingInfoHolder& Holder() { return *ZoruzozKingInfoHolder::Get(); }

    // The cache delivers these rows (already in score order) now.
    void Deliver(std::initializer_list<Row> rows, float at)
    {
        Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
        for (const Row& r : rows) {
            // The name is a single letter derived from the ID: 20 gives 'u', 21 gives 'v' and the
            // player's 7 gives 'h'.
            const Qv::u16 name[] = {Qv::u16('a' + r.id % 26)};
            data->Add(PlatformLib::OnlineID(r.id), r.score, Qv::PureUcs2(name, 1));
        }
        // The player's own row can only be found once all rows have been added.
        data->FindOwnIndex(kPlayer);
        m_Node->m_Data = data;
        m_Node->m_HasData = true;
        m_Node->m_UpdateTime = at;
        // Filling the node alone does not evaluate it; this work step makes the holder look at the
        // new data, so the caller can check the result at once.
        Holder().OnWork(0.0);
    }

    zztest::FakeOnlineServices m_Online;
    Qv::SharedPointer<FriendsLBNode> m_Node;
};

TEST_F(KingHolder, EachBoardGivesItsKingState)
{
    EXPECT_EQ(Holder().GetState(), ZoruzozKingInfoHolder::StateLoading);
    Holder().OnWork(0.0);
    EXPECT_EQ(Holder().GetState(), ZoruzozKingInfoHolder::StateLoading) << "no data yet";
    EXPECT_EQ(Holder().GetPhase(), ZoruzozKingInfoHolder::PhaseWaiting);

    struct Case {
        const char* what;
        std::initializer_list<Row> rows;
        int state;
        long long king;
    };
    const Case cases[] = {
        {"empty board", {}, ZoruzozKingInfoHolder::StateNoKing, -1},
        {"only the player", {{kPlayer, 500}}, ZoruzozKingInfoHolder::StateAlone, -1},
        {"top score 0", {{20, 0}, {kPlayer, 0}}, ZoruzozKingInfoHolder::StateNoKing, -1},
        {"the player first", {{kPlayer, 900}, {20, 400}, {21, 100}}, ZoruzozKingInfoHolder::StatePlayerKing, kPlayer},
        {"a friend first", {{20, 900}, {kPlayer, 400}}, ZoruzozKingInfoHolder::StateFriendKing, 20},
    };
    // Raised before each delivery, so the five boards carry the times 2 to 6 and no two share one.
    float at = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset, the king of one board would carry over into the next case.
        Holder().ResetForTest();
        Holder().CheckOnlineState();
        // Read after the online check, so that the expected step of one counts the delivery alone.
        const int counter = Holder().GetChangeCounter();
        Deliver(c.rows, at += 1.0f);
        EXPECT_EQ(Holder().GetState(), c.state);
        EXPECT_EQ(Holder().GetKingID().GetID(), c.king);
        EXPECT_EQ(Holder().GetPhase(), ZoruzozKingInfoHolder::PhaseWatching);
        EXPECT_EQ(Holder().GetChangeCounter(), counter + 1);
        if (c.state == ZoruzozKingInfoHolder::StateAlone) {
            EXPECT_EQ(Holder().GetKingName().length(), 0);
        }
    }
}

TEST_F(KingHolder, ANewKingKeepsThePreviousOne)
{
    Deliver({{20, 900}, {kPlayer, 400}}, 5.0f);
    ASSERT_EQ(Holder().GetState(), ZoruzozKingInfoHolder::StateFriendKing);
    EXPECT_EQ(Holder().GetKingScore(), 900);
    const int counter = Holder().GetChangeCounter();
    // The same data again: nothing is evaluated.
    Holder().OnWork(0.0);
    EXPECT_EQ(Holder().GetChangeCounter(), counter);
    Deliver({{21, 1200}, {20, 900}, {kPlayer, 400}}, 6.0f);
    EXPECT_EQ(Holder().GetState(), ZoruzozKingInfoHolder::StateFriendKing);
    EXPECT_EQ(Holder().GetKingID().GetID(), 21);
    // King 20 was replaced by 21 while the holder kept running, so 20 moves to the previous king.
    EXPECT_EQ(Holder().GetPreviousKingID().GetID(), 20);
    EXPECT_EQ(Holder().GetChangeCounter(), counter + 1);
    EXPECT_EQ(Holder().GetKingScore(), 1200);

    // Signing out remembers the king and the player.
    m_Online.SetState(0);
    // No work step runs after the sign-out: the state change by itself has to bring the holder
    // offline.
    EXPECT_EQ(Holder().GetState(), ZoruzozKingInfoHolder::StateOffline);
    EXPECT_EQ(Holder().GetPreviousKingID().GetID(), 21);
    EXPECT_EQ(Holder().GetPreviousPlayerID().GetID(), kPlayer);
    EXPECT_FALSE(Holder().GetNode());
}

TEST_F(KingHolder, ARefreshIsAskedForOnlyWhileWatchingOldData)
{
    zztest::clearRecordedCalls();
    // Update times are set relative to the current time, because the refresh decision depends on
    // the data's age.
    const float now = float(PlatformLib::Time::GetTime());
    // Waiting for the first data: nothing is asked for.
    Holder().UpdateIfNeed(300.0f);
    EXPECT_EQ(zztest::recordedCalls().getCount(), 0);
    Deliver({{20, 900}}, now - 10.0f);
    Holder().UpdateIfNeed(300.0f);
    EXPECT_EQ(Holder().GetPhase(), ZoruzozKingInfoHolder::PhaseWatching) << "fresh enough";
    // Ages the same data in place: 400 seconds exceeds the limit of 300, while the 10 seconds
    // before did not.
    m_Node->m_UpdateTime = now - 400.0f;
    Holder().UpdateIfNeed(300.0f);
    EXPECT_EQ(Holder().GetPhase(), ZoruzozKingInfoHolder::PhaseRefresh);
    ASSERT_EQ(zztest::recordedCalls().getCount(), 1);
    // One work step ends the refresh phase, although the node still holds the same rows.
    Holder().OnWork(0.0);
    EXPECT_EQ(Holder().GetPhase(), ZoruzozKingInfoHolder::PhaseWatching);
    // Offline: idle, nothing asked.
    zztest::clearRecordedCalls();
    m_Online.SetInternet(false);
    net.Update();
    EXPECT_EQ(Holder().GetPhase(), ZoruzozKingInfoHolder::PhaseIdle);
    Holder().UpdateIfNeed(300.0f);
    // The node was last set to be 400 seconds old, so being offline is what holds the request back
    // here.
    EXPECT_EQ(zztest::recordedCalls().getCount(), 0);
}

} // namespace
