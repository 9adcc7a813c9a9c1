#pragma once
// The two kicking effectors: bodies that follow their scene nodes and do not
// move in answer to the ball, but kick it. Each resolves a contact as a static
// body first and then, when the ball arrived fast enough, adds a kick to the
// ball's velocity and raises a hit flag that its table element reads after
// the frame. The kick changes only the velocity: it shows from the next
// sub-step on.
//
// The random spread of both is q = randomness x (2u - 1), u drawn from the
// scene's generator.
#include "Physics/rigidbody.h"

namespace Qv {
class InputStream;
class OutputStream;
} // namespace Qv

// A pop bumper: kicks the ball horizontally away from its centre.
class Bumper : public Physics::Effector
{
public:
    Bumper();

    // Still, and not hit.
    void initialize();
    // Every frame: not hit.
    void reset() override;

    // The bumper's contact function.
    static void resolveContact(Physics::RigidBodyBase &body, Physics::Scene &scene, Physics::Contact &contact, float h,
                               float restitutionSwitch);

    // The bumper's part of the physics snapshot (after the body record): the
    // hit flag, one byte.
    void saveElementState(Qv::OutputStream &stream) const;
    void loadElementState(Qv::InputStream &stream);
    void loadState(Physics::Scene &scene, Qv::InputStream &stream) override;
    void saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const override;

    // Smallest approach speed (m/s) that kicks.
    float m_kickSpeed = 0.0f;
    // Speed added to the ball, m/s.
    float m_strength = 0.0f;
    // Largest sideways spread, as a fraction of the strength.
    float m_randomness = 0.0f;
    // A kick happened since the last reset.
    bool m_hit = false;
};

// One side of a sling shot: kicks the ball along the sling's z axis, with a
// spread along its x axis, the harder the farther along the x axis it hit.
class HalfSlingShot : public Physics::Effector
{
public:
    HalfSlingShot();

    // Still, and not hit.
    void initialize();
    // Every frame: not hit.
    void reset() override;

    // The sling's contact function.
    static void resolveContact(Physics::RigidBodyBase &body, Physics::Scene &scene, Physics::Contact &contact, float h,
                               float restitutionSwitch);

    // The hit flag, one byte, after the body record.
    void saveElementState(Qv::OutputStream &stream) const;
    void loadElementState(Qv::InputStream &stream);
    void loadState(Physics::Scene &scene, Qv::InputStream &stream) override;
    void saveState(const Physics::Scene &scene, Qv::OutputStream &stream) const override;

    // Smallest approach speed x lever that kicks.
    float m_kickThreshold = 0.0f;
    // Speed added at lever 0, m/s.
    float m_baseStrength = 0.0f;
    // Speed added per metre of lever.
    float m_strength = 0.0f;
    // Largest spread along the sling's x axis, as a fraction of the kick.
    float m_randomness = 0.0f;
    bool m_hit = false;
};
