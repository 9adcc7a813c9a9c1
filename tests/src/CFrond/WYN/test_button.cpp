// Buttons from text logic files on the test table: a collider post, a toy of
// two states (clips of 0.2 s), two lamps in a list shown through the table's
// global lamp handler, and the game modes A (the button's) and B (which
// pauses A). Real balls shot at the post, and hand-built contact lists for
// exact cases (two balls in one frame).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/WYN/Button.h"
#include "CFrond/WYN/Collider.h"
#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/WYNLampHandler.h"
#include "Physics/ball.h"
#include "Physics/collider.h"
#include "Play/lamptable.h"
#include "contactlist.h"
#include "support/logcapture.h"
#include "support/table/toyanimation.h"
#include "toytest.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using Qv::Vector3_float;
using wyntest::contactOf;
using wyntest::kBallRadius;

// A node of the toys' base type that is no toy.
class TstToyBase : public MechanicsBaseBase {
    FR_NODE(TstToyBase, MechanicsBaseBase);
};

// Registers the class under the name that logic text uses, so that "x = TstToyBase('NoToy')" can
// create one. It has no slots or signals, because it only needs to be accepted as a value of
// btn.Mechanics.
FR_NODE_BEGIN(TstToyBase, "TstToyBase")
FR_NODE_END()

// The logic with the extra lines, without the line `omit`.
std::vector<std::string> buttonLogic(const std::vector<std::string>& extra, const std::string& omit)
{
    std::vector<std::string> lines = {
        "a = Light('A')", "a.geometry = 'lamp0'", "a.onTime = 0.0", "a.offTime = 0.0",
        "b = Light('B')", "b.geometry = 'lamp1'", "b.onTime = 0.0", "b.offTime = 0.0",
        "on = Flash('On')", "on.count = 0",
        "dark = Flash('Dark')", "dark.count = 0", "dark.isOnAtBegin = False",
        "blink = Flash('Blink')", "blink.count = -1",
        "list = LampListX2('List')", "list.Lamp_00 = a", "list.Lamp_01 = b",
        "g = GlobalLampOnOffHandler('G')", "g.OnFx = on", "g.OffFx = dark", "g.BlinkFx = blink",
        "c = Collider('Post')", "c.geometry = 'post'",
        "A = ResourceOwner('ModeA')", "A.priority = 1",
        "B = ResourceOwner('ModeB')", "B.priority = 2",
        "ib = ColliderInterface('Watch')", "ib.Owner = B", "ib.Resource = c", "ib.Exclusive = True",
        "btn = Button('Button')", "btn.Owner = A", "btn.Collider = c", "btn.Mechanics = t", "btn.Lamps = list",
        "idx = Contact2BallIdx('Idx')", "btn.connect('contact', idx, 'contact')",
    };
    // The 2 is the toy's number of states and has to agree with stateClips(2) in ButtonTable,
    // which supplies the clips.
    std::vector<std::string> toy = toytest::toyLines("MechanicsX2", 2);
    // The toy's lines go in front because "btn.Mechanics = t" further down refers to the node they
    // create.
    lines.insert(lines.begin(), toy.begin(), toy.end());
    // A probe's signals show up in the log as node.signal(value), for example "idx.ballIdx(0)",
    // and a void one with empty parentheses. The expected strings in the tests are built from
    // these names.
    toytest::addProbe(lines, "idx", "ballIdx", "int");
    toytest::addProbe(lines, "btn", "stateChangeStart", "int");
    toytest::addProbe(lines, "btn", "mechanicsSate", "int");
    toytest::addProbe(lines, "btn", "pressed", "void");
    // Extra lines come last, so they can set properties on any node created above, such as
    // "btn.AutoOut = True".
    lines.insert(lines.end(), extra.begin(), extra.end());
    std::vector<std::string> kept;
    // The omitted line must match in full, character for character. A changed line in the list
    // above would no longer be dropped for a test that still passes the old text.
    for (const std::string& line : lines)
        if (line != omit)
            kept.push_back(line);
    return kept;
}

// Builds the whole table in its constructor: model nodes, toy clip and balls first, then the
// logic, whose geometry lines name those nodes. The helpers drive it by slot calls and frames, and
// heard() hands over the signals gathered since.
struct ButtonTable {
    explicit ButtonTable(const std::vector<std::string>& extra = {}, const std::string& omit = "")
        : host(13, Vector3_float(0.0f, 0.0f, 0.0f))
    {
        host.addNode("lamp0", Point3_float(1.0f, 0.0f, 0.0f));
        host.addNode("lamp1", Point3_float(2.0f, 0.0f, 0.0f));
        host.addNode("toy", Point3_float(0.0f, 0.0f, 1.0f));
        host.addAnimation("toy", zztest::toyAnimation("toy", toytest::stateClips(2)));
        wyntest::addBumperNode(host, "post", Point3_float(0.0f, 0.0f, 0.0f));
        host.addBall(kAway);
        host.addBall(Point3_float(0.6f, kBallRadius, 0.5f));
        // Only kept here, since a fatal gtest assertion cannot be used in a constructor. A test
        // has to assert loaded before it relies on button.
        loaded = host.loadLogic(buttonLogic(extra, omit));
        host.GetAllLightController().InitAllCtrl1();
        host.GetAllLightController().InitAllCtrl2();
        button = static_cast<Button*>(host.node("btn"));
    }

    bool call(const char* node, const char* slot) { return zztest::call(host, node, slot); }
    MechanicsBase& toy() { return *MechanicsBase::Of(host.node("t")); }
    ::Collider& body() { return *static_cast<FRCollider*>(host.node("c"))->GetBody(); }
    GlobalLampOnOffHandler& handler() { return *static_cast<GlobalLampOnOffHandler*>(host.node("g")); }
    // The handler's state of the list.
    int shown() { return handler().listEntries.GetCount() ? handler().listEntries.GetValue(0).listState : -9; }
    float power(const char* id) { return static_cast<FRLight*>(host.node(id))->GetLamp()->current; }
    void frame() { host.lampFrame(); }
    void frames(int n) { host.lampFrames(n); }
    // Returns the signals and empties the log, so each check covers just what happened since the
    // last call. A check for "" therefore proves silence over that stretch only.
    std::string heard()
    {
        const std::string text = zztest::nodeSummary(log);
        log.clear();
        return text;
    }
    // Frames until the toy rests.
    bool settle()
    {
        // Returns at once, without running a frame, if the toy already rests. The limit of 120
        // frames turns a toy that never stops into a failed expectation instead of an endless
        // loop.
        for (int i = 0; i < 120; ++i) {
            if (!toy().Changeing() && !toy().IsPlaying())
                return true;
            frame();
        }
        return false;
    }
    // The contacts the collider lists in the next frame.
    void listNext(const std::vector<Physics::Contact>& contacts) { wyntest::listNextFrame(host, body(), contacts); }
    // A real ball shot at the post's +x face; the frames until it turned
    // back.
    void shoot(int ball)
    {
        // There is no gravity, so the ball flies straight at the post. The loop ends once its x
        // velocity is no longer negative, or after 10 frames if it never bounces.
        host.putBall(ball, Point3_float(0.045f, kBallRadius, 0.0f), Vector3_float(-1.0f, 0.0f, 0.0f));
        for (int i = 0; i < 10 && host.ball(ball).m_velocity.x < 0.0f; ++i)
            frame();
        // Parked away from the post again, so that it cannot add contacts to later frames.
        host.putBall(ball, kAway);
    }
    // Leaves the button on, with the toy at rest in 0 and the log empty. Mode A has to run first,
    // and the signals of arming are dropped so that tests start from silence.
    void armed()
    {
        EXPECT_TRUE(call("A", "activate"));
        EXPECT_TRUE(call("btn", "setOn"));
        EXPECT_TRUE(settle());
        heard();
    }

    static inline const Point3_float kAway{0.5f, kBallRadius, 0.5f};

    // The order of these members matters: scope needs log to exist, and host is built last and
    // destroyed first, so the log outlives every node that may write to it.
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    zztest::LampHost host;
    Button* button = nullptr;
    bool loaded = false;
};

TEST(ElementsButton, ARealBallPressesTheArmedButton)
{
    ButtonTable t;
    ASSERT_TRUE(t.loaded);
    EXPECT_EQ(t.button->LampState, 0);
    EXPECT_TRUE(t.button->HitEnabled) << "a reset accepts hits";
    EXPECT_TRUE(t.call("A", "activate"));
    EXPECT_TRUE(t.call("btn", "setOn"));
    // Resting in 0: the lamps blink at once.
    EXPECT_EQ(t.heard(), "btn.stateChangeStart(0)");
    EXPECT_EQ(t.button->LampState, 2);
    EXPECT_EQ(t.shown(), 2);
    EXPECT_TRUE(t.button->On);
    EXPECT_TRUE(t.button->IsProcessActive());
    t.frames(2);
    EXPECT_EQ(t.heard(), "");
    t.shoot(0);
    // The hit frame reports the ball first and then sends the toy to 1. The press itself is
    // completed in the next frame.
    EXPECT_EQ(t.heard(), "idx.ballIdx(0), btn.stateChangeStart(1)");
    EXPECT_EQ(t.toy().GetState(), 1);
    EXPECT_TRUE(t.toy().Changeing());
    EXPECT_TRUE(t.button->On) << "until the next frame";
    t.frame();
    // The press comes one frame after the hit, before settle() has waited for the toy: GetState()
    // gives the new state 1 while the toy is still changing.
    EXPECT_EQ(t.heard(), "btn.mechanicsSate(1), btn.pressed()");
    EXPECT_FALSE(t.button->On);
    EXPECT_EQ(t.button->LampState, 1);
    EXPECT_EQ(t.shown(), 1);
    EXPECT_FALSE(t.button->IsProcessActive());
    EXPECT_TRUE(t.settle());
    t.frame();
    EXPECT_GT(t.power("a"), 0.5f);
    EXPECT_LT(t.power("b"), 0.5f) << "only the list's first lamp";
    // Pressed: nothing more is heard, hits are no longer looked at.
    t.shoot(1);
    EXPECT_EQ(t.heard(), "");
}

TEST(ElementsButton, TwoBallsInOneFrameGiveOnePress)
{
    ButtonTable t;
    ASSERT_TRUE(t.loaded);
    t.armed();
    Physics::Ball* b0 = &t.host.ball(0);
    Physics::Ball* b1 = &t.host.ball(1);
    // Ball 1 is listed first and twice, ball 0 once between. Three contacts thus give ballIdx(1)
    // and ballIdx(0), in order of first appearance, and a single stateChangeStart(1) after both.
    t.listNext({contactOf(b1, 1.0f), contactOf(b0, 2.0f), contactOf(b1, 3.0f)});
    t.frame();
    EXPECT_EQ(t.heard(), "idx.ballIdx(1), idx.ballIdx(0), btn.stateChangeStart(1)");
    t.frame();
    EXPECT_EQ(t.heard(), "btn.mechanicsSate(1), btn.pressed()");
}

TEST(ElementsButton, AutoOutArmsAgainAndIgnoresHitsWhileTheToyMoves)
{
    ButtonTable t({"btn.AutoOut = True"});
    ASSERT_TRUE(t.loaded);
    t.armed();
    Physics::Ball* b0 = &t.host.ball(0);
    t.listNext({contactOf(b0, 1.0f)});
    t.frame();
    EXPECT_EQ(t.heard(), "idx.ballIdx(0), btn.stateChangeStart(1)");
    t.frame();
    // With AutoOut the toy is sent back to 0 before pressed fires, so a listener of pressed
    // already finds the button arming again.
    EXPECT_EQ(t.heard(), "btn.mechanicsSate(1), btn.stateChangeStart(0), btn.pressed()");
    EXPECT_TRUE(t.button->On);
    EXPECT_TRUE(t.button->IsProcessActive());
    EXPECT_EQ(t.button->LampState, 2);
    // On its way back to 0 every frame reports the toy's state; hits are
    // not looked at.
    t.listNext({contactOf(b0, 1.0f)});
    t.frame();
    EXPECT_EQ(t.heard(), "btn.mechanicsSate(0)");
    EXPECT_TRUE(t.settle());
    // Drops the state reports of the way back, whose number depends on the clip's length.
    t.heard();
    t.frame();
    EXPECT_EQ(t.heard(), "");
    t.listNext({contactOf(b0, 1.0f)});
    t.frame();
    EXPECT_EQ(t.heard(), "idx.ballIdx(0), btn.stateChangeStart(1)");
}

TEST(ElementsButton, HitCheckSwitchesHitsWhileTheButtonKeepsWatching)
{
    ButtonTable t;
    ASSERT_TRUE(t.loaded);
    t.armed();
    EXPECT_TRUE(zztest::call(t.host, "btn", "hitCheck", false));
    Physics::Ball* b0 = &t.host.ball(0);
    t.listNext({contactOf(b0, 1.0f)});
    t.frame();
    EXPECT_EQ(t.heard(), "");
    EXPECT_TRUE(t.button->IsProcessActive());
    EXPECT_TRUE(zztest::call(t.host, "btn", "hitCheck", true));
    // The contact ignored before is not made up for: the one ballIdx(0) expected below belongs to
    // this new list.
    t.listNext({contactOf(b0, 1.0f)});
    t.frame();
    EXPECT_EQ(t.heard(), "idx.ballIdx(0), btn.stateChangeStart(1)");
}

TEST(ElementsButton, ArmingAPressedButtonBlinksOnceTheToyHeadsForZero)
{
    ButtonTable t;
    ASSERT_TRUE(t.loaded);
    EXPECT_TRUE(t.call("A", "activate"));
    // Switching off moves the toy from 0 to 1 and sets the lamp state at once, but it is no press:
    // pressed is not fired.
    EXPECT_TRUE(t.call("btn", "setOff"));
    EXPECT_EQ(t.heard(), "btn.stateChangeStart(1)");
    EXPECT_EQ(t.button->LampState, 1);
    EXPECT_TRUE(t.settle());
    EXPECT_TRUE(t.call("btn", "setOn"));
    EXPECT_EQ(t.heard(), "btn.stateChangeStart(0)");
    // The toy still rested in 1, so the lamp state waits for the next frame's report of 0. From a
    // toy resting in 0, setOn goes to 2 immediately.
    EXPECT_EQ(t.button->LampState, 1);
    t.frame();
    EXPECT_EQ(t.heard(), "btn.mechanicsSate(0)");
    EXPECT_EQ(t.button->LampState, 2);
    EXPECT_EQ(t.shown(), 2);
    // The clip's end is reported once more.
    EXPECT_TRUE(t.settle());
    EXPECT_NE(t.heard().find("btn.mechanicsSate(0)"), std::string::npos);
    t.frame();
    EXPECT_EQ(t.heard(), "");
}

TEST(ElementsButton, LampsShownDarkWhenTheirStateIsSwitchedOff)
{
    ButtonTable t({"btn.onLamp = False", "btn.blinkLamp = False"});
    ASSERT_TRUE(t.loaded);
    EXPECT_TRUE(t.call("A", "activate"));
    EXPECT_TRUE(t.call("btn", "setOn"));
    EXPECT_EQ(t.button->LampState, 2);
    // LampState keeps following the button (2, then 1), while the handler is given 0 for a state
    // whose lamps are switched off.
    EXPECT_EQ(t.shown(), 0);
    EXPECT_TRUE(t.call("btn", "setOff"));
    EXPECT_EQ(t.button->LampState, 1);
    EXPECT_EQ(t.shown(), 0);
    t.frames(3);
    EXPECT_LT(t.power("a"), 0.5f);
}

TEST(ElementsButton, APauseSendsTheToyToOneAndContinueArmsAgain)
{
    ButtonTable t;
    ASSERT_TRUE(t.loaded);
    t.armed();
    // B's exclusive interface on the collider pauses A, releasing its
    // resources: the toy to 1, the lamps off, then released.
    EXPECT_TRUE(t.call("B", "activate"));
    EXPECT_EQ(t.heard(), "btn.stateChangeStart(1)");
    EXPECT_TRUE(t.button->LastProcessEnabled);
    EXPECT_EQ(t.button->LampState, -1);
    // The list still has its entry in the handler, now with state -1. With no entry shown() would
    // give -9.
    EXPECT_EQ(t.shown(), -1);
    EXPECT_FALSE(t.button->IsProcessActive());
    EXPECT_TRUE(t.settle());
    EXPECT_EQ(t.heard(), "");
    // Requests while paused are kept for the continue.
    EXPECT_TRUE(t.call("btn", "setOn"));
    EXPECT_EQ(t.heard(), "");
    EXPECT_TRUE(t.call("B", "deactivate"));
    // The toy had gone to 1 for the pause, so continuing starts it towards 0, and the lamps blink
    // only after the next frame.
    EXPECT_EQ(t.heard(), "btn.stateChangeStart(0)");
    EXPECT_TRUE(t.button->IsProcessActive());
    t.frame();
    EXPECT_EQ(t.button->LampState, 2);
    EXPECT_TRUE(t.settle());
    // A button resting pressed stays pressed.
    EXPECT_TRUE(t.call("btn", "setOff"));
    EXPECT_TRUE(t.settle());
    EXPECT_TRUE(t.call("B", "activate"));
    // The button was off when the pause began, so the continue has nothing to switch on and the
    // lamp state returns to 1.
    EXPECT_FALSE(t.button->LastProcessEnabled);
    EXPECT_TRUE(t.call("B", "deactivate"));
    EXPECT_EQ(t.button->LampState, 1);
    EXPECT_FALSE(t.button->IsProcessActive());
}

TEST(ElementsButton, WithoutItsPartsItDoesNothing)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* omit;
        const char* logged;
    };
    const Case cases[] = {
        {"no collider", {}, "btn.Collider = c", "no \"Collider\" is set"},
        {"no toy", {}, "btn.Mechanics = t", "no \"Mechanics\" is set"},
        {"no toy of states", {"x = TstToyBase('NoToy')", "btn.Mechanics = x"}, "btn.Mechanics = t", "is no toy"},
        {"no owner", {}, "btn.Owner = A", "no \"Owner\" is set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to exist before the table, because the messages are logged while the logic loads.
        zztest::LogCapture capture(log_wyn);
        ButtonTable t(c.lines, c.omit);
        ASSERT_TRUE(t.loaded);
        EXPECT_EQ(capture.countContaining(c.logged), 1);
        EXPECT_TRUE(t.call("A", "activate"));
        EXPECT_TRUE(t.call("btn", "setOn"));
        EXPECT_TRUE(t.call("btn", "setOff"));
        t.listNext({contactOf(&t.host.ball(0), 1.0f)});
        t.frames(2);
        EXPECT_TRUE(t.call("A", "deactivate"));
        EXPECT_EQ(t.heard(), "");
        // Only the button's own line was left out. The toy t is still on the table, so its state
        // shows that no call or contact reached it.
        EXPECT_EQ(t.toy().GetState(), 0);
    }
}

TEST(ElementsButton, AStoredTableStateGoesOnFromThePressAlike)
{
    ButtonTable t({"btn.AutoOut = True"});
    ASSERT_TRUE(t.loaded);
    t.armed();
    t.listNext({contactOf(&t.host.ball(0), 1.0f)});
    t.frame();
    EXPECT_EQ(t.heard(), "idx.ballIdx(0), btn.stateChangeStart(1)");
    // Stored between the hit and the press, with the toy already sent to 1 and the button still
    // on, so the restored table must finish the press by itself.
    const zztest::TestTableHost::StoredState stored = t.host.store();
    // Writes one entry per frame, such as "2+ " for lamp state 2 with the button on, and then the
    // signals, so two runs can be compared as one string.
    auto run = [&]() {
        std::string out;
        for (int i = 0; i < 20; ++i) {
            t.frame();
            out += std::to_string(t.button->LampState) + (t.button->On ? "+" : "-") + " ";
        }
        return out + t.heard();
    };
    const std::string first = run();
    // Makes sure the recorded stretch contains the press. Two runs without it could be equal and
    // prove nothing.
    EXPECT_NE(first.find("btn.pressed()"), std::string::npos);
    // Disarmed meanwhile: the stored state brings the press back.
    EXPECT_TRUE(t.call("btn", "setOff"));
    t.frames(20);
    // Without this the signals of setOff would end up in the second run's text and the comparison
    // would fail.
    t.heard();
    ASSERT_TRUE(t.host.restore(stored));
    EXPECT_EQ(run(), first);
}

} // namespace
