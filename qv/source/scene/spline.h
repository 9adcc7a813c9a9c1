#pragma once
// Splines: 3D curves parameterised from 0 to 1, carried by the spline nodes
// of model files (Fp::Transformable_Spline3). The kinds are created by type
// id below the root 65536 ("Spline3_float"), whose creator is the fatal stop.
//
// The Bezier kind (65537) keeps its segments in power form: per coordinate
// the cubic c0 + c1 u + c2 u^2 + c3 u^3 over the segment's own u in [0, 1].
// Each of n segments covers an equal share 1/n of the parameter range,
// whatever its length. Record (little-endian): u32 segment count n, then n
// segments of 12 floats: x c0..c3, y c0..c3, z c0..c3.
#include "base/dynamicarray.h"
#include "base/typeinfo.h"
#include "base/vector.h"
#include "scene/typeids.h"

namespace Qv {

class InputStream;
class ModelMeta;
class Spline3_float;

class Spline3_float_creator
{
public:
    virtual ~Spline3_float_creator();
    // The root's: the fatal stop.
    virtual Spline3_float *create(InputStream &stream, ModelMeta &meta) const;
};

class BezierSpline3_float_creator : public Spline3_float_creator
{
public:
    Spline3_float *create(InputStream &stream, ModelMeta &meta) const override;
};

class Spline3_float : public TypeInfoableRoot<Fp::kTypeSpline3_float, Spline3_float, Spline3_float_creator>
{
public:
    Spline3_float() = default;
    // Reads nothing.
    Spline3_float(InputStream &stream, ModelMeta &meta) {}
    virtual ~Spline3_float();

    virtual Spline3_float *clone() const = 0;
    // The point at t (clamped to 0 to 1).
    virtual Point3_float getByT_float(float t) const = 0;

    // Reads a u32 type id and, unless it is 0 (null: an empty entry), the
    // record of that kind.
    static Spline3_float *create(InputStream &stream, ModelMeta &meta);
};

class BezierSpline3_float
    : public TypeInfoableDerived<Fp::kTypeBezierSpline3_float, Spline3_float, BezierSpline3_float,
                                 BezierSpline3_float_creator>
{
public:
    // The power-form coefficients of one segment: x c0..c3, y c0..c3, z c0..c3.
    struct Segment
    {
        float c[3][4];
    };

    BezierSpline3_float() = default;

    Spline3_float *clone() const override;
    // k = floor(n t); at t = 1 the end of the last segment, else segment k at
    // u = n t - k. t outside 0 to 1 is clamped; no segments give (0, 0, 0).
    Point3_float getByT_float(float t) const override;

    // Reads the record.
    void load_(InputStream &stream);

    DynamicArray<Segment> m_segments;
};

} // namespace Qv
