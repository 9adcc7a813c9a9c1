// The frame step and the tick without a display: the step's parts in their
// order and its sub-steps; the tick's frame time from a fake clock (clamped,
// the first tick, a stall), its orientation and display-size refresh (the
// first tick, a rotation, rotations not followed), and its pacing with a
// present that comes back at a display's refresh or at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "GUI/GUI.h"
#include "display_manager.h"
#include "frame_step.h"
#include "frame_tick.h"
#include "game_flow.h"
#include "render/flowmanager.h"

namespace {

struct Part {
    std::string name;
    float dt;
};

std::vector<Part>* s_parts = nullptr;

void record(const char* part, float dt, void*)
{
    if (s_parts)
        s_parts->push_back({part, dt});
}

// The parts of the step while it lives.
class StepRecording {
public:
    StepRecording()
    {
        s_parts = &parts;
        Qv::setStepTrace(&record, nullptr);
    }
    ~StepRecording()
    {
        Qv::setStepTrace(nullptr, nullptr);
        s_parts = nullptr;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Part& p : parts)
            out.push_back(p.name);
        return out;
    }
    // The times the game flow was stepped with.
    std::vector<float> flowSteps() const
    {
        std::vector<float> out;
        for (const Part& p : parts)
            if (p.name == "game flow")
                out.push_back(p.dt);
        return out;
    }

    std::vector<Part> parts;
};

// A flow object that counts what the game flow hands it.
class CountingObject : public GameFlowObject {
public:
    Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
    void initialize(Qv::UploadRepository&) override {}
    void process(float dt) override
    {
        processed.push_back(dt);
        // As the menus and the table do: the GUI steps with the sub-step.
        GUI::gGUI.Process(dt);
    }
    void prerender() override { guiFrameTimes.push_back(GUI::gGUI.GetLastFrameTime()); }
    void render(Qv::Graphics&) override {}
    void onResolutionChanged() override { ++resolutionChanges; }

    std::vector<float> processed;
    // The GUI root's frame time as the frame is drawn.
    std::vector<float> guiFrameTimes;
    int resolutionChanges = 0;
};

// The clock of the tick: a sleep or a present moves it.
class FakeClock : public FrameClock {
public:
    double now() override { return t; }
    void sleep(double seconds) override
    {
        ++sleeps;
        t += seconds;
    }
    // Work of the frame, then a present that comes back at the next blank
    // of a display of hz (at once for 0: a swap that does not block).
    static void present(void* user)
    {
        FakeClock& clock = *static_cast<FakeClock*>(user);
        clock.t += clock.work;
        if (clock.hz > 0.0)
            clock.t = (std::floor(clock.t * clock.hz + 1e-9) + 1.0) / clock.hz;
        ++clock.presents;
    }

    double t = 100.0;
    double work = 0.002;
    double hz = 0.0;
    int sleeps = 0;
    int presents = 0;
};

class FrameStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oriChanged = false;
        rotateEnabled = true;
        gameFlow.initialize();
    }
    void TearDown() override
    {
        gameFlow.end();
        oriChanged = false;
        rotateEnabled = true;
    }

    // The object made current in the game flow.
    CountingObject& current()
    {
        auto* object = new CountingObject;
        EXPECT_TRUE(gameFlow.changeTo(object));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (gameFlow.process(0.01f) == Qv::FlowManager::Result_Changing &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(gameFlow.getCurrent(), object);
        object->processed.clear();
        return *object;
    }
};

TEST_F(FrameStepTest, StepRunsItsPartsInOrder)
{
    StepRecording recording;
    ASSERT_TRUE(Qv::step(0.02f));
    // Without a display nothing is rendered; the rest runs.
    EXPECT_EQ(recording.names(),
              (std::vector<std::string>{"metrics", "controller", "game flow", "skins", "processes", "online",
                                        "remote data", "catalogue", "music fade", "prerender", "profile",
                                        "table enumeration", "sound", "enhancements"}));

    // Two sub-steps repeat the sub-step's parts.
    recording.parts.clear();
    ASSERT_TRUE(Qv::step(0.04f));
    const std::vector<std::string> names = recording.names();
    ASSERT_GE(names.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.begin() + 11),
              (std::vector<std::string>{"controller", "game flow", "skins", "processes", "online", "controller",
                                        "game flow", "skins", "processes", "online"}));
}

// The GUI's parts run in their places with their times; without them (a
// program of the shell alone) the frame runs its own parts only.
TEST_F(FrameStepTest, TheGUIsPartsRunInTheirPlaces)
{
    StepRecording recording;
    Qv::FrameGUISteps fakes;
    fakes.metrics = [](float dt) { record("GUI metrics", dt, nullptr); };
    fakes.skins = [](float dt) { record("GUI skins", dt, nullptr); };
    fakes.frameTime = [](float dt) { record("GUI frame time", dt, nullptr); };
    const Qv::FrameGUISteps shell = Qv::setFrameGUISteps(fakes);
    ASSERT_TRUE(shell.metrics && shell.skins && shell.frameTime);

    ASSERT_TRUE(Qv::step(0.04f));
    std::vector<std::string> gui;
    std::vector<float> times;
    for (const Part& p : recording.parts)
        if (p.name.rfind("GUI ", 0) == 0) {
            gui.push_back(p.name);
            times.push_back(p.dt);
        }
    EXPECT_EQ(gui, (std::vector<std::string>{"GUI metrics", "GUI skins", "GUI skins", "GUI frame time"}));
    EXPECT_EQ(times, (std::vector<float>{0.04f, 0.02f, 0.02f, 0.04f}));
    const std::vector<std::string> names = recording.names();
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ(at("GUI metrics"), at("metrics") + 1);
    EXPECT_EQ(at("GUI skins"), at("skins") + 1);
    EXPECT_EQ(at("GUI frame time") + 1, at("prerender"));

    Qv::setFrameGUISteps(Qv::FrameGUISteps());
    recording.parts.clear();
    ASSERT_TRUE(Qv::step(0.02f));
    EXPECT_EQ(recording.names(),
              (std::vector<std::string>{"metrics", "controller", "game flow", "skins", "processes", "online",
                                        "remote data", "catalogue", "music fade", "prerender", "profile",
                                        "table enumeration", "sound", "enhancements"}));
    Qv::setFrameGUISteps(shell);
}

TEST_F(FrameStepTest, SubStepsSplitFramesAboveAFortiethOfASecond)
{
    struct Case {
        float dt;
        std::vector<float> steps;
    };
    const Case cases[] = {
        {0.025f, {0.025f}}, {0.026f, {0.013f, 0.013f}}, {0.01f, {0.01f}}, {0.05f, {0.025f, 0.025f}}};
    CountingObject& object = current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        object.processed.clear();
        StepRecording recording;
        ASSERT_TRUE(Qv::step(c.dt));
        ASSERT_EQ(object.processed.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_FLOAT_EQ(object.processed[i], c.steps[i]);
        // The metrics see the whole frame.
        EXPECT_FLOAT_EQ(recording.parts.front().dt, c.dt);
    }
}

// The tick's frame time: the first tick and ticks after 0.2, 0.001 and
// 0.02 s of the clock; the steps the game flow gets from them.
// The movies drawn in prerender advance by the whole frame, also when the
// frame ran in two sub-steps.
TEST_F(FrameStepTest, TheGUIDrawsWithTheWholeFramesTime)
{
    CountingObject& object = current();
    for (float dt : {0.016f, 0.025f, 0.04f, 0.05f}) {
        SCOPED_TRACE(dt);
        object.guiFrameTimes.clear();
        ASSERT_TRUE(Qv::step(dt));
        ASSERT_EQ(object.guiFrameTimes.size(), 1u);
        EXPECT_FLOAT_EQ(object.guiFrameTimes[0], dt);
    }
}

TEST_F(FrameStepTest, TheTickClampsTheTimeSinceThePreviousTick)
{
    struct Case {
        double after;
        float dt;
        std::vector<float> steps;
    };
    const Case cases[] = {{0.0, 0.01f, {0.01f}},
                          {0.2, 0.05f, {0.025f, 0.025f}},
                          {0.001, 0.01f, {0.01f}},
                          {0.02, 0.02f, {0.02f}},
                          {0.026, 0.026f, {0.013f, 0.013f}}};
    CountingObject& object = current();
    FakeClock clock;
    clock.work = 0.0;
    FrameTick tick(clock, true);
    tick.setPresent(&FakeClock::present, &clock);
    double previous = clock.t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        // The tick starts this long after the previous one started.
        clock.t = previous + c.after;
        previous = clock.t;
        object.processed.clear();
        ASSERT_TRUE(tick.tick());
        EXPECT_NEAR(tick.lastFrameTime(), c.dt, 1e-6);
        ASSERT_EQ(object.processed.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_NEAR(object.processed[i], c.steps[i], 1e-6);
    }
}

TEST_F(FrameStepTest, HeadlessEveryTickIsASixtiethAndNothingSleeps)
{
    FakeClock clock;
    FrameTick tick(clock, false);
    tick.setPresent(&FakeClock::present, &clock);
    for (int i = 0; i < 20; ++i) {
        clock.t += (i % 5) * 0.03;
        ASSERT_TRUE(tick.tick());
        EXPECT_FLOAT_EQ(tick.lastFrameTime(), 1.0f / 60.0f);
    }
    EXPECT_EQ(clock.sleeps, 0);
    EXPECT_EQ(clock.presents, 20);
}

// The first tick refreshes the orientation and the display's size even
// without a rotation; later ticks only after one, and not when rotations
// are not followed.
TEST_F(FrameStepTest, TheOrientationIsRefreshedOnTheFirstTickAndAfterARotation)
{
    CountingObject& object = current();
    FakeClock clock;
    FrameTick tick(clock, false);
    tick.setPresent(&FakeClock::present, &clock);
    struct Case {
        const char* what;
        bool rotateEnabled;
        bool rotate;
        int refreshes;
    };
    const Case cases[] = {{"first tick", true, false, 1},
                          {"no rotation", true, false, 0},
                          {"a rotation", true, true, 1},
                          {"rotations not followed", false, true, 0},
                          {"followed again", true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rotateEnabled = c.rotateEnabled;
        if (c.rotate)
            didRotate();
        const int before = object.resolutionChanges;
        ASSERT_TRUE(tick.tick());
        EXPECT_EQ(object.resolutionChanges - before, c.refreshes);
        EXPECT_TRUE(oriChanged);
    }
    // Headless the drawable is the window-size setting: landscape.
    int width = 0, height = 0;
    updateOrientation(width, height);
    EXPECT_EQ(width, displayManager.m_Width);
    EXPECT_EQ(height, displayManager.m_Height);
    EXPECT_EQ(tmpRot, 0);
    EXPECT_EQ(iOSOrientation, 0);
}

struct PacedRun {
    double gameTime = 0.0;
    double wallTime = 0.0;
    int presents = 0;
    float smallest = 1.0f;
    float largest = 0.0f;
};

PacedRun play(FakeClock& clock, FrameTick& tick, double seconds)
{
    PacedRun run;
    const double start = clock.t;
    const int presents = clock.presents;
    while (clock.t - start < seconds) {
        EXPECT_TRUE(tick.tick());
        const float dt = tick.lastFrameTime();
        run.gameTime += dt;
        run.smallest = std::min(run.smallest, dt);
        run.largest = std::max(run.largest, dt);
    }
    run.wallTime = clock.t - start;
    run.presents = clock.presents - presents;
    return run;
}

// Game time follows wall time within 1 % on displays of 144, 60 and 30 Hz
// and without vertical sync; at most 100 presents a second, and a swap
// that does not block puts ticks 1/100 s apart.
TEST_F(FrameStepTest, PacingFollowsTheWallClock)
{
    struct Case {
        double hz;
        int fewestPresents;
        int mostPresents;
    };
    for (const Case& c : {Case{144.0, 700, 1001}, Case{60.0, 590, 601}, Case{30.0, 295, 301}, Case{0.0, 990, 1001}}) {
        SCOPED_TRACE(c.hz);
        FakeClock clock;
        clock.hz = c.hz;
        FrameTick tick(clock, true);
        tick.setPresent(&FakeClock::present, &clock);
        tick.tick();
        const PacedRun run = play(clock, tick, 10.0);
        EXPECT_NEAR(run.gameTime, run.wallTime, run.wallTime * 0.01);
        EXPECT_LE(run.presents, c.mostPresents);
        EXPECT_GE(run.presents, c.fewestPresents);
        EXPECT_GE(run.smallest, 0.01f);
        EXPECT_LE(run.largest, 0.05f);
        if (c.hz == 0.0) {
            EXPECT_FLOAT_EQ(run.smallest, 0.01f);
            EXPECT_FLOAT_EQ(run.largest, 0.01f);
        }
    }
}

// Only a tick whose present came back early sleeps, and only until 1/100 s
// after the tick began.
TEST_F(FrameStepTest, OnlyAnEarlyPresentSleeps)
{
    struct Case {
        double work;     // from the tick's start to the present's return
        int sleeps;      // the sleeps the tick adds
        double endsAfter; // the tick's end after its start
    };
    const Case cases[] = {{0.004, 1, 0.010}, {0.020, 0, 0.020}, {0.010, 0, 0.010}, {0.0, 1, 0.010}};
    FakeClock clock;
    FrameTick tick(clock, true);
    tick.setPresent(&FakeClock::present, &clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.work);
        clock.work = c.work;
        const double began = clock.t;
        const int sleeps = clock.sleeps;
        ASSERT_TRUE(tick.tick());
        EXPECT_EQ(clock.sleeps - sleeps, c.sleeps);
        EXPECT_NEAR(clock.t - began, c.endsAfter, 1e-9);
    }
}

// A frame the step does not draw is not presented; the flow object still
// prerenders it.
TEST_F(FrameStepTest, AnUndrawnFrameIsNotPresented)
{
    FakeClock clock;
    FrameTick tick(clock, false);
    tick.setPresent(&FakeClock::present, &clock);
    for (const bool draws : {true, false, true}) {
        SCOPED_TRACE(draws);
        Qv::setStepDraws(draws);
        StepRecording recording;
        const int presents = clock.presents;
        ASSERT_TRUE(tick.tick());
        EXPECT_EQ(clock.presents - presents, draws ? 1 : 0);
        const std::vector<std::string> names = recording.names();
        EXPECT_NE(std::find(names.begin(), names.end(), "prerender"), names.end());
    }
    Qv::setStepDraws(true);
}

// A flow object that cannot be loaded.
class FailingObject : public CountingObject {
public:
    Qv::s32 addTo(Qv::LoadRepository&) override { return 7; }
};

// A failed change of the game flow ends the tick unpresented with false;
// the program ends on it.
TEST_F(FrameStepTest, AFailedChangeEndsTheTickUnpresented)
{
    FakeClock clock;
    FrameTick tick(clock, false);
    tick.setPresent(&FakeClock::present, &clock);
    ASSERT_TRUE(gameFlow.changeTo(new FailingObject));
    bool stepped = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int presents = 0;
    while (stepped && std::chrono::steady_clock::now() < deadline) {
        presents = clock.presents;
        stepped = tick.tick();
    }
    EXPECT_FALSE(stepped);
    EXPECT_EQ(clock.presents, presents) << "the failed frame was presented";
    EXPECT_EQ(gameFlow.getFlowManager().getFailureCode(), 7);
    EXPECT_EQ(gameFlow.getCurrent(), nullptr);
}

// A second's stall gives one tick of 0.05 s in two steps of 0.025 s: the
// game slows down rather than catching up.
TEST_F(FrameStepTest, AStallGivesOneClampedTick)
{
    CountingObject& object = current();
    FakeClock clock;
    clock.hz = 60.0;
    FrameTick tick(clock, true);
    tick.setPresent(&FakeClock::present, &clock);
    play(clock, tick, 1.0);
    clock.t += 1.0;
    object.processed.clear();
    ASSERT_TRUE(tick.tick());
    EXPECT_FLOAT_EQ(tick.lastFrameTime(), 0.05f);
    EXPECT_EQ(object.processed, (std::vector<float>{0.025f, 0.025f}));
    // The next tick is back to the display's pace.
    ASSERT_TRUE(tick.tick());
    EXPECT_NEAR(tick.lastFrameTime(), 1.0 / 60.0, 0.002);
}

} // namespace
