#pragma once
// Qv::UploadRepository: a list of graphics resources to upload to (or remove
// from) every registered graphics context, a slice at a time.
//
// Each resource carries one done bit per context (bit j: uploaded on
// context j). upload walks the resources in list order and the contexts in
// their order, setting each missing bit and uploading the resource there;
// with a budget it reads the clock after every upload and returns 0 once the
// budget is spent (so at least one upload happens per call, even with a
// budget of 0), and returns 1 when nothing is left to do. removeFrom is the
// reverse walk over the set bits.
//
// A flow change fills one repository on the loader thread (while nobody
// uploads from it) and the main thread uploads it in slices; uploads and
// removals run on the main thread only.
#include "base/bigtime.h"
#include "base/dynamicarray.h"

namespace Qv {

class GraphicsContext;
class GraphicsResource;

class UploadRepository {
public:
    static constexpr s32 maxContexts = 8;
    // The budget that means no limit.
    static constexpr SmallTime noLimit = SmallTime(-1);

    UploadRepository() = default;
    UploadRepository(const UploadRepository&) = delete;
    UploadRepository& operator=(const UploadRepository&) = delete;

    // Appends the context; a ninth is the orderly stop.
    void addGraphicsContext(GraphicsContext& context);
    void removeAllGraphicsContexts();

    // Appends the resource with no done bits (no duplicate test). The
    // resource must outlive its entry.
    void add(GraphicsResource& resource);
    // 1 when every resource is uploaded on every context, 0 when the budget
    // ran out first (a negative budget: no limit). freeAfterUpload is passed
    // to every upload.
    s32 upload(SmallTime budget, bool freeAfterUpload);
    // 1 when no resource is left on any context, 0 when the budget ran out.
    s32 removeFrom(SmallTime budget);
    // Exchanges the whole contents (contexts, resources, done bits).
    void swap(UploadRepository& other);
    // Forgets every resource and its done bits (the storage stays).
    void removeAllResources();

    s32 getContextCount() const { return m_contextCount; }
    GraphicsContext* getContext(s32 i) const { return m_contexts[i]; }
    s32 getResourceCount() const { return m_resources.getCount(); }
    GraphicsResource* getResource(s32 i) const { return m_resources[i]; }
    u8 getDoneBits(s32 i) const { return m_done[i]; }

    GraphicsContext* m_contexts[maxContexts] = {};
    s32 m_contextCount = 0;
    DynamicArray<GraphicsResource*> m_resources;
    DynamicArray<u8> m_done;

private:
    template<class Step>
    s32 walk(SmallTime budget, bool uploading, Step step);
};

} // namespace Qv
