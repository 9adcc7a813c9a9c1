// The collision mesh record: loading, the grid and its lists, validation,
// and the triangle queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Physics/mesh.h"
#include "base/arrayoutputstream.h"
#include "physicstest.h"

namespace {

using MeshTool::MeshRecord;
using MeshTool::Triangle;
using Physics::Mesh;
using Qv::Point3_float;

// The 1 m x 1 m floor of two triangles in one cell, as a reference record.
MeshRecord referenceFloorRecord()
{
    // The floor's corners lie at x and z of plus and minus 0.5. No cell count is set, so the
    // record keeps its default of one cell on each axis, and the single offset serves that cell.
    MeshRecord record;
    record.triangles = MeshTool::makeFloor(-0.5f, 0.5f, -0.5f, 0.5f, 0.0f, 1, 1, 2);
    record.cellSize = 1.0f;
    record.origin = {-0.5f, -0.05f, -0.5f};
    // Pool entries are one-based triangle numbers and a 0 ends a list, so this names triangles 0
    // and 1.
    record.pool = {1, 2, 0};
    record.offsets = {0};
    return record;
}

// A record of n small triangles (n >= 7 for the pool cases) and a given pool.
MeshRecord recordWithPool(std::vector<std::uint16_t> pool, std::vector<std::int32_t> offsets, int cells)
{
    MeshRecord record;
    // Each triangle lies flat at y = 0 with its corner at x = 0.1 * i and edges of 0.05, so
    // neighbours neither overlap nor touch. The edge order, z before x, makes e1 cross e2 point
    // up.
    for (int i = 0; i < 8; ++i) {
        Triangle t;
        t.a = {static_cast<float>(i) * 0.1f, 0.0f, 0.0f};
        t.e1 = {0.0f, 0.0f, 0.05f};
        t.e2 = {0.05f, 0.0f, 0.0f};
        record.triangles.push_back(t);
    }
    record.cellSize = 0.1f;
    // Only the x count is set, so the cells form one row and cell n is read back as getCell(n, 0,
    // 0). The offsets passed in need one entry for each cell.
    record.cellCounts[0] = cells;
    record.pool = std::move(pool);
    record.offsets = std::move(offsets);
    return record;
}

// Pins the writer to fixed bytes first, then loads those same bytes. The other tests build their
// input with this writer, so a change in its output shows here and not as a puzzling load failure
// elsewhere.
TEST(PhysicsMeshRecord, WriterProducesTheReferenceFloorBytes)
{
    static const std::uint8_t expected[120] = {
        0x00, 0x00, 0x00, 0x02, 0xbf, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xbf, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, 0x80, 0x00, 0x00, 0x3f, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x02, 0x3f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xbf, 0x80, 0x00, 0x00, 0xbf, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x3f, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xbf, 0xcd, 0xcc, 0x4c, 0xbd, 0x00, 0x00, 0x00, 0xbf, 0x00, 0x00,
        0x00, 0x03, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    const std::vector<std::uint8_t> bytes = MeshTool::writeMeshRecord(referenceFloorRecord());
    ASSERT_EQ(bytes.size(), sizeof expected);
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof expected));

    Mesh mesh;
    Qv::s64 consumed = 0;
    // The consumed count must equal the record's length: a loader that stops early or late would
    // misplace whatever follows in the stream.
    ASSERT_TRUE(PhysicsTest::loadMeshBytes(mesh, bytes, &consumed));
    EXPECT_EQ(consumed, 120);
    ASSERT_EQ(mesh.m_triangles.getCount(), 2);
    EXPECT_EQ(mesh.m_triangles[1].a, Point3_float(0.5f, 0.0f, 0.5f));
    EXPECT_EQ(mesh.m_triangles[0].material, 2u);
    // Normals point up, bounds hold every corner.
    EXPECT_FLOAT_EQ(mesh.m_triangles[0].normal.y, 1.0f);
    EXPECT_FLOAT_EQ(mesh.m_triangles[1].normal.y, 1.0f);
    // The farthest corners are 0.5 away on both x and z, so the bounding radius is sqrt(0.25 +
    // 0.25), about 0.707.
    const float r = std::sqrt(0.5f);
    EXPECT_FLOAT_EQ(mesh.m_boundingRadius, r);
    // The reaches are stored squared. The contact reach adds one default ball radius of 0.0135 to
    // the bounding radius, the near reach adds two.
    EXPECT_FLOAT_EQ(mesh.m_contactReachSquared, (r + 0.0135f) * (r + 0.0135f));
    EXPECT_FLOAT_EQ(mesh.m_nearReachSquared, (r + 0.027f) * (r + 0.027f));
    // Loading turns each list from zero-ended and one-based into count-first and zero-based, so
    // the pool 1, 2, 0 reads back as 2, 0, 1.
    const Qv::u16 *cell = mesh.getCell(0, 0, 0);
    EXPECT_EQ(cell[0], 2);
    EXPECT_EQ(cell[1], 0);
    EXPECT_EQ(cell[2], 1);
}

// The record's edge cases, each from a record our writer makes.
TEST(PhysicsMeshRecord, EdgeCasesLoadAsTheRecordSays)
{
    struct Case {
        const char *name;
        MeshRecord record;
        // The expected size is the magnitude. In the record the sign only tells whether the
        // extension with flags and ball radius is present.
        float cellSize;
        float ballRadius;
        // The list of cell 0, then of cell 1 (count first).
        std::vector<Qv::u16> cell0;
        // An empty vector means the cell is not checked, as in the records with one cell. A cell
        // that must hold an empty list is written {0}, its count alone.
        std::vector<Qv::u16> cell1;
    };
    std::vector<Case> cases;
    {
        Case c{"positive cell size: no extension", recordWithPool({1, 0}, {0}, 1), 0.1f, 0.0135f, {1, 0}, {}};
        c.record.flags = 1; // not written: the cell size is positive
        cases.push_back(c);
    }
    {
        // The negative size brings in the extension, but flags 0 carry no radius, so the default
        // of 0.0135 must remain.
        Case c{"negative cell size, flags 0", recordWithPool({1, 0}, {0}, 1), 0.05f, 0.0135f, {1, 0}, {}};
        c.record.cellSize = -0.05f;
        cases.push_back(c);
    }
    {
        Case c{"negative cell size, flags 1, radius 0.02", recordWithPool({1, 0}, {0}, 1), 0.05f, 0.02f, {1, 0}, {}};
        c.record.cellSize = -0.05f;
        c.record.flags = 1;
        c.record.ballRadius = 0.02f;
        // A nonzero value here must neither fail the load nor change any of the checked results.
        c.record.reserved = 0xdeadbeef;
        cases.push_back(c);
    }
    // The count takes the place of the closing 0, so a list keeps its length and the offsets stay
    // valid: 3, 7, 0 becomes 2, 2, 6.
    cases.push_back({"pool 3, 7, 0 rewritten", recordWithPool({3, 7, 0}, {0}, 1), 0.1f, 0.0135f, {2, 2, 6}, {}});
    cases.push_back(
        {"a 0 after a list's 0 is an empty list", recordWithPool({2, 0, 0}, {0, 2}, 2), 0.1f, 0.0135f, {1, 1}, {0}});
    // L is the pool length, here 3. Offset 3 is one past the last entry and must still read as a
    // count of 0.
    cases.push_back({"offset L is an empty list", recordWithPool({4, 5, 0}, {0, 3}, 2), 0.1f, 0.0135f, {2, 3, 4}, {0}});
    cases.push_back(
        {"offsets up to L + 3", recordWithPool({4, 5, 0}, {6, 3}, 2), 0.1f, 0.0135f, {0}, {0}});
    {
        // The three values differ, so swapped axes as well as a wrong byte order would show in the
        // exact comparison below.
        Case c{"grid origin is little-endian", recordWithPool({1, 0}, {0}, 1), 0.1f, 0.0135f, {1, 0}, {}};
        c.record.origin = {1.5f, -2.0f, 0.25f};
        cases.push_back(c);
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = MeshTool::writeMeshRecord(c.record);
        Mesh mesh;
        Qv::s64 consumed = 0;
        ASSERT_TRUE(PhysicsTest::loadMeshBytes(mesh, bytes, &consumed));
        EXPECT_EQ(consumed, static_cast<Qv::s64>(bytes.size()));
        EXPECT_FLOAT_EQ(mesh.m_cellSize, c.cellSize);
        EXPECT_FLOAT_EQ(mesh.m_inverseCellSize, 1.0f / c.cellSize);
        EXPECT_FLOAT_EQ(mesh.m_ballRadius, c.ballRadius);
        const float d = c.ballRadius;
        const float r = mesh.m_boundingRadius;
        EXPECT_FLOAT_EQ(mesh.m_contactReachSquared, (r + d) * (r + d));
        EXPECT_FLOAT_EQ(mesh.m_nearReachSquared, (r + 2 * d) * (r + 2 * d));
        EXPECT_EQ(mesh.m_gridOrigin, Point3_float(c.record.origin.x, c.record.origin.y, c.record.origin.z));
        const std::vector<Qv::u16> *lists[2] = {&c.cell0, &c.cell1};
        for (int cell = 0; cell < 2; ++cell) {
            if (lists[cell]->empty())
                continue;
            const Qv::u16 *list = mesh.getCell(cell, 0, 0);
            // The list spans its count plus the count entry itself: for 2, 2, 6 the count is 2 and
            // three entries are copied.
            std::vector<Qv::u16> got(list, list + list[0] + 1);
            EXPECT_EQ(got, *lists[cell]) << "cell " << cell;
        }
    }
}

// The radius in the record must reach the triangles' own precomputed data, not only the mesh's
// reaches.
TEST(PhysicsMeshRecord, TrianglesAreBuiltForTheRecordsBallRadius)
{
    MeshRecord record = recordWithPool({1, 0}, {0}, 1);
    // The size must be negative and flags must be 1, or the radius below has no effect on the
    // load.
    record.cellSize = -0.1f;
    record.flags = 1;
    record.ballRadius = 0.02f;
    Mesh mesh;
    ASSERT_TRUE(PhysicsTest::loadMeshBytes(mesh, MeshTool::writeMeshRecord(record)));
    // Triangle 0 has its corner at the origin and edges of 0.05, so the point (0.01, 0.01) in x
    // and z lies over its inside and the height alone is the distance.
    const Mesh::Triangle &t = mesh.m_triangles[0];
    // A ball of 0.02 m touches at 0.019 m above the triangle, not at 0.021 m.
    EXPECT_TRUE(t.hasContact(Point3_float(0.01f, 0.019f, 0.01f), 0.02f));
    EXPECT_FALSE(t.hasContact(Point3_float(0.01f, 0.021f, 0.01f), 0.02f));
    EXPECT_GT(t.boundingReachSquared, 0.02f * 0.02f);
}

TEST(PhysicsMeshRecord, DamagedRecordsAreRefused)
{
    // Each case starts from a record that loads and spoils one thing, so a refusal points to the
    // check under test.
    struct Case {
        const char *name;
        MeshRecord record;
    };
    std::vector<Case> cases;
    {
        Case c{"negative triangle count", recordWithPool({1, 0}, {0}, 1)};
        // With the override the writer takes both counts from the fields below, so the one not
        // under test must be given its true value, here a pool length of 2.
        c.record.overrideCounts = true;
        c.record.triangleCountField = -1;
        c.record.poolLengthField = 2;
        cases.push_back(c);
    }
    {
        Case c{"too many triangles", recordWithPool({1, 0}, {0}, 1)};
        c.record.overrideCounts = true;
        // The lists hold 16-bit entries, which cannot number this many triangles.
        c.record.triangleCountField = 70000;
        c.record.poolLengthField = 2;
        cases.push_back(c);
    }
    {
        Case c{"material above 31", recordWithPool({1, 0}, {0}, 1)};
        // Triangle 3 is in no list, so the material check has to cover the whole triangle array.
        c.record.triangles[3].material = 32;
        cases.push_back(c);
    }
    // With eight triangles the one-based numbers run from 1 to 8, so 9 would become index 8, one
    // past the end.
    cases.push_back({"triangle number beyond the count", recordWithPool({9, 0}, {0}, 1)});
    // The pool length is 2, so 5 is the last offset allowed and 6 the first refused.
    cases.push_back({"offset beyond L + 3", recordWithPool({1, 0}, {6}, 1)});
    cases.push_back({"negative offset", recordWithPool({1, 0}, {-1}, 1)});
    // Offset 2 lands on index 7 read as a count: the list would leave the pool.
    cases.push_back({"offset into a list, leaving the pool", recordWithPool({1, 8, 0}, {2}, 1)});
    {
        // Rewritten to [1, 1, 2, 0, 1]: offset 1 reads count 1 and then the
        // next list's count 2, which names no triangle of two.
        Case c{"offset into a list naming no triangle", recordWithPool({2, 0, 1, 2, 0}, {1}, 1)};
        // With all eight triangles index 2 would be valid and this offset would name a real one.
        c.record.triangles.resize(2);
        cases.push_back(c);
    }
    {
        Case c{"negative cell count", recordWithPool({1, 0}, {}, 1)};
        c.record.cellCounts[1] = -1;
        cases.push_back(c);
    }
    {
        Case c{"too many cells", recordWithPool({1, 0}, {}, 1)};
        // The product is 2 to the power of 36, whose low 32 bits are all 0. Multiplied in 32 bits
        // it would look like an empty grid, matching the empty offsets, so the limit has to be
        // checked without wrapping.
        c.record.cellCounts[0] = 4096;
        c.record.cellCounts[1] = 4096;
        c.record.cellCounts[2] = 4096;
        cases.push_back(c);
    }
    {
        Case c{"negative pool length", recordWithPool({}, {0}, 1)};
        c.record.overrideCounts = true;
        c.record.triangleCountField = 8;
        c.record.poolLengthField = -4;
        cases.push_back(c);
    }
    {
        Case c{"negative ball radius", recordWithPool({1, 0}, {0}, 1)};
        // The radius is read only with a negative cell size and flags 1, so both are set to get
        // the bad value to the loader.
        c.record.cellSize = -0.1f;
        c.record.flags = 1;
        c.record.ballRadius = -0.01f;
        cases.push_back(c);
    }
    // A cell size of -0.0 (found by fuzzing) gave an inverse of -inf and a
    // grid index far outside the grid in the next frame; none of these makes
    // a grid.
    const struct {
        const char *name;
        // A test for less than zero does not catch -0.0, which compares equal to 0, and NaN fails
        // every ordered comparison, so each needs its own case.
        float cellSize;
    } badCellSizes[] = {{"cell size -0.0", -0.0f},       {"cell size 0", 0.0f},
                        {"cell size NaN", std::nanf("")}, {"cell size +inf", INFINITY},
                        {"cell size -inf", -INFINITY}};
    for (const auto &b : badCellSizes) {
        Case c{b.name, recordWithPool({1, 0}, {0}, 1)};
        c.record.cellSize = b.cellSize;
        cases.push_back(c);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Running out of bytes stops the process instead of returning false, as ShortRecordStops
        // expects, so a record must not end before its bad value is judged.
        std::vector<std::uint8_t> bytes = MeshTool::writeMeshRecord(c.record);
        bytes.resize(bytes.size() + 64, 0); // room, so that only validation can fail
        Mesh mesh;
        EXPECT_FALSE(PhysicsTest::loadMeshBytes(mesh, bytes));
    }
}

// A truncated record is fatal, unlike a damaged one, which the loader refuses by returning false.
// The load runs inside EXPECT_DEATH so that the stop ends only the death test's child process.
TEST(PhysicsMeshRecordDeathTest, ShortRecordStops)
{
    std::vector<std::uint8_t> bytes = MeshTool::writeMeshRecord(referenceFloorRecord());
    bytes.resize(bytes.size() - 3);
    EXPECT_DEATH(
        {
            Mesh mesh;
            PhysicsTest::loadMeshBytes(mesh, bytes);
        },
        "");
}

// Triangles without area do not fail the load. They are dropped from the cell lists but keep their
// place in the triangle array, so the other indices stay valid.
TEST(PhysicsMeshRecord, DegenerateTrianglesLeaveTheLists)
{
    MeshRecord record = recordWithPool({1, 2, 3, 0}, {0}, 1);
    record.triangles[1].e2 = record.triangles[1].e1; // no area
    record.triangles[2].e1 = {0.0f, 0.0f, 0.0f};
    Mesh mesh;
    ASSERT_TRUE(PhysicsTest::loadMeshBytes(mesh, MeshTool::writeMeshRecord(record)));
    const Qv::u16 *list = mesh.getCell(0, 0, 0);
    // The pool named triangles 0, 1 and 2; only 0 has an area, so the list shrinks to 1, 0.
    ASSERT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 0);
    // Even when asked directly, a degenerate triangle touches nothing.
    EXPECT_FALSE(mesh.m_triangles[1].hasContact(mesh.m_triangles[1].a, 1.0f));
}

TEST(PhysicsMeshRecord, MaterialQueries)
{
    MeshRecord record = recordWithPool({1, 0}, {0}, 1);
    Mesh solid;
    ASSERT_TRUE(PhysicsTest::loadMeshBytes(solid, MeshTool::writeMeshRecord(record)));
    EXPECT_FALSE(solid.hasNoPhysicsOrSensorMaterial());
    EXPECT_TRUE(solid.hasSolidMaterial());

    // Triangle 5 is in no cell list, so the queries must look at all the triangles. One such
    // triangle makes the first query true without making the second false.
    record.triangles[5].material = 1;
    Mesh mixed;
    ASSERT_TRUE(PhysicsTest::loadMeshBytes(mixed, MeshTool::writeMeshRecord(record)));
    EXPECT_TRUE(mixed.hasNoPhysicsOrSensorMaterial());
    EXPECT_TRUE(mixed.hasSolidMaterial());

    for (Triangle &t : record.triangles)
        t.material = 0;
    Mesh none;
    ASSERT_TRUE(PhysicsTest::loadMeshBytes(none, MeshTool::writeMeshRecord(record)));
    EXPECT_TRUE(none.hasNoPhysicsOrSensorMaterial());
    EXPECT_FALSE(none.hasSolidMaterial());
}

TEST(PhysicsMeshRecord, BuiltGridsListWhatABallCanTouch)
{
    // A floor of 4 x 4 quads over 1 m; cells of 0.1 m. Every cell whose box
    // holds possible ball centres over the floor lists the triangles under
    // the ball, wherever the centre lies in the cell.
    const std::vector<Triangle> triangles = PhysicsTest::floorTriangles(0.5f, 4);
    MeshTool::GridOptions options;
    options.cellSize = 0.1f;
    auto mesh = PhysicsTest::makeMesh(MeshTool::buildMeshRecord(triangles, options));
    const float r = 0.0135f;
    // The steps do not divide the cell size, so the samples fall at changing places within the
    // cells. The range passes the floor's edge by 0.01; at height 0.01 a ball of 0.0135 reaches
    // only about 0.009 sideways, so the outermost samples also cover balls that just miss.
    for (float x = -0.51f; x <= 0.51f; x += 0.0173f)
        for (float z = -0.51f; z <= 0.51f; z += 0.0191f) {
            const Point3_float p(x, 0.01f, z);
            bool touchesAny = false;
            for (const Mesh::Triangle &t : mesh->m_triangles)
                touchesAny = touchesAny || t.hasContact(p, r);
            // The cast truncates towards zero, which matches rounding down only for points at or
            // above the grid origin: -0.5 would become cell 0. The grid therefore has to begin
            // below every sampled point.
            const Qv::s32 ix = static_cast<Qv::s32>((p.x - mesh->m_gridOrigin.x) * mesh->m_inverseCellSize);
            const Qv::s32 iy = static_cast<Qv::s32>((p.y - mesh->m_gridOrigin.y) * mesh->m_inverseCellSize);
            const Qv::s32 iz = static_cast<Qv::s32>((p.z - mesh->m_gridOrigin.z) * mesh->m_inverseCellSize);
            const Qv::u16 *list = mesh->getCell(ix, iy, iz);
            bool touchesListed = false;
            for (int k = 1; k <= list[0]; ++k)
                touchesListed = touchesListed || mesh->m_triangles[list[k]].hasContact(p, r);
            // The listed triangles are a subset of all triangles, so a mismatch means that the
            // cell's list lacks a triangle the ball touches.
            EXPECT_EQ(touchesListed, touchesAny) << x << " " << z;
        }
}

// The nearest point of the triangle A = 0, B = (1, 0, 0), C = (0, 1, 0) by
// region.
TEST(PhysicsMeshTriangle, NearestPointByRegion)
{
    Mesh::Triangle t{};
    t.a = Point3_float(0.0f, 0.0f, 0.0f);
    t.e1 = Qv::Vector3_float(1.0f, 0.0f, 0.0f);
    t.e2 = Qv::Vector3_float(0.0f, 1.0f, 0.0f);
    // The derived values come from the corner and edges, so this call must follow setting them and
    // precede the queries below.
    ASSERT_TRUE(t.calculate(0.0135f));
    struct Case {
        const char *name;
        Point3_float p;
        Point3_float expected;
    };
    // Beyond BC the point is projected onto the line x + y = 1 and then held to the edge. For (1,
    // 1) the excess of 1 is split evenly, giving (0.5, 0.5). For (1.3, -0.05) the projection is
    // (1.175, -0.175), past B, so B itself is nearest.
    const Case cases[] = {
        {"inside, above the plane", {0.25f, 0.25f, 0.5f}, {0.25f, 0.25f, 0.0f}},
        {"below AB", {0.5f, -0.5f, 0.0f}, {0.5f, 0.0f, 0.0f}},
        {"below AB beyond A", {-0.5f, -0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"left of AC", {-0.5f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}},
        {"left of AC beyond C", {-0.1f, 1.5f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"corner region of A, towards AB", {-0.1f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"beyond BC", {1.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.0f}},
        {"beyond BC, past C", {-0.2f, 1.6f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"beyond BC, past B", {1.6f, -0.2f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"beyond B along AB", {2.0f, -0.1f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"beyond C along AC", {-0.1f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"outside BC, below AB", {1.3f, -0.05f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"BC nearest, projecting beyond B", {2.0f, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"BC nearest, projecting beyond C", {0.05f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Point3_float q = t.nearestPoint(c.p);
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
    }
    // The plane and the radius decide contact.
    EXPECT_TRUE(t.hasContact(Point3_float(0.25f, 0.25f, 0.0135f), 0.0135f));
    EXPECT_FALSE(t.hasContact(Point3_float(0.25f, 0.25f, 0.014f), 0.0135f));
    // Contact works from both sides of the plane, so a centre 0.01 below it touches too.
    EXPECT_TRUE(t.hasContact(Point3_float(0.25f, 0.25f, -0.01f), 0.0135f));
    // This point lies in the plane, but its nearest point is (0.5, 0.5, 0), about 0.707 away, so
    // the distance to the plane alone must not decide.
    EXPECT_FALSE(t.hasContact(Point3_float(1.0f, 1.0f, 0.0f), 0.0135f));
}

TEST(PhysicsSphere, MaterialsAndSnapshotRecord)
{
    Physics::Sphere sphere(0.05f, 1);
    EXPECT_TRUE(sphere.isSphere());
    EXPECT_TRUE(sphere.hasNoPhysicsOrSensorMaterial());
    EXPECT_FALSE(sphere.hasSolidMaterial());
    EXPECT_FLOAT_EQ(sphere.m_contactReachSquared, (0.05f + 0.0135f) * (0.05f + 0.0135f));

    // The record is the radius; reading it resets the reaches.
    Physics::Sphere saved(0.02f, 3);
    EXPECT_FALSE(saved.hasNoPhysicsOrSensorMaterial());
    EXPECT_TRUE(saved.hasSolidMaterial());
    Qv::FixedArrayOutputStream out(16);
    saved.saveState(out);
    // Four bytes are the one radius value. Neither the material nor the reaches are saved.
    ASSERT_EQ(out.getCount(), 4);
    Qv::MemoryInputStream in(out.getData(), out.getCount());
    // The target begins with another radius and material, so the checks show which values the load
    // replaces and which it leaves.
    sphere.loadState(in);
    EXPECT_FLOAT_EQ(sphere.m_radius, 0.02f);
    EXPECT_FLOAT_EQ(sphere.m_boundingRadius, 0.02f);
    EXPECT_FLOAT_EQ(sphere.m_contactReachSquared, (0.02f + 0.0135f) * (0.02f + 0.0135f));
    EXPECT_FLOAT_EQ(sphere.m_nearReachSquared, (0.02f + 0.027f) * (0.02f + 0.027f));
    // The material stays that of the receiving sphere, not the 3 of the saved one, so it has to be
    // set by whoever creates the sphere before its state is loaded.
    EXPECT_EQ(sphere.m_material, 1);
}

} // namespace
