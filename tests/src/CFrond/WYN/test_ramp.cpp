// The ramp over head, tail and off sensors with real balls, at chosen engine
// times: hits within the threshold, cancelled and late passes, switching,
// pause and continue, and the rules of older logic versions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "CFrond/WYN/Ramp.h"
#include "support/logcapture.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using zztest::TestTableHost;

const Point3_float kHead(0.0f, 0.0135f, 0.0f);
const Point3_float kTail(0.3f, 0.0135f, 0.0f);
const Point3_float kOff(-0.3f, 0.0135f, 0.0f);

Point3_float away(int ball)
{
    return Point3_float(0.05f * static_cast<float>(ball), 0.0135f, 0.5f);
}

// Game mode A with the ramp "r" (probes on "hit" and "hitWithBall"); game
// mode B, of higher priority, takes the head sensor exclusively through a
// sensor interface.
std::vector<std::string> rampLogic(const std::vector<std::string>& extra)
{
    std::vector<std::string> lines = {
        "h = PolySensor('Head')",     "h.Geometry = 'head'",    "t = PolySensor('Tail')",
        "t.Geometry = 'tail'",        "o = PolySensor('Off')",  "o.Geometry = 'off'",
        "A = ResourceOwner('A')",     "A.priority = 1",         "B = ResourceOwner('B')",
        "B.priority = 10",            "r = Ramp('Ramp')",       "r.Owner = A",
        "r.head = h",                 "r.tail = t",             "r.off = o",
        "b = SensorInterface('b')",   "b.Owner = B",            "b.sensor = h",
        "b.Exclusive = True",         "p1 = LogicProbe('hit')", "p2 = LogicProbe('hitWithBall')",
        "r.connect('hit', p1, 'void')", "r.connect('hitWithBall', p2, 'int')",
    };
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

struct RampTable {
    explicit RampTable(int logicVersion = 13, const std::vector<std::string>& extra = {})
        : host(logicVersion, Qv::Vector3_float(0.0f, 0.0f, 0.0f))
    {
        host.addSphereNode("head", kHead, 0.05f);
        host.addSphereNode("tail", kTail, 0.05f);
        host.addSphereNode("off", kOff, 0.05f);
        for (int i = 0; i < 6; ++i)
            host.addBall(away(i));
        EXPECT_TRUE(host.loadLogic(rampLogic(extra)));
        ramp = static_cast<Ramp*>(host.node("r"));
    }

    // The ball enters the sensor ('h', 't' or 'o') in a frame that ends at
    // engine time `time`, after a frame away from every sensor.
    void enter(float time, char where, int ball)
    {
        host.putBall(ball, away(ball));
        host.stepFrame();
        host.putBall(ball, where == 'h' ? kHead : where == 't' ? kTail : kOff);
        float start = time - zztest::kTableFrame;
        for (int i = 0; i < 8 && start + zztest::kTableFrame != time; ++i)
            start = std::nextafter(start, start + zztest::kTableFrame < time ? FLT_MAX : -FLT_MAX);
        host.SetTime(start);
        host.stepFrame();
        EXPECT_EQ(host.GetTime(), time);
    }
    void call(const char* node, const char* slot) { EXPECT_TRUE(zztest::call(host, node, slot)); }
    bool listensTo(const char* sensor)
    {
        for (FRSensorInterfaceBase* l : static_cast<FRSensor*>(host.node(sensor))->Listeners)
            if (l == ramp)
                return true;
        return false;
    }

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    TestTableHost host;
    Ramp* ramp = nullptr;
};

TEST(ElementsRamp, PassesWithinTheThresholdHit)
{
    struct Entry {
        float time;
        char sensor;
        int ball;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        const char* expected;
    };
    const Case cases[] = {
        {"tail 2.9 s after the head", {{10.0f, 'h', 2}, {12.9f, 't', 2}}, "hit(), hitWithBall(2)"},
        {"tail exactly 3 s after the head", {{10.0f, 'h', 2}, {13.0f, 't', 2}}, ""},
        {"through the off sensor", {{10.0f, 'h', 2}, {11.0f, 'o', 2}, {12.0f, 't', 2}}, ""},
        {"a later head entry counts", {{10.0f, 'h', 2}, {11.0f, 'h', 2}, {13.5f, 't', 2}}, "hit(), hitWithBall(2)"},
        {"one hit per head entry", {{10.0f, 'h', 1}, {11.0f, 't', 1}, {12.0f, 't', 1}}, "hit(), hitWithBall(1)"},
        {"tail without head", {{10.0f, 't', 0}}, ""},
        {"another ball's head entry", {{10.0f, 'h', 3}, {11.0f, 't', 4}}, ""},
        {"two balls timed apart",
         {{10.0f, 'h', 5}, {10.5f, 'h', 2}, {12.0f, 't', 2}, {12.5f, 't', 5}},
         "hit(), hitWithBall(2), hit(), hitWithBall(5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RampTable t;
        t.call("A", "activate");
        t.call("r", "setOn");
        EXPECT_TRUE(t.listensTo("h") && t.listensTo("t") && t.listensTo("o"));
        for (const Entry& e : c.entries)
            t.enter(e.time, e.sensor, e.ball);
        EXPECT_EQ(zztest::nodeSummary(t.log), c.expected);
    }

    // Ball 5 entering first makes room for balls 0 to 5, none pending but it.
    RampTable t;
    t.call("A", "activate");
    t.call("r", "setOn");
    t.enter(10.0f, 'h', 5);
    ASSERT_EQ(t.ramp->EnteredTimes.getCount(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.ramp->EnteredTimes[i], -FLT_MAX);
    EXPECT_EQ(t.ramp->EnteredTimes[5], 10.0f);
}

TEST(ElementsRamp, SwitchingKeepsPendingPassesAndResetClearsThem)
{
    RampTable t;
    t.call("A", "activate");
    t.call("r", "setOn");
    t.enter(10.0f, 'h', 2);
    t.call("r", "setOff");
    EXPECT_FALSE(t.listensTo("h") || t.listensTo("t") || t.listensTo("o"));
    t.enter(11.0f, 't', 3);
    t.call("r", "setOn");
    t.enter(12.0f, 't', 2);
    EXPECT_EQ(zztest::nodeSummary(t.log), "hit(), hitWithBall(2)");

    t.log.clear();
    t.enter(20.0f, 'h', 2);
    t.call("r", "Reset");
    EXPECT_FALSE(t.ramp->State);
    EXPECT_EQ(t.ramp->EnteredTimes[2], -FLT_MAX);
    t.call("r", "setOn");
    t.enter(21.0f, 't', 2);
    EXPECT_EQ(zztest::nodeSummary(t.log), "");
}

TEST(ElementsRamp, APausedModesRampListensAgainOnContinue)
{
    RampTable t;
    t.call("A", "activate");
    t.call("r", "setOn");
    t.enter(10.0f, 'h', 2);
    // B takes the head: A pauses, the ramp stops listening but stays on.
    t.call("B", "activate");
    EXPECT_FALSE(t.listensTo("h") || t.listensTo("t") || t.listensTo("o"));
    EXPECT_TRUE(t.ramp->State);
    t.enter(11.0f, 't', 4);
    t.call("B", "deactivate");
    EXPECT_TRUE(t.listensTo("h") && t.listensTo("t") && t.listensTo("o"));
    t.enter(12.0f, 't', 2);
    EXPECT_EQ(zztest::nodeSummary(t.log), "hit(), hitWithBall(2)");
}

TEST(ElementsRamp, OlderLogicVersions)
{
    // Up to version 5, "setOn" and "setOff" switch a ramp whose mode does not
    // run; "set" does at every version.
    for (int version : {5, 6}) {
        SCOPED_TRACE(version);
        RampTable t(version);
        t.call("r", "setOn");
        EXPECT_EQ(t.ramp->State, version <= 5);
        EXPECT_FALSE(t.listensTo("h"));
        EXPECT_TRUE(zztest::call(t.host, "r", "set", true));
        EXPECT_TRUE(t.ramp->State);
        t.call("r", "setOff");
        EXPECT_EQ(t.ramp->State, version > 5);
    }
    // From version 2 the mode's end takes the ramp off its sensors; before,
    // it stays listed but hears nothing.
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        RampTable t(version);
        t.call("A", "activate");
        t.call("r", "setOn");
        t.call("A", "deactivate");
        EXPECT_EQ(t.listensTo("h") && t.listensTo("t") && t.listensTo("o"), version < 2);
        t.enter(10.0f, 'h', 2);
        t.enter(11.0f, 't', 2);
        EXPECT_EQ(zztest::nodeSummary(t.log), "");
    }
}

TEST(ElementsRamp, WithoutHeadOrTailItDoesNothing)
{
    zztest::LogCapture capture(log_wyn);
    RampTable t(13, {"n = Ramp('Open')", "n.Owner = A", "n.head = h"});
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "Ramp \"Open\": \"head\" and \"tail\" must both be set; it does nothing");
    t.call("A", "activate");
    t.call("n", "setOn");
    EXPECT_FALSE(static_cast<Ramp*>(t.host.node("n"))->State);
    EXPECT_EQ(static_cast<FRSensor*>(t.host.node("h"))->Listeners.getCount(), 0);
}

} // namespace
