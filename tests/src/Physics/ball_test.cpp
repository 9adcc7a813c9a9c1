// The ball: integration, damping, its nodes and its emitter slots.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/ball.h"
#include "Physics/nodes.h"
#include "Physics/scene.h"
#include "physicstest.h"

namespace {

using Physics::Ball;
using Qv::Point3_float;
using Qv::Vector3_float;

// Records what the physics asks of particle emitters.
class RecordingParticleDriver : public Physics::ParticleDriver
{
public:
    void processEmitting(Qv::Fp::Transformable &node, float dt) override
    {
        processed.push_back(&node);
        steps.push_back(dt);
    }
    void processEmittingAt(Qv::Fp::Transformable &node, float dt, const Qv::Matrix_float &) override
    {
        processedAt.push_back(&node);
        steps.push_back(dt);
    }
    int getLiveParticleCount(const Qv::Fp::Transformable &) override { return 0; }
    void reset(Qv::Fp::Transformable &node) override { resets.push_back(&node); }
    void restart(Qv::Fp::Transformable &node) override { restarts.push_back(&node); }

    std::vector<Qv::Fp::Transformable *> processed, processedAt, resets, restarts;
    std::vector<float> steps;
};

TEST(PhysicsBall, UpdateLimitsTheSpeedAndLeavesGravityOutOfTheVelocity)
{
    Ball ball;
    PhysicsTest::setUpBall(ball, {0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 4.0f});
    ball.update(0.001f, Vector3_float(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(ball.m_velocity.length(), 4.0f);
    EXPECT_FLOAT_EQ(ball.m_velocity.y, 2.4f);

    // Exactly at the limit nothing is scaled.
    ball.m_velocity = Vector3_float(0.0f, 0.0f, 4.0f);
    ball.update(0.001f, Vector3_float(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(ball.m_velocity, Vector3_float(0.0f, 0.0f, 4.0f));

    // Gravity shapes the position only, scaled by the gravity factor.
    ball.m_velocity = Vector3_float(0.0f, 0.0f, 0.0f);
    ball.m_gravityFactor = 0.5f;
    const float h = 0.0012f;
    ball.update(h, Vector3_float(0.0f, -10.0f, 0.0f));
    EXPECT_FLOAT_EQ(ball.m_position.y, -10.0f * h * 0.5f * h);
    EXPECT_EQ(ball.m_velocity, Vector3_float(0.0f, 0.0f, 0.0f));
    // It starts from the previous position every time.
    ball.update(h, Vector3_float(0.0f, -10.0f, 0.0f));
    EXPECT_FLOAT_EQ(ball.m_position.y, -10.0f * h * 0.5f * h);
}

TEST(PhysicsBall, RotateTurnsAboutTheAngularVelocity)
{
    // A quarter turn about y in small steps.
    Qv::Quaternion_float q = Qv::Quaternion_float::identityRotation();
    const float pi = 3.14159265f;
    for (int i = 0; i < 1000; ++i)
        q = Physics::rotate(q, Vector3_float(0.0f, pi / 2.0f, 0.0f), 0.001f);
    EXPECT_NEAR(q.lengthSquared(), 1.0f, 1e-6f);
    const Vector3_float x = q.rotate(Vector3_float(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(x.x, 0.0f, 1e-3f);
    EXPECT_NEAR(x.z, -1.0f, 1e-3f);
}

TEST(PhysicsBall, DampingStopsASlowBallExactly)
{
    Physics::Scene scene;
    Ball ball;
    PhysicsTest::setUpBall(ball, {0.0f, 0.0f, 0.0f}, {0.00005f, 0.0f, 0.0f});
    ball.m_linearDamping[0] = 0.1f;
    ball.m_angularDamping[0] = 0.1f;
    ball.m_angularVelocity = Vector3_float(0.0f, 0.00005f, 0.0f);
    scene.add(ball);
    scene.reset(false);
    scene.process4(0.0012f);
    EXPECT_EQ(ball.m_velocity, Vector3_float(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(ball.m_angularVelocity, Vector3_float(0.0f, 0.0f, 0.0f));

    // A faster ball loses a + b v + c v^2 per second.
    ball.m_linearDamping[1] = 0.2f;
    ball.m_linearDamping[2] = 0.3f;
    ball.m_velocity = Vector3_float(2.0f, 0.0f, 0.0f);
    scene.process4(0.01f);
    EXPECT_NEAR(ball.m_velocity.x, 2.0f - (0.1f + 0.4f + 1.2f) * 0.01f, 1e-6f);
    EXPECT_TRUE(ball.m_contactPending);
}

TEST(PhysicsBall, ActualizeWritesTheNodes)
{
    Qv::Fp::Transformable model, shadow, particles;
    Ball ball;
    PhysicsTest::setUpBall(ball, {0.1f, 0.2f, 0.3f});
    ball.m_modelNode = &model;
    ball.m_shadowNode = &shadow;
    ball.m_particleNode = &particles;
    ball.m_shadowHeight = 0.05f;

    // A still ball keeps its model's pose and takes its orientation from it.
    Qv::Quaternion_float turned;
    turned.setRotation(Vector3_float(0.0f, 1.0f, 0.0f), 0.5f);
    turned.setRotationTo(model.m_matrix);
    ball.m_velocity = Vector3_float(0.01f, 0.0f, 0.0f); // speed^2 0.0001
    ball.m_angularVelocity = Vector3_float(0.0f, std::sqrt(0.5f), 0.0f); // spin^2 0.5
    ball.m_orientation = Qv::Quaternion_float::identityRotation();
    model.getWorldMatrix(); // clear the dirty bits
    ball.actualize();
    EXPECT_NEAR(std::fabs(ball.m_orientation.dot(turned)), 1.0f, 1e-6f);
    EXPECT_EQ(model.getWorldMatrix().getTranslation(), Point3_float(0.1f, 0.2f, 0.3f));

    // A moving ball writes its orientation to the model.
    ball.m_velocity = Vector3_float(0.1f, 0.0f, 0.0f);
    ball.m_orientation = Qv::Quaternion_float::identityRotation();
    ball.actualize();
    EXPECT_FLOAT_EQ(model.m_matrix.m[0], 1.0f);
    EXPECT_FLOAT_EQ(model.m_matrix.m[8], 0.0f);

    // The shadow lies flat at its height under the ball; particles at the ball.
    const Qv::Matrix_float &s = shadow.getWorldMatrix();
    EXPECT_EQ(s.getTranslation(), Point3_float(0.1f, 0.05f, 0.3f));
    EXPECT_EQ(s.getAxisY(), Vector3_float(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(s.getAxisZ(), Vector3_float(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(shadow.getVisible());
    EXPECT_EQ(particles.getWorldMatrix().getTranslation(), Point3_float(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(particles.getWorldMatrix().getAxisY(), Vector3_float(0.0f, 0.0f, -1.0f));

    // Below the shadow's height the shadow hides.
    ball.m_position.y = 0.04f;
    ball.actualize();
    EXPECT_FALSE(shadow.getVisible());

    // A ball out of play (its physics off) is not drawn and has no shadow,
    // wherever it lies; back in play it shows again.
    ball.m_position.y = 0.2f;
    ball.actualize();
    EXPECT_TRUE(model.getVisible());
    EXPECT_TRUE(shadow.getVisible());
    ball.m_active = 0;
    ball.actualize();
    EXPECT_FALSE(model.getVisible());
    EXPECT_FALSE(shadow.getVisible());
    ball.m_active = 1;
    ball.actualize();
    EXPECT_TRUE(model.getVisible());
    EXPECT_TRUE(shadow.getVisible());

    // Without shadow and particle nodes those steps are skipped.
    ball.m_shadowNode = nullptr;
    ball.m_particleNode = nullptr;
    ball.actualize();
}

TEST(PhysicsBall, SpeedEmittersStopAtTheFirstEmptySlot)
{
    Physics::Scene scene;
    RecordingParticleDriver driver;
    scene.m_particleDriver = &driver;
    Qv::Fp::Transformable slow, fast, late;
    Ball ball;
    PhysicsTest::setUpBall(ball, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    ball.m_speedEmitters[0] = {&slow, 0.5f};
    ball.m_speedEmitters[1] = {&fast, 2.0f};
    ball.m_speedEmitters[3] = {&late, 0.0f}; // after the empty slot 2
    scene.add(ball);
    scene.reset(false);
    scene.process4(0.001f);
    ASSERT_EQ(driver.processed.size(), 1u);
    EXPECT_EQ(driver.processed[0], &slow);
    EXPECT_FLOAT_EQ(driver.steps[0], 0.001f);

    // A restart resets every slot that holds a node.
    scene.reset(true);
    EXPECT_EQ(driver.resets.size(), 3u);
}

TEST(PhysicsBall, ParticleIndexFindsSlotsByName)
{
    Qv::Fp::Transformable a, b;
    a.setName("sparks");
    b.setName("smoke");
    Ball ball;
    ball.m_speedEmitters[2] = {&a, 0.0f};
    ball.m_speedEmitters[5] = {&b, 0.0f};
    EXPECT_EQ(ball.particleIndex("smoke"), 5);
    EXPECT_EQ(ball.particleIndex("sparks"), 2);
    EXPECT_EQ(ball.particleIndex("fire"), 0);
}

} // namespace
