#pragma once
// The table's side of the player's controls.
//
// FRController, the controller adapter: the table logic's view of the
// player's controls. A table has exactly one; its host creates it with the
// table's engine, calls Initialize once, Reset at every table reset and
// Process once per frame before the logic step. Process copies the active
// player's record of the application's input mapper (the global
// `controller`): the launch flag, the flipper and launch pressures, the view
// button and the nudge vector; it derives the launch edges and runs the
// nudge-gesture detector (FRControllerAxis). The controller interfaces read
// what it copied later in the same frame; the nudge manager reads the latched
// gesture and sets the tilted flag. The adapter also carries vibration: left
// and right strengths for a time, switched off again by two engine timers.
//
// ControllerHost is how the logic objects reach the adapter: the table host
// derives from FREngine and from ControllerHost, and the objects find it with
// ControllerHost::Of(engine). An engine that is no table host has none; the
// controller interfaces then stay silent (logged once each).
//
// The logic's controller interfaces (logic objects of the table's logic
// file) turn the adapter's per-frame values into signals:
//   - FRControllerInterfaceBase: the properties, signals and the per-frame
//     derivation (CIBProcess); by itself never enabled.
//   - FRControllerInterface: processed in queue 5 while enabled.
//   - OwnedControllerInterface: a resource interface of a game mode, which
//     switches it on, off, pauses and continues it; processed in queue 2.
//   - DEBUG_Stick_Interface: the raw thumbstick axes of the active record.
//   - ControlMethod: which free-view control method the player uses.
// Each interface handles only the parts (view button, left flipper, right
// flipper, launch) whose signals are connected; the others do not run.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/FRTarget.h"
#include "base/delegate.h"
#include "base/qvtypes.h"

class FREngine;
class FRController;
class FloatNumber;
class Timer;

// ---------------------------------------------------------------------------
// The adapter

// The nudge-gesture detector: samples the nudge vector at most 60 times per
// second of logic time and latches a gesture at the sample where the
// vector's magnitude stops growing. A latched gesture stays until no sample
// above 0.01 (squared magnitude) has come for more than 0.04 s.
class FRControllerAxis {
public:
    FRControllerAxis() { Clear(); }

    // Everything 0, nothing latched.
    void Clear();
    // A sample (logic time t, nudge vector x, y).
    void Update(float t, float x, float y);

    float x, y;           // the last sample
    float valueX, valueY; // the latched gesture
    float magnitudeSq;     // of the last sample
    float lastMagnitudeSq; // of the sample before
    bool active;          // a gesture is latched
    bool fresh;           // the last sample latched it
    float strength;       // the latched gesture's squared magnitude
    float lastSampleTime;
    float lastMotionTime; // the last sample above 0.01
    Qv::s32 direction;    // the sign of the first non-zero x since the last clear
};

// A digital launch button as a hand on a plunger: held, the pressure rises
// from 0 to 1 in 0.5 s, holds 1 for 0.5 s, then sinks to 0.3 over 2 s and to
// 0.2 over the next 2 s, and stays there.
class FRControllerSimulator {
public:
    enum { kIdle = 0, kRising = 1, kHolding = 2, kFalling = 3 };

    // The shaped pressure of a raw pressure over the frame's seconds; below
    // 0.01 the raw pressure itself, and the curve starts again at the next
    // press.
    float ProcessInput(float input, float dt);

    Qv::s32 state = kIdle;
    float time = 0.0f; // seconds in the current state
};

class FRController {
public:
    enum { kLeft = 0, kRight = 1 };

    // Keeps the engine (its logic time) and clears the axis; the delegate is
    // not kept. Initialize sets up the rest.
    FRController(FREngine* engine, Qv::Delegate<bool()> unused = Qv::Delegate<bool()>());
    // Stops the vibration.
    virtual ~FRController();
    FRController(const FRController&) = delete;
    FRController& operator=(const FRController&) = delete;

    // Makes the two vibration timers (engine objects "Timer" named
    // "Controller.vibration_timer[0]" and "[1]"), then Reset.
    virtual void Initialize();
    // The per-frame outputs, the axis, the strengths and the tilted flag
    // cleared, both timers reset, vibration enabled again. The launch-held
    // history stays.
    virtual void Reset();
    // Copies the active record (before the logic step). True exactly when
    // the nudge axis latched a gesture in this call.
    bool Process();

    // A vibration of the side for the time (seconds; 0: until a new request
    // or a stop) at the strength (0 to 1); nothing while vibration is
    // disabled.
    void SetLeftVibration(float time, float strength);
    void SetRightVibration(float time, float strength);
    // Stops both sides and their timers; vibration stays enabled.
    void StopVibration();
    // The game is over: requests are ignored until the next Reset.
    void DisableVibration() { vibrationEnabled = false; }

    // The timer of a side; null when it could not be made (or its engine
    // dropped it).
    Timer* GetVibrationTimer(int side) const;

    FREngine* engine;
    FRControllerAxis nudgeAxis;
    bool launchFlag = false;
    bool launchHeld = false;
    bool lastLaunchHeld = false;
    bool vibrationEnabled = true;
    // Set and cleared by the nudge manager; the interfaces see it through
    // tiltedThisFrame from the next Process on.
    bool tilted = false;
    Qv::u32 leftStrength = 0;
    Qv::u32 rightStrength = 0;
    // What the interfaces read; they change only in Process, Reset and
    // Initialize.
    bool launchPressureRose = false;
    bool launchPressureFell = false;
    bool launchDigital = false;
    bool tiltedThisFrame = false;
    bool viewJustPressed = false;
    float leftPressure = 0.0f;
    float rightPressure = 0.0f;
    float launchPressure = 0.0f;

private:
    void SetVibration(int side, float time, float strength);
    // The side's timer fired: that side goes off.
    void ExpireVibration(int side);

    // The timers and their index in the engine's object table (the engine
    // owns them); -1 for none.
    int m_TimerIndex[2] = {-1, -1};
    Timer* m_Timer[2] = {nullptr, nullptr};
};

// How a table's logic objects reach its controller adapter.
class ControllerHost {
public:
    virtual ~ControllerHost();

    // The host whose engine this is; null for an engine that is no table.
    static ControllerHost* Of(FREngine* engine);
    // The adapter of the engine's table; null without a host.
    static FRController* ControllerOf(FREngine* engine);

    // The table's adapter.
    virtual FRController* GetController() = 0;
};

// ---------------------------------------------------------------------------
// The logic's controller interfaces

// "None" 0, "Left" 1, "Right" 2: which launcher an interface is (the game
// screen places its on-screen plunger by it).
class LauncherModeList {
public:
    enum { kCount = 3 };
    enum { kNone = 0, kLeft = 1, kRight = 2 };
    static FRStr GetLabel(unsigned int position);
    static FRStr GetSignature();
};

class FRControllerInterfaceBase : public FRTarget {
    FR_NODE(FRControllerInterfaceBase, FRTarget);

    // Reset, then fixes which parts run from the connected signals.
    void PostInitialize() override;
    // A stored state is being loaded: switching on or off keeps its values.
    void PreLoad() override;
    // With autoRelease, reports a held flipper released (the flags stay).
    bool PostLoad() override;
    // The hot-seat rule with skipHotseat.
    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    using FRTarget::IsPropertySerializable;
    // Nothing held, plunger at rest; LastLastPos -1 so that the next launch
    // processing reports the position once.
    void Reset() override;

    virtual bool IsEnabled() { return false; }
    virtual bool IsLaunchMode() { return launchActive; }
    virtual bool IsLauncher() { return LauncherMode != LauncherModeList::kNone; }

    // One frame of the frame's seconds.
    void CIBProcess(float dt);
    // The release when processing is switched off.
    void CIBDisableProcess();

    bool IsViewActive() const { return viewActive; }
    bool IsLeftActive() const { return leftActive; }
    bool IsRightActive() const { return rightActive; }
    // The flipper threshold's node; null for none.
    FloatNumber* GetPressureLimit() const { return pressureLimit; }

    static inline int s_viewButtonJustPressed = -1;
    static inline int s_launchPressed = -1;
    static inline int s_launchJustPressed = -1;
    static inline int s_launchJustReleased = -1;
    static inline int s_launchPressureChanged = -1;
    static inline int s_launchDetected = -1;
    static inline int s_rightPressed = -1;
    static inline int s_rightStatus = -1;
    static inline int s_rightJustPressed = -1;
    static inline int s_rightJustReleased = -1;
    static inline int s_leftPressed = -1;
    static inline int s_leftStatus = -1;
    static inline int s_leftJustPressed = -1;
    static inline int s_leftJustReleased = -1;
    static inline int s_leftPressureChanged = -1;
    static inline int s_rightPressureChanged = -1;

    // Properties, in their order.
    bool Left = false;
    bool Right = false;
    bool Launch = false;
    bool LastLeft = false;
    bool LastRight = false;
    bool LastLaunch = false;
    float LastLeftPressureValue = 0.0f;
    float LastRightPressureValue = 0.0f;
    float LastLaunchPressureValue = 0.0f;
    float LastPos = 0.0f;
    float LastLastPos = 0.0f;
    Qv::s64 LastCounter = 10;
    bool autoRelease = true;
    bool tiltable = true;
    FloatNumber* pressureLimit = nullptr;
    bool skipHotseat = true;
    Qv::s64 LauncherMode = LauncherModeList::kNone;

    FRControllerSimulator simulator;

protected:
    bool IsConnected(int signal) const { return GetConnectionEntry(static_cast<unsigned>(signal)) != kUnconnected; }
    // EnableProcess and DisableProcess of the two processable interfaces
    // (their processable part given): on from off resets first; off from on
    // releases what is held.
    void SwitchOn(FRProcessableBase& processable);
    void SwitchOff(FRProcessableBase& processable);

    bool viewActive = false;
    bool leftActive = false;
    bool rightActive = false;
    bool launchActive = false;
    bool launchDetectedPending = false;
    bool simulate = false;

private:
    // One flipper side of CIBProcess.
    void ProcessFlipper(float pressure, bool& held, bool& lastHeld, float& lastReported, int pressed, int justPressed,
                        int justReleased, int changed);
    void ProcessLaunch(const FRController& c, float dt);

    // The table's adapter, found at PostInitialize; null for none.
    FRController* m_Controller = nullptr;
    bool m_Loading = false;
};

// What the two processable interfaces share, over the processable base P of
// their queue: the processing states, the switching and the frame.
template<class P>
class FRProcessableControllerInterface : public FRControllerInterfaceBase, public P {
public:
    // Registers the processable.
    void Initialize() override { this->RegisterProcessable(); }
    bool IsEnabled() override { return processEnabled; }
    // From the off state it resets first, so that a switched-on interface
    // starts with nothing held.
    void EnableProcess() override { SwitchOn(*this); }
    // Only when on: off, then the release.
    void DisableProcess() override { SwitchOff(*this); }
    void Process(float dt) override { CIBProcess(dt); }

    FREngine* GetEngine() const override { return m_Engine; }
    bool& GetOriginalProcessEnabledRef() override { return originalProcessEnabled; }
    bool& GetProcessEnabledRef() override { return processEnabled; }
    FRTarget* GetProcessableTarget() override { return this; }

    // Slots "enableProcess" and "disableProcess".
    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    bool originalProcessEnabled = false;
    bool processEnabled = false;
};

// An interface the logic switches on and off itself; processed in queue 5.
class FRControllerInterface : public FRProcessableControllerInterface<FRProcessable<5>> {
    FR_NODE(FRControllerInterface, FRProcessableControllerInterface<FRProcessable<5>>);

    // The base's reset, then the processing's (on again when
    // originalProcessEnabled).
    void Reset() override;
};

// An interface owned by a game mode: "setOn", "setOff" and "set" act while
// the owner runs and are remembered while it does not; a pause of the owner
// keeps the current state and switches off, a continue restores it. Without
// an owner every wish is remembered and none applies. "enableProcess" and
// "disableProcess" act whatever the owner's state. Processed in queue 2.
class OwnedControllerInterface : public FRProcessableControllerInterface<FRResourceInterfaceBase> {
    FR_NODE(OwnedControllerInterface, FRProcessableControllerInterface<FRResourceInterfaceBase>);

    // Joins the owner's resource entries (with no resource).
    void PreInitialize() override;
    // The base's reset, off, then the processing's reset.
    void Reset() override;

    // Slot "set" ("setOn" true, "setOff" false).
    void Onset(const bool& on);
    void OnsetOn() { Onset(true); }
    void OnsetOff() { Onset(false); }
    void Pause(bool release) override;
    void Continue() override;
    bool IsExclusive() override { return false; }
    FRTarget* GetFRTarget() override { return this; }

    // The on/off wish kept while the owner does not run, and the state kept
    // over a pause.
    bool LastProcessEnabled = false;
    FRResourceOwnerBase* Owner = nullptr;
    bool AutoOn = false;
    bool AutoOff = false;
};

// Reports the thumbsticks of the active record whenever an axis changes:
// right x, right y, left x, left y, in that order. Processed in queue 4.
class DEBUG_Stick_Interface : public FRProcessableTarget<4> {
    FR_NODE(DEBUG_Stick_Interface, FRProcessableTarget<4>);

    // The last values 0, then the processing's reset.
    void Reset() override;
    void Process(float dt) override;

    void OnenableProcess() { EnableProcess(); }
    void OndisableProcess() { DisableProcess(); }

    static inline int s_leftThumbStickY = -1;
    static inline int s_leftThumbStickX = -1;
    static inline int s_rightThumbStickY = -1;
    static inline int s_rightThumbStickX = -1;

    // Left x, left y, right x, right y as last reported.
    float last[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Slot "getFreeViewControlMethod": fires the signal of the player's control
// method (the host interface's GetControlMethod: 0 thumbstick, 1 gyro, 2
// other). Any other answer is a fault of the host: an orderly stop.
class ControlMethod : public FRTarget {
    FR_NODE(ControlMethod, FRTarget);

    void OngetFreeViewControlMethod();

    static inline int s_Thumbstic = -1;
    static inline int s_Gyro = -1;
    static inline int s_Other = -1;
};
