// The sample table's game as a player plays it, with the player's keys on
// the input mapper: the launch key in attract mode starts a game, each ball
// is served to the plunger and waits there until the launch key, held and
// let go, shoots it up the lane past the roll-over onto the playfield; a
// ball waiting is never taken off by the stuck-ball watch; hard nudges warn
// and tilt.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "hosttest.h"
#include "support/input/scriptedinput.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct SampleGame {
    hosttest::SampleTableHost sample;
    FRTable& host = *sample.host;
    zztest::ScriptedInput input;

    SampleGame()
    {
        host.PostInitialize();
        host.Start();
    }
    void frame()
    {
        input.step(kDt);
        host.Process(kDt);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    PlungerLauncher& launcher() { return *host.GetSingleton<PlungerLauncher>("LauncherBase"); }
    Physics::Ball& ball(int i) { return *host.GetBall(i)->physicsBall; }
    // The launch key held for the frames, then let go.
    void pull(int held)
    {
        input.keyDown(SDLK_SPACE);
        frames(held);
        input.keyUp(SDLK_SPACE);
    }
    // Frames until the ball is past the top of the lane's wall (at most the
    // count); the frames it took.
    int untilPastTheLane(int most)
    {
        for (int i = 1; i <= most; ++i) {
            frame();
            if (ball(0).m_position.z < -0.12f)
                return i;
        }
        return -1;
    }
};

TEST(SampleGame, TheLaunchKeyStartsAGameAndShootsEachBallFromThePlunger)
{
    SampleGame g;
    BallManager& manager = *g.host.ballManager;
    g.frames(30);
    EXPECT_EQ(manager.BallsLeft, 0);
    g.input.keyDown(SDLK_SPACE);
    g.frame();
    g.input.keyUp(SDLK_SPACE);
    EXPECT_EQ(manager.Players, 1);
    EXPECT_EQ(manager.BallsLeft, 3);

    // Ball 0 is served to the plunger and waits there, prepared, for as long
    // as the player waits (longer than the stuck-ball watch's 7 seconds).
    g.frames(10);
    EXPECT_EQ(g.launcher().LaunchSequenceInitiated, 2);
    for (int second = 0; second < 9; ++second) {
        g.frames(60);
        EXPECT_NEAR(g.ball(0).m_position.x, 0.238f, 0.015f) << second;
        EXPECT_GT(g.ball(0).m_position.z, 0.25f) << second;
        EXPECT_LT(g.ball(0).m_position.z, 0.33f) << second;
    }
    EXPECT_EQ(g.launcher().LaunchSequenceInitiated, 2);
    EXPECT_EQ(g.host.scoreBoard->Score, 0);

    // Held for half a second and let go: shot up the lane, past the
    // roll-over (its points), out at the top onto the playfield; the ball
    // saver runs for the ball.
    g.pull(30);
    const int frames = g.untilPastTheLane(120);
    EXPECT_GT(frames, 0);
    EXPECT_EQ(g.launcher().LaunchSequenceInitiated, 0);
    EXPECT_GE(g.host.scoreBoard->Score, 500);
    ASSERT_NE(g.launcher().GetBallSaver(), nullptr);
    EXPECT_TRUE(g.launcher().GetBallSaver()->BallSaverIsOn());
    // Turned at the top right corner: the ball leaves the lane's side of the
    // table and plays on.
    float leftmost = 1.0f;
    for (int i = 0; i < 90; ++i) {
        g.frame();
        leftmost = std::min(leftmost, g.ball(0).m_position.x);
    }
    EXPECT_LT(leftmost, 0.15f);
}

TEST(SampleGame, ALongerPullShootsHarder)
{
    float speeds[2] = {};
    const int held[2] = {10, 40};
    for (int i = 0; i < 2; ++i) {
        SampleGame g;
        g.frames(5);
        g.input.keyDown(SDLK_SPACE);
        g.frame();
        g.input.keyUp(SDLK_SPACE);
        g.frames(20);
        ASSERT_EQ(g.launcher().LaunchSequenceInitiated, 2);
        g.pull(held[i]);
        for (int f = 0; f < 30 && speeds[i] == 0.0f; ++f) {
            g.frame();
            if (g.ball(0).m_velocity.z < -0.5f)
                speeds[i] = -g.ball(0).m_velocity.z;
        }
    }
    EXPECT_GT(speeds[0], 1.2f);
    EXPECT_GT(speeds[1], speeds[0] + 0.3f);
}

TEST(SampleGame, HardNudgesWarnTwiceAndTiltAtTheThird)
{
    SampleGame g;
    g.frames(5);
    g.input.keyDown(SDLK_SPACE);
    g.frame();
    g.input.keyUp(SDLK_SPACE);
    g.frames(20);
    g.pull(30);
    ASSERT_GT(g.untilPastTheLane(120), 0);
    auto* nudger = g.host.GetSingleton<NudgeManager>("NudgeManager");
    ASSERT_NE(nudger, nullptr);
    for (int n = 1; n <= 3; ++n) {
        g.input.keyDown(SDLK_k, true);
        g.frames(2);
        g.input.keyUp(SDLK_k);
        g.frames(70);
        EXPECT_EQ(nudger->Tilt, n) << n;
    }
    EXPECT_TRUE(nudger->IsTilted());
    EXPECT_FALSE(g.launcher().GetBallSaver()->BallSaverIsOn());
}

} // namespace
