// The animated spring body, with an animation player double.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/spring.h"
#include "base/memoryinputstream.h"
#include "elementtest.h"
#include "physicstest.h"
#include "springtest.h"

namespace {

using ElementTest::Placed;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

// A plunger tip 2 cm across at z = 0.2 whose x axis (the direction of its
// speed) points up the playfield (-z); its animation pulls it back 3 cm
// (+z) over 2 s.
struct PlungerRig
{
    PlungerRig()
        : floor(PhysicsTest::makeMesh(PhysicsTest::floorTriangles(0.3f, 4), 0.1f)),
          plunger(ElementTest::makeBodyMesh(ElementTest::boxTriangles({-0.01f, 0.0f, -0.01f}, {0.01f, 0.02f, 0.01f})),
                  ElementTest::frame({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.2f}))
    {
        PhysicsTest::setUpScene(scene);
        scene.add(floor.body);
        // The spring element's set-up order.
        AnimatedSpring &s = plunger.body;
        scene.add(s);
        s.m_springNode = &plunger.node;
        animation.node = &plunger.node;
        animation.start = Point3_float(0.0f, 0.0f, 0.2f);
        animation.stroke = Vector3_float(0.0f, 0.0f, 0.03f);
        s.setAnimationPlayer(animation);
        s.m_strength = 1.0f;
        s.m_acceleration = 4.0f;
        s.initialize();
        scene.postInitialize();
    }

    AnimatedSpring &spring() { return plunger.body; }

    Scene scene;
    PhysicsTest::StaticMesh floor;
    Placed<AnimatedSpring> plunger;
    SpringTest::StrokeAnimation animation;
};

TEST(PhysicsAnimatedSpring, RaisedTargetIsTakenAtOnceAndPosesTheBody)
{
    PlungerRig rig;
    AnimatedSpring &s = rig.spring();
    EXPECT_EQ(s.m_channel, 0);
    s.m_speed = 3.0f;
    s.m_linearVelocity = Vector3_float(1.0f, 0.0f, 0.0f);
    s.setTargetPosition(0.5f);
    EXPECT_EQ(s.m_position, 0.5f);
    EXPECT_EQ(s.m_speed, 0.0f);
    EXPECT_EQ(s.m_travelSpeed, 0.0f);
    EXPECT_EQ(s.m_linearVelocity.lengthSquared(), 0.0f);

    // A target equal to the position keeps the spring still.
    s.process(0.0012f);
    EXPECT_EQ(s.m_position, 0.5f);
    EXPECT_EQ(s.m_speed, 0.0f);
    EXPECT_FLOAT_EQ(s.m_matrix.getTranslation().z, 0.2f + 0.015f);
    EXPECT_EQ(rig.animation.channelApplications, 1);
}

TEST(PhysicsAnimatedSpring, LoweredTargetIsReachedWithConstantAcceleration)
{
    PlungerRig rig;
    AnimatedSpring &s = rig.spring();
    s.setTargetPosition(1.0f);
    s.setTargetPosition(0.0f);
    const float h = 0.0012f;
    int steps = 0;
    while (s.m_position > 0.0f && steps < 10000) {
        s.process(h);
        ++steps;
    }
    // 1 = a t^2 / 2 with a = 4: t = 0.7071 s; the speed grew by
    // strength x sqrt(a) = 2 per second of travel.
    EXPECT_NEAR(steps * h, std::sqrt(0.5f), 2.0f * h);
    EXPECT_NEAR(s.m_speed, 2.0f * std::sqrt(0.5f), 0.01f);
    EXPECT_FLOAT_EQ(s.m_linearVelocity.z, -s.m_speed);
    // With an acceleration above 1 the last step may carry the spring a hair
    // past the target; the next one sets it there and stops it.
    EXPECT_GT(s.m_position, -0.01f);
    s.process(h);
    EXPECT_EQ(s.m_position, 0.0f);
    EXPECT_FLOAT_EQ(s.m_matrix.getTranslation().z, 0.2f);
    EXPECT_EQ(s.m_speed, 0.0f);
    EXPECT_EQ(s.m_linearVelocity.lengthSquared(), 0.0f);
}

TEST(PhysicsAnimatedSpring, ReleasedSpringLaunchesTheBallItTouches)
{
    PlungerRig rig;
    AnimatedSpring &s = rig.spring();
    s.setTargetPosition(1.0f);
    rig.scene.stepFrame(1.0f / 60.0f);
    // The ball rests against the pulled-back tip (gravity leans it on it).
    Physics::Ball ball;
    PhysicsTest::setUpBall(ball, {0.0f, 0.0135f, 0.23f - 0.01f - 0.0136f});
    rig.scene.add(ball);
    for (int k = 0; k < 30; ++k)
        rig.scene.stepFrame(1.0f / 60.0f);
    EXPECT_NEAR(ball.m_position.z, 0.23f - 0.01f - 0.0135f, 0.002f);

    s.setTargetPosition(0.0f);
    float fastest = 0.0f;
    for (int k = 0; k < 50; ++k) {
        rig.scene.stepFrame(1.0f / 60.0f);
        fastest = std::min(fastest, ball.m_velocity.z);
    }
    EXPECT_LT(fastest, -1.2f);
    EXPECT_LT(ball.m_position.z, 0.1f);
}

TEST(PhysicsAnimatedSpring, LoadedStateShowsAtOnce)
{
    PlungerRig rig;
    AnimatedSpring &s = rig.spring();
    s.setTargetPosition(0.75f);
    s.setTargetPosition(0.25f);
    s.m_speed = 0.5f;
    ElementTest::ByteOutputStream out;
    s.saveState(rig.scene, out);
    ASSERT_EQ(out.bytes.size(), 24u);

    s.initialize();
    s.m_strength = 9.0f;
    Qv::MemoryInputStream in(out.bytes.data(), 24);
    s.loadState(rig.scene, in);
    EXPECT_EQ(s.m_strength, 1.0f);
    EXPECT_EQ(s.m_acceleration, 4.0f);
    EXPECT_EQ(s.m_targetPosition, 0.25f);
    EXPECT_EQ(s.m_position, 0.75f);
    EXPECT_EQ(s.m_speed, 0.5f);
    EXPECT_EQ(rig.animation.lastPoseTime, 0.75f * 2.0f);
    EXPECT_FLOAT_EQ(rig.plunger.node.getWorldMatrix().getTranslation().z, 0.2f + 0.0225f);
}

TEST(PhysicsAnimatedSpring, WithoutAChannelTheBodyStillFollowsItsNode)
{
    PlungerRig rig;
    rig.animation.node = nullptr;
    AnimatedSpring &s = rig.spring();
    s.postInitialize();
    EXPECT_EQ(s.m_channel, -1);
    rig.plunger.node.m_matrix.setTranslation(Point3_float(0.0f, 0.0f, 0.25f));
    rig.plunger.node.transformChanged();
    s.process(0.0012f);
    EXPECT_EQ(rig.animation.channelApplications, 0);
    EXPECT_FLOAT_EQ(s.m_matrix.getTranslation().z, 0.25f);
}

} // namespace
