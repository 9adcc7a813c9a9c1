#pragma once
// 4x4 and compact 3x4 matrices.
//
// Matrix_float holds 16 floats in column-major order: elements 0-3 the x axis
// column, 4-7 the y axis, 8-11 the z axis, 12-15 the translation (element 15
// is 1 for affine matrices). A point p maps to
//   (m0 x + m4 y + m8 z + m12, m1 x + m5 y + m9 z + m13, m2 x + m6 y + m10 z + m14).
// Read as rows instead, the same 16 floats are the row-vector form (p x M)
// with rows 0-2 the axes and row 3 the translation; that is also what OpenGL
// receives as a column-major matrix.
//
// Products: multiply(r, a, b) sets r = a x b in the column-major sense, so b
// acts on a point first and a after it (for row vectors: p x b' x a'). Local
// to world therefore reads multiply(&world, &parentWorld, &local).
#include "base/quaternion.h"
#include "base/vector.h"

namespace Qv {

class Matrix_float
{
public:
    alignas(16) float m[16];

    Matrix_float() = default;
    constexpr Matrix_float(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                           float m9, float m10, float m11, float m12, float m13, float m14, float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }

    static const Matrix_float identity;

    float &operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    bool operator==(const Matrix_float &o) const
    {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i])
                return false;
        return true;
    }
    bool operator!=(const Matrix_float &o) const { return !(*this == o); }

    void loadIdentity() { *this = identity; }

    // Axis columns (first three elements) and the translation.
    Vector3_float getAxis(int i) const { return {m[4 * i], m[4 * i + 1], m[4 * i + 2]}; }
    Vector3_float getAxisX() const { return getAxis(0); }
    Vector3_float getAxisY() const { return getAxis(1); }
    Vector3_float getAxisZ() const { return getAxis(2); }
    Point3_float getTranslation() const { return {m[12], m[13], m[14]}; }
    void setAxis(int i, const Vector3_float &v)
    {
        m[4 * i] = v.x;
        m[4 * i + 1] = v.y;
        m[4 * i + 2] = v.z;
    }
    void setTranslation(const Tuple3_float &t)
    {
        m[12] = t.x;
        m[13] = t.y;
        m[14] = t.z;
    }

    // The point mapped with translation (the fourth row is not applied).
    Point3_float transformPoint(const Tuple3_float &p) const
    {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // The direction mapped by the 3x3 part only.
    Vector3_float transformVector(const Tuple3_float &v) const
    {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }
    // The full homogeneous product with (x, y, z, w).
    Tuple4_float transform(const Tuple4_float &p) const
    {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12] * p.w, m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13] * p.w,
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] * p.w,
                m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15] * p.w};
    }

    // Gram-Schmidt on the axis columns in the order x, y, z (3x3 part only).
    void orthonormalize3x3();
    // Normalises each axis column (3x3 part only).
    void removeScale();
    // Scales each axis column to the given length.
    void setScale(float sx, float sy, float sz);
    // The rotation of the 3x3 part, its scale removed first, as a unit quaternion.
    void setRotationTo(Quaternion_float &q) const;

    // Rotations in the matrix's own frame (M = M x R): two columns change in place.
    void rotateX_float(float angle)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            const float y = m[4 + i], z = m[8 + i];
            m[4 + i] = y * c + z * s;
            m[8 + i] = z * c - y * s;
        }
    }
    void rotateZ_float(float angle)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            const float x = m[i], y = m[4 + i];
            m[i] = x * c + y * s;
            m[4 + i] = y * c - x * s;
        }
    }
    // M = M x R with R the rotation about the (unit) axis.
    void rotate_float(const Vector3_float &axis, float angle);

    // A frame at p with z axis d (as given), x axis the normalised u x d and
    // y axis d x x.
    void loadCamera(const Point3_float &p, const Vector3_float &d, const Vector3_float &u);

    // Perspective projections (fov the full vertical angle in radians). The
    // OpenGL form maps the near plane (z = -near) to depth -1 and the far plane
    // to +1; d3d to 0 and 1; ctr to 0 and -1. The iPhone forms turn the image by
    // a quarter turn.
    void loadPerspective_openGl(float fov, float aspect, float nearZ, float farZ);
    void loadPerspective_d3d(float fov, float aspect, float nearZ, float farZ);
    void loadPerspective_ctr(float fov, float aspect, float nearZ, float farZ);
    void loadPerspective_iPhone(float fov, float aspect, float nearZ, float farZ);
    // Orthographic projections; all of them keep w = 1 (m11 = 0, m15 = 1).
    void loadOrtho_openGl(float l, float r, float b, float t, float nearZ, float farZ);
    void loadOrtho_d3d(float l, float r, float b, float t, float nearZ, float farZ);
    void loadOrtho_ctr(float l, float r, float b, float t, float nearZ, float farZ);
    void loadOrtho_iPhone(float l, float r, float b, float t, float nearZ, float farZ);

    // General inverse by cofactors (a singular matrix gives infinities or NaNs).
    void getInverse(Matrix_float &out) const;
    // Inverse of a rotation plus translation: transposed 3x3, translation -R^T t.
    // out may be this matrix.
    void getCuteInverse(Matrix_float &out) const
    {
        float a[16];
        for (int i = 0; i < 16; ++i)
            a[i] = m[i];
        float *o = out.m;
        o[0] = a[0];
        o[1] = a[4];
        o[2] = a[8];
        o[3] = 0.0f;
        o[4] = a[1];
        o[5] = a[5];
        o[6] = a[9];
        o[7] = 0.0f;
        o[8] = a[2];
        o[9] = a[6];
        o[10] = a[10];
        o[11] = 0.0f;
        const float tx = a[12], ty = a[13], tz = a[14];
        o[12] = -(a[0] * tx + a[1] * ty + a[2] * tz);
        o[13] = -(a[4] * tx + a[5] * ty + a[6] * tz);
        o[14] = -(a[8] * tx + a[9] * ty + a[10] * tz);
        o[15] = 1.0f;
    }
    // The cofactor matrix times the determinant: the inverse transpose scaled by
    // the squared determinant, found without a division. Maps plane coefficients
    // through the transform up to a positive factor.
    void getNormalMatrix(Matrix_float &out) const;
    // The determinant of the upper-left 3x3 part: negative when the matrix
    // mirrors (turns front faces into back faces).
    float getDeterminant3x3() const
    {
        return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
               m[2] * (m[4] * m[9] - m[5] * m[8]);
    }

    // Reflection in the plane n . p + dist = 0 (unit n; the plane form of
    // Plane): I - 2 n n^T, translation -2 dist n.
    void loadReflection(const Vector3_float &n, float dist);

    // Blend of two affine matrices: rotations by slerp along the shorter arc,
    // translations linearly, and each axis length linearly.
    void loadInterpolated_acute(const Matrix_float &a, const Matrix_float &b, float t);
    // The same with unit axes (scale dropped).
    void loadInterpolated_acute_noscale(const Matrix_float &a, const Matrix_float &b, float t);

    // this = this x o (o acts first).
    inline void multiply(const Matrix_float &o);
};

inline constexpr Matrix_float Matrix_float::identity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                                     0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// r = a x b: element i + 4j of r is the sum over k of a[i + 4k] b[k + 4j].
// r may be a or b.
inline void multiply(Matrix_float *r, const Matrix_float *a, const Matrix_float *b)
{
    const float *A = a->m;
    const float *B = b->m;
    alignas(16) float t[16];
    for (int j = 0; j < 4; ++j) {
        const float b0 = B[4 * j], b1 = B[4 * j + 1], b2 = B[4 * j + 2], b3 = B[4 * j + 3];
        for (int i = 0; i < 4; ++i)
            t[i + 4 * j] = A[i] * b0 + A[i + 4] * b1 + A[i + 8] * b2 + A[i + 12] * b3;
    }
    for (int i = 0; i < 16; ++i)
        r->m[i] = t[i];
}

inline void Matrix_float::multiply(const Matrix_float &o) { Qv::multiply(this, this, &o); }

// The Euler loaders: loadRotateAbc(m, a1, a2, a3) sets m to
// R_C(a3) x R_B(a2) x R_A(a1) (the rotation by a1 about A first, then a2
// about B, then a3 about C; right-handed), zero translation, element 15 one.
void loadRotateXyx(Matrix_float &m, float a1, float a2, float a3);
void loadRotateXyz(Matrix_float &m, float a1, float a2, float a3);
void loadRotateXzx(Matrix_float &m, float a1, float a2, float a3);
void loadRotateXzy(Matrix_float &m, float a1, float a2, float a3);
void loadRotateYxy(Matrix_float &m, float a1, float a2, float a3);
void loadRotateYxz(Matrix_float &m, float a1, float a2, float a3);
void loadRotateYzx(Matrix_float &m, float a1, float a2, float a3);
void loadRotateYzy(Matrix_float &m, float a1, float a2, float a3);
void loadRotateZxy(Matrix_float &m, float a1, float a2, float a3);
void loadRotateZxz(Matrix_float &m, float a1, float a2, float a3);
void loadRotateZyx(Matrix_float &m, float a1, float a2, float a3);
void loadRotateZyz(Matrix_float &m, float a1, float a2, float a3);

using LoadRotateFunction = void (*)(Matrix_float &, float, float, float);
// The twelve loaders by rotation order: Xyx, Xyz, Xzx, Xzy, Yxy, Yxz, Yzx,
// Yzy, Zxy, Zxz, Zyx, Zyz (index 0 to 11).
extern const LoadRotateFunction loadRotate_Matrix_float[12];

// A rigid transform in 12 floats: four columns of three (x, y, z axes, then
// the translation at 9-11).
class Matrix3x4c_float
{
public:
    float m[12];

    Matrix3x4c_float() = default;
    constexpr Matrix3x4c_float(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                               float m8, float m9, float m10, float m11)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11}
    {
    }

    static const Matrix3x4c_float identity;

    float &operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    Vector3_float getAxis(int i) const { return {m[3 * i], m[3 * i + 1], m[3 * i + 2]}; }
    Point3_float getTranslation() const { return {m[9], m[10], m[11]}; }
    void setAxis(int i, const Vector3_float &v)
    {
        m[3 * i] = v.x;
        m[3 * i + 1] = v.y;
        m[3 * i + 2] = v.z;
    }
    void setTranslation(const Tuple3_float &t)
    {
        m[9] = t.x;
        m[10] = t.y;
        m[11] = t.z;
    }
    Point3_float transformPoint(const Tuple3_float &p) const
    {
        return {m[0] * p.x + m[3] * p.y + m[6] * p.z + m[9], m[1] * p.x + m[4] * p.y + m[7] * p.z + m[10],
                m[2] * p.x + m[5] * p.y + m[8] * p.z + m[11]};
    }
    Vector3_float transformVector(const Tuple3_float &v) const
    {
        return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                m[2] * v.x + m[5] * v.y + m[8] * v.z};
    }

    // The first three rows of the four columns of a 4x4 matrix.
    void set(const Matrix_float &a)
    {
        for (int j = 0; j < 4; ++j) {
            m[3 * j] = a.m[4 * j];
            m[3 * j + 1] = a.m[4 * j + 1];
            m[3 * j + 2] = a.m[4 * j + 2];
        }
    }
    // The 4x4 form with the fourth row 0 0 0 1.
    void get(Matrix_float &a) const
    {
        for (int j = 0; j < 4; ++j) {
            a.m[4 * j] = m[3 * j];
            a.m[4 * j + 1] = m[3 * j + 1];
            a.m[4 * j + 2] = m[3 * j + 2];
            a.m[4 * j + 3] = 0.0f;
        }
        a.m[15] = 1.0f;
    }
    // The 3x3 part from q in the homogeneous form (scaled by |q|^2); the
    // translation stays.
    void set3x3(const Quaternion_float &q);
    // The rotation of the 3x3 part as a quaternion (unit for a rotation).
    void get3x3(Quaternion_float &q) const;
    // Turns the y and z axes about the own x axis; x axis and translation stay.
    void rotateX(float angle)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < 3; ++i) {
            const float y = m[3 + i], z = m[6 + i];
            m[3 + i] = y * c + z * s;
            m[6 + i] = z * c - y * s;
        }
    }
    // Inverse of a rigid transform: transposed 3x3, translation -R^T t.
    // out may be this matrix.
    void getOrthogonalInverse(Matrix3x4c_float &out) const
    {
        float a[12];
        for (int i = 0; i < 12; ++i)
            a[i] = m[i];
        float *o = out.m;
        o[0] = a[0];
        o[1] = a[3];
        o[2] = a[6];
        o[3] = a[1];
        o[4] = a[4];
        o[5] = a[7];
        o[6] = a[2];
        o[7] = a[5];
        o[8] = a[8];
        const float tx = a[9], ty = a[10], tz = a[11];
        o[9] = -(a[0] * tx + a[1] * ty + a[2] * tz);
        o[10] = -(a[3] * tx + a[4] * ty + a[5] * tz);
        o[11] = -(a[6] * tx + a[7] * ty + a[8] * tz);
    }
};

inline constexpr Matrix3x4c_float Matrix3x4c_float::identity{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                                             0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};

} // namespace Qv
