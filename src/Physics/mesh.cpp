/*
 * Reads a triangle mesh and its grid of cell lists from a stream, and finds how near a point lies
 * to a triangle. load fills the triangles, lets Triangle::calculate derive the vectors for the
 * distance tests, then rewrites the list pool in place and points each cell into it. That order
 * matters: calculate marks degenerate triangles with a negative boundingReachSquared, and the pool
 * pass reads the mark to drop them. hasContact relies on nearestPoint, and both need the derived
 * fields.
 */
#include "Physics/mesh.h"

#include <cmath>

#include "base/bounds.h"
#include "base/inputstream.h"

namespace Physics {

using Qv::Point3_float;
using Qv::s32;
using Qv::s64;
using Qv::u16;
using Qv::u32;
using Qv::Vector3_float;

namespace {

bool isFinite(const Qv::Tuple3_float &t) { return std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z); }

Qv::Tuple3_float readBigEndianTuple(Qv::InputStream &stream)
{
    const float x = stream.fread_be_float();
    const float y = stream.fread_be_float();
    const float z = stream.fread_be_float();
    return {x, y, z};
}

// The point of segment p + t d (t in [0, 1]) at t, clamped to its ends.
Point3_float segmentPoint(const Point3_float &p, const Vector3_float &d, const Point3_float &q, float t)
{
    if (t < 0.0f)
        return p;
    if (t > 1.0f)
        return q;
    return p + d * t;
}

} // namespace

bool Mesh::Triangle::calculate(float r)
{
    const float h = e1.lengthSquared();
    const float l = e2.lengthSquared();
    const float m = e1.dot(e2);
    // o is the squared length of e1 x e2, zero when the edges are parallel. Dividing by it makes
    // u.e1 = 1 and u.e2 = 0, and the reverse for v: e1 = (2,0,0) and e2 = (1,1,0) give h = 4, l =
    // 2, m = 2, o = 4, so u = (0.5,-0.5,0) and v = (0,1,0).
    const float o = h * l - m * m;
    u = (e1 * l - e2 * m) / o;
    v = (e2 * h - e1 * m) / o;
    e1Scaled = e1 / h;
    e2Scaled = e2 / l;
    const Vector3_float d = e1 - e2;
    e3Scaled = d / d.lengthSquared();
    const Vector3_float c = e1.cross(e2);
    normal = c / c.length();
    planeOffset = normal.dot(a.asVector());
    Qv::BoundingSphere_float sphere;
    sphere.calculate(a, a + e1, a + e2, 0.03f);
    boundingCentre = Point3_float(sphere.centre);
    const float reach = sphere.radius + r;
    boundingReachSquared = reach * reach;

    // The divisions above run even for a zero area; the infinities or NaN they leave are caught
    // here, and o > 0 is false for NaN too.
    const bool valid = o > 0.0f && std::isfinite(o) && isFinite(a) && isFinite(u) && isFinite(v) &&
                       isFinite(e1Scaled) && isFinite(e2Scaled) && isFinite(e3Scaled) && isFinite(normal) &&
                       std::isfinite(planeOffset) && isFinite(boundingCentre) && std::isfinite(boundingReachSquared);
    if (valid)
        return true;
    // A degenerate triangle keeps finite fields that fail every test.
    const Vector3_float zero(0.0f, 0.0f, 0.0f);
    u = v = e1Scaled = e2Scaled = e3Scaled = normal = zero;
    planeOffset = 0.0f;
    boundingCentre = Point3_float(0.0f, 0.0f, 0.0f);
    boundingReachSquared = -1.0f;
    return false;
}

// The signs of pu and pv, and whether their sum passes 1 (the line through b and c), tell which
// region p projects into. Beyond an edge the answer lies on that edge, clamped to its ends; beyond
// a corner one more projection chooses between the two edges that meet there.
Point3_float Mesh::Triangle::nearestPoint(const Point3_float &p) const
{
    const Vector3_float e = p - a;
    const float pu = u.dot(e);
    const float pv = v.dot(e);
    const float t1 = e1Scaled.dot(e);
    const float t2 = e2Scaled.dot(e);
    const Point3_float b = a + e1;
    const Point3_float c = a + e2;
    const Vector3_float d = e1 - e2;
    if (pu + pv <= 1.0f) {
        if (pu >= 0.0f) {
            if (pv >= 0.0f)
                return a + e1 * pu + e2 * pv;
            return segmentPoint(a, e1, b, t1);
        }
        if (pv >= 0.0f || t1 < 0.0f)
            return segmentPoint(a, e2, c, t2);
        return t1 > 1.0f ? b : a + e1 * t1;
    }
    if (pu >= 0.0f) {
        if (pv >= 0.0f)
            return segmentPoint(c, d, b, e3Scaled.dot(e - e2));
        // Beyond corner b, s2 runs from b towards c. With a = 0, e1 = (2,0,0), e2 = (0,2,0) and p
        // = (3,-0.5,0), pu = 1.5, pv = -0.25 and s2 = -0.375, so edge a-b is taken and t1 = 1.5
        // clamps to b.
        const float s2 = e3Scaled.dot(e1 - e);
        if (s2 > 0.0f)
            return segmentPoint(b, -d, c, s2);
        return segmentPoint(a, e1, b, t1);
    }
    // pu is negative and the sum above 1, so p lies beyond corner c.
    const float s = e3Scaled.dot(e - e2);
    if (s > 0.0f)
        return segmentPoint(c, d, b, s);
    return segmentPoint(a, e2, c, t2);
}

// Two cheap rejections come before the exact distance. boundingReachSquared already holds the
// radius given to calculate, so r must not exceed that radius.
bool Mesh::Triangle::hasContact(const Point3_float &p, float r) const
{
    if (std::fabs(planeOffset - normal.dot(p.asVector())) > r)
        return false;
    if ((p - boundingCentre).lengthSquared() > boundingReachSquared)
        return false;
    return (nearestPoint(p) - p).lengthSquared() <= r * r;
}

Mesh::~Mesh() = default;

bool Mesh::hasNoPhysicsOrSensorMaterial() const
{
    for (const Triangle &t : m_triangles)
        if (t.material < 2u)
            return true;
    return false;
}

// One triangle is enough, so a mesh of mixed materials can answer true both here and above; an
// empty mesh answers false to both.
bool Mesh::hasSolidMaterial() const
{
    for (const Triangle &t : m_triangles)
        if (t.material > 1u)
            return true;
    return false;
}

void Mesh::clear()
{
    m_triangles.free();
    m_pool.free();
    m_cells.free();
    m_cellSize = 0.0f;
    m_inverseCellSize = 0.0f;
    m_cellCounts[0] = m_cellCounts[1] = m_cellCounts[2] = 0;
    m_gridOrigin = Point3_float(0.0f, 0.0f, 0.0f);
    m_ballRadius = defaultBallRadius;
    m_boundingRadius = 0.0f;
    m_contactReachSquared = 0.0f;
    m_nearReachSquared = 0.0f;
}

bool Mesh::load(Qv::InputStream &stream)
{
    clear();

    // 1. Triangles, and the farthest corner from the origin.
    const s32 triangleCount = stream.fread_be_s32();
    if (triangleCount < 0 || triangleCount > maximumTriangles)
        return false;
    m_triangles.allocate(triangleCount);
    float farthest = 0.0f;
    for (Triangle &t : m_triangles) {
        t.a = Point3_float(readBigEndianTuple(stream));
        t.e1 = Vector3_float(readBigEndianTuple(stream));
        t.e2 = Vector3_float(readBigEndianTuple(stream));
        t.material = stream.fread_u8();
        if (t.material > 31u)
            return false;
        // The point of a triangle farthest from the origin is a corner, so three squared lengths
        // suffice and the root is taken once, for setBounds.
        const float da = t.a.asVector().lengthSquared();
        const float db = (t.a + t.e1).asVector().lengthSquared();
        const float dc = (t.a + t.e2).asVector().lengthSquared();
        if (da > farthest)
            farthest = da;
        if (db > farthest)
            farthest = db;
        if (dc > farthest)
            farthest = dc;
    }

    // 2. Cell size and the optional extension.
    float cellSize = stream.fread_be_float();
    float ballRadius = defaultBallRadius;
    if (cellSize < 0.0f) {
        cellSize = -cellSize;
        const u32 flags = stream.fread_be_u32();
        if (flags & 1u) {
            ballRadius = stream.fread_be_float();
            stream.fread_be_u32();
        }
    }
    if (!(ballRadius >= 0.0f) || !std::isfinite(ballRadius))
        return false;
    // The grid index comes from the inverse cell size: only a finite size
    // above zero (not -0.0, 0, NaN or infinity) gives a grid.
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize))
        return false;
    m_cellSize = cellSize;
    m_ballRadius = ballRadius;

    // 3.-5. Bounds, the triangles' derived fields, the inverse cell size.
    setBounds(std::sqrt(farthest), ballRadius);
    for (Triangle &t : m_triangles)
        t.calculate(ballRadius);
    m_inverseCellSize = 1.0f / cellSize;

    // 6. The grid.
    s64 cellCount = 1;
    for (s32 k = 0; k < 3; ++k) {
        const s32 n = stream.fread_be_s32();
        if (n < 0)
            return false;
        m_cellCounts[k] = n;
        // cellCount is at most maximumCells before each product and n is below 2^31, so the 64-bit
        // product cannot overflow before it is checked.
        cellCount *= n;
        if (cellCount > maximumCells)
            return false;
    }
    m_gridOrigin.x = stream.fread_float();
    m_gridOrigin.y = stream.fread_float();
    m_gridOrigin.z = stream.fread_float();
    m_cells.allocate(static_cast<s32>(cellCount));

    // 7. The list pool, with four entries more.
    const s32 poolLength = stream.fread_be_s32();
    if (poolLength < 0 || poolLength > maximumPoolLength)
        return false;
    m_pool.allocate(poolLength + 4);
    u16 *pool = m_pool.getItems();
    for (s32 i = 0; i < poolLength; ++i)
        pool[i] = stream.fread_be_u16();

    // 8. Each list becomes its count and its 0-based indices, in place; the
    // indices of degenerate triangles are left out of the count.
    for (s32 i = 0; i < poolLength;) {
        s32 j = i;
        while (j < poolLength && pool[j] != 0)
            ++j;
        const s32 m = j - i;
        // Runs backwards because each write lands one slot up, on an entry a forward pass would
        // still have to read. {3, 5, 0} becomes {2, 2, 4}: the count, then indices 2 and 4. If
        // triangle 2 is degenerate, the next loop leaves {1, 4, 4}, whose last slot lies outside
        // the count.
        for (s32 k = m - 1; k >= 0; --k) {
            const s32 number = pool[i + k];
            if (number > triangleCount)
                return false;
            pool[i + k + 1] = static_cast<u16>(number - 1);
        }
        s32 kept = 0;
        for (s32 k = 0; k < m; ++k) {
            const u16 index = pool[i + 1 + k];
            // kept never passes k, so compacting in place overwrites only entries already read.
            if (m_triangles[index].boundingReachSquared >= 0.0f)
                pool[i + 1 + kept++] = index;
        }
        pool[i] = static_cast<u16>(kept);
        i = j + 1;
    }

    // 9. An offset of L reads as an empty list.
    for (s32 i = poolLength; i < poolLength + 4; ++i)
        pool[i] = 0;

    // 10. The cells; every list must lie inside the pool and name triangles.
    const s32 poolSize = poolLength + 4;
    for (s32 c = 0; c < static_cast<s32>(cellCount); ++c) {
        const s32 offset = stream.fread_be_s32();
        if (offset < 0 || offset > poolLength + 3)
            return false;
        const s32 count = pool[offset];
        if (static_cast<s64>(offset) + count + 1 > poolSize)
            return false;
        // An offset may land inside a list, where an index would be taken for a count, so the
        // entries it reaches are checked as well.
        for (s32 k = 1; k <= count; ++k)
            if (pool[offset + k] >= triangleCount)
                return false;
        // The cell points into m_pool, which must not be reallocated while the cells are in use.
        m_cells[c] = pool + offset;
    }
    return true;
}

} // namespace Physics
