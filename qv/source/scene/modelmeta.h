#pragma once
// Qv::ModelMeta: the load-time index tables through which the records of a
// model file refer to each other by number, and the model components that
// carry shared objects (meshes, skeletons, shader programs, raw blocks)
// through a load.
//
// The loader fills the tables in a fixed order (materials list, components
// list, then the nodes as their records are read, then every node again in
// file order), so that writer and reader agree on every number. The adding
// operations search the table first and return the index an object already
// has; otherwise they append. A meta lives only during a load, a copy or a
// lookup; nothing may keep pointers into it.
//
// Numbers taken from a file go through the checked accessors (spaceAt,
// transformableAt, materialAt, ...): a number outside its table is the fatal
// stop with a message, never a read out of bounds.
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "base/typeinfo.h"
#include "scene/modelmaterial.h"
#include "scene/typeids.h"

namespace Qv {

class Animatable;
class InputStream;

namespace Fp {

class Processable;
class RenderableSurface;
class Space;
class Transformable;
struct Tc
{
};

class ModelComponent;

// Builds a model component of one kind, from its record or empty (for a meta
// that is built from a loaded model rather than read from a file). The
// root's operations are the fatal stop: a plain component cannot exist.
class ModelComponent_creator
{
public:
    virtual ~ModelComponent_creator();
    virtual ModelComponent *create() const;
    virtual ModelComponent *create(InputStream &stream, ModelMeta &meta) const;
};

// A load-time table of shared objects that records refer to by index. It lives
// as long as the meta; the objects in it survive through the references that
// nodes and meshes take on them.
class ModelComponent : public TypeInfoableRoot<kTypeModelComponent, ModelComponent, ModelComponent_creator>
{
public:
    ModelComponent();
    virtual ~ModelComponent();
    ModelComponent(const ModelComponent &) = delete;
    ModelComponent &operator=(const ModelComponent &) = delete;

    virtual void addTo(ModelMeta &meta);
    virtual void resolveReferences(ModelMeta &meta);
};

class ModelComponentRawCollection_creator : public ModelComponent_creator
{
public:
    ModelComponent *create() const override;
    ModelComponent *create(InputStream &stream, ModelMeta &meta) const override;
};

} // namespace Fp

template<>
TypeInfo_WithCreatorRoot<Fp::ModelComponent_creator>
    TypeInfoableRoot<Fp::kTypeModelComponent, Fp::ModelComponent, Fp::ModelComponent_creator>::m_stypeInfo;

template<class C, u32 Id>
class tModelComponentRawCollection;

// Byte blocks carried by a model file (effect sources, state blobs) for the
// kinds that refer to them by index. Record: u32 count n, then n times (u32
// length k, k bytes).
template<>
class tModelComponentRawCollection<Fp::Tc, 45311u>
    : public TypeInfoableDerived<Fp::kTypeModelComponentRawCollection, Fp::ModelComponent,
                                 tModelComponentRawCollection<Fp::Tc, 45311u>, Fp::ModelComponentRawCollection_creator>
{
public:
    tModelComponentRawCollection();
    tModelComponentRawCollection(InputStream &stream, ModelMeta &meta);
    ~tModelComponentRawCollection() override;

    s32 getCount() const { return m_blocks.getCount(); }
    // Block i (checked: a number outside the collection is the fatal stop).
    const String &blockAt(u32 i, const char *what) const;
    // Appends a copy of the bytes unless a block of the same bytes is there
    // (an empty block is added once); the index of the block.
    s32 add(const PureString &bytes);

    DynamicArray<String> m_blocks;
};

template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<Fp::kTypeModelComponentRawCollection, Fp::ModelComponent,
                        tModelComponentRawCollection<Fp::Tc, 45311u>, Fp::ModelComponentRawCollection_creator>::m_stypeInfo;

template<class C>
class tModelMeta;

template<>
class tModelMeta<Fp::Tc>
{
protected:
    // Metas are made as Qv::ModelMeta.
    tModelMeta();

public:
    // Destroys the model components and releases the materials.
    ~tModelMeta();
    tModelMeta(const tModelMeta &) = delete;
    tModelMeta &operator=(const tModelMeta &) = delete;

    // --- adding (the index the object has or gets)
    s32 addSpace(Fp::Space &space);
    s32 addTransformable(Fp::Transformable &transformable);
    s32 addProcessable(Fp::Processable &processable);
    s32 addRenderableSurface(Fp::RenderableSurface &surface);
    s32 addTexture(s32 textureId);
    // Takes one reference on a material it appends.
    s32 add(Material &material);
    s32 addAnimatable(Animatable &animatable);

    // --- indices of objects that must be present (fatal stop otherwise)
    s32 indexOfSpace(const Fp::Space &space) const;
    s32 indexOfTransformable(const Fp::Transformable &transformable) const;
    s32 index(const Material &material) const;

    // --- checked lookups of numbers read from files
    Fp::Space &spaceAt(u32 index, const char *what) const;
    Fp::Transformable &transformableAt(u32 index, const char *what) const;
    // The material entry (null for an entry that the file left empty).
    Material *materialAt(u32 index, const char *what) const;
    Fp::ModelComponent &modelComponentAt(u32 index, const char *what) const;

    // --- model components
    // The first component of the id, or a new empty one appended.
    Fp::ModelComponent &addModelComponent(u32 typeId);
    // The first component of the id; none is the fatal stop.
    Fp::ModelComponent &getModelComponentByTypeId(u32 typeId) const;
    Fp::ModelComponent *findModelComponentByTypeId(u32 typeId) const;

    // The name joined to the model's base path: unchanged when the base path
    // is empty, the name starts with '/' or names a package member ('|').
    String fullPath(const PureString &name) const;
    // Grows every table's capacity to its own count plus the other's.
    void reserveFor(const tModelMeta &other);
    // Reads the components list.
    void load(InputStream &stream);

    DynamicArray<Fp::Space *> m_spaces;
    DynamicArray<Fp::Transformable *> m_transformables;
    DynamicArray<Fp::Processable *> m_processables;
    DynamicArray<Fp::ModelComponent *> m_modelComponents;
    DynamicArray<Fp::RenderableSurface *> m_renderableSurfaces;
    DynamicArray<s32> m_textures;
    DynamicArray<SharedPointer<Material>> m_materials;
    DynamicArray<Animatable *> m_animatables;
    String m_basePath;
};

class ModelMeta : public tModelMeta<Fp::Tc>
{
public:
    // Reads the materials list: each entry's kind is created by its type id and
    // handed to the material repository without notifying the managers.
    void load_(InputStream &stream);
};

} // namespace Qv
