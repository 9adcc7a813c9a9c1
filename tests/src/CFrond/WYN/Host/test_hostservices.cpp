// The services the logic host offers its logic objects, the play table's
// frame and its game events, and the tweaks' special game end on a host.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "CFrond/WYN/AnimFinishedNotificationTarget.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/Sound.h"
#include "CFrond/WYN/WYN.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "game_flow.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Game/TOVGame.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/OpMenu/Settings.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "support/callrecord.h"
#include "support/table/hotseatresult.h"
#include "user_profile.h"
#include "CFrond/WYN/animation_player.h"
#include "CFrond/WYN/Input/controller.h"
#include "base/memoryinputstream.h"
#include "hosttest.h"
#include "support/logic/logicengine.h"
#include "support/table/fakepausemenu.h"
#include "support/table/tablehost.h"
#include "table_hud_layout.h"
#include "Events/Vocabulary/TableEvents.h"
#include "play_table.h"
#include "play_table_reports.h"
#include "support/msgbox/msgboxfake.h"

using hosttest::calls;

namespace {

// The folder is declared before the host, so the host is destroyed first, while the folder it was
// made from still exists.
struct HostFixture {
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;

    // The extra script lines follow the well-known objects, so they can refer to these by name, as
    // bm.connect does in the purchase test.
    explicit HostFixture(std::vector<std::string> extra = {}, const WYNTweaks& tweaks = WYNTweaks())
    {
        std::vector<std::string> lines = hosttest::wellKnownObjects();
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        host = zztest::makeHost(folder, 0, tweaks);
    }
    // The cast is unchecked: T has to be the class that the script line gave the object.
    template<class T>
    T* node(const char* shortID)
    {
        return static_cast<T*>(host->FindObjectByShortID(shortID));
    }
};

} // namespace

// The balls without an index of their own fill the slots in order: B0 to B2 take 0 to 2 and N1
// takes 3. The script gives Big the index 40 by hand.
TEST(HostServices, RegisterBallTakesTheLowestFreeIndexUpTo31)
{
    // The logic balls register themselves as the table initialises.
    HostFixture f({"b0 = Ball('B0')", "b1 = Ball('B1')", "b2 = Ball('B2')", "n1 = Ball('N1')", "big = Ball('Big')",
                   "big.index = 40"});
    EXPECT_EQ(f.node<FRBall>("b2")->index, 2);
    EXPECT_EQ(f.node<FRBall>("n1")->index, 3);
    f.host->UnregisterBall(f.node<FRBall>("b1"));
    f.host->UnregisterBall(f.node<FRBall>("n1"));
    // The index goes back to unset so that the host has to choose one. Slots 1 and 3 are both free
    // by now, and the lower one is taken.
    f.node<FRBall>("n1")->index = FRBall::kUnsetIndex;
    f.host->RegisterBall(f.node<FRBall>("n1"));
    EXPECT_EQ(f.node<FRBall>("n1")->index, 1);
    EXPECT_EQ(f.host->GetBall(1), f.node<FRBall>("n1"));
    // Big still carries 40, which lies outside the slots. Registering it must neither place it in
    // another slot nor make the lookup of 40 return anything.
    f.host->RegisterBall(f.node<FRBall>("big"));
    for (int i = 0; i < FRTable::kMaxBalls; ++i)
        EXPECT_NE(f.host->GetBall(i), f.node<FRBall>("big"));
    EXPECT_EQ(f.host->GetBall(40), nullptr);
}

// Pending requests are counted per engine and looked up by its address. An entry left behind would
// be found again by a later table that happens to get the same address.
TEST(HostServices, SoundGroupRequestsDoNotOutliveTheirTable)
{
    const std::vector<std::string> lines = {"s = Sample('S')", "s.sample = 'hit'", "g = GrouppedSampleInterface('G')",
                                            "g.sample = s", "g.soundGroup = 3", "g.priority = 1"};
    // A request made after the last logic step, then the table shuts down.
    {
        HostFixture f(lines);
        // No logic step runs after this call, so the request stays queued and the count of 1 can
        // be seen before the shutdown.
        ASSERT_TRUE(hosttest::callSlot(*f.host, "g", "play", nullptr));
        EXPECT_EQ(GrouppedSampleInterface::PendingCount(f.host.get()), 1);
        f.host->Shutdown();
        EXPECT_EQ(GrouppedSampleInterface::PendingCount(f.host.get()), 0);
    }
    // The same when the table goes without a shutdown: the engine's entry
    // goes with it (the address is only compared, never followed).
    const FREngine* gone = nullptr;
    {
        HostFixture f(lines);
        ASSERT_TRUE(hosttest::callSlot(*f.host, "g", "play", nullptr));
        gone = f.host.get();
    }
    EXPECT_EQ(GrouppedSampleInterface::PendingCount(const_cast<FREngine*>(gone)), 0);
}

// ModifyLegalState only raises the state, while SetLegalState can lower it too. Either way the
// play table hears of it only when the value goes up.
TEST(HostServices, LegalStateInvalidatesOncePerRise)
{
    HostFixture f;
    // Whatever was recorded while the host was being built must not appear in the list compared
    // below.
    zztest::clearRecordedCalls();
    f.host->ModifyLegalState(1);
    f.host->ModifyLegalState(2);
    // A value under the current one is ignored: after 1 and 2 this 1 leaves the state at 2 and
    // adds no third call.
    f.host->ModifyLegalState(1);
    EXPECT_EQ(calls({"PlayTable::invalidateGame"}), "PlayTable::invalidateGame 1, PlayTable::invalidateGame 2");
    EXPECT_EQ(f.host->GetLegalState(), 2);
    zztest::clearRecordedCalls();
    f.host->SetLegalState(0);
    EXPECT_EQ(calls({"PlayTable::invalidateGame"}), "");
    EXPECT_EQ(f.host->GetLegalState(), 0);
    // A jump from 0 to 2 gives one call with the new value, not one for each state passed. Setting
    // 2 again is no rise and stays silent.
    f.host->SetLegalState(2);
    f.host->SetLegalState(2);
    EXPECT_EQ(calls({"PlayTable::invalidateGame"}), "PlayTable::invalidateGame 2");
}

TEST(HostServices, NudgePaletteAndPositionedSounds)
{
    HostFixture f;
    // The two nudges lie on either side of a small threshold: 5e-7 is dropped and leaves the phase
    // at its idle -1, while 2e-6 starts the movement at phase 0.
    f.host->Nudge(0.0f, 5e-7f);
    EXPECT_EQ(f.host->scene->m_nudgePhase, -1.0f);
    EXPECT_EQ(f.host->controller->leftStrength, 0u);
    f.host->Nudge(0.0f, 2e-6f);
    EXPECT_EQ(f.host->scene->m_nudgePhase, 0.0f);
    EXPECT_FLOAT_EQ(f.host->scene->m_nudgeAmplitudeZ, 2e-6f);
    // The rumble does not scale with the push: even this tiny nudge gives the largest 16-bit
    // strength.
    EXPECT_EQ(f.host->controller->leftStrength, 65535u);

    f.host->SetMultiDotmatrixColor(2);
    EXPECT_EQ(f.host->dmdPalette, 2);
    EXPECT_FALSE(f.host->defaultColour);
    // An unsupported number leaves the palette as it was, so the 2 set above remains.
    f.host->SetMultiDotmatrixColor(4);
    EXPECT_EQ(f.host->dmdPalette, 2);
    // 0 is not stored as it stands but selects palette 7.
    f.host->SetMultiDotmatrixColor(0);
    EXPECT_EQ(f.host->dmdPalette, 7);

    EXPECT_EQ(f.host->GetDPSStackSize(), 0);
    // Reading with nothing queued gives an entry with a null sound and time 0, and the size stays
    // at 0 instead of going negative.
    const DPSEntry none = f.host->GetNextDPS();
    EXPECT_EQ(none.sound, nullptr);
    EXPECT_EQ(none.time, 0.0f);
    EXPECT_EQ(f.host->GetDPSStackSize(), 0);
    f.host->PushDPS({nullptr, 3.0f});
    f.host->PushDPS({nullptr, 5.0f});
    // Despite the name of the size getter, entries come out in the order they went in: 3.0 was
    // pushed first and is returned first, leaving 5.0.
    EXPECT_EQ(f.host->GetNextDPS().time, 3.0f);
    EXPECT_EQ(f.host->GetDPSStackSize(), 1);
}

TEST(HostServices, DebugKeysAndTheSoftReset)
{
    HostFixture f;
    EXPECT_EQ(f.host->scene->m_debugKeyNames.getCount(), 1);
    // The index picks an entry of the debug key names, here the single one. The next Process acts
    // on it and asks the launcher for a launch.
    f.host->scene->m_debugKeyIndex = 0;
    zztest::clearRecordedCalls();
    f.host->Process(1.0f / 60.0f);
    EXPECT_EQ(f.node<LauncherBase>("la")->launchReq, 1);
    // With -1 no key is selected, so a further launch request could come only from the soft reset.
    f.host->scene->m_debugKeyIndex = -1;
    // A ball is marked as in play before the soft reset, and the launch request count then has to
    // stay at 1.
    f.host->inPlayBallMask = 1;
    f.host->SoftReset();
    EXPECT_EQ(f.node<LauncherBase>("la")->launchReq, 1);
}

// Three hosts have the same changed adjustment. The plain one ends its game at legal state 2; the
// other two reach the factory condition by different routes and stay at 0.
TEST(HostServices, FactorySettingsRaiseTheLegalStateAtGameEnd)
{
    HostFixture f({"ad = Setting('Adjustment')"});
    f.node<Setting>("ad")->Set(1);
    f.host->GameBegin();
    EXPECT_EQ(f.host->lastGameStartTime, 0.0f);
    f.host->GameEnd(10, 0, 0, 0);
    EXPECT_EQ(f.host->GetLegalState(), 2);
    WYNTweaks forced;
    forced.forceFactorySettings = true;
    HostFixture g({"ad = Setting('Adjustment')"}, forced);
    g.node<Setting>("ad")->Set(1);
    // The tweak overrides the answer itself: the host reports factory settings although the
    // adjustment holds 1.
    EXPECT_TRUE(g.host->IsFactorySettings());
    g.host->GameEnd(10, 0, 0, 0);
    EXPECT_EQ(g.host->GetLegalState(), 0);
    // A game on forced factory adjustments counts as a factory game.
    HostFixture h({"ad = Setting('Adjustment')"});
    h.node<Setting>("ad")->Set(1);
    // Forcing through the operator menu leaves IsFactorySettings false, yet the game end does not
    // raise the legal state. The game end therefore cannot rest on IsFactorySettings alone.
    h.host->operatorMenu->SetForceFactory();
    EXPECT_FALSE(h.host->IsFactorySettings());
    h.host->GameEnd(10, 0, 0, 0);
    EXPECT_EQ(h.host->GetLegalState(), 0);
}

// --- the play table

namespace {

// A run-length record of the held frames: a new pair begins whenever the shown digit changes, so
// the order of the digits and the length of each can be checked together.
struct PlayFrames {
    std::vector<std::pair<int, int>> digitRuns; // digit, frames
    int heldFrames = 0;
};

// Steps the table until process returns true, meaning that it may run again. That last frame is
// not counted as held. The limit ends the loop if the table never resumes; heldFrames then equals
// the limit.
PlayFrames runUntilResumed(PlayTable& table, int limit)
{
    PlayFrames result;
    for (int i = 0; i < limit; ++i) {
        if (table.process(1.0f / 60.0f, 1.0f))
            break;
        ++result.heldFrames;
        if (result.digitRuns.empty() || result.digitRuns.back().first != table.countdownDigit)
            result.digitRuns.push_back({table.countdownDigit, 0});
        ++result.digitRuns.back().second;
    }
    return result;
}

} // namespace

// The play table with the message-box handler and a layer that shows its
// boxes.
class PlayTableBoxes : public MsgBoxFixture {};

// While a box is active the countdown is kept at its full length, and it starts to run only once
// the handler is inactive. Process returns false through both phases.
TEST_F(PlayTableBoxes, AMessageBoxHoldsTheTableThenCountsDown)
{
    PlayTable table(nullptr);
    EXPECT_TRUE(table.process(1.0f / 60.0f, 1.0f));
    PlatformLib::PPtr<cGUIDefaultMsgBoxInstance> box = new cGUIDefaultMsgBoxInstance();
    box->Open();
    ASSERT_TRUE(m_Handler->IsActive());
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(table.process(1.0f / 60.0f, 1.0f));
        Frame();
    }
    // Five frames have gone by under the box and the value is still the full 192, so nothing is
    // counted while the box is up.
    EXPECT_EQ(table.countdown, 192);
    EXPECT_TRUE(table.soundsPaused);
    // Still held while the answered box hides.
    m_Layer->Answer(0);
    EXPECT_FALSE(table.process(1.0f / 60.0f, 1.0f));
    // One frame more than the hiding takes, so that the handler has let go of the box before the
    // countdown is measured.
    Frames(cFakeMsgBoxLayer::HideFrames + 1);
    ASSERT_FALSE(m_Handler->IsActive());
    // The limit of 400 is well above the expected 192, so a countdown that runs too long shows up
    // as a wrong count and not as a cut-off loop.
    const PlayFrames frames = runUntilResumed(table, 400);
    // 192 frames are three digits of 64 frames each, about 3.2 seconds at 60 frames a second.
    EXPECT_EQ(frames.heldFrames, 192);
    ASSERT_EQ(frames.digitRuns.size(), 3u);
    EXPECT_EQ(frames.digitRuns[0], (std::pair<int, int>(3, 64)));
    EXPECT_EQ(frames.digitRuns[1], (std::pair<int, int>(2, 64)));
    EXPECT_EQ(frames.digitRuns[2], (std::pair<int, int>(1, 64)));
    // -1 means that no digit is shown. The sounds paused under the box come back at the same
    // moment.
    EXPECT_EQ(table.countdownDigit, -1);
    EXPECT_FALSE(table.soundsPaused);
}

TEST(PlayTable, ACountdownSkipEndsOnlyThatTablesCountdown)
{
    PlayTable left(nullptr);
    PlayTable right(nullptr);
    // The primary flag decides whose input a table listens to: node 0 for the primary table, node
    // 1 for the other.
    right.primary = false;
    left.countdown = right.countdown = 192;
    // Player 2's input of this frame skips the second table's countdown.
    controller.nodes[1].anyInput = 1;
    // The left table is stepped first on purpose. It must count down normally, 192 to 191, without
    // using up the input meant for the right table.
    EXPECT_FALSE(left.process(1.0f / 60.0f, 1.0f));
    EXPECT_TRUE(right.process(1.0f / 60.0f, 1.0f));
    EXPECT_EQ(left.countdown, 191);
    EXPECT_EQ(right.countdown, -1);
    // The skip clears the input it used, so one press cannot act again in a later frame.
    EXPECT_EQ(controller.nodes[1].anyInput, 0);
    // Player 1's the first table's.
    controller.nodes[0].anyInput = 1;
    EXPECT_TRUE(left.process(1.0f / 60.0f, 1.0f));
    EXPECT_EQ(left.countdown, -1);
    EXPECT_EQ(controller.nodes[0].anyInput, 0);
}

// A pause request holds both kinds of table for the frame, but only the primary one opens the
// menu. Otherwise two tables side by side would both open it.
TEST(PlayTable, APauseRequestOpensThePauseMenuOnThePrimaryTableOnly)
{
    PlayTable second(nullptr);
    second.primary = false;
    tabletest::FakePauseMenu menu;
    // The pause bit of the current input set.
    Controller::Node& input = *controller.activeNode;
    input.buttonsPressed = Controller::pauseButtonBit;
    EXPECT_FALSE(second.process(1.0f / 60.0f, 1.0f));
    EXPECT_FALSE(menu.active);
    PlayTable first(nullptr);
    EXPECT_FALSE(first.process(1.0f / 60.0f, 1.0f));
    EXPECT_TRUE(menu.active);
    // The button and the menu each hold the table, so both have to be cleared before it runs
    // again. No countdown follows the pause here: the next frame already returns true.
    input.buttonsPressed = 0;
    menu.active = false;
    EXPECT_TRUE(first.process(1.0f / 60.0f, 1.0f));

    // The flow object's request pauses once: it is used up.
    first.pauseRequest = true;
    EXPECT_FALSE(first.process(1.0f / 60.0f, 1.0f));
    EXPECT_TRUE(menu.active);
    EXPECT_FALSE(first.pauseRequest);
    menu.active = false;
    EXPECT_TRUE(first.process(1.0f / 60.0f, 1.0f));
}

// The exact value is replaced by the range it falls in. The ranges are not all one step wide: with
// a step of 100000 the value 250000 falls in 200000 - 400000.
TEST(PlayTable, MetricRanges)
{
    auto range = [](Qv::s64 value, Qv::s64 step) {
        const Qv::String text = PlayTable::calculateMetricValue(value, 0, step);
        return std::string(text.chars(), size_t(text.length()));
    };
    EXPECT_EQ(range(250000, 100000), "200000 - 400000");
    // The upper bound belongs to the range: 100000 is still reported as 0 - 100000.
    EXPECT_EQ(range(100000, 100000), "0 - 100000");
    EXPECT_EQ(range(0, 10), "0 - 10");
    // Near the largest 64-bit number the upper bound stops at that number instead of overflowing.
    EXPECT_TRUE(range(LLONG_MAX, 10).ends_with(" - 9223372036854775807"));
}

// Hears the table id the game-end events carry.
struct GameEndTables {
    GameEndTables()
    {
        // The delegates keep the address of this object, so it must not be copied or moved while
        // it is registered.
        single.Register(cZoruzozSingleGameEndEvent::s_ClassRTI.GetEvent(),
                        Qv::Delegate<void(cObjectPtr)>::create<&GameEndTables::OnSingle>(this));
        hotSeat.Register(cZoruzozLocalHSGameEndEvent::s_ClassRTI.GetEvent(),
                         Qv::Delegate<void(cObjectPtr)>::create<&GameEndTables::OnHotSeat>(this));
    }
    void OnSingle(cObjectPtr event)
    {
        const auto* end = event.Cast<cZoruzozSingleGameEndEvent>();
        singleTable = end->GetContextID();
        singleTime = end->m_Time;
        // The text is built from pointer and length and copied, so it can still be read after the
        // event is gone.
        singleName = std::string(end->GetTableNameUTF8().chars(), size_t(end->GetTableNameUTF8().length()));
        ended = end->GetGameEnded();
    }
    void OnHotSeat(cObjectPtr event) { hotSeatTable = event.Cast<cZoruzozLocalHSGameEndEvent>()->GetContextID(); }
    PlatformLib::EventHandler<void(cObjectPtr)> single;
    PlatformLib::EventHandler<void(cObjectPtr)> hotSeat;
    // The start values differ from what the test expects to receive, so an event that never
    // arrives fails the comparison.
    int singleTable = -2;
    int hotSeatTable = -2;
    long long singleTime = -1;
    std::string singleName;
    bool ended = false;
};

// The host's table as the running table game's, as the metric library's
// source gives the flow object's.
struct HostTableSource : cTableEventSource {
    // Installs itself for its own lifetime. The destructor installs null, not the previous source,
    // so two of these must not overlap, and the table has to outlive this object.
    explicit HostTableSource(FRTable& table) : host(table) { Install(this); }
    ~HostTableSource() override { Install(nullptr); }
    const TableInfo* GetTableInfo() const override { return host.tableInfo; }
    int GetGameType() const override { return 0; }
    bool HasHost() const override { return true; }
    bool HasPlayTable() const override { return host.GetPlayTable() != nullptr; }
    // Follows the play table's pointer without a check, so it may be asked only when HasPlayTable
    // is true.
    bool IsGameRunning() const override { return host.GetPlayTable()->gameStarted; }
    FRTable& host;
};

TEST(PlayTable, GameEndsCarryTheTablePlayed)
{
    HostFixture f;
    // The name holds a letter outside ASCII to show the conversion to UTF-8: the single unit 0xEB
    // becomes the two bytes C3 AB in the text heard.
    const Qv::u16 name[] = {'T', 0xEB, 's', 't'};
    f.host->tableInfo->name.set(name, 4);
    HostTableSource source(*f.host);
    GameEndTables heard;
    // The clock starts at 100 and not at 0, so that a time counted from the table's start, 109.5,
    // cannot pass for the length of the game.
    f.host->SetTime(100.0f);
    f.host->GameBegin();
    // 9.5 seconds of play are reported as 10 whole seconds; the game has
    // ended when its end event is heard.
    f.host->SetTime(109.5f);
    f.host->GameEnd(1234567, 0, 0, 0);
    EXPECT_EQ(heard.singleTable, f.host->tableInfo->contextId);
    EXPECT_EQ(heard.singleTime, 10);
    EXPECT_EQ(heard.singleName, "T\xC3\xABst");
    EXPECT_TRUE(heard.ended);
    f.host->HotseatGameEnd(2, 10, 20, 0, 0);
    EXPECT_EQ(heard.hotSeatTable, f.host->tableInfo->contextId);
}

// Without the libraries that fill in the play table's reports (the table
// libraries' own programs) a game plays through, tells nothing and opens no
// box.
TEST(PlayTable, EmptyReportsTellNothingAndOpenNoBox)
{
    // The reports are shared by the whole program. The member initializer saves them before the
    // body replaces them, and the destructor puts them back for the tests that follow. Declared
    // before the host, this also covers the host's construction and destruction.
    struct EmptyReports {
        EmptyReports() : saved(playTableReports()) { playTableReports() = PlayTableReports(); }
        ~EmptyReports() { playTableReports() = saved; }
        PlayTableReports saved;
    } empty;
    HostFixture f;
    zztest::clearRecordedCalls();
    f.host->GameBegin();
    f.host->ProcessCoreFR(1.0f);
    f.host->GameEnd(1000, 0, 0, 0);
    f.host->HotseatGameEnd(2, 10, 20, 0, 0);
    EXPECT_EQ(calls({"cZoruzoz", "cWYN", "cBeat"}), "");
    EXPECT_TRUE(f.host->IsGameOver());
    PlayTable& table = *f.host->GetPlayTable();
    // The table is asked for its warning with no other box active, so the missing process cannot
    // be put down to waiting for one.
    EXPECT_FALSE(anyTableMessageBoxActive());
    table.ActivateFactorySettingsWarningWindow();
    EXPECT_EQ(table.factoryWarning.Get(), nullptr);
}

// An end without a start is still reported, with a time of 0, and still finishes the game, so
// callers need not pair the two calls for the host to reach its game-over state.
TEST(PlayTable, GameEndWithoutAStartAndHotSeatEnds)
{
    HostFixture f;
    zztest::clearRecordedCalls();
    f.host->GameEnd(0, 0, 0, 0);
    // The game end's metric event is no operation: nothing is recorded of it.
    EXPECT_EQ(calls({"MetricSystem::", "cZoruzozSingleGameEndEvent", "cTOVGame::", "cZoruzozContentProgressEvent"}),
              "cZoruzozSingleGameEndEvent 0 0 0 0 false 0, cTOVGame::OnSingleGameEnd 0 0 0 0, "
              "cZoruzozContentProgressEvent");
    EXPECT_TRUE(f.host->IsGameOver());

    zztest::clearRecordedCalls();
    f.host->GameBegin();
    f.host->ProcessCoreFR(30.0f);
    f.host->GameEnd(250000, 5, 11, 0);
    EXPECT_EQ(calls({"MetricSystem::", "cZoruzozGameStartedEvent"}), "cZoruzozGameStartedEvent");

    zztest::clearRecordedCalls();
    zztest::RecordingHotSeatResult hotSeat;
    // Five players is a count the screen does not take: nothing is shown and no event is recorded.
    f.host->HotseatGameEnd(5, 1, 2, 3, 4);
    EXPECT_EQ(calls({"HSResultScreen", "MetricSystem::"}), "");
    // The results go in from the last player to the first, and the screen is activated only after
    // that. With three players the fourth score, 400, is ignored.
    f.host->HotseatGameEnd(3, 100, 200, 300, 400);
    EXPECT_EQ(calls({"HSResultScreen", "MetricSystem::", "cZoruzozLocalHS"}),
              "HSResultScreen 3 300, HSResultScreen 2 200, HSResultScreen 1 100, HSResultScreen activated, "
              "cZoruzozLocalHSGameEndEvent");

    zztest::clearRecordedCalls();
    f.host->scene->SendMetricEvent("Ramp", "Hit");
    // The two texts follow a fixed category, and the fields not given stay as empty places between
    // the bars.
    EXPECT_EQ(calls({"cWYNGameplayEvent"}), "cWYNGameplayEvent FrondEvent|Ramp|Hit||");
    // An unknown parameter gives a result of kind Unknown, which a caller can tell apart from a
    // real value.
    EXPECT_EQ(f.host->scene->GetOnlineConfigValue("NoSuchParameter").kind, OnlineConfigValue::Unknown);
}

namespace {
// A flow object that loads nothing.
class IdleFlowObject : public Qv::FlowObject {
public:
    Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
    void initialize(Qv::UploadRepository&) override {}
};
} // namespace

// A warning asked for during a flow change is remembered and not lost: the table's own process
// shows it in a later frame, once no change is going on.
TEST_F(PlayTableBoxes, TheFactoryWarningWaitsForAFlowChangeAndShowsOnce)
{
    PlayTable table(nullptr);
    // The game flow's manager in the middle of a change.
    // (The object outlives the manager, whose loader thread uses it.)
    IdleFlowObject next;
    Qv::FlowManager flows;
    // Nothing steps the manager after this, so the change stays unfinished for as long as the test
    // needs it.
    flows.change(next);
    gameFlow.setFlowManager(&flows);
    table.ActivateFactorySettingsWarningWindow();
    Frames(2);
    EXPECT_FALSE(m_Layer->m_Shown);
    // The global game flow holds only a pointer to the local manager, so it has to be cleared
    // before the manager goes. Clearing it also ends the reason for waiting.
    gameFlow.setFlowManager(nullptr);
    table.process(1.0f / 60.0f, 1.0f);
    Frames(2);
    ASSERT_TRUE(m_Layer->m_Shown);
    EXPECT_EQ(m_Layer->m_Text, "NOT_FACTORY_SETTINGS_POPUP");
    EXPECT_EQ(m_Layer->m_Buttons, (std::vector<std::string>{"MBOK:0", "OPERATOR_MENU:1"}));
    EXPECT_EQ(m_Layer->m_Shown->m_Tag, 4u);
    // Once per scene.
    table.ActivateFactorySettingsWarningWindow();
    m_Layer->Answer(0);
    // The two frames beyond the hiding give a second box time to appear, had the repeated call
    // queued one.
    Frames(cFakeMsgBoxLayer::HideFrames + 2);
    EXPECT_FALSE(m_Handler->IsActive());
    EXPECT_FALSE(m_Layer->m_Shown);
}

TEST_F(PlayTableBoxes, AFactoryWarningAnsweredAfterItsTableWentCallsNothing)
{
    // This pointer keeps the box's process alive after the table is destroyed, so its state can
    // still be read at the end.
    PlatformLib::PPtr<PlatformLib::Process> box;
    {
        PlayTable table(nullptr);
        table.ActivateFactorySettingsWarningWindow();
        box = table.factoryWarning;
        Frames(2);
    }
    // Button 1 is the operator menu, the answer that would need the table. With the table gone the
    // process ends with an error instead of calling into it.
    m_Layer->Answer(1);
    Frames(cFakeMsgBoxLayer::HideFrames + 2);
    EXPECT_TRUE(box->IsEnded());
    EXPECT_TRUE(box->HasError());
}

// --- the tweaks' special game end on a host

TEST(TweaksOnHost, ScoreLimitTiltsOnceOrEndsAtOnceAtAManualLaunch)
{
    WYNTweaks tweaks;
    tweaks.specialGameEnd = {WYNSpecialGameEnd::kScoreLimit, 1000000};
    int ended = 0;
    hosttest::EventCounter counter{&ended};
    // Listens on the event of the local tweaks, not of the host's own. The count below rises, so
    // both refer to the same event.
    PlatformLib::EventHandler<void()> handler(*tweaks.gameEndEvent,
                                              Qv::Delegate<void()>::create<&hosttest::EventCounter::Fire>(&counter));
    HostFixture f({}, tweaks);
    auto* sb = f.node<ScoreBoard>("sb");
    auto* nm = f.node<NudgeManager>("nm");
    f.node<BallManager>("bm")->Players = 1;
    // One point under the limit does nothing; 1000000 itself counts as reached.
    sb->Score = 999999;
    f.host->tweaks.Process();
    EXPECT_FALSE(f.host->tweaks.endReached);
    sb->Score = 1000000;
    f.host->tweaks.Process();
    // The second step finds the end already under way. Tilt stands exactly at its limit
    // afterwards, so the tilt was not applied again.
    f.host->tweaks.Process();
    // A silent tilt: the adapter tilted, scoring off.
    EXPECT_TRUE(nm->ControllerTiltActivated);
    EXPECT_TRUE(f.host->controller->tilted);
    EXPECT_FALSE(sb->Enabled);
    EXPECT_TRUE(f.host->tweaks.forcedTilt);
    EXPECT_EQ(nm->Tilt, nm->tiltLimit);
    f.node<ScoreBoard>("sb")->Enabled = false;
    // For a score limit the board stays off through the ball-out, so the final score cannot rise.
    // The time limit behaves differently, as its own test shows.
    f.host->tweaks.OnBalloutStarted();
    EXPECT_FALSE(f.node<ScoreBoard>("sb")->Enabled);
    f.host->tweaks.OnBalloutFinished();
    EXPECT_EQ(ended, 1);
    // The mark is cleared with the event, ready for the next game on the same host.
    EXPECT_FALSE(f.host->tweaks.endReached);

    // The ball waiting at a manual launch: the game ends at once.
    f.host->Reset();
    sb->Score = 1000000;
    auto* la = f.node<LauncherBase>("la");
    la->LaunchSequenceInitiated = 2;
    // Both values are needed for the waiting state: the launch sequence has begun and the launcher
    // will not fire by itself.
    la->AutoLaunch = false;
    f.host->tweaks.Process();
    // A single step was enough, with no ball-out calls in between.
    EXPECT_EQ(ended, 2);
}

TEST(TweaksOnHost, TimeLimitCountsFromTheGameStart)
{
    WYNTweaks tweaks;
    tweaks.specialGameEnd = {WYNSpecialGameEnd::kTimeLimit, 120};
    HostFixture f({}, tweaks);
    // These 200 seconds exceed the limit of 120 but pass before the game begins, so they do not
    // count.
    f.host->ProcessCoreFR(200.0f);
    EXPECT_FALSE(f.host->tweaks.IsLimitReached());
    f.host->GameBegin();
    f.host->ProcessCoreFR(119.0f);
    EXPECT_FALSE(f.host->tweaks.IsLimitReached());
    // 119 + 1 gives exactly 120, which already counts as reached.
    f.host->ProcessCoreFR(1.0f);
    EXPECT_TRUE(f.host->tweaks.IsLimitReached());
    // A time-limit end re-enables the score board at the ball-out.
    f.host->tweaks.Process();
    f.node<ScoreBoard>("sb")->Enabled = false;
    f.host->tweaks.OnBalloutStarted();
    EXPECT_TRUE(f.node<ScoreBoard>("sb")->Enabled);
}

// Without a guide object the calls still do their part on the host: the start puts the clock back
// from 5 to 0 and sets the ball manager running, and asking for a page is harmless.
TEST(HostServices, TheTableGuideWithoutItsObjectOnlyResets)
{
    HostFixture f;
    f.host->ProcessCoreFR(5.0f);
    f.host->HowToPlayStart();
    EXPECT_EQ(f.host->GetTime(), 0.0f);
    EXPECT_TRUE(f.node<BallManager>("bm")->Run);
    f.host->HowToPlayPage(2);
    // The guide's end and every reset leave the display dark.
    DotMatrixDevice& display = f.host->scene->m_dotMatrixDevice;
    // The buffer holds one byte per dot. It is filled with a value other than 0, and then its
    // first and last bytes are checked, so clearing only a part would be noticed.
    std::memset(display.presentBuffer, 2, 128 * 32);
    f.host->HowToPlayFinish();
    EXPECT_EQ(display.presentBuffer[0], 0);
    EXPECT_EQ(display.presentBuffer[128 * 32 - 1], 0);
    std::memset(display.presentBuffer, 1, 128 * 32);
    f.host->Reset();
    EXPECT_EQ(display.presentBuffer[0], 0);
    EXPECT_EQ(display.presentBuffer[128 * 32 - 1], 0);
}

TEST(PlayTable, HudStepsMoveTheProfilesLayoutAndWrap)
{
    UserProfile& profile = userProfile;
    // The profile is shared with the other tests, so its layout is kept here and put back at the
    // end.
    const int saved = profile.tableHudLayout();
    profile.setTableHudLayout(TableHudLayout::defaultWord);
    PlayTable table(nullptr);
    // The X step changes the layout type and the Y step the display size, both in the same frame.
    controller.activeNode->layoutX = 1;
    controller.activeNode->layoutY = 2;
    table.process(1.0f / 60.0f, 1.0f);
    TableHudLayout layout;
    layout.set(static_cast<Qv::u16>(profile.tableHudLayout()));
    EXPECT_EQ(layout.layoutType, 1);
    EXPECT_EQ(layout.dmdSize, 0);
    controller.activeNode->layoutX = -1;
    controller.activeNode->layoutY = -1;
    // The steps are applied in each frame in which they are set, so two frames move by two: the
    // type goes from 1 to 0 and wraps to 4, and the size also wraps below 0 and ends at 2.
    table.process(1.0f / 60.0f, 1.0f);
    table.process(1.0f / 60.0f, 1.0f);
    layout.set(static_cast<Qv::u16>(profile.tableHudLayout()));
    EXPECT_EQ(layout.layoutType, 4);
    EXPECT_EQ(layout.dmdSize, 2);
    // Not during a countdown.
    table.countdown = 100;
    // The step of -1 is still set, so only the running countdown keeps the type at 4.
    table.process(1.0f / 60.0f, 1.0f);
    layout.set(static_cast<Qv::u16>(profile.tableHudLayout()));
    EXPECT_EQ(layout.layoutType, 4);
    controller.activeNode->layoutX = 0;
    controller.activeNode->layoutY = 0;
    profile.setTableHudLayout(saved);
}

TEST(HostServices, AnExtraBallPurchaseIsPolledUntilItFinishes)
{
    // Each probe bears the name of the signal it is connected to, so the log entry tells which way
    // the purchase ended.
    HostFixture f({"shoot = LogicProbe('shootAgain')", "bm.connect('shootAgain', shoot, 'void')",
                   "over = LogicProbe('prepareGameOver')", "bm.connect('prepareGameOver', over, 'void')"});
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    // Without the application's offer nothing is started.
    if (FRInterface::m_Instance) {
        EXPECT_EQ(FRInterface::m_Instance->GetComponentInterface<BuyInHandler>(), nullptr);
    }
    EXPECT_FALSE(f.host->BuyExtraBall());
    FRInterface::CreateInterface<WYNInterface>();
    BuyInHandler offer;
    FRInterface::m_Instance->RegisterComponentInterface(&offer);
    // A registered offer is not enough: while it is not enabled, the purchase is refused.
    EXPECT_FALSE(f.host->BuyExtraBall());
    offer.enabled = true;
    auto* bm = f.node<BallManager>("bm");
    for (bool bought : {true, false}) {
        zztest::clearRecordedCalls();
        log.clear();
        bm->BallsLeft = 0;
        EXPECT_TRUE(f.host->BuyExtraBall());
        // The offer has not finished yet, so this step leaves the purchase pending. In the second
        // pass finished is still true from the first, so the test counts on the start of a
        // purchase to clear it.
        f.host->Process(1.0f / 60.0f);
        EXPECT_TRUE(f.host->extraBallPurchasePending);
        offer.finished = true;
        offer.purchased = bought;
        f.host->Process(1.0f / 60.0f);
        EXPECT_FALSE(f.host->extraBallPurchasePending);
        // Two steps have run, but the purchase was started once; the steps only ask whether it is
        // done.
        EXPECT_EQ(calls({"BuyInHandler::"}), "BuyInHandler::StartPurchase");
        // Bought: one more ball to shoot; not bought: the game-over sequence.
        EXPECT_EQ(bm->BallsLeft, bought ? 1 : 0);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log.entries()[0].node, bought ? "shootAgain" : "prepareGameOver");
    }
    // The offer going away ends a pending purchase as not bought.
    EXPECT_TRUE(f.host->BuyExtraBall());
    // The pending purchase must not keep waiting for an answer that can no longer come. The next
    // step ends it through the same path as a refusal.
    FRInterface::m_Instance->UnregisterComponentInterface(&offer);
    log.clear();
    f.host->Process(1.0f / 60.0f);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.entries()[0].node, "prepareGameOver");
}

// The notice comes once the window is ready, and only while the profile
// allows the competitions' notices: with the switch off the table never
// steps the competitions (nor their notices).
TEST(PlayTable, SlowMotionShowsTheCause1NoticeOnceWhenTheWindowIsReadyAndTheProfileAllows)
{
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        userProfile.setCompetitionNotifyEnabled(allowed);
        HostFixture f;
        tabletest::FakePauseMenu menu;
        menu.notifyReady = false;
        f.host->GameBegin();
        // Slow motion is held for a single step. That is enough to invalidate the game, and the
        // notice then has to wait for the window.
        controller.activeNode->slowMotion = 1;
        f.host->Process(1.0f / 60.0f);
        controller.activeNode->slowMotion = 0;
        // Drops what the menu was told so far, so that the checks see only the waiting and the
        // showing.
        menu.calls.clear();
        for (int i = 0; i < 130; ++i)
            f.host->Process(1.0f / 60.0f);
        EXPECT_EQ(menu.callsOf("SetNotify"), "");
        menu.notifyReady = true;
        // 200 steps would show a repeated notice as a second entry; the expected text holds just
        // one.
        for (int i = 0; i < 200; ++i)
            f.host->Process(1.0f / 60.0f);
        // The two texts of the keys, one line each (no string table here:
        // the keys themselves).
        EXPECT_EQ(menu.callsOf("SetNotify"),
                  allowed ? "SetNotify CH_INVALIDATED_CAUSE_1_0\nCH_INVALIDATED_CAUSE_1_1" : "");
    }
    // The switch lives in the shared profile and the last pass left it off.
    userProfile.setCompetitionNotifyEnabled(true);
}

// The buy-in offer is told the start's offline record that the flow object
// keeps, at a new game and at a resumed one; without a flow object: false.
TEST(PlayTable, TheBuyInOfferIsToldTheFlowObjectsOfflineRecord)
{
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline);
        const bool record = offline;
        PlayTable table(nullptr);
        // The table gets a pointer to the record and not its value, so the record is declared
        // first and outlives both tables.
        table.offlineStart = &record;
        table.buyIn->enabled = true;
        zztest::clearRecordedCalls();
        table.gameBegin_(true);
        const std::string expected = std::string("BuyInHandler::OnGameStarted 0 ") + (offline ? "true" : "false");
        EXPECT_EQ(calls({"BuyInHandler::OnGameStarted"}), expected);
        std::vector<Qv::u8> bytes;
        zztest::ByteVectorOutputStream out(bytes);
        table.saveState(out);
        PlayTable resumed(nullptr);
        // Has to be set before loadState, since the offer is told during the load.
        resumed.offlineStart = &record;
        zztest::clearRecordedCalls();
        Qv::MemoryInputStream in(bytes.data(), static_cast<Qv::s32>(bytes.size()));
        ASSERT_TRUE(resumed.loadState(in, 44));
        EXPECT_EQ(calls({"BuyInHandler::OnGameStarted"}), expected);
    }
}

TEST(PlayTable, TheStoredGameResumesBehindTheCountdown)
{
    PlayTable table(nullptr);
    table.gameStarted = true;
    table.gameScore = 123456789012LL;
    table.ballsPerGame = 3;
    table.invalidationReason = 1;
    table.invalidationNoticePending = true;
    table.buyIn->enabled = true;
    table.m_pipMode = 1;
    // The play table's part follows the scene's own.
    std::vector<Qv::u8> sceneBytes;
    zztest::ByteVectorOutputStream sceneOut(sceneBytes);
    Table(nullptr).saveState(sceneOut);
    std::vector<Qv::u8> bytes;
    zztest::ByteVectorOutputStream out(bytes);
    table.saveState(out);
    ASSERT_EQ(bytes.size(), sceneBytes.size() + 19u);

    PlayTable resumed(nullptr);
    zztest::clearRecordedCalls();
    Qv::MemoryInputStream in(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    ASSERT_TRUE(resumed.loadState(in, 44));
    EXPECT_TRUE(resumed.gameStarted);
    EXPECT_EQ(resumed.gameScore, 123456789012LL);
    EXPECT_EQ(resumed.ballsPerGame, 3);
    EXPECT_EQ(resumed.invalidationReason, 1);
    EXPECT_TRUE(resumed.invalidationNoticePending);
    // The countdown is started by the load: the saved table had none running.
    EXPECT_EQ(resumed.countdown, 192);
    EXPECT_EQ(resumed.m_pipMode, 1);
    // No offline record was set on this table, so the offer is told false.
    EXPECT_EQ(calls({"BuyInHandler::OnGameStarted"}), "BuyInHandler::OnGameStarted 0 false");

    // A block cut in the scene's part or in the play table's restores
    // nothing of either.
    for (size_t size : {size_t(10), bytes.size() - 9}) {
        PlayTable cut(nullptr);
        Qv::MemoryInputStream shortIn(bytes.data(), static_cast<Qv::s32>(size));
        EXPECT_FALSE(cut.loadState(shortIn, 44)) << size;
        EXPECT_FALSE(cut.gameStarted) << size;
        EXPECT_EQ(cut.countdown, -1) << size;
        EXPECT_EQ(cut.m_pipMode, 0) << size;
    }
}

namespace {
// Stands in for the application's side and keeps a copy of each state with its button number, in
// the order received.
struct RecordingButtons : OSBInterface {
    std::vector<std::pair<int, OSBState>> states;
    void SetOSBComponentState(FREngine*, int component, const OSBState& state) override
    {
        states.push_back({component, state});
    }
};
} // namespace

TEST(HostServices, OnScreenButtonStatesReachTheApplication)
{
    HostFixture f;
    // No application interface is registered for the buttons yet. The host still keeps the state
    // itself.
    f.host->SetOSBState(2, true, false, 7, FRStr::Ref("launch"), FRStr::Ref("launch_off"));
    EXPECT_TRUE(f.host->osbStates[2].visible);
    EXPECT_EQ(f.host->osbStates[2].position, 7);
    FRInterface::CreateInterface<WYNInterface>();
    RecordingButtons buttons;
    FRInterface::m_Instance->RegisterComponentInterface(&buttons);
    f.host->SetOSBState(2, false, true, 3, FRStr::Ref("launch"), FRStr::Ref("launch_off"));
    // Button 9 is out of range and must not be passed on, which is why just one state is recorded.
    f.host->SetOSBState(9, true, true, 3, FRStr(), FRStr());
    // Unregistered before the local object goes, so the application interface is not left pointing
    // at it.
    FRInterface::m_Instance->UnregisterComponentInterface(&buttons);
    ASSERT_EQ(buttons.states.size(), 1u);
    EXPECT_EQ(buttons.states[0].first, 2);
    EXPECT_FALSE(buttons.states[0].second.visible);
    EXPECT_TRUE(buttons.states[0].second.enabled);
    EXPECT_EQ(std::string(buttons.states[0].second.disabledTexture.chars(),
                          size_t(buttons.states[0].second.disabledTexture.length())),
              "launch_off");
}

namespace {
// Writes its name to a shared log when told of an end, with a question mark added if the animation
// did not finish. The log is held by reference and has to outlive the mechanic.
struct RecordingMechanic : AnimFinishedNotificationTarget {
    RecordingMechanic(std::vector<std::string>& log, std::string name, bool wants = true)
        : m_Log(log), m_Name(std::move(name)), m_Wants(wants)
    {
    }
    bool NeedAnimNotification() override { return m_Wants; }
    void AnimFinished(bool finished) override { m_Log.push_back(m_Name + (finished ? "" : "?")); }

    std::vector<std::string>& m_Log;
    std::string m_Name;
    bool m_Wants;
};
} // namespace

TEST(HostServices, AnimationEndsReachTheMechanicsOfThatPlayerInPriorityOrder)
{
    HostFixture f;
    std::vector<std::string> log;
    AnimationPlayer players[2];
    AnimationPlayer* first = &players[0];
    AnimationPlayer* second = &players[1];
    RecordingMechanic a(log, "a"), b(log, "b"), c(log, "c"), quiet(log, "quiet", false), other(log, "other");
    // A lower number is called earlier, and equal numbers keep the order in which they were added:
    // b has 10, a and c both have 20, giving b, a, c.
    f.host->AddAnimFinishedNotification(*first, 20, a);
    f.host->AddAnimFinishedNotification(*second, 10, other);
    f.host->AddAnimFinishedNotification(*first, 10, b);
    f.host->AddAnimFinishedNotification(*first, 20, c);
    // With 0 it would come first, but it says it needs no notification and is left out.
    f.host->AddAnimFinishedNotification(*first, 0, quiet);
    // Only players on this list are reported in the step. The second player is not on it, so its
    // mechanic hears nothing.
    f.host->scene->m_finishedPlayers.add(first);
    f.host->ProcessCoreFR(1.0f / 60.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c"}));
}
