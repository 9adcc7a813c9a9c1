// Scenes of static meshes on a small headless target: the CPU time of a
// frame of 100 and 1,000 mesh nodes (each one draw call of a quad, all in
// view, through four effect materials), and the OpenGL calls per frame:
// indexed draws, state calls past the context's cache and colour uploads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "headlesstarget.h"
#include "render/graphics.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "support/effects/meshmodels.h"
#include "support/gl/glcalls.h"

namespace {

void BM_StaticMeshScene(benchmark::State& state)
{
    benchsupport::HeadlessTarget target;
    Qv::GraphicsContext& context = target.context;
    Qv::Graphics& graphics = target.graphics;
    Qv::Fp::PerspectiveCamera& camera = target.camera;

    // Four materials, a quad mesh of each.
    const std::vector<meshtest::Position> quad = {{{-0.5f, -0.5f, 0}}, {{0.5f, -0.5f, 0}}, {{0.5f, 0.5f, 0}},
                                                  {{-0.5f, 0.5f, 0}}};
    std::vector<ModelTool::EffectMaterialDescription> materials;
    std::vector<ModelTool::StaticMeshDescription> meshes;
    for (int i = 0; i < 4; ++i) {
        materials.push_back(meshtest::flatMaterial("m" + std::to_string(i), float(i) / 4.0f, 0.5f, 0.5f));
        meshes.push_back(meshtest::mesh({meshtest::surface(Qv::u32(i), quad, {0, 1, 2, 0, 2, 3})}));
    }
    auto loaded = std::make_unique<effecttest::Loaded>(meshtest::flatModel(materials, meshes));

    // Nodes on a grid in front of the camera, every one in view.
    const int count = int(state.range(0));
    const int side = int(std::ceil(std::sqrt(double(count))));
    Qv::Fp::Scene scene;
    std::vector<std::unique_ptr<Qv::Fp::Transformable>> nodes;
    for (int i = 0; i < count; ++i) {
        nodes.push_back(std::make_unique<Qv::Fp::Transformable>());
        const float step = 1.6f / float(side);
        nodes.back()->setTranslation(
            Qv::Point3_float(-0.8f + step * float(i % side), -0.8f + step * float(i / side), -1.2f));
        const char* name[] = {"mesh0", "mesh1", "mesh2", "mesh3"};
        nodes.back()->setRenderable(&meshtest::meshOf(loaded->model(), name[i % 4]));
        nodes.back()->addTo(scene);
    }
    Qv::materialRepository.updateMaterialManagers();
    scene.upload(context, false);
    Qv::RenderFlags flags;
    graphics.lock();
    graphics.setCamera(camera);
    for (int warmUp = 0; warmUp < 3; ++warmUp)
        scene.render_(graphics, flags);

    zztest::gl::resetGlCallCounts();
    for (auto _ : state)
        scene.render_(graphics, flags);
    const double frames = double(state.iterations());
    const zztest::gl::GlCallCounts calls = zztest::gl::glCallCounts();
    state.counters["draws_per_frame"] = double(calls.drawElements) / frames;
    state.counters["gl_state_calls_per_frame"] = double(calls.total()) / frames;
    state.counters["use_program_per_frame"] = double(calls.useProgram) / frames;
    state.counters["colour_uploads_per_frame"] = double(calls.uniform4fv) / frames;
    state.SetItemsProcessed(state.iterations() * count);
    graphics.unlock();

    scene.removeFrom(context);
    for (auto& node : nodes)
        node->removeFrom(scene);
    nodes.clear();
    loaded.reset();
}
BENCHMARK(BM_StaticMeshScene)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
