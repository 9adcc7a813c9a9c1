// The collision data of model nodes, by node kind.
#include <gtest/gtest.h>

#include "Physics/collisiondata.h"
#include "physicstest.h"
#include "scene/typeids.h"

namespace {

using Physics::CollisionData;

// Feeds hand-made bytes to the collision data reader for several node kinds and checks what it
// returns and, for some, how far the stream moved. Meshes come from a generated record, the other
// kinds from a single big-endian integer. Damaged input has to end the program with a message, so
// it is tried in death tests, which run the statement in a child process.
std::vector<std::uint8_t> bigEndianS32(std::int32_t v)
{
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u)};
}

// Returns the stream position through consumed when asked, so a test can tell whether a kind took
// exactly its own bytes.
CollisionData readFrom(Qv::u32 kind, const std::vector<std::uint8_t> &bytes, Qv::s64 *consumed = nullptr)
{
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    CollisionData data = Physics::readCollisionData(kind, stream, "tables/test.qvp|table.mdl", "wall_left");
    if (consumed)
        *consumed = stream.position();
    return data;
}

MeshTool::MeshRecord floorRecord()
{
    MeshTool::GridOptions options;
    options.cellSize = 0.5f;
    return MeshTool::buildMeshRecord(PhysicsTest::floorTriangles(0.5f, 1), options);
}

TEST(PhysicsCollisionData, NodeKindsReadTheirData)
{
    const std::vector<std::uint8_t> mesh = MeshTool::writeMeshRecord(floorRecord());
    Qv::s64 consumed = 0;
    CollisionData data = readFrom(Qv::Fp::kTypeTransformable_Mesh, mesh, &consumed);
    EXPECT_EQ(data.kind, CollisionData::mesh);
    ASSERT_TRUE(data.loadedMesh);
    EXPECT_EQ(data.loadedMesh->m_triangles.getCount(), 2);
    // The reader must stop at the record's end, where any following data would begin.
    EXPECT_EQ(consumed, static_cast<Qv::s64>(mesh.size()));

    data = readFrom(Qv::Fp::kTypeTransformable_Sphere, bigEndianS32(5));
    EXPECT_EQ(data.kind, CollisionData::sphere);
    EXPECT_EQ(data.material, 5);

    // Line strips become rails only from material 2 up; 0 and 1 give no collision, and 31 is the
    // last value accepted.
    struct Case {
        std::int32_t material;
        CollisionData::Kind kind;
    };
    for (const Case &c : {Case{0, CollisionData::none}, Case{1, CollisionData::none}, Case{2, CollisionData::rail},
                          Case{31, CollisionData::rail}}) {
        data = readFrom(Qv::Fp::kTypeTransformable_LineStrips3, bigEndianS32(c.material));
        EXPECT_EQ(data.kind, c.kind) << c.material;
    }

    // A plain node has no collision, yet its four bytes are still consumed, whatever their value.
    data = readFrom(Qv::Fp::kTypeTransformable, bigEndianS32(77), &consumed);
    EXPECT_EQ(data.kind, CollisionData::none);
    EXPECT_EQ(consumed, 4);
    EXPECT_FALSE(data.loadedMesh);
}

TEST(PhysicsCollisionDataDeathTest, DamagedDataStopsNamingFileAndNode)
{
    MeshTool::MeshRecord record = floorRecord();
    // The material is changed before writing, so the record is well formed except for this value.
    record.triangles[0].material = 40;
    const std::vector<std::uint8_t> mesh = MeshTool::writeMeshRecord(record);
    // The expected text is a regular expression, so the bar in the file name is escaped to keep it
    // from meaning "or".
    EXPECT_DEATH(readFrom(Qv::Fp::kTypeTransformable_Mesh, mesh),
                 "damaged mesh of node \"wall_left\" in \"tables/test.qvp\\|table.mdl\"");
    // 32 is the first value past the limit.
    EXPECT_DEATH(readFrom(Qv::Fp::kTypeTransformable_LineStrips3, bigEndianS32(32)), "rail material above 31");
}

} // namespace
