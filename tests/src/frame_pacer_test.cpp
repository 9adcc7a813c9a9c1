// The pace of the program's frames on a fake clock: swaps that come back at
// a display's refresh (or at once, without vertical sync), the table's time
// against the wall's, the cap of 100 presents a second, a stall, and the
// fixed steps without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame_pacer.h"

namespace {

class FakeClock : public FrameClock {
public:
    double now() override { return t; }
    void sleep(double seconds) override
    {
        ++sleeps;
        t += seconds;
    }
    // The swap: back at the next vertical blank of a display of hz (at once
    // for 0).
    void swap(double hz)
    {
        if (hz > 0.0)
            t = (std::floor(t * hz + 1e-9) + 1.0) / hz;
    }

    double t = 0.0;
    int sleeps = 0;
};

struct PacedRun {
    double gameTime = 0.0;
    double wallTime = 0.0;
    int presents = 0;
    float smallest = 1.0f;
    float largest = 0.0f;
};

// Frames for `seconds` of the fake wall clock: each steps the table by the
// pacer's dt, works `work` seconds and swaps at `hz`.
PacedRun play(FakeClock& clock, FramePacer& pacer, double hz, double seconds, double work = 0.002)
{
    PacedRun run;
    const double start = clock.t;
    while (clock.t - start < seconds) {
        const float dt = pacer.beginFrame();
        run.gameTime += dt;
        run.smallest = std::min(run.smallest, dt);
        run.largest = std::max(run.largest, dt);
        clock.t += work;
        clock.swap(hz);
        pacer.presented();
        ++run.presents;
    }
    run.wallTime = clock.t - start;
    return run;
}

TEST(FramePacer, GameTimeFollowsWallTimeOnAnyDisplay)
{
    struct Case {
        double hz;
        // The fewest and the most presents in 10 s.
        int fewestPresents;
        int mostPresents;
    };
    // 144 Hz is held to 100 presents a second (so every second blank, 72
    // a second); 0 is a display without vertical sync, whose swaps come
    // back at once.
    for (const Case& c : {Case{144.0, 700, 1001}, Case{60.0, 590, 601}, Case{30.0, 295, 301}, Case{0.0, 990, 1001}}) {
        SCOPED_TRACE(c.hz);
        FakeClock clock;
        FramePacer pacer(clock, true);
        const PacedRun run = play(clock, pacer, c.hz, 10.0);
        EXPECT_NEAR(run.gameTime, run.wallTime, run.wallTime * 0.01);
        EXPECT_LE(run.presents, c.mostPresents);
        EXPECT_GE(run.presents, c.fewestPresents);
        EXPECT_GE(run.smallest, float(FramePacer::kMinStep));
        EXPECT_LE(run.largest, float(FramePacer::kMaxStep));
    }
}

TEST(FramePacer, AStallAdvancesTheGameByTheClamp)
{
    FakeClock clock;
    FramePacer pacer(clock, true);
    play(clock, pacer, 60.0, 1.0);
    // A second without a frame (a slow load, the window dragged).
    clock.t += 1.0;
    EXPECT_FLOAT_EQ(pacer.beginFrame(), 0.05f);
    // A frame right after the previous one steps the least.
    clock.t += 0.001;
    EXPECT_FLOAT_EQ(pacer.beginFrame(), 0.01f);
}

TEST(FramePacer, OnlyAnEarlySwapSleeps)
{
    FakeClock clock;
    FramePacer pacer(clock, true);
    // The first frame steps 1/60 s; its present has nothing to wait for.
    EXPECT_FLOAT_EQ(pacer.beginFrame(), float(FramePacer::kFixedStep));
    pacer.presented();
    EXPECT_EQ(clock.sleeps, 0);
    // Back 4 ms later: it sleeps the 6 ms to the next hundredth.
    clock.t += 0.004;
    pacer.presented();
    EXPECT_EQ(clock.sleeps, 1);
    EXPECT_NEAR(clock.t, 0.010, 1e-12);
    // Back 20 ms later: no sleep.
    clock.t += 0.020;
    pacer.presented();
    EXPECT_EQ(clock.sleeps, 1);
}

TEST(FramePacer, WithoutAWindowEveryFrameStepsASixtiethAndNothingSleeps)
{
    FakeClock clock;
    FramePacer pacer(clock, false);
    for (int i = 0; i < 100; ++i) {
        clock.t += (i % 7) * 0.01;
        EXPECT_FLOAT_EQ(pacer.beginFrame(), float(1.0 / 60.0));
        pacer.presented();
    }
    EXPECT_EQ(clock.sleeps, 0);
}

TEST(FramePacer, TwoSubStepsAboveAFortiethOfASecond)
{
    EXPECT_EQ(FramePacer::subSteps(0.01f), 1);
    EXPECT_EQ(FramePacer::subSteps(0.025f), 1);
    EXPECT_EQ(FramePacer::subSteps(0.026f), 2);
    EXPECT_EQ(FramePacer::subSteps(0.05f), 2);
}

} // namespace
