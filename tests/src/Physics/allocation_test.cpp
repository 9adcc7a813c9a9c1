// After warm-up a frame allocates nothing. Every allocation of this test
// program passes the counting operators of support/countingnew.h; only the
// frames of the test are counted.
#include <gtest/gtest.h>

#include "Physics/scene.h"
#include "Physics/sensor.h"
#include "physicstest.h"
#include "support/countingnew.h"

namespace {

using Physics::Ball;
using Qv::Vector3_float;

// Runs a small scene with a floor, a wall, a sensor and six balls, first uncounted so its buffers
// can grow, then for 200 frames with the allocation counter switched on, and expects a count of
// zero. Contacts and sensor hits are tallied alongside, so a scene where nothing met cannot pass
// for one that allocates nothing. The second test shows that the counter does register an
// allocation, without which the zero would prove little.
TEST(PhysicsAllocation, FramesAfterWarmUpAllocateNothing)
{
    std::vector<MeshTool::Triangle> triangles = PhysicsTest::floorTriangles(0.3f, 6);
    MeshTool::addQuad(triangles, {-0.3f, 0.0f, 0.3f}, {0.6f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.0f}, 2);
    PhysicsTest::StaticMesh table(PhysicsTest::makeMesh(triangles, 0.05f));
    Physics::Scene scene;
    PhysicsTest::setUpScene(scene);
    scene.add(table.body);
    Physics::Sphere sphere(0.05f, 1);
    Qv::Fp::Transformable sensorNode;
    sensorNode.setTranslation(Qv::Point3_float(0.0f, 0.0f, 0.2f));
    Physics::Sensor sensor;
    sensor.place(sphere, sensorNode);
    scene.add(sensor);
    std::vector<std::unique_ptr<Ball>> balls;
    for (int i = 0; i < 6; ++i) {
        // Each ball lives in its own heap block, so its address stays the same when the vector
        // grows after the scene was given a reference.
        auto ball = std::make_unique<Ball>();
        // The sideways speeds repeat as -0.3, 0 and 0.3: balls 2 and 3 start 5 cm apart and close
        // at 0.6 m/s.
        PhysicsTest::setUpBall(*ball, {-0.15f + 0.05f * static_cast<float>(i), 0.0135f, -0.2f},
                               {0.3f * static_cast<float>(i % 3) - 0.3f, 0.0f, 0.5f});
        scene.add(*ball);
        balls.push_back(std::move(ball));
    }
    for (int f = 0; f < 10; ++f)
        scene.stepFrame(1.0f / 60.0f);

    // The counter is shared by the whole program, so what another test left in it must go first.
    zztest::allocationCount = 0;
    int framesWithBallContacts = 0;
    int framesWithSensor = 0;
    zztest::countAllocations = true;
    // Everything in this loop is counted, the bookkeeping too, so it keeps to plain integers,
    // flags and reads.
    for (int f = 0; f < 200; ++f) {
        scene.preSfx();
        scene.stepFrame(1.0f / 60.0f);
        bool ballContact = false;
        for (const auto &ball : balls)
            ballContact = ballContact || !ball->m_ballContacts.isEmpty();
        framesWithBallContacts += ballContact ? 1 : 0;
        framesWithSensor += sensor.inside() ? 1 : 0;
    }
    zztest::countAllocations = false;
    EXPECT_EQ(zztest::allocationCount.load(), 0);

    // The scene did meet the floor, the wall, other balls and the sensor meanwhile.
    EXPECT_GT(scene.m_statistics.resolvedContacts, 1000u);
    EXPECT_GT(framesWithBallContacts, 0);
    EXPECT_GT(framesWithSensor, 0);
}

TEST(PhysicsAllocation, CountingSeesAllocations)
{
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    Qv::DynamicArray<int> array;
    // The first element makes the empty array allocate exactly once.
    array.add(1);
    zztest::countAllocations = false;
    EXPECT_EQ(zztest::allocationCount.load(), 1);
}

} // namespace
