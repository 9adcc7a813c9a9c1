// The scoreboard transactions end to end: three players signed in to the
// local game server over plain links (one connection and transaction
// manager each) submit scores, read the top ranks, the rows around a player
// and a player's friends after an update of friends, and find their scores
// again after the server restarts on the same database.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/datafolder.h"
#include "support/gameserver/testgameserver.h"
#include "support/process_test_clock.h"
#include "support/telemetryevents.h"
#include "net_test_text.h"

using namespace PlatformLib;
using zztest::TestGameServer;

namespace {

// The fixture plays client and server together: Step moves the test clock and then sleeps briefly
// in real time, and every wait is a loop of such steps. SignIn builds a player and steps until the
// connection is signed in; Run creates a transaction on that player's manager and steps until it
// has ended, with Submit and Query as thin layers over it. Rows turns a reply into plain values
// that can be compared whole. Players and transactions stay in the fixture's lists until TearDown,
// which cancels them and steps before letting go of them.
constexpr int kBoard = 7;
// The top bit alone: the literal is unsigned, and the cast makes it the lowest int, -2147483648.
constexpr int kEveryGroup = int(0x80000000u);

using net_test::Text;

// The defaulted equality lets whole vectors be compared at once, so a missing, extra or misplaced
// row fails as well as a wrong value.
struct Row {
    Qv::u32 rank;
    Qv::u64 user;
    Qv::u64 score;
    bool operator==(const Row&) const = default;
};

class ScoreboardEndToEnd : public ::testing::Test {
protected:
    // One signed-in player.
    struct Player {
        std::string authId;
        RCOReference<GameServerConnection> connection;
        RCOReference<GameServerTransactionManager> manager;
        // Reads through the connection, so it needs a player that SignIn has filled in.
        Qv::u64 id() const { return connection->GetUserID(); }
    };

    void SetUp() override
    {
        m_previousDataFolder = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_dataFolder.path().c_str()));
        // The server is a member, so it was constructed before SetUp runs. A failure here leaves
        // SetUp, and gtest then skips the test body.
        ASSERT_TRUE(server.isRunning()) << server.startError();
        process_test_clock::Install();
        // The query interval counts from the last query of the run: this
        // test's clock starts again.
        m_savedStamp = GSScoreboardQueryTransaction::m_LastQueryTimeStamp;
        GSScoreboardQueryTransaction::m_LastQueryTimeStamp = 0.0;
        GameServerConnection::ClearUserInfoCache();
        zztest::RecordTelemetryEvents();
        // SignIn connects over plain links with a password. The switch takes no connection, so it
        // outlives the players and TearDown has to turn it off again.
        SetCredentialsOnUnencryptedLinks(true);
    }

    void TearDown() override
    {
        // Transactions are cancelled first, then the managers and connections they were built on.
        for (auto& t : owned)
            t->Cancel();
        for (auto& p : players)
            Drop(*p);
        // The cancelled objects get some steps while the references are still held and the test
        // clock is still installed.
        for (int i = 0; i < 20; ++i)
            Step();
        // Transactions were constructed with a reference to a player's manager, so they are
        // released before the players.
        owned.clear();
        players.clear();
        SetCredentialsOnUnencryptedLinks(false);
        GameServerConnection::ClearUserInfoCache();
        GSScoreboardQueryTransaction::m_LastQueryTimeStamp = m_savedStamp;
        process_test_clock::Remove();
        Qv::setDataFolder(m_previousDataFolder);
    }

    static void Step(double dt = 0.01)
    {
        process_test_clock::Step(dt);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }

    template <class F>
    static bool StepUntil(F done, int maxSteps = 6000)
    {
        // Two limits apply: 6000 steps of 0.01 move the test clock by 60 at most, and the steady
        // clock ends the wait after 30 real seconds even if the steps run slowly.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; i < maxSteps && std::chrono::steady_clock::now() < deadline; ++i) {
            if (done())
                return true;
            Step();
        }
        // The last Step may have fulfilled the condition, so it is checked once more after the
        // loop.
        return done();
    }

    static void Drop(Player& p)
    {
        // Cancels but keeps both references, so the player stays in the list; those dropped before
        // the restart are dropped a second time in TearDown.
        if (p.manager)
            p.manager->Cancel();
        if (p.connection)
            p.connection->Cancel();
    }

    Player& SignIn(const std::string& authId)
    {
        // Each player is allocated on its own, so the references handed out earlier stay valid
        // when a later SignIn makes the vector grow.
        players.push_back(std::make_unique<Player>());
        Player& p = *players.back();
        p.authId = authId;
        p.connection = new GameServerConnection();
        p.manager = new GameServerTransactionManager(p.connection.Get());
        GameServerConnectionParams params;
        params.m_ConnectionType = CT_Normal;
        params.m_MetricVersion = 3589;
        // Asked for at each sign-in, because the server listens on new ports after a restart.
        params.m_ServerAddress = Qv::String(server.address(GameServerTool::LinkType::Plain).c_str());
        params.m_TitleID = Qv::String("zoruzoz");
        params.m_AuthType = eGameServerAuthenticationType_DeviceID;
        params.m_AuthID = Qv::String(authId.c_str());
        params.m_AuthPassword = Qv::String("mivret");
        params.m_UserName = Qv::String(("Guest" + authId).c_str());
        p.connection->Connect(params);
        // A function that returns a value can't use ASSERT, so a failed sign-in is only recorded;
        // the test checks HasFailure() after signing in.
        EXPECT_TRUE(StepUntil([&] { return p.connection->GetConnectionState() == eGameServerConnectionState_SignedIn; }))
            << authId << " state " << int(p.connection->GetConnectionState());
        return p;
    }

    template <class T, class... A>
    RCOReference<T> Run(Player& p, A&&... args)
    {
        RCOReference<T> t(new T(*p.manager, std::forward<A>(args)...));
        // Stored before the wait, so TearDown also cancels a transaction that never ended.
        owned.push_back(RCOReference<GameServerTransaction>(t.Get()));
        EXPECT_TRUE(StepUntil([&] { return t->IsEnded(); }));
        EXPECT_EQ(t->GetErrorCode(), 0);
        return t;
    }

    void Submit(Player& p, Qv::u64 score, const std::string& data = {})
    {
        // Stays null for empty data, which is how the second and third players submit; the second
        // one's entry later reads back with length 0.
        RCOReference<DataBuffer> buffer;
        if (!data.empty()) {
            buffer = new DataBuffer(static_cast<int>(data.size()));
            // Only the bytes are copied, with no terminator: "alpha" makes a buffer of 5, so
            // readers must go by the length.
            std::copy(data.begin(), data.end(), buffer->GetData());
        }
        Run<GSSetScoreTransaction>(p, kBoard, p.id(), score, 0, buffer);
    }

    RCOReference<GSScoreboardQueryTransaction> Query(Player& p, eScoreboardTaskType task, int first, int count,
                                                      unsigned option = 7)
    {
        return Run<GSScoreboardQueryTransaction>(p, task, kBoard, p.id(), first, count, kEveryGroup, option);
    }

    static std::vector<Row> Rows(const GSScoreboardQueryTransaction& q)
    {
        // Keeps the order of the reply, so comparisons check the ranking order too.
        std::vector<Row> rows;
        for (int i = 0; i < q.GetEntryCount(); ++i) {
            const GSSBQueryEntry* e = q.GetEntry(i);
            rows.push_back({e->GetRank(), e->GetUserID(), e->GetScore()});
        }
        return rows;
    }

    zztest::TempDir m_dataFolder;
    Qv::String m_previousDataFolder;
    TestGameServer server;
    std::vector<std::unique_ptr<Player>> players;
    std::vector<RCOReference<GameServerTransaction>> owned;
    double m_savedStamp = 0.0;
};

TEST_F(ScoreboardEndToEnd, ThreePlayersSubmitQueryAndKeepTheirScoresAcrossARestart)
{
    Player& a = SignIn("3001");
    Player& b = SignIn("3002");
    Player& c = SignIn("3003");
    ASSERT_FALSE(HasFailure());
    Submit(a, 300, "alpha");
    Submit(b, 200);
    Submit(c, 100);
    Submit(a, 150); // lower: the 300 stays

    // The top ranks, with the names and score data.
    auto top = Query(a, eScoreboardTaskType_QueryRange, 1, 100);
    // The first player's later 150 must not show: 300, 200 and 100 give ranks 1, 2 and 3.
    const std::vector<Row> ranked = {{1, a.id(), 300}, {2, b.id(), 200}, {3, c.id(), 100}};
    EXPECT_EQ(Rows(*top), ranked);
    EXPECT_EQ(top->GetTotal(), 3u);
    ASSERT_EQ(top->GetEntryCount(), 3);
    EXPECT_EQ(Text(top->GetEntry(0)->GetUserName()), "Guest3001");
    EXPECT_EQ(std::string(top->GetEntry(0)->GetScoreData(), size_t(top->GetEntry(0)->GetScoreDataLength())), "alpha");
    EXPECT_EQ(top->GetEntry(1)->GetScoreDataLength(), 0);
    // The leaderboard rows the GUI reads, from the server's reply.
    RCOReference<ScoreboardCache> cache(new ScoreboardCache());
    cache->Read(*top);
    ASSERT_EQ(cache->GetEntryCount(), 3);
    EXPECT_EQ(cache->GetSize(), 3);
    EXPECT_EQ(cache->GetEntry(2)->m_User.GetID(), static_cast<long long>(c.id()));
    // Indexes count from 0 and ranks from 1, so entry 2 holds rank 3.
    EXPECT_EQ(cache->GetEntry(2)->m_Rank, 3u);
    EXPECT_EQ(Text(cache->GetEntry(2)->m_UserName.View()), "Guest3003");
    ASSERT_TRUE(cache->GetEntry(0)->m_ScoreData);
    EXPECT_EQ(std::string(cache->GetEntry(0)->m_ScoreData->GetData(), 5), "alpha");

    // Two rows around the last player: the one above and the player.
    auto around = Query(c, eScoreboardTaskType_QueryAroundUser, 0, 2);
    EXPECT_EQ(Rows(*around), (std::vector<Row>{{2, b.id(), 200}, {3, c.id(), 100}}));

    // The first player names the second (and an unknown id) as friends.
    Qv::DynamicArray<Qv::String> ids;
    ids.add(Qv::String("3002"));
    ids.add(Qv::String("nobody"));
    auto update = Run<GSUpdateFriendsTransaction>(a, eGameServerAuthenticationType_DeviceID, ids);
    // Two ids were sent and one comes back: the unknown "nobody" gets no entry. The number 0
    // checked next matches the place of "3002" in ids.
    ASSERT_EQ(update->GetFriendIDs().getCount(), 1);
    EXPECT_EQ(update->GetFriendIDs()[0].m_Number, 0);
    EXPECT_EQ(update->GetFriendIDs()[0].m_UserID, b.id());

    auto friends = Query(a, eScoreboardTaskType_QueryFriends, 1, 100, 5);
    // The player's own row is included, while the third player, who was not named, is left out.
    EXPECT_EQ(Rows(*friends), (std::vector<Row>{{1, a.id(), 300}, {2, b.id(), 200}}));

    auto list = Run<GSGetFriendsTransaction>(a);
    ASSERT_EQ(list->GetFriends().getCount(), 1);
    const GSFriend& f = list->GetFriends()[0];
    EXPECT_EQ(f.m_UserID, b.id());
    EXPECT_EQ(Text(f.m_Name), "Guest3002");
    // The id the friend was named by comes back as its SHA-256 digest.
    EXPECT_EQ(Text(f.m_UniqueID), "3ba982075eba89702c1637b9ce03d8a3d8b6dce9434dd07a4c30b5525ab27850");
    EXPECT_EQ(f.m_AuthType, eGameServerAuthenticationType_DeviceID);

    // The server restarts on the same folder (on new ports): a player signs
    // in again and finds every score.
    const Qv::u64 ids3[] = {a.id(), b.id(), c.id()};
    for (auto& p : players)
        Drop(*p);
    // Lets the cancelled connections wind down before the server stops.
    for (int i = 0; i < 20; ++i)
        Step();
    server.stop();
    ASSERT_TRUE(server.start()) << server.startError();
    Player& again = SignIn("3002");
    ASSERT_FALSE(HasFailure());
    // The same device id must lead to the same user id after the restart, or the stored scores
    // would no longer belong to the player.
    EXPECT_EQ(again.id(), ids3[1]);
    top = Query(again, eScoreboardTaskType_QueryRange, 1, 100);
    EXPECT_EQ(Rows(*top), (std::vector<Row>{{1, ids3[0], 300}, {2, ids3[1], 200}, {3, ids3[2], 100}}));
    // Calls Run directly because Query always passes the asking player's own id, and here the
    // second player asks for the third one's row. It comes back alone but keeps its board rank, 3.
    auto one = Run<GSScoreboardQueryTransaction>(again, eScoreboardTaskType_QueryUser, kBoard, ids3[2], 0, 0,
                                                 kEveryGroup, 7u);
    EXPECT_EQ(Rows(*one), (std::vector<Row>{{3, ids3[2], 100}}));
}

} // namespace
