// The leaderboard lists' viewer over our game server, end to end: three
// players with scores on a board and the signed-in player with one; the
// viewer lists the board in place order, finds the player's place around
// the player, lists the player and the friends after the friends update,
// and has no rows signed out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Standins/Account/QGSScoreboardViewer.h"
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

constexpr int kViewerBoard = 1020;

class ScoreboardViewerFromServer : public accounttest::SignedInFixture {
protected:
    struct Player {
        PlatformLib::RCOReference<GameServerConnection> connection;
        PlatformLib::RCOReference<GameServerTransactionManager> manager;
    };

    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        SetCredentialsOnUnencryptedLinks(true);
    }
    void TearDown() override
    {
        for (Player& p : m_Players) {
            p.manager->Cancel();
            p.connection->Cancel();
        }
        for (int i = 0; i < 20; ++i)
            Step();
        m_Players.clear();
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

    Qv::u64 PlayerWithScore(const std::string& deviceId, Qv::u64 score)
    {
        m_Players.emplace_back();
        Player& p = m_Players.back();
        p.connection = new GameServerConnection();
        p.manager = new GameServerTransactionManager(p.connection.Get());
        GameServerConnectionParams params;
        params.m_ConnectionType = CT_Normal;
        params.m_MetricVersion = 3589;
        params.m_ServerAddress = Qv::String(m_TestServer->address(GameServerTool::LinkType::Plain).c_str());
        params.m_TitleID = Qv::String("zoruzoz");
        params.m_AuthType = eGameServerAuthenticationType_DeviceID;
        params.m_AuthID = Qv::String(deviceId.c_str());
        params.m_AuthPassword = Qv::String("mivret");
        params.m_UserName = Qv::String(("Player" + deviceId).c_str());
        p.connection->Connect(params);
        EXPECT_TRUE(
            StepUntil([&] { return p.connection->GetConnectionState() == eGameServerConnectionState_SignedIn; }));
        const Qv::u64 id = p.connection->GetUserID();
        Run<GSSetScoreTransaction>(*p.manager, kViewerBoard, id, score, 0,
                                   PlatformLib::RCOReference<PlatformLib::DataBuffer>());
        return id;
    }

    // Steps the viewer with the rest until it has an answer.
    bool Answered(cZoruzozScoreboardViewer& viewer)
    {
        return StepUntil([&] {
            viewer.Step();
            return !viewer.IsLoading() && viewer.GetUserRank() != -1;
        });
    }

    std::vector<Player> m_Players;
};

TEST_F(ScoreboardViewerFromServer, OverallAroundMeAndFriendsFromTheServer)
{
    const Qv::u64 first = PlayerWithScore("sv-1", 3000);
    const Qv::u64 second = PlayerWithScore("sv-2", 2000);
    const Qv::u64 third = PlayerWithScore("sv-3", 500);
    ASSERT_TRUE(SignIn());
    const Qv::u64 player = gQANGameServer.GetUserID();
    const PPtr<GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
    ASSERT_TRUE(manager);
    Run<GSSetScoreTransaction>(*manager, kViewerBoard, player, Qv::u64(1000), 0,
                               PlatformLib::RCOReference<PlatformLib::DataBuffer>());

    cZoruzozScoreboardViewer viewer(100);
    viewer.SetScoreboardID(kViewerBoard);
    viewer.SetFilter(0);
    const int before = viewer.GetVersion();
    ASSERT_TRUE(Answered(viewer));
    EXPECT_GT(viewer.GetVersion(), before);
    ASSERT_EQ(viewer.GetScoreboardSize(), 4);
    const Qv::u64 order[4] = {first, second, player, third};
    for (int place = 1; place <= 4; ++place) {
        const PlatformLib::ScoreboardEntry* entry = viewer.GetEntry(place);
        ASSERT_NE(entry, nullptr) << place;
        EXPECT_EQ(entry->m_User.GetID(), static_cast<long long>(order[place - 1])) << place;
        EXPECT_EQ(entry->m_Rank, Qv::u32(place));
    }
    EXPECT_EQ(viewer.GetEntry(5), nullptr);
    EXPECT_EQ(viewer.GetEntry(0), nullptr);
    EXPECT_EQ(viewer.GetUserRank(), 3);

    // Around me: the player's row is among the rows.
    viewer.SetFilter(1);
    ASSERT_TRUE(Answered(viewer));
    ASSERT_GT(viewer.GetUserRank(), 0);
    EXPECT_EQ(viewer.GetEntry(viewer.GetUserRank())->m_User.GetID(), static_cast<long long>(player));

    // Friends: the player and the two named friends, ranked in order.
    Qv::DynamicArray<Qv::String> ids;
    for (const char* id : {"sv-1", "sv-3"})
        ids.add(Qv::String(id));
    Run<GSUpdateFriendsTransaction>(*manager, eGameServerAuthenticationType_DeviceID, ids);
    viewer.SetFilter(2);
    ASSERT_TRUE(Answered(viewer));
    ASSERT_EQ(viewer.GetScoreboardSize(), 3);
    EXPECT_EQ(viewer.GetEntry(1)->m_User.GetID(), static_cast<long long>(first));
    EXPECT_EQ(viewer.GetEntry(2)->m_User.GetID(), static_cast<long long>(player));
    EXPECT_EQ(viewer.GetEntry(2)->m_Rank, 2u);
    EXPECT_EQ(viewer.GetEntry(3)->m_User.GetID(), static_cast<long long>(third));
    EXPECT_EQ(viewer.GetUserRank(), 2);
}

TEST_F(ScoreboardViewerFromServer, SignedOutThereAreNoRowsAndNoBoardFetchesNothing)
{
    cZoruzozScoreboardViewer viewer(100);
    viewer.SetFilter(0);
    Steps(5);
    viewer.Step();
    EXPECT_FALSE(viewer.IsLoading());
    EXPECT_EQ(viewer.GetScoreboardSize(), 0);
    viewer.SetScoreboardID(kViewerBoard);
    for (int i = 0; i < 10; ++i) {
        viewer.Step();
        Step();
    }
    EXPECT_FALSE(viewer.IsLoading());
    EXPECT_EQ(viewer.GetScoreboardSize(), 0);
    EXPECT_EQ(viewer.GetEntry(1), nullptr);
}

} // namespace
