#pragma once
// Arm: the rigid body of a flipper. It turns about one fixed axis (its node's
// world z axis at set-up) between the rest angle 0 and its maximum angle,
// pulled down by a constant angular acceleration and, while the coil is on,
// driven up by one that grows linearly with the angle and carries a random
// factor drawn once per stroke.
//
// Contacts with a ball are resolved in closed form: the flipper is a body
// with a rank-one inverse inertia tensor, and one impulse either makes the
// surfaces stick (with restitution along the normal) or slides within the
// friction limit; both then move again from the start of the sub-step.
//
// Invariants: 0 <= angle <= maximum angle after every step and contact; the
// body's angular velocity vector is the signed speed times the axis; the
// body's rotation is the turn by the angle about the axis after the rest
// rotation.
#include "Physics/rigidbody.h"

namespace Qv {
class InputStream;
class OutputStream;
} // namespace Qv

class Arm : public Physics::ResponsiveRigidBody
{
public:
    Arm();

    // Takes the geometry from the node: rest rotation (world), rest local
    // position, the axis (the node's world z axis); then the inverse inertia
    // tensor, and the flipper at rest with the coil off. Called once, after
    // the tuning is set.
    void initialize();
    // The tensor from the axis and the inverse moment of inertia.
    void setInertiaTensorInverse();
    // The coil: on above 0.5, which also starts an up stroke. Switching off
    // lets a stroke finish.
    void setPower(float power);
    // The rotation for the angle, written into the body's matrix.
    void setRotationFromAngle();

    void setGravity(Qv::Vector3_float gravity) override;
    // Every frame: the node goes back to its rest local position.
    void reset() override;
    // Table restart: at rest, coil off.
    void restart() override;
    // The flipper follows its node's translation; its rotation is its own.
    void updateVelocitiesAccordingToTransformable(float dt) override;
    void setMatrixAccordingToTransformable() override;
    void process(float h) override;

    // The flipper's contact function.
    static void resolveContact(Physics::RigidBodyBase &body, Physics::Scene &scene, Physics::Contact &contact, float h,
                               float restitutionSwitch);

    // The flipper's part of the physics snapshot (after the body record):
    // angular speed, angle, power, the two reserved flags, up stroke,
    // acceleration factor; 16 bytes, little-endian.
    void saveElementState(Qv::OutputStream &stream) const;
    void loadElementState(Qv::InputStream &stream);
    void loadState(Physics::Scene &scene, Qv::InputStream &stream) override;
    void saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const override;

    Qv::Vector3_float m_gravity{0.0f, 0.0f, 0.0f};
    Qv::Quaternion_float m_restRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Unit, world frame.
    Qv::Vector3_float m_axis{0.0f, 1.0f, 0.0f};
    // Tuning (the flipper element's properties).
    float m_maximumAngle = 0.0f;
    float m_upAcceleration = 0.0f;
    float m_upAccelerationRandomness = 0.0f;
    // Added to the coil's acceleration at the maximum angle, linearly in the angle.
    float m_upAccelerationDelta = 0.0f;
    float m_downAcceleration = 0.0f;
    float m_maximumVelocity = 0.0f;
    float m_inverseMomentOfInertia = 1.0f;
    float m_inverseMomentOfInertiaRandomness = 0.0f;
    // Signed speed about the axis; positive raises the flipper.
    float m_angularSpeed = 0.0f;
    // The flipper's own generator of the acceleration factor.
    Qv::u32 m_randomState = 0;
    // The angle at the start of the current sub-step; contacts recompute the
    // sub-step from it.
    float m_startAngle = 0.0f;
    float m_angle = 0.0f;
    // The random factor of the coil's acceleration for the current stroke.
    float m_accelerationFactor = 1.0f;
    bool m_power = false;
    // Kept in the snapshot and cleared by reset and restart; nothing else
    // reads or sets them.
    bool m_reserved[2] = {false, false};
    // Driven up; stays set after the coil is released until the flipper
    // reaches its maximum angle.
    bool m_upStroke = false;
    // World-frame inverse inertia tensor I11, I12, I13, I22, I23, I33
    // = inverse moment of inertia x axis (x) axis.
    float m_inverseInertiaTensor[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Qv::Vector3_float m_restLocalPosition{0.0f, 0.0f, 0.0f};
};
