// What watches and steers balls besides bodies: sphere and mesh sensors, the
// roll-over wires, point magnets and rails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Physics/ballspline.h"
#include "Physics/sensor.h"
#include "elementtest.h"

namespace {

using Physics::Ball;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

constexpr float sensorFrame = 1.0f / 60.0f;

// A scene without gravity, so that balls stay where they are put.
void setUpStillScene(Scene &scene) { PhysicsTest::setUpScene(scene, Vector3_float(0.0f, 0.0f, 0.0f)); }

void putBall(Ball &ball, Point3_float p, Vector3_float v = {0.0f, 0.0f, 0.0f})
{
    ball.m_position = ball.m_previousPosition = p;
    ball.m_velocity = v;
}

struct Masks {
    Qv::u32 entered, inside, leaved;
    bool operator==(const Masks &o) const
    {
        return entered == o.entered && inside == o.inside && leaved == o.leaved;
    }
};

std::ostream &operator<<(std::ostream &out, const Masks &m)
{
    return out << "entered " << m.entered << " inside " << m.inside << " leaved " << m.leaved;
}

Masks masksOf(const Physics::SensorBase &sensor) { return {sensor.entered(), sensor.inside(), sensor.leaved()}; }

TEST(PhysicsSensorMasks, SphereSensorReportsEnteredInsideAndLeft)
{
    Scene scene;
    setUpStillScene(scene);
    Physics::Sphere sphere(0.02f, 1);
    Qv::Fp::Transformable node;
    node.m_matrix.setTranslation(Point3_float(0.1f, 0.0f, 0.0f));
    node.transformChanged();
    Physics::Sensor sensor;
    sensor.place(sphere, node);
    scene.add(sensor);
    // Ball 0 goes in and out; ball 1 stays away.
    Ball balls[2];
    PhysicsTest::setUpBall(balls[0], {0.5f, 0.0f, 0.0f});
    PhysicsTest::setUpBall(balls[1], {-0.5f, 0.0f, 0.0f});
    scene.add(balls[0]);
    scene.add(balls[1]);

    struct Frame {
        Point3_float ball;
        Masks expected;
    };
    // Touching counts from any overlap: centre within 0.02 + 0.0135.
    const Frame frames[] = {
        {{0.13f, 0.0f, 0.0f}, {1u, 1u, 0u}},
        {{0.12f, 0.01f, 0.0f}, {0u, 1u, 0u}},
        {{0.3f, 0.0f, 0.0f}, {0u, 0u, 1u}},
        {{0.3f, 0.0f, 0.0f}, {0u, 0u, 0u}},
    };
    for (const Frame &f : frames) {
        putBall(balls[0], f.ball);
        scene.stepFrame(sensorFrame);
        EXPECT_EQ(masksOf(sensor), f.expected) << f.ball.x;
    }

    // After a restart a ball already inside is new to the sensor.
    putBall(balls[0], {0.1f, 0.0f, 0.0f});
    scene.stepFrame(sensorFrame);
    scene.stepFrame(sensorFrame);
    EXPECT_EQ(masksOf(sensor), (Masks{0u, 1u, 0u}));
    scene.restart();
    scene.stepFrame(sensorFrame);
    EXPECT_EQ(masksOf(sensor), (Masks{1u, 1u, 0u}));
}

TEST(PhysicsSensorMasks, ABallThroughASensorWithinOneFrameCounts)
{
    Scene scene;
    setUpStillScene(scene);
    Physics::Sphere sphere(0.005f, 1);
    Qv::Fp::Transformable node;
    Physics::Sensor sensor;
    sensor.place(sphere, node);
    scene.add(sensor);
    Ball ball;
    // 5 cm in one frame: in and out again between two frame ends.
    PhysicsTest::setUpBall(ball, {-0.025f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f});
    scene.add(ball);
    scene.stepFrame(sensorFrame);
    EXPECT_GT(ball.m_position.x, 0.02f);
    EXPECT_EQ(masksOf(sensor), (Masks{1u, 1u, 0u}));
    scene.stepFrame(sensorFrame);
    EXPECT_EQ(masksOf(sensor), (Masks{0u, 0u, 1u}));
}

TEST(PhysicsSensorMasks, MeshSensorTestsTheTrianglesOfTheBallsCell)
{
    // A sensor plate 10 cm by 5 cm in its node's y-z plane; the node stands
    // at (0.1, 0, 0.2), turned a quarter about the world's y axis, so that the
    // plate lies in the world's x-y plane.
    std::vector<MeshTool::Triangle> plate;
    MeshTool::addQuad(plate, {0.0f, 0.0f, -0.05f}, {0.0f, 0.05f, 0.0f}, {0.0f, 0.0f, 0.1f}, 1);
    auto mesh = ElementTest::makeBodyMesh(plate);
    Qv::Fp::Transformable node;
    node.m_matrix =
        ElementTest::frame({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.2f});
    node.transformChanged();

    struct Case {
        const char *name;
        Point3_float ball;
        bool touching;
    };
    const Case cases[] = {
        {"touching the face", {0.12f, 0.02f, 0.21f}, true},
        {"touching the edge", {0.16f, 0.02f, 0.2f}, true},
        {"in front of the face", {0.12f, 0.02f, 0.18f}, false},
        {"beyond the edge", {0.17f, 0.02f, 0.2f}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        setUpStillScene(scene);
        Physics::Sensor sensor;
        sensor.place(*mesh, node);
        scene.add(sensor);
        ASSERT_EQ(scene.m_meshSensors.getCount(), 1);
        Ball ball;
        PhysicsTest::setUpBall(ball, c.ball);
        scene.add(ball);
        scene.stepFrame(sensorFrame);
        EXPECT_EQ(sensor.inside(), c.touching ? 1u : 0u);
    }
}

// Whether the sphere's surface meets the segment: the segment comes within
// r of the centre and does not lie wholly inside.
bool surfaceMeetsSegment(const Point3_float &centre, float r, const Point3_float &a, const Point3_float &b)
{
    const Vector3_float d = b - a;
    float t = (centre - a).dot(d) / d.lengthSquared();
    t = std::clamp(t, 0.0f, 1.0f);
    const float nearest = ((a + d * t) - centre).length();
    const float farthest = std::max((a - centre).length(), (b - centre).length());
    return nearest <= r && farthest >= r;
}

// The wire of a roll-over: 4 cm long across its node's x axis, bowed up 1 cm.
struct Wire
{
    Wire()
    {
        sensor.m_points[0] = Point3_float(-0.02f, 0.005f, 0.0f);
        sensor.m_points[1] = Point3_float(0.0f, 0.01f, 0.0f);
        sensor.m_points[2] = Point3_float(0.02f, 0.005f, 0.0f);
        sensor.m_stepCount = 38;
        sensor.setTransformable(node);
    }

    // Whether the wire swung by k steps meets the ball.
    bool meets(const Ball &ball, int k) const
    {
        const float angle = static_cast<float>(k) * 3.14159265f / 76.0f;
        const float c = std::cos(angle), s = std::sin(angle);
        Point3_float p[3];
        for (int i = 0; i < 3; ++i) {
            const Point3_float &q = sensor.m_points[i];
            p[i] = Point3_float(q.x, c * q.y - s * q.z, c * q.z + s * q.y);
        }
        return surfaceMeetsSegment(ball.m_position, ball.m_radius, p[0], p[1]) ||
               surfaceMeetsSegment(ball.m_position, ball.m_radius, p[1], p[2]);
    }

    Qv::Fp::Transformable node;
    Physics::WireSensor sensor;
};

TEST(PhysicsWireSensor, TheBallSwingsTheWireAsFarAsItPushes)
{
    Wire wire;
    Ball far, near, onAxis;
    PhysicsTest::setUpBall(far, {0.0f, 0.0135f, -0.05f});
    PhysicsTest::setUpBall(near, {0.0f, 0.0135f, 0.006f});
    PhysicsTest::setUpBall(onAxis, {0.0f, 0.0f, 0.0f});

    EXPECT_FALSE(wire.sensor.update(far));
    EXPECT_EQ(wire.sensor.m_deflectionStep, 0);

    // The wire swings step by step while the ball still meets it.
    ASSERT_TRUE(wire.meets(near, 0));
    EXPECT_TRUE(wire.sensor.update(near));
    const int k = wire.sensor.m_deflectionStep;
    EXPECT_GT(k, 1);
    EXPECT_LT(k, 38);
    EXPECT_TRUE(wire.meets(near, k - 1));
    EXPECT_FALSE(wire.meets(near, k));

    // A ball that meets the wire at every step swings it a quarter turn.
    wire.sensor.m_deflectionStep = 0;
    EXPECT_TRUE(wire.sensor.update(onAxis));
    EXPECT_EQ(wire.sensor.m_deflectionStep, 38);
}

TEST(PhysicsWireSensor, ADeflectedWireReportsEveryBallWhenAsked)
{
    for (bool report : {true, false}) {
        SCOPED_TRACE(report);
        Wire wire;
        wire.sensor.m_reportWhileDeflected = report ? 1 : 0;
        Ball near, far;
        PhysicsTest::setUpBall(near, {0.0f, 0.0135f, 0.006f});
        PhysicsTest::setUpBall(far, {0.3f, 0.0135f, 0.3f});
        EXPECT_TRUE(wire.sensor.update(near));
        const int k = wire.sensor.m_deflectionStep;
        EXPECT_EQ(wire.sensor.update(far), report);
        EXPECT_EQ(wire.sensor.m_deflectionStep, k);
    }
}

TEST(PhysicsWireSensor, InTheSceneItReportsAndShowsItsSwing)
{
    Scene scene;
    setUpStillScene(scene);
    Wire wire;
    wire.node.m_matrix.setTranslation(Point3_float(0.0f, 0.0f, 0.3f));
    wire.node.transformChanged();
    wire.sensor.setTransformable(wire.node);
    scene.add(wire.sensor);
    Ball ball;
    PhysicsTest::setUpBall(ball, {0.0f, 0.0135f, 0.306f});
    scene.add(ball);
    scene.stepFrame(sensorFrame);
    EXPECT_EQ(masksOf(wire.sensor), (Masks{1u, 1u, 0u}));
    const int k = wire.sensor.m_deflectionStep;
    EXPECT_GT(k, 0);
    Qv::Matrix_float expected = Qv::Matrix_float::identity;
    expected.setTranslation(Point3_float(0.0f, 0.0f, 0.3f));
    expected.rotateX_float(static_cast<float>(k) * 0.0413367f);
    EXPECT_EQ(wire.node.getLocalMatrix(), expected);

    // The nudge offset moves the wire with the table.
    scene.setAdditionalPosition(Vector3_float(0.0f, 0.0f, 0.5f));
    scene.stepFrame(sensorFrame);
    EXPECT_EQ(masksOf(wire.sensor), (Masks{0u, 0u, 1u}));
    EXPECT_EQ(wire.sensor.m_deflectionStep, 0);
    EXPECT_EQ(wire.node.getLocalMatrix().getAxisY(), Vector3_float(0.0f, 1.0f, 0.0f));
}

TEST(PhysicsPointMagnet, PullsByTheInverseSquareOfTheDistance)
{
    Qv::Fp::Transformable node;
    node.m_matrix.setTranslation(Point3_float(0.0f, 0.1f, 0.0f));
    node.transformChanged();
    Physics::PointMagnet magnet;
    magnet.m_transformable = &node;
    magnet.m_strength = 0.002f;
    const float h = 0.0012f;

    struct Case {
        float distance;
        float pulledAs;
    };
    // Closer than 1 mm the pull is that of 1 mm.
    const Case cases[] = {{0.0005f, 0.001f}, {0.001f, 0.001f}, {0.05f, 0.05f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        Ball ball;
        PhysicsTest::setUpBall(ball, {c.distance, 0.1f, 0.0f}, {0.0f, 0.0f, 0.0f});
        magnet.update(h, ball);
        const float a = 0.002f / (c.pulledAs * c.pulledAs);
        EXPECT_FLOAT_EQ(ball.m_velocity.x, -a * h);
        EXPECT_FLOAT_EQ(ball.m_position.x, c.distance - 0.5f * a * h * h);
        EXPECT_EQ(ball.m_velocity.y, 0.0f);
    }

    // No pull at the very centre, and none without strength.
    Ball centred;
    PhysicsTest::setUpBall(centred, {0.0f, 0.1f, 0.0f}, {0.1f, 0.0f, 0.0f});
    magnet.update(h, centred);
    EXPECT_EQ(centred.m_velocity, Vector3_float(0.1f, 0.0f, 0.0f));
    EXPECT_EQ(centred.m_position, Point3_float(0.0f, 0.1f, 0.0f));
    magnet.m_strength = 0.0f;
    Ball near;
    PhysicsTest::setUpBall(near, {0.01f, 0.1f, 0.0f});
    magnet.update(h, near);
    EXPECT_EQ(near.m_velocity, Vector3_float(0.0f, 0.0f, 0.0f));
}

TEST(PhysicsPointMagnet, PullsOnlyTheBallsOfItsMask)
{
    Scene scene;
    setUpStillScene(scene);
    Qv::Fp::Transformable node;
    Physics::PointMagnet magnet;
    magnet.m_transformable = &node;
    magnet.m_strength = 0.001f;
    magnet.m_ballMask = 2u;
    scene.add(magnet);
    Ball balls[2];
    PhysicsTest::setUpBall(balls[0], {0.1f, 0.0f, 0.0f});
    PhysicsTest::setUpBall(balls[1], {0.0f, 0.0f, 0.1f});
    scene.add(balls[0]);
    scene.add(balls[1]);
    scene.stepFrame(0.0012f);
    EXPECT_EQ(balls[0].m_velocity, Vector3_float(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(balls[1].m_velocity.z, -0.1f * 0.0012f);
}

// A rail of two segments in its node's frame: 10 cm along x, then 10 cm
// along x and z; the node stands at (0.3, 0.02, -0.1), turned a quarter about
// the world's y axis.
struct Rail
{
    Rail()
    {
        const Point3_float points[3] = {{0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.1f}};
        rail.setPoints(points, 3);
        rail.m_node = &node;
        rail.m_material = 2;
        node.m_matrix =
            ElementTest::frame({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.3f, 0.02f, -0.1f});
        node.transformChanged();
        PhysicsTest::setUpScene(scene);
    }

    Point3_float world(float x, float y, float z) { return node.getWorldMatrix().transformPoint(Point3_float(x, y, z)); }
    Vector3_float worldVector(float x, float y, float z)
    {
        return node.getWorldMatrix().transformVector(Vector3_float(x, y, z));
    }

    Qv::Fp::Transformable node;
    Physics::BallSpline rail;
    Scene scene;
};

void expectNear(const Qv::Tuple3_float &actual, const Qv::Tuple3_float &expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(PhysicsRail, BallsFollowTheSegmentsAndBounceAtTheEnds)
{
    const float s = std::sqrt(0.5f);
    struct Case {
        const char *name;
        // Ball and velocity in the rail's frame; then where it is put and how
        // it moves afterwards.
        Point3_float ball;
        Vector3_float velocity;
        Point3_float placed;
        Vector3_float after;
    };
    const Case cases[] = {
        // Along the first segment: the part of the velocity along it stays.
        {"on a segment", {0.05f, 0.01f, 0.002f}, {1.0f, 0.5f, -0.3f}, {0.05f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        // Past the end, moving out at 2 m/s: back at 1 m/s (restitution 0.5).
        {"past the end", {0.21f, 0.0f, 0.11f}, {2.0f * s, 0.0f, 2.0f * s}, {0.2f, 0.0f, 0.1f}, {-s, 0.0f, -s}},
        {"past the start", {-0.01f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        // Beyond the bend the ball is carried onto the next direction.
        {"round the bend", {0.102f, 0.0f, -0.004f}, {2.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rail rail;
        rail.scene.m_materials[2].restitution = 0.5f;
        Ball ball;
        PhysicsTest::setUpBall(ball, rail.world(c.ball.x, c.ball.y, c.ball.z),
                               rail.worldVector(c.velocity.x, c.velocity.y, c.velocity.z));
        ball.setSpline(&rail.rail);
        ball.applySpline_(Vector3_float(0.0f, 0.0f, 0.0f), rail.scene.m_materials);
        expectNear(ball.m_position, rail.world(c.placed.x, c.placed.y, c.placed.z), 1e-6f);
        expectNear(ball.m_velocity, rail.worldVector(c.after.x, c.after.y, c.after.z), 1e-5f);
        // Rolling about the horizontal axis across the motion.
        const Vector3_float v = ball.m_velocity;
        expectNear(ball.m_angularVelocity, Vector3_float(v.z, 0.0f, -v.x) / ball.m_radius, 1e-2f);
    }
}

TEST(PhysicsRail, ABallOnARailRunsDownItAndComesBack)
{
    // A straight rail down the playfield; gravity carries the ball to its
    // end, where it bounces back at half its speed. A restart takes the ball
    // off the rail.
    Scene scene;
    PhysicsTest::setUpScene(scene);
    scene.m_materials[2].restitution = 0.5f;
    Qv::Fp::Transformable node;
    Physics::BallSpline rail;
    const Point3_float points[2] = {{0.0f, 0.05f, -0.1f}, {0.0f, 0.05f, 0.1f}};
    rail.setPoints(points, 2);
    rail.m_node = &node;
    scene.add(rail);
    Ball ball;
    PhysicsTest::setUpBall(ball, {0.0f, 0.05f, -0.1f});
    scene.add(ball);
    ball.setSpline(&rail);
    float fastest = 0.0f;
    bool bounced = false;
    for (int frame = 0; frame < 60 && !bounced; ++frame) {
        scene.stepFrame(sensorFrame);
        ASSERT_EQ(ball.m_position.x, 0.0f);
        ASSERT_EQ(ball.m_position.y, 0.05f);
        ASSERT_LE(ball.m_position.z, 0.1f);
        EXPECT_EQ(ball.m_velocity.y, 0.0f);
        if (ball.m_velocity.z < 0.0f) {
            bounced = true;
            EXPECT_NEAR(ball.m_velocity.z, -0.5f * fastest, 0.1f * fastest);
        }
        fastest = std::max(fastest, ball.m_velocity.z);
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(fastest, 0.5f);
    scene.restart();
    EXPECT_EQ(ball.m_spline, nullptr);
}

} // namespace
