/*
 * Supplies a material kind and a node kind that exist only for tests, registered so that a model
 * load can create them from a file by type id. Loading goes from the type record to its creator
 * and on to the constructor, which reads the fields that the record builders near the end write.
 * What happens to the objects afterwards goes into one shared journal, where tests can check names
 * and order. The repository hook feeds the same journal while it is installed.
 */
#include "scenetestkinds.h"

#include <gtest/gtest.h>

#include "base/inputstream.h"
#include "base/typeinfo.h"

namespace scenetest {

namespace {

// Defined above the type records at the end of the file, which are constructed with them.
TestMaterial_creator testMaterialCreator;
TestMaterialNode_creator testMaterialNodeCreator;

// The registry links its records at start-up; the tests run without the
// engine's start-up, so they link it themselves.
class SceneTestRegistryEnvironment : public ::testing::Environment
{
public:
    // Runs before the first test but after static construction, when the records in this program
    // exist. GoogleTest owns the environment object and deletes it.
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
    // Never destroyed: the global material repository deletes test materials
    // at exit, after the test program's own statics are gone.
    static Journal &j = *new Journal;
    return j;
}

// The base constructor reads the common head first; the two words after it must be read in the
// order testMaterialRecord writes them.
TestMaterial::TestMaterial(Qv::InputStream &stream, Qv::ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    tag = stream.fread_u32();
    m_prototypeHash = stream.fread_u32();
}

// The name is still alive here, because the base part is destroyed after this body.
TestMaterial::~TestMaterial() { journal().destroyedMaterials.push_back(nameOf(m_name)); }

// Counts up here and down in removeFrom, so 0 means that uploads and removals balance.
void TestMaterial::upload(Qv::GraphicsContext &, bool) { ++uploads; }
void TestMaterial::removeFrom(Qv::GraphicsContext &) { --uploads; }

// copyTo_ copies the base part, while the fields of this class are copied by hand, so a new field
// needs a line here. cloneOf does not own the original.
Qv::Material *TestMaterial::clone() const
{
    auto *m = new TestMaterial();
    copyTo_(*m);
    m->tag = tag;
    m->m_prototypeHash = m_prototypeHash;
    m->cloneOf = this;
    return m;
}

Qv::s32 TestMaterial::sceneRenderPriority() const { return m_priority * 4; }
Qv::s32 TestMaterial::nPasses(Qv::GraphicsContext &) const { return 1; }
Qv::s32 TestMaterial::begin(Qv::GraphicsContext &, Qv::s32) const { return 1; }
Qv::PassParameters_ *TestMaterial::beginPass(Qv::GraphicsContext &, Qv::s32) const { return nullptr; }
void TestMaterial::setPass(Qv::Graphics &, Qv::PassParameters_ *, const float *, Qv::u32) const {}
void TestMaterial::endPass(Qv::GraphicsContext &, Qv::s32) const {}
void TestMaterial::end(Qv::GraphicsContext &, Qv::s32) const {}

// The prefix tells materials from nodes, which write to the same list.
void TestMaterial::resolveReferences(Qv::ModelMeta &) { journal().resolvedNodes.push_back("material " + nameOf(m_name)); }

void TestMaterial::changeReferences(const Qv::ModelMeta &, const Qv::ModelMeta &) { ++changeReferencesCalls; }

bool TestMaterial::equals_(const Qv::Material &other) const
{
    const auto *o = dynamic_cast<const TestMaterial *>(&other);
    // A material of another kind makes the cast null, and the test ends before the tag is read.
    return o && equals__(other) && o->tag == tag;
}

TestMaterialNode::TestMaterialNode(Qv::InputStream &stream, Qv::ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    // The material is looked up at once, so the materials must be in meta before the nodes are
    // read. For the target only the index is kept, as that node may not have been read yet;
    // resolveReferences turns it into a pointer.
    material = meta.materialAt(stream.fread_u32(), "test material index");
    targetIndex = stream.fread_u32();
    const Qv::String path = meta.fullPath("tex.qvt");
    // std::string must not be given a null pointer, even with length 0.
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

namespace {
// Holds the hook that was in place before, for removeRepositoryHook to put back. There is one
// slot, so installs must not be nested.
Qv::Fp::MaterialRepositoryAddHook replacedHook = nullptr;
}

void installRepositoryHook()
{
    replacedHook = Qv::Fp::getMaterialRepositoryAddHook();
    Qv::Fp::setMaterialRepositoryAddHook([](Qv::Material &m, bool notify) {
        // Both lists grow together, so entries with the same index describe the same add.
        journal().repositoryAdds.push_back(nameOf(m.getName()));
        journal().repositoryNotify.push_back(notify);
    });
}

void removeRepositoryHook() { Qv::Fp::setMaterialRepositoryAddHook(replacedHook); }

std::vector<Qv::u8> testMaterialRecord(const char *name, Qv::u32 tag, Qv::u32 prototypeHash, Qv::s32 priority,
                                       Qv::u8 flags)
{
    ModelTool::ByteWriter out;
    // A null name is written as no name at all, which is not the same as an empty one.
    ModelTool::writeMaterialHead(out, name ? std::optional<std::string>(name) : std::nullopt, priority, flags);
    out.u32_(tag);
    out.u32_(prototypeHash);
    return out.get();
}

ModelTool::NodeDescription testMaterialNode(const std::string &name, Qv::u32 materialIndex, Qv::u32 targetIndex)
{
    ModelTool::NodeDescription n;
    n.typeId = TestMaterialNode::typeId;
    n.name = name;
    ModelTool::ByteWriter out;
    // The indices are written unchecked, in the order the TestMaterialNode constructor reads them,
    // so a test can also write one that is out of range.
    out.u32_(materialIndex);
    out.u32_(targetIndex);
    n.kindRecord = out.get();
    return n;
}

} // namespace scenetest

// The id stands both in the template arguments and in the constructor call, and the two must
// agree. The parent record must likewise belong to the base class named there.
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
