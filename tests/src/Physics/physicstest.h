#pragma once
// Helpers of the physics tests: meshes from our writer, a floor world, and
// small body kinds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Physics/ball.h"
#include "Physics/rigidbody.h"
#include "Physics/scene.h"
#include "base/memoryinputstream.h"
#include "meshwriter.h"
#include "scene/space.h"

namespace PhysicsTest {

inline const Qv::Vector3_float defaultGravity(0.0f, -9.74694f, 1.1105233f);

// Loads a record; the result tells whether the mesh was valid.
inline bool loadMeshBytes(Physics::Mesh &mesh, const std::vector<std::uint8_t> &bytes, Qv::s64 *consumed = nullptr)
{
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    const bool valid = mesh.load(stream);
    if (consumed)
        *consumed = stream.position();
    return valid;
}

inline std::unique_ptr<Physics::Mesh> makeMesh(const MeshTool::MeshRecord &record)
{
    auto mesh = std::make_unique<Physics::Mesh>();
    const bool valid = loadMeshBytes(*mesh, MeshTool::writeMeshRecord(record));
    EXPECT_TRUE(valid);
    return mesh;
}

inline std::unique_ptr<Physics::Mesh> makeMesh(const std::vector<MeshTool::Triangle> &triangles,
                                               float cellSize = 0.05f)
{
    MeshTool::GridOptions options;
    options.cellSize = cellSize;
    return makeMesh(MeshTool::buildMeshRecord(triangles, options));
}

// A ball of the table's usual size: radius 0.0135 m, 80 g.
inline void setUpBall(Physics::Ball &ball, Qv::Point3_float position, Qv::Vector3_float velocity = {0.0f, 0.0f, 0.0f})
{
    ball.m_radius = 0.0135f;
    ball.m_spinFactor = 1.0f / (0.4f * ball.m_radius * ball.m_radius);
    ball.m_inverseMass = 1000.0f / 80.0f;
    ball.m_position = position;
    ball.m_previousPosition = position;
    ball.m_velocity = velocity;
}

// A static body on a node at the identity.
struct StaticMesh
{
    explicit StaticMesh(std::unique_ptr<Physics::Mesh> m) : mesh(std::move(m))
    {
        body.setCollidable(*mesh);
        body.m_transformable = &node;
        body.m_matrix.set(node.getWorldMatrix());
    }
    std::unique_ptr<Physics::Mesh> mesh;
    Qv::Fp::Transformable node;
    Physics::RigidBody body;
};

// A scene with a solid material 2 (restitution 0.5, static friction 1,
// kinetic friction 0.3) and the table host's iteration limits.
inline void setUpScene(Physics::Scene &scene, Qv::Vector3_float gravity = defaultGravity)
{
    Physics::MaterialProperties &m = scene.m_materials[2];
    m.restitution = 0.5f;
    m.staticFriction = 1.0f;
    m.kineticFriction = 0.3f;
    scene.m_snappingIterations = 3;
    scene.m_bluntIterations = 3;
    scene.m_separationIterations = 3;
    scene.setGravity(gravity);
}

// A floor at y = 0 over [-extent, extent] in x and z, n by n quads.
inline std::vector<MeshTool::Triangle> floorTriangles(float extent, int n, std::uint8_t material = 2)
{
    return MeshTool::makeFloor(-extent, extent, -extent, extent, 0.0f, n, n, material);
}

} // namespace PhysicsTest
