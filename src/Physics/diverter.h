#pragma once
// Diverter: the rigid body of a gate that hangs on its own x axis and swings
// when a ball pushes it, pulled back to upright by gravity on an offset centre
// of mass and slowed by friction. It swings at most a quarter turn to either
// side, and either side can be blocked so that balls pass one way only: a
// blocked side snaps the gate back upright and the ball meets it as a wall.
//
// The angle is the turn about the x axis away from the upright pose (the
// gravity frame), in (-pi, pi]; negative angles are side 0, positive side 1.
// A ball gets a frictionless impulse along the contact normal.
#include "Physics/rigidbody.h"

class Diverter : public Physics::ResponsiveRigidBody
{
public:
    // The farthest the gate stands from upright after a clamp: 0.001 rad
    // short of a quarter turn.
    static constexpr float clampAngle = 1.5697963f;

    Diverter();

    // Still, both sides open; keeps the placed matrix and the node's local
    // position as the rest pose. Called once, after the tuning is set.
    void initialize();
    // The turn about the x axis away from upright.
    float angle() const;
    // The speed about the x axis (a speed of exactly 0 counts as negative).
    float signedSpeed() const;

    void loadState(Physics::Scene &scene, Qv::InputStream &stream) override;
    void saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const override;
    // Builds the upright pose from the current axis: y against the part of
    // gravity across the axis (the current y axis when gravity lies along
    // the axis).
    void setGravity(Qv::Vector3_float gravity) override;
    // Every frame: the node goes back to its rest local position.
    void reset() override;
    // Table restart: the matrix of initialize.
    void restart() override;
    // The gate follows its node's translation; its rotation is its own.
    void updateVelocitiesAccordingToTransformable(float dt) override;
    void setMatrixAccordingToTransformable() override;
    void process(float h) override;

    // The diverter's contact function.
    static void resolveContact(Physics::RigidBodyBase &body, Physics::Scene &scene, Physics::Contact &contact, float h,
                               float restitutionSwitch);

    Qv::Vector3_float m_gravity{0.0f, 0.0f, 0.0f};
    // The rotation at the start of the current sub-step; contacts recompute
    // the sub-step from it.
    Qv::Quaternion_float m_stepRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Kilograms.
    float m_mass = 0.0f;
    // About the x axis.
    float m_inverseMomentOfInertia = 0.0f;
    // Offset of the centre of mass along the body's y axis, metres.
    float m_centreOfMass = 0.0f;
    // Constant, linear and quadratic friction of the angular speed.
    float m_friction[3] = {0.0f, 0.0f, 0.0f};
    Qv::Matrix3x4c_float m_gravityFrame = Qv::Matrix3x4c_float::identity;
    Qv::Matrix3x4c_float m_gravityFrameInverse = Qv::Matrix3x4c_float::identity;
    // The gate may not swing to negative (side 0) or positive (side 1) angles.
    bool m_side0Blocked = false;
    bool m_side1Blocked = false;
    Qv::Matrix3x4c_float m_initialMatrix = Qv::Matrix3x4c_float::identity;
    Qv::Vector3_float m_restLocalPosition{0.0f, 0.0f, 0.0f};

private:
    // The speed after one sub-step h of friction.
    float applyFriction(float w, float h) const;
    // Upright and still.
    void snapToGravityFrame();
    // Turns the matrix from the step rotation by the angular velocity over h,
    // keeping the axis x.
    void turnFromStepRotation(float h, const Qv::Vector3_float &x);
    // Past a quarter turn: held at the clamp angle, still. True when it was.
    bool clampSwing(float a1);
    // The gate crossed into a blocked side during the step.
    bool crossedBlockedSide(float a0, float a1) const;
};
