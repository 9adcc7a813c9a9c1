// The controller adapter: the nudge-gesture detector, the copied record and
// its launch edges, vibration with its timers, and the launch curve.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/WYNController.h"
#include "user_profile.h"
#include "support/input/scriptedinput.h"
#include "support/table/tablehost.h"

namespace {

using Node = Controller::Node;
using zztest::ScriptedInput;
using zztest::TestTableHost;

// A table without logic objects of its own: the adapter and its timers.
struct AdapterTable {
    // No logic objects are loaded. The host hands inputStep the frame's time step, and that is how
    // the scripted record moves on as frames are stepped.
    AdapterTable()
    {
        EXPECT_TRUE(host.loadLogic(std::vector<std::string>{}));
        host.inputStep = [this](float dt) { input.step(dt); };
    }
    FRController& adapter() { return host.adapter(); }

    // Declared before the host and so destroyed after it: the host's inputStep callback reaches
    // into this member.
    ScriptedInput input;
    TestTableHost host;
};

// Joins the pairs in list order with single blanks, so {65535, 0}, {0, 0} becomes "65535/0 0/0".
// An empty list gives an empty string.
std::string pairs(const std::vector<std::pair<Qv::u16, Qv::u16>>& list)
{
    std::string out;
    for (const auto& [left, right] : list)
        out += (out.empty() ? "" : " ") + std::to_string(left) + "/" + std::to_string(right);
    return out;
}

TEST(PlayControllerAdapter, NudgeGestures)
{
    // The time is absolute logic time in seconds, not a step, so a list of samples may also jump
    // backwards.
    struct Sample {
        float t, x, y;
    };
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        const char* latched; // Process's answer per sample
        float valueX, valueY, strength;
        bool active;
        float lastX; // the axis's last sampled x
    };
    // The axis values are those after the last sample, while the answers cover every sample. The
    // strength is the sum of the squares: a peak of 0.6 and 0.3 gives 0.36 + 0.09 = 0.45. In the
    // small-peak case the last answer is 1 although the axis ends inactive with zero values,
    // because latching and clearing happen in the same call.
    const Case cases[] = {
        {"a second sample 0.01 s later samples nothing", {{0.1f, 0.5f, 0}, {0.11f, 0.9f, 0}}, "00", 0, 0, 0, false,
         0.5f},
        {"growing over three samples, then shrinking: the largest latches, the next samples at once",
         {{0.1f, 0.2f, 0}, {0.2f, 0.4f, 0}, {0.3f, 0.6f, 0.3f}, {0.4f, 0.5f, 0.1f}, {0.401f, 0.4f, 0}},
         "00010", 0.6f, 0.3f, 0.45f, true, 0.4f},
        {"the first non-zero x gives the sign, the peak the size",
         {{0.1f, -0.1f, 0}, {0.2f, 0.5f, 0}, {0.3f, 0.7f, 0}, {0.4f, 0.2f, 0}}, "0001", -0.7f, 0, 0.49f, true, 0.2f},
        {"a small peak with nothing moving for 0.04 s latches and clears at once",
         {{0.1f, 0.05f, 0}, {0.2f, 0.04f, 0}}, "01", 0, 0, 0, false, 0.04f},
        {"a gesture holds while moving, clears after 0.04 s quiet, then another latches",
         {{0.1f, 0.5f, 0}, {0.2f, 0.3f, 0}, {0.205f, 0.6f, 0}, {0.3f, 0, 0}, {0.4f, 0.5f, 0}, {0.5f, 0.2f, 0}},
         "010001", 0.5f, 0, 0.25f, true, 0.2f},
        {"logic time taken back by a restored state: sampling starts over",
         {{5.0f, 0.5f, 0}, {0.1f, 0.6f, 0}, {0.2f, 0.3f, 0}}, "001", 0.6f, 0, 0.36f, true, 0.3f},
    };
    for (const Case& c : cases) {
        // The detector keeps its peak and sample time between calls, so each case needs an adapter
        // of its own.
        AdapterTable table;
        Node node = {};
        std::string latched;
        for (const Sample& s : c.samples) {
            node.nudgeX = s.x;
            node.nudgeY = s.y;
            *controller.activeNode = node;
            // The clock is set by hand and Process called directly, without stepping a frame, so
            // the detector sees the times as they are listed.
            table.host.SetTime(s.t);
            latched += table.adapter().Process() ? '1' : '0';
        }
        const FRControllerAxis& axis = table.adapter().nudgeAxis;
        EXPECT_EQ(latched, c.latched) << c.what;
        EXPECT_FLOAT_EQ(axis.valueX, c.valueX) << c.what;
        EXPECT_FLOAT_EQ(axis.valueY, c.valueY) << c.what;
        EXPECT_FLOAT_EQ(axis.strength, c.strength) << c.what;
        EXPECT_EQ(axis.active, c.active) << c.what;
        EXPECT_FLOAT_EQ(axis.x, c.lastX) << c.what;
    }
}

TEST(PlayControllerAdapter, CopiesTheRecordWithTheLaunchEdges)
{
    AdapterTable table;
    FRController& a = table.adapter();
    Node node = {};
    // The node is captured by reference: flipper and view values set between two calls stay in the
    // record until the test changes them.
    auto frame = [&](float pull, Qv::u8 pressed, Qv::u8 state) {
        node.launchPull = pull;
        node.launchPressed = pressed;
        node.launchState = state;
        table.input.setNode(node);
        table.host.stepFrame();
    };
    // "flag held rose fell digital"
    auto launch = [&] {
        std::ostringstream s;
        s << a.launchFlag << a.launchHeld << a.launchPressureRose << a.launchPressureFell << a.launchDigital;
        return s.str();
    };

    node.leftFlipperPressure = 0.25f;
    node.rightFlipperPressure = 0.75f;
    node.viewPressed = 1;
    frame(0.5f, 1, 2);
    // The pull went from 0 to 0.5, so it is held and has just risen. Launch kind 2 leaves the
    // digital flag at 0.
    EXPECT_EQ(launch(), "11100");
    EXPECT_FLOAT_EQ(a.launchPressure, 0.5f);
    EXPECT_FLOAT_EQ(a.leftPressure, 0.25f);
    EXPECT_FLOAT_EQ(a.rightPressure, 0.75f);
    EXPECT_TRUE(a.viewJustPressed);
    node.viewPressed = 0;
    frame(1.0f, 0, 1);
    // Kind 1 sets the digital flag. The pull grew from 0.5 to 1 but was already held, so this is
    // no second rise.
    EXPECT_EQ(launch(), "01001");
    EXPECT_FALSE(a.viewJustPressed);
    frame(0.0f, 0, 0);
    // The falling edge shows in the frame where the pull reaches 0, together with the end of the
    // hold.
    EXPECT_EQ(launch(), "00010");

    // A tilt raised during a frame reaches the interfaces from the next one.
    a.tilted = true;
    EXPECT_FALSE(a.tiltedThisFrame);
    frame(0.0f, 0, 0);
    EXPECT_TRUE(a.tiltedThisFrame);

    // A reset clears the outputs and the tilt but keeps the launch history:
    // a pull held over it does not rise again.
    frame(0.6f, 0, 2);
    table.host.Reset();
    EXPECT_EQ(launch(), "01000");
    EXPECT_FALSE(a.tilted);
    EXPECT_FLOAT_EQ(a.launchPressure, 0.0f);
    frame(0.6f, 0, 2);
    // Had the reset dropped the launch history, this would read "01100".
    EXPECT_EQ(launch(), "01000");
}

TEST(PlayControllerAdapter, MakesItsVibrationTimers)
{
    AdapterTable table;
    for (int side = 0; side < 2; ++side) {
        const std::string name = "Controller.vibration_timer[" + std::to_string(side) + "]";
        // The table was loaded without logic objects, so the nodes found under these names come
        // from the adapter.
        FRTarget* timer = table.host.node(name);
        ASSERT_NE(timer, nullptr) << name;
        EXPECT_TRUE(timer->IsInstanceOf("Timer"));
        EXPECT_EQ(timer->GetName().View(), Qv::PureString(name.c_str()));
        EXPECT_EQ(table.adapter().GetVibrationTimer(side), timer);
    }
}

TEST(PlayControllerAdapter, Vibration)
{
    struct Case {
        const char* what;
        std::vector<std::string> steps; // "L time strength", "R ...", "stop", "gameOver", "reset", "frames n", "switchOff"
        // The strengths the adapter ends with, up to 65535. They can differ from what was sent:
        // with vibration switched off the strength is still 65535 while the device gets 0/0.
        Qv::u32 left, right;
        const char* outputs; // left/right pairs the controller sent
    };
    // A strength is scaled by 65535 and rounded: 0.05 gives 3276.75, so 3277, and 0.5 gives
    // 32767.5, so 32768. A time of 0 means no end. An accepted request is sent even if it changes
    // nothing, which is why the out-of-range case expects 65535/0 twice.
    const Case cases[] = {
        {"time 0 at full strength: on until a new request", {"L 0 1", "frames 120"}, 65535, 0, "65535/0"},
        {"a frame's seconds at 0.05: 3277, off once its timer fired", {"R 0.0166667 0.05", "frames 3"}, 0, 0,
         "0/3277 0/0"},
        {"one side's timer leaves the other on", {"L 0.5 1", "R 0 0.5", "frames 40"}, 0, 32768,
         "65535/0 65535/32768 0/32768"},
        {"a stop ends both and their timers; requests work on", {"L 1 1", "stop", "frames 120", "L 0 0.25"}, 16384,
         0, "65535/0 0/0 16384/0"},
        {"after game over a request is ignored until the table resets",
         {"L 0 1", "stop", "gameOver", "L 0 1", "R 0.2 1", "frames 30", "reset", "R 0 1"}, 0, 65535,
         "65535/0 0/0 0/65535"},
        {"after game over an expired timer leaves the strengths", {"L 0.1 1", "gameOver", "frames 20"}, 65535, 0,
         "65535/0"},
        {"strengths outside 0 to 1 from table data are held to the range", {"L 0 2", "R 0 -1"}, 65535, 0,
         "65535/0 65535/0"},
        {"with the profile's switch off the device gets nothing", {"switchOff", "L 0 1"}, 65535, 0, "0/0"},
        {"with the controls screen's vibration off the device gets nothing", {"rumbleOff", "L 0 1"}, 65535, 0,
         "0/0"},
        {"a reset while vibrating stops the device", {"L 0 1", "reset"}, 0, 0, "65535/0 0/0"},
    };
    for (const Case& c : cases) {
        AdapterTable table;
        FRController& a = table.adapter();
        // The player has turned vibration on (a new profile has it off).
        userProfile.setUseVibration(1);
        // Both settings must be on for the device to get anything. They live in the global profile
        // and some cases switch them off, so they are set again for each case.
        userProfile.setUseRumble(true);
        for (const std::string& step : c.steps) {
            std::istringstream in(step);
            std::string op;
            // Steps such as "stop" carry no numbers; the failed reads then leave both values at 0.
            // For "frames" the time holds the frame count.
            float time = 0, strength = 0;
            in >> op >> time >> strength;
            if (op == "L")
                a.SetLeftVibration(time, strength);
            else if (op == "R")
                a.SetRightVibration(time, strength);
            else if (op == "stop")
                a.StopVibration();
            else if (op == "gameOver")
                a.DisableVibration();
            else if (op == "reset")
                table.host.Reset();
            else if (op == "frames")
                table.host.step(static_cast<int>(time));
            else if (op == "switchOff")
                userProfile.setUseVibration(0);
            else if (op == "rumbleOff")
                userProfile.setUseRumble(false);
            else
                ADD_FAILURE() << "unknown step " << step;
        }
        EXPECT_EQ(a.leftStrength, c.left) << c.what;
        EXPECT_EQ(a.rightStrength, c.right) << c.what;
        EXPECT_EQ(pairs(table.input.vibrations), c.outputs) << c.what;
    }
    // The profile outlives this test, so it is left in one fixed state whichever case ran last.
    userProfile.setUseVibration(1);
    userProfile.setUseRumble(false);
}

TEST(PlayControllerAdapter, LaunchCurve)
{
    struct Case {
        const char* what;
        // The calls run in order on one simulator; the result and the state are checked after the
        // last of them.
        std::vector<std::pair<float, float>> calls; // raw pressure, dt
        float result;
        Qv::s32 state;
    };
    const std::pair<float, float> quarter = {1.0f, 0.25f};
    // The quarters add up: two reach full pressure at 0.5 s, four reach 1 s, where the fall
    // begins. From there the curve passes 0.3 after 2 s and rests at 0.2 from 4 s on. A raw
    // pressure of 0.005 already counts as released and is passed through unchanged.
    const Case cases[] = {
        {"held 0.25 s", {quarter}, 0.5f, FRControllerSimulator::kRising},
        {"held 0.5 s: full, holding", {quarter, quarter}, 1.0f, FRControllerSimulator::kHolding},
        {"held 1 s: just falling", {quarter, quarter, quarter, quarter}, 1.0f, FRControllerSimulator::kFalling},
        {"2 s into falling", {quarter, quarter, quarter, quarter, {1.0f, 2.0f}}, 0.3f,
         FRControllerSimulator::kFalling},
        {"4 s into falling", {quarter, quarter, quarter, quarter, {1.0f, 4.0f}}, 0.2f,
         FRControllerSimulator::kFalling},
        {"and there it stays", {quarter, quarter, quarter, quarter, {1.0f, 30.0f}}, 0.2f,
         FRControllerSimulator::kFalling},
        {"released: the raw pressure", {quarter, quarter, {0.005f, 0.25f}}, 0.005f, FRControllerSimulator::kIdle},
        {"the next press starts over", {quarter, quarter, quarter, {0.0f, 1.0f}, quarter}, 0.5f,
         FRControllerSimulator::kRising},
    };
    for (const Case& c : cases) {
        FRControllerSimulator simulator;
        // Outside the curve's range, so a case without calls could not pass by accident.
        float result = -1.0f;
        for (const auto& [input, dt] : c.calls)
            result = simulator.ProcessInput(input, dt);
        EXPECT_NEAR(result, c.result, 1e-6f) << c.what;
        EXPECT_EQ(simulator.state, c.state) << c.what;
    }
}

} // namespace
