/*
 * Turns input device state into table signals and drives the device's two vibration strengths.
 * Once per frame FRController::Process copies the active input node into plain fields, finds
 * launch edges, feeds the nudge detector and ends vibrations whose timers are alarmed. The
 * interface nodes find that controller through ControllerHost and read its fields in CIBProcess,
 * so Process has to run first for them to see the current frame. They compare the fields with
 * their own saved Last values and emit signals on changes. Two small nodes at the end stand apart:
 * one reads the sticks directly, the other reports the host's control method.
 */
#include "CFrond/WYN/WYNController.h"

#include <cmath>
#include <cstdio>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/Common/FRInterface.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/ElementHost.h"
#include "base/syserror.h"
#include "CFrond/WYN/Input/controller.h"

// ---------------------------------------------------------------------------
// The nudge-gesture detector

namespace {

// At most 60 samples per second of logic time.
constexpr float kSampleInterval = 0.016666668f;
// Squared magnitudes: a sample that moves, a peak worth latching.
constexpr float kMotionSq = 0.01f;
// Both limits are compared with x*x + y*y, so 0.01 stands for a deflection of 0.1 and 0.001 for
// one of about 0.032.
constexpr float kPeakSq = 0.001f;
// A gesture clears once nothing moved for longer than this.
constexpr float kGestureHold = 0.04f;

} // namespace

// Forgets the latched gesture, its direction and both times. Update uses it when time runs
// backwards, FRController uses it on a reset; the times go to 0 so that a logic time starting over
// is not taken for an old one.
void FRControllerAxis::Clear()
{
    x = y = 0.0f;
    valueX = valueY = 0.0f;
    magnitudeSq = lastMagnitudeSq = 0.0f;
    active = fresh = false;
    strength = 0.0f;
    lastSampleTime = lastMotionTime = 0.0f;
    direction = 0;
}

// Finds a local maximum of the deflection by comparing two successive samples, so a peak is known
// one sample after it happened. One peak is latched per gesture: while active is set, later peaks
// change nothing until the gesture clears.
void FRControllerAxis::Update(float t, float nx, float ny)
{
    // A restored table state can take the logic time back; the detector
    // starts over rather than wait for the old times to come round again.
    if (t < lastSampleTime)
        Clear();
    // A set fresh flag bypasses the rate limit, so the very next call drops it. Otherwise at frame
    // rates above 60 the same nudge would be reported by Process on several frames.
    if (t - lastSampleTime < kSampleInterval && !fresh)
        return;
    fresh = false;
    lastSampleTime = t;
    magnitudeSq = ny * ny + nx * nx;
    if (magnitudeSq > kMotionSq)
        lastMotionTime = t;
    // The first sideways movement fixes the sign until the gesture clears, so the swing back does
    // not reverse it. If the first nonzero nx is -0.1 and the peak x is 0.5, valueX becomes -0.5.
    if (nx != 0.0f && direction == 0)
        direction = nx > 0.0f ? 1 : -1;
    // Deflections of 0.2, 0.5 and 0.4 give squares of 0.04, 0.25 and 0.16. The third call sees
    // 0.25 >= 0.16 and latches the second sample. At this point x and y still hold that earlier
    // sample, so they must be read before they are overwritten below.
    if (lastMagnitudeSq >= magnitudeSq && lastMagnitudeSq > kPeakSq) {
        // The sample before was the peak.
        if (!active) {
            valueX = static_cast<float>(direction) * std::fabs(x);
            valueY = y;
            strength = lastMagnitudeSq;
            active = true;
            fresh = true;
        }
        x = nx;
        y = ny;
        lastMagnitudeSq = magnitudeSq;
    } else {
        x = nx;
        y = ny;
        lastMagnitudeSq = magnitudeSq;
        // While the deflection still rises and nothing is latched there is no gesture to end, so
        // the hold test is skipped and the direction stays.
        if (!active)
            return;
    }
    if (t - lastMotionTime > kGestureHold) {
        strength = 0.0f;
        direction = 0;
        valueY = 0.0f;
        valueX = 0.0f;
        active = false;
    }
}

// ---------------------------------------------------------------------------
// The launch curve

float FRControllerSimulator::ProcessInput(float input, float dt)
{
    // An input below 0.01 counts as released and is passed through unchanged. Going idle makes the
    // next press start the curve from its beginning.
    if (input < 0.01f) {
        if (state != kIdle) {
            state = kIdle;
            time = 0.0f;
        }
        time += dt;
        return input;
    }
    if (state == kIdle) {
        state = kRising;
        time = dt;
    } else {
        time += dt;
    }
    switch (state) {
    case kRising: {
        // Rises from 0 to 1 within half a second; 0.25 s after the press the result is 0.5. The
        // clock restarts on each change of phase, so the times in the later phases count from
        // their own start.
        const float result = std::fmin(2.0f * time, 1.0f);
        if (time >= 0.5f) {
            time = 0.0f;
            state = kHolding;
        }
        return result;
    }
    case kHolding:
        if (time >= 0.5f) {
            time = 0.0f;
            state = kFalling;
        }
        return 1.0f;
    default: {
        // Falls from 1 to 0.3 in two seconds, then to 0.2 in two more, and stays there: 0.65 after
        // 1 s, 0.25 after 3 s. ProcessLaunch treats 0.2 as rest, so a button held this long ends
        // with the plunger value at 0.
        float result = 1.0f - 0.7f * std::fmin(time * 0.5f, 1.0f);
        if (time > 2.0f)
            result -= 0.1f * std::fmin((time - 2.0f) * 0.5f, 1.0f);
        return result;
    }
    }
}

// ---------------------------------------------------------------------------
// The adapter

namespace {

const char* const kVibrationTimerNames[2] = {"Controller.vibration_timer[0]", "Controller.vibration_timer[1]"};

} // namespace

FRController::FRController(FREngine* engine, Qv::Delegate<bool()>) : engine(engine) {}

FRController::~FRController()
{
    // Looks up the timers through the engine, so a non-null engine must still be alive when the
    // controller is destroyed.
    StopVibration();
}

// Can run again: a side that already has its timer index keeps it and no second timer is added.
// Without an engine, or when the added object is not a Timer, the side stays without one and the
// other methods work around it.
void FRController::Initialize()
{
    launchFlag = false;
    launchHeld = false;
    lastLaunchHeld = false;
    for (int side = 0; side < 2; ++side) {
        if (m_TimerIndex[side] >= 0 || !engine)
            continue;
        const Qv::PureString name(kVibrationTimerNames[side]);
        FRTarget* timer = engine->AddObject("Timer", name, name, true);
        // The type test has to come before the static_cast, which checks nothing itself.
        if (timer && timer->IsInstanceOf("Timer")) {
            m_TimerIndex[side] = static_cast<int>(timer->GetTableIndex());
            m_Timer[side] = static_cast<Timer*>(timer);
        }
    }
    Reset();
}

// Returns null for a side out of range, without a timer or without an engine, so callers test the
// result. The stored pointer is compared with the engine's object before anyone uses it.
Timer* FRController::GetVibrationTimer(int side) const
{
    if (side < 0 || side > 1 || m_TimerIndex[side] < 0 || !engine)
        return nullptr;
    // The engine owns the timer; once it dropped its objects the index no
    // longer leads to it.
    return engine->GetObject(static_cast<unsigned>(m_TimerIndex[side])) == m_Timer[side] ? m_Timer[side] : nullptr;
}

// Leaves launchHeld alone, so a launcher held across a reset does not count as newly pulled in the
// next Process; Initialize does clear it.
void FRController::Reset()
{
    // Has to be read before the strengths are cleared further down.
    const bool vibrating = leftStrength != 0 || rightStrength != 0;
    launchPressure = 0.0f;
    vibrationEnabled = true;
    launchFlag = false;
    launchPressureRose = false;
    launchPressureFell = false;
    launchDigital = false;
    tiltedThisFrame = false;
    viewJustPressed = false;
    leftPressure = 0.0f;
    rightPressure = 0.0f;
    for (int side = 0; side < 2; ++side)
        if (Timer* timer = GetVibrationTimer(side))
            timer->Reset();
    nudgeAxis.Clear();
    leftStrength = 0;
    rightStrength = 0;
    tilted = false;
    // With the strengths gone nothing would switch the device off again.
    if (vibrating)
        controller.zeroVibration();
}

// Returns true on the frame in which a new nudge peak was latched. The nudge values stay readable
// in nudgeAxis afterwards, until the gesture clears.
bool FRController::Process()
{
    for (int side = 0; side < 2; ++side) {
        Timer* timer = GetVibrationTimer(side);
        if (timer && timer->IsAlarmed() && vibrationEnabled)
            ExpireVibration(side);
    }
    const Controller::Node& node = *controller.activeNode;
    // Last frame's value must be saved before launchHeld is overwritten, since both edges below
    // come from comparing the two.
    lastLaunchHeld = launchHeld;
    launchFlag = node.launchPressed != 0;
    launchHeld = node.launchPull > 0.0f;
    nudgeAxis.Update(engine ? engine->GetTime() : 0.0f, node.nudgeX, node.nudgeY);
    launchPressureRose = launchHeld && !lastLaunchHeld;
    launchPressureFell = lastLaunchHeld && !launchHeld;
    // The interfaces test this copy, so a tilt set after this point takes effect for them with the
    // next Process.
    tiltedThisFrame = tilted;
    viewJustPressed = node.viewPressed != 0;
    leftPressure = node.leftFlipperPressure;
    rightPressure = node.rightFlipperPressure;
    launchPressure = node.launchPull;
    launchDigital = node.launchState == 1;
    return nudgeAxis.fresh;
}

void FRController::ExpireVibration(int side)
{
    (side == kLeft ? leftStrength : rightStrength) = 0;
    // The device call takes both strengths together, so the side still running is sent again with
    // its current value.
    controller.setVibration(static_cast<Qv::u16>(leftStrength), static_cast<Qv::u16>(rightStrength));
}

void FRController::SetLeftVibration(float time, float strength)
{
    SetVibration(kLeft, time, strength);
}

void FRController::SetRightVibration(float time, float strength)
{
    SetVibration(kRight, time, strength);
}

// Sets one side's strength and, for a nonzero time, the alarm after which Process ends it. With
// time 0 the timer is left as it is. A strength of 0.5 becomes 32768 and 1 becomes 65535; the
// added 0.5 rounds to the nearest step.
void FRController::SetVibration(int side, float time, float strength)
{
    if (!vibrationEnabled)
        return;
    // Strengths come from table data: outside 0 to 1 (or not a number) they
    // would not fit the 16-bit strength.
    if (!(strength > 0.0f))
        strength = 0.0f;
    else if (strength > 1.0f)
        strength = 1.0f;
    (side == kLeft ? leftStrength : rightStrength) = static_cast<Qv::u32>(0.5f + strength * 65535.0f);
    if (time != 0.0f)
        if (Timer* timer = GetVibrationTimer(side))
            timer->OnsetAlarmDelta(time);
    controller.setVibration(static_cast<Qv::u16>(leftStrength), static_cast<Qv::u16>(rightStrength));
}

void FRController::StopVibration()
{
    controller.zeroVibration();
    leftStrength = 0;
    rightStrength = 0;
    // A pending alarm must not outlive the vibration it was set for: Process would let it cut off
    // a later one started with time 0, which sets no alarm of its own.
    for (int side = 0; side < 2; ++side)
        if (Timer* timer = GetVibrationTimer(side))
            timer->Oncancel();
}

ControllerHost::~ControllerHost() = default;

// Gives null for an engine that is not a ControllerHost, and for a null engine, so the callers
// need no test of their own beforehand.
ControllerHost* ControllerHost::Of(FREngine* engine)
{
    return dynamic_cast<ControllerHost*>(engine);
}

FRController* ControllerHost::ControllerOf(FREngine* engine)
{
    ControllerHost* host = Of(engine);
    return host ? host->GetController() : nullptr;
}

// ---------------------------------------------------------------------------
// The interfaces

FRStr LauncherModeList::GetLabel(unsigned int position)
{
    // The position in this array is the mode's value, so the order must match the LauncherModeList
    // values.
    static const char* const labels[kCount] = {"None", "Left", "Right"};
    return FRStr::Ref(position < kCount ? labels[position] : "");
}

FRStr LauncherModeList::GetSignature()
{
    return FRStr::Ref("int");
}

namespace {

// "LauncherMode": 0 ("None") is also the value of a label the list lacks,
// and prints as None.
class LauncherModePVP : public FREnumPVP<LauncherModeList, Qv::s64> {
public:
    LauncherModePVP() { m_InvalidValue = LauncherModeList::kNone; }
};

} // namespace

// Works out once which parts have listeners, so CIBProcess can skip the others; connections made
// later are not noticed. The flipper parts also need a pressureLimit, because it is their
// threshold between pressed and released.
void FRControllerInterfaceBase::PostInitialize()
{
    Reset();
    m_Controller = ControllerHost::ControllerOf(m_Engine);
    viewActive = IsConnected(s_viewButtonJustPressed);
    launchActive = IsConnected(s_launchPressed) || IsConnected(s_launchJustPressed) ||
                   IsConnected(s_launchJustReleased) || IsConnected(s_launchDetected) ||
                   IsConnected(s_launchPressureChanged);
    leftActive = (IsConnected(s_leftJustPressed) || IsConnected(s_leftJustReleased) ||
                  IsConnected(s_leftPressureChanged) || IsConnected(s_leftStatus)) &&
                 pressureLimit;
    rightActive = (IsConnected(s_rightJustPressed) || IsConnected(s_rightJustReleased) ||
                   IsConnected(s_rightPressureChanged) || IsConnected(s_rightStatus)) &&
                  pressureLimit;
    // An interface with no active part does not need a controller, so its absence is logged just
    // when something would have been driven by it.
    if (!m_Controller && (viewActive || launchActive || leftActive || rightActive))
        LogElementProblem(*this, "the engine has no table controller; it stays silent");
}

// From here until PostLoad, SwitchOn does not reset and SwitchOff sends no signals, so processing
// can be switched by the load without disturbing the loaded values.
void FRControllerInterfaceBase::PreLoad()
{
    m_Loading = true;
}

bool FRControllerInterfaceBase::PostLoad()
{
    m_Loading = false;
    // LastLeft and LastRight now come from the loaded state. A flipper stored as held gets its
    // release signal here, so the table does not keep it up when nobody is pressing.
    if (autoRelease) {
        if (LastLeft)
            EmitSignal(s_leftJustReleased);
        if (LastRight)
            EmitSignal(s_rightJustReleased);
    }
    return false;
}

bool FRControllerInterfaceBase::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, skipHotseat);
}

void FRControllerInterfaceBase::Reset()
{
    Left = Right = Launch = false;
    LastLeft = LastRight = LastLaunch = false;
    simulate = false;
    LastCounter = 10;
    // LastPos does not go below 0, so -1 differs from any position and the first launch frame
    // reports the pressure even when it is 0.
    LastLastPos = -1.0f;
    LastLeftPressureValue = 0.0f;
    LastRightPressureValue = 0.0f;
    LastLaunchPressureValue = 0.0f;
    LastPos = 0.0f;
}

// A tilted frame is skipped whole for a tiltable interface, with the Last values left as they
// were. A flipper let go during the tilt is therefore reported as released on the first frame
// processed afterwards. The view button ignores IsEnabled, unlike the other parts.
void FRControllerInterfaceBase::CIBProcess(float dt)
{
    const FRController* c = m_Controller;
    if (!c || (c->tiltedThisFrame && tiltable))
        return;
    if (viewActive && c->viewJustPressed)
        EmitSignal(s_viewButtonJustPressed);
    if (leftActive && IsEnabled())
        ProcessFlipper(c->leftPressure, Left, LastLeft, LastLeftPressureValue, s_leftPressed, s_leftJustPressed,
                       s_leftJustReleased, s_leftPressureChanged);
    if (rightActive && IsEnabled())
        ProcessFlipper(c->rightPressure, Right, LastRight, LastRightPressureValue, s_rightPressed,
                       s_rightJustPressed, s_rightJustReleased, s_rightPressureChanged);
    if (launchActive && IsEnabled())
        ProcessLaunch(*c, dt);
}

// Serves both flippers through the references and signal ids passed in. With a limit of 0.5,
// pressures of 0.4, 0.6, 0.6 and 0.5 emit: changed; pressed, justPressed, changed; pressed;
// justReleased, changed. A pressure equal to the limit counts as released.
void FRControllerInterfaceBase::ProcessFlipper(float pressure, bool& held, bool& lastHeld, float& lastReported,
                                               int pressed, int justPressed, int justReleased, int changed)
{
    // A stored state can take the limit away after the parts were fixed.
    if (!pressureLimit)
        return;
    if (pressure > pressureLimit->value) {
        EmitSignal(pressed);
        held = true;
        if (!lastHeld)
            EmitSignal(justPressed);
    } else {
        held = false;
        if (lastHeld)
            EmitSignal(justReleased);
    }
    lastHeld = held;
    if (lastReported != pressure) {
        EmitSignal(changed, pressure);
        lastReported = pressure;
    }
}

// Emits the button edges from the controller's flags, then shapes the pull into a plunger position
// in LastPos: simulated curve for a digital launcher, dead zone, smoothing, and detection of the
// drop to rest that means a launch.
void FRControllerInterfaceBase::ProcessLaunch(const FRController& c, float dt)
{
    launchDetectedPending = false;
    LastLaunch = Launch;
    if (c.launchFlag) {
        Launch = true;
        EmitSignal(s_launchPressed);
        if (c.launchPressureRose)
            EmitSignal(s_launchJustPressed);
    }
    if (c.launchPressureFell) {
        Launch = false;
        EmitSignal(s_launchJustReleased);
    }
    float p = c.launchPressure;
    // Stays set after the button is let go, until a launch is detected or the interface is reset,
    // so one pull is not split between simulated and raw input.
    if (c.launchDigital)
        simulate = true;
    if (simulate)
        p = simulator.ProcessInput(p, dt);

    // The dead zone: 0.2 and below is rest, the rest spans 0 to 1.
    float v = (p - 0.2f) * 1.25f;
    // Written as a negated test so that a value that is not a number also becomes 0. A pull of 0.6
    // gives v = 0.5.
    if (!(v > 0.0f))
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;

    // The plunger follows a rising value by a sixth of the gap per frame; for
    // 8 frames after the value stops rising it does not go down.
    const float smoothed = (v + 5.0f * LastPos) / 6.0f;
    // From rest, v = 0.6 moves LastPos to 0.1, and a second frame at 0.6 moves it to about 0.183.
    // The second frame is no longer a rise, but the branch below still follows a v above LastPos.
    if (v > LastLaunchPressureValue) {
        LastCounter = 9;
        if (v > LastPos)
            LastPos = smoothed;
    } else {
        // A rise leaves 9 here, so the counts 9 to 2 are the 8 holding frames. When v drops from 1
        // to 0, LastPos keeps its value for those frames; on the ninth it goes straight to 0 and
        // the launch is detected.
        const Qv::s64 count = LastCounter;
        LastCounter = count > 1 ? count - 1 : 0;
        if (count > 1) {
            if (v > LastPos)
                LastPos = smoothed;
        } else if (v > 0.0f) {
            LastPos = smoothed;
        } else {
            if (LastPos > 0.0f)
                launchDetectedPending = true;
            LastPos = v;
        }
    }
    LastLaunchPressureValue = v;
    // Listeners get the new position before launchDetected. The nesting loses no launch: it is
    // pending just when LastPos fell from above 0 to 0, which differs from the position last
    // reported.
    if (LastLastPos != LastPos) {
        EmitSignal(s_launchPressureChanged, LastPos);
        if (launchDetectedPending) {
            EmitSignal(s_launchDetected);
            simulate = false;
        }
        LastLastPos = LastPos;
    }
}

// With autoRelease, sends the closing signals for whatever listeners were last told is pressed, so
// nothing stays held while the interface is off. Without it the values are dropped silently.
void FRControllerInterfaceBase::CIBDisableProcess()
{
    if (autoRelease) {
        if (LastLeftPressureValue > 0.0f) {
            LastLeftPressureValue = 0.0f;
            EmitSignal(s_leftPressureChanged, 0.0f);
        }
        if (LastRightPressureValue > 0.0f) {
            LastRightPressureValue = 0.0f;
            EmitSignal(s_rightPressureChanged, 0.0f);
        }
        // Tests LastLastPos because that is the plunger position listeners last received; the raw
        // value may already be 0 while the smoothed one is still held.
        if (LastLastPos > 0.0f) {
            LastLaunchPressureValue = 0.0f;
            EmitSignal(s_launchPressureChanged, 0.0f);
        }
        if (LastLaunch)
            EmitSignal(s_launchJustReleased);
        if (LastLeft)
            EmitSignal(s_leftJustReleased);
        if (LastRight)
            EmitSignal(s_rightJustReleased);
    } else {
        LastLeftPressureValue = 0.0f;
        LastLaunchPressureValue = 0.0f;
        LastRightPressureValue = 0.0f;
    }
    // Cleared last, since the release signals above depend on these flags.
    Left = Right = Launch = false;
    LastLeft = LastRight = LastLaunch = false;
}

// The reset must come before the enabling, because the Reset of OwnedControllerInterface switches
// processing off.
void FRControllerInterfaceBase::SwitchOn(FRProcessableBase& processable)
{
    // Switched on from off, an interface starts with nothing held; switched
    // on by a stored state being loaded, it keeps what the state holds.
    if (!processable.IsProcessActive() && !m_Loading)
        Reset();
    processable.EnableProcessInternal();
}

// An interface that is already off returns at once, so its release signals are not sent twice.
void FRControllerInterfaceBase::SwitchOff(FRProcessableBase& processable)
{
    if (!processable.IsProcessActive())
        return;
    processable.DisableProcessInternal();
    if (!m_Loading)
        CIBDisableProcess();
}

FR_NODE_BEGIN(FRControllerInterfaceBase, "FRControllerInterfaceBase")
    FR_PROP(Left, FRBoolPVP, false, 3);
    FR_PROP(Right, FRBoolPVP, false, 3);
    FR_PROP(Launch, FRBoolPVP, false, 3);
    FR_PROP(LastLeft, FRBoolPVP, false, 3);
    FR_PROP(LastRight, FRBoolPVP, false, 3);
    FR_PROP(LastLaunch, FRBoolPVP, false, 3);
    FR_PROP(LastLeftPressureValue, FRFloatPVP, 0.0f, 3);
    FR_PROP(LastRightPressureValue, FRFloatPVP, 0.0f, 3);
    FR_PROP(LastLaunchPressureValue, FRFloatPVP, 0.0f, 3);
    FR_PROP(LastPos, FRFloatPVP, 0.0f, 3);
    FR_PROP(LastLastPos, FRFloatPVP, 0.0f, 3);
    FR_PROP(LastCounter, FRInt64PVP, 10, 3);
    FR_PROP(autoRelease, FRBoolPVP, true, 2);
    FR_PROP(tiltable, FRBoolPVP, true, 2);
    // Null by default, which leaves both flipper parts inactive until the table supplies a limit.
    FR_PROP(pressureLimit, FRObjectPVPFloatNumber, nullptr, 2);
    FR_PROP(skipHotseat, FRBoolPVP, true, 2);
    FR_PROP(LauncherMode, LauncherModePVP, LauncherModeList::kNone, 2);
    FR_SIGNAL(s_viewButtonJustPressed, "viewButtonJustPressed", "void");
    FR_SIGNAL(s_launchPressed, "launchPressed", "void");
    FR_SIGNAL(s_launchJustPressed, "launchJustPressed", "void");
    FR_SIGNAL(s_launchJustReleased, "launchJustReleased", "void");
    FR_SIGNAL(s_launchPressureChanged, "launchPressureChanged", "float");
    FR_SIGNAL(s_launchDetected, "launchDetected", "void");
    FR_SIGNAL(s_rightPressed, "rightPressed", "void");
    FR_SIGNAL(s_rightStatus, "rightStatus", "bool");
    FR_SIGNAL(s_rightJustPressed, "rightJustPressed", "void");
    FR_SIGNAL(s_rightJustReleased, "rightJustReleased", "void");
    FR_SIGNAL(s_leftPressed, "leftPressed", "void");
    FR_SIGNAL(s_leftStatus, "leftStatus", "bool");
    FR_SIGNAL(s_leftJustPressed, "leftJustPressed", "void");
    FR_SIGNAL(s_leftJustReleased, "leftJustReleased", "void");
    FR_SIGNAL(s_leftPressureChanged, "leftPressureChanged", "float");
    FR_SIGNAL(s_rightPressureChanged, "rightPressureChanged", "float");
FR_NODE_END()

// ---------------------------------------------------------------------------

void FRControllerInterface::Reset()
{
    FRControllerInterfaceBase::Reset();
    ResetProcess();
}

FR_NODE_BEGIN(FRControllerInterface, "FRControllerInterface")
    FR_PROP(originalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
FR_NODE_END()

// ---------------------------------------------------------------------------

void OwnedControllerInterface::PreInitialize()
{
    // The entry makes this interface one of the owner's resources. Without an Owner nothing is
    // registered, and Onset then just records the requested state.
    if (Owner)
        Owner->entries.add(FRResourceEntry{nullptr, this});
}

void OwnedControllerInterface::Reset()
{
    // The base goes first: with the held flags and pressures already cleared, switching off
    // afterwards finds nothing to release and sends no signals.
    FRControllerInterfaceBase::Reset();
    DisableProcess();
    ResetProcess();
}

// While the owner is not running, the request is stored instead of applied, and Continue carries
// it out. Setting on during a pause thus takes effect when the pause ends.
void OwnedControllerInterface::Onset(const bool& on)
{
    if (Owner && Owner->IsRunning()) {
        if (on)
            EnableProcess();
        else
            DisableProcess();
    } else {
        LastProcessEnabled = on;
    }
}

void OwnedControllerInterface::Pause(bool)
{
    // Must be read before the switch-off, or it would record the interface as off and Continue
    // would not bring it back.
    LastProcessEnabled = IsProcessActive();
    DisableProcess();
}

void OwnedControllerInterface::Continue()
{
    // Goes through Onset, so the owner has to be running by now; otherwise the state merely stays
    // recorded.
    Onset(LastProcessEnabled);
}

FR_NODE_BEGIN(OwnedControllerInterface, "OwnedControllerInterface")
    FR_PROP(originalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP(processEnabled, FRBoolPVP, false, 2);
    FR_PROP(LastProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP(Owner, FRResourceOwnerPVP, nullptr, 2);
    FR_PROP(AutoOn, FRBoolPVP, false, 2);
    FR_PROP(AutoOff, FRBoolPVP, false, 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SLOT("setOn", OnsetOn);
    FR_SLOT("setOff", OnsetOff);
    FR_SLOT("set", Onset);
FR_NODE_END()

// ---------------------------------------------------------------------------

void DEBUG_Stick_Interface::Reset()
{
    for (float& v : last)
        v = 0.0f;
    ResetProcess();
}

void DEBUG_Stick_Interface::Process(float)
{
    // Reads the active input node itself rather than FRController, so neither tilt nor a pressure
    // limit affects these signals. Elements 0 and 1 are the left stick's X and Y, 2 and 3 the
    // right one's.
    const float* sticks = controller.activeNode->sticks;
    const float now[4] = {sticks[0], sticks[1], sticks[2], sticks[3]};
    if (now[2] != last[2])
        EmitSignal(s_rightThumbStickX, now[2]);
    if (now[3] != last[3])
        EmitSignal(s_rightThumbStickY, now[3]);
    if (now[0] != last[0])
        EmitSignal(s_leftThumbStickX, now[0]);
    if (now[1] != last[1])
        EmitSignal(s_leftThumbStickY, now[1]);
    // Stored after the signals from the same copy that was compared, so a value is reported once
    // per change.
    for (int i = 0; i < 4; ++i)
        last[i] = now[i];
}

FR_NODE_BEGIN(DEBUG_Stick_Interface, "DEBUG_Stick_Interface")
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_SLOT("enableProcess", OnenableProcess);
    FR_SLOT("disableProcess", OndisableProcess);
    FR_SIGNAL(s_leftThumbStickY, "leftThumbStickY", "float");
    FR_SIGNAL(s_leftThumbStickX, "leftThumbStickX", "float");
    FR_SIGNAL(s_rightThumbStickY, "rightThumbStickY", "float");
    FR_SIGNAL(s_rightThumbStickX, "rightThumbStickX", "float");
FR_NODE_END()

// ---------------------------------------------------------------------------

void ControlMethod::OngetFreeViewControlMethod()
{
    // Without an interface instance the method counts as 2, so the Other signal is sent rather
    // than none.
    const int method = FRInterface::m_Instance ? FRInterface::m_Instance->GetControlMethod() : 2;
    switch (method) {
    case 0:
        EmitSignal(s_Thumbstic);
        break;
    case 1:
        EmitSignal(s_Gyro);
        break;
    case 2:
        EmitSignal(s_Other);
        break;
    default: {
        // The method is the host's own value, not table data: a value
        // outside the three is a fault of the program.
        char reason[96];
        // The buffer holds the whole text even with the longest int, and snprintf would cut it off
        // rather than overrun.
        std::snprintf(reason, sizeof reason, "ControlMethod: the host's control method %d is not 0, 1 or 2", method);
        Qv::fatalStop(reason);
    }
    }
}

FR_NODE_BEGIN(ControlMethod, "ControlMethod")
    desc.m_MinVersion = 3;
    FR_SLOT("getFreeViewControlMethod", OngetFreeViewControlMethod);
    FR_SIGNAL(s_Thumbstic, "Thumbstic_FreeViewControlMethod", "void");
    FR_SIGNAL(s_Gyro, "Gyro_FreeViewControlMethod", "void");
    FR_SIGNAL(s_Other, "Other_FreeViewControlMethod", "void");
FR_NODE_END()
