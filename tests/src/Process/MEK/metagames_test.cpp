// The meta games of a table game: the hot seat's answers on the sample table
// loaded for three players, and the unlock-progress meta game's ball scores,
// final score and progress steps against a recording progress handler.
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "CFrond/WYN/WYN.h"
#include "Game/HotSeatMetaGame.h"
#include "Process/MEK/KOREggUnlockProgressMetaGame.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "game_flow.h"
#include "play_table.h"
#include "render/flowmanager.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "support/logcapture.h"

extern Qv::Log log_eggprogress;

namespace {

// Runs the flow manager until the change ends; the result.
Qv::s32 FinishChange(Qv::FlowManager& flows)
{
    for (;;) {
        const Qv::s32 result = flows.process();
        if (result != Qv::FlowManager::Result_Changing)
            return result;
        std::this_thread::yield();
    }
}

// The sample table loaded with a meta game made for its flow object.
class LoadedTable {
public:
    template<class Make>
    LoadedTable(int gameType, Make make)
    {
        gameFlow.setFlowManager(&m_Flows);
        m_Flow = new GameFlowObject_Table;
        m_Meta = make(m_Flow);
        m_Flow->setMetaGame(m_Meta);
        EXPECT_TRUE(m_Flow->setMetaInfo(zztest::packageTableInfo(ZZ_SAMPLE_TABLE_PACKAGE), gameType,
                                        Qv::PureString("table.qvm"), Qv::PureString("score.qvm")));
        // Released before the loader reaches its wait (as the hot-seat and
        // offline starts do): the loader must not block.
        m_Flow->FinishLoading();
        m_Flows.change(*m_Flow);
        m_Loaded = FinishChange(m_Flows) == Qv::FlowManager::Result_Changed;
    }
    ~LoadedTable()
    {
        if (m_Loaded) {
            m_Flow->removeFrom();
            m_Flow->destroy();
        }
        delete m_Flow;
        gameFlow.setFlowManager(nullptr);
    }
    LoadedTable(const LoadedTable&) = delete;
    LoadedTable& operator=(const LoadedTable&) = delete;

    Qv::FlowManager m_Flows;
    GameFlowObject_Table* m_Flow = nullptr;
    cZoruzozMetaGame* m_Meta = nullptr;
    bool m_Loaded = false;
};

} // namespace

TEST(HotSeatMetaGame, ThreePlayersOnTheSampleTable)
{
    cHotSeatMetaGame* meta = nullptr;
    LoadedTable table(3, [&](GameFlowObject_Table* flow) { return meta = new cHotSeatMetaGame(flow); });
    ASSERT_TRUE(table.m_Loaded);
    FRTable* host = table.m_Flow->getHost();
    EXPECT_EQ(meta->m_Loaded, 1);
    EXPECT_EQ(meta->m_Table, host);
    EXPECT_TRUE(meta->IsValid());
    EXPECT_TRUE(meta->IsMultiplay());
    EXPECT_FALSE(meta->IsMultiplayLike());
    EXPECT_EQ(meta->GetPlayersPresenceMask(), 7);
    EXPECT_EQ(meta->GetMemberNum(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(meta->GetColorOf(p), p);
    EXPECT_FLOAT_EQ(meta->GetElapsedTime(), 0.0f);
    EXPECT_FLOAT_EQ(meta->GetTimeLeft(), 1.0f);

    // The table kept the handle it asked for while loading; a second call
    // hands out the same one.
    cZoruzozMetaGameInterface* handle = host->GetPlayTable()->m_multiplayer;
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(meta->CreateInterface(), handle);
    EXPECT_EQ(handle->GetPlayerColor(2), 2);

    // Before the first point the HUD's field reads 1, never 0.
    EXPECT_EQ(meta->GetLeaderScore(), 0);
    meta->PostProcess(1.0f / 60.0f, false);
    EXPECT_EQ(meta->m_LeaderScore, 1);

    // "Me" is the player whose turn it is.
    BallManager* balls = host->GetBallManager();
    ASSERT_NE(balls, nullptr);
    for (int p = 0; p < 3; ++p) {
        balls->Player = p;
        EXPECT_TRUE(handle->IsMe(p)) << p;
        EXPECT_FALSE(handle->IsMe((p + 1) % 3)) << p;
        EXPECT_EQ(handle->GetMyColor(), p);
    }
    balls->Player = 0;
    for (int member : {-1, 3, 7})
        EXPECT_EQ(meta->GetScoreOf(member), 0) << member;
    // The table goes with its handle and meta game (each deleted once).
}

namespace {

// The unlock progress as the meta game reaches it: a settable state and
// what it was told.
class RecordingProgress : public cKOREggUnlockProgressHandler {
public:
    RecordingProgress() { Install(this); }
    ~RecordingProgress() override { Install(nullptr); }
    RecordingProgress(const RecordingProgress&) = delete;
    RecordingProgress& operator=(const RecordingProgress&) = delete;

    int GetTableEggUnlockProgress(int) const override { return state; }
    void OnBallout(int table, long long score) override { ballouts.emplace_back(table, score); }
    void OnSingleGameEnd(int table, long long score) override { ends.emplace_back(table, score); }

    int state = 0;
    std::vector<std::pair<int, long long>> ballouts;
    std::vector<std::pair<int, long long>> ends;
};

using Reports = std::vector<std::pair<int, long long>>;

void BallOut() { TelemetryHandler::Get()->ballOut.Trigger(); }

} // namespace

TEST(EggUnlockMetaGame, StepsCountFromBitZeroAtTheStartAndNow)
{
    RecordingProgress progress;
    struct Case {
        int start, after, starting, result;
    };
    for (const Case c : {Case{0x03, 0x07, 2, 3}, Case{0x02, 0x02, 0, 0}, Case{0x00, 0x01, 0, 1}, Case{0x05, 0x07, 1, 3},
                         Case{0xC7, 0x47, 3, 3}, Case{0x06, 0x0E, 0, 0}}) {
        SCOPED_TRACE(c.start);
        cKOREggUnlockProgressMetaGame meta(2);
        progress.state = c.start;
        meta.OnLoadingFinished();
        progress.state = c.after;
        EXPECT_EQ(meta.GetStartingProgress(), c.starting);
        EXPECT_EQ(meta.GetResultProgress(), c.result);
    }
}

TEST(EggUnlockMetaGame, BallOutsGiveBallScoresAndOnlyALegalGameItsFinalScore)
{
    RecordingProgress progress;
    auto* meta = new cKOREggUnlockProgressMetaGame(3);
    cZoruzozMetaGameInterface* handle = meta->CreateInterface();
    EXPECT_EQ(meta->CreateInterface(), handle);
    EXPECT_FALSE(meta->IsMultiplay());
    EXPECT_EQ(meta->GetPlayersPresenceMask(), 1);
    EXPECT_EQ(meta->GetMemberNum(), 1);
    EXPECT_TRUE(handle->IsMe(0));
    EXPECT_TRUE(handle->IsMe(2));
    EXPECT_EQ(handle->GetMyColor(), -1);
    EXPECT_EQ(handle->GetPlayerColor(0), -1);

    // Not listening before loading has finished.
    handle->SetScore(50);
    BallOut();
    EXPECT_TRUE(progress.ballouts.empty());

    meta->OnLoadingFinished();
    EXPECT_EQ(meta->GetCurrentBallScore(), 0);
    handle->SetScore(100);
    BallOut();
    handle->SetScore(250);
    EXPECT_EQ(meta->GetCurrentBallScore(), 150);
    BallOut();
    handle->SetScore(300);
    EXPECT_EQ(progress.ballouts, (Reports{{3, 100}, {3, 150}}));
    EXPECT_EQ(meta->GetBallScores().getCount(), 2);
    EXPECT_EQ(meta->GetCurrentBallScore(), 50);

    // A restart forgets the ball scores; the reported ones stay reported.
    meta->Restart();
    EXPECT_EQ(meta->GetBallScores().getCount(), 0);
    EXPECT_EQ(meta->GetCurrentBallScore(), 0);
    handle->SetScore(40);
    BallOut();
    EXPECT_EQ(progress.ballouts, (Reports{{3, 100}, {3, 150}, {3, 40}}));

    // A game that is not legal (slow motion, changed settings) adds no final
    // score; its ball-outs counted all the same.
    handle->OnSingleGameEnd(false, 40, 0, 0);
    EXPECT_TRUE(progress.ends.empty());
    handle->OnSingleGameEnd(true, 40, 7, 9);
    EXPECT_EQ(progress.ends, (Reports{{3, 40}}));

    // The meta game goes first (the table's order): it stops listening and
    // the handle, still the table's, no longer reaches it.
    delete meta;
    BallOut();
    handle->SetScore(900);
    handle->OnSingleGameEnd(true, 900, 0, 0);
    EXPECT_EQ(progress.ballouts.size(), 3u);
    EXPECT_EQ(progress.ends.size(), 1u);
    delete handle;

    // The other order, and a handle never handed out, are let go cleanly.
    auto* second = new cKOREggUnlockProgressMetaGame(1);
    delete second->CreateInterface();
    delete second;
    delete new cKOREggUnlockProgressMetaGame(1);
}

TEST(EggUnlockMetaGame, QuestionsOfOtherMetaGamesGetNoAnswerAndOneLineEach)
{
    zztest::LogCapture log(log_eggprogress);
    cKOREggUnlockProgressMetaGame meta(1);
    EXPECT_EQ(meta.GetLeaderScore(), 0);
    EXPECT_TRUE(meta.GetNameOf(0).isEmpty());
    EXPECT_EQ(log.countContaining("GetLeaderScore has no answer"), 1);
    EXPECT_EQ(log.countContaining("GetNameOf has no answer"), 1);
}

TEST(EggUnlockMetaGame, TheSampleTableReportsItsScoreAndItsGameEnds)
{
    RecordingProgress progress;
    progress.state = 0x01;
    cKOREggUnlockProgressMetaGame* meta = nullptr;
    LoadedTable table(0, [&](GameFlowObject_Table*) { return meta = new cKOREggUnlockProgressMetaGame(10); });
    ASSERT_TRUE(table.m_Loaded);
    EXPECT_EQ(meta->GetStartingProgress(), 1);
    PlayTable* play = table.m_Flow->getHost()->GetPlayTable();
    // Every frame's score reaches the handle, and the running ball's score
    // is the flow object's.
    play->setScore(700);
    EXPECT_EQ(meta->GetCurrentBallScore(), 700);
    EXPECT_EQ(table.m_Flow->GetRunningBallScore(), 700);
    BallOut();
    play->setScore(1000);
    EXPECT_EQ(table.m_Flow->GetRunningBallScore(), 300);
    EXPECT_EQ(progress.ballouts, (Reports{{10, 700}}));
    // The table's game end: legal state 0 alone counts.
    play->gameEnd(1000, 0, 0, 2);
    EXPECT_TRUE(progress.ends.empty());
    play->gameEnd(1000, 0, 0, 0);
    EXPECT_EQ(progress.ends, (Reports{{10, 1000}}));
}
