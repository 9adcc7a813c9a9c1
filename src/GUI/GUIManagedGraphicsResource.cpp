/*
 * Pairs the upload and removal hooks of a resource with its m_Uploaded mark, so the pass over the
 * list can be repeated and OnUpload runs just for resources not marked.
 */
#include "GUI/GUIManagedGraphicsResource.h"

bool cGUIManagedGraphicsResource::Upload(Qv::GraphicsContext& context)
{
    if (!m_Uploaded) {
        OnUpload(context);
        m_Uploaded = true;
    }
    return true;
}

bool cGUIManagedGraphicsResource::RemoveFrom(Qv::GraphicsContext& context)
{
    if (m_Uploaded) {
        OnRemoveFrom(context);
        // With the mark cleared, the next upload pass runs OnUpload again.
        m_Uploaded = false;
    }
    return false;
}

void cGUIManagedGraphicsResourceHandler::Add(cGUIManagedGraphicsResource* resource)
{
    // A second Add of the same resource changes nothing, so it keeps its place in the upload
    // order.
    if (resource && !Contains(resource))
        addLast(resource);
}

void cGUIManagedGraphicsResourceHandler::Remove(cGUIManagedGraphicsResource* resource)
{
    if (resource && Contains(resource))
        remove(resource);
}

bool cGUIManagedGraphicsResourceHandler::Contains(const cGUIManagedGraphicsResource* resource) const
{
    for (const cGUIManagedGraphicsResource* r = getFirst(); r; r = nextOf(r))
        if (r == resource)
            return true;
    return false;
}

void cGUIManagedGraphicsResourceHandler::Upload(Qv::GraphicsContext& context)
{
    for (cGUIManagedGraphicsResource* r = getFirst(); r; r = nextOf(r))
        r->Upload(context);
}
