// The sample table's rules on the test table, with its model's element nodes
// made in code where its layout puts them and its bumpers' ring animations
// from their text sources: every element finds its node, the flippers rise,
// the drain and the ramp report balls, a bumper and a sling shot kick to the
// base game mode, the ramp gate opens on a ramp pass and closes and shakes
// on a hit of the bumper, the spinners turn and swing for the mode, and the
// magnet pulls while the left spinner swings; its button target, when
// pressed, draws the kicker and lets it go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CFrond/WYN/AnimatedSpring.h"
#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/Button.h"
#include "CFrond/WYN/Mechanics.h"
#include "CFrond/WYN/PointMagnet.h"
#include "CFrond/WYN/Resolver.h"
#include "CFrond/WYN/Spinner.h"
#include "CFrond/WYN/Diverter.h"
#include "CFrond/WYN/VariTarget.h"
#include "Physics/ball.h"
#include "Physics/diverter.h"
#include "Physics/flipper.h"
#include "Physics/sensor.h"
#include "Physics/spinner.h"
#include "Physics/spring.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "wyntest.h"

namespace {

using Qv::Point3_float;
using Qv::Vector3_float;
using zztest::TestTableHost;

const std::string kSampleTable = ZZ_SAMPLE_TABLE_DIR;

// The kickers where the layout puts them: bumpers up the table with their
// rings, the sling shots' faces above the flippers (one facing the centre,
// one facing up the table).
void addKickers(TestTableHost& host)
{
    const Point3_float bumpers[3] = {{-0.07f, 0.0f, -0.25f}, {0.07f, 0.0f, -0.25f}, {0.0f, 0.0f, -0.13f}};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        wyntest::addBumperNode(host, "bumper" + n, bumpers[i]);
        host.addNode("bumperRing" + n, Point3_float(bumpers[i].x, 0.035f, bumpers[i].z));
        host.addAnimation("bumper_ring" + n,
                          wyntest::animationFromText(zztest::readFile(kSampleTable + "/bumper_ring" + n + ".txt")));
    }
    for (float side : {-1.0f, 1.0f}) {
        const std::string name = side < 0.0f ? "slingL" : "slingR";
        // Facing the centre (z axis along -side x), the rubber along z.
        wyntest::addSlingFaceNode(host, name + "1",
                                  Qv::Matrix_float(0.0f, 0.0f, side, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -side, 0.0f, 0.0f,
                                                   0.0f, side * 0.16f, 0.0f, 0.26f, 1.0f));
        // Facing up the table.
        wyntest::addSlingFaceNode(host, name + "2",
                                  Qv::Matrix_float(-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f,
                                                   0.0f, side * 0.19f, 0.0f, 0.20f, 1.0f));
    }
}

// The lane spinner above the lane's wire, the left spinner beside the ramp's
// entrance (flaps 4 cm wide hanging 2.5 cm from their axles, 3 cm up), the
// magnet's point in the middle of the table.
void addSpinnersAndMagnet(TestTableHost& host)
{
    std::vector<MeshTool::Triangle> flap;
    MeshTool::addQuad(flap, {-0.02f, -0.025f, 0.0f}, {0.04f, 0.0f, 0.0f}, {0.0f, 0.025f, 0.0f}, 2);
    const Point3_float spinners[2] = {{0.23f, 0.03f, -0.30f}, {-0.20f, 0.03f, 0.05f}};
    for (int i = 0; i < 2; ++i) {
        Qv::Matrix_float world = Qv::Matrix_float::identity;
        world.setTranslation(spinners[i]);
        host.addMeshNode("spinner" + std::to_string(i + 1), flap, world, 0.02f);
    }
    host.addNode("magnet", Point3_float(0.12f, 0.0135f, -0.05f));
}

// The centre post between the guides, the lane gate at the top of the plunger
// lane (hinged on the world's x axis, upright in the table's gravity) and the
// three moving targets at the far end, facing the player (pushed up the
// table).
void addPostGateAndTargets(TestTableHost& host)
{
    wyntest::addBumperNode(host, "centrePost", Point3_float(0.0f, 0.0f, 0.05f));
    const Vector3_float x(1.0f, 0.0f, 0.0f);
    const Vector3_float y = (-zztest::kTableGravity).getNormalized();
    const Vector3_float z = x.cross(y);
    host.addMeshNode("laneGate", MeshTool::makeBox({-0.02f, -0.045f, -0.001f}, {0.02f, 0.0f, 0.001f}, 2),
                     Qv::Matrix_float(x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, 0.22f, 0.05f,
                                      -0.40f, 1.0f));
    for (int i = 0; i < 3; ++i)
        host.addMeshNode("target" + std::to_string(i + 1),
                         MeshTool::makeBox({-0.003f, 0.0f, -0.02f}, {0.003f, 0.03f, 0.02f}, 2),
                         Qv::Matrix_float(0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                          -0.05f + 0.05f * float(i), 0.0f, -0.45f, 1.0f));
}

// The button target (a rubber bar, its cap and two lamps) and the kicker
// block on the left, where the model puts them, with their animations.
void addButtonAndKicker(TestTableHost& host)
{
    const std::vector<MeshTool::Triangle> bar =
        MeshTool::makeBox({-0.035f, -0.0075f, -0.0075f}, {0.035f, 0.0075f, 0.0075f}, 3);
    Qv::Matrix_float world = Qv::Matrix_float::identity;
    world.setTranslation(Point3_float(0.12f, 0.0075f, 0.05f));
    host.addMeshNode("buttonTarget", bar, world);
    host.addNode("buttonCap", Point3_float(0.12f, 0.01f, 0.035f));
    host.addNode("buttonLamp1", Point3_float(0.09f, 0.002f, 0.1f));
    host.addNode("buttonLamp2", Point3_float(0.15f, 0.002f, 0.1f));
    host.addNode("lampGlow", Point3_float(0.0f, 0.002f, -0.22f));
    world.setTranslation(Point3_float(-0.18f, 0.0075f, 0.1f));
    host.addMeshNode("kicker", bar, world);
    for (const char* animation : {"button", "kicker"})
        host.addAnimation(animation, wyntest::animationFromText(
                                         zztest::readFile(kSampleTable + "/" + std::string(animation) + ".txt")));
}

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
    host.addSphereNode("laneWire", Point3_float(0.238f, 0.0135f, 0.0f), 0.018f);
    host.addSphereNode("laneFoot", Point3_float(0.238f, 0.0135f, 0.29f), 0.03f);
    host.addSphereNode("ballHouse", Point3_float(0.238f, 0.0135f, 0.46f), 0.04f);
    host.addSphereNode("rampHead", Point3_float(-0.18f, 0.0135f, -0.10f), 0.03f);
    host.addSphereNode("rampTail", Point3_float(-0.18f, 0.0135f, -0.40f), 0.03f);
    host.addSphereNode("railStart", Point3_float(-0.15f, 0.0135f, -0.38f), 0.02f);
    host.addSphereNode("railEnd", Point3_float(-0.12f, 0.014f, -0.02f), 0.02f);
    addKickers(host);
    addSpinnersAndMagnet(host);
    addPostGateAndTargets(host);
    host.addNode("rampGate", Point3_float(-0.15f, 0.02f, -0.24f));
    host.addAnimation("ramp_gate", wyntest::animationFromText(zztest::readFile(kSampleTable + "/ramp_gate.txt")));
    addButtonAndKicker(host);
    host.addSphereNode("aura", Point3_float(0.0f, 0.0f, 0.0f), 0.7f);
    host.addNode("markPlace0", Point3_float(-0.2f, 0.004f, -0.42f));
    host.addNode("markPlace1", Point3_float(-0.12f, 0.004f, -0.42f));
    host.addNode("marker", Point3_float(-0.2f, 0.004f, -0.42f));
    host.addNode("arrowInsert", Point3_float(0.0f, 0.001f, 0.2f));
    // Ball 0 rests against the left flipper; the others wait above the table.
    host.addBall(Point3_float(-0.04f, 0.0135f, 0.3765f));
    host.addBall(Point3_float(0.0f, 1.0f, -1.0f));
    host.addBall(Point3_float(0.2f, 1.0f, -1.0f));
    ASSERT_TRUE(host.loadLogic(zztest::readFile(kSampleTable + "/game/FR/skeleton_00.py")));
    // The sample table has no launcher yet: its ball manager says so once.
    std::erase_if(capture.lines, [](const std::string& l) { return l.find("has no launcher") != std::string::npos; });
    EXPECT_TRUE(capture.lines.empty()) << capture.lines.front();
    host.add("LogicProbe", "drained");
    host.add("LogicProbe", "rampPass");
    host.add("LogicProbe", "bumperHit");
    host.add("LogicProbe", "slingHit");
    ASSERT_TRUE(host.connect("drain", "enteredList", "drained", "int"));
    ASSERT_TRUE(host.connect("ramp", "hitWithBall", "rampPass", "int"));
    ASSERT_TRUE(host.connect("baseBumper2", "hit", "bumperHit", "void"));
    ASSERT_TRUE(host.connect("baseSlingL", "hit", "slingHit", "void"));
    host.add("LogicProbe", "gateArrived");
    host.add("LogicProbe", "gateShaken");
    host.add("LogicProbe", "gateReady");
    // (A signal has one connection: the controller's stateReached goes to
    // the routes, its stateReady to the probe.)
    ASSERT_TRUE(host.connect("gateControl", "stateReady", "gateArrived", "int"));
    ASSERT_TRUE(host.connect("gateRoutes", "clipPlayed", "gateShaken", "int"));
    ASSERT_TRUE(host.connect("gateRoutes", "stateReady", "gateReady", "int"));
    const Qv::Fp::Transformable* gate = host.FindTransformable(Qv::PureString("rampGate"));
    ASSERT_NE(gate, nullptr);
    auto* gateRoutes = static_cast<SemiAbstractResolver_*>(host.node("gateRoutes"));
    // Closed: the post stands at the end of "close".
    EXPECT_EQ(gateRoutes->State(), 0);
    EXPECT_FLOAT_EQ(gate->getMatrix().m[13], 0.02f);
    EXPECT_EQ(host.playerCount(), 6);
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
    // The pass opens the gate: the post sinks.
    EXPECT_EQ(gateRoutes->State(), 1);
    EXPECT_LT(gate->getMatrix().m[13], 0.019f);

    // A ball into the second bumper and one into the left sling's face
    // towards the centre: both kicked back, the base game mode hears both.
    log.clear();
    host.putBall(1, Point3_float(0.13f, 0.0135f, -0.25f), Vector3_float(-1.0f, 0.0f, 0.0f));
    host.putBall(2, Point3_float(-0.125f, 0.0135f, 0.23f), Vector3_float(-1.0f, 0.0f, 0.0f));
    const Qv::Fp::Transformable* ring = host.FindTransformable(Qv::PureString("bumperRing2"));
    float lowestRing = 1.0f;
    for (int frame = 0; frame < 6; ++frame) {
        host.stepFrame();
        lowestRing = std::min(lowestRing, ring->getMatrix().m[13]);
    }
    EXPECT_GT(host.ball(1).m_velocity.x, 0.6f);
    EXPECT_GT(host.ball(2).m_velocity.x, 0.6f);
    EXPECT_EQ(zztest::nodeSummary(log), "bumperHit(), slingHit()");
    EXPECT_LT(lowestRing, 0.02f);

    // The bumper's hit came while the gate was still opening: once open it
    // closes (the routes stand in the shake's start: ready there), then
    // shakes, and stands closed. The controller reports each arrival after
    // the routes have acted on it.
    log.clear();
    host.step(60);
    EXPECT_EQ(zztest::nodeSummary(log),
              "gateArrived(1), gateReady(0), gateArrived(0), gateShaken(2), gateReady(0), gateArrived(2)");
    EXPECT_EQ(gateRoutes->State(), 0);
    EXPECT_FLOAT_EQ(gate->getMatrix().m[13], 0.02f);
    EXPECT_FALSE(MechanicsBase::Of(host.node("rampGate"))->Changeing());

    // A ball up the lane through its spinner: the base game mode counts its
    // turns. One down the left through the sprung spinner: it swings
    // within its stops, and the magnet pulls while it swings.
    log.clear();
    host.add("LogicProbe", "laneTurns");
    ASSERT_TRUE(host.connect("baseSpinner1", "rotate", "laneTurns", "int"));
    host.putBall(1, Point3_float(0.23f, 0.0135f, -0.20f), Vector3_float(0.0f, 0.0f, -2.0f));
    host.putBall(2, Point3_float(-0.20f, 0.0135f, -0.05f), Vector3_float(0.0f, 0.0f, 2.0f));
    const Spinner* swinging = static_cast<FRSpinner*>(host.node("spinner2"))->GetBody();
    const Physics::PointMagnet* pull = static_cast<FRPointMagnet*>(host.node("magnet"))->GetRecord();
    ASSERT_NE(swinging, nullptr);
    ASSERT_NE(pull, nullptr);
    float widest = 0.0f;
    float strongest = 0.0f;
    for (int frame = 0; frame < 600; ++frame) {
        host.stepFrame();
        if (frame == 60) {
            host.putBall(1, Point3_float(0.0f, 1.0f, -1.0f));
            host.putBall(2, Point3_float(0.2f, 1.0f, -1.0f));
        }
        widest = std::max(widest, std::fabs(swinging->angle()));
        strongest = std::max(strongest, pull->m_strength);
    }
    EXPECT_GE(static_cast<FRSpinner*>(host.node("spinner1"))->GetBody()->m_turnCount, 1);
    EXPECT_NE(zztest::nodeSummary(log).find("laneTurns("), std::string::npos) << zztest::nodeSummary(log);
    EXPECT_GT(widest, 0.5f);
    EXPECT_LE(widest, 2.0f);
    EXPECT_EQ(swinging->m_turnCount, 0);
    EXPECT_EQ(strongest, 0.003f);
    // The flap has come to rest: the magnet is off again.
    EXPECT_EQ(pull->m_strength, 0.0f);
}

// A ball into the middle target locks it and closes the lane gate's side 0
// until the target lets go (the file connects the targets' lock signals to
// the gate); a ball against the centre post is heard.
TEST(ElementsSampleTable, ItsTargetsCloseTheLaneGate)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    TestTableHost host(44);
    host.addPlayfield(MeshTool::makeFloor(-0.26f, 0.26f, -0.5f, 0.5f, 0.0f, 4, 8, 2));
    addPostGateAndTargets(host);
    host.addBall(Point3_float(0.0f, 1.0f, -1.0f));
    ASSERT_TRUE(host.loadLogic(zztest::readFile(kSampleTable + "/game/FR/skeleton_00.py")));
    host.add("Contact2BallIdx", "postBall");
    host.add("LogicProbe", "post");
    ASSERT_TRUE(host.connect("baseCentrePost", "contact", "postBall", "contact"));
    ASSERT_TRUE(host.connect("postBall", "ballIdx", "post", "int"));
    ASSERT_TRUE(zztest::call(host, "baseMode", "activate"));
    const Diverter* gate = static_cast<FRDiverter*>(host.node("laneGate"))->GetBody();
    ASSERT_NE(gate, nullptr);
    for (const char* target : {"target1", "target2", "target3"})
        EXPECT_NE(static_cast<FRVariTarget*>(host.node(target))->GetBody(), nullptr) << target;
    const auto* middle = static_cast<VariTargetInterface*>(host.node("baseTarget2"));

    host.putBall(0, Point3_float(0.0f, 0.0135f, -0.40f), Vector3_float(0.0f, 0.0f, -1.0f));
    host.step(10);
    EXPECT_TRUE(middle->Locked);
    EXPECT_TRUE(gate->m_side0Blocked);
    EXPECT_FALSE(gate->m_side1Blocked);
    // Held for its two seconds, then let go: the gate opens.
    host.putBall(0, Point3_float(0.0f, 1.0f, -1.0f));
    host.step(100);
    EXPECT_TRUE(gate->m_side0Blocked);
    host.step(20);
    EXPECT_FALSE(middle->Locked);
    EXPECT_FALSE(gate->m_side0Blocked);

    host.putBall(0, Point3_float(0.06f, 0.0135f, 0.05f), Vector3_float(-1.0f, 0.0f, 0.0f));
    host.step(10);
    EXPECT_EQ(zztest::nodeSummary(log), "post(0)");
}

// The base game mode arms the button; a ball on the target presses it: the
// lamps light, the kicker is drawn at once and let go half a second later,
// throwing a ball lying in front of it across the table, and the button is
// armed again.
TEST(ElementsSampleTable, ItsButtonDrawsAndReleasesTheKicker)
{
    TestTableHost host(44);
    host.addPlayfield(MeshTool::makeFloor(-0.26f, 0.26f, -0.5f, 0.5f, 0.0f, 4, 8, 2));
    addButtonAndKicker(host);
    host.addBall(Point3_float(0.0f, 1.0f, -1.0f));
    host.addBall(Point3_float(0.2f, 1.0f, -1.0f));
    ASSERT_TRUE(host.loadLogic(zztest::readFile(kSampleTable + "/game/FR/skeleton_00.py")));
    auto* button = static_cast<Button*>(host.node("button"));
    const AnimatedSpring* kicker = static_cast<FRAnimatedSpring*>(host.node("kicker"))->GetBody();
    ASSERT_NE(kicker, nullptr);
    MechanicsBase* cap = MechanicsBase::Of(host.node("buttonToy"));
    EXPECT_EQ(cap->GetState(), 1);
    ASSERT_TRUE(zztest::call(host, "baseMode", "activate"));
    host.step(20);
    EXPECT_EQ(cap->GetState(), 0);
    EXPECT_TRUE(button->On);
    EXPECT_EQ(button->LampState, 2);
    // Ball 0 rolls into the target from the right.
    host.putBall(0, Point3_float(0.175f, 0.0135f, 0.05f), Vector3_float(-1.0f, 0.0f, 0.0f));
    for (int i = 0; i < 10 && kicker->m_position < 1.0f; ++i)
        host.stepFrame();
    host.putBall(0, Point3_float(0.0f, 1.0f, -1.0f));
    EXPECT_EQ(kicker->m_position, 1.0f);
    EXPECT_EQ(cap->GetState(), 1);
    EXPECT_FALSE(button->On);
    EXPECT_EQ(button->LampState, 1);
    // When the kicker is let go a ball lies at rest against its face.
    bool placed = false;
    host.setScript([&](long long) {
        if (!placed && kicker->m_targetPosition == 0.0f && kicker->m_position == 1.0f) {
            placed = true;
            host.putBall(1, Point3_float(-0.21f + 0.035f + 0.0135f, 0.0135f, 0.1f));
        }
    });
    host.step(60);
    EXPECT_TRUE(placed);
    EXPECT_EQ(kicker->m_position, 0.0f);
    EXPECT_GT(host.ball(1).m_velocity.x, 0.3f);
    EXPECT_TRUE(button->On);
    EXPECT_EQ(button->LampState, 2);
}

} // namespace
