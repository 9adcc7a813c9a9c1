#pragma once
// Helpers of the element-body tests: boxes and plates from our mesh writer,
// bodies placed on nodes, contacts built by hand, and a stream that keeps
// what is written to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Physics/ball.h"
#include "Physics/rigidbody.h"
#include "Physics/scene.h"
#include "base/outputstream.h"
#include "meshwriter.h"
#include "physicstest.h"
#include "scene/space.h"

namespace ElementTest {

// The six faces of the box [lo, hi].
inline std::vector<MeshTool::Triangle> boxTriangles(MeshTool::Vec3 lo, MeshTool::Vec3 hi, std::uint8_t material = 2)
{
    return MeshTool::makeBox(lo, hi, material);
}

// A mesh whose grid reaches a little beyond every ball that can touch it.
inline std::unique_ptr<Physics::Mesh> makeBodyMesh(const std::vector<MeshTool::Triangle> &triangles,
                                                   float cellSize = 0.05f)
{
    MeshTool::GridOptions options;
    options.cellSize = cellSize;
    options.padding = 0.01f;
    return PhysicsTest::makeMesh(MeshTool::buildMeshRecord(triangles, options));
}

// A world matrix from its axes and translation.
inline Qv::Matrix_float frame(Qv::Vector3_float x, Qv::Vector3_float y, Qv::Vector3_float z, Qv::Point3_float t)
{
    return Qv::Matrix_float(x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, t.x, t.y, t.z, 1.0f);
}

// A body of kind T placed by the table host's rule on a node of its own:
// matrix from the node's world matrix, shape attached, velocities zero.
template<class T>
struct Placed
{
    Placed(std::unique_ptr<Physics::Mesh> m, const Qv::Matrix_float &world) : mesh(std::move(m))
    {
        node.m_matrix = world;
        node.transformChanged();
        body.m_matrix.set(node.getWorldMatrix());
        body.m_changeFlags |= Physics::RigidBodyBase::matrixChanged;
        body.setCollidable(*mesh);
        body.m_transformable = &node;
    }
    std::unique_ptr<Physics::Mesh> mesh;
    Qv::Fp::Transformable node;
    T body;
};

// A contact of the ball with the body at a point of the body's surface, as
// the search would report it.
inline Physics::Contact makeContact(Physics::Scene &scene, Physics::Ball &ball, Physics::RigidBodyBase &body,
                                    Qv::Point3_float point, int material = 2)
{
    Physics::Contact c;
    c.ball = &ball;
    c.body = &body;
    c.point = point;
    c.normal = (point - ball.m_position).getNormalized();
    c.relativeVelocity = (ball.m_velocity + ball.m_angularVelocity.cross(point - ball.m_position)) - body.getVelocityAt(point);
    c.approachSpeed = c.normal.dot(c.relativeVelocity);
    c.distanceSquared = (point - ball.m_position).lengthSquared();
    c.materialIndex = material;
    c.material = &scene.m_materials[material];
    return c;
}

// Copies the state a contact function changes from one ball to another.
inline void copyBallMotion(Physics::Ball &to, const Physics::Ball &from)
{
    to.m_position = from.m_position;
    to.m_previousPosition = from.m_previousPosition;
    to.m_velocity = from.m_velocity;
    to.m_angularVelocity = from.m_angularVelocity;
    to.m_orientation = from.m_orientation;
    to.m_previousOrientation = from.m_previousOrientation;
}

// Keeps the bytes written to it.
class ByteOutputStream : public Qv::OutputStream
{
public:
    void close() override {}
    Qv::s32 writeRaw(const void *data, Qv::s32 count) override
    {
        writeSafe(data, count);
        return count;
    }
    void writeSafe(const void *data, Qv::s32 count) override
    {
        const auto *p = static_cast<const std::uint8_t *>(data);
        bytes.insert(bytes.end(), p, p + count);
    }
    Qv::s32 position() const override { return static_cast<Qv::s32>(bytes.size()); }

    std::vector<std::uint8_t> bytes;
};

} // namespace ElementTest
