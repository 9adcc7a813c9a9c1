/*
 * Turns quaternions into the 3x3 rotation part of a Matrix_float and blends between two of them.
 * Neither matrix method touches elements 3, 7 or 11 to 15, so the caller must have set those.
 */
#include "base/quaternion.h"

#include <cmath>

#include "base/matrix.h"

namespace Qv {

void Quaternion_float::setRotationTo(Matrix_float &m) const
{
    const float xx = x * x, yy = y * y, zz = z * z;
    m.m[0] = 1.0f - 2.0f * (yy + zz);
    m.m[1] = 2.0f * (x * y + z * w);
    m.m[2] = 2.0f * (x * z - y * w);
    m.m[4] = 2.0f * (x * y - z * w);
    m.m[5] = 1.0f - 2.0f * (xx + zz);
    m.m[6] = 2.0f * (y * z + x * w);
    m.m[8] = 2.0f * (x * z + y * w);
    m.m[9] = 2.0f * (y * z - x * w);
    m.m[10] = 1.0f - 2.0f * (xx + yy);
}

void Quaternion_float::setRotationAndScaleTo(Matrix_float &m) const
{
    // For a unit quaternion this equals setRotationTo, since ww + xx + yy + zz is then 1.
    // Otherwise that sum becomes the scale: (0, 0, 0, 2) puts 4 on the diagonal.
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    m.m[0] = ww + xx - yy - zz;
    m.m[1] = 2.0f * (x * y + z * w);
    m.m[2] = 2.0f * (x * z - y * w);
    m.m[4] = 2.0f * (x * y - z * w);
    m.m[5] = ww - xx + yy - zz;
    m.m[6] = 2.0f * (y * z + x * w);
    m.m[8] = 2.0f * (x * z + y * w);
    m.m[9] = 2.0f * (y * z - x * w);
    m.m[10] = ww - xx - yy + zz;
}

Quaternion_float Quaternion_float::getSlerp_acute(const Quaternion_float &o, float t) const
{
    const float d = dot(o);
    const float ad = std::fabs(d);
    float k1, k2;
    if (ad >= 0.99999f) {
        // Nearly the same rotation: acos would lose all precision.
        k1 = 1.0f - t;
        k2 = t;
    } else {
        // With ad below 0.99999 the angle is not zero, so the division by sin(a) is defined.
        const float a = std::acos(ad);
        const float inv = 1.0f / std::sin(a);
        k1 = std::sin((1.0f - t) * a) * inv;
        k2 = std::sin(t * a) * inv;
    }
    // q and -q are the same rotation: take the shorter arc.
    if (d < 0.0f)
        k2 = -k2;
    return {k1 * x + k2 * o.x, k1 * y + k2 * o.y, k1 * z + k2 * o.z, k1 * w + k2 * o.w};
}

} // namespace Qv
