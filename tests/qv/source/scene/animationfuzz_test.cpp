// Damaged animation files: every mutation of a valid file must end in a load
// that binds and plays, or in the orderly stop; never in a crash, a hang or
// a sanitizer report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "base/memoryinputstream.h"
#include "animationtestkinds.h"
#include "fuzzsupport.h"
#include "scene/animation.h"
#include "scene/model.h"
#include "tools/animwriter/animwriter.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

using Qv::u32;
using Qv::u8;

// Every channel kind, clips, the exporter block, targets by index and by name.
std::vector<u8> animationFuzzBaseFile()
{
    // Nodes 3, 2 and 0 are reached by index, which in the test model means "other", "grandchild"
    // and "root". Parameter 0 of "other" is written by the constant channel alone, so its final
    // value can be checked.
    const char text[] = R"(length 30
rate 30
loop
clip walk 0 15
clip run 15 30
node space child 0 linear-float
  key 0 0
  key 30 3
node index 3 16 list-bool
  key 0 on
  key 10 off
node space child 1 bezier-float
  segment 0 10 0 0 0 4 0 0
  segment 10 20 0 0 4 -2 1 0
node space grandchild 2 tcb-float
  key 0 0
  key 10 3 0.2 0.1 0 0.5 0.5
  key 20 1
node space other 0 constant-float
  value 2
node space other 1 list-float
  key 0 1
  key 5 2
node space other 2 noise-float
  noise 4660 0.5 1 0 0.5 fractal
node space root 0 linear-point
  key 0 1 2 3
  key 9 3 2 1
node space child 0 bezier-point
  segment 0 30 0 0 0 1 0 0  0 30 0 0 1 1 0 0  0 30 0 0 2 1 0 0
node index 2 0 tcb-point
  key 0 1 2 3
  key 5 2 2 2 0 0 0 1 1
node index 0 0 none
)";
    AnimTool::AnimationDescription desc;
    std::string error;
    // An EXPECT and not an ASSERT, because the ASSERT macros return without a value and this
    // function has to return one. After a failed parse the writer still runs on whatever desc
    // holds.
    EXPECT_TRUE(AnimTool::parseAnimationText(text, desc, error)) << error;
    // Or-ed in, so that flags the parser took from the text stay set. The two blocks below differ
    // in length, 7 bytes and 1, so neither size can pass for the other.
    desc.flags |= 2;
    desc.exporterBlock1 = {1, 2, 3, 4, 5, 6, 7};
    desc.exporterBlock2 = {9};
    return AnimTool::writeAnimation(desc);
}

// The rotation, transform-track, composite and matrix kinds.
std::vector<u8> trackFuzzBaseFile()
{
    // The spaces "child", "grandchild" and "other" each get several kinds on parameter 0, so their
    // final matrices depend on the order of the writes. "root" has a single node, the constant
    // transform, and its matrix can be predicted.
    const char text[] = R"(length 20
rate 10
loop
node space child 0 lerp-rotation
  key 0 0 0 0 1
  key 10 0 0 1 0
node space grandchild 0 slerp-rotation
  key 0 0 0 0 1
  key 20 0 1 0 0
node space other 0 tq
  key 0 1 2 3 0 0 0 1
  key 5 2 2 2 0 0 1 0
node space other 0 tqs
  key 0 1 2 3 0 0 0 1 1 1 1
  key 5 2 2 2 0 0 1 0 2 2 2
node space child 0 packed-rotation
  timescale 2
  offset 1 2 3
  key 0 0 0 0 1
  key 3 0.5 0.5 0.5 0.5
  key 9 0 0 1 0
node space grandchild 0 packed-tq
  scale 2 2 2
  key 0 0 0 0 0 0 0 1
  key 1 4 0 0 0 0 1 0
  key 2 4 0 0 0 0 1 0
  key 30 4 -9 1 0.6 0.8 0 0
node space other 0 packed-tqs
  key 0 0 0 0 0 0 0 1 1 1 1
  key 4 1 1 1 0 1 0 0 2 2 2
node space root 0 constant-transform
  translation 1 2 3
  rotation 0 0 0 1
  scale 1 1 2
node space child 0 matrix3x4
  key 0 1 0 0 0 1 0 0 0 1 5 6 7
  key 4 0 1 0 -1 0 0 0 0 1 5 6 7
node space child 0 channel3
  sub bezier-float
  segment 0 10 0 0 0 4 0 0
  sub none
  sub linear-float
  key 0 0
  key 10 3
node space grandchild 0 euler
  order 10
  sub linear-float
  key 0 0
  key 20 3
  sub constant-float
  value 0.5
  sub bezier-float
  segment 0 10 0 0 0 4 0 0
node space other 0 transform
  sub linear-point
  key 0 1 2 3
  sub packed-rotation
  key 0 0 0 0 1
  key 5 0 1 0 0
)";
    AnimTool::AnimationDescription desc;
    std::string error;
    EXPECT_TRUE(AnimTool::parseAnimationText(text, desc, error)) << error;
    return AnimTool::writeAnimation(desc);
}

// What a load and play came to.
struct AnimationFuzzPlay {
    bool loaded = false;
    int fileNodes = 0;
    int clips = 0;
    int instanceNodes = 0;
    // Counts the instance nodes whose target pointer is not null, so it equals instanceNodes when
    // every target was found in the model.
    int boundNodes = 0;
    // The matrices of "root" and "other" after the last frame.
    Qv::Matrix_float root = Qv::Matrix_float::identity;
    Qv::Matrix_float other = Qv::Matrix_float::identity;
};

// Loads the model and then the animation, binds the two in an instance and plays it for 40 frames.
// All objects are local, so nothing carries over from one mutated file to the next, and the model,
// declared first, is destroyed last.
AnimationFuzzPlay animationFuzzLoadAndPlay(const std::vector<u8> &bytes, const std::vector<u8> &modelBytes)
{
    AnimationFuzzPlay play;
    Qv::Fp::Model model;
    Qv::MemoryInputStream modelStream(modelBytes.data(), static_cast<Qv::s32>(modelBytes.size()));
    model.loadWithHeader("fuzz/model.qvm", modelStream, nullptr, nullptr);

    Qv::Fp::Animation animation;
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    // The result is recorded but does not end the function: a file that the loader turns down is
    // still bound and played with whatever nodes the animation then has.
    play.loaded = animation.loadableLoad("fuzz/walk.qva", stream, nullptr);
    play.fileNodes = animation.m_nodes.getCount();
    play.clips = animation.m_clips.getCount();
    (void)animation.findClipIndexByName("walk");
    Qv::Fp::AnimationInstance instance;
    model.createAnimationInstance(animation, instance);
    play.instanceNodes = instance.getNodeCount();
    for (Qv::s32 i = 0; i < instance.getNodeCount(); ++i)
        play.boundNodes += instance.getNode(i).target ? 1 : 0;
    Qv::Fp::AnimationIterator iterator;
    iterator.initialize(instance);
    float sum = 0.0f;
    for (int frame = 0; frame < 40; ++frame) {
        // Runs from -0.5 s to 39 * 0.07 - 0.5 = 2.23 s. The base files last 30 / 30 = 1 s and 20 /
        // 10 = 2 s, so both are played from before their start to past their end.
        const float t = static_cast<float>(frame) * 0.07f - 0.5f;
        // Frame 0 seeks, so the iterator has a position before the first forward step. After that
        // each seek is followed by two forward steps, which mixes both ways of moving the channel
        // cursors.
        if (frame % 3 == 0)
            iterator.setToAndApply(t);
        else
            iterator.forwardToAndApply(t);
        // Reading the world matrix and the visibility of every space makes the values the channels
        // wrote take part in a calculation.
        for (Qv::Fp::Space *s : model.getSpaces())
            sum += s->getWorldMatrix().m[12] + (s->getVisible() ? 1.0f : 0.0f);
    }
    // Printing the sum gives the reads above a visible effect, so the compiler cannot drop them.
    // The value itself is not compared with anything.
    std::printf("%f\n", static_cast<double>(sum));
    // When the name is not found the matrix in the result stays the identity.
    if (Qv::Fp::Space *root = model.findSpaceByName("root"))
        play.root = static_cast<const Qv::Fp::Transformable &>(*root).getMatrix();
    if (Qv::Fp::Space *other = model.findSpaceByName("other"))
        play.other = static_cast<const Qv::Fp::Transformable &>(*other).getMatrix();
    return play;
}

// Values that mean something in animation files: ids, counts, categories.
const std::vector<u32> kAnimationFuzzInteresting = {0,     1,     255,   24,    25,      0xFFFFFFFFu, 0x7FFFFFFFu,
                                                    12288, 12289, 12290, 12291, 12292,   12293,       12295,
                                                    12296, 12353, 12354, 12385, 12416,   0x100000,    0x200000,
                                                    12417, 12418, 12419, 12800, 12801,   12832,       12833,
                                                    12835, 12836, 12837, 12838, 12839,   0x80000001u, 11,
                                                    12,
                                                    0xCD1A5651u, 64,   7,     6,     0x7F800000u, 0xFFC00000u};

TEST(SceneAnimationFuzzTest, BaseFileLoadsAndPlaysInProcess)
{
    // The mutations start from files that load whole and drive the model:
    // every node binds, and the constant channels hold their values.
    testing::internal::CaptureStdout();
    // Each call prints its sum, which the capture keeps out of the test log. The capture lasts
    // until GetCapturedStdout is called, so both calls have to stand between the two.
    const AnimationFuzzPlay base = animationFuzzLoadAndPlay(animationFuzzBaseFile(), scenetest::animationTestModel());
    const AnimationFuzzPlay tracks = animationFuzzLoadAndPlay(trackFuzzBaseFile(), scenetest::animationTestModel());
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE(base.loaded);
    EXPECT_EQ(base.fileNodes, 11);
    EXPECT_EQ(base.clips, 2);
    // The node without a channel ("none") drives nothing.
    EXPECT_EQ(base.instanceNodes, 10);
    EXPECT_EQ(base.boundNodes, 10);
    // "other" channel 0 is the constant 2 (translation x).
    EXPECT_EQ(base.other.m[12], 2.0f);

    EXPECT_TRUE(tracks.loaded);
    EXPECT_EQ(tracks.fileNodes, 12);
    EXPECT_EQ(tracks.clips, 0);
    // Every one of the 12 nodes has a channel, so here the instance drops none.
    EXPECT_EQ(tracks.instanceNodes, 12);
    EXPECT_EQ(tracks.boundNodes, 12);
    // "root" takes the constant transform: translation (1, 2, 3), z scaled by 2.
    EXPECT_EQ(tracks.root.m[12], 1.0f);
    EXPECT_EQ(tracks.root.m[13], 2.0f);
    EXPECT_EQ(tracks.root.m[14], 3.0f);
    EXPECT_EQ(tracks.root.m[10], 2.0f);
}

TEST(SceneAnimationFuzzTest, MutatedFilesLoadOrStopInOrder)
{
    // The model is built once, outside the callback, and stays undamaged, so the animation bytes
    // are the only input that varies.
    const std::vector<u8> model = scenetest::animationTestModel();
    scenetest::expectMutationsEndInOrder(animationFuzzBaseFile(), kAnimationFuzzInteresting, 1000, 300,
                                         [&](const std::vector<u8> &bytes, int) {
                                             // The result is ignored, since a mutated file may
                                             // load or be turned down. What counts is how the call
                                             // ends.
                                             animationFuzzLoadAndPlay(bytes, model);
                                         });
}

TEST(SceneAnimationFuzzTest, MutatedTrackFilesLoadOrStopInOrder)
{
    // The same procedure on the second base file, which takes the mutations into the packed key
    // streams and the nested sub-channels.
    const std::vector<u8> model = scenetest::animationTestModel();
    scenetest::expectMutationsEndInOrder(trackFuzzBaseFile(), kAnimationFuzzInteresting, 5000, 300,
                                         [&](const std::vector<u8> &bytes, int) {
                                             animationFuzzLoadAndPlay(bytes, model);
                                         });
}

} // namespace
