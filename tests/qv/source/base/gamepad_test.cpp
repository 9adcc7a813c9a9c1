/*
 * Runs Gamepad through simulated frames and checks what each process call leaves as current and
 * previous state. Input arrives through globals, the touch list, the orientation and the
 * acceleration, which a test sets before calling process with the frame's time in seconds. One
 * call moves the current state to the previous one and then takes in the new input, so the order
 * of setting globals and calling process matters. The last test goes through the static functions
 * and the global gamepads array instead of the fixture's own pad.
 */
#include <gtest/gtest.h>

#include "base/dynamicarray.h"
#include "base/gamepad.h"
#include "base/rendererseam.h"

namespace {

// Puts a fake view's touch list and accelerometer in place and restores the
// globals afterwards.
class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedOrientation = Qv::iOSOrientation;
        for (int i = 0; i < 3; ++i)
            m_savedAcceleration[i] = Qv::eaglAcceleration[i];
        m_pad = Qv::Gamepad();
    }
    void TearDown() override
    {
        // The list is a member of the fixture and dies with it, so the global pointer is cleared;
        // otherwise it would dangle into the next test.
        Qv::eaglTouches = nullptr;
        Qv::iOSOrientation = m_savedOrientation;
        for (int i = 0; i < 3; ++i)
            Qv::eaglAcceleration[i] = m_savedAcceleration[i];
    }

    // Ids count up from firstId while x rises and y falls by 0.01 per touch, so the fourth touch
    // is at (0.03, 0.97). A swapped coordinate or a wrong order would therefore show.
    void addTouches(int n, int firstId)
    {
        for (int i = 0; i < n; ++i)
            m_touches.add(Qv::EAGLTouch{nullptr, firstId + i, 0.01f * float(i), 1.0f - 0.01f * float(i)});
    }

    Qv::DynamicArray<Qv::EAGLTouch> m_touches;
    Qv::Gamepad m_pad;
    Qv::s32 m_savedOrientation = 0;
    float m_savedAcceleration[3] = {};
};

TEST_F(GamepadTest, ProcessCopiesAtMost32TouchesAndKeepsThePreviousFrame)
{
    // Eight touches more than the pad keeps: ids 100 to 131 are copied and 132 to 139 are dropped.
    addTouches(40, 100);
    Qv::eaglTouches = &m_touches;
    m_pad.process(0.016f, true);
    ASSERT_EQ(m_pad.getTouchCount(), 32);
    for (int i = 0; i < 32; ++i) {
        const Qv::Gamepad::Touch& t = m_pad.getTouch(i);
        EXPECT_EQ(t.id, 100 + i);
        // addTouches sets neither a phase nor a pressure, so this value and the pressure below
        // come from process.
        EXPECT_EQ(t.phase, 2);
        EXPECT_EQ(t.x, 0.01f * float(i));
        EXPECT_EQ(t.y, 1.0f - 0.01f * float(i));
        EXPECT_EQ(t.pressure, 1.0f);
    }
    EXPECT_EQ(m_pad.getPreviousTouchCount(), 0);

    // Next frame: two touches; the 32 of before are the previous frame's.
    m_touches.removeAll();
    addTouches(2, 500);
    m_pad.process(0.016f, true);
    EXPECT_EQ(m_pad.getTouchCount(), 2);
    EXPECT_EQ(m_pad.getTouch(1).id, 501);
    EXPECT_EQ(m_pad.getPreviousTouchCount(), 32);
    // Index 31 held id 100 + 31 in the first frame, which shows that the whole earlier list moved
    // over and not just its count.
    EXPECT_EQ(m_pad.getPreviousTouch(31).id, 131);

    // No view: no touches.
    Qv::eaglTouches = nullptr;
    m_pad.process(0.016f, true);
    EXPECT_EQ(m_pad.getTouchCount(), 0);
    EXPECT_EQ(m_pad.getPreviousTouchCount(), 2);
}

TEST_F(GamepadTest, ProcessShiftsButtonsChannelsAndKeysAndReadsTheAccelerometer)
{
    // The current state is written directly, standing in for input collected since the last frame.
    // After one process call it must be found in the previous state, with the current one back at
    // zero.
    m_pad.m_current.buttons = 0x00018003u;
    m_pad.m_current.channels[Qv::Gamepad::channelLeftStickX] = -0.5f;
    m_pad.m_current.channels[15] = 0.75f;
    m_pad.m_current.keys[65] = 1;
    Qv::eaglAcceleration[0] = 0.25f;
    Qv::eaglAcceleration[1] = 0.5f;
    Qv::eaglAcceleration[2] = -1.0f;

    m_pad.process(0.016f, true);
    EXPECT_EQ(m_pad.getPreviousButtons(), 0x00018003u);
    EXPECT_EQ(m_pad.getButtons(), 0u);
    EXPECT_EQ(m_pad.getPreviousChannel(Qv::Gamepad::channelLeftStickX), -0.5f);
    EXPECT_EQ(m_pad.getPreviousChannel(15), 0.75f);
    EXPECT_EQ(m_pad.getChannel(15), 0.0f);
    EXPECT_EQ(m_pad.getLeftStickX(), 0.0f);
    EXPECT_EQ(m_pad.m_previous.keys[65], 1);
    EXPECT_EQ(m_pad.m_current.keys[65], 0);
    // The second axis is read with its sign inverted.
    EXPECT_EQ(m_pad.getAccelerometerX(), 0.25f);
    EXPECT_EQ(m_pad.getAccelerometerY(), -0.5f);
    EXPECT_EQ(m_pad.getAccelerometerZ(), -1.0f);
}

TEST_F(GamepadTest, OrientationIsAcceptedOnlyAfterItHeldLongerThanTheDelay)
{
    // Settling makes 0 the accepted orientation at once, so the test does not depend on what the
    // global held before.
    m_pad.settleOrientation(0);
    m_pad.setOrientationDelay(0.5f);

    // A turn to portrait that flips back before the delay is never accepted.
    Qv::iOSOrientation = 1;
    // 20 frames of 0.02 s make about 0.4 s, less than the delay of 0.5 s.
    for (int frame = 0; frame < 20; ++frame) {
        m_pad.process(0.02f, true);
        EXPECT_EQ(m_pad.getOrientation(), 0) << frame;
    }
    Qv::iOSOrientation = 0;
    for (int frame = 0; frame < 5; ++frame)
        m_pad.process(0.02f, true);
    EXPECT_EQ(m_pad.getOrientation(), 0);

    // Held: accepted once the time seen exceeds the delay (the first frame
    // of a new value only starts its clock).
    Qv::iOSOrientation = 2;
    // 0.125 is exact in binary, so four frames add up to exactly 0.5 and the comparison with the
    // delay is free of rounding. The fifth counted frame brings 0.625 and the turn is accepted.
    m_pad.process(0.125f, true);
    for (int frame = 0; frame < 4; ++frame) {
        m_pad.process(0.125f, true); // 0.5 s seen after the fourth: not more than the delay
        EXPECT_EQ(m_pad.getOrientation(), 0) << frame;
    }
    m_pad.process(0.125f, true);
    EXPECT_EQ(m_pad.getOrientation(), 2);
}

TEST_F(GamepadTest, InitializeStoresTheConfigurationAndSettlesTheOrientation)
{
    Qv::GamepadConfig config;
    EXPECT_EQ(config.m_method, 1);
    for (bool flag : config.m_flags)
        EXPECT_FALSE(flag);
    // The flags start out false, so finding one true after initialize shows that the caller's
    // configuration was stored.
    for (bool& flag : config.m_flags)
        flag = true;
    // Set before initialize and setupDefaultAll, so that the pad can report 3 without a frame
    // having been processed or a delay having passed.
    Qv::iOSOrientation = 3;
    Qv::Gamepad::initialize(config);
    Qv::Gamepad::setupDefaultAll();
    EXPECT_TRUE(Qv::Gamepad::isInitialized());
    EXPECT_TRUE(Qv::Gamepad::getConfig().m_flags[5]);
    EXPECT_EQ(Qv::gamepads[0].m_method, 1);
    EXPECT_EQ(Qv::gamepads[0].getOrientation(), 3);

    addTouches(3, 7);
    Qv::eaglTouches = &m_touches;
    Qv::Gamepad::processAll(0.016f);
    EXPECT_EQ(Qv::gamepads[0].getTouchCount(), 3);
    Qv::eaglTouches = nullptr;
    Qv::Gamepad::processAll(0.016f);
    EXPECT_EQ(Qv::gamepads[0].getTouchCount(), 0);
}

} // namespace
