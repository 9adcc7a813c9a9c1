// The sub-step phases around the contacts: gravity with each ball's factor
// (phase 7), ball-ball answers with the pair table and their re-placement,
// and the separation pass (phase 9).
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/scene.h"
#include "physicstest.h"

namespace {

using Physics::Ball;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

constexpr float kStep = 0.0012f;

TEST(PhysicsPhases, GravityEntersWithEachBallsFactor)
{
    for (float factor : {1.0f, 0.25f, 0.0f}) {
        SCOPED_TRACE(factor);
        Scene scene;
        PhysicsTest::setUpScene(scene, Vector3_float(0.0f, -9.81f, 0.0f));
        Ball ball;
        PhysicsTest::setUpBall(ball, {0.0f, 1.0f, 0.0f});
        ball.m_gravityFactor = factor;
        scene.add(ball);
        ASSERT_EQ(scene.stepFrame(kStep), 1);
        EXPECT_FLOAT_EQ(ball.m_velocity.y, (Vector3_float(0.0f, -9.81f, 0.0f) * kStep * factor).y);
        EXPECT_EQ(ball.m_velocity.x, 0.0f);
    }
}

// Two balls closing head-on at 2 m/s along x, away from everything.
struct BallPair
{
    explicit BallPair(Vector3_float gravity = Vector3_float(0.0f, 0.0f, 0.0f))
    {
        PhysicsTest::setUpScene(scene, gravity);
        PhysicsTest::setUpBall(a, {-0.02f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f});
        PhysicsTest::setUpBall(b, {0.02f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f});
        scene.add(a);
        scene.add(b);
    }
    Scene scene;
    Ball a, b;
};

TEST(PhysicsPhases, TheBallPairTableIsIndexedByTheResolvedBallFirst)
{
    // The first ball of the list is the one resolved: its material is the
    // table's column, the other's the row of four.
    BallPair pair;
    pair.a.m_material = 0;
    pair.b.m_material = 1;
    pair.scene.m_ballPairs[0 + 4 * 1].restitution = 0.3f;
    pair.scene.m_ballPairs[1 + 4 * 0].restitution = 0.7f;
    for (int f = 0; f < 100 && pair.a.m_ballContacts.isEmpty(); ++f)
        pair.scene.stepFrame(kStep);
    ASSERT_EQ(pair.a.m_ballContacts.getCount(), 1);
    EXPECT_NEAR(pair.b.m_velocity.x - pair.a.m_velocity.x, 0.3f * 2.0f, 1e-5f);
}

TEST(PhysicsPhases, BallsAnsweringEachOtherMoveOnWithoutGravityOrSpeedLimit)
{
    // Overlapping and closing at 10 m/s under gravity: both come out of the
    // answer at 4.5 m/s (above the 4 m/s limit of integration), placed from
    // the start of the sub-step with exactly their new velocities.
    BallPair pair(Vector3_float(0.0f, -9.81f, 0.0f));
    pair.a.m_position = Point3_float(-0.0134f, 0.5f, 0.0f);
    pair.b.m_position = Point3_float(0.0134f, 0.5f, 0.0f);
    pair.a.m_previousPosition = Point3_float(-0.02f, 0.5f, 0.0f);
    pair.b.m_previousPosition = Point3_float(0.02f, 0.5f, 0.0f);
    pair.a.m_velocity = Vector3_float(5.0f, 0.0f, 0.0f);
    pair.b.m_velocity = Vector3_float(-5.0f, 0.0f, 0.0f);
    pair.scene.reset(false);
    pair.a.m_contactPending = 1;
    ASSERT_TRUE(pair.scene.doIteration(kStep, 1.0f));
    EXPECT_NEAR(pair.a.m_velocity.x, -4.5f, 1e-5f);
    EXPECT_NEAR(pair.b.m_velocity.x, 4.5f, 1e-5f);
    EXPECT_EQ(pair.a.m_position, pair.a.m_previousPosition + pair.a.m_velocity * kStep);
    EXPECT_EQ(pair.b.m_position, pair.b.m_previousPosition + pair.b.m_velocity * kStep);
    EXPECT_EQ(pair.a.m_velocity.y, 0.0f);
}

TEST(PhysicsPhases, SeparationPushesABallOutOfAFloorOntoItsSurface)
{
    PhysicsTest::StaticMesh floor(PhysicsTest::makeMesh(PhysicsTest::floorTriangles(1.0f, 8), 0.1f));
    Scene scene;
    PhysicsTest::setUpScene(scene);
    scene.add(floor.body);
    Ball ball;
    const Vector3_float velocity(0.3f, -0.05f, -0.2f); // moving into the floor
    PhysicsTest::setUpBall(ball, {0.1f, 0.0135f - 0.004f, 0.2f}, velocity);
    scene.add(ball);
    scene.reset(false);
    scene.coarseProcess(1.0f / 60.0f);
    scene.process5(kStep);
    ball.m_contactPending = 1;
    ASSERT_TRUE(scene.doSeparationIteration());
    // Up by the depth, along the surface's normal only; the velocity stays.
    EXPECT_NEAR(ball.m_position.y, 0.0135f, 1e-6f);
    EXPECT_EQ(ball.m_position.x, 0.1f);
    EXPECT_EQ(ball.m_position.z, 0.2f);
    EXPECT_EQ(ball.m_velocity, velocity);
    EXPECT_EQ(ball.m_contactPending, 1);
}

TEST(PhysicsPhases, SeparationPushesOverlappingBallsApartByTheirInverseMasses)
{
    Scene scene;
    PhysicsTest::setUpScene(scene, Vector3_float(0.0f, 0.0f, 0.0f));
    Ball a, b;
    PhysicsTest::setUpBall(a, {0.0f, 0.5f, 0.0f}, {0.1f, 0.0f, 0.0f});
    PhysicsTest::setUpBall(b, {0.025f, 0.5f, 0.0f}); // 2 mm of overlap
    b.m_inverseMass = 1000.0f / 160.0f;
    scene.add(a);
    scene.add(b);
    scene.reset(false);
    a.m_contactPending = 1;
    ASSERT_TRUE(scene.doSeparationIteration());
    // The 80 g ball takes two thirds of the overlap, the 160 g one a third,
    // each away from the other: they just touch.
    EXPECT_NEAR(a.m_position.x, -0.002f * 2.0f / 3.0f, 1e-7f);
    EXPECT_NEAR(b.m_position.x, 0.025f + 0.002f / 3.0f, 1e-7f);
    EXPECT_EQ(a.m_position.y, 0.5f);
    EXPECT_EQ(a.m_velocity, Vector3_float(0.1f, 0.0f, 0.0f));
    EXPECT_EQ(b.m_velocity, Vector3_float(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(a.m_contactPending, 1);
}

} // namespace
