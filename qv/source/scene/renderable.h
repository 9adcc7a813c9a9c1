#pragma once
// Qv::Fp::Renderable: the drawable part of a scene node (a mesh, a sprite, an
// emitter), shared through an intrusive reference count. The node holds one
// reference and hands itself to its renderable when it joins or leaves a
// scene. The renderer's scene lists add the surfaces, bounds and drawing.
#include "base/sharedobject.h"

namespace Qv {
namespace Fp {

class Scene;
class Space;

class Renderable : public VSharedObject
{
public:
    virtual void addTo(Space &space, Scene &scene) = 0;
    virtual void removeFrom(Space &space, Scene &scene) = 0;
};

// One drawable surface of a renderable, as the model's tables list it.
class RenderableSurface;

} // namespace Fp
} // namespace Qv
