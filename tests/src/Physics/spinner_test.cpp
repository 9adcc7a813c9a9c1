// The spinner body: turn counting, stops, springs, friction, the lock, its
// contact and a ball passing through it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Physics/contact.h"
#include "Physics/spinner.h"
#include "base/memoryinputstream.h"
#include "elementtest.h"

namespace {

using ElementTest::Placed;
using Physics::Ball;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

constexpr float spinnerStep = 0.0012f;
constexpr float twoPi = 6.2831855f;

// A spinner whose axis runs across the playfield (world x) 3 cm above the
// floor; its flap hangs from the axis down to 5 mm above the floor, 4 cm wide.
struct SpinnerRig
{
    SpinnerRig()
        : floor(PhysicsTest::makeMesh(PhysicsTest::floorTriangles(0.3f, 4), 0.1f)),
          spinner(ElementTest::makeBodyMesh(flapTriangles()),
                  ElementTest::frame({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.03f, 0.0f}))
    {
        PhysicsTest::setUpScene(scene);
        scene.add(floor.body);
        // The spinner element's set-up order.
        Spinner &s = spinner.body;
        scene.add(s);
        s.m_mass = 0.0f;
        s.m_inverseMomentOfInertia = 1000.0f;
        s.m_centreOfMass = 0.0f;
        s.m_registrationSpeed = 0.5f;
        s.initialize();
    }

    static std::vector<MeshTool::Triangle> flapTriangles()
    {
        std::vector<MeshTool::Triangle> out;
        MeshTool::addQuad(out, {-0.02f, -0.025f, 0.0f}, {0.04f, 0.0f, 0.0f}, {0.0f, 0.025f, 0.0f}, 2);
        return out;
    }

    Spinner &body() { return spinner.body; }
    void spin(float w) { body().m_angularVelocity = body().m_matrix.getAxis(0) * w; }

    Scene scene;
    PhysicsTest::StaticMesh floor;
    Placed<Spinner> spinner;
};

TEST(PhysicsSpinner, TurnCountRisesOncePerWholeTurnEitherWay)
{
    // Gravity's component along the flap's z axis changes sign twice a turn;
    // forwards one change counts, backwards the other.
    struct Case {
        float speed;
        float turns;
        Qv::s32 count;
        float rotation;
    };
    const Case cases[] = {
        {20.0f, 1.25f, 1, 0.25f},
        {20.0f, 3.25f, 3, 0.25f},
        {-20.0f, 1.25f, 1, 0.75f},
        {-20.0f, 3.25f, 3, 0.75f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " rad/s, " << c.turns << " turns");
        SpinnerRig rig;
        Spinner &s = rig.body();
        rig.spin(c.speed);
        // Rotating the quaternion turns a hair less than w h per step.
        const float perStep = 2.0f * std::atan(std::fabs(c.speed) * spinnerStep / 2.0f);
        const int steps = static_cast<int>(std::lround(c.turns * twoPi / perStep));
        Qv::s32 previous = 0;
        for (int k = 0; k < steps; ++k) {
            s.process(spinnerStep);
            ASSERT_GE(s.m_turnCount, previous);
            ASSERT_LE(s.m_turnCount, previous + 1);
            previous = s.m_turnCount;
        }
        EXPECT_EQ(s.m_turnCount, c.count);
        EXPECT_NEAR(s.rotation(), c.rotation, 0.002f);
        EXPECT_NEAR(s.signedSpeed(), c.speed, 1e-3f);
        // The spin axis does not drift.
        EXPECT_EQ(s.m_matrix.getAxis(0), Vector3_float(1.0f, 0.0f, 0.0f));
    }
}

TEST(PhysicsSpinner, StopsBounceItBack)
{
    struct Case {
        const char *name;
        Qv::u32 flags;
        float speed;
        float angleAfter;
        float speedAfter;
    };
    const Case cases[] = {
        // Crossed downwards at -10 rad/s: placed just above the stop, turning
        // back at half the speed.
        {"lower stop", Spinner::lowerStopFlag(0), -10.0f, 0.0001f, 5.0f},
        {"upper stop", Spinner::upperStopFlag(0), 10.0f, -0.0001f, -5.0f},
        // Moving away from a stop is free.
        {"leaving the lower stop", Spinner::lowerStopFlag(0), 10.0f, 0.012f, 10.0f},
        // A stop crossed by more than a quarter turn in one step goes unseen.
        {"too fast to see", Spinner::lowerStopFlag(0), -2000.0f, -2.0f * std::atan(1.2f), -2000.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SpinnerRig rig;
        Spinner &s = rig.body();
        s.m_limits[0] = {0.0f, 0.5f};
        s.m_flags = c.flags;
        rig.spin(c.speed);
        s.process(spinnerStep);
        EXPECT_NEAR(s.angle(), c.angleAfter, std::fabs(c.angleAfter) * 1e-3f + 1e-6f);
        EXPECT_NEAR(s.signedSpeed(), c.speedAfter, std::fabs(c.speedAfter) * 1e-5f);
    }
}

TEST(PhysicsSpinner, SpringsPullAlongTheShorterArcAndFrictionNeverSettles)
{
    SpinnerRig rig;
    Spinner &s = rig.body();
    s.m_springs[0] = {3.0f, 10.0f};
    s.m_flags = Spinner::springFlag(0);
    // From -3.0 the spring at 3.0 lies 0.28 behind, not 6 ahead.
    const float pulled = s.updateVelocity(0.0f, spinnerStep, -3.0f);
    EXPECT_EQ(pulled, 0.0f - (-3.0f - 3.0f + twoPi) * 10.0f * spinnerStep);
    EXPECT_LT(pulled, 0.0f);
    s.m_flags = 0;
    EXPECT_EQ(s.updateVelocity(0.0f, spinnerStep, -3.0f), 0.0f);

    // A constant friction at rest: zero speed counts as negative, so the
    // speed moves between +f0 h and about 0 and never settles at 0.
    s.m_friction[0] = 2.0f;
    float w = 0.0f;
    for (int k = 0; k < 6; ++k) {
        w = s.updateVelocity(w, spinnerStep, 0.0f);
        if (k % 2 == 0)
            EXPECT_FLOAT_EQ(w, 2.0f * spinnerStep);
        else
            EXPECT_NEAR(w, 0.0f, 1e-9f);
    }
    // Linear and quadratic terms act against the turn either way.
    s.m_friction[0] = 0.0f;
    s.m_friction[1] = 1.0f;
    s.m_friction[2] = 0.5f;
    EXPECT_EQ(s.updateVelocity(4.0f, spinnerStep, 0.0f), 4.0f - (1.0f * 4.0f + 0.5f * 16.0f) * spinnerStep);
    EXPECT_EQ(s.updateVelocity(-4.0f, spinnerStep, 0.0f), -4.0f - (1.0f * -4.0f - 0.5f * 16.0f) * spinnerStep);
}

TEST(PhysicsSpinner, GravityOnTheCentreOfMassTurnsItBackToRest)
{
    // A positive centre of mass along the flap's y axis makes the rest pose
    // the stable one: tilted forwards, gravity turns the flap back.
    SpinnerRig rig;
    Spinner &s = rig.body();
    s.m_mass = 0.005f;
    s.m_inverseMomentOfInertia = 1.0e5f;
    s.m_centreOfMass = 0.01f;
    s.m_matrix.rotateX(0.3f);
    rig.spin(0.0f);
    const Vector3_float x = s.m_matrix.getAxis(0);
    const Vector3_float r = s.m_matrix.getAxis(1) * 0.01f;
    const float expected = 0.0f - 1.0e5f * r.cross(PhysicsTest::defaultGravity * 0.005f).dot(x) * spinnerStep;
    s.process(spinnerStep);
    EXPECT_LT(expected, 0.0f);
    EXPECT_FLOAT_EQ(s.signedSpeed(), expected);
}

TEST(PhysicsSpinner, RotationJustBelowTheRestPose)
{
    SpinnerRig rig;
    Spinner &s = rig.body();
    EXPECT_EQ(s.rotation(), 0.0f);
    for (float angle : {-1e-7f, -1e-3f, -0.5f}) {
        s.m_matrix = s.m_initialMatrix;
        s.m_matrix.rotateX(angle);
        const float r = s.rotation();
        EXPECT_LT(r, 1.0f) << angle;
        EXPECT_NEAR(r, 1.0f + angle / twoPi, 1e-6f) << angle;
    }
}

TEST(PhysicsSpinner, LockedItIsAStaticBody)
{
    SpinnerRig rig;
    Spinner &s = rig.body();
    s.m_flags = Spinner::lockedFlag | Spinner::lowerStopFlag(0);
    rig.spin(3.0f);
    const Qv::Matrix3x4c_float before = s.m_matrix;
    for (int k = 0; k < 5; ++k)
        s.process(spinnerStep);
    EXPECT_EQ(std::memcmp(before.m, s.m_matrix.m, sizeof before.m), 0);
    EXPECT_FLOAT_EQ(s.signedSpeed(), 3.0f);

    Ball ball, reference;
    PhysicsTest::setUpBall(ball, {0.01f, 0.0135f, -0.0135f}, {0.0f, 0.0f, 2.0f});
    PhysicsTest::setUpBall(reference, {0.01f, 0.0135f, -0.0135f}, {0.0f, 0.0f, 2.0f});
    rig.scene.add(ball);
    Physics::Contact c = ElementTest::makeContact(rig.scene, ball, s, {0.01f, 0.0135f, 0.0f});
    Physics::Contact cr = c;
    cr.ball = &reference;
    Spinner::resolveContact(s, rig.scene, c, spinnerStep, 1.0f);
    Physics::resolveStaticContact(s, rig.scene, cr, spinnerStep, 1.0f);
    EXPECT_EQ(ball.m_velocity, reference.m_velocity);
    EXPECT_EQ(ball.m_position, reference.m_position);
    EXPECT_FLOAT_EQ(s.signedSpeed(), 3.0f);

    // A restart clears the lock with the springs and stops, and the turns.
    s.m_turnCount = 4;
    s.m_matrix.rotateX(1.0f);
    s.restart();
    EXPECT_EQ(s.m_flags, 0u);
    EXPECT_EQ(s.m_turnCount, 0);
    EXPECT_EQ(std::memcmp(s.m_initialMatrix.m, s.m_matrix.m, sizeof s.m_matrix.m), 0);
    EXPECT_FLOAT_EQ(s.signedSpeed(), 3.0f);
}

TEST(PhysicsSpinner, ContactIsAFrictionlessImpulseAlongTheNormal)
{
    for (float restitutionSwitch : {1.0f, 0.0f}) {
        SCOPED_TRACE(restitutionSwitch);
        SpinnerRig rig;
        Spinner &s = rig.body();
        rig.scene.m_materials[2].restitution = 0.5f;
        rig.spin(-1.0f);
        s.process(spinnerStep);
        // The ball runs into the flap 1.65 cm below the axis, a little off its middle.
        Ball ball;
        PhysicsTest::setUpBall(ball, {0.01f, 0.0135f, -0.0135f}, {0.3f, 0.0f, 2.0f});
        ball.m_angularVelocity = Vector3_float(20.0f, 0.0f, 0.0f);
        rig.scene.add(ball);
        Physics::Contact c = ElementTest::makeContact(rig.scene, ball, s, {0.01f, 0.0135f, 0.0f});
        const Vector3_float n = c.normal;
        const Vector3_float ra = c.point - ball.m_position;
        const Vector3_float rb = c.point - s.m_matrix.getTranslation();
        const float before = c.approachSpeed;
        const Vector3_float v0 = ball.m_velocity;

        Spinner::resolveContact(s, rig.scene, c, spinnerStep, restitutionSwitch);

        const Vector3_float change = ball.m_velocity - v0;
        EXPECT_NEAR(change.cross(n).length(), 0.0f, 1e-6f);
        const Vector3_float after =
            (ball.m_velocity + ball.m_angularVelocity.cross(ra)) - s.m_angularVelocity.cross(rb);
        EXPECT_NEAR(after.dot(n), -0.5f * restitutionSwitch * before, 1e-4f);
        // Pushed below its axis, the flap turns backwards (about -x), faster.
        EXPECT_LT(s.signedSpeed(), -1.0f);
    }
}

TEST(PhysicsSpinner, ABallRollsThroughAndSetsItTurning)
{
    SpinnerRig rig;
    Spinner &s = rig.body();
    // A flap of 5 g, light against the ball.
    s.m_mass = 0.005f;
    s.m_inverseMomentOfInertia = 1.0e5f;
    s.m_centreOfMass = 0.01f;
    s.m_friction[0] = 0.5f;
    s.m_friction[1] = 0.05f;
    rig.scene.m_materials[2].restitution = 0.3f;
    Ball ball;
    PhysicsTest::setUpBall(ball, {0.0f, 0.0135f, -0.1f}, {0.0f, 0.0f, 2.5f});
    rig.scene.add(ball);
    bool recorded = false;
    float fastest = 0.0f;
    for (int frame = 0; frame < 40; ++frame) {
        rig.scene.stepFrame(1.0f / 60.0f);
        recorded = recorded || s.m_contacts.getCount() > 0;
        fastest = std::max(fastest, std::fabs(s.signedSpeed()));
    }
    EXPECT_TRUE(recorded);
    EXPECT_GT(fastest, 10.0f);
    EXPECT_GT(ball.m_position.z, 0.05f);
    EXPECT_GE(s.m_turnCount, 1);
    // The node shows the spinner's turn.
    const Vector3_float nodeY = rig.spinner.node.getWorldMatrix().getAxisY();
    EXPECT_NEAR(nodeY.dot(s.m_matrix.getAxis(1)), 1.0f, 1e-5f);
}

TEST(PhysicsSpinner, StateRecordAndFrameReset)
{
    SpinnerRig rig;
    Spinner &s = rig.body();
    s.m_turnCount = -3;
    s.m_flags = Spinner::lockedFlag | Spinner::springFlag(2);
    s.m_previousGravityAlongZ = 0.25f;
    ElementTest::ByteOutputStream out;
    s.saveElementState(out);
    const std::vector<std::uint8_t> expected = {0x00, 0x00, 0x80, 0x3e, 0xfd, 0xff, 0xff, 0xff, 0x04, 0x00, 0x00, 0x01};
    EXPECT_EQ(out.bytes, expected);
    Spinner copy;
    Qv::MemoryInputStream in(out.bytes.data(), static_cast<Qv::s32>(out.bytes.size()));
    copy.loadElementState(in);
    EXPECT_EQ(copy.m_previousGravityAlongZ, 0.25f);
    EXPECT_EQ(copy.m_turnCount, -3);
    EXPECT_EQ(copy.m_flags, s.m_flags);

    rig.spinner.node.m_matrix.setTranslation(Point3_float(0.5f, 0.5f, 0.5f));
    rig.spinner.node.transformChanged();
    s.reset();
    EXPECT_EQ(rig.spinner.node.getWorldMatrix().getTranslation(), Point3_float(0.0f, 0.03f, 0.0f));
}

} // namespace
