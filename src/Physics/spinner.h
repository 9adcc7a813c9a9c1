#pragma once
// Spinner: the rigid body of a spinner, a flap that turns freely about its
// own x axis when a ball passes through it. Each sub-step it is turned by
// gravity acting on an offset centre of mass and by up to eight angular
// springs, and slowed by a friction with a constant, a linear and a quadratic
// term; up to eight angular limits bounce it back. A ball gives it a
// frictionless impulse along the contact normal. It counts whole turns in
// either direction; locked, it is a static body.
//
// Angles are about the body's x axis relative to its pose at initialize, in
// (-pi, pi]. The x axis is the spin axis and does not change.
#include "Physics/rigidbody.h"

namespace Qv {
class InputStream;
class OutputStream;
} // namespace Qv

class Spinner : public Physics::ResponsiveRigidBody
{
public:
    static constexpr int springCount = 8;
    static constexpr int limitCount = 8;
    // Flag bits: spring i (bit i), lower stop of limit i (bit 8 + 2i), upper
    // stop of limit i (bit 9 + 2i), locked (bit 24).
    static constexpr Qv::u32 springFlags = 0x000000FFu;
    static constexpr Qv::u32 limitFlags = 0x00FFFF00u;
    static constexpr Qv::u32 lockedFlag = 1u << 24;
    static constexpr Qv::u32 springFlag(int i) { return 1u << i; }
    static constexpr Qv::u32 lowerStopFlag(int i) { return 1u << (8 + 2 * i); }
    static constexpr Qv::u32 upperStopFlag(int i) { return 1u << (9 + 2 * i); }

    struct Spring
    {
        float angle = 0.0f;
        float strength = 0.0f;
    };
    struct Limit
    {
        float angle = 0.0f;
        float bounce = 0.0f;
    };

    Spinner();

    // Takes the rest pose (the body's matrix as placed) and the node's rest
    // local position; the spinner is still and has made no turn.
    void initialize();
    // The rotation as a fraction of a turn, in [0, 1).
    float rotation() const;
    // The angle about the x axis since the rest pose, in (-pi, pi].
    float angle() const;
    // The signed speed about the x axis (a speed of exactly 0 counts as negative).
    float signedSpeed() const;

    void setGravity(Qv::Vector3_float gravity) override;
    // Every frame: the node goes back to its rest local position.
    void reset() override;
    // Table restart: the rest pose, no turns, springs, limits and lock off.
    void restart() override;
    // The spinner follows its node's translation; its rotation is its own.
    void updateVelocitiesAccordingToTransformable(float dt) override;
    void setMatrixAccordingToTransformable() override;
    void process(float h) override;

    // The speed after one sub-step h of springs (pulled from the angle a) and
    // friction.
    float updateVelocity(float w, float h, float a) const;
    // Bounces the spinner off every enabled stop it crossed since the angle a0.
    void applyLimits(float a0);

    // The spinner's contact function.
    static void resolveContact(Physics::RigidBodyBase &body, Physics::Scene &scene, Physics::Contact &contact, float h,
                               float restitutionSwitch);

    // The spinner's part of the physics snapshot (after the body record):
    // previous gravity along z, turn count, flags; 12 bytes, little-endian.
    void saveElementState(Qv::OutputStream &stream) const;
    void loadElementState(Qv::InputStream &stream);
    void loadState(Physics::Scene &scene, Qv::InputStream &stream) override;
    void saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const override;

    Qv::Vector3_float m_gravity{0.0f, 0.0f, 0.0f};
    // The body's rotation at the start of the current sub-step; contacts
    // recompute the sub-step from it.
    Qv::Quaternion_float m_stepRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Kilograms.
    float m_mass = 0.0f;
    float m_inverseMomentOfInertia = 0.0f;
    // Distance of the centre of mass from the axis along the body's y axis, metres.
    float m_centreOfMass = 0.0f;
    // Constant, linear and quadratic friction of the angular speed.
    float m_friction[3] = {0.0f, 0.0f, 0.0f};
    Qv::Matrix3x4c_float m_restInverse = Qv::Matrix3x4c_float::identity;
    // gravity . z axis at the last step: its sign changes count the turns.
    float m_previousGravityAlongZ = 0.0f;
    Qv::s32 m_turnCount = 0;
    Qv::Matrix3x4c_float m_initialMatrix = Qv::Matrix3x4c_float::identity;
    Spring m_springs[springCount];
    Limit m_limits[limitCount];
    Qv::u32 m_flags = 0;
    Qv::Vector3_float m_restLocalPosition{0.0f, 0.0f, 0.0f};

private:
    // Turns the matrix from the step rotation by the angular velocity over h,
    // keeping the spin axis.
    void turnFromStepRotation(float h);
};
