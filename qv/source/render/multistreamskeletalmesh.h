#pragma once
// Qv::MultiStreamSkeletalMesh (type 49234, "MultiStreamSkeletalMesh"): the
// skinned mesh kind. Its surfaces carry multi-stream geometry with four joint
// weights and four joint indices per vertex, and each surface draws with a
// skeleton of the model (scene/skeleton.h): the pass program gets the
// skeleton's vertex matrices as the palette "jointMatrices", three rows of
// four floats per joint, and blends them by the weights of each vertex. The
// same skinning runs on the CPU for ray tests.
//
// The vertex matrices already place the vertices, so the mesh's model matrix
// is the identity; the mesh is never culled by a camera, and its bounding
// sphere lies in the space of one joint (the bounding joint). The mesh-wide
// operations use the skeleton of the first surface, so a skeletal mesh has at
// least one surface.
//
// Mesh record (after the type id): three reserved u32, u32 bounding joint,
// the sphere (centre x, y, z, radius), u32 surface count, all little-endian;
// then the surfaces. Surface record: the head (render/multistreamsurface.h),
// u32 skeleton number (little-endian, into the skeleton collection), u8 index
// type, then big-endian: u32 stream count, the declarations (short-form kinds
// 0 to 9), u32 index count (16- or 32-bit indices only); then the index data
// and each stream's vertex data in the platform's byte order.
//
// The palette is sized from the skeleton's joint count (the pass program's
// array bounds what it reads); a joint index outside the skeleton skins as
// joint 0 on the CPU.
#include "base/bounds.h"
#include "base/dynamicarray.h"
#include "base/sharedobject.h"
#include "render/multistreamsurface.h"

namespace Qv {

namespace Fp {
class Skeleton;
}

class MultiStreamSkeletalMesh;

class MultiStreamSkeletalMesh_creator : public Fp::Mesh_creator
{
public:
    Fp::Mesh *create(InputStream &stream, ModelMeta &meta) const override;
};

class MultiStreamSkeletalMeshSurface : public MultiStreamMeshSurface
{
public:
    MultiStreamSkeletalMeshSurface();
    ~MultiStreamSkeletalMeshSurface() override;

    // Reads the surface record; the skeleton stays a number until the mesh
    // resolves its references.
    void load(InputStream &stream, ModelMeta &meta);
    // A copy into target sharing the geometry (material copied or shared);
    // the caller sets the copy's skeleton.
    void cloneInto(bool duplicateMaterial, bool duplicateGeometry, MultiStreamSkeletalMeshSurface &target) const;

    // Nothing: the data stays in main memory for the CPU skinning.
    void freeFromMainMemory() override;
    // One pass: the skeleton's palette, the bindings, the material's pass
    // set-up and all indices in one call (16- or 32-bit; any other index
    // type draws nothing).
    void render(Graphics &graphics, PassParameters_ *pass, const float *matrices, u32 word) override;
    // Does nothing.
    virtual void free();

    // The skinned positions of the triangles (stream 0): one point per index
    // and joint-index element (normally exactly one). A surface without
    // 16- or 32-bit indices, or with positions or weights of types the skinning does
    // not read, is the fatal stop.
    void getDeformedGeometry(DynamicArray<Point3_float> &points) const;

    // The skeleton's palette into rows: 12 floats per joint, the first three
    // rows of each vertex matrix in the column-major sense (a row dotted with
    // (x, y, z, 1) gives one coordinate). The number of four-float vectors.
    static s32 writePalette(const Fp::Skeleton &skeleton, float *rows);

    Fp::Skeleton *skeleton() const { return m_skeleton.get(); }

    // The number read from the file, and the skeleton it names once resolved.
    u32 m_skeletonNumber = 0;
    SharedPointer<Fp::Skeleton> m_skeleton;
};

class MultiStreamSkeletalMesh
    : public TypeInfoableDerived<Fp::kTypeMultiStreamSkeletalMesh, Fp::Mesh, MultiStreamSkeletalMesh,
                                 MultiStreamSkeletalMesh_creator>
{
public:
    MultiStreamSkeletalMesh();
    // Reads the mesh record (a mesh without surfaces is the orderly stop).
    MultiStreamSkeletalMesh(InputStream &stream, ModelMeta &meta);
    ~MultiStreamSkeletalMesh() override;

    // --- Renderable
    s32 nSurfaces() const override { return m_surfaceCount; }
    const Fp::RenderableSurface *surface(s32 i) const override { return &m_surfaces[i]; }
    Fp::RenderableSurface *surface(s32 i) override { return &m_surfaces[i]; }
    // A new surface array without surface i; the others keep everything.
    void removeSurface(s32 i) override;
    // The sphere under the bounding joint's vertex matrix (the node is not used).
    void getBoundingSphere(const Fp::Space &space, BoundingSphere_float &sphere) const override;
    // Always 3: a camera never culls a skinned mesh.
    s32 bound(const Fp::Space &space, const Fp::Camera &camera) override;
    // The sphere under the bounding joint's vertex matrix and then the
    // model-view matrix, against the frustum.
    s32 bound(const Fp::Frustum &frustum, const Matrix_float &modelView) const override;
    // The deformed triangles of every surface against the segment as given
    // (the skinned positions already lie in the vertex matrices' space).
    float intersectSegmentMin(const Fp::Space &space, const Point3_float &start, const Vector3_float &vector,
                              const Fp::RenderableSurface *&hit) const override;
    // The skeleton joins the scene's updateable resources, the node its renderables.
    void addTo(Fp::Space &space, Fp::Scene &scene) override;
    void removeFrom(Fp::Space &space, Fp::Scene &scene) override;
    // The identity (the vertex matrices place the vertices); 4 when joint 0's
    // vertex matrix mirrors.
    s32 getModelMatrix(const Fp::Space &space, Matrix_float &model) const override;

    // --- Mesh
    // Each copy's skeleton is the target's skeleton at the source skeleton's
    // place in the source collection.
    Fp::Mesh *clone(u32 word, const ModelMeta &source, ModelMeta &destination) const override;
    // Not supported (fatal stops): skinned meshes draw only through a scene.
    Fp::Mesh *clone(bool duplicateMaterials, bool duplicateGeometry) const override;
    void render(Graphics &graphics, const Matrix_float &world, const RenderFlags &flags) const override;
    void getBoundingSphere(BoundingSphere_float &sphere) const override;
    // Registers the surfaces, their materials and their skeletons.
    void addTo(ModelMeta &meta) const override;
    // False unless the other is a skeletal mesh with as many surfaces; true
    // when neither has any; comparing surfaces is not supported (fatal stop).
    bool equals(const Fp::Mesh &other) const override;
    // Skeleton numbers become the skeletons of the meta's skeleton collection;
    // the bounding joint is checked against the first surface's skeleton.
    void resolveReferences(ModelMeta &meta) override;
    using Fp::Mesh::addTo;
    using Fp::Mesh::getBoundingSphere;

    const BoundingSphere_float *boundingSphere() const { return &m_sphere; }
    // The first surface's skeleton (null before resolving or without surfaces).
    Fp::Skeleton *firstSkeleton() const;

    s32 m_boundingJoint = 0;
    BoundingSphere_float m_sphere = BoundingSphere_float(Tuple3_float(0.0f, 0.0f, 0.0f), 0.0f);
    MultiStreamSkeletalMeshSurface *m_surfaces = nullptr;
    s32 m_surfaceCount = 0;
    Matrix_float m_modelMatrix = Matrix_float::identity;

private:
    void allocateSurfaces(s32 n);
    // The bounding joint's vertex matrix (brought up to date), or null.
    const Matrix_float *boundingMatrix() const;
};

} // namespace Qv

template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Mesh_creator>
    Qv::TypeInfoableDerived<Qv::Fp::kTypeMultiStreamSkeletalMesh, Qv::Fp::Mesh, Qv::MultiStreamSkeletalMesh,
                            Qv::MultiStreamSkeletalMesh_creator>::m_stypeInfo;
