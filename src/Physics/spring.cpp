/*
 * Moves a spring-loaded part along its animation by a single position and gives it the speed that
 * balls feel. setTargetPosition either jumps up to a higher target or leaves a lower one for
 * process to travel to. process then updates position and speed, poses the node through the
 * channel that postInitialize found, and copies the node's matrix to the body, in that order.
 */
#include "Physics/spring.h"

#include <cmath>

#include "Physics/snapshot.h"
#include "base/inputstream.h"
#include "scene/space.h"

namespace Physics {

SpringAnimation::~SpringAnimation() = default;

} // namespace Physics

using Qv::Vector3_float;

AnimatedSpring::AnimatedSpring() = default;

void AnimatedSpring::initialize()
{
    m_speed = 0.0f;
    m_position = 0.0f;
    m_travelSpeed = 0.0f;
    m_targetPosition = 0.0f;
}

// With the position at 0.2, a target of 0.6 moves it there at once and stops it, even in
// mid-travel. A target of 0.1 is only stored, and a travel under way keeps its speed.
void AnimatedSpring::setTargetPosition(float target)
{
    m_targetPosition = target;
    if (m_position < target) {
        m_travelSpeed = 0.0f;
        m_position = target;
        m_speed = 0.0f;
        m_linearVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    }
}

float AnimatedSpring::getAnimationTime() const
{
    // Position 0.25 of a 2 second animation is 0.5 seconds.
    return m_animationPlayer ? m_position * m_animationPlayer->getDuration() : 0.0f;
}

void AnimatedSpring::postInitialize()
{
    m_channel = -1;
    if (m_animationPlayer && m_transformable)
        m_channel = m_animationPlayer->findChannel(*m_transformable, 0);
}

void AnimatedSpring::reset() {}

void AnimatedSpring::process(float h)
{
    if (m_targetPosition < m_position) {
        const float a = m_acceleration;
        const float f = m_travelSpeed;
        // a times the time left to the target.
        const float tau = std::sqrt(f * f + 2.0f * a * (m_position - m_targetPosition)) - f;
        float s;
        if (tau <= h) {
            m_position = m_targetPosition;
            m_travelSpeed = 0.0f;
            s = tau;
        } else {
            // Motion under constant acceleration: with a 2, travel speed 1 and h 0.1, the position
            // falls by 0.01 + 0.1 = 0.11 and the travel speed becomes 1.2.
            m_position -= 0.5f * a * h * h + f * h;
            m_travelSpeed = f + a * h;
            s = h;
        }
        m_speed += s * m_strength * std::sqrt(a);
    } else {
        // The sub-step that arrives keeps its built-up speed for the balls; it is cleared here,
        // one sub-step later.
        m_travelSpeed = 0.0f;
        m_position = m_targetPosition;
        m_speed = 0.0f;
    }
    if (m_springNode)
        m_linearVelocity = m_springNode->getWorldMatrix().getAxisX() * m_speed;
    // Without a channel the node keeps its pose and the body still follows it.
    if (m_channel >= 0 && m_animationPlayer && m_transformable)
        m_animationPlayer->applyChannel(m_channel, getAnimationTime(), *m_transformable, 0);
    // Must follow applyChannel, or the body would lag one pose behind its node.
    if (m_transformable)
        setMatrixAccordingToTransformable_();
}

void AnimatedSpring::actualize()
{
    if (m_animationPlayer)
        m_animationPlayer->showPose(getAnimationTime());
}

void AnimatedSpring::saveState(const Physics::Scene &, Qv::OutputStream &stream) const
{
    using Physics::Snapshot::writeBeFloat;
    writeBeFloat(stream, m_strength);
    writeBeFloat(stream, m_acceleration);
    writeBeFloat(stream, m_targetPosition);
    writeBeFloat(stream, m_position);
    writeBeFloat(stream, m_speed);
    writeBeFloat(stream, m_travelSpeed);
}

void AnimatedSpring::loadState(Physics::Scene &, Qv::InputStream &stream)
{
    m_strength = stream.fread_be_float();
    m_acceleration = stream.fread_be_float();
    m_targetPosition = stream.fread_be_float();
    m_position = stream.fread_be_float();
    m_speed = stream.fread_be_float();
    m_travelSpeed = stream.fread_be_float();
    // Last, because the pose is computed from the position just read.
    actualize();
}

bool AnimatedSpring::checkState(const Physics::Scene &, Physics::SnapshotReader &reader) const
{
    // Six floats of four bytes each; this must change together with saveState and loadState.
    return reader.take(24);
}
