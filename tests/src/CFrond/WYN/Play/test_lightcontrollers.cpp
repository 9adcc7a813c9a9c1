// Light controllers on the test table: sharing of render-side controllers,
// the stored "ControllerState" and its restore, the end report of the
// processable variant, the all-lamps controller's resets and lamp test, and
// controllers missing what they need.
#include <gtest/gtest.h>

#include "CFrond/WYN/WYNLightController.h"
#include "lamptable.h"
#include "support/logcapture.h"

using zztest::LitTable;

namespace {

// "On": steady on. "Blink3": three phase changes of 0.1 s, then the end.
const std::vector<std::string> kPrograms = {
    "on = Flash('On')",         "on.count = 0",          "blink3 = Flash('Blink3')", "blink3.count = 3",
    "all4 = RunningLight_idx('All4')", "all4.count = 0",
    "l1 = LampListX4('L1')",    "l1.Lamp_00 = b",        "l1.Lamp_01 = c",
    "l2 = LampListX4('L2')",    "l2.Lamp_00 = b",        "l2.Lamp_01 = c",
};

// The extra lines go after kPrograms, so a test can name on, blink3, all4, l1 or l2 in its own
// lines without creating them first.
std::vector<std::string> withPrograms(std::vector<std::string> extra)
{
    std::vector<std::string> lines = kPrograms;
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

// PreSave computes ControllerState from the present situation, so the field is current only right
// after it. The tests below get 0 for a finished program that is not held, 1 for a held final
// state, 2 for a program still running and 3 when this controller was not the last to run the
// shared one.
Qv::s64 savedState(FRLightControllerBase* c)
{
    c->PreSave();
    return c->ControllerState;
}

} // namespace

// Two controllers get the same render-side controller when lamp and priority match, or when they
// name the same list object. Equal contents are not enough: l1 and l2 both hold b and c, yet c1
// and c2 stay apart.
TEST(LightControllers, SharingPerLampOrListObjectAndPriority)
{
    LitTable t(withPrograms({
        "s1 = SingleLightController('S1')", "s1.lamp = a", "s1.priority = 20", "s1.prg = on", "s1.autoOff = False",
        "s2 = SingleLightController('S2')", "s2.lamp = a", "s2.priority = 20", "s2.prg = on", "s2.autoOff = False",
        "s3 = SingleLightController('S3')", "s3.lamp = a", "s3.priority = 21", "s3.prg = on",
        "c1 = LightController('C1')", "c1.lamplist = l1", "c1.prg = all4",
        "c2 = LightController('C2')", "c2.lamplist = l2", "c2.prg = all4",
        "c3 = LightController('C3')", "c3.lamplist = l1", "c3.prg = blink3",
    }));
    ASSERT_TRUE(t.loaded);
    auto* s1 = t.as<FRLightControllerBase>("s1");
    auto* s2 = t.as<FRLightControllerBase>("s2");
    ASSERT_NE(s1->renderController, nullptr);
    EXPECT_EQ(s1->renderController, s2->renderController);
    EXPECT_NE(s1->renderController, t.as<FRLightControllerBase>("s3")->renderController);
    EXPECT_NE(t.as<FRLightControllerBase>("c1")->renderController, t.as<FRLightControllerBase>("c2")->renderController);
    EXPECT_EQ(t.as<FRLightControllerBase>("c1")->renderController, t.as<FRLightControllerBase>("c3")->renderController);
    // Six controllers end up on four shared ones: lamp a at priority 20 (s1, s2), lamp a at 21
    // (s3), list l1 (c1, c3) and list l2 (c2).
    EXPECT_EQ(t.all().ownedControllers.getCount(), 4);
    EXPECT_EQ(t.as<FRLightController>("c1")->renderLamps.getCount(), 2);

    EXPECT_EQ(savedState(s1), 3) << "nobody ran it yet";
    ASSERT_TRUE(t.call("s1", "activate"));
    t.host.lampFrame();
    EXPECT_EQ(t.powers(), "1000");
    // The all-lamps controller remembers who ran a shared controller last. That record decides
    // which of s1 and s2 may store the state, so a restore does not apply it twice.
    EXPECT_EQ(t.all().GetLastFx(s1->renderController), s1);
    EXPECT_EQ(savedState(s1), 1);
    EXPECT_EQ(savedState(s2), 3);
    ASSERT_TRUE(t.call("s2", "activate"));
    // Activating s2 takes the shared controller over, so s1 now stores 3 although the lamp it
    // names is still lit.
    EXPECT_EQ(savedState(s1), 3);
    EXPECT_EQ(savedState(s2), 1);
    // "off" on either switches the shared controller off.
    ASSERT_TRUE(t.call("s1", "off"));
    // GetState reads the shared controller, which is why s2 reports off after a call that went to
    // s1.
    EXPECT_EQ(s2->GetState(), 0);
    t.host.lampFrame();
    EXPECT_EQ(t.powers(), "0000") << "the dark floor shows again";
}

// Follows one blinking program on two controllers that differ in the hold rule: hi has priority 10
// and lets go at the end, lo keeps its final state. The stored values are then written back by
// hand to check what PostLoad makes of each.
TEST(LightControllers, StoredStateFollowsTheHoldRuleAndRestores)
{
    LitTable t(withPrograms({
        "hi = SingleLightController('Hi')", "hi.lamp = b", "hi.priority = 10", "hi.prg = blink3",
        "lo = SingleLightController('Lo')", "lo.lamp = c", "lo.prg = blink3",
    }));
    ASSERT_TRUE(t.loaded);
    auto* hi = t.as<FRLightControllerBase>("hi");
    auto* lo = t.as<FRLightControllerBase>("lo");
    EXPECT_TRUE(LampFxHold(false, 100));
    // With the first argument true the limit lies between 8 and 9: 8 still holds, 9 does not. With
    // false even 100 holds.
    EXPECT_TRUE(LampFxHold(true, 8));
    EXPECT_FALSE(LampFxHold(true, 9));

    ASSERT_TRUE(t.call("hi", "activate"));
    ASSERT_TRUE(t.call("lo", "activate"));
    t.host.lampFrame();
    EXPECT_EQ(t.powers(), "0110");
    // After one frame the three phase changes still lie ahead, so both store 2, the running state.
    EXPECT_EQ(savedState(hi), 2);
    EXPECT_EQ(savedState(lo), 2);
    t.host.lampFrames(40);
    // Three phase changes from on: off, on, off; the unheld one lets go.
    EXPECT_EQ(savedState(hi), 0);
    EXPECT_EQ(savedState(lo), 1);
    // The on state and the hold are separate: hi gave its lamp up when the program ended, which is
    // why it stores 0 while GetState still says 1.
    EXPECT_EQ(hi->GetState(), 1) << "still on, holding nothing";

    // Restores: 1 holds the final state without replaying, 2 restarts.
    lo->Onoff();
    // Setting the field and calling PostLoad stands for a load, without writing and reading a
    // whole table.
    lo->ControllerState = 1;
    lo->PostLoad();
    EXPECT_EQ(lo->GetState(), 1);
    // Progress belongs to the render controller, not to the program: hi and lo share blink3, so
    // IsFinished has to be told which controller is meant.
    EXPECT_TRUE(lo->prg->IsFinished(lo->renderController));
    hi->Onoff();
    hi->ControllerState = 2;
    hi->PostLoad();
    EXPECT_FALSE(hi->prg->IsFinished(hi->renderController));
    // 3 switches off only the controller that ran it last.
    hi->ControllerState = 3;
    hi->PostLoad();
    // hi was the last to run its controller, so a stored 3 switches it off. A controller that
    // somebody else had taken over would be left alone.
    EXPECT_EQ(hi->GetState(), 0);
    // Values outside 0..3 change nothing.
    for (Qv::s64 bad : {Qv::s64(4), Qv::s64(-1), (Qv::s64(1) << 32)}) {
        // The value 1 << 32 has 32 zero low bits. Narrowed to 32 bits before the range check it
        // would pass as a valid 0, so the check has to see the full width.
        lo->ControllerState = bad;
        lo->PostLoad();
        EXPECT_EQ(lo->GetState(), 1) << bad;
    }
}

// The same blink3 runs on two processable controllers. The one at priority 10 is not held and must
// report its end, the other holds its last phase and must stay silent. The second round shows that
// an activation arms the report again.
TEST(LightControllers, FxFinishedOnceForAnUnheldProgramNeverForAHeldOne)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    LitTable t(withPrograms({
        "p = LogicProbe('P')", "q = LogicProbe('Q')",
        "unheld = ProcessableLightControllerForBetterFXs('Unheld')", "unheld.lamplist = l1", "unheld.prg = blink3",
        "unheld.priority = 10", "unheld.connect('fxFinished', p, 'void')",
        "held = ProcessableLightControllerForBetterFXs('Held')", "held.lamplist = l2", "held.prg = blink3",
        "held.connect('fxFinished', q, 'void')",
    }));
    ASSERT_TRUE(t.loaded);
    auto* unheld = t.as<ProcessableLightControllerForBetterFXs>("unheld");
    for (int round = 0; round < 2; ++round) {
        log.clear();
        ASSERT_TRUE(t.call("unheld", "activate"));
        ASSERT_TRUE(t.call("held", "activate"));
        EXPECT_TRUE(unheld->processEnabled);
        t.host.lampFrames(60);
        // Both probes write to this log, so a single entry proves two things: P was told once, and
        // Q, on the held controller, heard nothing.
        ASSERT_EQ(log.entries().size(), 1u) << "round " << round;
        EXPECT_EQ(log.entries()[0].node, "P");
        EXPECT_FALSE(unheld->processEnabled);
        // Unlike the plain controller hi above, which stays on after its end, the processable one
        // also switches itself off and stops its processing.
        EXPECT_EQ(unheld->GetState(), 0);
    }
}

TEST(AllLightController, ResetAllAndTheLampTest)
{
    LitTable t(withPrograms({
        "s = SingleLightController('S')", "s.lamp = a", "s.priority = 20", "s.prg = on", "s.autoOff = False",
        "lc = LightController('LC')", "lc.lamplist = l1", "lc.prg = all4",
        "px = ProcessableLightControllerForBetterFXs('PX')", "px.lamplist = l2", "px.prg = all4", "px.priority = 8",
        "test = Flash('Test')", "test.count = 0",
    }));
    ASSERT_TRUE(t.loaded);
    for (const char* id : {"s", "lc", "px"})
        ASSERT_TRUE(t.call(id, "activate"));
    t.host.lampFrame();
    EXPECT_EQ(t.powers(), "1110");
    t.all().ResetAll();
    t.host.lampFrame();
    // Lamp a stays lit through s, while b and c go dark because ResetAll reached lc and px.
    EXPECT_EQ(t.powers(), "1000") << "single lamp controllers are not reset here";
    EXPECT_EQ(t.as<FRLightControllerBase>("px")->GetState(), 0);
    EXPECT_FALSE(t.as<ProcessableLightControllerForBetterFXs>("px")->processEnabled);

    // One lamp-test step: only the chosen position lights (s is off now).
    ASSERT_TRUE(t.call("s", "off"));
    t.all().ResetAll();
    t.all().InitAllCtrl2();
    auto* test = t.as<Flash>("test");
    test->idx = 2;
    // The order matters: ResetAll clears the other effects, InitAllCtrl2 prepares the common
    // controller, and then the program is applied to it. With idx 2, counted from 0, the third
    // lamp, c, lights: "0010".
    test->Apply(t.all().allController, true);
    t.host.lampFrames(2);
    EXPECT_EQ(t.powers(), "0010");
    EXPECT_EQ(t.power("f"), 0.0f);
    t.all().InitAllCtrl2();
    // A second call in a row must change nothing: the lamps are dark, and the controller stays on
    // at priority 1.
    t.all().InitAllCtrl2();
    t.host.lampFrame();
    EXPECT_EQ(t.powers(), "0000");
    EXPECT_EQ(t.all().allController->priority, 1);
    EXPECT_TRUE(t.all().allController->on);
}

TEST(LightControllers, MissingReferencesLeaveThemInert)
{
    // The capture has to exist before the table, because the messages are logged while the logic
    // loads.
    zztest::LogCapture capture(log_wyn);
    LitTable t(withPrograms({
        "n1 = SingleLightController('N1')", "n1.prg = on",
        "n2 = LightController('N2')", "n2.prg = on",
        "n3 = SingleLightController('N3')", "n3.lamp = a",
        "n4 = LightControllerBase('N4')", "n4.prg = on",
    }));
    ASSERT_TRUE(t.loaded);
    // Each message is expected once: n1 lacks its lamp, n2 its list, n3 its program, and n4 is of
    // the base type, which has no lamps to drive.
    EXPECT_EQ(capture.countContaining("\"lamp\" is not set"), 1);
    EXPECT_EQ(capture.countContaining("\"lamplist\" is not set"), 1);
    EXPECT_EQ(capture.countContaining("\"prg\" is not set"), 1);
    EXPECT_EQ(capture.countContaining("drives no lamps"), 1);
    for (const char* id : {"n1", "n2", "n3", "n4"}) {
        auto* c = t.as<FRLightControllerBase>(id);
        EXPECT_EQ(c->renderController, nullptr) << id;
        EXPECT_TRUE(t.call(id, "activate"));
        EXPECT_TRUE(t.call(id, "off"));
        c->Reset();
        c->ControllerState = 2;
        c->PostLoad();
        // PreSave replaces the 2 set by hand with 3, since without a render controller nothing can
        // have run.
        EXPECT_EQ(savedState(c), 3);
    }
    t.host.lampFrame();
    EXPECT_EQ(t.powers(), "0000");
}
