#include "base/bounds.h"

#include <cmath>

#include "base/matrix.h"

namespace Qv {

namespace {

// The sphere over the edge p-q when r lies inside it (within the margin).
bool edgeSphere(const Point3_float &p, const Point3_float &q, const Point3_float &r, float grow2,
                BoundingSphere_float &out)
{
    const Point3_float mid = lerp(p, q, 0.5f);
    const float r2 = distanceSquared(p, q) * 0.25f;
    if (distanceSquared(r, mid) > r2 * grow2)
        return false;
    out.centre = mid;
    out.radius = std::sqrt(r2);
    return true;
}

} // namespace

void BoundingSphere_float::calculate(const Point3_float &a, const Point3_float &b, const Point3_float &c, float margin)
{
    const float grow = 1.0f + margin;
    const float grow2 = grow * grow;
    if (!edgeSphere(a, b, c, grow2, *this) && !edgeSphere(a, c, b, grow2, *this) &&
        !edgeSphere(b, c, a, grow2, *this)) {
        // Circumcentre in the triangle's plane: with u = b - a, v = c - a and
        // w = u x v it lies at a + (|u|^2 (v x w) + |v|^2 (w x u)) / (2 |w|^2).
        const Vector3_float u = b - a;
        const Vector3_float v = c - a;
        const Vector3_float w = u.cross(v);
        const Vector3_float off =
            (v.cross(w) * u.lengthSquared() + w.cross(u) * v.lengthSquared()) / (2.0f * w.lengthSquared());
        const Point3_float cc = a + off;
        centre = cc;
        radius = distance(cc, a);
    }
    radius *= grow;
}

void BoundingSphere_float::getTransformed(const Matrix_float &m, BoundingSphere_float &out) const
{
    const float l0 = m.getAxisX().lengthSquared();
    const float l1 = m.getAxisY().lengthSquared();
    const float l2 = m.getAxisZ().lengthSquared();
    const float r = radius;
    out.centre = m.transformPoint(centre);
    out.radius = r * std::sqrt(std::fmax(l0, std::fmax(l1, l2)));
}

} // namespace Qv
