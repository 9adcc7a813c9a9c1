// The elements' host: bodies and sensors placed at their model nodes, model
// nodes or a table that are missing, the string values of node names, and a
// whole table run stored half way and repeated in a fresh table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CFrond/Common/FRStreamReader.h"
#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/FRGeometryPVP.h"
#include "CFrond/WYN/Sensor.h"
#include "Physics/ball.h"
#include "Physics/flipper.h"
#include "Physics/sensor.h"
#include "base/memoryinputstream.h"
#include "scene/space.h"
#include "support/logcapture.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using zztest::TestTableHost;

// One element per line pair, each naming the model node it stands at, plus two probes that hear
// only the flipper's PowerOn__ and the drain's nothingInside. The tests below load the same lines
// and vary only the nodes, or leave out the table. Nodes are looked up while the logic loads, so a
// test has to add them before it calls loadLogic.
const std::vector<std::string> kThreeElements = {
    "fl = Arm('FlipperL')",
    "fl.geometry = 'flipperL'",
    "s = PolySensor('Drain')",
    "s.Geometry = 'drain'",
    "w = WireSensor('Wire')",
    "w.Geometry = 'wire'",
    "up = LogicProbe('PowerOn__')",
    "fl.connect('PowerOn__', up, 'void')",
    "none = LogicProbe('nothingInside')",
    "s.connect('nothingInside', none, 'void')",
};

TEST(ElementsHost, BodiesAndSensorsStandAtTheirNodes)
{
    TestTableHost host;
    Qv::Fp::Transformable& flipperNode = wyntest::addFlipperNode(host, "flipperL");
    host.addSphereNode("drain", Point3_float(0.1f, 0.0135f, 0.2f), 0.03f);
    Qv::Fp::Transformable& wireNode = host.addNode("wire", Point3_float(0.0f, 0.05f, -0.1f));
    ASSERT_TRUE(host.loadLogic(kThreeElements));

    // GetBody and GetPhysicsSensor hand out the physics objects behind the logic nodes. The logic
    // nodes outlive these objects, as the end of this test shows.
    Arm* body = static_cast<FRArm*>(host.node("fl"))->GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->m_transformable, &flipperNode);
    Qv::Matrix_float world;
    body->m_matrix.get(world);
    // Compares the bytes, so the body's matrix must be the node's world matrix exactly; a rounding
    // difference in a single element would fail.
    EXPECT_EQ(std::memcmp(&world, &flipperNode.getWorldMatrix(), sizeof world), 0);
    EXPECT_NE(body->m_collidable, nullptr);
    ASSERT_EQ(host.scene().m_responsiveBodies.getCount(), 1);
    EXPECT_EQ(host.scene().m_responsiveBodies[0], body);

    auto* sensor = static_cast<FRSensor*>(host.node("s"));
    // The logic class is PolySensor, but on a sphere node its sensor is found in the scene's
    // sphere list.
    ASSERT_EQ(host.scene().m_sphereSensors.getCount(), 1);
    EXPECT_EQ(host.scene().m_sphereSensors[0], sensor->GetPhysicsSensor());
    // The unchecked cast relies on "w" being a WireSensor in the logic lines. It keeps a null
    // pointer null, so the assertion after it still catches a missing sensor.
    auto* wire = static_cast<Physics::WireSensor*>(static_cast<FRSensor*>(host.node("w"))->GetPhysicsSensor());
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(wire->m_transformable, &wireNode);
    EXPECT_EQ(wire->m_stepCount, 38);
    EXPECT_EQ(wire->m_reportWhileDeflected, 0);
    EXPECT_EQ(wire->m_points[1], Point3_float(0.0f, -0.01866f, 0.00704f));

    // Geometry goes with the engine's pass.
    host.DestroyGeometry();
    // Asks the logic node again instead of using the body pointer from above, which must not be
    // followed once the geometry is destroyed. The sensor variable is the logic node itself and
    // stays usable.
    EXPECT_EQ(static_cast<FRArm*>(host.node("fl"))->GetBody(), nullptr);
    EXPECT_EQ(sensor->GetPhysicsSensor(), nullptr);
}

TEST(ElementsHost, MissingNodesLeaveElementsWithoutBodies)
{
    // The capture has to exist before loadLogic, since the messages come during loading. The log
    // and its scope stand before the host so that they are destroyed after it.
    zztest::LogCapture capture(log_wyn);
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    TestTableHost host;
    // "drain" has no shape; there is no "flipperL" and no "wire".
    host.addNode("drain", Point3_float(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(host.loadLogic(kThreeElements));
    const std::vector<std::string> expected = {
        "Arm \"FlipperL\": the table has no model node \"flipperL\" with the shape it needs; it goes without "
        "its body",
        "PolySensor \"Drain\": the table has no model node \"drain\" with the shape it needs; it goes without "
        "its body",
        "WireSensor \"Wire\": the table has no model node \"wire\" with the shape it needs; it goes without "
        "its body",
    };
    // Compares the whole list, so the messages must come in the order of the logic lines, and one
    // additional line in this log would fail the test. A node without a shape gives the same
    // message as a node that does not exist.
    EXPECT_EQ(capture.lines, expected);
    EXPECT_EQ(host.scene().m_responsiveBodies.getCount(), 0);
    EXPECT_EQ(host.scene().m_wireSensors.getCount(), 0);

    // The flipper keeps its power and signals; the sensor reads empty.
    auto* arm = static_cast<FRArm*>(host.node("fl"));
    EXPECT_EQ(arm->GetBody(), nullptr);
    ASSERT_TRUE(zztest::call(host, "fl", "PowerOn"));
    EXPECT_EQ(arm->GetPower(), 1.0f);
    arm->TiltDisable();
    ASSERT_TRUE(zztest::call(host, "s", "getInside"));
    host.step(3);
    // Only PowerOn__ and nothingInside have probes, so this says nothing about other signals that
    // TiltDisable or the three frames may send.
    EXPECT_EQ(zztest::nodeSummary(log), "PowerOn__(), nothingInside()");
}

// Two sensors name the same node. The first in the logic file gets its shape; the second goes
// without a sensor and is the only one to log a message.
TEST(ElementsHost, ANodesShapeServesOneElement)
{
    zztest::LogCapture capture(log_wyn);
    TestTableHost host;
    host.addSphereNode("drain", Point3_float(0.0f, 0.0135f, 0.0f), 0.05f);
    ASSERT_TRUE(host.loadLogic({"a = PolySensor('First')", "a.Geometry = 'drain'", "b = PolySensor('Second')",
                                "b.Geometry = 'drain'"}));
    EXPECT_NE(static_cast<FRSensor*>(host.node("a"))->GetPhysicsSensor(), nullptr);
    EXPECT_EQ(static_cast<FRSensor*>(host.node("b"))->GetPhysicsSensor(), nullptr);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("PolySensor \"Second\""), std::string::npos);
}

// Uses the bare logic engine instead of the table host, so the message names the missing table
// rather than a missing node. Each of the three elements logs one line, and slots and signals work
// as they do without bodies.
TEST(ElementsHost, ALogicEngineWithoutATableBuildsNoBodies)
{
    zztest::LogCapture capture(log_wyn);
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine engine(13);
    ASSERT_TRUE(zztest::loadLogic(engine, kThreeElements));
    ASSERT_EQ(capture.lines.size(), 3u);
    EXPECT_EQ(capture.lines[0],
              "Arm \"FlipperL\": no table to place the model node \"flipperL\" in; it goes without its body");
    ASSERT_TRUE(zztest::call(engine, "fl", "PowerOn"));
    ASSERT_TRUE(zztest::call(engine, "s", "getInside"));
    EXPECT_EQ(zztest::nodeSummary(log), "PowerOn__(), nothingInside()");
}

TEST(ElementsHost, NodeNamesAreTextValues)
{
    TestTableHost host;
    ASSERT_TRUE(host.loadLogic(std::vector<std::string>{"fl = Arm('FlipperL')"}));
    FRTarget* arm = host.node("fl");
    const FRPropertyDesc& geometry = arm->GetProperty(static_cast<unsigned>(arm->FindProperty("geometry")));
    // The provider converts whatever FRStr it is handed. The test passes its own local values, so
    // the arm's geometry stays as loaded.
    FRPropertyValueProviderBase& provider = *geometry.m_Provider;
    auto text = [](const FRStr& s) { return std::string(s.GetText(), s.GetLength()); };
    EXPECT_EQ(text(provider.GetDefinition(0)), "GeometrySelector(\"table.qvm\")");
    EXPECT_EQ(text(provider.GetSignature()), "FRStr");
    EXPECT_EQ(text(geometry.m_TypeText), "FRStr");

    FRStr value;
    // An unset text prints as None without quotes, which keeps it apart from the text "None"
    // below. Quotes inside a text are not escaped.
    EXPECT_EQ(text(provider.ToString(&host, &value)), "None");
    value = FRStr::Ref("None");
    EXPECT_EQ(text(provider.ToString(&host, &value)), "\"None\"");
    value = FRStr::Ref("say \"hi\"");
    EXPECT_EQ(text(provider.ToString(&host, &value)), "\"say \"hi\"\"");

    // The binary logic file's length byte 255 is the empty text.
    const Qv::u8 binary[] = {0xFF, 0x03, 'a', 'b', 'c'};
    Qv::MemoryInputStream stream(binary, sizeof binary);
    FRStreamReader reader(stream);
    // Takes only the byte 0xFF and must clear the text left in value from above. The next call
    // then starts at 0x03 and reads the three letters.
    provider.Parse(&host, reader, &value);
    EXPECT_TRUE(value.IsEmpty());
    provider.Parse(&host, reader, &value);
    EXPECT_EQ(text(value), "abc");

    // Saved texts come back byte for byte up to 255 bytes; a longer one is
    // cut there, at a character boundary.
    struct Case {
        std::string value;
        std::string loaded;
    };
    // One character of two bytes. After 254 letters it ends at byte 256, and a plain cut at 255
    // would keep its first byte alone, so the whole character is dropped and 254 bytes remain.
    const std::string e = "\xC3\xA9";
    const Case cases[] = {
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(300, 'y'), std::string(255, 'y')},
        {std::string(254, 'z') + e, std::string(254, 'z')},
    };
    for (const Case& c : cases) {
        // A new buffer for each case, so a long text cannot leave bytes behind for the next. The
        // second handler reads from the start what the first one wrote.
        RCOReference<DataBuffer> buffer(new DataBuffer(1024));
        DataBufferIOHandler out(buffer);
        FRStr saved;
        saved.Set(c.value.data(), static_cast<unsigned>(c.value.size()));
        provider.SaveValue(out, &saved, 44);
        DataBufferIOHandler in(buffer);
        FRStr loaded;
        provider.LoadValue(&host, in, &loaded, 44);
        EXPECT_EQ(text(loaded), c.loaded) << c.value.size();
    }
}

// ---------------------------------------------------------------------------
// A run of 120 frames on a table with every element of this library.

struct RunTable {
    RunTable() : host(13)
    {
        wyntest::addFloor(host);
        wyntest::addFlipperNode(host, "flipperL");
        host.addSphereNode("drain", Point3_float(0.15f, 0.0135f, 0.2f), 0.04f);
        host.addSphereNode("rampHead", Point3_float(-0.15f, 0.0135f, -0.2f), 0.04f);
        host.addSphereNode("rampTail", Point3_float(-0.15f, 0.0135f, 0.2f), 0.04f);
        host.addNode("wire", Point3_float(0.15f, 0.05f, -0.1f));
        // Ball 0 rests against the flipper; the others wait off the table.
        host.addBall(Point3_float(0.02f, 0.0135f, 0.0765f));
        for (int i = 1; i < 4; ++i)
            host.addBall(park(i));
        EXPECT_TRUE(host.loadLogic(zztest::logicFixture("elements/table_run.py")));
        // The script keeps a pointer to this object, so a RunTable must stay where it was built
        // and not be copied or moved.
        host.setScript([this](long long frame) { script(frame); });
    }
    // Gives each ball a spot of its own, 25 cm from the next: x is 0.25 for ball 1, 0.5 for ball 2
    // and 0.75 for ball 3.
    static Point3_float park(int ball) { return Point3_float(0.25f * static_cast<float>(ball), 1.0f, -1.0f); }

    // The frame's actions, after its logic step.
    void script(long long frame)
    {
        // The map is static and shared by every RunTable, so the actions take the table as an
        // argument; a captured one would be gone by the next run. Several actions straddle the
        // store at frame 60: ball 2 enters the drain at 58 and is taken out at 75, and ball 1 is
        // put at the ramp's head at 20 and at its tail at 90. Their later signals come out right
        // only if the stored state carries what happened before.
        static const std::map<long long, std::function<void(RunTable&)>> actions = {
            {1, [](RunTable& t) { zztest::call(t.host, "mode", "activate"); }},
            {10, [](RunTable& t) { zztest::call(t.host, "fl", "PowerOn"); }},
            {20, [](RunTable& t) { t.host.putBall(1, Point3_float(-0.15f, 0.0135f, -0.2f)); }},
            {50, [](RunTable& t) { zztest::call(t.host, "fl", "PowerOff"); }},
            {55, [](RunTable& t) { zztest::call(t.host, "fl", "PowerOn"); }},
            {58, [](RunTable& t) { t.host.putBall(2, Point3_float(0.15f, 0.0135f, 0.19f)); }},
            {66, [](RunTable& t) { t.host.putBall(3, Point3_float(0.15f, 0.03134f, -0.08096f)); }},
            {70, [](RunTable& t) { zztest::call(t.host, "fl", "PowerOff"); }},
            {75, [](RunTable& t) { t.host.putBall(2, park(2)); }},
            {90, [](RunTable& t) { t.host.putBall(1, Point3_float(-0.15f, 0.0135f, 0.2f)); }},
            {95, [](RunTable& t) { zztest::call(t.host, "fl", "PowerOn"); }},
            {100, [](RunTable& t) { zztest::call(t.host, "fl", "PowerOff"); }},
            {110, [](RunTable& t) { zztest::call(t.host, "watch", "setOff"); }},
        };
        const auto it = actions.find(frame);
        if (it != actions.end())
            it->second(*this);
    }
    // Takes an absolute frame number, while step takes a count: from a table restored at frame 60,
    // runTo(120) steps 60 frames. The target must not lie before the current frame.
    void runTo(long long last) { host.step(static_cast<int>(last - host.frame())); }
    std::string end()
    {
        std::string out;
        for (int i = 0; i < host.ballCount(); ++i) {
            const Physics::Ball& b = host.ball(i);
            char text[128];
            // Hexadecimal floats lose no digits, so two equal texts mean equal positions to the
            // last bit.
            std::snprintf(text, sizeof text, "%a %a %a / ", b.m_position.x, b.m_position.y, b.m_position.z);
            out += text;
        }
        char angle[32];
        std::snprintf(angle, sizeof angle, "%a", static_cast<FRArm*>(host.node("fl"))->GetBody()->m_angle);
        return out + angle;
    }

    TestTableHost host;
};

std::string framesAfter(const zztest::SignalLog& log, long long first)
{
    // The upper bound lies far beyond the 120 frames of a run, so nothing is cut off at the end.
    return zztest::traceOf(wyntest::framesOf(log, first, 1000000));
}

// One table runs 120 frames without a break and gives the reference. A second is stored at frame
// 60 and destroyed, and a third, freshly built, takes over that state and runs the rest. Signals
// and final positions must both match.
TEST(ElementsHost, ARunStoredHalfWayRepeatsInAFreshTable)
{
    zztest::SignalLog whole;
    std::string wholeEnd;
    {
        // The inner block ends this scope before the one for the split run begins, and destroys
        // the table first, so the two logs do not mix.
        zztest::ProbeLogScope scope(whole);
        RunTable t;
        t.runTo(120);
        wholeEnd = t.end();
    }
    // Starts at 61, the first frame after the store. The events looked for below make sure the
    // reference is not empty or trivial, as two empty traces would match too.
    const std::string expected = framesAfter(whole, 61);
    // The second half has its flipper strokes (the flipper is up when the
    // state is stored), a drain leave reported by the game mode too, a wire
    // entry and a ramp hit.
    for (const char* event : {"70:PowerOff__.void()", "95:PowerOn__.void()", "100:PowerOff__.void()",
                              "drain.leavedList.int(2)", "watch.leavedList.int(2)", "67:wire.enteredList.int(3)",
                              "ramp.hitWithBall.int(1)"})
        EXPECT_NE(expected.find(event), std::string::npos) << event << " in " << expected;

    zztest::SignalLog split;
    zztest::ProbeLogScope scope(split);
    TestTableHost::StoredState state;
    {
        RunTable first;
        first.runTo(60);
        state = first.host.store();
    }
    RunTable second;
    ASSERT_TRUE(second.host.restore(state));
    // Drops the first table's 60 frames and anything logged while the second was built and
    // restored, so that only the continued run is compared.
    split.clear();
    second.runTo(120);
    EXPECT_EQ(framesAfter(split, 61), expected);
    // Catches small differences in the motion that have not yet changed a signal.
    EXPECT_EQ(second.end(), wholeEnd);
}

} // namespace
