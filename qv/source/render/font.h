#pragma once
// The engine's font globals. Text on this target is drawn by the GUI's own
// text objects; what the engine keeps here is a register of text
// renderables and a font manager, a catalogue of font resources and a cache
// of vertex indices, constructed at start-up and destroyed at exit, which
// nothing fills.
#include "base/dynamicarray.h"
#include "base/lists.h"
#include "render/texture.h"

namespace Qv {

class RenderableTextBase;

// The text renderables registered with the engine, each listed once.
class RenderableRegister {
public:
    RenderableRegister() = default;
    virtual ~RenderableRegister() = default;
    RenderableRegister(const RenderableRegister&) = delete;
    RenderableRegister& operator=(const RenderableRegister&) = delete;

    // Appends the text unless it is listed already.
    virtual void registerRenderable(RenderableTextBase& text);
    // Removes the first equal entry, keeping the order of the rest.
    virtual void unRegisterRenderable(RenderableTextBase& text);

    const DynamicArray<RenderableTextBase*>& getRenderables() const { return m_renderables; }

private:
    DynamicArray<RenderableTextBase*> m_renderables;
};

class FontManager : public RenderableRegister {
public:
    // One font: its glyph records and its kerning pairs.
    struct FontRecord {
        DynamicArray<u32> glyphs;
        DynamicArray<u32> kerning;
    };

    DynamicArray<FontRecord> m_fonts;
    PlaneTexture m_texture;
    DynamicArray<u32> m_pages;
    bool m_dirty = false;
};

extern FontManager fontManager;

class FontResource : public PublicListNode<FontResource> {
public:
    // The catalogue of loaded font resources; empty on this target.
    static PList<FontResource> m_resourceCatalog;
};

// One cached result of the vertex index cache: its four arrays.
struct VertexIndexCacheNode {
    DynamicArray<u32> vertices;
    DynamicArray<u32> indices;
    DynamicArray<u32> remap;
    DynamicArray<u32> counts;
};

extern DynamicArray<VertexIndexCacheNode> vertexIndexCache;

} // namespace Qv
