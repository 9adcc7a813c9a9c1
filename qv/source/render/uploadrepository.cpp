/*
 * Hands graphics resources to graphics contexts, and takes them back, in slices limited by time.
 * Both directions share one loop, walk, which picks the pairs still to be handled from the done
 * bits and calls the step it is given. Entry i of the resource list belongs to entry i of the done
 * list, and bit j of a done byte to context slot j, so these lists must change together.
 */
#include "render/uploadrepository.h"

#include <utility>

#include "base/syserror.h"
#include "scene/graphicsresource.h"

namespace Qv {

void UploadRepository::addGraphicsContext(GraphicsContext& context)
{
    fatalUnless(m_contextCount < maxContexts, "upload repository: more than eight graphics contexts");
    m_contexts[m_contextCount++] = &context;
}

// The done bits are not touched; they refer to slots, not to particular contexts.
void UploadRepository::removeAllGraphicsContexts()
{
    for (GraphicsContext*& c : m_contexts)
        c = nullptr;
    m_contextCount = 0;
}

void UploadRepository::add(GraphicsResource& resource)
{
    m_resources.add(&resource);
    m_done.add(0);
}

template<class Step>
s32 UploadRepository::walk(SmallTime budget, bool uploading, Step step)
{
    BigTime start;
    start.setToUptime();
    // With three contexts this is binary 111; the full eight give 0xFF, which just fits the done
    // byte.
    const u32 all = (1u << m_contextCount) - 1u;
    for (s32 i = 0; i < m_resources.getCount(); ++i) {
        u8& done = m_done[i];
        // Uploading visits the missing bits, removing the set ones.
        const u32 todo = uploading ? (all & ~u32(done)) : (all & u32(done));
        if (!todo)
            continue;
        for (s32 j = 0; j < m_contextCount; ++j) {
            if (!(todo & (1u << j)))
                continue;
            // The bit changes before the step runs, so a walk cut short by the budget resumes at
            // the next pair. If the budget ends on the very last pair the result is still 0, and
            // the next call returns 1.
            done = uploading ? u8(done | (1u << j)) : u8(done & ~(1u << j));
            step(*m_resources[i], *m_contexts[j]);
            if (!budget.isUnlimited()) {
                BigTime now;
                now.setToUptime();
                // Reaching the budget ends the slice, so a budget of 0 gives
                // exactly one step per call.
                if ((now - start).getValue() >= budget.getValue())
                    return 0;
            }
        }
    }
    return 1;
}

s32 UploadRepository::upload(SmallTime budget, bool freeAfterUpload)
{
    if (m_resources.isEmpty())
        return 1;
    return walk(budget, true,
                [freeAfterUpload](GraphicsResource& r, GraphicsContext& c) { r.upload(c, freeAfterUpload); });
}

s32 UploadRepository::removeFrom(SmallTime budget)
{
    return walk(budget, false, [](GraphicsResource& r, GraphicsContext& c) { r.removeFrom(c); });
}

void UploadRepository::swap(UploadRepository& other)
{
    std::swap(m_contexts, other.m_contexts);
    std::swap(m_contextCount, other.m_contextCount);
    std::swap(m_resources, other.m_resources);
    std::swap(m_done, other.m_done);
}

// Only the lists are emptied: no resource is removed from a context here, so removeFrom has to run
// first where that is wanted.
void UploadRepository::removeAllResources()
{
    m_resources.removeAll();
    m_done.removeAll();
}

} // namespace Qv
