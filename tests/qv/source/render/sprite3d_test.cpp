// 3D sprites: the record, the embedded sprite held by its node, copies
// sharing the material, the four vertices, culling and segment answers.
#include <gtest/gtest.h>

#include "render/effectelement.h"
#include "scene/frustum.h"
#include "support/effects/particlemodels.h"

namespace {

using Qv::Fp::EffectElement_Sprite3D;

TEST(Sprite3DTest, RecordCopiesAndVertices)
{
    // The node names material 1 of the model and is 2 wide and 0.5 high.
    effecttest::Loaded loaded(particletest::model({ModelTool::sprite3DNode("sprite", 1, 2.0f, 0.5f)}));
    auto& element = static_cast<EffectElement_Sprite3D&>(loaded.model().getSpaceByName("sprite"));
    Qv::Fp::Sprite3D& sprite = element.getSprite();
    EXPECT_EQ(element.getRenderable(), &sprite);
    // The node is the only holder: the sprite is a part of it, not a separate object.
    EXPECT_EQ(sprite.getReferenceCount(), 1);
    EXPECT_EQ(sprite.material(), loaded.meta().m_materials[1].get());
    EXPECT_EQ(sprite.m_width, 2.0f);
    EXPECT_EQ(sprite.m_height, 0.5f);
    EXPECT_EQ(sprite.nSurfaces(), 1);
    EXPECT_EQ(sprite.surface(0), &sprite);
    EXPECT_EQ(sprite.bound(Qv::Fp::PerspectiveFrustum(1, 1, 1, 2), Qv::Matrix_float::identity), 3);
    const Qv::Fp::RenderableSurface* hit = nullptr;
    // The segment passes straight through the sprite's centre and still gives 2, the answer for no
    // hit, so a sprite does not block segments.
    EXPECT_EQ(sprite.intersectSegmentMin(element, {0, 0, 1}, {0, 0, -2}, hit), 2.0f);

    // A strip facing -z: (0, 1) at (-hx, -hy), (1, 1), (0, 0), (1, 0) at (hx, hy).
    float v[4][8];
    sprite.vertices(2.0f, v);
    const float expected[4][8] = {{0, 1, 0, 0, -1, -2, -0.5f, 0},
                                  {1, 1, 0, 0, -1, 2, -0.5f, 0},
                                  {0, 0, 0, 0, -1, -2, 0.5f, 0},
                                  {1, 0, 0, 0, -1, 2, 0.5f, 0}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(v[k][i], expected[k][i]) << k << " " << i;

    // A copy shares the material; a new material on one leaves the other.
    Qv::Fp::Model copy;
    loaded.model().copyTo(copy, 1, false);
    auto& copied = static_cast<EffectElement_Sprite3D&>(copy.getSpaceByName("sprite"));
    EXPECT_EQ(copied.getRenderable(), &copied.getSprite());
    EXPECT_EQ(copied.getSprite().material(), sprite.material());
    EXPECT_EQ(copied.getSprite().m_width, 2.0f);
    // Only the copy's reference changes; the shared material object itself is not altered.
    copied.getSprite().setMaterial(*loaded.meta().m_materials[0]);
    EXPECT_EQ(sprite.material(), loaded.meta().m_materials[1].get());
    copy.destroy();
    loaded.release();
}

TEST(Sprite3DDeathTest, BoundsAndSurfaceRemovalStop)
{
    // An element made without a model is enough, as both calls stop whatever the sprite holds.
    Qv::Fp::EffectElement_Sprite3D element;
    Qv::BoundingSphere_float sphere;
    EXPECT_DEATH(element.getSprite().getBoundingSphere(element, sphere), "no bounding sphere");
    EXPECT_DEATH(element.getSprite().removeSurface(0), "cannot be removed");
}

TEST(Sprite3DDeathTest, ThePlainEffectElementCannotBeRead)
{
    ModelTool::NodeDescription plain;
    plain.typeId = Qv::Fp::kTypeEffectElement;
    plain.named("plain");
    // The load itself must stop, so the model is built and read inside the death statement.
    EXPECT_DEATH(effecttest::Loaded(particletest::model({plain})), "plain effect element");
}

} // namespace
