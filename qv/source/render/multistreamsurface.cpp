/*
 * Carries a surface's index and vertex data from its geometry block into GL buffers, binds them
 * for a pass and deletes them again. The three steps meet in the context's node: upload fills its
 * words and raises the count, bindStreams refuses a node whose count is zero, and removeFrom
 * lowers the count. The node belongs to the geometry's slot rather than to the surface, so
 * surfaces joined by shareInto work on the same count and buffers. The geometry must therefore
 * exist and hold its data before the first upload.
 */
#include "render/multistreamsurface.h"

#include <cstdint>

#include "base/inputstream.h"
#include "base/intersect.h"
#include "render/gles.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/passparameters.h"
#include "scene/modelmeta.h"

namespace Qv {

float nearestTriangleHit(const Point3_float &o, const Vector3_float &d, const DynamicArray<Point3_float> &points)
{
    float nearest = 2.0f;
    // Stops when fewer than three points are left: with 7 points k takes 0 and 3, and the seventh
    // is ignored. An empty list leaves 2.0, beyond the segment's end at 1.
    for (s32 k = 0; k + 3 <= points.getCount(); k += 3) {
        const float t = intersectSegmentVsTriangle(o, d, points[k], points[k + 1], points[k + 2], 1e-6f);
        if (t < nearest)
            nearest = t;
    }
    return nearest;
}

MultiStreamMeshSurface::~MultiStreamMeshSurface()
{
    if (m_geometry)
        m_geometry->release();
    m_geometry = nullptr;
    m_material.release();
}

void MultiStreamMeshSurface::readHead(InputStream &stream, ModelMeta &meta)
{
    stream.fread_u32();
    m_platform = stream.fread_u8();
    u8 reserved[19];
    // 3 bytes and 4 words of 4 make 19; they must be read to bring the stream to the material
    // index. The whole head is 4 + 1 + 19 + 4 = 28 bytes.
    stream.fread_(reserved, 19);
    m_material = meta.materialAt(stream.fread_u32(), "mesh surface material index");
}

void MultiStreamMeshSurface::createGeometry()
{
    // Only this surface's reference goes; copies that share the old block keep it.
    if (m_geometry)
        m_geometry->release();
    m_geometry = new MultiStreamGeometry();
}

SimpleMeshSurfaceManagerNode *MultiStreamMeshSurface::nodeOn(GraphicsContext &context) const
{
    if (!m_geometry || m_geometry->m_slot < 0 || m_geometry->m_slot >= context.getNodes().getCount())
        return nullptr;
    return &context.getNodes()[m_geometry->m_slot];
}

void MultiStreamMeshSurface::upload(GraphicsContext &context, bool freeAfterUpload)
{
    RenderableSurfaceBase::upload(context, freeAfterUpload);
    SimpleMeshSurfaceManagerNode *node = nodeOn(context);
    if (!node)
        return;
    const MultiStreamGeometry &g = *m_geometry;
    // The count decides, not the caller: of two copies sharing a geometry, the first creates the
    // buffers and the second only raises the count to 2.
    if (node->words[wordUploads] == 0) {
        if (g.m_indexType == MultiStreamGeometry::IndexNone)
            fatalStop("mesh surface: a surface without indices cannot be uploaded");
        // Slot 0 is the index buffer and slot 1 + i the buffer of stream i, so two streams take 3
        // names. removeFrom builds the same layout.
        GLuint names[1 + MultiStreamGeometry::maxStreams] = {0, 0, 0};
        glGenBuffers(1 + g.m_streamCount, names);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[0]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, g.m_indexDataSize, g.m_indexData, GL_STATIC_DRAW);
        for (s32 i = 0; i < g.m_streamCount; ++i) {
            glBindBuffer(GL_ARRAY_BUFFER, names[1 + i]);
            glBufferData(GL_ARRAY_BUFFER, g.m_streams[i].dataSize, g.m_streams[i].data, GL_STATIC_DRAW);
            node->words[wordVertexBuffer0 + i] = names[1 + i];
        }
        node->words[wordIndexBuffer] = names[0];
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ++node->words[wordUploads];
    // Possible here because glBufferData has copied the data. It runs on each upload that asks for
    // it, including one that created no buffers.
    if (freeAfterUpload)
        freeFromMainMemory();
}

void MultiStreamMeshSurface::removeFrom(GraphicsContext &context)
{
    RenderableSurfaceBase::removeFrom(context);
    SimpleMeshSurfaceManagerNode *node = nodeOn(context);
    // A removal without an upload to this context has nothing to take back.
    if (!node || node->words[wordUploads] == 0)
        return;
    // With a count of 2 the first removal stops here at 1, and the second reaches 0 and goes on to
    // delete.
    if (--node->words[wordUploads] != 0)
        return;
    if (m_geometry->m_indexType == MultiStreamGeometry::IndexNone)
        fatalStop("mesh surface: a surface without indices cannot be removed");
    if (node->words[wordIndexBuffer] == 0)
        return;
    GLuint names[1 + MultiStreamGeometry::maxStreams] = {node->words[wordIndexBuffer], 0, 0};
    for (s32 i = 0; i < m_geometry->m_streamCount; ++i)
        names[1 + i] = node->words[wordVertexBuffer0 + i];
    glDeleteBuffers(1 + m_geometry->m_streamCount, names);
    // GL may hand deleted names out again, so none may stay behind in the node.
    node->words[wordIndexBuffer] = 0;
    for (s32 i = 0; i < MultiStreamGeometry::maxStreams; ++i)
        node->words[wordVertexBuffer0 + i] = 0;
}

bool MultiStreamMeshSurface::bindStreams(Graphics &graphics, PassParameters_ *pass, u32 allowedUsages,
                                         bool allowUByte4) const
{
    if (!m_geometry || !pass)
        return false;
    bool any = false;
    for (s32 i = 0; i < m_geometry->m_streamCount; ++i)
        any = any || m_streamFlags[i];
    if (!any)
        return false;
    const SimpleMeshSurfaceManagerNode *node = nodeOn(graphics.getContext());
    if (!node || node->words[wordUploads] == 0)
        return false;
    u32 mask = 0;
    for (s32 i = 0; i < m_geometry->m_streamCount; ++i) {
        if (!m_streamFlags[i])
            continue;
        const VertexStream &stream = m_geometry->m_streams[i];
        // glVertexAttribPointer records the buffer bound at the time of the call, so each stream
        // is bound before its elements; the pointer argument is then a byte offset into that
        // buffer.
        glBindBuffer(GL_ARRAY_BUFFER, node->words[wordVertexBuffer0 + i]);
        for (const VertexElement &e : stream.elements) {
            const s32 location = vertexAttributeLocation(*pass, e, allowedUsages);
            if (location < 0)
                continue;
            VertexAttributeFormat f{};
            if (!findVertexAttributeFormat(e.type, allowUByte4, f))
                continue; // reported at load

            glVertexAttribPointer(GLuint(location), f.count, f.glType, f.normalized ? GL_TRUE : GL_FALSE,
                                  stream.stride, reinterpret_cast<const void *>(std::uintptr_t(e.offset)));
            // Locations 0 and 2 give mask 5. The test keeps the shift within the 32 bits of the
            // mask.
            if (location < 32)
                mask |= 1u << location;
        }
    }
    graphics.setVertexAttribArrayEnable(mask);
    if (m_geometry->m_indexType != MultiStreamGeometry::IndexNone)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, node->words[wordIndexBuffer]);
    return true;
}

void MultiStreamMeshSurface::shareInto(bool duplicateMaterial, bool duplicateGeometry,
                                       MultiStreamMeshSurface &target) const
{
    // Comes first, so the target is still unchanged when the stop is reached.
    if (duplicateGeometry)
        fatalStop("mesh surface: duplicating the geometry is not supported");
    if (Material *m = m_material.get()) {
        if (duplicateMaterial) {
            Material *copy = m->clone();
            Fp::addToMaterialRepository(*copy, false);
            target.m_material = copy;
        } else {
            target.m_material = m;
        }
    } else {
        target.m_material.release();
    }
    if (target.m_geometry)
        target.m_geometry->release();
    // The pointer is a plain one and each surface's destructor releases it once, so the copy needs
    // a reference of its own.
    target.m_geometry = m_geometry;
    if (m_geometry)
        m_geometry->addReference();
    for (s32 i = 0; i < MultiStreamGeometry::maxStreams; ++i)
        target.m_streamFlags[i] = m_streamFlags[i];
    target.m_platform = m_platform;
}

} // namespace Qv
