#pragma once
// The desktop's keyboard and game controllers as the engine's gamepad 0.
//
// The display layer's event pump hands every keyboard and game-controller
// event to handleEvent (rawInputHook is its hook); once per engine step,
// right after the gamepads advance, writeGamepad puts what is held into the
// gamepad's current state (gamepadFeed is the controller's feed), and
// frameRead lets go of what was released meanwhile. A key or button pressed
// and released between two frames so still shows held in one frame: a tap
// is a press, then a release. Touches and the mouse reach the gamepad through
// the rendering view, not here.
//
// Keys (keyBindings lists them):
//   F, J                  left and right flipper: bits 13 and 14 with full
//                         pressure on channels 13 and 14
//   Space, Enter          bit 0 (launch; enter in menus)
//   Backspace             bit 1 (back)
//   V                     bit 2 (view; held: free view)
//   arrows down/right/left/up  bits 4, 5, 6, 7 (the directional pad; up is
//                         bit 7 like the left stick pushed up, as the menus read it)
//   D, K, B               nudge left, right, up: the left stick at 0.7; with
//                         Shift at 1.0 (a hard nudge, which counts toward the
//                         tilt). The strength is the one of the press.
// Keys whose code is a 7-bit character also mark that character in the
// gamepad's key table while held.
//
// Game controllers, opened by the display layer as they arrive; all that are
// attached count:
//   A, B, X, Y            bits 0-3
//   d-pad down/right/left/up  bits 4, 5, 6, 7
//   left / right shoulder bits 13 / 14 with full pressure on channels 13 / 14
//   left / right trigger  pressure 0 to 1 on channels 15 / 16; bits 15 / 16
//                         held from kTriggerHeld on
//   left stick x, y       channels 17, 18; right stick x, y: 19, 20 (y up),
//                         with a round dead zone of kStickDeadZone around the
//                         centre (the rest of the travel spans 0 to 1)
// Where several keys and controllers act at once the buttons add up; the
// keys on one channel add up (clamped to -1..1), and of keys and controllers
// the value furthest from 0 wins.
//
// Rumble goes to the active controller: the one whose button was pressed or
// whose stick or trigger left its rest last (at first the first attached).
// A rumble lasts until the next request; it moves with the active controller
// and stops when the input goes. Without a controller it waits for one.
//
// Main thread only.
#include "base/qvtypes.h"

union SDL_Event;

namespace Qv {

class Gamepad;

class DesktopInput {
public:
    // Below this a stick is at rest (of its full travel of 1).
    static constexpr float kStickDeadZone = 0.2f;
    // From this pressure on a trigger counts as held.
    static constexpr float kTriggerHeld = 0.12f;
    // The nudge keys' left-stick value, without and with Shift.
    static constexpr float kNudge = 0.7f;
    static constexpr float kHardNudge = 1.0f;

    // One key of the keyboard table: its SDL key code and name, the buttons
    // it holds, and the channel it moves (-1 none) with its value. A nudge
    // key's value becomes kHardNudge (with its sign) when pressed with Shift.
    // The gamepad bit of the table's pause request (the HUD's pause icon).
    static constexpr u32 kPauseBit = 10;
    // The gamepad bit of the menus' escape button (back, or leave the
    // pause menu), which Escape gives with the pause request.
    static constexpr u32 kMenuEscapeBit = 12;
    struct KeyBinding {
        s32 key;
        const char* name;
        u32 buttons;
        s32 channel;
        float value;
        bool nudge;
    };
    static const KeyBinding keyBindings[];
    static const s32 keyBindingCount;

    DesktopInput() = default;
    // Stops a rumble it started.
    ~DesktopInput();
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    // A keyboard or game-controller event; others are ignored. Key repeats
    // change nothing.
    void handleEvent(const SDL_Event& event);
    // Adds what is held to the gamepad's current state (see above), with
    // the presses released again since the last frameRead.
    void writeGamepad(Gamepad& pad) const;
    // A frame has read the state: the keys and buttons released since go.
    void frameRead();
    // The rumble of the active controller, 0 to 65535 for the low- and the
    // high-frequency motor.
    void setRumble(u16 left, u16 right);
    // Lets go of every key (the controllers stay).
    void releaseKeys() { m_keyCount = 0; }

    // --- hooks in the display layer's and the controller's shapes (user:
    // the DesktopInput)

    static void rawInputHook(const SDL_Event& event, void* user);
    // Writes gamepad 0, then frameRead.
    static void gamepadFeed(void* user);
    static void vibrationOutput(void* user, u16 left, u16 right);

    // --- state

    s32 getControllerCount() const { return m_padCount; }
    // The SDL instance id of the active controller; -1 for none.
    s32 getActiveController() const { return m_active; }
    u16 getRumbleLeft() const { return m_rumble[0]; }
    u16 getRumbleRight() const { return m_rumble[1]; }

private:
    static constexpr s32 maxKeys = 16;
    static constexpr s32 maxPads = 8;
    static constexpr s32 axisCount = 6;

    struct HeldKey {
        s32 key;
        const KeyBinding* binding; // null: a key of no binding
        float value;               // the binding's value as pressed
        bool seen;                 // a frame has read it held
        bool released;             // up again before a frame read it
    };
    struct Pad {
        s32 id;
        u32 buttons; // SDL controller buttons, bit per button
        u32 latched; // the ones pressed since the last frame read them
        s16 axes[axisCount];
    };

    void keyDown(s32 key, u16 modifiers);
    void keyUp(s32 key);
    void removeKey(s32 index);
    // The record of the controller; made when missing (null when full).
    Pad* pad(s32 id, bool make);
    void removePad(s32 id);
    void makeActive(s32 id);
    // Sends the rumble to the controller (0 and 0 to stop it).
    static void rumble(s32 id, u16 left, u16 right);

    HeldKey m_keys[maxKeys] = {};
    s32 m_keyCount = 0;
    Pad m_pads[maxPads] = {};
    s32 m_padCount = 0;
    s32 m_active = -1;
    u16 m_rumble[2] = {0, 0};
};

} // namespace Qv
