#pragma once
// Qv::GraphicsResource: the base of everything that keeps data on the GPU
// side of a graphics context (materials, textures, meshes, surfaces). The
// renderer uploads a resource to a context on the main thread and removes it
// again; a resource may then drop what it kept in main memory for the upload.
#include "base/qvtypes.h"

namespace Qv {

class GraphicsContext;

class GraphicsResource
{
public:
    GraphicsResource() = default;
    GraphicsResource(const GraphicsResource &) = default;
    GraphicsResource &operator=(const GraphicsResource &) = default;
    virtual ~GraphicsResource();

    // Creates the resource's objects in the context; the flag is the
    // uploader's and its meaning is the kind's.
    virtual void upload(GraphicsContext &context, bool flag) = 0;
    // Gives back what upload created in the context.
    virtual void removeFrom(GraphicsContext &context) = 0;
    // Frees main-memory data that only the upload needed; nothing here.
    virtual void freeFromMainMemory();

    // A word of state for the kinds that want one; starts at 0.
    u32 m_graphicsResourceState = 0;
};

// A resource that must be brought up to date on a context once per frame
// before it is drawn (the skeletons of skinned meshes): scenes keep a list
// of them and call updateOn before they render.
class UpdateableGraphicsResource : public GraphicsResource
{
public:
    virtual void updateOn(GraphicsContext &context) = 0;
};

} // namespace Qv
