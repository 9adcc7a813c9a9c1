// Mechanics controllers of game modes on a toy of 16 states (clips of 0.2 s
// on the test table): queued requests and arrivals, the stack, pauses of the
// game mode with the toy's rest state, rewinds with blends, status answers,
// the second front, and the rules of a mode that does not run.
#include <gtest/gtest.h>

#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/MechanicsController.h"
#include "CFrond/WYN/animation_player.h"
#include "support/logic/logichost.h"
#include "toytest.h"

namespace {

using toytest::ToyTable;

// The toy "t" (16 states, blendTime 0.5), the game mode "A" (priority 1)
// with the controller "c" and "B" (priority 2) with "cb", both on the toy;
// "ci" is a second front of "c". Probes on what the controllers and the
// toy report.
std::vector<std::string> controllerLogic(const std::vector<std::string>& extra = {})
{
    std::vector<std::string> lines = toytest::toyLines("MechanicsX16", 16);
    lines.push_back("t.blendTime = 0.5");
    lines.push_back("A = ResourceOwner('ModeA')");
    lines.push_back("A.priority = 1");
    lines.push_back("B = ResourceOwner('ModeB')");
    lines.push_back("B.priority = 2");
    lines.push_back("c = MechanicsControllerX16('Controller')");
    lines.push_back("c.Resource = t");
    lines.push_back("c.Owner = A");
    lines.push_back("cb = MechanicsController('ControllerB')");
    lines.push_back("cb.Resource = t");
    lines.push_back("cb.Owner = B");
    lines.push_back("ci = MechanicsControllerInterface('Front')");
    lines.push_back("ci.controller = c");
    toytest::addProbe(lines, "t", "enteringState", "int");
    for (const char* node : {"c", "cb"}) {
        toytest::addProbe(lines, node, "stateReached", "int");
        toytest::addProbe(lines, node, "stateReady", "int");
    }
    for (const char* signal : {"stateReached_2", "stateReached_5"})
        toytest::addProbe(lines, "c", signal, "void");
    for (const char* node : {"c", "ci"}) {
        toytest::addProbe(lines, node, "reportedState", "int");
        toytest::addProbe(lines, node, "clipTime", "float");
        toytest::addProbe(lines, node, "isPlaying", "void");
        toytest::addProbe(lines, node, "isStopped", "void");
    }
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

struct ControllerTable : ToyTable {
    explicit ControllerTable(const std::vector<std::string>& extra = {})
        : ToyTable(controllerLogic(extra), toytest::stateClips(16))
    {
        EXPECT_TRUE(loaded);
        controller = static_cast<MechanicsController*>(host.node("c"));
        EXPECT_TRUE(call("A", "activate"));
    }
    std::string settled()
    {
        EXPECT_TRUE(settle());
        return heard();
    }
    AnimationPlayer& player() { return *toy().GetPlayer(); }
    MechanicsController* controller = nullptr;
};

TEST(ElementsMechanicsController, ARequestWhileTheToyMovesWaitsForItsArrival)
{
    ControllerTable t;
    EXPECT_TRUE(t.callInt("c", "enterState", 2));
    t.host.step(2);
    EXPECT_TRUE(t.callInt("c", "enterState", 3));
    EXPECT_TRUE(t.callInt("c", "enterState", 5));
    EXPECT_EQ(t.controller->Next, 5);
    EXPECT_EQ(t.settled(), "t.enteringState(2), c.stateReached(2), c.stateReady(2), c.stateReached_2(), "
                           "t.enteringState(5), c.stateReached(5), c.stateReady(5), c.stateReached_5()");
    EXPECT_EQ(t.controller->Next, MechanicsController::kNone);
    // Where it stands: ready at once, nothing moves.
    EXPECT_TRUE(t.call("c", "enterState_5"));
    EXPECT_EQ(t.heard(), "c.stateReady(5)");
    EXPECT_FALSE(t.controller->IsProcessActive());
    // The state the moving toy heads for only clears the queue.
    EXPECT_TRUE(t.callInt("c", "enterState", 7));
    EXPECT_TRUE(t.callInt("c", "enterState", 9));
    EXPECT_TRUE(t.callInt("c", "enterState", 7));
    EXPECT_EQ(t.controller->Next, MechanicsController::kNone);
    EXPECT_EQ(t.settled(), "t.enteringState(7), c.stateReached(7), c.stateReady(7)");
}

TEST(ElementsMechanicsController, TheStackKeepsTheTenNewestStates)
{
    ControllerTable t;
    for (int s = 0; s <= 10; ++s) {
        EXPECT_TRUE(t.callInt("c", "gotoState", s));
        EXPECT_TRUE(t.call("c", "pushState"));
    }
    ASSERT_EQ(t.controller->Stack.getCount(), 10);
    EXPECT_EQ(t.controller->Stack[0], 1);
    EXPECT_EQ(t.controller->Stack[9], 10);
    EXPECT_TRUE(t.callInt("c", "gotoState", 0));
    t.heard();
    EXPECT_TRUE(t.call("c", "popState"));
    EXPECT_EQ(t.controller->Stack.getCount(), 9);
    EXPECT_EQ(t.settled(), "t.enteringState(10), c.stateReached(10), c.stateReady(10)");
    // The stack goes with stored states from version 11 on.
    EXPECT_EQ(t.controller->GetSerializableProprtyNum(11), t.controller->GetSerializableProprtyNum(10) + 1);
    t.host.Reset();
    EXPECT_EQ(t.controller->Stack.getCount(), 0);
    EXPECT_TRUE(t.call("c", "popState"));
    EXPECT_EQ(t.heard(), "");
}

TEST(ElementsMechanicsController, APausedModeGetsTheQueuedStateWhenItContinues)
{
    ControllerTable t;
    EXPECT_TRUE(t.callInt("c", "enterState", 4));
    t.host.step(2);
    EXPECT_TRUE(t.callInt("c", "enterState", 6));
    // B takes the toy: A pauses; B watches the toy arrive.
    EXPECT_TRUE(t.call("B", "activate"));
    EXPECT_EQ(t.controller->Paused_State, 6);
    EXPECT_EQ(t.controller->Next, MechanicsController::kNone);
    EXPECT_EQ(t.settled(), "t.enteringState(4), cb.stateReached(4), cb.stateReady(4)");
    // Requests of the paused mode are ignored.
    EXPECT_TRUE(t.callInt("c", "enterState", 9));
    EXPECT_EQ(t.heard(), "");
    EXPECT_TRUE(t.call("B", "deactivate"));
    EXPECT_EQ(t.controller->Paused_State, MechanicsController::kNone);
    EXPECT_EQ(t.settled(), "t.enteringState(6), c.stateReached(6), c.stateReady(6)");
}

TEST(ElementsMechanicsController, APausedModeParksTheToyAndBringsItBack)
{
    ControllerTable t({"c.pausedState = 0"});
    EXPECT_TRUE(t.callInt("c", "enterState", 3));
    EXPECT_EQ(t.settled(), "t.enteringState(3), c.stateReached(3), c.stateReady(3)");
    // B gets the toy moving to the rest state and watches it arrive.
    EXPECT_TRUE(t.call("B", "activate"));
    EXPECT_EQ(t.settled(), "t.enteringState(0), cb.stateReached(0), cb.stateReady(0)");
    EXPECT_EQ(t.toy().GetState(), 0);
    EXPECT_TRUE(t.call("B", "deactivate"));
    EXPECT_EQ(t.settled(), "t.enteringState(3), c.stateReached(3), c.stateReady(3)");
    // Without pauseAutoCountinue the state stays for the logic.
    t.controller->pauseAutoCountinue = false;
    EXPECT_TRUE(t.call("B", "activate"));
    EXPECT_TRUE(t.settle());
    EXPECT_TRUE(t.call("B", "deactivate"));
    EXPECT_EQ(t.settled(), "t.enteringState(0), cb.stateReached(0), cb.stateReady(0)");
    EXPECT_EQ(t.controller->Paused_State, 3);
}

TEST(ElementsMechanicsController, StatusAnswers)
{
    ControllerTable t;
    EXPECT_TRUE(t.call("c", "getAnimationStatus"));
    EXPECT_TRUE(t.call("c", "reportState"));
    EXPECT_EQ(t.heard(), "c.isStopped(), c.reportedState(0)");
    // A request queued while nothing moves still counts as playing.
    ASSERT_TRUE(zztest::setLogicProperty(t.controller, "Next", "5"));
    EXPECT_TRUE(t.call("c", "getAnimationStatus"));
    EXPECT_EQ(t.heard(), "c.isPlaying()");
    EXPECT_TRUE(t.callInt("c", "gotoState", 2));
    EXPECT_TRUE(t.call("c", "getAnimationStatus"));
    EXPECT_EQ(t.heard(), "c.isStopped()");
    // The seconds into the clip playing; none after a seek.
    EXPECT_TRUE(t.callInt("c", "rewind", 2));
    t.host.step(3);
    EXPECT_TRUE(t.call("c", "getClipTime"));
    EXPECT_TRUE(t.call("c", "getAnimationStatus"));
    EXPECT_EQ(t.heard(), "t.enteringState(2), c.clipTime(0.05), c.isPlaying()");
    t.toy().SeekPercent(0.5f);
    EXPECT_TRUE(t.call("c", "getClipTime"));
    EXPECT_EQ(t.heard(), "c.clipTime(0)");
    // The second front answers with its own signals and forwards requests.
    EXPECT_TRUE(t.callInt("ci", "gotoState", 4));
    EXPECT_TRUE(t.call("ci", "reportState"));
    EXPECT_TRUE(t.call("ci", "getAnimationStatus"));
    EXPECT_TRUE(t.callInt("ci", "enterState", 6));
    EXPECT_TRUE(t.call("ci", "getAnimationStatus"));
    EXPECT_TRUE(t.call("ci", "getClipTime"));
    EXPECT_EQ(t.heard(), "ci.reportedState(4), ci.isStopped(), t.enteringState(6), ci.isPlaying(), ci.clipTime(0)");
}

TEST(ElementsMechanicsController, RewindsReplayTheClipBlendedAsAsked)
{
    ControllerTable t({"cf = ArrayFLOAT8('Blends')", "cf.Item1 = 0.25", "c.customBlend = cf", "c.speed = 2.0"});
    EXPECT_TRUE(t.callInt("c", "gotoState", 1));
    // Standing in the state already: played again.
    EXPECT_TRUE(t.call("c", "rewind_1"));
    EXPECT_TRUE(t.player().playing);
    EXPECT_EQ(t.player().blendSpeed, 0.0f);
    EXPECT_EQ(t.player().rate, 2.0f);
    EXPECT_EQ(t.settled(), "t.enteringState(1), c.stateReached(1), c.stateReady(1)");
    struct Case {
        long long state;
        float blendSpeed;
    };
    // The array's item, else (an empty item, none) the toy's blendTime.
    for (const Case c : {Case{1, 4.0f}, Case{3, 2.0f}, Case{12, 2.0f}}) {
        SCOPED_TRACE(c.state);
        EXPECT_TRUE(t.callInt("c", "rewind_withBlend", c.state));
        EXPECT_EQ(t.toy().GetState(), c.state);
        EXPECT_FLOAT_EQ(t.player().blendSpeed, c.blendSpeed);
    }
}

TEST(ElementsMechanicsController, AModeThatDoesNotRunMovesNothingButKeepsItsSpeed)
{
    ControllerTable t;
    EXPECT_TRUE(t.call("A", "deactivate"));
    EXPECT_TRUE(t.callInt("c", "enterState", 3));
    EXPECT_TRUE(t.callInt("c", "rewind", 3));
    EXPECT_TRUE(t.callInt("c", "rewind_withBlend", 3));
    EXPECT_TRUE(t.callInt("c", "gotoState", 3));
    EXPECT_TRUE(zztest::callFloat(t.host, "c", "setSpeed", 3.0f));
    EXPECT_EQ(t.heard(), "");
    EXPECT_EQ(t.toy().GetState(), 0);
    EXPECT_EQ(t.toy().Speed, 1.0f);
    EXPECT_EQ(t.controller->speed, 3.0f);
    EXPECT_TRUE(t.call("A", "activate"));
    EXPECT_TRUE(t.callInt("c", "enterState", 3));
    EXPECT_EQ(t.toy().Speed, 3.0f);
    // A reset brings back the speed of the file.
    t.host.Reset();
    EXPECT_EQ(t.controller->speed, 1.0f);
}

TEST(ElementsMechanicsController, AControllerThatTakesAMovingToyReportsItsArrival)
{
    for (bool detect : {true, false}) {
        SCOPED_TRACE(detect);
        ControllerTable t({detect ? "cb.allocateTimeAnimDetection = True" : "cb.allocateTimeAnimDetection = False"});
        EXPECT_TRUE(t.callInt("c", "enterState", 2));
        EXPECT_TRUE(t.call("A", "deactivate"));
        EXPECT_TRUE(t.call("B", "activate"));
        EXPECT_EQ(t.settled(), detect ? "t.enteringState(2), cb.stateReached(2), cb.stateReady(2)"
                                      : "t.enteringState(2)");
    }
}

TEST(ElementsMechanicsController, WithoutItsToyItDoesNothing)
{
    ToyTable t({"M = ResourceOwner('Mode')", "c = MechanicsController('Lonely')", "c.Owner = M",
                "ci = MechanicsControllerInterface('Front')", "p = LogicProbe('isStopped')",
                "c.connect('isStopped', p, 'void')"},
               toytest::stateClips(1));
    ASSERT_TRUE(t.loaded);
    EXPECT_EQ(t.capture.countContaining("no \"Resource\" is set"), 1);
    EXPECT_EQ(t.capture.countContaining("no \"controller\" is set"), 1);
    EXPECT_TRUE(t.call("M", "activate"));
    for (const char* slot : {"getAnimationStatus", "reportState", "getClipTime", "pushState", "popState"})
        EXPECT_TRUE(t.call("c", slot));
    EXPECT_TRUE(t.callInt("c", "enterState", 1));
    EXPECT_TRUE(t.callInt("ci", "enterState", 1));
    EXPECT_TRUE(t.call("ci", "getAnimationStatus"));
    EXPECT_EQ(t.heard(), "");
}

} // namespace
