// The kicking effectors: the pop bumper and the halves of a sling shot.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/bumper.h"
#include "Physics/contact.h"
#include "Physics/elementmath.h"
#include "base/memoryinputstream.h"
#include "elementtest.h"

namespace {

using ElementTest::Placed;
using Physics::Ball;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

// Checks when a bumper or a sling half kicks a ball, and how hard and in which direction. The
// direct tests resolve one contact twice, through the effector for one ball and as a plain static
// contact for an identical reference ball, so the difference of the two velocities is the kick
// alone. The random spread is replayed from a copy of the scene's random state. Other tests follow
// the hit flag over whole frames and through saving, loading and reset. Contacts resolved directly
// all use this sub-step length.
constexpr float kickStep = 0.0012f;

// With unrotated axes a body's local directions are the world's, so the tests can write expected
// kicks in world coordinates.
Qv::Matrix_float identityAt(Point3_float t)
{
    return ElementTest::frame({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, t);
}

// A square bumper post, 4 cm across and 5 cm high, standing at the origin
// (its node's centre at the floor).
struct BumperRig
{
    BumperRig()
        : floor(PhysicsTest::makeMesh(PhysicsTest::floorTriangles(0.3f, 4), 0.1f)),
          bumper(ElementTest::makeBodyMesh(ElementTest::boxTriangles({-0.02f, -0.01f, -0.02f}, {0.02f, 0.04f, 0.02f})),
                 identityAt({0.0f, 0.0f, 0.0f}))
    {
        PhysicsTest::setUpScene(scene);
        scene.add(floor.body);
        // The bumper element's set-up order.
        Bumper &b = bumper.body;
        scene.add(b);
        // Both thresholds are equal, so an approach fast enough to be kicked is also recorded in
        // the body's contact list.
        b.m_kickSpeed = b.m_registrationSpeed = 0.5f;
        // The kick adds this much speed, in m/s, on top of the static bounce.
        b.m_strength = 1.5f;
        b.m_randomness = 0.0f;
        b.initialize();
    }

    Scene scene;
    PhysicsTest::StaticMesh floor;
    Placed<Bumper> bumper;
};

TEST(PhysicsBumper, KicksAwayFromItsCentreInTheHorizontalPlane)
{
    struct Case {
        const char *name;
        float randomness;
        // The ball's centre and velocity; the contact point lies on the
        // bumper's surface towards the ball.
        Point3_float ball;
        Vector3_float velocity;
        Point3_float point;
        bool kick;
    };
    // A ball touching the side has its centre at x = -0.02 - 0.0135 = -0.0335. "Too slow"
    // approaches at 0.4, below the rig's kick speed of 0.5.
    const Case cases[] = {
        {"head on", 0.0f, {-0.0335f, 0.0135f, 0.0f}, {1.0f, 0.0f, 0.2f}, {-0.02f, 0.0135f, 0.0f}, true},
        {"off centre", 0.0f, {-0.0335f, 0.0135f, 0.012f}, {1.0f, -0.3f, 0.0f}, {-0.02f, 0.0135f, 0.012f}, true},
        {"too slow", 0.0f, {-0.0335f, 0.0135f, 0.0f}, {0.4f, 0.0f, 0.0f}, {-0.02f, 0.0135f, 0.0f}, false},
        {"spread", 0.5f, {-0.0335f, 0.0135f, 0.012f}, {1.0f, 0.0f, 0.0f}, {-0.02f, 0.0135f, 0.012f}, true},
        // On the cap, right above the centre: the ball is kicked away from
        // the centre as it lies.
        {"on the axis", 0.0f, {0.005f, 0.0535f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.04f, 0.0f}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BumperRig rig;
        Bumper &bumper = rig.bumper.body;
        bumper.m_randomness = c.randomness;
        // A known state before the call lets the test repeat the draw afterwards.
        rig.scene.m_random.m_state = 777u;
        Ball ball, reference;
        PhysicsTest::setUpBall(ball, c.ball, c.velocity);
        PhysicsTest::setUpBall(reference, c.ball, c.velocity);
        rig.scene.add(ball);
        Physics::Contact contact = ElementTest::makeContact(rig.scene, ball, bumper, c.point);
        // The copy is taken before either call, so both resolutions start from the same contact
        // and differ only in their ball.
        Physics::Contact referenceContact = contact;
        referenceContact.ball = &reference;

        Bumper::resolveContact(bumper, rig.scene, contact, kickStep, 1.0f);
        Physics::resolveStaticContact(bumper, rig.scene, referenceContact, kickStep, 1.0f);

        EXPECT_EQ(bumper.m_hit, c.kick);
        // The kick shows from the next sub-step: this one's motion is the static one.
        EXPECT_EQ(ball.m_position, reference.m_position);
        const Vector3_float kick = ball.m_velocity - reference.m_velocity;
        if (!c.kick) {
            EXPECT_EQ(kick, Vector3_float(0.0f, 0.0f, 0.0f));
            // Without a kick no random number is drawn, so slow touches leave the sequence of
            // later draws as it was.
            EXPECT_EQ(rig.scene.m_random.m_state, 777u);
            continue;
        }
        // One draw from the same start must end in the scene's state. This holds at randomness 0
        // too: a kick takes its draw even when the result is multiplied away.
        Qv::u32 state = 777u;
        // A draw of 0.75 at randomness 0.5 gives q = 0.5 * (1.5 - 1) = 0.25.
        const float q = c.randomness * (2.0f * Physics::drawUniform(state) - 1.0f);
        EXPECT_EQ(rig.scene.m_random.m_state, state);
        EXPECT_EQ(kick.y, 0.0f);
        // The sideways part stands at right angles to the main one and is not normalised away, so
        // spread lengthens the kick: q = 0.25 gives 1.5 * 1.031 = 1.546.
        EXPECT_NEAR(kick.length(), 1.5f * std::sqrt(1.0f + q * q), 1e-5f);
        // The direction runs from the bumper's axis to the contact point, whatever way the ball
        // was moving. Off centre, (-0.02, 0.012) normalises to (-0.857, 0.514), a kick of about
        // (-1.286, 0.772) in x and z.
        Vector3_float away(c.point.x, 0.0f, c.point.z);
        // A contact point on the axis has no horizontal direction to normalise; the ball's
        // position after the static resolution takes its place.
        if (c.point.x == 0.0f && c.point.z == 0.0f)
            away = Vector3_float(reference.m_position.x, 0.0f, reference.m_position.z);
        away.normalize();
        // (away.z, -away.x) is the outward direction turned by a right angle. For away = (-1, 0)
        // and q = 0.25 the kick is (-1.5, 0.375) in x and z.
        const Vector3_float expected = Vector3_float(away.x + q * away.z, 0.0f, away.z - q * away.x) * 1.5f;
        EXPECT_NEAR(kick.x, expected.x, 1e-6f);
        EXPECT_NEAR(kick.z, expected.z, 1e-6f);
        if (c.randomness == 0.0f) {
            EXPECT_NEAR(kick.dot(away), 1.5f, 1e-6f);
        }
    }
}

TEST(PhysicsBumper, HitFlagTellsOfTheFrameOnly)
{
    // A ball rolling into the bumper on the sloped playfield is kicked back;
    // the flag is up after that frame and down after the next.
    for (float kickSpeed : {0.5f, 3.0f}) {
        SCOPED_TRACE(kickSpeed);
        BumperRig rig;
        Bumper &bumper = rig.bumper.body;
        // The ball arrives at about 1 m/s, above the first threshold and below the second.
        bumper.m_kickSpeed = bumper.m_registrationSpeed = kickSpeed;
        Ball ball;
        PhysicsTest::setUpBall(ball, {-0.06f, 0.0135f, 0.0f}, {1.0f, 0.0f, 0.0f});
        rig.scene.add(ball);
        int hitFrame = -1;
        // The loop ends with the frame that turned the ball round, because the flag has to be read
        // before another frame clears it.
        for (int frame = 0; frame < 10 && hitFrame < 0; ++frame) {
            rig.scene.stepFrame(1.0f / 60.0f);
            if (ball.m_velocity.x < 0.0f)
                hitFrame = frame;
        }
        ASSERT_GE(hitFrame, 0);
        if (kickSpeed < 1.0f) {
            EXPECT_TRUE(bumper.m_hit);
            EXPECT_GT(bumper.m_contacts.getCount(), 0);
            // The bounce alone returns about 0.5 m/s and the kick adds 1.5, so roughly -2 is
            // expected; the bound leaves room for losses.
            EXPECT_LT(ball.m_velocity.x, -1.4f);
        } else {
            // Too slow to kick: a static bounce with restitution 0.5.
            EXPECT_FALSE(bumper.m_hit);
            EXPECT_EQ(bumper.m_contacts.getCount(), 0);
            EXPECT_GT(ball.m_velocity.x, -0.6f);
        }
        // The ball is now moving away, so this frame brings no new hit.
        rig.scene.stepFrame(1.0f / 60.0f);
        EXPECT_FALSE(bumper.m_hit);
    }
}

// A sling's rubber: a plate 10 cm long along its node's x axis, facing +z.
struct SlingRig
{
    SlingRig()
        : sling(ElementTest::makeBodyMesh(plateTriangles()), identityAt({0.0f, 0.0f, 0.0f}))
    {
        PhysicsTest::setUpScene(scene);
        // The sling-shot element's set-up order for one half.
        HalfSlingShot &s = sling.body;
        scene.add(s);
        // The same number serves two measures: a speed for recording contacts, and the smallest
        // lever, the contact's x in metres, that kicks.
        s.m_registrationSpeed = s.m_kickThreshold = 0.01f;
        // The kick is base plus lever times strength: at x = 0.03 it is 0.5 + 0.03 * 20 = 1.1 m/s.
        s.m_baseStrength = 0.5f;
        s.m_strength = 20.0f;
        s.m_randomness = 0.0f;
        s.initialize();
    }

    static std::vector<MeshTool::Triangle> plateTriangles()
    {
        std::vector<MeshTool::Triangle> out;
        MeshTool::addQuad(out, {-0.05f, -0.01f, 0.0f}, {0.1f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.0f}, 2);
        return out;
    }

    Scene scene;
    Placed<HalfSlingShot> sling;
};

// The ball falls straight onto the plate at 1 m/s in each case, so only the contact's x decides
// between kick and plain bounce.
TEST(PhysicsSlingShot, KicksAlongItsZAxisByTheLever)
{
    struct Case {
        float x;
        float randomness;
        bool kick;
    };
    // A negative lever never reaches a positive threshold; a short one falls below it.
    const Case cases[] = {{0.03f, 0.0f, true}, {-0.03f, 0.0f, false}, {0.005f, 0.0f, false}, {0.04f, 0.25f, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " randomness " << c.randomness);
        SlingRig rig;
        HalfSlingShot &sling = rig.sling.body;
        sling.m_randomness = c.randomness;
        Ball ball, reference;
        PhysicsTest::setUpBall(ball, {c.x, 0.0135f, 0.0135f}, {0.0f, 0.0f, -1.0f});
        PhysicsTest::setUpBall(reference, {c.x, 0.0135f, 0.0135f}, {0.0f, 0.0f, -1.0f});
        rig.scene.add(ball);
        Physics::Contact contact = ElementTest::makeContact(rig.scene, ball, sling, {c.x, 0.0135f, 0.0f});
        Physics::Contact referenceContact = contact;
        referenceContact.ball = &reference;
        // Copied before the contact is resolved, since a kick advances the scene's own state.
        Qv::u32 state = rig.scene.m_random.m_state;

        HalfSlingShot::resolveContact(sling, rig.scene, contact, kickStep, 1.0f);
        Physics::resolveStaticContact(sling, rig.scene, referenceContact, kickStep, 1.0f);

        EXPECT_EQ(sling.m_hit, c.kick);
        const Vector3_float kick = ball.m_velocity - reference.m_velocity;
        if (!c.kick) {
            EXPECT_EQ(kick, Vector3_float(0.0f, 0.0f, 0.0f));
            continue;
        }
        const float q = c.randomness * (2.0f * Physics::drawUniform(state) - 1.0f);
        const float strength = 0.5f + c.x * 20.0f;
        EXPECT_NEAR(kick.z, strength, 1e-5f);
        // The spread scales with the kick's strength and comes on top of it, leaving the z part
        // whole.
        EXPECT_NEAR(kick.x, q * strength, 1e-5f);
        EXPECT_EQ(kick.y, 0.0f);
    }
}

// Each effector writes one byte, so saving both into one stream gives two equal bytes. Neither the
// bare bumper nor the sling needs a frame to have run.
TEST(PhysicsSlingShot, StateRecordsAreTheHitFlag)
{
    SlingRig rig;
    HalfSlingShot &sling = rig.sling.body;
    Bumper bumper;
    for (bool hit : {false, true}) {
        sling.m_hit = hit;
        bumper.m_hit = hit;
        ElementTest::ByteOutputStream out;
        sling.saveElementState(out);
        bumper.saveElementState(out);
        ASSERT_EQ(out.bytes, std::vector<std::uint8_t>(2, hit ? 1 : 0));
    }
    // Each load takes one byte in turn: the sling gets 0 and the bumper 9, which shows that a
    // value other than 1 also counts as hit.
    const std::uint8_t bytes[2] = {0, 9};
    Qv::MemoryInputStream in(bytes, 2);
    sling.loadElementState(in);
    bumper.loadElementState(in);
    EXPECT_FALSE(sling.m_hit);
    EXPECT_TRUE(bumper.m_hit);
    sling.reset();
    bumper.reset();
    EXPECT_FALSE(bumper.m_hit);
}

} // namespace
