// Model files: the load order, lookups, copies, application blocks, the type
// registry and the checks on every number a file gives.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/fileinputstream.h"
#include "base/memoryinputstream.h"
#include "base/quaternion.h"
#include "scene/model.h"
#include "scenetestkinds.h"
#include "support/testsupport.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

using ModelTool::ModelDescription;
using ModelTool::NodeDescription;
using ModelTool::RecordDescription;
using Qv::u32;
using Qv::u8;
using Qv::Fp::Model;
using Qv::Fp::Space;
using Qv::Fp::Transformable;

// Fills the block with consecutive values from first, so a test can work out a byte by its index:
// modelTestBlock(6, 100)[5] is 105. The cast wraps at 256, which matters for long blocks:
// modelTestBlock(300, 1) has 0 at index 255.
std::vector<u8> modelTestBlock(size_t n, u8 first)
{
    std::vector<u8> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<u8>(first + i);
    return b;
}

// root, with "left" (grandchild "tip") and the hidden "right" (child "rightLeaf").
ModelDescription modelTestSampleDescription()
{
    ModelDescription desc;
    NodeDescription tip;
    tip.named("tip").translated(0, 2, 0);
    // The block sizes differ from node to node (tip 3, left 2, right 1, root 4, and none for
    // rightLeaf), so a "name:size" record from the loader shows which block went to which node.
    tip.applicationBlock = modelTestBlock(3, 10);
    NodeDescription left;
    left.named("left").translated(1, 0, 0);
    left.applicationBlock = modelTestBlock(2, 20);
    left.add(tip);
    NodeDescription rightLeaf;
    rightLeaf.named("rightLeaf");
    NodeDescription right;
    right.named("right").translated(-1, 0, 0);
    right.hidden = true;
    right.applicationBlock = modelTestBlock(1, 30);
    right.add(rightLeaf);
    desc.root.named("root");
    desc.root.add(left).add(right);
    // The root's block is a field of the model description, apart from those set on the nodes
    // below it.
    desc.rootApplicationBlock = modelTestBlock(4, 40);
    return desc;
}

// Goes through loadWithHeader, so the bytes must start with the container header. The name matters
// beyond labelling: the stop messages quote it, and the base path for textures is taken from it.
// The stream is local, so a test that must look at the stream after the load has to make its own.
void modelTestLoad(Model &model, const std::vector<u8> &bytes, Qv::Fp::ModelAppLoader *loader = nullptr,
                   const char *name = "models/test.qvm")
{
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    model.loadWithHeader(name, stream, loader, nullptr);
}

// Maps a null name to "(none)" so that it differs from an empty name, which gives "". The length
// is passed on explicitly, so the result does not hang on a terminator.
std::string modelTestName(const Space *s)
{
    return s->getName().isNull() ? std::string("(none)") : std::string(s->getName().chars(), s->getName().length());
}

// Keeps the order of the spaces table, which for a loaded model is pre-order: a node, then its
// first child's whole subtree, then the next child. Comparing this list checks names and load
// order at once.
std::vector<std::string> modelTestNames(const Model &model)
{
    std::vector<std::string> names;
    for (const Space *s : model.getSpaces())
        names.push_back(modelTestName(s));
    return names;
}

// Records every application block it is given and reads it whole (or the
// number of bytes it is told to).
class ModelTestLoader : public Qv::Fp::ModelAppLoader
{
public:
    // Records the size it was told, not the number of bytes it read, so the call list stays the
    // same whatever readCount is. A readCount above size is used as it stands; the death test
    // relies on that to run over the end of a block.
    void load(Space &space, Qv::s32 size, Qv::InputStream &stream) override
    {
        const Qv::s32 n = readCount < 0 ? size : readCount;
        std::vector<u8> bytes(static_cast<size_t>(n));
        // With n at 0 the vector is empty and data() may be null, so the stream is left alone.
        if (n > 0)
            stream.fread_(bytes.data(), n);
        calls.push_back(modelTestName(&space) + ":" + std::to_string(size));
        contents.push_back(bytes);
    }
    // A negative value means the whole block; 0 or more is the exact number of bytes to read on
    // each call.
    Qv::s32 readCount = -1;
    // One "name:size" entry per call, in call order; contents holds the bytes of the same call at
    // the same index.
    std::vector<std::string> calls;
    std::vector<std::vector<u8>> contents;
};

// The demonstration of the loader: lookups, world matrices after moving the
// root, the visible cache of a hidden subtree, copies with and without names.
TEST(SceneModelTest, LoadsTreeLooksUpMovesHidesAndCopies)
{
    Model model;
    modelTestLoad(model, ModelTool::writeModel(modelTestSampleDescription()));

    EXPECT_EQ(modelTestNames(model), (std::vector<std::string>{"root", "left", "tip", "right", "rightLeaf"}));
    // The five sample nodes can all be moved and animated, so both tables are as long as the
    // spaces table.
    EXPECT_EQ(model.getTransformables().getCount(), 5);
    EXPECT_EQ(model.getAnimatables().getCount(), 5);
    // getSpaceByName stops the program when the name is missing, while findSpaceByName further
    // down returns null.
    Space &root = model.getSpaceByName("root");
    Space &left = model.getSpaceByName("left");
    Space &tip = model.getSpaceByName("tip");
    Space &right = model.getSpaceByName("right");
    Space &rightLeaf = model.getSpaceByName("rightLeaf");
    EXPECT_EQ(model.getRoot(), &root);
    EXPECT_EQ(tip.getParent(), &left);
    EXPECT_EQ(left.getNextSibling(), &right);
    EXPECT_EQ(rightLeaf.getParent(), &right);
    EXPECT_EQ(model.findSpaceByName("nowhere"), nullptr);
    // "ti" is a prefix of "tip", so this fails if a lookup compares just the length of the name
    // asked for.
    EXPECT_EQ(model.findSpaceByName("ti"), nullptr);

    // Elements 12, 13 and 14 hold the translation. left's (1, 0, 0) plus tip's (0, 2, 0) gives (1,
    // 2, 0).
    EXPECT_FLOAT_EQ(tip.getWorldMatrix().m[12], 1.0f);
    EXPECT_FLOAT_EQ(tip.getWorldMatrix().m[13], 2.0f);
    auto &rootNode = static_cast<Transformable &>(root);
    // tip's world matrix was already read above, so the checks after the move would catch a stale
    // result: x becomes 10 + 1 = 11 and z becomes 5, while y stays 2.
    rootNode.setTranslation(Qv::Tuple3_float(10, 0, 5));
    EXPECT_FLOAT_EQ(tip.getWorldMatrix().m[12], 11.0f);
    EXPECT_FLOAT_EQ(tip.getWorldMatrix().m[13], 2.0f);
    EXPECT_FLOAT_EQ(tip.getWorldMatrix().m[14], 5.0f);
    // A quarter turn about z: left's (1, 0, 0) becomes (0, 1, 0), tip's (0, 2, 0) becomes (-2, 0, 0).
    Qv::Quaternion_float q;
    q.setRotation(Qv::Vector3_float(0, 0, 1), 1.5707963f);
    // Parameter 0 with a quaternion replaces the root's rotation and leaves its translation at
    // (10, 0, 5). tip then lies at x = 10 + 0 - 2 = 8 and y = 0 + 1 + 0 = 1. The angle is a
    // rounded quarter turn, hence the tolerance in the checks.
    rootNode.animatableSet(0, q);
    EXPECT_NEAR(tip.getWorldMatrix().m[12], 10.0f - 2.0f, 1e-5f);
    EXPECT_NEAR(tip.getWorldMatrix().m[13], 1.0f, 1e-5f);

    // getVisible reports a node's own flag, and isVisibleInTree also takes in its ancestors.
    // rightLeaf is visible by its own flag yet hidden through right, and showing right must change
    // the answer for the leaf.
    EXPECT_FALSE(right.getVisible());
    EXPECT_FALSE(right.isVisibleInTree());
    EXPECT_TRUE(rightLeaf.getVisible());
    EXPECT_FALSE(rightLeaf.isVisibleInTree());
    EXPECT_TRUE(tip.isVisibleInTree());
    right.setVisible(true);
    EXPECT_TRUE(rightLeaf.isVisibleInTree());
    // Hidden again before the copies are made, because the check on the copied rightLeaf below
    // expects a hidden parent.
    right.setVisible(false);

    // A copy without names: same shape, matrices and visibility, no names.
    Model plain;
    // The copy is taken after the root was moved and turned, so the matrix comparison below covers
    // the current state and not just the values from the file.
    model.copyTo(plain, 0, false);
    ASSERT_EQ(plain.getSpaces().getCount(), 5);
    EXPECT_EQ(plain.findSpaceByName("tip"), nullptr);
    // An empty name matches the first node without a name. No node of this copy has one, so that
    // is the root.
    EXPECT_EQ(plain.findSpaceByName(""), plain.getRoot());
    EXPECT_EQ(plain.getTransformables().getCount(), 5);
    EXPECT_EQ(plain.getAnimatables().getCount(), 5);
    for (Qv::s32 i = 0; i < 5; ++i) {
        // The same index must name the same node in both tables, while the node objects themselves
        // must differ.
        const Space *s = model.getSpaces()[i];
        const Space *c = plain.getSpaces()[i];
        EXPECT_NE(s, c);
        EXPECT_TRUE(c->getName().isNull());
        EXPECT_EQ(c->getVisible(), s->getVisible());
        EXPECT_EQ(c->getWorldMatrix(), s->getWorldMatrix());
        const Space *parent = s->getParent();
        const Space *copyParent = c->getParent();
        EXPECT_EQ(parent == nullptr, copyParent == nullptr);
        if (parent) {
            // Parents cannot be compared by pointer across two models, so the parent's index is
            // looked up in the source and the copy's parent must sit at that index. The scan has
            // no bound: it relies on each parent being in the table.
            Qv::s32 j = 0;
            while (model.getSpaces()[j] != parent)
                ++j;
            EXPECT_EQ(plain.getSpaces()[j], copyParent);
        }
    }
    // Entry 4 is rightLeaf in pre-order. Its own flag is still set, so the false result must come
    // from the copied right.
    EXPECT_FALSE(plain.getSpaces()[4]->isVisibleInTree());

    // With flag bit 0 the names are shared; the copy moves on its own.
    Model named;
    model.copyTo(named, 1, false);
    EXPECT_EQ(modelTestNames(named), modelTestNames(model));
    Space &copiedTip = named.getSpaceByName("tip");
    EXPECT_EQ(copiedTip.getName(), tip.getName());
    static_cast<Transformable *>(named.getRoot())->setTranslation(Qv::Tuple3_float(0, 0, 0));
    // The copy kept the quarter turn and had its root put back to the origin, so its tip is at x =
    // 0 - 2 = -2. The source still has its root at x = 10, and its tip stays at 8.
    EXPECT_NEAR(copiedTip.getWorldMatrix().m[12], -2.0f, 1e-5f);
    EXPECT_NEAR(tip.getWorldMatrix().m[12], 8.0f, 1e-5f);
}

TEST(SceneModelDeathTest, WrongContainerHeaderStops)
{
    ModelDescription desc = modelTestSampleDescription();
    desc.containerType = 64;
    const std::vector<u8> animation = ModelTool::writeModel(desc);
    // The type goes back to 32 so that the second file differs from the first in both fields,
    // leaving the magic as the cause of its stop.
    desc.containerType = 32;
    desc.magic = 0xCD1A5652u;
    const std::vector<u8> foreign = ModelTool::writeModel(desc);
    // EXPECT_DEATH runs the block in a child process and matches the pattern against its error
    // output. The model is created inside the block, and nothing done there reaches the parent
    // process.
    EXPECT_DEATH(
        {
            Model m;
            modelTestLoad(m, animation);
        },
        "fatal stop.*not a model.*container type 64");
    EXPECT_DEATH(
        {
            Model m;
            modelTestLoad(m, foreign);
        },
        "fatal stop.*not a model");
}

TEST(SceneModelTest, ApplicationBlocksGoToTheLoaderInFileOrder)
{
    const std::vector<u8> bytes = ModelTool::writeModel(modelTestSampleDescription());
    Model model;
    ModelTestLoader loader;
    modelTestLoad(model, bytes, &loader);
    // Blocks arrive in post-order, children before their parent, unlike the pre-order of the
    // spaces table. rightLeaf has no bytes of its own, yet the loader is still called for it with
    // size 0.
    EXPECT_EQ(loader.calls, (std::vector<std::string>{"tip:3", "left:2", "rightLeaf:0", "right:1", "root:4"}));
    EXPECT_EQ(loader.contents[0], modelTestBlock(3, 10));
    EXPECT_EQ(loader.contents[4], modelTestBlock(4, 40));

    // A loader that reads less than its block: the rest is skipped.
    Model partial;
    ModelTestLoader shortReader;
    // Leaves each block wholly unread. If the load did not skip the rest itself, the next node
    // would be read from the middle of a block and the count below would not come out at 5.
    shortReader.readCount = 0;
    modelTestLoad(partial, bytes, &shortReader);
    EXPECT_EQ(partial.getSpaces().getCount(), 5);
}

// The first block handed over is tip's with 3 bytes, so a reader that takes 5 goes past the end on
// its very first call.
TEST(SceneModelDeathTest, LoaderReadingPastItsBlockStops)
{
    const std::vector<u8> bytes = ModelTool::writeModel(modelTestSampleDescription());
    EXPECT_DEATH(
        {
            Model model;
            ModelTestLoader greedy;
            greedy.readCount = 5;
            modelTestLoad(model, bytes, &greedy);
        },
        "fatal stop.*application block was read past its end");
}

// Without a loader the blocks are skipped, also those larger than the
// stream's buffer; the header's optional exporter fields are skipped too.
TEST(SceneModelTest, SkipsLargeBlocksAndExporterFieldsFromAFile)
{
    ModelDescription desc = modelTestSampleDescription();
    desc.flags = 1;
    desc.exporterWord = 77;
    // The blocks of 300, 1000 and 700 bytes exceed the 64-byte stream buffer set below and the one
    // of 5 fits, so skipping is tried both within the buffer and beyond it.
    desc.exporterBlock1 = modelTestBlock(300, 1);
    desc.exporterBlock2 = modelTestBlock(5, 1);
    desc.root.children[0].applicationBlock = modelTestBlock(1000, 3);
    desc.rootApplicationBlock = modelTestBlock(700, 4);
    // Elements 0 to 2 of the sphere are the centre and element 3 is the radius.
    desc.sphere[0] = 1.5f;
    desc.sphere[3] = 9.0f;
    // The box is given as centre, then half extents. With the other elements at zero, y has centre
    // -2 and extent 0, so its minimum is -2; x has extent 4 and a maximum of 4; z has extent 6 and
    // a minimum of -6.
    desc.box[1] = -2.0f;
    desc.box[3] = 4.0f;
    desc.box[5] = 6.0f;
    zztest::TempDir dir;
    const std::string path = dir.file("big.qvm");
    ASSERT_TRUE(ModelTool::saveModel(desc, path));

    Qv::FileInputStream stream;
    ASSERT_TRUE(stream.open(path.c_str()));
    // Kept small on purpose: with a buffer larger than the blocks, the skips past its end would
    // not be exercised.
    stream.allocateBuffer_(64);
    Model model;
    model.loadWithHeader(path.c_str(), stream, nullptr, nullptr);
    EXPECT_EQ(modelTestNames(model), (std::vector<std::string>{"root", "left", "tip", "right", "rightLeaf"}));
    Qv::s64 size = 0;
    // Ending exactly at the file size shows that the skipped lengths add up; one byte too many or
    // too few would leave the position off.
    ASSERT_TRUE(stream.getSize(size));
    EXPECT_EQ(stream.position(), size);
    EXPECT_EQ(model.getBoundingSphere().centre.x, 1.5f);
    EXPECT_EQ(model.getBoundingSphere().radius, 9.0f);
    Qv::Aabb_float box;
    model.getBoundingBox().getAabb(box);
    EXPECT_EQ(box.minimum.y, -2.0f);
    EXPECT_EQ(box.maximum.x, 4.0f);
    EXPECT_EQ(box.minimum.z, -6.0f);
}

TEST(SceneModelTest, SingleNodeModelAndEmptyBounds)
{
    Model empty;
    EXPECT_EQ(empty.getRoot(), nullptr);
    // A radius of -1 marks a sphere that holds nothing, which sets it apart from a single point
    // with radius 0.
    EXPECT_EQ(empty.getBoundingSphere().radius, -1.0f);
    EXPECT_TRUE(empty.getBoundingBox().isEmpty());
    Qv::Aabb_float box;
    empty.getBoundingBox().getAabb(box);
    EXPECT_TRUE(box.isEmpty());

    ModelDescription desc;
    desc.root.named("only");
    Model model;
    modelTestLoad(model, ModelTool::writeModel(desc));
    ASSERT_NE(model.getRoot(), nullptr);
    EXPECT_EQ(model.getSpaces().getCount(), 1);
    EXPECT_EQ(model.getRoot()->getFirstChild(), nullptr);
    // The description sets no bounds, and the box loaded from it must still count as empty, not as
    // a point at the origin.
    EXPECT_TRUE(model.getBoundingBox().isEmpty());

    // Destroyed, the model is empty and may load again.
    model.setName("only.qvm");
    // Loading into a model that holds nodes stops, so destroy has to come before the second load.
    // It clears the name along with the nodes.
    model.destroy();
    EXPECT_EQ(model.getRoot(), nullptr);
    EXPECT_TRUE(model.getName().isNull());
    EXPECT_EQ(model.findSpaceByName("only"), nullptr);
    const std::vector<u8> bytes = ModelTool::writeModel(desc);
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    // Loads through the Loadable interface, which reports success as a return value and reads the
    // same bytes, container header included, as loadWithHeader.
    EXPECT_TRUE(static_cast<Qv::Loadable &>(model).loadableLoad("only.qvm", stream, nullptr));
    EXPECT_NE(model.findSpaceByName("only"), nullptr);
}

TEST(SceneModelTest, NodeRecordFieldsAndNameLookups)
{
    ModelDescription desc;
    NodeDescription unnamed;
    // reset leaves the node with no name, which is kept apart from the empty name given to
    // emptyName below. The user string makes the same distinction: set to "" it loads as present
    // with length 0, while on a node that never set it, it loads as null.
    unnamed.name.reset();
    unnamed.userString = "";
    unnamed.flags = 1;
    unnamed.userFlags = 0x80000000u;
    unnamed.otherNodeBits = 0xFFFFFFFEu; // only bit 0 means anything
    unnamed.ignoredWord = 0xDEADBEEFu;
    NodeDescription first;
    first.named("twin").translated(1, 0, 0);
    first.userData = modelTestBlock(6, 100);
    NodeDescription second;
    second.named("twin").translated(2, 0, 0);
    NodeDescription emptyName;
    emptyName.named("");
    desc.root.named("root");
    desc.root.add(first).add(unnamed).add(second).add(emptyName);
    Model model;
    modelTestLoad(model, ModelTool::writeModel(desc));

    Space *twin = model.findSpaceByName("twin");
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(static_cast<Transformable *>(twin)->getMatrix().m[12], 1.0f); // the first in file order
    ASSERT_EQ(twin->getUserDataLength(), 6);
    // The block counts up from 100, so its last byte, at index 5, is 105.
    EXPECT_EQ(twin->getUserData()[5], 105);
    EXPECT_TRUE(twin->getUserString().isNull());

    // Pre-order gives 0 root, 1 the first twin, 2 the unnamed node, 3 the second twin and 4 the
    // node named "".
    Space *none = model.getSpaces()[2];
    EXPECT_TRUE(none->getName().isNull());
    // Bit 0 is the hide bit. It is clear in 0xFFFFFFFE, so the node is visible although the 31
    // other bits are set.
    EXPECT_TRUE(none->getVisible());
    EXPECT_EQ(none->getFlags(), 1u);
    EXPECT_EQ(none->getUserFlags(), 0x80000000u);
    EXPECT_FALSE(none->getUserString().isNull());
    EXPECT_EQ(none->getUserString().length(), 0);
    EXPECT_EQ(none->getUserDataLength(), 0);
    // An empty name finds the first node without one.
    EXPECT_EQ(model.findSpaceByName(Qv::PureString()), none);
    // A null name and "" look up alike. Both give node 2, which comes before the node named "" at
    // index 4.
    EXPECT_EQ(model.findSpaceByName(""), none);
}

TEST(SceneModelDeathTest, MissingNodeNameStops)
{
    Model model;
    modelTestLoad(model, ModelTool::writeModel(modelTestSampleDescription()));
    // The message starts with the model's current name, so the one set here must appear and not
    // the path used for the load.
    model.setName("sample.qvm");
    EXPECT_DEATH(model.getSpaceByName("ghost"), "fatal stop.*sample.qvm: no node named \"ghost\"");
}

// The materials list, numbers resolved against the tables of each step, the
// repository hand-over, material lookups and copies with cloned materials.
TEST(SceneModelTest, MaterialsNumbersAndCopies)
{
    // The journal is shared between tests, so it is emptied first. The hook is in place just for
    // the load, which keeps later repository calls out of the lists checked below.
    scenetest::journal().clear();
    scenetest::installRepositoryHook();
    ModelDescription desc;
    // Type id 0 makes an empty entry that still takes up a number: 0 is red, 1 is empty, 2 is blue
    // and 3 is unused. Dropping the empty entry would shift the materials after it.
    desc.materials = {{scenetest::TestMaterial::typeId, scenetest::testMaterialRecord("red", 1)},
                      {0, {}},
                      {scenetest::TestMaterial::typeId, scenetest::testMaterialRecord("blue", 2)},
                      {scenetest::TestMaterial::typeId, scenetest::testMaterialRecord("unused", 3)}};
    // Target numbers are indices of the spaces table: 0 root, 1 a, 2 a1, 3 b.
    NodeDescription a = scenetest::testMaterialNode("a", 2, 3);
    a.add(scenetest::testMaterialNode("a1", 0, 0));
    // The arguments are the name, the material number and the target number. The root asks for
    // material 1, the empty one, and target 2, a1. That target comes later in the file, so target
    // numbers can be resolved only once the whole tree is read.
    desc.root = scenetest::testMaterialNode("root", 1, 2);
    desc.root.add(a).add(scenetest::testMaterialNode("b", 2, 1));
    Model model;
    modelTestLoad(model, ModelTool::writeModel(desc));
    scenetest::removeRepositoryHook();

    auto &journal = scenetest::journal();
    EXPECT_EQ(journal.repositoryAdds, (std::vector<std::string>{"red", "blue", "unused"}));
    EXPECT_EQ(journal.repositoryNotify, (std::vector<bool>{false, false, false}));
    // Materials first, then the nodes in pre-order.
    EXPECT_EQ(journal.resolvedNodes,
              (std::vector<std::string>{"material red", "material blue", "material unused", "root", "a", "a1", "b"}));

    auto &root = static_cast<scenetest::TestMaterialNode &>(*model.getRoot());
    auto &na = static_cast<scenetest::TestMaterialNode &>(model.getSpaceByName("a"));
    auto &nb = static_cast<scenetest::TestMaterialNode &>(model.getSpaceByName("b"));
    EXPECT_EQ(root.getTypeId(), scenetest::TestMaterialNode::typeId);
    EXPECT_TRUE(root.isTransformable());
    EXPECT_EQ(root.material.get(), nullptr); // the empty entry
    EXPECT_EQ(root.target, &model.getSpaceByName("a1"));
    EXPECT_EQ(na.target, &nb);
    // Both nodes gave material number 2, so they must share one object and not hold equal copies.
    EXPECT_EQ(na.material.get(), nb.material.get());
    ASSERT_NE(na.material.get(), nullptr);
    EXPECT_EQ(na.material->getName(), "blue");

    // Lookups see only the materials that nodes use.
    EXPECT_EQ(model.findMaterialByName("blue"), na.material.get());
    EXPECT_NE(model.findMaterialByName("red"), nullptr);
    EXPECT_EQ(model.findMaterialByName("unused"), nullptr);
    EXPECT_EQ(model.findMaterialByName("green"), nullptr);
    EXPECT_EQ(&model.getMaterialByName("red"), model.findMaterialByName("red"));

    // Shared materials, then cloned ones that are rebound once each.
    Model shared;
    // With the last argument false the copy's nodes point at the same material objects as the
    // source.
    model.copyTo(shared, 1, false);
    EXPECT_EQ(static_cast<scenetest::TestMaterialNode &>(shared.getSpaceByName("a")).material.get(),
              na.material.get());
    // Emptied again so that the list below holds just what the cloning copy hands to the
    // repository.
    scenetest::journal().clear();
    scenetest::installRepositoryHook();
    Model cloned;
    model.copyTo(cloned, 1, true);
    scenetest::removeRepositoryHook();
    // The order is that of first use in pre-order: the root has no material, a brings blue, a1
    // brings red, and b reuses the blue clone. "unused" hangs on no node and is not cloned.
    EXPECT_EQ(scenetest::journal().repositoryAdds, (std::vector<std::string>{"blue", "red"}));
    auto &ca = static_cast<scenetest::TestMaterialNode &>(cloned.getSpaceByName("a"));
    auto &cb = static_cast<scenetest::TestMaterialNode &>(cloned.getSpaceByName("b"));
    auto *clone = static_cast<scenetest::TestMaterial *>(ca.material.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, na.material.get());
    EXPECT_EQ(clone->cloneOf, na.material.get());
    EXPECT_EQ(cb.material.get(), clone);
    // Two nodes use the blue clone, but its references must be rebound once per clone and not once
    // per user.
    EXPECT_EQ(clone->changeReferencesCalls, 1);
    EXPECT_EQ(clone->getName(), "blue");
}

TEST(SceneModelDeathTest, MaterialNumbersAreChecked)
{
    scenetest::journal().clear();
    ModelDescription desc;
    desc.materials = {{scenetest::TestMaterial::typeId, scenetest::testMaterialRecord("red", 1)}};
    // The list has one material, so the valid numbers are 0 to 0 and 7 is outside. The target case
    // below works the same way: with one node, 1 is the first number past the end.
    desc.root = scenetest::testMaterialNode("root", 7, 0);
    const std::vector<u8> badMaterial = ModelTool::writeModel(desc);
    desc.root = scenetest::testMaterialNode("root", 0, 1);
    const std::vector<u8> badTarget = ModelTool::writeModel(desc);
    // Both numbers are valid here. This model has to load, because the last check needs one on
    // which a material lookup can fail.
    desc.root = scenetest::testMaterialNode("root", 0, 0);
    Model model;
    modelTestLoad(model, ModelTool::writeModel(desc));

    EXPECT_DEATH(
        {
            Model m;
            modelTestLoad(m, badMaterial);
        },
        "fatal stop.*test material index 7 is outside 0 to 0");
    EXPECT_DEATH(
        {
            Model m;
            modelTestLoad(m, badTarget);
        },
        "fatal stop.*test target index 1 is outside 0 to 0");
    EXPECT_DEATH(model.getMaterialByName("green"), "fatal stop.*no material named \"green\"");
}

// The registry: a kind is found only below the root of its position, plain
// roots cannot be created, unknown ids stop.
TEST(SceneModelDeathTest, TypeIdsOutsideTheirRootStop)
{
    struct Case {
        const char *name;
        ModelDescription desc;
        const char *message;
    };
    std::vector<Case> cases;
    // The reference points into the vector and is lost when the next push_back moves the elements.
    // Each use below therefore finishes its change in the same statement and keeps nothing.
    auto add = [&](const char *name, const char *message) -> ModelDescription & {
        cases.push_back({name, modelTestSampleDescription(), message});
        return cases.back().desc;
    };
    // Each case changes one thing in an otherwise valid sample, so the expected message can come
    // from that change alone. children[1] is right, and children[0].children[0] in the next case
    // is tip.
    add("plain space node", "plain space").root.children[1].typeId = 4096;
    add("unknown node", "node: type id 4660 is not registered below Fp::Space").root.children[0].children[0].typeId =
        0x1234;
    add("material id as node", "node: type id 24560 is not registered").root.typeId = scenetest::TestMaterial::typeId;
    add("node id as material", "material: type id 4097 is not registered below Material").materials = {{4097, {}}};
    add("plain material", "plain material").materials = {{20480, {}}};
    add("plain component", "plain model component").components = {{45056, {}}};
    add("node id as component", "component: type id 4097 is not registered").components = {{4097, {}}};
    // Just the type id is written. The stop is expected at the id, so no constraint body has to
    // follow.
    ModelTool::ByteWriter constraint;
    constraint.u32_(53250); // no constraint kind has this id
    add("unknown constraint", "constraint: type id 53250").root.children[0].constraints = constraint.get();
    ModelTool::ByteWriter plainConstraint;
    plainConstraint.u32_(53248);
    add("plain constraint", "plain transformable constraint").root.constraints = plainConstraint.get();

    for (const Case &c : cases) {
        const std::vector<u8> bytes = ModelTool::writeModel(c.desc);
        EXPECT_DEATH(
            {
                Model m;
                modelTestLoad(m, bytes);
            },
            std::string("fatal stop.*") + c.message)
            << c.name;
    }
}

// A model file read from a stream without a name of its own (one over
// memory) is named by the stops of its load: short reads of the stream
// included. The stream is nameless again after the load.
TEST(SceneModelDeathTest, StopsOfALoadNameTheModelFile)
{
    const std::vector<u8> base = ModelTool::writeModel(modelTestSampleDescription());
    ModelDescription plainMaterial = modelTestSampleDescription();
    plainMaterial.materials = {{20480, {}}};
    ModelDescription plainCamera = modelTestSampleDescription();
    // The type is changed on right, the root's second child, so the root and left's subtree come
    // before it in the load.
    plainCamera.root.children[1].typeId = 4608;
    struct Case {
        const char *name;
        std::vector<u8> bytes;
        const char *message;
    };
    // 6 bytes end inside the 8-byte container header. 100 bytes go past the fixed fields and the
    // two counts, which end at 88, and stop inside the root node. The name must therefore be known
    // from the first read on.
    const Case cases[] = {
        {"header cut", std::vector<u8>(base.begin(), base.begin() + 6), "short read: models/test\\.qvm"},
        {"body cut", std::vector<u8>(base.begin(), base.begin() + 100), "short read: models/test\\.qvm"},
        {"plain material", ModelTool::writeModel(plainMaterial), "plain material.*\\(models/test\\.qvm\\)"},
        {"plain camera", ModelTool::writeModel(plainCamera), "plain camera.*\\(models/test\\.qvm\\)"},
    };
    for (const Case &c : cases) {
        EXPECT_DEATH(
            {
                Model m;
                modelTestLoad(m, c.bytes);
            },
            std::string("fatal stop: .*") + c.message)
            << c.name;
    }

    // The stream is made here and not by modelTestLoad, because its name is checked after the
    // load.
    Qv::MemoryInputStream stream(base.data(), static_cast<Qv::s32>(base.size()));
    Model model;
    model.loadWithHeader("models/test.qvm", stream, nullptr, nullptr);
    EXPECT_STREQ(stream.getName(), "");
}

// Counts and lengths that the rest of the file cannot hold stop before any
// allocation of their size; so does a tree deeper than the limit.
TEST(SceneModelDeathTest, CountsLengthsAndDepthAreBounded)
{
    struct Case {
        const char *name;
        std::vector<u8> bytes;
        const char *message;
    };
    std::vector<Case> cases;
    // Takes the bytes by value, so the base file stays intact for the next case. The word is
    // written lowest byte first: 1000, or 0x3E8, becomes E8 03 00 00. The four bytes from at must
    // lie inside the file.
    auto patchWord = [](std::vector<u8> bytes, size_t at, u32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<u8>(value >> (8 * i));
        return bytes;
    };
    ModelDescription desc = modelTestSampleDescription();
    const std::vector<u8> base = ModelTool::writeModel(desc);
    // Header 8 + 20 + flags 4 + 8 + sphere 16 + box 24 = 80: the material count.
    cases.push_back({"material count", patchWord(base, 80, 0x7FFFFFF0u), "material count 2147483632 does not fit"});
    // The count must be read as unsigned, as the number in the message shows. Taken as signed it
    // would be -1 and slip under a plain upper limit.
    cases.push_back({"component count", patchWord(base, 84, 0xFFFFFFFFu), "component count 4294967295 does not fit"});
    ModelDescription raw = desc;
    // One block of 8 bytes gives the file a block count and a block length that can be patched
    // separately.
    raw.components = {{45311, ModelTool::rawCollectionRecord({modelTestBlock(8, 0)})}};
    std::vector<u8> rawBytes = ModelTool::writeModel(raw);
    // Components: count at 84, id at 88, block count at 92, block length at 96.
    cases.push_back({"raw block length", patchWord(rawBytes, 96, 0x10000000u), "raw block length 268435456"});
    // Each block brings at least a length word of 4 bytes, so 1000 blocks need 4000 bytes or more,
    // which the rest of this small file does not have.
    cases.push_back({"raw block count", patchWord(rawBytes, 92, 1000u), "raw block count 1000"});
    ModelDescription user = desc;
    // The three bytes of "abc" fix the offsets used below: the length word at 113, the text at 117
    // to 119, and the next field at 120.
    user.root.userString = "abc";
    std::vector<u8> userBytes = ModelTool::writeModel(user);
    // Root node: type id at 88, bits, ignored word, name (1 + 4), flags, user
    // flags; the user string length at 113, its bytes, the user data length at 120.
    cases.push_back({"user string", patchWord(userBytes, 113, 0x7FFFFFFFu), "node user string length 2147483647"});
    // The user string is left valid here, so the load gets past it and the stop comes from the
    // user data length.
    cases.push_back({"user data", patchWord(userBytes, 120, 0x00FFFFFFu), "node user data length 16777215"});
    // The root's application block size is the last word but four bytes.
    cases.push_back({"application block", patchWord(base, base.size() - 8, 64u), "short read|past the end"});
    cases.push_back({"truncated", std::vector<u8>(base.begin(), base.begin() + 100), "short read"});

    NodeDescription deep;
    deep.named("bottom");
    // The chain is built from the bottom up, each pass wrapping what exists in a new parent.
    // Moving avoids copying the growing chain each time. 1000 passes around "bottom" make 1001
    // levels, one more than allowed.
    for (int i = 0; i < Model::maxTreeDepth; ++i) {
        NodeDescription parent;
        parent.children.push_back(std::move(deep));
        deep = std::move(parent);
    }
    ModelDescription tall;
    tall.root = std::move(deep);
    cases.push_back({"deep tree", ModelTool::writeModel(tall), "deeper than 1000 levels"});

    // The message goes into parentheses because one of them holds a "|". Without the group, its
    // second half would match on its own, with no "fatal stop" before it.
    for (const Case &c : cases) {
        EXPECT_DEATH(
            {
                Model m;
                modelTestLoad(m, c.bytes);
            },
            std::string("fatal stop.*(") + c.message + ")")
            << c.name;
    }

    // A tree exactly at the limit loads.
    NodeDescription limit;
    limit.named("bottom");
    // One pass fewer than above: 999 parents and "bottom" make exactly 1000 levels, which is also
    // the node count checked below.
    for (int i = 0; i < Model::maxTreeDepth - 1; ++i) {
        NodeDescription parent;
        parent.children.push_back(std::move(limit));
        limit = std::move(parent);
    }
    ModelDescription ok;
    ok.root = std::move(limit);
    Model model;
    modelTestLoad(model, ModelTool::writeModel(ok));
    EXPECT_EQ(model.getSpaces().getCount(), Model::maxTreeDepth);
    // Asks for the world matrix of the deepest node, so the result must come through the whole
    // chain of parents.
    EXPECT_FLOAT_EQ(model.getSpaceByName("bottom").getWorldMatrix().m[15], 1.0f);
}

// The meta of a load keeps the components and materials; raw blocks are
// reachable by checked number.
TEST(SceneModelTest, MetaOfALoadKeepsComponentsAndBuildsPaths)
{
    ModelDescription desc = modelTestSampleDescription();
    // The entry with id 0 is empty and adds no component, which is why the count below is 1 and
    // not 2.
    desc.components = {{0, {}},
                       {45311, ModelTool::rawCollectionRecord({modelTestBlock(3, 7), {}, modelTestBlock(1, 9)})}};
    const std::vector<u8> bytes = ModelTool::writeModel(desc);
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    // load starts behind the 8-byte container header that loadWithHeader would read itself.
    stream.skip(8);
    Qv::ModelMeta meta;
    meta.m_basePath = "data/";
    Model model;
    model.load(stream, meta, nullptr, nullptr);
    ASSERT_EQ(meta.m_modelComponents.getCount(), 1);
    using Raw = Qv::tModelComponentRawCollection<Qv::Fp::Tc, 45311u>;
    auto &raw = static_cast<Raw &>(meta.getModelComponentByTypeId(45311));
    // Adding a type id that is already there returns the existing component and does not make a
    // second one.
    EXPECT_EQ(&raw, &meta.addModelComponent(45311));
    EXPECT_EQ(raw.getCount(), 3);
    EXPECT_EQ(raw.blockAt(0, "block").length(), 3);
    // The block holds 7, 8, 9. Block 1 is empty but keeps its number, so the block after it is
    // still number 2.
    EXPECT_EQ(raw.blockAt(0, "block")[2], 9);
    EXPECT_EQ(raw.blockAt(1, "block").length(), 0);
    EXPECT_EQ(meta.findModelComponentByTypeId(45312), nullptr);
    // After the load the meta keeps the rebuilt spaces table; the other node
    // tables went to the model.
    EXPECT_EQ(meta.m_spaces.getCount(), 5);
    EXPECT_EQ(meta.m_spaces[0], model.getRoot());
    EXPECT_EQ(meta.m_transformables.getCount(), 0);
    EXPECT_EQ(meta.m_animatables.getCount(), 0);
    EXPECT_EQ(model.getTransformables().getCount(), 5);

    // The base path goes in front of relative names only. A leading slash or a "|" marks a path
    // that is complete already and comes back unchanged.
    EXPECT_EQ(meta.fullPath("tex.qvt"), "data/tex.qvt");
    EXPECT_EQ(meta.fullPath("/abs/tex.qvt"), "/abs/tex.qvt");
    EXPECT_EQ(meta.fullPath("pack.qvp|tex.qvt"), "pack.qvp|tex.qvt");
    // With no base path nothing is put in front, not even a separator.
    meta.m_basePath.clear();
    EXPECT_EQ(meta.fullPath("tex.qvt"), "tex.qvt");

    // A new empty component of a known kind; the indices of present objects.
    Qv::ModelMeta fresh;
    auto &made = static_cast<Raw &>(fresh.addModelComponent(45311));
    EXPECT_EQ(made.getCount(), 0);
}

TEST(SceneModelTest, BasePathComesFromTheFileName)
{
    // The base path is the file name up to and including the last "/", "\" or "|".
    // "pkg.qvp|model.qvm" gives "pkg.qvp|", and "a\b/c\model.qvm" gives "a\b/c\". A name without
    // any of them gives an empty base path.
    struct Case {
        const char *name;
        const char *path;
    } cases[] = {{"pkg.qvp|dir/model.qvm", "pkg.qvp|dir/tex.qvt"},
                 {"model.qvm", "tex.qvt"},
                 {"pkg.qvp|model.qvm", "pkg.qvp|tex.qvt"},
                 {"a\\b/c\\model.qvm", "a\\b/c\\tex.qvt"},
                 {"", "tex.qvt"}};
    ModelDescription desc;
    desc.root = scenetest::testMaterialNode("root", 0, 0);
    // The node refers to material 0, so the list needs an entry with that number; an empty one
    // will do.
    desc.materials = {{0, {}}};
    const std::vector<u8> bytes = ModelTool::writeModel(desc);
    for (const Case &c : cases) {
        Model model;
        modelTestLoad(model, bytes, nullptr, c.name);
        EXPECT_EQ(static_cast<scenetest::TestMaterialNode *>(model.getRoot())->texturePath, c.path) << c.name;
    }
}

TEST(SceneModelTest, MetaOfALoadedModelMatchesTheLoadOrder)
{
    Model model;
    modelTestLoad(model, ModelTool::writeModel(modelTestSampleDescription()));
    Qv::ModelMeta meta;
    // Builds the tables from the finished nodes instead of a file. They must come out in load
    // order, or an index taken from them would mean a different node than the same index in the
    // model.
    model.getModelMeta(meta);
    ASSERT_EQ(meta.m_animatables.getCount(), model.getAnimatables().getCount());
    for (Qv::s32 i = 0; i < meta.m_animatables.getCount(); ++i)
        EXPECT_EQ(meta.m_animatables[i], model.getAnimatables()[i]);
    ASSERT_EQ(meta.m_transformables.getCount(), 5);
    for (Qv::s32 i = 0; i < 5; ++i) {
        EXPECT_EQ(meta.m_spaces[i], model.getSpaces()[i]);
        EXPECT_EQ(meta.indexOfTransformable(*model.getTransformables()[i]), i);
    }
    // Adding again returns the index an object already has.
    EXPECT_EQ(meta.addSpace(*model.getSpaces()[3]), 3);
    // Indices follow the order of first adding and not the values: 12 gets 0, 7 gets 1, and 12
    // again gives 0.
    EXPECT_EQ(meta.addTexture(12), 0);
    EXPECT_EQ(meta.addTexture(7), 1);
    EXPECT_EQ(meta.addTexture(12), 0);
}

TEST(SceneModelDeathTest, MetaIndexOfAbsentObjectStops)
{
    Qv::ModelMeta meta;
    // Belongs to no model and was never added to the meta, so it has no index to return.
    Transformable loose;
    EXPECT_DEATH(meta.indexOfSpace(loose), "fatal stop.*space is not in the table");
    EXPECT_DEATH(meta.getModelComponentByTypeId(45057), "fatal stop.*no model component of type 45057");
    EXPECT_DEATH(meta.addModelComponent(45056), "fatal stop.*plain model component");
    // An empty table has no valid range to print, so it gets a message of its own. The text passed
    // in names the reference that failed.
    EXPECT_DEATH(meta.transformableAt(0, "constraint owner"), "fatal stop.*constraint owner 0 refers to an empty table");
}

TEST(SceneModelDeathTest, LoadingIntoAFilledModelStops)
{
    const std::vector<u8> bytes = ModelTool::writeModel(modelTestSampleDescription());
    Model model;
    modelTestLoad(model, bytes);
    // A model is not replaced or added to by a second load; destroy has to come first. A copy into
    // a filled model is refused in the same way.
    EXPECT_DEATH(modelTestLoad(model, bytes), "fatal stop.*holds nodes");
    Model other;
    modelTestLoad(other, bytes);
    EXPECT_DEATH(model.copyTo(other, 0, false), "fatal stop.*not empty");
}

// Binding animations: direct indices, and category targets by interned name
// (every animatable of that name).
TEST(SceneModelTest, AnimationNodesBindByIndexOrByCategoryAndName)
{
    // Stores what the model reports, so that the order, targets and parameters can be checked
    // afterwards.
    class Sink : public Qv::Fp::AnimationBindingSink
    {
    public:
        // The count is an estimate and not the number of bindings that follow: below, 4 is
        // announced and 3 arrive.
        void reserveBindings(Qv::s32 count) override { reserved = count; }
        void addBinding(Qv::Animatable &target, Qv::s32 parameter, Qv::s32 nodeIndex) override
        {
            bindings.push_back({&target, parameter, nodeIndex});
        }
        struct Binding {
            Qv::Animatable *target;
            Qv::s32 parameter;
            Qv::s32 node;
        };
        Qv::s32 reserved = 0;
        std::vector<Binding> bindings;
    };
    ModelDescription desc;
    desc.root.named("root");
    NodeDescription door1, door2, lamp;
    door1.named("door");
    door2.named("door");
    lamp.named("lamp");
    desc.root.add(door1).add(lamp).add(door2);
    Model model;
    modelTestLoad(model, ModelTool::writeModel(desc));

    // The binding nodes hold pointers to these strings, so they must live until the call is done.
    const Qv::IString door("door"), lampName("lamp"), nobody("nobody");
    // Each entry is a target, a name and a parameter. The first binds both nodes named "door"; the
    // second has no name and takes index 2 directly; the third finds no node of its name; the
    // fourth has a different category and binds nothing, although "lamp" exists. That makes 2 + 1
    // + 0 + 0 = 3 bindings.
    const Qv::Fp::AnimationBindingNode nodes[] = {
        {0x200000u, &door, 1}, {2u, nullptr, 16}, {0x200000u, &nobody, 0}, {0x201000u, &lampName, 0}};
    Sink sink;
    model.addToAnimationInstance(nodes, 4, sink);
    EXPECT_EQ(sink.reserved, 4);
    // An assert and not an expect, because the lines below index the vector.
    ASSERT_EQ(sink.bindings.size(), 3u);
    EXPECT_EQ(sink.bindings[0].target, model.getSpaces()[1]);
    // Pre-order gives 0 root, 1 door, 2 lamp, 3 door, so the two doors are entries 1 and 3.
    EXPECT_EQ(sink.bindings[1].target, model.getSpaces()[3]);
    EXPECT_EQ(sink.bindings[0].parameter, 1);
    EXPECT_EQ(sink.bindings[1].node, 0);
    EXPECT_EQ(sink.bindings[2].target, model.getAnimatables()[2]);
    EXPECT_EQ(sink.bindings[2].parameter, 16);
    EXPECT_EQ(sink.bindings[2].node, 1);

    // The model has four animatables, numbers 0 to 3, so 4 is the first one outside. A direct
    // index that fits nothing stops, whereas an unknown name is passed over.
    const Qv::Fp::AnimationBindingNode outside[] = {{4u, nullptr, 0}};
    EXPECT_DEATH(model.addToAnimationInstance(outside, 1, sink), "fatal stop.*animation target index 4");
}

} // namespace
