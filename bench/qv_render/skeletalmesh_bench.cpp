// Skinned meshes on a small headless target: the CPU time of a frame of 20
// skinned strips on one skeleton of 77 joints whose joints move every frame
// (the scene's skeleton update, a palette of 231 vectors per draw), with the
// palette uploads and the allocations per frame; and the CPU skinning of a
// ray test.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "headlesstarget.h"
#include "render/graphics.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "scene/skeleton.h"
#include "support/effects/skinnedmodels.h"
#include "support/gl/glcalls.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int joints = 77;

// A strip of 76 columns along x, column c on joints c and c + 1.
skintest::SkinVertex vertexAt(int column, float y)
{
    const float x = float(column) / float(joints) * 1.6f - 0.8f;
    const float j = float(column < joints - 1 ? column : joints - 2);
    return {{{x, y, -1.2f}}, {0.5f, 0.5f, 0, 0}, {j, j + 1, 0, 0}};
}

std::unique_ptr<effecttest::Loaded> skinnedModel(int meshes)
{
    std::vector<skintest::SkinVertex> vertices;
    std::vector<Qv::u32> indices;
    for (int c = 0; c < joints; ++c) {
        vertices.push_back(vertexAt(c, -0.05f));
        vertices.push_back(vertexAt(c, 0.05f));
        if (c + 1 < joints) {
            const Qv::u32 a = Qv::u32(2 * c);
            indices.insert(indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        }
    }
    std::vector<ModelTool::SkeletalMeshDescription> list;
    for (int i = 0; i < meshes; ++i)
        list.push_back(skintest::skinMesh(
            {skintest::skinSurface(0, 0, vertices, skintest::Weights::UByte4N, skintest::Joints::UByte4, indices)},
            0, {0, 0, -1.2f, 2}));
    return std::make_unique<effecttest::Loaded>(
        skintest::model({skintest::skinMaterial("skin")}, {skintest::chain(joints)}, list));
}

void BM_SkinnedMeshScene(benchmark::State& state)
{
    benchsupport::HeadlessTarget target;
    Qv::GraphicsContext& context = target.context;
    Qv::Graphics& graphics = target.graphics;
    Qv::Fp::PerspectiveCamera& camera = target.camera;

    const int meshes = int(state.range(0));
    auto loaded = skinnedModel(meshes);
    Qv::Fp::Scene scene;
    scene.add(loaded->model());
    Qv::Fp::Skeleton& skeleton = *skintest::meshOf(loaded->model(), "skin0").firstSkeleton();
    Qv::materialRepository.updateMaterialManagers();
    scene.upload(context, false);
    Qv::RenderFlags flags;
    graphics.lock();
    graphics.setCamera(camera);
    float t = 0.0f;
    // Every joint turns a little about z each frame.
    auto pose = [&] {
        t += 0.01f;
        const float s = std::sin(t * 0.05f), c = std::cos(t * 0.05f);
        for (int j = 1; j < joints; ++j)
            skeleton.animatableSet(4 * j, Qv::Quaternion_float(0, 0, s, c));
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        pose();
        scene.updateOn(context);
        scene.render_(graphics, flags);
    }

    zztest::gl::resetGlCallCounts();
    const long before = zztest::allocationCount.load();
    zztest::countAllocations = true;
    for (auto _ : state) {
        pose();
        scene.updateOn(context);
        scene.render_(graphics, flags);
    }
    zztest::countAllocations = false;
    const double frames = double(state.iterations());
    const zztest::gl::GlCallCounts calls = zztest::gl::glCallCounts();
    state.counters["draws_per_frame"] = double(calls.drawElements) / frames;
    state.counters["vector_uploads_per_frame"] = double(calls.uniform4fv) / frames;
    state.counters["allocs_per_frame"] = double(zztest::allocationCount.load() - before) / frames;
    state.SetItemsProcessed(state.iterations() * meshes);
    graphics.unlock();

    scene.removeFrom(context);
    scene.remove(loaded->model());
    loaded.reset();
}
BENCHMARK(BM_SkinnedMeshScene)->Arg(20)->Unit(benchmark::kMicrosecond);

// The deformed triangles of one strip (456 indices) as a ray test skins them.
void BM_SkinnedMeshCpuSkinning(benchmark::State& state)
{
    auto loaded = skinnedModel(1);
    Qv::MultiStreamSkeletalMesh& mesh = skintest::meshOf(loaded->model(), "skin0");
    Qv::DynamicArray<Qv::Point3_float> points;
    for (auto _ : state) {
        points.removeAll();
        mesh.m_surfaces[0].getDeformedGeometry(points);
        benchmark::DoNotOptimize(points.getItems());
    }
    state.SetItemsProcessed(state.iterations() * points.getCount());
}
BENCHMARK(BM_SkinnedMeshCpuSkinning)->Unit(benchmark::kMicrosecond);

} // namespace
