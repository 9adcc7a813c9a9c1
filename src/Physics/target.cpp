/*
 * Slides a target along one line under a spring, friction and an optional hold, and exchanges
 * impulses with balls. process advances speed and displacement and keeps the displacement it
 * started from. resolveContact changes the speed by the impulse and places the target again from
 * that kept displacement, so a hit redoes the sub-step's motion instead of adding to it. Hits that
 * the target cannot yield to are handled as hits on a static body.
 */
#include "Physics/target.h"

#include <cmath>

#include "Physics/ball.h"
#include "Physics/scene.h"
#include "Physics/snapshot.h"
#include "base/inputstream.h"

using Physics::Ball;
using Physics::Contact;
using Physics::RigidBodyBase;
using Physics::Scene;
using Qv::Vector3_float;

VariTarget::VariTarget() { m_contactFunction = &VariTarget::resolveContact; }

void VariTarget::initialize()
{
    m_speed = 0.0f;
    m_displacement = 0.0f;
    // Any negative value means not held, since process tests for >= 0.
    m_lockTimer = -1.0f;
    m_restPosition = m_matrix.getTranslation();
    // Made unit length so that displacement is a true distance even with a scaled matrix; the x
    // axis must not be zero.
    const Vector3_float x = m_matrix.getAxis(0);
    m_direction = x / x.length();
}

void VariTarget::reset() {}

void VariTarget::restart() {}

void VariTarget::updateVelocitiesAccordingToTransformable(float) {}

void VariTarget::setMatrixAccordingToTransformable() {}

void VariTarget::process(float h)
{
    m_lockTimer -= h;
    // The new speed, not the old one, moves the target below. With strength 100, displacement 0.02
    // and h 0.01, the spring takes off 0.02.
    float v = m_speed - m_strength * m_displacement * h;
    // Friction only slows the way in: the spring is undamped on the way out.
    if (v > 0.0f)
        v -= (m_friction[0] + v * (m_friction[1] + v * m_friction[2])) * h;
    if (v > m_maximumSpeed)
        v = m_maximumSpeed;
    else if (v < -m_maximumSpeed)
        v = -m_maximumSpeed;
    // The hold blocks only the way out; a further hit can still push the target deeper.
    if (m_lockTimer >= 0.0f && v < 0.0f)
        v = 0.0f;
    m_previousDisplacement = m_displacement;
    m_displacement += v * h;
    // At either end the speed is dropped before it is stored, so contacts do not see a stopped
    // target as moving.
    if (m_displacement < 0.0f) {
        m_displacement = 0.0f;
        v = 0.0f;
    }
    if (m_displacement > m_maximumDistance) {
        m_displacement = m_maximumDistance;
        v = 0.0f;
    }
    m_speed = v;
    m_linearVelocity = m_direction * v;
    m_matrix.setTranslation(m_restPosition + m_direction * m_displacement);
    m_changeFlags |= matrixChanged;
}

void VariTarget::resolveContact(RigidBodyBase &body, Scene &scene, Contact &c, float h, float restitutionSwitch)
{
    VariTarget &target = static_cast<VariTarget &>(body);
    Ball &ball = *c.ball;
    const Vector3_float ra = c.point - ball.m_position;
    const Vector3_float n = c.normal;
    const float mi = ball.m_inverseMass;
    const float ib = ball.m_inverseMass * ball.m_spinFactor;
    const float k = mi + ib * ra.cross(n).lengthSquared() + target.m_inverseMass * std::fabs(n.dot(target.m_direction));
    const float e = c.material->restitution * restitutionSwitch * ball.m_restitutionFactor;
    // In a head-on hit with both inverse masses 1, k is 2. With e 0.5 and an approach speed of -4,
    // the impulse is 1.5 * 4 / 2 = 3, and the two part at 2, half the approach.
    const Vector3_float impulse = n * (-(1.0f + e) * c.approachSpeed / k);

    // At rest it cannot be pulled out; fully in it cannot go further.
    const float along = impulse.dot(target.m_direction);
    // A positive along means that the target, which takes the opposite impulse, would be driven
    // outwards. The second test counts the last ten-thousandth of the travel as fully in. This
    // branch returns before the hold is restarted.
    if ((along >= 0.0f && target.m_displacement <= 0.0f) ||
        target.m_displacement >= 0.9999f * target.m_maximumDistance) {
        Physics::resolveStaticContact(body, scene, c, h, restitutionSwitch);
        return;
    }

    target.m_speed -= target.m_inverseMass * along;
    // Each hit that moves the target starts the full hold again. With a lock time of 0, the next
    // process call already makes the timer negative.
    target.m_lockTimer = target.m_lockTime;
    target.m_matrix.setTranslation(target.m_restPosition +
                                   target.m_direction * (target.m_previousDisplacement + target.m_speed * h));
    target.m_linearVelocity = target.m_direction * target.m_speed;

    ball.m_velocity += impulse * mi;
    ball.m_angularVelocity += ra.cross(impulse) * ib;
    ball.update(h, scene.m_gravity * restitutionSwitch);
    target.m_changeFlags |= matrixChanged;
}

// Eight floats follow the base record, and loadState must read them in the same order. Friction,
// maximum speed, rest position and direction are not among these floats.
void VariTarget::saveState(const Scene &scene, Qv::OutputStream &stream) const
{
    using namespace Physics::Snapshot;
    RigidBodyBase::saveState(scene, stream);
    writeFloat(stream, m_strength);
    writeFloat(stream, m_inverseMass);
    writeFloat(stream, m_maximumDistance);
    writeFloat(stream, m_lockTime);
    writeFloat(stream, m_displacement);
    writeFloat(stream, m_previousDisplacement);
    writeFloat(stream, m_speed);
    writeFloat(stream, m_lockTimer);
}

void VariTarget::loadState(Scene &scene, Qv::InputStream &stream)
{
    RigidBodyBase::loadState(scene, stream);
    m_strength = stream.fread_float();
    m_inverseMass = stream.fread_float();
    m_maximumDistance = stream.fread_float();
    m_lockTime = stream.fread_float();
    m_displacement = stream.fread_float();
    m_previousDisplacement = stream.fread_float();
    m_speed = stream.fread_float();
    m_lockTimer = stream.fread_float();
}
