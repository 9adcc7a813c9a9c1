#pragma once
// Physics::Scene: the world of one table's ball simulator. It refers to the
// table's balls, bodies, sensors, magnets and rails (it owns none of them),
// holds the material tables, and advances the simulation in fixed phases.
//
// One frame of time dt, with the maximum sub-step S (0.0012 s unless the
// table says otherwise), runs: the velocities of node-following bodies,
// reset, the coarse pass, then n = ceil(dt / S) sub-steps of h = dt / n, each
// running the phases 0 to 9 and A in order, then the bodies are set to their
// nodes and everything is written to its nodes (stepFrame does these steps).
//
// A scene is used by one thread at a time and takes no locks. After the first
// reset of a stable scene no frame allocates memory.
#include "Physics/ball.h"
#include "Physics/material.h"
#include "Physics/rigidbody.h"
#include "base/random.h"

namespace Physics {

class BallSpline;
class ParticleDriver;
class PointMagnet;
class Sensor;
class SnapshotReader;
class SoundManager;
class WireSensor;

// The largest sub-step of the table's physics unless its settings give another.
inline constexpr float defaultMaximumSubStep = 0.0012f;
// A scene names its balls by 32 mask bits.
inline constexpr int maximumBalls = 32;

class Scene
{
public:
    // Change flags.
    static constexpr Qv::u32 ballsChanged = 0x1;
    static constexpr Qv::u32 bodiesChanged = 0x2;
    static constexpr Qv::u32 sensorsChanged = 0x4;

    // A sensor's place for this frame: world centre and radius.
    struct SensorRecord
    {
        Qv::Point3_float centre;
        float radius;
    };

    // Work counters for measurements; nothing in the simulation reads them.
    struct Statistics
    {
        Qv::u64 ballSubSteps = 0;
        Qv::u64 triangleTests = 0;
        Qv::u64 resolvedContacts = 0;
    };

    Scene();
    ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    // --- registration (no removal: an object leaves by its active flag)

    // Gives the ball its mask bit. A scene holds at most 32 balls: a further
    // ball is refused (false) and nothing changes.
    bool add(Ball &ball);
    // Bodies whose shape holds any material 0 or 1 are not registered.
    void add(RigidBody &body);
    void add(ProcessableRigidBody &body);
    void add(ResponsiveRigidBody &body);
    void add(Effector &effector);
    void add(Sensor &sensor);
    void add(WireSensor &sensor);
    void add(PointMagnet &magnet);
    void add(BallSpline &rail);

    // The collision sounds of the ball-material pair (a, b), materials 0 to
    // 3: the sound is appended to (a, b) and, when a differs from b, to
    // (b, a). A list holds 16 sounds: a sound that does not fit in every
    // list it goes to is refused (false) and nothing changes.
    bool addBallSfx(int a, int b, Sfx sound);
    // The first equal sound leaves (a, b) and, when a differs from b, (b, a);
    // a list without it stays as it is.
    void removeBallSfx(int a, int b, Sfx sound);
    // The entry of the pair: indexed by the resolved ball's material plus 4
    // times the other's.
    BallPairProperties &ballPair(int a, int b) { return m_ballPairs[a + ballMaterialCount * b]; }

    // A changed gravity is passed on to every responsive body.
    void setGravity(Qv::Vector3_float gravity);
    // The table's nudge offset and its velocity, copied into the bodies
    // (the offset also into the wire sensors).
    void setAdditionalPosition(Qv::Vector3_float position);
    void setAdditionalVelocity(Qv::Vector3_float velocity);
    // Once, after everything is registered.
    void postInitialize();

    // --- the frame

    // The number of sub-steps of a frame: ceil(dt / maximum sub-step), 0 for
    // a frame that is not positive.
    static Qv::s32 getSubStepCount(float dt, float maximumSubStep);
    // Runs the simulation of one frame (after the owner has set gravity and
    // the nudge): velocities from the nodes, reset, coarse pass, the
    // sub-steps, the bodies set to their nodes, actualize. The number of
    // sub-steps run.
    Qv::s32 stepFrame(float dt, float maximumSubStep = defaultMaximumSubStep);
    // A restart of the table: no nudge, a full reset, bodies at their nodes.
    void restart();

    void updateRigidBodyVelocitiesAccordingToTransformables(float dt);
    void updateRigidBodiesAccordingToTransformables();
    void reset(bool full);
    void makeClean();
    void coarseProcess(float dt);
    void process0(float h);
    void process1(float h);
    void process2(float h);
    void process3(float h);
    void process4(float h);
    void process5(float h);
    void process6(float h);
    void process7(float h);
    void process8(float h);
    void process9(float h);
    void processA(float h);
    void actualize();
    // Clears the frame's sound requests of every active ball.
    void preSfx();
    // Once per frame after the simulation: turns every ball's requests into
    // voices of the sound manager (nothing is played without one).
    void postSfx();

    // --- snapshot

    // Writes the dynamic state of everything registered, little-endian.
    void saveState(Qv::OutputStream &stream);
    // Reads a record written by a scene with the same registrations. The
    // whole record is checked first (its length, counts and indices); a
    // record that fails is refused (false) and the scene is left as it was.
    bool loadState(Qv::InputStream &stream);
    // Reads a record as loadState does and checks it, applying nothing; the
    // stream is left after the record (or where it failed).
    bool checkState(Qv::InputStream &stream);

    // --- contacts

    // The deepest contact of ball i: with a later ball (bc) or with a body (c).
    void getDeepestContact(int i, BallContact &bc, Contact &c);
    // One resolution pass over the pending balls; true when anything was resolved.
    bool doIteration(float h, float restitutionSwitch);
    // One pass that only pushes balls out of surfaces and apart; true when a
    // ball moved.
    bool doSeparationIteration();

    // --- state

    MaterialProperties m_materials[materialCount];
    // Indexed by (material of the ball being resolved) + 4 x (the other's).
    BallPairProperties m_ballPairs[ballMaterialCount * ballMaterialCount];
    Qv::Vector3_float m_gravity{0.0f, 0.0f, 0.0f};
    Qv::Vector3_float m_additionalPosition{0.0f, 0.0f, 0.0f};
    Qv::Vector3_float m_additionalVelocity{0.0f, 0.0f, 0.0f};

    Qv::DynamicArray<Ball *> m_balls;
    Qv::DynamicArray<RigidBody *> m_staticBodies;
    Qv::DynamicArray<ProcessableRigidBody *> m_processableBodies;
    Qv::DynamicArray<ResponsiveRigidBody *> m_responsiveBodies;
    Qv::DynamicArray<Effector *> m_effectors;
    Qv::DynamicArray<Sensor *> m_sphereSensors;
    Qv::DynamicArray<Sensor *> m_meshSensors;
    Qv::DynamicArray<WireSensor *> m_wireSensors;
    Qv::DynamicArray<PointMagnet *> m_pointMagnets;
    Qv::DynamicArray<BallSpline *> m_rails;

    // Rebuilt by makeClean.
    Qv::DynamicArray<RigidBodyBase *> m_allBodies;
    Qv::DynamicArray<SensorRecord> m_sphereSensorRecords;
    Qv::DynamicArray<SensorRecord> m_meshSensorRecords;
    // Refilled by every reset.
    Qv::DynamicArray<Ball *> m_freeBalls;
    Qv::DynamicArray<Ball *> m_activeBalls;

    Qv::u32 m_changeFlags = 0;
    // Snapping (phase 6), blunt (phase 8) and separation (phase 9) iterations.
    Qv::s32 m_snappingIterations = 3;
    Qv::s32 m_bluntIterations = 3;
    Qv::s32 m_separationIterations = 3;
    // Picks among a material's sounds; the element bodies draw from it too.
    Qv::FastRandom m_random{0};

    // Drives the particle systems of the balls' emitter slots; may be null.
    ParticleDriver *m_particleDriver = nullptr;
    // Plays the balls' collision and rolling sounds; may be null.
    SoundManager *m_soundManager = nullptr;
    Statistics m_statistics;

private:
    // The coarse pass's note of one free ball: its offset from the nudge
    // origin and its radius.
    struct CoarseBall
    {
        Qv::Vector3_float offset;
        float radius;
    };

    void addBody(RigidBodyBase &body);
    // Takes the whole record from the reader and checks it.
    bool checkRecord(SnapshotReader &reader);
    void giveBallsCandidateArrays();
    void stepBall(Ball &ball, float h);
    void resolveBallContact(Ball &ball, BallContact &bc, float h, float restitutionSwitch);
    void testSensors(Ball &ball);

    CoarseBall m_coarseBalls[maximumBalls];
};

} // namespace Physics
