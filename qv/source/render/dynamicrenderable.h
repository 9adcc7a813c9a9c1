#pragma once
// Qv::SimpleDynamicRenderable: a scene node whose geometry its owner rewrites
// every frame (the GUI's text objects build one each).
//
// It is at once a transformable node, its own renderable and its only
// surface. The owner declares a vertex layout (up to sixteen elements in up
// to two streams), the vertex and index capacities and the index type; the
// renderable keeps three sets of OpenGL buffers per graphics context and the
// owner moves to the next set for every frame's writing, so that the GPU may
// still read the sets of the frames before. Each frame the owner advances
// the set, maps the vertex and index buffers, writes them, unmaps them and
// sets up to two draw ranges.
//
// The buffer names of a set live in the context's node of the set's slot in
// Qv::simpleMeshSurfaceRepository: word 0 the upload count on the context,
// words 1 and 2 the vertex buffers of streams 0 and 1, words 3 and 4 their
// sizes in bytes, word 9 the index buffer, word 10 its size.
//
// As a renderable it is always drawn (never culled, never mirrored) and has
// no bounds and no ray test.
//
// Declarations beyond the fixed arrays are refused: nothing is written past
// them. A map that fails returns null, and the frame it was meant for draws
// nothing. Main thread only.
#include "base/qvtypes.h"
#include "base/sharedobject.h"
#include "scene/renderable.h"
#include "scene/space.h"

namespace Qv {

class Graphics;
class GraphicsContext;
class Material;
class PassParameters;

class SimpleDynamicRenderable : public Fp::Transformable, public Fp::Renderable, public Fp::RenderableSurface {
public:
    static constexpr s32 maxElements = 16;
    static constexpr s32 maxStreams = 2;
    static constexpr s32 maxDrawRanges = 2;
    static constexpr s32 setCount = 3;

    // The vertex element types drawn, and the usages.
    static constexpr u32 typeUByte4N = 0x688033;
    static constexpr u32 typeFloat2 = 0xB08049;
    static constexpr u32 typeFloat3 = 0xA8804A;
    static constexpr u8 usagePosition = 1;
    static constexpr u8 usageTexCoord = 6;
    static constexpr u8 usageColor = 10;

    enum IndexType : s32 {
        IndexNone = 0,
        Index16 = 1,
        Index32 = 2,
    };
    // 0 points, 1 lines, 2 line strip, 3 triangles, 4 triangle fan, 5 triangle strip.
    enum Primitive : s32 {
        PrimitivePoints = 0,
        PrimitiveLines = 1,
        PrimitiveLineStrip = 2,
        PrimitiveTriangles = 3,
        PrimitiveTriangleFan = 4,
        PrimitiveTriangleStrip = 5,
    };

    struct VertexElement {
        u32 type;
        s32 offset;
        u8 stream;
        u8 one;
        u8 usage;
        u8 usageIndex;
    };
    struct DrawRange {
        s32 primitive;
        s32 first;
        s32 count;
    };

    // Takes three buffer-set slots; the node's renderable is this object.
    SimpleDynamicRenderable();
    // Gives the slots back. The OpenGL buffers must have gone already
    // (removeFrom on every context the renderable was uploaded to).
    ~SimpleDynamicRenderable() override;

    // The size in bytes of an element of the type.
    static s32 elementSize(u32 type);

    // Appends an element to stream 0 at the end of everything declared so
    // far; its offset, or -1 when sixteen elements exist.
    s32 addVertexElement(u32 type, u32 usage, s32 usageIndex);
    // Appends a stream with the stride; its index, or -1 when two exist.
    s32 addStream(s32 stride);
    // Appends a draw range (a primitive outside 0 to 5 draws nothing); false
    // when two exist.
    bool addDrawRange(s32 primitive, s32 first, s32 count);
    void clearDrawRanges() { m_drawRangeCount = 0; }

    void setVertexCapacity(s32 vertices) { m_vertexCapacity = vertices; }
    void setIndexType(IndexType type) { m_indexType = type; }
    void setIndexCapacity(s32 indices) { m_indexCapacity = indices; }
    void setDrawPreviousSet(bool on) { m_drawPreviousSet = on; }
    // The next buffer set (2 wraps to 0), for the next frame's writing.
    void advanceSet();

    // Maps the current set's buffer of the stream (write only); null when
    // the stream or its buffer does not exist or the map fails.
    void* lockVertexStream(GraphicsContext& context, s32 stream);
    void unlockVertexStream(GraphicsContext& context, s32 stream);
    void* lockIndexStream(GraphicsContext& context);
    void unlockIndexStream(GraphicsContext& context);

    // --- Fp::RenderableSurface
    // The first upload to a context creates the three buffer sets; later
    // ones count. The current set becomes 0.
    void upload(GraphicsContext& context, bool freeAfterwards) override;
    // Undoes one upload; the last deletes the buffers.
    void removeFrom(GraphicsContext& context) override;
    // Nothing is kept in main memory.
    void freeFromMainMemory() override {}
    // Draws the ranges from the current set (or the one before it) through
    // the pass's attribute locations and the material's pass.
    void render(Graphics& graphics, PassParameters* pass, const float* matrices, u32 flags) override;
    Material* material() const override { return m_material.get(); }
    // Takes a reference on the new material, then drops the old one.
    void setMaterial(Material& material) override { m_material = &material; }

    // --- Fp::Renderable: one surface, this object, whatever the index.
    s32 nSurfaces() const override { return 1; }
    const Fp::RenderableSurface* surface(s32) const override { return this; }
    Fp::RenderableSurface* surface(s32) override { return this; }
    // Always drawn, never mirrored.
    s32 bound(const Fp::Space&, const Fp::Camera&) override { return 1; }
    s32 bound(const Fp::Frustum&, const Matrix_float&) const override { return 1; }
    // Not supported for streamed geometry: the orderly stop.
    void removeSurface(s32 i) override;
    void getBoundingSphere(const Fp::Space& space, BoundingSphere_float& sphere) const override;
    float intersectSegmentMin(const Fp::Space& space, const Point3_float& start, const Vector3_float& vector,
                              const Fp::RenderableSurface*& hit) const override;
    using Fp::Renderable::addTo;
    using Fp::Renderable::removeFrom;
    using Fp::Transformable::addTo;
    using Fp::Transformable::removeFrom;

    s32 m_slots[setCount];
    s32 m_currentSet = 0;
    VertexElement m_elements[maxElements];
    s32 m_elementCount = 0;
    s32 m_vertexCapacity = 0;
    IndexType m_indexType = IndexNone;
    s32 m_indexCapacity = 0;
    s32 m_strides[maxStreams] = {0, 0};
    s32 m_streamCount = 0;
    DrawRange m_drawRanges[maxDrawRanges];
    s32 m_drawRangeCount = 0;
    bool m_drawPreviousSet = false;
    // A map of the current set failed: this frame draws nothing.
    bool m_mapFailed = false;
    SharedPointer<Material> m_material;

private:
    // The set's node on the context; null before the context has one.
    u32* nodeWords(GraphicsContext& context, s32 set) const;
    void* map(GraphicsContext& context, u32 target, u32 buffer);
};

} // namespace Qv
