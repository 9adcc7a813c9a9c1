#pragma once
// What model files need of materials: the root of the material kinds that a
// model file's materials list creates by type id, the operations through
// which a model registers, resolves, clones and rebinds its materials, and
// the hand-over of new materials to the global material repository.
//
// The renderer's material classes derive from Qv::Material and add the
// drawing side; the repository installs itself through
// setMaterialRepositoryAddHook. Without a hook (tools, tests of the scene
// alone) loaded materials live only through the references of the model.
#include "base/istring.h"
#include "base/sharedobject.h"
#include "base/typeinfo.h"
#include "scene/typeids.h"

namespace Qv {

class InputStream;
class Material;
class ModelMeta;

// Builds a material of one kind from its record; the root's is the fatal
// stop (a plain material cannot exist).
class Material_creator
{
public:
    virtual ~Material_creator();
    virtual Material *create(InputStream &stream, ModelMeta &meta) const;
};

class Material : public TypeInfoableRoot<Fp::kTypeMaterial, Material, Material_creator>, public VSharedObject
{
public:
    Material();
    ~Material() override;

    // A new material of the same kind.
    virtual Material *clone() const = 0;
    // Adds the material to the meta's material table.
    virtual void addTo(ModelMeta &meta);
    virtual void resolveReferences(ModelMeta &meta);
    // Rebinds what the material refers to from the source model's tables to
    // the destination's (after a model copy with cloned materials).
    virtual void changeReferences(const ModelMeta &source, const ModelMeta &destination);

    const IString &getName() const { return m_name; }

    IString m_name;
};

template<>
TypeInfo_WithCreatorRoot<Material_creator> TypeInfoableRoot<Fp::kTypeMaterial, Material, Material_creator>::m_stypeInfo;

namespace Fp {

// Receives every material that a model load or copy creates; notify says
// whether the per-context material managers are told at once.
using MaterialRepositoryAddHook = void (*)(Material &material, bool notify);
void setMaterialRepositoryAddHook(MaterialRepositoryAddHook hook);
// Hands the material to the installed hook (nothing without one).
void addToMaterialRepository(Material &material, bool notify);

} // namespace Fp
} // namespace Qv
