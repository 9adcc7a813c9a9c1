#pragma once
// Qv::MultiStreamMeshSurface: what the surfaces of the multi-stream mesh
// kinds (static and skeletal) share: one material, the geometry block shared
// with copies (render/vertexformat.h), a flag byte per stream, the platform
// code of the record, and the per-context buffers.
//
// Buffers live in the context's node of the geometry's repository slot: word
// 0 counts the uploads to that context, words 1 and 2 name the vertex
// buffers of streams 0 and 1, word 9 the index buffer. A geometry shared by
// copies is uploaded once per context; the last matching removal deletes its
// buffers.
//
// Drawing one pass binds the streams whose flag is set (nothing at all when
// no flag is), points each element the pass program uses at its attribute,
// enables exactly those attribute arrays and binds the index buffer; the
// kinds then set the material's pass up and issue their draw calls.
#include "base/sharedobject.h"
#include "render/vertexformat.h"
#include "scene/mesh.h"
#include "scene/modelmaterial.h"

namespace Qv {

class Graphics;
struct SimpleMeshSurfaceManagerNode;

// The smallest parameter at which the segment from o along d meets one of
// the triangles (three points each, in order); 2.0 when it meets none.
float nearestTriangleHit(const Point3_float &o, const Vector3_float &d, const DynamicArray<Point3_float> &points);

class MultiStreamMeshSurface : public Fp::MeshSurface
{
public:
    // Node words of the per-context buffers.
    static constexpr s32 wordUploads = 0;
    static constexpr s32 wordVertexBuffer0 = 1;
    static constexpr s32 wordIndexBuffer = 9;

    MultiStreamMeshSurface() = default;
    // Releases the geometry, then the material.
    ~MultiStreamMeshSurface() override;
    MultiStreamMeshSurface(const MultiStreamMeshSurface &) = delete;
    MultiStreamMeshSurface &operator=(const MultiStreamMeshSurface &) = delete;

    // The context's tables and the material, then (first upload to the
    // context) the index buffer and a buffer per stream; the upload count
    // grows. With freeAfterUpload the kind's freeFromMainMemory follows.
    // A geometry without indices is the fatal stop.
    void upload(GraphicsContext &context, bool freeAfterUpload) override;
    // The material's removal; the last matching removal deletes the buffers.
    void removeFrom(GraphicsContext &context) override;
    Material *material() const override { return m_material.get(); }
    // Takes a reference on the new material before it lets go of the old one.
    void setMaterial(Material &material) override { m_material = &material; }

    // --- shared steps of the kinds
    // The record's head: a reserved word, the platform code, three reserved
    // bytes, four reserved words, the material index (into the meta's
    // material table), all little-endian.
    void readHead(InputStream &stream, ModelMeta &meta);
    // A new geometry (one reference, a repository slot) in place of any other.
    void createGeometry();
    // The pass's bindings (see the file comment); false when nothing can be
    // drawn (no stream flag, no pass, not uploaded to this context).
    bool bindStreams(Graphics &graphics, PassParameters_ *pass, u32 allowedUsages, bool allowUByte4) const;
    // The copy's part of cloneInto: a copy of the material (added to the
    // material repository) or the same one; the same geometry (one more
    // reference), stream flags and platform code. Duplicating the geometry is
    // the fatal stop.
    void shareInto(bool duplicateMaterial, bool duplicateGeometry, MultiStreamMeshSurface &target) const;
    // The context's node of the geometry (null when the context has none).
    SimpleMeshSurfaceManagerNode *nodeOn(GraphicsContext &context) const;

    SharedPointer<Material> m_material;
    MultiStreamGeometry *m_geometry = nullptr;
    u8 m_streamFlags[MultiStreamGeometry::maxStreams] = {0, 0};
    u32 m_platform = 0;
};

} // namespace Qv
