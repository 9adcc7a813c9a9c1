// After warm-up a frame allocates nothing. Every allocation of this test
// program passes the counting operators below; only the frames of the test
// are counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Physics/scene.h"
#include "Physics/sensor.h"
#include "physicstest.h"

namespace {

std::atomic<bool> physicsCountAllocations{false};
std::atomic<long> physicsAllocationCount{0};

void *physicsCountedAllocate(std::size_t size, std::size_t alignment)
{
    if (physicsCountAllocations.load(std::memory_order_relaxed))
        physicsAllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    void *p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

void *operator new(std::size_t size) { return physicsCountedAllocate(size, 0); }
void *operator new[](std::size_t size) { return physicsCountedAllocate(size, 0); }
void *operator new(std::size_t size, std::align_val_t a) { return physicsCountedAllocate(size, std::size_t(a)); }
void *operator new[](std::size_t size, std::align_val_t a) { return physicsCountedAllocate(size, std::size_t(a)); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using Physics::Ball;
using Qv::Vector3_float;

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
        auto ball = std::make_unique<Ball>();
        PhysicsTest::setUpBall(*ball, {-0.15f + 0.05f * static_cast<float>(i), 0.0135f, -0.2f},
                               {0.3f * static_cast<float>(i % 3) - 0.3f, 0.0f, 0.5f});
        scene.add(*ball);
        balls.push_back(std::move(ball));
    }
    for (int f = 0; f < 10; ++f)
        scene.stepFrame(1.0f / 60.0f);

    physicsAllocationCount = 0;
    int framesWithBallContacts = 0;
    int framesWithSensor = 0;
    physicsCountAllocations = true;
    for (int f = 0; f < 200; ++f) {
        scene.preSfx();
        scene.stepFrame(1.0f / 60.0f);
        bool ballContact = false;
        for (const auto &ball : balls)
            ballContact = ballContact || !ball->m_ballContacts.isEmpty();
        framesWithBallContacts += ballContact ? 1 : 0;
        framesWithSensor += sensor.inside() ? 1 : 0;
    }
    physicsCountAllocations = false;
    EXPECT_EQ(physicsAllocationCount.load(), 0);

    // The scene did meet the floor, the wall, other balls and the sensor meanwhile.
    EXPECT_GT(scene.m_statistics.resolvedContacts, 1000u);
    EXPECT_GT(framesWithBallContacts, 0);
    EXPECT_GT(framesWithSensor, 0);
}

TEST(PhysicsAllocation, CountingSeesAllocations)
{
    physicsAllocationCount = 0;
    physicsCountAllocations = true;
    Qv::DynamicArray<int> array;
    array.add(1);
    physicsCountAllocations = false;
    EXPECT_EQ(physicsAllocationCount.load(), 1);
}

} // namespace
