#include "scene/modelmaterial.h"

#include "base/syserror.h"
#include "scene/modelmeta.h"

namespace Qv {

namespace {
Material_creator materialCreator;
Fp::MaterialRepositoryAddHook repositoryAddHook = nullptr;
} // namespace

template<>
TypeInfo_WithCreatorRoot<Material_creator>
    TypeInfoableRoot<Fp::kTypeMaterial, Material, Material_creator>::m_stypeInfo(Fp::kTypeMaterial, "Material",
                                                                                  materialCreator);

Material_creator::~Material_creator() = default;

Material *Material_creator::create(InputStream &, ModelMeta &) const
{
    fatalStop("model file: a plain material (type 20480) cannot be created");
}

Material::Material() = default;

Material::~Material() = default;

void Material::addTo(ModelMeta &meta) { meta.add(*this); }
void Material::resolveReferences(ModelMeta &) {}
void Material::changeReferences(const ModelMeta &, const ModelMeta &) {}

namespace Fp {

void setMaterialRepositoryAddHook(MaterialRepositoryAddHook hook) { repositoryAddHook = hook; }

void addToMaterialRepository(Material &material, bool notify)
{
    if (repositoryAddHook)
        repositoryAddHook(material, notify);
}

} // namespace Fp
} // namespace Qv
