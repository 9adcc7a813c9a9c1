// The desktop input: keys and game-controller events into gamepad 0, through
// the input mapper into the player's record, hard nudges into the table's
// controller adapter, and SDL's virtual game controllers (attached, moved,
// pressed, rumbled and detached headless, through the display layer's event
// pump).
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "CFrond/WYN/WYNController.h"
#include "user_profile.h"
#include "_linux/display/displayevents.h"
#include "_linux/input/desktopinput.h"
#include "base/gamepad.h"
#include "support/input/scriptedinput.h"
#include "support/table/tablehost.h"

namespace {

using Qv::DesktopInput;
using Qv::Gamepad;

constexpr Qv::u32 bit(int n)
{
    return 1u << n;
}

// The modifiers travel inside the key event, as SDL reports them, so a Shift nudge needs no
// separate Shift key event. Fields not set here stay zero through the empty initializer.
SDL_Event keyEvent(SDL_Keycode key, bool down, Uint16 modifiers = KMOD_NONE, bool repeat = false)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.mod = modifiers;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// The id need not belong to an attached controller: the cases below use 7 and 9 with no device
// present, and the input keeps the two apart by this number.
SDL_Event buttonEvent(SDL_JoystickID id, SDL_GameControllerButton button, bool down)
{
    SDL_Event e = {};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = id;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

// The value is SDL's raw one: sticks run from -32768 to 32767 with y growing downwards, triggers
// from 0 to 32767.
SDL_Event axisEvent(SDL_JoystickID id, SDL_GameControllerAxis axis, Sint16 value)
{
    SDL_Event e = {};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = id;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

// What the input writes into a cleared gamepad: the buttons, and the
// channels that are not 0 as "channel=value".
std::string padState(const DesktopInput& input)
{
    Gamepad pad;
    input.writeGamepad(pad);
    std::string out = "buttons " + std::to_string(pad.m_current.buttons);
    for (int c = 0; c < Gamepad::channelCount; ++c) {
        // A channel at rest is left out, so D and K together, -0.7 + 0.7, leave just "buttons 0".
        if (pad.m_current.channels[c] == 0.0f)
            continue;
        char text[48];
        // %g keeps six significant digits, which hides float rounding: 0.7f is really about
        // 0.69999999 and prints as 0.7. The expected texts are written to that precision.
        std::snprintf(text, sizeof text, " %d=%g", c, static_cast<double>(pad.m_current.channels[c]));
        out += text;
    }
    return out;
}

// Events and the gamepad state they leave.
struct EventCase {
    const char* what;
    std::vector<SDL_Event> events;
    const char* state;
};

// In a case's events: a frame reads the input here.
SDL_Event frameEvent()
{
    // SDL_USEREVENT is only a marker: padStateAfter acts on it itself and does not pass it on to
    // the input.
    SDL_Event e = {};
    e.type = SDL_USEREVENT;
    return e;
}

std::string padStateAfter(const std::vector<SDL_Event>& events)
{
    // A new input for each call, so no key held in one case can leak into the next.
    DesktopInput input;
    for (const SDL_Event& e : events) {
        if (e.type == SDL_USEREVENT) {
            // The pad is thrown away; what counts is the two calls in this order. writeGamepad
            // still shows a key that went down and up since the last frame, and frameRead then
            // lets go of such taps. With frameRead first, a short tap of F would be lost before a
            // frame had seen it.
            Gamepad pad;
            input.writeGamepad(pad);
            input.frameRead();
            continue;
        }
        input.handleEvent(e);
    }
    // This read stands for the next frame. A tap still shows in it unless the case put a
    // frameEvent after the tap.
    return padState(input);
}

// The controls of the record: flippers (held:pressure), launch
// (pressed/kind/pull), view (pressed/held), nudge and the buttons just
// pressed.
std::string controls(const Controller::Node& n)
{
    char text[160];
    std::snprintf(text, sizeof text, "L %d:%g R %d:%g launch %d/%d/%g view %d/%d nudge %g,%g pressed %u",
                  n.leftFlipper, double(n.leftFlipperPressure), n.rightFlipper, double(n.rightFlipperPressure),
                  n.launchPressed, n.launchState, double(n.launchPull), n.viewPressed, n.viewHeld, double(n.nudgeX),
                  double(n.nudgeY), n.buttonsPressed);
    return text;
}

TEST(DesktopInput, KeyTable)
{
    // The number after "buttons" is a sum of bits: F is bit 13, 8192, and also sets channel 13 to
    // full pressure; the four arrows are 16 + 32 + 64 + 128 = 240; Escape is 1024 + 4096 = 5120.
    // The nudge keys set no bit, only channel 17 (left and right) or 18 (up).
    const EventCase cases[] = {
        {"F: left flipper", {keyEvent(SDLK_f, true)}, "buttons 8192 13=1"},
        {"J: right flipper", {keyEvent(SDLK_j, true)}, "buttons 16384 14=1"},
        {"Space, Enter and keypad Enter: bit 0",
         {keyEvent(SDLK_SPACE, true), keyEvent(SDLK_RETURN, true), keyEvent(SDLK_KP_ENTER, true)}, "buttons 1"},
        {"Backspace and V", {keyEvent(SDLK_BACKSPACE, true), keyEvent(SDLK_v, true)}, "buttons 6"},
        {"the arrows: down, right, left, up",
         {keyEvent(SDLK_UP, true), keyEvent(SDLK_RIGHT, true), keyEvent(SDLK_LEFT, true), keyEvent(SDLK_DOWN, true)},
         "buttons 240"},
        {"D: nudge left", {keyEvent(SDLK_d, true)}, "buttons 0 17=-0.7"},
        {"Shift+D: hard", {keyEvent(SDLK_d, true, KMOD_LSHIFT)}, "buttons 0 17=-1"},
        {"K and B: right and up", {keyEvent(SDLK_k, true), keyEvent(SDLK_b, true, KMOD_RSHIFT)},
         "buttons 0 17=0.7 18=1"},
        {"D and K cancel", {keyEvent(SDLK_d, true), keyEvent(SDLK_k, true)}, "buttons 0"},
        {"the strength is the one of the press", {keyEvent(SDLK_d, true), keyEvent(SDLK_LSHIFT, true)},
         "buttons 0 17=-0.7"},
        {"let go",
         {keyEvent(SDLK_f, true), keyEvent(SDLK_d, true), frameEvent(), keyEvent(SDLK_f, false),
          keyEvent(SDLK_d, false)},
         "buttons 0"},
        {"a repeat after the release holds nothing",
         {keyEvent(SDLK_f, true), frameEvent(), keyEvent(SDLK_f, false), keyEvent(SDLK_f, true, KMOD_NONE, true)},
         "buttons 0"},
        {"a tap between two frames: held in the next frame",
         {keyEvent(SDLK_f, true), keyEvent(SDLK_d, true), keyEvent(SDLK_f, false), keyEvent(SDLK_d, false)},
         "buttons 8192 13=1 17=-0.7"},
        {"a tap between two frames: let go in the frame after",
         {keyEvent(SDLK_f, true), keyEvent(SDLK_f, false), frameEvent()}, "buttons 0"},
        {"down, up and down again between two frames: held on",
         {keyEvent(SDLK_f, true), keyEvent(SDLK_f, false), keyEvent(SDLK_f, true), frameEvent()},
         "buttons 8192 13=1"},
        {"an unbound key", {keyEvent(SDLK_x, true)}, "buttons 0"},
        {"Escape: the pause request's bit 10 and the menus' escape bit 12", {keyEvent(SDLK_ESCAPE, true)},
         "buttons 5120"},
    };
    for (const EventCase& c : cases)
        EXPECT_EQ(padStateAfter(c.events), c.state) << c.what;

    // Held character keys are marked in the gamepad's key table.
    DesktopInput input;
    // X is bound to no control, as the cases above show, yet it has to appear in the key table.
    input.handleEvent(keyEvent(SDLK_x, true));
    input.handleEvent(keyEvent(SDLK_5, true));
    // SDL gives keys without a character, such as F1, codes with bit 30 set. Such a code must not
    // be used as an index into the key table, as it would land far outside it; no expectation
    // names the key, the read below just has to get past it.
    input.handleEvent(keyEvent(SDLK_F1, true));
    Gamepad pad;
    input.writeGamepad(pad);
    EXPECT_EQ(pad.m_current.keys['x'], 1);
    EXPECT_EQ(pad.m_current.keys['5'], 1);
    EXPECT_EQ(pad.m_current.keys['y'], 0);
}

TEST(DesktopInput, ControllerEvents)
{
    // A stick loses a dead zone of 0.2 and the rest is stretched back to 1: 16384 / 32767 =
    // 0.500015, and (0.500015 - 0.2) / 0.8 = 0.375019, while 6000 is 0.18 and counts as 0. The
    // right trigger at 3277 is 0.100009, below 0.12, so channel 16 has its pressure but only the
    // left trigger's bit 15, 32768, is set. On a shared channel 0.7 from K beats -0.375 from the
    // stick; the two are not added.
    const EventCase cases[] = {
        {"A, B, X, Y",
         {buttonEvent(7, SDL_CONTROLLER_BUTTON_A, true), buttonEvent(7, SDL_CONTROLLER_BUTTON_B, true),
          buttonEvent(7, SDL_CONTROLLER_BUTTON_X, true), buttonEvent(7, SDL_CONTROLLER_BUTTON_Y, true)},
         "buttons 15"},
        {"the d-pad",
         {buttonEvent(7, SDL_CONTROLLER_BUTTON_DPAD_UP, true), buttonEvent(7, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true)},
         "buttons 192"},
        {"the shoulders with full pressure",
         {buttonEvent(7, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true),
          buttonEvent(7, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true)},
         "buttons 24576 13=1 14=1"},
        {"triggers: pressure, and held from 0.12",
         {axisEvent(7, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767), axisEvent(7, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 3277)},
         "buttons 32768 15=1 16=0.100009"},
        {"sticks: y up, the dead zone taken out",
         {axisEvent(7, SDL_CONTROLLER_AXIS_LEFTX, 16384), axisEvent(7, SDL_CONTROLLER_AXIS_RIGHTY, 32767)},
         "buttons 0 17=0.375019 20=-1"},
        {"a stick inside its dead zone rests", {axisEvent(7, SDL_CONTROLLER_AXIS_LEFTX, 6000)}, "buttons 0"},
        {"two controllers add up; the channel furthest from 0 wins",
         {buttonEvent(7, SDL_CONTROLLER_BUTTON_A, true), buttonEvent(9, SDL_CONTROLLER_BUTTON_B, true),
          axisEvent(7, SDL_CONTROLLER_AXIS_LEFTX, -32767), axisEvent(9, SDL_CONTROLLER_AXIS_LEFTX, 16384)},
         "buttons 3 17=-1"},
        {"keys and a controller on one channel", {keyEvent(SDLK_k, true), axisEvent(7, SDL_CONTROLLER_AXIS_LEFTX, -16384)},
         "buttons 0 17=0.7"},
        {"released",
         {buttonEvent(7, SDL_CONTROLLER_BUTTON_A, true), frameEvent(), buttonEvent(7, SDL_CONTROLLER_BUTTON_A, false)},
         "buttons 0"},
        {"a press between two frames: held in the next frame",
         {buttonEvent(7, SDL_CONTROLLER_BUTTON_A, true), buttonEvent(7, SDL_CONTROLLER_BUTTON_A, false)}, "buttons 1"},
        {"a press between two frames: released in the frame after",
         {buttonEvent(7, SDL_CONTROLLER_BUTTON_A, true), buttonEvent(7, SDL_CONTROLLER_BUTTON_A, false), frameEvent()},
         "buttons 0"},
    };
    for (const EventCase& c : cases)
        EXPECT_EQ(padStateAfter(c.events), c.state) << c.what;
}

TEST(DesktopInput, KeysReachThePlayersRecord)
{
    zztest::ScriptedInput input;
    input.keyDown(SDLK_f);
    input.keyDown(SDLK_SPACE);
    input.keyDown(SDLK_v);
    input.step();
    // The newly pressed bits are F 8192, V 4 and Space 1, together 8197.
    EXPECT_EQ(controls(input.node()), "L 1:1 R 0:0 launch 1/1/1 view 1/1 nudge 0,0 pressed 8197");
    input.keyDown(SDLK_j);
    input.keyDown(SDLK_b);
    input.keyDown(SDLK_BACKSPACE);
    input.step();
    // F, Space and V are still down, so flipper, launch and view stay held while their pressed
    // flags fall to 0. Only J and Backspace are new: 16384 + 2 = 16386. B pushes channel 18 up,
    // and the record's nudge y has the opposite sign, -0.7.
    EXPECT_EQ(controls(input.node()), "L 1:1 R 1:1 launch 0/1/1 view 0/1 nudge 0,-0.7 pressed 16386");
    input.keyUp(SDLK_b);
    input.keyDown(SDLK_d, true);
    input.keyDown(SDLK_LEFT);
    input.step();
    // The Shift press of D gives the full -1, and B's release clears y. Only the left arrow shows
    // among the pressed buttons, 64, as a nudge key has no button bit.
    EXPECT_EQ(controls(input.node()), "L 1:1 R 1:1 launch 0/1/1 view 0/1 nudge -1,0 pressed 64");
}

TEST(DesktopInput, OneHardNudgeKeyPressLatchesOneGesture)
{
    struct Case {
        bool shift;
        float strength;
    };
    // The plain key puts 0.7 on the channel and the gesture's strength is 0.49, which is 0.7 x
    // 0.7; the Shift key's 1 stays 1.
    for (const Case& c : {Case{true, 1.0f}, Case{false, 0.49f}}) {
        // Declared before the host, so it is destroyed after it: the host's inputStep below holds
        // a reference to it.
        zztest::ScriptedInput input;
        zztest::TestTableHost host;
        ASSERT_TRUE(host.loadLogic(std::vector<std::string>{}));
        // The input advances from within the host's own step and with its time step, so key and
        // table stay on one clock.
        host.inputStep = [&](float dt) { input.step(dt); };
        int gestures = 0;
        float strongest = 0.0f;
        // The strength is read at the moment of the gesture, since the axis is no longer active
        // once the key has been let go.
        host.nudgeStep = [&] {
            ++gestures;
            strongest = host.adapter().nudgeAxis.strength;
        };
        // Steps with no key down; a gesture raised here would push the count below past 1.
        host.step(5);
        input.keyDown(SDLK_d, c.shift);
        // The key is held for 20 steps and must still count as one gesture.
        host.step(20);
        input.keyUp(SDLK_d);
        host.step(20);
        EXPECT_EQ(gestures, 1) << c.shift;
        EXPECT_FLOAT_EQ(strongest, c.strength) << c.shift;
        EXPECT_FALSE(host.adapter().nudgeAxis.active) << c.shift;
        // A second press is a second gesture.
        input.keyDown(SDLK_d, c.shift);
        host.step(3);
        input.keyUp(SDLK_d);
        host.step(3);
        EXPECT_EQ(gestures, 2) << c.shift;
    }
}

// SDL's virtual game controllers, their rumble recorded.
class VirtualControllers : public ::testing::Test {
protected:
    // Each call to the motors in order, as (low, high). A stop is recorded too, as {0, 0}.
    struct Motor {
        std::vector<std::pair<Uint16, Uint16>> rumbles;
    };

    void SetUp() override
    {
        // SDL counts the starts of a subsystem, so this one needs the matching SDL_QuitSubSystem
        // in TearDown.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // Set before any controller is attached, so that the input also hears of its arrival when
        // the pump runs.
        Qv::setRawInputHook(&DesktopInput::rawInputHook, &input.desktop());
        // The player has turned vibration on (a new profile has it off).
        userProfile.setUseVibration(1);
        userProfile.setUseRumble(true);
    }
    void TearDown() override
    {
        // The profile is global and outlives the test, and one test turns vibration off, so both
        // switches are set again here.
        userProfile.setUseVibration(1);
        userProfile.setUseRumble(false);
        // Counts down because detaching a device moves the later ones to lower indices; counting
        // up would skip some.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        // Pumped while the hook is still set, so the input learns of the removals. The hook goes
        // next, before the input it points to is destroyed with the fixture.
        Qv::pumpDisplayEvents();
        Qv::setRawInputHook(nullptr, nullptr);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // SDL calls this through a plain C function pointer, so it must be static; the Motor comes
    // back through the description's userdata. Returning 0 reports success.
    static int SDLCALL rumble(void* user, Uint16 low, Uint16 high)
    {
        static_cast<Motor*>(user)->rumbles.emplace_back(low, high);
        return 0;
    }

    // Attaches a virtual controller and lets the display layer's pump open
    // it; its SDL instance id.
    SDL_JoystickID attach(Motor& motor)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        // SDL refuses a description whose version does not match, so this must be set after the
        // zeroing.
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // With the full set of axes and buttons, SDL's controller enum values serve directly as
        // the joystick's axis and button indices, which is how the tests use them.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "zztest virtual pad";
        desc.userdata = &motor;
        desc.Rumble = &VirtualControllers::rumble;
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(device, 0) << SDL_GetError();
        // The device index changes as controllers come and go; the instance id stays, and it is
        // what the events carry.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        Qv::pumpDisplayEvents();
        return id;
    }
    // SDL finds only opened joysticks this way, so the pump in attach must have run first.
    static SDL_Joystick* joystick(SDL_JoystickID id) { return SDL_JoystickFromInstanceID(id); }

    zztest::ScriptedInput input;
};

TEST_F(VirtualControllers, AttachMoveRumbleDetach)
{
    Motor motor;
    const SDL_JoystickID id = attach(motor);
    // Not null only if the pump has opened the device as a game controller; attach itself never
    // opens it.
    ASSERT_NE(SDL_GameControllerFromInstanceID(id), nullptr);
    EXPECT_EQ(input.desktop().getControllerCount(), 1);
    EXPECT_EQ(input.desktop().getActiveController(), id);

    SDL_Joystick* pad = joystick(id);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    // The virtual values turn into events only when SDL updates its joysticks, which happens in
    // the pump.
    Qv::pumpDisplayEvents();
    // A is 1, the right shoulder 16384 and the left trigger 32768: 49153 in all.
    EXPECT_EQ(padState(input.desktop()), "buttons 49153 14=1 15=1 17=0.375019 20=-1");

    // Through the input mapper with the profile's default codes: the
    // trigger and the shoulder are the flippers, A and the right stick
    // pulled down launch, the left stick nudges.
    input.step();
    // The launch state is 2 here, where Space alone gave 1 in the key test.
    EXPECT_EQ(controls(input.node()), "L 1:1 R 1:1 launch 1/2/1 view 0/0 nudge 0.375019,0 pressed 49153");

    // The table's vibration reaches the controller's motors.
    zztest::TestTableHost host;
    ASSERT_TRUE(host.loadLogic(std::vector<std::string>{}));
    // The strengths are scaled to SDL's 16 bits: 1.0 becomes 65535 and 0.5 becomes 32768, 32767.5
    // rounded up. Each side keeps its value when the other is set, so the second call sends both.
    host.adapter().SetLeftVibration(0.0f, 1.0f);
    host.adapter().SetRightVibration(0.0f, 0.5f);
    host.adapter().StopVibration();
    const std::vector<std::pair<Uint16, Uint16>> rumbles = {{65535, 0}, {65535, 32768}, {0, 0}};
    EXPECT_EQ(motor.rumbles, rumbles);

    // Detached: nothing held, nothing to rumble.
    SDL_JoystickDetachVirtual(0);
    // A, the shoulder and the trigger were never released; losing the controller has to clear
    // them.
    Qv::pumpDisplayEvents();
    EXPECT_EQ(input.desktop().getControllerCount(), 0);
    EXPECT_EQ(input.desktop().getActiveController(), -1);
    EXPECT_EQ(padState(input.desktop()), "buttons 0");
    input.step();
    EXPECT_EQ(controls(input.node()), "L 0:0 R 0:0 launch 0/0/0 view 0/0 nudge 0,0 pressed 0");
}

TEST_F(VirtualControllers, TheRumbleFollowsTheActiveController)
{
    Motor first, second;
    const SDL_JoystickID one = attach(first);
    const SDL_JoystickID two = attach(second);
    // A newly attached controller does not take over from the one already active.
    EXPECT_EQ(input.desktop().getActiveController(), one);
    controller.setVibration(1000, 2000);
    // A stick of the second inside its dead zone does not take over; a
    // button does, and the rumble moves with it.
    SDL_JoystickSetVirtualAxis(joystick(two), SDL_CONTROLLER_AXIS_LEFTX, 3000);
    // 3000 / 32767 is about 0.09, well inside the dead zone of 0.2.
    Qv::pumpDisplayEvents();
    EXPECT_EQ(input.desktop().getActiveController(), one);
    SDL_JoystickSetVirtualButton(joystick(two), SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    Qv::pumpDisplayEvents();
    EXPECT_EQ(input.desktop().getActiveController(), two);
    using Rumbles = std::vector<std::pair<Uint16, Uint16>>;
    // The change of controller stops the first motor and starts the second at the strength last
    // asked for, with no new call to setVibration.
    EXPECT_EQ(first.rumbles, (Rumbles{{1000, 2000}, {0, 0}}));
    EXPECT_EQ(second.rumbles, (Rumbles{{1000, 2000}}));
    // The active one goes: the other takes the rumble.
    SDL_JoystickDetachVirtual(1);
    Qv::pumpDisplayEvents();
    EXPECT_EQ(input.desktop().getActiveController(), one);
    EXPECT_EQ(first.rumbles, (Rumbles{{1000, 2000}, {0, 0}, {1000, 2000}}));
    // With the profile's switch off the motors stop.
    userProfile.setUseVibration(0);
    // The request is the same as before, but with the switch off it reaches the motor as zeros.
    controller.setVibration(1000, 2000);
    // Only the last entry is checked, so it does not matter whether the switch itself or the new
    // request stopped the motor.
    EXPECT_EQ(first.rumbles.back(), (std::pair<Uint16, Uint16>(0, 0)));
}

} // namespace
