/*
 * Moves a flipper by a single angle and speed about a fixed axis and derives its matrix and
 * angular velocity from them. In each sub-step process records the starting angle, integrates the
 * coil and the downward pull, and stops at either end of the range. resolveContact then finds the
 * impulse between ball and flipper and moves both again from the start of the sub-step, so it
 * relies on the starting angle process left. When the flipper is held up or driven against an end,
 * the contact is handed to the static resolver instead.
 */
#include "Physics/flipper.h"

#include <cmath>

#include "Physics/ball.h"
#include "Physics/contact.h"
#include "Physics/elementmath.h"
#include "Physics/nodes.h"
#include "Physics/scene.h"
#include "Physics/snapshot.h"
#include "base/inputstream.h"
#include "scene/space.h"

using Physics::Ball;
using Physics::Contact;
using Physics::RigidBodyBase;
using Physics::Scene;
using Qv::Quaternion_float;
using Qv::Vector3_float;

namespace {

// y = S x for a symmetric matrix given by I11, I12, I13, I22, I23, I33.
Vector3_float mulSymmetric(const float *s, const Vector3_float &x)
{
    return {s[0] * x.x + s[1] * x.y + s[2] * x.z, s[1] * x.x + s[3] * x.y + s[4] * x.z,
            s[2] * x.x + s[4] * x.y + s[5] * x.z};
}

} // namespace

Arm::Arm() { m_contactFunction = &Arm::resolveContact; }

void Arm::initialize()
{
    m_linearVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    // The node must be attached by now; unlike in reset, it is not tested for null.
    const Qv::Matrix_float &world = m_transformable->getWorldMatrix();
    world.setRotationTo(m_restRotation);
    m_restLocalPosition = m_transformable->getLocalMatrix().getTranslation().asVector();
    m_axis = world.getAxisZ();
    // Needs m_axis from the line above and the tuned inverse moment of inertia.
    setInertiaTensorInverse();
    m_angle = 0.0f;
    m_startAngle = 0.0f;
    m_angularSpeed = 0.0f;
    m_power = false;
    m_reserved[0] = m_reserved[1] = false;
    m_upStroke = false;
    m_accelerationFactor = 1.0f;
}

void Arm::setInertiaTensorInverse()
{
    const Vector3_float a = m_axis;
    const float m = m_inverseMomentOfInertia;
    // The product of the axis with itself lets only torque along the axis cause spin: with axis
    // (0, 0, 1) and m = 2, a torque (1, 1, 3) gives (0, 0, 6).
    m_inverseInertiaTensor[0] = m * a.x * a.x;
    m_inverseInertiaTensor[1] = m * a.x * a.y;
    m_inverseInertiaTensor[2] = m * a.x * a.z;
    m_inverseInertiaTensor[3] = m * a.y * a.y;
    m_inverseInertiaTensor[4] = m * a.y * a.z;
    m_inverseInertiaTensor[5] = m * a.z * a.z;
}

void Arm::setPower(float power)
{
    // Exactly 0.5 counts as off. Switching off leaves m_upStroke alone; it is cleared at the
    // maximum angle, so a short tap still gives a full stroke.
    m_power = power > 0.5f;
    if (m_power)
        m_upStroke = true;
}

void Arm::setRotationFromAngle()
{
    const float half = m_angle / 2.0f;
    const float s = std::sin(half);
    const float c = std::cos(half);
    // The turn stands on the left so that it acts after the rest rotation, about the world axis.
    Quaternion_float q = Quaternion_float(m_axis.x * s, m_axis.y * s, m_axis.z * s, c) * m_restRotation;
    q.normalize();
    m_matrix.set3x3(q);
    m_changeFlags |= matrixChanged;
}

void Arm::setGravity(Vector3_float gravity) { m_gravity = gravity; }

void Arm::reset()
{
    m_reserved[0] = m_reserved[1] = false;
    // The table places the flipper; nothing may drift it from there.
    if (m_transformable) {
        // The translation is written straight into the node's matrix, so the node has to be marked
        // by hand.
        Physics::markNodeDirty(*m_transformable);
        m_transformable->m_matrix.setTranslation(m_restLocalPosition);
    }
}

void Arm::restart()
{
    m_angle = 0.0f;
    m_angularSpeed = 0.0f;
    m_power = false;
    m_reserved[0] = m_reserved[1] = false;
    m_upStroke = false;
    m_matrix.set3x3(m_restRotation);
    m_changeFlags |= matrixChanged;
}

void Arm::updateVelocitiesAccordingToTransformable(float dt) { updateVelocityAccordingToTransformable_(dt); }

void Arm::setMatrixAccordingToTransformable() { setPositionAccordingToTransformable_(); }

void Arm::process(float h)
{
    m_startAngle = m_angle;
    // The downward pull also acts during an up stroke, so the coil has to overcome it.
    float w = m_angularSpeed - m_downAcceleration * h;
    if (m_upStroke) {
        // A flipper without a positive maximum angle has no stroke to grow along.
        const float along = m_maximumAngle > 0.0f ? m_angle / m_maximumAngle : 0.0f;
        // With an acceleration of 1000, a delta of 500 and the flipper halfway up, the coil gives
        // 1250 times the random factor.
        w += m_accelerationFactor * (m_upAcceleration + along * m_upAccelerationDelta) * h;
    }
    // Only the upward speed is limited; a falling flipper has no limit here.
    if (w > m_maximumVelocity)
        w = m_maximumVelocity;
    m_angle += w * h;
    m_angularSpeed = w;
    if (m_angle < 0.0f) {
        // At rest the coil's factor is drawn again every sub-step: a stroke
        // uses the one of the last sub-step before it left the rest.
        m_angle = 0.0f;
        m_angularSpeed = 0.0f;
        m_accelerationFactor = 1.0f + m_upAccelerationRandomness * Physics::drawUniform(m_randomState);
    } else if (m_angle > m_maximumAngle) {
        // The starting angle is moved too, so that resolveContact sees a flipper held up in this
        // same sub-step.
        m_angle = m_startAngle = m_maximumAngle;
        m_angularSpeed = 0.0f;
        // While the coil is on the stroke stays set and presses against the stop. After release
        // the next push past the maximum clears it, and the flipper falls from the following
        // sub-step.
        if (!m_power)
            m_upStroke = false;
    }
    m_angularVelocity = m_axis * m_angularSpeed;
    setRotationFromAngle();
    updatePositionAccordingToTransformable_(h);
}

void Arm::resolveContact(RigidBodyBase &body, Scene &scene, Contact &c, float h, float restitutionSwitch)
{
    Arm &arm = static_cast<Arm &>(body);
    // Held up, the flipper is a wall.
    if (arm.m_startAngle >= 0.9999f * arm.m_maximumAngle && arm.m_upStroke) {
        // Needs the up stroke as well as the angle: a flipper starting to fall from the top is
        // resolved as a moving body.
        Physics::resolveStaticContact(body, scene, c, h, restitutionSwitch);
        return;
    }

    // Drawn from the scene's generator, not the flipper's own, so each contact that gets here
    // advances the shared sequence. One factor for all six entries keeps the tensor tied to the
    // axis.
    const float k = 1.0f + arm.m_inverseMomentOfInertiaRandomness * Physics::drawUniform(scene.m_random.m_state);
    float inertia[6];
    for (int i = 0; i < 6; ++i)
        inertia[i] = k * arm.m_inverseInertiaTensor[i];
    const float i11 = inertia[0], i12 = inertia[1], i13 = inertia[2], i22 = inertia[3], i23 = inertia[4],
                i33 = inertia[5];

    Ball &ball = *c.ball;
    const Vector3_float rb = c.point - (arm.m_matrix.getTranslation() + arm.m_additionalPosition);
    const Vector3_float ra = c.point - ball.m_position;
    const float mi = ball.m_inverseMass;
    const float ib = ball.m_inverseMass * ball.m_spinFactor;

    // K = m^-1 E + i_b (|r_a|^2 E - r_a r_a^T) - [r_b]x I [r_b]x: the change of
    // the relative velocity at the point per unit impulse on the ball.
    const float x = rb.x, y = rb.y, z = rb.z;
    const float K[6] = {
        mi + y * y * i33 + z * z * i22 - 2.0f * y * z * i23 + ib * (ra.y * ra.y + ra.z * ra.z),
        -z * z * i12 + x * z * i23 + y * z * i13 - x * y * i33 - ib * ra.x * ra.y,
        y * z * i12 - x * z * i22 - y * y * i13 + x * y * i23 - ib * ra.x * ra.z,
        mi + z * z * i11 + x * x * i33 - 2.0f * x * z * i13 + ib * (ra.x * ra.x + ra.z * ra.z),
        -y * z * i11 + x * z * i12 + x * y * i13 - x * x * i23 - ib * ra.y * ra.z,
        mi + y * y * i11 + x * x * i22 - 2.0f * x * y * i12 + ib * (ra.x * ra.x + ra.y * ra.y),
    };

    const Physics::MaterialProperties &material = *c.material;
    const float e = material.restitution * restitutionSwitch * ball.m_restitutionFactor;
    const Vector3_float n = c.normal;
    const float vn = c.approachSpeed;

    // The impulse that makes the surfaces stick and reverses the normal speed by e.
    float p[3];
    // Solves for a relative velocity of -e * vn along n and zero across it: vn = 3 and e = 0.5
    // leave -1.5.
    Physics::mulSInv(p, K, -c.relativeVelocity - n * (e * vn));
    Vector3_float impulse(p[0], p[1], p[2]);

    // Outside the friction cone the contact slides: one correction along
    // the normal and the sliding direction.
    const float pn = impulse.dot(n);
    const Vector3_float pt = impulse - n * pn;
    // For an approaching ball vn is positive and the impulse runs against n, so pn is normally
    // negative and the minus makes the limit positive: pn = -2 with a static friction of 0.5
    // allows 1.
    if (pt.length() > -(material.staticFriction * pn)) {
        Vector3_float t = c.relativeVelocity - n * vn;
        const float t2 = t.lengthSquared();
        // Without sliding there is no direction to normalise; t stays near zero and d is
        // practically n.
        if (t2 > 1e-20f)
            t = t / std::sqrt(t2);
        const Vector3_float d = n + t * material.kineticFriction;
        const Vector3_float kd = mulSymmetric(K, d);
        // Dividing by n.dot(kd) makes the normal speed end at -e * vn again, whatever the friction
        // adds.
        impulse = d * (-(1.0f + e) * vn / n.dot(kd));
    }

    // The flipper's reaction, and the sub-step again from its start.
    float w = arm.m_angularSpeed - arm.m_axis.dot(mulSymmetric(inertia, rb.cross(impulse)));
    if (w > arm.m_maximumVelocity)
        w = arm.m_maximumVelocity;
    arm.m_angularSpeed = w;
    // Counted from the starting angle, so the advance process made with the old speed is replaced,
    // not added to.
    arm.m_angle = arm.m_startAngle + w * h;
    if (arm.m_angle < 0.0f) {
        // Driven below its rest: the flipper stops there and the ball meets it
        // as a wall.
        arm.m_angle = 0.0f;
        // Speed and vector are cleared together, before the static resolver runs; the impulse
        // above is dropped, as the ball has not received it yet.
        arm.m_angularSpeed = 0.0f;
        arm.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
        Physics::resolveStaticContact(body, scene, c, h, restitutionSwitch);
    } else if (arm.m_angle > arm.m_maximumAngle) {
        arm.m_angle = arm.m_maximumAngle;
        arm.m_angularSpeed = 0.0f;
        arm.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
        if (!arm.m_power)
            arm.m_upStroke = false;
        Physics::resolveStaticContact(body, scene, c, h, restitutionSwitch);
    } else {
        arm.m_angularVelocity = arm.m_axis * w;
        // Only this branch gives the ball the impulse, at the contact point, and then moves it
        // over h again.
        ball.m_velocity += impulse * mi;
        ball.m_angularVelocity += ra.cross(impulse) * ib;
        ball.update(h, scene.m_gravity * restitutionSwitch);
    }
    // Every branch above has changed the angle, so the matrix is rebuilt last.
    arm.setRotationFromAngle();
}

void Arm::saveElementState(Qv::OutputStream &stream) const
{
    using namespace Physics::Snapshot;
    writeFloat(stream, m_angularSpeed);
    writeFloat(stream, m_angle);
    writeU8(stream, m_power ? 1 : 0);
    writeU8(stream, m_reserved[0] ? 1 : 0);
    writeU8(stream, m_reserved[1] ? 1 : 0);
    writeU8(stream, m_upStroke ? 1 : 0);
    writeFloat(stream, m_accelerationFactor);
}

void Arm::loadElementState(Qv::InputStream &stream)
{
    // Reads in the order of saveElementState. The starting angle and the matrix are not derived
    // here; the next process sets both from the angle.
    m_angularSpeed = stream.fread_float();
    m_angle = stream.fread_float();
    m_power = stream.fread_u8() != 0;
    m_reserved[0] = stream.fread_u8() != 0;
    m_reserved[1] = stream.fread_u8() != 0;
    m_upStroke = stream.fread_u8() != 0;
    m_accelerationFactor = stream.fread_float();
}
