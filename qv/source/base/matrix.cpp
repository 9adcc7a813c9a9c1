/*
 * Builds and takes apart 4x4 column-major matrices, with element (row i, column j) at m[i + 4j]
 * and the translation in m[12] to m[14]. The helpers at the top work on single columns, on the 3x3
 * rotation part and on the adjugate, and the members are built from them. Rotation reaches a
 * quaternion through a compact 3x3 copy with unit columns; interpolation takes that path too and
 * then puts translation and scale back. Lengths and determinants serve as divisors, so columns
 * must not be zero and a matrix to be inverted must not be singular. Angles are in radians.
 */
#include "base/matrix.h"

#include <cmath>

#include "base/quaternion.h"

namespace Qv {

namespace {

inline float columnLength(const float *c) { return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]); }

inline void scaleColumn(float *c, float s)
{
    c[0] *= s;
    c[1] *= s;
    c[2] *= s;
}

inline float columnDot(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Removes from c its component along the unit column u.
inline void subtractProjection(float *c, const float *u)
{
    const float d = columnDot(c, u);
    c[0] -= d * u[0];
    c[1] -= d * u[1];
    c[2] -= d * u[2];
}

// The projection loaders begin with this because they then write only the elements that are not
// zero.
void clear(Matrix_float &m)
{
    for (float &v : m.m)
        v = 0.0f;
}

// The rotation in c (3x3, column-major, element (row i, column j) at c[i + 3j])
// as a quaternion, by the trace or, when the trace is not positive, from the
// largest diagonal element.
void rotation3x3ToQuaternion(const float *c, Quaternion_float &q)
{
    const float trace = c[0] + c[4] + c[8];
    // For a unit rotation the trace is 4w² - 1, so a positive trace means |w| above one half and a
    // divisor s above 1. The identity has trace 3, which gives s = 2 and w = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        s = 0.5f / s;
        q.x = (c[5] - c[7]) * s;
        q.y = (c[6] - c[2]) * s;
        q.z = (c[1] - c[3]) * s;
        return;
    }
    // Here w² is at most 1/4, so the largest of x², y² and z² is at least 1/4. Choosing that
    // component keeps s at 1 or more, up to rounding, before it divides.
    int i;
    if (c[8] > std::fmax(c[0], c[4]))
        i = 2;
    else if (c[0] < c[4])
        i = 1;
    else
        i = 0;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    auto r = [c](int row, int col) { return c[row + 3 * col]; };
    // The root holds four times the square of the chosen component. A half turn about x has the
    // diagonal 1, -1, -1, so i = 0, s = 2, x = 1 and w = 0.
    float s = std::sqrt(r(i, i) - r(j, j) - r(k, k) + 1.0f);
    float v[3];
    v[i] = 0.5f * s;
    s = 0.5f / s;
    q.w = (r(k, j) - r(j, k)) * s;
    v[j] = (r(j, i) + r(i, j)) * s;
    v[k] = (r(k, i) + r(i, k)) * s;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
}

// The 3x3 part of m in the compact column layout, each column scaled to unit
// length; the lengths go to len (when given).
void unitRotation3x3(const Matrix_float &m, float *c, float *len)
{
    for (int j = 0; j < 3; ++j) {
        c[3 * j] = m.m[4 * j];
        c[3 * j + 1] = m.m[4 * j + 1];
        c[3 * j + 2] = m.m[4 * j + 2];
        const float l = columnLength(c + 3 * j);
        scaleColumn(c + 3 * j, 1.0f / l);
        if (len)
            len[j] = l;
    }
}

// The adjugate of a (B = adj(a), element (row i, column j) at b[i + 4j]) and
// the determinant; the inverse is B / det.
float adjugate(const float *m, float *b)
{
    auto A = [m](int row, int col) { return m[row + 4 * col]; };
    // The s values are the 2x2 minors of rows 0 and 1, the c values those of rows 2 and 3. The
    // sixteen elements and the determinant share these twelve minors. b must not overlap m, since
    // m is still read while b is filled.
    const float s0 = A(0, 0) * A(1, 1) - A(1, 0) * A(0, 1);
    const float s1 = A(0, 0) * A(1, 2) - A(1, 0) * A(0, 2);
    const float s2 = A(0, 0) * A(1, 3) - A(1, 0) * A(0, 3);
    const float s3 = A(0, 1) * A(1, 2) - A(1, 1) * A(0, 2);
    const float s4 = A(0, 1) * A(1, 3) - A(1, 1) * A(0, 3);
    const float s5 = A(0, 2) * A(1, 3) - A(1, 2) * A(0, 3);
    const float c5 = A(2, 2) * A(3, 3) - A(3, 2) * A(2, 3);
    const float c4 = A(2, 1) * A(3, 3) - A(3, 1) * A(2, 3);
    const float c3 = A(2, 1) * A(3, 2) - A(3, 1) * A(2, 2);
    const float c2 = A(2, 0) * A(3, 3) - A(3, 0) * A(2, 3);
    const float c1 = A(2, 0) * A(3, 2) - A(3, 0) * A(2, 2);
    const float c0 = A(2, 0) * A(3, 1) - A(3, 0) * A(2, 1);
    auto B = [b](int row, int col) -> float & { return b[row + 4 * col]; };
    B(0, 0) = A(1, 1) * c5 - A(1, 2) * c4 + A(1, 3) * c3;
    B(0, 1) = -A(0, 1) * c5 + A(0, 2) * c4 - A(0, 3) * c3;
    B(0, 2) = A(3, 1) * s5 - A(3, 2) * s4 + A(3, 3) * s3;
    B(0, 3) = -A(2, 1) * s5 + A(2, 2) * s4 - A(2, 3) * s3;
    B(1, 0) = -A(1, 0) * c5 + A(1, 2) * c2 - A(1, 3) * c1;
    B(1, 1) = A(0, 0) * c5 - A(0, 2) * c2 + A(0, 3) * c1;
    B(1, 2) = -A(3, 0) * s5 + A(3, 2) * s2 - A(3, 3) * s1;
    B(1, 3) = A(2, 0) * s5 - A(2, 2) * s2 + A(2, 3) * s1;
    B(2, 0) = A(1, 0) * c4 - A(1, 1) * c2 + A(1, 3) * c0;
    B(2, 1) = -A(0, 0) * c4 + A(0, 1) * c2 - A(0, 3) * c0;
    B(2, 2) = A(3, 0) * s4 - A(3, 1) * s2 + A(3, 3) * s0;
    B(2, 3) = -A(2, 0) * s4 + A(2, 1) * s2 - A(2, 3) * s0;
    B(3, 0) = -A(1, 0) * c3 + A(1, 1) * c1 - A(1, 2) * c0;
    B(3, 1) = A(0, 0) * c3 - A(0, 1) * c1 + A(0, 2) * c0;
    B(3, 2) = -A(3, 0) * s3 + A(3, 1) * s1 - A(3, 2) * s0;
    B(3, 3) = A(2, 0) * s3 - A(2, 1) * s1 + A(2, 2) * s0;
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

} // namespace

// Gram-Schmidt: x keeps its direction, y gives up its part along x, and z its parts along x and y.
// A column must have unit length before another is projected on it, since subtractProjection does
// not divide by the length.
void Matrix_float::orthonormalize3x3()
{
    float *x = m;
    float *y = m + 4;
    float *z = m + 8;
    scaleColumn(x, 1.0f / columnLength(x));
    subtractProjection(y, x);
    scaleColumn(y, 1.0f / columnLength(y));
    subtractProjection(z, x);
    subtractProjection(z, y);
    scaleColumn(z, 1.0f / columnLength(z));
}

void Matrix_float::removeScale()
{
    for (int j = 0; j < 3; ++j)
        scaleColumn(m + 4 * j, 1.0f / columnLength(m + 4 * j));
}

// Sets absolute lengths whatever the old scale was: a column of length 2 with sx = 3 is multiplied
// by 1.5 and ends at length 3.
void Matrix_float::setScale(float sx, float sy, float sz)
{
    scaleColumn(m, sx / columnLength(m));
    scaleColumn(m + 4, sy / columnLength(m + 4));
    scaleColumn(m + 8, sz / columnLength(m + 8));
}

// Writes q and leaves the matrix alone. The scale is divided out first because
// rotation3x3ToQuaternion expects unit columns.
void Matrix_float::setRotationTo(Quaternion_float &q) const
{
    float c[9];
    unitRotation3x3(*this, c, nullptr);
    rotation3x3ToQuaternion(c, q);
}

void Matrix_float::rotate_float(const Vector3_float &axis, float angle)
{
    Quaternion_float q;
    q.setRotation(axis, angle);
    // Starting from the identity gives the translation and the last row defined values, whatever
    // part setRotationTo writes.
    Matrix_float r = identity;
    q.setRotationTo(r);
    Qv::multiply(this, this, &r);
}

// d becomes the z axis as it is and must have unit length, or y and z come out scaled. u only
// fixes the roll: it need not be perpendicular to d but must not be parallel to it. With d = (0,
// 0, 1) and u = (0, 1, 0) the axes are those of the identity.
void Matrix_float::loadCamera(const Point3_float &p, const Vector3_float &d, const Vector3_float &u)
{
    const Vector3_float x = u.cross(d).getNormalized();
    const Vector3_float y = d.cross(x);
    m[0] = x.x;
    m[1] = x.y;
    m[2] = x.z;
    m[3] = 0.0f;
    m[4] = y.x;
    m[5] = y.y;
    m[6] = y.z;
    m[7] = 0.0f;
    m[8] = d.x;
    m[9] = d.y;
    m[10] = d.z;
    m[11] = 0.0f;
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
    m[15] = 1.0f;
}

// The view looks along -z, as m[11] puts -z into w. fov is the full angle along x, and aspect
// (width over height) enlarges the y factor. Depth runs from -1 to 1: with n = 1 and fr = 3, m[10]
// = -2 and m[14] = -3, so z = -1 gives -1/1 and z = -3 gives 3/3.
void Matrix_float::loadPerspective_openGl(float fov, float aspect, float n, float fr)
{
    const float f = 1.0f / std::tan(0.5f * fov);
    clear(*this);
    m[0] = f;
    m[5] = aspect * f;
    m[10] = (n + fr) / (n - fr);
    m[11] = -1.0f;
    m[14] = 2.0f * n * fr / (n - fr);
}

// Differs from the OpenGL form only in depth, which runs from 0 to 1: with n = 1 and fr = 3 both
// m[10] and m[14] are -1.5, so z = -1 gives 0 and z = -3 gives 3/3 = 1.
void Matrix_float::loadPerspective_d3d(float fov, float aspect, float n, float fr)
{
    const float f = 1.0f / std::tan(0.5f * fov);
    clear(*this);
    m[0] = f;
    m[5] = aspect * f;
    m[10] = fr / (n - fr);
    m[11] = -1.0f;
    m[14] = n * fr / (n - fr);
}

void Matrix_float::loadPerspective_ctr(float fov, float aspect, float n, float fr)
{
    const float f = 1.0f / std::tan(0.5f * fov);
    clear(*this);
    m[1] = -f;
    m[4] = aspect * f;
    m[10] = fr / (fr - n);
    m[11] = -1.0f;
    m[14] = n * fr / (fr - n);
}

// A quarter turn opposite to the ctr form, since both swapped elements have the other sign; the
// depth is that of the OpenGL form.
void Matrix_float::loadPerspective_iPhone(float fov, float aspect, float n, float fr)
{
    const float f = 1.0f / std::tan(0.5f * fov);
    clear(*this);
    m[1] = f;
    m[4] = -(aspect * f);
    m[10] = (n + fr) / (n - fr);
    m[11] = -1.0f;
    m[14] = 2.0f * n * fr / (n - fr);
}

// The orthographic forms keep w = 1: m11 stays 0 and m15 is 1.
void Matrix_float::loadOrtho_openGl(float l, float r, float b, float t, float n, float fr)
{
    clear(*this);
    // Maps l to -1 and r to 1: for l = 0 and r = 4 the factor is 0.5 and m[12] is -1, so x = 4
    // gives 1.
    m[0] = 2.0f / (r - l);
    m[5] = -2.0f / (b - t);
    m[10] = -2.0f / (fr - n);
    m[12] = -(l + r) / (r - l);
    m[13] = (b + t) / (b - t);
    m[14] = -(n + fr) / (fr - n);
    m[15] = 1.0f;
}

void Matrix_float::loadOrtho_d3d(float l, float r, float b, float t, float n, float fr)
{
    clear(*this);
    m[0] = 2.0f / (r - l);
    m[5] = -2.0f / (b - t);
    // Together with m[14] this takes z = -n to 0 and z = -fr to 1.
    m[10] = -1.0f / (fr - n);
    m[12] = -(l + r) / (r - l);
    m[13] = (b + t) / (b - t);
    m[14] = n / (n - fr);
    m[15] = 1.0f;
}

void Matrix_float::loadOrtho_ctr(float l, float r, float b, float t, float n, float fr)
{
    clear(*this);
    m[1] = 2.0f / (l - r);
    m[4] = 2.0f / (t - b);
    // Together with m[14] this takes z = -n to 0 and z = -fr to -1, the same depth range as in the
    // ctr perspective.
    m[10] = -1.0f / (n - fr);
    m[12] = (l + r) / (l - r);
    m[13] = (b + t) / (b - t);
    m[14] = n / (fr - n);
    m[15] = 1.0f;
}

void Matrix_float::loadOrtho_iPhone(float l, float r, float b, float t, float n, float fr)
{
    clear(*this);
    m[1] = 2.0f / (r - l);
    m[4] = 2.0f / (b - t);
    m[10] = -2.0f / (fr - n);
    m[12] = -(l + r) / (r - l);
    m[13] = (b + t) / (b - t);
    m[14] = -(n + fr) / (fr - n);
    m[15] = 1.0f;
}

// Inverts the full 4x4 matrix and does not assume a last row of 0, 0, 0, 1. The result is built in
// b, so out may be this matrix.
void Matrix_float::getInverse(Matrix_float &out) const
{
    float b[16];
    const float det = adjugate(m, b);
    const float inv = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        out.m[i] = b[i] * inv;
}

// Gives the inverse transpose times det², without a division. The factor is not negative, so
// directions do not flip under a mirroring matrix, but lengths change and normals need normalising
// afterwards: a uniform scale of 2 has det 8 and yields 4 * 8 = 32 on the 3x3 diagonal.
void Matrix_float::getNormalMatrix(Matrix_float &out) const
{
    float b[16];
    const float det = adjugate(m, b);
    // The cofactor matrix is the transposed adjugate.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i + 4 * j] = b[j + 4 * i] * det;
}

// Mirrors at the plane n·p + dist = 0, where n must have unit length. With n = (0, 1, 0) and dist
// = -3 the plane is y = 3, and y = 5 goes to -5 + 6 = 1.
void Matrix_float::loadReflection(const Vector3_float &n, float dist)
{
    m[0] = 1.0f - 2.0f * n.x * n.x;
    m[1] = -2.0f * n.y * n.x;
    m[2] = -2.0f * n.z * n.x;
    m[3] = 0.0f;
    m[4] = -2.0f * n.x * n.y;
    m[5] = 1.0f - 2.0f * n.y * n.y;
    m[6] = -2.0f * n.z * n.y;
    m[7] = 0.0f;
    m[8] = -2.0f * n.x * n.z;
    m[9] = -2.0f * n.y * n.z;
    m[10] = 1.0f - 2.0f * n.z * n.z;
    m[11] = 0.0f;
    m[12] = -2.0f * dist * n.x;
    m[13] = -2.0f * dist * n.y;
    m[14] = -2.0f * dist * n.z;
    m[15] = 1.0f;
}

namespace {

// Rotation, translation and column lengths are blended separately, since blending the elements
// directly would distort the rotation. Lengths go linearly: 1 and 3 at t = 0.25 give 1.5. Shear in
// a or b is not carried over, and t is not clamped here.
void interpolate(Matrix_float &out, const Matrix_float &a, const Matrix_float &b, float t, bool withScale)
{
    float ca[9], cb[9], la[3], lb[3];
    unitRotation3x3(a, ca, la);
    unitRotation3x3(b, cb, lb);
    Quaternion_float qa, qb;
    rotation3x3ToQuaternion(ca, qa);
    rotation3x3ToQuaternion(cb, qb);
    const Quaternion_float q = qa.getSlerp_acute(qb, t);
    const float s = 1.0f - t;
    const float tx = s * a.m[12] + t * b.m[12];
    const float ty = s * a.m[13] + t * b.m[13];
    const float tz = s * a.m[14] + t * b.m[14];
    float len[3];
    for (int j = 0; j < 3; ++j)
        len[j] = s * la[j] + t * lb[j];
    // a or b may be out: everything is read above this line.
    q.setRotationTo(out);
    // The last row is fixed, so a projective part of a or b does not reach the result.
    out.m[3] = 0.0f;
    out.m[7] = 0.0f;
    out.m[11] = 0.0f;
    out.m[12] = tx;
    out.m[13] = ty;
    out.m[14] = tz;
    out.m[15] = 1.0f;
    if (withScale)
        for (int j = 0; j < 3; ++j)
            scaleColumn(out.m + 4 * j, len[j]);
}

} // namespace

void Matrix_float::loadInterpolated_acute(const Matrix_float &a, const Matrix_float &b, float t)
{
    interpolate(*this, a, b, t, true);
}

void Matrix_float::loadInterpolated_acute_noscale(const Matrix_float &a, const Matrix_float &b, float t)
{
    interpolate(*this, a, b, t, false);
}

// Euler loaders --------------------------------------------------------------

namespace {

// m = R_axis(angle) x m on the 3x3 part: rows j and k (the two axes after
// `axis` in cyclic order) turn; for R_x these are rows y and z.
template <int Axis>
inline void rotateRowsLeft(float *m, float angle)
{
    constexpr int j = (Axis + 1) % 3;
    constexpr int k = (Axis + 2) % 3;
    const float c = std::cos(angle), s = std::sin(angle);
    for (int col = 0; col < 3; ++col) {
        // Both old values are needed for both new rows, so they are read before either is
        // overwritten.
        const float rj = m[j + 4 * col], rk = m[k + 4 * col];
        m[j + 4 * col] = c * rj - s * rk;
        m[k + 4 * col] = s * rj + c * rk;
    }
}

// Each step multiplies from the left, so the result is R_C(a3) x R_B(a2) x R_A(a1) and the
// rotation about A acts on a vector first. The identity has to be loaded beforehand because the
// steps change the matrix in place.
template <int A, int B, int C>
void loadRotateT(Matrix_float &m, float a1, float a2, float a3)
{
    m = Matrix_float::identity;
    rotateRowsLeft<A>(m.m, a1);
    rotateRowsLeft<B>(m.m, a2);
    rotateRowsLeft<C>(m.m, a3);
}

} // namespace

void loadRotateXyx(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<0, 1, 0>(m, a1, a2, a3); }
void loadRotateXyz(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<0, 1, 2>(m, a1, a2, a3); }
void loadRotateXzx(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<0, 2, 0>(m, a1, a2, a3); }
void loadRotateXzy(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<0, 2, 1>(m, a1, a2, a3); }
void loadRotateYxy(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<1, 0, 1>(m, a1, a2, a3); }
void loadRotateYxz(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<1, 0, 2>(m, a1, a2, a3); }
void loadRotateYzx(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<1, 2, 0>(m, a1, a2, a3); }
void loadRotateYzy(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<1, 2, 1>(m, a1, a2, a3); }
void loadRotateZxy(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<2, 0, 1>(m, a1, a2, a3); }
void loadRotateZxz(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<2, 0, 2>(m, a1, a2, a3); }
void loadRotateZyx(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<2, 1, 0>(m, a1, a2, a3); }
void loadRotateZyz(Matrix_float &m, float a1, float a2, float a3) { loadRotateT<2, 1, 2>(m, a1, a2, a3); }

// The entries are in alphabetical order of their axes, so the first axis is the index divided by
// 4: index 5 is Yxz, index 10 is Zyx. Reordering them changes what an index means.
const LoadRotateFunction loadRotate_Matrix_float[12] = {
    loadRotateXyx, loadRotateXyz, loadRotateXzx, loadRotateXzy, loadRotateYxy, loadRotateYxz,
    loadRotateYzx, loadRotateYzy, loadRotateZxy, loadRotateZxz, loadRotateZyx, loadRotateZyz,
};

// Matrix3x4c_float -----------------------------------------------------------

void Matrix3x4c_float::set3x3(const Quaternion_float &q)
{
    // Writes m[0] to m[8], three packed columns, and leaves the rest alone. The squares are not
    // simplified with the unit length, so a quaternion that is not unit scales the result by its
    // squared length: (0, 0, 0, 2) gives 4 on the diagonal.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    m[0] = ww + xx - yy - zz;
    m[1] = 2.0f * (x * y + z * w);
    m[2] = 2.0f * (x * z - y * w);
    m[3] = 2.0f * (x * y - z * w);
    m[4] = ww - xx + yy - zz;
    m[5] = 2.0f * (y * z + x * w);
    m[6] = 2.0f * (x * z + y * w);
    m[7] = 2.0f * (y * z - x * w);
    m[8] = ww - xx - yy + zz;
}

// The first nine elements already have the compact layout the helper expects. Unlike
// Matrix_float::setRotationTo this divides out no scale, so the columns must have unit length.
void Matrix3x4c_float::get3x3(Quaternion_float &q) const { rotation3x3ToQuaternion(m, q); }

} // namespace Qv
