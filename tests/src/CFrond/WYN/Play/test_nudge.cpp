// Nudge and tilt on the table host: pushes, counting, warnings, the tilt and
// what it switches off, the decay, the temporary disable, full resets and a
// restored tilted state; the player's hard-nudge key through the desktop
// input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/Tiltable.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNLight.h"
#include "CFrond/WYN/light.h"
#include "support/input/scriptedinput.h"
#include "support/logic/logicengine.h"
#include "support/table/hosttable.h"

// A tiltable element that only keeps its state.
class TiltProbe : public FRTarget, public Tiltable {
    FR_NODE(TiltProbe, FRTarget);

public:
    // The two overrides just record the last call. The flag starts true, so a false in a test
    // proves that TiltDisable was called.
    void TiltEnable() override { enabled = true; }
    void TiltDisable() override { enabled = false; }
    bool enabled = true;
};

FR_NODE_BEGIN(TiltProbe, "TiltProbe")
    FR_INTERFACE(Tiltable);
FR_NODE_END()

namespace {

constexpr float kStep = 0.1f;

// A running game with two balls on the playfield, one beyond "BalloutAt";
// the manager's and the boxes' signals reach probes named after them.
struct TiltTable {
    // Members are destroyed in reverse order, so the folder with the logic file outlives the host
    // that was made from it.
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    NudgeManager* nm = nullptr;

    explicit TiltTable(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> lines = {
            "bm = BallManager('BallManager')", "sb = ScoreBoard('ScoreBoard')", "la = LauncherBase('Launcher')",
            "sv = BallSaver('Saver')", "nm = NudgeManager('Nudge')", "e1 = TiltProbe('E1')",
            "b1 = TiltBox('Box1')", "b2 = TiltBox('Box2')", "e2 = TiltProbe('E2')",
            "pw = LogicProbe('warn')", "nm.connect('tiltWarn', pw, 'int')", "pr = LogicProbe('reached')",
            "nm.connect('tiltReached', pr, 'void')", "ps = LogicProbe('reseted')", "nm.connect('reseted', ps, 'void')",
            "pn = LogicProbe('nudge')", "nm.connect('Nudge', pn, 'float')", "a1 = LogicProbe('box1')",
            "b1.connect('tiltActivated', a1, 'void')", "r1 = LogicProbe('box1reset')",
            "b1.connect('tiltReseted', r1, 'void')", "a2 = LogicProbe('box2')",
            "b2.connect('tiltActivated', a2, 'void')"};
        // Lines from a test come last, so they can use nm and the other nodes and can override
        // their settings, as "nm.tiltLimit = 0" does.
        lines.insert(lines.end(), extra.begin(), extra.end());
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        host = zztest::makeHost(folder);
        nm = node<NudgeManager>("nm");
        // The first frame starts the game.
        host->Process(kStep);
        // Mask 3 has two bits set, so two balls are in play. With BalloutAt 1 that is one more
        // than needed to go on, which a nudge requires in order to count.
        host->inPlayBallMask = 3;
        launcher().launchReq = 0;
        host->ballManager->BalloutAt = 1;
        // The game's start leaves the elements off until a ball is in play.
        nm->FullReset();
        // The reset just above may leave a push and signals behind. Both are dropped, so a test
        // sees only what it causes itself.
        zztest::takeNudge(*host);
        log.clear();
    }
    // Shutdown runs in the destructor's body, while the log and its scope still exist for signals
    // sent on the way out.
    ~TiltTable() { host->Shutdown(); }

    // The cast is unchecked: the caller must ask for the type, or a base of it, that the logic
    // line created under this ID.
    template<class T>
    T* node(const char* shortID)
    {
        return static_cast<T*>(host->FindObjectByShortID(Qv::PureString(shortID)));
    }
    LauncherBase& launcher() { return *node<LauncherBase>("la"); }
    bool element(const char* id) { return node<TiltProbe>(id)->enabled; }
    int lampPriority() { return host->GetAllLightController().Check()->priority; }
    // Calls a slot by its name through the type's slot table. It returns void because ASSERT_GE
    // needs that, and the assertion has to come before the cast, which would turn a negative index
    // into a huge one.
    void slot(const char* id, const char* name)
    {
        FRTarget* target = host->FindObjectByShortID(Qv::PureString(id));
        const int index = target->FindSlot(Qv::PureString(name));
        ASSERT_GE(index, 0) << name;
        Qv::s64 unused = 0;
        target->GetSlot(static_cast<unsigned>(index)).m_Handler._Call(target, &unused);
    }
    // The adapter latched (x, y) of the strength and the host calls Nudge:
    // the push the scene got ("" for none).
    std::string nudge(float x, float y, float strength)
    {
        // The values are written before Nudge reads them, and takeNudge then removes the push, so
        // a blocked nudge gives "" instead of the previous result.
        FRControllerAxis& axis = host->controller->nudgeAxis;
        axis.valueX = x;
        axis.valueY = y;
        axis.strength = strength;
        nm->Nudge();
        return zztest::takeNudge(*host);
    }
    std::string strong() { return nudge(30.0f, 0.0f, 0.9f); }
    void seconds(float s)
    {
        // Adding 0.5 rounds to the nearest step count. Without it, 6.9 s divided by 0.1 could come
        // out just under 69 and lose a step.
        for (int i = 0; i < static_cast<int>(s / kStep + 0.5f); ++i)
            host->Process(kStep);
    }
    // The probes that heard something since the last call, with the values.
    std::string heard()
    {
        const std::string out = log.byNode();
        log.clear();
        return out;
    }
};

TEST(NudgeAndTilt, ThreeStrongNudgesWarnTwiceThenTiltTheTable)
{
    TiltTable t;
    BallSaverBase& saver = *t.node<BallSaverBase>("sv");
    // The saver is given 30 s, far more than the 6 s up to the third nudge, so finding it off
    // there shows the tilt's work and not its own end.
    saver.SaveBall(30.0f);
    ASSERT_TRUE(saver.BallSaverIsOn());

    // The push is (x / 100, -(y / 60)).
    EXPECT_EQ(t.nudge(30.0f, 12.0f, 0.9f), "0.3 -0.2");
    // The warning carries the new count and comes before the nudge signal, which carries the
    // strength.
    EXPECT_EQ(t.heard(), "warn(1), nudge(0.9)");
    t.seconds(3.0f);
    t.strong();
    // Three seconds are shorter than the wait after which the count drops, so the second nudge
    // raises it from 1 to 2.
    EXPECT_EQ(t.heard(), "warn(2), nudge(0.9)");
    EXPECT_TRUE(t.element("e1"));
    EXPECT_FALSE(t.host->controller->tilted);
    t.seconds(3.0f);
    // A y of 0 is negated like any other value, and the floating-point result prints as "-0".
    EXPECT_EQ(t.strong(), "0.3 -0");
    // With the default limit the third counted nudge tilts: "reached" takes the place of a third
    // warning, and both boxes fire before the nudge signal.
    EXPECT_EQ(t.heard(), "reached, box1, box2, nudge(0.9)");
    EXPECT_TRUE(t.nm->ControllerTiltActivated);
    EXPECT_FALSE(t.element("e1"));
    EXPECT_FALSE(t.element("e2"));
    EXPECT_FALSE(saver.BallSaverIsOn());
    // BalloutAt falls from 1 to 0.
    EXPECT_EQ(t.host->ballManager->BalloutAt, 0);
    EXPECT_FALSE(t.host->scoreBoard->Enabled);
    EXPECT_TRUE(t.host->controller->tilted);
    EXPECT_EQ(t.lampPriority(), 10000);

    // Tilted: no decay; a further counted nudge warns past the limit
    // without a second tilt, and pushes still go through.
    t.seconds(15.0f);
    // Fifteen seconds would cover two decay waits on an untilted table, so a count still at 3
    // shows that the tilt stopped the decay.
    EXPECT_EQ(t.nm->Tilt, 3);
    EXPECT_EQ(t.strong(), "0.3 -0");
    EXPECT_EQ(t.heard(), "warn(4), nudge(0.9)");
}

TEST(NudgeAndTilt, WhatPushesAndWhatCounts)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;    // more logic lines
        // A plain function pointer is enough, as the lambdas below capture nothing. Null means the
        // fixture's normal state is used.
        void (*prepare)(TiltTable&);
        float strength;
        bool pushed;
        const char* heard;                 // after three such nudges
        Qv::s64 tilt;
    };
    // Pushing, signalling and counting are separate. Strength must exceed 0.8 to signal or count.
    // A launch, too few balls, god mode or switched-off counting stop the count but leave push and
    // signal. Limits of 0 and -1 still count and warn up to 3. With limit 2 the second nudge tilts
    // and the third warns with 3.
    const Case cases[] = {
        {"strength exactly 0.8: a push only", {}, nullptr, 0.8f, true, "", 0},
        {"a launch sequence runs", {}, [](TiltTable& t) { t.launcher().LaunchSequenceInitiated = 1; }, 0.9f, true,
         "nudge(0.9), nudge(0.9), nudge(0.9)", 0},
        {"no ball beyond BalloutAt", {}, [](TiltTable& t) { t.host->inPlayBallMask = 1; }, 0.9f, true,
         "nudge(0.9), nudge(0.9), nudge(0.9)", 0},
        {"counting switched off", {}, [](TiltTable& t) { t.slot("nm", "disableTiltCounting"); }, 0.9f, true,
         "nudge(0.9), nudge(0.9), nudge(0.9)", 0},
        {"god mode", {}, [](TiltTable& t) { t.host->godMode = true; }, 0.9f, true,
         "nudge(0.9), nudge(0.9), nudge(0.9)", 0},
        {"nudging switched off", {}, [](TiltTable& t) { t.slot("nm", "disableNudge"); }, 0.9f, false, "", 0},
        {"no game", {}, [](TiltTable& t) { t.host->ballManager->Run = false; }, 0.9f, false, "", 0},
        {"a limit of 0 never tilts", {"nm.tiltLimit = 0"}, nullptr, 0.9f, true,
         "warn(1), nudge(0.9), warn(2), nudge(0.9), warn(3), nudge(0.9)", 3},
        {"a limit of -1 never tilts", {"nm.tiltLimit = -1"}, nullptr, 0.9f, true,
         "warn(1), nudge(0.9), warn(2), nudge(0.9), warn(3), nudge(0.9)", 3},
        {"a limit of 2", {"nm.tiltLimit = 2"}, nullptr, 0.9f, true,
         "warn(1), nudge(0.9), reached, box1, box2, nudge(0.9), warn(3), nudge(0.9)", 3},
    };
    for (const Case& c : cases) {
        // A fresh table per case keeps a count, a tilt or a disabled slot from reaching the next
        // one.
        TiltTable t(c.lines);
        if (c.prepare)
            c.prepare(t);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(t.nudge(-50.0f, 0.0f, c.strength), c.pushed ? "-0.5 -0" : "") << c.what;
        EXPECT_EQ(t.heard(), c.heard) << c.what;
        EXPECT_EQ(t.nm->Tilt, c.tilt) << c.what;
        // The expected tilt is read from the heard text: a case tilts exactly when "reached"
        // occurs in it.
        EXPECT_EQ(t.host->controller->tilted, std::string(c.heard).find("reached") != std::string::npos) << c.what;
    }
}

// Each wait lowers the count by one, and a counted nudge starts the wait anew. The checks place
// its length between 6.9 and 7.1 s.
TEST(NudgeAndTilt, TheCountDropsByOneForEachTimeoutWithoutACountedNudge)
{
    TiltTable t;
    t.strong();
    t.seconds(4.0f);
    t.strong();
    EXPECT_EQ(t.nm->Tilt, 2);
    // The second nudge restarted the wait: 6.9 s later still 2.
    t.seconds(6.9f);
    EXPECT_EQ(t.nm->Tilt, 2);
    t.seconds(0.2f);
    EXPECT_EQ(t.nm->Tilt, 1);
    t.seconds(6.8f);
    // The first drop started a second wait: 6.8 s later the count is still 1, and the next quarter
    // of a second brings it to 0.
    EXPECT_EQ(t.nm->Tilt, 1);
    t.seconds(0.25f);
    EXPECT_EQ(t.nm->Tilt, 0);
    t.seconds(10.0f);
    // Further waiting must not take the count below 0.
    EXPECT_EQ(t.nm->Tilt, 0);

    // The slot clears the count and its timer; the limit comes by slot too.
    t.strong();
    t.slot("nm", "resetTiltCounter");
    EXPECT_EQ(t.nm->Tilt, 0);
    // The timer has to stop along with the count, or a leftover wait could end early for the next
    // nudge.
    EXPECT_FALSE(t.nm->GetTiltTimer()->GetProcessEnabledRef());
    FRTarget& manager = *t.nm;
    const int limitSlot = manager.FindSlot(Qv::PureString("setTiltLimit"));
    Qv::s64 limit = 5;
    // The argument of a slot is passed as a pointer to its value, here a 64-bit integer matching
    // tiltLimit.
    manager.GetSlot(static_cast<unsigned>(limitSlot)).m_Handler._Call(&manager, &limit);
    EXPECT_EQ(t.nm->tiltLimit, 5);
    EXPECT_EQ(t.nm->GetTiltTimer()->GetName().View(), Qv::PureString("Nudge._TiltTimer"));
    EXPECT_EQ(t.nm->GetTemporaryDisableTimer()->GetName().View(), Qv::PureString("Nudge._TemporaryDisableTimer"));
}

TEST(NudgeAndTilt, TemporaryDisableBlocksPushesUntilTheStepAfterItsAlarm)
{
    TiltTable t;
    t.slot("nm", "TemporaryDisable");
    std::string pushes;
    // Steps of 0.3 s against 1 s: running at 0.3, 0.6 and 0.9, its alarm at
    // 1.2 (still marked after that step), free at 1.5.
    for (int i = 0; i < 5; ++i) {
        t.host->Process(0.3f);
        // The attempt comes after the step, so each character shows what the table allows at the
        // end of that step.
        pushes += t.nudge(20.0f, 0.0f, 0.9f).empty() ? "-" : "P";
    }
    EXPECT_EQ(pushes, "----P");
    // Blocked nudges are not counted either; the free one is.
    EXPECT_EQ(t.nm->Tilt, 1);
}

TEST(NudgeAndTilt, SilentTiltAndFullResets)
{
    {
        TiltTable t;
        // The count is set by hand because TiltActivated is called directly here, without the
        // nudges that would have raised it.
        t.nm->Tilt = t.nm->tiltLimit;
        t.nm->TiltActivated(true);
        // Passing true keeps "reached" silent, while the boxes, the elements and the controller
        // react as in a normal tilt.
        EXPECT_EQ(t.heard(), "box1, box2");
        EXPECT_TRUE(t.host->controller->tilted);
        EXPECT_FALSE(t.element("e2"));
        t.nm->FullReset();
        // The probe on tiltReseted is connected to box1 alone, so the missing box2 says nothing
        // about that box.
        EXPECT_EQ(t.heard(), "box1reset, reseted");
        EXPECT_EQ(t.nm->Tilt, 0);
        EXPECT_FALSE(t.nm->ControllerTiltActivated);
        EXPECT_FALSE(t.host->controller->tilted);
        EXPECT_TRUE(t.host->scoreBoard->Enabled);
        EXPECT_TRUE(t.element("e1"));
        EXPECT_TRUE(t.element("e2"));
        EXPECT_EQ(t.lampPriority(), 1);
    }
    {
        // Untilted: no tilt reset, the elements enabled all the same.
        TiltTable t;
        // One element is switched off by hand, because without a tilt they would be enabled anyway
        // and the reset's effect could not be seen.
        t.node<TiltProbe>("e1")->TiltDisable();
        t.strong();
        t.heard();
        t.nm->FullReset();
        // No "box1reset" this time: the boxes are reset only if there was a tilt.
        EXPECT_EQ(t.heard(), "reseted");
        EXPECT_TRUE(t.element("e1"));
        EXPECT_EQ(t.nm->Tilt, 0);
    }
}

TEST(NudgeAndTilt, ARestoredTiltKeepsTheLampsDarkAndTheElementsDisabled)
{
    TiltTable t;
    for (int i = 0; i < 3; ++i)
        t.strong();
    ASSERT_TRUE(t.host->controller->tilted);
    RCOReference<DataBuffer> buffer(new DataBuffer(1 << 16));
    {
        // The inner block ends the writer before a reader is opened on the same buffer.
        DataBufferIOHandler out(buffer);
        ASSERT_TRUE(t.host->Save(out));
    }
    // The tilt is cleared between saving and loading, so the checks below can pass only if the
    // load brings it back.
    t.nm->FullReset();
    ASSERT_EQ(t.lampPriority(), 1);
    {
        DataBufferIOHandler in(buffer);
        ASSERT_TRUE(t.host->Load(in, false));
    }
    EXPECT_EQ(t.nm->Tilt, 3);
    EXPECT_TRUE(t.host->controller->tilted);
    EXPECT_FALSE(t.element("e1"));
    EXPECT_FALSE(t.element("e2"));
    // The lamps' priority has to follow the restored tilt, or the table would come back tilted but
    // lit.
    EXPECT_EQ(t.lampPriority(), 10000);
}

TEST(NudgeAndTilt, ThreeHardNudgeKeyPressesTiltAndSilenceTheFlippers)
{
    // Declared before the table, the input is destroyed after it and so outlasts the host that
    // reads it.
    zztest::ScriptedInput input;
    TiltTable t({"ci = FRControllerInterface('Controls')", "limit = FloatNumber('ArmLimit')", "limit.Number = 0.5",
                 "ci.pressureLimit = limit", "pl = LogicProbe('left')", "ci.connect('leftJustPressed', pl, 'void')"});
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Input is stepped before the table, so a key change is seen in the same frame.
            input.step(1.0f / 60.0f);
            t.host->Process(1.0f / 60.0f);
        }
    };
    auto flip = [&] {
        input.keyDown(SDLK_f);
        frames(2);
        input.keyUp(SDLK_f);
        frames(2);
    };
    // Until its processing is enabled, the interface does not watch the buttons and sends no
    // flipper signal.
    t.slot("ci", "enableProcess");
    frames(2);
    flip();
    // This check before the tilt gives the silence at the end its meaning: the same key press did
    // reach the probe.
    EXPECT_EQ(t.heard(), "left");
    for (int press = 0; press < 3; ++press) {
        input.keyDown(SDLK_d, true);
        // Ten frames down and ten up make a third of a second per press, so the three fall within
        // one second and no count is lost to decay.
        frames(10);
        input.keyUp(SDLK_d);
        frames(10);
    }
    // The key gives strength 1, above the 0.8 needed, so the presses run through the same steps as
    // the strong nudges: two warnings, then the tilt.
    EXPECT_EQ(t.heard(), "warn(1), nudge(1), warn(2), nudge(1), reached, box1, box2, nudge(1)");
    EXPECT_TRUE(t.host->controller->tilted);
    flip();
    EXPECT_EQ(t.heard(), "");
}

} // namespace
