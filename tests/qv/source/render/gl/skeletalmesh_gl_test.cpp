// Skinned meshes on a headless context, drawn through a scene: a strip bent
// by its second joint matches its reference image (16- and 32-bit indices), and a skeleton of 100
// joints draws with the vertices on its last joint.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "render/graphics.h"
#include "rendertestkinds.h"
#include "scene/camera.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/skeleton.h"
#include "support/effects/skinnedmodels.h"
#include "support/gl/headlessgl.h"

namespace {

using skintest::SkinVertex;
using zztest::gl::HeadlessContext;

class SkeletalMeshGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        rendertest::lookDownZ(camera);
    }

    void TearDown() override
    {
        if (loaded) {
            scene.remove(loaded->model());
            loaded->model().removeFrom(gl.context());
            loaded->release();
        }
    }

    // indexType 1: 16-bit indices, 2: 32-bit.
    Qv::MultiStreamSkeletalMesh& load(const ModelTool::SkeletonDescription& skeleton, const std::vector<SkinVertex>& v,
                                      const std::vector<Qv::u32>& indices, Qv::u32 indexType = 1)
    {
        ModelTool::SkeletalSurfaceDescription surface =
            skintest::skinSurface(0, 0, v, skintest::Weights::UByte4N, skintest::Joints::UByte4, indices);
        surface.indexType = indexType;
        loaded = std::make_unique<effecttest::Loaded>(skintest::model(
            {skintest::skinMaterial("skin", 1.0f, 0.8f, 0.2f)}, {skeleton},
            {skintest::skinMesh({surface}, 0, {0, 0, 0, 10})}));
        loaded->model().upload(gl.context(), false);
        scene.add(loaded->model());
        return skintest::meshOf(loaded->model(), "skin0");
    }

    zztest::gl::Image frame()
    {
        Qv::Graphics graphics(gl.context());
        graphics.lock();
        gl.context().syncCachedStates();
        graphics.setClearColor(Qv::ColorRgba4u8{0, 0, 0, 255});
        graphics.clear(3);
        scene.setExplicitCamera(&camera);
        scene.updateOn(gl.context());
        scene.render(graphics, Qv::RenderFlags());
        zztest::gl::Image image = zztest::gl::readBack(gl.context());
        graphics.unlock();
        return image;
    }

    HeadlessContext gl{64, 64};
    Qv::Fp::PerspectiveCamera camera;
    Qv::Fp::Scene scene;
    std::unique_ptr<effecttest::Loaded> loaded;
};

// A strip from x -2 to 2 at z -5, 0.5 high, in four columns; joint 0 sits
// at its left end, joint 1 (its child) at its middle. The left half follows
// joint 0, the right half joint 1, the middle column both equally.
class SkeletalMeshIndexGlTest : public SkeletalMeshGlTest, public ::testing::WithParamInterface<Qv::u32> {};

TEST_P(SkeletalMeshIndexGlTest, StripBentBySecondJointMatchesItsReference)
{
    ModelTool::SkeletonDescription skeleton;
    skeleton.joint(0, ModelTool::translationMatrix(-2, 0, -5), ModelTool::translationMatrix(2, 0, 5));
    skeleton.joint(0, ModelTool::translationMatrix(2, 0, 0), ModelTool::translationMatrix(0, 0, 5));
    std::vector<SkinVertex> vertices;
    for (int column = 0; column <= 4; ++column) {
        const float x = float(column) - 2.0f;
        const float w1 = column < 2 ? 0.0f : column == 2 ? 0.5f : 1.0f;
        for (float y : {-0.25f, 0.25f})
            vertices.push_back({{{x, y, -5}}, {1.0f - w1, w1, 0, 0}, {0, 1, 0, 0}});
    }
    std::vector<Qv::u32> indices;
    for (Qv::u32 c = 0; c < 4; ++c)
        indices.insert(indices.end(), {2 * c, 2 * c + 2, 2 * c + 1, 2 * c + 1, 2 * c + 2, 2 * c + 3});
    Qv::MultiStreamSkeletalMesh& mesh = load(skeleton, vertices, indices, GetParam());
    ASSERT_EQ(mesh.m_surfaces[0].m_geometry->m_indexType, GetParam());

    // In the bind pose the strip is straight: the pixel right of the middle
    // at the strip's height is drawn, the one above it is not.
    zztest::gl::Image straight = frame();
    EXPECT_GT(straight.at(44, 32)[0], 200) << straight.pixelText(44, 32);
    EXPECT_LT(straight.at(44, 22)[0], 50) << straight.pixelText(44, 22);

    // Joint 1 turned 45 degrees about z: the right half rises.
    const float s = std::sin(float(M_PI) / 8.0f);
    mesh.firstSkeleton()->animatableSet(4, Qv::Quaternion_float(0, 0, s, std::cos(float(M_PI) / 8.0f)));
    zztest::gl::Image bent = frame();
    EXPECT_LT(bent.at(50, 32)[0], 50) << bent.pixelText(50, 32);
    EXPECT_TRUE(zztest::gl::matchesReference(bent, "skinned_strip", {8, 0.01}));
}

// 16-bit indices, and 32-bit ones drawn as static surfaces draw them.
INSTANTIATE_TEST_SUITE_P(IndexTypes, SkeletalMeshIndexGlTest, ::testing::Values(1u, 2u));

TEST_F(SkeletalMeshGlTest, HundredJointSkeletonDraws)
{
    // Every joint moves 0.02 further in x than its parent.
    ModelTool::SkeletonDescription skeleton = skintest::chain(100);
    for (auto& local : skeleton.local)
        local = ModelTool::translationMatrix(0.02f, 0, 0);
    std::vector<SkinVertex> vertices = {{{{-0.5f, -0.5f, -5}}, {1, 0, 0, 0}, {99, 0, 0, 0}},
                                        {{{0.5f, -0.5f, -5}}, {1, 0, 0, 0}, {99, 0, 0, 0}},
                                        {{{0, 0.5f, -5}}, {1, 0, 0, 0}, {99, 0, 0, 0}}};
    load(skeleton, vertices, {0, 1, 2});
    // The triangle is drawn 2.0 to the right of where it was made: centred
    // at x 2.0 of the visible -5 to 5.
    zztest::gl::Image image = frame();
    EXPECT_GT(image.at(44, 32)[0], 200) << image.pixelText(44, 32);
    EXPECT_LT(image.at(32, 32)[0], 50) << image.pixelText(32, 32);
}

} // namespace
