// The input mapper on scripted gamepad frames: each frame sets the buttons,
// analogue channels, touches, acceleration and orientation of gamepad 0 right
// after the engine gamepads advance, as the keyboard and controller layer
// does.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform_glue.h"
#include "user_profile.h"
#include "base/gamepad.h"
#include "CFrond/WYN/Input/controller.h"
#include "support/countingnew.h"
#include "support/logcapture.h"

namespace {

using Node = Controller::Node;

// One scripted frame of input for gamepad 0; a default-built one is a pad at rest with every
// finger lifted. Only the channels listed are written by feed, and the tests count on the others
// reading zero: StickNudgeAndStickLaunch ends the plunger pull just by leaving the right stick
// out.
struct Frame {
    Qv::u32 buttons = 0;
    std::vector<std::pair<int, float>> channels;
    std::vector<Qv::Gamepad::Touch> touches;
    float accel[3] = {0.0f, 0.0f, 0.0f};
    int orientation = 0;
};

// The phase is down in every frame, even for a finger that stays or moves. A finger is followed by
// its id, and it lifts when a later frame no longer lists that id.
Qv::Gamepad::Touch touch(Qv::s32 id, float x, float y)
{
    return Qv::Gamepad::Touch{id, Qv::Gamepad::touchPhaseDown, x, y, 1.0f};
}

Frame touches(std::initializer_list<Qv::Gamepad::Touch> list)
{
    Frame f;
    f.touches = list;
    return f;
}

// Valid for n from 0 to 31; the unsigned 1 keeps bit 31 well defined.
constexpr Qv::u32 bit(int n)
{
    return 1u << n;
}

// The fixture drives a Controller that googletest builds anew for each test, but the platform
// flag, the user profile and gamepad 0 are globals shared by the whole test binary. SetUp and
// TearDown therefore both reset them, so no test depends on which one ran before it.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The motion tests overwrite this global, so TearDown needs the value it had before.
        m_SavedPlatform = applePlatform;
        profile().resetControlsToDefault();
        Qv::Gamepad& pad = Qv::gamepads[0];
        // Both states are cleared: a button left in either one could show up as a press or a
        // release in the first step.
        pad.m_current = {};
        pad.m_previous = {};
        pad.m_method = 1;
        // The feed belongs to one Controller. A test that builds its own must register it again,
        // with this fixture as the user pointer.
        c.setGamepadFeed(&ControllerTest::feed, this);
    }
    void TearDown() override
    {
        applePlatform = m_SavedPlatform;
        profile().resetControlsToDefault();
        Qv::gamepads[0].m_current = {};
        Qv::gamepads[0].m_previous = {};
        // Frames set the orientation through this call rather than through a field of the current
        // state, so it is put back the same way.
        Qv::gamepads[0].settleOrientation(0);
    }

    static UserProfile& profile() { return userProfile; }
    // x min, x max, y min, y max of the view or pause area.
    static void setArea(float* area, float xMin, float xMax, float yMin, float yMax)
    {
        area[0] = xMin;
        area[1] = xMax;
        area[2] = yMin;
        area[3] = yMax;
    }

    // One engine step with this frame on gamepad 0; the record of slot 0.
    const Node& step(const Frame& frame)
    {
        // The pointer is valid only while process runs, because the frame may be a temporary, as
        // in step() below. feed dereferences it without a null test, so code that calls process
        // directly has to set it first, as the tests with a fresh Controller do.
        m_Frame = &frame;
        c.process(1.0f / 60.0f);
        m_Frame = nullptr;
        // The same record comes back from every call. A reference kept from an earlier step shows
        // the values of the latest one, so check a result before stepping again.
        return c.nodes[0];
    }
    // A frame at rest: it lifts all fingers and releases all buttons and sticks.
    const Node& step() { return step(Frame()); }

    // Static so that it can serve as a plain callback; the fixture arrives through user. It runs
    // inside process, after the pad has advanced, so what it writes counts as the current frame
    // and the previous state remains available for finding presses and releases.
    static void feed(void* user)
    {
        const Frame* f = static_cast<ControllerTest*>(user)->m_Frame;
        Qv::Gamepad& pad = Qv::gamepads[0];
        pad.m_current.buttons = f->buttons;
        for (const auto& [channel, value] : f->channels)
            pad.m_current.channels[channel] = value;
        // The count limits which entries matter; entries beyond it keep whatever an earlier frame
        // wrote.
        pad.m_current.touchCount = static_cast<Qv::s32>(f->touches.size());
        for (size_t i = 0; i < f->touches.size(); ++i)
            pad.m_current.touches[i] = f->touches[i];
        for (int i = 0; i < 3; ++i)
            pad.m_current.accelerometer[i] = f->accel[i];
        pad.settleOrientation(f->orientation);
    }

    Controller c;
    const Frame* m_Frame = nullptr;
    int m_SavedPlatform = 0;
};

// ---------------------------------------------------------------------------
// Buttons, sticks and motion

TEST_F(ControllerTest, ButtonCodesOfFlippersLaunchAndSingleButtons)
{
    // One row holds the control codes, the buttons of two successive frames, and the record
    // expected after the second. Channels are given only to the second frame.
    struct Case {
        const char* what;
        Qv::u8 arms, analogLaunch, digitalLaunch, view, slowMotion;
        Qv::u32 before, now;
        std::vector<std::pair<int, float>> channels;
        // left, right, pressures, launchPressed, launchPull, launchState,
        // viewHeld, viewPressed, slowMotion, anyInput
        Qv::u8 left, right;
        float leftPressure, rightPressure;
        Qv::u8 launchPressed;
        float launchPull;
        Qv::u8 launchState, viewHeld, viewPressed, slow, anyInput;
    };
    // In the first row the left side holds buttons 15 and 13 at 0.4 and 0.7 and reports 0.7. In
    // the second, button 13 is newly pressed but is not part of code 8, and 15 was already down,
    // so anyInput stays 0: a held control does not count as new input. The view row shows that a
    // fresh view press does not count either, and that a flipper without a channel value is held
    // at pressure 0.
    const Case cases[] = {
        {"pairs: the larger pressure of each side", 10, 12, 0, 2, 15, 0, bit(15) | bit(14),
         {{15, 0.4f}, {13, 0.7f}, {14, 0.9f}, {16, 0.2f}}, 1, 1, 0.7f, 0.9f, 0, 0, 0, 0, 0, 0, 1},
        {"code 8: buttons 15 and 16 only", 8, 12, 0, 2, 15, bit(15), bit(15) | bit(13), {{15, 0.5f}, {13, 1.0f}},
         1, 0, 0.5f, 0.0f, 0, 0, 0, 0, 0, 0, 0},
        {"code 9: buttons 13 and 14", 9, 12, 0, 2, 15, 0, bit(14), {{14, 0.3f}}, 0, 1, 0.0f, 0.3f, 0, 0, 0, 0, 0, 0,
         1},
        {"code 16: pad for the left, bit 1 for the right", 16, 12, 0, 2, 15, 0, bit(6) | bit(1), {}, 1, 1, 1.0f, 1.0f,
         0, 0, 0, 0, 0, 0, 1},
        {"digital launch held and newly pressed", 10, 12, 0, 2, 15, 0, bit(0), {}, 0, 0, 0, 0, 1, 1.0f, 1, 0, 0, 0,
         1},
        {"digital launch held from before: no press", 10, 12, 0, 2, 15, bit(0), bit(0), {}, 0, 0, 0, 0, 0, 1.0f, 1,
         0, 0, 0, 0},
        {"analogue launch on 15 wins over the digital state", 10, 4, 0, 2, 15, 0, bit(15) | bit(0), {{15, 0.5f}}, 1,
         0, 0.5f, 0, 1, 0.5f, 2, 0, 0, 0, 1},
        {"view and slow motion on their buttons", 10, 12, 0, 2, 5, bit(16), bit(2) | bit(16), {}, 0, 1, 0, 0, 0, 0, 0,
         1, 1, 1, 0},
        {"code 15 holds nothing", 10, 12, 15, 15, 15, 0, 0xFFFFu & ~(bit(13) | bit(14) | bit(15)), {}, 0, 0, 0, 0, 0,
         0, 0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        UserProfile& p = profile();
        // The profile outlives the loop iteration, so each row sets every code it depends on.
        // Nudge code 15 switches nudging off, which keeps it out of anyInput.
        p.setControl_arms(k.arms);
        p.setControl_analogLaunch(k.analogLaunch);
        p.setControl_digitalLaunch(k.digitalLaunch);
        p.setControl_viewMode(k.view);
        p.setControl_slowMotion(k.slowMotion);
        p.setControl_nudge(15);
        Frame before;
        before.buttons = k.before;
        // This step only establishes the earlier buttons. Any press or release left over from the
        // preceding row falls into it, where nothing is checked.
        step(before);
        Frame now;
        now.buttons = k.now;
        now.channels = k.channels;
        const Node& n = step(now);
        // For the code 8 row, before is bit 15 and now is bits 15 and 13: the press mask is bit 13
        // and the release mask is empty.
        EXPECT_EQ(n.buttonsPressed, k.now & ~k.before);
        EXPECT_EQ(n.buttonsReleased, k.before & ~k.now);
        EXPECT_EQ(n.leftFlipper, k.left);
        EXPECT_EQ(n.rightFlipper, k.right);
        EXPECT_FLOAT_EQ(n.leftFlipperPressure, k.leftPressure);
        EXPECT_FLOAT_EQ(n.rightFlipperPressure, k.rightPressure);
        EXPECT_EQ(n.launchPressed, k.launchPressed);
        EXPECT_FLOAT_EQ(n.launchPull, k.launchPull);
        EXPECT_EQ(n.launchState, k.launchState);
        EXPECT_EQ(n.viewHeld, k.viewHeld);
        EXPECT_EQ(n.viewPressed, k.viewPressed);
        EXPECT_EQ(n.slowMotion, k.slow);
        EXPECT_EQ(n.anyInput, k.anyInput);
        EXPECT_EQ(n.controlMethod, 1);
    }
}

TEST_F(ControllerTest, StickBeyondTheThresholdFlicksOncePerCrossing)
{
    profile().setControl_screenLayout(11);
    profile().setControl_nudge(15);
    // A flick needs the previous value inside the threshold, or on the other side, and the new one
    // beyond it. 0.5 to 0.9 flicks, while 0.95, 1.0 and 0.85 stay beyond and do not. The last step
    // jumps from -0.85 straight to 0.81 and flicks without passing through the centre.
    const float xs[] = {0.0f, 0.5f, 0.9f, 0.95f, 1.0f, 0.85f, 0.3f, -0.9f, -1.0f, -0.85f, 0.81f};
    const int flicks[] = {0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 1};
    for (size_t i = 0; i < sizeof xs / sizeof xs[0]; ++i) {
        Frame f;
        // The y channel mirrors x, so both axes cross in the same frame with opposite signs.
        f.channels = {{Qv::Gamepad::channelLeftStickX, xs[i]}, {Qv::Gamepad::channelLeftStickY, -xs[i]}};
        const Node& n = step(f);
        EXPECT_EQ(n.flick[0], flicks[i]) << "frame " << i;
        EXPECT_EQ(n.flick[1], -flicks[i]) << "frame " << i;
        EXPECT_EQ(n.layoutX, flicks[i]) << "frame " << i;
        // layoutY has the opposite sign to flick[1], so with the mirrored stick it matches
        // layoutX.
        EXPECT_EQ(n.layoutY, flicks[i]) << "frame " << i;
    }
}

TEST_F(ControllerTest, StickNudgeAndStickLaunch)
{
    // Code 11: the left stick's x, and its y only upwards (negated); the
    // right stick's y pulls the plunger (code 12).
    Frame f;
    f.channels = {{Qv::Gamepad::channelLeftStickX, -0.3f},
                  {Qv::Gamepad::channelLeftStickY, 0.5f},
                  {Qv::Gamepad::channelRightStickY, -0.9f}};
    profile().setControl_nudge(11);
    const Node& n = step(f);
    EXPECT_FLOAT_EQ(n.nudgeX, -0.3f);
    EXPECT_FLOAT_EQ(n.nudgeY, -0.5f);
    EXPECT_EQ(n.launchPressed, 1); // flicked down in this frame
    EXPECT_FLOAT_EQ(n.launchPull, 0.9f);
    EXPECT_EQ(n.launchState, 2);
    EXPECT_EQ(n.anyInput, 1);
    // The same deflection again crosses nothing, so the press is over, while the launch state
    // stays 2 as long as the stick is pulled.
    const Node& held = step(f);
    EXPECT_EQ(held.launchPressed, 0);
    EXPECT_EQ(held.launchState, 2);

    // Stick y of -0.5 would negate to a nudge of 0.5, which is cut to 0. The right stick is left
    // out, which lets go of the plunger.
    f.channels = {{Qv::Gamepad::channelLeftStickY, -0.5f}};
    const Node& down = step(f);
    EXPECT_FLOAT_EQ(down.nudgeY, 0.0f);
    EXPECT_EQ(down.launchState, 0);
}

TEST_F(ControllerTest, MotionThresholdsOnPhoneAndTablet)
{
    // Sensitivity 0.6. A first frame after rest: the filtered change is 0.7
    // of the reading.
    struct Case {
        int platform, orientation;
        float accel[3];
        float thresholdX, thresholdY, nudgeX, nudgeY;
    };
    // Cancels the filter's 0.7, so the factor before k in each row is the change the mapper
    // compares with its threshold. For 1.05 * k the reading is 1.5, the smoothed value becomes
    // 0.45 and the change is 1.05.
    const float k = 1.0f / 0.7f;
    // A nudge is a base plus a slope times the excess over the threshold. In the first row 1.05
    // exceeds 1.0 by 0.05, giving 0.9 + 0.05 * 0.95 = 0.9475, with the sign opposite to the
    // acceleration. In the tablet portrait row with 1.5 the excess is 0.34; the same factors would
    // give 1.223, so the expected -1.0 is the limit.
    const Case cases[] = {
        // Handset, landscape: x 0.2 + 0.4 * 2.0, y 0.75 + 0.4 * 1.75.
        {1, 0, {1.05f * k, 0.0f, 0.0f}, 1.0f, 1.45f, -(0.9f + 0.05f * 0.95f), 0.0f},
        {1, 0, {0.99f * k, 0.0f, 1.5f * k}, 1.0f, 1.45f, 0.0f, 0.88f + 0.05f * 0.85f},
        // Handset, portrait: the y change is the screen's x.
        {1, 1, {0.0f, -1.5f * k, 0.0f}, 1.4f, 1.45f, 0.9f + 0.1f * 0.95f, 0.0f},
        {1, 1, {1.3f * k, 0.0f, 0.0f}, 1.4f, 1.45f, 0.0f, 0.0f},
        // Tablet, landscape: x 0.2 + 0.4 * 1.6, y 0.75 + 0.4 * 1.25.
        {0, 0, {-0.9f * k, 0.0f, 0.0f}, 0.84f, 1.25f, 0.9f + 0.06f * 0.95f, 0.0f},
        {0, 0, {0.0f, 1.3f * k, 0.0f}, 0.84f, 1.25f, 0.0f, 0.88f + 0.05f * 0.85f},
        // Tablet, portrait: x 0.6 + 0.4 * 1.4.
        {0, 1, {0.0f, 1.5f * k, 0.0f}, 1.16f, 1.25f, -1.0f, 0.0f},
        {0, 1, {0.0f, 1.1f * k, 0.0f}, 1.16f, 1.25f, 0.0f, 0.0f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "platform " << t.platform << " orientation " << t.orientation << " accel "
                                        << t.accel[0] << "," << t.accel[1] << "," << t.accel[2]);
        // Each row needs a filter at rest. With a shared Controller the smoothed value of the
        // preceding row would alter the change and spoil the expected numbers.
        Controller fresh;
        fresh.setGamepadFeed(&ControllerTest::feed, this);
        applePlatform = t.platform;
        profile().setControl_nudge(14);
        Frame f;
        f.orientation = t.orientation;
        for (int i = 0; i < 3; ++i)
            f.accel[i] = t.accel[i];
        // step() drives the fixture's own Controller, so the frame is handed over here by hand.
        m_Frame = &f;
        fresh.process(1.0f / 60.0f);
        m_Frame = nullptr;
        const Node& n = fresh.nodes[0];
        EXPECT_NEAR(fresh.shakeThresholdX, t.thresholdX, 1e-5f);
        EXPECT_NEAR(fresh.shakeThresholdY, t.thresholdY, 1e-5f);
        EXPECT_NEAR(n.nudgeX, t.nudgeX, 1e-4f);
        EXPECT_NEAR(n.nudgeY, t.nudgeY, 1e-4f);
        EXPECT_EQ(n.anyInput, t.nudgeX != 0.0f || t.nudgeY != 0.0f ? 1 : 0);
    }
}

TEST_F(ControllerTest, ShakeUsesTheStoredParameters)
{
    // Code 16 answers a shake with the initial parameters (0.3, 0.5, 6.0)
    // until a motion frame stores its own.
    profile().setControl_nudge(16);
    Frame f;
    // The change is 0.35, which is 0.05 over the initial threshold of 0.3, so the nudge is 0.5 +
    // 0.05 * 6.0 = 0.8 in size.
    f.accel[0] = 0.35f / 0.7f;
    EXPECT_NEAR(step(f).nudgeX, -(0.5f + 0.05f * 6.0f), 1e-4f);

    applePlatform = 1;
    profile().setControl_nudge(14);
    // These frames at rest do two jobs: code 14 stores the handset parameters, and the filter
    // settles back towards zero so that the next reading again shows 0.7 of itself as change.
    for (int i = 0; i < 60; ++i)
        EXPECT_FLOAT_EQ(step().nudgeX, 0.0f);
    profile().setControl_nudge(16);
    f.accel[0] = 1.05f / 0.7f;
    // A change of 1.05 is measured against the stored threshold of 1.0. The initial parameters
    // would give 0.5 + 0.75 * 6.0 = 5, far from the 0.9475 expected.
    EXPECT_NEAR(step(f).nudgeX, -(0.9f + 0.05f * 0.95f), 1e-4f);
}

TEST_F(ControllerTest, BlockedInputKeepsTheFilterSoNoFalseNudgeFollows)
{
    profile().setControl_nudge(14);
    applePlatform = 1;
    Frame tilted;
    tilted.accel[0] = 3.0f;
    tilted.buttons = bit(15) | bit(0);
    tilted.touches = {touch(1, 0.2f, 0.9f)};
    c.inputBlocked = 1;
    // While input is blocked, buttons, touches and nudges read as nothing, yet the raw
    // acceleration is still recorded. Forty frames give the smoothed value time to reach the
    // steady 3.0.
    for (int i = 0; i < 40; ++i) {
        const Node& n = step(tilted);
        EXPECT_EQ(n.leftFlipper, 0);
        EXPECT_EQ(n.launchPressed, 0);
        EXPECT_EQ(n.anyInput, 0);
        EXPECT_EQ(n.buttons, 0u);
        EXPECT_FLOAT_EQ(n.nudgeX, 0.0f);
        EXPECT_FLOAT_EQ(n.accel[0], 3.0f);
    }
    c.inputBlocked = 0;
    // With the filter caught up, the change is close to zero and the lasting tilt causes no nudge,
    // while the held flipper works again at once.
    const Node& after = step(tilted);
    EXPECT_FLOAT_EQ(after.nudgeX, 0.0f);
    EXPECT_EQ(after.leftFlipper, 1);

    // The same reading met without the filter running nudges at once.
    Controller fresh;
    // Here the filter starts from rest: 0.7 * 3.0 = 2.1 is well over the threshold, and the nudge
    // comes out at its limit of -1.
    fresh.setGamepadFeed(&ControllerTest::feed, this);
    m_Frame = &tilted;
    fresh.process(1.0f / 60.0f);
    m_Frame = nullptr;
    EXPECT_FLOAT_EQ(fresh.nodes[0].nudgeX, -1.0f);
}

TEST_F(ControllerTest, NoGamepadClearsTheRecordButFilters)
{
    // A negative index means that slot 0 has no gamepad. Buttons and touches are then ignored,
    // although feed still writes them to gamepad 0.
    c.padIndex[0] = -1;
    Frame f;
    f.buttons = bit(15);
    f.accel[1] = 1.0f;
    f.touches = {touch(1, 0.2f, 0.9f)};
    const Node& n = step(f);
    EXPECT_EQ(n.buttons, 0u);
    EXPECT_EQ(n.leftFlipper, 0);
    EXPECT_EQ(n.anyInput, 0);
    EXPECT_FLOAT_EQ(n.accel[1], 1.0f);
    // The first frame moves the smoothed value by 0.3 of the reading. The remaining 0.7 is the
    // change on which the motion tests base their numbers.
    EXPECT_FLOAT_EQ(n.accelSmooth[1], 0.3f);
}

TEST_F(ControllerTest, InvalidCodesFallBackToTheirDefaultsLoggingOnce)
{
    // Created before the codes are set and the steps run, so it sees a message from either.
    zztest::LogCapture log(Qv::log);
    profile().setControl_nudge(3);        // a button code: none for the nudge
    profile().setControl_arms(200);       // beyond every list
    profile().setControl_analogLaunch(15); // none for the analogue launch
    Frame f;
    f.touches = {touch(1, 0.2f, 0.5f)}; // a swipe candidate under the default nudge 19
    f.buttons = bit(13);
    f.channels = {{13, 0.6f}, {Qv::Gamepad::channelRightStickY, -0.5f}};
    // Five frames with the same bad codes: the values must be right in each one, while the log
    // counts below must stay at one.
    for (int i = 0; i < 5; ++i) {
        const Node& n = step(f);
        EXPECT_EQ(n.leftFlipper, 1);                 // pairs (default 10) from bit 13
        EXPECT_FLOAT_EQ(n.leftFlipperPressure, 0.6f); // the touch is no flipper press
        EXPECT_FLOAT_EQ(n.launchPull, 0.5f);          // right stick (default 12)
    }
    // A swipe is under way, which shows that the nudge code really fell back to 19.
    EXPECT_TRUE(c.firstTouch);
    // The blank after the number keeps a longer one, such as 30, from matching.
    EXPECT_EQ(log.countContaining("nudge code 3 "), 1);
    EXPECT_EQ(log.countContaining("flippers code 200 "), 1);
    EXPECT_EQ(log.countContaining("analogue launch code 15 "), 1);
}

// ---------------------------------------------------------------------------
// Touches

TEST_F(ControllerTest, TouchBands)
{
    struct Case {
        Qv::u8 nudge;
        float x, y;
        Qv::u8 left, right;
        float nudgeX, nudgeY;
    };
    // Under code 19 the flipper band starts at y = 0.7 and x = 0.5 belongs to neither side. Under
    // code 11 the lower band starts at y = 0.4 and x = 0.5 counts as right, whereas the top band
    // leaves a gap between its sides. Rows close to a limit pin down where it lies.
    const Case cases[] = {
        {19, 0.5f, 0.8f, 0, 0, 0, 0},   // the middle of the flipper band: neither
        {19, 0.49f, 0.8f, 1, 0, 0, 0},  //
        {19, 0.51f, 0.7f, 0, 1, 0, 0},  // y = 0.7 is in the flipper band
        {19, 0.2f, 0.69f, 0, 0, 0, 0},  // a swipe candidate
        {11, 0.3f, 0.2f, 1, 0, 0, 0},   // top band: flippers on the sides
        {11, 0.5f, 0.2f, 0, 0, 0, 0},   // and nothing between
        {11, 0.61f, 0.39f, 0, 1, 0, 0}, //
        {11, 0.5f, 0.4f, 0, 1, 0, 0},   // lower band: x = 0.5 is right
        {17, 0.3f, 0.2f, 0, 0, -1, 0},  // touch-nudge codes: the sides nudge
        {18, 0.7f, 0.1f, 0, 0, 1, 0},   //
        {17, 0.5f, 0.1f, 0, 0, 0, -1},  // and the middle pushes up
        {18, 0.45f, 0.6f, 1, 0, 0, 0},  // lower band: flippers
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(k.nudge) << " at " << k.x << "," << k.y);
        profile().setControl_nudge(k.nudge);
        const Node& n = step(touches({touch(5, k.x, k.y)}));
        EXPECT_EQ(n.leftFlipper, k.left);
        EXPECT_EQ(n.rightFlipper, k.right);
        EXPECT_FLOAT_EQ(n.leftFlipperPressure, k.left ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(n.nudgeX, k.nudgeX);
        EXPECT_FLOAT_EQ(n.nudgeY, k.nudgeY);
        // Any touch that is looked at counts as input, even one that moves no flipper and gives no
        // nudge.
        EXPECT_EQ(n.anyInput, 1);
        // Lifts the finger, so the next row starts with a new touch and no swipe is left open.
        step();
    }
}

TEST_F(ControllerTest, SwipeNudges)
{
    bool pending = false;
    // The query reads the variable through the pointer, so changing pending below takes effect
    // without registering it again.
    c.setPendingLaunchQuery([](void* user) { return *static_cast<bool*>(user); }, &pending);
    // Sensitivity 0.6: the squared length must reach 0.0011 + 0.4 * 0.05.
    struct Case {
        const char* what;
        bool pending;
        std::vector<std::pair<float, float>> path;
        float nudgeX, nudgeY;
    };
    // Only the start and end points matter. The first row moves by (0.3, -0.4), length 0.5, and
    // scales to (0.6, -0.8). The second has a squared length of 0.0212 against the limit of
    // 0.0211; the third has 0.01 and gives nothing. A swipe of zero length must also give zero
    // rather than a division by zero.
    const Case cases[] = {
        {"long: a unit vector", false, {{0.3f, 0.5f}, {0.45f, 0.3f}, {0.6f, 0.1f}}, 0.6f, -0.8f},
        {"just long enough", false, {{0.3f, 0.5f}, {0.3f, 0.5f + std::sqrt(0.0212f)}}, 0.0f, 1.0f},
        {"below the threshold", false, {{0.3f, 0.5f}, {0.4f, 0.5f}}, 0.0f, 0.0f},
        {"no movement", false, {{0.3f, 0.5f}, {0.3f, 0.5f}}, 0.0f, 0.0f},
        {"a launch is pending", true, {{0.3f, 0.5f}, {0.6f, 0.1f}}, 0.0f, 0.0f},
    };
    Qv::s32 id = 100;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pending = k.pending;
        ++id;
        for (const auto& [x, y] : k.path) {
            const Node& n = step(touches({touch(id, x, y)}));
            EXPECT_FLOAT_EQ(n.nudgeX, 0.0f);
            EXPECT_FLOAT_EQ(n.nudgeY, 0.0f);
        }
        // A pending launch keeps the swipe from starting at all, so there is nothing to evaluate
        // on lifting.
        EXPECT_EQ(c.firstTouch, !k.pending);
        // The nudge is given in the frame in which the finger is gone, not while it moves, and
        // lasts for that single frame.
        const Node& lifted = step();
        EXPECT_NEAR(lifted.nudgeX, k.nudgeX, 1e-5f);
        EXPECT_NEAR(lifted.nudgeY, k.nudgeY, 1e-5f);
        EXPECT_FALSE(c.firstTouch);
        EXPECT_FLOAT_EQ(c.swipeStart[0], 0.0f);
        const Node& next = step();
        EXPECT_FLOAT_EQ(next.nudgeX, 0.0f);
    }
}

TEST_F(ControllerTest, SwipeFollowsOnlyItsOwnTouch)
{
    // A second finger neither starts a second swipe nor moves the first; a
    // flipper touch is no swipe.
    const Node& a = step(touches({touch(1, 0.2f, 0.5f), touch(2, 0.8f, 0.2f), touch(3, 0.8f, 0.9f)}));
    EXPECT_EQ(a.rightFlipper, 1);
    EXPECT_EQ(c.releasedTouchID, 1);
    // The order of the touches is swapped on purpose: the swipe must be matched by id, not by
    // position in the list.
    step(touches({touch(2, 0.1f, 0.1f), touch(1, 0.2f, 0.55f)}));
    EXPECT_FLOAT_EQ(c.swipeEnd[0], 0.2f);
    EXPECT_FLOAT_EQ(c.swipeEnd[1], 0.55f);
    // The swiping finger goes on into the flipper band: still its swipe.
    step(touches({touch(2, 0.1f, 0.1f), touch(1, 0.2f, 0.9f)}));
    EXPECT_FLOAT_EQ(c.swipeEnd[1], 0.9f);
    // From (0.2, 0.5) to (0.2, 0.9) is straight down, hence (0, 1). Finger 2 is still on the
    // screen, so the swipe ends with its own touch and does not wait for the others.
    const Node& lifted = step(touches({touch(2, 0.1f, 0.1f)}));
    EXPECT_FLOAT_EQ(lifted.nudgeX, 0.0f);
    EXPECT_FLOAT_EQ(lifted.nudgeY, 1.0f);
}

TEST_F(ControllerTest, PauseAfterEveryFingerLeft)
{
    setArea(c.pauseArea, 0.9f, 1.0f, 0.0f, 0.1f);
    const std::vector<Frame> frames = {
        touches({touch(1, 0.95f, 0.05f), touch(2, 0.3f, 0.9f)}),
        touches({touch(2, 0.3f, 0.9f)}),
        touches({touch(2, 0.3f, 0.9f), touch(3, 0.7f, 0.9f)}),
        touches({}),
        touches({}),
    };
    // The pause finger is gone in frame 1, but fingers 2 and 3 hold the pause back until frame 3.
    // Frame 4 shows that it is reported once only.
    const bool pauses[] = {false, false, false, true, false};
    for (size_t i = 0; i < frames.size(); ++i) {
        const Node& n = step(frames[i]);
        EXPECT_EQ((n.buttonsPressed & Controller::pauseButtonBit) != 0, pauses[i]) << "frame " << i;
        if (i == 0) {
            EXPECT_EQ(n.leftFlipper, 1);  // the other finger still plays
            EXPECT_EQ(n.rightFlipper, 0); // the pause touch does not
        }
    }
}

TEST_F(ControllerTest, ViewAreaTouches)
{
    setArea(c.viewArea, 0.0f, 0.1f, 0.0f, 0.1f);
    const Node& first = step(touches({touch(4, 0.1f, 0.1f)})); // bounds inclusive
    EXPECT_EQ(first.viewPressed, 1);
    EXPECT_EQ(first.viewHeld, 1);
    EXPECT_EQ(first.leftFlipper, 0);
    const Node& held = step(touches({touch(4, 0.05f, 0.05f)}));
    EXPECT_EQ(held.viewPressed, 0);
    EXPECT_EQ(held.viewHeld, 1);
    // Unlike a swipe, the view area does not keep its finger: once outside, the same touch plays
    // the flipper.
    const Node& gone = step(touches({touch(4, 0.3f, 0.9f)}));
    EXPECT_EQ(gone.viewHeld, 0);
    EXPECT_EQ(gone.leftFlipper, 1);
}

TEST_F(ControllerTest, LockedTouchPlaysNothingButHoldsThePause)
{
    setArea(c.pauseArea, 0.9f, 1.0f, 0.0f, 0.1f);
    c.lockTouch(7);
    // Locking an id twice must leave a single entry.
    c.lockTouch(7);
    EXPECT_EQ(c.lockedTouches.getCount(), 1);
    // Locked: no flipper, no swipe start, no pause touch, no input.
    const Node& a = step(touches({touch(7, 0.3f, 0.9f)}));
    EXPECT_EQ(a.leftFlipper, 0);
    EXPECT_EQ(a.anyInput, 0);
    step(touches({touch(7, 0.3f, 0.5f)}));
    EXPECT_FALSE(c.firstTouch);
    step(touches({touch(7, 0.95f, 0.05f)}));
    // The locked finger lifted from inside the pause area, but it was never taken as a pause
    // touch, so no pause follows.
    EXPECT_EQ(step().buttonsPressed & Controller::pauseButtonBit, 0u);

    // A pause touch ends while the locked one stays down: the pause waits.
    step(touches({touch(8, 0.95f, 0.05f), touch(7, 0.3f, 0.9f)}));
    EXPECT_EQ(step(touches({touch(7, 0.3f, 0.9f)})).buttonsPressed & Controller::pauseButtonBit, 0u);
    EXPECT_NE(step().buttonsPressed & Controller::pauseButtonBit, 0u);

    // A swipe whose touch gets locked no longer moves.
    step(touches({touch(9, 0.3f, 0.5f)}));
    // The swipe is already open here; locking freezes its end point at y = 0.5, although the
    // finger moves on to 0.1.
    c.lockTouch(9);
    step(touches({touch(9, 0.3f, 0.1f)}));
    EXPECT_FLOAT_EQ(c.swipeEnd[1], 0.5f);
    c.releaseTouch(9);
    // Releasing an id that is not locked changes nothing. Touch 7 is still in the list although
    // its finger has lifted: lifting does not unlock.
    c.releaseTouch(12345);
    EXPECT_EQ(c.lockedTouches.getCount(), 1);
    c.resetIgnorList();
    EXPECT_EQ(c.lockedTouches.getCount(), 0);
}

TEST_F(ControllerTest, BlankAreasByKey)
{
    c.addTouchBlankArea(3, 0.0f, 0.2f, 0.8f, 1.0f);
    // Adding a key that exists replaces its rectangle, so three calls leave two areas.
    c.addTouchBlankArea(3, 0.8f, 1.0f, 0.8f, 1.0f);
    c.addTouchBlankArea(4, 0.4f, 0.45f, 0.0f, 1.0f);
    ASSERT_EQ(c.blankAreas.getCount(), 2);
    EXPECT_EQ(c.blankAreas[0].key, 3);
    EXPECT_FLOAT_EQ(c.blankAreas[0].xMin, 0.8f);

    const Node& inFirst = step(touches({touch(1, 0.1f, 0.9f), touch(2, 0.9f, 0.9f)}));
    EXPECT_EQ(inFirst.leftFlipper, 1); // the replaced rectangle no longer blanks
    EXPECT_EQ(inFirst.rightFlipper, 0);
    EXPECT_EQ(inFirst.anyInput, 1);

    // An unknown key is ignored, and removing key 3 must leave the area of key 4 in place.
    c.removeTouchBlankArea(99);
    c.removeTouchBlankArea(3);
    ASSERT_EQ(c.blankAreas.getCount(), 1);
    EXPECT_EQ(c.blankAreas[0].key, 4);
    // Finger 2 was down inside the area before; blanking is judged anew in each frame, so it plays
    // as soon as the area is gone.
    EXPECT_EQ(step(touches({touch(2, 0.9f, 0.9f)})).rightFlipper, 1);
}

TEST_F(ControllerTest, DisabledTouchesAreNotLookedAt)
{
    c.touchDisabled = 1;
    const Node& n = step(touches({touch(1, 0.1f, 0.9f)}));
    EXPECT_EQ(n.leftFlipper, 0);
    EXPECT_EQ(n.anyInput, 0);
    c.enableTouch();
    // The touch is unchanged; only enableTouch makes it count.
    EXPECT_EQ(step(touches({touch(1, 0.1f, 0.9f)})).leftFlipper, 1);
}

TEST_F(ControllerTest, TouchAnywhereLaunchesInsteadOfFlipping)
{
    c.touchAnywhereLaunches = 1;
    const Node& n = step(touches({touch(1, 0.1f, 0.9f)}));
    // The touch acts as button 0 with a full pull, and the flipper under it stays still.
    EXPECT_EQ(n.buttons & bit(0), bit(0));
    EXPECT_EQ(n.launchState, 2);
    EXPECT_FLOAT_EQ(n.launchPull, 1.0f);
    EXPECT_EQ(n.leftFlipper, 0);
    // Blank areas and locked touches still do nothing.
    c.addTouchBlankArea(2, 0.0f, 0.2f, 0.8f, 1.0f);
    EXPECT_EQ(step(touches({touch(1, 0.1f, 0.9f)})).buttons & bit(0), 0u);
    c.touchAnywhereLaunches = 0;
    c.removeTouchBlankArea(2);
    // The finger has been down throughout and becomes a flipper touch once the flag and the blank
    // area are gone.
    EXPECT_EQ(step(touches({touch(1, 0.1f, 0.9f)})).leftFlipper, 1);
}

TEST_F(ControllerTest, LaunchPressWithATouchAddsButtonZero)
{
    profile().setControl_analogLaunch(4);
    Frame f = touches({touch(1, 0.8f, 0.9f)});
    f.buttons = bit(15);
    // Channel 15 alone would pull by 0.3; together with a touch, the press becomes a full pull of
    // 1.0 and button 0 is added to both the held and the pressed masks.
    f.channels = {{15, 0.3f}};
    const Node& n = step(f);
    EXPECT_EQ(n.launchPressed, 1);
    EXPECT_FLOAT_EQ(n.launchPull, 1.0f);
    EXPECT_EQ(n.buttons & bit(0), bit(0));
    EXPECT_EQ(n.buttonsPressed & bit(0), bit(0));
}

TEST_F(ControllerTest, TenTouchesAllocateNothing)
{
    c.addTouchBlankArea(1, 0.0f, 0.05f, 0.0f, 0.05f);
    c.lockTouch(3);
    // The frame is built once, and the counted loop changes it only in place, so the test itself
    // adds no allocations. The ten touches run from (0.02, 0.3) to (0.92, 0.84) and so reach
    // several bands.
    Frame f;
    for (int i = 0; i < 10; ++i)
        f.touches.push_back(touch(i, 0.1f * float(i) + 0.02f, 0.3f + 0.06f * float(i)));
    const Qv::u8 codes[] = {19, 17, 14, 16, 11};
    for (Qv::u8 code : codes) {
        profile().setControl_nudge(code);
        // A first step outside the count, so that work done only once after a change of code is
        // not measured.
        step(f);
        zztest::allocationCount = 0;
        zztest::countAllocations = true;
        for (int i = 0; i < 20; ++i) {
            f.touches[9].x = 0.9f - 0.01f * float(i);
            step(f);
        }
        // Lifting all fingers is counted too, because that is where an open swipe is evaluated.
        step();
        // Counting stops before the check, as googletest may allocate for its own messages.
        zztest::countAllocations = false;
        EXPECT_EQ(zztest::allocationCount.load(), 0) << "nudge code " << int(code);
    }
}

} // namespace
