/*
 * Steps, resets and holds the particle emitter behind a scene node. Each operation first resolves
 * the node through emitterOf and does nothing, or answers 0, when that gives null. Emission is
 * open only during a driven step, except after restart, which leaves it open until the next step
 * or holdEmission.
 */
#include "Physics/Emitters/emitterdriver.h"

#include "render/effectelement.h"

namespace Physics {

Qv::Fp::ParticleEmitter *EmitterNodeDriver::emitterOf(const Qv::Fp::Transformable &node)
{
    // The kind test must come first, because static_cast does not check the node's real type.
    if (!node.isKindOf(Qv::Fp::EffectElement_ParticleEmitter::m_stypeInfo))
        return nullptr;
    return static_cast<const Qv::Fp::EffectElement_ParticleEmitter &>(node).getEmitter();
}

void EmitterNodeDriver::processEmitting(Qv::Fp::Transformable &node, float dt)
{
    if (Qv::Fp::ParticleEmitter *e = emitterOf(node)) {
        e->setEmissionStopped(false);
        e->process(dt, node.getWorldMatrix());
        // Set whatever the flag was before, so the first driven step also ends the emission
        // restart opened.
        e->setEmissionStopped(true);
    }
}

void EmitterNodeDriver::processEmittingAt(Qv::Fp::Transformable &node, float dt, const Qv::Matrix_float &transform)
{
    if (Qv::Fp::ParticleEmitter *e = emitterOf(node)) {
        e->setEmissionStopped(false);
        e->process(dt, transform);
        e->setEmissionStopped(true);
    }
}

int EmitterNodeDriver::getLiveParticleCount(const Qv::Fp::Transformable &node)
{
    const Qv::Fp::ParticleEmitter *e = emitterOf(node);
    return e ? e->getLiveCount() : 0;
}

void EmitterNodeDriver::reset(Qv::Fp::Transformable &node)
{
    if (Qv::Fp::ParticleEmitter *e = emitterOf(node))
        e->reset();
}

void EmitterNodeDriver::restart(Qv::Fp::Transformable &node)
{
    if (Qv::Fp::ParticleEmitter *e = emitterOf(node)) {
        e->reset();
        e->setEmissionStopped(false);
    }
}

void EmitterNodeDriver::holdEmission(Qv::Fp::Transformable &node)
{
    if (Qv::Fp::ParticleEmitter *e = emitterOf(node))
        e->setEmissionStopped(true);
}

} // namespace Physics
