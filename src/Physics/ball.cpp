#include "Physics/ball.h"

#include <cmath>

#include "Physics/ballspline.h"
#include "Physics/nodes.h"
#include "scene/space.h"

namespace Physics {

using Qv::Point3_float;
using Qv::Quaternion_float;
using Qv::Vector3_float;

BallConstraint::~BallConstraint() = default;

Quaternion_float rotate(Quaternion_float q, Vector3_float w, float dt)
{
    const float half = dt / 2.0f;
    const float x = q.x + (q.w * w.x + q.z * w.y - q.y * w.z) * half;
    const float y = q.y + (q.w * w.y + q.x * w.z - q.z * w.x) * half;
    const float z = q.z + (q.w * w.z + q.y * w.x - q.x * w.y) * half;
    const float s = q.w - (q.x * w.x + q.y * w.y + q.z * w.z) * half;
    const float length = std::sqrt(x * x + y * y + z * z + s * s);
    return {x / length, y / length, z / length, s / length};
}

Ball::Ball()
{
    for (EmitterSlot &slot : m_materialEmitters)
        slot.threshold = 0.0001f;
}

Ball::~Ball() = default;

void Ball::update(float dt, Vector3_float acceleration)
{
    const float speedSquared = m_velocity.lengthSquared();
    if (speedSquared > ballSpeedLimit * ballSpeedLimit)
        m_velocity *= ballSpeedLimit / std::sqrt(speedSquared);
    m_position = m_previousPosition + (m_velocity + acceleration * dt * m_gravityFactor) * dt;
    m_orientation = rotate(m_previousOrientation, m_angularVelocity, dt);
}

int Ball::particleIndex(const Qv::PureString &name) const
{
    for (int i = 0; i < speedEmitterSlotCount; ++i) {
        const Qv::Fp::Transformable *node = m_speedEmitters[i].node;
        if (node && node->getName() == name)
            return i;
    }
    return 0;
}

namespace {

// A flat frame (the y axis turned onto -z) at the point: how shadows and
// particle carriers lie on the playfield.
void placeFlat(Qv::Fp::Transformable &node, float x, float y, float z)
{
    markNodeDirty(node);
    node.m_matrix = Qv::Matrix_float(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, x, y, z,
                                     1.0f);
}

} // namespace

void Ball::actualize()
{
    // A ball out of play (its physics off: waiting in the trough, say) is
    // not drawn and casts no shadow; it throws no sparks, as only the
    // physics steps of a ball in play drive its emitters.
    if (m_modelNode) {
        Qv::Fp::Transformable &node = *m_modelNode;
        showNode(node, m_active != 0);
        markNodeDirty(node);
        node.m_matrix.setTranslation(m_position);
        if (m_velocity.lengthSquared() < m_restSpeedSquared && m_angularVelocity.lengthSquared() < m_restSpinSquared)
            node.m_matrix.setRotationTo(m_orientation);
        else
            m_orientation.setRotationTo(node.m_matrix);
    }
    if (m_shadowNode) {
        if (m_active && m_position.y > m_shadowHeight) {
            placeFlat(*m_shadowNode, m_position.x, m_shadowHeight, m_position.z);
            showNode(*m_shadowNode, true);
        } else {
            showNode(*m_shadowNode, false);
        }
    }
    actualizeForParticleSystem();
    if (m_active)
        for (int k = 0; k < m_constraintCount; ++k)
            m_constraints[k]->actualize(*this);
}

void Ball::actualizeForParticleSystem()
{
    if (m_particleNode)
        placeFlat(*m_particleNode, m_position.x, m_position.y, m_position.z);
}

} // namespace Physics
