// The display layer's event pump: touches from SDL finger and mouse events,
// quitting, keys to the raw input hook, the resting accelerometer, and a
// real (offscreen) SDL window that is resized.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "_linux/display/displayevents.h"
#include "_linux/display/eaglview.h"
#include "_linux/display/window.h"
#include "base/gamepad.h"
#include "render/display.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "support/gl/headlessgl.h"

namespace {

using zztest::gl::HeadlessContext;

void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y)
{
    SDL_Event e = {};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
}

void pushMouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0)
{
    SDL_Event e = {};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void pushMouseMotion(Uint32 state, int x, int y)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.state = state;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

struct TouchRecord {
    int id;
    float x, y;
};

// The live touch list, ids made relative to the first id of the test.
std::vector<TouchRecord> touches(int firstId)
{
    std::vector<TouchRecord> list;
    for (const Qv::EAGLTouch& t : *Qv::eaglTouches)
        list.push_back({t.id - firstId, t.x, t.y});
    return list;
}

void expectTouches(const std::vector<TouchRecord>& actual, const std::vector<TouchRecord>& expected,
                   const std::string& when)
{
    ASSERT_EQ(actual.size(), expected.size()) << when;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].id, expected[i].id) << when << ", touch " << i;
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << when << ", touch " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << when << ", touch " << i;
    }
}

TEST(DisplayEventsGlTest, FingersAndTheLeftMouseButtonBecomeTouches)
{
    HeadlessContext gl(200, 100);
    ASSERT_TRUE(gl.ok());
    Qv::pumpDisplayEvents();
    ASSERT_NE(Qv::eaglTouches, nullptr);
    ASSERT_EQ(Qv::eaglTouches->getCount(), 0);
    const int first = Qv::globalTouchId;

    // Two fingers down in one frame get consecutive ids in event order.
    pushFinger(SDL_FINGERDOWN, 1, 0.25f, 0.5f);
    pushFinger(SDL_FINGERDOWN, 2, 0.75f, 0.1f);
    Qv::pumpDisplayEvents();
    expectTouches(touches(first), {{0, 0.25f, 0.5f}, {1, 0.75f, 0.1f}}, "two fingers");

    // The left button at (50, 80) of the 200 x 100 view is one more touch;
    // other buttons and motion without the button change nothing.
    pushMouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 50, 80);
    pushMouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    pushMouseMotion(0, 20, 20);
    // Mouse events that SDL makes up from touches are not counted again.
    pushMouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 60, 60, SDL_TOUCH_MOUSEID);
    Qv::pumpDisplayEvents();
    expectTouches(touches(first), {{0, 0.25f, 0.5f}, {1, 0.75f, 0.1f}, {2, 0.25f, 0.8f}}, "mouse down");

    // Moves go to their own touch; a finger that never began is ignored.
    pushFinger(SDL_FINGERMOTION, 2, 0.5f, 0.5f);
    pushMouseMotion(SDL_BUTTON_LMASK, 100, 50);
    pushFinger(SDL_FINGERMOTION, 9, 0.1f, 0.1f);
    pushFinger(SDL_FINGERUP, 9, 0.1f, 0.1f);
    Qv::pumpDisplayEvents();
    expectTouches(touches(first), {{0, 0.25f, 0.5f}, {1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}}, "moves");

    // Ending the first of three keeps the other two in their order.
    pushFinger(SDL_FINGERUP, 1, 0.25f, 0.5f);
    Qv::pumpDisplayEvents();
    expectTouches(touches(first), {{1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}}, "first ended");

    // The gamepad layer reads the list once per frame; the first finger,
    // which ended before a frame saw it, is read down once more.
    Qv::Gamepad::processAll(0.016f);
    EXPECT_EQ(Qv::gamepads[0].getTouchCount(), 3);
    EXPECT_EQ(Qv::gamepads[0].getTouch(0).id, first + 1);
    EXPECT_EQ(Qv::gamepads[0].getTouch(2).id, first);
    Qv::Gamepad::processAll(0.016f);
    EXPECT_EQ(Qv::gamepads[0].getTouchCount(), 2);
    EXPECT_EQ(Qv::gamepads[0].getTouch(0).id, first + 1);

    pushMouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 50);
    pushFinger(SDL_FINGERDOWN, 1, 0.0f, 1.0f);
    Qv::pumpDisplayEvents();
    // A finger id used again is a new touch with a new id.
    expectTouches(touches(first), {{1, 0.5f, 0.5f}, {3, 0.0f, 1.0f}}, "mouse up, finger again");
    pushFinger(SDL_FINGERUP, 1, 0.0f, 1.0f);
    pushFinger(SDL_FINGERUP, 2, 0.0f, 1.0f);
    Qv::pumpDisplayEvents();
    EXPECT_EQ(Qv::eaglTouches->getCount(), 0);
}

TEST(DisplayEventsGlTest, QuitKeysAndTheRestingAccelerometer)
{
    HeadlessContext gl(16, 16);
    ASSERT_TRUE(gl.ok());
    // A view lies flat and still until a sensor says otherwise.
    EXPECT_EQ(Qv::eaglAcceleration[0], 0.0f);
    EXPECT_EQ(Qv::eaglAcceleration[1], 0.0f);
    EXPECT_EQ(Qv::eaglAcceleration[2], -1.0f);
    gl.context().getView()->accelerometerDidAccelerate(0.5, -0.25, -0.75);
    EXPECT_EQ(Qv::eaglAcceleration[1], -0.25f);

    std::vector<Uint32> seen;
    Qv::setRawInputHook([](const SDL_Event& e, void* user) { static_cast<std::vector<Uint32>*>(user)->push_back(e.type); },
                        &seen);
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_LSHIFT;
    Qv::pumpDisplayEvents();
    SDL_PushEvent(&key);
    key.type = SDL_KEYUP;
    SDL_PushEvent(&key);
    SDL_Event button = {};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    SDL_PushEvent(&button);
    EXPECT_TRUE(Qv::pumpDisplayEvents());
    EXPECT_EQ(seen, (std::vector<Uint32>{SDL_KEYDOWN, SDL_KEYUP, SDL_CONTROLLERBUTTONDOWN}));
    Qv::setRawInputHook(nullptr, nullptr);

    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(Qv::pumpDisplayEvents());
    EXPECT_TRUE(Qv::isQuitRequested());
    Qv::setQuitRequested(false);
}

// The window path on SDL's offscreen video driver, which needs no display.
TEST(DisplayWindowGlTest, WindowContextDrawsAndFollowsSizeChanges)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string reason;
    Qv::Window* window = Qv::Window::open("test", 96, 64, reason);
    if (!window)
        GTEST_SKIP() << "no offscreen window: " << reason;
    Qv::gWindow = window;
    {
        Qv::Display display(Qv::DisplayConfig{10, 10});
        Qv::GraphicsContext context(display);
        ASSERT_NE(context.getView(), nullptr);
        EXPECT_EQ(window->getRootView(), context.getView());
        EXPECT_EQ(context.getView()->getFrameBuffer(), 0u);
        // The display takes the surface's size in pixels.
        EXPECT_EQ(display.getWidth(), 96);
        EXPECT_EQ(display.getHeight(), 64);
        EXPECT_TRUE(display.isResized());
        display.clearResized();

        Qv::Graphics graphics(context);
        graphics.lock();
        graphics.setClearColor(Qv::ColorRgba4u8{200, 100, 50, 255});
        graphics.clear(3);
        EXPECT_EQ(zztest::gl::readBack(context).pixelText(90, 60), "(200, 100, 50, 255)");
        context.swap();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // A size change lays the surface out again.
        SDL_SetWindowSize(window->getSdlWindow(), 120, 80);
        SDL_Event resized = {};
        resized.type = SDL_WINDOWEVENT;
        resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        resized.window.data1 = 120;
        resized.window.data2 = 80;
        SDL_PushEvent(&resized);
        Qv::pumpDisplayEvents();
        EXPECT_EQ(context.getView()->surfaceSize().width, 120.0f);
        EXPECT_EQ(display.getWidth(), 120);
        EXPECT_EQ(display.getHeight(), 80);
        EXPECT_TRUE(display.isResized());

        // Mouse positions are window points.
        const int first = Qv::globalTouchId;
        pushMouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 20);
        Qv::pumpDisplayEvents();
        ASSERT_EQ(Qv::eaglTouches->getCount(), 1);
        EXPECT_EQ((*Qv::eaglTouches)[0].id, first);
        EXPECT_NEAR((*Qv::eaglTouches)[0].x, 0.25f, 1e-6f);
        EXPECT_NEAR((*Qv::eaglTouches)[0].y, 0.25f, 1e-6f);
    }
    EXPECT_EQ(window->getRootView(), nullptr);
    Qv::gWindow = nullptr;
    delete window;
}

} // namespace
