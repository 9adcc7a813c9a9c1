// Skinned meshes from model files: the records and their skeletons, the CPU
// skinning by joint-index type and weight type, the palette, the bounds that
// follow the bounding joint, the mirror flag, the ray test, scenes, copies,
// damaged records and a fuzz of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../scene/fuzzsupport.h"
#include "base/memoryinputstream.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/skeleton.h"
#include "scene/transformablekinds.h"
#include "support/effects/skinnedmodels.h"

namespace {

using effecttest::Loaded;
using Qv::MultiStreamSkeletalMesh;
using Qv::Point3_float;
using Qv::u32;
using skintest::Joints;
using skintest::SkinVertex;
using skintest::Weights;

// A triangle whose vertices follow only the first joint index.
std::vector<SkinVertex> skinTriangle(std::array<float, 4> weights, std::array<float, 4> joints)
{
    // The corners lie in the plane x + y + z = 1 and share one set of weights and joints, so a
    // moved joint carries the triangle as a whole. Most tests look at point 0, the corner (1, 0,
    // 0).
    return {{{{1, 0, 0}}, weights, joints}, {{{0, 1, 0}}, weights, joints}, {{{0, 0, 1}}, weights, joints}};
}

// Builds a model of one material, one chain of joints and one mesh with one surface. The surface
// can therefore name only skeleton 0, and boundingJoint must be below the joint count, or the load
// stops.
ModelTool::ModelDescription oneMesh(const ModelTool::SkeletalSurfaceDescription& surface, int joints = 6,
                                    u32 boundingJoint = 0)
{
    return skintest::model({skintest::skinMaterial("skin")}, {skintest::chain(joints)},
                           {skintest::skinMesh({surface}, boundingJoint)});
}

// Skinning multiplies and adds floats, so points are compared with a small absolute tolerance
// instead of exactly.
void expectNear(const Point3_float& a, const Point3_float& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Joint j of the skeleton turned a quarter about z and moved by (tx, 0, 0).
void turnJoint(Qv::Fp::Skeleton& skeleton, int j, float tx)
{
    // The x axis becomes (0, 1, 0) and the y axis (-1, 0, 0), with the translation in elements 12
    // to 14. The point (1, 0, 0) thus goes to (tx, 1, 0).
    Qv::Matrix_float m = Qv::Matrix_float::identity;
    m.m[0] = 0;
    m.m[1] = 1;
    m.m[4] = -1;
    m.m[5] = 0;
    m.m[12] = tx;
    // Each joint has four animatable indexes. A matrix set at 4 * j replaces the joint's matrix,
    // while a float set at 4 * j + 0, 1 or 2 moves it in x, y or z, as the tests below use it.
    skeleton.animatableSet(4 * j, m);
}

TEST(SkeletalMeshTest, ReadsTheRecordAndResolvesTheSkeletons)
{
    // The first surface names skeleton 1 and the second skeleton 0, so a mix-up of surface number
    // and skeleton number would show. Bounding joint 2 exists in the chain of three, which the
    // first surface names, but not in the chain of two.
    ModelTool::SkeletalSurfaceDescription a = skintest::skinSurface(0, 1, skinTriangle({1, 0, 0, 0}, {0, 0, 0, 0}));
    ModelTool::SkeletalSurfaceDescription b = skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {0, 0, 0, 0}));
    Loaded l(skintest::model({skintest::skinMaterial("skin")}, {skintest::chain(2), skintest::chain(3)},
                             {skintest::skinMesh({a, b}, 2, {0, 1, 0, 4})}));
    MultiStreamSkeletalMesh& mesh = skintest::meshOf(l.model(), "skin0");
    ASSERT_EQ(mesh.nSurfaces(), 2);
    EXPECT_EQ(mesh.m_boundingJoint, 2);
    EXPECT_EQ(mesh.boundingSphere()->radius, 4.0f);
    auto* collection = Qv::Fp::ModelComponentCollection_Skeleton::find(l.meta());
    ASSERT_NE(collection, nullptr);
    // Each surface keeps its number and the skeleton it names.
    EXPECT_EQ(mesh.m_surfaces[0].m_skeletonNumber, 1u);
    EXPECT_EQ(mesh.m_surfaces[0].skeleton(), collection->at(1));
    EXPECT_EQ(mesh.m_surfaces[1].skeleton(), collection->at(0));
    // This is the skeleton of surface 0, the chain of three, and not the first one of the
    // collection.
    EXPECT_EQ(mesh.firstSkeleton()->getNJoints(), 3);
    const Qv::MultiStreamGeometry& g = *mesh.m_surfaces[0].m_geometry;
    ASSERT_EQ(g.m_streams[0].elements.getCount(), 3);
    EXPECT_EQ(g.m_streams[0].elements[2].usage, Qv::VertexElementUsage::JointIndices);
    EXPECT_EQ(g.m_streams[0].elements[2].type, Qv::VertexElementType::UByte4);
    EXPECT_EQ(l.model().getRenderableSurfaces().getCount(), 2);
    // The data stays for the CPU skinning.
    mesh.m_surfaces[0].freeFromMainMemory();
    // A static mesh gives its data up on this call. A skinned one must keep it, since the deformed
    // points are worked out from the stored vertices each time they are asked for.
    EXPECT_NE(g.m_streams[0].data, nullptr);
    // Meshes compare by kind and surface count only.
    MultiStreamSkeletalMesh empty;
    // Different surface counts settle the answer at once. Two meshes that both have surfaces
    // cannot be compared, which UnsupportedOperationsStop covers.
    EXPECT_FALSE(mesh.equals(empty));
    EXPECT_TRUE(empty.equals(empty));
}

// (weights, joints as stored, their types, what the vertex at p follows)
struct SkinCase {
    // Becomes part of the gtest name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    std::array<float, 4> weights;
    // Held as floats whatever jointType is, so that a fractional index such as 2.4 can be given
    // for Float4.
    std::array<float, 4> joints;
    Weights weightType;
    Joints jointType;
    // The expected point for the vertex (1, 0, 0) with joint 5 turned and
    // moved by 2, joint 3 moved by 10 in x (both under identity parents).
    Point3_float expected;
};

// Joint 5 takes (1, 0, 0) to (2, 1, 0). In the reversed type the first weight belongs to the last
// stored index. The rounded case mixes joint 2 and joint 3 evenly, 0.5 * 1 + 0.5 * 11 = 6, and the
// unnormalised one gives 0.5 + 0.25 = 0.75 because the sum of the weights is not divided out.
const SkinCase skinCases[] = {
    {"UByte4", {1, 0, 0, 0}, {5, 0, 0, 0}, Weights::UByte4N, Joints::UByte4, {2, 1, 0}},
    {"UByte4Reversed", {1, 0, 0, 0}, {0, 0, 0, 5}, Weights::UByte4N, Joints::UByte4Reversed, {2, 1, 0}},
    // 2.4 names joint 2 (unmoved), 2.6 joint 3.
    {"Float4Rounded", {0.5f, 0.5f, 0, 0}, {2.4f, 2.6f, 0, 0}, Weights::Float4, Joints::Float4, {6, 0, 0}},
    // Weights are used as stored.
    {"Unnormalised", {0.5f, 0.25f, 0, 0}, {0, 1, 0, 0}, Weights::Float4, Joints::UByte4, {0.75f, 0, 0}},
    // A joint the skeleton lacks skins as joint 0.
    {"OutsideIsJointZero", {1, 0, 0, 0}, {9, 0, 0, 0}, Weights::UByte4N, Joints::UByte4, {1, 0, 0}},
};

class SkeletalMeshSkinTest : public ::testing::TestWithParam<SkinCase> {};

TEST_P(SkeletalMeshSkinTest, DeformsByTheJointsOfEachVertex)
{
    const SkinCase& c = GetParam();
    // Each case loads a model of its own, so the joints moved for one case do not reach the next.
    Loaded l(oneMesh(skintest::skinSurface(0, 0, skinTriangle(c.weights, c.joints), c.weightType, c.jointType)));
    MultiStreamSkeletalMesh& mesh = skintest::meshOf(l.model(), "skin0");
    Qv::Fp::Skeleton& skeleton = *mesh.firstSkeleton();
    // Flat: every joint directly below joint 0.
    for (auto& joint : skeleton.m_joints)
        joint.parent = 0;
    // The flat skeleton matters here: in the chain, joint 5 would inherit the move of joint 3 and
    // the first case would end at (12, 1, 0) instead of (2, 1, 0).
    turnJoint(skeleton, 5, 2.0f);
    skeleton.animatableSet(3 * 4 + 0, 10.0f);
    Qv::DynamicArray<Point3_float> points;
    mesh.m_surfaces[0].getDeformedGeometry(points);
    ASSERT_EQ(points.getCount(), 3);
    expectNear(points[0], c.expected);
}

// The generator makes names such as
// Kinds/SkeletalMeshSkinTest.DeformsByTheJointsOfEachVertex/Float4Rounded, so one case can be run
// by a filter.
INSTANTIATE_TEST_SUITE_P(Kinds, SkeletalMeshSkinTest, ::testing::ValuesIn(skinCases),
                         [](const ::testing::TestParamInfo<SkinCase>& info) { return std::string(info.param.name); });

TEST(SkeletalMeshTest, PaletteHoldsThreeRowsPerJoint)
{
    for (int n : {1, 3, 77, 100}) {
        Qv::Fp::Skeleton skeleton;
        skeleton.setNJoints(n);
        for (int i = 0; i < n; ++i) {
            // Every joint hangs below the one before it, and joint 0 names itself as parent. With
            // identity matrices and identity bind inverses, a palette entry is simply the joint's
            // own movement.
            skeleton.m_joints[i] = {Qv::Matrix_float::identity, i > 0 ? i - 1 : 0};
            skeleton.m_bindInverse[i] = Qv::Matrix_float::identity;
        }
        // Only the last joint moves, by 3 in y, so a palette that stops early or is shifted by a
        // joint shows in its last entry.
        skeleton.animatableSet(4 * (n - 1) + 1, 3.0f);
        // Exactly as many floats as the joints need (an overrun shows under ASan).
        std::vector<float> rows(size_t(12 * n));
        // The result counts rows, not floats: 77 joints give 231 rows, which are 924 floats.
        EXPECT_EQ(Qv::MultiStreamSkeletalMeshSurface::writePalette(skeleton, rows.data()), 3 * n);
        const float* last = rows.data() + 12 * (n - 1);
        // The palette holds the matrix transposed, without its constant last row. The translation,
        // which is in elements 12 to 14 of Matrix_float, ends each row here, so the y move of 3 is
        // float 7.
        const float expected[12] = {1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1, 0};
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(last[k], expected[k]) << n << " joints, float " << k;
    }
}

TEST(SkeletalMeshTest, BoundsFollowTheBoundingJointAndNeverTheCamera)
{
    // Three joints with joint 2 as the bounding joint, while the vertices follow joint 0. The
    // bounds can therefore move without the triangle moving.
    Loaded l(oneMesh(skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {0, 0, 0, 0})), 3, 2));
    MultiStreamSkeletalMesh& mesh = skintest::meshOf(l.model(), "skin0");
    Qv::Fp::Skeleton& skeleton = *mesh.firstSkeleton();
    Qv::Fp::Space& node = l.model().getSpaceByName(Qv::PureString("skin0"));

    // A camera at the origin looking down -z.
    Qv::Fp::PerspectiveCamera camera;
    camera.set(Qv::Fp::PerspectiveFrustum(1.0f, 1.0f, 0.1f, 100.0f));
    EXPECT_EQ(mesh.bound(node, camera), 3);

    // Going through a const reference picks the const overload of frustum().
    const Qv::Fp::Frustum& frustum = static_cast<const Qv::Fp::PerspectiveCamera&>(camera).frustum();
    // Index 2 * 4 + 2 is the z translation of joint 2. It takes the sphere to z = -5, in front of
    // the camera.
    skeleton.animatableSet(2 * 4 + 2, -5.0f);
    EXPECT_NE(mesh.bound(frustum, Qv::Matrix_float::identity), Qv::Fp::boundOutside);
    Qv::BoundingSphere_float sphere;
    mesh.getBoundingSphere(node, sphere);
    EXPECT_EQ(sphere.centre.z, -5.0f);
    // The bounding joint moves out of sight; joints 0 and 1 stay.
    skeleton.animatableSet(2 * 4 + 0, 500.0f);
    // The vertices still follow joint 0 and have not moved, yet the mesh counts as outside:
    // culling looks at the bounding joint's sphere alone.
    EXPECT_EQ(mesh.bound(frustum, Qv::Matrix_float::identity), Qv::Fp::boundOutside);
    mesh.getBoundingSphere(node, sphere);
    EXPECT_EQ(sphere.centre.x, 500.0f);
}

TEST(SkeletalMeshTest, ModelMatrixIsTheIdentityAndMirrorsWithJointZero)
{
    Loaded l(oneMesh(skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {0, 0, 0, 0}))));
    MultiStreamSkeletalMesh& mesh = skintest::meshOf(l.model(), "skin0");
    Qv::Fp::Space& node = l.model().getSpaceByName(Qv::PureString("skin0"));
    // The node's own translation must not appear in the model matrix, since the joints already
    // place the skinned vertices.
    static_cast<Qv::Fp::Transformable&>(node).setTranslation(Point3_float(7, 7, 7));
    Qv::Matrix_float model;
    EXPECT_EQ(mesh.getModelMatrix(node, model), 0);
    EXPECT_EQ(model, Qv::Matrix_float::identity);
    Qv::Matrix_float mirror = Qv::Matrix_float::identity;
    // Negating one axis makes the determinant -1, which turns the winding of the triangles around.
    mirror.m[0] = -1.0f;
    mesh.firstSkeleton()->animatableSet(0, mirror);
    // The result is 4 for a mirrored joint 0 and 0 otherwise; the matrix itself stays the identity
    // in both cases.
    EXPECT_EQ(mesh.getModelMatrix(node, model), 4);
    // A mirrored joint 1 alone does not count.
    mesh.firstSkeleton()->animatableSet(0, Qv::Matrix_float::identity);
    mesh.firstSkeleton()->animatableSet(4, mirror);
    EXPECT_EQ(mesh.getModelMatrix(node, model), 0);
}

TEST(SkeletalMeshTest, RayTestMeetsTheDeformedTriangles)
{
    Loaded l(oneMesh(skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {1, 0, 0, 0}))));
    MultiStreamSkeletalMesh& mesh = skintest::meshOf(l.model(), "skin0");
    Qv::Fp::Space& node = l.model().getSpaceByName(Qv::PureString("skin0"));
    const Qv::Fp::RenderableSurface* hit = nullptr;
    // Along x through the triangle's plane x + y + z = 1 near its centre.
    const Point3_float start(-1, 0.3f, 0.3f);
    // At y = z = 0.3 the plane is met at x = 0.4, which is 1.4 along a segment of length 4, so the
    // answer is 1.4 / 4 = 0.35.
    const Qv::Vector3_float along(4, 0, 0);
    EXPECT_NEAR(mesh.intersectSegmentMin(node, start, along, hit), 0.35f, 1e-5f);
    EXPECT_EQ(hit, &mesh.m_surfaces[0]);
    // Joint 1 carries the triangle 10 away in z: the same segment misses.
    mesh.firstSkeleton()->animatableSet(4 + 2, 10.0f);
    // Cleared so that the check below shows that a miss leaves the pointer alone. The answer 2 for
    // a miss lies beyond the segment, whose hits are between 0 and 1.
    hit = nullptr;
    EXPECT_EQ(mesh.intersectSegmentMin(node, start, along, hit), 2.0f);
    EXPECT_EQ(hit, nullptr);
    // Raising the start by the same 10 meets the moved triangle at the old fraction, so the ray
    // test uses the joints' present pose.
    EXPECT_NEAR(mesh.intersectSegmentMin(node, Point3_float(-1, 0.3f, 10.3f), along, hit), 0.35f, 1e-5f);
}

TEST(SkeletalMeshTest, SceneUpdatesTheSkeletonOnce)
{
    Loaded l(skintest::model({skintest::skinMaterial("skin")}, {skintest::chain(2)},
                             {skintest::skinMesh({skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {0, 0, 0, 0}))}),
                              skintest::skinMesh({skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {1, 0, 0, 0}))})}));
    Qv::Fp::Scene scene;
    scene.add(l.model());
    Qv::Fp::Skeleton* skeleton = skintest::meshOf(l.model(), "skin0").firstSkeleton();
    // Both meshes name skeleton 0. The scene lists it once, so it is not updated twice, while both
    // mesh nodes are renderables.
    ASSERT_EQ(scene.getUpdateables().getCount(), 1);
    EXPECT_EQ(scene.getUpdateables()[0], skeleton);
    EXPECT_EQ(scene.getRenderables().getCount(), 2);
    skeleton->animatableSet(1, 2.0f);
    EXPECT_NE(skeleton->getDirty() & Qv::Fp::Skeleton::dirtyVertexMatrices, 0u);
    // Removing the model must also take out the shared skeleton, though two meshes refer to it.
    scene.remove(l.model());
    EXPECT_EQ(scene.getUpdateables().getCount(), 0);
}

TEST(SkeletalMeshTest, CopiesTakeTheCopysSkeletons)
{
    Loaded l(oneMesh(skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {1, 0, 0, 0})), 2));
    MultiStreamSkeletalMesh& mesh = skintest::meshOf(l.model(), "skin0");
    Qv::Fp::Model copy;
    // Node flag 2: meshes are copied too.
    l.model().copyTo(copy, 3, false);
    MultiStreamSkeletalMesh& copied = skintest::meshOf(copy, "skin0");
    ASSERT_NE(copied.firstSkeleton(), nullptr);
    EXPECT_NE(copied.firstSkeleton(), mesh.firstSkeleton());
    // Geometry and material are shared between the copy and its source; only the skeleton, which
    // holds the pose, is separate.
    EXPECT_EQ(copied.m_surfaces[0].m_geometry, mesh.m_surfaces[0].m_geometry);
    EXPECT_EQ(copied.m_surfaces[0].material(), mesh.m_surfaces[0].material());
    EXPECT_EQ(copied.m_boundingJoint, mesh.m_boundingJoint);
    // The copy's joint nodes drive the copy's skeleton, not the source's.
    auto& joint = static_cast<Qv::Fp::Joint&>(copy.getSpaceByName(Qv::PureString("s0j1")));
    EXPECT_EQ(&joint.getSkeleton(), copied.firstSkeleton());
    // Index 4 is the x translation of joint 1, which all the vertices follow. The copy's first
    // corner goes from x = 1 to x = 4 and the source's stays at 1.
    copied.firstSkeleton()->animatableSet(4, 3.0f);
    Qv::DynamicArray<Point3_float> moved, kept;
    copied.m_surfaces[0].getDeformedGeometry(moved);
    mesh.m_surfaces[0].getDeformedGeometry(kept);
    expectNear(moved[0], Point3_float(4, 0, 0));
    expectNear(kept[0], Point3_float(1, 0, 0));
    // The copy is destroyed while the source it shares geometry and material with still exists.
    copy.destroy();
}

// A surface with 32-bit indices skins as the same surface with 16-bit ones.
TEST(SkeletalMeshTest, ThirtyTwoBitIndicesSkinLikeSixteenBitOnes)
{
    // The points are kept outside the loop because each pass loads its own model and drops it at
    // the end.
    Qv::DynamicArray<Point3_float> points[2];
    for (int wide = 0; wide < 2; ++wide) {
        ModelTool::SkeletalSurfaceDescription s = skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {0, 0, 0, 0}));
        // Index type 1 stands for 16-bit indices and 2 for 32-bit ones.
        s.indexType = wide ? 2 : 1;
        Loaded l(oneMesh(s));
        MultiStreamSkeletalMesh& mesh = skintest::meshOf(l.model(), "skin0");
        EXPECT_EQ(mesh.m_surfaces[0].m_geometry->m_indexType, wide ? 2 : 1);
        mesh.firstSkeleton()->animatableSet(4, 3.0f);
        mesh.m_surfaces[0].getDeformedGeometry(points[wide]);
    }
    ASSERT_EQ(points[1].getCount(), points[0].getCount());
    // Without this check two empty lists would count as equal and the loop would compare nothing.
    ASSERT_GT(points[0].getCount(), 0);
    for (Qv::s32 i = 0; i < points[0].getCount(); ++i)
        expectNear(points[1][i], points[0][i]);
}

TEST(SkeletalMeshTest, UnsupportedOperationsStop)
{
    ModelTool::SkeletalSurfaceDescription s = skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {0, 0, 0, 0}));
    Loaded l(oneMesh(s));
    MultiStreamSkeletalMesh& mesh = skintest::meshOf(l.model(), "skin0");
    // gtest runs each of these statements in a child process, so the stop does not end the test
    // and the mesh can be used again on the next line.
    EXPECT_DEATH(mesh.clone(false, false), "copies outside a model are not supported");
    Qv::BoundingSphere_float sphere;
    EXPECT_DEATH(mesh.getBoundingSphere(sphere), "not the mesh's");
    EXPECT_DEATH(mesh.equals(mesh), "comparing meshes with surfaces is not supported");
}

struct SkeletalMeshDamageCase {
    const char* name;
    // Changes the description before it is written, so the file is well formed apart from the one
    // value under test.
    std::function<void(ModelTool::SkeletalMeshDescription&)> damage;
    // Matched as a regular expression against what the stopped process writes to stderr.
    const char* message;
};

// The ranges in the messages come from the model that the test builds: six joints allow bounding
// joints 0 to 5, and a single skeleton allows only number 0.
const SkeletalMeshDamageCase skeletalMeshDamages[] = {
    {"bounding joint", [](ModelTool::SkeletalMeshDescription& m) { m.boundingJoint = 6; },
     "bounding joint 6 is outside 0 to 5"},
    {"skeleton number", [](ModelTool::SkeletalMeshDescription& m) { m.surfaces[0].skeleton = 1; },
     "skeleton number 1 is outside 0 to 0"},
    {"no surface", [](ModelTool::SkeletalMeshDescription& m) { m.surfaces.clear(); }, "a skeletal mesh has no surface"},
    {"element kind", [](ModelTool::SkeletalMeshDescription& m) { m.surfaces[0].streams[0].elements[2].kind = 10; },
     "vertex element kind 10 is outside 0 to 9"},
};

class SkeletalMeshDamageTest : public ::testing::TestWithParam<SkeletalMeshDamageCase> {};

TEST_P(SkeletalMeshDamageTest, EndsInTheOrderlyStop)
{
    ModelTool::SkeletalMeshDescription m =
        skintest::skinMesh({skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {0, 0, 0, 0}))});
    GetParam().damage(m);
    const ModelTool::ModelDescription d =
        skintest::model({skintest::skinMaterial("skin")}, {skintest::chain(6)}, {m});
    // The load sits inside the death statement because the stop is expected while the model is
    // being read, before any mesh is used.
    EXPECT_DEATH({ Loaded l(d); }, GetParam().message);
}

// What skinning on the CPU (the hits on a skinned surface) cannot read stops
// at load, naming the model file, not when a hit is asked for in play.
TEST(SkeletalMeshDeathTest, UnskinnableElementsStopAtLoadNamingTheFile)
{
    ModelTool::SkeletalSurfaceDescription s = skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {0, 0, 0, 0}));
    // Element 1 holds the weights. UByte4 has the right size but is not one of the two weight
    // types that skinning reads.
    s.streams[0].elements[1] = ModelTool::VertexElementDescription::fullForm(12, 2, Qv::VertexElementType::UByte4);
    const ModelTool::ModelDescription d =
        skintest::model({skintest::skinMaterial("skin")}, {skintest::chain(6)}, {skintest::skinMesh({s})});
    EXPECT_DEATH(effecttest::loadNamed(d, "gfx/toy.qvm"),
                 "fatal stop: model file: skeletal mesh surface: joint weights must be UByte4N or Float4 to be skinned "
                 "\\(gfx/toy\\.qvm\\)");
}

INSTANTIATE_TEST_SUITE_P(Records, SkeletalMeshDamageTest, ::testing::ValuesIn(skeletalMeshDamages),
                         [](const ::testing::TestParamInfo<SkeletalMeshDamageCase>& info) {
                             // Spaces are not allowed in gtest names, so "bounding joint" becomes
                             // bounding_joint.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ' ')
                                     c = '_';
                             return n;
                         });

std::vector<Qv::u8> skeletalMeshFuzzBase()
{
    // The two surfaces differ in weight type, joint-index type, skeleton and index order, so
    // changed bytes reach both ways of reading vertices.
    ModelTool::SkeletalSurfaceDescription a =
        skintest::skinSurface(0, 0, skinTriangle({1, 0, 0, 0}, {1, 0, 0, 0}), Weights::UByte4N, Joints::UByte4);
    ModelTool::SkeletalSurfaceDescription b = skintest::skinSurface(
        0, 1, skinTriangle({0.5f, 0.5f, 0, 0}, {0, 2.4f, 0, 0}), Weights::Float4, Joints::Float4, {2, 1, 0});
    return ModelTool::writeModel(skintest::model({skintest::skinMaterial("skin")},
                                                 {skintest::chain(2), skintest::chain(3)},
                                                 {skintest::skinMesh({a, b}, 1, {0, 0, 0, 2})}));
}

void skeletalMeshFuzzLoadAndUse(const std::vector<Qv::u8>& bytes)
{
    // This function is called outside any fixture, so it updates the type information itself
    // before loading.
    Qv::TypeInfo::update();
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    Qv::Fp::Model model;
    model.loadWithHeader("fuzz/skin.qvm", stream, nullptr, nullptr);
    float sum = 0.0f;
    for (Qv::Fp::Space* s : model.getSpaces()) {
        // Changed bytes may yield other node or mesh kinds, or a node without a mesh. The casts
        // then give null and the node is skipped.
        auto* node = dynamic_cast<Qv::Fp::Transformable_Mesh*>(s);
        auto* mesh = node ? dynamic_cast<MultiStreamSkeletalMesh*>(node->getMesh()) : nullptr;
        if (!mesh)
            continue;
        // Index 5 is the y translation of joint 1. Moving a joint makes the calls below work with
        // a changed pose.
        if (Qv::Fp::Skeleton* skeleton = mesh->firstSkeleton())
            skeleton->animatableSet(5, 1.0f);
        const Qv::Fp::RenderableSurface* hit = nullptr;
        sum += mesh->intersectSegmentMin(*s, {0.3f, 0.3f, 1}, {0, 0, -2}, hit);
        Qv::Matrix_float m;
        sum += float(mesh->getModelMatrix(*s, m));
        Qv::BoundingSphere_float sphere;
        mesh->getBoundingSphere(*s, sphere);
        sum += sphere.radius;
    }
    // Printing the sum uses the results, so the calls above cannot be dropped as having no effect.
    std::printf("%f\n", double(sum));
    model.destroy();
    Qv::materialRepository.cleanup();
}

TEST(SkeletalMeshFuzzTest, MutatedRecordsLoadOrStopInOrder)
{
    const std::vector<Qv::u8> base = skeletalMeshFuzzBase();
    testing::internal::CaptureStdout();
    // The unchanged file must load and run in this process first; otherwise every changed file
    // could stop for a reason unrelated to its change.
    skeletalMeshFuzzLoadAndUse(base);
    testing::internal::GetCapturedStdout();
    // The replacement values include small counts and the ends of the signed and unsigned 32-bit
    // ranges, where count and offset arithmetic is most likely to overflow.
    scenetest::expectMutationsEndInOrder(base, {0, 1, 2, 3, 255, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 49234, 45312,
                                                45057, 0x1030, 4144, 0x3F800000u, 0x68804Bu, 0x688023u},
                                         9000, 120,
                                         [](const std::vector<Qv::u8>& bytes, int) {
                                             skeletalMeshFuzzLoadAndUse(bytes);
                                         });
}

} // namespace
