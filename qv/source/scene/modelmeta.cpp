/*
 * Keeps the tables through which the parts of a model refer to each other by index, and fills two
 * of them from a stream. load and load_ read a type id, find its creator and let it build the
 * component or material from the bytes that follow. The add methods return the index an entry
 * already has, and the At methods check an index before using it. The meta owns its components and
 * deletes them, and shares its materials by reference; the destructor deletes none of the objects
 * in the other tables.
 */
#include "scene/modelmeta.h"

#include <cstring>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/syserror.h"
#include "scene/modelcheck.h"
#include "scene/space.h"
#include "scene/typeids.h"

namespace Qv {

namespace Fp {

namespace {

ModelComponent_creator modelComponentCreator;
ModelComponentRawCollection_creator rawCollectionCreator;

[[noreturn]] void stopNotInTable(const char *what)
{
    EmbeddedString<128> text;
    text.format("model meta: the %n is not in the table", what);
    Fp::stopWithMessage(text.view());
}

// The index of value in the table, or -1.
template<class T>
s32 findIn(const DynamicArray<T> &table, const T &value)
{
    for (s32 i = 0; i < table.getCount(); ++i)
        if (table[i] == value)
            return i;
    return -1;
}

// Adding A, B and A again gives 0, 1 and 0, so an entry keeps its first index. The search is
// linear, and each add costs time in proportion to the table's size.
template<class T>
s32 addOnce(DynamicArray<T> &table, const T &value)
{
    const s32 i = findIn(table, value);
    return i >= 0 ? i : table.addI(value);
}

} // namespace

ModelComponent::ModelComponent() = default;
ModelComponent::~ModelComponent() = default;
void ModelComponent::addTo(ModelMeta &) {}
void ModelComponent::resolveReferences(ModelMeta &) {}

ModelComponent_creator::~ModelComponent_creator() = default;

ModelComponent *ModelComponent_creator::create() const
{
    Fp::stopOnModelFile("a plain model component (type 45056) cannot be created");
}

ModelComponent *ModelComponent_creator::create(InputStream &, ModelMeta &) const
{
    Fp::stopOnModelFile("a plain model component (type 45056) cannot be created");
}

ModelComponent *ModelComponentRawCollection_creator::create() const
{
    return new tModelComponentRawCollection<Tc, 45311u>();
}

ModelComponent *ModelComponentRawCollection_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new tModelComponentRawCollection<Tc, 45311u>(stream, meta);
}

} // namespace Fp

// The order of these definitions matters: static objects of one source file are initialised from
// top to bottom, so the creators come before this root, and the root before the raw collection's
// entry, which is given it.
template<>
TypeInfo_WithCreatorRoot<Fp::ModelComponent_creator>
    TypeInfoableRoot<Fp::kTypeModelComponent, Fp::ModelComponent, Fp::ModelComponent_creator>::m_stypeInfo(
        Fp::kTypeModelComponent, "Fp::ModelComponent", Fp::modelComponentCreator);

// ---------------------------------------------------------------- raw collection

template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<Fp::kTypeModelComponentRawCollection, Fp::ModelComponent,
                        tModelComponentRawCollection<Fp::Tc, 45311u>, Fp::ModelComponentRawCollection_creator>::
        m_stypeInfo(Fp::kTypeModelComponentRawCollection, "tModelComponentRawCollection<Fp::Tc, 0xb0ff>",
                    Fp::ModelComponent::m_stypeInfo, Fp::rawCollectionCreator);

tModelComponentRawCollection<Fp::Tc, 45311u>::tModelComponentRawCollection() = default;

tModelComponentRawCollection<Fp::Tc, 45311u>::tModelComponentRawCollection(InputStream &stream, ModelMeta &)
{
    // Each block has a length field of 4 bytes, even when it is empty, which gives the minimum
    // size for the count check.
    const s32 n = Fp::readModelCount(stream, 4, "raw block count");
    m_blocks.reserve(n);
    for (s32 i = 0; i < n; ++i) {
        // The length is checked before the allocation, against the bytes behind the field. A
        // length of 0 passes and gives an empty block that still takes up an index.
        const s32 length = Fp::checkModelLength(stream, stream.fread_u32(), "raw block length");
        char *bytes = new char[static_cast<size_t>(length)];
        stream.fread_(bytes, length);
        // The string takes the array over, so nothing here deletes it.
        m_blocks.add().adopt(bytes, length);
    }
}

tModelComponentRawCollection<Fp::Tc, 45311u>::~tModelComponentRawCollection() = default;

const String &tModelComponentRawCollection<Fp::Tc, 45311u>::blockAt(u32 i, const char *what) const
{
    return m_blocks[Fp::checkModelIndex(i, m_blocks.getCount(), what)];
}

// Stores equal contents once and returns the index of the first match: "ab", "cd", "ab" give 0, 1,
// 0. Lengths are compared first, so memcmp stays inside both blocks, and two empty blocks match
// without their pointers being used.
s32 tModelComponentRawCollection<Fp::Tc, 45311u>::add(const PureString &bytes)
{
    for (s32 i = 0; i < m_blocks.getCount(); ++i)
        if (m_blocks[i].length() == bytes.length() &&
            (bytes.length() == 0 || std::memcmp(m_blocks[i].chars(), bytes.chars(), size_t(bytes.length())) == 0))
            return i;
    char *copy = new char[static_cast<size_t>(bytes.length())];
    if (bytes.length() > 0)
        std::memcpy(copy, bytes.chars(), static_cast<size_t>(bytes.length()));
    m_blocks.add().adopt(copy, bytes.length());
    return m_blocks.getCount() - 1;
}

// ---------------------------------------------------------------- meta

tModelMeta<Fp::Tc>::tModelMeta() = default;

tModelMeta<Fp::Tc>::~tModelMeta()
{
    // The table holds plain pointers, so destroying the array would not delete the components.
    // They go first, while the meta still holds its material references.
    for (Fp::ModelComponent *c : m_modelComponents)
        delete c;
    m_modelComponents.destroy();
    m_materials.destroy();
}

s32 tModelMeta<Fp::Tc>::addSpace(Fp::Space &space) { return Fp::addOnce(m_spaces, &space); }

s32 tModelMeta<Fp::Tc>::addTransformable(Fp::Transformable &transformable)
{
    return Fp::addOnce(m_transformables, &transformable);
}

s32 tModelMeta<Fp::Tc>::addProcessable(Fp::Processable &processable)
{
    return Fp::addOnce(m_processables, &processable);
}

s32 tModelMeta<Fp::Tc>::addRenderableSurface(Fp::RenderableSurface &surface)
{
    return Fp::addOnce(m_renderableSurfaces, &surface);
}

s32 tModelMeta<Fp::Tc>::addTexture(s32 textureId) { return Fp::addOnce(m_textures, textureId); }

s32 tModelMeta<Fp::Tc>::add(Material &material)
{
    // Identity decides, not content: two materials with equal fields get separate entries. Empty
    // slots left by load_ never match, since the address of a reference is not null.
    for (s32 i = 0; i < m_materials.getCount(); ++i)
        if (m_materials[i].get() == &material)
            return i;
    // The shared pointer takes the reference.
    m_materials.add(SharedPointer<Material>(&material));
    return m_materials.getCount() - 1;
}

s32 tModelMeta<Fp::Tc>::addAnimatable(Animatable &animatable) { return Fp::addOnce(m_animatables, &animatable); }

s32 tModelMeta<Fp::Tc>::indexOfSpace(const Fp::Space &space) const
{
    // The cast only fits the pointer type of the table; the space is compared by address and not
    // changed.
    const s32 i = Fp::findIn(m_spaces, const_cast<Fp::Space *>(&space));
    if (i < 0)
        Fp::stopNotInTable("space");
    return i;
}

s32 tModelMeta<Fp::Tc>::indexOfTransformable(const Fp::Transformable &transformable) const
{
    const s32 i = Fp::findIn(m_transformables, const_cast<Fp::Transformable *>(&transformable));
    if (i < 0)
        Fp::stopNotInTable("transformable");
    return i;
}

s32 tModelMeta<Fp::Tc>::index(const Material &material) const
{
    for (s32 i = 0; i < m_materials.getCount(); ++i)
        if (m_materials[i].get() == &material)
            return i;
    // stopNotInTable does not return, so this path needs no result.
    Fp::stopNotInTable("material");
}

Fp::Space &tModelMeta<Fp::Tc>::spaceAt(u32 index, const char *what) const
{
    return *m_spaces[Fp::checkModelIndex(index, m_spaces.getCount(), what)];
}

Fp::Transformable &tModelMeta<Fp::Tc>::transformableAt(u32 index, const char *what) const
{
    return *m_transformables[Fp::checkModelIndex(index, m_transformables.getCount(), what)];
}

Material *tModelMeta<Fp::Tc>::materialAt(u32 index, const char *what) const
{
    // An index in range can still give null, because load_ leaves a slot empty for a type id of 0.
    // Callers have to allow for that.
    return m_materials[Fp::checkModelIndex(index, m_materials.getCount(), what)].get();
}

Fp::ModelComponent &tModelMeta<Fp::Tc>::modelComponentAt(u32 index, const char *what) const
{
    return *m_modelComponents[Fp::checkModelIndex(index, m_modelComponents.getCount(), what)];
}

Fp::ModelComponent *tModelMeta<Fp::Tc>::findModelComponentByTypeId(u32 typeId) const
{
    // Where several components have the same type, the one added first is found.
    for (Fp::ModelComponent *c : m_modelComponents)
        if (c->getTypeId() == typeId)
            return c;
    return nullptr;
}

Fp::ModelComponent &tModelMeta<Fp::Tc>::getModelComponentByTypeId(u32 typeId) const
{
    Fp::ModelComponent *c = findModelComponentByTypeId(typeId);
    if (!c) {
        EmbeddedString<128> text;
        text.format("model file: no model component of type %n", typeId);
        Fp::stopWithMessage(text.view());
    }
    return *c;
}

Fp::ModelComponent &tModelMeta<Fp::Tc>::addModelComponent(u32 typeId)
{
    // Calling this twice with one type id gives the same component. The meta owns it, so the
    // caller must not delete the result.
    if (Fp::ModelComponent *c = findModelComponentByTypeId(typeId))
        return *c;
    Fp::ModelComponent *c = Fp::findCreatorBelow(Fp::ModelComponent::m_stypeInfo, typeId, "component").create();
    m_modelComponents.add(c);
    return *c;
}

String tModelMeta<Fp::Tc>::fullPath(const PureString &name) const
{
    // The base path goes only before relative names. Names that start with a slash or contain a
    // bar come back unchanged, and the length test guards the access to name[0].
    if (m_basePath.isEmpty() || (name.length() > 0 && name[0] == '/') || name.firstIndexOf("|") >= 0)
        return String(name);
    String path;
    // No separator is put in between, so the base path must bring its own: "models/" and
    // "wall.tga" give "models/wall.tga".
    path.format("%n%n", m_basePath, name);
    return path;
}

void tModelMeta<Fp::Tc>::reserveFor(const tModelMeta &other)
{
    // reserve is given the total, not the increase: 3 spaces here and 5 in the other meta ask for
    // 8. No entries are added.
    m_spaces.reserve(m_spaces.getCount() + other.m_spaces.getCount());
    m_transformables.reserve(m_transformables.getCount() + other.m_transformables.getCount());
    m_processables.reserve(m_processables.getCount() + other.m_processables.getCount());
    m_modelComponents.reserve(m_modelComponents.getCount() + other.m_modelComponents.getCount());
    m_renderableSurfaces.reserve(m_renderableSurfaces.getCount() + other.m_renderableSurfaces.getCount());
    m_textures.reserve(m_textures.getCount() + other.m_textures.getCount());
    m_materials.reserve(m_materials.getCount() + other.m_materials.getCount());
    m_animatables.reserve(m_animatables.getCount() + other.m_animatables.getCount());
}

void tModelMeta<Fp::Tc>::load(InputStream &stream)
{
    // The creators take a ModelMeta, so this object must be the base part of one; on a bare
    // tModelMeta the cast would not be valid.
    ModelMeta &meta = static_cast<ModelMeta &>(*this);
    const s32 n = Fp::readModelCount(stream, 4, "component count");
    for (s32 i = 0; i < n; ++i) {
        const u32 id = stream.fread_u32();
        // No entry is made for id 0, so later components move up: ids 45311, 0, 45311 give two
        // entries with indices 0 and 1. load_ keeps such a slot instead.
        if (id == 0)
            continue;
        // The creator must read exactly its own record, because the next id is taken from where it
        // stops. The component joins the table afterwards, so while it is being built a search
        // finds only earlier ones.
        Fp::ModelComponent *c =
            Fp::findCreatorBelow(Fp::ModelComponent::m_stypeInfo, id, "component").create(stream, meta);
        m_modelComponents.add(c);
    }
}

void ModelMeta::load_(InputStream &stream)
{
    const s32 n = Fp::readModelCount(stream, 4, "material count");
    // All slots exist before the first record is read, so a material's index is its place in the
    // file, also behind an id of 0. The loop assigns from slot 0 and would overwrite materials
    // added earlier.
    m_materials.resize(n);
    for (s32 i = 0; i < n; ++i) {
        const u32 id = stream.fread_u32();
        if (id == 0)
            continue;
        Material *m = Fp::findCreatorBelow(Material::m_stypeInfo, id, "material").create(stream, *this);
        // The table takes its reference before the hook sees the material, so the material already
        // has an owner if the hook takes and drops one of its own.
        m_materials[i] = m;
        Fp::addToMaterialRepository(*m, false);
    }
}

} // namespace Qv
