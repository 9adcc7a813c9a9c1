// The logic's controller interfaces on the test table, driven by scripted
// controller records: the parts that run, flipper and launch traces, tilt,
// disabling, owned interfaces, the stick and control-method objects, stored
// states and the names logic files use.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../frstrtext.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/WYN/WYNController.h"
#include "support/input/scriptedinput.h"
#include "support/logic/logicinterface.h"
#include "support/logic/logictext.h"
#include "support/table/tablehost.h"

namespace {

using Node = Controller::Node;

// The argument type of a signal of the interfaces, as a probe slot.
const char* probeSlot(const std::string& signal)
{
    // The match is by substring and case: "leftThumbStickX" takes a float, but
    // "Thumbstic_FreeViewControlMethod" does not contain "ThumbStick" and falls through to void.
    if (signal.find("PressureChanged") != std::string::npos || signal.find("ThumbStick") != std::string::npos)
        return "float";
    if (signal.find("Status") != std::string::npos)
        return "bool";
    return "void";
}

// An object "ci" of the type whose named signals each reach a probe of the
// signal's name; "limit" is a FloatNumber at 0.5 and the pressure limit
// unless noLimit. More lines follow.
std::vector<std::string> interfaceLogic(const std::string& type, const std::vector<std::string>& signals,
                                        const std::vector<std::string>& more = {}, bool noLimit = false)
{
    // The limit object is made even with noLimit, it is just not attached to "ci", so further
    // lines can still refer to it.
    std::vector<std::string> lines = {"ci = " + type + "('Controls')", "limit = FloatNumber('ArmLimit')",
                                      "limit.Number = 0.5"};
    if (!noLimit)
        lines.push_back("ci.pressureLimit = limit");
    for (size_t i = 0; i < signals.size(); ++i) {
        // The variable is p0, p1 and so on, but the probe's name is the signal's, so the traces
        // read as signal names.
        const std::string probe = "p" + std::to_string(i);
        lines.push_back(probe + " = LogicProbe('" + signals[i] + "')");
        lines.push_back("ci.connect('" + signals[i] + "', " + probe + ", '" + probeSlot(signals[i]) + "')");
    }
    // Added last, so these lines can use "ci" and "limit", and processing is switched on after the
    // signals are connected.
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The order here is the order of connecting. The traces in the tests follow the order in which the
// interface emits, which is not the same.
const std::vector<std::string> kFlipperSignals = {"leftPressed",  "leftJustPressed",  "leftJustReleased",
                                                  "leftPressureChanged", "rightPressed", "rightJustPressed",
                                                  "rightJustReleased", "rightPressureChanged"};
const std::vector<std::string> kLaunchSignals = {"launchPressed", "launchJustPressed", "launchJustReleased",
                                                 "launchPressureChanged", "launchDetected"};

Node flippers(float left, float right = 0.0f)
{
    Node n = {};
    n.leftFlipperPressure = left;
    n.rightFlipperPressure = right;
    return n;
}

// An analogue pull (launch kind 2), pressed on this frame or not.
Node pull(float value, bool pressed = false)
{
    // Everything else in the record stays 0, so a pull also means both flippers are let go.
    Node n = {};
    n.launchPull = value;
    n.launchPressed = pressed ? 1 : 0;
    // A pull of 0 has launch kind 0, so pull(0.0f) is the record of a released plunger.
    n.launchState = value > 0.0f ? 2 : 0;
    return n;
}

// The digital launch button held (kind 1, pull 1).
Node digital(bool pressed = false)
{
    // Built on a full pull, then the kind is changed from 2 to 1, which makes the launch curve
    // apply instead of the raw value.
    Node n = pull(1.0f, pressed);
    n.launchState = 1;
    return n;
}

struct InterfaceTable {
    explicit InterfaceTable(const std::vector<std::string>& lines)
    {
        EXPECT_TRUE(host.loadLogic(lines));
        host.inputStep = [this](float dt) { input.step(dt); };
    }

    // One frame with the record; what the probes got in it.
    std::string frame(const Node& node)
    {
        // Cleared first, so the trace holds one frame. Signals sent by a slot call made before
        // this are lost unless the test reads the log itself.
        log.clear();
        input.setNode(node);
        host.stepFrame();
        return zztest::nodeSummary(log);
    }
    bool call(const std::string& node, const std::string& slot) { return zztest::call(host, node, slot); }
    // The cast is unchecked, so "ci" must be built on this base type. The stick and control-method
    // tests do not call it.
    FRControllerInterfaceBase& ci() { return *static_cast<FRControllerInterfaceBase*>(host.node("ci")); }

    // The order of these members matters: the scope is built from the log, and both, like the
    // input, must still exist while the host is destroyed.
    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    zztest::ScriptedInput input;
    zztest::TestTableHost host;
};

TEST(PlayControllerInterfaces, OnlyPartsWithConnectedSignalsRun)
{
    // Each case gives the connected signals, whether the limit is left out, and which parts must
    // then report themselves active.
    struct Case {
        const char* what;
        std::vector<std::string> signals;
        bool noLimit;
        bool leftActive, viewActive, launchActive;
        const char* trace; // of a frame with the left flipper, view and launch pressed
    };
    // A connected leftPressed is not enough to run the left part, and neither are two left signals
    // without the limit; launchPressed alone does run the launch part.
    const Case cases[] = {
        {"only leftPressed", {"leftPressed"}, false, false, false, false, ""},
        {"left signals without a limit", {"leftPressed", "leftJustPressed"}, true, false, false, false, ""},
        {"leftStatus switches the left part on (it never fires)", {"leftStatus", "leftPressed"}, false, true,
         false, false, "leftPressed()"},
        {"the view button", {"viewButtonJustPressed"}, false, false, true, false, "viewButtonJustPressed()"},
        {"launchPressed alone", {"launchPressed"}, false, false, false, true, "launchPressed()"},
    };
    for (const Case& c : cases) {
        InterfaceTable t(interfaceLogic("FRControllerInterface", c.signals, {"ci.processEnabled = True"}, c.noLimit));
        EXPECT_EQ(t.ci().IsLeftActive(), c.leftActive) << c.what;
        EXPECT_EQ(t.ci().IsViewActive(), c.viewActive) << c.what;
        EXPECT_EQ(t.ci().IsLaunchMode(), c.launchActive) << c.what;
        // 0.9 is well above the limit of 0.5, so a silent left side means the part is off and not
        // that the flipper is too weak.
        Node n = flippers(0.9f);
        n.viewPressed = 1;
        // The pull stays at 0 here; the pressed flag by itself is enough for launchPressed.
        n.launchPressed = 1;
        EXPECT_EQ(t.frame(n), c.trace) << c.what;
    }
}

TEST(PlayControllerInterfaces, FlippersAgainstTheLimit)
{
    InterfaceTable t(interfaceLogic("FRControllerInterface", kFlipperSignals, {"ci.processEnabled = True"}));
    // Exactly at the limit is not pressed yet; the pressure must be above it. The change of
    // pressure is reported all the same.
    EXPECT_EQ(t.frame(flippers(0.5f)), "leftPressureChanged(0.5)");
    EXPECT_EQ(t.frame(flippers(0.6f)), "leftPressed(), leftJustPressed(), leftPressureChanged(0.6)");
    // The held signal repeats every frame, while the edges and the pressure come only when
    // something changes.
    EXPECT_EQ(t.frame(flippers(0.6f)), "leftPressed()");
    EXPECT_EQ(t.frame(flippers(0.2f, 0.8f)),
              "leftJustReleased(), leftPressureChanged(0.2), rightPressed(), rightJustPressed(), "
              "rightPressureChanged(0.8)");
    EXPECT_EQ(t.frame(flippers(0.2f, 0.8f)), "rightPressed()");
    // The host sets the threshold from the player's arm sensitivity.
    t.ci().GetPressureLimit()->value = 0.9f;
    // The limit is read anew in the frame: 0.8 is now below 0.9 and counts as a release. The
    // pressure itself did not move, so no change is reported.
    EXPECT_EQ(t.frame(flippers(0.2f, 0.8f)), "rightJustReleased()");
}

TEST(PlayControllerInterfaces, SilentWhileTilted)
{
    std::vector<std::string> signals = kFlipperSignals;
    signals.push_back("viewButtonJustPressed");
    InterfaceTable t(interfaceLogic("FRControllerInterface", signals, {"ci.processEnabled = True"}));
    EXPECT_EQ(t.frame(flippers(0.9f)), "leftPressed(), leftJustPressed(), leftPressureChanged(0.9)");
    // Set between frames, so the next frame already runs as tilted.
    t.host.adapter().tilted = true;
    Node n = flippers(0.1f);
    n.viewPressed = 1;
    EXPECT_EQ(t.frame(n), "");
    // The flipper was let go during the tilt, but the interface does not follow its input then and
    // still has it as held.
    EXPECT_TRUE(t.ci().Left);
    EXPECT_EQ(t.frame(n), "");
    // An interface that is not tiltable goes on.
    ASSERT_TRUE(zztest::setLogicProperty(&t.ci(), "tiltable", "False"));
    // Because the held state was kept, the release and the new pressure are reported now, late.
    // The view button fires too, since the record still has its pressed flag set.
    EXPECT_EQ(t.frame(n), "viewButtonJustPressed(), leftJustReleased(), leftPressureChanged(0.1)");
}

TEST(PlayControllerInterfaces, LaunchPressedRiseAndTheNinthFrameDrop)
{
    InterfaceTable t(interfaceLogic("FRControllerInterface", kLaunchSignals, {"ci.processEnabled = True"}));
    // After a reset the first processing reports the resting position.
    EXPECT_EQ(t.frame(pull(0.0f)), "launchPressureChanged(0)");
    // The pull first loses its dead zone: (0.6 - 0.2) / 0.8 = 0.5. In one frame the position then
    // covers a sixth of the way to it, 0.5 / 6 = 0.0833333.
    EXPECT_EQ(t.frame(pull(0.6f, true)), "launchPressed(), launchJustPressed(), launchPressureChanged(0.0833333)");
    // The target is now (0.7 - 0.2) / 0.8 = 0.625, and the position moves on by (0.625 -
    // 0.0833333) / 6 to 0.173611. The pull was already held, so launchJustPressed does not come
    // again.
    EXPECT_EQ(t.frame(pull(0.7f, true)), "launchPressed(), launchPressureChanged(0.173611)");
    // Let go: the position stays for the release frame and the 7 after it.
    EXPECT_EQ(t.frame(pull(0.0f)), "launchJustReleased()");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(t.frame(pull(0.0f)), "") << i;
    // The ninth frame at rest: the release frame, the seven silent ones and this one. The position
    // falls to 0 in one go and the launch is detected with it.
    EXPECT_EQ(t.frame(pull(0.0f)), "launchPressureChanged(0), launchDetected()");
    EXPECT_EQ(t.frame(pull(0.0f)), "");
}

TEST(PlayControllerInterfaces, LaunchDeadZone)
{
    // Raw values up to 0.2 count as 0 and the rest is stretched over the full range by (raw - 0.2)
    // / 0.8, so 1 still gives 1.
    const std::pair<float, float> cases[] = {{0.1f, 0.0f}, {0.2f, 0.0f}, {0.6f, 0.5f}, {1.0f, 1.0f}};
    for (const auto& [raw, value] : cases) {
        InterfaceTable t(interfaceLogic("FRControllerInterface", {"launchPressed"}, {"ci.processEnabled = True"}));
        t.frame(pull(raw));
        // This field holds the pull past the dead zone but before the position follows it: for 0.6
        // it is 0.5 at once, while the position is only at 0.0833333.
        EXPECT_FLOAT_EQ(t.ci().LastLaunchPressureValue, value) << raw;
    }
}

TEST(PlayControllerInterfaces, DigitalLaunchHeldTwoSeconds)
{
    InterfaceTable t(interfaceLogic("FRControllerInterface", kLaunchSignals, {"ci.processEnabled = True"}));
    float highest = 0.0f;
    // 120 frames are two seconds of table time. The pressed flag is set in the first frame only,
    // as for a button that stays down.
    for (int frame = 1; frame <= 120; ++frame) {
        const std::string trace = t.frame(digital(frame == 1));
        // While the button is down the falling curve must not be taken for a plunger let go.
        EXPECT_EQ(trace.find("launchDetected"), std::string::npos) << frame;
        highest = std::max(highest, t.ci().LastPos);
    }
    // Up with the curve and on towards 1 while it holds, then down after it
    // (at 2 s the curve is at 0.65, 0.5625 past the dead zone).
    EXPECT_GT(highest, 0.95f);
    // The position trails the curve, so on the way down it lies above the curve's own value: (0.65
    // - 0.2) / 0.8 = 0.5625 is the lower bound.
    EXPECT_GT(t.ci().LastPos, 0.5625f);
    EXPECT_LT(t.ci().LastPos, 0.7f);
    // Here the release frame itself drops the position and detects the launch, without the frames
    // of waiting that follow an analogue pull.
    EXPECT_EQ(t.frame(pull(0.0f)), "launchJustReleased(), launchPressureChanged(0), launchDetected()");
    // The curve is done with: an analogue pull counts as it is.
    EXPECT_EQ(t.frame(pull(0.6f)), "launchPressureChanged(0.0833333)");
}

TEST(PlayControllerInterfaces, DisablingReleasesWithAutoRelease)
{
    std::vector<std::string> signals = kFlipperSignals;
    signals.insert(signals.end(), kLaunchSignals.begin(), kLaunchSignals.end());
    for (const bool autoRelease : {true, false}) {
        InterfaceTable t(interfaceLogic("FRControllerInterface", signals,
                                        {"ci.processEnabled = True",
                                         std::string("ci.autoRelease = ") + (autoRelease ? "True" : "False")}));
        Node held = flippers(0.9f);
        held.launchPull = 0.9f;
        held.launchPressed = 1;
        held.launchState = 2;
        t.frame(held);
        t.frame(held);
        // The frames' signals are thrown away, so what follows are signals sent from within the
        // slot call itself.
        t.log.clear();
        ASSERT_TRUE(t.call("ci", "disableProcess"));
        // Both pressures go to 0 before the releases are sent. The right flipper was not held and
        // so does not appear.
        EXPECT_EQ(zztest::nodeSummary(t.log),
                  autoRelease ? "leftPressureChanged(0), launchPressureChanged(0), launchJustReleased(), "
                                "leftJustReleased()"
                              : "")
            << autoRelease;
        // The held flags are cleared in both cases; autoRelease decides only whether the release
        // is signalled.
        EXPECT_FALSE(t.ci().Left || t.ci().LastLeft || t.ci().Launch || t.ci().LastLaunch);
        EXPECT_EQ(t.frame(held), "") << "off";
        // Switched on again it starts from nothing held and reports the
        // plunger position once.
        ASSERT_TRUE(t.call("ci", "enableProcess"));
        // The left flipper counts as newly pressed, but the pull was held all the time and has no
        // new rise, so launchJustPressed is missing. The position starts again from 0: (0.9 - 0.2)
        // / 0.8 = 0.875, and a sixth of it is 0.145833.
        EXPECT_EQ(t.frame(held),
                  "leftPressed(), leftJustPressed(), leftPressureChanged(0.9), launchPressed(), "
                  "launchPressureChanged(0.145833)")
            << autoRelease;
    }
}

TEST(PlayControllerInterfaces, OwnedInterfaceFollowsItsOwner)
{
    // The owner is created before it is assigned; both lines go after the creation of "ci".
    const std::vector<std::string> owned = {"mode = ResourceOwner('Mode')", "ci.Owner = mode"};
    const std::vector<std::string> left = {"leftJustPressed", "leftJustReleased"};

    {
        // A wish while the owner does not run is kept; its continue applies it.
        InterfaceTable t(interfaceLogic("OwnedControllerInterface", left, owned));
        auto& mode = *static_cast<FRResourceOwner*>(t.host.node("mode"));
        ASSERT_TRUE(t.call("ci", "setOn"));
        EXPECT_EQ(t.frame(flippers(0.9f)), "") << "owner not running";
        ASSERT_TRUE(t.call("mode", "activate"));
        EXPECT_EQ(t.frame(flippers(0.1f)), "") << "activated without AutoOn";
        mode.Pause(false);
        // Asked for during the pause, so it is only remembered; the frame below stays silent even
        // with the flipper at 0.9.
        ASSERT_TRUE(t.call("ci", "setOn"));
        EXPECT_EQ(t.frame(flippers(0.9f)), "") << "paused";
        mode.Continue();
        EXPECT_EQ(t.frame(flippers(0.9f)), "leftJustPressed()") << "continued";
        // A pause keeps the state and lets go; the continue restores it.
        t.log.clear();
        // The release comes from the pause call itself, with no frame stepped in between.
        mode.Pause(false);
        EXPECT_EQ(zztest::nodeSummary(t.log), "leftJustReleased()");
        EXPECT_EQ(t.frame(flippers(0.9f)), "");
        mode.Continue();
        // The pause had let the flipper go, so a flipper held throughout counts as just pressed
        // once more.
        EXPECT_EQ(t.frame(flippers(0.9f)), "leftJustPressed()");
        ASSERT_TRUE(t.call("ci", "setOff"));
        // The log is cleared at the start of the frame, so a release sent by setOff itself would
        // not show in this trace.
        EXPECT_EQ(t.frame(flippers(0.1f)), "");
    }
    {
        // AutoOn: the owner's start switches it on.
        std::vector<std::string> lines = owned;
        lines.push_back("ci.AutoOn = True");
        InterfaceTable t(interfaceLogic("OwnedControllerInterface", left, lines));
        // AutoOn by itself does nothing before the owner starts.
        EXPECT_EQ(t.frame(flippers(0.9f)), "");
        ASSERT_TRUE(t.call("mode", "activate"));
        EXPECT_EQ(t.frame(flippers(0.9f)), "leftJustPressed()");
    }
    {
        // Without an owner every wish is kept and none applies; the slots
        // "enableProcess" and "disableProcess" act whatever the owner.
        InterfaceTable t(interfaceLogic("OwnedControllerInterface", left));
        ASSERT_TRUE(t.call("ci", "setOn"));
        EXPECT_EQ(t.frame(flippers(0.9f)), "");
        // The wish is kept in this property, apart from whether the interface is really
        // processing.
        EXPECT_TRUE(t.ci().GetProperty<bool>("LastProcessEnabled"));
        ASSERT_TRUE(t.call("ci", "enableProcess"));
        EXPECT_EQ(t.frame(flippers(0.9f)), "leftJustPressed()");
        t.log.clear();
        ASSERT_TRUE(t.call("ci", "disableProcess"));
        EXPECT_EQ(zztest::nodeSummary(t.log), "leftJustReleased()");
    }
}

TEST(PlayControllerInterfaces, StickInterfaceReportsChangedAxes)
{
    InterfaceTable t(interfaceLogic("DEBUG_Stick_Interface",
                                    {"leftThumbStickY", "leftThumbStickX", "rightThumbStickY", "rightThumbStickX"},
                                    {"ci.processEnabled = True"}));
    Node n = {};
    // The order is left x, left y, right x, right y, as the trace below shows.
    const float sticks[4] = {0.25f, 0.0f, 0.5f, -0.75f};
    for (int i = 0; i < 4; ++i)
        n.sticks[i] = sticks[i];
    // An axis is reported when it differs from its last value; left y is 0 as at the start and
    // stays out. The right stick is reported before the left.
    EXPECT_EQ(t.frame(n), "rightThumbStickX(0.5), rightThumbStickY(-0.75), leftThumbStickX(0.25)");
    EXPECT_EQ(t.frame(n), "");
    n.sticks[1] = 1.0f;
    EXPECT_EQ(t.frame(n), "leftThumbStickY(1)");
}

TEST(PlayControllerInterfaces, ControlMethodAsksTheHost)
{
    zztest::TestInterfaceScope host;
    // The position in this array is the number the host answers with.
    const char* const signals[3] = {"Thumbstic_FreeViewControlMethod", "Gyro_FreeViewControlMethod",
                                    "Other_FreeViewControlMethod"};
    InterfaceTable t(interfaceLogic("ControlMethod", {signals[0], signals[1], signals[2]}));
    for (int method = 0; method < 3; ++method) {
        host->controlMethod = method;
        t.log.clear();
        ASSERT_TRUE(t.call("ci", "getFreeViewControlMethod"));
        // The answer comes within the slot call; no frame is needed.
        EXPECT_EQ(zztest::nodeSummary(t.log), std::string(signals[method]) + "()");
    }
}

// The suite name ends in DeathTest so that GoogleTest runs it ahead of the ordinary suites.
TEST(PlayControllerInterfacesDeathTest, ControlMethodOutsideTheThreeStops)
{
    zztest::TestInterfaceScope host;
    InterfaceTable t(interfaceLogic("ControlMethod", {"Other_FreeViewControlMethod"}));
    host->controlMethod = 3;
    // 3 is the first number past the valid 0 to 2. The call runs in a child process, and the text
    // must appear in its error output.
    EXPECT_DEATH(t.call("ci", "getFreeViewControlMethod"), "control method 3");
}

TEST(PlayControllerInterfaces, StoredStatesAndHotSeat)
{
    InterfaceTable t(interfaceLogic("FRControllerInterface", kFlipperSignals,
                                    {"ci.processEnabled = True", "ci.LauncherMode = 'Right'"}));
    EXPECT_TRUE(t.ci().IsLauncher());
    // The index serves both for the description and for the pointer to this object's value.
    const int mode = t.ci().FindProperty("LauncherMode");
    FRPropertyDesc& property = t.ci().GetProperty(static_cast<unsigned>(mode));
    EXPECT_EQ(property.m_Provider->ToString(&t.host, t.ci().GetPropertyPointer(static_cast<unsigned>(mode))).View(),
              Qv::PureString("\"Right\""));
    // A zeroed value handed straight to the provider: it prints as None without quotes, unlike a
    // chosen string.
    Qv::s64 none = 0;
    EXPECT_EQ(property.m_Provider->ToString(&t.host, &none).View(), Qv::PureString("None"));
    EXPECT_EQ(property.m_Provider->GetDefinition(0).View(), Qv::PureString("StringListProvider([\"None\", \"Left\", \"Right\"])"));

    EXPECT_EQ(t.frame(flippers(0.9f)), "leftPressed(), leftJustPressed(), leftPressureChanged(0.9)");
    const zztest::TestTableHost::StoredState held = t.host.store();
    // The flipper and the launcher mode are both changed after storing, so the restore has
    // something to undo.
    t.frame(flippers(0.0f));
    ASSERT_TRUE(zztest::setLogicProperty(&t.ci(), "LauncherMode", "None"));
    EXPECT_FALSE(t.ci().IsLauncher());

    // Restored, the held flipper is reported released (autoRelease) and
    // stays held: the next frame reports the release again unless held.
    t.log.clear();
    ASSERT_TRUE(t.host.restore(held));
    EXPECT_EQ(zztest::nodeSummary(t.log), "leftJustReleased()");
    EXPECT_TRUE(t.ci().LastLeft);
    EXPECT_TRUE(t.ci().IsLauncher());
    // The restored state still has the flipper held at 0.9, so neither a press edge nor a pressure
    // change is due.
    EXPECT_EQ(t.frame(flippers(0.9f)), "leftPressed()");
    ASSERT_TRUE(t.host.restore(held));
    EXPECT_EQ(t.frame(flippers(0.0f)), "leftJustReleased(), leftPressureChanged(0)");

    // Hot-seat snapshots leave the interface out unless skipHotseat is off.
    const FRPropertyDesc& left = t.ci().GetProperty(static_cast<unsigned>(t.ci().FindProperty("Left")));
    // The flag is put back below, so the hot-seat rule covers just these checks.
    t.host.hotseatSaveMode = true;
    EXPECT_FALSE(t.ci().IsPropertySerializable(left));
    ASSERT_TRUE(zztest::setLogicProperty(&t.ci(), "skipHotseat", "False"));
    EXPECT_TRUE(t.ci().IsPropertySerializable(left));
    t.host.hotseatSaveMode = false;
}

using wyntest::text;

// The strings are compared whole, so a renamed, missing, added or reordered entry fails, as does a
// change in whether a property is saved. Logic files and stored states depend on these names.
TEST(PlayControllerInterfaces, NamesAsTheLogicFilesUseThem)
{
    zztest::TestLogicEngine engine;
    struct Vocabulary {
        const char* type;
        const char* properties; // "name*" for a saved one
        const char* slots;
        const char* signals;
    };
    // Shared by the first three types: a derived type lists the inherited properties first and
    // then its own.
    const std::string base =
        "Left* Right* Launch* LastLeft* LastRight* LastLaunch* LastLeftPressureValue* LastRightPressureValue* "
        "LastLaunchPressureValue* LastPos* LastLastPos* LastCounter* autoRelease* tiltable* pressureLimit* "
        "skipHotseat* LauncherMode*";
    const std::string baseSignals =
        "viewButtonJustPressed:void launchPressed:void launchJustPressed:void launchJustReleased:void "
        "launchPressureChanged:float launchDetected:void rightPressed:void rightStatus:bool rightJustPressed:void "
        "rightJustReleased:void leftPressed:void leftStatus:bool leftJustPressed:void leftJustReleased:void "
        "leftPressureChanged:float rightPressureChanged:float";
    const std::string interfaceProperties = base + " originalProcessEnabled* processEnabled*";
    const std::string ownedProperties =
        base + " originalProcessEnabled* processEnabled* LastProcessEnabled* Owner* AutoOn* AutoOff*";
    // The table keeps bare pointers into the strings above, which therefore have to live until the
    // loop is done.
    const Vocabulary types[] = {
        {"FRControllerInterfaceBase", base.c_str(), "", baseSignals.c_str()},
        {"FRControllerInterface", interfaceProperties.c_str(), "enableProcess disableProcess", baseSignals.c_str()},
        {"OwnedControllerInterface", ownedProperties.c_str(), "enableProcess disableProcess setOn setOff set",
         baseSignals.c_str()},
        {"DEBUG_Stick_Interface", "originalProcessEnabled* processEnabled*", "enableProcess disableProcess",
         "leftThumbStickY:float leftThumbStickX:float rightThumbStickY:float rightThumbStickX:float"},
        {"ControlMethod", "", "getFreeViewControlMethod",
         "Thumbstic_FreeViewControlMethod:void Gyro_FreeViewControlMethod:void Other_FreeViewControlMethod:void"},
    };
    for (const Vocabulary& v : types) {
        FRTargetDesc* desc = nullptr;
        int count = 0;
        ASSERT_TRUE(FRTarget::FindType(Qv::PureString(v.type), desc, count)) << v.type;
        std::string properties, slots, signals;
        auto add = [](std::string& out, const std::string& word) { out += (out.empty() ? "" : " ") + word; };
        for (const FRPropertyDesc& p : desc->m_Properties)
            add(properties, text(p.m_Name) + (p.IsSaved() ? "*" : ""));
        for (const FRSlotDesc& s : desc->m_Slots)
            add(slots, text(s.m_Name));
        for (const FRSignalDesc& s : desc->m_Signals)
            add(signals, text(s.m_Name) + ":" + text(s.m_ArgType));
        EXPECT_EQ(properties, v.properties) << v.type;
        EXPECT_EQ(slots, v.slots) << v.type;
        EXPECT_EQ(signals, v.signals) << v.type;
    }
    FRTargetDesc* desc = nullptr;
    int count = 0;
    ASSERT_TRUE(FRTarget::FindType("ControlMethod", desc, count));
    EXPECT_EQ(desc->m_MinVersion, 3u);
}

} // namespace
