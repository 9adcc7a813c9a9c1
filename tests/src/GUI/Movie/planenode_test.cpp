// Plane, rectangle area and clip area nodes: pictures switched on a plane
// (a texture that loads late, the default picture, the model's own), the
// plane's visibility and render priority, a rectangle's size, hits and
// local points, and a clip area's four world border points.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "movietest.h"
#include "render/bitmaprepository.h"
#include "render/effectmaterial.h"
#include "render/texture.h"
#include "scene/model.h"
#include "scene/modelmaterial.h"
#include "scene/space.h"

namespace {

using guitest::twoPixelTga;

// A picture plane, a 10 x 4 rectangle at the origin, and a plane whose
// material takes no picture.
const char* const kModel = "material pic gui_picture.fx\n"
                           "param alpha float 1\n"
                           "param textureSampler texture own.tga\n"
                           "material tint gui_tint.fx\n"
                           "param color float3 1 1 1\n"
                           "param alpha float 1\n"
                           "param saturation float 1\n"
                           "param textureSaturation float 1\n"
                           "quad Picture pic 1 1\n"
                           "quad Flat tint 1 1\n"
                           "rectangle Box 10 4\n";

// Fixture for the plane and area tests. Its model file holds one plane that can show pictures, one
// that cannot and one 10 x 4 rectangle, and the movies below name these by Picture, Flat and Box.
class PlaneNodeTest : public movietest::MovieNodeTest {
protected:
    void SetUp() override
    {
        MovieNodeTest::SetUp();
        // The model's pic material names own.tga, and the movies name default.tga as
        // DefaultTextureName. Both hold the same pixels, so the tests tell pictures apart by
        // texture pointer, never by content.
        guitest::writeTempFile("own.tga", twoPixelTga());
        guitest::writeTempFile("default.tga", twoPixelTga());
        movietest::WriteModel("planes.qvm", kModel);
    }
    // The properties are pasted into the Pic node as they stand, so an empty string gives a plane
    // with nothing but its Plane name.
    Qv::SharedPointer<cGUIQVMovie> LoadPlane(const std::string& properties)
    {
        return Load("plane.cfg", "Root = { Class = cGUIQVModelNode File = planes.qvm\n"
                                 "  Pic = { Class = cGUIQVPlaneNode Plane = Picture " +
                                     properties + " } }\n");
    }
    static cGUIQVPlaneNode* Plane(const Qv::SharedPointer<cGUIQVMovie>& movie)
    {
        // The cast is unchecked: it holds because the movies that use this helper declare Pic as a
        // cGUIQVPlaneNode.
        return static_cast<cGUIQVPlaneNode*>(movie->GetNode(Qv::PureString("Root.Pic")));
    }
    // What the plane's material shows now.
    static Qv::Texture* Shown(const cGUIQVPlaneNode* plane)
    {
        auto* material = static_cast<Qv::EffectMaterial*>(plane->GetMaterial(0));
        // The index is used without a check, so this works only for a plane whose material has
        // textureSampler. Picture has it, Flat does not.
        const Qv::s32 index = material->findParameterIndexByName(Qv::PureString("textureSampler"));
        return material->m_parameters[index].texture();
    }
};

} // namespace

TEST_F(PlaneNodeTest, PicturesSwitchWhenTheirTextureHasLoaded)
{
    struct Case {
        const char* properties;
        bool hasDefault;
    };
    // The whole sequence runs twice. The picture to fall back on is the default texture in the
    // first round and the model's own in the second; the remaining expectations are shared.
    for (const Case& c : {Case{"DefaultTextureName = default.tga", true}, Case{"", false}}) {
        SCOPED_TRACE(c.properties);
        auto movie = LoadPlane(c.properties);
        ASSERT_TRUE(movie->IsLoaded());
        cGUIQVPlaneNode* plane = Plane(movie);
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane->GetType(), eGUIMovieNode_Plane);
        EXPECT_EQ(plane->GetFlags(), 5);
        movie->Show();
        ASSERT_NE(plane->GetSpace(), nullptr);
        // The model's own picture (what the material had at Show); with a
        // default picture, that one shows from Show on.
        Qv::Texture* own = plane->GetModelTexture().GetTexture();
        // Without a default texture the fallback is the very pointer read as the model's own, so
        // the later comparisons need no second branch.
        Qv::Texture* fallback = c.hasDefault ? plane->GetDefaultTexture()->GetTexture() : own;
        if (c.hasDefault) {
            ASSERT_NE(fallback, nullptr);
        }
        // The states this test meets are 0 for the model's own picture, 1 for the default and 2
        // for a texture set by code.
        const int fallbackState = c.hasDefault ? 1 : 0;
        EXPECT_EQ(Shown(plane), fallback);
        EXPECT_EQ(plane->GetTextureState(), fallbackState);

        // Not loaded yet: the default (or the model's own) picture meanwhile.
        Qv::SharedPointer<TextureObject> object(new TextureObject);
        cGUIQVTexture late;
        late.Set(object);
        // The plane keeps the address it is given, as GetCurrentTexture shows below. The texture
        // object must therefore outlive its use by the plane.
        plane->SetTexture(&late);
        EXPECT_EQ(Shown(plane), fallback);
        EXPECT_EQ(plane->GetTextureState(), fallbackState);
        EXPECT_EQ(plane->GetCurrentTexture(), &late);
        // A frame that passes while the object still has no texture must not change the picture.
        movie->Process(0.1f);
        EXPECT_EQ(Shown(plane), fallback);
        // Creating the texture fills the object that late already refers to. The plane is not
        // told; it finds out in the next Process.
        object->CreateTexture(2, 2, Qv::RGBA8, 1);
        movie->Process(0.1f);
        EXPECT_EQ(Shown(plane), object->GetTexture()) << "switched on the first frame after the load";
        EXPECT_EQ(plane->GetTextureState(), 2);

        // Hidden and shown again: the model's own picture back on the
        // model while hidden, the texture set by code after.
        movie->Hide();
        EXPECT_EQ(plane->GetTextureState(), 0);
        // The texture set by code survives the Hide: it is shown again without another SetTexture
        // or Process.
        movie->Show();
        EXPECT_EQ(Shown(plane), object->GetTexture());

        // Setting null drops the texture at once, with no Process needed, and goes back to the
        // fallback picture and its state.
        plane->SetTexture(nullptr);
        EXPECT_EQ(Shown(plane), fallback);
        EXPECT_EQ(plane->GetTextureState(), fallbackState);

        // Marked bound already: false leaves the material alone, true binds.
        plane->SetOriginalTexture(true);
        EXPECT_EQ(Shown(plane), own);
        cGUIQVTexture other;
        // This second wrapper refers to the texture that is already loaded, so no late switch is
        // involved from here on.
        other.CreateRef(object->GetTexture());
        plane->SetTexture(&other);
        other.SetPlane(plane->GetSpace(), 0);
        plane->SetOriginalTexture(false);
        EXPECT_EQ(Shown(plane), own) << "state 2: bound";
        // The same pair of calls as just above, with the other outcome: the first time the model's
        // own picture stays, this time the set texture comes back.
        other.SetPlane(plane->GetSpace(), 0);
        plane->SetOriginalTexture(false);
        EXPECT_EQ(Shown(plane), object->GetTexture()) << "already marked bound";
        plane->SetOriginalTexture(true);
        EXPECT_EQ(Shown(plane), own);
        if (c.hasDefault) {
            // Starting from the model's own picture, this call brings the default one. Only after
            // the SetPlane below does the same call bring the set texture, and true returns to the
            // default.
            plane->SetDefaultTexture(false);
            EXPECT_EQ(Shown(plane), fallback);
            other.SetPlane(plane->GetSpace(), 0);
            plane->SetDefaultTexture(false);
            EXPECT_EQ(Shown(plane), object->GetTexture()) << "bound once";
            plane->SetDefaultTexture(true);
            EXPECT_EQ(Shown(plane), fallback);
        }
        movie->Hide();
        // The movie goes first, while other, late and object still exist, because its plane was
        // given the address of other.
        movie.release();
    }
}

TEST_F(PlaneNodeTest, HiddenPlanesShowWithTheirParentAndPrioritiesComeFromOrGoToTheMaterial)
{
    auto movie = LoadPlane("Hidden = 1 RenderPriority = 7");
    cGUIQVPlaneNode* plane = Plane(movie);
    EXPECT_FALSE(plane->IsVisible());
    movie->Show();
    EXPECT_FALSE(plane->GetSpace()->getVisible());
    // A priority given in the movie is written to the material by Show, even though the plane
    // itself is hidden.
    EXPECT_EQ(plane->GetMaterial(0)->getPriority(), 7);
    // The quad has a single surface, so index 0 exists and index 1 is the first one out of range.
    EXPECT_TRUE(plane->HasSurface(0));
    EXPECT_FALSE(plane->HasSurface(1));
    // The parent's visibility reaches a "Hidden" plane.
    movie->GetRoot()->SetVisibility(true);
    EXPECT_TRUE(plane->IsVisible());
    EXPECT_TRUE(plane->GetSpace()->getVisible());
    movie->Hide();
    EXPECT_FALSE(plane->IsVisible()) << "hidden again for the next Show";
    movie.release();

    auto zero = LoadPlane("RenderPriority = 0");
    cGUIQVPlaneNode* own = Plane(zero);
    zero->Show();
    // Node and material are compared with each other, not with a fixed number: Show replaces the
    // node's 0 by whatever priority the material has.
    EXPECT_EQ(own->m_RenderPriority, own->GetMaterial(0)->getPriority()) << "0 takes the material's own";
    zero->Hide();
}

// Flat uses the tint material, which has no textureSampler. Show reports this once and binds no
// space; the calls after it only have to run through without one.
TEST_F(PlaneNodeTest, APlaneWithoutPictureParameterStaysInert)
{
    auto movie = Load("flat.cfg", "Root = { Class = cGUIQVModelNode File = planes.qvm\n"
                                  "  Pic = { Class = cGUIQVPlaneNode Plane = Flat } }\n");
    cGUIQVPlaneNode* plane = Plane(movie);
    // The capture starts after the load, so the single error counted below was logged by Show.
    movietest::GuiLogCapture capture;
    movie->Show();
    EXPECT_EQ(capture.m_Errors.size(), 1u);
    EXPECT_EQ(plane->GetSpace(), nullptr);
    cGUIQVTexture texture;
    plane->SetTexture(&texture);
    movie->Process(0.1f);
    movie->Hide();
}

TEST_F(PlaneNodeTest, RectangleAreasMeasureHitAndBringPointsIntoTheirFrame)
{
    auto movie = Load("area.cfg", "Root = { Class = cGUIQVModelNode File = planes.qvm\n"
                                  "  Area = { Class = cGUIQVRectangleAreaNode Rectangle = Box } }\n");
    auto* area = static_cast<cGUIQVRectangleAreaNode*>(movie->GetNode(Qv::PureString("Root.Area")));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetFlags(), 4);
    movie->Show();
    ASSERT_NE(area->GetRectangle(), nullptr);
    EXPECT_FLOAT_EQ(area->GetWidth(), 10.0f);
    EXPECT_FLOAT_EQ(area->GetHeight(), 4.0f);
    // The segment starts at z = -1 and runs 2 along z, so it meets the rectangle's plane z = 0 at
    // 1 / 2 = 0.5 of its length. The point (1, 1) lies inside the half sizes 5 and 2.
    EXPECT_FLOAT_EQ(area->IntersectSegmentMin({1, 1, -1}, {0, 0, 2}), 0.5f);
    // x = 6 lies beyond the half width 5. A hit on the segment lies between 0 and 1, so a result
    // above 1.5 means a miss.
    EXPECT_GT(area->IntersectSegmentMin({6, 1, -1}, {0, 0, 2}), 1.5f) << "beside the rectangle";
    const Qv::Vector3_float at0 = area->GetDistance({1, 2, 3}, {4, 5, 6}, 0.0f);
    EXPECT_FLOAT_EQ(at0.x, 1.0f);
    EXPECT_FLOAT_EQ(at0.y, 2.0f);
    EXPECT_FLOAT_EQ(at0.z, 3.0f);
    // The point is start plus direction times 0.5: x = 1 + 4 / 2 = 3 and y = 2 + 6 / 2 = 5. The
    // box stands at the origin, so its frame does not shift the numbers.
    const Qv::Vector3_float half = area->GetDistance({1, 2, 3}, {4, 6, 8}, 0.5f);
    EXPECT_FLOAT_EQ(half.x, 3.0f);
    EXPECT_FLOAT_EQ(half.y, 5.0f);
    movie->Hide();
    EXPECT_EQ(area->GetRectangle(), nullptr);
    EXPECT_FALSE(area->IsShown());
}

TEST_F(PlaneNodeTest, ClipAreasGiveFourWorldBorderPoints)
{
    struct Case {
        const char* properties;
        std::vector<std::vector<float>> points;
    };
    // Points 1 and 2 are the box's top-left and bottom-right corners; points 0 and 3 are set by
    // fractions of the box counted right and down from the top left. By default they lie 5 %
    // outside: 0.05 * 10 = 0.5 and 0.05 * 4 = 0.2. In the second case 0.5 and 0.5 give the centre,
    // and 0 and 1 the bottom-left corner.
    const Case cases[] = {
        {"", {{-5.5f, 2.2f, 0}, {-5, 2, 0}, {5, -2, 0}, {5.5f, -2.2f, 0}}},
        {"TopLeftFromX = 0.5 TopLeftFromY = 0.5 BottomRightToX = 0 BottomRightToY = 1",
         {{0, 0, 0}, {-5, 2, 0}, {5, -2, 0}, {-5, -2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        auto movie = Load("clip.cfg", std::string("Root = { Class = cGUIQVModelNode File = planes.qvm\n"
                                                  "  Clip = { Class = cGUIQVClipAreaNode Rectangle = Box ") +
                                          c.properties + " } }\n");
        auto* clip = static_cast<cGUIQVClipAreaNode*>(movie->GetNode(Qv::PureString("Root.Clip")));
        ASSERT_NE(clip, nullptr);
        movie->Show();
        for (int i = 0; i < 4; ++i) {
            const Qv::Point3_float& p = clip->GetWorldBorderPoint(i);
            EXPECT_THAT((std::vector<float>{p.x, p.y, p.z}),
                        testing::Pointwise(testing::FloatNear(1e-5f), c.points[size_t(i)]))
                << i;
        }
        // A clone keeps the fractions.
        Qv::SharedPointer<cGUIQVMovie> clone(movie->Clone());
        auto* cloned = static_cast<cGUIQVClipAreaNode*>(clone->GetNode(Qv::PureString("Root.Clip")));
        // The copy must be exact, so the eight fractions are compared without a tolerance. The
        // clone itself is never shown.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(cloned->m_Fractions[i], clip->m_Fractions[i]);
        movie->Hide();
    }
}

TEST_F(PlaneNodeTest, NamesThatResolveNowhere)
{
    // The model file exists and holds planes and a rectangle, so in these movies only the name
    // Nowhere is at fault.
    ExpectBroken({
        {"noplane.cfg",
         "Root = { Class = cGUIQVModelNode File = planes.qvm Pic = { Class = cGUIQVPlaneNode Plane = Nowhere } }\n",
         "Nowhere"},
        {"noarea.cfg",
         "Root = { Class = cGUIQVModelNode File = planes.qvm A = { Class = cGUIQVRectangleAreaNode Rectangle = Nowhere } "
         "}\n",
         "Nowhere"},
        {"noclip.cfg",
         "Root = { Class = cGUIQVModelNode File = planes.qvm C = { Class = cGUIQVClipAreaNode Rectangle = Nowhere } }\n",
         "Nowhere"},
    });
}
