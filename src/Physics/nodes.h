#pragma once
// How the physics writes to scene nodes: dirty marking, world placement,
// visibility; and the particle systems that balls drive, reached through a
// driver so that the physics needs no particle code of its own.
#include "base/matrix.h"

namespace Qv {
namespace Fp {
class Transformable;
} // namespace Fp
} // namespace Qv

namespace Physics {

// Marks the node's transform changed (nothing when its transform bits are all
// set already), before its local matrix is written.
void markNodeDirty(Qv::Fp::Transformable &node);
// Sets the node's local matrix so that its world matrix becomes world.
void setNodeWorldMatrix(Qv::Fp::Transformable &node, const Qv::Matrix_float &world);
// Shows or hides the node; only a change is signalled.
void showNode(Qv::Fp::Transformable &node, bool visible);
// The node's world position (its world matrix recomputed when stale).
Qv::Point3_float getNodeWorldPosition(const Qv::Fp::Transformable &node);

// The operations on particle emitter nodes that balls and contacts use. The
// scene calls them through its driver; without one, nodes in emitter slots
// are ignored and hold no particles.
class ParticleDriver
{
public:
    virtual ~ParticleDriver();
    // Advances the node's emitter by dt at the node's world matrix, emitting
    // for this call even while its emission is held.
    virtual void processEmitting(Qv::Fp::Transformable &node, float dt) = 0;
    // The same at the given transform.
    virtual void processEmittingAt(Qv::Fp::Transformable &node, float dt, const Qv::Matrix_float &transform) = 0;
    virtual int getLiveParticleCount(const Qv::Fp::Transformable &node) = 0;
    // Removes every particle and restarts the emitter's clock.
    virtual void reset(Qv::Fp::Transformable &node) = 0;
    // Resets the emitter and releases its held emission.
    virtual void restart(Qv::Fp::Transformable &node) = 0;
};

} // namespace Physics
