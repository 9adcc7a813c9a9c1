/*
 * Defines the font globals and the register's two list operations, which search by address so that
 * one text is never listed twice.
 */
#include "render/font.h"

namespace Qv {

FontManager fontManager;
PList<FontResource> FontResource::m_resourceCatalog;
DynamicArray<VertexIndexCacheNode> vertexIndexCache;

void RenderableRegister::registerRenderable(RenderableTextBase& text)
{
    for (RenderableTextBase* listed : m_renderables)
        if (listed == &text)
            return;
    m_renderables.add(&text);
}

void RenderableRegister::unRegisterRenderable(RenderableTextBase& text)
{
    // A text that is not listed leaves the register as it was.
    for (s32 i = 0; i < m_renderables.getCount(); ++i) {
        if (m_renderables[i] == &text) {
            m_renderables.removeAt(i);
            return;
        }
    }
}

} // namespace Qv
