// The pendulum ball constraint, the bounded constraint list, and the binding
// of a ball to its model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Physics/ballbinding.h"
#include "Physics/pendulum.h"
#include "Physics/scene.h"
#include "physicstest.h"
#include "render/effectelement.h"
#include "scene/model.h"

namespace {

using Physics::Ball;
using Qv::Point3_float;
using Qv::Vector3_float;

// Puts a ball on a string of bounded length, binds balls to model nodes, and checks the state each
// call leaves behind. Most pendulum cases call apply() directly on a hand-placed ball, so a single
// correction is seen alone; the swing test steps a whole Scene instead, where the constraint has
// to hold from frame to frame. The binding cases build a small node tree, bind a ball to it, and
// compare the ball's pointers and the recorded hold calls with the nodes that were created.
float pendulumDistance(const Point3_float &a, const Point3_float &b) { return (a - b).length(); }

// Starts out of range on purpose: the ball hangs 0.2 - 0.05 = 0.15 below the centre, while the
// string allows 0.05 to 0.1. A test that wants another start moves the ball before it calls
// apply(). The constraint goes on using the rig's own centre node, so the rig must outlive its
// use.
struct PendulumRig
{
    PendulumRig()
    {
        centre.m_matrix.setTranslation(Point3_float(0.0f, 0.2f, 0.0f));
        // The matrix was written directly and not through a setter, so the node has to be told
        // that it changed.
        centre.transformChanged();
        pendulum.setCenter(centre);
        pendulum.m_minimumLength = 0.05f;
        pendulum.m_maximumLength = 0.1f;
        // Down is straight away from the centre and z is across the string, so each velocity
        // component tests one half of the rule.
        PhysicsTest::setUpBall(ball, {0.0f, 0.05f, 0.0f}, {0.0f, -1.0f, 0.5f});
        ball.m_angularVelocity = Vector3_float(3.0f, 0.0f, 0.0f);
    }

    Qv::Fp::Transformable centre;
    PendulumBallConstraint pendulum;
    Ball ball;
};

TEST(PhysicsPendulum, BallBeyondTheRangeGoesBackOntoItsBound)
{
    PendulumRig rig;
    rig.pendulum.apply(rig.ball);
    // The distance 0.15 is cut to the maximum 0.1 along the same direction: 0.2 - 0.1 = 0.1.
    EXPECT_FLOAT_EQ(rig.ball.m_position.y, 0.1f);
    EXPECT_FLOAT_EQ(pendulumDistance(rig.ball.m_position, Point3_float(0.0f, 0.2f, 0.0f)), 0.1f);
    // Moving straight away from the centre it stops; across it keeps going.
    EXPECT_EQ(rig.ball.m_velocity.y, 0.0f);
    EXPECT_EQ(rig.ball.m_velocity.z, 0.5f);
    EXPECT_EQ(rig.ball.m_angularVelocity.lengthSquared(), 0.0f);

    // The ball faces along the string; the centre node turns its z axis to it.
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    rig.ball.m_orientation.setRotationTo(m);
    // The ball's x axis takes the direction from the centre to the ball, here straight down.
    EXPECT_NEAR(m.getAxisX().y, -1.0f, 1e-6f);
    EXPECT_NEAR(rig.centre.getMatrix().getAxisZ().y, -1.0f, 1e-6f);
    // Turning the centre node must not move it.
    EXPECT_FLOAT_EQ(rig.centre.getMatrix().getTranslation().y, 0.2f);

    // Too near: out to the minimum.
    rig.ball.m_position = Point3_float(0.03f, 0.2f, 0.0f);
    // The ball is 0.03 to the side at the centre's height, so it is pushed along +x to the minimum
    // of 0.05.
    rig.pendulum.apply(rig.ball);
    EXPECT_FLOAT_EQ(rig.ball.m_position.x, 0.05f);
}

TEST(PhysicsPendulum, BallInsideTheRangeKeepsItsMotionButNotItsSpin)
{
    PendulumRig rig;
    // The offset (0.06, -0.06, 0.02) has a length of about 0.087, between the two bounds.
    rig.ball.m_position = Point3_float(0.06f, 0.14f, 0.02f);
    const Point3_float p = rig.ball.m_position;
    rig.pendulum.apply(rig.ball);
    // Compared exactly: inside the range the position must not even be rewritten with rounding.
    EXPECT_EQ(rig.ball.m_position.x, p.x);
    EXPECT_EQ(rig.ball.m_position.y, p.y);
    // The ball is moving outward here, yet the speed along the string is cut only at a bound.
    EXPECT_EQ(rig.ball.m_velocity.y, -1.0f);
    EXPECT_EQ(rig.ball.m_angularVelocity.lengthSquared(), 0.0f);
    // A ball exactly at the centre has no direction and is left alone.
    rig.ball.m_position = Point3_float(0.0f, 0.2f, 0.0f);
    rig.pendulum.apply(rig.ball);
    EXPECT_EQ(rig.ball.m_position.y, 0.2f);
    // Normalising a zero offset would divide by zero and spread NaN into the orientation.
    EXPECT_FALSE(std::isnan(rig.ball.m_orientation.w));
}

TEST(PhysicsPendulum, HangingBallSwingsAtItsMaximumLength)
{
    PendulumRig rig;
    Physics::Scene scene;
    PhysicsTest::setUpScene(scene);
    // The offset (0.08, -0.06, 0) is exactly 0.1 long, so the string is taut from the start.
    rig.ball.m_position = Point3_float(0.08f, 0.14f, 0.0f);
    // setUpBall left the previous position at the rig's first place; it must move along with the
    // ball.
    rig.ball.m_previousPosition = rig.ball.m_position;
    rig.ball.m_velocity = Vector3_float(0.0f, 0.0f, 0.0f);
    scene.add(rig.ball);
    ASSERT_TRUE(Physics::addBallConstraint(scene, 0, rig.pendulum));
    float leftmost = rig.ball.m_position.x;
    // One second in all. A string of 0.1 has a small-swing period of about 0.63 s, so the ball has
    // time to cross to the far side.
    for (int k = 0; k < 60; ++k) {
        scene.stepFrame(1.0f / 60.0f);
        // Tested after every frame, so a string that stretches for a moment and then recovers also
        // fails.
        ASSERT_NEAR(pendulumDistance(rig.ball.m_position, Point3_float(0.0f, 0.2f, 0.0f)), 0.1f, 1e-5f) << k;
        leftmost = std::min(leftmost, rig.ball.m_position.x);
    }
    // It swung through to the other side.
    EXPECT_LT(leftmost, -0.03f);
}

TEST(PhysicsPendulum, TwoBallsPulledApartEndAtTheMaximumAroundTheirMidpoint)
{
    Ball a, b;
    PhysicsTest::setUpBall(a, {0.2f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f});
    PhysicsTest::setUpBall(b, {0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    b.m_angularVelocity = Vector3_float(0.0f, 5.0f, 0.0f);
    PendulumBallConstraint pendulum;
    // The centre may be another ball. Then a single apply() on one ball corrects both.
    pendulum.setCenter(b);
    pendulum.m_minimumLength = 0.0f;
    pendulum.m_maximumLength = 0.1f;
    pendulum.apply(a);
    // The midpoint is 0.1 and each ball ends half the maximum from it: 0.1 + 0.05 and 0.1 - 0.05.
    EXPECT_FLOAT_EQ(a.m_position.x, 0.15f);
    EXPECT_FLOAT_EQ(b.m_position.x, 0.05f);
    EXPECT_EQ(a.m_velocity.x, 0.0f);
    // Only the motion along the string is stopped; the part across it survives.
    EXPECT_EQ(a.m_velocity.y, 1.0f);
    EXPECT_EQ(b.m_velocity.x, 0.0f);
    EXPECT_EQ(b.m_angularVelocity.lengthSquared(), 0.0f);
}

TEST(PhysicsPendulum, PerpendicularFallsBackToTheSmallestComponent)
{
    struct Case
    {
        // A zero expected vector means that no exact result is asked for, only unit length and a
        // right angle to n.
        Vector3_float n, y, expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}},
        {{0.6f, 0.8f, 0.0f}, {0.6f, 0.8f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    // A y at right angles to n comes back as it is. A y parallel to n leaves nothing to project,
    // which is where the fallback axis is chosen.
    for (const Case &c : cases) {
        const Vector3_float p = Physics::getPerpendicular(c.n, c.y);
        EXPECT_NEAR(p.length(), 1.0f, 1e-6f);
        EXPECT_NEAR(p.dot(c.n), 0.0f, 1e-6f);
        if (c.expected.lengthSquared() > 0.0f) {
            EXPECT_FLOAT_EQ(p.x, c.expected.x);
            EXPECT_FLOAT_EQ(p.y, c.expected.y);
            EXPECT_FLOAT_EQ(p.z, c.expected.z);
        }
    }
}

TEST(PhysicsPendulum, ConstraintListIsBounded)
{
    Physics::Scene scene;
    Ball ball;
    scene.add(ball);
    PendulumBallConstraint p[5];
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(Physics::addBallConstraint(scene, 0, p[k]));
    // Four constraints fill the ball's list, so the fifth is refused.
    EXPECT_FALSE(Physics::addBallConstraint(scene, 0, p[4]));
    // The scene holds one ball, so 1 and -1 are both outside its index range.
    EXPECT_FALSE(Physics::addBallConstraint(scene, 1, p[4]));
    EXPECT_FALSE(Physics::addBallConstraint(scene, -1, p[4]));
    EXPECT_EQ(ball.m_constraintCount, 4);

    // Removal closes the gap and keeps the order of the rest; a second removal finds nothing and
    // returns false.
    ASSERT_TRUE(Physics::removeBallConstraint(ball, p[1]));
    EXPECT_FALSE(Physics::removeBallConstraint(ball, p[1]));
    ASSERT_EQ(ball.m_constraintCount, 3);
    EXPECT_EQ(ball.m_constraints[0], &p[0]);
    EXPECT_EQ(ball.m_constraints[1], &p[2]);
    EXPECT_EQ(ball.m_constraints[2], &p[3]);
    // The freed place can be used again, here through the overload that takes the ball itself.
    EXPECT_TRUE(Physics::addBallConstraint(ball, p[4]));
}

// --- binding

// A node of the particle emitter kind (without an emitter).
using BindingTestEmitter = Qv::Fp::EffectElement_ParticleEmitter;

// Records the nodes in the order of the calls, so that both the number of holds and their order
// can be checked.
struct BindingTestHold : Physics::EmitterHold
{
    void holdEmission(Qv::Fp::Transformable &node) override { held.push_back(&node); }
    std::vector<Qv::Fp::Transformable *> held;
};

struct BindingTestModel
{
    // Owned by the model from now on.
    template<class T>
    T &add(const char *name, Qv::Fp::Space *parent)
    {
        T *node = new T;
        node->setName(Qv::PureString(name));
        model.m_spaces.add(node);
        // A null parent makes the node the model's root, so the first node is added that way and
        // later ones name a parent.
        if (parent)
            parent->addChild(*node);
        else
            model.m_root = node;
        return *node;
    }

    Qv::Fp::Model model;
};

TEST(PhysicsBallBinding, FillsTheNodesAndUpToThirtyTwoEmitterSlotsDepthFirst)
{
    BindingTestModel m;
    Qv::Fp::Space &root = m.add<Qv::Fp::Transformable>("root", nullptr);
    Qv::Fp::Space &ballNode = m.add<Qv::Fp::Transformable>("ball", &root);
    m.add<Qv::Fp::Transformable>("shadow", &root);
    Qv::Fp::Space &centre = m.add<Qv::Fp::Transformable>("center", &root);
    // 40 emitters: 20 under the centre, each with one more below it; the
    // depth-first order is e0, e0's child, e1, e1's child, ...
    std::vector<Qv::Fp::Space *> order;
    for (int k = 0; k < 20; ++k) {
        Qv::Fp::Space &e = m.add<BindingTestEmitter>("emitter", &centre);
        Qv::Fp::Space &sub = m.add<BindingTestEmitter>("sub", &e);
        order.push_back(&e);
        order.push_back(&sub);
    }

    Ball ball;
    // Set beforehand to show that binding overwrites the threshold of a slot it fills.
    ball.m_speedEmitters[5].threshold = 1.0f;
    BindingTestHold hold;
    Physics::bindBallModel(ball, m.model, hold);
    EXPECT_EQ(ball.m_modelNode, &ballNode);
    EXPECT_NE(ball.m_shadowNode, nullptr);
    EXPECT_EQ(ball.m_particleNode, &centre);
    // Of the 40 emitters the first 32 in depth-first order get a slot, the last being the child of
    // e15; the other eight are not held either.
    ASSERT_EQ(hold.held.size(), 32u);
    for (int k = 0; k < Physics::speedEmitterSlotCount; ++k) {
        EXPECT_EQ(ball.m_speedEmitters[k].node, order[k]) << k;
        EXPECT_EQ(ball.m_speedEmitters[k].threshold, 1e15f);
        EXPECT_EQ(hold.held[k], order[k]);
    }
}

TEST(PhysicsBallBinding, OptionalNodesMayBeMissingAndLaterSlotsKeepTheirContents)
{
    BindingTestModel m;
    Qv::Fp::Space &root = m.add<Qv::Fp::Transformable>("ball", nullptr);
    Qv::Fp::Space &e = m.add<BindingTestEmitter>("spark", &root);
    Ball ball;
    Qv::Fp::Transformable old;
    // Stale pointers from an earlier binding: the shadow must be cleared, while slot 1, which this
    // model does not reach, must stay.
    ball.m_shadowNode = &old;
    ball.m_speedEmitters[1].node = &old;
    ball.m_speedEmitters[1].threshold = 2.0f;
    BindingTestHold hold;
    Physics::bindBallModel(ball, m.model, hold);
    // The search includes the root, which is the ball node here.
    EXPECT_EQ(ball.m_modelNode, &root);
    EXPECT_EQ(ball.m_shadowNode, nullptr);
    EXPECT_EQ(ball.m_particleNode, nullptr);
    EXPECT_EQ(ball.m_speedEmitters[0].node, &e);
    EXPECT_EQ(ball.m_speedEmitters[1].node, &old);
    EXPECT_EQ(ball.m_speedEmitters[1].threshold, 2.0f);
    // The slot is found by the name of the node bound to it.
    EXPECT_EQ(ball.particleIndex(Qv::PureString("spark")), 0);
}

// A missing shadow or centre is tolerated, a missing ball node is not. EXPECT_DEATH runs the call
// in a child process, so the test program itself goes on.
TEST(PhysicsBallBindingDeathTest, ModelWithoutABallNodeIsTheFatalStop)
{
    BindingTestModel m;
    m.add<Qv::Fp::Transformable>("shadow", nullptr);
    Ball ball;
    BindingTestHold hold;
    EXPECT_DEATH(Physics::bindBallModel(ball, m.model, hold), "");
}

} // namespace
