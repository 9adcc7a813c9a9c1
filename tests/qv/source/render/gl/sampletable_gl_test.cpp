// The sample table's model, as the build stages it for its package, on a
// headless context: it renders as its reference image, and a copy mirrored
// in x shows the image mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/filesystem.h"
#include "base/inputstream.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "support/gl/headlessgl.h"

namespace {

using zztest::gl::HeadlessContext;

// The sample table's model as the build stages it for its package, with
// its textures next to it.
const std::string sampleModel = std::string(ZZ_SAMPLE_TABLE_STAGE) + "/table.qvm";

class SampleModelGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        Qv::fileSystem_default.setNMaxOpenedFiles(16);
    }

    // The model drawn into the cleared target from the camera (its aspect the
    // target's).
    zztest::gl::Image frame(Qv::Fp::Scene& scene, Qv::Fp::PerspectiveCamera& camera)
    {
        Qv::Graphics graphics(gl.context());
        graphics.lock();
        gl.context().syncCachedStates();
        graphics.setClearColor(Qv::ColorRgba4u8{24, 48, 96, 255});
        graphics.clear(3);
        camera.setAspectRatio_keepHorizontal(float(width) / float(height));
        scene.setExplicitCamera(&camera);
        scene.render(graphics, Qv::RenderFlags());
        zztest::gl::Image image = zztest::gl::readBack(gl.context());
        graphics.unlock();
        return image;
    }

    static constexpr int width = 200;
    static constexpr int height = 120;
    HeadlessContext gl{width, height};
};

TEST_F(SampleModelGlTest, RendersAsItsReferenceAndMirrored)
{
    Qv::TypeInfo::update();
    Qv::Fp::Model model;
    {
        Qv::InputStream* stream = Qv::fileSystem->eopen(Qv::PureString(sampleModel.c_str()));
        ASSERT_NE(stream, nullptr) << sampleModel;
        model.loadWithHeader(Qv::PureString(sampleModel.c_str()), *stream, nullptr, nullptr);
        Qv::fileSystem->close(*stream);
    }
    // The elements the table's rules name are there.
    for (const char* name : {"flipperL", "flipperR", "drain", "laneWire", "rampHead", "rampTail", "ball1", "ball2"})
        EXPECT_NE(model.findSpaceByName(Qv::PureString(name)), nullptr) << name;
    Qv::bitmapRepository.loadTextures_(nullptr, true);
    EXPECT_EQ(model.getTextures().getCount(), 3);
    for (Qv::s32 id : model.getTextures()) {
        EXPECT_NE(Qv::bitmapRepository.texture(id), nullptr);
        EXPECT_NE(Qv::bitmapRepository.texture(id), Qv::bitmapRepository.m_missingTexture);
    }
    model.upload(gl.context(), false);
    auto& camera = static_cast<Qv::Fp::PerspectiveCamera&>(model.getSpaceByName(Qv::PureString("camera")));

    Qv::Fp::Scene scene;
    scene.add(model);
    const zztest::gl::Image image = frame(scene, camera);
    EXPECT_TRUE(zztest::gl::matchesReference(image, "sample_table_model", {8, 0.01}));

    // A copy mirrored in x (its materials cloned, so that its light
    // parameters follow the copy's light) seen by the same camera shows the
    // image mirrored.
    Qv::Fp::Model copy;
    model.copyTo(copy, 1, true);
    Qv::Matrix_float mirror = Qv::Matrix_float::identity;
    mirror.m[0] = -1.0f;
    static_cast<Qv::Fp::Transformable&>(*copy.getRoot()).setMatrix(mirror);
    Qv::materialRepository.updateMaterialManagers();
    copy.upload(gl.context(), false);
    Qv::Fp::Scene mirrored;
    mirrored.add(copy);
    const zztest::gl::Image flippedFrame = frame(mirrored, camera);
    zztest::gl::Image expected = image;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy(image.at(width - 1 - x, y), image.at(width - 1 - x, y) + 4,
                      expected.rgba.begin() + (y * width + x) * 4);
    EXPECT_TRUE(zztest::gl::imagesMatch(flippedFrame, expected, {12, 0.03}));

    mirrored.remove(copy);
    copy.removeFrom(gl.context());
    copy.destroy();
    scene.remove(model);
    model.removeFrom(gl.context());
    model.destroy();
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
}

} // namespace
