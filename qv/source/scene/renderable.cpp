/*
 * Gives renderables and their surfaces their shared default behaviour. Uploading or removing a
 * surface is passed on to whatever material() returns, if anything. Joining or leaving a scene
 * enters the node, not the renderable, in the scene's list, so one shared renderable can be drawn
 * at several nodes.
 */
#include "scene/renderable.h"

#include <cstdio>

#include "base/purestring.h"
#include "base/syserror.h"
#include "scene/modelmaterial.h"
#include "scene/scene.h"
#include "scene/space.h"

namespace Qv {

// Constant initialization means no start-up code here can overwrite a function installed earlier
// by another file's static initializer.
constinit UpdateSurfaceNodes *updateSurfaceNodesOn = nullptr;

RenderableSurfaceBase::~RenderableSurfaceBase() = default;

void RenderableSurfaceBase::upload(GraphicsContext &context, bool flag)
{
    if (updateSurfaceNodesOn)
        updateSurfaceNodesOn(context);
    if (Material *m = material())
        m->upload(context, flag);
}

void RenderableSurfaceBase::removeFrom(GraphicsContext &context)
{
    if (Material *m = material())
        m->removeFrom(context);
}

namespace Fp {

namespace {

[[noreturn]] void stopNoSurface(const PureString &name)
{
    char message[320];
    // The precision cuts the name at 256 characters, so it fits the buffer with the fixed text and
    // needs no terminator.
    std::snprintf(message, sizeof message, "renderable: no surface has the material \"%.*s\"",
                  name.chars() ? (name.length() < 256 ? int(name.length()) : 256) : 0,
                  name.chars() ? name.chars() : "");
    fatalStop(message);
}

} // namespace

const RenderableSurface &Renderable::getSurfaceByMaterialName(const PureString &name) const
{
    for (s32 i = 0; i < nSurfaces(); ++i) {
        const RenderableSurface *s = surface(i);
        const Material *m = s ? s->material() : nullptr;
        if (m && m->getName() == name)
            return *s;
    }
    stopNoSurface(name);
}

RenderableSurface &Renderable::getSurfaceByMaterialName(const PureString &name)
{
    // The cast to const selects the other overload; without it this call would recurse.
    return const_cast<RenderableSurface &>(static_cast<const Renderable &>(*this).getSurfaceByMaterialName(name));
}

void Renderable::addTo(Space &space, Scene &scene)
{
    scene.addRenderable(space);
}

void Renderable::removeFrom(Space &space, Scene &scene)
{
    scene.removeRenderable(space);
}

s32 Renderable::getModelMatrix(const Space &space, Matrix_float &model) const
{
    model = space.getWorldMatrix();
    // A scale of (-1, 1, 1) has determinant -1 and gives 4; mirroring two axes gives +1 and 0.
    return model.getDeterminant3x3() < 0.0f ? modelMatrixMirrors : 0;
}

} // namespace Fp
} // namespace Qv
