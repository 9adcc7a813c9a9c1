/*
 * Implements what all material kinds share: the type root, the record head, comparing and copying
 * the common fields, and the way to the repository. Most virtual methods here do nothing and leave
 * the work to the kinds that override them. The repository is reached through one function
 * pointer, which has to be installed before materials are loaded if it is to receive them.
 */
#include "scene/modelmaterial.h"

#include <memory>

#include "base/inputstream.h"
#include "base/syserror.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"

namespace Qv {

namespace {
Material_creator materialCreator;
// Setting a hook replaces the one before it. Materials handed over while this is null are not kept
// for a later hook.
Fp::MaterialRepositoryAddHook repositoryAddHook = nullptr;
} // namespace

template<>
TypeInfo_WithCreatorRoot<Material_creator>
    TypeInfoableRoot<Fp::kTypeMaterial, Material, Material_creator>::m_stypeInfo(Fp::kTypeMaterial, "Material",
                                                                                  materialCreator);

GraphicsResource::~GraphicsResource() = default;

void GraphicsResource::freeFromMainMemory() {}

Material_creator::~Material_creator() = default;

Material *Material_creator::create(InputStream &, ModelMeta &) const
{
    Fp::stopOnModelFile("a plain material (type 20480) cannot be created");
}

Material::Material(InputStream &stream, ModelMeta &)
{
    const s32 nameLength = stream.fread_s32();
    if (nameLength != -1) {
        // The message shows the unsigned value: a length of -2 is reported as 4294967294, outside
        // 0 to 2147483646.
        if (nameLength < 0)
            Fp::stopOnModelFileValue("material name length", static_cast<u32>(nameLength), 0x7FFFFFFFu);
        const s32 n = Fp::checkModelLength(stream, static_cast<u32>(nameLength), "material name length");
        std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(n) + 1]);
        stream.fread_(bytes.get(), n);
        m_name.set(bytes.get(), n);
    }
    m_priority = stream.fread_s32();
    m_flags = stream.fread_u8() | flagInstanceHashStale;
}

Material::~Material() = default;

u32 Material::sortHint(GraphicsContext &, u32) const { return 0; }
void Material::addTo(ModelMeta &meta) { meta.add(*this); }
void Material::resolveReferences(ModelMeta &) {}
void Material::resolveBitmapReferences() {}
void Material::changeReferences(const ModelMeta &, const ModelMeta &) {}
void Material::calculateInstanceHash() {}

bool Material::equals__(const Material &other) const
{
    // The exclusive or leaves the differing bits and the mask drops those above the file's byte,
    // so 0x01000003 and 0x00000003 count as equal.
    return m_priority == other.m_priority && ((m_flags ^ other.m_flags) & flagsByteMask) == 0;
}

void Material::copyTo_(Material &target) const
{
    target.m_prototypeIndex = m_prototypeIndex;
    target.m_name = m_name;
    target.m_priority = m_priority;
    target.m_flags = m_flags | flagInstanceHashStale;
}

namespace Fp {

void setMaterialRepositoryAddHook(MaterialRepositoryAddHook hook) { repositoryAddHook = hook; }

MaterialRepositoryAddHook getMaterialRepositoryAddHook() { return repositoryAddHook; }

void addToMaterialRepository(Material &material, bool notify)
{
    if (repositoryAddHook)
        repositoryAddHook(material, notify);
}

} // namespace Fp
} // namespace Qv
