// Skeletons and joints: records (big-endian matrices, checked indices), the
// pose and vertex matrices, joints below moving nodes, animation writes
// through joints and skeletons, copies, and what a skeleton nothing uses does.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "animationtestkinds.h"
#include "fuzzsupport.h"
#include "base/memoryinputstream.h"
#include "scene/animation.h"
#include "scene/animationtracks.h"
#include "scene/model.h"
#include "scene/skeleton.h"
#include "tools/modelwriter/skeletonwriter.h"

namespace {

using namespace Qv;
using ModelTool::jointNode;
using ModelTool::ModelDescription;
using ModelTool::NodeDescription;
using ModelTool::SkeletonDescription;
using ModelTool::translationMatrix;

// Three joints in a row: hip at (1, 0, 0), knee 2 along y, foot 3 along z.
// The bind pose is the rest pose, so the vertex matrices start as identities.
SkeletonDescription legSkeleton()
{
    // The second argument of each joint is its matrix relative to its parent, the third the
    // inverse of its bind position in the skeleton. The foot adds up to (1, 0, 0) + (0, 2, 0) +
    // (0, 0, 3) = (1, 2, 3), so its inverse is (-1, -2, -3). Change one without the other and the
    // vertex matrices are no longer identities at rest. The first joint names itself, 0, as its
    // parent.
    SkeletonDescription leg;
    leg.joint(0, translationMatrix(1, 0, 0), translationMatrix(-1, 0, 0));
    leg.joint(0, translationMatrix(0, 2, 0), translationMatrix(-1, -2, 0));
    leg.joint(1, translationMatrix(0, 0, 3), translationMatrix(-1, -2, -3));
    return leg;
}

// root > arm > hip > knee > foot > toe, the joints those of skeleton 0 of
// the given ones, the toe a transformable 1 along z from the foot.
ModelDescription legModel(const std::vector<SkeletonDescription> &skeletons = {legSkeleton()})
{
    ModelDescription desc;
    desc.components.push_back({Fp::kTypeModelComponentCollection_Skeleton,
                               ModelTool::skeletonCollectionRecord(skeletons)});
    // The nodes are put together from the toe upwards, so that a node has its whole subtree before
    // it is added to the one above.
    NodeDescription toe;
    toe.named("toe").translated(0, 0, 1);
    NodeDescription foot = jointNode("foot", 0, 2);
    foot.add(toe);
    NodeDescription knee = jointNode("knee", 0, 1);
    knee.add(foot);
    NodeDescription hip = jointNode("hip", 0, 0);
    hip.add(knee);
    NodeDescription arm;
    arm.named("arm");
    arm.add(hip);
    desc.root.named("root");
    desc.root.add(arm);
    return desc;
}

// Writes the description to bytes and loads it back, so the tests see what the loader makes of a
// file. The name leg.qvm turns up in the loader's messages, and the death tests match it.
void loadLegModel(Fp::Model &model, const ModelDescription &desc)
{
    const std::vector<u8> bytes = ModelTool::writeModel(desc);
    MemoryInputStream stream(bytes.data(), static_cast<s32>(bytes.size()));
    model.loadWithHeader("leg.qvm", stream, nullptr, nullptr);
}

// The type id is compared before the cast, since the lookup by name returns a plain node.
Fp::Joint &jointOf(const Fp::Model &model, const char *name)
{
    Fp::Space &s = model.getSpaceByName(name);
    EXPECT_EQ(s.getTypeId(), Fp::kTypeJoint) << name;
    return static_cast<Fp::Joint &>(s);
}

// Matrices keep their translation in elements 12 to 14. The rotation part is not looked at, so a
// test that turns a joint has to show it through the position of something below that joint.
void expectTranslation(const Matrix_float &m, float x, float y, float z, const std::string &what)
{
    EXPECT_NEAR(m.m[12], x, 1e-5f) << what;
    EXPECT_NEAR(m.m[13], y, 1e-5f) << what;
    EXPECT_NEAR(m.m[14], z, 1e-5f) << what;
}

// Plays a one-node animation (target by name) on the model at t = 0.
void play(const Fp::Model &model, s32 target, const char *name, u32 parameter, u32 typeId,
          const std::vector<u8> &record)
{
    // The target is either a category constant, with the node's name beside it, or an index into
    // the model's animatables, with a null name. The parameter counts from the start of that
    // target.
    AnimTool::AnimationDescription desc;
    desc.length = 1;
    AnimTool::NodeDescription node;
    node.target = target;
    if (name)
        node.name = name;
    node.parameter = parameter;
    node.channelTypeId = typeId;
    node.channelRecord = record;
    desc.nodes.push_back(node);
    Fp::Animation animation;
    scenetest::loadAnimation(desc, animation);
    Fp::AnimationInstance instance;
    model.createAnimationInstance(animation, instance);
    // The one node must have found its target, otherwise nothing would be written. A failed
    // assertion here returns from this helper and the calling test goes on.
    ASSERT_EQ(instance.getNodeCount(), 1);
    Fp::AnimationIterator iterator;
    iterator.initialize(instance);
    // The records used here have their one key at time 0, so this writes exactly the key's value.
    // The value stays in the model after the animation and its instance are gone.
    iterator.setToAndApply(0);
}

TEST(SceneSkeletonTest, LoadsAndPoses)
{
    Fp::Model model;
    loadLegModel(model, legModel());
    Fp::Joint &foot = jointOf(model, "foot");
    Fp::Skeleton &skeleton = foot.getSkeleton();
    EXPECT_EQ(skeleton.getNJoints(), 3);
    EXPECT_EQ(skeleton.m_joints[2].parent, 1);
    // Loading computes no pose: the skeleton still has its full dirty mask. This has to be looked
    // at before the first matrix is read, because reading clears bits.
    EXPECT_EQ(skeleton.getDirty(), Fp::Skeleton::dirtyAll);
    // Three joint nodes hold the skeleton; the load's meta let go of it.
    EXPECT_EQ(skeleton.getReferenceCount(), 3);
    for (s32 i = 0; i < 3; ++i)
        EXPECT_EQ(skeleton.m_jointNodes[i], &jointOf(model, i == 0 ? "hip" : (i == 1 ? "knee" : "foot")));

    // The foot is asked first, so its matrix has to come out right without the knee or hip having
    // been read before.
    expectTranslation(foot.getWorldMatrix(), 1, 2, 3, "foot");
    expectTranslation(jointOf(model, "knee").getWorldMatrix(), 1, 2, 0, "knee");
    // A joint node has no local matrix of its own but returns the skeleton's entry, compared here
    // by address. A write to the skeleton therefore shows in the node at once.
    EXPECT_EQ(&foot.getLocalMatrix(), &skeleton.m_joints[2].local);
    const Matrix_float *vertex = skeleton.getVertexMatrices();
    for (s32 i = 0; i < 3; ++i)
        EXPECT_EQ(vertex[i], Matrix_float::identity) << i;
    // Reading the vertex matrices brought the pose up to date and cleared the skeleton's two
    // lowest dirty bits. Later tests read them first for that reason, so that a bit set afterwards
    // comes from the change under test.
    EXPECT_EQ(skeleton.getDirty() & 3u, 0u);
    EXPECT_EQ(foot.getDirty() & 0x100u, 0u);

    // Joints are nodes of the model but neither transformables nor
    // animatables; the skeleton is an animatable after the nodes.
    EXPECT_EQ(model.getSpaces().getCount(), 6);
    // Of the six nodes, root, arm and toe are transformables and hip, knee and foot are joints.
    // The animatables are those three followed by the skeleton, which puts it at index 3, the
    // number another test plays an animation on.
    EXPECT_EQ(model.getTransformables().getCount(), 3);
    ASSERT_EQ(model.getAnimatables().getCount(), 4);
    EXPECT_EQ(model.getAnimatables()[3], static_cast<Animatable *>(&skeleton));
    EXPECT_EQ(skeleton.animatableCategory(), -1);
}

// The loader takes matrices as big-endian whatever the writer did, and does not try to detect the
// order. Parent numbers are not affected by the writer's switch.
TEST(SceneSkeletonTest, LittleEndianMatricesAreReadSwapped)
{
    SkeletonDescription leg = legSkeleton();
    leg.littleEndianMatrices = true;
    Fp::Model model;
    loadLegModel(model, legModel({leg}));
    const Fp::Skeleton &skeleton = jointOf(model, "foot").getSkeleton();
    // Every float comes out with its bytes reversed; the parents are read right.
    const float swapped3 = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<u32>(3.0f)));
    // 1.0f is 0x3F800000 and becomes 0x0000803F, a subnormal number. The comparisons below use the
    // bits, so they do not depend on how the processor treats such tiny values.
    const float swapped1 = std::bit_cast<float>(__builtin_bswap32(std::bit_cast<u32>(1.0f)));
    EXPECT_EQ(std::bit_cast<u32>(skeleton.m_joints[2].local.m[14]), std::bit_cast<u32>(swapped3));
    EXPECT_EQ(std::bit_cast<u32>(skeleton.m_joints[0].local.m[0]), std::bit_cast<u32>(swapped1));
    EXPECT_EQ(skeleton.m_joints[2].parent, 1);
    EXPECT_EQ(skeleton.m_joints[1].parent, 0);
}

// A move above the joints has to reach the skeleton, which keeps the joint matrices, and from
// there the nodes hung below a joint.
TEST(SceneSkeletonTest, JointsFollowTheNodeAboveThem)
{
    Fp::Model model;
    loadLegModel(model, legModel());
    Fp::Joint &foot = jointOf(model, "foot");
    const Fp::Skeleton &skeleton = foot.getSkeleton();
    expectTranslation(foot.getWorldMatrix(), 1, 2, 3, "before");
    (void)skeleton.getVertexMatrices();

    auto &arm = static_cast<Fp::Transformable &>(model.getSpaceByName("arm"));
    arm.setTranslation(Point3_float(0, 0, 10));
    // The matrices were read just before, so the dirty mask seen here was set by moving the arm.
    EXPECT_EQ(skeleton.getDirty(), Fp::Skeleton::dirtyAll);
    expectTranslation(foot.getWorldMatrix(), 1, 2, 13, "after");
    // The foot is now at (1, 2, 13) and its bind inverse takes away (1, 2, 3), which leaves the
    // arm's move of 10 along z.
    expectTranslation(skeleton.getVertexMatrices()[2], 0, 0, 10, "vertex matrix");
    // A node hung below a joint follows it, also when the skeleton moves.
    const Fp::Space &toe = model.getSpaceByName("toe");
    expectTranslation(toe.getWorldMatrix(), 1, 2, 14, "toe");
    // Parameters of a skeleton are joint x 4 + component, and components 0 to 2 are translation x,
    // y and z. 1 x 4 + 2 = 6 is the knee's z, which goes from 0 to 1 and lifts the toe from 14 to
    // 15.
    foot.getSkeleton().animatableSet(1 * 4 + 2, 1.0f);
    expectTranslation(toe.getWorldMatrix(), 1, 2, 15, "toe after the knee rose");
}

TEST(SceneSkeletonTest, AnimationsDriveJointsThroughTheSkeleton)
{
    Fp::Model model;
    loadLegModel(model, legModel());
    Fp::Joint &knee = jointOf(model, "knee");
    Fp::Joint &foot = jointOf(model, "foot");
    Fp::Skeleton &skeleton = knee.getSkeleton();
    (void)foot.getWorldMatrix();

    // Parameter 0 on a joint: the skeleton's parameter joint x 4, the
    // joint's translation x.
    s32 parameter = 0;
    // The call returns the object that takes the write and rewrites the parameter in place to that
    // object's numbering. The knee is joint 1, so 0 becomes 1 x 4 = 4.
    EXPECT_EQ(knee.animatableForward(parameter), static_cast<Animatable *>(&skeleton));
    EXPECT_EQ(parameter, 4);
    play(model, Animatable::categorySpace, "knee", 0, kTypeAnimationChannel_float_Linear_float,
         AnimTool::linearFloatRecord({{0, 5}}));
    EXPECT_EQ(skeleton.m_joints[1].local.m[12], 5.0f);
    // The knee's x of 5 is added to the hip's 1. Only the translation component changed, so y and
    // z stay at 2 and 3.
    expectTranslation(foot.getWorldMatrix(), 6, 2, 3, "moved knee");
    EXPECT_TRUE(knee.getVisible());

    // Parameter 1: the joint node's visibility.
    parameter = 1;
    EXPECT_EQ(knee.animatableForward(parameter), static_cast<Animatable *>(&knee));
    play(model, Animatable::categorySpace, "knee", 1, kTypeAnimationChannel_float_Linear_float,
         AnimTool::linearFloatRecord({{0, 0.25f}}));
    // A float shows a node only when it is above one half, so 0.25 hides the knee. The foot is
    // then hidden through its parent, without a write of its own.
    EXPECT_FALSE(knee.getVisible());
    EXPECT_FALSE(foot.isVisibleInTree());

    // A quarter turn about x at the knee swings the foot from +z to -y.
    play(model, Animatable::categorySpace, "knee", 0, kTypeAnimationChannel_float_Lerp_Quaternion_float,
         AnimTool::lerpRotationRecord({{0, 0.7071068f, 0, 0, 0.7071068f}}));
    // The rotation write keeps the knee's translation, so the knee is still at (6, 2, 0). The
    // foot's offset (0, 0, 3) turns into (0, -3, 0), which gives (6, -1, 0).
    expectTranslation(foot.getWorldMatrix(), 6, -1, 0, "turned knee");
    // The vertex matrix takes the foot's bind position to where it is now.
    const Point3_float p = skeleton.getVertexMatrices()[2].transformPoint(Point3_float(1, 2, 3));
    EXPECT_NEAR(p.x, 6, 1e-5f);
    EXPECT_NEAR(p.y, -1, 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);

    // By the skeleton's animatable index: joint 2 component 1 (translation y).
    play(model, 3, nullptr, 2 * 4 + 1, kTypeAnimationChannel_float_Linear_float, AnimTool::linearFloatRecord({{0, 7}}));
    // Target 3 is the skeleton's place among the model's animatables, so the parameter 2 x 4 + 1 =
    // 9 goes to it directly, with no joint node in between to translate it.
    EXPECT_EQ(skeleton.m_joints[2].local.m[13], 7.0f);

    // A 3x4 write fills the rows and zeroes the fourth column.
    const float f[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 4, 5, 6};
    // A value other than zero in the fourth column, so that the zero expected there can only come
    // from the write.
    skeleton.m_joints[0].local.m[3] = 9;
    skeleton.animatableSet_3x4(0, f);
    // The twelve floats are four groups of three: f[3] to f[5] land in elements 4 to 6, and f[9]
    // to f[11], the translation 4, 5, 6, in elements 12 to 14.
    const Matrix_float expected(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1);
    EXPECT_EQ(skeleton.m_joints[0].local, expected);
    EXPECT_EQ(skeleton.getDirty() & 3u, 3u);
}

TEST(SceneSkeletonTest, WritesOutsideTheSkeletonDoNothing)
{
    Fp::Model model;
    loadLegModel(model, legModel());
    Fp::Skeleton &skeleton = jointOf(model, "foot").getSkeleton();
    (void)skeleton.getVertexMatrices();
    // A copy of the last joint, the one next to the end of the array, to compare with after the
    // writes. Three joints take the parameters 0 to 11.
    const Fp::Skeleton::JointRecord before = skeleton.m_joints[2];
    // 12 and 13 belong to joint 3, one past the last, and 400 to joint 100. Such writes are
    // dropped without a stop, for each value kind tried here.
    skeleton.animatableSet(12, 5.0f);
    skeleton.animatableSet(-1, 5.0f);
    skeleton.animatableSet(400, Quaternion_float(0, 0, 0, 1));
    skeleton.animatableSet(12, Matrix_float::identity);
    const float f[12] = {};
    skeleton.animatableSet_3x4(13, f);
    EXPECT_EQ(skeleton.m_joints[2].local, before.local);
    // A dropped write must not mark the skeleton either, or the pose would be computed again for
    // nothing.
    EXPECT_EQ(skeleton.getDirty() & 3u, 0u);
}

// The skeleton is built in code and has no joint nodes, so joint 0 has nothing above it and its
// matrix is its local one, taken over with the fourth column as it stands.
TEST(SceneSkeletonTest, OneJointWithoutAParentNode)
{
    Fp::Skeleton skeleton;
    skeleton.setNJoints(1);
    Matrix_float local = Matrix_float::identity;
    local.m[3] = 0.5f;
    local.m[12] = 2;
    skeleton.m_joints[0].local = local;
    skeleton.m_bindInverse[0] = Matrix_float::identity;
    EXPECT_EQ(skeleton.getJointMatrices()[0], local);
    // The vertex matrix is an affine product: its fourth column is (0, 0, 0, 1).
    Matrix_float affine = local;
    affine.m[3] = 0;
    EXPECT_EQ(skeleton.getVertexMatrices()[0], affine);
    // Parameter 1 is joint 0, translation y. The matrices were read before, so the new value shows
    // only if the write marks them as out of date.
    skeleton.animatableSet(1, 4.0f);
    EXPECT_EQ(skeleton.getJointMatrices()[0].m[13], 4.0f);
}

TEST(SceneSkeletonTest, ClonesAndModelCopies)
{
    Fp::Model model;
    loadLegModel(model, legModel());
    Fp::Skeleton &skeleton = jointOf(model, "foot").getSkeleton();
    // Moves the knee to x = 5 before copying, so the copies have to carry the present pose and not
    // the one in the file.
    skeleton.animatableSet(4, 5.0f);
    {
        SharedPointer<Fp::Skeleton> clone(skeleton.clone());
        EXPECT_EQ(clone->getReferenceCount(), 1);
        EXPECT_EQ(clone->getNJoints(), 3);
        EXPECT_EQ(clone->getDirty(), Fp::Skeleton::dirtyAll);
        for (s32 i = 0; i < 3; ++i) {
            // A clone takes the joints' data but not the links to nodes, which still belong to the
            // source's model. In a copied model the copied joints fill them in, as checked below.
            EXPECT_EQ(clone->m_jointNodes[i], nullptr);
            EXPECT_EQ(clone->m_joints[i].local, skeleton.m_joints[i].local);
            EXPECT_EQ(clone->m_joints[i].parent, skeleton.m_joints[i].parent);
            EXPECT_EQ(clone->m_bindInverse[i], skeleton.m_bindInverse[i]);
        }
    }

    Fp::Model copy;
    // Flag 1 copies the node names too, which the lookup of the foot in the copy depends on.
    model.copyTo(copy, 1, false);
    Fp::Joint &foot = jointOf(copy, "foot");
    Fp::Skeleton &copied = foot.getSkeleton();
    EXPECT_NE(&copied, &skeleton);
    // The three copied joints share one new skeleton. A count of 1 would mean that each joint had
    // made its own, and the leg would come apart.
    EXPECT_EQ(copied.getReferenceCount(), 3);
    EXPECT_EQ(copied.m_jointNodes[2], &foot);
    expectTranslation(foot.getWorldMatrix(), 6, 2, 3, "copy");
    // The copies move apart.
    skeleton.animatableSet(4, 0.0f);
    expectTranslation(foot.getWorldMatrix(), 6, 2, 3, "copy after the source moved");
    expectTranslation(jointOf(model, "foot").getWorldMatrix(), 1, 2, 3, "source");
    ASSERT_EQ(copy.getAnimatables().getCount(), 4);
    EXPECT_EQ(copy.getAnimatables()[3], static_cast<Animatable *>(&copied));
}

TEST(SceneSkeletonTest, SkeletonsNothingUsesGoWithTheMeta)
{
    // Skeleton 1 has no joints: it is no animatable of the model, and the
    // leak check sees that the meta freed it.
    Fp::Model model;
    // The file holds two skeletons, but the joint nodes all name number 0. Four animatables and
    // not five show that the second was left out.
    loadLegModel(model, legModel({legSkeleton(), legSkeleton()}));
    ASSERT_EQ(model.getAnimatables().getCount(), 4);
    EXPECT_EQ(model.getAnimatables()[3], static_cast<Animatable *>(&jointOf(model, "hip").getSkeleton()));

    // The collection takes one reference per skeleton, once.
    Fp::ModelComponentCollection_Skeleton collection;
    Fp::Skeleton *skeleton = new Fp::Skeleton();
    EXPECT_EQ(collection.add(*skeleton), 0);
    // Adding a skeleton again returns the index it already has and takes no second reference. A
    // second one would keep the skeleton alive after the collection is gone.
    EXPECT_EQ(collection.add(*skeleton), 0);
    EXPECT_EQ(skeleton->getReferenceCount(), 1);
    EXPECT_EQ(collection.getTypeId(), 45312u);
    EXPECT_STREQ(collection.getTypeInfo().getName(), "Fp::ModelComponentCollection_Skeleton");
}

TEST(SceneSkeletonDeathTest, RecordsAreChecked)
{
    struct Row {
        const char *what;
        ModelDescription desc;
        const char *message;
    };
    ModelDescription badJoint = legModel();
    // The skeleton has joints 0 to 2, so 3 is the first index outside. The new node replaces the
    // whole hip branch, so this is the only joint node left in the file.
    badJoint.root.children[0].children[0] = jointNode("hip", 0, 3);
    ModelDescription badSkeleton = legModel();
    badSkeleton.root.children[0].children[0] = jointNode("hip", 1, 0);
    ModelDescription noCollection = legModel();
    noCollection.components.clear();
    SkeletonDescription loop = legSkeleton();
    // From joint 1 on, a parent must have a lower number than its child. This case and the next
    // try the two sides of that rule: the joint itself, and one that comes later.
    loop.parents[1] = 1;
    SkeletonDescription ahead = legSkeleton();
    ahead.parents[1] = 2;
    ModelDescription huge = legModel();
    // This byte counts 65536 in the first skeleton's joint count, so setting it to 1 turns 3 into
    // 65536 + 3 = 65539.
    huge.components[0].record[6] = 1; // joint count 65539
    const Row rows[] = {
        {"joint index", badJoint, "model file: joint index 3 is outside 0 to 2"},
        {"skeleton number", badSkeleton, "model file: skeleton number 1 is outside 0 to 0"},
        {"no collection", noCollection, "no model component of type 45312"},
        {"own parent", legModel({loop}),
         "model file: joint 1 has the parent 1, which does not come before it \\(leg\\.qvm\\)"},
        {"later parent", legModel({ahead}), "joint 1 has the parent 2"},
        {"huge joint count", huge, "joint count 65539 does not fit"},
    };
    for (const Row &row : rows) {
        Fp::Model model;
        // The load runs in a child process that is expected to die, so the model in this process
        // stays empty. The messages are regular expressions, hence the escaped brackets and dots.
        EXPECT_DEATH(loadLegModel(model, row.desc), row.message) << row.what;
    }

    Fp::Model model;
    loadLegModel(model, legModel());
    Fp::Skeleton &skeleton = jointOf(model, "foot").getSkeleton();
    EXPECT_DEATH(skeleton.animatableName(), "a skeleton has no animation name");
    // A skeleton takes floats, quaternions and matrices, but points and bools stop it even where
    // the parameter is in range. The animation below gets the same stop by way of the knee, which
    // hands its parameter 0 to the skeleton.
    EXPECT_DEATH(skeleton.animatableSet(0, Point3_float(1, 2, 3)), "this target takes no value of that kind");
    EXPECT_DEATH(skeleton.animatableSet(0, true), "this target takes no value of that kind");
    EXPECT_DEATH(play(model, Animatable::categorySpace, "knee", 0, kTypeAnimationChannel_float_Linear_Point3_float,
                      AnimTool::linearPointRecord({{0, 1, 2, 3}})),
                 "this target takes no value of that kind");
}

// Damaged skeleton records and joint nodes load and pose, or stop in order.
TEST(SceneSkeletonFuzzTest, MutatedFilesLoadOrStopInOrder)
{
    // A second skeleton with a fourth joint, used by no node in the undamaged file. A changed
    // skeleton number can then hit a skeleton that exists, with another joint count.
    SkeletonDescription second = legSkeleton();
    second.joint(2, translationMatrix(0, 1, 0));
    const std::vector<u8> base = ModelTool::writeModel(legModel({legSkeleton(), second}));
    // Values at the edges of counts and indices, the largest signed number, the collection's type
    // id and the bits of 1.0f.
    const std::vector<u32> interesting = {0, 1, 2, 3, 4, 0xFFFFFFFFu, 0x7FFFFFFFu, 45312, 4144, 0x3F800000u};
    scenetest::expectMutationsEndInOrder(base, interesting, 7000, 150, [](const std::vector<u8> &bytes, int) {
        MemoryInputStream stream(bytes.data(), static_cast<s32>(bytes.size()));
        Fp::Model model;
        model.loadWithHeader("fuzz/leg.qvm", stream, nullptr, nullptr);
        float sum = 0.0f;
        for (Fp::Space *space : model.getSpaces()) {
            sum += space->getWorldMatrix().m[12];
            if (space->getTypeId() == Fp::kTypeJoint) {
                Fp::Skeleton &skeleton = static_cast<Fp::Joint *>(space)->getSkeleton();
                // Parameter 5 is joint 1, translation y. A damaged file may leave a skeleton with
                // one joint, where this write is dropped.
                skeleton.animatableSet(5, 1.0f);
                // Entry 0 exists for any skeleton reached this way, since loading stops unless the
                // joint node's index lies inside its skeleton.
                sum += skeleton.getVertexMatrices()[0].m[13];
            }
        }
        Fp::Model copy;
        model.copyTo(copy, 1, false);
        for (Fp::Space *space : copy.getSpaces())
            sum += space->getWorldMatrix().m[14];
        // Printing the sum gives the matrix reads above a visible result, so they cannot be left
        // out as unused.
        std::printf("%f\n", static_cast<double>(sum));
    });
}

} // namespace
