// Particles and sprites on a headless Mesa context: an emitter with a fixed
// seed after 30 steps against its reference image, the two vertex buffers
// per context filled in turn, nothing drawn without live particles, the
// buffers' life with uploads and removals, and a sprite at its node.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "render/effectelement.h"
#include "render/effectmaterial.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "support/effects/particlemodels.h"
#include "support/gl/headlessgl.h"

namespace {

using particletest::ParticleCurveDescription;
using particletest::ParticleEmitterDescription;
using particletest::ParticleShapeDescription;
using Qv::Matrix_float;
using Qv::Point3_float;
using Qv::s32;
using zztest::gl::HeadlessContext;

// A burst from a spherical shell: red to blue, fading, spinning.
ParticleEmitterDescription burst()
{
    ParticleEmitterDescription d = particletest::basicEmitter();
    d.seed = 20261214;
    d.maximum = 96;
    d.flags = 0x10000 | 0x40000;
    d.shape = ParticleShapeDescription::sphere(0.1f, 0.3f, 0.0f, 0.4f);
    d.curve(0, ParticleCurveDescription::constant(120.0f));
    d.curve(1, ParticleCurveDescription::constant(0.4f));
    d.curve(2, ParticleCurveDescription::constant(0.9f));
    d.curve(3, ParticleCurveDescription::constant(1.5f));
    d.curve(4, ParticleCurveDescription::constant(2.5f));
    d.curve(9, ParticleCurveDescription::constant(0.3f));
    d.curve(10, ParticleCurveDescription::constant(0.5f));
    d.curve(16, ParticleCurveDescription::line(1.0f, 0.3f));
    d.curve(17, ParticleCurveDescription::line(0.8f, 0.3f));
    d.curve(18, ParticleCurveDescription::line(0.2f, 1.0f));
    d.curve(19, ParticleCurveDescription::keyed({{0, 0}, {0.1f, 1}, {1, 0}}));
    d.curve(22, ParticleCurveDescription::constant(-1.5f));
    return d;
}

// A model with an emitter "burst" and a sprite "sprite" (1 x 0.5 at x = 1),
// uploaded to a cleared 64 x 64 target seen from z = 4.
class Stage {
public:
    Stage()
        : m_graphics(m_gl.context()),
          m_loaded(new effecttest::Loaded(particletest::model(
              {ModelTool::particleEmitterNode("burst", burst()),
               ModelTool::sprite3DNode("sprite", 1, 1.0f, 0.5f).translated(1.0f, 0.0f, 0.0f)})))
    {
        m_graphics.lock();
        m_gl.context().syncCachedStates();
        m_graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
        m_graphics.clear(3);
        m_camera.set(Qv::Fp::PerspectiveFrustum(1.0f, 1.0f, 0.5f, 20.0f));
        m_camera.setTranslation(Point3_float(0, 0, 4));
        m_graphics.setCamera(m_camera);
        Qv::materialRepository.updateMaterialManagers();
        emitter().upload(context(), false);
        sprite().upload(context(), false);
    }
    ~Stage()
    {
        emitter().removeFrom(context());
        sprite().removeFrom(context());
        delete m_loaded;
    }

    bool ok() const { return m_gl.ok(); }
    Qv::GraphicsContext& context() { return m_gl.context(); }
    Qv::Fp::ParticleEmitter& emitter() { return particletest::emitter(*m_loaded, "burst"); }
    Qv::Fp::Sprite3D& sprite()
    {
        return static_cast<Qv::Fp::EffectElement_Sprite3D&>(m_loaded->model().getSpaceByName("sprite")).getSprite();
    }
    Qv::Fp::Space& node(const char* name) { return m_loaded->model().getSpaceByName(name); }
    zztest::gl::Image image() { return zztest::gl::readBack(m_gl.context()); }
    void render(Qv::Fp::Scene& scene, const Qv::RenderFlags& flags) { scene.render_(m_graphics, flags); }

    // Model, model-view and model-view-projection of a model matrix, as the
    // scene hands them to a surface.
    void matricesOf(const Matrix_float& model, float out[48])
    {
        Matrix_float mv, mvp;
        Qv::multiply(&mv, &m_graphics.getViewMatrix(), &model);
        Qv::multiply(&mvp, &m_graphics.getProjectionMatrix(), &mv);
        for (int i = 0; i < 16; ++i) {
            out[i] = model.m[i];
            out[16 + i] = mv.m[i];
            out[32 + i] = mvp.m[i];
        }
    }

    // Draws a surface's render through its material's passes, as the scene
    // does; the array buffer bound after the last render.
    template<class Surface>
    GLuint draw(Surface& surface, const Matrix_float& model)
    {
        GLint bound = 0;
        float matrices[48];
        matricesOf(model, matrices);
        const Qv::EffectMaterial& material = static_cast<const Qv::EffectMaterial&>(*surface.material());
        const s32 passes = material.begin(context(), 0);
        for (s32 p = 0; p < passes; ++p) {
            Qv::PassParameters* pass = material.beginPass(context(), p);
            surface.render(m_graphics, pass, matrices, static_cast<Qv::u32>(p));
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
            material.endPass(context(), p);
        }
        material.end(context(), passes);
        context().setVertexAttribArrayEnable(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return GLuint(bound);
    }

private:
    HeadlessContext m_gl{64, 64};
    Qv::Graphics m_graphics;
    Qv::Fp::PerspectiveCamera m_camera;
    effecttest::Loaded* m_loaded;
};

TEST(ParticleGlTest, BurstAfterThirtyStepsMatchesItsReference)
{
    Stage stage;
    ASSERT_TRUE(stage.ok());
    Qv::Fp::ParticleEmitter& e = stage.emitter();
    for (int i = 0; i < 30; ++i)
        e.process(1.0f / 60.0f, Matrix_float::identity);
    ASSERT_GT(e.getLiveCount(), 20);
    stage.draw(e, Matrix_float::identity);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(zztest::gl::matchesReference(stage.image(), "particle_burst"));
}

TEST(ParticleGlTest, SceneDrawsTheBurstAsItsReference)
{
    Stage stage;
    ASSERT_TRUE(stage.ok());
    for (int i = 0; i < 30; ++i)
        stage.emitter().process(1.0f / 60.0f, Matrix_float::identity);
    // The scene of the burst alone.
    Qv::Fp::Scene scene;
    scene.addRenderable(stage.node("burst"));
    Qv::RenderFlags flags;
    stage.render(scene, flags);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(zztest::gl::matchesReference(stage.image(), "particle_burst"));
    scene.removeRenderable(stage.node("burst"));
}

TEST(ParticleGlTest, DrawsFillTheTwoBuffersInTurn)
{
    Stage stage;
    ASSERT_TRUE(stage.ok());
    Qv::Fp::ParticleEmitter& e = stage.emitter();
    const GLuint first = e.vertexBuffer(stage.context(), 0);
    const GLuint second = e.vertexBuffer(stage.context(), 1);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_NE(first, second);

    // Nothing live: nothing drawn, no buffer touched.
    EXPECT_EQ(stage.draw(e, Matrix_float::identity), 0u);
    EXPECT_EQ(e.m_currentBuffer, 0);

    e.process(0.1f, Matrix_float::identity);
    ASSERT_GT(e.getLiveCount(), 0);
    std::vector<GLuint> drawn;
    for (int i = 0; i < 3; ++i)
        drawn.push_back(stage.draw(e, Matrix_float::identity));
    EXPECT_EQ(drawn, (std::vector<GLuint>{first, second, first}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ParticleGlTest, BuffersLiveFromTheFirstUploadToTheLastRemoval)
{
    Stage stage;
    ASSERT_TRUE(stage.ok());
    Qv::Fp::ParticleEmitter& e = stage.emitter();
    const GLuint first = e.vertexBuffer(stage.context(), 0);
    e.upload(stage.context(), false); // a second upload shares the buffers
    EXPECT_EQ(e.vertexBuffer(stage.context(), 0), first);
    e.removeFrom(stage.context());
    EXPECT_TRUE(glIsBuffer(first));
    e.removeFrom(stage.context());
    EXPECT_FALSE(glIsBuffer(first));
    EXPECT_EQ(e.vertexBuffer(stage.context(), 0), 0u);
    e.upload(stage.context(), false); // for the stage's own removal
}

TEST(ParticleGlTest, SpriteDrawsAtItsNode)
{
    Stage stage;
    ASSERT_TRUE(stage.ok());
    stage.draw(stage.sprite(), stage.node("sprite").getWorldMatrix());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const zztest::gl::Image image = stage.image();
    // x = 1 at distance 4 with a 1 radian field: about 17 pixels right of
    // the centre; nothing at the centre.
    const std::uint8_t* at = image.at(32 + 17, 32);
    EXPECT_EQ(at[0], 0) << image.pixelText(49, 32);
    EXPECT_GT(at[1], 100) << image.pixelText(49, 32);
    EXPECT_EQ(image.at(32, 32)[1], 0) << image.pixelText(32, 32);
    // Half as high as wide.
    EXPECT_EQ(image.at(49, 32 - 8)[1], 0) << image.pixelText(49, 24);
}

} // namespace
