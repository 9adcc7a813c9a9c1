#pragma once
// Physics::Mesh: a triangle mesh read from a node's collision data, with the
// uniform grid whose cells list the triangles a ball centred in the cell can
// touch.
//
// The record (all big-endian except the grid origin): triangle count T; T
// triangles of nine floats (corner A, edges E1 and E2) and a u8 material;
// the cell size (negative: an extension follows, flags u32, with bit 0 a ball
// radius and a reserved u32); the cell counts nx, ny, nz; the grid origin as
// three little-endian floats; the pool length L and L u16 entries of
// 0-terminated lists of 1-based triangle numbers; nx*ny*nz cell offsets into
// the pool (x fastest, then y, then z).
//
// After loading, each list is rewritten in place to its count followed by
// that many 0-based indices, and four zero entries follow the pool so that an
// offset of L reads as an empty list.
#include "Physics/collidable.h"

namespace Physics {

class Mesh : public Collidable
{
public:
    struct Triangle
    {
        Qv::Point3_float a;
        Qv::Vector3_float e1;
        Qv::Vector3_float e2;
        // Projection vectors: a point p lies at A + u E1 + v E2 with
        // u = U.(p - A), v = V.(p - A) in the triangle's plane.
        Qv::Vector3_float u;
        Qv::Vector3_float v;
        // E1 / |E1|^2, E2 / |E2|^2 and (E1 - E2) / |E1 - E2|^2.
        Qv::Vector3_float e1Scaled;
        Qv::Vector3_float e2Scaled;
        Qv::Vector3_float e3Scaled;
        Qv::u32 material;
        Qv::Vector3_float normal;
        // normal . A
        float planeOffset;
        Qv::Point3_float boundingCentre;
        // (bounding radius + ball radius)^2; negative for a degenerate triangle,
        // which then never passes the bounding test.
        float boundingReachSquared;

        // Derives the fields above from A, E1 and E2 for a ball of radius r.
        // False for a degenerate triangle (no area, or values that are not
        // finite).
        bool calculate(float r);
        // The point of the triangle nearest to p.
        Qv::Point3_float nearestPoint(const Qv::Point3_float &p) const;
        // Whether a sphere of radius r around p touches the triangle.
        bool hasContact(const Qv::Point3_float &p, float r) const;
    };

    // Limits that no table needs to exceed; larger counts mean a damaged record.
    static constexpr Qv::s32 maximumTriangles = 65535;
    static constexpr Qv::s32 maximumCells = 1 << 22;
    static constexpr Qv::s32 maximumPoolLength = 1 << 24;

    Mesh() = default;
    ~Mesh() override;

    bool isSphere() const override { return false; }
    bool hasNoPhysicsOrSensorMaterial() const override;
    bool hasSolidMaterial() const override;

    // Reads one record into this empty mesh. Every read must succeed (a short
    // record stops in the stream). False when the record is not valid: a
    // negative or oversized count, a material above 31, a cell size that is
    // not finite and above zero, a triangle number beyond T, or a cell whose
    // list leaves the pool; the caller stops.
    // Degenerate triangles are dropped from the lists.
    bool load(Qv::InputStream &stream);
    void clear();

    // The list of the cell at (ix, iy, iz): its count, then the indices.
    const Qv::u16 *getCell(Qv::s32 ix, Qv::s32 iy, Qv::s32 iz) const
    {
        return m_cells[(iz * m_cellCounts[1] + iy) * m_cellCounts[0] + ix];
    }

    Qv::Array<Triangle> m_triangles;
    float m_cellSize = 0.0f;
    float m_inverseCellSize = 0.0f;
    Qv::s32 m_cellCounts[3] = {0, 0, 0};
    Qv::Point3_float m_gridOrigin{0.0f, 0.0f, 0.0f};
    Qv::Array<Qv::u16> m_pool;
    Qv::Array<const Qv::u16 *> m_cells;
    // The ball radius the mesh was built for.
    float m_ballRadius = defaultBallRadius;
};

} // namespace Physics
