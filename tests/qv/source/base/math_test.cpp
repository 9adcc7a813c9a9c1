/*
 * Checks the math library against values worked out independently: double-precision rotation
 * products, closed formulas, hand-computed cases and algebraic identities such as inverse times
 * matrix. Matrices are stored column by column, with element (row, col) at m[row + 4 * col], and
 * act on column vectors, so in a x b the right factor acts first. Random inputs come from
 * generators with fixed seeds, built by the helpers in the first anonymous namespace. Outputs are
 * often filled with 99 beforehand, so that an element left unwritten is noticed. Where a function
 * may write over its own input, the in-place result is compared with the separate one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <set>
#include <type_traits>
#include <vector>

#include "base/qvmath.h"

using namespace Qv;

namespace {

// Sixteen floats and nothing else, on a 16-byte boundary. A further member or a virtual function
// would break this.
static_assert(alignof(Matrix_float) == 16 && sizeof(Matrix_float) == 64);
// The 3x4 form holds 12 floats, three to a column, so its column step is 3 where Matrix_float has
// 4.
static_assert(sizeof(Matrix3x4c_float) == 48 && sizeof(Quaternion_float) == 16);
static_assert(sizeof(Tuple3_float) == 12 && sizeof(Point3_float) == 12 && sizeof(Vector3_float) == 12);
static_assert(sizeof(Tuple4_float) == 16 && sizeof(ColorRgba4f) == 16 && sizeof(Plane) == 16);
static_assert(sizeof(BoundingSphere_float) == 16 && sizeof(Aabb_float) == 24);
// Trivial construction leaves a fresh Matrix_float uninitialised, which is why the tests below
// load, fill or assign one before reading it.
static_assert(std::is_trivially_copyable_v<Matrix_float> && std::is_trivially_default_constructible_v<Matrix_float>);
static_assert(std::is_trivially_copyable_v<Point3_float> && std::is_trivially_copyable_v<Quaternion_float>);

constexpr double kPi = 3.14159265358979323846;

// Reference 3x3 rotations in double precision, element (row, col).
struct Ref3
{
    // Indexed by row first, unlike the column-major Matrix_float, so comparisons have to convert
    // the index.
    double a[3][3];
};

Ref3 mathRefRotation(int axis, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    Ref3 r{};
    // The two other axes in cyclic order. For axis 0 they are y and z, and a positive angle turns
    // y towards z; for axis 1 they are z and x, which puts the minus sign at (2, 0).
    const int j = (axis + 1) % 3, k = (axis + 2) % 3;
    r.a[axis][axis] = 1.0;
    r.a[j][j] = c;
    r.a[j][k] = -s;
    r.a[k][j] = s;
    r.a[k][k] = c;
    return r;
}

Ref3 mathRefMul(const Ref3 &x, const Ref3 &y)
{
    // Must start at zero, since the loops add into it.
    Ref3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.a[i][j] += x.a[i][k] * y.a[k][j];
    return r;
}

void expectMatrixNear(const Matrix_float &a, const Matrix_float &b, float tol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

Matrix_float mathRandomMatrix(std::mt19937 &rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Matrix_float m;
    for (float &v : m.m)
        v = u(rng);
    // Index i * 5 equals i + 4 * i, the diagonal. It ends up between 3 and 5, while the other
    // three entries of a row add up to at most 3 in size.
    for (int i = 0; i < 4; ++i)
        m.m[i * 5] += 4.0f; // diagonally dominant: well conditioned
    return m;
}

Quaternion_float mathRandomUnitQuaternion(std::mt19937 &rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // C++ leaves the order of these four draws open, so one seed may give different components on
    // different compilers. Tests may rely on the result being a unit quaternion, not on particular
    // values.
    Quaternion_float q(u(rng), u(rng), u(rng), u(rng));
    q.normalize();
    return q;
}

// A rotation plus a translation.
Matrix_float mathRandomRigid(std::mt19937 &rng)
{
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    // The identity supplies the bottom row 0, 0, 0, 1, which a rotation and a translation do not
    // provide.
    Matrix_float m = Matrix_float::identity;
    mathRandomUnitQuaternion(rng).setRotationTo(m);
    m.setTranslation(Tuple3_float(u(rng), u(rng), u(rng)));
    return m;
}

void expectSameRotation(const Quaternion_float &a, const Quaternion_float &b, float tol)
{
    // q and -q describe the same rotation, so b is first brought to the side of a. Without this a
    // correct result of opposite sign would fail.
    const float s = a.dot(b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, tol);
    EXPECT_NEAR(a.y, s * b.y, tol);
    EXPECT_NEAR(a.z, s * b.z, tol);
    EXPECT_NEAR(a.w, s * b.w, tol);
}

} // namespace

// Every Euler loader against the product of its three single-axis rotations,
// and the table in its documented order.
TEST(MathEuler, LoadersMatchAxisProducts)
{
    struct Case
    {
        LoadRotateFunction fn;
        int a, b, c;
    };
    // The integers name the axes (0 = x, 1 = y, 2 = z) in the order they are applied. A row's
    // position is also its index in loadRotate_Matrix_float, so the rows cannot be reordered
    // freely.
    const Case cases[12] = {
        {loadRotateXyx, 0, 1, 0}, {loadRotateXyz, 0, 1, 2}, {loadRotateXzx, 0, 2, 0}, {loadRotateXzy, 0, 2, 1},
        {loadRotateYxy, 1, 0, 1}, {loadRotateYxz, 1, 0, 2}, {loadRotateYzx, 1, 2, 0}, {loadRotateYzy, 1, 2, 1},
        {loadRotateZxy, 2, 0, 1}, {loadRotateZxz, 2, 0, 2}, {loadRotateZyx, 2, 1, 0}, {loadRotateZyz, 2, 1, 2},
    };
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> angle(-float(kPi), float(kPi));
    for (int ci = 0; ci < 12; ++ci) {
        const Case &cs = cases[ci];
        EXPECT_EQ(loadRotate_Matrix_float[ci], cs.fn) << ci;
        for (int n = 0; n < 100; ++n) {
            const float a1 = angle(rng), a2 = angle(rng), a3 = angle(rng);
            Matrix_float m;
            for (float &v : m.m)
                v = 99.0f; // every element must be written
            cs.fn(m, a1, a2, a3);
            // The first axis acts first and so stands rightmost: for Xyz this is Rz(a3) * Ry(a2) *
            // Rx(a1).
            const Ref3 ref =
                mathRefMul(mathRefRotation(cs.c, a3), mathRefMul(mathRefRotation(cs.b, a2), mathRefRotation(cs.a, a1)));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    ASSERT_NEAR(m.m[i + 4 * j], ref.a[i][j], 2e-6) << "loader " << ci << " (" << i << "," << j << ")";
            // Elements 3, 7 and 11 are the bottom row and 12 to 14 the translation. A loader
            // writes these as constants, so they are compared exactly.
            EXPECT_EQ(m.m[3], 0.0f);
            EXPECT_EQ(m.m[7], 0.0f);
            EXPECT_EQ(m.m[11], 0.0f);
            EXPECT_EQ(m.m[12], 0.0f);
            EXPECT_EQ(m.m[13], 0.0f);
            EXPECT_EQ(m.m[14], 0.0f);
            EXPECT_EQ(m.m[15], 1.0f);
        }
    }
}

// The explicit columns of loadRotateXyz, independent of any reference product.
TEST(MathEuler, XyzColumnsAndSingleAxisCases)
{
    const float a = 0.3f, b = -1.1f, c = 2.0f;
    Matrix_float m;
    loadRotateXyz(m, a, b, c);
    // Three entries per column, the columns one after another, hence the index i + 3 * j below
    // against i + 4 * j in the matrix.
    const float expected[9] = {
        std::cos(c) * std::cos(b),
        std::sin(c) * std::cos(b),
        -std::sin(b),
        std::sin(a) * std::sin(b) * std::cos(c) - std::cos(a) * std::sin(c),
        std::cos(a) * std::cos(c) + std::sin(a) * std::sin(b) * std::sin(c),
        std::sin(a) * std::cos(b),
        std::sin(a) * std::sin(c) + std::cos(a) * std::sin(b) * std::cos(c),
        std::cos(a) * std::sin(b) * std::sin(c) - std::sin(a) * std::cos(c),
        std::cos(a) * std::cos(b),
    };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m.m[i + 4 * j], expected[i + 3 * j], 1e-6) << i << "," << j;

    // Xyz(a, 0, 0) and Zyx(0, 0, c) are both a rotation about x: y turns towards z.
    Matrix_float rx = Matrix_float::identity;
    rx.rotateX_float(0.7f);
    loadRotateXyz(m, 0.7f, 0.0f, 0.0f);
    expectMatrixNear(m, rx, 1e-6f);
    loadRotateZyx(m, 0.0f, 0.0f, 0.7f);
    expectMatrixNear(m, rx, 1e-6f);
    // Element 6 is row 2 of column 1: the z part of the turned y axis, which fixes the direction
    // of rotation.
    EXPECT_NEAR(rx.m[6], std::sin(0.7f), 1e-7);
}

TEST(MathMatrix, MultiplyOrderAndIdentity)
{
    std::mt19937 rng(7);
    const Matrix_float a = mathRandomMatrix(rng), b = mathRandomMatrix(rng);
    Matrix_float r;
    // Multiplying by ones and zeros brings no rounding, so these results can be compared exactly.
    multiply(&r, &a, &Matrix_float::identity);
    EXPECT_EQ(r, a);
    multiply(&r, &Matrix_float::identity, &b);
    EXPECT_EQ(r, b);

    // r = a x b: b acts on a point first.
    const Matrix_float ra = mathRandomRigid(rng), rb = mathRandomRigid(rng);
    multiply(&r, &ra, &rb);
    const Point3_float p(0.5f, -2.0f, 3.0f);
    const Point3_float viaProduct = r.transformPoint(p);
    const Point3_float stepwise = ra.transformPoint(rb.transformPoint(p));
    EXPECT_NEAR(viaProduct.x, stepwise.x, 1e-4);
    EXPECT_NEAR(viaProduct.y, stepwise.y, 1e-4);
    EXPECT_NEAR(viaProduct.z, stepwise.z, 1e-4);

    // In-place forms: the result may be either operand.
    Matrix_float x = ra;
    // The product must be complete, or the operand saved, before the output is written. Otherwise
    // later elements would be computed from already overwritten ones.
    multiply(&x, &x, &rb);
    EXPECT_EQ(x, r);
    x = rb;
    multiply(&x, &ra, &x);
    EXPECT_EQ(x, r);
    x = ra;
    x.multiply(rb);
    EXPECT_EQ(x, r);
}

TEST(MathMatrix, InversesGiveIdentity)
{
    std::mt19937 rng(99);
    for (int n = 0; n < 50; ++n) {
        const Matrix_float m = mathRandomMatrix(rng);
        Matrix_float inv, r;
        m.getInverse(inv);
        // Both orders are checked, inverse on the left and then on the right.
        multiply(&r, &inv, &m);
        expectMatrixNear(r, Matrix_float::identity, 1e-5f);
        multiply(&r, &m, &inv);
        expectMatrixNear(r, Matrix_float::identity, 1e-5f);

        // Normal matrix = det^2 * inverse transposed.
        Matrix_float nm;
        m.getNormalMatrix(nm);
        // The diagonal of the inverse of such a dominant matrix is never zero, so the division is
        // defined. The factor is around 256 squared for a diagonal near 4, which is why the
        // tolerance below scales with it.
        const float detSq = nm.m[0] / inv.m[0]; // the factor read off one element, then checked on all
        EXPECT_GT(detSq, 0.0f);
        // The swapped indices, i + 4 * j against j + 4 * i, are the transposition.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(nm.m[i + 4 * j], detSq * inv.m[j + 4 * i], 1e-4f * detSq);

        // getCuteInverse is given a rigid matrix here, not the general one from above: a
        // rotation's inverse is its transpose, and the translation follows from that.
        const Matrix_float rigid = mathRandomRigid(rng);
        rigid.getCuteInverse(inv);
        multiply(&r, &inv, &rigid);
        expectMatrixNear(r, Matrix_float::identity, 1e-5f);
        // Input and output are the same object and must still give exactly the separate result.
        Matrix_float same = rigid;
        same.getCuteInverse(same);
        EXPECT_EQ(same, inv);

        // The 3x4 form has no bottom row; get() has to add 0, 0, 0, 1 for the comparison of all 16
        // elements to hold.
        Matrix3x4c_float c, ci;
        c.set(rigid);
        c.getOrthogonalInverse(ci);
        Matrix_float cim;
        ci.get(cim);
        expectMatrixNear(cim, inv, 1e-6f);
    }
    // The determinant of the normal matrix scale: diag(2, 3, 4, 1) has det 24.
    Matrix_float d = Matrix_float::identity;
    d.m[0] = 2.0f;
    d.m[5] = 3.0f;
    d.m[10] = 4.0f;
    Matrix_float nm;
    d.getNormalMatrix(nm);
    // The squared determinant is 576. Divided by the diagonal 2, 3, 4, 1 it gives 288, 192, 144
    // and 576, which are the products written here.
    EXPECT_FLOAT_EQ(nm.m[0], 24.0f * 12.0f);
    EXPECT_FLOAT_EQ(nm.m[5], 24.0f * 8.0f);
    EXPECT_FLOAT_EQ(nm.m[10], 24.0f * 6.0f);
    EXPECT_FLOAT_EQ(nm.m[15], 24.0f * 24.0f);
}

// Each perspective form maps the near and far planes to its depth range;
// each orthographic form keeps w = 1 and maps the volume's corners to the
// corners of its clip cube.
TEST(MathMatrix, ProjectionDepthRangesAndOrthoCorners)
{
    using Persp = void (Matrix_float::*)(float, float, float, float);
    struct PCase
    {
        const char *name;
        Persp load;
        float nearDepth, farDepth;
    };
    const PCase pcases[] = {
        {"openGl", &Matrix_float::loadPerspective_openGl, -1.0f, 1.0f},
        {"d3d", &Matrix_float::loadPerspective_d3d, 0.0f, 1.0f},
        {"iPhone", &Matrix_float::loadPerspective_iPhone, -1.0f, 1.0f},
        {"ctr", &Matrix_float::loadPerspective_ctr, 0.0f, -1.0f},
    };
    const float n = 0.5f, f = 200.0f;
    for (const PCase &c : pcases) {
        Matrix_float m;
        (m.*c.load)(1.0f, 1.5f, n, f);
        // The view looks along -z, so a point at distance n has z = -n. The projection puts that
        // distance into w, and z / w is the depth after the perspective division.
        const Tuple4_float pn = m.transform(Tuple4_float(0.0f, 0.0f, -n, 1.0f));
        const Tuple4_float pf = m.transform(Tuple4_float(0.0f, 0.0f, -f, 1.0f));
        EXPECT_FLOAT_EQ(pn.w, n) << c.name;
        EXPECT_FLOAT_EQ(pf.w, f) << c.name;
        EXPECT_NEAR(pn.z / pn.w, c.nearDepth, 1e-5) << c.name;
        EXPECT_NEAR(pf.z / pf.w, c.farDepth, 1e-5) << c.name;
    }
    // The OpenGL form keeps the image upright, the iPhone form turns it.
    const float fl = 1.0f / std::tan(0.5f);
    Matrix_float gl, ip;
    gl.loadPerspective_openGl(1.0f, 1.5f, n, f);
    ip.loadPerspective_iPhone(1.0f, 1.5f, n, f);
    // At distance 1 w is 1, so x and y need no division. The upright image is about (1.83, 5.49)
    // and the turned one (-5.49, 1.83): x takes the negated y, and y takes x.
    const Tuple4_float g = gl.transform(Tuple4_float(1.0f, 2.0f, -1.0f, 1.0f));
    const Tuple4_float i = ip.transform(Tuple4_float(1.0f, 2.0f, -1.0f, 1.0f));
    EXPECT_FLOAT_EQ(g.x, fl);
    EXPECT_FLOAT_EQ(g.y, 1.5f * fl * 2.0f);
    EXPECT_FLOAT_EQ(i.x, -1.5f * fl * 2.0f);
    EXPECT_FLOAT_EQ(i.y, fl);

    using Ortho = void (Matrix_float::*)(float, float, float, float, float, float);
    struct OCase
    {
        const char *name;
        Ortho load;
        float l, r, b, t;
        // Clip coordinates of the corner (l, b, -near) and of (r, t, -far).
        float nearCorner[3], farCorner[3];
    };
    // The first two rows use a volume that is off centre, so the translation part is tested too: x
    // = -3 must go to -1 and x = 5 to 1. In the iPhone row the corner (-4, -2) gives x = 2 / 2 = 1
    // and y = -4 / 4 = -1.
    const OCase ocases[] = {
        {"openGl", &Matrix_float::loadOrtho_openGl, -3.0f, 5.0f, 1.0f, 4.0f, {-1, -1, -1}, {1, 1, 1}},
        {"d3d", &Matrix_float::loadOrtho_d3d, -3.0f, 5.0f, 1.0f, 4.0f, {-1, -1, 0}, {1, 1, 1}},
        // The turned forms, on a centred volume: x follows y, y follows x.
        {"iPhone", &Matrix_float::loadOrtho_iPhone, -4.0f, 4.0f, -2.0f, 2.0f, {1, -1, -1}, {-1, 1, 1}},
        {"ctr", &Matrix_float::loadOrtho_ctr, -4.0f, 4.0f, -2.0f, 2.0f, {-1, 1, 0}, {1, -1, -1}},
    };
    for (const OCase &c : ocases) {
        Matrix_float m;
        for (float &v : m.m)
            v = 99.0f;
        (m.*c.load)(c.l, c.r, c.b, c.t, n, f);
        // A bottom row of 0, 0, 0, 1 is what keeps w at exactly 1 for the corners below.
        EXPECT_EQ(m.m[3], 0.0f) << c.name;
        EXPECT_EQ(m.m[7], 0.0f) << c.name;
        EXPECT_EQ(m.m[11], 0.0f) << c.name;
        EXPECT_EQ(m.m[15], 1.0f) << c.name;
        const Tuple4_float pn = m.transform(Tuple4_float(c.l, c.b, -n, 1.0f));
        const Tuple4_float pf = m.transform(Tuple4_float(c.r, c.t, -f, 1.0f));
        EXPECT_EQ(pn.w, 1.0f) << c.name;
        EXPECT_EQ(pf.w, 1.0f) << c.name;
        for (int k = 0; k < 3; ++k) {
            // Indexing from x relies on x, y and z lying next to each other in Tuple4_float.
            EXPECT_NEAR((&pn.x)[k], c.nearCorner[k], 1e-5) << c.name << " near " << k;
            EXPECT_NEAR((&pf.x)[k], c.farCorner[k], 1e-5) << c.name << " far " << k;
        }
    }
}

TEST(MathMatrix, RotationsScaleCameraReflection)
{
    // rotateX/rotateZ are rotate_float about the own axes; the 3x4 rotateX agrees.
    std::mt19937 rng(5);
    // A random base rather than the identity: for the identity, turning about the own axes and
    // about the fixed axes would give the same matrix.
    const Matrix_float base = mathRandomRigid(rng);
    Matrix_float a = base, b = base;
    a.rotateX_float(0.4f);
    b.rotate_float(Vector3_float(1, 0, 0), 0.4f);
    expectMatrixNear(a, b, 1e-5f);
    a = base;
    b = base;
    a.rotateZ_float(-1.3f);
    b.rotate_float(Vector3_float(0, 0, 1), -1.3f);
    expectMatrixNear(a, b, 1e-5f);
    Matrix3x4c_float c;
    c.set(base);
    c.rotateX(0.4f);
    Matrix_float cm;
    c.get(cm);
    a = base;
    a.rotateX_float(0.4f);
    expectMatrixNear(cm, a, 1e-6f);
    // Rotating the identity's y axis by +90 degrees about x gives z.
    a = Matrix_float::identity;
    a.rotateX_float(float(kPi / 2));
    // Element 6 is the z part of the y axis; element 9 is the y part of the z axis, which has
    // turned to -y.
    EXPECT_NEAR(a.m[6], 1.0f, 1e-6);
    EXPECT_NEAR(a.m[9], -1.0f, 1e-6);

    // Gram-Schmidt in the order x, y, z; scale handling.
    Matrix_float g = Matrix_float::identity;
    // Worked by hand: x becomes (1, 0, 0), y loses its x part and becomes (0, 1, 0), and z loses
    // both and becomes (0, 0, 1). Starting from another axis would not end at the identity.
    g.setAxis(0, Vector3_float(3, 0, 0));
    g.setAxis(1, Vector3_float(1, 2, 0));
    g.setAxis(2, Vector3_float(1, 1, 5));
    Matrix_float o = g;
    o.orthonormalize3x3();
    expectMatrixNear(o, Matrix_float::identity, 1e-6f);
    // removeScale only brings the axes to length 1 and leaves them skewed: y is (1, 2, 0) /
    // sqrt(5), so its x part stays 0.447 instead of 0.
    Matrix_float s = g;
    s.removeScale();
    EXPECT_NEAR(s.getAxisY().length(), 1.0f, 1e-6);
    EXPECT_NEAR(s.getAxisY().x, 1.0f / std::sqrt(5.0f), 1e-6);
    s.setScale(2.0f, 3.0f, 4.0f);
    EXPECT_NEAR(s.getAxisX().length(), 2.0f, 1e-6);
    EXPECT_NEAR(s.getAxisY().length(), 3.0f, 1e-6);
    EXPECT_NEAR(s.getAxisZ().length(), 4.0f, 1e-6);

    // Camera: z is the direction as given, x = unit(up x d), y = d x x.
    Matrix_float cam;
    // up x d is (-2, 0, 0), which gives x = (-1, 0, 0) and then y = (0, 1, 0). The up vector of
    // length 2 shows that x is normalised.
    cam.loadCamera(Point3_float(1, 2, 3), Vector3_float(0, 0, -1), Vector3_float(0, 2, 0));
    const Matrix_float expectedCam(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, 2, 3, 1);
    expectMatrixNear(cam, expectedCam, 1e-6f);

    // Reflection in the plane n . p + dist = 0.
    const Vector3_float nrm = Vector3_float(1, 2, 2) * (1.0f / 3.0f);
    Matrix_float refl;
    refl.loadReflection(nrm, 1.5f);
    const Point3_float p(4, -1, 2);
    const Point3_float q = refl.transformPoint(p);
    const Point3_float expectedQ = p - nrm * (2.0f * (nrm.dot(p.asVector()) + 1.5f));
    EXPECT_NEAR(q.x, expectedQ.x, 1e-5);
    EXPECT_NEAR(q.y, expectedQ.y, 1e-5);
    EXPECT_NEAR(q.z, expectedQ.z, 1e-5);
    EXPECT_EQ(refl.m[15], 1.0f);
}

// Matrix to quaternion through every branch (positive trace and each largest
// diagonal element), with the scale removed; and back.
TEST(MathQuaternion, MatrixRoundTrips)
{
    std::mt19937 rng(42);
    std::vector<Quaternion_float> qs;
    for (int n = 0; n < 200; ++n)
        qs.push_back(mathRandomUnitQuaternion(rng));
    // Half turns about x, y and z (trace -1, each diagonal element largest in turn).
    qs.push_back({1, 0, 0, 0});
    qs.push_back({0, 1, 0, 0});
    qs.push_back({0, 0, 1, 0});
    for (const Quaternion_float &q : qs) {
        Matrix_float m = Matrix_float::identity;
        q.setRotationTo(m);
        Quaternion_float back;
        m.setRotationTo(back);
        expectSameRotation(back, q, 2e-5f);

        // Scaling the axes unevenly must not change the quaternion that is read back.
        Matrix_float scaled = m;
        scaled.setScale(2.0f, 0.5f, 3.0f);
        scaled.setRotationTo(back);
        expectSameRotation(back, q, 2e-5f);

        // set3x3 may replace only the rotation part, so the translation set before it has to
        // survive.
        Matrix3x4c_float c;
        c.set(Matrix_float::identity);
        c.setTranslation(Tuple3_float(7, 8, 9));
        c.set3x3(q);
        EXPECT_EQ(c.getTranslation(), Tuple3_float(7, 8, 9));
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(c.m[i + 3 * j], m.m[i + 4 * j], 1e-6);
        c.get3x3(back);
        expectSameRotation(back, q, 2e-5f);
    }
}

TEST(MathQuaternion, ProductsScaleAndAxis)
{
    std::mt19937 rng(3);
    const Quaternion_float a = mathRandomUnitQuaternion(rng), b = mathRandomUnitQuaternion(rng);
    // The product's rotation is the matrix product (b acts first).
    Matrix_float ma = Matrix_float::identity, mb = Matrix_float::identity, mab = Matrix_float::identity, prod;
    // The identities above matter, since the full matrices are compared although the quaternion
    // supplies only the 3x3 part.
    a.setRotationTo(ma);
    b.setRotationTo(mb);
    (a * b).setRotationTo(mab);
    multiply(&prod, &ma, &mb);
    expectMatrixNear(mab, prod, 1e-5f);
    const Vector3_float v(1, -2, 0.5f);
    const Vector3_float rv = a.rotate(v);
    const Vector3_float mv = ma.transformVector(v);
    EXPECT_NEAR(rv.x, mv.x, 1e-5);
    EXPECT_NEAR(rv.y, mv.y, 1e-5);
    EXPECT_NEAR(rv.z, mv.z, 1e-5);

    // The homogeneous form applies |q|^2; the unit form leaves other elements alone.
    const Quaternion_float a2(2 * a.x, 2 * a.y, 2 * a.z, 2 * a.w);
    Matrix_float hs;
    for (float &x : hs.m)
        x = 99.0f;
    a2.setRotationAndScaleTo(hs);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(hs.m[i + 4 * j], 4.0f * ma.m[i + 4 * j], 1e-5);
    EXPECT_EQ(hs.m[3], 99.0f);
    EXPECT_EQ(hs.m[12], 99.0f);
    EXPECT_EQ(hs.m[15], 99.0f);

    Quaternion_float r;
    // A quaternion holds the half angle: for 90 degrees z is sin 45 and w is cos 45, both
    // sqrt(0.5).
    r.setRotation(Vector3_float(0, 0, 1), float(kPi / 2));
    EXPECT_FLOAT_EQ(r.z, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(r.w, std::sqrt(0.5f));
    const Vector3_float ax = r.axis(1e-6f);
    EXPECT_FLOAT_EQ(ax.z, 1.0f);
    const Vector3_float none = Quaternion_float(1e-5f, 0, 0, 1).axis(1e-6f);
    EXPECT_EQ(none, Tuple3_float(1, 0, 0));
}

TEST(MathQuaternion, SlerpShorterArc)
{
    std::mt19937 rng(11);
    for (int n = 0; n < 20; ++n) {
        const Quaternion_float q = mathRandomUnitQuaternion(rng);
        for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            // -q is the same rotation as q, so the shorter arc has length zero and the result
            // stays q. Without the sign change the blend at t = 0.5 would add up to zero.
            const Quaternion_float s = q.getSlerp_acute(-q, t);
            EXPECT_FLOAT_EQ(s.x, q.x) << t;
            EXPECT_FLOAT_EQ(s.y, q.y) << t;
            EXPECT_FLOAT_EQ(s.z, q.z) << t;
            EXPECT_FLOAT_EQ(s.w, q.w) << t;
        }
    }
    // Halfway between 0 and 90 degrees about z is 45 degrees, also when the
    // second end is given with the opposite sign.
    Quaternion_float a, b, mid;
    a.setRotation(Vector3_float(0, 0, 1), 0.0f);
    b.setRotation(Vector3_float(0, 0, 1), float(kPi / 2));
    // This is about z = 0.383, w = 0.924. Taking the long way to -b would exchange the two sizes
    // and give w = 0.383.
    mid.setRotation(Vector3_float(0, 0, 1), float(kPi / 4));
    const Quaternion_float s1 = a.getSlerp_acute(b, 0.5f);
    const Quaternion_float s2 = a.getSlerp_acute(-b, 0.5f);
    for (const Quaternion_float &s : {s1, s2}) {
        EXPECT_NEAR(s.z, mid.z, 1e-6);
        EXPECT_NEAR(s.w, mid.w, 1e-6);
    }
    const Quaternion_float end = a.getSlerp_acute(b, 1.0f);
    EXPECT_NEAR(end.z, b.z, 1e-6);
    EXPECT_NEAR(end.w, b.w, 1e-6);
}

TEST(MathQuaternion, InterpolatedMatrices)
{
    Matrix_float a = Matrix_float::identity, b = Matrix_float::identity;
    a.setTranslation(Tuple3_float(0, 0, 0));
    b.rotateZ_float(float(kPi / 2));
    b.setScale(3.0f, 3.0f, 3.0f);
    b.setTranslation(Tuple3_float(2, 4, 6));
    Matrix_float r;
    // The parts are interpolated separately: 0 and 90 degrees give 45, scales 1 and 3 give 2, and
    // the translations give (1, 2, 3).
    r.loadInterpolated_acute(a, b, 0.5f);
    Matrix_float expected = Matrix_float::identity;
    expected.rotateZ_float(float(kPi / 4));
    expected.setScale(2.0f, 2.0f, 2.0f);
    expected.setTranslation(Tuple3_float(1, 2, 3));
    expectMatrixNear(r, expected, 1e-5f);

    // The noscale form returns unit axes with the same rotation and translation, so only the scale
    // is taken out of the expected matrix.
    r.loadInterpolated_acute_noscale(a, b, 0.5f);
    expected.removeScale();
    expectMatrixNear(r, expected, 1e-5f);

    // The ends are reproduced, also in place.
    r = b;
    // The output is also the second input, so both ends must be read before r is written.
    r.loadInterpolated_acute(a, r, 1.0f);
    expectMatrixNear(r, b, 1e-5f);
}

TEST(MathBounds, SpheresAndBoxes)
{
    BoundingSphere_float s;
    // Right angle at c: c lies on the sphere over the hypotenuse ab.
    s.calculate(Point3_float(2, 0, 0), Point3_float(0, 2, 0), Point3_float(0, 0, 0), 0.0f);
    // The sphere over ab has its centre halfway along the edge and half the edge, sqrt(2), as
    // radius. With a margin of 0, a corner exactly on the surface still counts as inside.
    EXPECT_EQ(s.centre, Tuple3_float(1, 1, 0));
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(2.0f));
    // The hypotenuse as edge bc: tried last among the edges.
    s.calculate(Point3_float(0, 0, 0), Point3_float(2, 0, 0), Point3_float(0, 2, 0), 0.1f);
    EXPECT_EQ(s.centre, Tuple3_float(1, 1, 0));
    // The margin enlarges the radius by a factor: 0.1 gives 1.1 times the half edge.
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(2.0f) * 1.1f);
    // Equilateral: no edge sphere holds the third corner: the circumsphere.
    const float h = std::sqrt(3.0f);
    s.calculate(Point3_float(-1, 0, 5), Point3_float(1, 0, 5), Point3_float(0, h, 5), 0.0f);
    // The sphere over the base has radius 1 and misses the corner at 1.732. The circumcentre lies
    // a third of the height up, at 0.577, and the radius is 1.155.
    EXPECT_NEAR(s.centre.x, 0.0f, 1e-6);
    EXPECT_NEAR(s.centre.y, h / 3.0f, 1e-6);
    EXPECT_NEAR(s.centre.z, 5.0f, 1e-6);
    EXPECT_NEAR(s.radius, 2.0f / h, 1e-6);
    // An obtuse corner inside the margin-enlarged edge sphere.
    s.calculate(Point3_float(-1, 0, 0), Point3_float(1, 0, 0), Point3_float(0, 1.02f, 0), 0.03f);
    EXPECT_EQ(s.centre, Tuple3_float(0, 0, 0));
    // The third corner is 1.02 from the centre: outside radius 1 but inside 1.03, so the edge
    // sphere is kept instead of the circumsphere.
    EXPECT_NEAR(s.radius, 1.03f, 1e-6);

    // Transformed: the centre as a point, the radius by the longest axis.
    Matrix_float m = Matrix_float::identity;
    m.setScale(1.0f, 2.5f, 0.5f);
    m.setTranslation(Tuple3_float(10, 0, 0));
    BoundingSphere_float in(Tuple3_float(1, 1, 1), 2.0f), out;
    in.getTransformed(m, out);
    // The centre (1, 1, 1) is scaled to (1, 2.5, 0.5) and then moved by 10 in x. The longest axis
    // is 2.5, so the radius is 2 * 2.5 = 5, large enough for all directions.
    EXPECT_EQ(out.centre, Tuple3_float(11, 2.5f, 0.5f));
    EXPECT_FLOAT_EQ(out.radius, 5.0f);
    in.getTransformed(m, in);
    EXPECT_EQ(in.centre, out.centre);
    EXPECT_EQ(in.radius, out.radius);

    Aabb_float box;
    // A negative half extent on one axis puts the minimum above the maximum, here 2 and 0 in x,
    // and that alone makes the box empty.
    box.setCentreAndHalfExtents(Point3_float(1, 2, 3), Vector3_float(-1, 1, 1));
    EXPECT_TRUE(box.isEmpty());
    box.add(Point3_float(1, 1, 1));
    box.add(Point3_float(-1, 4, 0));
    // The first add must start over from its point and not extend the empty box, whose z reached
    // 4: the maximum z is now 1.
    EXPECT_EQ(box.minimum, Tuple3_float(-1, 1, 0));
    EXPECT_EQ(box.maximum, Tuple3_float(1, 4, 1));
    EXPECT_EQ(box.getCentre(), Tuple3_float(0, 2.5f, 0.5f));
    EXPECT_EQ(box.getHalfExtents(), Tuple3_float(1, 1.5f, 0.5f));
    EXPECT_TRUE(box.contains(Point3_float(0, 2, 0.5f)));
    EXPECT_FALSE(box.contains(Point3_float(0, 5, 0.5f)));

    const Plane pl = Plane::fromNormalAndPoint(Vector3_float(0, 0, 1), Point3_float(3, 4, 2));
    // d is minus the dot product of normal and point, so the point's x and y do not matter. The
    // distance of (9, 9, 5) is then 5 - 2 = 3.
    EXPECT_EQ(pl.d, -2.0f);
    EXPECT_EQ(pl.distance(Point3_float(9, 9, 5)), 3.0f);
}

TEST(MathIntersect, SegmentCases)
{
    const Point3_float a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct Case
    {
        const char *name;
        Point3_float o;
        Vector3_float d;
        float expected;
    };
    // The result is the fraction of d at which the triangle is met, from 0 to 1, not a distance:
    // from height 1 with d = (0, 0, -4) it is 0.25. A miss is reported as 2, a value outside that
    // range; "points away", for instance, would meet the plane at -0.25.
    const Case tri[] = {
        {"ends exactly on the triangle", {0.5f, 0.5f, 1}, {0, 0, -1}, 1.0f},
        {"stops short", {0.5f, 0.5f, 1}, {0, 0, -0.5f}, 2.0f},
        {"parallel to the plane", {0.5f, 0.5f, 1}, {1, 0, 0}, 2.0f},
        {"hit from above", {0.5f, 0.5f, 1}, {0, 0, -4}, 0.25f},
        {"hit from below (double-sided)", {0.5f, 0.5f, -1}, {0, 0, 4}, 0.25f},
        {"starts on the triangle", {0.5f, 0.5f, 0}, {0, 0, -1}, 0.0f},
        {"points away", {0.5f, 0.5f, 1}, {0, 0, 4}, 2.0f},
        {"misses beyond the hypotenuse", {1.5f, 1.5f, 1}, {0, 0, -2}, 2.0f},
        {"misses outside an edge", {-0.1f, 0.5f, 1}, {0, 0, -2}, 2.0f},
        {"through a corner", {2, 0, 1}, {0, 0, -2}, 0.5f},
    };
    for (const Case &t : tri)
        EXPECT_FLOAT_EQ(intersectSegmentVsTriangle(t.o, t.d, a, b, c, 1e-6f), t.expected) << t.name;

    // Corner a with neighbours b and c: the square [0,2] x [0,2].
    const Case rect[] = {
        {"first triangle", {0.5f, 0.5f, 1}, {0, 0, -2}, 0.5f},
        {"second triangle, near the far corner", {1.9f, 1.9f, -1}, {0, 0, 4}, 0.25f},
        {"outside", {2.1f, 1.0f, 1}, {0, 0, -2}, 2.0f},
        {"outside the corner a", {-0.1f, -0.1f, 1}, {0, 0, -2}, 2.0f},
        {"parallel", {1, 1, 1}, {0, 1, 0}, 2.0f},
    };
    // For the second triangle, x + y = 3.8 lies beyond the diagonal at 2, where the triangle test
    // above reports a miss; the rectangle covers it.
    for (const Case &t : rect)
        EXPECT_FLOAT_EQ(intersectSegmentVsRectangle(t.o, t.d, a, b, c, 1e-6f), t.expected) << t.name;
    // A shape known by three consecutive corners P, Q, R goes in with the
    // middle corner first; the far corner P + R - Q is then covered.
    const Point3_float P(0, 2, 0), Q(0, 0, 0), R(2, 0, 0);
    // The fourth corner is (2, 2, 0). Passing P first instead of Q would span a different
    // parallelogram.
    EXPECT_FLOAT_EQ(intersectSegmentVsRectangle(Point3_float(1.9f, 1.9f, 1), Vector3_float(0, 0, -2), Q, P, R, 1e-6f),
                    0.5f);
}

namespace {

// Reference: the half's value computed arithmetically, as float bits.
bool mathHalfReference(u16 h, float &value)
{
    // A half has 1 sign bit, 5 exponent bits and 10 mantissa bits.
    const int sign = (h >> 15) & 1;
    const int e = (h >> 10) & 0x1F;
    const int mant = h & 0x3FF;
    if (e == 31) {
        if (mant != 0)
            return false; // NaN
        value = sign ? -INFINITY : INFINITY;
        return true;
    }
    // Exponent 0 has no implied leading bit and counts in steps of 2^-24. Otherwise 1024 is added
    // for that bit: 0x3C00 has e = 15 and mantissa 0, so it gives 1024 * 2^-10 = 1. These values
    // fit a float exactly, so the conversion does not round.
    const double v = e == 0 ? std::ldexp(double(mant), -24) : std::ldexp(double(mant + 1024), e - 25);
    value = float(sign ? -v : v);
    return true;
}

} // namespace

TEST(MathHalf, AllHalvesMatchReference)
{
    // The counter is wider than 16 bits, since a u16 would wrap from 65535 to 0 and the loop would
    // not end.
    for (u32 i = 0; i < 65536; ++i) {
        const u16 h = u16(i);
        const float got = halfToFloat(h);
        float ref;
        if (mathHalfReference(h, ref)) {
            // Comparing the bits also tells -0 from +0, which compare equal as floats.
            ASSERT_EQ(std::bit_cast<u32>(got), std::bit_cast<u32>(ref)) << std::hex << i;
        } else {
            // A NaN is unequal even to itself, so it is checked by sign and payload. The 10
            // mantissa bits move up by 23 - 10 = 13 places.
            ASSERT_TRUE(std::isnan(got)) << std::hex << i;
            ASSERT_EQ(std::signbit(got), (i & 0x8000u) != 0) << std::hex << i;
            // Quiet or signalling, the payload is kept.
            ASSERT_EQ(halfToFloatBits(h) & 0x7FFFFFu, (i & 0x3FFu) << 13) << std::hex << i;
        }
    }
    EXPECT_EQ(halfToFloatBits(0x3C00), 0x3F800000u);
    EXPECT_EQ(halfToFloatBits(0x7C00), 0x7F800000u);
    EXPECT_EQ(halfToFloatBits(0x0001), 0x33800000u); // 2^-24
    EXPECT_EQ(halfToFloatBits(0x8000), 0x80000000u);
}

TEST(MathSwizzle, Tables)
{
    struct M
    {
        int x, xb, y, yb, expected;
    };
    // Bits alternate from the bottom with y first, until one side has no bits left; the rest of
    // the other side then follows unbroken. For x = 5 in three bits and y = 1 in one bit that
    // gives 1 + 2 + 8 = 11.
    const M morton[] = {
        {0, 2, 0, 2, 0}, {0, 2, 1, 2, 1}, {1, 2, 0, 2, 2},  {3, 2, 1, 2, 11},
        {3, 2, 3, 2, 15}, {5, 3, 1, 1, 11}, {1, 1, 6, 3, 14}, {6, 3, 0, 0, 6},
    };
    for (const M &t : morton)
        EXPECT_EQ(zir2MortonInterleave(t.x, t.xb, t.y, t.yb), t.expected) << t.x << "," << t.y;

    struct Z
    {
        int x, y, w, h, expected;
    };
    // Rows count from the bottom in 16x16: y = 15 is row 0. Tiles of 8x8 hold 64 texels with x as
    // the lowest bit, so (9, 6) is in row 9, the fourth tile, at 3 * 64 + 3 = 195. The 4-wide case
    // equals plain row order, 2 * 4 + 3 = 11.
    const Z unc[] = {
        {0, 15, 16, 16, 0}, {1, 15, 16, 16, 1},   {0, 14, 16, 16, 2},  {7, 8, 16, 16, 63},
        {8, 15, 16, 16, 64}, {0, 7, 16, 16, 128}, {9, 6, 16, 16, 195}, {3, 2, 4, 16, 11},
    };
    for (const Z &t : unc)
        EXPECT_EQ(ctrUncompressedZig(t.x, t.y, t.w, t.h), t.expected) << t.x << "," << t.y;
    // Blocks go in groups of 2x2, and the groups follow each other along a row, also from the
    // bottom. At width 8 a row of groups holds 16 blocks, so (3, 4), in the second group of the
    // second row, is 16 + 4 + 3 = 23.
    const Z cmp[] = {
        {0, 7, 8, 8, 0}, {1, 7, 8, 8, 1}, {0, 6, 8, 8, 2}, {1, 6, 8, 8, 3}, {2, 7, 8, 8, 4}, {0, 5, 8, 8, 16},
        {3, 4, 8, 8, 23},
    };
    for (const Z &t : cmp)
        EXPECT_EQ(ctrCompressedZig(t.x, t.y, t.w, t.h), t.expected) << t.x << "," << t.y;

    // Every texel and block gets its own address.
    std::set<int> seenU, seenC;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            seenU.insert(ctrUncompressedZig(x, y, 16, 32));
            seenC.insert(ctrCompressedZig(x, y, 16, 32));
        }
    // 16 * 32 = 512 distinct values rule out a shared address, and a largest value of 511 rules
    // out one past the end.
    EXPECT_EQ(seenU.size(), 512u);
    EXPECT_EQ(*seenU.rbegin(), 511);
    EXPECT_EQ(seenC.size(), 512u);
    EXPECT_EQ(*seenC.rbegin(), 511);
}

TEST(MathVector, RandomUnitVectors)
{
    EXPECT_EQ(unitFloatFromRandomState(0), 0.0f);
    EXPECT_EQ(unitFloatFromRandomState(0x80000000u), 0.5f);
    // Converting this state straight to float would round it up to 2^32 and give exactly 1, so the
    // function has to avoid that rounding.
    EXPECT_LT(unitFloatFromRandomState(0xFFFFFFFFu), 1.0f);

    u32 state = 1;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    const float a1 = 0.2f, a2 = 0.9f;
    for (int n = 0; n < 1000; ++n) {
        Vector3_float v;
        // Declarators are evaluated from left to right, so s1 is always the earlier state.
        const u32 s1 = next(), s2 = next();
        v.setToRandom_unit_fromStates(s1, s2);
        ASSERT_NEAR(v.length(), 1.0f, 1e-6);
        // The height comes from the second state alone, spread evenly from -1 to 1; the first
        // state sets the angle about z.
        EXPECT_FLOAT_EQ(v.z, 2.0f * unitFloatFromRandomState(s2) - 1.0f);
        v.setToRandom_unit_z_fromStates(s1, s2, a1, a2);
        ASSERT_NEAR(v.length(), 1.0f, 1e-6);
        // Cosine falls as the angle grows, so the larger angle a2 gives the lower bound.
        ASSERT_GE(v.z, std::cos(a2) - 1e-6f);
        ASSERT_LE(v.z, std::cos(a1) + 1e-6f);
    }
    // angle 0 points along +y.
    Vector3_float v;
    // The second state maps to 0.5 and so to z = 2 * 0.5 - 1 = 0, which leaves a horizontal vector
    // of full length.
    v.setToRandom_unit_fromStates(0, 0x80000000u);
    EXPECT_EQ(v, Tuple3_float(0, 1, 0));
}
