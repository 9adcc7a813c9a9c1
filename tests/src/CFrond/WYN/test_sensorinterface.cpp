// Sensor interfaces of game modes on a drain sensor with real balls:
// switching on and off with and without reports, requests while the mode is
// paused, the bag slots; and the two ball-bit nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/Sensor.h"
#include "support/logcapture.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using zztest::TestTableHost;

// Game modes A (priority 1) and B (priority 10), each with a sensor
// interface on the drain ("a" and "b", B's exclusive, so that B pauses A),
// and a probe "<node>.<signal>" on every signal of the sensor's entries and
// of both interfaces.
std::vector<std::string> modesLogic(const std::vector<std::string>& extra)
{
    // The interfaces refer to s, A and B by name, so those nodes are made first. Both modes share
    // the one sensor, which is what lets B take it away from A.
    std::vector<std::string> lines = {
        "s = PolySensor('Drain')",   "s.Geometry = 'drain'",  "A = ResourceOwner('A')",
        "A.priority = 1",            "B = ResourceOwner('B')", "B.priority = 10",
        "a = SensorInterface('a')",  "a.Owner = A",            "a.sensor = s",
        "b = SensorInterface('b')",  "b.Owner = B",            "b.sensor = s",
        "b.Exclusive = True",
    };
    // The lambda captures this counter by reference, so every probe gets its own id: p0 and p1 for
    // the sensor, then eleven for each interface, up to p23. Only the label, such as "a.entered",
    // shows up in the expected strings.
    int n = 0;
    auto probe = [&](const std::string& node, const std::string& signal, const char* slot) {
        const std::string id = "p" + std::to_string(n++);
        lines.push_back(id + " = LogicProbe('" + node + "." + signal + "')");
        lines.push_back(node + ".connect('" + signal + "', " + id + ", '" + slot + "')");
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
    // The extra lines come last, so they can change a property set above ("a.OnEntered = False")
    // or use a node made above ("c.Owner = A").
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

// A loaded table with both modes still inactive, and helpers that do one thing and return what the
// probes heard of it. Tests activate a mode and switch its interface on themselves.
struct ModesTable {
    explicit ModesTable(const std::vector<std::string>& extra = {}) : host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f))
    {
        wyntest::addDrain(host);
        // The checks in this constructor and in the helpers below are EXPECT, not ASSERT: a fatal
        // assertion returns without a value, which neither a constructor nor a function returning
        // a string allows.
        EXPECT_TRUE(host.loadLogic(modesLogic(extra)));
        sensor = static_cast<FRSensor*>(host.node("s"));
        a = static_cast<FRSensorInterface*>(host.node("a"));
    }
    // Moves balls in or out and runs a frame; what the probes heard.
    std::string frame(const std::vector<int>& in, const std::vector<int>& out = {})
    {
        // The log is cleared after the balls are moved and before the step, so the result holds
        // the reports of this one frame and nothing from earlier calls.
        wyntest::moveBalls(host, in, out);
        log.clear();
        host.stepFrame();
        return zztest::nodeSummary(log);
    }
    std::string call(const char* node, const char* slot)
    {
        log.clear();
        EXPECT_TRUE(zztest::call(host, node, slot)) << node << "." << slot;
        return zztest::nodeSummary(log);
    }
    std::string callInt(const char* node, const char* slot, long long value)
    {
        log.clear();
        EXPECT_TRUE(zztest::callInt(host, node, slot, value)) << node << "." << slot;
        return zztest::nodeSummary(log);
    }
    std::string callBool(const char* node, const char* slot, bool value)
    {
        log.clear();
        EXPECT_TRUE(zztest::call(host, node, slot, value)) << node << "." << slot;
        return zztest::nodeSummary(log);
    }
    // Looks in the sensor's own listener list, comparing node pointers, instead of asking the
    // interface for its State. The tests check both sides, since an interface that believes it is
    // off must also be gone from the list.
    bool attached(const char* id)
    {
        for (FRSensorInterfaceBase* l : sensor->Listeners)
            if (l == static_cast<FRSensorInterfaceBase*>(host.node(id)))
                return true;
        return false;
    }

    // Members are built in this order and destroyed in reverse: the scope needs the log, and both
    // must be there before the host loads its probes and until the host is gone.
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
        ModesTable t(onEntered ? std::vector<std::string>{} : std::vector<std::string>{"a.OnEntered = False"});
        // Balls 1 and 2 go in while nobody listens, so the sensor reports nothing and the
        // interface finds them already inside when it is switched on.
        t.frame({1, 2});
        t.call("A", "activate");
        EXPECT_EQ(t.call("a", "setOn"), onEntered ? "a.entered(), a.enteredList(1), a.enteredList(2)" : "");
        EXPECT_TRUE(t.attached("a"));
        EXPECT_TRUE(t.a->State);
        EXPECT_EQ(t.call("a", "getInsideFirst"), "a.insideFirst(1)");
        // Balls 1 and 2 make the mask 2 + 4 = 6. The answer is the same with OnEntered off: that
        // setting silences the report at switching on, not the queries.
        EXPECT_EQ(t.call("a", "getInsideBits"), "a.insideBits(6)");
        // The sensor reports first, then its interfaces.
        EXPECT_EQ(t.frame({3}), "s.entered(), s.enteredList(3), a.entered(), a.enteredList(3)");
        // Three balls are inside by now, yet a second "setOn" is silent: the entry report belongs
        // to the change from off to on.
        EXPECT_EQ(t.call("a", "setOn"), "");
    }
}

TEST(ElementsSensorInterface, SwitchingOffReportsTheBallsStillInsideWhenTold)
{
    for (bool offLeaved : {true, false}) {
        SCOPED_TRACE(offLeaved);
        ModesTable t(offLeaved ? std::vector<std::string>{"a.OffLeaved = True"} : std::vector<std::string>{});
        t.call("A", "activate");
        t.call("a", "setOn");
        t.frame({1});
        // The ball is still inside: no "empty".
        EXPECT_EQ(t.call("a", "setOff"), offLeaved ? "a.leaved(), a.leavedList(1)" : "");
        EXPECT_FALSE(t.attached("a"));
        // This interface was the only listener and the sensor's own processing is not enabled, so
        // detaching it stops the sensor. That is why the next frame is silent for "s" as well,
        // though ball 2 enters and ball 1 leaves.
        EXPECT_FALSE(t.sensor->IsProcessActive());
        EXPECT_EQ(t.frame({2}, {1}), "");
        // Queries answer only while on.
        EXPECT_EQ(t.call("a", "getInside"), "");
        EXPECT_EQ(t.call("a", "getInsideFirst"), "");
        // Ball 2 is inside at this point; an interface that is off gives no answer at all, not
        // even "false".
        EXPECT_EQ(t.callInt("a", "isBallInside", 2), "");
    }
}

TEST(ElementsSensorInterface, LeavesAndTheEmptyReport)
{
    ModesTable t;
    t.call("A", "activate");
    t.call("a", "setOn");
    t.frame({0, 3});
    // Ball 3 is still inside, so "empty" has to wait for the next frame. An interface sends it
    // after the list, whereas the sensor's own signal comes between "leaved" and its list.
    EXPECT_EQ(t.frame({}, {0}), "a.leaved(), a.leavedList(0)");
    EXPECT_EQ(t.frame({}, {3}), "a.leaved(), a.leavedList(3), a.empty()");
    EXPECT_EQ(t.call("a", "getInside"), "a.nothingInside()");
    EXPECT_EQ(t.call("a", "getInsideFirst"), "a.nothingInside()");
}

TEST(ElementsSensorInterface, RequestsWhileTheModeIsPausedWaitForItsContinue)
{
    // One course of a pause: whether the interface was on before it, the slot called during it,
    // whether it is attached once A continues, and what the entry of ball 3 then reports. With
    // nobody attached the sensor does not run, so its own entry signals are missing too.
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
        // A pause splits the two flags: State drops to false because the interface is detached,
        // while SavedState keeps what was asked for and is what the continue goes by.
        EXPECT_FALSE(t.a->State);
        EXPECT_EQ(t.a->SavedState, c.onBefore);
        if (*c.duringPause) {
            EXPECT_EQ(t.call("a", c.duringPause), "");
            EXPECT_FALSE(t.attached("a"));
            EXPECT_FALSE(t.a->State);
            // Requests made during the pause change SavedState alone. The slot name is turned into
            // a string so that its text is compared, not the addresses of two literals.
            EXPECT_EQ(t.a->SavedState, std::string(c.duringPause) == "setOn");
        }
        // Nobody listens to the drain meanwhile.
        EXPECT_EQ(t.frame({2}), "");
        // B ends: A continues; the balls inside are no news.
        EXPECT_EQ(t.call("B", "deactivate"), "");
        EXPECT_EQ(t.attached("a"), c.attachedAfter);
        EXPECT_EQ(t.a->State, c.attachedAfter);
        // Ball 2 came in during the pause and ball 1 before it. Attaching again takes both as
        // already inside, so this frame has nothing to report and ball 3 is the first entry heard.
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
    // The interface is never switched off here; the end of its owner alone detaches it, and as the
    // last listener it takes the sensor's processing with it.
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
    // With processing enabled on the sensor itself, the bag fills although no interface is
    // attached yet. Balls 0 and 2 give 1 + 4 = 5.
    ModesTable t({"s.processEnabled = True"});
    t.call("A", "activate");
    t.frame({0, 2});
    EXPECT_EQ(t.call("a", "getBagBits"), "a.bagBits(5)");
    // Off, the bag is consumed without a word.
    EXPECT_EQ(t.call("a", "getSafeInsideFirst"), "");
    EXPECT_EQ(t.call("a", "getBagBits"), "a.bagBits(4)");
    t.call("a", "setOn");
    t.log.clear();
    // Ball numbers run from 0 to 31. These lie below and above that range and must be ignored; the
    // check after the loop shows that the bag still holds just ball 2 and the marker.
    for (long long ball : {-1LL, 32LL, 100LL}) {
        EXPECT_EQ(t.callInt("a", "insertToBag", ball), "");
        EXPECT_EQ(t.callInt("a", "removeFromBag", ball), "");
        EXPECT_EQ(t.callInt("a", "isBallInside", ball), "");
    }
    EXPECT_EQ(t.sensor->Bag, FRSensor::kBagFilled | 0x4);
    EXPECT_EQ(t.callInt("a", "insertToBag", 7), "");
    EXPECT_EQ(t.callInt("a", "removeFromBag", 2), "");
    // From 4, adding ball 7 (128) and removing ball 2 (4) leaves 128. The marker bit in the
    // sensor's Bag is not part of the reported value.
    EXPECT_EQ(t.call("a", "getBagBits"), "a.bagBits(128)");
    // Ball 7 was never moved into the drain: this slot hands out what the bag holds.
    // "isBallInside" reads the real balls instead, so ball 2 still counts as inside after its
    // removal from the bag.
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
    // The capture has to exist before the table, because the message is logged while the
    // constructor loads the logic.
    zztest::LogCapture capture(log_wyn);
    ModesTable t({"c = SensorInterface('Blind')", "c.Owner = A"});
    // A fatal check, since the next line reads the first element. The message names the node by
    // its title "Blind", not by its id c.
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
    std::vector<std::string> lines = {"b = Bits2Balls('Bits')"};
    for (const std::string signal : {"balls", "first", "count", "empty"}) {
        lines.push_back("p_" + signal + " = LogicProbe('" + signal + "')");
        lines.push_back("b.connect('" + signal + "', p_" + signal + ", '" + (signal == "empty" ? "void" : "int") + "')");
    }
    ASSERT_TRUE(host.loadLogic(lines));
    const struct {
        // 0x16 is 2 + 4 + 16, so balls 1, 2 and 4; "first" follows the first ball at once and
        // "count" closes the list. Bit 31 is the highest ball, and bit 32 counts as none. The
        // masks are 64 bits wide so that these last two can be written as positive numbers.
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
        ASSERT_TRUE(zztest::callInt(host, "b", "bits", c.mask));
        EXPECT_EQ(zztest::nodeSummary(log), c.expected) << c.mask;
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
    ASSERT_TRUE(host.loadLogic({"sel = BallSelector('Sel')", "top = LogicProbe('topBall')", "none = LogicProbe('noBall')",
                                "sel.connect('topBall', top, 'int')", "sel.connect('noBall', none, 'void')"}));
    const struct {
        const char* slot;
        // On equal heights the lower ball number wins: 0xF gives ball 1, and ball 3 is picked only
        // when 0xD leaves ball 1 out. 0xB leaves out ball 2, the one ball on which y and z
        // disagree. A mask of 0 sends "noBall", but a mask with bits that match no ball sends
        // "topBall" with -1, so a receiver must be ready for that value.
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
        ASSERT_TRUE(zztest::callInt(host, "sel", c.slot, c.mask));
        EXPECT_EQ(zztest::nodeSummary(log), c.expected) << c.slot << " " << c.mask;
    }
}

} // namespace
