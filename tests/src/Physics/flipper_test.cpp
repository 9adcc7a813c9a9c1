// The flipper body: its stroke under the coil, its closed-form contact, and
// balls against it in a scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Physics/contact.h"
#include "Physics/elementmath.h"
#include "Physics/flipper.h"
#include "base/memoryinputstream.h"
#include "elementtest.h"

namespace {

using ElementTest::Placed;
using Physics::Ball;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

constexpr float flipperStep = 0.0012f;
constexpr float flipperMaximumAngle = 0.9f;
constexpr float bladeHalfThickness = 0.01f;
constexpr float bladeLength = 0.08f;

// A flipper whose pivot stands at (-0.04, 0, 0.1) on the playfield, turning
// about the world's up axis (its node's z axis), its blade along the node's x
// axis; a positive angle swings the blade up the playfield (towards -z). The
// blade is a box 1 cm to either side of the node's x axis, reaching from the
// floor up to 4 cm.
Qv::Matrix_float playfieldFlipperFrame()
{
    return ElementTest::frame({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {-0.04f, 0.0f, 0.1f});
}

// A frame turned about an oblique axis, so that every entry of the inertia
// tensor counts.
Qv::Matrix_float obliqueFlipperFrame()
{
    Qv::Quaternion_float q;
    q.setRotation(Vector3_float(0.3f, 0.9f, 0.2f).getNormalized(), 0.7f);
    Qv::Matrix3x4c_float m = Qv::Matrix3x4c_float::identity;
    m.set3x3(q);
    m.setTranslation(Point3_float(0.05f, 0.02f, -0.03f));
    Qv::Matrix_float world;
    m.get(world);
    return world;
}

struct FlipperRig
{
    explicit FlipperRig(const Qv::Matrix_float &frame = playfieldFlipperFrame())
        : floor(PhysicsTest::makeMesh(PhysicsTest::floorTriangles(0.3f, 4), 0.1f)),
          flipper(ElementTest::makeBodyMesh(ElementTest::boxTriangles(
                      {-0.01f, -bladeHalfThickness, -0.01f}, {bladeLength, bladeHalfThickness, 0.04f})),
                  frame)
    {
        PhysicsTest::setUpScene(scene);
        scene.add(floor.body);
        // The flipper element's set-up order.
        Arm &a = flipper.body;
        scene.add(a);
        a.m_maximumAngle = flipperMaximumAngle;
        a.m_upAcceleration = 2000.0f;
        a.m_upAccelerationRandomness = 0.0f;
        a.m_upAccelerationDelta = 0.0f;
        a.m_downAcceleration = 300.0f;
        a.m_maximumVelocity = 40.0f;
        a.m_inverseMomentOfInertia = 5000.0f;
        a.setInertiaTensorInverse();
        a.m_registrationSpeed = 0.0f;
        a.m_inverseMomentOfInertiaRandomness = 0.0f;
        a.initialize();
    }

    Arm &arm() { return flipper.body; }

    // A point given in the blade's frame (x along the blade, y across it
    // towards the uphill face, z up), in the world at the flipper's pose.
    Point3_float world(float x, float y, float z) { return arm().m_matrix.transformPoint(Point3_float(x, y, z)); }
    Vector3_float worldVector(float x, float y, float z)
    {
        return arm().m_matrix.transformVector(Vector3_float(x, y, z));
    }
    // A world point in the blade's frame.
    Point3_float local(const Point3_float &p)
    {
        const Qv::Matrix3x4c_float &m = arm().m_matrix;
        const Vector3_float d = p - m.getTranslation();
        return {m.getAxis(0).dot(d), m.getAxis(1).dot(d), m.getAxis(2).dot(d)};
    }

    Scene scene;
    PhysicsTest::StaticMesh floor;
    Placed<Arm> flipper;
};

TEST(PhysicsFlipper, CoilHeldReachesAndHoldsTheMaximumAngle)
{
    FlipperRig rig;
    Arm &arm = rig.arm();
    arm.setPower(1.0f);
    for (int frame = 0; frame < 20; ++frame)
        rig.scene.stepFrame(1.0f / 60.0f);
    EXPECT_EQ(arm.m_angle, flipperMaximumAngle);
    EXPECT_EQ(arm.m_angularSpeed, 0.0f);
    EXPECT_TRUE(arm.m_upStroke);

    // It stays there, and its node shows the turn about the world's up axis.
    for (int frame = 0; frame < 20; ++frame) {
        rig.scene.stepFrame(1.0f / 60.0f);
        ASSERT_EQ(arm.m_angle, flipperMaximumAngle);
        ASSERT_EQ(arm.m_angularSpeed, 0.0f);
    }
    const Vector3_float bladeAxis = rig.flipper.node.getWorldMatrix().getAxisX();
    EXPECT_NEAR(bladeAxis.x, std::cos(flipperMaximumAngle), 1e-5f);
    EXPECT_NEAR(bladeAxis.y, 0.0f, 1e-5f);
    EXPECT_NEAR(bladeAxis.z, -std::sin(flipperMaximumAngle), 1e-5f);
    const Point3_float pivot = rig.flipper.node.getWorldMatrix().getTranslation();
    EXPECT_EQ(pivot, Point3_float(-0.04f, 0.0f, 0.1f));
}

TEST(PhysicsFlipper, OneSubStepPressCompletesTheStrokeAndFallsBack)
{
    FlipperRig rig;
    Arm &arm = rig.arm();
    arm.setPower(1.0f);
    arm.process(flipperStep);
    arm.setPower(0.0f);
    EXPECT_TRUE(arm.m_upStroke);

    // Up without the coil, to the maximum exactly; the stroke ends there.
    int steps = 1;
    float previous = arm.m_angle;
    while (arm.m_angle < flipperMaximumAngle && steps < 1000) {
        arm.process(flipperStep);
        ++steps;
        ASSERT_GT(arm.m_angle, previous);
        previous = arm.m_angle;
    }
    EXPECT_EQ(arm.m_angle, flipperMaximumAngle);
    EXPECT_EQ(arm.m_angularSpeed, 0.0f);
    EXPECT_FALSE(arm.m_upStroke);

    // Then down under the down acceleration, faster than the maximum
    // velocity (which limits the way up only), and it stays at rest.
    arm.m_maximumVelocity = 5.0f;
    arm.process(flipperStep);
    EXPECT_LT(arm.m_angle, flipperMaximumAngle);
    EXPECT_FLOAT_EQ(arm.m_angularSpeed, -300.0f * flipperStep);
    float fastestDown = 0.0f;
    while (arm.m_angle > 0.0f && steps < 3000) {
        fastestDown = std::min(fastestDown, arm.m_angularSpeed);
        arm.process(flipperStep);
        ++steps;
        ASSERT_LT(arm.m_angle, previous);
        previous = arm.m_angle;
    }
    EXPECT_LT(fastestDown, -5.0f);
    for (int k = 0; k < 10; ++k)
        arm.process(flipperStep);
    EXPECT_EQ(arm.m_angle, 0.0f);
    EXPECT_EQ(arm.m_angularSpeed, 0.0f);
    EXPECT_EQ(arm.m_angularVelocity, Vector3_float(0.0f, 0.0f, 0.0f));
}

TEST(PhysicsFlipper, AtRestTheCoilFactorIsDrawnEverySubStep)
{
    // With no up acceleration the pressed coil cannot lift the flipper; each
    // sub-step at rest draws a new factor from the flipper's own generator.
    FlipperRig rig;
    Arm &arm = rig.arm();
    arm.m_upAcceleration = 0.0f;
    arm.m_upAccelerationRandomness = 0.25f;
    arm.m_randomState = 12345u;
    const Qv::u32 sceneState = rig.scene.m_random.m_state;
    arm.setPower(1.0f);
    Qv::u32 state = 12345u;
    for (int k = 0; k < 5; ++k) {
        arm.process(flipperStep);
        state = state * 1664525u + 1013904223u;
        EXPECT_EQ(arm.m_angle, 0.0f);
        EXPECT_EQ(arm.m_randomState, state);
        EXPECT_EQ(arm.m_accelerationFactor, 1.0f + 0.25f * Qv::unitFloatFromRandomState(state));
    }
    EXPECT_EQ(rig.scene.m_random.m_state, sceneState);

    // The coil's acceleration is linear in the angle; a negative delta makes
    // it weaker towards the top.
    arm.m_upAcceleration = 2000.0f;
    arm.m_upAccelerationDelta = -2000.0f;
    arm.m_downAcceleration = 600.0f;
    arm.m_accelerationFactor = 1.0f;
    arm.m_angle = 0.45f;
    arm.m_angularSpeed = 0.0f;
    arm.process(flipperStep);
    float expected = 0.0f - 600.0f * flipperStep;
    expected += 1.0f * (2000.0f + 0.45f / flipperMaximumAngle * -2000.0f) * flipperStep;
    EXPECT_EQ(arm.m_angularSpeed, expected);
    EXPECT_EQ(arm.m_angle, 0.45f + expected * flipperStep);
}

TEST(PhysicsFlipper, LaunchesARestingBallUpThePlayfield)
{
    FlipperRig rig;
    Arm &arm = rig.arm();
    Ball ball;
    // Resting against the uphill face of the blade.
    PhysicsTest::setUpBall(ball, rig.world(0.06f, bladeHalfThickness + 0.0135f, 0.0135f));
    rig.scene.add(ball);
    for (int frame = 0; frame < 30; ++frame)
        rig.scene.stepFrame(1.0f / 60.0f);
    const Point3_float rest = rig.local(ball.m_position);
    const float restZ = ball.m_position.z;
    EXPECT_NEAR(rest.y, bladeHalfThickness + 0.0135f, 0.001f);
    EXPECT_NEAR(ball.m_position.y, 0.0135f, 0.001f);
    EXPECT_LT(ball.m_velocity.length(), 0.05f);
    EXPECT_EQ(arm.m_angle, 0.0f);

    arm.setPower(1.0f);
    float fastestUp = 0.0f;
    int framesWithContacts = 0;
    for (int frame = 0; frame < 15; ++frame) {
        rig.scene.stepFrame(1.0f / 60.0f);
        fastestUp = std::min(fastestUp, ball.m_velocity.z);
        if (arm.m_contacts.getCount() > 0)
            ++framesWithContacts;
    }
    EXPECT_LT(fastestUp, -1.0f);
    EXPECT_LT(ball.m_position.z, restZ - 0.1f);
    EXPECT_GE(framesWithContacts, 1);
}

TEST(PhysicsFlipper, NoBallPassesThroughTheFlipper)
{
    // Balls at several speeds thrown across the blade while it rests, swings
    // up, is held up, swings down onto them, or is knocked from below. Every
    // sub-step the ball's centre stays outside the blade on its own side.
    enum class Mode { rest, stroke, held, falling };
    struct Case {
        Mode mode;
        // The face the ball comes at: +1 the uphill face, -1 the downhill face.
        float side;
    };
    const Case cases[] = {{Mode::rest, 1.0f},  {Mode::stroke, 1.0f}, {Mode::held, 1.0f},
                          {Mode::falling, -1.0f}, {Mode::rest, -1.0f}};
    const float speeds[] = {0.5f, 1.0f, 2.0f, 4.0f};
    const float r = 0.0135f;
    for (const Case &c : cases)
        for (float speed : speeds) {
            SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " side " << c.side << " speed "
                                            << speed);
            FlipperRig rig;
            Arm &arm = rig.arm();
            if (c.mode == Mode::held || c.mode == Mode::falling) {
                arm.setPower(1.0f);
                for (int frame = 0; frame < 20; ++frame)
                    rig.scene.stepFrame(1.0f / 60.0f);
                ASSERT_EQ(arm.m_angle, flipperMaximumAngle);
            }
            Ball ball;
            PhysicsTest::setUpBall(ball, rig.world(0.045f, c.side * 0.06f, r),
                                   rig.worldVector(0.0f, -c.side * speed, 0.0f));
            rig.scene.add(ball);
            if (c.mode == Mode::stroke)
                arm.setPower(1.0f);
            if (c.mode == Mode::falling)
                arm.setPower(0.0f);

            float deepest = 1.0f;
            bool touched = false;
            for (int step = 0; step < 250; ++step) {
                rig.scene.stepFrame(flipperStep);
                touched = touched || arm.m_contacts.getCount() > 0;
                const Point3_float l = rig.local(ball.m_position);
                if (l.x < 0.0f || l.x > bladeLength)
                    continue;
                const float clearance = c.side * l.y - bladeHalfThickness;
                deepest = std::min(deepest, clearance);
                ASSERT_GT(c.side * l.y, 0.0f) << "through at step " << step;
            }
            EXPECT_TRUE(touched);
            // At the end of every sub-step the ball is out of the surface,
            // give or take a hair.
            EXPECT_GT(deepest, r - 0.0005f);
        }
}

// A contact on the uphill face of the blade, the ball given in the blade's
// frame; the flipper turned to 0.3 and swinging up at 5 rad/s.
struct ContactRig : FlipperRig
{
    ContactRig() : FlipperRig(obliqueFlipperFrame())
    {
        Arm &a = arm();
        a.m_angle = a.m_startAngle = 0.3f;
        a.m_angularSpeed = 5.0f;
        a.m_angularVelocity = a.m_axis * 5.0f;
        a.m_power = true;
        a.m_upStroke = true;
        a.setRotationFromAngle();
        Physics::MaterialProperties &m = scene.m_materials[2];
        m.restitution = 0.5f;
        m.staticFriction = 10.0f;
        m.kineticFriction = 0.3f;
    }

    // The ball just touching the uphill face at (x, z) of the blade, moving
    // with the given local velocity and spin.
    Physics::Contact touch(Ball &ball, float x, float z, Vector3_float localVelocity, Vector3_float spin, float side = 1.0f)
    {
        PhysicsTest::setUpBall(ball, world(x, side * (bladeHalfThickness + 0.0135f), z),
                               worldVector(localVelocity.x, localVelocity.y, localVelocity.z));
        ball.m_angularVelocity = spin;
        scene.add(ball);
        return ElementTest::makeContact(scene, ball, arm(), world(x, side * bladeHalfThickness, z));
    }

    // The relative velocity at the contact point, with the lever arms of the
    // moment of contact.
    Vector3_float relativeVelocity(const Ball &ball, const Vector3_float &ra, const Vector3_float &rb)
    {
        return (ball.m_velocity + ball.m_angularVelocity.cross(ra)) - arm().m_angularVelocity.cross(rb);
    }
};

TEST(PhysicsFlipper, StickingContactsMatchTheSurfaces)
{
    struct Case {
        const char *name;
        float restitutionSwitch;
        float inverseMoment;
    };
    const Case cases[] = {
        {"blunt", 0.0f, 5000.0f},
        {"snapping", 1.0f, 5000.0f},
        {"no turning answer", 1.0f, 0.0f},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ContactRig rig;
        Arm &arm = rig.arm();
        arm.m_inverseMomentOfInertia = k.inverseMoment;
        arm.setInertiaTensorInverse();
        arm.m_inverseMomentOfInertiaRandomness = 0.5f;
        Ball ball;
        Physics::Contact c = rig.touch(ball, 0.05f, 0.0135f, {0.3f, -1.0f, 0.0f}, {2.0f, -1.0f, 3.0f});
        const Vector3_float ra = c.point - ball.m_position;
        const Vector3_float rb = c.point - arm.m_matrix.getTranslation();
        const Vector3_float n = c.normal;
        const float before = c.approachSpeed;
        ASSERT_GT(before, 0.0f);
        const Qv::u32 state = rig.scene.m_random.m_state;

        Arm::resolveContact(arm, rig.scene, c, flipperStep, k.restitutionSwitch);

        // One draw of the scene's generator for the inertia factor.
        EXPECT_EQ(rig.scene.m_random.m_state, state * 1664525u + 1013904223u);
        const Vector3_float after = rig.relativeVelocity(ball, ra, rb);
        const float e = 0.5f * k.restitutionSwitch;
        EXPECT_NEAR(after.dot(n), -e * before, 1e-4f);
        EXPECT_NEAR((after - n * after.dot(n)).length(), 0.0f, 1e-4f);
        // The ball pushed the blade back; without inverse moment it keeps its speed.
        if (k.inverseMoment == 0.0f)
            EXPECT_EQ(arm.m_angularSpeed, 5.0f);
        else
            EXPECT_LT(arm.m_angularSpeed, 5.0f);
        EXPECT_EQ(arm.m_angle, 0.3f + arm.m_angularSpeed * flipperStep);
        EXPECT_EQ(arm.m_angularVelocity, arm.m_axis * arm.m_angularSpeed);
        // The ball moved again from the start of the sub-step.
        EXPECT_EQ(ball.m_position, ball.m_previousPosition +
                                       (ball.m_velocity + rig.scene.m_gravity * k.restitutionSwitch * flipperStep) *
                                           flipperStep);
    }
}

TEST(PhysicsFlipper, SlidingWithoutTangentialSpeedPushesAlongTheNormal)
{
    // With no static friction the sticking impulse leaves the cone; with no
    // tangential relative speed the slide has no direction but the normal.
    ContactRig rig;
    Arm &arm = rig.arm();
    arm.m_angularSpeed = 0.0f;
    arm.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    rig.scene.m_materials[2].staticFriction = 0.0f;
    // The contact is built with an exact normal, so that the tangential
    // relative speed is exactly zero.
    Ball ball;
    PhysicsTest::setUpBall(ball, rig.world(0.05f, bladeHalfThickness + 0.0135f, 0.0135f), {0.0f, 0.0f, 1.5f});
    rig.scene.add(ball);
    Physics::Contact c;
    c.ball = &ball;
    c.body = &arm;
    c.point = ball.m_position + Vector3_float(0.0f, 0.0f, 0.0135f);
    c.normal = Vector3_float(0.0f, 0.0f, 1.0f);
    c.relativeVelocity = ball.m_velocity;
    c.approachSpeed = 1.5f;
    c.material = &rig.scene.m_materials[2];
    const Vector3_float n = c.normal;
    const Vector3_float ra = c.point - ball.m_position;
    const Vector3_float rb = c.point - arm.m_matrix.getTranslation();
    const Vector3_float v0 = ball.m_velocity;

    Arm::resolveContact(arm, rig.scene, c, flipperStep, 1.0f);

    const Vector3_float change = ball.m_velocity - v0;
    EXPECT_LT(change.dot(n), 0.0f);
    EXPECT_EQ(change.x, 0.0f);
    EXPECT_EQ(change.y, 0.0f);
    EXPECT_EQ(ball.m_angularVelocity, Vector3_float(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(rig.relativeVelocity(ball, ra, rb).dot(n), -0.5f * 1.5f, 1e-4f);
}

TEST(PhysicsFlipper, WallCasesResolveAsAStaticBody)
{
    // Held up, driven below its rest and driven beyond its maximum, the
    // flipper answers as a wall: the ball gets exactly the static answer.
    enum class Case { heldUp, belowRest, beyondMaximum };
    for (Case k : {Case::heldUp, Case::belowRest, Case::beyondMaximum}) {
        SCOPED_TRACE(static_cast<int>(k));
        ContactRig rig;
        Arm &arm = rig.arm();
        float side = 1.0f;
        if (k == Case::heldUp) {
            arm.m_angle = arm.m_startAngle = flipperMaximumAngle;
            arm.m_angularSpeed = 0.0f;
            arm.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
        } else if (k == Case::belowRest) {
            arm.m_angle = arm.m_startAngle = 0.0f;
            arm.m_angularSpeed = 0.0f;
            arm.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
        } else {
            // Just below the top with the coil off, hit hard from below.
            arm.m_angle = arm.m_startAngle = flipperMaximumAngle - 0.001f;
            arm.m_power = false;
            side = -1.0f;
        }
        arm.setRotationFromAngle();
        Ball ball;
        Physics::Contact c = rig.touch(ball, 0.07f, 0.0135f, {0.0f, -side * 4.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, side);
        Ball reference;
        PhysicsTest::setUpBall(reference, ball.m_position);
        ElementTest::copyBallMotion(reference, ball);
        Physics::Contact referenceContact = c;
        referenceContact.ball = &reference;
        const float angleBefore = arm.m_angle;

        Arm::resolveContact(arm, rig.scene, c, flipperStep, 1.0f);
        Physics::resolveStaticContact(arm, rig.scene, referenceContact, flipperStep, 1.0f);

        EXPECT_EQ(ball.m_velocity, reference.m_velocity);
        EXPECT_EQ(ball.m_angularVelocity, reference.m_angularVelocity);
        EXPECT_EQ(ball.m_position, reference.m_position);
        EXPECT_EQ(arm.m_angularSpeed, 0.0f);
        EXPECT_EQ(arm.m_angularVelocity, Vector3_float(0.0f, 0.0f, 0.0f));
        switch (k) {
        case Case::heldUp:
            EXPECT_EQ(arm.m_angle, angleBefore);
            EXPECT_TRUE(arm.m_upStroke);
            break;
        case Case::belowRest:
            EXPECT_EQ(arm.m_angle, 0.0f);
            break;
        case Case::beyondMaximum:
            EXPECT_EQ(arm.m_angle, flipperMaximumAngle);
            EXPECT_FALSE(arm.m_upStroke);
            break;
        }
    }
}

TEST(PhysicsFlipper, AtTheTopWithoutTheUpStrokeTheFlipperAnswersItself)
{
    // Released at the top (the up stroke ended there): not held, so a ball
    // landing on the uphill face pushes the blade down instead of meeting a
    // wall.
    ContactRig rig;
    Arm &arm = rig.arm();
    arm.m_angle = arm.m_startAngle = flipperMaximumAngle;
    arm.m_angularSpeed = 0.0f;
    arm.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    arm.m_power = false;
    arm.m_upStroke = false;
    arm.setRotationFromAngle();
    Ball ball;
    Physics::Contact c = rig.touch(ball, 0.07f, 0.0135f, {0.0f, -4.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    Ball reference;
    PhysicsTest::setUpBall(reference, ball.m_position);
    ElementTest::copyBallMotion(reference, ball);
    Physics::Contact referenceContact = c;
    referenceContact.ball = &reference;

    Arm::resolveContact(arm, rig.scene, c, flipperStep, 1.0f);
    Physics::resolveStaticContact(arm, rig.scene, referenceContact, flipperStep, 1.0f);

    EXPECT_LT(arm.m_angularSpeed, 0.0f);
    EXPECT_LT(arm.m_angle, flipperMaximumAngle);
    EXPECT_EQ(arm.m_angularVelocity, arm.m_axis * arm.m_angularSpeed);
    // The blade gives way: the ball comes back slower than from a wall.
    EXPECT_LT(ball.m_velocity.length(), reference.m_velocity.length() - 0.01f);
}

TEST(PhysicsFlipper, ResetRestartAndStateRecord)
{
    FlipperRig rig;
    Arm &arm = rig.arm();
    arm.m_upAccelerationRandomness = 0.5f;
    arm.m_randomState = 99u;
    arm.setPower(1.0f);
    for (int k = 0; k < 10; ++k)
        arm.process(flipperStep);
    ASSERT_GT(arm.m_angle, 0.0f);

    // The record: speed, angle, four flag bytes, acceleration factor.
    arm.m_reserved[1] = true;
    ElementTest::ByteOutputStream out;
    arm.saveElementState(out);
    ASSERT_EQ(out.bytes.size(), 16u);
    EXPECT_EQ(out.bytes[8], 1);
    EXPECT_EQ(out.bytes[9], 0);
    EXPECT_EQ(out.bytes[10], 1);
    EXPECT_EQ(out.bytes[11], 1);
    float speed;
    std::memcpy(&speed, out.bytes.data(), 4);
    EXPECT_EQ(speed, arm.m_angularSpeed);

    // Flag bytes read as true when not 0, and the reserved flags stay until
    // the next frame's reset.
    out.bytes[9] = 7;
    Arm copy;
    Qv::MemoryInputStream in(out.bytes.data(), static_cast<Qv::s32>(out.bytes.size()));
    copy.loadElementState(in);
    EXPECT_EQ(copy.m_angularSpeed, arm.m_angularSpeed);
    EXPECT_EQ(copy.m_angle, arm.m_angle);
    EXPECT_TRUE(copy.m_power);
    EXPECT_TRUE(copy.m_reserved[0]);
    EXPECT_TRUE(copy.m_reserved[1]);
    EXPECT_TRUE(copy.m_upStroke);
    EXPECT_EQ(copy.m_accelerationFactor, arm.m_accelerationFactor);

    // The frame's reset puts the node back to its rest place.
    rig.flipper.node.m_matrix.setTranslation(Point3_float(1.0f, 2.0f, 3.0f));
    rig.flipper.node.transformChanged();
    arm.reset();
    EXPECT_FALSE(arm.m_reserved[1]);
    EXPECT_EQ(rig.flipper.node.getWorldMatrix().getTranslation(), Point3_float(-0.04f, 0.0f, 0.1f));

    // A restart leaves the flipper at rest with the coil off, keeping its
    // generator and factor.
    const float factor = arm.m_accelerationFactor;
    const Qv::u32 state = arm.m_randomState;
    arm.restart();
    EXPECT_EQ(arm.m_angle, 0.0f);
    EXPECT_EQ(arm.m_angularSpeed, 0.0f);
    EXPECT_FALSE(arm.m_power);
    EXPECT_FALSE(arm.m_upStroke);
    EXPECT_EQ(arm.m_accelerationFactor, factor);
    EXPECT_EQ(arm.m_randomState, state);
    EXPECT_NEAR(arm.m_matrix.getAxis(0).x, 1.0f, 1e-6f);
    EXPECT_NEAR(arm.m_matrix.getAxis(1).z, -1.0f, 1e-6f);
    EXPECT_TRUE(arm.m_changeFlags & Physics::RigidBodyBase::matrixChanged);
}

TEST(PhysicsFlipper, TurnAngleSeenInARestFrame)
{
    // rt gives back the turn about the own x axis of a rest frame.
    Qv::Matrix3x4c_float rest = Qv::Matrix3x4c_float::identity;
    Qv::Quaternion_float q;
    q.setRotation(Vector3_float(0.6f, 0.0f, 0.8f), 1.1f);
    rest.set3x3(q);
    rest.setTranslation(Point3_float(0.3f, -0.2f, 1.0f));
    Qv::Matrix3x4c_float inverse;
    rest.getOrthogonalInverse(inverse);
    for (float theta : {0.0f, 0.5f, -2.0f, 3.0f}) {
        Qv::Matrix3x4c_float turned = rest;
        turned.rotateX(theta);
        EXPECT_NEAR(rt(inverse, turned), theta, 1e-5f) << theta;
    }
}

} // namespace
