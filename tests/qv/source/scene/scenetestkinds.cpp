#include "scenetestkinds.h"

#include <gtest/gtest.h>

#include "base/inputstream.h"
#include "base/typeinfo.h"

namespace scenetest {

namespace {

TestMaterial_creator testMaterialCreator;
TestMaterialNode_creator testMaterialNodeCreator;

// The registry links its records at start-up; the tests run without the
// engine's start-up, so they link it themselves.
class SceneTestRegistryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { Qv::TypeInfo::update(); }
};
::testing::Environment *const sceneTestRegistry =
    ::testing::AddGlobalTestEnvironment(new SceneTestRegistryEnvironment);

std::string nameOf(const Qv::IString &s) { return s.isNull() ? std::string("(none)") : std::string(s.chars(), s.length()); }

} // namespace

Qv::Material *TestMaterial_creator::create(Qv::InputStream &stream, Qv::ModelMeta &meta) const
{
    return new TestMaterial(stream, meta);
}

Qv::Fp::Space *TestMaterialNode_creator::create(Qv::InputStream &stream, Qv::ModelMeta &meta) const
{
    return new TestMaterialNode(stream, meta);
}

Journal &journal()
{
    static Journal j;
    return j;
}

TestMaterial::TestMaterial(Qv::InputStream &stream, Qv::ModelMeta &)
{
    stream.fread_4ln(m_name);
    tag = stream.fread_u32();
}

Qv::Material *TestMaterial::clone() const
{
    auto *m = new TestMaterial();
    m->m_name = m_name;
    m->tag = tag;
    m->cloneOf = this;
    return m;
}

void TestMaterial::resolveReferences(Qv::ModelMeta &) { journal().resolvedNodes.push_back("material " + nameOf(m_name)); }

void TestMaterial::changeReferences(const Qv::ModelMeta &, const Qv::ModelMeta &) { ++changeReferencesCalls; }

TestMaterialNode::TestMaterialNode(Qv::InputStream &stream, Qv::ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    material = meta.materialAt(stream.fread_u32(), "test material index");
    targetIndex = stream.fread_u32();
    const Qv::String path = meta.fullPath("tex.qvt");
    texturePath.assign(path.chars() ? path.chars() : "", static_cast<size_t>(path.length()));
}

Qv::Fp::Space *TestMaterialNode::clone(Qv::u32 flags, const Qv::ModelMeta &source, Qv::ModelMeta &destination) const
{
    auto *n = new TestMaterialNode();
    copyTo_(*n, flags);
    if (material)
        n->material = destination.m_materials[source.index(*material)];
    return n;
}

void TestMaterialNode::addTo(Qv::ModelMeta &meta)
{
    Transformable::addTo(meta);
    if (material)
        material->addTo(meta);
}

void TestMaterialNode::resolveReferences(Qv::ModelMeta &meta)
{
    Transformable::resolveReferences(meta);
    target = &meta.spaceAt(targetIndex, "test target index");
    journal().resolvedNodes.push_back(nameOf(getName()));
}

void installRepositoryHook()
{
    Qv::Fp::setMaterialRepositoryAddHook([](Qv::Material &m, bool notify) {
        journal().repositoryAdds.push_back(nameOf(m.getName()));
        journal().repositoryNotify.push_back(notify);
    });
}

std::vector<Qv::u8> testMaterialRecord(const char *name, Qv::u32 tag)
{
    ModelTool::ByteWriter out;
    if (name) {
        out.u32_(static_cast<Qv::u32>(std::char_traits<char>::length(name)));
        out.bytes(name, std::char_traits<char>::length(name));
    } else {
        out.u32_(0xFFFFFFFFu);
    }
    out.u32_(tag);
    return out.get();
}

ModelTool::NodeSpec testMaterialNode(const std::string &name, Qv::u32 materialIndex, Qv::u32 targetIndex)
{
    ModelTool::NodeSpec n;
    n.typeId = TestMaterialNode::typeId;
    n.name = name;
    ModelTool::ByteWriter out;
    out.u32_(materialIndex);
    out.u32_(targetIndex);
    n.kindRecord = out.get();
    return n;
}

} // namespace scenetest

template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Material_creator>
    Qv::TypeInfoableDerived<0x5FF0u, Qv::Material, scenetest::TestMaterial, scenetest::TestMaterial_creator>::m_stypeInfo(
        0x5FF0u, "TestMaterial", Qv::Material::m_stypeInfo, scenetest::testMaterialCreator);
template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Space_creator>
    Qv::TypeInfoableDerived<0x1FF0u, Qv::Fp::Transformable, scenetest::TestMaterialNode,
                            scenetest::TestMaterialNode_creator>::m_stypeInfo(0x1FF0u, "TestMaterialNode",
                                                                              Qv::Fp::Transformable::m_stypeInfo,
                                                                              scenetest::testMaterialNodeCreator);
