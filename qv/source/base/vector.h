#pragma once
// Three- and four-float tuples: points, vectors, colours and planes.
//
// All types are plain data (trivial default constructor, no padding) so that
// arrays of them move with memory copies and file records map onto them.
// Points and vectors are kept apart: a point minus a point is a vector, a
// point plus a vector is a point. Conversions from the plain tuple are
// explicit.
#include <bit>
#include <cmath>

#include "base/qvtypes.h"

namespace Qv {

struct Tuple3_float
{
    float x, y, z;

    Tuple3_float() = default;
    constexpr Tuple3_float(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    float &operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    bool operator==(const Tuple3_float &o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Tuple3_float &o) const { return !(*this == o); }
};

struct Vector3_float : Tuple3_float
{
    Vector3_float() = default;
    constexpr Vector3_float(float x_, float y_, float z_) : Tuple3_float(x_, y_, z_) {}
    constexpr explicit Vector3_float(const Tuple3_float &t) : Tuple3_float(t) {}

    Vector3_float operator+(const Vector3_float &o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3_float operator-(const Vector3_float &o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3_float operator-() const { return {-x, -y, -z}; }
    Vector3_float operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3_float operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3_float &operator+=(const Vector3_float &o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3_float &operator-=(const Vector3_float &o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3_float &operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    float dot(const Vector3_float &o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3_float cross(const Vector3_float &o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    // Scales to unit length; a zero vector becomes NaNs (no check, by design).
    void normalize() { *this *= 1.0f / length(); }
    Vector3_float getNormalized() const { return *this * (1.0f / length()); }

    // A random unit vector from two successive generator states s1, s2 (each
    // already advanced): u1, u2 are their top 23 bits as fractions in [0, 1);
    // angle = 2 pi u1, z = 2 u2 - 1, r = sqrt(1 - z^2), (r sin angle, r cos angle, z).
    inline void setToRandom_unit_fromStates(u32 s1, u32 s2);
    // The same inside the band between the polar angles a1 and a2 (radians from +z):
    // z = cos a2 + (cos a1 - cos a2) u2.
    inline void setToRandom_unit_z_fromStates(u32 s1, u32 s2, float a1, float a2);
};

inline Vector3_float operator*(float s, const Vector3_float &v) { return v * s; }
inline float dot(const Vector3_float &a, const Vector3_float &b) { return a.dot(b); }
inline Vector3_float cross(const Vector3_float &a, const Vector3_float &b) { return a.cross(b); }

struct Point3_float : Tuple3_float
{
    Point3_float() = default;
    constexpr Point3_float(float x_, float y_, float z_) : Tuple3_float(x_, y_, z_) {}
    constexpr explicit Point3_float(const Tuple3_float &t) : Tuple3_float(t) {}

    Point3_float operator+(const Vector3_float &v) const { return {x + v.x, y + v.y, z + v.z}; }
    Point3_float operator-(const Vector3_float &v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vector3_float operator-(const Point3_float &p) const { return {x - p.x, y - p.y, z - p.z}; }
    Point3_float &operator+=(const Vector3_float &v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Point3_float &operator-=(const Vector3_float &v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    // The position vector of the point (from the origin).
    Vector3_float asVector() const { return {x, y, z}; }
};

inline float distanceSquared(const Point3_float &a, const Point3_float &b) { return (a - b).lengthSquared(); }
inline float distance(const Point3_float &a, const Point3_float &b) { return (a - b).length(); }
// (1 - t) a + t b
inline Point3_float lerp(const Point3_float &a, const Point3_float &b, float t)
{
    const float s = 1.0f - t;
    return {s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z};
}

struct Tuple4_float
{
    float x, y, z, w;

    Tuple4_float() = default;
    constexpr Tuple4_float(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    float &operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    bool operator==(const Tuple4_float &o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Tuple4_float &o) const { return !(*this == o); }
};

struct ColorRgba4f
{
    float r, g, b, a;

    ColorRgba4f() = default;
    constexpr ColorRgba4f(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    float &operator[](int i) { return (&r)[i]; }
    float operator[](int i) const { return (&r)[i]; }
    bool operator==(const ColorRgba4f &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ColorRgba4f &o) const { return !(*this == o); }
};

// The plane of the points p with n . p + d = 0; small enough to pass by value.
struct Plane
{
    Vector3_float n;
    float d;

    Plane() = default;
    constexpr Plane(const Vector3_float &n_, float d_) : n(n_), d(d_) {}
    // The plane through p with normal n.
    static Plane fromNormalAndPoint(const Vector3_float &n_, const Point3_float &p) { return {n_, -n_.dot(p.asVector())}; }
    // Signed distance for a unit normal (n . p + d).
    float distance(const Point3_float &p) const { return n.x * p.x + n.y * p.y + n.z * p.z + d; }
};

// A generator state as a fraction in [0, 1): its top 23 bits become the
// mantissa of 1.0, and 1.0 is subtracted.
inline float unitFloatFromRandomState(u32 state)
{
    return std::bit_cast<float>(0x3F800000u | (state >> 9)) - 1.0f;
}

inline void Vector3_float::setToRandom_unit_fromStates(u32 s1, u32 s2)
{
    const float angle = 6.28318530717958647692f * unitFloatFromRandomState(s1);
    const float zz = 2.0f * unitFloatFromRandomState(s2) - 1.0f;
    const float r = std::sqrt(1.0f - zz * zz);
    x = r * std::sin(angle);
    y = r * std::cos(angle);
    z = zz;
}

inline void Vector3_float::setToRandom_unit_z_fromStates(u32 s1, u32 s2, float a1, float a2)
{
    const float angle = 6.28318530717958647692f * unitFloatFromRandomState(s1);
    const float c2 = std::cos(a2);
    const float zz = c2 + (std::cos(a1) - c2) * unitFloatFromRandomState(s2);
    const float r = std::sqrt(1.0f - zz * zz);
    x = r * std::sin(angle);
    y = r * std::cos(angle);
    z = zz;
}

} // namespace Qv
