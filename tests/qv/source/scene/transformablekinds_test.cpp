// The transformable kinds of model files, the mesh collection and mesh
// nodes, look-at constraints and splines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/inputstream.h"
#include "base/memoryinputstream.h"
#include "scene/mesh.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/spline.h"
#include "scene/transformablekinds.h"
#include "scenetestkinds.h"
#include "tools/modelwriter/noderecords.h"

namespace kindstest {

using Qv::u32;
using Qv::Fp::Space;

// Only the base Mesh is named here, because TestMesh takes this class as a template argument and
// is still incomplete. create() is therefore defined further down, where new TestMesh() can
// compile.
class TestMesh_creator : public Qv::Fp::Mesh_creator {
public:
    Qv::Fp::Mesh* create(Qv::InputStream& stream, Qv::ModelMeta& meta) const override;
};

// The specialization declared next needs this name as a template argument, before the class itself
// can be written.
class TestMesh;

} // namespace kindstest

// Without an initializer this only declares the specialized static member. It has to come before
// TestMesh derives from the template, so that no use can instantiate the general member first. The
// definition with its values follows once testMeshCreator exists.
template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Mesh_creator>
    Qv::TypeInfoableDerived<0xC0F0u, Qv::Fp::Mesh, kindstest::TestMesh, kindstest::TestMesh_creator>::m_stypeInfo;

namespace kindstest {

// Mesh kind 0xC0F0. Record: u32 tag. It counts what the engine asks of it.
class TestMesh : public Qv::TypeInfoableDerived<0xC0F0u, Qv::Fp::Mesh, TestMesh, TestMesh_creator> {
public:
    // Together with the destructor this keeps a running count of live meshes. create() and both
    // clones go through this constructor, so the tests can tell when the last reference to a mesh
    // has gone.
    TestMesh() { ++alive; }
    ~TestMesh() override { --alive; }

    Qv::s32 nSurfaces() const override { return 0; }
    const Qv::Fp::RenderableSurface* surface(Qv::s32) const override { return nullptr; }
    Qv::Fp::RenderableSurface* surface(Qv::s32) override { return nullptr; }
    void removeSurface(Qv::s32) override {}
    void getBoundingSphere(const Space&, Qv::BoundingSphere_float&) const override {}
    Qv::s32 bound(const Space&, const Qv::Fp::Camera&) override { return 1; }
    Qv::s32 bound(const Qv::Fp::Frustum&, const Qv::Matrix_float&) const override { return 1; }
    // A hit is a fraction of the segment from 0 to 1, so 2 lies beyond its end and means no hit.
    // The rectangle test expects the same value for its misses.
    float intersectSegmentMin(const Space&, const Qv::Point3_float&, const Qv::Vector3_float&,
                              const Qv::Fp::RenderableSurface*&) const override
    {
        return 2.0f;
    }
    // Carries the tag over so that a copy can be matched to its source, and stores the word it was
    // given. The deep copy test reads that word back to see which flags reached the mesh.
    Qv::Fp::Mesh* clone(u32 word, const Qv::ModelMeta&, Qv::ModelMeta&) const override
    {
        auto* m = new TestMesh();
        m->tag = tag;
        m->cloneWord = word;
        return m;
    }
    // This overload passes on neither tag nor word; both stay 0 in the new mesh.
    Qv::Fp::Mesh* clone(bool, bool) const override { return new TestMesh(); }
    void render(Qv::Graphics&, const Qv::Matrix_float&, const Qv::RenderFlags&) const override {}
    void getBoundingSphere(Qv::BoundingSphere_float&) const override {}
    // Overriding one overload hides the base class's others of the same name, which the using
    // declarations below bring back for addTo and getBoundingSphere.
    void addTo(Qv::ModelMeta&) const override { ++addToCalls; }
    bool equals(const Qv::Fp::Mesh&) const override { return false; }
    void resolveReferences(Qv::ModelMeta&) override { ++resolveCalls; }
    using Qv::Fp::Mesh::addTo;
    using Qv::Fp::Mesh::getBoundingSphere;

    // Identifies the mesh in the tests: it is the only thing read from the file record, so it
    // tells which collection entry a node received.
    u32 tag = 0;
    u32 cloneWord = 0;
    // Mutable because addTo() is const and still has to count its calls.
    mutable int addToCalls = 0;
    int resolveCalls = 0;
    // Shared by all test meshes and set back to 0 by the fixture before each test, so the counts
    // that tests expect start from nothing.
    static int alive;
};
int TestMesh::alive = 0;

// The type info defined below receives this object by reference. Both are at namespace scope in
// this order, so the creator is constructed first.
TestMesh_creator testMeshCreator;

// Reads exactly the one u32 that word() writes for an entry. The mesh starts with no calls
// counted, so later counts come from the load and the test alone.
Qv::Fp::Mesh* TestMesh_creator::create(Qv::InputStream& stream, Qv::ModelMeta&) const
{
    auto* m = new TestMesh();
    m->tag = stream.fread_u32();
    return m;
}

// An older id that files may still name: it stands for the test mesh.
class OldTestMesh_creator : public Qv::Fp::Mesh_creator {
public:
    // SetUp() names 0xC0F0 as the replacement for this kind's id, so a load should go to
    // TestMesh_creator instead. If this one is called, ADD_FAILURE marks the test as failed but
    // lets it run on, with a null mesh.
    Qv::Fp::Mesh* create(Qv::InputStream&, Qv::ModelMeta&) const override
    {
        ADD_FAILURE() << "the replaced kind was created";
        return nullptr;
    }
};
OldTestMesh_creator oldTestMeshCreator;

} // namespace kindstest

// Defines the member declared near the top. The id given here has to equal the template argument
// 0xC0F0, which is also the replacement id that the fixture sets.
template<>
Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Mesh_creator>
    Qv::TypeInfoableDerived<0xC0F0u, Qv::Fp::Mesh, kindstest::TestMesh, kindstest::TestMesh_creator>::m_stypeInfo(
        0xC0F0u, "TestMesh (test)", Qv::Fp::Mesh::m_stypeInfo, kindstest::testMeshCreator);

namespace {

using kindstest::oldTestMeshCreator;
using kindstest::TestMesh;
using ModelTool::ModelDescription;
using ModelTool::NodeDescription;
using Qv::u32;
using Qv::u8;
using Qv::Fp::Model;
using Qv::Fp::Space;
using Qv::Fp::Transformable;

// A function-local static is built on the first call, which comes from SetUp() while tests run,
// after the namespace-scope objects it refers to have been constructed. Later calls return the
// same object, so the old id is set up once per process.
Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Mesh_creator>& oldTestMeshType()
{
    static Qv::TypeInfo_WithCreatorDerived<Qv::Fp::Mesh_creator> type(0xC0F1u, "OldTestMesh (test)",
                                                                       Qv::Fp::Mesh::m_stypeInfo, oldTestMeshCreator);
    return type;
}

// Builds the record of one test mesh: a single u32 tag, as TestMesh_creator::create() reads it.
std::vector<u8> word(u32 v)
{
    ModelTool::ByteWriter w;
    w.u32_(v);
    return w.get();
}

// ---------------------------------------------------------------- loading

void loadKindsModel(Model& model, const ModelDescription& description)
{
    // The description is written to bytes in memory and read back through the normal loader, so
    // the tests cover the file format and not only the objects. The stream gets a pointer into the
    // vector, which therefore has to stay alive until the load ends.
    Qv::TypeInfo::update();
    const std::vector<u8> bytes = ModelTool::writeModel(description);
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    // The name given here turns up in the loader's messages; the mesh number test matches it in
    // its expected text.
    model.loadWithHeader("kinds/test.qvm", stream, nullptr, nullptr);
}

// Leaves matrix, children and constraints at their defaults; callers that need them set them
// afterwards.
NodeDescription kindNode(const std::string& name, u32 type, std::vector<u8> record)
{
    NodeDescription n;
    n.typeId = type;
    n.named(name);
    n.kindRecord = std::move(record);
    return n;
}

// Meshes: 0 tag 7, 1 empty, 2 the old id (tag 9), 3 tag 11 that no node uses.
ModelDescription meshModel(std::vector<NodeDescription> nodes)
{
    ModelDescription d;
    // The position in this list is the mesh number that nodes refer to, so inserting an entry
    // shifts the numbers used by the tests. Type id 0 comes without any record bytes and makes the
    // empty entry.
    d.components.push_back({Qv::Fp::kTypeModelComponentCollection_Mesh,
                            ModelTool::meshCollectionRecord(
                                {{TestMesh::typeId, word(7)}, {0, {}}, {0xC0F1u, word(9)}, {TestMesh::typeId, word(11)}})});
    d.root.named("root");
    for (NodeDescription& n : nodes)
        d.root.add(n);
    return d;
}

// Both casts are unchecked: the name has to belong to a mesh node of the model, and its mesh has
// to be a TestMesh. A node without a mesh gives null, which callers compare before reading fields.
TestMesh* meshOf(const Model& model, const char* name)
{
    auto* node = static_cast<Qv::Fp::Transformable_Mesh*>(model.findSpaceByName(Qv::PureString(name)));
    return static_cast<TestMesh*>(node->getMesh());
}

// Every model from meshModel() contains an entry with the old id, so the replacement has to be in
// place before any test loads one. The fixture sets it first, then calls update(), then clears the
// mesh count.
class TransformableKindsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldTestMeshType().setReplacementId(0xC0F0u);
        Qv::TypeInfo::update();
        TestMesh::alive = 0;
    }
};

// Runs in an inner block so that the model is destroyed before the last check, which then sees
// that no mesh outlives it.
TEST_F(TransformableKindsTest, MeshNodesTakeTheirMeshesFromTheCollection)
{
    {
        Model model;
        // Entries 0, 2 and 3 create meshes with tags 7, 9 and 11, and entry 1 creates none. Nodes
        // a and d share number 0 and nobody asks for 3, so of three created meshes two remain
        // after the load.
        loadKindsModel(model, meshModel({kindNode("a", Qv::Fp::kTypeTransformable_Mesh, ModelTool::meshNodeRecord(0)),
                               kindNode("b", Qv::Fp::kTypeTransformable_Mesh, ModelTool::meshNodeRecord(2)),
                               kindNode("c", Qv::Fp::kTypeTransformable_Mesh, ModelTool::meshNodeRecord(1)),
                               kindNode("d", Qv::Fp::kTypeTransformable_Mesh, ModelTool::meshNodeRecord(0))}));
        TestMesh* a = meshOf(model, "a");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->tag, 7u);
        // The replaced id made the kind that replaces it.
        ASSERT_NE(meshOf(model, "b"), nullptr);
        EXPECT_EQ(meshOf(model, "b")->tag, 9u);
        // The empty entry gives a node without a mesh.
        EXPECT_EQ(meshOf(model, "c"), nullptr);
        EXPECT_EQ(model.findSpaceByName("c")->getRenderable(), nullptr);
        // Every node that uses a mesh holds a reference; the collection none.
        EXPECT_EQ(meshOf(model, "d"), a);
        EXPECT_EQ(a->getReferenceCount(), 2);
        // The mesh that nothing used went with the load's tables.
        EXPECT_EQ(TestMesh::alive, 2);
        // The collection registered and resolved each mesh once per load.
        EXPECT_EQ(a->resolveCalls, 1);
        EXPECT_EQ(a->addToCalls, 1);

        // A model meta of the loaded model lists each used mesh once.
        Qv::ModelMeta meta;
        // Collecting the meta calls addTo() on the mesh again, which takes its count from 1 after
        // the load to 2. Nodes a and d add one entry between them and c adds none, so the
        // collection holds two meshes in node order.
        model.getModelMeta(meta);
        auto& collection = Qv::Fp::ModelComponentCollection_Mesh::of(meta);
        ASSERT_EQ(collection.getCount(), 2);
        EXPECT_EQ(collection.meshAt(0, "test"), a);
        EXPECT_EQ(collection.meshAt(1, "test"), meshOf(model, "b"));
        EXPECT_EQ(a->addToCalls, 2);
    }
    EXPECT_EQ(TestMesh::alive, 0);
}

// Copy flags 1 share the mesh and flags 3 copy it. The shared model lives in an inner block: the
// count is 2 while it exists and falls back to 1 when it is destroyed.
TEST_F(TransformableKindsTest, MeshNodeCopiesShareOrCopyTheMesh)
{
    Model model;
    loadKindsModel(model, meshModel({kindNode("a", Qv::Fp::kTypeTransformable_Mesh, ModelTool::meshNodeRecord(0))}));
    TestMesh* a = meshOf(model, "a");
    {
        Model shared;
        model.copyTo(shared, 1, false);
        EXPECT_EQ(meshOf(shared, "a"), a);
        EXPECT_EQ(a->getReferenceCount(), 2);
    }
    EXPECT_EQ(a->getReferenceCount(), 1);
    Model deep;
    model.copyTo(deep, 3, false);
    TestMesh* copy = meshOf(deep, "a");
    ASSERT_NE(copy, a);
    EXPECT_EQ(copy->tag, 7u);
    // The mesh's copy for another model gets the node copy flags as its word.
    EXPECT_EQ(copy->cloneWord, 3u);
    EXPECT_EQ(copy->getReferenceCount(), 1);
}

TEST_F(TransformableKindsTest, MeshNumbersAreChecked)
{
    // EXPECT_DEATH runs the block in a child process, so a load that ends the process does not end
    // the test run. The expected text is a regular expression, hence the escaped parentheses.
    // Number 4 is the first invalid one, as meshModel() has entries 0 to 3.
    EXPECT_DEATH(
        {
            Model model;
            loadKindsModel(model, meshModel({kindNode("a", Qv::Fp::kTypeTransformable_Mesh, ModelTool::meshNodeRecord(4))}));
        },
        "model file: mesh node mesh number 4 is outside 0 to 3 \\(kinds/test.qvm\\)");
    // With no collection in the file even mesh number 0 cannot be looked up, and the load ends
    // with a message about the absent component instead of the range.
    ModelDescription noCollection;
    noCollection.root.add(kindNode("a", Qv::Fp::kTypeTransformable_Mesh, ModelTool::meshNodeRecord(0)));
    EXPECT_DEATH(
        {
            Model model;
            loadKindsModel(model, noCollection);
        },
        "no model component of type 45057");
}

// ---------------------------------------------------------------- the shapes and the other kinds

ModelDescription kindsModel()
{
    ModelDescription d;
    // The order gives the material indexes: m0 is 0 and m1 is 1. The library record {1, 0, 1} thus
    // means m1, m0, m1, with the repeat kept.
    d.materials = {{scenetest::TestMaterial::typeId, scenetest::testMaterialRecord("m0", 1)},
                   {scenetest::TestMaterial::typeId, scenetest::testMaterialRecord("m1", 2)}};
    d.root.named("root");
    // The order of the nodes matters to the two translations below, which pick children by
    // position. The spline record holds one segment of twelve floats, four coefficients each for
    // x, y and z, constant term first; its second entry has type id 0 and no segments.
    d.root.add(kindNode("sphere", Qv::Fp::kTypeTransformable_Sphere, ModelTool::sphereShapeRecord(0.5f)))
        .add(kindNode("library", Qv::Fp::kTypeTransformable_MaterialLib, ModelTool::materialLibRecord({1, 0, 1})))
        .add(kindNode("cube", Qv::Fp::kTypeTransformable_CorneredUnitCube, {}))
        .add(kindNode("box", Qv::Fp::kTypeTransformable_MaxBox, ModelTool::boxShapeRecord(1, 2, 3)))
        .add(kindNode("capsule", Qv::Fp::kTypeTransformable_MaxCapsule, ModelTool::capsuleShapeRecord(4, 5)))
        .add(kindNode("rectangle", Qv::Fp::kTypeTransformable_MaxRectangle, ModelTool::rectangleShapeRecord(2, 4)))
        .add(kindNode("strips", Qv::Fp::kTypeTransformable_LineStrips3,
                      ModelTool::lineStripsRecord({{{0, 0, 0, 1, 0, 0}, true}, {{1, 2, 3}, false}})))
        .add(kindNode("splines", Qv::Fp::kTypeTransformable_Spline3,
                      ModelTool::splinesRecord({{0x10001u, {{1, 1, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}}}, {0, {}}})));
    // The last child is the splines node and child 6 the strips node. Both get a matrix other than
    // identity, so the copy test can see that it survives when the kind does not.
    d.root.children.back().translated(5, 6, 7);
    d.root.children[6].translated(1, 1, 1);
    return d;
}

TEST_F(TransformableKindsTest, KindsReadTheirRecords)
{
    Model model;
    loadKindsModel(model, kindsModel());
    auto& sphere = static_cast<Qv::Fp::Transformable_Sphere&>(model.getSpaceByName("sphere"));
    EXPECT_EQ(sphere.m_radius, 0.5f);
    auto& library = static_cast<Qv::Fp::Transformable_MaterialLib&>(model.getSpaceByName("library"));
    // Three entries although there are only two materials: the library keeps duplicates, while the
    // model meta further down lists each material once.
    ASSERT_EQ(library.m_materials.getCount(), 3);
    EXPECT_EQ(library.m_materials.get(0)->getName(), Qv::PureString("m1"));
    EXPECT_EQ(library.m_materials.get(1)->getName(), Qv::PureString("m0"));
    // This kind has no record of its own, so its type is all there is to check.
    EXPECT_TRUE(model.getSpaceByName("cube").isKindOf(Qv::Fp::Transformable_CorneredUnitCube::m_stypeInfo));
    auto& box = static_cast<Qv::Fp::Transformable_MaxBox&>(model.getSpaceByName("box"));
    EXPECT_EQ(box.m_dimensions[2], 3.0f);
    auto& capsule = static_cast<Qv::Fp::Transformable_MaxCapsule&>(model.getSpaceByName("capsule"));
    EXPECT_EQ(capsule.m_dimensions[1], 5.0f);
    auto& rectangle = static_cast<Qv::Fp::Transformable_MaxRectangle&>(model.getSpaceByName("rectangle"));
    // The record stores the y extent first: rectangleShapeRecord(2, 4) gives y 2 and x 4.
    EXPECT_EQ(rectangle.m_extentY, 2.0f);
    EXPECT_EQ(rectangle.m_extentX, 4.0f);
    auto& strips = static_cast<Qv::Fp::Transformable_LineStrips3&>(model.getSpaceByName("strips"));
    ASSERT_EQ(strips.m_strips.getCount(), 2);
    // Six floats make two points of three coordinates; the second strip has three floats and so a
    // single point.
    EXPECT_EQ(strips.m_strips[0].pointCount, 2);
    EXPECT_TRUE(strips.m_strips[0].closed);
    EXPECT_EQ(strips.m_strips[1].points[0].z, 3.0f);
    EXPECT_FALSE(strips.m_strips[1].closed);
    auto& splines = static_cast<Qv::Fp::Transformable_Spline3&>(model.getSpaceByName("splines"));
    ASSERT_EQ(splines.m_splines.getCount(), 2);
    ASSERT_NE(splines.m_splines[0], nullptr);
    // At t = 0 only the constant coefficients count, which are 1, 2 and 3 in the record.
    EXPECT_EQ(splines.m_splines[0]->getByT_float(0.0f), Qv::Point3_float(1, 2, 3));
    // Type id 0 leaves the entry empty.
    EXPECT_EQ(splines.m_splines[1], nullptr);
    // A constraint list that is only its end marker gives no constraints.
    EXPECT_TRUE(sphere.getConstraints().isEmpty());

    // The library registers its materials; the kinds without a renderable
    // stay out of scenes.
    Qv::ModelMeta meta;
    model.getModelMeta(meta);
    EXPECT_EQ(meta.m_materials.getCount(), 2);
    Qv::Fp::Scene scene;
    scene.add(model);
    EXPECT_EQ(scene.getRenderables().getCount(), 0);
}

TEST_F(TransformableKindsTest, CopiesKeepShapesAndDropStripsAndSplines)
{
    Model model;
    loadKindsModel(model, kindsModel());
    Model copy;
    model.copyTo(copy, 1, false);
    // Line strips and splines become plain transformables of the same name
    // and matrix.
    for (const char* name : {"strips", "splines"}) {
        const Space& original = model.getSpaceByName(name);
        const Space& node = copy.getSpaceByName(name);
        EXPECT_EQ(node.getTypeId(), Qv::Fp::kTypeTransformable) << name;
        EXPECT_EQ(static_cast<const Transformable&>(node).getMatrix(),
                  static_cast<const Transformable&>(original).getMatrix())
            << name;
    }
    // The comparison in the loop would also hold for two identity matrices. The 5 is the x
    // translation set in kindsModel() and shows that a real matrix was carried over.
    EXPECT_EQ(static_cast<const Transformable&>(copy.getSpaceByName("splines")).getMatrix().m[12], 5.0f);
    EXPECT_EQ(static_cast<Qv::Fp::Transformable_Sphere&>(copy.getSpaceByName("sphere")).m_radius, 0.5f);
    EXPECT_EQ(static_cast<Qv::Fp::Transformable_MaxBox&>(copy.getSpaceByName("box")).m_dimensions[1], 2.0f);
    EXPECT_EQ(static_cast<Qv::Fp::Transformable_MaxRectangle&>(copy.getSpaceByName("rectangle")).m_extentX, 4.0f);
    // The library takes the copy's materials of the same indexes (shared
    // here, so the same materials).
    auto& library = static_cast<Qv::Fp::Transformable_MaterialLib&>(copy.getSpaceByName("library"));
    ASSERT_EQ(library.m_materials.getCount(), 3);
    EXPECT_EQ(library.m_materials.get(0)->getName(), Qv::PureString("m1"));

    // With cloned materials the library holds the clones.
    Model cloned;
    // The last argument asks for cloned materials; with false, as above, the copy shares them. A
    // test material records its source in cloneOf, so entry 0 of the new library has to point back
    // at entry 0 of the original.
    model.copyTo(cloned, 1, true);
    auto& clonedLibrary = static_cast<Qv::Fp::Transformable_MaterialLib&>(cloned.getSpaceByName("library"));
    auto* m = static_cast<scenetest::TestMaterial*>(clonedLibrary.m_materials.get(0));
    EXPECT_EQ(m->cloneOf, static_cast<Qv::Fp::Transformable_MaterialLib&>(model.getSpaceByName("library"))
                              .m_materials.get(0));
}

// The rectangle lies in its local z = 0 plane, centred on the origin, and the result is the
// fraction of the vector at which the segment meets it. From z = 0 along -10 the plane at -5 is
// reached at 5 / 10 = 0.5; a miss gives 2.
TEST_F(TransformableKindsTest, RectangleSegmentTests)
{
    Qv::Fp::Transformable_MaxRectangle r;
    r.m_extentX = 2.0f; // x from -1 to 1
    r.m_extentY = 4.0f; // y from -2 to 2
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    m.m[14] = -5.0f;
    r.setMatrix(m);
    struct Case {
        Qv::Point3_float start;
        Qv::Vector3_float vector;
        float expected;
    };
    const Case cases[] = {
        {{0.5f, 1.5f, 0}, {0, 0, -10}, 0.5f},   // through the rectangle at z = -5
        {{-0.9f, -1.9f, 0}, {0, 0, -10}, 0.5f}, // near a corner, both triangles
        {{1.5f, 0, 0}, {0, 0, -10}, 2.0f},      // crosses the plane beside it
        {{0, 2.5f, 0}, {0, 0, -10}, 2.0f},      // above it
        {{0, 0, 0}, {0, 0, -4}, 2.0f},          // ends before the plane
        {{0.2f, 0.2f, -5}, {0, 0, -1}, 0.0f},   // starts on it
        {{0, 0, -10}, {0, 0, 10}, 0.5f},        // from behind
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(r.intersectSegmentMin(c.start, c.vector), c.expected)
            << c.start.x << ", " << c.start.y << ", " << c.start.z;
    // Scaled by 2 along x, the rectangle reaches x = 2.
    m.m[0] = 2.0f;
    r.setMatrix(m);
    // The half width of 1 becomes 2 in world space, so x = 1.5, a miss in the table above, now
    // hits, while 2.5 still lies outside.
    EXPECT_FLOAT_EQ(r.intersectSegmentMin({1.5f, 0, 0}, {0, 0, -10}), 0.5f);
    EXPECT_FLOAT_EQ(r.intersectSegmentMin({2.5f, 0, 0}, {0, 0, -10}), 2.0f);
}

// ---------------------------------------------------------------- look-at

Qv::Fp::TransformableConstraint_LookAt& lookAtOf(const Space& node)
{
    // Takes the first constraint without checking its kind, so the node needs at least one and the
    // first has to be a look-at.
    return static_cast<Qv::Fp::TransformableConstraint_LookAt&>(
        *static_cast<const Transformable&>(node).getConstraints().getFirst());
}

// Spaces (and transformables): 0 root, 1 target, 2 holder (looks at 1), 3 eye (below holder, looks at 1).
ModelDescription lookAtModel(float tx, float ty, float tz)
{
    ModelDescription d;
    d.root.named("root");
    NodeDescription target;
    target.named("target").translated(tx, ty, tz);
    NodeDescription holder;
    holder.named("holder").translated(0, 0, 0);
    // The arguments are the owner's and the target's index in the loaded model, not pointers. They
    // hold only as long as the nodes are added in the order below: target before holder, with eye
    // inside holder.
    holder.constraints = ModelTool::lookAtConstraint(2, 1);
    NodeDescription eye;
    eye.named("eye").translated(1, 0, 0);
    eye.constraints = ModelTool::lookAtConstraint(3, 1);
    holder.add(eye);
    d.root.add(target).add(holder);
    d.root.translated(0, 0, 0);
    return d;
}

TEST_F(TransformableKindsTest, LookAtTurnsTheOwnerTowardsItsTarget)
{
    Model model;
    loadKindsModel(model, lookAtModel(0, 0, -4));
    const Space& holder = model.getSpaceByName("holder");
    // Elements 0 to 2 are the x axis, 4 to 6 the y axis and 8 to 10 the z axis. Owner minus target
    // is (0, 0, 4), which normalizes to a z axis of (0, 0, 1).
    const Qv::Matrix_float& w = holder.getWorldMatrix();
    // The -z axis points at the target, x stays horizontal, the translation stays.
    EXPECT_FLOAT_EQ(w.m[8], 0.0f);
    EXPECT_FLOAT_EQ(w.m[10], 1.0f);
    EXPECT_FLOAT_EQ(w.m[0], 1.0f);
    EXPECT_FLOAT_EQ(w.m[1], 0.0f);
    EXPECT_FLOAT_EQ(w.m[5], 1.0f);
    EXPECT_EQ(holder.getWorldMatrix().getTranslation(), Qv::Point3_float(0, 0, 0));
    // Comparing the addresses of the two names shows that it is the same space, not just one with
    // an equal name.
    EXPECT_EQ(&lookAtOf(holder).m_target->getName(), &model.getSpaceByName("target").getName());

    // A target off to the side: the z axis runs from the target to the owner.
    auto& target = static_cast<Transformable&>(model.getSpaceByName("target"));
    target.setTranslation(Qv::Point3_float(4, 0, 0));
    // The target is a sibling, not a parent, of the holder, so the holder is told of the change
    // explicitly before its matrix is read again. Owner minus target is now (-4, 0, 0), giving a z
    // axis of (-1, 0, 0).
    static_cast<Transformable&>(model.getSpaceByName("holder")).transformChanged();
    const Qv::Matrix_float& turned = holder.getWorldMatrix();
    // Components that should be 0 can carry small rounding errors, and the relative tolerance of
    // EXPECT_FLOAT_EQ is next to nothing there, so an absolute one is used.
    EXPECT_NEAR(turned.m[8], -1.0f, 1e-6f);
    EXPECT_NEAR(turned.m[10], 0.0f, 1e-6f);
    EXPECT_NEAR(turned.m[1], 0.0f, 1e-6f); // x stays horizontal
    // Below a (turned) parent the eye still points its -z axis at the target
    // and keeps its x axis horizontal.
    const Qv::Matrix_float& eye = model.getSpaceByName("eye").getWorldMatrix();
    // The eye's world position depends on how its parent was turned, so the expected direction is
    // computed from that position: the unit vector from the target to the eye.
    const Qv::Vector3_float away = (eye.getTranslation() - Qv::Point3_float(4, 0, 0)) /
                                   (eye.getTranslation() - Qv::Point3_float(4, 0, 0)).length();
    EXPECT_NEAR(eye.m[8], away.x, 1e-5f);
    EXPECT_NEAR(eye.m[9], away.y, 1e-5f);
    EXPECT_NEAR(eye.m[10], away.z, 1e-5f);
    EXPECT_NEAR(eye.m[1], 0.0f, 1e-5f);
}

TEST_F(TransformableKindsTest, LookAtStraightUpAndAfterTheTargetDies)
{
    Model model;
    // With the target straight above, the direction has no horizontal part from which a level x
    // axis could be derived. Owner minus target is (0, -3, 0), so the z axis becomes (0, -1, 0).
    loadKindsModel(model, lookAtModel(0, 3, 0));
    const Space& holder = model.getSpaceByName("holder");
    const Qv::Matrix_float& up = holder.getWorldMatrix();
    // d.x = d.z = 0: row 0 is (1, 0, 0); the z axis points down, away from the target.
    EXPECT_EQ(up.m[0], 1.0f);
    EXPECT_EQ(up.m[1], 0.0f);
    EXPECT_EQ(up.m[2], 0.0f);
    EXPECT_FLOAT_EQ(up.m[9], -1.0f);

}

TEST_F(TransformableKindsTest, LookAtAfterTheTargetDies)
{
    Qv::Fp::Transformable owner;
    // Allocated on its own so that the test can delete it while the owner and its look-at still
    // exist.
    auto* target = new Qv::Fp::Transformable();
    target->setTranslation(Qv::Point3_float(0, 0, -3));
    auto* lookAt = new Qv::Fp::TransformableConstraint_LookAt();
    // No model load resolves indexes here, so owner and target are set by hand before the
    // constraint is added.
    lookAt->m_owner = &owner;
    lookAt->setTarget(target);
    owner.addConstraint(*lookAt);
    owner.setTranslation(Qv::Point3_float(0, 0, 0));
    EXPECT_FLOAT_EQ(owner.getWorldMatrix().m[10], 1.0f);
    delete target;
    // The look-at forgot its target and leaves the matrix as written.
    EXPECT_EQ(lookAt->m_target, nullptr);
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    // The x scale and the translation make this matrix differ from identity and from a pure
    // rotation, so equality below shows that the look-at changed nothing.
    m.m[0] = 2.0f;
    m.m[12] = 2.0f;
    owner.setMatrix(m);
    EXPECT_EQ(owner.getWorldMatrix(), m);
}

// Only termination and finite numbers are checked, since such cycles have no single obvious
// result.
TEST_F(TransformableKindsTest, LookAtsThatDependOnThemselvesEnd)
{
    // A look-at whose target lies below its owner, and two aimed at each other.
    Qv::Fp::Transformable a, b, child;
    a.addChild(child);
    a.setTranslation(Qv::Point3_float(0, 0, 5));
    child.setTranslation(Qv::Point3_float(0, 0, -1));
    auto* self = new Qv::Fp::TransformableConstraint_LookAt();
    self->m_owner = &a;
    self->setTarget(&child);
    a.addConstraint(*self);
    // The child's world matrix needs that of a, whose look-at in turn needs the child's position.
    // Reading it enters the cycle.
    EXPECT_TRUE(std::isfinite(child.getWorldMatrix().m[14]));

    auto* ab = new Qv::Fp::TransformableConstraint_LookAt();
    ab->m_owner = &b;
    ab->setTarget(&a);
    b.addConstraint(*ab);
    auto* ba = new Qv::Fp::TransformableConstraint_LookAt();
    ba->m_owner = &a;
    ba->setTarget(&b);
    a.addConstraint(*ba);
    // Places b beside a, which is at (0, 0, 5), so the direction between the two is not zero. From
    // here on a carries two look-ats, one to its child and one to b.
    b.setTranslation(Qv::Point3_float(3, 0, 5));
    a.transformChanged();
    EXPECT_TRUE(std::isfinite(b.getWorldMatrix().m[0]));
    EXPECT_TRUE(std::isfinite(a.getWorldMatrix().m[0]));
    // The child is a local object, so it is taken out of its parent before either of them is
    // destroyed.
    child.remove();
}

TEST_F(TransformableKindsTest, LookAtCopiesHoldIndexes)
{
    Model model;
    loadKindsModel(model, lookAtModel(0, 0, -4));
    Qv::ModelMeta source, destination;
    // The source meta has to be filled before clone(), because the copy finds the indexes of owner
    // and target in it. The eye is space 3 and its target space 1; the copy's pointer stays null.
    model.getModelMeta(source);
    std::unique_ptr<Qv::Fp::TransformableConstraint> copy(
        lookAtOf(model.getSpaceByName("eye")).clone(source, destination));
    auto& c = static_cast<Qv::Fp::TransformableConstraint_LookAt&>(*copy);
    EXPECT_EQ(c.m_ownerIndex, 3u);
    EXPECT_EQ(c.m_targetIndex, 1u);
    EXPECT_EQ(c.m_target, nullptr);
    // Model copies leave constraints out.
    Model copied;
    model.copyTo(copied, 1, false);
    EXPECT_TRUE(static_cast<const Transformable&>(copied.getSpaceByName("eye")).getConstraints().isEmpty());
}

TEST_F(TransformableKindsTest, ConstraintAndSplineIdsAreChecked)
{
    ModelDescription d = lookAtModel(0, 0, -4);
    // Child 1 of the root is the holder. Its owner index 2 stays valid and only the target is out
    // of range, the model having the four spaces 0 to 3.
    d.root.children[1].constraints = ModelTool::lookAtConstraint(2, 9);
    EXPECT_DEATH(
        {
            Model model;
            loadKindsModel(model, d);
        },
        "look-at target 9 is outside 0 to 3");
    ModelDescription rootConstraint;
    ModelTool::ByteWriter w;
    // The record consists of nothing but the base constraint's type id, which is enough for the
    // load to end.
    w.u32_(Qv::Fp::kTypeTransformableConstraint);
    rootConstraint.root.constraints = w.get();
    EXPECT_DEATH(
        {
            Model model;
            loadKindsModel(model, rootConstraint);
        },
        "plain transformable constraint");
    ModelDescription plainSpline;
    // Id 0x10000 names the base spline kind, which a file may not contain; kindsModel() uses
    // 0x10001 for a spline that loads.
    plainSpline.root.add(
        kindNode("s", Qv::Fp::kTypeTransformable_Spline3, ModelTool::splinesRecord({{0x10000u, {{}}}})));
    EXPECT_DEATH(
        {
            Model model;
            loadKindsModel(model, plainSpline);
        },
        "plain spline");
}

// ---------------------------------------------------------------- splines

TEST(SplineTest, PointsAlongTheSegments)
{
    Qv::BezierSpline3_float s;
    // Segment 0: x = 1 + u, y = 2u^2, z = 3u^3; segment 1: x = 10 + u, y = 20, z = 30 - u.
    s.m_segments.add({{{1, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 3}}});
    s.m_segments.add({{{10, 1, 0, 0}, {20, 0, 0, 0}, {30, -1, 0, 0}}});
    EXPECT_EQ(s.getByT_float(0.0f), Qv::Point3_float(1, 0, 0));
    // With two segments t = 0.25 scales to 0.5, so segment 0 is evaluated at u = 0.5: 1 + 0.5, 2 *
    // 0.25 and 3 * 0.125.
    EXPECT_EQ(s.getByT_float(0.25f), Qv::Point3_float(1.5f, 0.5f, 0.375f));
    // t = 0.5 with two segments is segment 1's start.
    EXPECT_EQ(s.getByT_float(0.5f), Qv::Point3_float(10, 20, 30));
    // t = 1 is the last segment's end.
    EXPECT_EQ(s.getByT_float(1.0f), Qv::Point3_float(11, 20, 29));
    // t is clamped to 0..1.
    EXPECT_EQ(s.getByT_float(-3.0f), Qv::Point3_float(1, 0, 0));
    EXPECT_EQ(s.getByT_float(7.0f), Qv::Point3_float(11, 20, 29));
    // NaN compares false with both bounds, so an ordinary range check would let it through to the
    // segment index; the result is the same as for t = 0.
    EXPECT_EQ(s.getByT_float(NAN), Qv::Point3_float(1, 0, 0));

    // clone() returns a base pointer that the caller owns. The type id shows that the copy kept
    // its kind, and the end point that it has the segments.
    std::unique_ptr<Qv::Spline3_float> copy(s.clone());
    EXPECT_EQ(copy->getTypeId(), Qv::Fp::kTypeBezierSpline3_float);
    EXPECT_EQ(copy->getByT_float(1.0f), Qv::Point3_float(11, 20, 29));

    // Without segments every t gives the origin.
    Qv::BezierSpline3_float empty;
    EXPECT_EQ(empty.getByT_float(0.5f), Qv::Point3_float(0, 0, 0));
    std::unique_ptr<Qv::Spline3_float> emptyCopy(empty.clone());
    EXPECT_EQ(emptyCopy->getByT_float(1.0f), Qv::Point3_float(0, 0, 0));
}

} // namespace
