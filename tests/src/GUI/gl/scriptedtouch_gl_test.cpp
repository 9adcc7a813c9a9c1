// The scripted player's touches on a headless view: fingers and the left
// mouse button handed to the display layer become gamepad 0's touches at the
// next step, at the scripted pixel positions, in the order they went down,
// and leave it when they come up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "_linux/display/eaglview.h"
#include "base/gamepad.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"

namespace {

using Action = zztest::ScriptedInput::TouchAction;
constexpr int kMouse = zztest::ScriptedInput::kMouse;

struct Seen {
    int id; // relative to the first touch of the test
    float x, y; // pixels
};

std::vector<Seen> Touches(int firstId, float width, float height)
{
    std::vector<Seen> out;
    const Qv::Gamepad& pad = Qv::gamepads[0];
    for (int i = 0; i < pad.getTouchCount(); ++i) {
        const Qv::Gamepad::Touch& t = pad.getTouch(i);
        out.push_back({t.id - firstId, t.x * width, t.y * height});
    }
    return out;
}

TEST(ScriptedTouchGlTest, FingersAndTheMouseReachGamepadZeroStepByStep)
{
    constexpr float W = 200.0f;
    constexpr float H = 100.0f;
    zztest::gl::HeadlessContext gl{int(W), int(H)};
    ASSERT_TRUE(gl.ok());
    zztest::ScriptedInput input;
    const int first = Qv::globalTouchId;
    input.setTouches({
        {1, Action::Down, 3, 20.0f, 30.0f},
        {2, Action::Down, kMouse, 150.0f, 80.0f},
        {3, Action::Move, 3, 40.0f, 50.0f},
        {3, Action::Move, kMouse, 100.0f, 10.0f},
        {4, Action::Up, 3, 40.0f, 50.0f},
        {5, Action::Up, kMouse, 100.0f, 10.0f},
        // Down and up before one step: down in that step, up in the next.
        {6, Action::Down, 4, 1.0f, 1.0f},
        {6, Action::Up, 4, 1.0f, 1.0f},
    });
    const std::vector<std::vector<Seen>> expected = {
        {{0, 20, 30}},
        {{0, 20, 30}, {1, 150, 80}},
        {{0, 40, 50}, {1, 100, 10}},
        {{1, 100, 10}},
        {},
        {{2, 1, 1}},
        {},
    };
    for (size_t step = 0; step < expected.size(); ++step) {
        input.step();
        const std::vector<Seen> seen = Touches(first, W, H);
        ASSERT_EQ(seen.size(), expected[step].size()) << "step " << step + 1;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].id, expected[step][i].id) << "step " << step + 1 << ", touch " << i;
            EXPECT_NEAR(seen[i].x, expected[step][i].x, 1e-3f) << "step " << step + 1 << ", touch " << i;
            EXPECT_NEAR(seen[i].y, expected[step][i].y, 1e-3f) << "step " << step + 1 << ", touch " << i;
        }
    }
}

TEST(ScriptedTouchGlTest, WithoutALiveViewTouchesAreDropped)
{
    zztest::ScriptedInput input;
    input.fingerDown(1, 10.0f, 10.0f);
    input.mouseDown(5, 5);
    input.step();
    EXPECT_EQ(Qv::gamepads[0].getTouchCount(), 0);
    input.fingerUp(1, 10.0f, 10.0f);
    input.mouseUp(5, 5);
}

} // namespace
