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

// Material kind 0x5FF0. Record: the material head (name, priority, flags
// byte), u32 tag, u32 prototype hash. Materials of equal tag are equal
// prototypes; the drawing operations only count their calls.
class TestMaterial : public Qv::TypeInfoableDerived<0x5FF0u, Qv::Material, TestMaterial, TestMaterial_creator>
{
public:
    TestMaterial() = default;
    TestMaterial(Qv::InputStream &stream, Qv::ModelMeta &meta);
    ~TestMaterial() override;
    void upload(Qv::GraphicsContext &context, bool flag) override;
    void removeFrom(Qv::GraphicsContext &context) override;
    Qv::Material *clone() const override;
    Qv::s32 sceneRenderPriority() const override;
    Qv::s32 nPasses(Qv::GraphicsContext &context) const override;
    Qv::s32 begin(Qv::GraphicsContext &context, Qv::s32 mode) const override;
    Qv::PassParameters_ *beginPass(Qv::GraphicsContext &context, Qv::s32 mode) const override;
    void setPass(Qv::Graphics &graphics, Qv::PassParameters_ *pass, const float *matrices,
                 Qv::u32 flags) const override;
    void endPass(Qv::GraphicsContext &context, Qv::s32 mode) const override;
    void end(Qv::GraphicsContext &context, Qv::s32 mode) const override;
    void resolveReferences(Qv::ModelMeta &meta) override;
    void changeReferences(const Qv::ModelMeta &source, const Qv::ModelMeta &destination) override;
    bool equals_(const Qv::Material &other) const override;
    bool prototypeEquals(const TestMaterial &other) const { return tag == other.tag; }

    Qv::u32 tag = 0;
    Qv::u32 m_prototypeHash = 0;
    const TestMaterial *cloneOf = nullptr;
    int changeReferencesCalls = 0;
    int uploads = 0;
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
    std::vector<std::string> destroyedMaterials;
    void clear() { *this = Journal(); }
};
Journal &journal();

// Installs a repository hook that records into the journal, and puts the one
// it replaced back.
void installRepositoryHook();
void removeRepositoryHook();

// Bytes of the records above.
std::vector<Qv::u8> testMaterialRecord(const char *name, Qv::u32 tag, Qv::u32 prototypeHash = 0, Qv::s32 priority = 0,
                                       Qv::u8 flags = 0);
ModelTool::NodeDescription testMaterialNode(const std::string &name, Qv::u32 materialIndex, Qv::u32 targetIndex);

} // namespace scenetest

template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Material_creator>
    Qv::TypeInfoableDerived<0x5FF0u, Qv::Material, scenetest::TestMaterial, scenetest::TestMaterial_creator>::m_stypeInfo;
template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Space_creator>
    Qv::TypeInfoableDerived<0x1FF0u, Qv::Fp::Transformable, scenetest::TestMaterialNode,
                            scenetest::TestMaterialNode_creator>::m_stypeInfo;
