/*
 * Reads the meshes of a model file into a list addressed by index, and defines the type infos
 * through which meshes and their collection are created by type id. The collection's creator
 * builds the list empty or from a stream; when reading, each entry's id picks the creator that the
 * stream is handed on to. Each filled entry carries one reference, taken when the entry is made
 * and given back by the destructor, so code that changes the list must keep the two in balance.
 */
#include "scene/mesh.h"

#include "base/inputstream.h"
#include "base/syserror.h"
#include "scene/modelcheck.h"

namespace Qv {

namespace Fp {
namespace {

Mesh_creator meshCreator;
ModelComponent_creator collectionBaseCreator;
tModelComponent_creator<ModelComponentCollection_Mesh> meshCollectionCreator;

} // namespace
} // namespace Fp

// Objects in one file are initialised in the order of their definitions: keep the creators above
// these type infos, and the collection base's info above the derived one that takes it.
template<>
TypeInfo_WithCreatorRoot<Fp::Mesh_creator> TypeInfoableRoot<Fp::kTypeMesh, Fp::Mesh, Fp::Mesh_creator>::m_stypeInfo(
    Fp::kTypeMesh, "Fp::Mesh", Fp::meshCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<0u, Fp::ModelComponent, Fp::ModelComponentCollection<Fp::Mesh, true>,
                        Fp::ModelComponent_creator>::m_stypeInfo(0u, "Fp::ModelComponentCollection<Fp::Mesh, true>",
                                                                 Fp::ModelComponent::m_stypeInfo,
                                                                 Fp::collectionBaseCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<Fp::kTypeModelComponentCollection_Mesh, Fp::ModelComponentCollection<Fp::Mesh, true>,
                        Fp::ModelComponentCollection_Mesh,
                        Fp::tModelComponent_creator<Fp::ModelComponentCollection_Mesh>>::
        m_stypeInfo(Fp::kTypeModelComponentCollection_Mesh, "Fp::ModelComponentCollection_Mesh",
                    Fp::ModelComponentCollection<Fp::Mesh, true>::m_stypeInfo, Fp::meshCollectionCreator);

namespace Fp {

// ---------------------------------------------------------------- Mesh

Mesh_creator::~Mesh_creator() = default;

Mesh *Mesh_creator::create(InputStream &, ModelMeta &) const
{
    // Mesh has pure virtual methods, so there is no plain object to build for the root id.
    stopOnModelFile("a plain mesh (type 49152) cannot be created");
}

void Mesh::resolveReferences(ModelMeta &) {}

// ---------------------------------------------------------------- the collection

ModelComponent *tModelComponent_creator<ModelComponentCollection_Mesh>::create() const
{
    return new ModelComponentCollection_Mesh();
}

ModelComponent *tModelComponent_creator<ModelComponentCollection_Mesh>::create(InputStream &stream,
                                                                             ModelMeta &meta) const
{
    return new ModelComponentCollection_Mesh(stream, meta);
}

ModelComponentCollection<Mesh, true>::~ModelComponentCollection()
{
    // Deletes a mesh only when dropReference reports that this was the last reference.
    for (Mesh *mesh : m_items)
        if (mesh && mesh->dropReference())
            delete mesh;
    m_items.destroy();
}

void ModelComponentCollection<Mesh, true>::addTo(ModelMeta &meta)
{
    // A mesh's registration may not add entries, but index anyway: the
    // array must not be walked by pointer while it could grow.
    for (s32 i = 0; i < m_items.getCount(); ++i)
        if (Mesh *mesh = m_items[i])
            mesh->addTo(meta);
}

void ModelComponentCollection<Mesh, true>::resolveReferences(ModelMeta &meta)
{
    for (s32 i = 0; i < m_items.getCount(); ++i)
        if (Mesh *mesh = m_items[i])
            mesh->resolveReferences(meta);
}

Mesh *ModelComponentCollection<Mesh, true>::meshAt(u32 i, const char *what) const
{
    return m_items[checkModelIndex(i, m_items.getCount(), what)];
}

s32 ModelComponentCollection<Mesh, true>::find(const Mesh &mesh) const
{
    // Compares addresses, not contents: two equal meshes held as separate objects count as
    // different entries.
    for (s32 i = 0; i < m_items.getCount(); ++i)
        if (m_items[i] == &mesh)
            return i;
    return -1;
}

s32 ModelComponentCollection<Mesh, true>::add(Mesh &mesh)
{
    const s32 i = find(mesh);
    // A mesh already listed gets no second reference: adding A, B, A to an empty list returns 0,
    // 1, 0.
    if (i >= 0)
        return i;
    mesh.addReference();
    return m_items.addI(&mesh);
}

ModelComponentCollection_Mesh::ModelComponentCollection_Mesh(InputStream &stream, ModelMeta &meta)
{
    const s32 n = readModelCount(stream, 4, "mesh count");
    m_items.reserve(n);
    for (s32 i = 0; i < n; ++i) {
        // The entry exists (empty) before its record is read.
        m_items.add(nullptr);
        const u32 id = stream.fread_u32();
        // The empty entry stays in place so that later indices still fit the file: ids (x, 0, y)
        // give (mesh, null, mesh), and index 2 is still the third entry.
        if (id == 0)
            continue;
        // If this throws, the base class destructor still runs and drops the references of the
        // meshes read before.
        Mesh *mesh = findCreatorBelow(Mesh::m_stypeInfo, id, "mesh").create(stream, meta);
        mesh->addReference();
        m_items[i] = mesh;
    }
}

ModelComponentCollection_Mesh &ModelComponentCollection_Mesh::of(ModelMeta &meta)
{
    // The cast relies on the component registered under this type id being of this class.
    return static_cast<ModelComponentCollection_Mesh &>(meta.addModelComponent(kTypeModelComponentCollection_Mesh));
}

} // namespace Fp
} // namespace Qv
