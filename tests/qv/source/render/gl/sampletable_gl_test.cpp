// The sample table's model, as the build stages it for its package, on a
// headless context: it renders as its reference image, and a copy mirrored
// in x shows the image mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <string>

#include "base/filesystem.h"
#include "base/inputstream.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "render/multistreamskeletalmesh.h"
#include "scene/animation.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/transformablekinds.h"
#include "support/gl/headlessgl.h"

namespace {

using zztest::gl::HeadlessContext;

// The sample table's model as the build stages it for its package, with
// its textures and its animation next to it.
const std::string sampleModel = std::string(ZZ_SAMPLE_TABLE_STAGE) + "/gfx/table.qvm";
const std::string sampleAnimation = std::string(ZZ_SAMPLE_TABLE_STAGE) + "/gfx/toy.qva";

template<class T>
void loadFile(T& loadable, const std::string& path)
{
    Qv::InputStream* stream = Qv::fileSystem->eopen(Qv::PureString(path.c_str()));
    ASSERT_NE(stream, nullptr) << path;
    if constexpr (std::is_same_v<T, Qv::Fp::Model>)
        loadable.loadWithHeader(Qv::PureString(path.c_str()), *stream, nullptr, nullptr);
    else
        loadable.loadableLoad(Qv::PureString(path.c_str()), *stream, nullptr);
    Qv::fileSystem->close(*stream);
}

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

// The toy's animation swings the rubber tail: bound to the model, it turns
// the tail's joints, and the skinned tail follows them.
TEST_F(SampleModelGlTest, TheToysAnimationSwingsItsTail)
{
    Qv::TypeInfo::update();
    Qv::Fp::Model model;
    loadFile(model, sampleModel);
    Qv::Fp::Animation animation;
    loadFile(animation, sampleAnimation);
    Qv::Fp::AnimationInstance instance;
    model.createAnimationInstance(animation, instance);
    EXPECT_EQ(instance.getNodeCount(), 2);
    EXPECT_EQ(instance.m_loopMode, 1);
    auto& tail = static_cast<Qv::MultiStreamSkeletalMesh&>(
        *static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName(Qv::PureString("tail"))).getMesh());
    auto tipAt = [&](float seconds, Qv::Fp::AnimationIterator& iterator) {
        iterator.forwardToAndApply(seconds);
        Qv::DynamicArray<Qv::Point3_float> points;
        tail.m_surfaces[0].getDeformedGeometry(points);
        // The farthest point in z from the tail's line.
        float z = 0.0f;
        for (const Qv::Point3_float& p : points)
            z = std::fabs(p.z + 0.02f) > std::fabs(z) ? p.z + 0.02f : z;
        return z;
    };
    Qv::Fp::AnimationIterator iterator;
    iterator.initialize(instance);
    // Half a swing apart the tail bends to opposite sides; a period on, it is
    // back where it was.
    const float first = tipAt(0.25f, iterator);
    const float second = tipAt(1.25f, iterator);
    EXPECT_GT(std::fabs(first), 0.02f);
    EXPECT_LT(first * second, 0.0f);
    EXPECT_NEAR(tipAt(2.25f, iterator), first, 1e-4f);
    model.destroy();
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
}

} // namespace
