/*
 * Swings a hinged gate by one signed speed about its x axis, which gravity, friction and ball hits
 * change. In process the starting rotation is saved, the speed updated, the matrix turned and the
 * stops applied. resolveContact then works out a new speed and repeats the turn from that saved
 * rotation, so process has to come first in a sub-step. Angles are measured against the gravity
 * frame, which setGravity builds from the current matrix, so the gate must be placed before
 * gravity is set.
 */
#include "Physics/diverter.h"

#include <cmath>

#include "Physics/ball.h"
#include "Physics/elementmath.h"
#include "Physics/nodes.h"
#include "Physics/scene.h"
#include "Physics/snapshot.h"
#include "base/inputstream.h"
#include "scene/space.h"

using Physics::Ball;
using Physics::Contact;
using Physics::halfPi;
using Physics::RigidBodyBase;
using Physics::Scene;
using Qv::Vector3_float;

namespace {

// A blocked side stops the gate once it has left upright by this much.
constexpr float blockAngle = 0.01f;

} // namespace

Diverter::Diverter() { m_contactFunction = &Diverter::resolveContact; }

void Diverter::initialize()
{
    m_linearVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    m_side0Blocked = false;
    m_side1Blocked = false;
    m_initialMatrix = m_matrix;
    if (m_transformable)
        m_restLocalPosition = m_transformable->getLocalMatrix().getTranslation().asVector();
}

float Diverter::angle() const { return rt(m_gravityFrameInverse, m_matrix); }

float Diverter::signedSpeed() const
{
    // The vector is kept as x times w, so its length gives the size of w and the dot product only
    // supplies the sign.
    const float speed = m_angularVelocity.length();
    return m_angularVelocity.dot(m_matrix.getAxis(0)) > 0.0f ? speed : -speed;
}

void Diverter::setGravity(Vector3_float gravity)
{
    m_gravity = gravity;
    // For a unit x the double cross product is minus the part of gravity across x: x = (1, 0, 0)
    // and gravity (0, -9.81, 0) give (0, 9.81, 0), so y points up.
    const Vector3_float x = m_matrix.getAxis(0);
    // Gravity along the axis gives the gate no upright pose and no torque:
    // it keeps the pose it has rather than a frame of undefined axes.
    const Vector3_float across = x.cross(x.cross(gravity));
    const Vector3_float y = across.lengthSquared() > 1e-20f ? across.getNormalized() : m_matrix.getAxis(1);
    m_gravityFrame.setAxis(0, x);
    m_gravityFrame.setAxis(1, y);
    m_gravityFrame.setAxis(2, x.cross(y));
    m_gravityFrame.setTranslation(m_matrix.getTranslation());
    m_gravityFrame.getOrthogonalInverse(m_gravityFrameInverse);
}

void Diverter::reset()
{
    if (m_transformable) {
        Physics::markNodeDirty(*m_transformable);
        m_transformable->m_matrix.setTranslation(m_restLocalPosition);
    }
}

void Diverter::restart()
{
    m_matrix = m_initialMatrix;
    m_changeFlags |= matrixChanged;
}

void Diverter::updateVelocitiesAccordingToTransformable(float dt) { updateVelocityAccordingToTransformable_(dt); }

void Diverter::setMatrixAccordingToTransformable() { setPositionAccordingToTransformable_(); }

float Diverter::applyFriction(float w, float h) const
{
    const float f0 = m_friction[0], f1 = m_friction[1], f2 = m_friction[2];
    if (w > 0.0f)
        return w - (f0 + f1 * w + f2 * w * w) * h;
    // For w <= 0 the signs flip so that friction still pushes towards zero: with friction {1, 0.5,
    // 0.1} and h = 0.01, w = -2 becomes -1.976, just as 2 becomes 1.976.
    return w - (f1 * w - f2 * w * w - f0) * h;
}

void Diverter::snapToGravityFrame()
{
    for (int k = 0; k < 9; ++k)
        m_matrix.m[k] = m_gravityFrame.m[k];
    m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
}

void Diverter::turnFromStepRotation(float h, const Vector3_float &x)
{
    // Starts from the saved rotation, not the current matrix, so several contacts in one sub-step
    // replace each other's turn instead of adding up.
    m_matrix.set3x3(Physics::rotate(m_stepRotation, m_angularVelocity, h));
    m_matrix.setAxis(0, x);
}

bool Diverter::clampSwing(float a1)
{
    if (a1 > halfPi) {
        // Upright first, so that rotateX measures the clamp angle from there. An angle of 1.6 ends
        // at 1.5697963, which is inside the limit and does not clamp again by itself.
        snapToGravityFrame();
        m_matrix.rotateX(clampAngle);
        return true;
    }
    if (a1 < -halfPi) {
        snapToGravityFrame();
        m_matrix.rotateX(-clampAngle);
        return true;
    }
    return false;
}

bool Diverter::crossedBlockedSide(float a0, float a1) const
{
    // Only the crossing counts: with side 0 blocked, -0.005 to -0.02 stops the gate, but a gate
    // already at -0.02 moves on freely and can come back.
    return (a1 <= -blockAngle && a0 > -blockAngle && m_side0Blocked) ||
           (a1 >= blockAngle && a0 < blockAngle && m_side1Blocked);
}

void Diverter::process(float h)
{
    const float a0 = angle();
    const Vector3_float x = m_matrix.getAxis(0);
    float w = signedSpeed();

    // Gravity on the offset centre of mass.
    const Vector3_float r = m_matrix.getAxis(1) * m_centreOfMass;
    const Vector3_float force = m_gravity * m_mass;
    // The minus makes a positive m_centreOfMass pull towards upright: at a positive angle the
    // cross product has a positive part along x, so w falls.
    w -= m_inverseMomentOfInertia * r.cross(force).dot(x) * h;
    w = applyFriction(w, h);

    m_angularVelocity = x * w;
    // Must be taken before the turn, since resolveContact goes back to this rotation.
    m_matrix.get3x3(m_stepRotation);
    turnFromStepRotation(h, x);

    const float a1 = angle();
    if (!clampSwing(a1) && crossedBlockedSide(a0, a1))
        snapToGravityFrame();
    m_matrix.setAxis(0, x);
    m_changeFlags |= matrixChanged;
    updatePositionAccordingToTransformable_(h);
}

void Diverter::resolveContact(RigidBodyBase &body, Scene &scene, Contact &c, float h, float restitutionSwitch)
{
    Diverter &gate = static_cast<Diverter &>(body);
    Ball &ball = *c.ball;
    const float a0 = gate.angle();
    const Vector3_float rb = c.point - (gate.m_matrix.getTranslation() + gate.m_additionalPosition);
    const Vector3_float ra = c.point - ball.m_position;
    const Vector3_float x = gate.m_matrix.getAxis(0);
    const Vector3_float n = c.normal;
    const float mi = ball.m_inverseMass;
    const float ib = ball.m_inverseMass * ball.m_spinFactor;

    // The change of the normal relative speed per unit impulse along n.
    const float lever = rb.cross(n).dot(x);
    const float k = mi + ib * ra.cross(n).lengthSquared() + gate.m_inverseMomentOfInertia * (lever * lever);
    const float e = c.material->restitution * restitutionSwitch * ball.m_restitutionFactor;
    const Vector3_float impulse = n * (-(1.0f + e) * c.approachSpeed / k);

    // The gate takes the opposite of the ball's impulse, hence the minus.
    float w = gate.signedSpeed() - gate.m_inverseMomentOfInertia * rb.cross(impulse).dot(x);
    w = gate.applyFriction(w, h);
    gate.m_angularVelocity = x * w;
    // The sub-step again from its start with the new speed.
    gate.turnFromStepRotation(h, x);

    const float a1 = gate.angle();
    if (gate.clampSwing(a1) || gate.crossedBlockedSide(a0, a1)) {
        // The gate cannot give way any further: the ball meets it as a wall.
        if (!(a1 > halfPi || a1 < -halfPi))
            gate.snapToGravityFrame();
        // The gate is already still here and the impulse above has not touched the ball, so the
        // hit is not counted twice.
        Physics::resolveStaticContact(body, scene, c, h, restitutionSwitch);
    } else {
        ball.m_velocity += impulse * mi;
        ball.m_angularVelocity += ra.cross(impulse) * ib;
        ball.update(h, scene.m_gravity * restitutionSwitch);
    }
    gate.m_matrix.setAxis(0, x);
    gate.m_changeFlags |= matrixChanged;
}

void Diverter::saveState(const Scene &scene, Qv::OutputStream &stream) const
{
    RigidBodyBase::saveState(scene, stream);
    Physics::Snapshot::writeU8(stream, m_side0Blocked ? 1 : 0);
    Physics::Snapshot::writeU8(stream, m_side1Blocked ? 1 : 0);
}

void Diverter::loadState(Scene &scene, Qv::InputStream &stream)
{
    RigidBodyBase::loadState(scene, stream);
    // Same order as saveState, one byte per flag. The step rotation is not stored because process
    // takes it afresh.
    m_side0Blocked = stream.fread_u8() != 0;
    m_side1Blocked = stream.fread_u8() != 0;
}
