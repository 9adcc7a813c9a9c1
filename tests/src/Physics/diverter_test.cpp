// Diverter and moving-target bodies.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/diverter.h"
#include "Physics/target.h"
#include "elementtest.h"
#include "physicstest.h"

namespace {

using ElementTest::Placed;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

// A gate hinged on the world x axis 5 cm above the floor at z = 0, upright
// in the table's gravity: its flap hangs 4.5 cm down, 6 cm wide, 2 mm thick.
struct GateRig
{
    static Qv::Matrix_float uprightFrame()
    {
        const Vector3_float x(1.0f, 0.0f, 0.0f);
        const Vector3_float y = (-PhysicsTest::defaultGravity).getNormalized();
        return ElementTest::frame(x, y, x.cross(y), {0.0f, 0.05f, 0.0f});
    }

    GateRig()
        : floor(PhysicsTest::makeMesh(PhysicsTest::floorTriangles(0.3f, 4), 0.1f)),
          gate(ElementTest::makeBodyMesh(ElementTest::boxTriangles({-0.03f, -0.045f, -0.001f}, {0.03f, 0.0f, 0.001f})),
               uprightFrame())
    {
        PhysicsTest::setUpScene(scene);
        scene.add(floor.body);
        // The diverter element's set-up order.
        Diverter &d = gate.body;
        scene.add(d);
        d.m_mass = 0.005f;
        d.m_inverseMomentOfInertia = 3.0e5f;
        d.m_centreOfMass = -0.02f;
        d.m_friction[1] = 0.5f;
        d.m_registrationSpeed = 0.5f;
        d.initialize();
    }

    // Rolls a ball at the gate from z0 with speed v along z for a second;
    // the smallest and largest z the ball reached.
    void roll(float z0, float v, float &minZ, float &maxZ)
    {
        PhysicsTest::setUpBall(ball, {0.0f, 0.0135f, z0}, {0.0f, 0.0f, v});
        scene.add(ball);
        minZ = maxZ = z0;
        for (int k = 0; k < 60; ++k) {
            scene.stepFrame(1.0f / 60.0f);
            minZ = std::min(minZ, ball.m_position.z);
            maxZ = std::max(maxZ, ball.m_position.z);
        }
    }

    // Poses the gate at an angle with a speed about its axis.
    void pose(float angle, float speed)
    {
        Diverter &d = gate.body;
        for (int k = 0; k < 9; ++k)
            d.m_matrix.m[k] = d.m_gravityFrame.m[k];
        d.m_matrix.rotateX(angle);
        d.m_angularVelocity = d.m_matrix.getAxis(0) * speed;
    }

    Scene scene;
    PhysicsTest::StaticMesh floor;
    Placed<Diverter> gate;
    Physics::Ball ball;
};

TEST(PhysicsDiverter, BlockedSideLetsBallsPassOneWayOnly)
{
    float minZ, maxZ;
    {
        // Downhill through the open side.
        GateRig rig;
        rig.gate.body.m_side1Blocked = true;
        rig.roll(-0.06f, 0.8f, minZ, maxZ);
        EXPECT_GT(maxZ, 0.05f);
        EXPECT_LT(rig.gate.body.angle(), 0.3f);
    }
    {
        // Uphill against the blocked side: the ball bounces back.
        GateRig rig;
        rig.gate.body.m_side1Blocked = true;
        rig.roll(0.06f, -0.8f, minZ, maxZ);
        EXPECT_GT(minZ, 0.0f);
        EXPECT_GT(rig.ball.m_velocity.z, 0.0f);
    }
    {
        // The same throw passes when the side is open, and blocking the
        // other side does not stop it.
        GateRig rig;
        rig.gate.body.m_side0Blocked = true;
        rig.roll(0.06f, -0.8f, minZ, maxZ);
        EXPECT_LT(minZ, -0.03f);
    }
}

TEST(PhysicsDiverter, SwingIsClampedShortOfAQuarterTurn)
{
    for (float sign : {1.0f, -1.0f}) {
        GateRig rig;
        rig.pose(sign * 1.5f, sign * 400.0f);
        rig.gate.body.process(0.0012f);
        EXPECT_NEAR(rig.gate.body.angle(), sign * Diverter::clampAngle, 1e-5f);
        EXPECT_EQ(rig.gate.body.signedSpeed(), -0.0f);
        EXPECT_EQ(rig.gate.body.m_angularVelocity.lengthSquared(), 0.0f);
    }
}

TEST(PhysicsDiverter, BlockedSideSnapsBackOnlyWhenCrossedFromUpright)
{
    struct Case
    {
        const char *what;
        bool side0, side1;
        float angle, speed;
        bool snaps;
    };
    const float h = 0.001f;
    const Case cases[] = {
        {"side 1 blocked, 0.005 pushed past 0.01", false, true, 0.005f, 15.0f, true},
        {"side 1 blocked, already past 0.01", false, true, 0.02f, 15.0f, false},
        {"side 0 blocked, swinging positive", true, false, 0.005f, 15.0f, false},
        {"side 0 blocked, 0.005 pushed below -0.01", true, false, 0.005f, -20.0f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GateRig rig;
        Diverter &d = rig.gate.body;
        d.m_friction[1] = 0.0f;
        d.m_mass = 0.0f;
        d.m_side0Blocked = c.side0;
        d.m_side1Blocked = c.side1;
        rig.pose(c.angle, c.speed);
        d.process(h);
        if (c.snaps) {
            EXPECT_NEAR(d.angle(), 0.0f, 1e-6f);
            EXPECT_EQ(d.m_angularVelocity.lengthSquared(), 0.0f);
        } else {
            EXPECT_NEAR(d.angle(), c.angle + c.speed * h, 1e-4f);
        }
    }
}

TEST(PhysicsDiverter, GravityAlongTheAxisKeepsThePose)
{
    GateRig rig;
    Diverter &d = rig.gate.body;
    d.setGravity(Vector3_float(-3.0f, 0.0f, 0.0f));
    for (float f : d.m_gravityFrame.m)
        ASSERT_FALSE(std::isnan(f));
    EXPECT_NEAR(d.angle(), 0.0f, 1e-6f);
    d.process(0.0012f);
    EXPECT_NEAR(d.angle(), 0.0f, 1e-6f);
}

TEST(PhysicsDiverter, RestartAndResetReturnToThePlacedPose)
{
    GateRig rig;
    Diverter &d = rig.gate.body;
    rig.pose(0.7f, 3.0f);
    rig.gate.node.m_matrix.setTranslation(Point3_float(1.0f, 1.0f, 1.0f));
    d.reset();
    EXPECT_EQ(rig.gate.node.getMatrix().getTranslation().y, 0.05f);
    d.restart();
    EXPECT_NEAR(d.angle(), 0.0f, 1e-6f);
    EXPECT_TRUE(d.m_changeFlags & Physics::RigidBodyBase::matrixChanged);
}

// A target facing -z at z = 0.1: pushed in along +z.
struct TargetRig
{
    TargetRig()
        : target(ElementTest::makeBodyMesh(ElementTest::boxTriangles({-0.003f, 0.0f, -0.02f}, {0.003f, 0.03f, 0.02f})),
                 ElementTest::frame({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.1f}))
    {
        PhysicsTest::setUpScene(scene);
        VariTarget &t = target.body;
        scene.add(t);
        t.m_strength = 400.0f;
        t.m_inverseMass = 20.0f;
        t.m_maximumDistance = 0.01f;
        t.m_friction[1] = 1.0f;
        t.m_registrationSpeed = 0.5f;
        t.m_lockTime = 0.5f;
        t.initialize();
        PhysicsTest::setUpBall(ball, {0.0f, 0.0135f, 0.1f - 0.003f - 0.0135f}, {0.0f, 0.0f, 1.0f});
    }

    void hit(float speed)
    {
        ball.m_velocity = Vector3_float(0.0f, 0.0f, speed);
        Physics::Contact c = ElementTest::makeContact(scene, ball, target.body, {0.0f, 0.0135f, 0.097f});
        VariTarget::resolveContact(target.body, scene, c, h, 1.0f);
    }

    const float h = 0.001f;
    Scene scene;
    Placed<VariTarget> target;
    Physics::Ball ball;
};

TEST(PhysicsVariTarget, LockTimeHoldsTheTargetIn)
{
    TargetRig rig;
    VariTarget &t = rig.target.body;
    rig.hit(1.0f);
    EXPECT_GT(t.m_speed, 0.0f);
    EXPECT_EQ(t.m_lockTimer, 0.5f);
    EXPECT_LT(rig.ball.m_velocity.z, 1.0f);
    // The contact moves the translation from the step's start; the
    // displacement field waits for the next sub-step.
    EXPECT_EQ(t.m_displacement, 0.0f);
    EXPECT_FLOAT_EQ(t.m_matrix.getTranslation().z, 0.1f + t.m_speed * rig.h);

    // In while held (the spring cannot push it back out), out after.
    float held = 0.0f;
    int steps = 0;
    for (; steps < 495; ++steps) {
        t.process(rig.h);
        ASSERT_GE(t.m_displacement, held) << steps;
        held = t.m_displacement;
    }
    EXPECT_GT(held, 0.001f);
    EXPECT_LE(held, t.m_maximumDistance);
    for (; steps < 700; ++steps)
        t.process(rig.h);
    EXPECT_EQ(t.m_displacement, 0.0f);
    EXPECT_EQ(t.m_speed, 0.0f);
    EXPECT_FLOAT_EQ(t.m_matrix.getTranslation().z, 0.1f);
}

TEST(PhysicsVariTarget, ActsAsAStaticBodyAtItsEnds)
{
    {
        // At rest and pulled outwards: a wall.
        TargetRig rig;
        VariTarget &t = rig.target.body;
        rig.ball.m_position = Point3_float(0.0f, 0.0135f, 0.1f + 0.003f + 0.0135f);
        rig.ball.m_velocity = Vector3_float(0.0f, 0.0f, -1.0f);
        Physics::Contact c = ElementTest::makeContact(rig.scene, rig.ball, t, {0.0f, 0.0135f, 0.103f});
        VariTarget::resolveContact(t, rig.scene, c, rig.h, 1.0f);
        EXPECT_EQ(t.m_speed, 0.0f);
        EXPECT_EQ(t.m_lockTimer, -1.0f);
        EXPECT_GT(rig.ball.m_velocity.z, 0.0f);
    }
    {
        // Pushed fully in: a wall too.
        TargetRig rig;
        VariTarget &t = rig.target.body;
        t.m_displacement = 0.9999f * t.m_maximumDistance;
        rig.hit(1.0f);
        EXPECT_EQ(t.m_speed, 0.0f);
        EXPECT_LT(rig.ball.m_velocity.z, 0.0f);
    }
}

TEST(PhysicsVariTarget, SpringIsUndampedOnTheWayOut)
{
    TargetRig rig;
    VariTarget &t = rig.target.body;
    t.m_lockTime = -1.0f;
    t.m_friction[0] = 100.0f;
    t.m_displacement = 0.005f;
    t.process(rig.h);
    // Only the spring acted: v = -400 x 0.005 x h.
    EXPECT_FLOAT_EQ(t.m_speed, -400.0f * 0.005f * rig.h);
    EXPECT_FLOAT_EQ(t.m_displacement, 0.005f + t.m_speed * rig.h);
}

} // namespace
