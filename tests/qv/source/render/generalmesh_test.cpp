// General meshes and their modifiers from model files: the surface record
// (coordinate sets, the world-space count), ray tests over plain, indexed
// and strip triangles, equality, copies by material index, morph and skin
// results, welding and renumbering, a model with every kind that loads but
// does not draw, the orderly stops and a fuzz of damaged records.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../scene/fuzzsupport.h"
#include "base/memoryinputstream.h"
#include "peripherymodels.h"
#include "render/generalmesh.h"
#include "render/maxdxeffectmaterial.h"
#include "render/shadermaterial.h"
#include "scene/materialrepository.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "scene/transformablekinds.h"

namespace {

using effecttest::Loaded;
using ModelTool::GeneralMeshDescription;
using ModelTool::GeneralSurfaceDescription;
using ModelTool::MorphTargetDescription;
using ModelTool::RecordDescription;
using ModelTool::SkinDescription;
using peripherytest::record;
using peripherytest::shaderMaterial;
using peripherytest::solidShader;
using Qv::Point3_float;
using Qv::Vector3_float;
using Qv::Fp::GeneralMesh;
using Qv::Fp::GeneralMeshSurface;
using Qv::Fp::MeshSurfaceModifier;
using Qv::Fp::MeshSurfaceModifier_Morph;
using Qv::Fp::MeshSurfaceModifier_Skin;

// Three shader materials "s0" to "s2".
ModelTool::ModelDescription threeMaterials()
{
    std::vector<RecordDescription> materials;
    for (int i = 0; i < 3; ++i)
        materials.push_back(record(shaderMaterial("s" + std::to_string(i), {solidShader(0, {1, 2, 3, 4})})));
    return peripherytest::withMaterials(materials);
}

// Each mesh description becomes one node, and the nodes are named "general0", "general1" and so on
// in the order of the list. The tests find their meshes by these names.
ModelTool::ModelDescription meshModel(const std::vector<GeneralMeshDescription>& meshes)
{
    ModelTool::ModelDescription m = threeMaterials();
    peripherytest::addGeneralMeshes(m, meshes);
    return m;
}

// Both casts are unchecked, so the name must belong to a mesh node that holds a general mesh.
// fuzzLoadAndUse() uses dynamic_cast instead, because damaged bytes may yield other kinds.
GeneralMesh& generalMeshOf(Qv::Fp::Model& model, const char* node)
{
    auto& n = static_cast<Qv::Fp::Transformable_Mesh&>(model.getSpaceByName(Qv::PureString(node)));
    return static_cast<GeneralMesh&>(*n.getMesh());
}

// Two triangles facing +z: one around (0, 0) at z = 0, one around (10, 0) at z = 1.
const std::vector<std::array<float, 3>> sixPositions = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0},
                                                        {9, -1, 1},  {11, -1, 1}, {10, 1, 1}};

RecordDescription morph(const std::vector<MorphTargetDescription>& targets)
{
    return {0x9001, ModelTool::morphModifierRecord(targets)};
}

RecordDescription skin(const SkinDescription& s) { return {0x9002, ModelTool::skinModifierRecord(s)}; }

// Weights of five vertices: 0 (0.25 on joint 1, 0.75 on 2), 1 (0.5 and
// 0.5), 2 none, 3 vertex 0's pairs in the other order, 4 none.
SkinDescription fiveVertexSkin()
{
    SkinDescription s;
    // Joint 0 is left without weights. Vertices 0 and 3 hold equal pairs in a different order and
    // vertices 2 and 4 are both empty, which gives the welding test two pairs that match and
    // several that do not.
    s.vertices = {{{0.25f, 1}, {0.75f, 2}}, {{0.5f, 1}, {0.5f, 2}}, {}, {{0.75f, 2}, {0.25f, 1}}, {}};
    return s;
}

// A surface without an index list, so its six positions are read in order as two triangles. Each
// test takes a fresh copy and changes only the fields it is about.
GeneralSurfaceDescription plainSurface()
{
    GeneralSurfaceDescription s;
    s.materialIndex = 1;
    s.positions = sixPositions;
    s.normals.assign(6, {0, 0, 1});
    // Each set is a kind followed by its raw floats: three pairs, one triple, one group of four
    // and a kind with no data. The sets hold fewer entries than there are positions, so the loader
    // must not expect one coordinate for each vertex.
    s.coordinateSets = {{0, {0, 0, 1, 0, 1, 1}}, {2, {1, 2, 3}}, {4, {1, 2, 3, 4}}, {6, {}}};
    s.colours = {{1, 0, 0, 1}};
    // Ignored: the surface is not indexed.
    s.triangles = {{0, 4, 5}};
    return s;
}

TEST(GeneralMeshTest, ReadsTheRecord)
{
    GeneralSurfaceDescription indexed = plainSurface();
    indexed.materialIndex = 2;
    indexed.indexed = true;
    // Cut to five so that the vertex count agrees with fiveVertexSkin(). The triangles below
    // therefore stay within 0 to 4.
    indexed.positions.resize(5);
    indexed.normals.resize(5);
    indexed.triangles = {{0, 1, 2}, {2, 3, 4}};
    // The middle entry has type id 0 and an empty record. It loads as a null modifier but keeps
    // its place in the list, so code that walks the modifiers has to test for null.
    indexed.modifiers = {morph({{0.5f, {{1, 0, 0}}, {{0, 1, 0}}}}), {0, {}}, skin(fiveVertexSkin())};
    GeneralMeshDescription d;
    // The fourth value of the sphere is its radius, read back below as 12.
    d.sphere[3] = 12;
    d.surfaces = {plainSurface(), indexed};
    Loaded l(meshModel({d}));
    GeneralMesh& mesh = generalMeshOf(l.model(), "general0");
    EXPECT_EQ(mesh.getTypeId(), Qv::Fp::kTypeGeneralMesh);
    EXPECT_STREQ(mesh.getTypeInfo().getName(), "Fp::GeneralMesh");
    Qv::BoundingSphere_float sphere;
    mesh.getBoundingSphere(sphere);
    EXPECT_EQ(sphere.radius, 12.0f);
    ASSERT_EQ(mesh.nSurfaces(), 2);
    const GeneralMeshSurface& plain = mesh.generalSurface(0);
    EXPECT_EQ(plain.material(), l.meta().m_materials[1].get());
    EXPECT_FALSE(plain.m_indexed);
    EXPECT_EQ(plain.m_positions.getCount(), 6);
    EXPECT_EQ(plain.m_positions[5], Point3_float(10, 1, 1));
    EXPECT_EQ(plain.m_normals[2], Vector3_float(0, 0, 1));
    ASSERT_EQ(plain.m_texCoords.getCount(), 4);
    EXPECT_EQ(plain.m_texCoords[0].coords2.getCount(), 3);
    EXPECT_EQ(plain.m_texCoords[0].coords2[2], Qv::Point2_float(1, 1));
    EXPECT_EQ(plain.m_texCoords[1].coords3.getCount(), 1);
    EXPECT_EQ(plain.m_texCoords[2].coords4[0], Qv::Point4_float(1, 2, 3, 4));
    // Kind 6 read only its kind byte: the colours that follow are intact.
    EXPECT_EQ(plain.m_texCoords[3].kind, 6);
    EXPECT_TRUE(plain.m_texCoords[3].coords2.isEmpty() && plain.m_texCoords[3].coords4.isEmpty());
    EXPECT_EQ(plain.m_colors[0], Qv::ColorRgba4f(1, 0, 0, 1));
    // The triangle list is still read and stored for a surface that is not indexed; only its use
    // is left out, as RayTests shows.
    EXPECT_EQ(plain.m_triangles.getCount(), 1);

    const GeneralMeshSurface& modified = mesh.generalSurface(1);
    ASSERT_EQ(modified.getModifierCount(), 3);
    EXPECT_EQ(modified.m_modifiers[0]->getTypeId(), 0x9001u);
    EXPECT_EQ(modified.m_modifiers[1], nullptr);
    EXPECT_EQ(modified.m_modifiers[2]->getTypeId(), 0x9002u);
    // The skin transforms to world space, the morph does not.
    EXPECT_EQ(modified.m_worldSpaceModifierCount, 1);
    // The plain surface has no modifiers, so the mesh's count comes from the second surface alone.
    EXPECT_EQ(mesh.m_worldSpaceModifierCount, 1);
    auto& s = static_cast<MeshSurfaceModifier_Skin&>(*modified.m_modifiers[2]);
    EXPECT_EQ(s.getVertexCount(), 5);
    // The record holds a number into the skeleton collection, so a pointer here means that loading
    // has already resolved it.
    ASSERT_NE(s.m_skeleton.get(), nullptr);
    EXPECT_EQ(s.m_skeleton->getNJoints(), 3);
    // The morph's weights are animatables of the model.
    bool registered = false;
    // The cast to the morph class comes first so that the compiler can convert the pointer to its
    // Animatable base, which may lie at another address than the modifier base.
    for (Qv::Animatable* a : l.model().getAnimatables())
        registered |= a == static_cast<MeshSurfaceModifier_Morph*>(modified.m_modifiers[0]);
    EXPECT_TRUE(registered);
}

// The result is the fraction of the segment at which the nearest triangle is hit, and 2.0 stands
// for a miss. Since a hit lies between 0 and 1, a caller can compare results without a separate
// flag.
TEST(GeneralMeshTest, RayTests)
{
    GeneralSurfaceDescription indexed;
    indexed.indexed = true;
    indexed.positions = sixPositions;
    indexed.triangles = {{3, 4, 5}};
    GeneralMeshDescription d;
    d.surfaces = {plainSurface(), indexed};
    Loaded l(meshModel({d}));
    GeneralMesh& mesh = generalMeshOf(l.model(), "general0");
    const Qv::Fp::Space& node = l.model().getSpaceByName(Qv::PureString("general0"));
    const Qv::Fp::RenderableSurface* hit = nullptr;
    // Down the z axis from z = 2: the plain surface's first triangle at z = 0.
    EXPECT_FLOAT_EQ(mesh.intersectSegmentMin(node, {0, 0, 2}, {0, 0, -4}, hit), 0.5f);
    EXPECT_EQ(hit, &mesh.generalSurface(0));
    // At x = 10 both surfaces have the triangle at z = 1; the first keeps the hit.
    hit = nullptr;
    EXPECT_FLOAT_EQ(mesh.intersectSegmentMin(node, {10, 0, 2}, {0, 0, -4}, hit), 0.25f);
    EXPECT_EQ(hit, &mesh.generalSurface(0));
    // The plain surface ignores its triangle list (0, 4, 5).
    EXPECT_EQ(mesh.generalSurface(0).intersectSegmentMin({6, -0.5f, 2}, {0, 0, -4}), 2.0f);

    // Strips: (0, 1, 2, 3) adds (0, 1, 2) and (1, 2, 3); a list of two adds none.
    GeneralMeshSurface& strips = mesh.generalSurface(1);
    strips.m_triangles.removeAll();
    // With the list emptied, an indexed surface has no triangles at all. It does not fall back to
    // reading its positions in order, which would give a hit at (0, 0).
    EXPECT_EQ(strips.intersectSegmentMin({0, 0, 2}, {0, 0, -4}), 2.0f);
    // Moves vertex 3 next to the first triangle, so that (1, 2, 3) becomes a triangle with corners
    // (1, -1), (0, 1) and (2, 1).
    strips.m_positions[3] = Point3_float(2, 1, 0);
    Qv::DynamicArray<Qv::s32> list;
    for (Qv::s32 i : {0, 1, 2, 3})
        list.add(i);
    strips.m_strips2.add(list);
    Qv::DynamicArray<Qv::s32> pair;
    pair.add(4);
    pair.add(5);
    strips.m_strips1.add(pair);
    EXPECT_FLOAT_EQ(strips.intersectSegmentMin({0, 0, 2}, {0, 0, -4}), 0.5f);
    // At y = 0.5 the first triangle ends at x = 0.25 and the second runs from 0.25 to 1.75, so x =
    // 1.2 can only hit the second. Taken as listed, that triangle winds the opposite way to the
    // first, and the ray still has to find it.
    EXPECT_FLOAT_EQ(strips.intersectSegmentMin({1.2f, 0.5f, 2}, {0, 0, -4}), 0.5f);
    // Vertices 4 and 5 are still near x = 10, but a strip of two indexes makes no triangle and
    // vertex 3 has moved away.
    EXPECT_EQ(strips.intersectSegmentMin({10, 0, 2}, {0, 0, -4}), 2.0f);
}

TEST(GeneralMeshTest, EqualityAndCopiesByMaterialIndex)
{
    GeneralSurfaceDescription withModifier = plainSurface();
    // A morph without targets changes no vertex, yet its presence alone makes two otherwise
    // identical surfaces compare as different.
    withModifier.modifiers = {morph({})};
    GeneralMeshDescription plain;
    plain.surfaces = {plainSurface()};
    GeneralMeshDescription modified;
    modified.surfaces = {withModifier};
    GeneralMeshDescription otherMaterial = plain;
    otherMaterial.surfaces[0].materialIndex = 0;
    Loaded l(meshModel({plain, plain, modified, modified, otherMaterial}));
    GeneralMesh& a = generalMeshOf(l.model(), "general0");
    EXPECT_TRUE(a.equals(generalMeshOf(l.model(), "general1")));
    EXPECT_FALSE(generalMeshOf(l.model(), "general2").equals(generalMeshOf(l.model(), "general3")));
    EXPECT_FALSE(a.equals(generalMeshOf(l.model(), "general4")));
    // Changes one float inside a coordinate set, so the comparison has to go into the sets and not
    // stop at their number or kind. general1 stays untouched and is used for the copy below.
    a.generalSurface(0).m_texCoords[1].coords3[0].y = 5;
    EXPECT_FALSE(a.equals(generalMeshOf(l.model(), "general1")));

    // A copy for another model takes the target table's material of the same index.
    Qv::ModelMeta source;
    Qv::ModelMeta target;
    // The position in the table is what links the two models, so both tables must be filled in the
    // same order.
    for (int i = 0; i < 3; ++i)
        source.add(*l.meta().m_materials[i]);
    std::vector<Qv::SharedPointer<Qv::Material>> others;
    for (int i = 0; i < 3; ++i) {
        // The clones are held here by shared pointers while the target table refers to them. Being
        // separate objects, they let the test tell a translated material from one that was merely
        // carried over.
        others.emplace_back(l.meta().m_materials[i]->clone());
        target.add(*others.back());
    }
    GeneralMesh& b = generalMeshOf(l.model(), "general1");
    // Moves the surface from material 1 to material 2 after loading. The copy must then look up
    // the current pointer, find it at index 2 of the source table and take entry 2 of the target
    // table.
    b.generalSurface(0).m_material = l.meta().m_materials[2].get();
    std::unique_ptr<Qv::Fp::Mesh> copy(b.clone(0u, source, target));
    auto& c = static_cast<GeneralMesh&>(*copy);
    EXPECT_EQ(c.generalSurface(0).material(), others[2].get());
    EXPECT_EQ(c.generalSurface(0).m_positions, b.generalSurface(0).m_positions);
    EXPECT_TRUE(c.generalSurface(0).m_texCoords == b.generalSurface(0).m_texCoords);
}

// A modifier read from its record alone.
std::unique_ptr<MeshSurfaceModifier> modifierFrom(const RecordDescription& r, Qv::ModelMeta& meta)
{
    // Done before anything is created from a type id, as in SkeletonMeta and fuzzLoadAndUse(),
    // because creation looks the id up among the registered types.
    Qv::TypeInfo::update();
    Qv::MemoryInputStream stream(r.record.data(), Qv::s32(r.record.size()));
    return std::unique_ptr<MeshSurfaceModifier>(Qv::Fp::createMeshSurfaceModifier(r.typeId, stream, meta));
}

// Fills a surface with the positions and normals.
void fill(GeneralMeshSurface& s, const std::vector<Point3_float>& positions, const std::vector<Vector3_float>& normals)
{
    // Appends to what is there, so the surface has to be empty for the indexes to match the lists
    // passed in. No triangles are set, as the modifiers work on vertices alone.
    for (const Point3_float& p : positions)
        s.m_positions.add(p);
    for (const Vector3_float& n : normals)
        s.m_normals.add(n);
}

TEST(MeshSurfaceModifierTest, Morphs)
{
    Qv::ModelMeta meta;
    // One target of weight 0.5 and offset (2, 0, 0) on a vertex at (1, 1, 1).
    std::unique_ptr<MeshSurfaceModifier> half = modifierFrom(morph({{0.5f, {{2, 0, 0}}, {{0, 0, 0}}}}), meta);
    GeneralMeshSurface one;
    fill(one, {{1, 1, 1}}, {{0, 0, 2}});
    GeneralMeshSurface out;
    // The position becomes 1 + 0.5 x 2 = 2 in x. The normal has no offset but leaves with length 1
    // although it came in with length 2.
    half->modify(one, out);
    EXPECT_EQ(out.m_positions[0], Point3_float(2, 1, 1));
    EXPECT_EQ(out.m_normals[0], Vector3_float(0, 0, 1));
    EXPECT_FALSE(half->transformsToWorldSpace());

    // Weight 0 changes nothing but still normalises.
    std::unique_ptr<MeshSurfaceModifier> zero = modifierFrom(morph({{0.0f, {{2, 0, 0}}, {{1, 0, 0}}}}), meta);
    GeneralMeshSurface still;
    zero->modify(one, still);
    EXPECT_EQ(still.m_positions[0], Point3_float(1, 1, 1));
    EXPECT_EQ(still.m_normals[0], Vector3_float(0, 0, 1));

    // A second morph adds its offsets to the first result.
    std::unique_ptr<MeshSurfaceModifier> up = modifierFrom(morph({{1.0f, {{0, 3, 0}}, {{0, 0, 0}}}}), meta);
    GeneralMeshSurface stacked;
    half->modify(one, stacked);
    // The output is also an input when it already holds vertices: (1, 1, 1) became (2, 1, 1) and
    // now gains 3 in y. Starting again from the source would give (1, 4, 1). A caller who wants a
    // fresh result must therefore pass an empty surface.
    up->modify(one, stacked);
    EXPECT_EQ(stacked.m_positions[0], Point3_float(2, 4, 1));

    // A target with fewer offsets than vertices moves only the vertices it has.
    GeneralMeshSurface two;
    fill(two, {{1, 1, 1}, {5, 5, 5}}, {{0, 0, 1}, {0, 1, 0}});
    GeneralMeshSurface partial;
    half->modify(two, partial);
    EXPECT_EQ(partial.m_positions[1], Point3_float(5, 5, 5));
    EXPECT_EQ(partial.m_normals[1], Vector3_float(0, 1, 0));

    // Index 1 weights the second target; other indexes do nothing.
    std::unique_ptr<MeshSurfaceModifier> targets =
        modifierFrom(morph({{0.0f, {{1, 0, 0}}, {{0, 0, 0}}}, {0.0f, {{0, 1, 0}}, {{0, 0, 0}}}}), meta);
    auto& m = static_cast<MeshSurfaceModifier_Morph&>(*targets);
    // The index of an animated value is the index of the target, so with two targets 0 and 1 are
    // valid. Values for 2 and -1 must be dropped without touching either weight.
    m.animatableSet(1, 0.3f);
    m.animatableSet(2, 9.0f);
    m.animatableSet(-1, 9.0f);
    EXPECT_EQ(m.m_targets[0].weight, 0.0f);
    EXPECT_EQ(m.m_targets[1].weight, 0.3f);
    EXPECT_EQ(m.animatableCategory(), Qv::Animatable::categoryUnnamed);
}

// A meta with the skeleton collection of threeJoints.
struct SkeletonMeta {
    SkeletonMeta()
    {
        Qv::TypeInfo::update();
        const std::vector<Qv::u8> bytes = ModelTool::skeletonCollectionRecord({peripherytest::threeJoints()});
        Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
        // The collection is allocated here and put into the meta as a raw pointer, which is why
        // the destructor deletes it by hand.
        meta.m_modelComponents.add(new Qv::Fp::ModelComponentCollection_Skeleton(stream, meta));
    }
    ~SkeletonMeta()
    {
        for (Qv::Fp::ModelComponent* c : meta.m_modelComponents)
            delete c;
        // Empties the list after the deletes, so that no dangling pointers are left in it when the
        // meta itself is destroyed.
        meta.m_modelComponents.destroy();
    }
    Qv::ModelMeta meta;
};

TEST(MeshSurfaceModifierTest, SkinsWeldsAndRenumbers)
{
    SkeletonMeta skeletons;
    std::unique_ptr<MeshSurfaceModifier> modifier = modifierFrom(skin(fiveVertexSkin()), skeletons.meta);
    auto& s = static_cast<MeshSurfaceModifier_Skin&>(*modifier);
    // Must run before modify(): until then the skin knows its skeleton by number only, and
    // modify() stops on an unresolved one.
    s.resolveReferences(skeletons.meta);
    EXPECT_TRUE(s.transformsToWorldSpace());

    const Vector3_float x(1, 0, 0);
    GeneralMeshSurface in;
    // The third normal has length 3 on purpose, so that a normal left alone can be told from one
    // that was normalised.
    fill(in, {{1, 0, 0}, {1, 0, 0}, {4, 4, 4}, {1, 0, 0}, {0, 0, 0}}, {x, x, {0, 0, 3}, x, x});
    GeneralMeshSurface out;
    s.modify(in, out);
    // 0.25 x (10, 1, 0) + 0.75 x (0, 20, 1); the normal from joint 2 (x to z).
    EXPECT_EQ(out.m_positions[0], Point3_float(2.5f, 15.25f, 0.75f));
    // The normal is not blended like the position. It follows the joint with the largest weight,
    // here 0.75 on joint 2, whereas a blend would leave some of joint 1's y direction in it.
    EXPECT_EQ(out.m_normals[0], Vector3_float(0, 0, 1));
    // Equal weights: the joint listed first (joint 1 turns x into y).
    EXPECT_EQ(out.m_normals[1], Vector3_float(0, 1, 0));
    // No weights: the origin, and the source normal kept.
    EXPECT_EQ(out.m_positions[2], Point3_float(0, 0, 0));
    EXPECT_EQ(out.m_normals[2], Vector3_float(0, 0, 3));

    // Welding compares the sets of joint and weight pairs without regard to their order, and two
    // vertices without weights count as equal.
    EXPECT_TRUE(s.areVerticesWeldable(0, 3));
    EXPECT_FALSE(s.areVerticesWeldable(0, 1));
    EXPECT_TRUE(s.areVerticesWeldable(2, 4));
    EXPECT_FALSE(s.areVerticesWeldable(2, 0));

    // (2, 0): old vertex 2's weights (none), then old vertex 0's.
    Qv::DynamicArray<Qv::s32> order;
    // Entry i of the order names the old vertex that becomes new vertex i. Old vertices that are
    // not listed disappear together with their weights.
    order.add(2);
    order.add(0);
    s.map(order);
    ASSERT_EQ(s.getVertexCount(), 2);
    EXPECT_EQ(s.weightBegin(1), 0);
    // The range table has one entry more than there are vertices, and the last one closes the
    // final vertex. Here the ranges are 0 to 0 for the empty vertex and 0 to 2 for the other.
    EXPECT_EQ(s.m_ranges[2], 2);
    ASSERT_EQ(s.m_weights.getCount(), 2);
    EXPECT_EQ(s.m_weights[0].weight, 0.25f);
    EXPECT_EQ(s.m_weights[0].joint, 1);

    // Copies: the same skeleton, or its number in the source model's collection.
    std::unique_ptr<MeshSurfaceModifier> copy(s.clone());
    EXPECT_EQ(static_cast<MeshSurfaceModifier_Skin&>(*copy).m_skeleton.get(), s.m_skeleton.get());
    Qv::ModelMeta target;
    std::unique_ptr<MeshSurfaceModifier> forModel(s.clone(skeletons.meta, target));
    auto& numbered = static_cast<MeshSurfaceModifier_Skin&>(*forModel);
    // A copy for another model must not keep a pointer into the source model, so it carries the
    // skeleton's number instead and cannot be used until it is resolved.
    EXPECT_EQ(numbered.m_skeleton.get(), nullptr);
    EXPECT_EQ(numbered.m_skeletonNumber, 0);
    EXPECT_EQ(numbered.m_weights.getCount(), 2);
    // Resolved against the source meta, because the target has no skeleton collection yet. The
    // number 0 leads back to the same skeleton.
    numbered.resolveReferences(skeletons.meta);
    EXPECT_EQ(numbered.m_skeleton.get(), s.m_skeleton.get());
    // Registering puts the skeleton into the meta's collection once.
    numbered.addTo(target);
    numbered.addTo(target);
    ASSERT_NE(Qv::Fp::ModelComponentCollection_Skeleton::find(target), nullptr);
    EXPECT_EQ(Qv::Fp::ModelComponentCollection_Skeleton::find(target)->getCount(), 1);
    // addTo() created a collection in the target meta, and the test has to delete it in the same
    // way as the destructor of SkeletonMeta does.
    for (Qv::Fp::ModelComponent* c : target.m_modelComponents)
        delete c;
    target.m_modelComponents.destroy();
}

TEST(MeshSurfaceModifierDeathTest, UnsupportedOperationsStop)
{
    Qv::ModelMeta meta;
    std::unique_ptr<MeshSurfaceModifier> m = modifierFrom(morph({{1.0f, {}, {}}}), meta);
    EXPECT_DEATH(m->clone(), "morph modifier: copying is not supported");
    EXPECT_DEATH(m->areVerticesWeldable(0, 0), "welding is not supported");
    EXPECT_DEATH(modifierFrom({0x9000, {}}, meta), "the root kind cannot be created");
    std::unique_ptr<MeshSurfaceModifier> s = modifierFrom(skin(fiveVertexSkin()), meta);
    GeneralMeshSurface in;
    GeneralMeshSurface out;
    EXPECT_DEATH(s->modify(in, out), "the skeleton is not resolved");
    // The meta has no skeleton collection, so there is nothing to look the number up in.
    EXPECT_DEATH(s->resolveReferences(meta), "");
}

// One damaged surface and the text that the process has to print when it stops on it.
struct DamageCase {
    const char* name;
    GeneralSurfaceDescription surface;
    const char* message;
};

TEST(GeneralMeshDeathTest, DamagedRecordsStopInOrder)
{
    // Gives an indexed surface with six positions, which is why the valid range in the messages
    // below is 0 to 5.
    auto with = [](std::vector<RecordDescription> modifiers) {
        GeneralSurfaceDescription s;
        s.indexed = true;
        s.positions = sixPositions;
        s.modifiers = std::move(modifiers);
        return s;
    };
    GeneralSurfaceDescription badTriangle = with({});
    badTriangle.triangles = {{0, 1, 6}};
    // The index is checked as an unsigned number, so -1 turns into 4294967295 and is reported as
    // too large.
    GeneralSurfaceDescription negativeTriangle = with({});
    negativeTriangle.triangles = {{-1, 1, 2}};
    // The skin records are written from raw parts: skeleton number, pairs of weight and joint,
    // vertex count, and the start of each vertex after the first. Starts {2, 1} go backwards
    // within three weights, and start 2 lies past a single weight. The skeleton has three joints,
    // so joint 3 is the first one outside.
    const DamageCase cases[] = {
        {"triangle index", badTriangle, "general mesh triangle index 6 is outside 0 to 5"},
        {"negative index", negativeTriangle, "general mesh triangle index 4294967295 is outside"},
        {"starts go down",
         with({{0x9002, ModelTool::skinModifierRecord(0, {{1, 0}, {1, 0}, {1, 0}}, 3, {2, 1})}}),
         "skin vertex start 1 is outside"},
        {"start past the weights", with({{0x9002, ModelTool::skinModifierRecord(0, {{1, 0}}, 2, {2})}}),
         "skin vertex start 2 is outside 0 to 1"},
        {"weights without vertices", with({{0x9002, ModelTool::skinModifierRecord(0, {{1, 0}}, 0, {})}}),
         "a skin with weights has no vertices"},
        {"joint outside the skeleton", with({{0x9002, ModelTool::skinModifierRecord(0, {{1, 3}}, 1, {})}}),
         "skin joint index 3 is outside 0 to 2"},
        {"skeleton outside the collection", with({{0x9002, ModelTool::skinModifierRecord(1, {{1, 0}}, 1, {})}}),
         "skin skeleton number"},
        {"unknown modifier", with({{0x9003, {}}}), "type id 36867 is not registered"},
        {"material index", [] {
             // The model has the three materials 0 to 2, so 3 is the first index outside the
             // table.
             GeneralSurfaceDescription s;
             s.materialIndex = 3;
             return s;
         }(),
         "general mesh material"},
    };
    for (const DamageCase& c : cases) {
        GeneralMeshDescription d;
        d.surfaces = {c.surface};
        // The whole load is inside the statement, because it is the loading that must stop. Each
        // case runs in a child process and leaves nothing behind for the next.
        EXPECT_DEATH({ Loaded l(meshModel({d})); }, c.message) << c.name;
    }
}

TEST(GeneralMeshDeathTest, DrawingStops)
{
    GeneralSurfaceDescription s = plainSurface();
    s.modifiers = {morph({{1.0f, {{1, 0, 0}}, {{0, 0, 0}}}})};
    GeneralMeshDescription d;
    d.surfaces = {s};
    Loaded l(meshModel({d}));
    GeneralMesh& mesh = generalMeshOf(l.model(), "general0");
    // No Graphics object is built. The calls have to stop before they use their argument, so a
    // zeroed and aligned block of memory is enough to form the reference.
    alignas(16) unsigned char graphics[4096] = {};
    auto& g = reinterpret_cast<Qv::Graphics&>(graphics);
    EXPECT_DEATH(mesh.render(g, Qv::Matrix_float::identity, Qv::RenderFlags()), "drawing general meshes");
    EXPECT_DEATH(mesh.generalSurface(0).render(g, nullptr, nullptr, 0), "drawing general meshes");
    // This form of clone has no material tables to translate with and stops, unlike the one with a
    // source and a target meta that the copy test uses.
    EXPECT_DEATH(mesh.clone(false, false), "not supported");
    const Qv::Fp::Space& node = l.model().getSpaceByName(Qv::PureString("general0"));
    Qv::BoundingSphere_float sphere;
    // The form that takes a node stops, while the one without a node answers from the sphere
    // stored in the record.
    EXPECT_DEATH(mesh.getBoundingSphere(node, sphere), "drawing general meshes");
}

// Every kind that loads without drawing: shader, Max DX and effect-free
// materials, a general mesh with a morph and a skin.
ModelTool::ModelDescription everyKind()
{
    ModelTool::MaxDxEffectMaterialDescription dx;
    dx.name = "dx";
    // The source declares a single pass, which is the pass counted on both models after loading
    // and copying.
    dx.source = "//QVPASS: color \"diffuse\" blendFunction_add\n";
    dx.techniques = {{"Main", 1, {}}};
    dx.parameters = {ModelTool::MaxDxParameterDescription::float4("diffuse", 1, 1, 1, 1),
                     ModelTool::MaxDxParameterDescription::node("at", 11, 1)};
    ModelTool::ModelDescription m = peripherytest::withMaterials(
        {record(shaderMaterial("solid", {solidShader(0, {1, 2, 3, 4}), solidShader(2, {5, 6, 7, 8})})), record(dx)});
    GeneralSurfaceDescription first = plainSurface();
    first.materialIndex = 0;
    GeneralSurfaceDescription second;
    second.materialIndex = 1;
    second.indexed = true;
    // Five positions, to agree with the vertices of the skin. The morph below has offsets for two
    // of them, so the other three pass through it unmoved.
    second.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}};
    second.normals.assign(5, {1, 0, 0});
    second.triangles = {{0, 1, 2}, {1, 3, 2}};
    // The morph comes before the skin because it works in the mesh's own space, whereas the skin
    // leaves its results in world space.
    second.modifiers = {morph({{0.5f, {{0, 0, 1}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 0}}}}), skin(fiveVertexSkin())};
    GeneralMeshDescription mesh;
    mesh.sphere[3] = 20;
    mesh.surfaces = {first, second};
    peripherytest::addGeneralMeshes(m, {mesh});
    return m;
}

// Counts the bindings an animation gets.
struct CountingSink : Qv::Fp::AnimationBindingSink {
    void reserveBindings(Qv::s32) override {}
    void addBinding(Qv::Animatable&, Qv::s32, Qv::s32) override { ++bindings; }
    int bindings = 0;
};

TEST(GeneralMeshTest, AModelWithEveryKindLoadsCopiesAndAnswersRays)
{
    Loaded l(everyKind());
    // Shaders and morph weights are among the model's animatables; binding
    // by name passes over them (they answer no category) to the node.
    const Qv::IString name(Qv::PureString("general0"));
    const Qv::Fp::AnimationBindingNode byName{0x200000u, &name, 1};
    int unnamed = 0;
    for (Qv::Animatable* a : l.model().getAnimatables())
        unnamed += dynamic_cast<Qv::Shader*>(a) || dynamic_cast<MeshSurfaceModifier_Morph*>(a) ? 1 : 0;
    // The two solid shaders of the first material and the one morph modifier of the second surface
    // make three.
    EXPECT_EQ(unnamed, 3);
    CountingSink sink;
    l.model().addToAnimationInstance(&byName, 1, sink);
    EXPECT_EQ(sink.bindings, 1);

    Qv::Fp::Model copy;
    l.model().copyTo(copy, 1, false);
    // Runs the same checks on the loaded model and on its copy, so anything lost or mixed up in
    // copying shows as a difference here.
    for (Qv::Fp::Model* model : {&l.model(), &copy}) {
        GeneralMesh& mesh = generalMeshOf(*model, "general0");
        const Qv::Fp::Space& node = model->getSpaceByName(Qv::PureString("general0"));
        const Qv::Fp::RenderableSurface* hit = nullptr;
        // In their stored positions both surfaces have a triangle over (0.25, 0.25) at z = 0,
        // reached halfway along the segment. The tie goes to the surface that is tested first.
        EXPECT_FLOAT_EQ(mesh.intersectSegmentMin(node, {0.25f, 0.25f, 1}, {0, 0, -2}, hit), 0.5f);
        EXPECT_EQ(hit, &mesh.generalSurface(0));
        EXPECT_EQ(static_cast<Qv::Fp::ShaderMaterial*>(mesh.generalSurface(0).material())->getShaderCount(), 2);
        EXPECT_EQ(static_cast<Qv::MaxDxEffectMaterial*>(mesh.generalSurface(1).material())->m_passes.getCount(), 1);
    }
    copy.destroy();
}

std::vector<Qv::u8> fuzzBase() { return ModelTool::writeModel(everyKind()); }

// Loads the bytes and then calls what a loaded mesh can answer. Damage that gets past the loader
// has to be harmless in these calls too, and any result is accepted.
void fuzzLoadAndUse(const std::vector<Qv::u8>& bytes)
{
    Qv::TypeInfo::update();
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    Qv::Fp::Model model;
    model.loadWithHeader("fuzz/general.qvm", stream, nullptr, nullptr);
    float sum = 0.0f;
    for (Qv::Fp::Space* s : model.getSpaces()) {
        auto* node = dynamic_cast<Qv::Fp::Transformable_Mesh*>(s);
        auto* mesh = node ? dynamic_cast<GeneralMesh*>(node->getMesh()) : nullptr;
        if (!mesh)
            continue;
        const Qv::Fp::RenderableSurface* hit = nullptr;
        sum += mesh->intersectSegmentMin(*s, {0.25f, 0.25f, 1}, {0, 0, -2}, hit);
        sum += mesh->equals(*mesh) ? 1.0f : 0.0f;
        for (Qv::Fp::GeneralMeshSurface* surface : mesh->m_surfaces)
            for (MeshSurfaceModifier* modifier : surface->m_modifiers)
                if (modifier && modifier->transformsToWorldSpace()) {
                    // A new output for each modifier, since modify() may add to vertices that are
                    // already there. Null modifiers were passed over before this point.
                    GeneralMeshSurface out;
                    modifier->modify(*surface, out);
                    sum += float(out.m_positions.getCount());
                }
    }
    // Printing the sum gives the results a use, so the compiler cannot drop the calls that
    // produced them.
    std::printf("%f\n", double(sum));
    model.destroy();
    // The repository is global and would otherwise carry materials over into a later load in the
    // same process.
    Qv::materialRepository.cleanup();
}

TEST(GeneralMeshFuzzTest, MutatedRecordsLoadOrStopInOrder)
{
    const std::vector<Qv::u8> base = fuzzBase();
    testing::internal::CaptureStdout();
    // The undamaged bytes run first, in the test process itself. If they did not load, stops in
    // the damaged runs would say nothing. The output is captured to keep the printed sum out of
    // the test log.
    fuzzLoadAndUse(base);
    testing::internal::GetCapturedStdout();
    // The values replace parts of the file: small counts, the limits of signed and unsigned
    // numbers, the type ids 36865 and 36866 of morph and skin, and 0x3F800000, the bits of the
    // float 1.0.
    scenetest::expectMutationsEndInOrder(base, {0, 1, 2, 3, 5, 255, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 49153,
                                                36865, 36866, 20481, 20496, 24578, 24579, 0x3F800000u},
                                         9100, 120, [](const std::vector<Qv::u8>& bytes, int) { fuzzLoadAndUse(bytes); });
}

} // namespace
