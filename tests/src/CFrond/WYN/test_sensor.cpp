// Sensors with real balls on the test table: the order of their signals and
// listener calls within a frame, the bag, processing, the wire's two modes,
// and the bag kept or refilled across a stored state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/WYN/Sensor.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using zztest::TestTableHost;

// A drain sensor with a probe on each of its signals and two listeners.
std::vector<std::string> drainLogic(bool processing, const std::string& sensorType = "PolySensor")
{
    std::vector<std::string> lines = {"s = " + sensorType + "('Drain')", "l1 = TstSensorListener('L1')",
                                      "l2 = TstSensorListener('L2')"};
    if (sensorType != "Sensor")
        lines.push_back("s.Geometry = 'drain'");
    if (processing)
        lines.push_back("s.processEnabled = True");
    for (const std::string signal : {"entered", "enteredList", "leaved", "leavedList", "empty", "inside",
                                     "insideList", "nothingInside"}) {
        const bool list = signal == "enteredList" || signal == "leavedList" || signal == "insideList";
        lines.push_back("p_" + signal + " = LogicProbe('" + signal + "')");
        lines.push_back("s.connect('" + signal + "', p_" + signal + ", '" + (list ? "int" : "void") + "')");
    }
    return lines;
}

struct DrainTable {
    explicit DrainTable(bool processing, int logicVersion = 13, const std::string& sensorType = "PolySensor")
        : host(logicVersion, Qv::Vector3_float(0.0f, 0.0f, 0.0f))
    {
        wyntest::addDrain(host);
        EXPECT_TRUE(host.loadLogic(drainLogic(processing, sensorType)));
        sensor = static_cast<FRSensor*>(host.node("s"));
    }
    FRSensorInterfaceBase* listener(const char* id) { return static_cast<FRSensorInterfaceBase*>(host.node(id)); }
    // Runs one frame after moving balls in or out; the frame's trace.
    std::string frame(const std::vector<int>& in, const std::vector<int>& out = {})
    {
        wyntest::moveBalls(host, in, out);
        host.stepFrame();
        return wyntest::traceOfFrame(log, host.frame());
    }
    std::string query(const char* slot)
    {
        log.clear();
        EXPECT_TRUE(zztest::call(host, "s", slot)) << slot;
        return zztest::nodeSummary(log);
    }

    zztest::SignalLog log;
    zztest::ProbeLogScope scope{log};
    TestTableHost host;
    FRSensor* sensor = nullptr;
};

TEST(ElementsSensor, EntriesComeBeforeLeavesAndListenersAfterSignals)
{
    DrainTable t(false);
    ASSERT_TRUE(t.sensor->AddListener(t.listener("l1")));
    ASSERT_TRUE(t.sensor->AddListener(t.listener("l2")));
    EXPECT_FALSE(t.sensor->AddListener(t.listener("l1")));
    EXPECT_EQ(t.sensor->Listeners.getCount(), 2);
    EXPECT_TRUE(t.sensor->IsProcessActive());

    EXPECT_EQ(t.frame({3, 1}), "entered(), enteredList(1), enteredList(3), L1(EnteredCB 0xA), L2(EnteredCB 0xA)");
    EXPECT_EQ(t.frame({}), "");
    // One ball enters while another leaves: every entry report first.
    EXPECT_EQ(t.frame({0}, {1}), "entered(), enteredList(0), L1(EnteredCB 0x1), L2(EnteredCB 0x1), leaved(), "
                                 "leavedList(1), L1(LeftCB 0x2), L2(LeftCB 0x2)");
    // The last balls leave: "empty" between "leaved" and the list.
    EXPECT_EQ(t.frame({}, {0, 3}),
              "leaved(), empty(), leavedList(0), leavedList(3), L1(LeftCB 0x9), L2(LeftCB 0x9)");

    // The last listener gone, the sensor stops and forgets its bag.
    t.sensor->RemoveListener(t.listener("l1"));
    EXPECT_TRUE(t.sensor->IsProcessActive());
    t.sensor->RemoveListener(t.listener("l2"));
    EXPECT_FALSE(t.sensor->IsProcessActive());
    EXPECT_EQ(t.sensor->Bag, 0);
    EXPECT_EQ(t.frame({2}), "");
}

TEST(ElementsSensor, AListenerLeavingDuringItsCallLetsThePassFinish)
{
    DrainTable t(false);
    static_cast<wyntest::TstSensorListener*>(t.listener("l1"))->detachOnEnter = true;
    t.sensor->AddListener(t.listener("l1"));
    t.sensor->AddListener(t.listener("l2"));
    EXPECT_EQ(t.frame({0}), "entered(), enteredList(0), L1(EnteredCB 0x1), L2(EnteredCB 0x1)");
    EXPECT_EQ(t.frame({2}), "entered(), enteredList(2), L2(EnteredCB 0x4)");
}

TEST(ElementsSensor, TheBagHandsOutEachBallOnce)
{
    DrainTable t(true);
    EXPECT_EQ(t.sensor->Bag, FRSensor::kBagFilled);
    t.frame({0, 2});
    EXPECT_EQ(t.sensor->Bag, FRSensor::kBagFilled | 0x5);
    EXPECT_EQ(t.query("getSafeInsideListFirst"), "insideList(0)");
    EXPECT_EQ(t.query("getSafeInsideListFirst"), "insideList(2)");
    EXPECT_EQ(t.query("getSafeInsideListFirst"), "nothingInside()");
    // The other queries read the balls inside now.
    EXPECT_EQ(t.query("getInside"), "inside()");
    EXPECT_EQ(t.query("getInsideList"), "insideList(0), insideList(2)");
    EXPECT_EQ(t.query("getInsideListFirst"), "insideList(0)");
    // A ball is handed out again only after it left and came back.
    t.frame({}, {0});
    t.frame({0});
    EXPECT_EQ(t.query("getSafeInsideListFirst"), "insideList(0)");
    EXPECT_EQ(t.query("getSafeInsideListFirst"), "nothingInside()");
    t.frame({}, {0, 2});
    EXPECT_EQ(t.query("getInside"), "nothingInside()");
    EXPECT_EQ(t.query("getInsideList"), "nothingInside()");
    EXPECT_EQ(t.query("getInsideListFirst"), "nothingInside()");
}

TEST(ElementsSensor, ASensorThatDoesNotProcessOnlyAnswersQueries)
{
    DrainTable t(false);
    EXPECT_FALSE(t.sensor->IsProcessActive());
    EXPECT_EQ(t.frame({1, 2}), "");
    EXPECT_EQ(t.sensor->Bag, 0);
    EXPECT_EQ(t.query("getInsideList"), "insideList(1), insideList(2)");
    EXPECT_EQ(t.query("getSafeInsideListFirst"), "nothingInside()");

    // The first listener fills the bag with the balls already inside,
    // without reporting them as entered.
    t.sensor->AddListener(t.listener("l1"));
    EXPECT_EQ(t.sensor->Bag, FRSensor::kBagFilled | 0x6);
    EXPECT_EQ(t.frame({}), "");
    EXPECT_EQ(t.query("getSafeInsideListFirst"), "insideList(1)");

    // "enableProcess" and "disableProcess" from the logic.
    t.sensor->RemoveListener(t.listener("l1"));
    ASSERT_TRUE(zztest::call(t.host, "s", "enableProcess"));
    EXPECT_TRUE(t.sensor->IsProcessActive());
    EXPECT_EQ(t.frame({3}), "entered(), enteredList(3)");
    ASSERT_TRUE(zztest::call(t.host, "s", "disableProcess"));
    EXPECT_EQ(t.sensor->Bag, 0);
    EXPECT_EQ(t.frame({}, {3}), "");
}

TEST(ElementsSensor, APlainSensorReadsEmptyMasks)
{
    DrainTable t(true, 13, "Sensor");
    EXPECT_EQ(t.sensor->GetPhysicsSensor(), nullptr);
    EXPECT_EQ(t.frame({0, 1}), "");
    EXPECT_EQ(t.query("getInside"), "nothingInside()");
    EXPECT_EQ(t.query("getInsideList"), "nothingInside()");
    EXPECT_EQ(t.query("getInsideListFirst"), "nothingInside()");
    EXPECT_EQ(t.query("getSafeInsideListFirst"), "nothingInside()");
}

// A roll-over wire at (0, 0.05, 0) with the default points; ball 0 touches
// it at rest, ball 1 is far away.
std::string wireFrame(bool wyn2Mode)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    TestTableHost host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f));
    host.addNode("wire", Point3_float(0.0f, 0.05f, 0.0f));
    host.addBall(Point3_float(0.0f, 0.03134f, 0.01904f));
    host.addBall(Point3_float(0.3f, 0.3f, 0.3f));
    std::vector<std::string> lines = {"w = WireSensor('Wire')", "w.Geometry = 'wire'", "w.processEnabled = True",
                                      "p = LogicProbe('enteredList')", "w.connect('enteredList', p, 'int')"};
    if (!wyn2Mode)
        lines.push_back("w.wyn2_mode = False");
    EXPECT_TRUE(host.loadLogic(lines));
    host.stepFrame();
    return zztest::nodeSummary(log);
}

TEST(ElementsSensor, TheWireCountsFurtherBallsOnlyWithoutTheNewMode)
{
    EXPECT_EQ(wireFrame(true), "enteredList(0)");
    EXPECT_EQ(wireFrame(false), "enteredList(0), enteredList(1)");
}

TEST(ElementsSensor, AStoredBagIsKeptFromLogicVersion11)
{
    struct Case {
        int logicVersion;
        Qv::s32 bagAfterRestore;
    };
    const Case cases[] = {{10, FRSensor::kBagFilled | 0x5}, {11, FRSensor::kBagFilled | 0x4},
                          {13, FRSensor::kBagFilled | 0x4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logicVersion);
        TestTableHost::StoredState state;
        {
            DrainTable first(true, c.logicVersion);
            first.frame({0, 2});
            EXPECT_EQ(first.query("getSafeInsideListFirst"), "insideList(0)");
            state = first.host.store();
        }
        DrainTable second(true, c.logicVersion);
        ASSERT_TRUE(second.host.restore(state));
        EXPECT_EQ(second.sensor->Bag, c.bagAfterRestore);
        EXPECT_TRUE(second.sensor->IsProcessActive());
    }

    // Hot-seat snapshots leave the bag out; the listeners stay in.
    DrainTable t(true);
    t.host.hotseatSaveMode = true;
    const FRTargetDesc& desc = *t.sensor->GetDesc();
    for (int i = 0; i < desc.GetPropertyCount(); ++i) {
        const FRPropertyDesc& p = desc.m_Properties[i];
        const bool saved = p.m_Name == "processEnabled" || p.m_Name == "originalProcessEnabled" ||
                           p.m_Name == "Listeners";
        EXPECT_EQ(t.sensor->IsPropertySerializable(p), saved) << std::string(p.m_Name.GetText(), p.m_Name.GetLength());
    }
}

} // namespace
