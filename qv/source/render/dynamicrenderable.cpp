/*
 * Streams geometry to OpenGL through a ring of three buffer sets, whose names and upload counts
 * live in nodes of each context. Streams, capacities and index type have to be declared before the
 * first upload(), because buffers are created only when a context's count rises from zero. A frame
 * then runs advanceSet(), lock, write, unlock, draw ranges, render(). A failed lock sets a flag
 * that makes render() draw nothing until advanceSet() or upload() clears it.
 */
#include "render/dynamicrenderable.h"

#include <cstdint>

#include "base/syserror.h"
#include "render/gles.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/passparameters.h"
#include "scene/modelmaterial.h"

namespace Qv {

namespace {

// Words of a set's node.
constexpr s32 wordUploads = 0;
// A third stream would not fit: its buffer name would fall on word 3, where the byte size of
// stream 0 is kept.
constexpr s32 wordVertexBuffer = 1; // + stream
constexpr s32 wordVertexBytes = 3;  // + stream
constexpr s32 wordIndexBuffer = 9;
constexpr s32 wordIndexBytes = 10;

// Indexed by DrawRange::primitive. The fan stands before the strip, unlike in the numbering of the
// GL constants, so a primitive number cannot be passed to OpenGL directly.
const GLenum primitives[6] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP};

// Bit of an attribute location in the enabled mask; none outside 0 to 31.
u32 locationBit(s32 location)
{
    // An attribute without a location comes in as -1, and shifting by a negative count or by 32
    // and more is undefined in C++.
    return location >= 0 && location < 32 ? 1u << location : 0u;
}

} // namespace

SimpleDynamicRenderable::SimpleDynamicRenderable()
{
    setRenderable(this);
    for (s32& slot : m_slots)
        simpleMeshSurfaceRepository.add(slot);
}

SimpleDynamicRenderable::~SimpleDynamicRenderable()
{
    // The node's reference is this object's own: clearing it must not
    // delete the object again.
    addReference();
    setRenderable(nullptr);
    for (s32 slot : m_slots)
        if (slot >= 0)
            simpleMeshSurfaceRepository.remove(slot);
}

s32 SimpleDynamicRenderable::elementSize(u32 type)
{
    if ((type & 0xFFCu) > 75)
        return 4;
    // Bits 0 and 1 hold the component count less one, bits 2 and 3 the shift for the component
    // size. typeFloat2 ends in 0x49, so 2 << 2 gives 8 bytes; typeFloat3 ends in 0x4A, so 3 << 2
    // gives 12; typeUByte4N ends in 0x33, so 4 << 0 gives 4.
    return s32(((type & 3u) + 1u) << ((type >> 2) & 3u));
}

s32 SimpleDynamicRenderable::addVertexElement(u32 type, u32 usage, s32 usageIndex)
{
    if (m_elementCount == maxElements)
        return -1;
    // The new element starts where the furthest existing one ends: float3, ubyte4 and float2
    // declared in turn get the offsets 0, 12 and 16.
    s32 offset = 0;
    for (s32 i = 0; i < m_elementCount; ++i) {
        const s32 end = m_elements[i].offset + elementSize(m_elements[i].type);
        if (end > offset)
            offset = end;
    }
    m_elements[m_elementCount++] = {type, offset, 0, 1, u8(usage), u8(usageIndex)};
    return offset;
}

s32 SimpleDynamicRenderable::addStream(s32 stride)
{
    if (m_streamCount == maxStreams)
        return -1;
    m_strides[m_streamCount] = stride;
    return m_streamCount++;
}

bool SimpleDynamicRenderable::addDrawRange(s32 primitive, s32 first, s32 count)
{
    if (m_drawRangeCount == maxDrawRanges)
        return false;
    m_drawRanges[m_drawRangeCount++] = {primitive, first, count};
    return true;
}

void SimpleDynamicRenderable::advanceSet()
{
    m_currentSet = m_currentSet == setCount - 1 ? 0 : m_currentSet + 1;
    m_mapFailed = false;
}

u32* SimpleDynamicRenderable::nodeWords(GraphicsContext& context, s32 set) const
{
    // One slot number serves whichever context is passed, but each context has its own node array,
    // which may not reach that far yet.
    const s32 slot = m_slots[set];
    DynamicArray<SimpleMeshSurfaceManagerNode>& nodes = context.getNodes();
    if (slot < 0 || slot >= nodes.getCount())
        return nullptr;
    return nodes[slot].words;
}

void* SimpleDynamicRenderable::map(GraphicsContext& context, u32 target, u32 buffer)
{
    void* p = nullptr;
    // Mapping is an OpenGL ES extension, so its function pointer may be null. That case, buffer 0
    // and a null result all count as a failed map.
    if (buffer && gl::mapBufferOES) {
        context.makeCurrent();
        glBindBuffer(target, buffer);
        p = gl::mapBufferOES(target, GL_WRITE_ONLY_OES);
    }
    if (!p)
        m_mapFailed = true;
    return p;
}

void* SimpleDynamicRenderable::lockVertexStream(GraphicsContext& context, s32 stream)
{
    const u32* words = nodeWords(context, m_currentSet);
    // A stream number out of range becomes buffer 0, so map() treats it as a failure and the frame
    // is not drawn.
    const bool exists = words && stream >= 0 && stream < m_streamCount;
    return map(context, GL_ARRAY_BUFFER, exists ? words[wordVertexBuffer + stream] : 0);
}

void SimpleDynamicRenderable::unlockVertexStream(GraphicsContext& context, s32 stream)
{
    const u32* words = nodeWords(context, m_currentSet);
    if (!words || stream < 0 || stream >= m_streamCount || !words[wordVertexBuffer + stream] || !gl::unmapBufferOES)
        return;
    // Unmapping acts on the buffer bound to the target, and locking the other stream in between
    // changes that binding, so the buffer is bound again first. The context must still be current:
    // map() makes it so, this method does not.
    glBindBuffer(GL_ARRAY_BUFFER, words[wordVertexBuffer + stream]);
    gl::unmapBufferOES(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void* SimpleDynamicRenderable::lockIndexStream(GraphicsContext& context)
{
    const u32* words = nodeWords(context, m_currentSet);
    return map(context, GL_ELEMENT_ARRAY_BUFFER, words ? words[wordIndexBuffer] : 0);
}

void SimpleDynamicRenderable::unlockIndexStream(GraphicsContext& context)
{
    const u32* words = nodeWords(context, m_currentSet);
    if (!words || !words[wordIndexBuffer] || !gl::unmapBufferOES)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, words[wordIndexBuffer]);
    gl::unmapBufferOES(GL_ELEMENT_ARRAY_BUFFER);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void SimpleDynamicRenderable::upload(GraphicsContext& context, bool freeAfterwards)
{
    RenderableSurfaceBase::upload(context, freeAfterwards);
    // The sets' nodes must exist even where no scene installed the hook
    // through which the surface base brings them up to date.
    context.updateManagers();
    m_currentSet = 0;
    m_mapFailed = false;
    bool created = false;
    for (s32 set = 0; set < setCount; ++set) {
        u32* words = nodeWords(context, set);
        // An old count of zero means that this context has no buffers yet. The three counts rise
        // and fall together, so the value left by the last set speaks for all of them.
        created = words[wordUploads]++ != 0;
    }
    if (created)
        return;
    context.makeCurrent();
    for (s32 set = 0; set < setCount; ++set) {
        u32* words = nodeWords(context, set);
        for (s32 i = 0; i < m_streamCount; ++i) {
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            const s32 bytes = m_strides[i] * m_vertexCapacity;
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
            words[wordVertexBuffer + i] = buffer;
            words[wordVertexBytes + i] = u32(bytes);
        }
        if (m_indexType != IndexNone) {
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            // The enum value times two is the index size: 2 bytes for Index16, 4 for Index32. A
            // capacity of 600 thus takes 1200 or 2400 bytes.
            const s32 bytes = s32(m_indexType) * m_indexCapacity * 2;
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
            words[wordIndexBuffer] = buffer;
            words[wordIndexBytes] = u32(bytes);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void SimpleDynamicRenderable::removeFrom(GraphicsContext& context)
{
    RenderableSurfaceBase::removeFrom(context);
    if (m_slots[0] == -1)
        return;
    bool last = false;
    for (s32 set = 0; set < setCount; ++set) {
        u32* words = nodeWords(context, set);
        // Nothing was uploaded to this context.
        if (!words || words[wordUploads] == 0)
            return;
        last = --words[wordUploads] == 0;
    }
    if (!last)
        return;
    context.makeCurrent();
    for (s32 set = 0; set < setCount; ++set) {
        u32* words = nodeWords(context, set);
        // Goes over maxStreams, not m_streamCount, so that the names stored in the node decide
        // what is deleted. Clearing the words keeps a later call from using a deleted name.
        for (s32 i = 0; i < maxStreams; ++i) {
            if (words[wordVertexBuffer + i])
                glDeleteBuffers(1, &words[wordVertexBuffer + i]);
            words[wordVertexBuffer + i] = 0;
        }
        if (words[wordIndexBuffer])
            glDeleteBuffers(1, &words[wordIndexBuffer]);
        words[wordIndexBuffer] = 0;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void SimpleDynamicRenderable::render(Graphics& graphics, PassParameters* pass, const float* matrices, u32 flags)
{
    bool anything = false;
    for (s32 r = 0; r < m_drawRangeCount; ++r)
        anything = anything || m_drawRanges[r].count != 0;
    if (!anything || m_mapFailed)
        return;
    // Adding 2 modulo 3 steps back by one without going negative: set 0 gives 2, set 1 gives 0.
    const s32 set = m_drawPreviousSet ? (m_currentSet + 2) % setCount : m_currentSet;
    const u32* words = nodeWords(graphics.getContext(), set);
    if (!words)
        return;

    auto location = [pass](s32 attribute) { return pass ? s32(pass->m_attributes[attribute]) : -1; };
    u32 mask = 0;
    for (s32 i = 0; i < m_streamCount; ++i) {
        // glVertexAttribPointer records the buffer bound at the time of the call, so each stream
        // is bound before its elements are set up. The pointer argument is then a byte offset into
        // that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, words[wordVertexBuffer + i]);
        for (s32 e = 0; e < m_elementCount; ++e) {
            const VertexElement& element = m_elements[e];
            if (element.stream != i)
                continue;
            const void* offset = reinterpret_cast<const void*>(std::uintptr_t(element.offset));
            s32 at = -1;
            // Positions are read as three floats and colours as four normalised bytes, whatever
            // type the element declares; only texture coordinates look at the type.
            switch (element.usage) {
            case usagePosition:
                at = location(PassParameters::AttributePos);
                if (at >= 0)
                    glVertexAttribPointer(GLuint(at), 3, GL_FLOAT, GL_FALSE, m_strides[i], offset);
                break;
            case usageColor:
                at = location(PassParameters::AttributeColor);
                if (at >= 0)
                    glVertexAttribPointer(GLuint(at), 4, GL_UNSIGNED_BYTE, GL_TRUE, m_strides[i], offset);
                break;
            case usageTexCoord:
                at = element.usageIndex < 8 ? location(PassParameters::AttributeTex0 + element.usageIndex) : -1;
                if (at < 0)
                    break;
                if (element.type == typeUByte4N)
                    glVertexAttribPointer(GLuint(at), 4, GL_UNSIGNED_BYTE, GL_TRUE, m_strides[i], offset);
                else if (element.type == typeFloat2)
                    glVertexAttribPointer(GLuint(at), 2, GL_FLOAT, GL_FALSE, m_strides[i], offset);
                break;
            default:
                fatalStop("dynamic renderable: a vertex element of a usage that cannot be drawn");
            }
            mask |= locationBit(at);
        }
    }
    graphics.setVertexAttribArrayEnable(mask);
    if (m_indexType != IndexNone)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, words[wordIndexBuffer]);
    if (m_material)
        m_material->setPass(graphics, pass, matrices, flags);
    for (s32 r = 0; r < m_drawRangeCount; ++r) {
        const DrawRange& range = m_drawRanges[r];
        if (range.primitive < 0 || range.primitive >= 6)
            continue;
        const GLenum mode = primitives[range.primitive];
        // With an index buffer bound, the last argument is a byte offset, while first counts
        // indices: 30 becomes byte 120 for 32-bit and byte 60 for 16-bit indices.
        if (m_indexType == Index32)
            glDrawElements(mode, range.count, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(std::uintptr_t(range.first) * 4));
        else if (m_indexType == Index16)
            glDrawElements(mode, range.count, GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(std::uintptr_t(range.first) * 2));
        else
            glDrawArrays(mode, range.first, range.count);
    }
    // A buffer left bound would turn the client memory pointers of later drawing code into buffer
    // offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (m_indexType != IndexNone)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void SimpleDynamicRenderable::removeSurface(s32)
{
    fatalStop("dynamic renderable: its surface cannot be removed");
}

void SimpleDynamicRenderable::getBoundingSphere(const Fp::Space&, BoundingSphere_float&) const
{
    fatalStop("dynamic renderable: no bounding sphere");
}

float SimpleDynamicRenderable::intersectSegmentMin(const Fp::Space&, const Point3_float&, const Vector3_float&,
                                                   const Fp::RenderableSurface*&) const
{
    fatalStop("dynamic renderable: no ray test");
}

} // namespace Qv
