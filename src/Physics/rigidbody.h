#pragma once
// The bodies a ball can hit. A body places a collidable in the world with a
// rigid 3x4 matrix (plus the scene's nudge offset), knows its linear and
// angular velocity, resolves the contacts found on it through its contact
// function, and records the fast ones for the table logic.
//
// Four kinds differ in how the scene moves them: static bodies and effectors
// follow their scene nodes, responsive bodies move themselves in answer to
// contacts and gravity, processable bodies move themselves every sub-step.
#include <cfloat>

#include "Physics/material.h"
#include "Physics/mesh.h"
#include "base/dynamicarray.h"
#include "base/matrix.h"

namespace Qv {
class InputStream;
class OutputStream;
namespace Fp {
class Transformable;
} // namespace Fp
} // namespace Qv

namespace Physics {

class Ball;
class RigidBodyBase;
class Scene;
class SnapshotReader;

// The contact of one ball with one body.
struct Contact
{
    Ball *ball = nullptr;
    // Null when no body contact was found.
    RigidBodyBase *body = nullptr;
    // World position of the nearest point of the body's surface.
    Qv::Point3_float point{0.0f, 0.0f, 0.0f};
    // From the ball's centre towards the point; unnormalised during the
    // search, unit length afterwards.
    Qv::Vector3_float normal{0.0f, 0.0f, 0.0f};
    // The ball's surface velocity at the point minus the body's.
    Qv::Vector3_float relativeVelocity{0.0f, 0.0f, 0.0f};
    // normal . relative velocity; positive when the ball moves into the surface.
    float approachSpeed = 0.0f;
    float distanceSquared = 0.0f;
    // The triangle's material number, and the scene's record of it once the
    // contact is resolved.
    int materialIndex = 0;
    const MaterialProperties *material = nullptr;
};

// Resolves one contact of a ball with the body: (body, scene, contact, the
// sub-step h, the restitution switch: 1 while snapping, 0 while blunt).
using ContactFunction = void (*)(RigidBodyBase &body, Scene &scene, Contact &contact, float h, float restitutionSwitch);

// The default contact function: an impulse that stops sliding within the
// friction cone and reverses the normal speed by the restitution.
void resolveStaticContact(RigidBodyBase &body, Scene &scene, Contact &contact, float h, float restitutionSwitch);

class RigidBodyBase
{
public:
    // Change flags.
    static constexpr Qv::u8 matrixChanged = 0x1;
    static constexpr Qv::u8 translates = 0x2;
    static constexpr Qv::u8 rotates = 0x4;

    RigidBodyBase();
    virtual ~RigidBodyBase();
    RigidBodyBase(const RigidBodyBase &) = delete;
    RigidBodyBase &operator=(const RigidBodyBase &) = delete;

    // The body's record in the physics snapshot: the base writes the body
    // record (matrix, shape, velocities, registration speed, active flag,
    // contacts); element bodies append their own part after it.
    virtual void loadState(Scene &scene, Qv::InputStream &stream);
    virtual void saveState(const Scene &scene, Qv::OutputStream &stream) const;
    // Takes the body's record from the reader, checking its counts and
    // indices; false when the record is damaged or cut short. The base takes
    // the body record followed by a part of the size this body's saveState
    // appends to it, so that bodies whose part has a fixed size need no
    // check of their own.
    virtual bool checkState(const Scene &scene, SnapshotReader &reader) const;

    // Stores the shape and copies its reaches and (for a mesh) its grid.
    void setCollidable(Collidable &collidable);

    // Node following (static bodies and effectors; the element bodies use
    // the variants they need). Once per frame: velocities from the node's
    // motion since the body's matrix; every sub-step: the matrix advanced by
    // them; after the sub-steps: the matrix set to the node's.
    void updateVelocitiesAccordingToTransformable_(float dt);
    void updateVelocityAccordingToTransformable_(float dt);
    void updateMatrixAccordingToTransformable_(float h);
    void updatePositionAccordingToTransformable_(float h);
    void setPositionAccordingToTransformable_();
    void setMatrixAccordingToTransformable_();
    // Writes a changed matrix to the node (as its world matrix).
    void actualize();

    // The nearest approaching triangle of one cell list, with the ball's
    // centre L in the body's frame; replaces the contact when it is nearer.
    void getContact(Contact &contact, Qv::Point3_float local, const Qv::u16 *list);

    // The body's velocity at a world point.
    Qv::Vector3_float getVelocityAt(const Qv::Point3_float &p) const;
    // The body's node position without the nudge offset.
    Qv::Point3_float getTargetTranslation() const;

    ContactFunction m_contactFunction = resolveStaticContact;
    // x, y, z axes and translation; a world point is
    // x axis x + y axis y + z axis z + translation + additional position.
    Qv::Matrix3x4c_float m_matrix = Qv::Matrix3x4c_float::identity;
    float m_nearReachSquared = 0.0f;
    float m_contactReachSquared = 0.0f;
    Qv::u8 m_changeFlags = 0xFF;
    Qv::u8 m_active = 1;
    Qv::u8 m_followsTransformable = 1;
    Collidable *m_collidable = nullptr;
    // The mesh's grid, copied so that the contact search reads the body only.
    const Mesh::Triangle *m_triangles = nullptr;
    float m_inverseCellSize = 0.0f;
    Qv::s32 m_cellCounts[3] = {0, 0, 0};
    Qv::Point3_float m_gridOrigin{0.0f, 0.0f, 0.0f};
    const Qv::u16 *const *m_cells = nullptr;
    Qv::Fp::Transformable *m_transformable = nullptr;
    Qv::Vector3_float m_additionalPosition{0.0f, 0.0f, 0.0f};
    Qv::Vector3_float m_linearVelocity{0.0f, 0.0f, 0.0f};
    Qv::Vector3_float m_additionalVelocity{0.0f, 0.0f, 0.0f};
    Qv::Vector3_float m_angularVelocity{0.0f, 0.0f, 0.0f};
    // Contacts approaching faster than this are recorded.
    float m_registrationSpeed = FLT_MAX;
    // This frame's recorded contacts.
    Qv::DynamicArray<Contact> m_contacts;
};

// A body that follows its node (the table's colliders).
class RigidBody : public RigidBodyBase
{
};

// A body that moves itself in answer to contacts and gravity (flippers,
// spinners, diverters, moving targets).
class ResponsiveRigidBody : public RigidBodyBase
{
public:
    virtual void setGravity(Qv::Vector3_float gravity);
    virtual void reset() = 0;
    virtual void restart() = 0;
    virtual void updateVelocitiesAccordingToTransformable(float dt) = 0;
    virtual void setMatrixAccordingToTransformable() = 0;
    virtual void process(float h) = 0;
};

// A body that moves itself every sub-step (animated springs).
class ProcessableRigidBody : public RigidBodyBase
{
public:
    virtual void postInitialize() = 0;
    virtual void reset() = 0;
    virtual void process(float h) = 0;
    virtual void actualize() = 0;
};

// A node-following body whose contacts act on the ball (bumpers, sling shots).
class Effector : public RigidBodyBase
{
public:
    virtual void reset() = 0;
};

} // namespace Physics
