// The screen base's ways into the running table game and the jobs that keep
// its state while the table guide runs, over a recording table game.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "support/callrecord.h"
#include "TOV_GUI/Events/StartOPMenuEvent.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/TableStateJobs.h"
#include "display_manager.h"
#include "game_config.h"
#include "support/msgbox/msgboxfake.h"
#include "viewport_definition.h"

namespace {

// A table game that records what is done to it and stores a state of a
// chosen size (a pattern of bytes) as the table host does: all of it, or
// false when it does not fit.
class RecordingTableGame : public cRunningTableGame {
public:
    // The game registers itself for its own lifetime. The destructor clears the registration
    // without looking at who holds it, so two of these must not overlap.
    RecordingTableGame() { Set(this); }
    ~RecordingTableGame() override { Set(nullptr); }

    int GetRunningGameType() const override { return type; }
    bool HasActiveBooster() const override { return booster; }
    bool HasPlayTable() const override { return playTable; }
    bool IsGameInProgress() const override { return inProgress; }
    bool HasTableGuideState() const override { return false; }
    int GetRunningTableID() const override { return tableId; }
    void ResetRunningBoosters() override { calls.push_back("ResetBoosters"); }
    void RestartRunningGame() override { calls.push_back("Restart"); }
    void OpenRunningOperatorMenu() override { calls.push_back("OpenOperatorMenu"); }
    void RunningTableGuideStart() override { calls.push_back("HowToPlayStart"); }
    void RunningTableGuidePage(int page) override { calls.push_back("HowToPlayPage " + std::to_string(page)); }
    void RunningTableGuideFinish() override { calls.push_back("HowToPlayFinish"); }
    // Kept as a flag and not logged, so the list of calls holds only the guide's start, pages and
    // finish.
    void SetTableGuideRunning(bool running) override { guideRunning = running; }
    bool IsTableGuideRunning() const override { return guideRunning; }
    // Follows the same switch as HasPlayTable: without a play table there is no viewport to
    // change.
    sViewportDefinition* GetRunningViewport() override { return playTable ? &viewport : nullptr; }
    bool StoreRunningState(DataBufferIOHandler& out) override
    {
        // Counted before the size check, so refused attempts count too and the total tells how
        // many buffers the job tried.
        ++stores;
        // Checked before the first byte is written, so a buffer that is too small stays untouched
        // instead of holding part of a state.
        if (out.GetRemaining() < stateSize)
            return false;
        // The value wraps at 256: byte 36 is 252 and byte 37 is 259 - 256 = 3. The pattern repeats
        // only after 256 bytes, so shifted or missing bytes show up in the comparison.
        for (unsigned i = 0; i < stateSize; ++i)
            out.se_write(Qv::u8(i * 7));
        return true;
    }
    bool RestoreRunningState(DataBufferIOHandler& in) override
    {
        // Takes the buffer's full size, so surplus bytes behind the state would show as a wrong
        // length.
        restored.assign(in.GetData(), in.GetData() + in.GetSize());
        return true;
    }

    int type = 0;
    int tableId = 10;
    bool booster = false;
    bool playTable = true;
    bool inProgress = false;
    bool guideRunning = false;
    unsigned stateSize = 100;
    int stores = 0;
    sViewportDefinition viewport;
    std::vector<std::string> calls;
    std::vector<Qv::u8> restored;
};

// Counts the operator-menu events.
struct OpMenuEvents {
    void OnEvent(cObjectPtr) { ++count; }
    int count = 0;
};

// Adds a listener for the operator-menu event to the message box fixture. The listener is
// registered by address, so it has to be unregistered while this fixture still exists.
class TableHooks : public MsgBoxFixture {
protected:
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        cZoruzozStartOPMenuEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&OpMenuEvents::OnEvent>(&m_OpMenuEvents));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the handler goes before the base fixture is torn
        // down.
        cZoruzozStartOPMenuEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&m_OpMenuEvents);
        MsgBoxFixture::TearDown();
    }

    cDelayedActivationScreen m_Screen;
    OpMenuEvents m_OpMenuEvents;
};

// With no game registered, queries give their neutral answers and commands pass without a recorded
// call or an event.
TEST_F(TableHooks, WithoutATableGameNothingHappens)
{
    EXPECT_EQ(m_Screen.GetPlayTableID(), -1);
    // Starts as true, so the false found afterwards must have been written by the call.
    bool booster = true;
    EXPECT_FALSE(m_Screen.NeedRestartWarning(booster));
    EXPECT_FALSE(booster);
    EXPECT_FALSE(m_Screen.IsPauseMenu()) << "not on a screen layer";
    EXPECT_TRUE(m_Screen.OnResumeGame());
    // Cleared here so that the emptiness check below covers just the commands in between.
    zztest::clearRecordedCalls();
    m_Screen.RestartTable(false);
    m_Screen.RestartTable_(true);
    m_Screen.StartOpMenu();
    m_Screen.StartTableGuide();
    m_Screen.SetActiveGuidePage(2);
    m_Screen.StopTableGuide();
    m_Screen.SetTableViewport(0, 0, 100, 50);
    m_Screen.ResetTableViewport();
    EXPECT_TRUE(zztest::recordedCalls().isEmpty());
    EXPECT_EQ(m_OpMenuEvents.count, 0);

    // Without a game the job still finishes within Start; it merely has no buffer to give.
    SaveTableJob save;
    save.Start(Qv::PureString("Default"));
    EXPECT_TRUE(save.IsFinished());
    EXPECT_EQ(save.GetBuffer().Get(), nullptr);
}

// The warning is due with a booster, or with a play table and a game in progress together. The
// flag reports the booster alone, so the second case warns with the flag false.
TEST_F(TableHooks, TheRestartWarningByBoosterAndGame)
{
    const struct {
        bool booster, playTable, inProgress;
        bool warn, boosterFlag;
    } cases[] = {
        {true, false, false, true, true}, // a booster counts without a game
        {false, true, true, true, false},
        {false, true, false, false, false},
        {false, false, true, false, false}, // no play table: no game
    };
    for (const auto& c : cases) {
        // A new game for each case; it unregisters at the end of the pass, before the next one
        // registers.
        RecordingTableGame game;
        game.booster = c.booster;
        game.playTable = c.playTable;
        game.inProgress = c.inProgress;
        // Set to the opposite of the expected value, so a call that leaves the flag alone fails.
        bool flag = !c.boosterFlag;
        EXPECT_EQ(m_Screen.NeedRestartWarning(flag), c.warn) << c.booster << c.playTable << c.inProgress;
        EXPECT_EQ(flag, c.boosterFlag);
    }
}

// With the initial app version the limit lies between 74, which passes, and 75, which is refused
// and brings up a box with a single button.
TEST_F(TableHooks, ATableNewerThanTheContentAsksForAnUpdate)
{
    gGameConfig.AppVersion = cGameConfig::InitAppVersion;
    EXPECT_TRUE(m_Screen.CheckTableVersion(74));
    EXPECT_TRUE(m_Screen.CheckTableVersion(0));
    // The box would need frames to appear, so its absence is checked only after giving it the same
    // two frames as in the refused case.
    Frames(2);
    EXPECT_FALSE(m_Layer->m_Shown);
    EXPECT_FALSE(m_Screen.CheckTableVersion(75));
    Frames(2);
    ASSERT_TRUE(m_Layer->m_Shown);
    EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"MBOK:0"}));
    EXPECT_EQ(m_Layer->m_Shown->m_Tag, 1u);
    EXPECT_EQ(m_Layer->m_Shown->m_Priority, 1);
}

TEST_F(TableHooks, RestartsAndTheOperatorMenuReachTheGame)
{
    RecordingTableGame game;
    game.type = 3;
    game.tableId = 12;
    EXPECT_EQ(m_Screen.GetPlayTableID(), 12);
    zztest::clearRecordedCalls();
    m_Screen.RestartTable(false);
    // The index below needs this entry, so the count is asserted rather than expected.
    ASSERT_EQ(zztest::recordedCalls().getCount(), 1);
    // Not connected to the game server: offline.
    const Qv::String call = zztest::recordedCalls()[0];
    // The 12 and the 3 are the game's table id and type set above.
    EXPECT_EQ(std::string(call.chars(), size_t(call.length())), "cMEKStartGameBaseProcess::Create 12 3 true true");
    m_Screen.RestartTable_(true);
    m_Screen.StartOpMenu();
    // Opening the operator menu does two things: it raises the event once and reaches the game, as
    // the last entry of the log shows.
    EXPECT_EQ(m_OpMenuEvents.count, 1);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"ResetBoosters", "Restart", "OpenOperatorMenu"}));
}

TEST_F(TableHooks, TheGuideNarrowsTheViewportAndGivesTheWholeDisplayBack)
{
    // Stopping the guide takes the viewport back to these sizes, so they are set before anything
    // else.
    displayManager.m_Width = 320;
    displayManager.m_Height = 240;
    RecordingTableGame game;
    m_Screen.StartTableGuide();
    EXPECT_TRUE(game.guideRunning);
    m_Screen.SetActiveGuidePage(3);
    m_Screen.SetTableViewport(0, 0, 100, 50);
    EXPECT_EQ(game.viewport.width, 100);
    EXPECT_EQ(game.viewport.height, 50);
    // The ratio is width over height: 100 / 50 = 2.
    EXPECT_FLOAT_EQ(game.viewport.aspectRatio, 2.0f);
    EXPECT_TRUE(game.viewport.custom);
    // A rectangle without height gets a ratio all the same.
    m_Screen.SetTableViewport(5, 6, 100, 0);
    // The fallback of 1 stands in for a division by the zero height.
    EXPECT_FLOAT_EQ(game.viewport.aspectRatio, 1.0f);
    m_Screen.StopTableGuide();
    EXPECT_FALSE(game.guideRunning);
    EXPECT_FALSE(game.viewport.custom);
    // The last rectangle began at 5, so the 0 shows that the origin is reset along with the size.
    EXPECT_EQ(game.viewport.x, 0);
    EXPECT_EQ(game.viewport.width, 320);
    EXPECT_EQ(game.viewport.height, 240);
    EXPECT_FLOAT_EQ(game.viewport.aspectRatio, 320.0f / 240.0f);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"HowToPlayStart", "HowToPlayPage 3", "HowToPlayFinish"}));
}

// The saved state is whole whatever its size, or there is none; a load job
// gives back exactly what was saved.
TEST_F(TableHooks, TheSaveJobKeepsTheWholeStateOrNone)
{
    // The last number is how many buffers are tried. A state exactly as large as the first
    // capacity fits at once, since only a smaller remainder is refused; 700000 bytes need a
    // second, larger buffer; one byte above the last capacity is refused all eight times.
    const struct {
        unsigned size;
        bool kept;
        int stores;
    } cases[] = {
        {100, true, 1},
        {SaveTableJob::kFirstCapacity, true, 1},
        {700000, true, 2},
        {SaveTableJob::kLastCapacity + 1, false, 8},
    };
    for (const auto& c : cases) {
        RecordingTableGame game;
        game.inProgress = true;
        game.stateSize = c.size;
        RCOReference<SaveTableJob> save(new SaveTableJob);
        EXPECT_EQ(save->GetName(), Qv::PureString("SaveTable"));
        save->Start(Qv::PureString("Default"));
        ASSERT_TRUE(save->IsFinished());
        EXPECT_EQ(game.stores, c.stores) << c.size;
        if (!c.kept) {
            EXPECT_EQ(save->GetBuffer().Get(), nullptr) << c.size;
            continue;
        }
        ASSERT_NE(save->GetBuffer().Get(), nullptr) << c.size;
        // The buffer's size is that of the state written, not the capacity it was given for the
        // attempt.
        EXPECT_EQ(save->GetBuffer()->GetSize(), c.size);
        RCOReference<LoadTableJob> load(new LoadTableJob(save->GetBuffer()));
        EXPECT_EQ(load->GetName(), Qv::PureString("LoadTable"));
        load->Start(Qv::PureString("Default"));
        EXPECT_TRUE(load->WasRestored());
        // Asserted, because the loop below reads the restored bytes by index up to this size.
        ASSERT_EQ(game.restored.size(), c.size);
        // The bytes are folded into one flag, which gives one result per case instead of up to
        // 700000 expectations; the loop ends at the first difference.
        bool same = true;
        for (unsigned i = 0; i < c.size && same; ++i)
            same = game.restored[i] == Qv::u8(i * 7);
        EXPECT_TRUE(same) << c.size;
    }
}

TEST_F(TableHooks, NoGameInProgressNoStateAndALoadWithoutOneDoesNothing)
{
    RecordingTableGame game;
    // The play table is there by default, so the missing game in progress alone keeps the job from
    // asking for a state.
    game.inProgress = false;
    RCOReference<SaveTableJob> save(new SaveTableJob);
    save->Start(Qv::PureString("Default"));
    EXPECT_EQ(save->GetBuffer().Get(), nullptr);
    EXPECT_EQ(game.stores, 0);
    // The load job gets the null buffer straight from the save job. It must finish all the same,
    // report that nothing was restored and leave the game alone.
    RCOReference<LoadTableJob> load(new LoadTableJob(save->GetBuffer()));
    load->Start(Qv::PureString("Default"));
    EXPECT_TRUE(load->IsFinished());
    EXPECT_FALSE(load->WasRestored());
    EXPECT_TRUE(game.restored.empty());
}

} // namespace
