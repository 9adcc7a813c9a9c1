/*
 * Moves bodies along with their scene nodes and finds the triangle a ball is running into. Node
 * motion over a frame becomes velocities and change flags, the sub-steps advance m_matrix by them,
 * and the set methods then copy the node's placement. m_matrix leaves out m_additionalPosition, so
 * code that reads a node subtracts it and code that yields world points adds it. getContact works
 * on the grid pointers that setCollidable borrowed from the mesh.
 */
#include "Physics/rigidbody.h"

#include <cmath>
#include <cstring>

#include "Physics/ball.h"
#include "Physics/nodes.h"
#include "scene/space.h"

namespace Physics {

using Qv::Point3_float;
using Qv::Quaternion_float;
using Qv::Vector3_float;

RigidBodyBase::RigidBodyBase() = default;

RigidBodyBase::~RigidBodyBase() = default;

void RigidBodyBase::setCollidable(Collidable &collidable)
{
    m_collidable = &collidable;
    m_contactReachSquared = collidable.m_contactReachSquared;
    m_nearReachSquared = collidable.m_nearReachSquared;
    if (collidable.isSphere()) {
        // A sphere has no grid: the contact search finds no cell in it.
        m_triangles = nullptr;
        m_inverseCellSize = 0.0f;
        m_cellCounts[0] = m_cellCounts[1] = m_cellCounts[2] = 0;
        m_gridOrigin = Point3_float(0.0f, 0.0f, 0.0f);
        m_cells = nullptr;
        return;
    }
    // Whatever is not a sphere is taken to be a Mesh. Its arrays are borrowed, not copied, so the
    // mesh must outlive this use and must not be reloaded without calling setCollidable again.
    const Mesh &mesh = static_cast<const Mesh &>(collidable);
    m_triangles = mesh.m_triangles.getItems();
    m_inverseCellSize = mesh.m_inverseCellSize;
    for (int k = 0; k < 3; ++k)
        m_cellCounts[k] = mesh.m_cellCounts[k];
    m_gridOrigin = mesh.m_gridOrigin;
    m_cells = mesh.m_cells.getItems();
}

Point3_float RigidBodyBase::getTargetTranslation() const
{
    const Qv::Matrix_float &world = m_transformable->getWorldMatrix();
    return world.getTranslation() - m_additionalPosition;
}

Vector3_float RigidBodyBase::getVelocityAt(const Point3_float &p) const
{
    // The lever arm starts at the nudged origin, because p is a world point.
    const Point3_float origin = m_matrix.getTranslation() + m_additionalPosition;
    return m_linearVelocity + m_additionalVelocity + m_angularVelocity.cross(p - origin);
}

void RigidBodyBase::updateVelocitiesAccordingToTransformable_(float dt)
{
    if (!m_followsTransformable)
        return;
    const Qv::Matrix_float &world = m_transformable->getWorldMatrix();
    const Point3_float target = world.getTranslation() - m_additionalPosition;
    const Point3_float translation = m_matrix.getTranslation();
    float nodeAxes[9];
    // The node matrix has four floats per axis and m_matrix three, so the axes are packed before
    // the comparison.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            nodeAxes[3 * k + i] = world.m[4 * k + i];
    const bool sameRotation = std::memcmp(nodeAxes, m_matrix.m, sizeof nodeAxes) == 0;
    // Bytes are compared, so the smallest change counts as motion, even 0.0 against -0.0.
    const bool sameTranslation = std::memcmp(&target, &translation, sizeof target) == 0;

    if (sameRotation) {
        m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
        m_changeFlags &= static_cast<Qv::u8>(~rotates);
        if (sameTranslation) {
            m_linearVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
            m_changeFlags &= static_cast<Qv::u8>(~translates);
        } else {
            m_changeFlags |= translates;
            // Spreads the whole offset over the frame: 0.1 away with dt = 0.02 gives speed 5, and
            // four sub-steps of 0.005 cover 0.025 each. dt must not be zero.
            m_linearVelocity = (target - translation) / dt;
        }
        return;
    }

    // The relative rotation R = node rotation x body rotation^T.
    Qv::Matrix3x4c_float relative = Qv::Matrix3x4c_float::identity;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += nodeAxes[3 * k + i] * m_matrix.m[3 * k + j];
            relative.m[3 * j + i] = sum;
        }
    Quaternion_float q;
    relative.get3x3(q);
    // q and -q are the same rotation; a non-negative w selects the shorter way round.
    if (q.w < 0.0f)
        q = -q;
    // acos loses precision near 1, so small turns use 2 sin(a/2) / (0.5 + 0.5 cos(a/2)), close to
    // the angle a: w = 0.995 gives about 0.2003 where the exact angle is 0.2001.
    if (q.w > 0.99f) {
        m_angularVelocity = Vector3_float(2.0f * q.x, 2.0f * q.y, 2.0f * q.z) / ((0.5f + 0.5f * q.w) * dt);
    } else {
        const float angle = q.w >= 1.0f ? 0.0f : 2.0f * std::acos(q.w);
        m_angularVelocity = q.axis(1e-16f) * angle / dt;
    }
    if (sameTranslation) {
        m_linearVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
        m_changeFlags &= static_cast<Qv::u8>(~translates);
        m_changeFlags |= rotates;
    } else {
        m_changeFlags |= translates | rotates;
        m_linearVelocity = (target - translation) / dt;
    }
}

// Follows the translation only; angular velocity and the rotates flag stay as they were.
void RigidBodyBase::updateVelocityAccordingToTransformable_(float dt)
{
    if (!m_followsTransformable)
        return;
    const Point3_float target = getTargetTranslation();
    const Point3_float translation = m_matrix.getTranslation();
    if (std::memcmp(&target, &translation, sizeof target) == 0) {
        m_linearVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
        m_changeFlags &= static_cast<Qv::u8>(~translates);
    } else {
        m_changeFlags |= translates;
        m_linearVelocity = (target - translation) / dt;
    }
}

void RigidBodyBase::updateMatrixAccordingToTransformable_(float h)
{
    if (!(m_changeFlags & (translates | rotates)))
        return;
    if (m_changeFlags & rotates) {
        Quaternion_float q;
        m_matrix.get3x3(q);
        m_matrix.set3x3(rotate(q, m_angularVelocity, h));
    }
    // Also runs for a pure rotation, where the velocity update has set m_linearVelocity to zero.
    m_matrix.setTranslation(m_matrix.getTranslation() + m_linearVelocity * h);
}

void RigidBodyBase::updatePositionAccordingToTransformable_(float h)
{
    if (m_changeFlags & translates)
        m_matrix.setTranslation(m_matrix.getTranslation() + m_linearVelocity * h);
}

void RigidBodyBase::setPositionAccordingToTransformable_() { m_matrix.setTranslation(getTargetTranslation()); }

void RigidBodyBase::setMatrixAccordingToTransformable_()
{
    m_matrix.set(m_transformable->getWorldMatrix());
    m_matrix.setTranslation(m_matrix.getTranslation() - m_additionalPosition);
}

void RigidBodyBase::actualize()
{
    if (!(m_changeFlags & matrixChanged))
        return;
    // Clearing the flag makes further calls do nothing until it is set again; the initial 0xFF
    // already has it set.
    m_changeFlags &= static_cast<Qv::u8>(~matrixChanged);
    Qv::Matrix_float world;
    m_matrix.get(world);
    world.setTranslation(m_matrix.getTranslation() + m_additionalPosition);
    setNodeWorldMatrix(*m_transformable, world);
}

// The caller must set contact.distanceSquared to the search limit beforehand: only a strictly
// nearer triangle replaces the contact, so the default 0 would accept none. The same contact can
// go through several lists and bodies, keeping the nearest hit.
void RigidBodyBase::getContact(Contact &contact, Point3_float local, const Qv::u16 *list)
{
    const Ball &ball = *contact.ball;
    const float r = ball.m_radius;
    const Point3_float origin = m_matrix.getTranslation() + m_additionalPosition;
    const Qv::s32 count = list[0];
    for (Qv::s32 k = 1; k <= count; ++k) {
        const Mesh::Triangle &t = m_triangles[list[k]];
        if (std::fabs(t.normal.dot(local.asVector()) - t.planeOffset) > r)
            continue;
        if ((local - t.boundingCentre).lengthSquared() > t.boundingReachSquared)
            continue;
        const Point3_float q = t.nearestPoint(local);
        const float distanceSquared = (q - local).lengthSquared();
        if (!(distanceSquared < contact.distanceSquared))
            continue;
        const Point3_float w = m_matrix.transformPoint(q) + m_additionalPosition;
        // A direction, so it is rotated without translation or nudge; its squared length remains
        // distanceSquared.
        const Vector3_float n = m_matrix.transformVector(q - local);
        const Vector3_float ballVelocity = ball.m_velocity + ball.m_angularVelocity.cross(w - ball.m_position);
        const Vector3_float bodyVelocity =
            m_linearVelocity + m_additionalVelocity + m_angularVelocity.cross(w - origin);
        const Vector3_float u = ballVelocity - bodyVelocity;
        // Skips surfaces the ball is leaving, before the contact is touched, so that a nearer one
        // cannot hide a farther one being approached. n = (0,-0.5,0) with u = (0,-2,0) gives 1 and
        // is kept; u = (0,2,0) gives -1 and is skipped.
        if (n.dot(u) < 0.0f)
            continue;
        contact.point = w;
        contact.body = this;
        contact.normal = n;
        contact.relativeVelocity = u;
        contact.distanceSquared = distanceSquared;
        contact.materialIndex = static_cast<int>(t.material);
    }
}

// Gravity is ignored unless a derived body overrides this.
void ResponsiveRigidBody::setGravity(Qv::Vector3_float) {}

} // namespace Physics
