// Mesh particles on a headless context: each live particle draws the
// emitter's first mesh at its place, scaled by its size, and the frame
// equals the mesh drawn there directly.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>

#include "render/effectelement.h"
#include "render/graphics.h"
#include "render/multistreamstaticmesh.h"
#include "rendertestkinds.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "support/effects/meshmodels.h"
#include "support/effects/particledescriptions.h"
#include "support/gl/headlessgl.h"

namespace {

using particletest::ParticleCurveDescription;

// A red triangle around the origin of its mesh, facing +z.
const char* const rocks = "rocks";

const std::vector<meshtest::Position> redTriangle = {{{-0.5f, -0.5f, 0}}, {{0.5f, -0.5f, 0}}, {{0, 0.5f, 0}}};

TEST(ParticleMeshGlTest, EachParticleDrawsTheFirstMeshAtItsPlace)
{
    zztest::gl::HeadlessContext gl{64, 64};
    ASSERT_TRUE(gl.ok());
    // One still particle of size 2 that never dies, five units in front of
    // the camera, drawing mesh 0 with the mesh's own material.
    particletest::ParticleEmitterDescription d = particletest::basicEmitter();
    d.flags = 0x10000 | 0x4000000;
    d.maximum = 1;
    d.meshes = {0};
    d.curve(3, ParticleCurveDescription::constant(0.0f));
    d.curve(4, ParticleCurveDescription::constant(0.0f));
    d.curve(9, ParticleCurveDescription::constant(2.0f));
    d.curve(10, ParticleCurveDescription::constant(2.0f));
    ModelTool::ModelDescription description =
        meshtest::flatModel({meshtest::flatMaterial("red")}, {meshtest::mesh({meshtest::surface(0, redTriangle)})});
    description.root.add(ModelTool::particleEmitterNode(rocks, d).translated(0.0f, 0.0f, -5.0f));
    auto loaded = std::make_unique<effecttest::Loaded>(description);
    Qv::Fp::Model& model = loaded->model();
    model.upload(gl.context(), false);
    auto& element = static_cast<Qv::Fp::EffectElement_ParticleEmitter&>(model.getSpaceByName(rocks));
    Qv::Fp::ParticleEmitter& emitter = *element.getEmitter();
    Qv::MultiStreamStaticMesh& mesh = meshtest::meshOf(model, "mesh0");
    ASSERT_EQ(emitter.getMeshes().getCount(), 1);
    EXPECT_EQ(emitter.getMeshes()[0], &mesh);
    element.process(0.5f);
    ASSERT_EQ(emitter.getLiveCount(), 1);

    Qv::Graphics graphics(gl.context());
    Qv::Fp::PerspectiveCamera camera;
    rendertest::lookDownZ(camera);
    graphics.lock();
    gl.context().syncCachedStates();
    graphics.setCamera(camera);
    graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
    auto frame = [&](auto draw) {
        graphics.clear(3);
        draw();
        return zztest::gl::readBack(gl.context());
    };
    const zztest::gl::Image particles = frame([&] {
        Qv::Material& material = *emitter.material();
        const Qv::s32 passes = material.begin(gl.context(), 0);
        for (Qv::s32 p = 0; p < passes; ++p) {
            emitter.render(graphics, material.beginPass(gl.context(), p), nullptr, Qv::u32(p));
            material.endPass(gl.context(), p);
        }
        material.end(gl.context(), passes);
    });
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    Qv::Matrix_float place = Qv::Matrix_float::identity;
    place.m[0] = place.m[5] = place.m[10] = 2.0f;
    place.m[14] = -5.0f;
    const zztest::gl::Image direct = frame([&] { mesh.render(graphics, place, Qv::RenderFlags()); });
    EXPECT_TRUE(zztest::gl::imagesMatch(particles, direct, {0, 0.0}));
    // The triangle covers the middle of the frame.
    EXPECT_EQ(particles.at(32, 32)[0], 255);
    EXPECT_EQ(particles.at(2, 2)[0], 0);

    // Render mode 3 draws nothing.
    emitter.setFlags(emitter.getFlags() | 0x2000000);
    const zztest::gl::Image none = frame([&] {
        Qv::Material& material = *emitter.material();
        const Qv::s32 passes = material.begin(gl.context(), 0);
        emitter.render(graphics, material.beginPass(gl.context(), 0), nullptr, 0);
        material.endPass(gl.context(), 0);
        material.end(gl.context(), passes);
    });
    EXPECT_EQ(none.at(32, 32)[0], 0);
    graphics.unlock();

    // Copies of the model (bit 0 keeps the names): bit 2 copies the
    // emitter, which keeps the mesh; with bit 1 too it takes the mesh's own
    // copy.
    Qv::Fp::Model kept, cloned;
    model.copyTo(kept, 5, false);
    model.copyTo(cloned, 7, false);
    auto emitterOf = [](Qv::Fp::Model& m) {
        return static_cast<Qv::Fp::EffectElement_ParticleEmitter&>(m.getSpaceByName(rocks)).getEmitter();
    };
    ASSERT_NE(emitterOf(kept), &emitter);
    EXPECT_EQ(emitterOf(kept)->getMeshes()[0], &mesh);
    ASSERT_EQ(emitterOf(cloned)->getMeshes().getCount(), 1);
    EXPECT_NE(emitterOf(cloned)->getMeshes()[0], &mesh);
    EXPECT_EQ(emitterOf(cloned)->getMeshes()[0]->getTypeId(), Qv::Fp::kTypeMultiStreamStaticMesh);
    cloned.destroy();
    kept.destroy();
    model.removeFrom(gl.context());
}

} // namespace
