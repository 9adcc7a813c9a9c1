// The scene: registration, the frame's sub-steps and phases, and bodies that
// follow their nodes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "Physics/scene.h"
#include "Physics/sensor.h"
#include "physicstest.h"

namespace {

using Physics::Ball;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

// A processable body that records the steps it is given.
class StepRecordingBody : public Physics::ProcessableRigidBody
{
public:
    void postInitialize() override { ++postInitializeCalls; }
    void reset() override { ++resetCalls; }
    // One entry per sub-step: the vector's size is the step count and its values are the step
    // lengths.
    void process(float h) override { steps.push_back(h); }
    // Replaces the base version, so nothing is written to the node; only the call is counted.
    void actualize() override { ++actualizeCalls; }

    std::vector<float> steps;
    int postInitializeCalls = 0, resetCalls = 0, actualizeCalls = 0;
};

// A responsive body that counts the scene's calls.
class CountingResponsiveBody : public Physics::ResponsiveRigidBody
{
public:
    // Counts deliveries and ignores the value, because the tests ask when gravity is sent and not
    // what it is.
    void setGravity(Vector3_float) override { ++gravityCalls; }
    void reset() override { ++resetCalls; }
    void restart() override { ++restartCalls; }
    void updateVelocitiesAccordingToTransformable(float) override {}
    void setMatrixAccordingToTransformable() override {}
    void process(float) override {}

    // Reset and restart are counted apart, since a plain reset must not reach restart().
    int gravityCalls = 0, resetCalls = 0, restartCalls = 0;
};

// Has no behaviour of its own, so that registration can be tested alone.
class PlainEffector : public Physics::Effector
{
public:
    void reset() override {}
};

// One quad, 1 m on a side. The caller must keep the returned mesh for as long as a body uses it,
// since bodies are handed a plain reference.
std::unique_ptr<Physics::Mesh> smallFloor(std::uint8_t material = 2)
{
    return PhysicsTest::makeMesh(PhysicsTest::floorTriangles(0.5f, 1, material), 0.25f);
}

TEST(PhysicsScene, SubStepCounts)
{
    struct Case {
        float dt;
        int n;
    };
    // The count is dt / 0.0012 rounded up: 0.0013 gives 1.08 and so 2, a sixtieth of a second
    // gives 13.9 and so 14, 0.1 gives 83.3 and so 84. Zero and negative times give no sub-steps.
    const Case cases[] = {{0.0012f, 1}, {0.0013f, 2}, {1.0f / 60.0f, 14}, {0.0005f, 1}, {0.1f, 84}, {0.0f, 0},
                          {-0.01f, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dt);
        EXPECT_EQ(Scene::getSubStepCount(c.dt, 0.0012f), c.n);

        // A frame runs that many sub-steps of dt / n, through every phase.
        Scene scene;
        auto mesh = smallFloor();
        StepRecordingBody body;
        Qv::Fp::Transformable node;
        body.setCollidable(*mesh);
        body.m_transformable = &node;
        scene.add(body);
        EXPECT_EQ(scene.stepFrame(c.dt), c.n);
        ASSERT_EQ(static_cast<int>(body.steps.size()), c.n);
        // The frame is divided evenly rather than into full steps and a rest. With n = 0 the list
        // is empty and the division is never reached.
        for (float h : body.steps)
            EXPECT_FLOAT_EQ(h, c.dt / static_cast<float>(c.n));
        // Once per frame whatever the count, also for the frames without a sub-step.
        EXPECT_EQ(body.resetCalls, 1);
        EXPECT_EQ(body.actualizeCalls, 1);
    }
    // The quotient is far beyond an int, and converting it directly would be undefined, so the
    // count is capped. Only the count is asked for; no such frame is run.
    EXPECT_EQ(Scene::getSubStepCount(1e30f, 0.0012f), INT32_MAX);
}

TEST(PhysicsScene, RegistrationRules)
{
    Scene scene;
    // Bodies whose mesh holds material 0 or 1 are not registered; effectors are.
    auto sensorOnly = PhysicsTest::makeMesh(
        [] {
            // One triangle of material 1 among solid ones is enough to keep the whole body out.
            auto t = PhysicsTest::floorTriangles(0.5f, 1);
            t[1].material = 1;
            return t;
        }(),
        0.25f);
    PhysicsTest::StaticMesh skipped(std::move(sensorOnly));
    scene.add(skipped.body);
    EXPECT_EQ(scene.m_staticBodies.getCount(), 0);
    PlainEffector effector;
    // The same mesh and node as the refused body, so the kind of object is the only difference.
    effector.setCollidable(*skipped.mesh);
    effector.m_transformable = &skipped.node;
    scene.add(effector);
    EXPECT_EQ(scene.m_effectors.getCount(), 1);

    // Registered bodies take the scene's nudge.
    scene.setAdditionalPosition(Vector3_float(0.01f, 0.0f, 0.0f));
    scene.setAdditionalVelocity(Vector3_float(0.0f, 0.0f, 0.5f));
    PhysicsTest::StaticMesh solid(smallFloor());
    scene.add(solid.body);
    // This body was added after the nudge was set, so add() itself must hand the values over.
    EXPECT_EQ(solid.body.m_additionalPosition, Vector3_float(0.01f, 0.0f, 0.0f));
    EXPECT_EQ(solid.body.m_additionalVelocity, Vector3_float(0.0f, 0.0f, 0.5f));
    // The effector was registered before the nudge was set, so the setter must also reach what is
    // already in the scene.
    EXPECT_EQ(effector.m_additionalPosition, Vector3_float(0.01f, 0.0f, 0.0f));

    // Ball bits follow the order of registration; a 33rd ball is refused.
    Ball balls[33];
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(scene.add(balls[i]));
    // Ball i gets bit 1 << i, so a 32-bit mask has room for exactly 32 balls.
    EXPECT_EQ(balls[0].m_maskBit, 1u);
    EXPECT_EQ(balls[31].m_maskBit, 1u << 31);
    EXPECT_FALSE(scene.add(balls[32]));
    EXPECT_EQ(scene.m_balls.getCount(), 32);
    // A refused ball is left without a bit, so it cannot be mistaken for a registered one.
    EXPECT_EQ(balls[32].m_maskBit, 0u);
}

TEST(PhysicsScene, GravityReachesResponsiveBodiesOnlyWhenItChanges)
{
    Scene scene;
    auto mesh = smallFloor();
    CountingResponsiveBody body;
    body.setCollidable(*mesh);
    scene.add(body);
    // Adding a body already sends it the current gravity once, before any setter is called.
    EXPECT_EQ(body.gravityCalls, 1);
    scene.setGravity(PhysicsTest::defaultGravity);
    EXPECT_EQ(body.gravityCalls, 2);
    // The same vector again is no change, so the count stays at 2.
    scene.setGravity(PhysicsTest::defaultGravity);
    EXPECT_EQ(body.gravityCalls, 2);

    scene.reset(false);
    EXPECT_EQ(body.resetCalls, 1);
    EXPECT_EQ(body.restartCalls, 0);
    // A full reset calls reset() as well as restart(); it adds to the plain one and does not
    // replace it.
    scene.reset(true);
    EXPECT_EQ(body.resetCalls, 2);
    EXPECT_EQ(body.restartCalls, 1);
}

TEST(PhysicsScene, IterationLimitsOfZeroSkipTheirPhases)
{
    // A ball sunk into the floor and moving down: with no iterations it
    // goes on sinking; with the host's limits it bounces.
    for (int limit : {0, 3}) {
        SCOPED_TRACE(limit);
        Scene scene;
        PhysicsTest::setUpScene(scene, Vector3_float(0.0f, -9.81f, 0.0f));
        // Replaces the limits of 3 that setUpScene has just set.
        scene.m_snappingIterations = limit;
        scene.m_bluntIterations = limit;
        scene.m_separationIterations = limit;
        PhysicsTest::StaticMesh floor(smallFloor());
        scene.add(floor.body);
        Ball ball;
        // The centre is at 0.01 with a radius of 0.0135, so the ball starts 3.5 mm deep in the
        // floor.
        PhysicsTest::setUpBall(ball, {0.0f, 0.01f, 0.0f}, {0.0f, -1.0f, 0.0f});
        scene.add(ball);
        scene.stepFrame(0.0012f);
        if (limit == 0) {
            // Gravity alone acts: about -1 - 9.81 * 0.0012 = -1.012 after the single sub-step.
            EXPECT_LT(ball.m_velocity.y, -1.0f);
            EXPECT_LT(ball.m_position.y, 0.01f);
        } else {
            // The contact answer turns the speed upward, and the ball ends higher than it began.
            EXPECT_GT(ball.m_velocity.y, 0.0f);
            EXPECT_GT(ball.m_position.y, 0.01f);
        }
    }
}

TEST(PhysicsScene, InactiveBallsAreActualizedButNotSimulated)
{
    Scene scene;
    PhysicsTest::setUpScene(scene);
    Qv::Fp::Transformable model;
    Ball ball;
    PhysicsTest::setUpBall(ball, {0.1f, 0.2f, 0.3f}, {1.0f, 0.0f, 0.0f});
    ball.m_modelNode = &model;
    ball.m_active = 0;
    // Set beforehand to show that the frame clears the flag even for a ball it does not simulate.
    ball.m_contactPending = 1;
    scene.add(ball);
    scene.stepFrame(1.0f / 60.0f);
    EXPECT_EQ(ball.m_position, Point3_float(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(ball.m_velocity, Vector3_float(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(ball.m_contactPending);
    EXPECT_EQ(scene.m_activeBalls.getCount(), 0);
    // The node still gets the ball's place, so an inactive ball is drawn where it was put.
    EXPECT_EQ(model.getWorldMatrix().getTranslation(), Point3_float(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(scene.m_statistics.ballSubSteps, 0u);
}

TEST(PhysicsScene, SensorMasksAfterARestart)
{
    // A ball resting inside a sphere sensor: after a restart (a full reset) it
    // reports as entered in the next frame; after the frame's plain reset it
    // does not.
    for (bool full : {true, false}) {
        SCOPED_TRACE(full);
        Scene scene;
        // Without gravity the resting ball stays inside the sensor through all the frames.
        PhysicsTest::setUpScene(scene, Vector3_float(0.0f, 0.0f, 0.0f));
        Physics::Sphere sphere(0.05f, 1);
        Qv::Fp::Transformable node;
        Physics::Sensor sensor;
        sensor.place(sphere, node);
        scene.add(sensor);
        Ball ball;
        PhysicsTest::setUpBall(ball, {0.01f, 0.0f, 0.0f});
        scene.add(ball);
        scene.stepFrame(1.0f / 60.0f);
        // The mask holds the first ball's bit. The ball counts as entered because it is inside now
        // and was not in the frame before.
        EXPECT_EQ(sensor.entered(), 1u);
        scene.stepFrame(1.0f / 60.0f);
        // Still inside, so no longer new: entered() drops the bit while inside() keeps it.
        EXPECT_EQ(sensor.entered(), 0u);
        EXPECT_EQ(sensor.inside(), 1u);
        if (full)
            scene.restart();
        // A restart forgets who was inside, so the ball is new again. The reset that each frame
        // makes must keep that memory, or a resting ball would enter in every frame.
        scene.stepFrame(1.0f / 60.0f);
        EXPECT_EQ(sensor.entered(), full ? 1u : 0u);
    }
}

// Bodies that follow their nodes move through the sub-steps and end the
// frame at their node.
TEST(PhysicsRigidBody, NodeFollowingVelocities)
{
    Qv::Fp::Transformable node;
    auto mesh = smallFloor();
    Physics::RigidBody body;
    body.setCollidable(*mesh);
    body.m_transformable = &node;
    body.m_matrix.set(node.getWorldMatrix());
    const float dt = 0.02f;

    // A translation only.
    node.setTranslation(Point3_float(0.1f, 0.0f, 0.0f));
    // The velocity is what carries the body to its node within the given time: 0.1 / 0.02 = 5.
    body.updateVelocitiesAccordingToTransformable_(dt);
    EXPECT_FLOAT_EQ(body.m_linearVelocity.x, 5.0f);
    EXPECT_EQ(body.m_angularVelocity, Vector3_float(0.0f, 0.0f, 0.0f));
    // Bit 2 marks linear motion and bit 4 angular motion; the mask 6 looks at both.
    EXPECT_EQ(body.m_changeFlags & 6, 2);
    for (int i = 0; i < 4; ++i)
        body.updateMatrixAccordingToTransformable_(dt / 4.0f);
    // Four quarter steps add up to the node's place only within rounding, so the next call sets
    // the matrix exactly.
    EXPECT_NEAR(body.m_matrix.getTranslation().x, 0.1f, 1e-6f);
    body.setMatrixAccordingToTransformable_();
    EXPECT_EQ(body.m_matrix.getTranslation(), Point3_float(0.1f, 0.0f, 0.0f));

    // Unmoved since: zero velocities, both motion bits cleared.
    body.updateVelocitiesAccordingToTransformable_(dt);
    EXPECT_EQ(body.m_linearVelocity, Vector3_float(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(body.m_changeFlags & 6, 0);

    // Half a turn about y: an angle of pi.
    Qv::Matrix_float turned = Qv::Matrix_float::identity;
    turned.rotate_float(Vector3_float(0.0f, 1.0f, 0.0f), 3.14159265f);
    // The same place as before, so that only the turn is left to follow.
    turned.setTranslation(Point3_float(0.1f, 0.0f, 0.0f));
    node.setMatrix(turned);
    body.updateVelocitiesAccordingToTransformable_(1.0f);
    EXPECT_NEAR(body.m_angularVelocity.length(), 3.14159265f, 1e-3f);
    // The sign is left open, because half a turn reaches the same pose in either direction.
    EXPECT_NEAR(std::fabs(body.m_angularVelocity.y), 3.14159265f, 1e-3f);
    EXPECT_EQ(body.m_changeFlags & 6, 4);
    EXPECT_EQ(body.m_linearVelocity, Vector3_float(0.0f, 0.0f, 0.0f));

    // Not following: nothing changes.
    body.m_followsTransformable = 0;
    body.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    body.updateVelocitiesAccordingToTransformable_(1.0f);
    EXPECT_EQ(body.m_angularVelocity, Vector3_float(0.0f, 0.0f, 0.0f));
}

TEST(PhysicsRigidBody, SmallAndLargeTurnFormsAgreeAtTheirBorder)
{
    // Turns whose relative quaternion has w just below and just above 0.99.
    const float border = 2.0f * std::acos(0.99f);
    float speeds[2];
    int k = 0;
    // The larger angle gives the smaller w, so the first turn lies below 0.99 and the second above
    // it.
    for (float angle : {border * 1.001f, border * 0.999f}) {
        Qv::Fp::Transformable node;
        auto mesh = smallFloor();
        Physics::RigidBody body;
        body.setCollidable(*mesh);
        body.m_transformable = &node;
        body.m_matrix.set(node.getWorldMatrix());
        Qv::Matrix_float turned = Qv::Matrix_float::identity;
        turned.rotate_float(Vector3_float(1.0f, 0.0f, 0.0f), angle);
        node.setMatrix(turned);
        body.updateVelocitiesAccordingToTransformable_(1.0f);
        // Over a time of 1 the speed should equal the angle, so the ideal ratio is 1 on both
        // sides.
        speeds[k++] = body.m_angularVelocity.length() / angle;
    }
    EXPECT_NEAR(speeds[0], 1.0f, 1e-4f);
    // The form for small turns is allowed a coarser error, but still small enough that the speed
    // has no visible jump at the border.
    EXPECT_NEAR(speeds[1], 1.0f, 0.002f);
}

TEST(PhysicsRigidBody, ActualizeWritesAChangedMatrixToTheNode)
{
    Qv::Fp::Transformable parent, node;
    parent.setTranslation(Point3_float(1.0f, 0.0f, 0.0f));
    parent.addChild(node);
    auto mesh = smallFloor();
    Physics::RigidBody body;
    body.setCollidable(*mesh);
    body.m_transformable = &node;
    body.m_additionalPosition = Vector3_float(0.0f, 0.0f, 0.01f);
    body.m_matrix.setTranslation(Point3_float(2.0f, 0.5f, 0.0f));
    // The test sets no change flag itself: a new body already counts as changed, so its first call
    // writes.
    body.actualize();
    EXPECT_EQ(node.getWorldMatrix().getTranslation(), Point3_float(2.0f, 0.5f, 0.01f));
    // The body's matrix is in world space, so the parent's offset is taken out: 2 - 1 = 1 in x.
    // The nudge of 0.01 in z is part of what is written.
    EXPECT_EQ(node.m_matrix.getTranslation(), Point3_float(1.0f, 0.5f, 0.01f));
    // Once written the flag is clear: a second call writes nothing.
    body.m_matrix.setTranslation(Point3_float(3.0f, 0.0f, 0.0f));
    // Writing m_matrix directly does not raise the flag, so code that moves a body this way must
    // mark the change as well.
    body.actualize();
    EXPECT_EQ(node.getWorldMatrix().getTranslation(), Point3_float(2.0f, 0.5f, 0.01f));
    // Takes the node out of its parent before the two locals are destroyed.
    node.remove();
}

} // namespace
