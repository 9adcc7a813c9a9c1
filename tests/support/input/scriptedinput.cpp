/*
 * Drives the global controller from a test script with keys, fingers, mouse and gamepad channels.
 * Keys go as SDL events to the desktop input, while touches and the mouse go to the display
 * layer's event handler. The constructor hooks feed and vibrate into the controller: feed lays the
 * scripted buttons and channels over the desktop's pad state, and vibrate records the rumble. Each
 * step plays the touches due, runs the script and then lets the controller process the frame,
 * unless a fixed node takes its place.
 */
#include "support/input/scriptedinput.h"

#include <SDL.h>
#include <cstring>

#include "_linux/display/displayevents.h"
#include "_linux/display/eaglview.h"
#include "user_profile.h"

namespace zztest {

ScriptedInput::ScriptedInput()
{
    clearController();
    controller.setGamepadFeed(&ScriptedInput::feed, this);
    controller.setVibrationOutput(&ScriptedInput::vibrate, this);
}

ScriptedInput::~ScriptedInput()
{
    // The controller holds a raw pointer to this object, so both hooks must be removed before the
    // object ends.
    controller.setVibrationOutput(nullptr, nullptr);
    controller.setGamepadFeed(nullptr, nullptr);
    clearController();
}

// Brings the global controller, its first pad and the profile's control settings to a fixed start.
// It runs at both ends of the fixture, so input held in one test does not reach the next.
void ScriptedInput::clearController()
{
    UserProfile& profile = userProfile;
    profile.resetControlsToDefault();
    // Set after the reset, so vibration is on whatever the default is.
    profile.setUseVibration(1);
    Qv::Gamepad& pad = Qv::gamepads[0];
    pad.m_current = {};
    pad.m_previous = {};
    pad.m_method = 1;
    pad.settleOrientation(0);
    // Clears the nodes as raw bytes, which is right only while Node stays plain data.
    std::memset(controller.nodes, 0, sizeof controller.nodes);
    controller.activeNode = &controller.nodes[0];
    controller.padIndex[0] = 0;
    controller.padIndex[1] = -1;
    controller.inputBlocked = 0;
    controller.touchDisabled = 0;
}

void ScriptedInput::keyDown(Qv::s32 key, bool shift)
{
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
    event(e);
}

void ScriptedInput::keyUp(Qv::s32 key)
{
    SDL_Event e = {};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.sym = key;
    event(e);
}

void ScriptedInput::event(const SDL_Event& event)
{
    m_desktop.handleEvent(event);
}

namespace {

// The touch device the scripted fingers are on (SDL's mouse device is -1).
constexpr SDL_TouchID kTouchDevice = 1;

} // namespace

void ScriptedInput::finger(Qv::u32 type, int finger, float x, float y)
{
    // SDL reports fingers in 0..1 across the window; the display layer
    // scales them back by the view's size.
    float width = 1.0f;
    float height = 1.0f;
    // Without a live view, or with an empty one, the size stays 1 by 1: nothing is divided by zero
    // and the position passes unchanged. In a view 800 wide, x = 200 is sent as 0.25.
    if (const EAGLView* view = EAGLView::getLiveView()) {
        const ViewRect& b = view->bounds();
        if (b.size.width > 0.0f && b.size.height > 0.0f) {
            width = b.size.width;
            height = b.size.height;
        }
    }
    SDL_Event e = {};
    e.type = type;
    e.tfinger.touchId = kTouchDevice;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x / width;
    e.tfinger.y = y / height;
    e.tfinger.pressure = type == SDL_FINGERUP ? 0.0f : 1.0f;
    Qv::handleDisplayEvent(e);
}

void ScriptedInput::mouseButton(Qv::u32 type, int x, int y)
{
    SDL_Event e = {};
    e.type = type;
    // An id other than SDL_TOUCH_MOUSEID, which SDL gives to mouse events it makes from touches.
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    // Unlike a finger's position, the mouse's is sent as given, without scaling by the view.
    e.button.x = x;
    e.button.y = y;
    Qv::handleDisplayEvent(e);
}

void ScriptedInput::fingerDown(int id, float x, float y)
{
    finger(SDL_FINGERDOWN, id, x, y);
}

void ScriptedInput::fingerMove(int id, float x, float y)
{
    finger(SDL_FINGERMOTION, id, x, y);
}

void ScriptedInput::fingerUp(int id, float x, float y)
{
    finger(SDL_FINGERUP, id, x, y);
}

void ScriptedInput::mouseDown(int x, int y)
{
    mouseButton(SDL_MOUSEBUTTONDOWN, x, y);
}

void ScriptedInput::mouseMove(int x, int y)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = 0;
    // The motion reports the left button as held, so it is a drag even if no mouseDown came before
    // it.
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = x;
    e.motion.y = y;
    Qv::handleDisplayEvent(e);
}

void ScriptedInput::mouseUp(int x, int y)
{
    mouseButton(SDL_MOUSEBUTTONUP, x, y);
}

void ScriptedInput::touch(TouchAction action, int id, float x, float y)
{
    // The id kMouse sends the same actions as mouse events. The conversion cuts off fractions, so
    // 10.9 becomes 10.
    if (id == kMouse) {
        const int px = int(x);
        const int py = int(y);
        switch (action) {
        case TouchAction::Down:
            mouseDown(px, py);
            break;
        case TouchAction::Move:
            mouseMove(px, py);
            break;
        case TouchAction::Up:
            mouseUp(px, py);
            break;
        }
        return;
    }
    switch (action) {
    case TouchAction::Down:
        fingerDown(id, x, y);
        break;
    case TouchAction::Move:
        fingerMove(id, x, y);
        break;
    case TouchAction::Up:
        fingerUp(id, x, y);
        break;
    }
}

void ScriptedInput::setChannel(int channel, float value)
{
    if (channel < 0 || channel >= Qv::Gamepad::channelCount)
        return;
    m_channels[channel] = value;
    // A flag of its own marks the channel as scripted, so a value of 0 also overrides the
    // desktop's.
    m_channelSet[channel] = true;
}

void ScriptedInput::clearChannel(int channel)
{
    // The stored value stays but is no longer applied; the next feed leaves the desktop's value in
    // the channel.
    if (channel >= 0 && channel < Qv::Gamepad::channelCount)
        m_channelSet[channel] = false;
}

// From now on step copies this node into the active one and no longer calls controller.process.
void ScriptedInput::setNode(const Controller::Node& node)
{
    m_node = node;
    m_useNode = true;
}

void ScriptedInput::step(float dt)
{
    // The count rises before the comparison, so touches and script both see the number of the
    // running step. A touch whose number has already passed is not played.
    ++m_steps;
    for (const TouchStep& t : m_touchSteps)
        if (t.step == m_steps)
            touch(t.action, t.finger, t.x, t.y);
    // Runs after the step's touches but before the controller, so what the script sets counts in
    // this same step.
    if (m_script)
        m_script(m_steps);
    if (m_useNode)
        *controller.activeNode = m_node;
    else
        controller.process(dt);
}

// The time is per step, not in total: 3 steps of 0.1 advance 0.3 seconds. A count of zero or less
// does nothing.
void ScriptedInput::step(int steps, float dt)
{
    for (int i = 0; i < steps; ++i)
        step(dt);
}

void ScriptedInput::feed(void* user)
{
    ScriptedInput& self = *static_cast<ScriptedInput*>(user);
    Qv::Gamepad& pad = Qv::gamepads[0];
    // The desktop writes the pad first, because the scripted input is laid over its result.
    self.m_desktop.writeGamepad(pad);
    self.m_desktop.frameRead();
    // Buttons are joined, not replaced: desktop 0x1 with scripted 0x4 gives 0x5. A script can
    // therefore press a button but not release one the desktop holds, whereas a scripted channel
    // replaces the desktop's value.
    pad.m_current.buttons |= self.m_buttons;
    for (int c = 0; c < Qv::Gamepad::channelCount; ++c)
        if (self.m_channelSet[c])
            pad.m_current.channels[c] = self.m_channels[c];
}

void ScriptedInput::vibrate(void* user, Qv::u16 left, Qv::u16 right)
{
    ScriptedInput& self = *static_cast<ScriptedInput*>(user);
    // Each call is recorded, repeated values and stops at 0 included, and then passed on to the
    // desktop.
    self.vibrations.emplace_back(left, right);
    self.m_desktop.setRumble(left, right);
}

} // namespace zztest
