#include "support/input/scriptedinput.h"

#include <SDL.h>
#include <cstring>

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
    controller.setVibrationOutput(nullptr, nullptr);
    controller.setGamepadFeed(nullptr, nullptr);
    clearController();
}

void ScriptedInput::clearController()
{
    UserProfile& profile = userProfile;
    profile.resetControlsToDefault();
    profile.setUseVibration(1);
    Qv::Gamepad& pad = Qv::gamepads[0];
    pad.m_current = {};
    pad.m_previous = {};
    pad.m_method = 1;
    pad.settleOrientation(0);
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

void ScriptedInput::setChannel(int channel, float value)
{
    if (channel < 0 || channel >= Qv::Gamepad::channelCount)
        return;
    m_channels[channel] = value;
    m_channelSet[channel] = true;
}

void ScriptedInput::clearChannel(int channel)
{
    if (channel >= 0 && channel < Qv::Gamepad::channelCount)
        m_channelSet[channel] = false;
}

void ScriptedInput::setNode(const Controller::Node& node)
{
    m_node = node;
    m_useNode = true;
}

void ScriptedInput::step(float dt)
{
    ++m_steps;
    if (m_script)
        m_script(m_steps);
    if (m_useNode)
        *controller.activeNode = m_node;
    else
        controller.process(dt);
}

void ScriptedInput::step(int steps, float dt)
{
    for (int i = 0; i < steps; ++i)
        step(dt);
}

void ScriptedInput::feed(void* user)
{
    const ScriptedInput& self = *static_cast<const ScriptedInput*>(user);
    Qv::Gamepad& pad = Qv::gamepads[0];
    self.m_desktop.writeGamepad(pad);
    pad.m_current.buttons |= self.m_buttons;
    for (int c = 0; c < Qv::Gamepad::channelCount; ++c)
        if (self.m_channelSet[c])
            pad.m_current.channels[c] = self.m_channels[c];
}

void ScriptedInput::vibrate(void* user, Qv::u16 left, Qv::u16 right)
{
    ScriptedInput& self = *static_cast<ScriptedInput*>(user);
    self.vibrations.emplace_back(left, right);
    self.m_desktop.setRumble(left, right);
}

} // namespace zztest
