#pragma once
// Meshes: the drawable geometry of model files.
//
// A mesh is a shared renderable (reference-counted) made of surfaces, each
// drawing one material. A model file keeps every mesh of the model in one
// model component, the mesh collection (type 45057); mesh nodes and
// particle emitters refer to meshes by their index there and take the
// references. Mesh kinds are created by type id below the root 49152
// ("Fp::Mesh"), whose own creator is the fatal stop; the multi-stream kinds
// live with the renderer (render/multistreamstaticmesh.h).
//
// The mesh interface adds to Fp::Renderable: copies for another model (the
// node copy flags as the word: 0xFFFFFFFF duplicates the materials, any
// other word takes the target model's materials by index) or in place,
// drawing outside a scene, the local bounding sphere, registration in a
// model meta (surfaces, materials) and the resolution of numbers read from
// the file.
#include "base/bounds.h"
#include "base/dynamicarray.h"
#include "scene/modelmeta.h"
#include "scene/renderable.h"

namespace Qv {

class Graphics;
struct RenderFlags;

namespace Fp {

class Mesh;

// Builds a mesh of one kind from its record; the root's is the fatal stop.
class Mesh_creator
{
public:
    virtual ~Mesh_creator();
    virtual Mesh *create(InputStream &stream, ModelMeta &meta) const;
};

class Mesh : public Renderable, public TypeInfoableRoot<kTypeMesh, Mesh, Mesh_creator>
{
public:
    Mesh() = default;
    // Reads nothing: the kinds read their records.
    Mesh(InputStream &stream, ModelMeta &meta) {}
    // A copy of the base part copies nothing (and starts unreferenced).
    Mesh(const Mesh &) = default;
    Mesh &operator=(const Mesh &) = delete;

    using Renderable::addTo;
    using Renderable::getBoundingSphere;

    // A copy for another model: word (the node copy flags of the model copy
    // that asks), the source model's meta and the target's.
    virtual Mesh *clone(u32 word, const ModelMeta &source, ModelMeta &destination) const = 0;
    // A copy that shares or duplicates the materials and the geometry.
    virtual Mesh *clone(bool duplicateMaterials, bool duplicateGeometry) const = 0;
    // Draws the mesh directly, outside a scene, with the world matrix.
    virtual void render(Graphics &graphics, const Matrix_float &world, const RenderFlags &flags) const = 0;
    // The sphere in the mesh's own space.
    virtual void getBoundingSphere(BoundingSphere_float &sphere) const = 0;
    // Registers the surfaces and their materials (and other references) in
    // the meta's tables.
    virtual void addTo(ModelMeta &meta) const = 0;
    virtual bool equals(const Mesh &other) const = 0;
    // Turns numbers read from the file into pointers; nothing here.
    virtual void resolveReferences(ModelMeta &meta);
};

// The surface of a mesh: a renderable surface with one material.
class MeshSurface : public RenderableSurface
{
};

class ModelComponentCollection_Mesh;

template<class T>
class tModelComponent_creator;

// The mesh collection's creator: empty, or read from the file.
template<>
class tModelComponent_creator<ModelComponentCollection_Mesh> : public ModelComponent_creator
{
public:
    ModelComponent *create() const override;
    ModelComponent *create(InputStream &stream, ModelMeta &meta) const override;
};

template<class T, bool Shared>
class ModelComponentCollection;

// A model component that lists shared objects by index. Entries may be
// empty. The list holds a reference on each entry for as long as it lives
// (the load-time meta's life), so that an object no node took goes with it;
// the nodes and emitters that use an object hold references of their own.
template<>
class ModelComponentCollection<Mesh, true>
    : public TypeInfoableDerived<0u, ModelComponent, ModelComponentCollection<Mesh, true>, ModelComponent_creator>
{
public:
    // Drops the entries' references: meshes that no node or emitter took go
    // with the collection; the others live on through their users'.
    ~ModelComponentCollection() override;

    // addTo of every mesh, in order; empty entries are skipped.
    void addTo(ModelMeta &meta) override;
    // resolveReferences of every mesh, in order; empty entries are skipped.
    void resolveReferences(ModelMeta &meta) override;

    s32 getCount() const { return m_items.getCount(); }
    // Entry i, null when empty; a number outside the collection is the
    // orderly stop (what names the field).
    Mesh *meshAt(u32 i, const char *what) const;
    // The entry of the mesh, or a new entry at the end (with a reference).
    s32 add(Mesh &mesh);
    // The entry holding the mesh, or -1.
    s32 find(const Mesh &mesh) const;

    DynamicArray<Mesh *> m_items;
};

// The mesh collection of a model file (type 45057). Record: u32 count n,
// then n entries of (u32 mesh type id, the mesh's record); type id 0 leaves
// the entry empty.
class ModelComponentCollection_Mesh
    : public TypeInfoableDerived<kTypeModelComponentCollection_Mesh, ModelComponentCollection<Mesh, true>,
                                 ModelComponentCollection_Mesh, tModelComponent_creator<ModelComponentCollection_Mesh>>
{
public:
    ModelComponentCollection_Mesh() = default;
    ModelComponentCollection_Mesh(InputStream &stream, ModelMeta &meta);

    // The meta's mesh collection (created empty when missing).
    static ModelComponentCollection_Mesh &of(ModelMeta &meta);
};

} // namespace Fp

template<>
TypeInfo_WithCreatorRoot<Fp::Mesh_creator> TypeInfoableRoot<Fp::kTypeMesh, Fp::Mesh, Fp::Mesh_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<0u, Fp::ModelComponent, Fp::ModelComponentCollection<Fp::Mesh, true>,
                        Fp::ModelComponent_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<Fp::kTypeModelComponentCollection_Mesh, Fp::ModelComponentCollection<Fp::Mesh, true>,
                        Fp::ModelComponentCollection_Mesh,
                        Fp::tModelComponent_creator<Fp::ModelComponentCollection_Mesh>>::m_stypeInfo;

} // namespace Qv
