// The program's frame on the sample table, keys as a person gives them: the
// served ball waits in the plunger lane until the launch key fires it; a key
// event handed on by the display layer before a frame moves its flipper in
// that frame's table step; a flipper pressed as a ball comes down on it
// throws the ball back up the table; a nudge moves a ball and three hard
// nudges tilt;
// balls out of play are not drawn (nothing at the table's origin); and, in a
// window (the test runs under Xvfb), the same through SDL's own event queue.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Physics/flipper.h"
#include "display_manager.h"
#include "viewport_definition.h"
#include "scene/camera.h"
#include "_linux/display/displayevents.h"
#include "base/matrix.h"
#include "base/system.h"
#include "CFrond/WYN/Input/controller.h"
#include "frame_step.h"
#include "game_flow.h"
#include "frame_tick.h"
#include "play_table.h"
#include "render/display.h"
#include "render/graphics.h"
#include "render/bitmaprepository.h"
#include "scene/materialrepository.h"
#include "scene/space.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "tablegltest.h"

namespace {

using tablegltest::kDt;

// The display layer hands key events to the scripted player's keyboard, as
// the program's hook hands them to its desktop input.
class KeysThroughTheDisplay {
public:
    explicit KeysThroughTheDisplay(zztest::ScriptedInput& input) { Qv::setRawInputHook(&hook, &input); }
    ~KeysThroughTheDisplay() { Qv::setRawInputHook(nullptr, nullptr); }

    static void key(Qv::s32 code, bool down, Qv::u16 modifiers)
    {
        Qv::handleDisplayEvent(keyEvent(code, down, modifiers));
    }
    static SDL_Event keyEvent(Qv::s32 code, bool down, Qv::u16 modifiers)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code;
        e.key.keysym.mod = modifiers;
        return e;
    }

private:
    static void hook(const SDL_Event& event, void* user) { static_cast<zztest::ScriptedInput*>(user)->event(event); }
};

// The program's display without a window, of the size.
bool openHeadless(Qv::s32 width, Qv::s32 height)
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = width;
    options.height = height;
    return displayManager.open(options);
}

// The sample table's flipper bodies: left and right of the middle.
struct Flippers {
    Arm* left = nullptr;
    Arm* right = nullptr;
};

Flippers flippers(FRTable& host)
{
    Flippers found;
    auto it = host.GetTypeManager().GetIterator(Qv::PureString("Arm"));
    FRTarget* node = nullptr;
    while (it.GetNext(node))
        if (Arm* body = static_cast<FRArm*>(node)->GetBody())
            (body->m_matrix.getTranslation().x < 0.0f ? found.left : found.right) = body;
    return found;
}

// Puts ball 0 in play at a point with a velocity (the test's hand, not the
// program's).
void placeBall(FRTable& host, float x, float y, float z, float vz)
{
    FRBall* ball = host.GetBall(0);
    ASSERT_TRUE(ball && ball->physicsBall);
    Qv::Matrix_float place = Qv::Matrix_float::identity;
    place.m[12] = x;
    place.m[13] = y;
    place.m[14] = z;
    ball->SetMatrix(place);
    ball->physicsBall->m_velocity = {0.0f, 0.0f, vz};
    ball->physicsBall->m_angularVelocity = {0.0f, 0.0f, 0.0f};
    ball->Onphysics(true);
}

class ProgramFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Qv::isSystemInitialized())
            Qv::initializeSystem(0, nullptr);
        m_earlier = FRInterface::m_Instance;
        FRInterface::m_Instance = nullptr;
        FRInterface::CreateInterface<WYNInterface>();
    }
    void TearDown() override
    {
        delete FRInterface::m_Instance;
        FRInterface::m_Instance = m_earlier;
        Qv::materialRepository.cleanup();
        Qv::bitmapRepository.cleanup();
    }

    FRInterface* m_earlier = nullptr;

    // The program's frame: the frame time in sub-steps, each the
    // controller's step and the table's.
    static void frame(zztest::ScriptedInput& input, GameFlowObject_Table& flow, float dt = kDt)
    {
        const int count = Qv::subSteps(dt);
        for (int i = 0; i < count; ++i) {
            input.step(dt / float(count));
            flow.process(dt / float(count));
        }
    }
    // The table's frame drawn on the display and presented, as the frame
    // step draws the game flow's current object.
    static void drawFrame(GameFlowObject_Table& flow)
    {
        Qv::Graphics& graphics = *displayManager.getGraphics();
        graphics.lock();
        displayManager.release();
        flow.prerender();
        flow.render(graphics);
        graphics.unlock();
        displayManager.swap();
    }
    static void frames(zztest::ScriptedInput& input, GameFlowObject_Table& flow, int n)
    {
        for (int i = 0; i < n; ++i)
            frame(input, flow);
    }

    // The game started on the table as its rules would (the flippers work
    // only in a game).
    static void startGame(zztest::ScriptedInput& input, GameFlowObject_Table& flow)
    {
        frames(input, flow, 30);
        FRTable& host = *flow.getHost();
        ASSERT_NE(host.ballManager, nullptr);
        if (!host.GetPlayTable()->gameStarted)
            host.ballManager->OnstartGame(1);
        frames(input, flow, 10);
    }

    // Checks of the game on a table drawn on the context: the key polled
    // before a frame moves its flipper in it; a flipper's stroke sends a
    // ball coming down on it back up; no ball out of play is drawn.
    static void playChecks(Qv::GraphicsContext& context, const std::function<void(Qv::s32, bool, Qv::u16)>& keyWith,
                           const std::function<void()>& poll)
    {
        auto key = [&keyWith](Qv::s32 code, bool down) { keyWith(code, down, KMOD_NONE); };
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, &context);
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        FRTable& host = *flow.getHost();
        zztest::ScriptedInput input;
        KeysThroughTheDisplay through(input);
        startGame(input, flow);
        const Flippers arms = flippers(host);
        ASSERT_NE(arms.left, nullptr);
        ASSERT_NE(arms.right, nullptr);

        // The served ball waits in the plunger lane until the launch key
        // fires it; then it runs up the lane.
        LauncherBase* launcher = host.ballManager->GetLauncher();
        ASSERT_NE(launcher, nullptr);
        for (int i = 0; i < 300 && launcher->LaunchSequenceInitiated != LauncherBase::kPrepared; ++i)
            frame(input, flow);
        ASSERT_EQ(launcher->LaunchSequenceInitiated, LauncherBase::kPrepared) << "no ball was served";
        const Physics::Ball* served = nullptr;
        for (int i = 0; i < FRTable::kMaxBalls && !served; ++i)
            if (host.GetBall(i) && host.GetBall(i)->physicsBall && host.GetBall(i)->physicsBall->m_active)
                served = host.GetBall(i)->physicsBall;
        ASSERT_NE(served, nullptr);
        frames(input, flow, 30);
        const Qv::Point3_float waiting = served->m_position;
        frames(input, flow, 120);
        EXPECT_LT(std::fabs(served->m_position.z - waiting.z), 0.01f) << "the ball left the lane without launch";
        key(SDLK_SPACE, true);
        poll();
        frames(input, flow, 30);
        key(SDLK_SPACE, false);
        poll();
        float highest = waiting.z;
        for (int i = 0; i < 90; ++i) {
            frame(input, flow);
            highest = std::min(highest, served->m_position.z);
        }
        EXPECT_LT(highest, waiting.z - 0.2f) << "the launch key did not fire the ball up the lane";

        // Input latency: the key goes down and the events are polled; the
        // table step of the very next frame switches the flipper's coil on
        // before its physics, and the arm swings in that step (0 steps
        // between), which the following present shows.
        EXPECT_EQ(arms.left->m_angle, 0.0f);
        key(SDLK_f, true);
        poll();
        frame(input, flow);
        EXPECT_TRUE(arms.left->m_power) << "the flipper's coil did not go on in the frame after its key";
        EXPECT_FALSE(arms.right->m_power);
        EXPECT_GT(arms.left->m_angle, 0.0f) << "the flipper did not swing in the frame after its key";
        EXPECT_EQ(arms.right->m_angle, 0.0f);
        key(SDLK_f, false);
        poll();
        frames(input, flow, 40);
        EXPECT_EQ(arms.left->m_angle, 0.0f);

        // A flipper changes a ball's course: a ball rolling down onto the
        // left flipper stays low on the table when the flipper rests, and
        // is thrown back up the table when F goes down as the ball comes
        // within the bat's reach (the bat runs 7 cm from its pivot).
        auto rollOntoLeftFlipper = [&](bool flip) {
            placeBall(host, -0.06f, 0.0135f, 0.33f, 0.4f);
            const Qv::Point3_float pivot = arms.left->m_matrix.getTranslation();
            const Physics::Ball& ball = *host.GetBall(0)->physicsBall;
            bool pressed = false;
            bool reached = false;
            float highestAfter = 1.0f;
            for (int i = 0; i < 90; ++i) {
                const float dx = ball.m_position.x - pivot.x;
                const float dz = ball.m_position.z - pivot.z;
                if (!reached && dx * dx + dz * dz < 0.06f * 0.06f) {
                    reached = true;
                    if (flip) {
                        key(SDLK_f, true);
                        poll();
                        pressed = true;
                    }
                }
                if (pressed && i % 30 == 29) {
                    key(SDLK_f, false);
                    poll();
                    pressed = false;
                }
                frame(input, flow);
                if (reached)
                    highestAfter = std::min(highestAfter, ball.m_position.z);
            }
            if (pressed) {
                key(SDLK_f, false);
                poll();
            }
            frames(input, flow, 10);
            EXPECT_TRUE(reached) << "the ball never came near the left flipper";
            return highestAfter;
        };
        const float resting = rollOntoLeftFlipper(false);
        const float flipped = rollOntoLeftFlipper(true);
        EXPECT_GT(resting, 0.3f) << "the ball went up the table off a resting flipper";
        EXPECT_LT(flipped, 0.1f) << "the flipper did not send the ball up the table";

        // A nudge moves a rolling ball off the course it takes without one;
        // three hard nudges (with Shift) tilt the table.
        auto rollNudged = [&](bool nudge) {
            placeBall(host, 0.0f, 0.0135f, 0.15f, 0.1f);
            Qv::Vector3_float most{0.0f, 0.0f, 0.0f};
            for (int i = 0; i < 30; ++i) {
                if (nudge && i == 3)
                    key(SDLK_d, true);
                if (nudge && i == 12)
                    key(SDLK_d, false);
                poll();
                frame(input, flow);
                const Qv::Vector3_float v = host.GetBall(0)->physicsBall->m_velocity;
                if (std::fabs(v.x) > std::fabs(most.x))
                    most = v;
            }
            return most;
        };
        const Qv::Vector3_float still = rollNudged(false);
        const Qv::Vector3_float nudged = rollNudged(true);
        EXPECT_GT(std::fabs(nudged.x), std::fabs(still.x) + 0.01f) << "the nudge did not move the ball";
        ASSERT_NE(host.nudgeManager, nullptr);
        EXPECT_FALSE(host.nudgeManager->IsTilted());
        // Hard nudges count while a ball is in play and none is being
        // launched: a ball waiting in the lane (served after a drain) is
        // fired first.
        if (launcher->LaunchSequenceInitiated == LauncherBase::kPrepared) {
            key(SDLK_SPACE, true);
            poll();
            frames(input, flow, 30);
            key(SDLK_SPACE, false);
            poll();
            frames(input, flow, 60);
        }
        placeBall(host, 0.0f, 0.0135f, -0.1f, 0.0f);
        frames(input, flow, 2);
        for (int n = 0; n < 3; ++n) {
            keyWith(SDLK_LSHIFT, true, KMOD_LSHIFT);
            keyWith(SDLK_d, true, KMOD_LSHIFT);
            poll();
            frame(input, flow);
            keyWith(SDLK_d, false, KMOD_LSHIFT);
            keyWith(SDLK_LSHIFT, false, KMOD_NONE);
            poll();
            // A nudge taken while the table still shakes from the last one
            // does not count: wait it out.
            frames(input, flow, 40);
        }
        EXPECT_TRUE(host.nudgeManager->IsTilted()) << "three hard nudges did not tilt the table";

        // Balls out of play are not drawn: no ball model or shadow shows at
        // the table's origin.
        int outOfPlay = 0;
        for (int i = 0; i < FRTable::kMaxBalls; ++i) {
            const FRBall* ball = host.GetBall(i);
            const Physics::Ball* body = ball ? ball->physicsBall : nullptr;
            if (!body || body->m_active)
                continue;
            ++outOfPlay;
            ASSERT_NE(body->m_modelNode, nullptr);
            EXPECT_FALSE(body->m_modelNode->getVisible()) << "ball " << i << " out of play is drawn";
            if (body->m_shadowNode) {
                EXPECT_FALSE(body->m_shadowNode->getVisible()) << "ball " << i << " out of play casts a shadow";
            }
        }
        EXPECT_GT(outOfPlay, 0);
    }
};

TEST_F(ProgramFrame, KeysFlippersAndBallsOutOfPlayHeadless)
{
    zztest::gl::HeadlessContext gl{64, 32};
    ASSERT_TRUE(gl.ok());
    playChecks(gl.context(), &KeysThroughTheDisplay::key, [] {});
}

// The display manager takes the drawable's size, and the default viewport,
// the picture-in-picture camera and the trophy scene's cameras take the
// view's aspect from it: 800 x 480 at the start, then after a resize of the
// drawable (which the next tick hands on) its new aspect.
TEST_F(ProgramFrame, TheDisplaySizeIsTheDrawables)
{
    ASSERT_TRUE(openHeadless(800, 480));
    EXPECT_EQ(displayManager.m_Width, 800);
    EXPECT_EQ(displayManager.m_Height, 480);
    {
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext);
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        PlayTable& scene = *flow.getHost()->GetPlayTable();
        struct Case {
            Qv::s32 width;
            Qv::s32 height;
            float aspect;
        };
        for (const Case c : {Case{800, 480, 1.6666666f}, Case{640, 400, 1.6f}, Case{480, 800, 0.6f}}) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
            Qv::Display& display = *displayManager.getDisplay();
            if (display.getWidth() != c.width || display.getHeight() != c.height) {
                // The drawable changes size as the view's surface does.
                display.m_width = c.width;
                display.m_height = c.height;
                display.m_resized = true;
            }
            refreshOrientation();
            EXPECT_FALSE(display.isResized());
            EXPECT_EQ(displayManager.m_Width, c.width);
            EXPECT_EQ(displayManager.m_Height, c.height);
            const sViewportDefinition viewport;
            EXPECT_EQ(viewport.width, c.width);
            EXPECT_EQ(viewport.height, c.height);
            EXPECT_NEAR(viewport.aspectRatio, c.aspect, 1e-4f);
            scene.setPipCamera(Qv::PureString("camHigh"));
            auto* pip = dynamic_cast<Qv::Fp::PerspectiveCamera*>(scene.m_pipCamera);
            ASSERT_NE(pip, nullptr);
            EXPECT_NEAR(pip->m_frustum.getAspectRatio(), c.aspect, 1e-4f);
            scene.setPipOff();
            // A trophy camera of another aspect takes the view's at the frame.
            Qv::Fp::PerspectiveCamera trophy;
            trophy.m_frustum.setAspectRatio(0.5f);
            scene.m_trophyScene.add(trophy);
            drawFrame(flow);
            EXPECT_NEAR(trophy.m_frustum.getAspectRatio(), c.aspect, 1e-4f);
            scene.m_trophyScene.remove(trophy);
        }
    }
    // The resizes gave the display's context to the game flow: it lets go
    // of it before the display goes, as at the program's end.
    gameFlow.end();
    displayManager.close();
    displayManager.m_Width = 800;
    displayManager.m_Height = 480;
}

// Input latency through SDL's own event queue, the way the program takes its
// keys: a flipper key pushed on the queue and polled by the display's frame
// (its raw input hook feeding the desktop keyboard) moves its flipper in the
// first table step after the poll: 0 steps between. The flipper's node has
// moved by then, so the next present shows it. Frames of one step and of
// two sub-steps (the second key of a pair is the other flipper's).
TEST_F(ProgramFrame, AFlipperKeyMovesItsFlipperInTheNextTableStep)
{
    ASSERT_TRUE(openHeadless(64, 32));
    {
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext);
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        zztest::ScriptedInput input;
        KeysThroughTheDisplay through(input);
        startGame(input, flow);
        const Flippers arms = flippers(*flow.getHost());
        ASSERT_NE(arms.left, nullptr);
        ASSERT_NE(arms.right, nullptr);
        auto push = [](Qv::s32 code, bool down) {
            SDL_Event e = KeysThroughTheDisplay::keyEvent(code, down, KMOD_NONE);
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        };
        struct Case {
            Qv::s32 key;
            bool left;
            float frameTime;
        };
        const Case cases[] = {
            {SDLK_f, true, kDt}, {SDLK_j, false, kDt}, {SDLK_f, true, 0.04f}, {SDLK_j, false, 0.04f}};
        // The display's first pump starts its event queue.
        Qv::pumpDisplayEvents();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (c.left ? "left" : "right") << " flipper, frames of " << c.frameTime
                                            << " s");
            const Arm& arm = *(c.left ? arms.left : arms.right);
            const Arm& other = *(c.left ? arms.right : arms.left);
            ASSERT_EQ(arm.m_angle, 0.0f);
            ASSERT_NE(arm.m_transformable, nullptr);
            const Qv::Matrix_float before = arm.m_transformable->getWorldMatrix();
            push(c.key, true);
            Qv::pumpDisplayEvents();
            const int subSteps = Qv::subSteps(c.frameTime);
            const float step = c.frameTime / float(subSteps);
            int steps = 0;
            while (steps < 2 * subSteps) {
                input.step(step);
                flow.process(step);
                if (arm.m_angle > 0.0f)
                    break;
                ++steps;
            }
            EXPECT_EQ(steps, 0) << "table steps between the polled key and its flipper's first motion";
            EXPECT_EQ(other.m_angle, 0.0f);
            const Qv::Matrix_float after = arm.m_transformable->getWorldMatrix();
            EXPECT_NE(std::memcmp(before.m, after.m, sizeof(before.m)), 0) << "the flipper's node did not move";
            push(c.key, false);
            Qv::pumpDisplayEvents();
            for (int i = 0; i < 40; ++i)
                frame(input, flow, c.frameTime);
            EXPECT_EQ(arm.m_angle, 0.0f);
        }
    }
    displayManager.close();
}

// Under Xvfb (DISPLAY set): a window, and the keys through SDL's event queue
// as a person's keyboard delivers them, taken by the display's frame.
TEST_F(ProgramFrame, KeysFlippersAndBallsOutOfPlayInAWindow)
{
    // ctest runs it under xvfb-run with ZZ_XVFB_DISPLAY set; elsewhere the
    // tests' video driver is SDL's off-screen one.
    const char* named = std::getenv("DISPLAY");
    if (!std::getenv("ZZ_XVFB_DISPLAY") || !named || !*named)
        GTEST_SKIP() << "no X display of our own (the test runs under xvfb-run)";
    DisplayManager::WindowOptions options;
    ASSERT_TRUE(displayManager.open(options));
    ASSERT_FALSE(displayManager.isHeadless()) << "no window opened on the X display";
    auto push = [](Qv::s32 code, bool down, Qv::u16 modifiers) {
        SDL_Event e = KeysThroughTheDisplay::keyEvent(code, down, modifiers);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    playChecks(*displayManager.m_GraphicsContext, push, [] { Qv::pumpDisplayEvents(); });
    displayManager.close();
}

} // namespace
