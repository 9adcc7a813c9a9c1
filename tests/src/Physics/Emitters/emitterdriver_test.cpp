// The physics' particle driver over emitter nodes of a loaded ball model: a
// ball hitting a wall sprays the sparks of its material slot at the contact
// and restarts its side-impact effect; bound emitters are held; nodes that
// are no emitters are left alone.
#include <gtest/gtest.h>

#include "Physics/Emitters/emitterdriver.h"
#include "Physics/ballbinding.h"
#include "scene/model.h"
#include "support/effects/particlemodels.h"
#include "src/Physics/physicstest.h"

namespace {

using particletest::ParticleCurveDescription;
using Physics::Ball;
using Physics::EmitterNodeDriver;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

// A ball model: "ball", and the emitters "sparks" (5000 per second: a few
// in each sub-step of a contact) and "impact".
ModelTool::ModelDescription ballModel()
{
    particletest::ParticleEmitterDescription sparks = particletest::basicEmitter();
    sparks.maximum = 64;
    sparks.curve(0, ParticleCurveDescription::constant(5000.0f));
    sparks.curve(1, ParticleCurveDescription::constant(0.3f));
    sparks.curve(2, ParticleCurveDescription::constant(0.3f));
    sparks.shape = particletest::ParticleShapeDescription::omni(0.0f, 0.5f);
    particletest::ParticleEmitterDescription impact = sparks;
    ModelTool::NodeDescription ball;
    ball.named("ball");
    return particletest::model(
        {ball, ModelTool::particleEmitterNode("sparks", sparks), ModelTool::particleEmitterNode("impact", impact)});
}

TEST(PhysicsEmitterDriver, BallsHittingAWallSprayTheirMaterialsSparks)
{
    effecttest::Loaded model(ballModel());
    Qv::Fp::Transformable &sparks = particletest::element(model, "sparks");
    Qv::Fp::Transformable &impact = particletest::element(model, "impact");
    Qv::Fp::ParticleEmitter &sparkEmitter = particletest::emitter(model, "sparks");
    Qv::Fp::ParticleEmitter &impactEmitter = particletest::emitter(model, "impact");

    EmitterNodeDriver driver;
    Scene scene;
    PhysicsTest::setUpScene(scene, Vector3_float(0.0f, -9.81f, 0.0f));
    scene.m_particleDriver = &driver;
    std::vector<MeshTool::Triangle> wall;
    MeshTool::addQuad(wall, {-0.5f, -0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2);
    PhysicsTest::StaticMesh body(PhysicsTest::makeMesh(wall, 0.05f));
    scene.add(body.body);

    Ball ball;
    PhysicsTest::setUpBall(ball, Point3_float(0.0f, 0.0f, -0.05f), Vector3_float(0.0f, 0.0f, 2.0f));
    scene.add(ball);
    // The binding holds both emitters (speed slots 0 and 1); the ball's
    // owner puts the sparks in the wall material's slot and the impact in
    // the side-impact slot.
    Physics::bindBallModel(ball, model.model(), driver);
    EXPECT_EQ(ball.m_speedEmitters[0].node, &sparks);
    EXPECT_TRUE(sparkEmitter.isEmissionStopped());
    EXPECT_TRUE(impactEmitter.isEmissionStopped());
    ball.m_materialEmitters[2] = {&sparks, 0.5f};
    ball.m_materialEmitters[Physics::sideImpactEmitterSlot] = {&impact, 0.5f};

    for (int f = 0; f < 3 && sparkEmitter.getLiveCount() == 0; ++f)
        scene.stepFrame(1.0f / 60.0f);
    ASSERT_GT(sparkEmitter.getLiveCount(), 0);
    EXPECT_EQ(driver.getLiveParticleCount(sparks), sparkEmitter.getLiveCount());
    // Born at the contact point on the wall, held again after the call.
    for (Qv::s32 i = 0; i < sparkEmitter.getLiveCount(); ++i)
        EXPECT_NEAR(sparkEmitter.particle(i).position.z, 0.0f, 0.02f);
    EXPECT_TRUE(sparkEmitter.isEmissionStopped());
    // The side impact restarted its effect: no particles, emission free for
    // the element's own steps.
    EXPECT_FALSE(impactEmitter.isEmissionStopped());
    EXPECT_EQ(impactEmitter.getLiveCount(), 0);
    particletest::element(model, "impact").process(0.1f);
    EXPECT_GT(impactEmitter.getLiveCount(), 0);

    // The held sparks only age from now on; a reset empties them.
    const Qv::s32 live = sparkEmitter.getLiveCount();
    particletest::element(model, "sparks").process(0.05f);
    EXPECT_LE(sparkEmitter.getLiveCount(), live);
    driver.reset(sparks);
    EXPECT_EQ(sparkEmitter.getLiveCount(), 0);
}

TEST(PhysicsEmitterDriver, NodesThatAreNoEmittersAreLeftAlone)
{
    EmitterNodeDriver driver;
    Qv::Fp::Transformable plain;
    driver.holdEmission(plain);
    driver.processEmitting(plain, 0.1f);
    driver.processEmittingAt(plain, 0.1f, Qv::Matrix_float::identity);
    driver.restart(plain);
    driver.reset(plain);
    EXPECT_EQ(driver.getLiveParticleCount(plain), 0);
    EXPECT_EQ(EmitterNodeDriver::emitterOf(plain), nullptr);
}

} // namespace
