#pragma once
// Qv::MultiStreamStaticMesh (type 49217, "MultiStreamStaticMesh"): the mesh
// kind of rigid geometry, and of the meshes that particle emitters draw per
// particle. Each surface holds one material and a shared geometry of up to
// two interleaved vertex streams with 16- or 32-bit indices, plus a tree of
// bounding spheres over contiguous index ranges: a surface that crosses the
// frustum draws only the ranges of visible nodes, neighbouring ranges merged
// into one draw call.
//
// Mesh record (after the type id): sphere centre x, y, z and radius, u32
// surface count (little-endian), then the surfaces. Surface record: the head
// (render/multistreamsurface.h), u8 index type, then big-endian: u32 stream
// count, the stream declarations (short-form kinds 0 to 6), u32 node count,
// the nodes (sphere, first index, index count, second child number: 28
// bytes), u32 index count (16- or 32-bit indices only); then the index data
// and each stream's vertex data in the platform's byte order.
#include "base/bounds.h"
#include "render/multistreamsurface.h"
#include "scene/scene.h"

namespace Qv {

class MultiStreamStaticMesh;

class MultiStreamStaticMesh_creator : public Fp::Mesh_creator
{
public:
    Fp::Mesh *create(InputStream &stream, ModelMeta &meta) const override;
};

class MultiStreamStaticMeshSurface : public MultiStreamMeshSurface
{
public:
    using Node = MultiStreamNode;

    MultiStreamStaticMeshSurface() = default;

    // Reads the surface record.
    void load(InputStream &stream, ModelMeta &meta);
    // A copy into target: a copy of the material (added to the material
    // repository) or the same one; the geometry is always shared.
    void cloneInto(bool duplicateMaterial, bool duplicateGeometry, MultiStreamStaticMeshSurface &target) const;

    // Drops the vertex and index data from main memory (the GPU keeps them);
    // the box and the ray test then find no points.
    void freeFromMainMemory() override;
    void render(Graphics &graphics, PassParameters_ *pass, const float *matrices, u32 word) override
    {
        draw(graphics, pass, matrices, word);
    }
    // One pass: the bindings, the material's pass set-up, then all indices
    // in one call when the word says the mesh is wholly inside (bits 16-17
    // equal 1) or the surface has at most one node, else the ranges of the
    // nodes visible to the graphics' frustum. 32-bit indices draw as
    // GL_UNSIGNED_INT; another index type is the fatal stop.
    void draw(Graphics &graphics, PassParameters_ *pass, const float *matrices, u32 word) const;

    void updateAabb(Aabb_float &box) const;
    void getGeometry(DynamicArray<Point3_float> &points) const;
};

class MultiStreamStaticMesh
    : public TypeInfoableDerived<Fp::kTypeMultiStreamStaticMesh, Fp::Mesh, MultiStreamStaticMesh,
                                 MultiStreamStaticMesh_creator>
{
public:
    MultiStreamStaticMesh() = default;
    // Reads the mesh record.
    MultiStreamStaticMesh(InputStream &stream, ModelMeta &meta);
    ~MultiStreamStaticMesh() override;

    // --- Renderable
    s32 nSurfaces() const override { return m_surfaceCount; }
    const Fp::RenderableSurface *surface(s32 i) const override { return &m_surfaces[i]; }
    Fp::RenderableSurface *surface(s32 i) override { return &m_surfaces[i]; }
    // A new surface array without surface i; the others keep material,
    // geometry, stream flags and platform code.
    void removeSurface(s32 i) override;
    // The local sphere under the node's world matrix (the radius scaled by
    // the longest axis row).
    void getBoundingSphere(const Fp::Space &space, BoundingSphere_float &sphere) const override;
    s32 bound(const Fp::Space &space, const Fp::Camera &camera) override;
    // 0 outside, 1 inside, 3 crossing.
    s32 bound(const Fp::Frustum &frustum, const Matrix_float &modelView) const override;
    // The segment moved into the mesh's space, tested against every
    // surface's triangles; 2.0 (and hit untouched) when it meets none.
    float intersectSegmentMin(const Fp::Space &space, const Point3_float &start, const Vector3_float &vector,
                              const Fp::RenderableSurface *&hit) const override;
    // Only a mesh with surfaces joins a scene.
    void addTo(Fp::Space &space, Fp::Scene &scene) override;
    void removeFrom(Fp::Space &space, Fp::Scene &scene) override;

    // --- Mesh
    Fp::Mesh *clone(u32 word, const ModelMeta &source, ModelMeta &destination) const override;
    Fp::Mesh *clone(bool duplicateMaterials, bool duplicateGeometry) const override;
    void render(Graphics &graphics, const Matrix_float &world, const RenderFlags &flags) const override;
    void getBoundingSphere(BoundingSphere_float &sphere) const override { sphere = m_sphere; }
    void addTo(ModelMeta &meta) const override;
    // False unless the other is a static mesh with as many surfaces; true
    // when neither has any; comparing surfaces is not supported (fatal stop).
    bool equals(const Fp::Mesh &other) const override;
    using Fp::Mesh::addTo;
    using Fp::Mesh::getBoundingSphere;

    const BoundingSphere_float *boundingSphere() const { return &m_sphere; }

    // The world, world-view and world-view-projection matrices into the 48
    // floats of buffer, and the visibility of the mesh to the graphics'
    // frustum (1 without one); the buffer, or null when the mesh is outside.
    float *calculateRenderMatrices(u32 &visibility, float *buffer, Graphics &graphics, const Matrix_float &world,
                                   u32 unused) const;
    // The box of every surface's positions (empty when there are none).
    void calculateAabb(Aabb_float &box);

    BoundingSphere_float m_sphere = BoundingSphere_float(Tuple3_float(0.0f, 0.0f, 0.0f), 0.0f);
    MultiStreamStaticMeshSurface *m_surfaces = nullptr;
    s32 m_surfaceCount = 0;

private:
    void allocateSurfaces(s32 n);
};

} // namespace Qv

template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Mesh_creator>
    Qv::TypeInfoableDerived<Qv::Fp::kTypeMultiStreamStaticMesh, Qv::Fp::Mesh, Qv::MultiStreamStaticMesh,
                            Qv::MultiStreamStaticMesh_creator>::m_stypeInfo;
