// The friends' boards from our game server, end to end: three players with
// scores on a board, named by the player as friends; the player signed in
// through the program's sign-in process; the friends' board holder fetches
// the board from the server, and the result screen's list lays out a climb
// over it. Signed out, the board's data are gone and the list has nothing to
// lay out. A table's session start fills the table's node and board 1's.
#include <gtest/gtest.h>

#include <string>

#include "Process/FriendsLBInfoHolder.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "table_flow.h"
#include "table_info.h"
#include "friendsholderfixture.h"

namespace {

using PlatformLib::eGameServerAuthenticationType_DeviceID;
using PlatformLib::GameServerTransactionManager;
using PlatformLib::GSUpdateFriendsTransaction;
using PlatformLib::PPtr;

constexpr int kFriendsBoard = 1010;

class FriendsBoardFromServer : public friendstest::FriendsHolderFixture {
protected:
    // A player of its own device id with a score on the board.
    Qv::u64 FriendWithScore(const std::string& deviceId, Qv::u64 score)
    {
        return PlayerWithScore(deviceId, kFriendsBoard, score);
    }
};

TEST_F(FriendsBoardFromServer, TheBoardComesFromTheServerAndTheListClimbsOverIt)
{
    const Qv::u64 first = FriendWithScore("fr-1", 3000);
    const Qv::u64 second = FriendWithScore("fr-2", 2000);
    const Qv::u64 third = FriendWithScore("fr-3", 1000);
    ASSERT_TRUE(GoOnline());
    const Qv::u64 player = gQANGameServer.GetUserID();

    // The player names the three as friends.
    Qv::DynamicArray<Qv::String> ids;
    for (const char* id : {"fr-1", "fr-2", "fr-3"})
        ids.add(Qv::String(id));
    const PPtr<GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
    ASSERT_TRUE(manager);
    auto update = Run<GSUpdateFriendsTransaction>(*manager, eGameServerAuthenticationType_DeviceID, ids);
    EXPECT_EQ(update->GetFriendIDs().getCount(), 3);

    // Asked with an age, the holder fetches the board; its node fills.
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kFriendsBoard, 300.0f);
    ASSERT_TRUE(node);
    ASSERT_TRUE(StepUntil([&] { return bool(node->m_Data); }));
    const FriendsLBData& data = *node->m_Data;
    ASSERT_EQ(data.m_Count, 3);
    EXPECT_EQ(data.m_Entries[0].m_UserID.GetID(), static_cast<long long>(first));
    EXPECT_EQ(data.m_Entries[0].m_Score, 3000);
    EXPECT_EQ(data.m_Entries[1].m_UserID.GetID(), static_cast<long long>(second));
    EXPECT_EQ(data.m_Entries[2].m_UserID.GetID(), static_cast<long long>(third));
    EXPECT_EQ(data.m_OwnIndex, -1);

    // A new score between the first and the second friend: the player's row
    // climbs from the last row to the second.
    Qv::SharedPointer<SingleResultLBDesc> list(new SingleResultLBDesc());
    list->SetRowCountForTest(7);
    list->SetShowTop(2);
    ASSERT_TRUE(list->CheckLB(kFriendsBoard, 0, 2500));
    EXPECT_TRUE(list->IsPlaceChangePending());
    EXPECT_EQ(list->GetOldRow(), 3);
    EXPECT_EQ(list->GetNewRow(), 1);
    list->FinishPlaceChange();
    ASSERT_EQ(list->GetEntryCount(), 4);
    EXPECT_EQ(list->GetEntry(1)->m_UserID.GetID(), static_cast<long long>(player));
    EXPECT_EQ(list->GetEntry(1)->m_Place, 2);
    EXPECT_EQ(list->GetEntry(2)->m_UserID.GetID(), static_cast<long long>(second));
    EXPECT_EQ(list->GetEntry(2)->m_Place, 3);

    // Signed out: the node keeps no data and the list has nothing to lay out.
    Connection().Disconnect(false);
    ASSERT_TRUE(StepUntil([&] { return !gQANGameServer.IsSignedIn(); }));
    m_Online->SetState(0);
    Step();
    EXPECT_FALSE(node->m_Data);
    list->Reset();
    EXPECT_FALSE(list->CheckLB(kFriendsBoard, 0, 2500));
}

TEST_F(FriendsBoardFromServer, NothingIsFetchedWhileSignedOutAHeldNodeFillsOnSignIn)
{
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kFriendsBoard, 300.0f);
    Steps(30);
    EXPECT_FALSE(node->m_Data);
    EXPECT_FALSE(Holder().IsUnderUpdate(kFriendsBoard));
    ASSERT_TRUE(GoOnline());
    // The node the test holds is queued by the sign-in itself.
    EXPECT_TRUE(Holder().IsUnderUpdate(kFriendsBoard));
    ASSERT_TRUE(StepUntil([&] { return bool(node->m_Data); }));
    // Nobody scored on the board yet: it holds no entries.
    EXPECT_EQ(node->m_Data->m_Count, 0);
    EXPECT_FALSE(Holder().IsUnderUpdate(kFriendsBoard));
}

TEST_F(FriendsBoardFromServer, ATablesSessionStartFillsItsTwoNodesFromTheServer)
{
    const Qv::u64 first = FriendWithScore("fr-1", 3000);
    PlayerWithScore("fr-1", 1, 70);
    ASSERT_TRUE(GoOnline());
    Friends({"fr-1"});
    ASSERT_TRUE(StepUntil([] {
        return Holder().GetPhase() == FriendsLBInfoHolder::PhaseIdle && Holder().GetUpdateList().getCount() == 0;
    }));
    // The session start of a headless game of a table on the board: the flow
    // object takes the table's node and the node of board 1, and keeps them.
    TableInfo info;
    for (Qv::s32& id : info.systemAchievements)
        id = -1;
    info.leaderboardIdAllTime = kFriendsBoard;
    GameFlowObject_Table flow;
    ASSERT_TRUE(flow.setMetaInfo(info, 0, Qv::PureString("table.qvm"), Qv::PureString("score.qvm")));
    const Qv::SharedPointer<FriendsLBNode> table = FriendsLBInfoHolder::FindOrCreateNode(kFriendsBoard);
    const Qv::SharedPointer<FriendsLBNode> wizard = FriendsLBInfoHolder::FindOrCreateNode(1);
    EXPECT_GE(table->getReferenceCount(), 3) << "the flow object holds the table's node";
    EXPECT_GE(wizard->getReferenceCount(), 3) << "the flow object holds board 1's node";
    ASSERT_TRUE(StepUntil([&] { return table->m_Data && wizard->m_Data; }));
    ASSERT_EQ(table->m_Data->m_Count, 1);
    EXPECT_EQ(table->m_Data->m_Entries[0].m_UserID.GetID(), static_cast<long long>(first));
    EXPECT_EQ(table->m_Data->m_Entries[0].m_Score, 3000);
    ASSERT_EQ(wizard->m_Data->m_Count, 1);
    EXPECT_EQ(wizard->m_Data->m_Entries[0].m_Score, 70);
}

} // namespace
