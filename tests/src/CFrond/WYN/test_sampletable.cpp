// The sample table's rules on the test table, with its model's element nodes
// made in code where its layout puts them: every element finds its node, the
// flippers rise, the drain and the ramp report balls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CFrond/WYN/Arm.h"
#include "Physics/ball.h"
#include "Physics/flipper.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using zztest::TestTableHost;

TEST(ElementsSampleTable, ItsElementsStandOnTheirNodesAndPlay)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::LogCapture capture(log_wyn);
    TestTableHost host(44);
    // The playfield runs from x -0.26 to 0.26 and z -0.5 to 0.5.
    host.addPlayfield(MeshTool::makeFloor(-0.26f, 0.26f, -0.5f, 0.5f, 0.0f, 4, 8, 2));
    wyntest::addFlipperNode(host, "flipperL", Point3_float(-0.10f, 0.0f, 0.40f));
    wyntest::addFlipperNode(host, "flipperR", Point3_float(0.10f, 0.0f, 0.40f), true);
    host.addSphereNode("drain", Point3_float(0.0f, 0.0135f, 0.47f), 0.03f);
    host.addNode("laneWire", Point3_float(0.23f, 0.05f, 0.0f));
    host.addSphereNode("rampHead", Point3_float(-0.18f, 0.0135f, -0.10f), 0.03f);
    host.addSphereNode("rampTail", Point3_float(-0.18f, 0.0135f, -0.40f), 0.03f);
    // Ball 0 rests against the left flipper; the others wait above the table.
    host.addBall(Point3_float(-0.04f, 0.0135f, 0.3765f));
    host.addBall(Point3_float(0.0f, 1.0f, -1.0f));
    host.addBall(Point3_float(0.2f, 1.0f, -1.0f));
    ASSERT_TRUE(host.loadLogic(zztest::readFile(std::string(ZZ_SAMPLE_TABLE_DIR) + "/game/FR/skeleton_00.py")));
    EXPECT_TRUE(capture.lines.empty()) << capture.lines.front();
    host.add("LogicProbe", "drained");
    host.add("LogicProbe", "rampPass");
    ASSERT_TRUE(host.connect("drain", "enteredList", "drained", "int"));
    ASSERT_TRUE(host.connect("ramp", "hitWithBall", "rampPass", "int"));
    ASSERT_TRUE(zztest::call(host, "baseMode", "activate"));

    host.step(20);
    ASSERT_TRUE(zztest::call(host, "flipperL", "PowerOn"));
    ASSERT_TRUE(zztest::call(host, "flipperR", "PowerOn"));
    float fastestUp = 0.0f;
    for (int frame = 0; frame < 20; ++frame) {
        host.stepFrame();
        fastestUp = std::min(fastestUp, host.ball(0).m_velocity.z);
    }
    for (const char* flipper : {"flipperL", "flipperR"}) {
        const Arm* body = static_cast<FRArm*>(host.node(flipper))->GetBody();
        ASSERT_NE(body, nullptr) << flipper;
        EXPECT_EQ(body->m_angle, 0.9599311f) << flipper;
    }
    EXPECT_LT(fastestUp, -1.0f);

    // A ball through the ramp within its 3 s, another into the drain.
    host.putBall(1, Point3_float(-0.18f, 0.0135f, -0.10f));
    host.step(30);
    host.putBall(1, Point3_float(-0.18f, 0.0135f, -0.40f));
    host.putBall(2, Point3_float(0.0f, 0.0135f, 0.47f));
    host.step(2);
    // Sensors run in the order of the logic file: the drain before the tail.
    EXPECT_EQ(zztest::nodeSummary(log), "drained(2), rampPass(1)");
}

} // namespace
