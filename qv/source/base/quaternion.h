#pragma once
// Rotation quaternions (x, y, z, w with w the scalar part, stored in that order).
#include "base/vector.h"

namespace Qv {

class Matrix_float;

struct Quaternion_float
{
    float x, y, z, w;

    Quaternion_float() = default;
    constexpr Quaternion_float(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion_float identityRotation() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // (axis sin(angle / 2), cos(angle / 2)); the axis is taken as given (pass a unit vector).
    void setRotation(const Vector3_float &axis, float angle)
    {
        const float h = 0.5f * angle;
        const float s = std::sin(h);
        x = axis.x * s;
        y = axis.y * s;
        z = axis.z * s;
        w = std::cos(h);
    }

    // The normalised vector part, or (1, 0, 0) when its squared length is below eps.
    Vector3_float axis(float eps) const
    {
        const float l2 = x * x + y * y + z * z;
        if (eps <= l2) {
            const float inv = 1.0f / std::sqrt(l2);
            return {x * inv, y * inv, z * inv};
        }
        return {1.0f, 0.0f, 0.0f};
    }

    // Writes the rotation of this unit quaternion into the 3x3 part of m
    // (elements 0-2, 4-6, 8-10); the other elements stay.
    void setRotationTo(Matrix_float &m) const;
    // The homogeneous form: also applies the uniform scale |q|^2.
    void setRotationAndScaleTo(Matrix_float &m) const;

    // Spherical interpolation from this (t = 0) to o (t = 1) along the shorter
    // arc. Nearly equal ends blend linearly; the result is not normalised.
    Quaternion_float getSlerp_acute(const Quaternion_float &o, float t) const;

    // Hamilton product: the rotation o followed by this one.
    Quaternion_float operator*(const Quaternion_float &o) const
    {
        return {w * o.x + x * o.w + y * o.z - z * o.y,
                w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w,
                w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Quaternion_float operator-() const { return {-x, -y, -z, -w}; }
    float dot(const Quaternion_float &o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float lengthSquared() const { return dot(*this); }
    void normalize()
    {
        const float inv = 1.0f / std::sqrt(lengthSquared());
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
    }
    Quaternion_float getConjugate() const { return {-x, -y, -z, w}; }
    // Rotates v by this unit quaternion.
    Vector3_float rotate(const Vector3_float &v) const
    {
        const Vector3_float u(x, y, z);
        const Vector3_float t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
};

} // namespace Qv
