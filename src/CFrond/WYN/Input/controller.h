#pragma once
// The application's input mapper. Once per engine step (process) it polls the
// engine gamepads and, for each of the two player slots, turns buttons,
// analogue sticks and pressures, the motion sensor and the touches of
// gamepad 0 into one record of game controls (Controller::Node): flippers
// with pressures, plunger, nudge vector, view button, slow motion,
// screen-layout steps and the pause request. Which input drives which control
// is read from the active profile's control codes every frame, so a change in
// the settings takes effect on the next frame.
//
// It also keeps the touch exclusions of the in-game GUI: rectangles whose
// touches are ignored (blank areas) and touches that a GUI control has taken
// over (locked touches).
//
// All screen coordinates are normalised: x 0..1 from the left, y 0..1 from
// the top, as the gamepad reports touches. Main thread only; process
// allocates nothing (the two exclusion lists grow only when added to).
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

namespace Qv {
class Gamepad;
}

class Controller {
public:
    // One player's controls of one frame.
    struct Node {
        // --- a copy of the gamepad, taken at the start of the frame

        Qv::u8 controlMethod; // the gamepad's method byte (1 once initialised)
        Qv::u32 buttons;
        Qv::u32 buttonsPressed;  // held now, not in the previous frame
        Qv::u32 buttonsReleased; // held in the previous frame, not now
        float sticks[4];         // channels 17-20: left x, left y, right x, right y
        float prevSticks[4];
        float pressure15, pressure16; // channels 15 and 16
        Qv::u8 held15, held16, pressed15, pressed16;
        Qv::u8 held13, held14, pressed13, pressed14;
        float pressure13, pressure14; // channels 13 and 14

        // --- derived

        // Per stick axis: -1 or +1 in the frame in which it crosses -0.8 or
        // +0.8 outwards, else 0.
        Qv::s32 flick[4];
        Qv::s32 orientation; // 0 and 2 landscape, 1 and 3 portrait
        float accel[3];
        float accelSmooth[3]; // low-pass filtered
        float accelDelta[3];  // accel - accelSmooth

        // --- the controls that readers use

        Qv::u8 leftFlipper, rightFlipper;
        Qv::u8 launchPressed;
        Qv::u8 viewHeld, viewPressed;
        // Any unlocked touch, a newly pressed flipper button, a nudge or a
        // launch press in this frame.
        Qv::u8 anyInput;
        Qv::u8 slowMotion;
        float leftFlipperPressure, rightFlipperPressure; // 0..1
        float nudgeX, nudgeY;                             // each -1..1
        float launchPull;                                 // 0..1
        Qv::s32 layoutX, layoutY;                         // -1, 0 or +1
        // 0 none, 1 digital launch held, 2 analogue pull.
        Qv::u8 launchState;
    };

    // A rectangle whose touches are ignored, under the key of its owner.
    struct sTouchBlankArea {
        Qv::s32 key;
        float xMin, xMax, yMin, yMax;
    };

    // The controls whose codes the profile holds, in the order of
    // codeDefaults.
    enum Control {
        Control_Arms = 0,
        Control_Nudge,
        Control_AnalogLaunch,
        Control_DigitalLaunch,
        Control_ViewMode,
        Control_SlowMotion,
        Control_ScreenLayout,
        Control_Count
    };
    // The profile's default code of each control.
    static const Qv::u8 codeDefaults[Control_Count];
    // Whether the code means something for the control.
    static bool isValidCode(Control control, Qv::u32 code);

    // True when the running table's launcher has a launch pending (and a
    // table runs and no flow change is under way); a swipe then gives no
    // nudge.
    using PendingLaunchQuery = bool (*)(void* user);
    // Writes the buttons, channels and keys of the engine gamepads: called
    // right after the gamepads advance, before the mapping reads them.
    using GamepadFeed = void (*)(void* user);
    // Drives the vibration device: left and right strengths, 0 to 65535,
    // until the next call.
    using VibrationOutput = void (*)(void* user, Qv::u16 left, Qv::u16 right);

    Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // One engine step of dt seconds: advances the engine gamepads, lets the
    // feed write them and rebuilds the player records.
    void process(float dt);

    void enableTouch() { touchDisabled = 0; }

    // Replaces the rectangle of the area with this key, or appends one.
    void addTouchBlankArea(Qv::s32 key, float xMin, float xMax, float yMin, float yMax);
    // Removes the area with this key, keeping the order of the others.
    void removeTouchBlankArea(Qv::s32 key);
    // Ignores the touch from now on (once in the list).
    void lockTouch(Qv::s32 touchId);
    // Takes the touch off the list, keeping the order of the others.
    void releaseTouch(Qv::s32 touchId);
    void resetIgnorList() { lockedTouches.removeAll(); }

    // The left and right strengths of the active slot go to the vibration
    // output while the profile's vibration switch of that slot and the
    // player's vibration setting (the controls screens') are on; otherwise
    // the output gets 0 and 0. Without an output nothing.
    void setVibration(Qv::u16 left, Qv::u16 right);
    // Stops the vibration (0 and 0 to the output).
    void zeroVibration();
    // No dedicated pause button on this system.
    bool isPauseMenuPressed() const { return false; }
    bool isControllerDeviceConnected() const { return true; }

    // Null: no launch is ever pending.
    void setPendingLaunchQuery(PendingLaunchQuery query, void* user)
    {
        m_PendingLaunchQuery = query;
        m_PendingLaunchUser = user;
    }
    // Null: the gamepads keep what they were given.
    void setGamepadFeed(GamepadFeed feed, void* user)
    {
        m_GamepadFeed = feed;
        m_GamepadFeedUser = user;
    }

    // Null: vibration goes nowhere.
    void setVibrationOutput(VibrationOutput output, void* user)
    {
        m_VibrationOutput = output;
        m_VibrationOutputUser = user;
    }

    // The button bit that process adds to buttonsPressed when a touch of the
    // pause area has ended and no finger is left.
    static constexpr Qv::u32 pauseButtonBit = 1u << 10;

    // --- state (readers and the GUI use the fields directly)

    // The record the logic reads: nodes[0], or nodes[1] while the second
    // table of split play steps.
    Node* activeNode;
    Node nodes[2];
    // The engine gamepad feeding each slot; negative (or beyond the
    // gamepads) for none.
    Qv::s32 padIndex[2];
    float swipeStart[2];
    float swipeEnd[2];
    // Set: touches are not looked at (GUI code sets it, enableTouch clears it).
    Qv::u8 touchDisabled;
    // Set: the records are cleared instead of filled (the table guide is open).
    Qv::u8 inputBlocked;
    // Set by the in-game GUI while no launch button shows and no game runs:
    // a tap anywhere on the table launches.
    Qv::u8 touchAnywhereLaunches = 0;
    // Set once the start-up has given the platform's pads their slots.
    Qv::u8 platformReady = 0;
    // The followed view touch and the touch that went down in the pause area.
    bool hasViewTouch;
    Qv::s32 viewTouchId;
    bool hasPauseTouch;
    Qv::s32 pauseTouchId;
    // The motion-nudge response; the motion codes store new thresholds each
    // frame, the shake code reads them.
    float shakeThresholdX, shakeBaseX, shakeGainX;
    float shakeThresholdY, shakeBaseY, shakeGainY;
    // x min, x max, y min, y max (bounds inclusive), written by the HUD.
    float viewArea[4];
    float pauseArea[4];
    Qv::DynamicArray<sTouchBlankArea> blankAreas;
    Qv::DynamicArray<Qv::s32> lockedTouches;

    // The swipe of the swipe-nudge code: under way (firstTouch) with the
    // swiping touch (releasedTouchID); upTouch while that touch is still
    // down; releasedTouch in the frame in which it was evaluated.
    bool firstTouch;
    bool upTouch;
    bool releasedTouch;
    Qv::s32 releasedTouchID;

private:
    // The profile's codes, checked, for one frame.
    struct Codes {
        Qv::u8 arms, nudge, analogLaunch, digitalLaunch, viewMode, slowMotion, screenLayout;
        float nudgeSensitivity;
    };

    Codes readCodes();
    Qv::u8 checkedCode(Control control, Qv::u32 code);

    void fill(Node& node, const Qv::Gamepad& pad, const Codes& codes);
    void fillBlocked(Node& node, const Qv::Gamepad& pad);
    void setArms(Node& node, Qv::u8 code);
    void setNudge(Node& node, Qv::u8 code, float sensitivity);
    void setGyroNudge(Node& node, float sensitivity);
    void setAnalogLaunch(Node& node, Qv::u8 code);
    void setUniControls(Node& node, const Codes& codes);
    void setScreenLayout(Node& node, Qv::u8 code);
    void setTouch(Node& node, const Codes& codes);
    // The touch's classification and play controls; flags what it was.
    void handleTouch(Node& node, float x, float y, float pressure, Qv::u8 nudgeCode, bool& view, bool& pause,
                     bool& swipeCandidate);
    void endSwipe(Node& node, float sensitivity);
    void clearSwipe();
    bool isLocked(Qv::s32 touchId) const;

    PendingLaunchQuery m_PendingLaunchQuery = nullptr;
    void* m_PendingLaunchUser = nullptr;
    GamepadFeed m_GamepadFeed = nullptr;
    void* m_GamepadFeedUser = nullptr;
    VibrationOutput m_VibrationOutput = nullptr;
    void* m_VibrationOutputUser = nullptr;
    // The invalid code last reported per control (-1: none), so that a
    // damaged profile logs once, not every frame.
    Qv::s32 m_ReportedCode[Control_Count];
};

// The program's controller, alive for the whole run.
extern Controller controller;
