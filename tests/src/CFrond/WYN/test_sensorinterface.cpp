// Sensor interfaces of game modes on a drain sensor with real balls:
// switching on and off with and without reports, requests while the mode is
// paused, the bag slots; and the two ball-bit nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/Sensor.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using zztest::TestTableHost;

Point3_float inside(int ball)
{
    return Point3_float(-0.06f + 0.03f * static_cast<float>(ball), 0.0135f, 0.0f);
}
Point3_float away(int ball)
{
    return Point3_float(0.5f + 0.05f * static_cast<float>(ball), 0.0135f, 0.5f);
}

// Game modes A (priority 1) and B (priority 10), each with a sensor
// interface on the drain ("a" and "b", B's exclusive, so that B pauses A),
// and a probe "<node>.<signal>" on every signal of the sensor's entries and
// of both interfaces.
std::string modesLogic(const std::string& extra)
{
    std::string text = "setupTypeTable([\n'PolySensor',\n'LogicProbe',\n'ResourceOwner',\n'SensorInterface',\n])\n"
                       "s = f(0, 'Drain')\ns.Geometry = 'drain'\n"
                       "A = f(2, 'A')\nA.priority = 1\nB = f(2, 'B')\nB.priority = 10\n"
                       "a = f(3, 'a')\na.Owner = A\na.sensor = s\n"
                       "b = f(3, 'b')\nb.Owner = B\nb.sensor = s\nb.Exclusive = True\n";
    int n = 0;
    auto probe = [&](const std::string& node, const std::string& signal, const char* slot) {
        const std::string id = "p" + std::to_string(n++);
        text += id + " = f(1, '" + node + "." + signal + "')\n";
        text += node + ".connect('" + signal + "', " + id + ", '" + slot + "')\n";
    };
    probe("s", "entered", "void");
    probe("s", "enteredList", "int");
    for (const char* node : {"a", "b"}) {
        for (const char* signal : {"entered", "leaved", "inside", "nothingInside", "empty"})
            probe(node, signal, "void");
        for (const char* signal : {"enteredList", "leavedList", "insideBits", "insideFirst", "bagBits"})
            probe(node, signal, "int");
        probe(node, "ballInside", "bool");
    }
    return text + extra;
}

struct ModesTable {
    explicit ModesTable(const std::string& extra = "") : host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f))
    {
        host.addSphereNode("drain", Point3_float(0.0f, 0.0135f, 0.0f), 0.1f);
        for (int i = 0; i < 4; ++i)
            host.addBall(away(i));
        EXPECT_TRUE(host.loadLogic(modesLogic(extra)));
        sensor = static_cast<FRSensor*>(host.node("s"));
        a = static_cast<FRSensorInterface*>(host.node("a"));
    }
    // Moves balls in or out and runs a frame; what the probes heard.
    std::string frame(const std::vector<int>& in, const std::vector<int>& out = {})
    {
        for (int ball : in)
            host.putBall(ball, inside(ball));
        for (int ball : out)
            host.putBall(ball, away(ball));
        log.clear();
        host.stepFrame();
        return wyntest::trace(log);
    }
    std::string call(const char* node, const char* slot)
    {
        log.clear();
        EXPECT_TRUE(wyntest::call(host, node, slot)) << node << "." << slot;
        return wyntest::trace(log);
    }
    std::string callInt(const char* node, const char* slot, long long value)
    {
        log.clear();
        EXPECT_TRUE(wyntest::callInt(host, node, slot, value)) << node << "." << slot;
        return wyntest::trace(log);
    }
    std::string callBool(const char* node, const char* slot, bool value)
    {
        log.clear();
        EXPECT_TRUE(wyntest::callBool(host, node, slot, value)) << node << "." << slot;
        return wyntest::trace(log);
    }
    bool attached(const char* id)
    {
        for (FRSensorInterfaceBase* l : sensor->Listeners)
            if (l == static_cast<FRSensorInterfaceBase*>(host.node(id)))
                return true;
        return false;
    }

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    TestTableHost host;
    FRSensor* sensor = nullptr;
    FRSensorInterface* a = nullptr;
};

TEST(ElementsSensorInterface, SwitchingOnReportsTheBallsInsideUnlessTold)
{
    for (bool onEntered : {true, false}) {
        SCOPED_TRACE(onEntered);
        ModesTable t(onEntered ? "" : "a.OnEntered = False\n");
        t.frame({1, 2});
        t.call("A", "activate");
        EXPECT_EQ(t.call("a", "setOn"), onEntered ? "a.entered(), a.enteredList(1), a.enteredList(2)" : "");
        EXPECT_TRUE(t.attached("a"));
        EXPECT_TRUE(t.a->State);
        EXPECT_EQ(t.call("a", "getInsideFirst"), "a.insideFirst(1)");
        EXPECT_EQ(t.call("a", "getInsideBits"), "a.insideBits(6)");
        // The sensor reports first, then its interfaces.
        EXPECT_EQ(t.frame({3}), "s.entered(), s.enteredList(3), a.entered(), a.enteredList(3)");
        EXPECT_EQ(t.call("a", "setOn"), "");
    }
}

TEST(ElementsSensorInterface, SwitchingOffReportsTheBallsStillInsideWhenTold)
{
    for (bool offLeaved : {true, false}) {
        SCOPED_TRACE(offLeaved);
        ModesTable t(offLeaved ? "a.OffLeaved = True\n" : "");
        t.call("A", "activate");
        t.call("a", "setOn");
        t.frame({1});
        // The ball is still inside: no "empty".
        EXPECT_EQ(t.call("a", "setOff"), offLeaved ? "a.leaved(), a.leavedList(1)" : "");
        EXPECT_FALSE(t.attached("a"));
        EXPECT_FALSE(t.sensor->IsProcessActive());
        EXPECT_EQ(t.frame({2}, {1}), "");
        // Queries answer only while on.
        EXPECT_EQ(t.call("a", "getInside"), "");
        EXPECT_EQ(t.call("a", "getInsideFirst"), "");
        EXPECT_EQ(t.callInt("a", "isBallInside", 2), "");
    }
}

TEST(ElementsSensorInterface, LeavesAndTheEmptyReport)
{
    ModesTable t;
    t.call("A", "activate");
    t.call("a", "setOn");
    t.frame({0, 3});
    EXPECT_EQ(t.frame({}, {0}), "a.leaved(), a.leavedList(0)");
    EXPECT_EQ(t.frame({}, {3}), "a.leaved(), a.leavedList(3), a.empty()");
    EXPECT_EQ(t.call("a", "getInside"), "a.nothingInside()");
    EXPECT_EQ(t.call("a", "getInsideFirst"), "a.nothingInside()");
}

TEST(ElementsSensorInterface, RequestsWhileTheModeIsPausedWaitForItsContinue)
{
    struct Case {
        const char* name;
        bool onBefore;
        const char* duringPause; // "" for none
        bool attachedAfter;
        const char* entryAfter;
    };
    const Case cases[] = {
        {"on through the pause", true, "", true, "s.entered(), s.enteredList(3), a.entered(), a.enteredList(3)"},
        {"switched off during the pause", true, "setOff", false, ""},
        {"switched on during the pause", false, "setOn", true,
         "s.entered(), s.enteredList(3), a.entered(), a.enteredList(3)"},
        {"off through the pause", false, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModesTable t;
        t.call("A", "activate");
        if (c.onBefore)
            t.call("a", "setOn");
        t.frame({1});
        // B takes the drain: A pauses and lets it go.
        t.call("B", "activate");
        EXPECT_FALSE(t.attached("a"));
        EXPECT_FALSE(t.a->State);
        EXPECT_EQ(t.a->SavedState, c.onBefore);
        if (*c.duringPause) {
            EXPECT_EQ(t.call("a", c.duringPause), "");
            EXPECT_FALSE(t.attached("a"));
            EXPECT_FALSE(t.a->State);
            EXPECT_EQ(t.a->SavedState, std::string(c.duringPause) == "setOn");
        }
        // Nobody listens to the drain meanwhile.
        EXPECT_EQ(t.frame({2}), "");
        // B ends: A continues; the balls inside are no news.
        EXPECT_EQ(t.call("B", "deactivate"), "");
        EXPECT_EQ(t.attached("a"), c.attachedAfter);
        EXPECT_EQ(t.a->State, c.attachedAfter);
        EXPECT_EQ(t.frame({}), "");
        EXPECT_EQ(t.frame({3}), c.entryAfter);
    }
}

TEST(ElementsSensorInterface, TheModesEndLetsTheSensorGo)
{
    ModesTable t;
    t.call("A", "activate");
    t.call("a", "setOn");
    EXPECT_TRUE(t.sensor->IsProcessActive());
    t.call("A", "deactivate");
    EXPECT_FALSE(t.attached("a"));
    EXPECT_FALSE(t.a->State);
    EXPECT_FALSE(t.sensor->IsProcessActive());
    // Requests of a mode that does not run are only kept.
    EXPECT_EQ(t.call("a", "setOff"), "");
    EXPECT_FALSE(t.a->SavedState);
    EXPECT_EQ(t.call("a", "setOn"), "");
    EXPECT_FALSE(t.attached("a"));
    EXPECT_TRUE(t.a->SavedState);
}

TEST(ElementsSensorInterface, TheBagSlots)
{
    ModesTable t("s.processEnabled = True\n");
    t.call("A", "activate");
    t.frame({0, 2});
    EXPECT_EQ(t.call("a", "getBagBits"), "a.bagBits(5)");
    // Off, the bag is consumed without a word.
    EXPECT_EQ(t.call("a", "getSafeInsideFirst"), "");
    EXPECT_EQ(t.call("a", "getBagBits"), "a.bagBits(4)");
    t.call("a", "setOn");
    t.log.clear();
    for (long long ball : {-1LL, 32LL, 100LL}) {
        EXPECT_EQ(t.callInt("a", "insertToBag", ball), "");
        EXPECT_EQ(t.callInt("a", "removeFromBag", ball), "");
        EXPECT_EQ(t.callInt("a", "isBallInside", ball), "");
    }
    EXPECT_EQ(t.sensor->Bag, FRSensor::kBagFilled | 0x4);
    EXPECT_EQ(t.callInt("a", "insertToBag", 7), "");
    EXPECT_EQ(t.callInt("a", "removeFromBag", 2), "");
    EXPECT_EQ(t.call("a", "getBagBits"), "a.bagBits(128)");
    EXPECT_EQ(t.call("a", "getSafeInsideFirst"), "a.insideFirst(7)");
    EXPECT_EQ(t.call("a", "getSafeInsideFirst"), "a.nothingInside()");
    EXPECT_EQ(t.callInt("a", "isBallInside", 2), "a.ballInside(true)");
    EXPECT_EQ(t.callInt("a", "isBallInside", 1), "a.ballInside(false)");
    // The marker bit is no ball: ball 15 never leaves the bag.
    EXPECT_EQ(t.callInt("a", "insertToBag", 15), "");
    EXPECT_EQ(t.call("a", "getSafeInsideFirst"), "a.nothingInside()");
}

TEST(ElementsSensorInterface, WithoutASensorItDoesNothing)
{
    wyntest::LogCapture capture;
    ModesTable t("c = f(3, 'Blind')\nc.Owner = A\n");
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "SensorInterface \"Blind\": no \"sensor\" is set; it does nothing");
    t.call("A", "activate");
    for (const char* slot : {"setOn", "getInside", "getInsideBits", "getInsideFirst", "getSafeInsideFirst",
                             "getBagBits", "setOff"})
        EXPECT_EQ(t.call("c", slot), "") << slot;
    EXPECT_EQ(t.callInt("c", "insertToBag", 1), "");
    EXPECT_EQ(t.callBool("c", "set", true), "");
    t.call("A", "deactivate");
}

TEST(ElementsBallBits, Bits2BallsListsTheBalls)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    TestTableHost host;
    std::string text = "setupTypeTable([\n'Bits2Balls',\n'LogicProbe',\n])\nb = f(0, 'Bits')\n";
    for (const char* signal : {"balls", "first", "count", "empty"}) {
        text += std::string("p_") + signal + " = f(1, '" + signal + "')\n";
        text += std::string("b.connect('") + signal + "', p_" + signal + ", '" +
                (std::string(signal) == "empty" ? "void" : "int") + "')\n";
    }
    ASSERT_TRUE(host.loadLogic(text));
    const struct {
        long long mask;
        const char* expected;
    } cases[] = {
        {0x16, "balls(1), first(1), balls(2), balls(4), count(3)"},
        {0, "count(0), empty()"},
        {0x80000000LL, "balls(31), first(31), count(1)"},
        {0x100000000LL, "count(0), empty()"},
    };
    for (const auto& c : cases) {
        log.clear();
        ASSERT_TRUE(wyntest::callInt(host, "b", "bits", c.mask));
        EXPECT_EQ(wyntest::trace(log), c.expected) << c.mask;
    }
}

TEST(ElementsBallBits, BallSelectorPicksTheHighestBall)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    TestTableHost host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f));
    // Balls 1 and 3 share the highest z; ball 2 is the highest in y.
    host.addBall(Point3_float(0.0f, 0.01f, 0.0f));
    host.addBall(Point3_float(0.1f, 0.02f, 0.3f));
    host.addBall(Point3_float(0.2f, 0.05f, 0.1f));
    host.addBall(Point3_float(0.3f, 0.02f, 0.3f));
    ASSERT_TRUE(host.loadLogic("setupTypeTable([\n'BallSelector',\n'LogicProbe',\n])\nsel = f(0, 'Sel')\n"
                               "top = f(1, 'topBall')\nnone = f(1, 'noBall')\n"
                               "sel.connect('topBall', top, 'int')\nsel.connect('noBall', none, 'void')\n"));
    const struct {
        const char* slot;
        long long mask;
        const char* expected;
    } cases[] = {
        {"getTopBallfromBitsBy_Z", 0xF, "topBall(1)"},
        {"getTopBallfromBitsBy_Z", 0xD, "topBall(3)"},
        {"getTopBallfromBitsBy_Y", 0xF, "topBall(2)"},
        {"getTopBallfromBits", 0xB, "topBall(1)"},
        {"getTopBallfromBits", 0, "noBall()"},
        // Slots without a ball are skipped; bits above 31 name none.
        {"getTopBallfromBitsBy_Z", 0x100001, "topBall(0)"},
        {"getTopBallfromBitsBy_Z", 0x100000, "topBall(-1)"},
        {"getTopBallfromBitsBy_Y", 0x10000000000LL, "topBall(-1)"},
    };
    for (const auto& c : cases) {
        log.clear();
        ASSERT_TRUE(wyntest::callInt(host, "sel", c.slot, c.mask));
        EXPECT_EQ(wyntest::trace(log), c.expected) << c.slot << " " << c.mask;
    }
}

} // namespace
