#pragma once
// The binding of a ball to the model that shows it: the ball's model, shadow
// and particle nodes, and its speed-emitter slots filled with the particle
// emitters of the model in depth-first order. The table's ball calls it when
// the table adds the ball, after the ball is registered with the scene and
// before its model joins the render scene.
#include "Physics/ball.h"

namespace Qv {
namespace Fp {
class Model;
} // namespace Fp
} // namespace Qv

namespace Physics {

// The emitter nodes of a ball's model, as the binding needs them.
class EmitterHold
{
public:
    virtual ~EmitterHold();
    // Holds the node's emission, so that its emitter emits only while the
    // ball drives it.
    virtual void holdEmission(Qv::Fp::Transformable &emitterNode) = 0;
};

// The slots' speed threshold as bound: so high that a slot never fires
// until the ball's owner lowers it.
inline constexpr float unboundEmitterThreshold = 1e15f;

// Model node = the node "ball" (which must exist: its absence is the fatal
// stop), shadow node = "shadow" and particle node = "center", or null when
// the model has none. Every particle emitter node of the model takes the next
// speed-emitter slot, up to the last slot; slots after the last filled one
// keep what they held.
void bindBallModel(Ball &ball, const Qv::Fp::Model &model, EmitterHold &emitters);

} // namespace Physics
