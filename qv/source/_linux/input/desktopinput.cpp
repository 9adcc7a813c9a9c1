/*
 * Gathers keyboard and controller events between frames and merges them into one gamepad state.
 * handleEvent, reached through rawInputHook, updates the held keys and the controllers; once per
 * frame gamepadFeed writes them to gamepads[0] and then calls frameRead, which lets go of short
 * taps. That order matters, because clearing first would lose a tap that began and ended between
 * two frames. One controller is the active one, as a rule the last one used, and it alone gets the
 * rumble.
 */
#include "_linux/input/desktopinput.h"

#include <SDL.h>
#include <cmath>

#include "base/gamepad.h"

namespace Qv {

namespace {

constexpr u32 bit(u32 n)
{
    return 1u << n;
}

constexpr float kAxisScale = 1.0f / 32767.0f;

// The controller buttons the gamepad knows: SDL's button, the gamepad's bit,
// and the channel pressed fully with it (-1 none).
struct PadButton {
    s32 button;
    // A bit number, shifted where it is used; the key bindings hold ready masks instead.
    u32 gamepadBit;
    s32 channel;
};
const PadButton padButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, 0, -1},
    {SDL_CONTROLLER_BUTTON_B, 1, -1},
    {SDL_CONTROLLER_BUTTON_X, 2, -1},
    {SDL_CONTROLLER_BUTTON_Y, 3, -1},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 7, -1},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 5, -1},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 6, -1},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 4, -1},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 13, 13},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 14, 14},
};

float axisValue(s16 raw)
{
    // The raw range is lopsided: 32767 gives 1, but -32768 comes out just below -1, hence the
    // clamp.
    const float v = float(raw) * kAxisScale;
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

bool isTrigger(s32 axis)
{
    return axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

// A stick's x and y (SDL: y down) as the gamepad's (y up), outside the dead
// zone scaled so that the rest of the travel spans 0 to 1.
void stick(s16 rawX, s16 rawY, float& x, float& y)
{
    x = axisValue(rawX);
    y = -axisValue(rawY);
    const float length = std::sqrt(x * x + y * y);
    // This also catches a centred stick before the division by length below.
    if (length <= DesktopInput::kStickDeadZone) {
        x = y = 0.0f;
        return;
    }
    // Both axes get the same factor, so the direction is kept. If the dead zone were 0.2, a length
    // of 0.6 would give a reach of 0.4 and a scale of 0.4 / (0.8 * 0.6) = 0.83, making the new
    // length 0.5. Diagonals can be longer than 1 and are cut to 1 first.
    const float reach = (length < 1.0f ? length : 1.0f) - DesktopInput::kStickDeadZone;
    const float scale = reach / ((1.0f - DesktopInput::kStickDeadZone) * length);
    x *= scale;
    y *= scale;
}

// The value furthest from 0 wins.
void merge(float& channel, float v)
{
    // On a tie the earlier value stays: 0.5 followed by -0.5 keeps 0.5.
    if (std::fabs(v) > std::fabs(channel))
        channel = v;
}

} // namespace

// keyDown takes the first row that matches, so a second row for the same key would have no effect.
// Several keys may share a button, as Space and Enter do.
const DesktopInput::KeyBinding DesktopInput::keyBindings[] = {
    {SDLK_f, "F", bit(13), 13, 1.0f, false},
    {SDLK_j, "J", bit(14), 14, 1.0f, false},
    {SDLK_SPACE, "Space", bit(0), -1, 0.0f, false},
    {SDLK_RETURN, "Enter", bit(0), -1, 0.0f, false},
    {SDLK_KP_ENTER, "Enter (keypad)", bit(0), -1, 0.0f, false},
    {SDLK_BACKSPACE, "Backspace", bit(1), -1, 0.0f, false},
    {SDLK_v, "V", bit(2), -1, 0.0f, false},
    {SDLK_UP, "Up", bit(7), -1, 0.0f, false},
    {SDLK_RIGHT, "Right", bit(5), -1, 0.0f, false},
    {SDLK_LEFT, "Left", bit(6), -1, 0.0f, false},
    {SDLK_DOWN, "Down", bit(4), -1, 0.0f, false},
    {SDLK_d, "D", 0, Gamepad::channelLeftStickX, -DesktopInput::kNudge, true},
    {SDLK_k, "K", 0, Gamepad::channelLeftStickX, DesktopInput::kNudge, true},
    {SDLK_b, "B", 0, Gamepad::channelLeftStickY, DesktopInput::kNudge, true},
    // The pause icon of the in-game HUD: the same pause request its touch
    // gives; in the menus the escape button (the pause menu resumes).
    {SDLK_ESCAPE, "Escape", bit(DesktopInput::kPauseBit) | bit(DesktopInput::kMenuEscapeBit), -1, 0.0f, false},
};
// Counted next to the table, so adding a row needs no other change.
const s32 DesktopInput::keyBindingCount = s32(sizeof keyBindings / sizeof keyBindings[0]);

DesktopInput::~DesktopInput()
{
    // Rumble is started without an end, so it has to be stopped while the controller can still be
    // reached.
    if ((m_rumble[0] || m_rumble[1]) && m_active >= 0)
        rumble(m_active, 0, 0);
}

// ---------------------------------------------------------------------------
// Events

void DesktopInput::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        if (!event.key.repeat)
            keyDown(event.key.keysym.sym, event.key.keysym.mod);
        break;
    case SDL_KEYUP:
        keyUp(event.key.keysym.sym);
        break;
    case SDL_CONTROLLERDEVICEADDED: {
        // The event names the device; the others name the opened instance.
        const s32 id = SDL_JoystickGetDeviceInstanceID(event.cdevice.which);
        // The first controller becomes active without a button press; later ones do not push it
        // aside just by being plugged in. With the table full, pad gives null and nothing changes.
        if (id >= 0 && pad(id, true) && m_active < 0)
            makeActive(id);
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        removePad(event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        // A controller not yet in the table gets its entry here. The test against 32 keeps the
        // shift within the mask.
        Pad* p = pad(event.cbutton.which, true);
        const u32 button = event.cbutton.button;
        if (!p || button >= 32)
            break;
        if (event.type == SDL_CONTROLLERBUTTONDOWN) {
            p->buttons |= bit(button);
            // The release clears only buttons. latched keeps the press until frameRead, so one
            // shorter than a frame still reaches the gamepad.
            p->latched |= bit(button);
            makeActive(p->id);
        } else {
            p->buttons &= ~bit(button);
        }
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        Pad* p = pad(event.caxis.which, true);
        const s32 axis = event.caxis.axis;
        if (!p || axis < 0 || axis >= axisCount)
            break;
        p->axes[axis] = event.caxis.value;
        const float v = std::fabs(axisValue(event.caxis.value));
        // The value is stored either way, but a resting stick's drift or a lightly touched trigger
        // does not take over as the active controller.
        if (v >= (isTrigger(axis) ? kTriggerHeld : kStickDeadZone))
            makeActive(p->id);
        break;
    }
    default:
        break;
    }
}

void DesktopInput::keyDown(s32 key, u16 modifiers)
{
    for (s32 i = 0; i < m_keyCount; ++i) {
        if (m_keys[i].key == key) {
            // Down again before a frame read its release: held on.
            m_keys[i].released = false;
            return;
        }
    }
    // With the table full the press is dropped, and its release later finds no entry in keyUp.
    if (m_keyCount >= maxKeys)
        return;
    // Keys without a binding are held too, because writeGamepad also reports plain key codes.
    HeldKey held = {key, nullptr, 0.0f, false, false};
    for (const KeyBinding& b : keyBindings) {
        if (b.key != key)
            continue;
        held.binding = &b;
        held.value = b.value;
        // Shift counts at the moment of the press; pressing or releasing it later does not change
        // a held nudge.
        if (b.nudge && (modifiers & KMOD_SHIFT))
            held.value = b.value < 0.0f ? -kHardNudge : kHardNudge;
        break;
    }
    m_keys[m_keyCount++] = held;
}

void DesktopInput::keyUp(s32 key)
{
    for (s32 i = 0; i < m_keyCount; ++i) {
        if (m_keys[i].key != key)
            continue;
        if (!m_keys[i].seen) {
            // A tap shorter than a frame: the next frame still sees it down.
            m_keys[i].released = true;
            return;
        }
        // A frame has already read this key as down, so it can go at once.
        removeKey(i);
        return;
    }
}

void DesktopInput::removeKey(s32 index)
{
    // Closes the gap, so that the entries in use stay at 0 to m_keyCount - 1 in the order they
    // were pressed.
    for (s32 k = index + 1; k < m_keyCount; ++k)
        m_keys[k - 1] = m_keys[k];
    --m_keyCount;
}

void DesktopInput::frameRead()
{
    // Runs backwards because removeKey moves the later entries down; those have been visited
    // already, so none is skipped.
    for (s32 i = m_keyCount - 1; i >= 0; --i) {
        if (m_keys[i].released)
            removeKey(i);
        else
            m_keys[i].seen = true;
    }
    for (s32 i = 0; i < m_padCount; ++i)
        m_pads[i].latched = 0;
}

DesktopInput::Pad* DesktopInput::pad(s32 id, bool make)
{
    for (s32 i = 0; i < m_padCount; ++i)
        if (m_pads[i].id == id)
            return &m_pads[i];
    if (!make || m_padCount >= maxPads)
        return nullptr;
    // The slot may still hold a removed controller's buttons and axes, so it is reset. The pointer
    // returned is good only until removePad shifts the entries.
    Pad& p = m_pads[m_padCount++];
    p = Pad{};
    p.id = id;
    return &p;
}

void DesktopInput::removePad(s32 id)
{
    for (s32 i = 0; i < m_padCount; ++i) {
        if (m_pads[i].id != id)
            continue;
        for (s32 k = i + 1; k < m_padCount; ++k)
            m_pads[k - 1] = m_pads[k];
        --m_padCount;
        break;
    }
    // m_active is cleared before makeActive runs, so no stop request goes to the missing
    // controller.
    if (m_active == id) {
        // The controller is gone (closed already): the rumble moves on.
        m_active = -1;
        if (m_padCount > 0)
            makeActive(m_pads[0].id);
    }
}

void DesktopInput::makeActive(s32 id)
{
    if (id == m_active)
        return;
    // The old controller is stopped and the new one takes over the strengths last asked for, so a
    // running rumble follows the player from one to the other.
    const bool rumbling = m_rumble[0] || m_rumble[1];
    if (rumbling && m_active >= 0)
        rumble(m_active, 0, 0);
    m_active = id;
    if (rumbling)
        rumble(m_active, m_rumble[0], m_rumble[1]);
}

// ---------------------------------------------------------------------------
// The gamepad and the rumble

void DesktopInput::writeGamepad(Gamepad& pad) const
{
    Gamepad::State& state = pad.m_current;
    u32 buttons = 0;
    // Keys are summed apart from the other sources so that opposite ones cancel: D and K together
    // give -kNudge + kNudge = 0, where merge alone would let one of them win. The sum is cut to -1
    // to 1 before it is merged.
    float keyChannels[Gamepad::channelCount] = {};
    for (s32 i = 0; i < m_keyCount; ++i) {
        const HeldKey& held = m_keys[i];
        // Codes outside the key table are not recorded there, but their binding below still
        // counts.
        if (held.key > 0 && held.key < Gamepad::keyCount)
            state.keys[held.key] = 1;
        if (!held.binding)
            continue;
        buttons |= held.binding->buttons;
        if (held.binding->channel >= 0)
            keyChannels[held.binding->channel] += held.value;
    }
    for (s32 c = 0; c < Gamepad::channelCount; ++c) {
        const float v = keyChannels[c];
        merge(state.channels[c], v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v));
    }

    for (s32 i = 0; i < m_padCount; ++i) {
        const Pad& p = m_pads[i];
        // Down now, or pressed at some moment since the last frame.
        const u32 down = p.buttons | p.latched;
        for (const PadButton& b : padButtons) {
            if (!(down & bit(u32(b.button))))
                continue;
            buttons |= bit(b.gamepadBit);
            if (b.channel >= 0)
                merge(state.channels[b.channel], 1.0f);
        }
        const float left = axisValue(p.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
        const float right = axisValue(p.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]);
        // The channel follows the trigger's whole travel, while its button bit is set only from
        // kTriggerHeld on. Negative readings count as 0.
        merge(state.channels[15], left > 0.0f ? left : 0.0f);
        merge(state.channels[16], right > 0.0f ? right : 0.0f);
        if (left >= kTriggerHeld)
            buttons |= bit(15);
        if (right >= kTriggerHeld)
            buttons |= bit(16);
        float x, y;
        stick(p.axes[SDL_CONTROLLER_AXIS_LEFTX], p.axes[SDL_CONTROLLER_AXIS_LEFTY], x, y);
        merge(state.channels[Gamepad::channelLeftStickX], x);
        merge(state.channels[Gamepad::channelLeftStickY], y);
        stick(p.axes[SDL_CONTROLLER_AXIS_RIGHTX], p.axes[SDL_CONTROLLER_AXIS_RIGHTY], x, y);
        merge(state.channels[Gamepad::channelRightStickX], x);
        merge(state.channels[Gamepad::channelRightStickY], y);
    }
    // Added to the bits already set, so buttons from other sources stay; merge treats the channels
    // in the same way.
    state.buttons |= buttons;
}

void DesktopInput::setRumble(u16 left, u16 right)
{
    // Repeating the same strengths sends nothing to the controller. New ones are stored even when
    // none is active, so the next one to become active starts with them.
    if (left == m_rumble[0] && right == m_rumble[1])
        return;
    m_rumble[0] = left;
    m_rumble[1] = right;
    if (m_active >= 0)
        rumble(m_active, left, right);
}

void DesktopInput::rumble(s32 id, u16 left, u16 right)
{
    // Duration 0: until the next request. A controller without motors, or
    // one that is gone, refuses; that is no error here.
    if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(id))
        SDL_GameControllerRumble(controller, left, right, 0);
}

void DesktopInput::rawInputHook(const SDL_Event& event, void* user)
{
    // user has to point to a living DesktopInput; the two callbacks below rely on the same.
    static_cast<DesktopInput*>(user)->handleEvent(event);
}

void DesktopInput::gamepadFeed(void* user)
{
    DesktopInput& input = *static_cast<DesktopInput*>(user);
    input.writeGamepad(gamepads[0]);
    input.frameRead();
}

void DesktopInput::vibrationOutput(void* user, u16 left, u16 right)
{
    static_cast<DesktopInput*>(user)->setRumble(left, right);
}

} // namespace Qv
