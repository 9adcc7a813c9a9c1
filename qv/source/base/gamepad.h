#pragma once
// The per-frame input snapshot of the engine: Qv::gamepads.
//
// Once per frame Qv::Gamepad::processAll turns the current state into the
// previous one, clears the current one and refills it from the rendering
// view (up to 32 touches, those that ended unseen since the last frame
// included, and the accelerometer, base/rendererseam.h), and
// settles the device orientation that the application shell stores in
// Qv::iOSOrientation. The controller and the GUI read the fields directly.
//
// Buttons, analogue channels and keys have no source on this system; they
// are cleared every frame, so whatever feeds them (a keyboard or controller
// layer) writes them after processAll and before the readers run.
#include "base/qvtypes.h"

namespace Qv {

// The device orientation as the application shell last stored it: 0 and 2
// landscape, 1 and 3 portrait. Until the shell sets it, a landscape code.
extern s32 iOSOrientation;

// The configuration handed to Qv::Gamepad::initialize.
struct GamepadConfig {
    u8 m_method = 1;
    bool m_flags[6] = {};
};

class Gamepad {
public:
    static constexpr s32 maxTouches = 32;
    static constexpr s32 keyCount = 128;
    static constexpr s32 channelCount = 32;
    // The analogue channels of the sticks (-1..1, y positive up).
    static constexpr s32 channelLeftStickX = 17;
    static constexpr s32 channelLeftStickY = 18;
    static constexpr s32 channelRightStickX = 19;
    static constexpr s32 channelRightStickY = 20;
    // Reported for every touch on this system.
    static constexpr s32 touchPhaseDown = 2;

    struct Touch {
        s32 id;       // unique per touch for the whole run
        s32 phase;    // always touchPhaseDown here
        float x;      // 0..1 across the screen, from the left
        float y;      // 0..1, from the top
        float pressure; // always 1.0 here
    };

    // The input of one frame.
    struct State {
        u32 buttons;                // bit 0 the lowest
        float channels[channelCount];
        s32 touchCount;
        Touch touches[maxTouches];
        u8 keys[keyCount];
        float accelerometer[3];     // x, y, z in units of g
    };

    // Debounces the device orientation: a new value is accepted once it has
    // stayed the same for longer than the delay.
    struct OrientationTracker {
        s32 pending;
        float pendingTime; // seconds the pending value has been seen
        float delay;       // seconds
        s32 accepted;
    };

    static constexpr float defaultOrientationDelay = 0.5f;

    // Stores the configuration for all gamepads and marks them initialised:
    // each takes the configuration's method, and its orientation starts
    // settled at the current device orientation.
    static void initialize(const GamepadConfig& config);
    // Applies the default button mapping to all gamepads; this system has none.
    static void setupDefaultAll();
    // Advances every gamepad by one frame of dt seconds.
    static void processAll(float dt);

    static bool isInitialized();
    static const GamepadConfig& getConfig();

    // One frame of dt seconds (see the file comment). The flag is accepted for
    // the interface's sake; this system's single device does not use it.
    void process(float dt, bool flag);

    // --- readers

    u32 getButtons() const { return m_current.buttons; }
    u32 getPreviousButtons() const { return m_previous.buttons; }
    float getChannel(s32 i) const { return m_current.channels[i]; }
    float getPreviousChannel(s32 i) const { return m_previous.channels[i]; }
    float getLeftStickX() const { return m_current.channels[channelLeftStickX]; }
    float getLeftStickY() const { return m_current.channels[channelLeftStickY]; }
    float getRightStickX() const { return m_current.channels[channelRightStickX]; }
    float getRightStickY() const { return m_current.channels[channelRightStickY]; }
    s32 getTouchCount() const { return m_current.touchCount; }
    const Touch& getTouch(s32 i) const { return m_current.touches[i]; }
    s32 getPreviousTouchCount() const { return m_previous.touchCount; }
    const Touch& getPreviousTouch(s32 i) const { return m_previous.touches[i]; }
    float getAccelerometerX() const { return m_current.accelerometer[0]; }
    float getAccelerometerY() const { return m_current.accelerometer[1]; }
    float getAccelerometerZ() const { return m_current.accelerometer[2]; }
    // The settled orientation (0 to 3).
    s32 getOrientation() const { return m_orientation.accepted; }

    // Makes the orientation settled at once (no debounce).
    void settleOrientation(s32 orientation);
    void setOrientationDelay(float seconds) { m_orientation.delay = seconds; }

    u8 m_method = 0; // 1 once initialised (the configuration's method)
    State m_current = {};
    State m_previous = {};
    OrientationTracker m_orientation = {0, 0.0f, defaultOrientationDelay, 0};
};

constexpr s32 gamepadCount = 1;
// The engine's gamepads; one on this system.
extern Gamepad gamepads[gamepadCount];

} // namespace Qv
