// The game object: the base tables, the achievement checker's pending list,
// the buy-in token awarded at a game's end for a new best score, the end of
// a single game without the result screens' layer, and the start-up hooks
// wired to the main menu's root screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Events/Vocabulary/TableEvents.h"
#include "Game/MEK/MEKGame.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "achievement_handler.h"
#include "support/callrecord.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "src/Process/MEK/metagame_support.h"
#include "net.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"
#include "table_info.h"
#include "user_profile.h"

namespace gametest {

using metagametest::ParameterValue;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;

// Copies the checker's pending ids in list order, so one comparison covers content, order and
// duplicates.
std::vector<int> Ids(const cMEKAchiChecker& checker)
{
    std::vector<int> ids;
    for (Qv::s32 i = 0; i < checker.GetUnlockedAchis().getCount(); ++i)
        ids.push_back(checker.GetUnlockedAchis()[i]);
    return ids;
}

TEST(GameObject, TheBaseTablesAreOneTwoAndThreeInThisOrder)
{
    cMEKGame game;
    // Indexed by table id; 0 and 4 are the neighbours just outside the base tables.
    const bool expected[] = {false, true, true, true, false};
    for (int id = 0; id <= 4; ++id)
        EXPECT_EQ(game.IsBaseTable(id), expected[id]) << id;
    const cTOVGame::sBaseTables tables = game.GetBaseTables();
    // Must stop the test on failure: the count is the end of the range read from the ids on the
    // next line.
    ASSERT_EQ(tables.count, 3);
    EXPECT_EQ(std::vector<int>(tables.ids, tables.ids + tables.count), (std::vector<int>{1, 2, 3}));
    // The base object answers the same.
    EXPECT_TRUE(cTOVGame::Get().IsBaseTable(2));
}

TEST(GameObject, TheCheckerRemovesTheFirstOccurrenceAndKeepsItsListWithoutTheFlipLayer)
{
    cMEKAchiChecker checker;
    // The 5 goes in twice so that the removal shows which one it takes: 5 7 5 9 becomes 7 5 9,
    // where removing the last would leave 5 7 9 and removing both 7 9.
    for (int id : {5, 7, 5, 9})
        checker.AddUnlockedAchi(id);
    checker.RemoveUnlockedAchi(5);
    EXPECT_EQ(Ids(checker), (std::vector<int>{7, 5, 9}));
    // An id that is not pending leaves the list as it was.
    checker.RemoveUnlockedAchi(42);
    EXPECT_EQ(Ids(checker), (std::vector<int>{7, 5, 9}));
    // No "AchiFlip" layer: nothing is shown and nothing is lost.
    checker.FlushUnlockedAchis();
    EXPECT_EQ(Ids(checker), (std::vector<int>{7, 5, 9}));
    checker.Destroy();
    EXPECT_TRUE(Ids(checker).empty());
}

// Puts a legal game on table 2 one point away from an award: fresh configuration and booster
// handler, a best score of 1000 and a player who is online. These are globals shared with other
// tests, so TearDown puts them back.
class GameEnd : public MsgBoxFixture {
protected:
    static constexpr int kTable = 2;

    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        // A configuration or booster handler left by an earlier test goes first, so that the Get
        // calls below start from new ones.
        delete cKOROnlineConfig::GetIfCreated();
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        cKOROnlineConfig::Get();
        gQANGameServer.SetRestrictedUser(true);
        cMEKBoosterHandler::Get();
        userProfile.setDefaultValues();
        userProfile.tableNode(kTable).bestScore = 1000;
        GoOnline(true);
    }
    void TearDown() override
    {
        // Either pointer may be null, and a process may already have ended; only those still
        // running are cancelled.
        for (PlatformLib::Process* p : {static_cast<PlatformLib::Process*>(m_Game.m_AwardProcess.Get()),
                                        static_cast<PlatformLib::Process*>(m_Game.m_FinishProcess.Get())})
            if (p && !p->IsEnded())
                p->Cancel();
        // The cancelled processes get their frames while the game object still refers to them;
        // only then are the pointers cleared.
        Frames(3);
        m_Game.m_AwardProcess = nullptr;
        m_Game.m_FinishProcess = nullptr;
        // The next tests find the player offline again.
        GoOnline(false);
        gQANGameServer.SetRestrictedUser(false);
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        delete cKOROnlineConfig::GetIfCreated();
        userProfile.setDefaultValues();
        MsgBoxFixture::TearDown();
    }
    // Sets the fake service first and then lets net start again and update from it; the check
    // stops a test from running on with the wrong online state.
    void GoOnline(bool online)
    {
        m_Online.m_UserID = 77;
        m_Online.SetInternet(online);
        m_Online.SetState(online ? 4 : 0);
        net.Init();
        net.Update();
        ASSERT_EQ(net.IsUserOnline(), online);
    }
    // The single-game-end event of a game on the table.
    bool Awards(int tableId, long long score, int legalState)
    {
        // Cleared first, so that the result tells of this event alone and not of an award left
        // from an earlier call.
        m_Game.m_AwardProcess = nullptr;
        cZoruzozSingleGameEndEvent end;
        end.m_ContextID = tableId;
        end.m_Score = score;
        end.m_LegalState = legalState;
        m_Game.OnSingleGameEndEvent(cObjectPtr(&end, end.GetClass()));
        return bool(m_Game.m_AwardProcess);
    }

    // Declared before the game object, so it is built earlier and destroyed later than the game.
    zztest::FakeOnlineServices m_Online;
    cMEKGame m_Game;
};

TEST_F(GameEnd, ANewBestScoreOfALegalOnlineGameAwardsAToken)
{
    userProfile.tableNode(kTable).bestScore = 1000;
    {
        // Score, legality and online state would all earn the token here, which leaves the
        // parameter as the only reason for a refusal. The inner scope ends this override before
        // the next one begins.
        ParameterValue off(Parameters::ParameterAwardTokenForHighScore(), false);
        EXPECT_FALSE(Awards(kTable, 2000, 0)) << "the configuration does not award";
    }
    ParameterValue on(Parameters::ParameterAwardTokenForHighScore(), true);
    struct Case {
        const char* what;
        int table;
        long long score;
        int legal;
        bool award;
    } cases[] = {
        {"a new best", kTable, 1001, 0, true},
        {"an equal score", kTable, 1000, 0, false},
        {"a lower score", kTable, 999, 0, false},
        {"slow motion used", kTable, 2000, 1, false},
        {"operator settings changed", kTable, 2000, 2, false},
        {"no table", -1, 2000, 0, false},
        // Compared unsigned: a negative score is above every best.
        {"a score beyond the signed range", kTable, -5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous award is let go first.
        m_Game.m_AwardProcess = nullptr;
        Frames(2);
        // Set again for each row, so that every score is measured against 1000 whatever the row
        // before did to the profile.
        userProfile.tableNode(kTable).bestScore = 1000;
        // The counter is static, so the row checks the change and not the absolute value: one more
        // for an award, the same without.
        const int running = cMEKAwardBuyInTokenProcess::m_Running;
        EXPECT_EQ(Awards(c.table, c.score, c.legal), c.award);
        EXPECT_EQ(cMEKAwardBuyInTokenProcess::m_Running, running + (c.award ? 1 : 0));
        if (m_Game.m_AwardProcess)
            m_Game.m_AwardProcess->Cancel();
        Frames(2);
    }
    // The parameter is still on and 2000 still beats 1000, so only the lost connection can refuse
    // the award.
    GoOnline(false);
    userProfile.tableNode(kTable).bestScore = 1000;
    EXPECT_FALSE(Awards(kTable, 2000, 0)) << "offline";
}

// The result screen holds back while any award process exists: the game
// object lets an award go as soon as it has ended, however it ended, and a
// second award replaces the first without keeping it.
TEST_F(GameEnd, AnEndedAwardIsLetGoSoTheResultScreenCanGoOn)
{
    ParameterValue on(Parameters::ParameterAwardTokenForHighScore(), true);
    const int before = cMEKAwardBuyInTokenProcess::m_Running;
    for (const char* how : {"declined in its pop-up", "cancelled"}) {
        SCOPED_TRACE(how);
        userProfile.tableNode(kTable).bestScore = 1000;
        ASSERT_TRUE(Awards(kTable, 2000, 0));
        EXPECT_EQ(cMEKAwardBuyInTokenProcess::m_Running, before + 1);
        if (std::string(how) == "cancelled") {
            m_Game.m_AwardProcess->Cancel();
        } else {
            // Waits at most 50 frames for the pop-up; if it never opens, the check below fails
            // instead of the test hanging.
            for (int i = 0; i < 50 && !m_Layer->m_Shown; ++i)
                Frames(1);
            ASSERT_TRUE(m_Layer->m_Shown);
            m_Layer->Answer(1);
        }
        // Nothing here clears the pointer: the loop ends early only when the game object itself
        // lets the award go.
        for (int i = 0; i < 200 && m_Game.m_AwardProcess; ++i)
            Frames(1);
        EXPECT_FALSE(m_Game.m_AwardProcess);
        EXPECT_EQ(cMEKAwardBuyInTokenProcess::m_Running, before);
    }
    // A new award while one is still open: the first, once ended, goes too.
    ASSERT_TRUE(Awards(kTable, 2000, 0));
    // The game's own pointer is about to be overwritten, so this copy is what the test later
    // cancels the first award through.
    PlatformLib::PPtr<cMEKAwardBuyInTokenProcess> first = m_Game.m_AwardProcess;
    // Sent by hand because Awards would clear the pointer first, and the replacement of an open
    // award would go untested.
    cZoruzozSingleGameEndEvent end;
    end.m_ContextID = kTable;
    // Above both 1000 and the 2000 just sent, so it is a new best whether or not the first score
    // has been stored.
    end.m_Score = 3000;
    end.m_LegalState = 0;
    m_Game.OnSingleGameEndEvent(cObjectPtr(&end, end.GetClass()));
    ASSERT_TRUE(m_Game.m_AwardProcess);
    EXPECT_NE(m_Game.m_AwardProcess.Get(), first.Get());
    first->Cancel();
    first = nullptr;
    m_Game.m_AwardProcess->Cancel();
    for (int i = 0; i < 200 && m_Game.m_AwardProcess; ++i)
        Frames(1);
    EXPECT_FALSE(m_Game.m_AwardProcess);
    Frames(3);
    // Back at the starting count, so neither the replaced award nor its successor is still
    // running.
    EXPECT_EQ(cMEKAwardBuyInTokenProcess::m_Running, before);
}

TEST_F(GameEnd, WithoutTheScreensLayerTheEndOfGameProcessStillRuns)
{
    TableInfo table;
    table.contextId = kTable;
    zztest::clearRecordedCalls();
    m_Game.OnSingleGameEnd(&table, 1500, 0, 0, 0);
    ASSERT_TRUE(m_Game.m_FinishProcess);
    // Reads the process through the game's pointer on each pass, so the game must keep a finished
    // process until the checks below.
    for (int i = 0; i < 200 && !m_Game.m_FinishProcess->IsEnded(); ++i)
        Frames(1);
    EXPECT_TRUE(m_Game.m_FinishProcess->IsEnded());
    // SetUp left 1000 here, so 1500 shows that the process stored the score and did not merely
    // end.
    EXPECT_EQ(userProfile.tableNode(kTable).bestScore, 1500);
}

} // namespace gametest
