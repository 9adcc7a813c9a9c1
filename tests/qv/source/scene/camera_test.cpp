// Cameras and frustums: projection matrices of the four conventions,
// projection both ways, culling, bounding spheres, aspect changes, stereo and
// mirrored cameras, and the camera records of model files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/memoryinputstream.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scenetestmath.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

using Qv::Matrix_float;
using Qv::Point3_float;
using Qv::Fp::OrthoCamera;
using Qv::Fp::OrthoFrustum;
using Qv::Fp::PerspectiveCamera;
using Qv::Fp::PerspectiveFrustum;

using scenetest::pi;

// Checks the camera and frustum classes against numbers worked out by hand and against each other.
// The matrix tests come first; projection is then compared with those matrices, and culling,
// bounding spheres, aspect changes, stereo and mirroring are tested on small frustums with simple
// sides. The record tests build a model file in memory, load it and look up the camera by name.
// The last suite runs calls that must end the program, each in a child process. Throughout, a
// camera looks along negative z, so a point at depth 5 has z = -5.
void expectPoint(const Point3_float& actual, const Point3_float& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// p x M for a row vector (x, y, z, 1), with the fourth component.
void transform4(const Matrix_float& m, const Point3_float& p, float out[4])
{
    // Element 4 * row + column, so elements 12 to 14 hold the translation. For the perspective
    // matrices here elements 3, 7 and 15 are 0 and element 11 is -1, so out[3] becomes -z, the
    // divisor callers must apply.
    for (int j = 0; j < 4; ++j)
        out[j] = p.x * m.m[j] + p.y * m.m[4 + j] + p.z * m.m[8 + j] + m.m[12 + j];
}

// One matrix loader with its expected result. Elements missing from the list are expected to be 0,
// so a case lists just the others.
struct MatrixCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    // A std::function, so that loaders of two unrelated frustum types fit in one table.
    std::function<void(Matrix_float&)> load;
    std::vector<std::pair<int, float>> elements; // the elements that are not 0
};

// GoogleTest finds this function through the argument's type and prints the name in failure
// messages, in place of the raw bytes of the struct.
void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraProjectionMatrixTest : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(CameraProjectionMatrixTest, HasTheConventionsElements)
{
    Matrix_float m;
    // A loader has to write all 16 elements, zeros included. One that it skipped would still hold
    // 99 and fail.
    for (float& e : m.m)
        e = 99.0f;
    GetParam().load(m);
    float expected[16] = {};
    for (const auto& [index, value] : GetParam().elements)
        expected[index] = value;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-5f) << "element " << i;
}

// An ortho box l, r, b, t, n, f = -2, 4, -1, 3, 0.5, 10 and a perspective
// frustum with fov 1.2, aspect 1.5, near 0.5, far 50.
const OrthoFrustum orthoCase(-2.0f, 4.0f, -1.0f, 3.0f, 0.5f, 10.0f);
// At namespace scope, so the lambdas in the table can use it without capturing anything.
const PerspectiveFrustum perspectiveCase(1.2f, 1.5f, 0.5f, 50.0f);
// The x scale is 1 / tan(half the horizontal angle): 1.2 / 2 = 0.6 gives about 1.46. The y scale
// is the aspect ratio times that, about 2.19.
const float s = 1.0f / std::tan(0.6f);
// These repeat the arguments of orthoCase and perspectiveCase and must change together with them.
// With them, 2 / (oR - oL) is 2 / 6, the x scale of the ortho box.
const float oL = -2, oR = 4, oB = -1, oT = 3, oN = 0.5f, oF = 10, pN = 0.5f, pF = 50;

// The conventions differ in depth range and in axes. From near to far, openGl and iPhone give -1
// to 1, d3d gives 0 to 1 and ctr gives 0 to -1. The iPhone and ctr matrices have their scales in
// elements 1 and 4 instead of 0 and 5, which swaps x and y on the image, with opposite signs
// between the two.
INSTANTIATE_TEST_SUITE_P(
    Conventions, CameraProjectionMatrixTest,
    ::testing::Values(
        MatrixCase{"ortho_openGl", [](Matrix_float& m) { orthoCase.load_openGl(m); },
                   {{0, 2 / (oR - oL)}, {5, 2 / (oT - oB)}, {10, -2 / (oF - oN)}, {12, -(oL + oR) / (oR - oL)},
                    {13, -(oT + oB) / (oT - oB)}, {14, -(oF + oN) / (oF - oN)}, {15, 1}}},
        MatrixCase{"ortho_d3d", [](Matrix_float& m) { orthoCase.load_d3d(m); },
                   {{0, 2 / (oR - oL)}, {5, 2 / (oT - oB)}, {10, -1 / (oF - oN)}, {12, -(oL + oR) / (oR - oL)},
                    {13, -(oT + oB) / (oT - oB)}, {14, oN / (oN - oF)}, {15, 1}}},
        MatrixCase{"ortho_iPhone", [](Matrix_float& m) { orthoCase.load_iPhone(m); },
                   {{1, 2 / (oR - oL)}, {4, -2 / (oT - oB)}, {10, -2 / (oF - oN)}, {12, -(oL + oR) / (oR - oL)},
                    {13, -(oT + oB) / (oT - oB)}, {14, -(oF + oN) / (oF - oN)}, {15, 1}}},
        MatrixCase{"ortho_ctr", [](Matrix_float& m) { orthoCase.load_ctr(m); },
                   {{1, 2 / (oL - oR)}, {4, 2 / (oT - oB)}, {10, -1 / (oN - oF)}, {12, (oL + oR) / (oL - oR)},
                    {13, -(oT + oB) / (oT - oB)}, {14, oN / (oF - oN)}, {15, 1}}},
        MatrixCase{"perspective_openGl", [](Matrix_float& m) { perspectiveCase.load_openGl(m); },
                   {{0, s}, {5, 1.5f * s}, {10, (pN + pF) / (pN - pF)}, {11, -1}, {14, 2 * pN * pF / (pN - pF)}}},
        MatrixCase{"perspective_d3d", [](Matrix_float& m) { perspectiveCase.load_d3d(m); },
                   {{0, s}, {5, 1.5f * s}, {10, pF / (pN - pF)}, {11, -1}, {14, pN * pF / (pN - pF)}}},
        MatrixCase{"perspective_iPhone", [](Matrix_float& m) { perspectiveCase.load_iPhone(m); },
                   {{1, s}, {4, -1.5f * s}, {10, (pN + pF) / (pN - pF)}, {11, -1}, {14, 2 * pN * pF / (pN - pF)}}},
        MatrixCase{"perspective_ctr", [](Matrix_float& m) { perspectiveCase.load_ctr(m); },
                   {{1, -s}, {4, 1.5f * s}, {10, pF / (pF - pN)}, {11, -1}, {14, pN * pF / (pF - pN)}}}),
    [](const ::testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

TEST(CameraFrustumTest, RightAngleFrustumHasUnitScalesAndMapsNearAndFar)
{
    // Half of pi/2 is 45 degrees, whose tangent is 1, so both scales are 1 and the sides run along
    // |x| = -z and |y| = -z.
    const PerspectiveFrustum f(pi / 2, 1.0f, 1.0f, 100.0f);
    EXPECT_NEAR(f.getXScale(), 1.0f, 1e-6f);
    EXPECT_NEAR(f.getYScale(), 1.0f, 1e-6f);
    // The side plane |x| = -z has the normal (1, 1) before scaling to unit length, and its length
    // is sqrt(2).
    EXPECT_NEAR(f.getXNormalizer(), std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(f.getYNormalizer(), std::sqrt(2.0f), 1e-6f);
    EXPECT_FLOAT_EQ(f.project({0, 0, -1}).z, -1.0f);
    EXPECT_FLOAT_EQ(f.project({0, 0, -100}).z, 1.0f);
}

// Three ways to the same answer: project() must equal the matrix product, and unproject() must
// lead back to the starting point.
TEST(CameraFrustumTest, ProjectionAgreesWithTheMatrixAndUnprojectInvertsIt)
{
    const PerspectiveFrustum perspective(1.1f, 1.25f, 0.25f, 40.0f);
    const OrthoFrustum ortho(-3.0f, 5.0f, -2.0f, 1.0f, 1.0f, 9.0f);
    // The first and last points lie exactly on the near and far planes of the perspective frustum.
    // For the ortho box, with depths 1 to 9, three of the four points are out of range, so
    // project() is also shown not to clamp.
    const Point3_float points[] = {{0.1f, -0.2f, -0.25f}, {1.5f, 0.7f, -3.0f}, {-2.0f, 1.0f, -12.5f}, {0, 0, -40.0f}};
    for (const Point3_float& p : points) {
        const std::string at = "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
        Matrix_float m;
        perspective.load_openGl(m);
        float clip[4];
        transform4(m, p, clip);
        const Point3_float ndc = perspective.project(p);
        // The matrix gives coordinates before the division, so they are divided by clip[3], which
        // is the point's depth.
        expectPoint(ndc, {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]}, 2e-4f, "perspective " + at);
        // Perspective depth gets coarser with distance, so the tolerance grows with it: 0.0005 at
        // depth 0.25 and 0.08 at depth 40.
        expectPoint(perspective.unproject(ndc), p, 2e-3f * std::fabs(p.z), "perspective round trip " + at);

        // Reusing m is fine because the loaders write all 16 elements. An ortho matrix keeps the
        // fourth component at 1, so no division follows.
        ortho.load_openGl(m);
        transform4(m, p, clip);
        const Point3_float ondc = ortho.project(p);
        // The depth mirrors unproject, as the OpenGL matrix does.
        expectPoint(ondc, {clip[0], clip[1], clip[2]}, 1e-5f, "ortho " + at);
        expectPoint(ortho.unproject(ondc), p, 1e-4f, "ortho round trip " + at);
    }
    EXPECT_FLOAT_EQ(ortho.project({0, 0, -1}).z, -1.0f);
    EXPECT_FLOAT_EQ(ortho.project({0, 0, -9}).z, 1.0f);
}

// The camera turns world points into view space with a view matrix that it derives from its world
// matrix on demand. The dirty flag tells whether that matrix is out of date.
TEST(CameraFrustumTest, CamerasProjectWorldPointsThroughTheirViewMatrix)
{
    PerspectiveCamera camera;
    camera.set(PerspectiveFrustum(1.0f, 1.5f, 0.5f, 100.0f));
    Matrix_float m = Matrix_float::identity;
    m.rotate_float(Qv::Vector3_float(0, 1, 0), 0.7f);
    m.setTranslation(Point3_float(3.0f, -1.0f, 8.0f));
    camera.setMatrix(m);
    // A point straight ahead of the camera lands at the centre of the image.
    const Point3_float ahead = m.transformPoint(Point3_float(0, 0, -10));
    const Point3_float ndc = camera.project(ahead);
    EXPECT_NEAR(ndc.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ndc.y, 0.0f, 1e-5f);
    expectPoint(camera.unproject(ndc), ahead, 1e-3f, "round trip");
    // Projecting has brought the view matrix up to date, which clears the flag.
    EXPECT_EQ(camera.getDirty() & OrthoCamera::dirtyViewMatrix, 0u);
    // Moving the camera makes the view matrix stale again.
    camera.setTranslation(Point3_float(0, 0, 0));
    EXPECT_NE(camera.getDirty() & OrthoCamera::dirtyViewMatrix, 0u);
    // transformVector applies the rotation without the translation. The point is therefore 10
    // units ahead of the camera at its new place, and must give the same depth as before. A view
    // matrix left over from the old position would miss the centre.
    expectPoint(camera.project(Point3_float(0, 0, 0) + m.transformVector(Qv::Vector3_float(0, 0, -10))), {0, 0, ndc.z},
                1e-4f, "moved camera");
}

// A sphere with the result expected from three frustums: 0 when it is wholly outside, 1 when
// wholly inside, and 3 when it crosses the boundary.
struct SphereCase {
    const char* name;
    Point3_float centre;
    float radius;
    int perspective;
    // The margin of 0.5 acts like a larger sphere radius. In touchesNearFromInside the radius
    // grows from 0.5 to 1, so the front moves from depth 1 to depth 0.5, past the near plane, and
    // the result changes from 1 to 3.
    int margin;
    int ortho;
};

void PrintTo(const SphereCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraSphereCullingTest : public ::testing::TestWithParam<SphereCase> {};

// Perspective: fov pi/2, aspect 1, near 1, far 10 (sides at |x| = -z);
// margin frustum: the same grown by 0.5; ortho: x, y in -2..2, z in -10..-1.
TEST_P(CameraSphereCullingTest, ClassifiesTheSphere)
{
    const SphereCase& c = GetParam();
    const PerspectiveFrustum p(pi / 2, 1.0f, 1.0f, 10.0f);
    Qv::Fp::MarginPerspectiveFrustum m;
    m.set(pi / 2, 1.0f, 1.0f, 10.0f);
    // The margin is a field of its own, separate from the shape given to set().
    m.m_margin = 0.5f;
    const OrthoFrustum o(-2, 2, -2, 2, 1, 10);
    EXPECT_EQ(p.boundSphere(c.centre, c.radius), c.perspective);
    EXPECT_EQ(m.boundSphere(c.centre, c.radius), c.margin);
    EXPECT_EQ(o.boundSphere(c.centre, c.radius), c.ortho);
}

// In aboveOutsideWithinTheMargin the centre is (6.77 - 5) / sqrt(2) = 1.25 from the top side. That
// is more than the radius 1, hence 0, but less than 1 plus the margin 0.5, hence 3. In
// crossesRightSide the centre lies on the perspective side itself, while the ortho box ends at x =
// 2 and the sphere begins at 4.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraSphereCullingTest,
    ::testing::Values(
        // Front point exactly on the near plane: inside (the tests admit equality).
        SphereCase{"touchesNearFromInside", {0, 0, -1.5f}, 0.5f, 1, 3, 1},
        SphereCase{"crossesNear", {0, 0, -1.2f}, 0.5f, 3, 3, 3},
        // Back point in front of the near plane: outside.
        SphereCase{"beforeNear", {0, 0, -0.4f}, 0.5f, 0, 3, 0},
        SphereCase{"wellInside", {0, 0, -5.0f}, 1.0f, 1, 1, 1},
        SphereCase{"behindFar", {0, 0, -10.6f}, 0.5f, 0, 3, 0},
        SphereCase{"crossesFar", {0, 0, -9.8f}, 0.5f, 3, 3, 3},
        SphereCase{"leftOutside", {-8.0f, 0, -5.0f}, 1.0f, 0, 0, 0},
        SphereCase{"crossesRightSide", {5.0f, 0, -5.0f}, 0.5f, 3, 3, 0},
        SphereCase{"aboveOutsideWithinTheMargin", {0, 6.77f, -5.0f}, 1.0f, 0, 3, 0}),
    [](const ::testing::TestParamInfo<SphereCase>& info) { return std::string(info.param.name); });

// Points exactly on a plane count as inside. Any ordered comparison with NaN is false, so the
// checks must ask whether a point is inside; asking whether it is outside would let NaN through.
TEST(CameraFrustumTest, PointCullingAdmitsTheBoundsAndRejectsNaN)
{
    const PerspectiveFrustum p(pi / 2, 1.0f, 1.0f, 10.0f);
    EXPECT_TRUE(p.bound({0, 0, -1}));
    // A corner of the far rectangle: with sides at |x| = -z, depth 10 allows x and y up to 10.
    EXPECT_TRUE(p.bound({10, -10, -10}));
    EXPECT_FALSE(p.bound({0, 0, -0.99f}));
    EXPECT_FALSE(p.bound({2.1f, 0, -2}));
    EXPECT_FALSE(p.bound({std::nanf(""), 0, -5}));
    EXPECT_FALSE(p.bound({0, 0, std::nanf("")}));
    Qv::Fp::MarginPerspectiveFrustum m;
    m.set(pi / 2, 1.0f, 1.0f, 10.0f);
    m.m_margin = 0.5f;
    // The margin moves the near plane from 1 to 0.5 and the far plane from 10 to 10.5, so depths
    // 0.6 and 10.4 pass and 10.6 does not.
    EXPECT_TRUE(m.bound({0, 0, -0.6f}));
    EXPECT_TRUE(m.bound({0, 0, -10.4f}));
    EXPECT_FALSE(m.bound({0, 0, -10.6f}));
    // At depth 2 the side is at x = 2. The point is 0.5 beyond it along x, but just 0.5 / sqrt(2)
    // = 0.35 from the plane, which is within the margin.
    EXPECT_TRUE(m.bound({2.5f, 0, -2}));
    const OrthoFrustum o(-2, 2, -2, 2, 1, 10);
    EXPECT_TRUE(o.bound({2, -2, -10}));
    EXPECT_FALSE(o.bound({2.01f, 0, -5}));
    EXPECT_FALSE(o.bound({0, 0, -0.5f}));
}

TEST(CameraFrustumTest, SphereUnderAScaledModelIsCulledWithTheScaledRadius)
{
    PerspectiveCamera camera;
    camera.set(PerspectiveFrustum(pi / 2, 1.0f, 1.0f, 10.0f));
    // The sphere covers depths 1.5 to 3.5, and its centre is 2.5 / sqrt(2) = 1.77 from the sides,
    // so radius 1 fits completely.
    const Qv::BoundingSphere_float sphere(Point3_float(0, 0, -2.5f), 1.0f);
    Matrix_float model = Matrix_float::identity;
    // Radius 1 fits between near (1) and the sphere's front (z = -2) ...
    EXPECT_EQ(camera.bound(model, sphere), 1);
    // ... twice the radius reaches past the near plane.
    model.m[0] = 2.0f;
    // Stretching the x axis alone is enough to double the radius. The centre has x = 0 and stays
    // in place, so the sphere now covers depths 0.5 to 4.5 and crosses the near plane at 1.
    EXPECT_EQ(camera.bound(model, sphere), 3);
    EXPECT_EQ(camera.bound(sphere), 1);
}

TEST(CameraFrustumTest, BoundingSphereHoldsTheCornersInBothShapes)
{
    // A deep frustum gets the sphere through its near and far corners, a
    // wide shallow one the sphere around its far rectangle.
    const PerspectiveFrustum frusta[] = {PerspectiveFrustum(1.0f, 1.3f, 1.0f, 20.0f),
                                         PerspectiveFrustum(2.8f, 1.0f, 2.0f, 3.0f)};
    for (const PerspectiveFrustum& f : frusta) {
        Qv::BoundingSphere_float sphere;
        f.getBoundingSphere(sphere);
        Point3_float corners[8];
        f.getCorners(corners);
        // Rounding errors grow with the coordinates, so the tolerances are scaled by the size of
        // the frustum; the added 1 keeps them from vanishing for a tiny one.
        const float scale = std::fabs(corners[4].x) + 1.0f;
        float largest = 0.0f;
        for (const Point3_float& c : corners) {
            const float d = Qv::distance(c, Point3_float(sphere.centre));
            // No corner may lie outside the sphere. The check after the loop adds that the
            // farthest corner lies on its surface, so a sphere that is merely big enough fails.
            EXPECT_LE(d, sphere.radius * (1.0f + 1e-5f) + 1e-5f * scale);
            largest = std::fmax(largest, d);
        }
        EXPECT_NEAR(largest, sphere.radius, 1e-4f * scale);
        EXPECT_FLOAT_EQ(corners[0].z, -f.getNear());
        EXPECT_FLOAT_EQ(corners[6].z, -f.getFar());
        // Dividing by the scale multiplies by the tangent of the half angle, which gives half the
        // width of the far rectangle.
        EXPECT_FLOAT_EQ(corners[6].x, f.getFar() / f.getXScale());
        EXPECT_FLOAT_EQ(corners[6].y, f.getFar() / f.getYScale());
    }
    Qv::BoundingSphere_float far;
    // The half angle 1.4 has a tangent of about 5.8, so the far rectangle reaches about 17.4 to
    // each side while the frustum is 1 deep. The sphere around that rectangle already holds the
    // near corners, so its centre lies on the far plane.
    frusta[1].getBoundingSphere(far);
    EXPECT_FLOAT_EQ(far.centre.z, -3.0f);
}

TEST(CameraAspectTest, PerspectiveKeepsTheChosenFieldOfView)
{
    PerspectiveCamera camera;
    camera.set(PerspectiveFrustum(1.0f, 4.0f / 3.0f, 1.0f, 100.0f));
    const float vertical = camera.frustum().getVerticalFov();
    // Going from 4:3 to 16:9 with the vertical angle held must widen the horizontal one beyond its
    // starting value of 1.
    camera.setAspectRatio_keepVertical(16.0f / 9.0f);
    EXPECT_NEAR(camera.frustum().getVerticalFov(), vertical, 1e-6f);
    EXPECT_GT(camera.frustum().getHorizontalFov(), 1.0f);
    EXPECT_FLOAT_EQ(camera.frustum().getAspectRatio(), 16.0f / 9.0f);
    EXPECT_NEAR(camera.frustum().getYScale(), camera.frustum().getAspectRatio() * camera.frustum().getXScale(), 1e-6f);

    // Read again after the first change, since the second change must keep the widened angle and
    // not the original 1.0.
    const float horizontal = camera.frustum().getHorizontalFov();
    camera.setAspectRatio_keepHorizontal(1.0f);
    EXPECT_FLOAT_EQ(camera.frustum().getHorizontalFov(), horizontal);
    // With aspect ratio 1 both angles are equal, so the vertical one takes the horizontal value.
    EXPECT_NEAR(camera.frustum().getVerticalFov(), horizontal, 1e-6f);
}

TEST(CameraAspectTest, OrthoKeepsTheChosenSides)
{
    OrthoCamera camera;
    // The box is 8 wide and 2 high, an aspect ratio of 4.
    camera.set(OrthoFrustum(-4, 4, -1, 1, 1, 10));
    // The width 8 stays, so the height becomes 8 / 2 = 4, from -2 to 2.
    camera.setAspectRatio_keepHorizontal(2.0f);
    EXPECT_FLOAT_EQ(camera.m_frustum.m_bottom, -2.0f);
    EXPECT_FLOAT_EQ(camera.m_frustum.m_top, 2.0f);
    EXPECT_FLOAT_EQ(camera.m_frustum.m_left, -4.0f);
    // Works on the box left by the previous call: the height 4 stays and the width becomes 4 * 0.5
    // = 2, from -1 to 1.
    camera.setAspectRatio_keepVertical(0.5f);
    EXPECT_FLOAT_EQ(camera.m_frustum.m_left, -1.0f);
    EXPECT_FLOAT_EQ(camera.m_frustum.m_right, 1.0f);
    EXPECT_FLOAT_EQ(camera.m_frustum.m_top, 2.0f);
}

TEST(CameraStereoTest, ParallaxLeavesZeroParallaxDepthAndShiftsTheFarPlane)
{
    const PerspectiveFrustum base(1.2f, 1.5f, 0.5f, 40.0f);
    Qv::Fp::StereoPerspectiveCamera eye;
    eye.set(base);
    // Depth 10 gets no parallax, and the far plane at 40 gets an image shift of 0.05.
    eye.setStereo_parallaxAtFarPlane(10.0f, 0.05f);
    // The skew is the parallax times far / (far - zero depth), 0.05 * 40 / 30 = 0.0667, and the
    // shift is 10 times that. At depth d the image moves by shift / d - skew, which is 0 at depth
    // 10 and 0.0167 - 0.0667 = -0.05 at depth 40.
    EXPECT_FLOAT_EQ(eye.m_frustum.m_stereoSkew, 0.05f * 40.0f / 30.0f);
    EXPECT_FLOAT_EQ(eye.m_frustum.m_stereoShift, 10.0f * eye.m_frustum.m_stereoSkew);
    Qv::Fp::StereoMarginPerspectiveCamera marginEye;
    marginEye.set(base);
    marginEye.setStereo_parallaxAtFarPlane(10.0f, 0.05f);

    Matrix_float plain, stereo, marginStereo;
    base.load_openGl(plain);
    eye.frustum().load_openGl(stereo);
    marginEye.frustum().load_openGl(marginStereo);
    // No margin is set here, and both stereo cameras must give exactly the same projection.
    EXPECT_EQ(stereo, marginStereo);
    // One point at the depth without parallax and one on the far plane, matching the two entries
    // of expectedShift.
    const Point3_float points[] = {{1.0f, 0.5f, -10.0f}, {3.0f, -2.0f, -40.0f}};
    const float expectedShift[] = {0.0f, -0.05f};
    for (int i = 0; i < 2; ++i) {
        float a[4], b[4];
        transform4(plain, points[i], a);
        transform4(stereo, points[i], b);
        EXPECT_NEAR(b[0] / b[3] - a[0] / a[3], expectedShift[i], 1e-6f) << "point " << i;
        // Stereo moves the image sideways only; the height must not change.
        EXPECT_FLOAT_EQ(b[1] / b[3], a[1] / a[3]);
    }
}

TEST(CameraMirrorTest, MirroredCameraSeesFromTheReflectedEyeAndClipsAtTheMirror)
{
    // A camera above the floor y = 0.5, looking down at it at a slant. The
    // mirror plane's normal points into the mirror, away from the camera.
    PerspectiveCamera camera;
    camera.set(PerspectiveFrustum(1.0f, 1.5f, 0.1f, 100.0f));
    Matrix_float m = Matrix_float::identity;
    m.rotate_float(Qv::Vector3_float(1, 0, 0), -0.6f);
    m.setTranslation(Point3_float(1.0f, 4.0f, 6.0f));
    camera.setMatrix(m);
    // The plane holds the points with n * p + d = 0. For y = 0.5 that is -0.5 + 0.5 = 0.
    const Qv::Plane floor(Qv::Vector3_float(0, -1, 0), 0.5f);

    // The offset moves the clip plane along the normal, which points down: 0.25 puts it at y =
    // 0.25. The reflected eye does not depend on it: the camera at y = 4 is 3.5 above the floor,
    // so its image is 3.5 below, at y = -3.
    for (float offset : {0.0f, 0.25f}) {
        const std::string at = "offset " + std::to_string(offset);
        Qv::Fp::ObliquePerspectiveCamera mirrored;
        camera.getMirrored(mirrored, floor, offset);
        // The eye is reflected in the floor.
        expectPoint(mirrored.getWorldMatrix().getTranslation(), {1.0f, -3.0f, 6.0f}, 1e-5f, "eye " + at);
        EXPECT_EQ(mirrored.m_frustum.m_perspective.getFar(), 100.0f);

        // Points of the floor, moved by the offset along the plane's normal,
        // lie on the clip plane in view space and on the near plane of the
        // oblique projection.
        const Qv::Tuple4_float c = mirrored.m_frustum.m_clipPlane;
        // The plane's normal need not have length 1 in view space, so the result is divided by its
        // length to get a true distance.
        const float length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        Matrix_float projection;
        mirrored.frustum().load_openGl(projection);
        for (const Point3_float& p : {Point3_float(0, 0.5f, 0), Point3_float(2, 0.5f, -3), Point3_float(-1, 0.5f, 2)}) {
            const Point3_float v = mirrored.getViewMatrix().transformPoint(p + floor.n * offset);
            EXPECT_NEAR((c.x * v.x + c.y * v.y + c.z * v.z + c.w) / length, 0.0f, 1e-4f) << at;
            float clip[4];
            transform4(projection, v, clip);
            // An oblique projection replaces the near plane with the clip plane, so points on it
            // must get the OpenGL near depth of -1.
            EXPECT_NEAR(clip[2] / clip[3], -1.0f, 1e-3f) << at;
        }
        // What stands above the floor is drawn; what lies between the
        // mirrored eye and the floor is cut away.
        const Point3_float above = mirrored.getViewMatrix().transformPoint(Point3_float(1, 2, 3));
        const Point3_float below = mirrored.getViewMatrix().transformPoint(Point3_float(1, 0, 3));
        float clip[4];
        transform4(projection, above, clip);
        EXPECT_GT(clip[2] / clip[3], -1.0f) << at;
        EXPECT_LT(clip[2] / clip[3], 1.0f) << at;
        transform4(projection, below, clip);
        // The point at y = 0 is below the clip plane in both rounds, at 0.5 and at 0.25, so it
        // falls in front of the near plane and is cut off.
        EXPECT_LT(clip[2] / clip[3], -1.0f) << at;
    }
}

// ---------------------------------------------------------------- records and copies

std::vector<Qv::u8> cameraTestModel(Qv::u32 typeId, const std::vector<float>& values)
{
    // The camera record is a plain run of floats with no count. The caller must pass as many as
    // the type needs, in file order; a short list makes a damaged file.
    ModelTool::ByteWriter record;
    for (float v : values)
        record.f32_(v);
    ModelTool::NodeDescription node;
    node.typeId = typeId;
    // The three different translation values let a test tell which matrix element it reads.
    node.named("cam").translated(1, 2, 3);
    node.kindRecord = record.get();
    ModelTool::ModelDescription description;
    description.root.named("root");
    description.root.add(node);
    return ModelTool::writeModel(description);
}

// Loads the model from memory. A temporary vector may be passed, because it lives until the call
// has finished.
void cameraTestLoad(Qv::Fp::Model& model, const std::vector<Qv::u8>& bytes)
{
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    model.loadWithHeader("cameras.qvm", stream, nullptr, nullptr);
}

TEST(CameraRecordTest, ModelFilesCarryOrthoAndPerspectiveCameras)
{
    Qv::Fp::Model ortho;
    // The six floats are left, right, bottom, top, near and far, the same order as the
    // OrthoFrustum constructor.
    cameraTestLoad(ortho, cameraTestModel(Qv::Fp::kTypeOrthoCamera, {-1, 2, -3, 4, 0.5f, 60}));
    // The lookup returns a reference to a more general type. Casting its address gives a null
    // pointer for the wrong camera type, which the ASSERT reports, where casting the reference
    // would throw.
    auto* o = dynamic_cast<OrthoCamera*>(&ortho.getSpaceByName("cam"));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getTypeId(), 4609u);
    EXPECT_FLOAT_EQ(o->m_frustum.m_left, -1);
    EXPECT_FLOAT_EQ(o->m_frustum.m_top, 4);
    EXPECT_FLOAT_EQ(o->m_frustum.m_far, 60);
    // Element 13 is the y part of the translation, 2 from translated(1, 2, 3).
    EXPECT_FLOAT_EQ(o->getWorldMatrix().m[13], 2);

    Qv::Fp::Model perspective;
    // The four floats are the horizontal angle, the aspect ratio, near and far.
    cameraTestLoad(perspective, cameraTestModel(Qv::Fp::kTypePerspectiveCamera, {0.9f, 1.6f, 0.25f, 80}));
    auto* p = dynamic_cast<PerspectiveCamera*>(&perspective.getSpaceByName("cam"));
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->frustum().getHorizontalFov(), 0.9f);
    EXPECT_FLOAT_EQ(p->frustum().getXScale(), 1.0f / std::tan(0.45f));
    EXPECT_FLOAT_EQ(p->frustum().getNear(), 0.25f);

    // A channel on parameter 1024 changes the field of view; parameter 0
    // still moves the node.
    p->animatableSet(PerspectiveCamera::parameterHorizontalFov, 1.4f);
    EXPECT_FLOAT_EQ(p->frustum().getHorizontalFov(), 1.4f);
    // Setting the angle must also recompute the scale derived from it, here from half of 1.4. A
    // stale scale would leave the projection unchanged.
    EXPECT_FLOAT_EQ(p->frustum().getXScale(), 1.0f / std::tan(0.7f));
    p->animatableSet(0, 7.0f);
    EXPECT_FLOAT_EQ(p->getMatrix().m[12], 7.0f);

    Qv::Fp::Model copy;
    // The copy is made after the animated changes, so it must show the current angle 1.4 and x =
    // 7, not the 0.9 and 1 from the file.
    perspective.copyTo(copy, 1, false);
    auto* c = dynamic_cast<PerspectiveCamera*>(&copy.getSpaceByName("cam"));
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->frustum().getHorizontalFov(), 1.4f);
    EXPECT_FLOAT_EQ(c->frustum().getFar(), 80);
    EXPECT_FLOAT_EQ(c->getMatrix().m[12], 7.0f);
}

// A named action that must end the program instead of returning.
struct CameraStopCase {
    const char* name;
    std::function<void()> run;
};

void PrintTo(const CameraStopCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraStopDeathTest : public ::testing::TestWithParam<CameraStopCase> {
protected:
    // In this style GoogleTest starts the test program anew for the child process instead of just
    // forking, which is slower but does not depend on the state of other threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(CameraStopDeathTest, StopsTheProgram)
{
    // The action has to end the child process and its error output has to contain "fatal stop".
    // Returning normally fails the test, and so does dying with another message.
    EXPECT_DEATH(GetParam().run(), "fatal stop");
}

// Two cases load unsuitable camera records. The others call operations that the type inherits or
// offers but answers with a stop: culling points through an OrthoCamera stops, for instance,
// although OrthoFrustum itself can cull them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraStopDeathTest,
    ::testing::Values(
        CameraStopCase{"plainCameraRecord",
                       [] {
                           Qv::Fp::Model m;
                           cameraTestLoad(m, cameraTestModel(Qv::Fp::kTypeCamera, {}));
                       }},
        CameraStopCase{"shortPerspectiveRecord",
                       [] {
                           Qv::Fp::Model m;
                           // Two floats where a perspective record has four, so the loader must
                           // stop and not go on with missing values.
                           cameraTestLoad(m, cameraTestModel(Qv::Fp::kTypePerspectiveCamera, {1.0f, 1.0f}));
                       }},
        CameraStopCase{"orthoCulling", [] { OrthoCamera().bound(Point3_float(0, 0, 0)); }},
        CameraStopCase{"orthoBoundingSphere",
                       [] {
                           Qv::BoundingSphere_float sphere;
                           OrthoFrustum().getBoundingSphere(sphere);
                       }},
        CameraStopCase{"obliqueProject", [] { Qv::Fp::ObliquePerspectiveFrustum().project(Point3_float(0, 0, -1)); }},
        CameraStopCase{"obliqueAspect", [] { Qv::Fp::ObliquePerspectiveCamera().setAspectRatio_keepVertical(1.0f); }},
        CameraStopCase{"stereoCulling",
                       [] { Qv::Fp::StereoPerspectiveCamera().bound(Qv::BoundingSphere_float(Point3_float(0, 0, -1), 1)); }},
        CameraStopCase{"stereoClone",
                       [] {
                           Qv::ModelMeta meta;
                           // The clone call must stop the program, so the delete is reached only
                           // if it wrongly returns; it then frees the copy.
                           delete Qv::Fp::StereoMarginPerspectiveCamera().clone(1, meta, meta);
                       }}),
    [](const ::testing::TestParamInfo<CameraStopCase>& info) { return std::string(info.param.name); });

} // namespace
