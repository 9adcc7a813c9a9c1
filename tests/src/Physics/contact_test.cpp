// Contacts: balls on floors and walls, against each other, and the impulse
// of a single contact.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Physics/contact.h"
#include "Physics/scene.h"
#include "physicstest.h"

namespace {

using Physics::Ball;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

// One ball on a 2 m x 2 m floor.
struct FloorWorld
{
    explicit FloorWorld(Vector3_float gravity = PhysicsTest::defaultGravity)
        : floor(PhysicsTest::makeMesh(PhysicsTest::floorTriangles(1.0f, 8), 0.1f))
    {
        PhysicsTest::setUpScene(scene, gravity);
        scene.add(floor.body);
    }
    Scene scene;
    PhysicsTest::StaticMesh floor;
};

TEST(PhysicsContact, BallRollsDownTheTiltedPlayfield)
{
    FloorWorld world;
    Ball ball;
    PhysicsTest::setUpBall(ball, {0.0f, 0.0135f, -0.4f});
    world.scene.add(ball);
    const float frame = 1.0f / 60.0f;
    float previousVz = 0.0f;
    for (int f = 0; f < 60; ++f) {
        ASSERT_EQ(world.scene.stepFrame(frame), 14);
        EXPECT_NEAR(ball.m_position.y, 0.0135f, 0.001f) << "frame " << f;
        EXPECT_LE(ball.m_velocity.length(), 4.0f);
        // Speed along +z grows every frame.
        EXPECT_GT(ball.m_velocity.z, previousVz) << "frame " << f;
        previousVz = ball.m_velocity.z;
    }
    // Rolling without slipping gives 5/7 of the slope's pull. The contact
    // point of each sub-step lies inside the radius by the sub-step's sink
    // under gravity (g h^2, 0.1 % of the radius), which shortens the lever of
    // the sticking impulse: the ball lands 0.06 % below 5/7.
    const float rolling = 5.0f / 7.0f * 1.1105233f * 0.999f;
    const float sliding = 1.1105233f;
    const float accelerationFromSpeed = ball.m_velocity.z / 1.0f;
    const float accelerationFromPath = 2.0f * (ball.m_position.z + 0.4f);
    EXPECT_GE(accelerationFromSpeed, rolling);
    EXPECT_LE(accelerationFromSpeed, sliding);
    EXPECT_GE(accelerationFromPath, rolling * 0.98f);
    EXPECT_LE(accelerationFromPath, sliding);
    EXPECT_NEAR(ball.m_velocity.x, 0.0f, 1e-4f);
    // It rolls: its spin matches its speed.
    EXPECT_NEAR(ball.m_angularVelocity.x * ball.m_radius, ball.m_velocity.z, 0.01f);
}

TEST(PhysicsContact, DroppedBallReboundsAtHalfItsApproachSpeed)
{
    FloorWorld world(Vector3_float(0.0f, -9.81f, 0.0f));
    Ball ball;
    PhysicsTest::setUpBall(ball, {0.0f, 0.1f, 0.0f});
    world.scene.add(ball);
    float approach = 0.0f;
    for (int f = 0; f < 1000 && approach == 0.0f; ++f) {
        world.scene.stepFrame(0.0012f); // one sub-step per frame
        approach = ball.m_strongestImpactSpeed;
    }
    ASSERT_GT(approach, 1.25f);
    // After the bounce's sub-step only one sub-step of gravity is in the speed.
    EXPECT_NEAR(ball.m_velocity.y / approach, 0.5f, 0.02f);
    EXPECT_NEAR(ball.m_velocity.y + 9.81f * 0.0012f, 0.5f * approach, 1e-4f);
}

TEST(PhysicsContact, HeadOnBallsExchangeImpulsesByTheirInverseMasses)
{
    for (float massOfSecond : {80.0f, 160.0f}) {
        SCOPED_TRACE(massOfSecond);
        Scene scene;
        PhysicsTest::setUpScene(scene, Vector3_float(0.0f, 0.0f, 0.0f));
        Ball a, b;
        PhysicsTest::setUpBall(a, {-0.02f, 0.1f, 0.0f}, {1.0f, 0.0f, 0.0f});
        PhysicsTest::setUpBall(b, {0.02f, 0.1f, 0.0f}, {-1.0f, 0.0f, 0.0f});
        b.m_inverseMass = 1000.0f / massOfSecond;
        scene.add(a);
        scene.add(b);
        for (int f = 0; f < 100 && a.m_ballContacts.isEmpty(); ++f)
            scene.stepFrame(0.0012f);
        ASSERT_EQ(a.m_ballContacts.getCount(), 1);
        const float changeA = a.m_velocity.x - 1.0f;
        const float changeB = b.m_velocity.x + 1.0f;
        EXPECT_NEAR(changeA / changeB, -a.m_inverseMass / b.m_inverseMass, 1e-5f);
        // The closing speed 2 comes back as 0.9 x 2 (pair restitution 0.9).
        EXPECT_NEAR(b.m_velocity.x - a.m_velocity.x, 1.8f, 1e-5f);
        if (massOfSecond == 80.0f) {
            EXPECT_EQ(changeA, -changeB);
            EXPECT_NEAR(a.m_velocity.x, -0.9f, 1e-5f);
        }
        // Both lists name the other ball, with the normal from a to b.
        EXPECT_EQ(a.m_ballContacts[0].other, &b);
        ASSERT_EQ(b.m_ballContacts.getCount(), 1);
        EXPECT_EQ(b.m_ballContacts[0].other, &a);
        EXPECT_FLOAT_EQ(a.m_ballContacts[0].normal.x, 1.0f);
        EXPECT_FLOAT_EQ(b.m_ballContacts[0].normal.x, 1.0f);
        EXPECT_FLOAT_EQ(a.m_ballContacts[0].approachSpeed, 2.0f);
        // Spins do not change.
        EXPECT_EQ(a.m_angularVelocity, Vector3_float(0.0f, 0.0f, 0.0f));
    }
}

TEST(PhysicsContact, TouchingBallsWithoutApproachMakeNoContact)
{
    Scene scene;
    Ball a, b;
    PhysicsTest::setUpBall(a, {0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f});
    PhysicsTest::setUpBall(b, {0.026f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f});
    scene.add(a);
    scene.add(b);
    scene.reset(false);
    Physics::BallContact bc;
    Physics::Contact c;
    scene.getDeepestContact(0, bc, c);
    EXPECT_EQ(bc.other, nullptr);
    b.m_velocity.x = 0.4f;
    scene.getDeepestContact(0, bc, c);
    EXPECT_EQ(bc.other, &b);
    EXPECT_FLOAT_EQ(bc.approachSpeed, 0.1f);
}

// A ball touching a floor, sliding along it, and one centred outside the
// floor's grid box.
TEST(PhysicsContact, BodyContactsNeedTheBallInsideTheGrid)
{
    MeshTool::MeshRecord record;
    record.triangles = MeshTool::makeFloor(-0.5f, 0.5f, -0.5f, 0.5f, 0.0f, 1, 1, 2);
    record.cellSize = 1.0f;
    record.origin = {-0.5f, 0.005f, -0.5f}; // the grid starts 5 mm above the floor
    record.pool = {1, 2, 0};
    record.offsets = {0};
    PhysicsTest::StaticMesh floor(PhysicsTest::makeMesh(record));
    Scene scene;
    PhysicsTest::setUpScene(scene);
    scene.add(floor.body);
    Ball ball;
    scene.add(ball);
    struct Case {
        float y;
        bool contact;
    };
    for (const Case &c : {Case{0.006f, true}, Case{0.004f, false}}) {
        SCOPED_TRACE(c.y);
        PhysicsTest::setUpBall(ball, {0.0f, c.y, 0.0f}, {1.0f, 0.0f, 0.0f}); // sliding: no approach
        scene.reset(false);
        scene.coarseProcess(1.0f / 60.0f);
        ball.m_nearCandidates.removeAll();
        scene.process5(0.0012f);
        Physics::BallContact bc;
        Physics::Contact contact;
        scene.getDeepestContact(0, bc, contact);
        EXPECT_EQ(contact.body != nullptr, c.contact);
        if (contact.body) {
            EXPECT_FLOAT_EQ(contact.approachSpeed, 0.0f);
            EXPECT_FLOAT_EQ(contact.normal.y, -1.0f);
            EXPECT_EQ(contact.materialIndex, 2);
        }
    }
}

TEST(PhysicsContact, MulSInvSolvesSymmetricSystems)
{
    const float k[6] = {4.0f, 1.0f, -0.5f, 3.0f, 0.25f, 2.0f};
    const Vector3_float b(1.0f, -2.0f, 0.5f);
    float x[3];
    Physics::mulSInv(x, k, b);
    EXPECT_NEAR(k[0] * x[0] + k[1] * x[1] + k[2] * x[2], b.x, 1e-6f);
    EXPECT_NEAR(k[1] * x[0] + k[3] * x[1] + k[4] * x[2], b.y, 1e-6f);
    EXPECT_NEAR(k[2] * x[0] + k[4] * x[1] + k[5] * x[2], b.z, 1e-6f);
}

// A single contact of a ball falling onto a still floor, resolved directly.
struct SingleContact
{
    SingleContact(Vector3_float velocity, float staticFriction)
    {
        PhysicsTest::setUpScene(scene, Vector3_float(0.0f, 0.0f, 0.0f));
        material = scene.m_materials[2];
        material.staticFriction = staticFriction;
        PhysicsTest::setUpBall(ball, {0.0f, 0.0135f, 0.0f}, velocity);
        contact.ball = &ball;
        contact.body = &body;
        contact.point = Point3_float(0.0f, 0.0f, 0.0f);
        contact.normal = Vector3_float(0.0f, -1.0f, 0.0f);
        contact.relativeVelocity = velocity;
        contact.approachSpeed = contact.normal.dot(velocity);
        contact.material = &material;
    }
    // The ball's surface velocity at the contact point, about the centre the
    // contact was resolved at (the resolution places the ball again).
    Vector3_float surfaceVelocity() const
    {
        return ball.m_velocity + ball.m_angularVelocity.cross(contact.point - Point3_float(0.0f, 0.0135f, 0.0f));
    }
    Scene scene;
    Physics::MaterialProperties material;
    Ball ball;
    Physics::RigidBody body;
    Physics::Contact contact;
};

TEST(PhysicsContact, StickingContactsStopSlidingAndReverseByTheRestitution)
{
    // Head-on at 2 m/s: back at 1 m/s along the normal.
    SingleContact headOn(Vector3_float(0.0f, -2.0f, 0.0f), 1.0f);
    Physics::resolveStaticContact(headOn.body, headOn.scene, headOn.contact, 0.0012f, 1.0f);
    EXPECT_NEAR(headOn.ball.m_velocity.y, 1.0f, 1e-6f);
    EXPECT_NEAR(headOn.ball.m_velocity.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(headOn.ball.m_strongestImpactSpeed, 2.0f);

    // Oblique inside the cone: no tangential speed left at the contact point.
    SingleContact oblique(Vector3_float(0.3f, -2.0f, 0.0f), 1.0f);
    Physics::resolveStaticContact(oblique.body, oblique.scene, oblique.contact, 0.0012f, 1.0f);
    const Vector3_float u = oblique.surfaceVelocity();
    EXPECT_NEAR(u.x, 0.0f, 1e-5f);
    EXPECT_NEAR(u.z, 0.0f, 1e-5f);
    EXPECT_NEAR(u.y, 1.0f, 1e-5f);
    EXPECT_GT(oblique.ball.m_angularVelocity.length(), 0.0f);

    // The ball is placed again from the start of the sub-step.
    EXPECT_FLOAT_EQ(oblique.ball.m_position.y, 0.0135f + oblique.ball.m_velocity.y * 0.0012f);
}

// A 30 degree slope whose downhill direction lies between x and z, meshed as
// 4 x 4 quads of two triangles: the lever of every contact has three non-zero
// components, so every entry of the contact's matrix counts.
struct Slope
{
    Slope()
    {
        const float tilt = 30.0f * 3.14159265f / 180.0f, azimuth = 40.0f * 3.14159265f / 180.0f;
        across = Vector3_float(-std::sin(azimuth), 0.0f, std::cos(azimuth));
        down = Vector3_float(std::cos(tilt) * std::cos(azimuth), -std::sin(tilt), std::cos(tilt) * std::sin(azimuth));
        up = down.cross(across); // out of the surface
        if (up.y < 0.0f)
            up = -up;
        std::vector<MeshTool::Triangle> triangles;
        const Vector3_float corner = down * -0.5f + across * -0.5f;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                const Vector3_float c = corner + down * (0.25f * static_cast<float>(i)) + across * (0.25f * static_cast<float>(j));
                const Vector3_float u = down * 0.25f, v = across * 0.25f;
                MeshTool::addQuad(triangles, {c.x, c.y, c.z}, {u.x, u.y, u.z}, {v.x, v.y, v.z}, 2);
            }
        mesh = std::make_unique<PhysicsTest::StaticMesh>(PhysicsTest::makeMesh(triangles, 0.05f));
    }
    Vector3_float across, down, up;
    std::unique_ptr<PhysicsTest::StaticMesh> mesh;
};

TEST(PhysicsContact, BallRollsWithoutSlipDownAnObliqueSlope)
{
    Slope slope;
    Scene scene;
    PhysicsTest::setUpScene(scene, Vector3_float(0.0f, -9.81f, 0.0f));
    scene.add(slope.mesh->body);
    Ball ball;
    const Point3_float start = Point3_float(0.0f, 0.0f, 0.0f) + slope.down * -0.3f + slope.up * 0.0135f;
    PhysicsTest::setUpBall(ball, start);
    scene.add(ball);
    // Twelve frames: the slip measured about the lever of a whole radius also
    // holds the contact's sink below it (g h^2), which grows with the speed.
    for (int f = 0; f < 12; ++f) {
        scene.stepFrame(1.0f / 60.0f);
        // The ball's surface at the contact point does not slide.
        const Vector3_float lever = slope.up * -ball.m_radius;
        Vector3_float slip = ball.m_velocity + ball.m_angularVelocity.cross(lever);
        slip -= slope.up * slip.dot(slope.up);
        EXPECT_LT(slip.length(), 0.001f) << "frame " << f;
        EXPECT_NEAR((ball.m_position - start).dot(slope.up), 0.0f, 0.001f) << "frame " << f;
    }
    // Rolling: 5/7 of the slope's pull, along the downhill direction.
    const float t = 12.0f / 60.0f;
    EXPECT_NEAR(ball.m_velocity.dot(slope.down) / t, 5.0f / 7.0f * 9.81f * 0.5f, 0.05f);
    EXPECT_NEAR(ball.m_velocity.dot(slope.across), 0.0f, 1e-3f);
}

// One contact with an oblique normal, resolved directly: inside the cone the
// surface stops sliding; either way the tangential impulse stays inside the
// friction cone of the normal impulse.
TEST(PhysicsContact, ObliqueContactsKeepTheImpulseInsideTheFrictionCone)
{
    Vector3_float normal(0.5f, -0.6f, 0.62f);
    normal.normalize();
    const struct {
        Vector3_float velocity;
        float staticFriction;
        bool sticks;
    } cases[] = {
        {normal * 2.0f + Vector3_float(0.3f, 0.2f, 0.1f), 1.0f, true},
        {normal * 1.0f + Vector3_float(-0.2f, 0.0f, 0.25f), 0.6f, true},
        {normal * 1.0f + Vector3_float(1.5f, 0.4f, -0.6f), 0.2f, false},
    };
    for (const auto &k : cases) {
        SingleContact c(k.velocity, k.staticFriction);
        c.material.kineticFriction = 0.15f; // a sliding impulse keeps to this cone
        c.ball.m_position = Point3_float(0.0f, 0.0f, 0.0f);
        c.contact.point = Point3_float(0.0f, 0.0f, 0.0f) + normal * c.ball.m_radius;
        c.contact.normal = normal;
        c.contact.relativeVelocity = k.velocity;
        c.contact.approachSpeed = normal.dot(k.velocity);
        ASSERT_GT(c.contact.approachSpeed, 0.0f);
        Physics::resolveStaticContact(c.body, c.scene, c.contact, 0.0012f, 1.0f);
        const Vector3_float impulse = c.ball.m_velocity - k.velocity;
        const float pn = impulse.dot(normal);
        const float pt = (impulse - normal * pn).length();
        EXPECT_LT(pn, 0.0f);
        EXPECT_LE(pt, k.staticFriction * -pn * 1.0001f) << k.staticFriction;
        const Vector3_float lever = normal * c.ball.m_radius;
        Vector3_float slip = c.ball.m_velocity + c.ball.m_angularVelocity.cross(lever);
        slip -= normal * slip.dot(normal);
        if (k.sticks)
            EXPECT_LT(slip.length(), 1e-5f) << k.staticFriction;
        else
            EXPECT_GT(slip.length(), 0.01f) << k.staticFriction;
    }
}

TEST(PhysicsContact, WithoutStaticFrictionContactsSlide)
{
    SingleContact c(Vector3_float(0.3f, -2.0f, 0.0f), 0.0f);
    Physics::resolveStaticContact(c.body, c.scene, c.contact, 0.0012f, 1.0f);
    // P = -s (1 + e) (n + kinetic friction t): s = 2, e = 0.5, t = +x.
    EXPECT_NEAR(c.ball.m_velocity.x, 0.3f - 3.0f * 0.3f, 1e-5f);
    EXPECT_NEAR(c.ball.m_velocity.y, -2.0f + 3.0f, 1e-5f);
}

TEST(PhysicsContact, BluntContactsEndWithoutNormalSpeedOrSound)
{
    for (float w : {1.0f, 0.0f}) {
        SCOPED_TRACE(w);
        SingleContact c(Vector3_float(0.3f, -2.0f, 0.0f), 1.0f);
        c.material.contactSounds[0] = 7;
        c.material.contactSounds[1] = 8;
        c.material.contactSoundCount = 2;
        c.material.soundMinimumSpeed = 0.5f;
        c.material.soundMinimumVolume = 0.2f;
        c.material.soundVolumeSlope = 0.1f;
        Physics::resolveStaticContact(c.body, c.scene, c.contact, 0.0012f, w);
        if (w == 0.0f) {
            EXPECT_EQ(c.ball.m_collisionSound, -1);
            EXPECT_NEAR(c.surfaceVelocity().dot(c.contact.normal), 0.0f, 1e-5f);
        } else {
            EXPECT_TRUE(c.ball.m_collisionSound == 7 || c.ball.m_collisionSound == 8);
            EXPECT_FLOAT_EQ(c.ball.m_collisionVolume, 0.2f + 1.5f * 0.1f);
            EXPECT_EQ(c.ball.m_collisionPosition, c.contact.point);
        }
    }
}

TEST(PhysicsContact, FastContactsAreRecordedOnTheBody)
{
    for (float registration : {0.5f, FLT_MAX}) {
        SCOPED_TRACE(registration);
        FloorWorld world(Vector3_float(0.0f, -9.81f, 0.0f));
        world.floor.body.m_registrationSpeed = registration;
        Ball ball;
        PhysicsTest::setUpBall(ball, {0.0f, 0.0136f, 0.0f}, {0.0f, -2.0f, 0.0f});
        world.scene.add(ball);
        world.scene.stepFrame(1.0f / 60.0f);
        if (registration == FLT_MAX) {
            EXPECT_EQ(world.floor.body.m_contacts.getCount(), 0);
        } else {
            ASSERT_EQ(world.floor.body.m_contacts.getCount(), 1);
            const Physics::Contact &c = world.floor.body.m_contacts[0];
            EXPECT_EQ(c.ball, &ball);
            EXPECT_EQ(c.material, &world.scene.m_materials[2]);
            EXPECT_NEAR(c.approachSpeed, 2.0f, 1e-3f);
        }
        // The next frame's reset empties the list.
        world.scene.stepFrame(1.0f / 60.0f);
        EXPECT_EQ(world.floor.body.m_contacts.getCount(), 0);
    }
}

// A ball at the speed limit fired at a wall of no thickness never passes it,
// whatever the angle and the frame time.
TEST(PhysicsContact, FastBallsDoNotTunnelThroughThinWalls)
{
    std::vector<MeshTool::Triangle> wall;
    MeshTool::addQuad(wall, {-0.5f, -0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2);
    struct Case {
        float yaw;   // degrees from the wall's normal, in the x-z plane
        float pitch; // degrees from the x-z plane
        float frame;
    };
    const Case cases[] = {{0, 0, 1.0f / 60.0f}, {30, 0, 1.0f / 60.0f}, {60, 0, 1.0f / 60.0f},
                          {80, 0, 1.0f / 60.0f}, {45, 30, 1.0f / 60.0f}, {0, 60, 1.0f / 60.0f},
                          {0, 0, 0.05f},         {70, 10, 0.05f},        {20, -40, 0.01f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch << " frame " << c.frame);
        Scene scene;
        PhysicsTest::setUpScene(scene, Vector3_float(0.0f, 0.0f, 0.0f));
        PhysicsTest::StaticMesh body(PhysicsTest::makeMesh(wall, 0.05f));
        scene.add(body.body);
        const float yaw = c.yaw * 3.14159265f / 180.0f, pitch = c.pitch * 3.14159265f / 180.0f;
        const Vector3_float direction(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
        Ball ball;
        // Aimed at the wall's centre from 5 cm away.
        PhysicsTest::setUpBall(ball, Point3_float(0.0f, 0.0f, 0.0f) - direction * 0.05f, direction * 4.0f);
        scene.add(ball);
        bool hit = false;
        for (int f = 0; f < 20; ++f) {
            scene.stepFrame(c.frame);
            ASSERT_LT(ball.m_position.z, 0.0f) << "frame " << f;
            hit = hit || ball.m_velocity.z < 0.0f;
        }
        EXPECT_TRUE(hit);
    }
}

// The hash of every ball's state, bit for bit.
Qv::u64 hashBalls(const std::vector<std::unique_ptr<Ball>> &balls)
{
    Qv::u64 hash = 1469598103934665603ull;
    auto mix = [&hash](const void *data, std::size_t size) {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ p[i]) * 1099511628211ull;
    };
    for (const auto &ball : balls) {
        mix(&ball->m_position, sizeof ball->m_position);
        mix(&ball->m_velocity, sizeof ball->m_velocity);
        mix(&ball->m_angularVelocity, sizeof ball->m_angularVelocity);
        mix(&ball->m_orientation, sizeof ball->m_orientation);
    }
    return hash;
}

// Eight balls on the tilted floor inside four walls, bumping into each other.
Qv::u64 runBusyTable(float nudge)
{
    std::vector<MeshTool::Triangle> triangles = PhysicsTest::floorTriangles(0.3f, 6);
    MeshTool::addQuad(triangles, {-0.3f, 0.0f, 0.3f}, {0.6f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.0f}, 3);
    MeshTool::addQuad(triangles, {-0.3f, 0.0f, -0.3f}, {0.6f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.0f}, 3);
    MeshTool::addQuad(triangles, {-0.3f, 0.0f, -0.3f}, {0.0f, 0.0f, 0.6f}, {0.0f, 0.05f, 0.0f}, 3);
    MeshTool::addQuad(triangles, {0.3f, 0.0f, -0.3f}, {0.0f, 0.0f, 0.6f}, {0.0f, 0.05f, 0.0f}, 3);
    PhysicsTest::StaticMesh table(PhysicsTest::makeMesh(triangles, 0.05f));
    Scene scene;
    PhysicsTest::setUpScene(scene);
    Physics::MaterialProperties &walls = scene.m_materials[3];
    walls.restitution = 0.8f;
    walls.staticFriction = 0.2f;
    walls.kineticFriction = 0.1f;
    walls.contactSounds[0] = 1;
    walls.contactSounds[1] = 2;
    walls.contactSounds[2] = 3;
    walls.contactSoundCount = 3;
    walls.soundMinimumSpeed = 0.1f;
    walls.soundVolumeSlope = 0.5f;
    scene.add(table.body);
    std::vector<std::unique_ptr<Ball>> balls;
    for (int i = 0; i < 8; ++i) {
        auto ball = std::make_unique<Ball>();
        const float x = -0.2f + 0.055f * static_cast<float>(i) + (i == 3 ? nudge : 0.0f);
        PhysicsTest::setUpBall(*ball, {x, 0.0135f, -0.1f + 0.02f * static_cast<float>(i % 3)},
                               {std::sin(static_cast<float>(i)) * 1.5f, 0.0f, std::cos(static_cast<float>(i)) * 2.0f});
        ball->m_linearDamping[1] = 0.05f;
        ball->m_angularDamping[0] = 0.3f;
        scene.add(*ball);
        balls.push_back(std::move(ball));
    }
    for (int f = 0; f < 180; ++f) {
        scene.preSfx();
        scene.stepFrame(f % 7 == 0 ? 0.021f : 1.0f / 60.0f);
    }
    return hashBalls(balls);
}

TEST(PhysicsContact, SameInputsGiveBitIdenticalStates)
{
    const Qv::u64 first = runBusyTable(0.0f);
    const Qv::u64 second = runBusyTable(0.0f);
    EXPECT_EQ(first, second);
    // The hash does see a change of one ball's start.
    EXPECT_NE(first, runBusyTable(1e-6f));
}

} // namespace
