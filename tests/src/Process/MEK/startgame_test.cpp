// The start-game processes: the checks before a table loads (catalogue,
// application version, internet, ownership, booster synchronisation) with
// their message boxes, the wait box and its cancel, the started-games count,
// and the interstitial or its skipped event, on restarts of a running table
// (a new game's load runs in the program's own road).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Process/MEK/KOREggUnlockProgressMetaGame.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEKStartGameProcess.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "cross_promotion_gates.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "ad_system.h"
#include "support/callrecord.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "game_config.h"
#include "game_flow.h"
#include "metagame_support.h"
#include "render/flowmanager.h"
#include "support/logcapture.h"
#include "support/msgbox/msgboxfake.h"
#include "support/online/fakeonlineservices.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

// Drives the start-game process frame by frame against a fake message-box layer, fake online
// services, a recorded call list and the ad system's test switches. A test sets the table entry,
// the connection and the ad flags, starts a process, pumps frames until it ends, then reads its
// error code, the box on screen, the started-games count and the interstitial requests. Restarts
// need a running table, which the test creates first; without one the process ends with an error.
// The profile, the catalogue, the booster handler and the ad system are process-wide, so the
// fixture puts them into a known state before a test and undoes most of it afterwards.
constexpr int kTable = 10;

// Counts the calls recorded since the last clearRecordedCalls. Searching backwards from position 0
// can match only at the very start, so a bare event name finds its calls whatever text follows the
// name.
int Recorded(const std::string& prefix)
{
    int count = 0;
    for (const Qv::String& call : zztest::recordedCalls())
        if (std::string(call.chars(), size_t(call.length())).rfind(prefix, 0) == 0)
            ++count;
    return count;
}

// Fixture for the tests below. The base SetUp runs first and the base TearDown last, so the
// message-box layer is there for as long as this class touches processes.
class StartGame : public MsgBoxFixture {
protected:
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        // The config and the booster handler are thrown away and made again, so a flag such as
        // m_LastSyncFailed, which two tests set, cannot leak into the next test. Deleting a null
        // pointer does nothing, so this also works when no config exists yet.
        delete cKOROnlineConfig::GetIfCreated();
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        cKOROnlineConfig::Get();
        // A restricted user never synchronises boosters: the tests that are
        // not about the sync have none running (the handler asks for one when
        // it starts).
        gQANGameServer.SetRestrictedUser(true);
        // Must come after the restricted flag is set: made earlier, the handler could ask for a
        // sync that would then run into tests that are not about it.
        cMEKBoosterHandler::Get();
        Frames(2);
        MEKStartGame::Install();
        // The entries and their count are emptied together and then filled from the sample
        // package, which has to supply table 10 because Entry() looks it up unchecked.
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        gTableInfoHolder.AddDataSource(zztest::packageTableInfo(ZZ_SAMPLE_TABLE_PACKAGE));
        m_Online.SetInternet(true);
        TableCatalogue::adsRemoved = false;
        cAdSystemManager::Get().m_HoldInterstitialForTest = false;
        cAdSystemManager::Get().m_InterstitialRequests = 0;
        // A static of the process class, so a value left by an earlier start would otherwise carry
        // over into this test.
        cMEKStartGameBaseProcess::s_NextAdTimer = 0.0f;
        userProfile.m_AdSystem.gamesStarted = 0;
        // The application's version, as the title configuration sets it.
        gGameConfig.AppVersion = cGameConfig::InitAppVersion;
        // Done last, so calls recorded during the set-up do not count in a test's totals.
        zztest::clearRecordedCalls();
    }
    void TearDown() override
    {
        // The table goes first, while the start-game installation, the catalogue and the online
        // config still exist.
        m_Running.reset();
        MEKStartGame::Uninstall();
        gQANGameServer.SetRestrictedUser(false);
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        TableCatalogue::adsRemoved = false;
        cAdSystemManager::Get().m_HoldInterstitialForTest = false;
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        delete cKOROnlineConfig::GetIfCreated();
        MsgBoxFixture::TearDown();
    }

    // Dereferences the lookup without a check, so it is valid only while the catalogue holds table
    // 10. It gives table 10 even in a case that starts another table.
    cTableInfoBase& Entry() { return *gTableInfoHolder.FindTableInfoPtrByContextID(kTable); }

    // A table that is running (restarts go to it).
    GameFlowObject_Table& Running()
    {
        // The fixture owns the table, which lives until TearDown. Call this before a start with
        // restart set; otherwise that start ends with error -1.
        m_Running = std::make_unique<GameFlowObject_Table>();
        return *m_Running;
    }

    // Takes the table, the game type, the offline flag and the restart flag in that order; the two
    // flags at the end are easily swapped. The result is null for a type that Create refuses.
    PlatformLib::PPtr<cMEKStartGameBaseProcess> Start(int table, int type, bool offline, bool restart)
    {
        return PlatformLib::PPtr<cMEKStartGameBaseProcess>(
            cMEKStartGameBaseProcess::Create(table, type, offline, restart));
    }
    // Frames until the process has ended (a bound keeps a stuck one short).
    void UntilEnded(cMEKStartGameBaseProcess* process)
    {
        // The bound does not fail the test by itself: a process still running after 600 frames
        // shows up in the expectations that follow the call.
        for (int i = 0; i < 600 && !process->IsEnded(); ++i)
            Frame();
        // The extra frames after the end let a box that opens or closes with it settle before the
        // test looks at the layer.
        Frames(3);
    }

    zztest::FakeOnlineServices m_Online;
    std::unique_ptr<GameFlowObject_Table> m_Running;
};

} // namespace

// Runs starts that have to stop at a check. The version rows meet at a boundary: an entry asking
// for 75 ends with -2, while one asking for 74 passes that check and goes on to fail with -4 for
// the lack of internet. The version row with the offline flag shows that playing offline does not
// get round the version check.
TEST_F(StartGame, ChecksBeforeLoadingEndWithTheirBox)
{
    struct Case {
        const char* what;
        int table;
        int type;
        bool offline;
        bool internet;
        bool owned;
        int appVersion;
        int error;
        // Null means that no box may appear: an unknown table is only logged.
        const char* box;
    } cases[] = {
        {"single, newer version", kTable, 0, false, true, true, 75, -2, "PATCH_REQUIRED"},
        {"offline, newer version", kTable, 0, true, true, true, 80, -2, "PATCH_REQUIRED"},
        {"hot seat, newer version", kTable, 3, false, true, false, 75, -2, "PATCH_REQUIRED"},
        {"single without internet", kTable, 0, false, false, true, 74, -4, "GO_ONLINE"},
        {"hot seat, no internet, not owned", kTable, 2, false, false, false, 63, -5, "NO_INTERNET_CONNECTION_NO_VIP"},
        {"unknown table", 987, 0, false, true, true, 63, -1, nullptr},
        {"unknown table, hot seat", 987, 4, true, true, true, 63, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These set table 10, so in the rows for table 987 they have no bearing on the result.
        Entry().owned = c.owned;
        Entry().local.appVersion = c.appVersion;
        m_Online.SetInternet(c.internet);
        // Made anew for each row, so the count of 1 below covers a single start.
        zztest::LogCapture log(log_startgame);
        const auto process = Start(c.table, c.type, c.offline, false);
        ASSERT_TRUE(process);
        EXPECT_EQ(process->GetName(), Qv::PureString("cMEKStartGameBaseProcess"));
        UntilEnded(process.Get());
        EXPECT_EQ(process->GetErrorCode(), c.error);
        // Nothing was started or loaded.
        EXPECT_EQ(userProfile.m_AdSystem.gamesStarted, 0u);
        // This test never calls Running(), so an instance here could only come from the process.
        EXPECT_EQ(GameFlowObject_Table::m_Instance, nullptr);
        if (c.box) {
            ASSERT_TRUE(m_Layer->m_Shown);
            EXPECT_EQ(m_Layer->m_Text, c.box);
            EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"MBOK:0"}));
            // The box has to be closed before the next row. The row ending with -5 comes just
            // before the rows for table 987, which expect nothing on screen.
            m_Layer->Answer(0);
            Frames(5);
        } else {
            EXPECT_FALSE(m_Layer->m_Shown);
            EXPECT_EQ(log.count("table 987 is not in the catalogue; the game does not start"), 1);
        }
    }
}

TEST_F(StartGame, AFailedBoosterSyncEndsASingleGameWithTheSignInError)
{
    // The restricted user's failure stands: no sync can mend it.
    cMEKBoosterHandler::Get()->m_LastSyncFailed = true;
    // With a table to restart, the start cannot end with -1, which leaves the booster sync as the
    // reason for -3.
    Running();
    const auto process = Start(kTable, 0, false, true);
    UntilEnded(process.Get());
    EXPECT_EQ(process->GetErrorCode(), -3);
    ASSERT_TRUE(m_Layer->m_Shown);
    EXPECT_EQ(m_Layer->m_Text, "QGS_SIGNIN_ERROR");
    // Still zero, so the sync check comes before the game is counted.
    EXPECT_EQ(userProfile.m_AdSystem.gamesStarted, 0u);
}

TEST_F(StartGame, CancellingTheWaitDuringTheBoosterSyncEndsQuietly)
{
    // No signed-in user: the sync the failure asks for waits, behind the
    // cancelable wait box.
    gQANGameServer.SetRestrictedUser(false);
    cMEKBoosterHandler::Get()->m_LastSyncFailed = true;
    Running();
    const auto process = Start(kTable, 0, false, true);
    // Long enough for the wait box to open while the sync is still pending, so the process is
    // stopped in the middle of its wait.
    Frames(10);
    EXPECT_TRUE(cMEKBoosterHandler::Get()->IsSyncRunning());
    ASSERT_FALSE(process->IsEnded());
    ASSERT_TRUE(m_Layer->m_Shown);
    EXPECT_EQ(m_Layer->m_Text, "PLEASEWAIT");
    // One button makes this box cancelable; the wait box shown during an ad has none.
    EXPECT_EQ(m_Layer->m_Buttons.size(), 1u);
    m_Layer->Answer(0);
    UntilEnded(process.Get());
    EXPECT_TRUE(process->IsCanceled());
    // A cancel leaves no box behind, unlike the failed sync above, which ends with the sign-in
    // error.
    EXPECT_FALSE(m_Layer->m_Shown);
    EXPECT_EQ(userProfile.m_AdSystem.gamesStarted, 0u);
}

TEST_F(StartGame, ARestartCountsAgainAndCoversTheTableWhileTheAdRuns)
{
    GameFlowObject_Table& running = Running();
    Entry().owned = false;
    // The held interstitial does not finish by itself, so the test can look at the process while
    // the ad is up and end it by hand.
    cAdSystemManager::Get().m_HoldInterstitialForTest = true;
    // Starting from 5 shows that the count is raised by one, to 6, and not set to a fixed value.
    userProfile.m_AdSystem.gamesStarted = 5;
    const auto process = Start(kTable, 0, false, true);
    // Stops at the first request, or after 60 frames, when the assertion below fails.
    for (int i = 0; i < 60 && cAdSystemManager::Get().m_InterstitialRequests == 0; ++i)
        Frame();
    ASSERT_EQ(cAdSystemManager::Get().m_InterstitialRequests, 1);
    EXPECT_EQ(cAdSystemManager::Get().m_LastPlacement, 0);
    EXPECT_EQ(userProfile.m_AdSystem.gamesStarted, 6u);
    EXPECT_EQ(Recorded("cAccountingItemOutEvent"), 1);
    EXPECT_TRUE(process->IsShowAd());
    // The wait box over the table cannot be cancelled (the sign-in wait's
    // box goes after its minimum second); the process waits for the ad's end.
    Frames(90);
    ASSERT_TRUE(m_Layer->m_Shown);
    EXPECT_EQ(m_Layer->m_Text, "PLEASEWAIT");
    EXPECT_TRUE(m_Layer->m_Buttons.empty());
    EXPECT_FALSE(process->IsEnded());
    EXPECT_EQ(process->GetTable(), &running);
    // Reports the end of the held ad. Without it the process would go on waiting and run into the
    // frame bound.
    cAdSystemManager::Get().m_AdFinishedEvent.Trigger(true);
    UntilEnded(process.Get());
    EXPECT_FALSE(process->HasError());
    // The wait box goes once its minimum second has run.
    Frames(90);
    EXPECT_FALSE(m_Layer->m_Shown);
    EXPECT_EQ(Recorded("cAdSkippedEvent"), 0);
    // Once more: counted again.
    cAdSystemManager::Get().m_HoldInterstitialForTest = false;
    const auto again = Start(kTable, 0, false, true);
    UntilEnded(again.Get());
    EXPECT_FALSE(again->HasError());
    EXPECT_EQ(userProfile.m_AdSystem.gamesStarted, 7u);
}

// Expects an interstitial exactly when the table is not owned and ads are not removed, and one
// cAdSkippedEvent in the other cases. Types 0 and 2 to 4 are covered, so the rule holds for single
// and hot-seat games alike.
TEST_F(StartGame, AnOwnedTableOrRemovedAdsSkipTheInterstitial)
{
    struct Case {
        int type;
        bool owned;
        bool adsRemoved;
        bool ad;
    } cases[] = {
        {0, false, false, true}, {0, true, false, false}, {0, false, true, false},
        {2, false, false, true}, {3, true, false, false}, {4, false, true, false},
    };
    // One running table serves the six restarts.
    Running();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.owned << " " << c.adsRemoved);
        Entry().owned = c.owned;
        TableCatalogue::adsRemoved = c.adsRemoved;
        // Both counters restart with each row, since the expected values are per start: {0, true,
        // false} must give 0 requests and 1 skipped event.
        cAdSystemManager::Get().m_InterstitialRequests = 0;
        zztest::clearRecordedCalls();
        const auto process = Start(kTable, c.type, false, true);
        UntilEnded(process.Get());
        EXPECT_FALSE(process->HasError());
        EXPECT_EQ(cAdSystemManager::Get().m_InterstitialRequests, c.ad ? 1 : 0);
        EXPECT_EQ(Recorded("cAdSkippedEvent"), c.ad ? 0 : 1);
    }
}

// The counterpart of the row that ends with -5: again type 2 without internet, but the table is
// owned and the offline flag is set, so the game starts, is counted and shows no box.
TEST_F(StartGame, AHotSeatGameOfAnOwnedTablePlaysWithoutInternet)
{
    Running();
    Entry().owned = true;
    m_Online.SetInternet(false);
    const auto process = Start(kTable, 2, true, true);
    UntilEnded(process.Get());
    EXPECT_FALSE(process->HasError());
    EXPECT_EQ(userProfile.m_AdSystem.gamesStarted, 1u);
    EXPECT_FALSE(m_Layer->m_Shown);
}

// This start ends without an error although no game begins, so HasError alone does not tell
// whether a game was started. The count and the log line do.
TEST_F(StartGame, AnOfflineStartOfATableNotOwnedPlaysNothing)
{
    Running();
    Entry().owned = false;
    zztest::LogCapture log(log_startgame);
    const auto process = Start(kTable, 0, true, true);
    EXPECT_TRUE(process->IsOfflineGame());
    UntilEnded(process.Get());
    EXPECT_FALSE(process->HasError());
    EXPECT_EQ(userProfile.m_AdSystem.gamesStarted, 0u);
    EXPECT_EQ(cAdSystemManager::Get().m_InterstitialRequests, 0);
    // Its store item screen would offer it; this test has no screens.
    EXPECT_EQ(log.count("table 10 is not owned and there is no store item screen to offer it"), 1);
}

// Running() is deliberately not called. The code -1 is the same as for an unknown table, so the
// log line is what tells the two apart.
TEST_F(StartGame, WithoutARunningTableARestartEndsWithoutABox)
{
    Entry().owned = true;
    zztest::LogCapture log(log_startgame);
    const auto process = Start(kTable, 3, false, true);
    UntilEnded(process.Get());
    EXPECT_EQ(process->GetErrorCode(), -1);
    EXPECT_FALSE(m_Layer->m_Shown);
    EXPECT_EQ(log.count("table 10: no table is running to restart"), 1);
}

TEST_F(StartGame, AnOfflineGameOfAnOwnedTableLoadsWithItsMetaGame)
{
    // Without a loading screen the process hands the table to the game flow
    // and releases its loader at once, before the loader waits.
    gQANGameServer.SetRestrictedUser(false);
    // Set back to null at the end, because TearDown deletes this config and the current one must
    // not point to it then.
    cQGSOnlineConfigBase::SetCurrent(cKOROnlineConfig::Get());
    Entry().owned = true;
    for (const bool egg : {false, true}) {
        SCOPED_TRACE(egg);
        // Lives for one pass of the loop, so the two passes differ in this parameter.
        metagametest::ParameterValue unlock(PlatformLib::GameServerTelemetryParameters::ParameterUseEggProgressUnlock2(),
                                            egg);
        // The restart flag is off and no table was made beforehand, so the instance read below
        // comes from this start.
        const auto process = Start(kTable, 0, true, false);
        UntilEnded(process.Get());
        EXPECT_FALSE(process->HasError());
        GameFlowObject_Table* table = GameFlowObject_Table::m_Instance;
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->getGameType(), 0);
        // The offline record, which the game's end reads.
        EXPECT_TRUE(table->m_startFlag);
        // The parameter alone decides which meta game the table gets: the egg unlock one when it
        // is true, another or none when it is false.
        EXPECT_EQ(dynamic_cast<cKOREggUnlockProgressMetaGame*>(table->getMetaGame()) != nullptr, egg);
        Qv::s32 result = Qv::FlowManager::Result_Changing;
        // The loader's pace is the machine's: a generous bound, no timing.
        for (int i = 0; i < 120000 && result == Qv::FlowManager::Result_Changing; ++i) {
            // Steps the flow by a fixed sixtieth of a second of game time, whatever the real time.
            // With a sleep of at least 1 ms per pass, 120000 passes wait two minutes or more
            // before giving up.
            result = gameFlow.process(1.0f / 60.0f);
            if (result == Qv::FlowManager::Result_Changing)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(result, Qv::FlowManager::Result_Changed);
        EXPECT_EQ(gameFlow.getCurrent(), table);
    }
    // One per pass: offline games count too.
    EXPECT_EQ(userProfile.m_AdSystem.gamesStarted, 2u);
    EXPECT_EQ(cAdSystemManager::Get().m_InterstitialRequests, 0);
    // Ends the flow while its table and the config still exist, before the fixture takes its own
    // parts down.
    gameFlow.end();
    cQGSOnlineConfigBase::SetCurrent(nullptr);
}

TEST_F(StartGame, AGameTypeOfNoVariantStartsNothingAndSaysSoOnce)
{
    zztest::LogCapture log(log_startgame);
    // Calls Create directly because the null result is itself the expectation, and no process
    // exists whose end could be awaited.
    EXPECT_EQ(cMEKStartGameBaseProcess::Create(kTable, 1, false, false), nullptr);
    EXPECT_EQ(log.countContaining("game type 1 cannot occur"), 1);
}
