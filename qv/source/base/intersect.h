#pragma once
// Segment tests against triangles and parallelograms.
//
// The segment runs from o to o + d. A hit gives the segment parameter in
// [0, 1] of the first point on the shape; a miss gives 2.
#include "base/vector.h"

namespace Qv {

// Double-sided: the triangle is hit from either side. |determinant| <= eps
// (a segment parallel to the plane, or a degenerate triangle) is a miss.
inline float intersectSegmentVsTriangle(const Point3_float &o, const Vector3_float &d, const Point3_float &a,
                                        const Point3_float &b, const Point3_float &c, float eps)
{
    const Vector3_float e1 = b - a;
    const Vector3_float e2 = c - a;
    const Vector3_float p = d.cross(e2);
    const float det = e1.dot(p);
    const Vector3_float s = o - a;
    if (det > eps) {
        const float u = s.dot(p);
        if (u < 0.0f || u > det)
            return 2.0f;
        const Vector3_float q = s.cross(e1);
        const float v = d.dot(q);
        if (v < 0.0f || u + v > det)
            return 2.0f;
        const float t = e2.dot(q);
        if (t < 0.0f || t > det)
            return 2.0f;
        return t / det;
    }
    if (det < -eps) {
        const float u = s.dot(p);
        if (u > 0.0f || u < det)
            return 2.0f;
        const Vector3_float q = s.cross(e1);
        const float v = d.dot(q);
        if (v > 0.0f || u + v < det)
            return 2.0f;
        const float t = e2.dot(q);
        if (t > 0.0f || t < det)
            return 2.0f;
        return t / det;
    }
    return 2.0f;
}

// The parallelogram whose corner is a, with the neighbouring corners b and c
// (the fourth corner is b + c - a), tested as the triangles (a, b, c) and
// (c, b + c - a, b). Callers that know the shape by three consecutive corners
// P, Q, R pass the middle one first: (Q, P, R).
inline float intersectSegmentVsRectangle(const Point3_float &o, const Vector3_float &d, const Point3_float &a,
                                         const Point3_float &b, const Point3_float &c, float eps)
{
    const float t1 = intersectSegmentVsTriangle(o, d, a, b, c, eps);
    const Point3_float fourth = b + (c - a);
    const float t2 = intersectSegmentVsTriangle(o, d, c, fourth, b, eps);
    return t1 < t2 ? t1 : t2;
}

} // namespace Qv
