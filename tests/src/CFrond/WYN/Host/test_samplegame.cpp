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
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "hosttest.h"
#include "support/input/scriptedinput.h"

namespace {

using hosttest::kDt;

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
    // A game started and its first ball shot onto the table.
    void play()
    {
        frames(5);
        input.keyDown(SDLK_SPACE);
        frame();
        input.keyUp(SDLK_SPACE);
        frames(20);
        pull(30);
        ASSERT_GT(untilPastTheLane(120), 0);
        frames(30);
    }
    // The ball put at (x, z) on the playfield rolling at (vx, vz); the points
    // scored in the frames that follow.
    Qv::s64 shot(int i, float x, float z, float vx, float vz, int n)
    {
        const Qv::s64 before = host.scoreBoard->Score;
        // Off the ramp's rail, if it was riding it.
        Qv::s64 index = i;
        hosttest::callSlot(host, "wireRail", "detach", &index);
        ball(i).m_position = ball(i).m_previousPosition = {x, 0.0135f, z};
        ball(i).m_velocity = {vx, 0.0f, vz};
        ball(i).m_angularVelocity = {0.0f, 0.0f, 0.0f};
        frames(n);
        return host.scoreBoard->Score - before;
    }
    Qv::s64 number(const char* id) { return static_cast<IntNumber*>(host.FindObjectByShortID(id))->value; }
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
    // The lock dark, so that the shot starts no multiball.
    static_cast<IntNumber*>(g.host.FindObjectByShortID("lockState"))->value = 0;
    g.pull(30);
    ASSERT_GT(g.untilPastTheLane(120), 0);
    auto* nudger = g.host.GetSingleton<NudgeManager>("NudgeManager");
    ASSERT_NE(nudger, nullptr);
    for (int n = 1; n <= 3; ++n) {
        // The ball kept in play high on the table (a ball waiting in the
        // lane after a drain would stop the count).
        g.shot(0, 0.12f, -0.42f, 0.0f, 0.0f, 0);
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

namespace {

TEST(SampleGame, EachFeatureScores)
{
    SampleGame g;
    g.play();
    // A bumper kicks (1,000), a sling shot's face kicks (100).
    EXPECT_GE(g.shot(0, 0.0f, 0.0f, 0.0f, -0.6f, 20), 1000);
    const Qv::s64 sling = g.shot(0, -0.12f, 0.27f, -0.8f, 0.0f, 6);
    EXPECT_GE(sling, 100);
    EXPECT_GT(g.ball(0).m_velocity.x, 0.3f);
    // The targets above the bumpers: 3,000 each; the third completes the
    // bank (25,000). The lock is lit from the game's start and stays lit.
    EXPECT_EQ(g.number("lockState"), 1);
    for (float x : {-0.05f, 0.0f, 0.05f})
        EXPECT_GE(g.shot(0, x, -0.32f, 0.0f, -1.0f, 10), 3000) << x;
    g.frames(60);
    EXPECT_EQ(g.number("lockState"), 1);
    EXPECT_GE(g.host.scoreBoard->Score, 1000 + 100 + 9000 + 25000);
    // The spinner in the right orbit turns (200 a turn).
    EXPECT_GE(g.shot(0, 0.185f, -0.12f, 0.0f, -2.0f, 30), 200);
    // The ramp: a ball at its entrance rides the rail down and passes
    // (5,000); the third pass of the game awards an extra ball.
    for (int pass = 1; pass <= 3; ++pass) {
        EXPECT_GE(g.shot(0, -0.15f, -0.385f, 0.0f, 0.0f, 150), 5000) << pass;
        EXPECT_EQ(g.number("rampPasses"), pass);
    }
    // One of the ball's two extra balls is awarded (and may have been
    // played already, the ball lost meanwhile).
    EXPECT_EQ(g.host.ballManager->Limit, 1);
}

TEST(SampleGame, TheLitSaucerStartsATwoBallMultiball)
{
    SampleGame g;
    g.play();
    // The game starts with the lock lit: the saucer locks the ball, ball 1
    // is shot from the plunger, the locked ball thrown back.
    EXPECT_TRUE(g.host.GetBall(1)->Captured);
    ASSERT_EQ(g.number("lockState"), 1);
    g.shot(0, -0.205f, -0.16f, 0.0f, 0.3f, 5);
    EXPECT_EQ(g.number("lockState"), 0);
    EXPECT_FALSE(g.host.GetBall(1)->Captured);
    EXPECT_EQ(g.ball(1).m_active, 1);
    EXPECT_EQ(g.host.ballManager->BalloutAt, -1);
    int frames = -1;
    for (int i = 1; i <= 120 && frames < 0; ++i) {
        g.frame();
        if (g.ball(1).m_position.z < -0.12f)
            frames = i;
    }
    EXPECT_GT(frames, 0);
    // One ball drains: the other plays on, the ball is not over.
    BallManager& manager = *g.host.ballManager;
    const int balls = manager.BallsLeft;
    g.ball(1).m_position = g.ball(1).m_previousPosition = {0.0f, 0.0135f, 0.48f};
    g.ball(1).m_velocity = {0.0f, 0.0f, 0.0f};
    g.frames(10);
    EXPECT_TRUE(g.host.GetBall(1)->Captured);
    EXPECT_EQ(g.ball(1).m_active, 0);
    EXPECT_EQ(g.ball(0).m_active, 1);
    EXPECT_EQ(manager.BallsLeft, balls);
    EXPECT_EQ(manager.BalloutAt, 0);
    // Unlit, the saucer throws the ball back into the bumpers (2,500); the
    // completed target bank lights the lock again.
    bool on = true;
    ASSERT_TRUE(hosttest::callSlot(g.host, "ball0", "physics", &on));
    const Qv::s64 before = g.host.scoreBoard->Score;
    g.shot(0, -0.205f, -0.16f, 0.0f, 0.3f, 0);
    bool thrown = false;
    for (int i = 0; i < 30 && !thrown; ++i) {
        g.frame();
        thrown = g.ball(0).m_velocity.x > 0.2f;
    }
    ASSERT_TRUE(thrown) << "the saucer did not throw the ball back";
    EXPECT_LT(g.ball(0).m_velocity.z, -0.1f) << "the saucer's throw does not run up the table";
    g.frames(20);
    EXPECT_GE(g.host.scoreBoard->Score - before, 2500);
    EXPECT_TRUE(g.host.GetBall(1)->Captured);
    for (float x : {-0.05f, 0.0f, 0.05f})
        g.shot(0, x, -0.32f, 0.0f, -1.0f, 10);
    g.frames(60);
    EXPECT_EQ(g.number("lockState"), 1);
}

} // namespace

namespace {

// A ball let go at rest anywhere on the table (no game, no flipper moving)
// rolls on until it drains: nowhere outside the ball house and the plunger
// does it come to rest.
TEST(SampleGame, NoPlaceOnTheTableHoldsABallAtRest)
{
    SampleGame g;
    g.host.ballManager->noBalls = 50;
    auto* saver = static_cast<BallSaverBase*>(g.host.FindObjectByShortID("ballSaver"));
    ASSERT_NE(saver, nullptr);
    saver->defaultTime = 0.0f;
    g.play();
    Physics::Ball& ball = g.ball(0);
    const float posts[3][2] = {{-0.0772f, -0.2188f}, {0.0772f, -0.2188f}, {0.0f, -0.0508f}};
    int drained = 0;
    int runs = 0;
    for (float z = -0.44f; z < 0.4f; z += 0.12f) {
        for (float x = -0.22f; x < 0.2f; x += 0.07f) {
            bool inside = false;
            for (const auto& p : posts)
                inside = inside || std::hypot(x - p[0], z - p[1]) < 0.04f;
            if (inside)
                continue;
            bool on = true;
            ASSERT_TRUE(hosttest::callSlot(g.host, "ball0", "physics", &on));
            g.shot(0, x, z, 0.0f, 0.0f, 0);
            ++runs;
            for (int frame = 0; frame < 360 && ball.m_active; ++frame)
                g.frame();
            if (!ball.m_active) {
                ++drained;
                continue;
            }
            const float speed = std::hypot(ball.m_velocity.x, ball.m_velocity.z);
            const bool lane = ball.m_position.x > 0.215f;
            EXPECT_TRUE(lane || speed > 0.02f) << "from " << x << " " << z << " at rest at " << ball.m_position.x
                                               << " " << ball.m_position.z;
        }
    }
    EXPECT_GT(drained, runs / 2);
}

} // namespace

namespace {

TEST(SampleGame, ABallLeftAtThePlungerIsShotAfterTenSeconds)
{
    SampleGame g;
    g.frames(5);
    g.input.keyDown(SDLK_SPACE);
    g.frame();
    g.input.keyUp(SDLK_SPACE);
    g.frames(9 * 60);
    EXPECT_EQ(g.launcher().LaunchSequenceInitiated, 2);
    EXPECT_GT(g.ball(0).m_position.z, 0.25f);
    EXPECT_GT(g.untilPastTheLane(120), 0);
    EXPECT_EQ(g.launcher().LaunchSequenceInitiated, 0);
}

} // namespace
