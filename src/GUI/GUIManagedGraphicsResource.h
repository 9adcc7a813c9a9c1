#pragma once
// GUI resources that live on the GPU (model instances, text objects, GUI
// textures) and the registry the graphics library keeps of them, so that
// one pass uploads whatever is not on the GPU (again).
#include "base/lists.h"

namespace Qv {
class GraphicsContext;
namespace Fp {
class Scene;
}
} // namespace Qv

class cGUIManagedGraphicsResource : public Qv::PublicListNode<cGUIManagedGraphicsResource> {
public:
    virtual ~cGUIManagedGraphicsResource() = default;
    // When not yet uploaded: OnUpload, then marked uploaded. True either way.
    virtual bool Upload(Qv::GraphicsContext& context);
    // When uploaded: OnRemoveFrom, then the mark is cleared. Always false.
    virtual bool RemoveFrom(Qv::GraphicsContext& context);
    virtual bool IsUploaded() const { return m_Uploaded; }
    virtual void AddRenderableTo(Qv::Fp::Scene* scene) = 0;
    virtual void RemoveRenderableFrom(Qv::Fp::Scene*) {}
    virtual void Release() = 0;
    virtual void OnUpload(Qv::GraphicsContext& context) = 0;
    virtual void OnRemoveFrom(Qv::GraphicsContext& context) = 0;

    bool m_Uploaded = false;
};

class cGUIManagedGraphicsResourceHandler : public Qv::List<cGUIManagedGraphicsResource> {
public:
    void Add(cGUIManagedGraphicsResource* resource);
    // Unlinks the resource from anywhere in the list; one that is not in it
    // is left alone.
    void Remove(cGUIManagedGraphicsResource* resource);
    bool Contains(const cGUIManagedGraphicsResource* resource) const;
    // Upload on every resource, first to last.
    void Upload(Qv::GraphicsContext& context);
};
