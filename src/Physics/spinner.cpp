/*
 * Turns a flap about its own x axis, one sub-step at a time, and lets balls knock it round.
 * process gathers gravity, springs and friction into one signed speed, stores it as x axis times
 * speed, notes the rotation it starts from and turns the matrix. resolveContact later replaces
 * that turn: it works out a new speed from the impulse and turns again from the same noted
 * rotation. Both end in applyLimits, which compares the angle before and after the turn.
 * initialize must run first, with the matrix placed, because angles and bounces are measured from
 * the pose it records.
 */
#include "Physics/spinner.h"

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

constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

// An angle difference taken once into (-pi, pi]: the shorter arc.
float wrapOnce(float d)
{
    // One correction is enough while d lies within three half turns either way, as the difference
    // of two angles in (-pi, pi] does. For -3.1 against 3.0, d is -6.1 and becomes about 0.183,
    // the short way across the half turn.
    if (d > pi)
        d -= twoPi;
    else if (d < -pi)
        d += twoPi;
    return d;
}

} // namespace

Spinner::Spinner() { m_contactFunction = &Spinner::resolveContact; }

void Spinner::initialize()
{
    m_linearVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    m_matrix.getOrthogonalInverse(m_restInverse);
    m_previousGravityAlongZ = m_gravity.dot(m_matrix.getAxis(2));
    m_turnCount = 0;
    m_initialMatrix = m_matrix;
    m_matrix.get3x3(m_stepRotation);
    if (m_transformable)
        m_restLocalPosition = m_transformable->getLocalMatrix().getTranslation().asVector();
}

float Spinner::angle() const { return rt(m_restInverse, m_matrix); }

// The negative half of the angle range maps to the upper half of the turn: -pi/2 becomes 3pi/2,
// which gives 0.75.
float Spinner::rotation() const
{
    float a = angle();
    if (a < 0.0f)
        a += twoPi;
    const float fraction = a / twoPi;
    // An angle a hair below the rest pose rounds up to a whole turn; it is
    // still just below one.
    return fraction < 1.0f ? fraction : 0.99999994f;
}

// The length alone would lose the direction. It can serve as the size because process and
// resolveContact store the angular velocity as a multiple of the x axis.
float Spinner::signedSpeed() const
{
    const float speed = m_angularVelocity.length();
    return m_angularVelocity.dot(m_matrix.getAxis(0)) > 0.0f ? speed : -speed;
}

void Spinner::setGravity(Vector3_float gravity)
{
    m_gravity = gravity;
    // Taken again with the new gravity, so that a change of its direction is not mistaken for the
    // flap passing a turn.
    m_previousGravityAlongZ = gravity.dot(m_matrix.getAxis(2));
}

void Spinner::reset()
{
    // The table places the spinner; nothing may drift it from there.
    if (m_transformable) {
        Physics::markNodeDirty(*m_transformable);
        m_transformable->m_matrix.setTranslation(m_restLocalPosition);
    }
}

void Spinner::restart()
{
    m_matrix = m_initialMatrix;
    // Must follow the restored matrix: a value from the old pose could differ in sign and count a
    // turn in the next sub-step.
    m_previousGravityAlongZ = m_gravity.dot(m_matrix.getAxis(2));
    m_turnCount = 0;
    m_flags = 0;
    m_changeFlags |= matrixChanged;
}

void Spinner::updateVelocitiesAccordingToTransformable(float dt) { updateVelocityAccordingToTransformable_(dt); }

void Spinner::setMatrixAccordingToTransformable() { setPositionAccordingToTransformable_(); }

// Starts from the noted rotation and not from the current matrix, so calling it again within a
// sub-step replaces the earlier turn instead of adding to it. m_stepRotation must therefore be set
// before the first call.
void Spinner::turnFromStepRotation(float h)
{
    const Vector3_float x = m_matrix.getAxis(0);
    m_matrix.set3x3(Physics::rotate(m_stepRotation, m_angularVelocity, h));
    // The spin axis must not drift.
    m_matrix.setAxis(0, x);
    m_changeFlags |= matrixChanged;
}

void Spinner::process(float h)
{
    if (m_flags & lockedFlag)
        return;
    const Vector3_float x = m_matrix.getAxis(0);
    const float gz = m_gravity.dot(m_matrix.getAxis(2));
    // The angle matters to springs and limits only, and both are guarded by their flags, so 0 can
    // stand in when no flag is set.
    const float a0 = m_flags ? angle() : 0.0f;
    float w = signedSpeed();

    // gravity . z changes sign twice a turn; one of the two changes counts,
    // by the direction of the turn.
    if (m_angularVelocity.dot(x) > 0.0f) {
        // Turning forwards, a change from 0.3 to -0.2 counts, and the later change back to
        // positive does not, so one revolution adds one.
        if (gz < 0.0f && m_previousGravityAlongZ > 0.0f)
            ++m_turnCount;
    } else {
        if (gz > 0.0f && m_previousGravityAlongZ < 0.0f)
            ++m_turnCount;
    }

    // Gravity on the offset centre of mass.
    const Vector3_float r = m_matrix.getAxis(1) * m_centreOfMass;
    const Vector3_float force = m_gravity * m_mass;
    w -= m_inverseMomentOfInertia * r.cross(force).dot(x) * h;
    m_previousGravityAlongZ = gz;

    w = updateVelocity(w, h, a0);
    m_angularVelocity = x * w;
    // Noted after the speed is known but before the matrix turns; a contact in this sub-step goes
    // back to this rotation.
    m_matrix.get3x3(m_stepRotation);
    turnFromStepRotation(h);
    if (m_flags & limitFlags)
        applyLimits(a0);
    updatePositionAccordingToTransformable_(h);
}

float Spinner::updateVelocity(float w, float h, float a) const
{
    if (m_flags) {
        for (int i = 0; i < springCount; ++i) {
            if (!(m_flags & springFlag(i)))
                continue;
            // Each enabled spring pulls along the shorter arc towards its own angle, and the pulls
            // add up. With a at 0.3, a spring angle of 0.1, strength 50 and h 0.001, the speed
            // drops by 0.2 * 50 * 0.001 = 0.01.
            const float d = wrapOnce(a - m_springs[i].angle);
            w -= d * m_springs[i].strength * h;
        }
    }
    // Against the turn, a speed of exactly 0 counting as negative; one step
    // may carry the speed past 0.
    const float f0 = m_friction[0], f1 = m_friction[1], f2 = m_friction[2];
    // The two branches mirror each other. With frictions 1, 0.5 and 0.25 and h 0.01, a speed of 2
    // loses 3 * 0.01 and becomes 1.97, and -2 becomes -1.97.
    if (w > 0.0f)
        w -= (f0 + f1 * w + f2 * w * w) * h;
    else
        w -= (f1 * w - f2 * w * w - f0) * h;
    return w;
}

void Spinner::applyLimits(float a0)
{
    const float a1 = angle();
    for (int i = 0; i < limitCount; ++i) {
        if (!(m_flags & (lowerStopFlag(i) | upperStopFlag(i))))
            continue;
        const Limit &limit = m_limits[i];
        const float d0 = wrapOnce(a0 - limit.angle);
        const float d1 = wrapOnce(a1 - limit.angle);
        // The quarter-turn bounds keep the far side of the circle out, where the wrapped
        // difference also changes sign. For a stop at 1.0, going from 1.05 to 0.97 gives 0.05 and
        // -0.03, so the flap is put at 1.0001 and its speed is reversed and scaled by the bounce.
        // Only the nine rotation values are restored, so the translation stays.
        if ((m_flags & lowerStopFlag(i)) && d1 > -halfPi && d0 < halfPi && d0 >= 0.0f && d1 <= 0.0f) {
            // Crossed downwards: back just above the stop, bounced.
            for (int k = 0; k < 9; ++k)
                m_matrix.m[k] = m_initialMatrix.m[k];
            m_matrix.rotateX(limit.angle + 0.0001f);
            m_angularVelocity = m_angularVelocity * -limit.bounce;
        }
        if ((m_flags & upperStopFlag(i)) && d1 < halfPi && d0 > -halfPi && d0 <= 0.0f && d1 >= 0.0f) {
            for (int k = 0; k < 9; ++k)
                m_matrix.m[k] = m_initialMatrix.m[k];
            m_matrix.rotateX(limit.angle - 0.0001f);
            m_angularVelocity = m_angularVelocity * -limit.bounce;
        }
    }
}

void Spinner::resolveContact(RigidBodyBase &body, Scene &scene, Contact &c, float h, float restitutionSwitch)
{
    Spinner &spinner = static_cast<Spinner &>(body);
    if (spinner.m_flags & lockedFlag) {
        Physics::resolveStaticContact(body, scene, c, h, restitutionSwitch);
        return;
    }
    const float a0 = spinner.m_flags ? spinner.angle() : 0.0f;
    Ball &ball = *c.ball;
    const Vector3_float rb = c.point - (spinner.m_matrix.getTranslation() + spinner.m_additionalPosition);
    const Vector3_float ra = c.point - ball.m_position;
    const Vector3_float x = spinner.m_matrix.getAxis(0);
    const Vector3_float n = c.normal;
    const float mi = ball.m_inverseMass;
    const float ib = ball.m_inverseMass * ball.m_spinFactor;

    // The change of the normal relative speed per unit impulse along n.
    const float lever = rb.cross(n).dot(x);
    // The last term is the spinner's share: a hit far from the axis moves it easily, while a
    // normal through the axis has no lever and leaves only the ball's terms.
    const float k = mi + ib * ra.cross(n).lengthSquared() + spinner.m_inverseMomentOfInertia * (lever * lever);
    const float e = c.material->restitution * restitutionSwitch * ball.m_restitutionFactor;
    const Vector3_float impulse = n * (-(1.0f + e) * c.approachSpeed / k);

    // The ball takes the impulse and the spinner its opposite, hence the minus.
    float w = spinner.signedSpeed() - spinner.m_inverseMomentOfInertia * rb.cross(impulse).dot(x);
    w = spinner.updateVelocity(w, h, a0);
    spinner.m_angularVelocity = x * w;
    // The sub-step again from its start with the new speed.
    spinner.turnFromStepRotation(h);

    ball.m_velocity += impulse * mi;
    ball.m_angularVelocity += ra.cross(impulse) * ib;
    // restitutionSwitch scales the gravity handed to the ball as well as the bounce, so at 0 this
    // contact has neither.
    ball.update(h, scene.m_gravity * restitutionSwitch);

    if (spinner.m_flags & limitFlags)
        spinner.applyLimits(a0);
}

// The three values must be read back in this order. Spring and limit settings are not among them;
// only the flags that enable them are.
void Spinner::saveElementState(Qv::OutputStream &stream) const
{
    using namespace Physics::Snapshot;
    writeFloat(stream, m_previousGravityAlongZ);
    writeU32(stream, static_cast<Qv::u32>(m_turnCount));
    writeU32(stream, m_flags);
}

void Spinner::loadElementState(Qv::InputStream &stream)
{
    m_previousGravityAlongZ = stream.fread_float();
    m_turnCount = stream.fread_s32();
    m_flags = stream.fread_u32();
}
