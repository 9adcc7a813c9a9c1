// Shader materials on a headless context: a shader's state on the Graphics
// front end, the depth switches of begin through the state cache, and a
// scene that skips surfaces of shader materials (pass set-up stops: see
// the record tests).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "../peripherymodels.h"
#include "base/log.h"
#include "scene/scenelog.h"
#include "render/graphics.h"
#include "render/shadermaterial.h"
#include "rendertestkinds.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/transformablekinds.h"
#include "support/gl/glcalls.h"
#include "support/gl/headlessgl.h"

namespace {

using Qv::Fp::ShaderMaterial;
using rendertest::CaptureSink;
using zztest::gl::HeadlessContext;

// Each test gets a fresh 16 by 16 context, a locked Graphics and one loaded material with two
// shaders, a solid one at index 0 and a texture one at index 1. The tests drive that material
// directly through setOn, begin and end, or hang it on a scene node, and compare the Graphics
// fields and the cached states with what OpenGL itself reports. Where a step is repeated, the call
// counts are reset just before it, so a total of 0 shows that the second round sent nothing.
class ShaderMaterialGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        graphics = std::make_unique<Qv::Graphics>(gl.context());
        graphics->lock();
        gl.context().syncCachedStates();
        loaded = std::make_unique<effecttest::Loaded>(peripherytest::withMaterials({peripherytest::record(
            peripherytest::shaderMaterial("m", {peripherytest::solidShader(0, {10, 20, 30, 40}),
                                                peripherytest::textureShader("unloaded.qvt")}))}));
    }

    void TearDown() override
    {
        // A failed ASSERT in SetUp returns before the model is loaded, and TearDown still runs
        // then, so loaded may be null.
        if (loaded)
            loaded->release();
    }

    // The cast is unchecked: it holds because SetUp loads a single material and makes it a shader
    // material.
    ShaderMaterial& material() { return static_cast<ShaderMaterial&>(*loaded->meta().m_materials[0]); }

    // Declared first and so destroyed last: the Graphics is built on this context and must go
    // before it.
    HeadlessContext gl{16, 16};
    std::unique_ptr<Qv::Graphics> graphics;
    std::unique_ptr<effecttest::Loaded> loaded;
};

TEST_F(ShaderMaterialGlTest, ASolidShaderSetsItsColourAndNoTexture)
{
    // Blending has to start off, or finding it on after setOn would prove nothing.
    ASSERT_FALSE(gl.context().getCachedStates().blend);
    material().shader(0).setOn(*graphics);
    EXPECT_EQ(graphics->m_shadingMode, 0);
    EXPECT_TRUE(graphics->m_color == (Qv::ColorRgba4u8{10, 20, 30, 40}));
    EXPECT_EQ(graphics->m_texture, nullptr);
    EXPECT_EQ(graphics->getFaceCulling(), Qv::FaceCulling_Back);
    EXPECT_TRUE(gl.context().getCachedStates().blend);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    // Again: blending stays on and nothing reaches OpenGL.
    zztest::gl::resetGlCallCounts();
    material().shader(0).setOn(*graphics);
    EXPECT_EQ(zztest::gl::glCallCounts().total(), 0);

    // The texture shader keeps its kind (3) and leaves the colour; its
    // texture is not loaded, so none is current.
    material().shader(1).setOn(*graphics);
    EXPECT_EQ(graphics->m_shadingMode, 3);
    EXPECT_TRUE(graphics->m_color == (Qv::ColorRgba4u8{10, 20, 30, 40}));
    EXPECT_EQ(graphics->m_texture, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderMaterialGlTest, BeginSetsTheDepthSwitchesOnce)
{
    // Both switches start opposite to what begin sets, so each has to change: depth test from off
    // to on, depth writes from on to off.
    gl.context().setDepthTestEnable(false);
    gl.context().setDepthWriteEnable(true);
    EXPECT_EQ(material().begin(gl.context(), 0), 2);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Starts as GL_TRUE so that a query that writes nothing cannot pass for GL_FALSE.
    GLboolean writes = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_FALSE);
    zztest::gl::resetGlCallCounts();
    EXPECT_EQ(material().begin(gl.context(), 0), 2);
    EXPECT_EQ(zztest::gl::glCallCounts().total(), 0);
    material().end(gl.context(), 2);
    EXPECT_EQ(material().nPasses(gl.context()), 2);
}

TEST_F(ShaderMaterialGlTest, AScenePassesOverItsSurfaces)
{
    Qv::Log::update();
    CaptureSink sink;
    Qv::log_scene.addSink(&sink);
    rendertest::Journal journal;
    Qv::Fp::PerspectiveCamera camera;
    rendertest::lookDownZ(camera);
    Qv::Fp::Scene scene;
    scene.add(camera);
    scene.setCurrentCamera(0);
    {
        // The inner block ends the node's life while the scene and the journal it refers to still
        // exist.
        Qv::Fp::Transformable node;
        node.setMatrix(rendertest::placed(0, 0, -3));
        auto* renderable = new rendertest::TestRenderable("quad", &journal);
        renderable->addSurface(&material());
        node.setRenderable(renderable);
        node.addTo(scene);
        scene.upload(gl.context(), false);
        scene.render(*graphics, Qv::RenderFlags());
        // The second frame meets the same surface again, yet the sink must hold one line in the
        // end: the message is not repeated per frame.
        scene.render(*graphics, Qv::RenderFlags());
        node.removeFrom(scene);
        scene.removeFrom(gl.context());
    }
    scene.remove(camera);
    // The sink is a local, so the log must drop its pointer before the test returns.
    Qv::log_scene.removeSink(&sink);
    EXPECT_TRUE(journal.lines().empty());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("m is not an effect material"), std::string::npos) << sink.lines[0];
}

} // namespace
