// The node owner on the parts of a model: typed access to animation, space
// owner and material nodes, render-priority offsets over a tree and back,
// hit tests through a space's renderable and fading borders on a space's
// material.
#include <gtest/gtest.h>

#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "movietest.h"
#include "render/effectmaterial.h"
#include "scene/space.h"
#include "scene/transformablekinds.h"

namespace {

// Two quads in the xz plane, each with a material of its own (and the
// fades), one at the origin and one at x = 3.
const char* const kTwoQuads = "material left gui_tint.fx\n"
                              "param color float3 1 1 1\n"
                              "param fadeHorizontal float4 0 0 0 0\n"
                              "param fadeVertical float4 0 0 0 0\n"
                              "material right gui_tint.fx\n"
                              "param color float3 1 1 1\n"
                              "quad Left left 1 1\n"
                              "quad Right right 1 1 at 3 0 0\n";
const char* const kOwnerAnimation = "length 2\nrate 30\n";

class OwnerPartsTest : public movietest::MovieNodeTest {
protected:
    void SetUp() override
    {
        MovieNodeTest::SetUp();
        movietest::WriteModel("quads.qvm", kTwoQuads);
        m_Movie = Load("parts.cfg", "Root = { Class = cGUIQVModelNode File = quads.qvm\n"
                                    "  G = { Class = cGUIQVGroupNode\n"
                                    "    L = { Class = cGUIQVSpaceOwnerNode SpaceName = Left RenderPriority = 10 }\n"
                                    "    R = { Class = cGUIQVSpaceOwnerNode SpaceName = Right RenderPriority = 20 } }\n"
                                    "  M = { Class = cGUIQVMaterialNode Material = right RenderPriority = 0 }\n"
                                    "}\n");
        ASSERT_TRUE(m_Movie->IsLoaded());
        m_Movie->Show();
    }
    // The movie goes before the GUI root it draws from.
    void TearDown() override
    {
        m_Movie.release();
        MovieNodeTest::TearDown();
    }
    cGUIQVMovieNodeOwner Owner(const char* path)
    {
        cGUIQVMovieNodeOwner owner;
        owner.Set(m_Movie, Qv::PureString(path));
        EXPECT_TRUE(owner.IsValid()) << path;
        return owner;
    }
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

TEST_F(OwnerPartsTest, TypedAccessAnswersTheBoundObjects)
{
    cGUIQVMovieNodeOwner left = Owner("Root.G.L");
    ASSERT_NE(left.AsSpace(), nullptr);
    EXPECT_EQ(movietest::Str(left.AsSpace()->getName()), "Left");
    EXPECT_EQ(left.AsMaterial(0), static_cast<cGUIQVSpaceOwnerNode*>(left.GetNode())->GetMaterial(0));
    ASSERT_NE(left.AsMaterial(0), nullptr);
    cGUIQVMovieNodeOwner material = Owner("Root.M");
    EXPECT_EQ(material.AsMaterial(0), Owner("Root.G.R").AsMaterial(0));
    cGUIQVMovieNodeOwner root = Owner("Root");
    EXPECT_EQ(root.AsModel(), static_cast<cGUIQVModelNode*>(root.GetNode())->GetModel());
    EXPECT_NE(root.AsModel(), nullptr);
    // Another type answers null; the node is left as it is.
    EXPECT_EQ(root.AsSpace(), nullptr);
    EXPECT_EQ(material.AsAnim(), nullptr);
}

TEST_F(OwnerPartsTest, RenderPriorityOffsetsOverTheTreeAndBack)
{
    // The material node wrote its own priority 0 into its material at
    // Show, after the right quad's owner had written 20: the same material.
    cGUIQVMovieNodeOwner group = Owner("Root.G");
    cGUIQVMovieNodeOwner root = Owner("Root");
    Qv::Material* left = Owner("Root.G.L").AsMaterial(0);
    Qv::Material* right = Owner("Root.G.R").AsMaterial(0);
    struct Case {
        cGUIQVMovieNodeOwner* owner;
        int offset;
        int left, right;
    };
    Case cases[] = {
        {&group, 3, 13, 23},
        {&group, 0, 10, 20},
        {&group, -12, -2, 8},
        {&group, 0, 10, 20},
        // From the root the material node comes last: its own 0 plus 5.
        {&root, 5, 15, 5},
        {&root, 0, 10, 0},
    };
    for (const Case& c : cases) {
        if (c.offset == 0)
            c.owner->RestoreRenderPriority();
        else
            c.owner->SetRenderPriority(c.offset);
        EXPECT_EQ(left->m_priority, c.left) << c.offset;
        EXPECT_EQ(right->m_priority, c.right) << c.offset;
    }
}

TEST_F(OwnerPartsTest, HitsGoThroughTheSpacesRenderable)
{
    // The quads lie in the xz plane: a segment along y through their middles.
    const Qv::Vector3_float up(0.0f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(Owner("Root.G.L").IntersectSegmentMin(Qv::Point3_float(0.0f, -1.0f, 0.0f), up), 0.5f);
    EXPECT_FLOAT_EQ(Owner("Root.G.R").IntersectSegmentMin(Qv::Point3_float(3.0f, -1.0f, 0.0f), up), 0.5f);
    EXPECT_GT(Owner("Root.G.L").IntersectSegmentMin(Qv::Point3_float(3.0f, -1.0f, 0.0f), up), 1.5f);
    EXPECT_EQ(Owner("Root.M").IntersectSegmentMin(Qv::Point3_float(0, 0, 0), up), 2.0f);
}

TEST_F(OwnerPartsTest, BordersReachSpaceMaterialsWithTheFades)
{
    cGUIQVMovieNodeOwner root = Owner("Root");
    auto* left = dynamic_cast<Qv::EffectMaterial*>(Owner("Root.G.L").AsMaterial(0));
    ASSERT_NE(left, nullptr);
    const Qv::s32 horizontal = left->findParameterIndexByName(Qv::PureString("fadeHorizontal"));
    ASSERT_GE(horizontal, 0);
    using P = Qv::Point2_float;
    // Through the model and the group down to the space owners; the
    // material node takes none, the right material has no fades.
    root.SetBorder(Owner("Root.G").GetNode(), P(0, 0), P(0.5f, 0.5f), P(1, 1), P(1.5f, 1.5f), 3);
    EXPECT_FLOAT_EQ(left->m_parameters[horizontal].floatAt(1), 2.0f);
    EXPECT_FLOAT_EQ(left->m_parameters[horizontal].floatAt(2), -2.0f);
    // World points come into the space's frame (the right quad sits at
    // x = 3; the left one at the origin).
    using P3 = Qv::Point3_float;
    root.SetWorldBorder(root.GetNode(), P3(1, 0, 0), P3(1, 0, 0), P3(2, 0, 0), P3(4, 0, 0), 0);
    EXPECT_FLOAT_EQ(left->m_parameters[horizontal].floatAt(1), 10000.0f);
    EXPECT_FLOAT_EQ(left->m_parameters[horizontal].floatAt(0), 10001.0f);
    EXPECT_FLOAT_EQ(left->m_parameters[horizontal].floatAt(2), -0.5f);
}

} // namespace

namespace {

// Two picture planes with materials of their own (with the fades), a
// rectangle of 10 x 4 and a clip area on it.
const char* const kPlanes = "material a gui_picture.fx\n"
                            "param alpha float 1\n"
                            "param fadeHorizontal float4 0 0 0 0\n"
                            "param fadeVertical float4 0 0 0 0\n"
                            "param textureSampler texture pixel.tga\n"
                            "material b gui_picture.fx\n"
                            "param alpha float 1\n"
                            "param textureSampler texture pixel.tga\n"
                            "quad A a 1 1\n"
                            "quad B b 1 1 at 3 0 0\n"
                            "rectangle Box 10 4\n";

class OwnerPlanesTest : public movietest::MovieNodeTest {
protected:
    void SetUp() override
    {
        MovieNodeTest::SetUp();
        // One true-colour pixel with alpha.
        std::string tga(18, '\0');
        tga[2] = 2;
        tga[12] = 1;
        tga[14] = 1;
        tga[16] = 32;
        tga[17] = 0x28;
        guitest::writeTempFile("pixel.tga", tga + std::string("\x30\x20\x10\xFF", 4));
        movietest::WriteModel("planes2.qvm", kPlanes);
        m_Movie = Load("planes.cfg", "Root = { Class = cGUIQVModelNode File = planes2.qvm\n"
                                     "  G = { Class = cGUIQVGroupNode\n"
                                     "    A = { Class = cGUIQVPlaneNode Plane = A RenderPriority = 10 }\n"
                                     "    B = { Class = cGUIQVPlaneNode Plane = B RenderPriority = 20 } }\n"
                                     "  Area = { Class = cGUIQVRectangleAreaNode Rectangle = Box }\n"
                                     "  Clip = { Class = cGUIQVClipAreaNode Rectangle = Box }\n"
                                     "}\n");
        ASSERT_TRUE(m_Movie->IsLoaded());
        m_Movie->Show();
    }
    void TearDown() override
    {
        m_Movie.release();
        MovieNodeTest::TearDown();
    }
    cGUIQVMovieNodeOwner Owner(const char* path)
    {
        cGUIQVMovieNodeOwner owner;
        owner.Set(m_Movie, Qv::PureString(path));
        return owner;
    }
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

TEST_F(OwnerPlanesTest, PrioritiesOfTwoPlanesThirteenAndTwentyThreeAndBack)
{
    cGUIQVMovieNodeOwner group = Owner("Root.G");
    Qv::Material* a = Owner("Root.G.A").AsMaterial(0);
    Qv::Material* b = Owner("Root.G.B").AsMaterial(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    group.SetRenderPriority(3);
    EXPECT_EQ(a->m_priority, 13);
    EXPECT_EQ(b->m_priority, 23);
    group.RestoreRenderPriority();
    EXPECT_EQ(a->m_priority, 10);
    EXPECT_EQ(b->m_priority, 20);
}

TEST_F(OwnerPlanesTest, TypedAccessPlacementAndHits)
{
    cGUIQVMovieNodeOwner plane = Owner("Root.G.A");
    EXPECT_EQ(plane.AsPlane(), plane.GetNode());
    EXPECT_EQ(plane.AsSpace(), plane.AsPlane()->GetSpace());
    cGUIQVMovieNodeOwner area = Owner("Root.Area");
    EXPECT_EQ(area.AsArea(), area.GetNode());
    EXPECT_EQ(area.AsSpace(), static_cast<Qv::Fp::Space*>(area.AsArea()->GetRectangle()));
    const Qv::Vector3_float up(0.0f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(plane.IntersectSegmentMin(Qv::Point3_float(0.0f, -1.0f, 0.0f), up), 0.5f);
    // The group moves both planes to the same place.
    Owner("Root.G").SetWorldMatrix(movietest::Translate(0.0f, 0.0f, 7.0f));
    EXPECT_FLOAT_EQ(plane.IntersectSegmentMin(Qv::Point3_float(0.0f, -1.0f, 7.0f), up), 0.5f);
    EXPECT_FLOAT_EQ(Owner("Root.G.B").IntersectSegmentMin(Qv::Point3_float(0.0f, -1.0f, 7.0f), up), 0.5f);
    EXPECT_EQ(plane.AsArea(), nullptr);
    EXPECT_EQ(Owner("Root.Clip").AsSpace(), nullptr);
}

TEST_F(OwnerPlanesTest, AClipAreasWorldPointsBorderAPlane)
{
    // The plane A at the origin: its frame is the world's, so the clip
    // area's points (x from -5.5 to 5.5) give the fades directly.
    cGUIQVMovieNodeOwner plane = Owner("Root.G.A");
    plane.SetWorldBorder(Owner("Root.Clip"), 0);
    auto* material = dynamic_cast<Qv::EffectMaterial*>(plane.AsMaterial(0));
    ASSERT_NE(material, nullptr);
    const Qv::s32 horizontal = material->findParameterIndexByName(Qv::PureString("fadeHorizontal"));
    ASSERT_GE(horizontal, 0);
    // k1 = 1 / (-5 - -5.5) = 2, k2 = 1 / (5 - 5.5) = -2.
    // (The points pass through the inverse of the plane's world matrix.)
    EXPECT_NEAR(material->m_parameters[horizontal].floatAt(1), 2.0f, 1e-4f);
    EXPECT_NEAR(material->m_parameters[horizontal].floatAt(2), -2.0f, 1e-4f);
    EXPECT_NEAR(material->m_parameters[horizontal].floatAt(0), 1.0f - 5.5f * 2.0f, 1e-3f);
    // A surface the plane does not have: nothing.
    material->m_parameters[horizontal].setFloatAt(1, 0.0f);
    plane.SetWorldBorder(Owner("Root.Clip"), 1);
    EXPECT_EQ(material->m_parameters[horizontal].floatAt(1), 0.0f);
    // A rectangle area is no clip area: the plane keeps its fades.
    material->m_parameters[horizontal].setFloatAt(1, 3.0f);
    plane.SetWorldBorder(Owner("Root.Area"), 0);
    EXPECT_EQ(material->m_parameters[horizontal].floatAt(1), 3.0f);
}

} // namespace
