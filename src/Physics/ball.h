#pragma once
// Physics::Ball: one simulated ball, a solid sphere with position,
// orientation, velocity and spin, integrated in fixed sub-steps, damped by a
// speed-dependent law and limited to 4 m/s. It also carries the scene's
// per-ball working state (broad-phase candidates, ball contacts, sound
// requests, particle emitter slots, a rail and up to four constraints) and
// writes itself to its model, shadow and particle nodes after every frame.
#include "Physics/material.h"
#include "Physics/mesh.h"
#include "base/fixedarrays.h"
#include "base/matrix.h"

namespace Qv {
class InputStream;
class OutputStream;
class PureString;
namespace Fp {
class Transformable;
} // namespace Fp
} // namespace Qv

namespace Physics {

class Ball;
class BallSpline;
class RigidBodyBase;
class Scene;
struct BallContact;
struct SoundVoice;

// The ball speed limit, m/s, applied at every integration.
inline constexpr float ballSpeedLimit = 4.0f;
inline constexpr int maximumBallConstraints = 4;
inline constexpr int speedEmitterSlotCount = 32;
inline constexpr int materialEmitterSlotCount = 38;
// Material emitter slots: 0..31 static contacts by material, 32 + k contacts
// with a ball of material k, then the side impact and the landing.
inline constexpr int sideImpactEmitterSlot = 36;
inline constexpr int landingEmitterSlot = 37;

// A rule that corrects one ball's state during the sub-step (phases 4 and A)
// and updates its own visuals after the frame.
class BallConstraint
{
public:
    virtual ~BallConstraint();
    virtual void apply(Ball &ball) = 0;
    virtual void actualize(Ball &ball) = 0;
};

// The contact of a ball with another ball.
struct BallContact
{
    Ball *other = nullptr;
    // Unit, from this ball's centre towards the other's.
    Qv::Vector3_float normal{0.0f, 0.0f, 0.0f};
    // Squared distance from this ball's centre to the other ball's surface.
    float distanceSquared = 0.0f;
    // normal . (this ball's velocity - the other's); positive when closing.
    float approachSpeed = 0.0f;
};

// A particle system node and the speed above which it is driven.
struct EmitterSlot
{
    Qv::Fp::Transformable *node = nullptr;
    float threshold = 0.0f;
};

// The orientation q advanced by the angular velocity w (world frame) over dt.
Qv::Quaternion_float rotate(Qv::Quaternion_float q, Qv::Vector3_float w, float dt);

class Ball
{
public:
    // A ball's candidate record of one sphere sensor.
    struct SphereSensor
    {
        Qv::Point3_float centre;
        // (sensor radius + ball radius)^2
        float reachSquared;
        Qv::u32 *mask;
    };
    // A ball's candidate record of one mesh sensor, with what the test needs
    // of the sensor's placement and grid.
    struct MeshSensor
    {
        Qv::Point3_float centre;
        float reachSquared;
        Qv::u32 *mask;
        Qv::Matrix3x4c_float matrix;
        const Mesh::Triangle *triangles;
        float inverseCellSize;
        Qv::s32 cellCounts[3];
        Qv::Point3_float gridOrigin;
        const Qv::u16 *const *cells;
    };

    Ball();
    ~Ball();
    Ball(const Ball &) = delete;
    Ball &operator=(const Ball &) = delete;

    // One integration step from the previous position and orientation: the
    // velocity is first limited to 4 m/s; the acceleration (scaled by the
    // gravity factor) shapes the position only.
    void update(float dt, Qv::Vector3_float acceleration);
    void setSpline(BallSpline *spline) { m_spline = spline; }
    // The first speed-emitter slot whose node has this name; 0 when none has.
    int particleIndex(const Qv::PureString &name) const;
    // The ball's record in the physics snapshot; loading actualizes the ball.
    void saveState(Scene &scene, Qv::OutputStream &stream) const;
    void loadState(Scene &scene, Qv::InputStream &stream);
    // Writes the ball to its model, shadow and particle nodes.
    void actualize();
    void actualizeForParticleSystem();
    // Holds the ball on its rail.
    void applySpline_(Qv::Vector3_float additionalPosition, const MaterialProperties *materials);

    Qv::Point3_float m_position{0.0f, 0.0f, 0.0f};
    Qv::u32 m_maskBit = 0;
    Qv::Fp::Transformable *m_modelNode = nullptr;
    Qv::Fp::Transformable *m_shadowNode = nullptr;
    Qv::Fp::Transformable *m_particleNode = nullptr;
    Qv::Quaternion_float m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
    Qv::Vector3_float m_velocity{0.0f, 0.0f, 0.0f};
    Qv::Vector3_float m_angularVelocity{0.0f, 0.0f, 0.0f};
    Qv::FenceArray<RigidBodyBase *> m_nearCandidates;
    Qv::FenceArray<RigidBodyBase *> m_coarseCandidates;
    Qv::FenceArray<SphereSensor> m_sphereSensorCandidates;
    Qv::FenceArray<MeshSensor> m_meshSensorCandidates;
    float m_radius = 0.0f;
    // 1 / (0.4 r^2): the inverse moment of inertia per unit mass.
    float m_spinFactor = 0.0f;
    // 1 / kg.
    float m_inverseMass = 0.0f;
    // Speed lost per second: a + b v + c v^2.
    float m_linearDamping[3] = {0.0f, 0.0f, 0.0f};
    float m_angularDamping[3] = {0.0f, 0.0f, 0.0f};
    // Below both, the ball counts as still and its model keeps its pose.
    float m_restSpeedSquared = 0.0002f;
    float m_restSpinSquared = 0.6f;
    float m_gravityFactor = 1.0f;
    Qv::u8 m_active = 1;
    Qv::u8 m_captured = 0;
    BallSpline *m_spline = nullptr;
    Qv::Point3_float m_previousPosition{0.0f, 0.0f, 0.0f};
    Qv::Quaternion_float m_previousOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_strongestImpactSpeed = 0.0f;
    Qv::DynamicArray<BallContact> m_ballContacts;
    Sfx m_collisionSound = -1;
    float m_collisionVolume = 0.0f;
    Qv::Point3_float m_collisionPosition{0.0f, 0.0f, 0.0f};
    int m_material = 0;
    float m_restitutionFactor = 1.0f;
    SoundVoice *m_collisionVoices[3] = {nullptr, nullptr, nullptr};
    float m_collisionVoiceVolumes[3] = {0.0f, 0.0f, 0.0f};
    Sfx m_rollingSound = -1;
    float m_rollingNormalSpeed = 0.0f;
    float m_rollingVolume = 0.0f;
    float m_rollingPitch = 0.0f;
    int m_rollingHoldCount = 0;
    SoundVoice *m_rollingVoice = nullptr;
    Qv::u8 m_contactPending = 0;
    float m_shadowHeight = 0.0f;
    BallConstraint *m_constraints[maximumBallConstraints] = {nullptr, nullptr, nullptr, nullptr};
    int m_constraintCount = 0;
    EmitterSlot m_speedEmitters[speedEmitterSlotCount];
    EmitterSlot m_materialEmitters[materialEmitterSlotCount];
};

} // namespace Physics
