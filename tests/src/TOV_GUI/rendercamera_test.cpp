// The render camera fits a movie's camera to the display: which extent each
// fit mode keeps in each orientation, the 9:16 rule of orthographic mode 4,
// and the movie camera's place carried over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TOV_GUI/TOVRenderCamera.h"

namespace {

// What a fit keeps of the source view.
enum class Kept { Horizontal, Vertical, Unchanged, NineBySixteenWidth };

// One input with its two expected results. The orthographic and perspective results are separate
// because mode 4 treats the two kinds differently on a narrow display. The aspect is width divided
// by height.
struct CameraCase {
    int mode;
    int orientation;
    float aspect;
    Kept ortho;
    Kept perspective;
};

std::string describe(const CameraCase& c)
{
    return "mode " + std::to_string(c.mode) + ", orientation " + std::to_string(c.orientation) + ", aspect " +
           std::to_string(c.aspect);
}

TEST(RenderCamera, EachFitModeKeepsItsExtentInEachOrientation)
{
    using K = Kept;
    // Mode 0 depends on the orientation, with 0 and 2 alike and 1 and 3 alike, and mode 1 is its
    // reverse. Modes 3 and 4 keep the same extent in both orientations. An aspect of exactly
    // 0.5625, which is 9:16, still keeps the height, so the narrow rule starts below it. Modes 5
    // and -1 lie outside the range and leave the view as it was.
    const std::vector<CameraCase> cases = {
        {0, 0, 1.6f, K::Horizontal, K::Horizontal},
        {0, 2, 1.6f, K::Horizontal, K::Horizontal},
        {0, 1, 0.6f, K::Vertical, K::Vertical},
        {0, 3, 0.6f, K::Vertical, K::Vertical},
        {1, 0, 1.6f, K::Vertical, K::Vertical},
        {1, 1, 0.6f, K::Horizontal, K::Horizontal},
        {2, 0, 1.6f, K::Unchanged, K::Unchanged},
        {2, 1, 0.6f, K::Unchanged, K::Unchanged},
        {3, 0, 1.6f, K::Horizontal, K::Horizontal},
        {3, 1, 0.6f, K::Horizontal, K::Horizontal},
        {4, 0, 1.6f, K::Vertical, K::Vertical},
        {4, 1, 0.75f, K::Vertical, K::Vertical},
        // Narrower than 9:16: an orthographic movie shows at least the width
        // of 9:16; a perspective one keeps its vertical extent.
        {4, 1, 0.46f, K::NineBySixteenWidth, K::Vertical},
        {4, 0, 0.46f, K::NineBySixteenWidth, K::Vertical},
        {4, 1, 0.5625f, K::Vertical, K::Vertical},
        {5, 0, 1.6f, K::Unchanged, K::Unchanged},
        {-1, 1, 0.6f, K::Unchanged, K::Unchanged},
    };
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(describe(c));
        // An orthographic movie camera 4 wide and 2 high, off the origin.
        Qv::Fp::OrthoCamera ortho;
        ortho.set(Qv::Fp::OrthoFrustum(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 50.0f));
        Qv::Matrix_float place = Qv::Matrix_float::identity;
        place.setTranslation({1.0f, 2.0f, 3.0f});
        ortho.setMatrix(place);

        cTOVRenderCamera render;
        // The returned pointer refers to a camera inside the render object, so it must not be used
        // after that object is gone. The source camera is only read.
        Qv::Fp::Camera* fitted = render.Setup(ortho, static_cast<Qv::s8>(c.mode), c.orientation, c.aspect);
        ASSERT_EQ(fitted, &render.GetOrthoCamera());
        const Qv::Fp::OrthoFrustum& f = render.GetOrthoCamera().m_frustum;
        switch (c.ortho) {
        case Kept::Horizontal:
            EXPECT_FLOAT_EQ(f.m_right, 2.0f);
            // The half width of 2 is kept and the half height follows from the display: at aspect
            // 1.6 it is 2 / 1.6 = 1.25.
            EXPECT_FLOAT_EQ(f.m_top, 2.0f / c.aspect);
            break;
        case Kept::Vertical:
            EXPECT_FLOAT_EQ(f.m_top, 1.0f);
            // The half height of 1 is kept, so the half width equals the aspect, for example 1.6
            // in place of the source's 2.
            EXPECT_FLOAT_EQ(f.m_right, c.aspect);
            break;
        case Kept::Unchanged:
            EXPECT_FLOAT_EQ(f.m_right, 2.0f);
            EXPECT_FLOAT_EQ(f.m_top, 1.0f);
            break;
        case Kept::NineBySixteenWidth:
            // The half width is 1 * 9 / 16 = 0.5625, where keeping the height at aspect 0.46 would
            // leave only 0.46. The half height grows to 0.5625 / 0.46, about 1.22, so the picture
            // is not stretched.
            EXPECT_FLOAT_EQ(f.m_right, 0.5625f);
            EXPECT_FLOAT_EQ(f.m_top, 0.5625f / c.aspect);
            break;
        }
        // The fitted view stays centred, so the left and bottom edges mirror the right and top
        // ones. The near and far planes are carried over in every mode.
        EXPECT_FLOAT_EQ(f.m_left, -f.m_right);
        EXPECT_FLOAT_EQ(f.m_bottom, -f.m_top);
        EXPECT_FLOAT_EQ(f.m_near, 0.5f);
        EXPECT_FLOAT_EQ(f.m_far, 50.0f);
        EXPECT_FLOAT_EQ(fitted->getWorldMatrix().getTranslation().y, 2.0f);
        EXPECT_FLOAT_EQ(fitted->getWorldMatrix().getTranslation().z, 3.0f);

        // A perspective movie camera with aspect 2.
        Qv::Fp::PerspectiveCamera perspective;
        perspective.set(Qv::Fp::PerspectiveFrustum(1.0f, 2.0f, 0.5f, 50.0f));
        perspective.setMatrix(place);
        // The vertical angle is taken from the source before the fit, as the frustum is given by
        // its horizontal angle and aspect.
        const float vertical = perspective.m_frustum.getVerticalFov();
        // The same render object is set up again with the other kind of camera, so the returned
        // pointer must now change to the perspective one.
        fitted = render.Setup(perspective, static_cast<Qv::s8>(c.mode), c.orientation, c.aspect);
        ASSERT_EQ(fitted, &render.GetPerspectiveCamera());
        const Qv::Fp::PerspectiveFrustum& p = render.GetPerspectiveCamera().m_frustum;
        switch (c.perspective) {
        case Kept::Horizontal:
            EXPECT_FLOAT_EQ(p.getHorizontalFov(), 1.0f);
            EXPECT_FLOAT_EQ(p.getAspectRatio(), c.aspect);
            break;
        case Kept::Vertical:
        case Kept::NineBySixteenWidth:
            // The angle is recomputed from the horizontal one and the aspect, so a small tolerance
            // allows for rounding.
            EXPECT_NEAR(p.getVerticalFov(), vertical, 1e-5f);
            EXPECT_FLOAT_EQ(p.getAspectRatio(), c.aspect);
            break;
        case Kept::Unchanged:
            EXPECT_FLOAT_EQ(p.getHorizontalFov(), 1.0f);
            EXPECT_FLOAT_EQ(p.getAspectRatio(), 2.0f);
            break;
        }
        EXPECT_FLOAT_EQ(fitted->getWorldMatrix().getTranslation().x, 1.0f);
    }
}

} // namespace
