// Scene drawing on a small headless target: the CPU time of render_ for
// 1,000 and 5,000 renderables (culling, matrices, keys, the sort and the
// runs of eight effect materials, two of them blended), whose surfaces draw
// nothing themselves; the allocations per frame after the first frames, and
// the OpenGL state calls and colour uploads per frame that get past the
// context's state cache.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "render/effectmaterial.h"
#include "headlesstarget.h"
#include "render/graphics.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "support/effects/effectmaterialmodels.h"
#include "support/gl/glcalls.h"
// Every heap allocation of the process, to show that frames after the first
// allocate nothing.
#include "tests/support/countingnew.h"

namespace {

// Both techniques share the same two shader sections and differ only in their render state:
// Blended turns blending on and depth writing off. Switching between them therefore costs state
// calls without needing other shader code.
const char* const source = "uniform highp mat4 worldViewProjection;\n"
                           "uniform lowp vec4 diffuseColor;\n"
                           "// QVBEGIN vs\nattribute highp vec3 pos;\n"
                           "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n// QVEND\n"
                           "// QVBEGIN ps\nprecision mediump float;\n"
                           "void main() { gl_FragColor = diffuseColor; }\n// QVEND\n"
                           "technique Opaque { pass P0 { VertexShader = compile vs_2_0 vs(); "
                           "PixelShader = compile ps_2_0 ps(); } }\n"
                           "technique Blended { pass P0 { VertexShader = compile vs_2_0 vs(); "
                           "PixelShader = compile ps_2_0 ps(); QvBlend = blend; QvDepthWriteEnable = false; } }\n";

// Sets its material's pass up for its node and draws nothing.
class BenchSurface : public Qv::Fp::RenderableSurface {
public:
    explicit BenchSurface(Qv::Material& material) : m_material(&material) {}
    Qv::Material* material() const override { return m_material.get(); }
    void setMaterial(Qv::Material& material) override { m_material = &material; }
    void render(Qv::Graphics& graphics, Qv::PassParameters_* pass, const float* matrices, Qv::u32 flags) override
    {
        // Applies the program, state and parameters without a draw call after it, so the benchmark
        // measures the scene's own work and the state changes, not rasterisation.
        m_material->setPass(graphics, pass, matrices, flags);
    }
    Qv::SharedPointer<Qv::Material> m_material;
};

class BenchRenderable : public Qv::Fp::Renderable {
public:
    explicit BenchRenderable(Qv::Material& material) : m_surface(material) {}
    Qv::s32 nSurfaces() const override { return 1; }
    const Qv::Fp::RenderableSurface* surface(Qv::s32) const override { return &m_surface; }
    Qv::Fp::RenderableSurface* surface(Qv::s32) override { return &m_surface; }
    void removeSurface(Qv::s32) override {}
    void getBoundingSphere(const Qv::Fp::Space&, Qv::BoundingSphere_float& sphere) const override
    {
        sphere = Qv::BoundingSphere_float();
    }
    Qv::s32 bound(const Qv::Fp::Space&, const Qv::Fp::Camera&) override { return 1; }
    // A sphere of radius 0.5 around the node's origin.
    Qv::s32 bound(const Qv::Fp::Frustum& frustum, const Qv::Matrix_float& modelView) const override
    {
        // Elements 12 to 14 of the matrix are its translation, which is the node's origin in
        // camera space. The radius is not scaled, which holds because the nodes below are only
        // translated.
        return frustum.boundSphere(Qv::Point3_float(modelView.m[12], modelView.m[13], modelView.m[14]), 0.5f);
    }
    float intersectSegmentMin(const Qv::Fp::Space&, const Qv::Point3_float&, const Qv::Vector3_float&,
                              const Qv::Fp::RenderableSurface*&) const override
    {
        return 2.0f;
    }
    BenchSurface m_surface;
};

ModelTool::EffectMaterialDescription benchMaterial(int i)
{
    ModelTool::EffectMaterialDescription m;
    m.name = "m" + std::to_string(i);
    m.techniques = {{std::string("Opaque"), {}, 0, {{std::string("P0"), 0, 1, 2}}},
                    {std::string("Blended"), {}, 2, {{std::string("P0"), 0, 1, 2}}}};
    // Indexes the technique list above: materials 0 to 5 use Opaque, 6 and 7 use Blended.
    m.currentTechnique = i >= 6 ? 1 : 0;
    // The red value differs for each material, for example 0.375 for i = 3, so a change of
    // material also means a change of colour.
    m.parameters = {ModelTool::EffectParameterDescription::float4("diffuseColor", float(i) / 8.0f, 0.5f, 0.5f, 0.5f)};
    m.effectSourceIndex = 0;
    return m;
}

void BM_SceneRender(benchmark::State& state)
{
    // Declared first and so destroyed last: the scene, nodes and model below are gone before the
    // context is.
    benchsupport::HeadlessTarget target;
    Qv::GraphicsContext& context = target.context;
    Qv::Graphics& graphics = target.graphics;
    Qv::Fp::PerspectiveCamera& camera = target.camera;

    std::vector<ModelTool::EffectMaterialDescription> descriptions;
    for (int i = 0; i < 8; ++i)
        descriptions.push_back(benchMaterial(i));
    std::vector<std::vector<Qv::u8>> blobs = effecttest::blobs();
    // Replaces the effect source that the materials refer to by effectSourceIndex 0. It has to
    // happen before model() builds the file from the blobs.
    blobs[0] = effecttest::bytesOf(source);
    auto loaded =
        std::make_unique<effecttest::Loaded>(effecttest::model(descriptions, effecttest::programs(), blobs));

    // Nodes spread through (and some outside) the view, in a fixed pattern.
    const int count = int(state.range(0));
    Qv::Fp::Scene scene;
    std::vector<std::unique_ptr<Qv::Fp::Transformable>> nodes;
    // A fixed seed gives the same node positions in every run, so that results can be compared.
    Qv::u32 random = 12345;
    auto next = [&random] {
        // Unsigned arithmetic wraps at 32 bits by definition. Dropping the low 8 bits leaves 24,
        // which a float holds exactly, so the result is at least 0 and always below 1.
        random = random * 1664525u + 1013904223u;
        return float(random >> 8) / float(1 << 24);
    };
    for (int i = 0; i < count; ++i) {
        nodes.push_back(std::make_unique<Qv::Fp::Transformable>());
        Qv::Matrix_float m = Qv::Matrix_float::identity;
        // Depths lie between -1 and -41, well within the camera's near and far planes of 0.1 and
        // 100, so only the sides of the view cull nodes.
        const float z = -1.0f - 40.0f * next();
        // With a field of view of 90 degrees the view reaches as far sideways as it is deep. At z
        // = -10, x runs from -12 to 12 while the view covers -10 to 10, so about a sixth of the
        // nodes have their origin outside on this axis, and likewise for y.
        m.m[12] = (next() * 2.4f - 1.2f) * -z;
        m.m[13] = (next() * 2.4f - 1.2f) * -z;
        m.m[14] = z;
        nodes.back()->setMatrix(m);
        // Materials alternate from node to node, so the scene's sort has real work to do in
        // bringing equal ones together.
        nodes.back()->setRenderable(new BenchRenderable(loaded->material(i % 8)));
        nodes.back()->addTo(scene);
    }
    Qv::materialRepository.updateMaterialManagers();
    scene.upload(context, false);
    Qv::RenderFlags flags;
    graphics.lock();
    graphics.setCamera(camera);
    // Untimed frames let the scene's buffers grow to their working size and the state cache fill,
    // so the counters below describe a steady frame.
    for (int warmUp = 0; warmUp < 3; ++warmUp)
        scene.render_(graphics, flags);

    zztest::countAllocations = true;
    // The counter is not reset, so the value before the loop is subtracted later.
    const long before = zztest::allocationCount.load();
    zztest::gl::resetGlCallCounts();
    for (auto _ : state)
        scene.render_(graphics, flags);
    // Switched off before the counters are filled in, because adding entries to state.counters
    // allocates memory itself.
    zztest::countAllocations = false;
    const double frames = double(state.iterations());
    const zztest::gl::GlCallCounts calls = zztest::gl::glCallCounts();
    state.counters["allocs_per_frame"] = double(zztest::allocationCount.load() - before) / frames;
    state.counters["gl_state_calls_per_frame"] = double(calls.total()) / frames;
    state.counters["use_program_per_frame"] = double(calls.useProgram) / frames;
    state.counters["colour_uploads_per_frame"] = double(calls.uniform4fv) / frames;
    // Read once after the loop and not averaged: neither the camera nor the nodes move, so the
    // culling result is the same in each frame.
    state.counters["drawn"] = double(scene.getRenderNodes().getCount());
    state.SetItemsProcessed(state.iterations() * count);
    graphics.unlock();

    // Taken down in reverse: the scene leaves the context while that still exists, the nodes leave
    // the scene before they are destroyed, and the model goes last because the surfaces point to
    // its materials.
    scene.removeFrom(context);
    for (auto& node : nodes)
        node->removeFrom(scene);
    nodes.clear();
    loaded.reset();
}
BENCHMARK(BM_SceneRender)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
