#pragma once
// VariTarget: the rigid body of a moving target that slides along a straight
// line (its x axis at initialize) when a ball hits it and is pulled back to
// its rest position by a spring, optionally held in for a while after each
// hit. It never follows its node and never turns.
//
// Invariants: 0 <= displacement <= maximum distance after every sub-step;
// the translation is rest position + direction x displacement (after a
// contact: the displacement of the step's start advanced by the new speed).
#include "Physics/rigidbody.h"

class VariTarget : public Physics::ResponsiveRigidBody
{
public:
    VariTarget();

    // Still, not pushed in, not held; the rest position and direction from the
    // matrix. Called once, after the tuning is set.
    void initialize();

    void loadState(Physics::Scene &scene, Qv::InputStream &stream) override;
    void saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const override;
    // The target keeps its own motion: these do nothing.
    void reset() override;
    void restart() override;
    void updateVelocitiesAccordingToTransformable(float dt) override;
    void setMatrixAccordingToTransformable() override;
    void process(float h) override;

    // The target's contact function.
    static void resolveContact(Physics::RigidBodyBase &body, Physics::Scene &scene, Physics::Contact &contact, float h,
                               float restitutionSwitch);

    Qv::Point3_float m_restPosition{0.0f, 0.0f, 0.0f};
    // Unit; the target is pushed in along it.
    Qv::Vector3_float m_direction{1.0f, 0.0f, 0.0f};
    // Acceleration back per metre of displacement.
    float m_strength = 0.0f;
    // Constant, linear and quadratic friction while the target moves in.
    float m_friction[3] = {0.0f, 0.0f, 0.0f};
    float m_maximumSpeed = 1e10f;
    float m_inverseMass = 0.0f;
    float m_maximumDistance = 1e20f;
    // Seconds the target cannot move back out after a hit.
    float m_lockTime = 0.0f;
    float m_displacement = 0.0f;
    // The displacement at the start of the current sub-step.
    float m_previousDisplacement = 0.0f;
    // Along the direction; positive moves in.
    float m_speed = 0.0f;
    // Counts down by the sub-step; the target is held while it is >= 0.
    float m_lockTimer = -1.0f;
};
