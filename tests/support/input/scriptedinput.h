#pragma once
// zztest::ScriptedInput: the player's hands for tests, on the program's input
// mapper (the global `controller`) and its active record.
//
// While it lives it is the controller's gamepad feed and vibration output,
// and each step() is one application step: the script of the step, then the
// controller's process, which advances the gamepads, lets the feed write
// gamepad 0 and rebuilds the records. Input comes at three levels:
//   - keys and game-controller events, through the desktop input as the
//     display layer hands them on (SDL key codes; controller events may use
//     made-up instance ids, no SDL needed);
//   - gamepad 0's buttons and channels, written on top of the keys until
//     changed;
//   - whole records (Controller::Node): from setNode on, each step makes the
//     active record that one and the mapping does not run, until clearNode.
// Touches go down, move and come up at positions in the window's pixels (the
// live rendering view's points), handed to the display layer at once as the
// SDL finger or left-mouse-button events a window delivers; the next step's
// gamepad 0 shows them as touches. They need a live view (a headless graphics
// context will do); without one the display layer drops them. A touch or a
// key that goes down and up again before a step is down in that step and up
// in the next.
// Every strength pair the controller sends to the vibration output is kept
// (and handed to the desktop input).
//
// On construction the profile's controls go to their defaults (vibration
// on), gamepad 0 and both records are cleared and slot 0 is active; on
// destruction the hooks go and the same is cleared again.
#include <functional>
#include <utility>
#include <vector>

#include "_linux/input/desktopinput.h"
#include "base/gamepad.h"
#include "CFrond/WYN/Input/controller.h"

union SDL_Event;

namespace zztest {

class ScriptedInput {
public:
    ScriptedInput();
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // --- keys and controller events

    // A key goes down (with Shift held, or not) or up.
    void keyDown(Qv::s32 key, bool shift = false);
    void keyUp(Qv::s32 key);
    // Any event as the display layer would hand it on.
    void event(const SDL_Event& event);
    Qv::DesktopInput& desktop() { return m_desktop; }

    // --- touches (see the file comment)

    // A finger (any number of the test's choosing; several may be down)
    // goes down, moves or comes up at a position.
    void fingerDown(int finger, float x, float y);
    void fingerMove(int finger, float x, float y);
    void fingerUp(int finger, float x, float y);
    // The left mouse button, which makes one more touch.
    void mouseDown(int x, int y);
    void mouseMove(int x, int y);
    void mouseUp(int x, int y);

    // One scripted touch action, for tables of steps.
    enum class TouchAction { Down, Move, Up };
    struct TouchStep {
        long long step;    // the step at whose start it happens (from 1)
        TouchAction action;
        int finger;        // kMouse for the left mouse button
        float x, y;
    };
    static constexpr int kMouse = -1;
    // Does one action now.
    void touch(TouchAction action, int finger, float x, float y);
    // Does the actions of each step at its start (before the step's script),
    // in the table's order. Replaces an earlier table.
    void setTouches(std::vector<TouchStep> steps) { m_touchSteps = std::move(steps); }

    // --- gamepad 0

    void press(Qv::u32 bits) { m_buttons |= bits; }
    void release(Qv::u32 bits) { m_buttons &= ~bits; }
    // The channel holds exactly this value until cleared.
    void setChannel(int channel, float value);
    void clearChannel(int channel);

    // --- whole records

    void setNode(const Controller::Node& node);
    void clearNode() { m_useNode = false; }

    // --- steps

    // Runs at the start of every step with the step's number (from 1).
    void setScript(std::function<void(long long step)> script) { m_script = std::move(script); }
    // One application step of dt.
    void step(float dt = 1.0f / 60.0f);
    void step(int steps, float dt);
    long long steps() const { return m_steps; }

    // The controller's active record after the last step.
    const Controller::Node& node() const { return *controller.activeNode; }

    std::vector<std::pair<Qv::u16, Qv::u16>> vibrations;

private:
    static void feed(void* user);
    static void vibrate(void* user, Qv::u16 left, Qv::u16 right);
    static void clearController();
    static void finger(Qv::u32 type, int finger, float x, float y);
    static void mouseButton(Qv::u32 type, int x, int y);

    Qv::DesktopInput m_desktop;
    Qv::u32 m_buttons = 0;
    float m_channels[Qv::Gamepad::channelCount] = {};
    bool m_channelSet[Qv::Gamepad::channelCount] = {};
    bool m_useNode = false;
    Controller::Node m_node = {};
    std::function<void(long long step)> m_script;
    std::vector<TouchStep> m_touchSteps;
    long long m_steps = 0;
};

} // namespace zztest
