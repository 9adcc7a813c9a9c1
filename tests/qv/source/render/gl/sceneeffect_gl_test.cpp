// Scenes drawing quads through effect materials on a headless context:
// runs of one material and of equal instances share one pass set-up, every
// pass reaches every surface of its run with the node's flags, a mirrored
// node culls the other side, and the frame matches its reference image.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/effectmaterial.h"
#include "render/graphics.h"
#include "rendertestkinds.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "support/effects/effectmaterialmodels.h"
#include "support/gl/glcalls.h"
#include "support/gl/headlessgl.h"

namespace {

using ModelTool::EffectMaterialDescription;
using ModelTool::EffectParameterDescription;
using ModelTool::EffectTechniqueDescription;
using Qv::Matrix_float;
using Qv::Fp::Transformable;
using rendertest::Journal;
using rendertest::TestRenderable;
using rendertest::placed;
using zztest::gl::HeadlessContext;

// One flat colour per material; technique 0 draws opaque quads with back
// faces culled, technique 1 blends without writing depth, technique 2 has
// two opaque passes.
const std::string source =
    "uniform highp mat4 worldViewProjection;\n"
    "uniform lowp vec4 diffuseColor;\n"
    "// QVBEGIN vs\n"
    "attribute highp vec3 pos;\n"
    "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n"
    "// QVEND\n"
    "// QVBEGIN ps\n"
    "precision mediump float;\n"
    "void main() { gl_FragColor = diffuseColor; }\n"
    "// QVEND\n"
    "technique Opaque { pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps();\n"
    "  QvBlend = none; QvCullFace = back; } }\n"
    "technique Blended { pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps();\n"
    "  QvBlend = blend; QvDepthWriteEnable = false; QvCullFace = none; } }\n"
    "technique Twice {\n"
    "  pass P0 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps(); QvCullFace = back; }\n"
    "  pass P1 { VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps(); QvCullFace = back; }\n"
    "}\n";

enum Technique { Opaque = 0, Blended = 1, Twice = 2 };

EffectMaterialDescription flat(const std::string& name, float r, float g, float b, float a, Technique technique,
                               int priority = 0)
{
    EffectMaterialDescription m;
    m.name = name;
    m.priority = priority;
    EffectTechniqueDescription opaque{std::string("Opaque"), {}, 0, {{std::string("P0"), 0, 1, 2}}};
    EffectTechniqueDescription blended{std::string("Blended"), {}, 2, {{std::string("P0"), 0, 1, 2}}};
    EffectTechniqueDescription twice{std::string("Twice"), {}, 0,
                                     {{std::string("P0"), 0, 1, 2}, {std::string("P1"), 0, 1, 2}}};
    m.techniques = {opaque, blended, twice};
    m.currentTechnique = Qv::u32(technique);
    m.parameters = {EffectParameterDescription::float4("diffuseColor", r, g, b, a)};
    m.effectSourceIndex = 0;
    return m;
}

class SceneEffectGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        graphics = std::make_unique<Qv::Graphics>(gl.context());
        rendertest::lookDownZ(camera);
        scene.add(camera);
        scene.setCurrentCamera(0);
    }

    void TearDown() override
    {
        for (auto& node : nodes)
            node->removeFrom(scene);
        scene.remove(camera);
        if (loaded) {
            scene.removeFrom(gl.context());
            nodes.clear(); // the renderables let go of the materials
            loaded->release();
        }
    }

    // The materials, loaded from one model.
    void load(const std::vector<EffectMaterialDescription>& materials)
    {
        std::vector<std::vector<Qv::u8>> blobs = effecttest::blobs();
        blobs[0] = effecttest::bytesOf(source);
        loaded = std::make_unique<effecttest::Loaded>(effecttest::model(materials, effecttest::programs(), blobs));
    }
    Qv::EffectMaterial& material(int i) { return loaded->material(i); }

    // A node whose quad is drawn with the material.
    TestRenderable& quad(const char* tag, const Matrix_float& matrix, Qv::Material* m)
    {
        nodes.push_back(std::make_unique<Transformable>());
        Transformable& t = *nodes.back();
        t.setMatrix(matrix);
        auto* renderable = new TestRenderable(tag, &journal);
        renderable->addSurface(m);
        t.setRenderable(renderable);
        t.addTo(scene);
        return *renderable;
    }

    // Uploads the scene and draws a cleared frame.
    void frame(const Qv::RenderFlags& flags = {})
    {
        Qv::materialRepository.updateMaterialManagers();
        if (!uploaded) {
            scene.upload(gl.context(), false);
            uploaded = true;
        }
        graphics->lock();
        gl.context().syncCachedStates();
        graphics->setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
        graphics->clear(3);
        scene.render(*graphics, flags);
        graphics->unlock();
    }

    HeadlessContext gl{64, 64};
    std::unique_ptr<Qv::Graphics> graphics;
    Qv::Fp::PerspectiveCamera camera;
    Journal journal;
    Qv::Fp::Scene scene;
    std::unique_ptr<effecttest::Loaded> loaded;
    std::vector<std::unique_ptr<Transformable>> nodes;
    bool uploaded = false;
};

TEST_F(SceneEffectGlTest, RunsOfOneMaterialAndOfEqualInstancesShareOnePassSetUp)
{
    // A twin of red with equal values, and green of the same prototype with
    // another colour (a priority higher, so that it sorts after both reds).
    load({flat("red", 1, 0, 0, 1, Opaque), flat("twin", 1, 0, 0, 1, Opaque), flat("green", 0, 1, 0, 1, Opaque, 1)});
    ASSERT_EQ(material(0).getPrototypeIndex(), material(1).getPrototypeIndex());
    ASSERT_EQ(material(0).getPrototypeIndex(), material(2).getPrototypeIndex());
    quad("a", placed(-1, 0, -3), &material(0));
    quad("b", placed(0, 0, -3), &material(1));
    quad("c", placed(1, 0, -3), &material(0));
    quad("d", placed(0, 1, -3), &material(2));
    frame();
    zztest::gl::resetGlCallCounts();
    frame();
    // One pass set-up (its colour upload) for the three red quads, one for green.
    EXPECT_EQ(zztest::gl::glCallCounts().uniform4fv, 2);
    const std::vector<std::string> lines = journal.lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.back(), "green draw d 10000");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // A changed value splits the twin off into a run of its own.
    material(1).animatableSet(0, 0.5f);
    zztest::gl::resetGlCallCounts();
    frame();
    EXPECT_EQ(zztest::gl::glCallCounts().uniform4fv, 3);
}

TEST_F(SceneEffectGlTest, EveryPassReachesTheRunWithTheNodeFlags)
{
    load({flat("twice", 1, 1, 1, 1, Twice)});
    quad("plain", placed(-1, 0, -3), &material(0));
    quad("mirrored", placed(1, 0, -3, true), &material(0));
    journal.clear();
    Qv::RenderFlags flags;
    flags.passSelector = 0x00080000;
    frame(flags);
    // The options reach each draw unchanged, the pass numbers count up, and
    // the flags byte (visible, mirrored) sits in bits 16 to 18.
    const std::vector<std::string> expected = {"twice draw plain 90000", "twice draw mirrored d0000",
                                               "twice draw plain 90001", "twice draw mirrored d0001"};
    EXPECT_EQ(journal.lines(), expected);
}

TEST_F(SceneEffectGlTest, FrameMatchesItsReference)
{
    load({flat("red", 1, 0, 0, 1, Opaque), flat("green", 0, 1, 0, 1, Opaque), flat("blue", 0, 0, 1, 1, Opaque),
          flat("yellow", 1, 1, 0, 0.5f, Blended), flat("white", 1, 1, 1, 1, Opaque)});
    quad("red", placed(-0.5f, 0.4f, -2), &material(0));
    quad("green", placed(0.5f, 0.4f, -2), &material(1));
    // Mirrored: its quad faces away unless the culled side swaps too. (Apart
    // from red and green: opaque quads of one program draw in repository
    // order, which the test does not fix.)
    quad("blue", placed(0, -0.7f, -2.2f, true), &material(2));
    // Blended, nearer, over red and green: drawn after them.
    quad("yellow", placed(0, 0.4f, -1.5f), &material(3));
    // Culled and switched off: neither shows.
    quad("culled", placed(0, 0, -1), &material(4)).m_visibility = 0;
    quad("off", placed(0, 0, -1), &material(4));
    nodes.back()->setRenderSwitch(false);
    frame();
    const zztest::gl::Image image = zztest::gl::readBack(gl.context());
    EXPECT_TRUE(zztest::gl::matchesReference(image, "scene_effect_quads"));
    // Spot checks: blue below the centre, half-yellow over red, and where
    // only the white quads would cover, the clear colour.
    EXPECT_EQ(image.pixelText(32, 42), "(0, 0, 255, 255)");
    const std::uint8_t* overRed = image.at(24, 22);
    EXPECT_NEAR(overRed[0], 255, 2);
    EXPECT_NEAR(overRed[1], 128, 2);
    EXPECT_EQ(image.pixelText(18, 40), "(0, 0, 0, 255)");
}

} // namespace
