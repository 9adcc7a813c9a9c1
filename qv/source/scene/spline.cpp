/*
 * Loads Bezier curves from model data and evaluates them at a parameter from 0 to 1.
 * Spline3_float::create reads a type id, finds the creator registered below the root and lets it
 * read the record; the caller owns the spline it gets. getByT_float then picks the segment that
 * holds the parameter and evaluates its cubic, leaving the segments unchanged.
 */
#include "scene/spline.h"

#include <cmath>

#include "base/inputstream.h"
#include "base/syserror.h"
#include "scene/modelcheck.h"

namespace Qv {

namespace {

Spline3_float_creator splineCreator;
BezierSpline3_float_creator bezierCreator;

} // namespace

template<>
TypeInfo_WithCreatorRoot<Spline3_float_creator>
    TypeInfoableRoot<Fp::kTypeSpline3_float, Spline3_float, Spline3_float_creator>::m_stypeInfo(
        Fp::kTypeSpline3_float, "Spline3_float", splineCreator);
template<>
TypeInfo_WithCreatorDerived<Spline3_float_creator>
    TypeInfoableDerived<Fp::kTypeBezierSpline3_float, Spline3_float, BezierSpline3_float,
                        BezierSpline3_float_creator>::m_stypeInfo(Fp::kTypeBezierSpline3_float, "BezierSpline3_float",
                                                                  Spline3_float::m_stypeInfo, bezierCreator);

Spline3_float_creator::~Spline3_float_creator() = default;

Spline3_float *Spline3_float_creator::create(InputStream &, ModelMeta &) const
{
    Fp::stopOnModelFile("a plain spline (type 65536) cannot be created");
}

Spline3_float *BezierSpline3_float_creator::create(InputStream &stream, ModelMeta &) const
{
    BezierSpline3_float *spline = new BezierSpline3_float();
    spline->load_(stream);
    return spline;
}

Spline3_float::~Spline3_float() = default;

Spline3_float *Spline3_float::create(InputStream &stream, ModelMeta &meta)
{
    const u32 id = stream.fread_u32();
    if (id == 0)
        return nullptr;
    return Fp::findCreatorBelow(m_stypeInfo, id, "spline").create(stream, meta);
}

void BezierSpline3_float::load_(InputStream &stream)
{
    // 48 is the size in bytes of one segment: 3 coordinates x 4 coefficients x 4 bytes.
    const s32 n = Fp::readModelCount(stream, 48, "spline segment count");
    m_segments.resize_tight(n);
    for (Segment &s : m_segments)
        for (auto &coordinate : s.c)
            for (float &c : coordinate)
                c = stream.fread_float();
}

Spline3_float *BezierSpline3_float::clone() const
{
    BezierSpline3_float *copy = new BezierSpline3_float();
    copy->m_segments.resize_tight(m_segments.getCount());
    for (s32 i = 0; i < m_segments.getCount(); ++i)
        copy->m_segments[i] = m_segments[i];
    return copy;
}

Point3_float BezierSpline3_float::getByT_float(float t) const
{
    const s32 n = m_segments.getCount();
    if (n == 0)
        return Point3_float(0.0f, 0.0f, 0.0f);
    // Also a NaN becomes 0.
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    const float nt = float(n) * t;
    // With n = 4 and t = 0.6, nt is 2.4: segment 2 at u = 0.4.
    const s32 k = s32(std::floor(nt));
    Point3_float p;
    // t = 1 gives k = n, one past the last segment, so the end point comes from the last segment
    // at u = 1, where the cubic is the plain sum of its coefficients.
    if (k >= n) {
        const Segment &s = m_segments[n - 1];
        for (int i = 0; i < 3; ++i)
            p[i] = s.c[i][0] + s.c[i][1] + s.c[i][2] + s.c[i][3];
        return p;
    }
    const float u = nt - float(k);
    const Segment &s = m_segments[k];
    // Horner's scheme: three multiplications per coordinate and no powers of u.
    for (int i = 0; i < 3; ++i)
        p[i] = s.c[i][0] + u * (s.c[i][1] + u * (s.c[i][2] + u * s.c[i][3]));
    return p;
}

} // namespace Qv
