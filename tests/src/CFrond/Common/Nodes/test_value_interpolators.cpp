// Interpolation metrics and interpolators.
#include <gtest/gtest.h>

#include <cmath>

#include "CFrond/Common/Nodes/Interpolators.h"
#include "CFrond/Common/Nodes/Metrics.h"
#include "support/logic/logictext.h"

using zztest::call;
using zztest::callFloat;

namespace {

// The provider turns the label into a shared prototype, and CreateInstance makes a metric with its
// own range from it. An unknown label leaves the pointer null, which callers have to check.
FRPtr<Metric> metricOf(const char* label, float lo, float hi)
{
    FRMetricPVP provider;
    Metric* prototype = provider.ParseValue(nullptr, Qv::PureString(label));
    FRPtr<Metric> m;
    if (prototype)
        m.Set(prototype->CreateInstance(lo, hi, false));
    return m;
}

} // namespace

TEST(ValueMetrics, DistanceNormalizeNearTable)
{
    struct Case {
        const char* metric;
        float lo, hi;
        // Normalize takes one value, so b is ignored in the 'n' rows.
        char op; // 'd' distance, 'n' normalize
        float a, b;
        float expected;
    };
    // Distance is a minus b: 0.25 - 1.0 = -0.75. On the circle 350 - 10 = 340 becomes -20, the
    // short way; CircularCW keeps the result negative and CircularCCW keeps it positive. The
    // elastic line folds back at its ends with a period of twice the range: 5.25 - 4 = 1.25,
    // mirrored at 1 to 0.75. Infinity and an empty or reversed range give the lower bound.
    const Case cases[] = {
        {"Linear", 0, 1, 'n', 1.5f, 0, 1.0f},
        {"Linear", 0, 1, 'n', -0.25f, 0, 0.0f},
        {"Linear", 0, 1, 'd', 0.25f, 1.0f, -0.75f},
        {"LinearElastic", 0, 1, 'n', 1.25f, 0, 0.75f},
        {"LinearElastic", 0, 1, 'n', -0.25f, 0, 0.25f},
        {"LinearElastic", 0, 1, 'n', 5.25f, 0, 0.75f},
        {"LinearElastic", 0, 1, 'n', 1.0e8f, 0, 0.0f},
        {"LinearElastic", 0, 1, 'n', INFINITY, 0, 0.0f},
        {"LinearElastic", 2, 2, 'n', 7.0f, 0, 2.0f},
        {"LinearElastic", 3, 1, 'n', 7.0f, 0, 3.0f},
        {"Circular", 0, 360, 'd', 350, 10, -20},
        {"Circular", 0, 360, 'd', 10, 350, 20},
        {"Circular", 0, 360, 'd', 0, 180, 180},
        {"CircularCW", 0, 360, 'd', 10, 350, -340},
        {"CircularCW", 0, 360, 'd', 350, 10, -20},
        {"CircularCCW", 0, 360, 'd', 350, 10, 340},
        {"CircularCCW", 0, 360, 'd', 10, 350, 20},
        {"Circular", 0, 360, 'n', -360, 0, 360},
        {"Circular", 0, 360, 'n', 720, 0, 0},
        {"Circular", 0, 360, 'n', 370, 0, 10},
    };
    for (const Case& c : cases) {
        FRPtr<Metric> m = metricOf(c.metric, c.lo, c.hi);
        ASSERT_TRUE(m.Get()) << c.metric;
        const float got = c.op == 'd' ? m->Distance(c.a, c.b) : m->Normalize(c.a);
        EXPECT_EQ(got, c.expected) << c.metric << " " << c.op << " " << c.a << " " << c.b;
    }
    // The two values are 0.0004 apart across the seam at 360, which is within 0.001. On the
    // straight line they are almost 360 apart.
    EXPECT_TRUE(metricOf("Circular", 0, 360)->Near(0.0002f, 359.9998f, 0.001f));
    EXPECT_FALSE(metricOf("Linear", 0, 360)->Near(0.0002f, 359.9998f, 0.001f));
}

TEST(ValueMetrics, LabelProvider)
{
    FRMetricPVP provider;
    Metric* circular = provider.ParseValue(nullptr, Qv::PureString("Circular"));
    // The provider hands out the list's own entry, so the pointers are equal; index 2 is the third
    // label of the definition quoted below.
    EXPECT_EQ(circular, MetricList::GetValue(2));
    EXPECT_EQ(provider.ToString(nullptr, circular), "\"Circular\"");
    EXPECT_FALSE(provider.HasError());
    // Labels are matched with their case. A miss returns null and leaves an error text with the
    // rejected label and the valid ones.
    EXPECT_EQ(provider.ParseValue(nullptr, Qv::PureString("circular")), nullptr);
    EXPECT_EQ(provider.GetErrorText(),
              "Invalid enum value : circular\nEnum definition:\nStringListProvider([\"Linear\", \"LinearElastic\", "
              "\"Circular\", \"CircularCW\", \"CircularCCW\"])");
}

// ---------------------------------------------------------------------------

TEST(ValueInterpolator, StepsToTheGoalAndStops)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(e, {"n = Interpolator('N')", "p = LogicProbe('pos')", "g = LogicProbe('reached')",
                                  "n.startingDeltaPerFrame = 0.5", "n.connect('position', p, 'float')",
                                  "n.connect('goalReached', g, 'void')"}));
    zztest::LogicFrameRunner frames(e, 1.0f / 60.0f);
    callFloat(e, "n", "setGoal", 2.0f);
    frames.step(6);
    // From 0 at 0.5 per frame the goal 2 takes four frames. The node then switches its processing
    // off, so frames 5 and 6 log nothing.
    EXPECT_EQ(zztest::nodeSummary(log), "pos(0.5), pos(1), pos(1.5), pos(2), reached()");
    Interpolator* n = static_cast<Interpolator*>(e.node("n"));
    EXPECT_FALSE(n->m_ProcessEnabled);
    // Within epsilon while disabled: nothing.
    log.clear();
    // 2.0005 is only 0.0005 from the position 2, too little to start the node again.
    callFloat(e, "n", "setGoal", 2.0005f);
    EXPECT_EQ(log.size(), 0u);
    // Delta 0 while processing: the next check stops it.
    callFloat(e, "n", "setGoal", 5.0f);
    EXPECT_TRUE(n->m_ProcessEnabled);
    callFloat(e, "n", "setMaxDeltaPerFrame", 0.0f);
    EXPECT_FALSE(n->m_ProcessEnabled);
}

TEST(ValueInterpolator, SmoothStopEasesAndHalves)
{
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(e, {"n = Interpolator('N')", "n.startingDeltaPerFrame = 1", "n.smoothStop = True"}));
    Interpolator* n = static_cast<Interpolator*>(e.node("n"));
    callFloat(e, "n", "setGoal", 10.0f);
    // Process is called directly, without a runner, so that the result of one single step can be
    // checked. The first eased step covers 1/31 instead of the full 1 per frame.
    n->Process(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(n->Position, 1.0f / 31.0f);
    // Puts the node close to its goal by hand: 0.5 is left, and the next step covers half of it,
    // so 9.5 becomes 9.75.
    n->Position = 9.5f;
    n->LastDelta = 0.2f;
    n->Process(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(n->Position, 9.75f);
}

TEST(ValueInterpolatorNG, SetGoalSignalsAndSnap)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(
        e, {"n = InterpolatorNG('N')", "p = LogicProbe('pos')", "g = LogicProbe('reached')",
            "s = LogicProbe('set')", "r = LogicProbe('at')", "n.range_max = 10", "n.startingPosition = 3",
            "n.startingDeltaPerFrame = 1", "n.connect('position', p, 'float')",
            "n.connect('goalReached', g, 'void')", "n.connect('goalAlreadySetted', s, 'void')",
            "n.connect('goalAlreadyReached', r, 'void')"}));
    // The goal already equals the starting position 3 after loading, so both "already" signals
    // fire, in this order, and the position is not sent.
    callFloat(e, "n", "setGoal", 3.0f);
    EXPECT_EQ(zztest::nodeSummary(log), "set(), at()");
    log.clear();
    // A new goal within the tolerance is taken over inside the call: the position snaps to it and
    // goalReached fires without any frame being run.
    callFloat(e, "n", "setGoal", 3.0005f);
    EXPECT_EQ(zztest::nodeSummary(log), "pos(3.0005), reached()");
    log.clear();
    // The position is brought into the range first, so 50 is sent as 10. No goal signal follows.
    callFloat(e, "n", "setPosition", 50.0f);
    EXPECT_EQ(zztest::nodeSummary(log), "pos(10)");
}

TEST(ValueInterpolatorNG, CircularMovesTheShortWayAndWraps)
{
    struct Case {
        const char* metric;
        float start, goal;
        int frames;
        bool wraps;
    };
    // At 1 per frame the frame count equals the arc length. From 350 to 10 is 20 upwards over the
    // seam, or 340 downwards without crossing it. CircularCW runs upwards here and CircularCCW
    // downwards, while Circular takes the shorter arc.
    const Case cases[] = {
        {"Circular", 350, 10, 20, true},     {"Circular", 10, 350, 20, true},
        {"CircularCW", 350, 10, 20, true},   {"CircularCW", 10, 350, 340, false},
        {"CircularCCW", 10, 350, 20, true},  {"CircularCCW", 350, 10, 340, false},
    };
    for (const Case& c : cases) {
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(8);
        ASSERT_TRUE(zztest::loadLogic(
            e, {"n = InterpolatorNG('N')", "g = LogicProbe('reached')", std::string("n.Metric = \"") + c.metric + "\"",
                "n.range_max = 360", "n.startingPosition = " + std::to_string(c.start),
                "n.startingDeltaPerFrame = 1", "n.connect('goalReached', g, 'void')"}));
        zztest::LogicFrameRunner frames(e, 1.0f / 60.0f);
        callFloat(e, "n", "setGoal", c.goal);
        InterpolatorNG* n = static_cast<InterpolatorNG*>(e.node("n"));
        bool wrapped = false;
        float last = n->Position;
        // Only goalReached is connected to a probe, so the first log entry means arrival. The
        // longest case needs 340 frames; the limit of 400 ends a run that never arrives.
        while (log.size() == 0 && frames.frame() < 400) {
            frames.step();
            // A normal step changes the position by 1, so a jump of more than 180 can only be the
            // wrap at the seam.
            wrapped = wrapped || std::fabs(n->Position - last) > 180.0f;
            last = n->Position;
        }
        EXPECT_EQ(frames.frame(), c.frames) << c.metric << " " << c.start;
        EXPECT_EQ(wrapped, c.wraps) << c.metric << " " << c.start;
        EXPECT_EQ(n->Position, c.goal);
    }
}

TEST(ValueInterpolatorNG, CountingResetAndMissingMetric)
{
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(e, {"n = InterpolatorNG('N')", "m = InterpolatorNG('M')", "n.range_max = 1000",
                                  "n.startingDeltaPerFrame = 1", "m.Metric = \"Sideways\"", "m.range_max = 1"}));
    InterpolatorNG* n = static_cast<InterpolatorNG*>(e.node("n"));
    zztest::LogicFrameRunner frames(e, 0.5f);
    // After the reset the node idles until a mode is chosen.
    call(e, "n", "enableProcess");
    frames.step();
    EXPECT_EQ(n->Position, 0.0f);
    call(e, "n", "countUp");
    frames.step(2);
    // The delta is meant for 60 frames per second and scales with the time step: 1 * 60 * 0.5 = 30
    // per frame, 60 after two.
    EXPECT_EQ(n->Position, 60.0f);
    n->Position = 990.0f;
    frames.step();
    // 990 + 30 would be 1020, which the default metric cuts to 1000. Counting has no goal to
    // reach, so the node stays enabled at the end of the range.
    EXPECT_EQ(n->Position, 1000.0f);
    EXPECT_TRUE(n->m_ProcessEnabled);
    // A metric label that named nothing falls back to the line.
    callFloat(e, "m", "setPosition", 5.0f);
    // The line cuts 5 to the upper bound 1, so the node works even though "Sideways" gave it no
    // metric.
    EXPECT_EQ(static_cast<InterpolatorNG*>(e.node("m"))->Position, 1.0f);
}

TEST(ValueInterpolatorNG, HotseatKeepsOnlyGoalAndMode)
{
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(e, std::vector<std::string>{"n = InterpolatorNG('N')"}));
    InterpolatorNG* n = static_cast<InterpolatorNG*>(e.node("n"));
    // Asks the node anew on each call, since the answer depends on the engine's save mode and on
    // the node's flag as they are at that moment.
    auto saved = [&](const char* name) {
        return n->IsPropertySerializable(n->GetProperty(static_cast<unsigned>(n->FindProperty(name))));
    };
    EXPECT_TRUE(saved("Position"));
    e.hotseatSaveMode = true;
    EXPECT_FALSE(saved("Position"));
    EXPECT_TRUE(saved("Goal"));
    EXPECT_TRUE(saved("Mode"));
    // The flag drops Goal too, which hotseat mode alone still saved.
    n->skipHotSeat = true;
    EXPECT_FALSE(saved("Goal"));
}
