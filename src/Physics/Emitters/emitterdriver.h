#pragma once
// The particle driver of the ball physics over the engine's particle
// emitter nodes (Qv::Fp::EffectElement_ParticleEmitter): balls and contacts
// drive the emitters of their slots through it, and the ball binding holds
// their emission through it. It lives apart from the physics library, which
// stays free of the renderer. A node that is not an emitter node is left
// alone: it holds no particles.
#include "Physics/ballbinding.h"
#include "Physics/nodes.h"

namespace Qv {
namespace Fp {
class ParticleEmitter;
} // namespace Fp
} // namespace Qv

namespace Physics {

class EmitterNodeDriver : public ParticleDriver, public EmitterHold
{
public:
    // Clears the emission-stopped flag for the one step and sets it again
    // afterwards.
    void processEmitting(Qv::Fp::Transformable &node, float dt) override;
    void processEmittingAt(Qv::Fp::Transformable &node, float dt, const Qv::Matrix_float &transform) override;
    int getLiveParticleCount(const Qv::Fp::Transformable &node) override;
    // The emitter's own reset (no pre-warm).
    void reset(Qv::Fp::Transformable &node) override;
    // The reset, then the emission-stopped flag cleared.
    void restart(Qv::Fp::Transformable &node) override;
    // Sets the emission-stopped flag.
    void holdEmission(Qv::Fp::Transformable &node) override;

    // The emitter of an emitter node, or null.
    static Qv::Fp::ParticleEmitter *emitterOf(const Qv::Fp::Transformable &node);
};

} // namespace Physics
