#pragma once
// Leaderboards on the local game server: players of their own that set
// scores on a board (the signed-in fixture's facade is the player under
// test), transactions run to their end, and scripted scoreboard replies of
// any number of rows for cases a real board cannot give cheaply.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "scoreboards.h"
#include "signedinfixture.h"

namespace scorestest {

class ScoresServerFixture : public accounttest::SignedInFixture {
protected:
    struct Player {
        PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection;
        PlatformLib::RCOReference<PlatformLib::GameServerTransactionManager> manager;
    };
    // One row of a scripted reply.
    struct Row {
        Qv::u32 rank;
        Qv::u64 user;
        std::string name;
        Qv::u64 score;
    };

    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        PlatformLib::SetCredentialsOnUnencryptedLinks(true);
        // Queries may follow each other at once here.
        m_SavedInterval = PlatformLib::GSScoreboardQueryTransaction::m_MinQueryIntervalSec;
        PlatformLib::GSScoreboardQueryTransaction::m_MinQueryIntervalSec = 0.0;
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
        PlatformLib::GSScoreboardQueryTransaction::m_MinQueryIntervalSec = m_SavedInterval;
        PlatformLib::SetCredentialsOnUnencryptedLinks(false);
        SignedInFixture::TearDown();
    }

    template<class T, class... A>
    PlatformLib::RCOReference<T> Run(PlatformLib::GameServerTransactionManager& manager, A&&... args)
    {
        PlatformLib::RCOReference<T> t(new T(manager, std::forward<A>(args)...));
        EXPECT_TRUE(StepUntil([&] { return t->IsEnded(); }));
        EXPECT_EQ(t->GetErrorCode(), 0);
        return t;
    }

    // A player of its own (device id) with the score on the board.
    Qv::u64 PlayerWithScore(const std::string& deviceId, int board, Qv::u64 score)
    {
        m_Players.emplace_back();
        Player& p = m_Players.back();
        p.connection = new PlatformLib::GameServerConnection();
        p.manager = new PlatformLib::GameServerTransactionManager(p.connection.Get());
        PlatformLib::GameServerConnectionParams params;
        params.m_ConnectionType = PlatformLib::CT_Normal;
        params.m_MetricVersion = 3589;
        params.m_ServerAddress = Qv::String(m_TestServer->address(GameServerTool::LinkType::Plain).c_str());
        params.m_TitleID = Qv::String("zoruzoz");
        params.m_AuthType = PlatformLib::eGameServerAuthenticationType_DeviceID;
        params.m_AuthID = Qv::String(deviceId.c_str());
        params.m_AuthPassword = Qv::String("mivret");
        params.m_UserName = Qv::String(("Player" + deviceId).c_str());
        p.connection->Connect(params);
        EXPECT_TRUE(StepUntil(
            [&] { return p.connection->GetConnectionState() == PlatformLib::eGameServerConnectionState_SignedIn; }));
        const Qv::u64 id = p.connection->GetUserID();
        Run<PlatformLib::GSSetScoreTransaction>(*p.manager, board, id, score, 0,
                                                PlatformLib::RCOReference<PlatformLib::DataBuffer>());
        return id;
    }

    // The signed-in player's own score on the board.
    void OwnScore(int board, Qv::u64 score)
    {
        const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager =
            gQANGameServer.GetTransactionManager();
        ASSERT_TRUE(manager);
        Run<PlatformLib::GSSetScoreTransaction>(*manager, board, gQANGameServer.GetUserID(), score, 0,
                                                PlatformLib::RCOReference<PlatformLib::DataBuffer>());
    }

    // The signed-in player's friends: the players of these device ids.
    void Friends(std::initializer_list<const char*> deviceIds)
    {
        const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager =
            gQANGameServer.GetTransactionManager();
        ASSERT_TRUE(manager);
        Qv::DynamicArray<Qv::String> ids;
        for (const char* id : deviceIds)
            ids.add(Qv::String(id));
        Run<PlatformLib::GSUpdateFriendsTransaction>(*manager, PlatformLib::eGameServerAuthenticationType_DeviceID,
                                                     ids);
    }

    // The scoreboard service answers every request from now on with these
    // rows and the board's total (none: leaves the request unanswered), and
    // keeps the requests' bodies.
    void ScriptRows(const std::vector<Row>& rows, Qv::u32 total, bool answer = true)
    {
        std::string body;
        auto put = [&](Qv::u64 v, int bytes) {
            for (int i = bytes - 1; i >= 0; --i)
                body.push_back(char((v >> (8 * i)) & 0xff));
        };
        put(rows.size(), 1);
        for (const Row& r : rows) {
            put(r.rank, 4);
            put(r.user, 8);
            put(r.name.size(), 1);
            body += r.name;
            put(r.score, 8);
            put(0, 4);
            put(0, 8);
            put(0, 1);
            put(0, 2);
        }
        put(total, 4);
        GameServerTool::ServiceHandler handler;
        handler.measure = &GameServerTool::ScoreboardService::measure;
        handler.handle = [this, body, answer](const GameServerTool::ServiceRequest& request) {
            std::lock_guard<std::mutex> lock(m_SentLock);
            m_Sent.emplace_back(request.body);
            return answer ? std::vector<GameServerTool::ServiceReply>{GameServerTool::ServiceReply{0, body}}
                          : std::vector<GameServerTool::ServiceReply>{};
        };
        m_TestServer->server().setService('S', handler);
    }
    // The scripted requests' bodies so far.
    std::vector<std::string> Sent()
    {
        std::lock_guard<std::mutex> lock(m_SentLock);
        return m_Sent;
    }

    // Rows ranked from the first on, users from 1000 on, best score first.
    static std::vector<Row> Rows(int n, Qv::u32 firstRank = 1)
    {
        std::vector<Row> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(Row{firstRank + Qv::u32(i), Qv::u64(1000 + i), "p" + std::to_string(i),
                               Qv::u64(100000 - i)});
        return rows;
    }

    std::vector<Player> m_Players;
    std::mutex m_SentLock;
    std::vector<std::string> m_Sent;
    double m_SavedInterval = 1.0;
};

} // namespace scorestest
