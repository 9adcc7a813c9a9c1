// The pose of a 77-joint skeleton (the most one draw of a skinned mesh
// takes): every joint turned by a rotation write, as an animation frame
// does, then the joint and vertex matrices recomputed in one forward pass.
// "allocations" must stay 0.
#include <benchmark/benchmark.h>

#include <cmath>

#include "base/matrix.h"
#include "scene/skeleton.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int jointCount = 77;

// A tree of 77 joints: a spine of 7 with five chains of 14 joints.
void buildSkeleton(Qv::Fp::Skeleton &skeleton)
{
    skeleton.setNJoints(jointCount);
    for (int i = 0; i < jointCount; ++i) {
        Qv::Fp::Skeleton::JointRecord &joint = skeleton.m_joints[i];
        joint.local = Qv::Matrix_float::identity;
        joint.local.m[13] = 1.0f;
        joint.parent = i == 0 ? 0 : (i < 7 ? i - 1 : ((i - 7) % 14 == 0 ? 6 : i - 1));
        skeleton.m_bindInverse[i] = Qv::Matrix_float::identity;
        skeleton.m_bindInverse[i].m[13] = -float(i);
    }
}

void pose(benchmark::State &state)
{
    Qv::Fp::Skeleton skeleton;
    buildSkeleton(skeleton);
    float angle = 0.0f;
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        angle += 0.01f;
        const Qv::Quaternion_float q(0.0f, std::sin(angle), 0.0f, std::cos(angle));
        for (int j = 0; j < jointCount; ++j)
            skeleton.animatableSet(j * 4, q);
        benchmark::DoNotOptimize(skeleton.getVertexMatrices()[jointCount - 1].m[12]);
    }
    zztest::countAllocations = false;
    state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
    state.counters["joints"] = jointCount;
}

// The pass alone, after one joint changed.
void poseOneJointChanged(benchmark::State &state)
{
    Qv::Fp::Skeleton skeleton;
    buildSkeleton(skeleton);
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.001f;
        skeleton.animatableSet(0, x);
        benchmark::DoNotOptimize(skeleton.getVertexMatrices()[jointCount - 1].m[12]);
    }
    state.counters["joints"] = jointCount;
}

BENCHMARK(pose);
BENCHMARK(poseOneJointChanged);

} // namespace
