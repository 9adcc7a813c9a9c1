#pragma once
// Kinds that the scene tests register next to the engine's own: a material
// and a node that refers to a material and to another node by number, the
// way the engine's later kinds do.
#include <string>
#include <vector>

#include "scene/modelmeta.h"
#include "scene/space.h"
#include "tools/modelwriter/modelwriter.h"

namespace scenetest {

class TestMaterial_creator : public Qv::Material_creator
{
public:
    Qv::Material *create(Qv::InputStream &stream, Qv::ModelMeta &meta) const override;
};

class TestMaterialNode_creator : public Qv::Fp::Space_creator
{
public:
    Qv::Fp::Space *create(Qv::InputStream &stream, Qv::ModelMeta &meta) const override;
};

// Material kind 0x5FF0. Record: s32 name length (-1 none), the name, u32 tag.
class TestMaterial : public Qv::TypeInfoableDerived<0x5FF0u, Qv::Material, TestMaterial, TestMaterial_creator>
{
public:
    TestMaterial() = default;
    TestMaterial(Qv::InputStream &stream, Qv::ModelMeta &meta);
    Qv::Material *clone() const override;
    void resolveReferences(Qv::ModelMeta &meta) override;
    void changeReferences(const Qv::ModelMeta &source, const Qv::ModelMeta &destination) override;

    Qv::u32 tag = 0;
    const TestMaterial *cloneOf = nullptr;
    int changeReferencesCalls = 0;
};

// Node kind 0x1FF0 below the transformable. Record: the transformable record,
// then u32 material index (read at once against the materials list) and u32
// target node index (resolved in the pre-order pass against the spaces table).
class TestMaterialNode
    : public Qv::TypeInfoableDerived<0x1FF0u, Qv::Fp::Transformable, TestMaterialNode, TestMaterialNode_creator>
{
public:
    TestMaterialNode() = default;
    TestMaterialNode(Qv::InputStream &stream, Qv::ModelMeta &meta);
    Qv::Fp::Space *clone(Qv::u32 flags, const Qv::ModelMeta &source, Qv::ModelMeta &destination) const override;
    void addTo(Qv::ModelMeta &meta) override;
    using Qv::Fp::Transformable::addTo;
    void resolveReferences(Qv::ModelMeta &meta) override;

    Qv::SharedPointer<Qv::Material> material;
    Qv::u32 targetIndex = 0;
    Qv::Fp::Space *target = nullptr;
    // The model's base path joined to "tex.qvt" while the record was read.
    std::string texturePath;
};

// What the hooks and kinds saw, in order.
struct Journal {
    std::vector<std::string> resolvedNodes;
    std::vector<std::string> repositoryAdds;
    std::vector<bool> repositoryNotify;
    void clear() { *this = Journal(); }
};
Journal &journal();

// Installs a repository hook that records into the journal.
void installRepositoryHook();

// Bytes of the records above.
std::vector<Qv::u8> testMaterialRecord(const char *name, Qv::u32 tag);
ModelTool::NodeSpec testMaterialNode(const std::string &name, Qv::u32 materialIndex, Qv::u32 targetIndex);

} // namespace scenetest

template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Material_creator>
    Qv::TypeInfoableDerived<0x5FF0u, Qv::Material, scenetest::TestMaterial, scenetest::TestMaterial_creator>::m_stypeInfo;
template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Space_creator>
    Qv::TypeInfoableDerived<0x1FF0u, Qv::Fp::Transformable, scenetest::TestMaterialNode,
                            scenetest::TestMaterialNode_creator>::m_stypeInfo;
