// The friends' leaderboard service over our game server's friends query:
// which calls fetch, the order views are served in, a failed fetch's pause,
// the refresh of held nodes, sign-out and user switches, big replies with
// ties cut to 101 rows, the player's local scores and name merged in, the
// friend's social name and the profile's best score from the server row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "Process/FriendsLBInfoHolder.h"
#include "Process/PlatformLib/Net/UserNameString.h"
#include "Process/PlatformLib/Time.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "friendsholderfixture.h"
#include "score_list.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

constexpr int kBoard = 1010;

class FriendsBoardCache : public friendstest::FriendsHolderFixture {
protected:
    // Every scoreboard request fails from now on.
    void ScriptFailure()
    {
        GameServerTool::ServiceHandler handler;
        handler.measure = &GameServerTool::ScoreboardService::measure;
        handler.handle = [this](const GameServerTool::ServiceRequest& request) {
            std::lock_guard<std::mutex> lock(m_SentLock);
            m_Sent.emplace_back(request.body);
            return std::vector<GameServerTool::ServiceReply>{GameServerTool::ServiceReply{1, ""}};
        };
        m_TestServer->server().setService('S', handler);
    }
    // Steps until nothing is fetched or queued any more.
    bool Settle()
    {
        return StepUntil([] {
            return Holder().GetPhase() == FriendsLBInfoHolder::PhaseIdle && Holder().GetUpdateList().getCount() == 0;
        });
    }
    // The views of the friends' queries so far, in order: the board id
    // follows the request's tag (6) and task (4) bytes. View 1 is left out:
    // the king holder of earlier tests holds its node and asks for it on
    // every sign-in.
    std::vector<int> FetchedViews()
    {
        std::vector<int> views;
        for (const std::string& body : Sent()) {
            for (size_t p = 0; p < 2 && p + 6 <= body.size(); ++p) {
                if (body[p] != 6 || body[p + 1] != 4)
                    continue;
                const auto b = [&](size_t i) { return Qv::u32(Qv::u8(body[i])); };
                const int view = int(b(p + 2) << 24 | b(p + 3) << 16 | b(p + 4) << 8 | b(p + 5));
                if (view != 1)
                    views.push_back(view);
                break;
            }
        }
        return views;
    }
    void ClearSent()
    {
        std::lock_guard<std::mutex> lock(m_SentLock);
        m_Sent.clear();
    }
    long long Me() const { return static_cast<long long>(gQANGameServer.GetUserID()); }
};

TEST_F(FriendsBoardCache, WhichCallsAskForAFetch)
{
    struct Case {
        const char* what;
        bool online;
        float age;
        bool fetches;
    };
    const Case cases[] = {
        {"online, any age", true, 0.0f, true},
        {"online, a negative age reads what is held", true, -1.0f, false},
        {"online, no age at all", true, std::nanf(""), false},
        {"offline", false, 300.0f, false},
    };
    ASSERT_TRUE(GoOnline());
    ScriptRows(Rows(2), 2);
    ASSERT_TRUE(Settle());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FriendsLBInfoHolder::ResetForTest();
        Online(c.online ? Me() : -1);
        ASSERT_TRUE(Settle());
        Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kBoard, c.age);
        ASSERT_TRUE(node);
        EXPECT_EQ(Holder().IsUnderUpdate(kBoard), c.fetches);
        if (c.fetches) {
            ASSERT_TRUE(StepUntil([&] { return bool(node->m_Data); }));
        }
        Steps(5);
        EXPECT_EQ(bool(node->m_Data), c.fetches);
        EXPECT_EQ(node->m_HasData, c.fetches);
    }
    // Fresh enough: asked again within the age, nothing is queued.
    FriendsLBInfoHolder::GetLBData(kBoard, 300.0f);
    EXPECT_FALSE(Holder().IsUnderUpdate(kBoard));
}

TEST_F(FriendsBoardCache, TheViewAskedForLastIsServedFirst)
{
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(Settle());
    ScriptRows(Rows(1), 1);
    ClearSent();
    // Held, as a screen would.
    Qv::SharedPointer<FriendsLBNode> nodes[] = {FriendsLBInfoHolder::GetLBData(11, 0.0f),
                                                FriendsLBInfoHolder::GetLBData(12, 0.0f),
                                                FriendsLBInfoHolder::GetLBData(13, 0.0f)};
    FriendsLBInfoHolder::GetLBData(11, 0.0f);
    EXPECT_EQ(Holder().GetUpdateList().getCount(), 3);
    ASSERT_TRUE(StepUntil([&] { return nodes[0]->m_Data && nodes[1]->m_Data && nodes[2]->m_Data; }));
    EXPECT_EQ(FetchedViews(), (std::vector<int>{11, 13, 12}));
    // The events name the nodes in the order they were filled.
    std::vector<int> views;
    for (int index : m_ChangedNodes)
        if (FriendsLBInfoHolder::GetNode(index)->GetViewID() != 1)
            views.push_back(FriendsLBInfoHolder::GetNode(index)->GetViewID());
    EXPECT_EQ(views, (std::vector<int>{11, 13, 12}));
}

TEST_F(FriendsBoardCache, AFailedFetchPausesFor300FramesAndQueuesAHeldViewAgain)
{
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(Settle());
    ScriptFailure();
    Qv::SharedPointer<FriendsLBNode> held = FriendsLBInfoHolder::GetLBData(kBoard, 0.0f);
    ASSERT_TRUE(StepUntil([] { return Holder().GetPhase() == FriendsLBInfoHolder::PhaseCoolDown; }));
    EXPECT_FALSE(held->m_Data);
    EXPECT_EQ(Holder().GetCoolDown(), FriendsLBInfoHolder::FailureCoolDownFrames);
    // Held by the test: queued again, but not fetched during the pause.
    EXPECT_EQ(Holder().GetUpdateList().getCount(), 1);
    ScriptRows(Rows(3), 3);
    Steps(FriendsLBInfoHolder::FailureCoolDownFrames - 1);
    EXPECT_EQ(Holder().GetPhase(), FriendsLBInfoHolder::PhaseCoolDown);
    EXPECT_EQ(Holder().GetFetchingView(), -1);
    ASSERT_TRUE(StepUntil([&] { return bool(held->m_Data); }));
    EXPECT_EQ(held->m_Data->m_Count, 3);

    // A view nobody holds is not queued again after a failure.
    ScriptFailure();
    FriendsLBInfoHolder::GetLBData(kBoard + 1, 0.0f);
    ASSERT_TRUE(StepUntil([] { return Holder().GetPhase() == FriendsLBInfoHolder::PhaseCoolDown; }));
    EXPECT_EQ(Holder().GetUpdateList().getCount(), 0);
}

TEST_F(FriendsBoardCache, AHeldNodeIsRefreshedAfter300SecondsOneNobodyHoldsIsNot)
{
    ASSERT_TRUE(GoOnline());
    ScriptRows(Rows(2), 2);
    ASSERT_TRUE(Settle());
    Qv::SharedPointer<FriendsLBNode> held = FriendsLBInfoHolder::GetLBData(kBoard, 0.0f);
    FriendsLBInfoHolder::GetLBData(kBoard + 1, 0.0f);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(held->m_Data);
    const int loose = Holder().FindNodeOfView(kBoard + 1);
    ASSERT_GE(loose, 0);
    ASSERT_TRUE(FriendsLBInfoHolder::GetNode(loose)->m_Data);
    // Both aged past 300 s (as if the clock had moved on).
    const float now = float(PlatformLib::Time::GetTime());
    FriendsLBInfoHolder::GetNode(loose)->m_UpdateTime = now - 400.0f;
    held->m_UpdateTime = now - 299.0f;
    ClearSent();
    Steps(20);
    EXPECT_TRUE(FetchedViews().empty()) << "neither is older than 300 s while held";
    held->m_UpdateTime = now - 301.0f;
    ASSERT_TRUE(StepUntil([&] { return held->m_UpdateTime > now - 1.0f; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(FetchedViews(), std::vector<int>{kBoard});
}

TEST_F(FriendsBoardCache, SignOutAndAUserSwitchDropTheDataButKeepTheNodes)
{
    ASSERT_TRUE(GoOnline());
    ScriptRows(Rows(2), 2);
    ASSERT_TRUE(Settle());
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kBoard, 0.0f);
    ASSERT_TRUE(StepUntil([&] { return bool(node->m_Data); }));

    // Signed out (user event 2).
    m_Online->SetState(0);
    EXPECT_EQ(Holder().GetStateValue(), FriendsLBInfoHolder::StateInactive);
    EXPECT_FALSE(node->m_Data);
    EXPECT_EQ(node->m_UpdateTime, 0.0f);
    EXPECT_EQ(FriendsLBInfoHolder::GetLBData(kBoard, 0.0f).get(), node.get());
    EXPECT_FALSE(Holder().IsUnderUpdate(kBoard)) << "no fetch while inactive";

    // Back: the held node is fetched again by itself.
    m_Online->SetState(4);
    ASSERT_TRUE(StepUntil([&] { return bool(node->m_Data); }));

    // Another user while a fetch runs: the fetch is cancelled, the data gone,
    // the node the same; the profile's boards are asked for anew.
    FriendsLBInfoHolder::GetLBData(kBoard + 1, 0.0f);
    ASSERT_TRUE(StepUntil([] { return Holder().GetPhase() == FriendsLBInfoHolder::PhaseFetching; }));
    FriendsLBInfoHolder::m_ProfileUpdated = true;
    Online(Me() + 1000);
    EXPECT_EQ(Holder().GetPlayerID().GetID(), Me() + 1000);
    EXPECT_FALSE(node->m_Data);
    EXPECT_EQ(FriendsLBInfoHolder::GetNode(Holder().FindNodeOfView(kBoard)).get(), node.get());
    EXPECT_TRUE(FriendsLBInfoHolder::m_ProfileUpdated) << "cleared and set again by the new user's check";
    EXPECT_TRUE(Holder().IsUnderUpdate(kBoard)) << "a held node is queued at once";
}

TEST_F(FriendsBoardCache, ABigReplyIsCutSortedByScoreThenRank)
{
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(Settle());
    // Pairs of equal scores whose ranks arrive reversed (rank 2 before 1).
    std::vector<Row> rows;
    for (int i = 0; i < 128; ++i) {
        const Qv::u32 rank = Qv::u32(i % 2 ? i : i + 2);
        rows.push_back(Row{rank, Qv::u64(5000 + i), "friend" + std::to_string(i), Qv::u64(100000 - (i / 2) * 10)});
    }
    rows[1].name = std::string(40, 'x');
    ScriptRows(rows, 128);
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kBoard, 300.0f);
    ASSERT_TRUE(StepUntil([&] { return bool(node->m_Data); }));
    const FriendsLBData& data = *node->m_Data;
    ASSERT_EQ(data.m_Count, FriendsLBData::MaxEntries);
    EXPECT_EQ(data.m_OwnIndex, -1);
    EXPECT_EQ(data.m_ViewID, kBoard);
    EXPECT_EQ(node->m_Scores.getCount(), FriendsLBData::MaxEntries);
    for (int i = 1; i < data.m_Count; ++i) {
        const sFriendsLBEntry& a = data.m_Entries[i - 1];
        const sFriendsLBEntry& b = data.m_Entries[i];
        EXPECT_TRUE(a.m_Score > b.m_Score || (a.m_Score == b.m_Score && a.m_Place < b.m_Place)) << i;
    }
    // The tie of the first two: rank 1 (the second row) first; its long name
    // is cut (the reply's names carry at most 24 bytes) and ends in "…".
    EXPECT_EQ(data.m_Entries[0].m_UserID.GetID(), 5001);
    EXPECT_EQ(data.m_Entries[0].m_Place, 1);
    const Qv::EmbeddedUcs2<32>& name = data.m_Entries[0].m_Name;
    ASSERT_GE(name.length(), 2);
    EXPECT_EQ(name[0], 'x');
    EXPECT_EQ(name[name.length() - 1], PlatformLib::UserNameEllipsis);
    ASSERT_FALSE(m_ChangedNodes.empty());
    EXPECT_EQ(FriendsLBInfoHolder::GetNode(m_ChangedNodes.back()).get(), node.get());

    // The player is not on the full board: a local score adds no row.
    m_ChangedNodes.clear();
    FriendsLBInfoHolder::UpdateNode(kBoard, 999999);
    EXPECT_EQ(data.m_Count, FriendsLBData::MaxEntries);
    EXPECT_EQ(data.m_OwnIndex, -1);
    EXPECT_TRUE(m_ChangedNodes.empty());
}

TEST_F(FriendsBoardCache, ThePlayersLocalScoresAndNameMergeIn)
{
    // The online name is 40 characters: a row made for the player shows 31
    // and "…".
    const std::string longName(40, 'm');
    ASSERT_TRUE(GoOnline(longName.c_str()));
    ASSERT_TRUE(Settle());
    ScriptRows({Row{1, 5000, "ann", 900}, Row{2, Qv::u64(Me()), "me", 500}, Row{3, 5001, "bob", 100}}, 3);
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kBoard, 0.0f);
    ASSERT_TRUE(StepUntil([&] { return bool(node->m_Data); }));
    const FriendsLBData& data = *node->m_Data;
    ASSERT_EQ(data.m_OwnIndex, 1);
    m_ChangedNodes.clear();

    struct Case {
        const char* what;
        long long score;
        bool changes;
        int own;
    };
    const Case cases[] = {
        {"lower than the server's", 400, false, 1},
        {"equal", 500, true, 1},
        {"higher: climbs and re-sorts", 1000, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_ChangedNodes.clear();
        const float before = node->m_UpdateTime;
        FriendsLBInfoHolder::UpdateNode(kBoard, c.score);
        EXPECT_EQ(m_ChangedNodes, c.changes ? std::vector<int>{Holder().FindNodeOfView(kBoard)} : std::vector<int>{});
        EXPECT_EQ(data.m_OwnIndex, c.own);
        EXPECT_EQ(node->m_Own, c.own);
        EXPECT_EQ(data.m_Entries[c.own].m_Score, c.changes ? c.score : 500);
        EXPECT_EQ(node->m_Scores[c.own], data.m_Entries[c.own].m_Score);
        if (!c.changes) {
            EXPECT_EQ(node->m_UpdateTime, before);
        }
    }

    // A view without the player gets a row with the online name, cut.
    ScriptRows({Row{1, 5000, "ann", 900}}, 1);
    Qv::SharedPointer<FriendsLBNode> other = FriendsLBInfoHolder::GetLBData(kBoard + 1, 0.0f);
    ASSERT_TRUE(StepUntil([&] { return bool(other->m_Data); }));
    FriendsLBInfoHolder::UpdateNode(kBoard + 1, 50);
    ASSERT_EQ(other->m_Data->m_Count, 2);
    ASSERT_EQ(other->m_Data->m_OwnIndex, 1);
    const sFriendsLBEntry& mine = other->m_Data->m_Entries[1];
    EXPECT_EQ(mine.m_Place, 0);
    ASSERT_EQ(mine.m_Name.length(), 32);
    EXPECT_EQ(mine.m_Name[30], 'm');
    EXPECT_EQ(mine.m_Name[31], PlatformLib::UserNameEllipsis);

    // A new online name: the player's row of every node follows.
    m_ChangedNodes.clear();
    const Qv::u16 neo[] = {'N', 'e', 'o'};
    net.SetUserOnlineName(Qv::PureUcs2(neo, 3));
    int changed = 0;
    for (int index : m_ChangedNodes)
        changed += FriendsLBInfoHolder::GetNode(index)->GetViewID() != 1;
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(other->m_Data->m_Entries[1].m_Name.length(), 3);
    EXPECT_EQ(data.m_Entries[data.m_OwnIndex].m_Name[0], 'N');
}

TEST_F(FriendsBoardCache, AFetchedBoardTakesTheHigherPendingScore)
{
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(Settle());
    struct Case {
        const char* what;
        std::vector<Row> rows;
        long long pending;
        long long shown;
        int count;
    };
    const Case cases[] = {
        {"higher than the server's", {Row{1, 5000, "ann", 900}, Row{2, Qv::u64(Me()), "me", 500}}, 1000, 1000, 2},
        {"lower than the server's", {Row{1, 5000, "ann", 900}, Row{2, Qv::u64(Me()), "me", 500}}, 100, 500, 2},
        {"the player absent", {Row{1, 5000, "ann", 900}}, 1000, 1000, 2},
        {"no pending score", {Row{1, 5000, "ann", 900}}, 0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        userProfile.m_ScoreList.Clear();
        if (c.pending)
            userProfile.m_ScoreList.AddEntry(kBoard, c.pending, {}, 0);
        ScriptRows(c.rows, Qv::u32(c.rows.size()));
        Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kBoard, 0.0f);
        const float before = node->m_UpdateTime;
        ASSERT_TRUE(StepUntil([&] { return node->m_Data && node->m_UpdateTime != before; }));
        const FriendsLBData& data = *node->m_Data;
        EXPECT_EQ(data.m_Count, c.count);
        if (c.shown < 0) {
            EXPECT_EQ(data.m_OwnIndex, -1);
            continue;
        }
        ASSERT_GE(data.m_OwnIndex, 0);
        EXPECT_EQ(data.m_Entries[data.m_OwnIndex].m_Score, c.shown);
        // Sorted: the player's 1000 is above ann's 900.
        EXPECT_EQ(data.m_OwnIndex, c.shown > 900 ? 0 : 1);
    }
}

TEST_F(FriendsBoardCache, AFriendWithTheSocialNameOptionShowsTheSocialName)
{
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(Settle());
    ScriptRows({Row{1, 5000, "ann", 900}, Row{2, 5001, "bob", 800}, Row{3, 5002, "cy", 700}}, 3);
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kBoard, 0.0f);
    ASSERT_TRUE(StepUntil([&] { return bool(node->m_Data); }));
    cFacebookFriendsHandler& friends = cFacebookFriendsHandler::Get();
    friends.ClearFriendsForTest();
    friends.AddFriendForTest(PlatformLib::OnlineID(5000), Qv::PureString("Ann Social"));
    friends.AddFriendForTest(PlatformLib::OnlineID(5001), Qv::PureString("Bob Social"));
    // Version 3, communication 1, social name 1 / 0, no identifier, no name.
    friends.SetFriendExtraDataForTest(PlatformLib::OnlineID(5000), Qv::PureString("\x03\x00\x01\x01\x00\x00", 6));
    friends.SetFriendExtraDataForTest(PlatformLib::OnlineID(5001), Qv::PureString("\x03\x00\x01\x00\x00\x00", 6));
    struct Case {
        int row;
        const char* shown;
    };
    for (const Case& c : {Case{0, "Ann Social"}, Case{1, "bob"}, Case{2, "cy"}}) {
        SCOPED_TRACE(c.shown);
        Qv::EmbeddedUcs2<32> name;
        node->m_Data->m_Entries[c.row].GetName(name);
        const PlatformLib::tZoruzozUserNameString<32> expected{Qv::PureString(c.shown)};
        EXPECT_TRUE(name.view() == expected.view());
    }
    friends.ClearFriendsForTest();
}

TEST_F(FriendsBoardCache, RowsFromTheFriendListTakeThePendingScore)
{
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(Settle());
    cFacebookFriendsHandler& friends = cFacebookFriendsHandler::Get();
    friends.ClearFriendsForTest();
    friends.AddFriendForTest(PlatformLib::OnlineID(5000), Qv::PureString("Ann"));
    friends.AddFriendForTest(PlatformLib::OnlineID(Me()), Qv::PureString("Me"));
    struct Case {
        long long pending;
        int own;
        long long score;
    };
    // Without a pending score the rows keep the list's order, all at 0; with
    // one the player's row takes it and moves up.
    for (const Case& c : {Case{0, 1, 0}, Case{250, 0, 250}}) {
        SCOPED_TRACE(c.pending);
        userProfile.m_ScoreList.Clear();
        if (c.pending)
            userProfile.m_ScoreList.AddEntry(kBoard, c.pending, {}, 0);
        FriendsLBData data;
        data.m_ViewID = kBoard;
        data.Update(friends, net.GetGameServerUser());
        ASSERT_EQ(data.m_Count, 2);
        EXPECT_EQ(data.m_OwnIndex, c.own);
        EXPECT_EQ(data.m_Entries[c.own].m_Score, c.score);
        EXPECT_EQ(data.m_Entries[1 - c.own].m_UserID.GetID(), 5000);
        EXPECT_EQ(data.m_Entries[1 - c.own].m_Score, 0);
    }
    friends.ClearFriendsForTest();
}

TEST_F(FriendsBoardCache, ANewFriendListRefetchesHeldNodes)
{
    ASSERT_TRUE(GoOnline());
    ScriptRows(Rows(2), 2);
    ASSERT_TRUE(Settle());
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kBoard, 0.0f);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(node->m_Data);
    ClearSent();
    cFacebookFriendsHandler::Get().FinishRefresh();
    ASSERT_TRUE(StepUntil([&] { return !FetchedViews().empty(); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(FetchedViews(), std::vector<int>{kBoard});
}

TEST_F(FriendsBoardCache, ThePlayersServerRowRaisesTheProfilesBestOncePerUser)
{
    const int contextId = 117;
    gTableInfoHolder.GetCreateTableInfo(contextId)->leaderboardIdAllTime = kBoard;
    userProfile.tableNode(contextId).bestScore = 300;
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(Settle());
    userProfile.m_ScoreList.AddEntry(kBoard, 400, {}, 0);
    struct Case {
        Qv::u64 serverScore;
        long long best;
    };
    // A higher server score raises the best; a lower one leaves it.
    for (const Case& c : {Case{500, 500}, Case{200, 500}}) {
        SCOPED_TRACE(c.serverScore);
        ScriptRows({Row{1, 5000, "ann", 900}, Row{2, Qv::u64(Me()), "me", c.serverScore}}, 2);
        Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kBoard, 0.0f);
        const float before = node->m_UpdateTime;
        ASSERT_TRUE(StepUntil([&] { return node->m_Data && node->m_UpdateTime != before; }));
        EXPECT_EQ(userProfile.tableNode(contextId).bestScore, c.best);
        // The pending 400 no longer waits for the game server.
        const int pending = userProfile.m_ScoreList.FindEntry(kBoard);
        ASSERT_GE(pending, 0);
        EXPECT_EQ(userProfile.m_ScoreList.GetEntries()[pending].pending, 0x10u);
        // The board shows the higher of the server's and the pending score.
        EXPECT_EQ(node->m_Data->m_Entries[node->m_Data->m_OwnIndex].m_Score, c.serverScore > 400 ? 500 : 400);
    }
    // All tables' boards were asked for once for this user: the catalogue's
    // views have nodes.
    EXPECT_TRUE(FriendsLBInfoHolder::m_ProfileUpdated);
    for (int i = 0; i < gTableInfoHolder.entries.getCount(); ++i)
        EXPECT_GE(Holder().FindNodeOfView(gTableInfoHolder.entries[i]->leaderboardIdAllTime), 0) << i;
    for (int i = 0; i < gTableInfoHolder.entries.getCount(); ++i)
        if (gTableInfoHolder.entries[i]->contextId == contextId)
            gTableInfoHolder.entries.removeArrayAt(i, 1);
}

TEST_F(FriendsBoardCache, TheTablesBoardsAskedForBeforeTheServiceWorksAreAskedForAtItsFirstFrame)
{
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(Settle());
    const int contextId = 118;
    gTableInfoHolder.GetCreateTableInfo(contextId)->leaderboardIdAllTime = kBoard + 7;
    ScriptRows(Rows(1), 1);
    ClearSent();
    // As at a start with the user already online: the check ran before the
    // service worked, so nothing was queued and the request is still open.
    FriendsLBInfoHolder::m_ProfileUpdated = false;
    ASSERT_TRUE(StepUntil([this] {
        const std::vector<int> views = FetchedViews();
        return std::find(views.begin(), views.end(), kBoard + 7) != views.end();
    }));
    EXPECT_TRUE(FriendsLBInfoHolder::m_ProfileUpdated);
    ASSERT_TRUE(Settle());
    // Once per user: no second round.
    ClearSent();
    Steps(20);
    EXPECT_TRUE(FetchedViews().empty());
    for (int i = 0; i < gTableInfoHolder.entries.getCount(); ++i)
        if (gTableInfoHolder.entries[i]->contextId == contextId)
            gTableInfoHolder.entries.removeArrayAt(i, 1);
}

} // namespace
