// The friends' boards from our game server, end to end: three players with
// scores on a board, named by the player as friends; the player signed in
// through the program's sign-in process; the friends' board holder fetches
// the board from the server, and the result screen's list lays out a climb
// over it. Signed out, the board's data are gone and the list has nothing to
// lay out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Standins/Account/FriendsLBServerSource.h"
#include "Standins/Achievements.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "net.h"
#include "signedinfixture.h"

namespace {

using PlatformLib::CT_Normal;
using PlatformLib::eGameServerAuthenticationType_DeviceID;
using PlatformLib::eGameServerConnectionState_SignedIn;
using PlatformLib::GameServerConnection;
using PlatformLib::GameServerConnectionParams;
using PlatformLib::GameServerTransactionManager;
using PlatformLib::GSSetScoreTransaction;
using PlatformLib::GSUpdateFriendsTransaction;
using PlatformLib::PPtr;
using PlatformLib::SetCredentialsOnUnencryptedLinks;

constexpr int kFriendsBoard = 1010;

class FriendsBoardFromServer : public accounttest::SignedInFixture {
protected:
    // A friend signed in on a connection of its own.
    struct Friend {
        PlatformLib::RCOReference<GameServerConnection> connection;
        PlatformLib::RCOReference<GameServerTransactionManager> manager;
    };

    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        FriendsLBInfoHolder::ResetForTest();
        SetCredentialsOnUnencryptedLinks(true);
        FriendsLBInfoHolder::SetSource(&cFriendsLBServerSource::Get());
    }
    void TearDown() override
    {
        FriendsLBInfoHolder::ResetForTest();
        for (Friend& f : m_Friends) {
            f.manager->Cancel();
            f.connection->Cancel();
        }
        for (int i = 0; i < 20; ++i)
            Step();
        m_Friends.clear();
        SetCredentialsOnUnencryptedLinks(false);
        SignedInFixture::TearDown();
    }

    template <class T, class... A>
    PlatformLib::RCOReference<T> Run(GameServerTransactionManager& manager, A&&... args)
    {
        PlatformLib::RCOReference<T> t(new T(manager, std::forward<A>(args)...));
        EXPECT_TRUE(StepUntil([&] { return t->IsEnded(); }));
        EXPECT_EQ(t->GetErrorCode(), 0);
        return t;
    }

    // A player of its own device id with a score on the board.
    Qv::u64 FriendWithScore(const std::string& deviceId, Qv::u64 score)
    {
        m_Friends.emplace_back();
        Friend& f = m_Friends.back();
        f.connection = new GameServerConnection();
        f.manager = new GameServerTransactionManager(f.connection.Get());
        GameServerConnectionParams params;
        params.m_ConnectionType = CT_Normal;
        params.m_MetricVersion = 3589;
        params.m_ServerAddress = Qv::String(m_TestServer->address(GameServerTool::LinkType::Plain).c_str());
        params.m_TitleID = Qv::String("zoruzoz");
        params.m_AuthType = eGameServerAuthenticationType_DeviceID;
        params.m_AuthID = Qv::String(deviceId.c_str());
        params.m_AuthPassword = Qv::String("mivret");
        params.m_UserName = Qv::String(("Friend" + deviceId).c_str());
        f.connection->Connect(params);
        EXPECT_TRUE(StepUntil(
            [&] { return f.connection->GetConnectionState() == eGameServerConnectionState_SignedIn; }));
        const Qv::u64 id = f.connection->GetUserID();
        Run<GSSetScoreTransaction>(*f.manager, kFriendsBoard, id, score, 0,
                                   PlatformLib::RCOReference<PlatformLib::DataBuffer>());
        return id;
    }

    std::vector<Friend> m_Friends;
};

TEST_F(FriendsBoardFromServer, TheBoardComesFromTheServerAndTheListClimbsOverIt)
{
    const Qv::u64 first = FriendWithScore("fr-1", 3000);
    const Qv::u64 second = FriendWithScore("fr-2", 2000);
    const Qv::u64 third = FriendWithScore("fr-3", 1000);
    ASSERT_TRUE(SignIn());
    const Qv::u64 player = gQANGameServer.GetUserID();
    m_Online.m_UserID = static_cast<long long>(player);
    m_Online.SetState(4);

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
    Step();
    EXPECT_FALSE(node->m_Data);
    list->Reset();
    EXPECT_FALSE(list->CheckLB(kFriendsBoard, 0, 2500));
}

TEST_F(FriendsBoardFromServer, NothingIsFetchedWhileSignedOutOrForANegativeAge)
{
    Qv::SharedPointer<FriendsLBNode> node = FriendsLBInfoHolder::GetLBData(kFriendsBoard, 300.0f);
    Steps(30);
    EXPECT_FALSE(node->m_Data);
    EXPECT_FALSE(FriendsLBInfoHolder::IsFetching());
    ASSERT_TRUE(SignIn());
    FriendsLBInfoHolder::GetLBData(kFriendsBoard, -1.0f);
    EXPECT_FALSE(FriendsLBInfoHolder::IsFetching());
    FriendsLBInfoHolder::GetLBData(kFriendsBoard, 0.0f);
    EXPECT_TRUE(FriendsLBInfoHolder::IsFetching());
    ASSERT_TRUE(StepUntil([&] { return bool(node->m_Data); }));
    // Nobody scored on the board yet: it holds no entries.
    EXPECT_EQ(node->m_Data->m_Count, 0);
    EXPECT_FALSE(FriendsLBInfoHolder::IsFetching());
}

} // namespace
