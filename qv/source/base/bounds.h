#pragma once
// Bounding spheres and axis-aligned boxes.
#include "base/vector.h"

namespace Qv {

class Matrix_float;

struct BoundingSphere_float
{
    Tuple3_float centre;
    float radius;

    BoundingSphere_float() = default;
    constexpr BoundingSphere_float(const Tuple3_float &c, float r) : centre(c), radius(r) {}

    // A sphere around the triangle a, b, c: the sphere over one edge when the
    // third corner lies inside it (within the relative margin; edges ab, ac,
    // bc in that order), else the circumsphere. The radius is then enlarged
    // by the factor (1 + margin).
    void calculate(const Point3_float &a, const Point3_float &b, const Point3_float &c, float margin);
    // The centre mapped as a point; the radius scaled by the longest axis column.
    void getTransformed(const Matrix_float &m, BoundingSphere_float &out) const;
};

// A box given by its minimum and maximum corners. A box whose minimum x lies
// above its maximum x is empty.
struct Aabb_float
{
    Point3_float minimum;
    Point3_float maximum;

    Aabb_float() = default;
    constexpr Aabb_float(const Point3_float &lo, const Point3_float &hi) : minimum(lo), maximum(hi) {}

    bool isEmpty() const { return minimum.x > maximum.x; }
    void setEmpty()
    {
        minimum.set(1.0f, 1.0f, 1.0f);
        maximum.set(-1.0f, -1.0f, -1.0f);
    }
    // From a centre and half extents (a negative half extent gives an empty box).
    void setCentreAndHalfExtents(const Point3_float &c, const Vector3_float &h)
    {
        minimum = c - h;
        maximum = c + h;
    }
    Point3_float getCentre() const { return lerp(minimum, maximum, 0.5f); }
    Vector3_float getHalfExtents() const { return (maximum - minimum) * 0.5f; }
    // Grows the box to hold p (an empty box becomes the point).
    void add(const Point3_float &p)
    {
        if (isEmpty()) {
            minimum = p;
            maximum = p;
            return;
        }
        minimum.set(std::fmin(minimum.x, p.x), std::fmin(minimum.y, p.y), std::fmin(minimum.z, p.z));
        maximum.set(std::fmax(maximum.x, p.x), std::fmax(maximum.y, p.y), std::fmax(maximum.z, p.z));
    }
    bool contains(const Point3_float &p) const
    {
        return p.x >= minimum.x && p.x <= maximum.x && p.y >= minimum.y && p.y <= maximum.y && p.z >= minimum.z &&
               p.z <= maximum.z;
    }
};

} // namespace Qv
