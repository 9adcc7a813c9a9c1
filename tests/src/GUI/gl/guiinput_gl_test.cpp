// The GUI input as a person drives it: a mouse click and a finger drag
// handed to the display layer as the window delivers them, and keys through
// the desktop input, reach a layer of the GUI root as touch, gesture and
// button events in the frames they happen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "_linux/display/displayevents.h"
#include "_linux/display/eaglview.h"
#include "base/gamepad.h"
#include "guitest.h"
#include "inputrecorder.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"

namespace {

using guitest::Begin;
using guitest::End;
using guitest::G;
using guitest::GEnd;
using guitest::Move;
using Action = zztest::ScriptedInput::TouchAction;

constexpr int kSize = 800;

class GuiInputDrivenTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        auto* holder = new guitest::TestParamHolder;
        holder->width = kSize;
        holder->height = kSize;
        Start(holder);
        m_Layer = Qv::SharedPointer<guitest::cInputLayer>(new guitest::cInputLayer);
        GUI::gGUI.AddGUILayer(m_Layer.get());
        GUI::gGUI.Process(0.0f); // the layer is active from the next frame on
    }

    // One application frame: the input's step, then the GUI's; what the
    // layer saw in it.
    std::vector<std::string> Frame(zztest::ScriptedInput& input)
    {
        m_Layer->seen.clear();
        input.step();
        GUI::gGUI.Process(1.0f / 60.0f);
        return m_Layer->seen;
    }

    Qv::SharedPointer<guitest::cInputLayer> m_Layer;
};

TEST_F(GuiInputDrivenTest, AMouseClickIsATapAndAFingerDragAFlick)
{
    zztest::gl::HeadlessContext gl{kSize, kSize};
    ASSERT_TRUE(gl.ok());
    zztest::ScriptedInput input;
    input.setTouches({
        {1, Action::Down, zztest::ScriptedInput::kMouse, 400, 300},
        {3, Action::Up, zztest::ScriptedInput::kMouse, 400, 300},
        {4, Action::Down, 1, 100, 100},
        {5, Action::Move, 1, 200, 100},
        {6, Action::Up, 1, 200, 100},
    });
    const int mouse = Qv::globalTouchId;
    const int finger = mouse + 1;
    const std::vector<std::vector<std::string>> expected = {
        {Begin(mouse, 400, 300), G(0, mouse, 400, 300)},
        {Move(mouse, 400, 300)},
        {GEnd(1, mouse, 400, 300), End(mouse, 400, 300)},
        {Begin(finger, 100, 100), G(0, finger, 100, 100)},
        {Move(finger, 200, 100), G(3, finger, 200, 100), G(2, finger, 200, 100)},
        {GEnd(6, finger, 200, 100), End(finger, 200, 100)},
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Frame(input), expected[i]) << "frame " << i + 1;
}

TEST_F(GuiInputDrivenTest, KeysOfTheDesktopInputAreGUIButtons)
{
    zztest::ScriptedInput input;
    const struct {
        Qv::s32 key;
        const char* code;
    } keys[] = {{SDLK_RETURN, "0"}, {SDLK_SPACE, "0"}, {SDLK_BACKSPACE, "1"}, {SDLK_v, "2"},
                {SDLK_RIGHT, "5"}, {SDLK_LEFT, "6"},  {SDLK_UP, "7"},        {SDLK_DOWN, "4"},
                {SDLK_ESCAPE, "12"}};
    for (const auto& k : keys) {
        input.keyDown(k.key);
        EXPECT_EQ(Frame(input), (std::vector<std::string>{std::string("press ") + k.code})) << k.code;
        EXPECT_EQ(Frame(input), (std::vector<std::string>{std::string("held ") + k.code})) << k.code;
        input.keyUp(k.key);
        EXPECT_TRUE(Frame(input).empty()) << k.code;
    }
}

// Presses and releases that come between two frames, pushed into SDL's queue
// as the window delivers them and pumped by the display layer: each one is
// down in the next frame and up in the one after, so a tap shorter than a
// frame still reaches the GUI.
TEST_F(GuiInputDrivenTest, APressAndReleaseWithinOneFrameIsATap)
{
    zztest::gl::HeadlessContext gl{kSize, kSize};
    ASSERT_TRUE(gl.ok());
    zztest::ScriptedInput input;
    Qv::pumpDisplayEvents(); // starts SDL's events
    Qv::setRawInputHook(&Qv::DesktopInput::rawInputHook, &input.desktop());
    const auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    const auto key = [](Uint32 type, SDL_Keycode sym) {
        SDL_Event e = {};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        return e;
    };
    const auto mouse = [](Uint32 type, int x, int y) {
        SDL_Event e = {};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        return e;
    };
    const auto finger = [](Uint32 type, float x, float y) {
        SDL_Event e = {};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x / float(kSize);
        e.tfinger.y = y / float(kSize);
        e.tfinger.pressure = type == SDL_FINGERUP ? 0.0f : 1.0f;
        return e;
    };
    const auto frame = [&] {
        Qv::pumpDisplayEvents();
        return Frame(input);
    };

    push(key(SDL_KEYDOWN, SDLK_RETURN));
    push(key(SDL_KEYUP, SDLK_RETURN));
    EXPECT_EQ(frame(), (std::vector<std::string>{"press 0"}));
    EXPECT_TRUE(frame().empty());

    const int click = Qv::globalTouchId;
    push(mouse(SDL_MOUSEBUTTONDOWN, 400, 300));
    push(mouse(SDL_MOUSEBUTTONUP, 400, 300));
    EXPECT_EQ(frame(), (std::vector<std::string>{Begin(click, 400, 300), G(0, click, 400, 300)}));
    EXPECT_EQ(frame(), (std::vector<std::string>{GEnd(1, click, 400, 300), End(click, 400, 300)}));
    EXPECT_TRUE(frame().empty());

    const int tap = Qv::globalTouchId;
    push(finger(SDL_FINGERDOWN, 200, 100));
    push(finger(SDL_FINGERUP, 200, 100));
    EXPECT_EQ(frame(), (std::vector<std::string>{Begin(tap, 200, 100), G(0, tap, 200, 100)}));
    EXPECT_EQ(frame(), (std::vector<std::string>{GEnd(1, tap, 200, 100), End(tap, 200, 100)}));
    EXPECT_TRUE(frame().empty());

    // Two clicks in one frame are two taps, one after the other's frame.
    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    push(mouse(SDL_MOUSEBUTTONUP, 100, 100));
    push(mouse(SDL_MOUSEBUTTONDOWN, 500, 500));
    push(mouse(SDL_MOUSEBUTTONUP, 500, 500));
    Qv::pumpDisplayEvents();
    input.step();
    EXPECT_EQ(Qv::gamepads[0].getTouchCount(), 2);
    input.step();
    EXPECT_EQ(Qv::gamepads[0].getTouchCount(), 0);

    Qv::setRawInputHook(nullptr, nullptr);
}

} // namespace
