/*
 * Looks up the ball's three nodes by name, then walks the model's node tree once and gives its
 * particle emitters to the ball's speed slots, each one held as it is bound.
 */
#include "Physics/ballbinding.h"

#include "base/syserror.h"
#include "scene/model.h"

namespace Physics {

EmitterHold::~EmitterHold() = default;

namespace {

Qv::Fp::Transformable *asTransformable(Qv::Fp::Space *space)
{
    // The cast is valid only after isTransformable() has answered, and a null space stays null, so
    // a failed lookup passes through.
    return space && space->isTransformable() ? static_cast<Qv::Fp::Transformable *>(space) : nullptr;
}

} // namespace

void bindBallModel(Ball &ball, const Qv::Fp::Model &model, EmitterHold &emitters)
{
    Qv::Fp::Transformable *node = asTransformable(&model.getSpaceByName(Qv::PureString("ball")));
    if (!node)
        Qv::fatalStop("the ball model's node \"ball\" is not transformable");
    ball.m_modelNode = node;
    ball.m_shadowNode = asTransformable(model.findSpaceByName(Qv::PureString("shadow")));
    ball.m_particleNode = asTransformable(model.findSpaceByName(Qv::PureString("center")));

    int slot = 0;
    for (Qv::Fp::Space *space = model.getRoot(); space && slot < speedEmitterSlotCount;
         space = space->preOrderNext()) {
        if (space->getTypeId() != Qv::Fp::kTypeEffectElement_ParticleEmitter)
            continue;
        Qv::Fp::Transformable *emitter = asTransformable(space);
        // A skipped node uses up no slot, so the filled slots run without gaps from 0.
        if (!emitter)
            continue;
        EmitterSlot &s = ball.m_speedEmitters[slot++];
        s.node = emitter;
        s.threshold = unboundEmitterThreshold;
        emitters.holdEmission(*emitter);
    }
}

} // namespace Physics
