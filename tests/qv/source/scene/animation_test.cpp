// Animations: files from our animgen text form bound to models of our model
// writer, the iterator's time mapping and cursors, shared channels, states,
// clips, and the checks on animation files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animationtestkinds.h"
#include "base/memoryinputstream.h"
#include "scene/animation.h"
#include "scene/model.h"
#include "support/countingnew.h"
#include "support/testsupport.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

using namespace Qv;
using Fp::Animation;
using Fp::AnimationInstance;
using Fp::AnimationIterator;
using Fp::AnimationState;
using Fp::Model;
using Fp::Transformable;

// Callers pass temporaries, so the model must not depend on the bytes once this returns.
void loadModel(Model &model, const std::vector<u8> &bytes)
{
    MemoryInputStream stream(bytes.data(), static_cast<s32>(bytes.size()));
    model.loadWithHeader("models/animated.qvm", stream, nullptr, nullptr);
}

// Goes from text to a description to file bytes. A parse error fails the test with the parser's
// message but does not end it, so later failures in the same test may just follow from the first.
std::vector<u8> animationBytes(const std::string &text)
{
    AnimTool::AnimationDescription desc;
    std::string error;
    EXPECT_TRUE(AnimTool::parseAnimationText(text, desc, error)) << error;
    return AnimTool::writeAnimation(desc);
}

// The name is what the loader quotes in its messages, and the damage test passes its own to find
// it there. Tests that need the animation itself to carry a name call setName.
void loadAnimation(Animation &animation, const std::vector<u8> &bytes, const char *name = "walk.qva")
{
    MemoryInputStream stream(bytes.data(), static_cast<s32>(bytes.size()));
    EXPECT_TRUE(animation.loadableLoad(name, stream, nullptr));
}

// What the issue's demonstration asks: a looping animation of length 30 at
// rate 30 with one clip, a linear float on translation x by category and
// name, a bool list on visibility by index.
const char kWalk[] = R"(# a walk cycle
version 7
length 30
rate 30
loop
clip walk 0 30
node space child 0 linear-float
  key 0 0
  key 30 3
node index 3 16 list-bool
  key 0 on
  key 10 off
  key 20 on
)";

// Elements 12, 13 and 14 of the matrix are the translation in x, y and z. The cast is unchecked,
// so the name must belong to a Transformable.
float translationX(const Model &model, const char *name)
{
    return static_cast<const Transformable &>(model.getSpaceByName(name)).getMatrix().m[12];
}

TEST(SceneAnimationTest, AnimgenAnimationDrivesAModel)
{
    Model model;
    loadModel(model, scenetest::animationTestModel());
    Animation walk;
    loadAnimation(walk, animationBytes(kWalk));
    EXPECT_EQ(walk.m_length, 30.0f);
    EXPECT_EQ(walk.m_rate, 30.0f);
    EXPECT_EQ(walk.m_loop, 1);
    ASSERT_EQ(walk.m_nodes.getCount(), 2);
    EXPECT_EQ(walk.m_nodes[0].target, Animatable::categorySpace);
    EXPECT_EQ(walk.m_nodes[0].name, "child");
    // A target given by index has no name, while one given by category keeps the name to look for.
    EXPECT_TRUE(walk.m_nodes[1].name.isNull());
    EXPECT_EQ(walk.clipIndexByName("walk"), 0);
    EXPECT_EQ(walk.m_clips[0].end, 30.0f);

    AnimationInstance instance;
    model.createAnimationInstance(walk, instance);
    ASSERT_EQ(instance.getNodeCount(), 2);
    EXPECT_EQ(instance.getNode(0).target, &model.getSpaceByName("child"));
    // Index 3 in the text is the position of "other" among the model's spaces.
    EXPECT_EQ(instance.getNode(1).target, &model.getSpaceByName("other"));
    EXPECT_EQ(instance.m_loopMode, 1);

    AnimationIterator iterator;
    iterator.initialize(instance);
    const Fp::Space &other = model.getSpaceByName("other");

    // 2.5 s wraps to 0.5 s: key time 15.
    iterator.setToAndApply(2.5f);
    // Key time 15 is halfway from 0 at key 0 to 3 at key 30, which gives 1.5. For the visibility
    // it falls between off at 10 and on at 20, so the node is hidden.
    EXPECT_FLOAT_EQ(translationX(model, "child"), 1.5f);
    EXPECT_FALSE(other.getVisible());
    // The iterator keeps the time asked for as well as the wrapped time it plays.
    EXPECT_EQ(iterator.getRequestedTime(), 2.5f);
    EXPECT_EQ(iterator.getCurrentTime(), 0.5f);
    // The child's movement reaches its descendant's world matrix without a separate update call.
    EXPECT_FLOAT_EQ(model.getSpaceByName("grandchild").getWorldMatrix().m[12], 1.5f);

    // 1.0 s wraps to key time 0; -0.25 s stays -0.25 s, key time -7.5, which
    // the channels clamp to their first keys.
    iterator.setToAndApply(1.0f);
    EXPECT_EQ(translationX(model, "child"), 0.0f);
    // Moves the child back to 1.5 and hides "other", so that the values checked after the negative
    // time cannot be left over from the previous step.
    iterator.setToAndApply(2.5f);
    iterator.setToAndApply(-0.25f);
    EXPECT_EQ(iterator.getCurrentTime(), -0.25f);
    EXPECT_EQ(translationX(model, "child"), 0.0f);
    EXPECT_TRUE(other.getVisible());
    // The rest of the matrix is the node's own.
    EXPECT_EQ(static_cast<const Transformable &>(model.getSpaceByName("child")).getMatrix().m[13], 5.0f);
}

TEST(SceneAnimationTest, VersionsLoopModesAndTheEnd)
{
    Model model;
    loadModel(model, scenetest::animationTestModel());

    // Before version 7 there is no rate: key times are seconds.
    Animation old;
    loadAnimation(old, animationBytes("version 6\nlength 2\nrate 99\nnode space child 0 linear-float\n"
                                      "key 0 0\nkey 2 4\n"));
    // The text says rate 99, but a version 6 file carries no rate, so loading yields 1.
    EXPECT_EQ(old.m_rate, 1.0f);
    AnimationInstance instance;
    model.createAnimationInstance(old, instance);
    AnimationIterator iterator;
    iterator.initialize(instance);
    iterator.setToAndApply(0.5f);
    // Half a second of the two seconds from 0 to 4: 4 * 0.5 / 2 = 1.
    EXPECT_EQ(translationX(model, "child"), 1.0f);

    // Played once, past the end: the last key, and the time unwrapped.
    iterator.setToAndApply(7.0f);
    EXPECT_EQ(translationX(model, "child"), 4.0f);
    EXPECT_EQ(iterator.getCurrentTime(), 7.0f);
    iterator.forwardToAndApply(9.0f);
    EXPECT_EQ(iterator.getCurrentTime(), 9.0f);

    // Any other loop mode holds in setToAndApply and wraps in forwardToAndApply.
    instance.m_loopMode = 2;
    iterator.setToAndApply(0.5f);
    // The call records the request for 0.5 but goes on playing 9.0, the time reached before the
    // mode changed, so the last key stays applied.
    EXPECT_EQ(iterator.getCurrentTime(), 9.0f);
    EXPECT_EQ(iterator.getRequestedTime(), 0.5f);
    EXPECT_EQ(translationX(model, "child"), 4.0f);
    iterator.forwardToAndApply(2.5f);
    // With a length of 2 and a rate of 1 the period is 2 s, so 2.5 wraps to 0.5.
    EXPECT_EQ(iterator.getCurrentTime(), 0.5f);
    EXPECT_EQ(translationX(model, "child"), 1.0f);
    iterator.setToAndApply(1.5f);
    EXPECT_EQ(iterator.getCurrentTime(), 0.5f);

    // A looping instance without a period always plays time 0.
    instance.m_loopMode = 1;
    instance.m_length = 0.0f;
    iterator.setToAndApply(1.5f);
    EXPECT_EQ(iterator.getCurrentTime(), 0.0f);
    EXPECT_EQ(translationX(model, "child"), 0.0f);
    instance.m_length = 2.0f;
    // Dividing zero by zero gives a NaN rate, which leaves no usable period either. The zero
    // length above went through setToAndApply; this case goes through forwardToAndApply.
    instance.m_rate = 0.0f / 0.0f;
    iterator.forwardToAndApply(1.5f);
    EXPECT_EQ(iterator.getCurrentTime(), 0.0f);
}

// forwardToAndApply continues from the cursors, setToAndApply searches: both
// must show the same frames, across wraps and seeks.
TEST(SceneAnimationTest, ForwardingEqualsSeekingOverASweep)
{
    // Mixes channel kinds with different ways of finding their place: segments, linear keys, tcb
    // keys, a bool list and noise, which has no keys. The keys are unevenly spaced, so the
    // channels move to their next key on different frames.
    const char text[] = R"(length 30
rate 30
loop
node space child 0 bezier-float
  segment 0 10 0 0   0 4 0 0
  segment 10 10 0 0  4 -2 1 0
  segment 20 5 3 2   3 0 -3 1
node space child 1 linear-float
  key 0 0
  key 7 2
  key 15 -1
  key 29 4
node space child 2 tcb-float
  key 0 0
  key 10 3 0.2 0.1 0 0.5 0.5
  key 20 1
  key 30 0
node space other 16 list-bool
  key 0 on
  key 12.5 off
  key 17 on
node space grandchild 0 noise-float
  noise 7 0.3 2 1 0.5 fractal
)";
    // Each iterator writes into its own model, so the two ways of playing can be compared after
    // every frame.
    Model seeking, forwarding;
    loadModel(seeking, scenetest::animationTestModel());
    loadModel(forwarding, scenetest::animationTestModel());
    Animation animation;
    loadAnimation(animation, animationBytes(text));
    AnimationInstance a, b;
    seeking.createAnimationInstance(animation, a);
    forwarding.createAnimationInstance(animation, b);
    AnimationIterator sought, advanced;
    sought.initialize(a);
    advanced.initialize(b);
    // Five channels but a size of 4: the noise channel has no keys among which to remember a
    // place.
    EXPECT_EQ(advanced.m_cursorSize, 4);
    sought.setToAndApply(0.0f);
    advanced.setToAndApply(0.0f);
    int wraps = 0;
    // The period is 30 / 30 = 1 s, so 100 frames run a little over three periods. Frame 40 repeats
    // the time of frame 39, and frame 60 jumps back from 59/30 to 50/30, which a cursor that can
    // only move on would get wrong.
    for (int frame = 1; frame <= 100; ++frame) {
        // 1/30 s steps, a repeated frame and a step back on the way.
        float t = static_cast<float>(frame) / 30.0f;
        if (frame == 40)
            t = 39.0f / 30.0f;
        if (frame == 60)
            t = 50.0f / 30.0f;
        const float before = advanced.getCurrentTime();
        sought.setToAndApply(t);
        advanced.forwardToAndApply(t);
        // A current time lower than before counts as a wrap. The step back at frame 60 counts too,
        // so the check after the loop asks for at least three, not an exact number.
        if (advanced.getCurrentTime() < before)
            ++wraps;
        for (const char *name : {"child", "grandchild"}) {
            const Matrix_float &m1 = static_cast<const Transformable &>(seeking.getSpaceByName(name)).getMatrix();
            const Matrix_float &m2 = static_cast<const Transformable &>(forwarding.getSpaceByName(name)).getMatrix();
            for (int i = 12; i < 15; ++i)
                ASSERT_EQ(m1.m[i], m2.m[i]) << "frame " << frame << " " << name << " element " << i;
        }
        ASSERT_EQ(seeking.getSpaceByName("other").getVisible(), forwarding.getSpaceByName("other").getVisible())
            << frame;
    }
    EXPECT_GE(wraps, 3);

    // Playing allocates nothing.
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (int frame = 0; frame < 50; ++frame) {
        sought.setToAndApply(static_cast<float>(frame) * 0.05f);
        advanced.forwardToAndApply(static_cast<float>(frame) * 0.05f);
    }
    zztest::countAllocations = false;
    EXPECT_EQ(zztest::allocationCount.load(), 0);
}

TEST(SceneAnimationTest, InstancesShareChannels)
{
    Model first, second;
    loadModel(first, scenetest::animationTestModel());
    loadModel(second, scenetest::animationTestModel());
    // Allocated on the heap so that it can be deleted while instances still refer to its channels.
    auto *walk = new Animation();
    loadAnimation(*walk, animationBytes(kWalk));
    AnimationInstance one, two;
    first.createAnimationInstance(*walk, one);
    second.createAnimationInstance(*walk, two);
    // A bare pointer that holds no reference, so it may be used only while the animation or one of
    // the instances keeps the channel alive.
    AnimationChannel_float *channel = one.getNode(0).channel.get();
    EXPECT_EQ(two.getNode(0).channel.get(), channel);
    // One reference from the animation and one from each of the two instances.
    EXPECT_EQ(channel->getReferenceCount(), 3);

    // Rebinding drops the instance's old references first.
    first.createAnimationInstance(*walk, one);
    // Still 3: had the old references stayed, binding the first instance again would have made it
    // 4.
    EXPECT_EQ(channel->getReferenceCount(), 3);

    // Without the animation and the first instance the second still plays.
    delete walk;
    one.clear();
    EXPECT_EQ(channel->getReferenceCount(), 1);
    AnimationIterator iterator;
    iterator.initialize(two);
    iterator.setToAndApply(2.5f);
    EXPECT_FLOAT_EQ(translationX(second, "child"), 1.5f);
    // The iterator was set up over the second instance, so the first model has not moved.
    EXPECT_EQ(translationX(first, "child"), 0.0f);

    // Removing a node keeps the others in order; the iterator is set up again.
    two.remove(0);
    ASSERT_EQ(two.getNodeCount(), 1);
    EXPECT_EQ(two.getNode(0).target, &second.getSpaceByName("other"));
    // Needed after every change of the instance's nodes: an iterator that was set up before the
    // change stops when it is used.
    iterator.initialize(two);
    // "other" was hidden by the 2.5 s step, so becoming visible shows that the remaining node is
    // really played.
    iterator.setToAndApply(0.0f);
    EXPECT_TRUE(second.getSpaceByName("other").getVisible());
}

TEST(SceneAnimationTest, BindingByCategoryNameAndIndex)
{
    // Two nodes named "twin": a category node binds to both; a node without
    // a channel binds to nothing, whatever its target.
    ModelTool::ModelDescription desc;
    desc.root.named("root");
    ModelTool::NodeDescription twin;
    twin.named("twin");
    desc.root.add(twin).add(twin);
    Model model;
    loadModel(model, ModelTool::writeModel(desc));
    Animation animation;
    // Four nodes with different outcomes: "twin" binds twice, index 99 has no channel and is
    // skipped before its range matters, "nobody" matches no space and is dropped quietly, and the
    // root is found through a category written as a number.
    loadAnimation(animation, animationBytes("length 10\nnode space twin 1 constant-float\nvalue 2\n"
                                            "node index 99 0 none\nnode space nobody 0 constant-float\nvalue 1\n"
                                            "node category 0x200000 root 2 constant-float\nvalue 3\n"));
    EXPECT_FALSE(animation.m_nodes[1].channel);
    AnimationInstance instance;
    model.createAnimationInstance(animation, instance);
    ASSERT_EQ(instance.getNodeCount(), 3);
    EXPECT_EQ(instance.getNode(0).target, model.getSpaces()[1]);
    EXPECT_EQ(instance.getNode(1).target, model.getSpaces()[2]);
    EXPECT_EQ(instance.getNode(2).target, model.getRoot());
    EXPECT_EQ(instance.getNode(2).parameter, 2);
    // The reservation counts nodes with channels (twin, nobody, root), not bindings. The bindings
    // also come to three here, 2 + 0 + 1.
    EXPECT_EQ(instance.m_nodes.getCapacity(), 3); // reserved for the nodes with channels, exactly
    AnimationIterator iterator;
    iterator.initialize(instance);
    iterator.setToAndApply(0.0f);
    // Parameter 1 drives translation y, element 13, and parameter 2 drives z, element 14. Looking
    // at the second twin shows that both were bound.
    EXPECT_EQ(static_cast<Transformable *>(model.getSpaces()[2])->getMatrix().m[13], 2.0f);
    EXPECT_EQ(static_cast<Transformable *>(model.getRoot())->getMatrix().m[14], 3.0f);
}

TEST(SceneAnimationTest, StatesSampleBlendAndApply)
{
    Model model;
    loadModel(model, scenetest::animationTestModel());
    Animation animation;
    loadAnimation(animation, animationBytes(kWalk));
    AnimationInstance instance;
    model.createAnimationInstance(animation, instance);
    AnimationState a, b, mixed;
    a.initialize(instance);
    b.initialize(instance);
    mixed.initialize(instance);
    EXPECT_EQ(a.m_stateSize, 8);
    a.set(0.1f);  // key time 3: x 0.3, visible
    b.set(0.45f); // key time 13.5: x 1.35, hidden; no wrapping in states
    // Halfway between 0.3 and 1.35 is 0.825. A bool cannot be blended, and at a weight of 0.5 the
    // result is b's hidden value.
    mixed.setInterpolated(0.5f, a, b);
    mixed.apply();
    EXPECT_FLOAT_EQ(translationX(model, "child"), 0.825f);
    EXPECT_FALSE(model.getSpaceByName("other").getVisible());
    // Blending has left its source alone, so a can still be applied by itself.
    a.apply();
    EXPECT_FLOAT_EQ(translationX(model, "child"), 0.3f);
    EXPECT_TRUE(model.getSpaceByName("other").getVisible());
}

TEST(SceneAnimationDeathTest, StatesOfKindsWithoutStateStop)
{
    Model model;
    loadModel(model, scenetest::animationTestModel());
    Animation animation;
    loadAnimation(animation, animationBytes("length 10\nrate 1\nnode space child 0 tcb-float\nkey 0 1\nkey 1 2\n"));
    AnimationInstance instance;
    model.createAnimationInstance(animation, instance);
    AnimationState state;
    state.initialize(instance);
    // Setting up a state for an unsupported kind succeeds with no room reserved; the stop comes
    // when the state is set.
    EXPECT_EQ(state.m_stateSize, 0);
    EXPECT_DEATH(state.set(0.5f), "MaxTcb_float: an animation state is not supported");
    // The iterator plays every kind.
    AnimationIterator iterator;
    iterator.initialize(instance);
    iterator.setToAndApply(0.5f);
    EXPECT_FLOAT_EQ(translationX(model, "child"), 1.5f);
}

TEST(SceneAnimationDeathTest, ClipsByName)
{
    Animation none;
    loadAnimation(none, animationBytes("length 1\n"));
    none.setName("walk.qva"); // what the load repository does
    // The two lookups differ on a missing name: find returns -1, while clipIndexByName stops and
    // names both the animation and the clip.
    EXPECT_EQ(none.findClipIndexByName("walk"), -1);
    EXPECT_DEATH(none.clipIndexByName("walk"), "animation walk.qva: no clip named \"walk\"");
    Animation two;
    // Covers the edges of the name lookup: a name used twice, for which the first clip wins, and
    // one of exactly 24 characters, the longest that loads. The lookup of "ab" below is a prefix
    // of the long name and must match nothing.
    loadAnimation(two, animationBytes("length 9\nclip a 0 3\nclip abcdefghijklmnopqrstuvwx 3 9\nclip a 5 6\n"));
    EXPECT_EQ(two.findClipIndexByName("a"), 0);
    EXPECT_EQ(two.findClipIndexByName("abcdefghijklmnopqrstuvwx"), 1);
    EXPECT_EQ(two.findClipIndexByName("ab"), -1);
    EXPECT_EQ(two.findClipIndexByName(""), -1);
    two.destroy();
    EXPECT_EQ(two.m_clips.getCount(), 0);
    EXPECT_TRUE(two.getName().isNull());
}

// The extra exporter block is skipped; the length is a plain read.
TEST(SceneAnimationTest, ExporterBlockAndPlainReads)
{
    AnimTool::AnimationDescription desc;
    desc.length = 4;
    // The loop field must come out as 1, not as the whole flags value of 3.
    desc.flags = 3;
    desc.exporterBlock1 = std::vector<u8>(5000, 0xAB);
    desc.exporterBlock2 = {1, 2, 3};
    desc.clips = {{"c", 1, 2}};
    Animation animation;
    loadAnimation(animation, AnimTool::writeAnimation(desc));
    EXPECT_EQ(animation.m_loop, 1);
    ASSERT_EQ(animation.m_clips.getCount(), 1);
    EXPECT_EQ(animation.m_clips[0].start, 1.0f);
    // The first exporter block's length stands where the node count would be in a file without
    // that block. A count of 0 therefore shows that exactly 5000 bytes were skipped; stopping
    // inside the block would read 0xAB bytes as a count.
    EXPECT_EQ(animation.m_nodes.getCount(), 0);

    // From a file on disk as well.
    zztest::TempDir dir;
    ASSERT_TRUE(ModelTool::saveBytes(AnimTool::writeAnimation(desc), dir.file("a.qva")));
    const std::string bytes = zztest::readFile(dir.file("a.qva"));
    EXPECT_EQ(bytes.size(), AnimTool::writeAnimation(desc).size());
}

TEST(SceneAnimationDeathTest, DamagedFilesStopInOrder)
{
    // A valid animation with one clip and one node. Each row below damages a copy of it in one
    // place, so the message can be traced to that damage.
    AnimTool::AnimationDescription desc;
    desc.length = 10;
    desc.clips = {{"walk", 0, 10}};
    AnimTool::NodeDescription node;
    node.target = 1;
    node.channelTypeId = kTypeAnimationChannel_float_Linear_float;
    node.channelRecord = AnimTool::linearFloatRecord({{0, 1}});
    desc.nodes = {node};

    // The message is a regular expression, which is why parentheses in it are escaped.
    struct Row {
        const char *what;
        std::vector<u8> bytes;
        const char *message;
    };
    std::vector<Row> rows;
    // Works on a copy of the description, so changes do not add up from row to row.
    auto add = [&](const char *what, const char *message, auto change) {
        AnimTool::AnimationDescription d = desc;
        change(d);
        rows.push_back({what, AnimTool::writeAnimation(d), message});
    };
    add("wrong type", "animation file bad.qva: not an animation \\(magic .*, container type 32\\)",
        [](auto &d) { d.containerType = 32; });
    add("wrong magic", "not an animation", [](auto &d) { d.magic = 0x12345678; });
    // 25 characters, one more than the limit.
    add("long clip name", "animation file bad.qva: a clip name is longer than 24 bytes",
        [](auto &d) { d.clips[0].name = std::string(25, 'x'); });
    add("no keys", "a keyed channel without keys",
        [](auto &d) { d.nodes[0].channelRecord = AnimTool::linearFloatRecord({}); });
    add("unknown kind", "channel type id 12297 is not a registered channel kind",
        [](auto &d) { d.nodes[0].channelTypeId = 12297; });
    add("the root kind", "channel type id 12288 is not a registered channel kind",
        [](auto &d) { d.nodes[0].channelTypeId = 12288; });
    // This id is known but stands for a family without an implementation, so it gets a message of
    // its own instead of the "not registered" one.
    add("an abstract family", "an abstract channel family cannot be created",
        [](auto &d) { d.nodes[0].channelTypeId = 12290; });
    add("a material id", "type id 20480 is not a registered", [](auto &d) { d.nodes[0].channelTypeId = 20480; });
    // One byte is missing from the end of the record. The row asks for an orderly stop without
    // fixing which check catches it.
    add("a short record", "fatal stop", [](auto &d) { d.nodes[0].channelRecord.pop_back(); });
    {
        std::vector<u8> bytes = AnimTool::writeAnimation(desc);
        // The count is little-endian, so 1 becomes 255.
        bytes[28] = 0xFF; // the clip count's low byte
        rows.push_back({"many clips", bytes, "clip count 255 does not fit"});
        bytes = AnimTool::writeAnimation(desc);
        // The clip count at 28 takes 4 bytes and the clip 13: "walk" with its terminator, then two
        // floats. So the node count starts at 45, and 0x10 in its second byte turns 1 into 4096 +
        // 1 = 4097.
        bytes[46] = 0x10; // the node count's second byte
        rows.push_back({"many nodes", bytes, "node count 4097 does not fit"});
    }
    {
        AnimTool::AnimationDescription d = desc;
        d.flags = 2;
        d.exporterBlock1 = {1, 2, 3};
        std::vector<u8> bytes = AnimTool::writeAnimation(d);
        // With the block present, its length takes byte 45, where the node count was, and changes
        // from 3 to 255, far beyond the data that is left.
        bytes[45] = 0xFF; // the first exporter block's length
        rows.push_back({"exporter block", bytes, "animation file bad.qva: a block runs past the end of the data"});
    }
    for (const Row &row : rows) {
        EXPECT_DEATH(
            {
                Animation animation;
                loadAnimation(animation, row.bytes, "bad.qva");
            },
            row.message)
            << row.what;
    }
}

TEST(SceneAnimationDeathTest, BindingChecksDirectTargets)
{
    Model model;
    loadModel(model, scenetest::animationTestModel());
    // The model has four spaces, so index 4 is the first one outside. In the second text a node
    // without a channel comes first, and the check must still reach the bad index behind it.
    for (const char *text : {"length 1\nnode index 4 0 constant-float\nvalue 1\n",
                             "length 1\nnode category 0x200000 child 0 none\nnode index 9 0 constant-float\nvalue 1\n"}) {
        Animation animation;
        loadAnimation(animation, animationBytes(text));
        AnimationInstance instance;
        EXPECT_DEATH(model.createAnimationInstance(animation, instance), "animation target index (4|9) is outside 0 to 3");
    }
    // A negative target is an index too.
    AnimTool::AnimationDescription desc;
    AnimTool::NodeDescription node;
    // The value -1 is looked at as an unsigned index, so it appears as 4294967295 in the message
    // and fails the same range check.
    node.target = -1;
    node.channelTypeId = kTypeAnimationChannel_float_Constant_float;
    node.channelRecord = AnimTool::constantFloatRecord(1);
    desc.nodes = {node};
    Animation animation;
    loadAnimation(animation, AnimTool::writeAnimation(desc));
    EXPECT_TRUE(animation.m_nodes[0].name.isNull());
    AnimationInstance instance;
    EXPECT_DEATH(model.createAnimationInstance(animation, instance), "animation target index 4294967295");

    // An iterator over an instance that changed since it was set up stops.
    Animation walk;
    loadAnimation(walk, animationBytes(kWalk));
    // The binding that stopped ran in a child process, so this instance is still unused here and
    // can be bound to another animation.
    model.createAnimationInstance(walk, instance);
    AnimationIterator iterator;
    iterator.initialize(instance);
    // Changes the number of nodes behind the iterator's back. It must notice, because what it set
    // up was sized for the old list.
    instance.remove(1);
    EXPECT_DEATH(iterator.setToAndApply(0.0f), "the instance changed since the iterator was initialised");
    AnimationIterator fresh;
    EXPECT_DEATH(fresh.forwardToAndApply(0.0f), "animation iterator: not initialised");
}

} // namespace
