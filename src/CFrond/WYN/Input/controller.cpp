/*
 * Turns gamepad, accelerometer and touch readings into flipper, nudge, launch, view, slow-motion
 * and layout values, held in one node per player slot. Each call of process() reads the control
 * codes from the profile, clears a node's outputs and calls fill(), which copies the pad, derives
 * flicks and filtered acceleration, and runs the setters. Their order matters: a launch button
 * gives way to an analogue pull, and touches come last so they can add to or replace what the pad
 * produced. Blank areas, locked touches and an unfinished swipe live in the Controller and carry
 * over between frames.
 */
#include "controller.h"

#include <cmath>
#include <cstring>

#include "device_query.h"
#include "table_profile.h"
#include "base/format.h"
#include "base/gamepad.h"
#include "base/log.h"

Controller controller;

namespace {

Qv::Log log_controller(Qv::log, Qv::PureString("controller"), Qv::LogNotice);

// Indexed by Control, like codeDefaults and m_ReportedCode, so the order of the three must stay
// the same.
const char* const controlNames[Controller::Control_Count] = {
    "flippers", "nudge", "analogue launch", "digital launch", "view", "slow motion", "screen layout",
};

// Gamepad button bits and analogue channels the mapping reads.
enum : Qv::u32 {
    bitDpadPlusY = 4,
    bitDpadPlusX = 5,
    bitDpadMinusX = 6,
    bitDpadMinusY = 7,
    bitRightFlipperPad = 1, // the right flipper of flipper code 16
};

constexpr Qv::u32 bit(Qv::u32 n)
{
    return 1u << n;
}

constexpr Qv::u32 dpadBits = bit(bitDpadPlusY) | bit(bitDpadPlusX) | bit(bitDpadMinusX) | bit(bitDpadMinusY);

// The button bit of a single-button code (view, digital launch, slow
// motion); none for code 15.
Qv::u32 uniButtonMask(Qv::u8 code)
{
    // Codes 0 to 3 are their own bit numbers, but 4 to 7 are not: code 4 gives bit 15 and code 6
    // gives bit 13. The zero mask of the default case makes every test against it false, which is
    // how a control is switched off.
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
        return bit(code);
    case 4:
        return bit(15);
    case 5:
        return bit(16);
    case 6:
        return bit(13);
    case 7:
        return bit(14);
    default:
        return 0;
    }
}

float minOne(float v)
{
    return v < 1.0f ? v : 1.0f;
}

// The rectangle is stored as xMin, xMax, yMin, yMax, not as two corner points, and its edges count
// as inside.
bool inRect(const float* r, float x, float y)
{
    return x >= r[0] && x <= r[1] && y >= r[2] && y <= r[3];
}

// Clears what is copied from the pad but leaves accelSmooth alone, because the filter needs its
// history from frame to frame.
void clearCopied(Controller::Node& n)
{
    n.controlMethod = 0;
    n.buttons = n.buttonsPressed = n.buttonsReleased = 0;
    for (int i = 0; i < 4; ++i)
        n.sticks[i] = n.prevSticks[i] = 0.0f;
    n.pressure13 = n.pressure14 = n.pressure15 = n.pressure16 = 0.0f;
    n.held13 = n.held14 = n.held15 = n.held16 = 0;
    n.pressed13 = n.pressed14 = n.pressed15 = n.pressed16 = 0;
    for (int i = 0; i < 3; ++i)
        n.accel[i] = 0.0f;
}

// Must run before the setters, since most of them write a value only when their condition holds
// and would otherwise leave last frame's value standing.
void clearOutputs(Controller::Node& n)
{
    n.leftFlipper = n.rightFlipper = 0;
    n.launchPressed = 0;
    n.viewHeld = n.viewPressed = 0;
    n.anyInput = 0;
    n.slowMotion = 0;
    n.leftFlipperPressure = n.rightFlipperPressure = 0.0f;
    n.nudgeX = n.nudgeY = 0.0f;
    n.launchPull = 0.0f;
    n.layoutX = n.layoutY = 0;
    n.launchState = 0;
}

void copyAcceleration(Controller::Node& n, const Qv::Gamepad& pad)
{
    n.accel[0] = pad.getAccelerometerX();
    n.accel[1] = pad.getAccelerometerY();
    n.accel[2] = pad.getAccelerometerZ();
}

// The low-pass filter and the change against it.
void filterAcceleration(Controller::Node& n)
{
    for (int i = 0; i < 3; ++i) {
        // The smoothed value moves 30% of the way to the new reading, and the delta is what
        // remains. A jump from 0 to 1 gives a delta of 0.7, then 0.49 in the next frame if the
        // reading stays, so a steady tilt fades out and a sudden shake stands out.
        n.accelSmooth[i] = 0.7f * n.accelSmooth[i] + 0.3f * n.accel[i];
        n.accelDelta[i] = n.accel[i] - n.accelSmooth[i];
    }
}

// The shake response: x from one axis, y from the magnitude of the other two.
void applyShake(Controller::Node& n, float a, float b, float c, float thresholdX, float baseX, float gainX,
                float thresholdY, float baseY, float gainY)
{
    // The push is opposite in sign to the acceleration. With the constructor's values, a = 0.35
    // gives 0.5 + 0.05 * 6 = 0.8 and so nudgeX = -0.8. At or below the threshold nudgeX keeps what
    // an earlier step wrote.
    if (a > thresholdX)
        n.nudgeX = -minOne(baseX + (a - thresholdX) * gainX);
    if (-a > thresholdX)
        n.nudgeX = minOne(baseX + (-a - thresholdX) * gainX);
    // A magnitude has no sign, so the direction of the shake on these two axes is lost and only
    // its strength counts.
    const float magnitude = std::sqrt(b * b + c * c);
    if (magnitude > thresholdY)
        n.nudgeY = minOne(baseY + (magnitude - thresholdY) * gainY);
}

} // namespace

// One default per Control. checkedCode() returns these without testing them, so each must itself
// be a code that isValidCode() accepts.
const Qv::u8 Controller::codeDefaults[Control_Count] = {10, 19, 12, 0, 2, 15, 15};

// The accepted sets must match the cases in the setters below. For the single-button controls, 0
// to 7 are the codes uniButtonMask() maps to a button, and 15 means none.
bool Controller::isValidCode(Control control, Qv::u32 code)
{
    switch (control) {
    case Control_Arms:
        return code <= 19;
    case Control_Nudge:
        return code == 8 || code == 9 || (code >= 11 && code <= 19);
    case Control_AnalogLaunch:
        return code == 4 || code == 5 || code == 11 || code == 12;
    case Control_DigitalLaunch:
    case Control_ViewMode:
    case Control_SlowMotion:
        return code <= 7 || code == 15;
    case Control_ScreenLayout:
        return code == 11 || code == 12 || code == 13 || code == 15;
    default:
        return false;
    }
}

Controller::Controller()
    : activeNode(&nodes[0]), touchDisabled(0), inputBlocked(0), hasViewTouch(false), viewTouchId(0),
      hasPauseTouch(false), pauseTouchId(0), shakeThresholdX(0.3f), shakeBaseX(0.5f), shakeGainX(6.0f),
      shakeThresholdY(0.45f), shakeBaseY(0.5f), shakeGainY(5.0f), firstTouch(false), upTouch(false),
      releasedTouch(false), releasedTouchID(0)
{
    // Also zeroes accelSmooth, so the acceleration filter starts from rest.
    std::memset(nodes, 0, sizeof nodes);
    padIndex[0] = 0;
    // An index outside the range of pads, such as -1, marks the slot as having no pad.
    padIndex[1] = -1;
    swipeStart[0] = swipeStart[1] = 0.0f;
    swipeEnd[0] = swipeEnd[1] = 0.0f;
    const float noView[4] = {-1.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(viewArea, noView, sizeof viewArea);
    std::memset(pauseArea, 0, sizeof pauseArea);
    for (Qv::s32& c : m_ReportedCode)
        c = -1;
}

// ---------------------------------------------------------------------------
// Control codes

Qv::u8 Controller::checkedCode(Control control, Qv::u32 code)
{
    if (isValidCode(control, code)) {
        // A valid code clears the record, so if the same bad value turns up again later it is
        // logged again.
        m_ReportedCode[control] = -1;
        return static_cast<Qv::u8>(code);
    }
    // A damaged profile must not stop the program: the control falls back to
    // its default, said once per bad value.
    if (m_ReportedCode[control] != Qv::s32(code)) {
        m_ReportedCode[control] = Qv::s32(code);
        log_controller.log_(Qv::LogWarning, "the profile's %n code %n is not one of the control's; its default is used",
                            Qv::PureString(controlNames[control]), Qv::fu32(code));
    }
    return codeDefaults[control];
}

// Called for every frame that has a first pad, so a change made in the profile takes effect in the
// next frame.
Controller::Codes Controller::readCodes()
{
    const sControlValues profile = TableProfile::Get().Controls();
    Codes c;
    c.arms = checkedCode(Control_Arms, profile.control_arms);
    c.nudge = checkedCode(Control_Nudge, profile.control_nudge);
    c.analogLaunch = checkedCode(Control_AnalogLaunch, profile.control_analogLaunch);
    c.digitalLaunch = checkedCode(Control_DigitalLaunch, profile.control_digitalLaunch);
    c.viewMode = checkedCode(Control_ViewMode, profile.control_viewMode);
    c.slowMotion = checkedCode(Control_SlowMotion, profile.control_slowMotion);
    c.screenLayout = checkedCode(Control_ScreenLayout, profile.control_screenLayout);
    c.nudgeSensitivity = profile.control_nudgeSensitivity;
    return c;
}

// ---------------------------------------------------------------------------
// The frame

void Controller::process(float dt)
{
    // The pads must be updated before anything reads them, and the feed callback runs after that,
    // ahead of the reads further down.
    Qv::Gamepad::processAll(dt);
    if (m_GamepadFeed)
        m_GamepadFeed(m_GamepadFeedUser);
    // A flick lasts one frame. fill() only ever sets these values, so without this loop one flick
    // would repeat forever.
    for (Node& n : nodes)
        for (Qv::s32& f : n.flick)
            f = 0;

    const auto padOf = [](Qv::s32 index) -> const Qv::Gamepad* {
        return index >= 0 && index < Qv::gamepadCount ? &Qv::gamepads[index] : nullptr;
    };
    const Qv::Gamepad* first = padOf(padIndex[0]);
    // Without a first pad the node reports no input, but the acceleration of pad 0 still goes
    // through the filter, which keeps its history current. The second slot is not looked at in
    // this case.
    if (!first) {
        Node& n = nodes[0];
        clearCopied(n);
        copyAcceleration(n, Qv::gamepads[0]);
        filterAcceleration(n);
        clearOutputs(n);
        return;
    }
    const Codes codes = readCodes();
    clearOutputs(nodes[0]);
    fill(nodes[0], *first, codes);
    if (const Qv::Gamepad* second = padOf(padIndex[1])) {
        clearOutputs(nodes[1]);
        fill(nodes[1], *second, codes);
    }
}

// Keeps the acceleration filter and the orientation up to date while everything else reads as
// released. Otherwise the filter would hold an old value, and the first frame after the block
// could look like a shake.
void Controller::fillBlocked(Node& n, const Qv::Gamepad& pad)
{
    clearCopied(n);
    copyAcceleration(n, pad);
    filterAcceleration(n);
    n.orientation = pad.getOrientation();
    clearOutputs(n);
}

// Expects the outputs to have been cleared by process(). The raw copy comes first, then the filter
// and the flicks, because the setters read all of them.
void Controller::fill(Node& n, const Qv::Gamepad& pad, const Codes& codes)
{
    if (inputBlocked) {
        fillBlocked(n, pad);
        return;
    }
    n.controlMethod = pad.m_method;
    const Qv::u32 now = pad.getButtons();
    const Qv::u32 before = pad.getPreviousButtons();
    n.buttons = now;
    // Bits that are set now and were not set before. With before = 0b0110 and now = 0b0011,
    // pressed is 0b0001 and released is 0b0100.
    n.buttonsPressed = now & ~before;
    n.buttonsReleased = before & ~now;
    for (int i = 0; i < 4; ++i) {
        n.sticks[i] = pad.getChannel(Qv::Gamepad::channelLeftStickX + i);
        n.prevSticks[i] = pad.getPreviousChannel(Qv::Gamepad::channelLeftStickX + i);
    }
    n.pressure15 = pad.getChannel(15);
    n.pressure16 = pad.getChannel(16);
    n.pressure13 = pad.getChannel(13);
    n.pressure14 = pad.getChannel(14);
    n.held13 = (now & bit(13)) ? 1 : 0;
    n.held14 = (now & bit(14)) ? 1 : 0;
    n.held15 = (now & bit(15)) ? 1 : 0;
    n.held16 = (now & bit(16)) ? 1 : 0;
    n.pressed13 = (n.buttonsPressed & bit(13)) ? 1 : 0;
    n.pressed14 = (n.buttonsPressed & bit(14)) ? 1 : 0;
    n.pressed15 = (n.buttonsPressed & bit(15)) ? 1 : 0;
    n.pressed16 = (n.buttonsPressed & bit(16)) ? 1 : 0;
    copyAcceleration(n, pad);
    n.orientation = pad.getOrientation();

    filterAcceleration(n);
    for (int i = 0; i < 4; ++i) {
        // A flick is the crossing of 0.8 between two frames, not the position itself. Going from
        // 0.5 to 0.9 counts once, and holding the stick at 0.9 does not count again.
        if (n.prevSticks[i] > -0.8f && n.sticks[i] < -0.8f)
            n.flick[i] = -1;
        if (n.prevSticks[i] < 0.8f && n.sticks[i] > 0.8f)
            n.flick[i] = 1;
    }

    setArms(n, codes.arms);
    setNudge(n, codes.nudge, codes.nudgeSensitivity);
    setAnalogLaunch(n, codes.analogLaunch);
    setUniControls(n, codes);
    setScreenLayout(n, codes.screenLayout);
    // Button presses for the flippers were already counted in setArms(), and setTouch() raises the
    // flag itself for each touch it handles.
    if (n.nudgeX != 0.0f || n.nudgeY != 0.0f || n.launchPressed)
        n.anyInput = 1;
    setTouch(n, codes);
}

// ---------------------------------------------------------------------------
// Buttons, sticks and motion

void Controller::setArms(Node& n, Qv::u8 code)
{
    switch (code) {
    case 8:
        n.leftFlipper = n.held15;
        n.rightFlipper = n.held16;
        n.leftFlipperPressure = n.pressure15;
        n.rightFlipperPressure = n.pressure16;
        if (n.pressed15 || n.pressed16)
            n.anyInput = 1;
        break;
    case 9:
        n.leftFlipper = n.held13;
        n.rightFlipper = n.held14;
        n.leftFlipperPressure = n.pressure13;
        n.rightFlipperPressure = n.pressure14;
        if (n.pressed13 || n.pressed14)
            n.anyInput = 1;
        break;
    case 16:
        n.leftFlipper = (n.buttons & dpadBits) ? 1 : 0;
        n.rightFlipper = (n.buttons & bit(bitRightFlipperPad)) ? 1 : 0;
        // These buttons are read as on or off, so the pressure is made up: full when held, zero
        // otherwise.
        n.leftFlipperPressure = n.leftFlipper ? 1.0f : 0.0f;
        n.rightFlipperPressure = n.rightFlipper ? 1.0f : 0.0f;
        if (n.buttonsPressed & (dpadBits | bit(bitRightFlipperPad)))
            n.anyInput = 1;
        break;
    default:
        n.leftFlipper = (n.held15 || n.held13) ? 1 : 0;
        // The harder pressed of the two buttons counts, so letting go of one while holding the
        // other does not drop the flipper.
        n.leftFlipperPressure = n.pressure15 > n.pressure13 ? n.pressure15 : n.pressure13;
        n.rightFlipper = (n.held16 || n.held14) ? 1 : 0;
        n.rightFlipperPressure = n.pressure16 > n.pressure14 ? n.pressure16 : n.pressure14;
        if (n.pressed13 || n.pressed14 || n.pressed15 || n.pressed16)
            n.anyInput = 1;
        break;
    }
}

void Controller::setNudge(Node& n, Qv::u8 code, float sensitivity)
{
    switch (code) {
    case 8:
        if (n.held15)
            n.nudgeX = -1.0f;
        if (n.held16)
            n.nudgeX = 1.0f;
        break;
    case 9:
        if (n.held13)
            n.nudgeX = -1.0f;
        if (n.held14)
            n.nudgeX = 1.0f;
        break;
    case 11:
    case 16:
    case 17:
    case 19:
        n.nudgeX = n.sticks[0];
        // Only the positive half of the axis nudges. setAnalogLaunch() uses the negative half of
        // the same axis with code 11, so one stick can serve both controls.
        if (n.sticks[1] > 0.0f)
            n.nudgeY = -n.sticks[1];
        // The shake comes after the stick and overwrites its nudge, but only on an axis where the
        // threshold is exceeded.
        if (code == 16)
            applyShake(n, n.accelDelta[0], n.accelDelta[1], n.accelDelta[2], shakeThresholdX, shakeBaseX, shakeGainX,
                       shakeThresholdY, shakeBaseY, shakeGainY);
        break;
    case 12:
        n.nudgeX = n.sticks[2];
        if (n.sticks[3] > 0.0f)
            n.nudgeY = -n.sticks[3];
        break;
    case 13:
        if (n.buttons & bit(bitDpadMinusX))
            n.nudgeX = -1.0f;
        if (n.buttons & bit(bitDpadPlusX))
            n.nudgeX = 1.0f;
        if (n.buttons & bit(bitDpadMinusY))
            n.nudgeY = -1.0f;
        break;
    case 14:
    case 18:
        setGyroNudge(n, sensitivity);
        break;
    default: // 15: none
        break;
    }
}

// Turns the filtered change to match the screen, computes the shake limits from the sensitivity s,
// and leaves the response to applyShake(). A higher s lowers the thresholds, so a lighter shake is
// enough.
void Controller::setGyroNudge(Node& n, float s)
{
    // The filtered change in screen axes.
    const float dx = n.accelDelta[0], dy = n.accelDelta[1], dz = n.accelDelta[2];
    float a = dx, b = dy;
    // Orientations 1 to 3 swap or negate the two axes in quarter turns. In orientation 1, for
    // example, a change of (0.5, 0.2) becomes (0.2, -0.5).
    switch (n.orientation) {
    case 1:
        a = dy;
        b = -dx;
        break;
    case 2:
        a = -dx;
        b = -dy;
        break;
    case 3:
        a = -dy;
        b = dx;
        break;
    default:
        break;
    }
    const bool handset = applePlatform != 0;
    const bool landscape = n.orientation == 0 || n.orientation == 2;
    const float base = landscape ? 0.2f : 0.6f;
    const float factor = handset ? 2.0f : (landscape ? 1.6f : 1.4f);
    // At s = 1 only the base is left: 0.2 in landscape and 0.6 otherwise. At s = 0.5 with the
    // handset factor in landscape, it is 0.2 + 0.5 * 2 = 1.2.
    shakeThresholdX = base + (1.0f - s) * factor;
    shakeThresholdY = 0.75f + (1.0f - s) * (handset ? 1.75f : 1.25f);
    shakeBaseX = 0.9f;
    shakeGainX = 0.95f;
    shakeBaseY = 0.88f;
    shakeGainY = 0.85f;
    applyShake(n, a, b, dz, shakeThresholdX, shakeBaseX, shakeGainX, shakeThresholdY, shakeBaseY, shakeGainY);
}

void Controller::setAnalogLaunch(Node& n, Qv::u8 code)
{
    switch (code) {
    case 4:
        n.launchPressed = n.pressed15;
        n.launchPull = n.pressure15;
        break;
    case 5:
        n.launchPressed = n.pressed16;
        n.launchPull = n.pressure16;
        break;
    case 11:
    case 12: {
        // Index 1 is the left stick's vertical axis and 3 the right one's. The launch counts as
        // pressed only on the frame of the flick, while the pull follows the stick for as long as
        // it is held.
        const int axis = code == 11 ? 1 : 3;
        n.launchPressed = n.flick[axis] == -1 ? 1 : 0;
        n.launchPull = n.sticks[axis] < 0.0f ? -n.sticks[axis] : 0.0f;
        break;
    }
    default:
        break;
    }
    // State 2 marks an analogue pull. setUniControls() runs next and leaves such a pull as it is.
    if (n.launchPull > 1e-6f)
        n.launchState = 2;
}

void Controller::setUniControls(Node& n, const Codes& codes)
{
    const Qv::u32 view = uniButtonMask(codes.viewMode);
    n.viewPressed = (n.buttonsPressed & view) ? 1 : 0;
    n.viewHeld = (n.buttons & view) ? 1 : 0;

    const Qv::u32 launch = uniButtonMask(codes.digitalLaunch);
    if (n.buttonsPressed & launch)
        n.launchPressed = 1;
    // The button gives a full pull only when no analogue pull is under way, so a half-pulled stick
    // at 0.5 is not forced to 1.
    if ((n.buttons & launch) && n.launchState == 0) {
        n.launchState = 1;
        n.launchPull = 1.0f;
    }

    n.slowMotion = (n.buttons & uniButtonMask(codes.slowMotion)) ? 1 : 0;
}

void Controller::setScreenLayout(Node& n, Qv::u8 code)
{
    switch (code) {
    case 11:
        // Flicks last one frame, so a held stick moves the layout by one step and has to return
        // before it can move it again.
        n.layoutX = n.flick[0];
        n.layoutY = -n.flick[1];
        break;
    case 12:
        n.layoutX = n.flick[2];
        n.layoutY = -n.flick[3];
        break;
    case 13:
        if (n.buttonsPressed & bit(bitDpadMinusX))
            n.layoutX = -1;
        if (n.buttonsPressed & bit(bitDpadPlusX))
            n.layoutX = 1;
        if (n.buttonsPressed & bit(bitDpadMinusY))
            n.layoutY = -1;
        if (n.buttonsPressed & bit(bitDpadPlusY))
            n.layoutY = 1;
        break;
    default: // 15: none
        break;
    }
}

// ---------------------------------------------------------------------------
// Touches

bool Controller::isLocked(Qv::s32 touchId) const
{
    for (Qv::s32 id : lockedTouches)
        if (id == touchId)
            return true;
    return false;
}

// Sorts one touch into a single role and stops at the first that fits: view or pause area, blank
// area, table-wide launch, then flipper, nudge or swipe. The position is expected on a scale from
// 0 to 1, as the limits show.
void Controller::handleTouch(Node& n, float x, float y, float pressure, Qv::u8 nudgeCode, bool& view, bool& pause,
                             bool& swipeCandidate)
{
    view = inRect(viewArea, x, y);
    pause = inRect(pauseArea, x, y);
    swipeCandidate = false;
    if (view || pause)
        return;
    // A touch in a blank area gives no flipper, nudge or launch, though setTouch() has already
    // counted it as input.
    for (const sTouchBlankArea& a : blankAreas)
        if (x >= a.xMin && x <= a.xMax && y >= a.yMin && y <= a.yMax)
            return;
    if (touchAnywhereLaunches) {
        // Before the first launch without a launch button the whole table
        // is the launch button.
        n.buttons |= 1u;
        n.launchState = 2;
        n.launchPull = 1.0f;
        return;
    }

    int flipper = 0; // -1 left, +1 right
    if (nudgeCode == 19) {
        // With code 19 the part of the range below y = 0.7 is kept for swipes, and flippers answer
        // only from there on. A touch at exactly x = 0.5 moves neither flipper.
        if (y < 0.7f)
            swipeCandidate = true;
        else if (x < 0.5f)
            flipper = -1;
        else if (x > 0.5f)
            flipper = 1;
    } else if (y < 0.4f) {
        const bool touchNudge = nudgeCode == 17 || nudgeCode == 18;
        // Splits this zone into left, middle and right. At (0.5, 0.2), codes 17 and 18 nudge with
        // nudgeY = -1, and other codes do nothing; at (0.3, 0.2) the former nudge left and the
        // latter raise the left flipper.
        const int side = x < 0.4f ? -1 : (x > 0.6f ? 1 : 0);
        if (touchNudge) {
            if (side != 0)
                n.nudgeX = float(side);
            else
                n.nudgeY = -1.0f;
        } else {
            flipper = side;
        }
    } else {
        flipper = x < 0.5f ? -1 : 1;
    }
    if (flipper < 0) {
        n.leftFlipper = 1;
        // Keeps the larger value, so a light touch does not weaken a flipper already held by a
        // button or another finger.
        if (pressure > n.leftFlipperPressure)
            n.leftFlipperPressure = pressure;
    } else if (flipper > 0) {
        n.rightFlipper = 1;
        if (pressure > n.rightFlipperPressure)
            n.rightFlipperPressure = pressure;
    }
}

// Applies the touches on top of the pad's results. Swipe tracking uses three members whose names
// mislead: firstTouch means a swipe is being followed, releasedTouchID is the finger making it,
// and upTouch means that finger was still seen in this frame.
void Controller::setTouch(Node& n, const Codes& codes)
{
    if (touchDisabled)
        return;
    const Qv::Gamepad& pad = Qv::gamepads[0];
    const Qv::s32 count = pad.getTouchCount();
    bool viewContinues = false;
    upTouch = false;
    releasedTouch = false;
    for (Qv::s32 i = 0; i < count; ++i) {
        const Qv::Gamepad::Touch& t = pad.getTouch(i);
        // Tested before the lock check, so locking the finger in the middle of a swipe does not
        // look like lifting it.
        if (firstTouch && t.id == releasedTouchID)
            upTouch = true;
        if (hasViewTouch && t.id == viewTouchId && t.phase == 0)
            viewContinues = true;
        if (isLocked(t.id))
            continue;
        n.anyInput = 1;
        bool view = false, pause = false, swipeCandidate = false;
        handleTouch(n, t.x, t.y, t.pressure, codes.nudge, view, pause, swipeCandidate);
        if (view) {
            bool known = false;
            // Only a finger that was absent from the previous frame counts as a press. One that
            // slides into the view area sets viewHeld but not viewPressed.
            for (Qv::s32 k = 0; k < pad.getPreviousTouchCount() && !known; ++k)
                known = pad.getPreviousTouch(k).id == t.id;
            if (!known)
                n.viewPressed = 1;
        }
        if (n.launchPressed) {
            n.launchPull = 1.0f;
            n.buttons |= bit(0);
            n.buttonsPressed |= bit(0);
        }
        if (view) {
            n.viewHeld = 1;
            if (t.phase == 0 && !hasViewTouch) {
                hasViewTouch = true;
                viewTouchId = t.id;
            }
        }
        if (pause && !hasPauseTouch) {
            hasPauseTouch = true;
            pauseTouchId = t.id;
        }
        if (codes.nudge == 19) {
            // Only one finger is followed at a time: while firstTouch is set, other candidates are
            // ignored. The end starts out equal to the start, so a tap without movement has no
            // length.
            if (!firstTouch && swipeCandidate) {
                firstTouch = true;
                upTouch = true;
                releasedTouchID = t.id;
                swipeStart[0] = swipeEnd[0] = t.x;
                swipeStart[1] = swipeEnd[1] = t.y;
            } else if (firstTouch && t.id == releasedTouchID) {
                swipeEnd[0] = t.x;
                swipeEnd[1] = t.y;
            }
        }
    }
    if (hasViewTouch && viewContinues)
        n.viewHeld = 1;
    else
        hasViewTouch = false;
    // Pause is reported on release, and only when no touch at all is left. Lifting the pausing
    // finger while another stays down delays it until that one is lifted too.
    if (count == 0 && hasPauseTouch) {
        hasPauseTouch = false;
        n.buttonsPressed |= pauseButtonBit;
    }

    // A swipe is dropped when the nudge code changes or while a launch is pending. Otherwise it
    // becomes a nudge in the first frame in which its finger is missing.
    if (codes.nudge != 19 || !firstTouch) {
        clearSwipe();
    } else if (m_PendingLaunchQuery && m_PendingLaunchQuery(m_PendingLaunchUser)) {
        clearSwipe();
    } else if (!upTouch) {
        endSwipe(n, codes.nudgeSensitivity);
    }
}

void Controller::clearSwipe()
{
    firstTouch = false;
    upTouch = false;
    swipeStart[0] = swipeStart[1] = 0.0f;
    swipeEnd[0] = swipeEnd[1] = 0.0f;
}

void Controller::endSwipe(Node& n, float s)
{
    releasedTouch = true;
    const float dx = swipeEnd[0] - swipeStart[0];
    const float dy = swipeEnd[1] - swipeStart[1];
    // The differences are taken first, because this resets the points they are computed from.
    clearSwipe();
    if (dx == 0.0f && dy == 0.0f)
        return;
    // Sensitivity is limited to the range 0 to 1, so the required length can't fall below its
    // minimum.
    float slack = 1.0f - s;
    slack = slack < 0.0f ? 0.0f : (slack > 1.0f ? 1.0f : slack);
    const float squared = dx * dx + dy * dy;
    // Compares squared lengths. A swipe of 0.1 has a square of 0.01: at s = 1 the limit is 0.0011
    // and it nudges, at s = 0.5 the limit is 0.0261 and it does not. Only the direction is passed
    // on, so a longer swipe does not nudge harder.
    if (squared >= 0.0011f + slack * 0.05f) {
        const float length = std::sqrt(squared);
        n.nudgeX = dx / length;
        n.nudgeY = dy / length;
    }
}

// ---------------------------------------------------------------------------
// Exclusions and vibration

void Controller::addTouchBlankArea(Qv::s32 key, float xMin, float xMax, float yMin, float yMax)
{
    // A known key has its area replaced instead of added again. There is thus one entry per key,
    // and removeTouchBlankArea() can stop at the first match.
    for (sTouchBlankArea& a : blankAreas) {
        if (a.key == key) {
            a.xMin = xMin;
            a.xMax = xMax;
            a.yMin = yMin;
            a.yMax = yMax;
            return;
        }
    }
    blankAreas.add(sTouchBlankArea{key, xMin, xMax, yMin, yMax});
}

void Controller::removeTouchBlankArea(Qv::s32 key)
{
    for (Qv::s32 i = 0; i < blankAreas.getCount(); ++i) {
        if (blankAreas[i].key == key) {
            blankAreas.removeAt(i);
            return;
        }
    }
}

void Controller::lockTouch(Qv::s32 touchId)
{
    // Keeps each id in the list once, so a single releaseTouch() unlocks it however often it was
    // locked.
    if (!isLocked(touchId))
        lockedTouches.add(touchId);
}

void Controller::releaseTouch(Qv::s32 touchId)
{
    for (Qv::s32 i = 0; i < lockedTouches.getCount(); ++i) {
        if (lockedTouches[i] == touchId) {
            lockedTouches.removeAt(i);
            return;
        }
    }
}

void Controller::setVibration(Qv::u16 left, Qv::u16 right)
{
    // The controls screen's vibration switch holds for every slot.
    const sControlValues controls = TableProfile::Get().Controls();
    // Both profile switches must be on. When either is off, zeros are still sent, which stops a
    // vibration already running.
    const bool on = controls.useVibration && controls.useRumble;
    if (m_VibrationOutput)
        m_VibrationOutput(m_VibrationOutputUser, on ? left : 0, on ? right : 0);
}

// Goes to the output without asking the profile, so it stops the motors whatever the switches say.
void Controller::zeroVibration()
{
    if (m_VibrationOutput)
        m_VibrationOutput(m_VibrationOutputUser, 0, 0);
}
