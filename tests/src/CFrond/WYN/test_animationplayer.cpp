// The animation player on an animation held in memory: one node whose
// translation x is a tenth of the frame (frames 0 to 90 at 30 frames a
// second), clips "a" (frames 0-30), "b" (30-60) and "c" (60-90). Stops, rates,
// loops, cross-fades, the reset, the stored record and the count of
// evaluations from scratch.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/WYN/animation_player.h"
#include "base/memoryinputstream.h"
#include "base/typeinfo.h"
#include "modelwriter.h"
#include "scene/animationchannels.h"
#include "scene/animationcomposites.h"
#include "support/logcapture.h"
#include "table_path.h"
#include "scene/model.h"
#include "wyntest.h"

namespace {

using wyntest::AnimationRig;
using ByteSink = zztest::ByteVectorOutputStream;

// The indices follow the order of the clips, so clip n covers n to n + 1 seconds.
constexpr int kA = 0;
constexpr int kB = 1;
constexpr int kC = 2;

// One second is 30 frames and each frame adds 0.1, so x is three times the time in seconds. The
// expected positions in these tests come from that: 0.9 s gives 2.7, and the end of clip "a" at 1
// s gives 3.0.
TEST(ElementsAnimationPlayer, AForwardClipStopsOnItsExactEndPose)
{
    AnimationRig rig;
    AnimationPlayer& p = rig.player;
    p.playClip(kA);
    EXPECT_TRUE(p.playing);
    EXPECT_EQ(p.clip, kA);
    EXPECT_EQ(p.playedClip, -1);
    EXPECT_EQ(p.endTime, 1.0f);
    EXPECT_EQ(p.startTime, 0.0f);
    EXPECT_EQ(rig.x(), 0.0f);
    // Zeroed only after the clip has started, so the count checked below covers nothing but the
    // evaluations made by process.
    rig.channel->restarts = 0;
    // Frames of 0.3 s overshoot the end at 1.2 s.
    for (int i = 0; i < 3; ++i) {
        p.process(0.3f);
        EXPECT_TRUE(p.playing) << i;
    }
    EXPECT_FLOAT_EQ(rig.x(), 2.7f);
    p.process(0.3f);
    // The fourth step would reach 1.2 s and x 3.6. The player must cut the time back to exactly
    // 1.0, which is why getTime is compared without a tolerance.
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.playedClip, kA);
    EXPECT_EQ(p.clip, kA);
    // -1 stands for no stop time. It is cleared on the stop, while clip keeps its index and
    // playedClip now names the clip that ended.
    EXPECT_EQ(p.endTime, -1.0f);
    EXPECT_EQ(p.getTime(), 1.0f);
    EXPECT_FLOAT_EQ(rig.x(), 3.0f);
    // Forwards the channel only ever went on from where it was.
    EXPECT_EQ(rig.channel->restarts, 0);
    // A stopped player stays put.
    p.process(0.3f);
    EXPECT_FLOAT_EQ(rig.x(), 3.0f);
    // Going back to the start is the one evaluation from scratch.
    p.playClip(kA);
    EXPECT_EQ(rig.channel->restarts, 1);
    EXPECT_EQ(rig.x(), 0.0f);
}

TEST(ElementsAnimationPlayer, RatesBackwardsAndStill)
{
    {
        SCOPED_TRACE("backwards");
        AnimationRig rig;
        AnimationPlayer& p = rig.player;
        // The rate has to be set before playClip, because its sign decides which end of the clip
        // is shown first. Clip "b" played backwards starts at 2 s, where x is 6.0.
        p.rate = -2.0f;
        p.playClip(kB);
        EXPECT_FLOAT_EQ(rig.x(), 6.0f);
        // 0.3 s at rate -2 moves the time by -0.6 s, from 2.0 to 1.4, so x is 4.2. The next step
        // would reach 0.8 s and is held at the clip's start, 1.0 s.
        p.process(0.3f);
        EXPECT_TRUE(p.playing);
        EXPECT_FLOAT_EQ(rig.x(), 4.2f);
        p.process(0.3f);
        EXPECT_FALSE(p.playing);
        EXPECT_EQ(p.playedClip, kB);
        // Backwards the stop is startTime, so that is the field cleared to -1, and endTime keeps
        // its 2 s.
        EXPECT_EQ(p.startTime, -1.0f);
        EXPECT_EQ(p.endTime, 2.0f);
        EXPECT_FLOAT_EQ(rig.x(), 3.0f);
    }
    {
        SCOPED_TRACE("rate 0");
        AnimationRig rig;
        AnimationPlayer& p = rig.player;
        p.rate = 0.0f;
        p.playClip(kB);
        // These calls add up to 5 s, five times the clip's length. At rate 0 the time stays at the
        // clip's start, so the clip neither moves nor ends.
        for (int i = 0; i < 100; ++i)
            p.process(0.05f);
        EXPECT_TRUE(p.playing);
        EXPECT_EQ(p.playedClip, -1);
        EXPECT_FLOAT_EQ(rig.x(), 3.0f);
    }
}

TEST(ElementsAnimationPlayer, LoopRangesWrapInsteadOfStopping)
{
    struct Case {
        const char* name;
        float rate;
        float loopStart, loopEnd;
        bool endsAtLoopEnd; // the loop reaches the stop: the clip ends there
    };
    const Case cases[] = {
        {"forwards inside the clip", 1.0f, 1.2f, 1.6f, false},
        {"backwards inside the clip", -1.0f, 1.2f, 1.6f, false},
        {"forwards to the clip's end", 1.0f, 1.2f, 2.0f, true},
        {"backwards to the clip's start", -1.0f, 1.0f, 1.6f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationRig rig;
        AnimationPlayer& p = rig.player;
        p.rate = c.rate;
        p.playClip(kB);
        p.loopStart = c.loopStart;
        p.loopEnd = c.loopEnd;
        bool ended = false;
        // Forty steps of 0.07 s make 2.8 s, well over the one second of clip "b", so a clip that
        // can reach its stop does so within the loop.
        for (int i = 0; i < 40 && !ended; ++i) {
            p.process(0.07f);
            ended = !p.playing;
            if (!ended) {
                // The clip enters the loop range from outside. Forwards it begins at 1.0 s, below
                // loopStart, and backwards at 2.0 s, above loopEnd, so only the side it is moving
                // towards is bound by the loop. The 0.0001 allows for rounding.
                EXPECT_GE(p.getTime(), c.rate > 0 ? 1.0f : c.loopStart - 0.0001f) << i;
                EXPECT_LE(p.getTime(), c.rate > 0 ? c.loopEnd + 0.0001f : 2.0f) << i;
            }
        }
        EXPECT_EQ(ended, c.endsAtLoopEnd);
        if (ended) {
            // Where the loop's edge is also the clip's stop, the stop wins over the wrap, and the
            // time lands exactly on it.
            EXPECT_EQ(p.getTime(), c.rate > 0 ? 2.0f : 1.0f);
        }
    }
}

TEST(ElementsAnimationPlayer, ACrossFadeShowsTheOldPoseFirstAndTheNewClipAfterItsTime)
{
    AnimationRig rig;
    AnimationPlayer& p = rig.player;
    // clipPlayed puts the node in the clip's end pose without playing it, which gives the fade a
    // known pose to start from, x 3.0.
    p.clipPlayed(kA);
    EXPECT_FLOAT_EQ(rig.x(), 3.0f);
    p.playClip(kC, 0.5f);
    // The clip's start is not shown before the next frame.
    EXPECT_FLOAT_EQ(rig.x(), 3.0f);
    EXPECT_TRUE(p.playing);
    std::vector<float> shown;
    for (int i = 0; i < 6; ++i) {
        p.process(0.1f);
        shown.push_back(rig.x());
    }
    // Frame k shows weight 0.2 (k - 1) between 3 and the clip at 2 + 0.1 k s.
    for (int k = 1; k <= 5; ++k) {
        // A step of 0.1 s in a fade of 0.5 s adds 0.2 of weight. The first frame has weight 0 and
        // still shows the old pose, though the clip's time already runs. For k = 3 the weight is
        // 0.4 and the clip is at 6.9, so x is 0.6 * 3 + 0.4 * 6.9 = 4.56.
        const float w = 0.2f * static_cast<float>(k - 1);
        const float clipX = 6.0f + 0.3f * static_cast<float>(k);
        EXPECT_NEAR(shown[size_t(k - 1)], (1.0f - w) * 3.0f + w * clipX, 1e-4f) << k;
    }
    EXPECT_TRUE(p.unblended);
    // By the sixth frame the weight has reached 1, so the clip alone is shown: 2.6 s gives 7.8.
    EXPECT_FLOAT_EQ(shown[5], 7.8f);
}

TEST(ElementsAnimationPlayer, AnimationsWithoutStatesStartTheirClipsWithoutACrossFade)
{
    // Channels of kinds that cannot be sampled into a pose (TCB, linear
    // points, and a composite holding one) used to stop the program at the
    // first cross-fade.
    auto tcb = [] {
        auto* channel = new Qv::AnimationChannel_float_MaxTcb_float();
        channel->m_keys.add({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        channel->m_keys.add({90.0f, 9.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        return channel;
    };
    auto linear = [] {
        auto* channel = new Qv::AnimationChannel_float_Linear_float();
        channel->m_keys.add(Qv::AnimationFloatKey{0.0f, 0.0f});
        channel->m_keys.add(Qv::AnimationFloatKey{90.0f, 9.0f});
        return channel;
    };
    struct Case {
        const char* what;
        std::function<Qv::AnimationChannel_float*()> make;
        // Whether the channel can be sampled into a pose, which a fade needs. It settles both the
        // expected unblended flag and the expected count of warnings.
        bool blends;
    };
    const Case cases[] = {
        {"tcb-float", tcb, false},
        {"linear-point",
         [] {
             auto* channel = new Qv::AnimationChannel_float_Linear_Point3_float();
             channel->m_keys.add({0.0f, Qv::Point3_float(0.0f, 0.0f, 0.0f)});
             channel->m_keys.add({90.0f, Qv::Point3_float(9.0f, 0.0f, 0.0f)});
             return channel;
         },
         false},
        {"channel3 of a tcb-float",
         [&] {
             auto* channel = new Qv::AnimationChannel_float_Channel3();
             channel->m_channels[0] = tcb();
             channel->m_count = 1;
             return channel;
         },
         false},
        {"channel3 of a linear-float",
         [&] {
             // The same composite as in the case before, holding a channel that can be sampled.
             // The pair shows that the outcome depends on the channel inside and not on the
             // composite.
             auto* channel = new Qv::AnimationChannel_float_Channel3();
             channel->m_channels[0] = linear();
             channel->m_count = 1;
             return channel;
         },
         true},
        {"linear-float", linear, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zztest::LogCapture capture(log_table);
        const std::unique_ptr<Qv::Fp::Animation> animation = wyntest::slideAnimation("rig");
        animation->m_nodes[0].channel = c.make();
        Qv::Fp::Transformable node;
        AnimationPlayer p;
        p.animation = animation.get();
        // The instance is bound by hand here, with no model: it gets the animation's length and
        // rate and then the one node with its channel, all before initializeInstance.
        p.instance.m_length = animation->m_length;
        p.instance.m_rate = animation->m_rate;
        p.instance.add(node, Qv::Fp::Transformable::parameterTranslationX, *animation->m_nodes[0].channel);
        p.initializeInstance();
        p.clipPlayed(kA);
        // The clip is started twice so that the single warning expected below proves it is given
        // once per player and not at each start.
        for (int start = 0; start < 2; ++start) {
            p.playClip(start == 0 ? kC : kB, 0.5f);
            // Without a fade the player is unblended as soon as playClip returns. With one it
            // still has the old pose to mix in.
            EXPECT_EQ(p.unblended, !c.blends);
            EXPECT_TRUE(p.playing);
            for (int i = 0; i < 3; ++i)
                p.process(0.1f);
        }
        EXPECT_EQ(capture.countContaining("cannot cross-fade"), c.blends ? 0 : 1);
    }
}

TEST(ElementsAnimationPlayer, AClipStartedDuringAFadeFadesFromThePoseShown)
{
    AnimationRig rig;
    AnimationPlayer& p = rig.player;
    p.clipPlayed(kA);
    p.playClip(kC, 0.5f);
    for (int i = 0; i < 3; ++i)
        p.process(0.1f);
    const float shown = rig.x();
    EXPECT_NEAR(shown, 0.6f * 3.0f + 0.4f * 6.9f, 1e-4f);
    // The new fade must take the mixed pose, 4.56, as its source. Starting from clip "c" itself
    // would make the node jump to 6.9.
    p.playClip(kB, 0.5f);
    EXPECT_FLOAT_EQ(rig.x(), shown);
    p.process(0.1f);
    EXPECT_FLOAT_EQ(rig.x(), shown);
    p.process(0.1f);
    // 0.2 of the way from the pose shown to clip b at 1.2 s.
    EXPECT_NEAR(rig.x(), 0.8f * shown + 0.2f * 3.6f, 1e-4f);
    // Two starts before a frame: the second still starts from that pose.
    p.playClip(kA, 0.5f);
    const float again = rig.x();
    // No frame has run since clip "a" was started, so its own pose was never shown and must not
    // become the source of this fade.
    p.playClip(kC, 0.5f);
    EXPECT_FLOAT_EQ(rig.x(), again);
    p.process(0.1f);
    EXPECT_FLOAT_EQ(rig.x(), again);
}

TEST(ElementsAnimationPlayer, TheResetKeepsThePoseAndTheTime)
{
    AnimationRig rig;
    AnimationPlayer& p = rig.player;
    // The fields get values other than their defaults so that the checks after the reset can tell
    // a cleared field from an untouched one. Two steps of 0.1 s at rate 2 bring the time to 1.4 s,
    // still short of this loop end.
    p.loopEnd = 1.5f;
    p.rate = 2.0f;
    p.playClip(kB, 0.5f);
    p.process(0.1f);
    p.process(0.1f);
    const float x = rig.x();
    const float time = p.getTime();
    p.reset();
    // The player is in the middle of a fade, so x is a mix that the time alone would not give
    // back. The exact match shows that the reset does not evaluate the pose again.
    EXPECT_EQ(rig.x(), x);
    EXPECT_EQ(p.getTime(), time);
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.clip, -1);
    EXPECT_EQ(p.playedClip, -1);
    EXPECT_EQ(p.timeStamp, -1);
    EXPECT_EQ(p.rate, 1.0f);
    EXPECT_EQ(p.endTime, -1.0f);
    EXPECT_EQ(p.loopStart, -1.0f);
    // Full weight is 1, so 100 with a speed of 0 reads as a fade long finished.
    EXPECT_EQ(p.blendWeight, 100.0f);
    EXPECT_EQ(p.blendSpeed, 0.0f);
    EXPECT_TRUE(p.unblended);
    // These two keep what they had.
    EXPECT_EQ(p.loopEnd, 1.5f);
    EXPECT_EQ(p.startTime, 1.0f);
}

// Returns the player's stored state as bytes. The sink writes into the vector it was given, so the
// vector must outlive it.
std::vector<Qv::u8> recordOf(const AnimationPlayer& p)
{
    std::vector<Qv::u8> bytes;
    ByteSink sink(bytes);
    p.saveState(sink);
    return bytes;
}

TEST(ElementsAnimationPlayer, TheStoredRecordIsBigEndianAndRestoresWithoutTheFade)
{
    AnimationRig rig;
    AnimationPlayer& p = rig.player;
    p.playClip(kB, 0.5f);
    // Half of the fade's time has passed, so the record is taken while the fade is still open.
    p.process(0.25f);
    EXPECT_LT(p.blendWeight, 1.0f);
    const std::vector<Qv::u8> record = recordOf(p);
    // One byte for the flag and eight fields of four bytes make 33. Floats are stored as their
    // IEEE bits, high byte first, so 1.25 is 3F A0 00 00. The fade has no place in the record.
    const std::vector<Qv::u8> expected = {
        0x01,                   // playing
        0xBF, 0x80, 0x00, 0x00, // loopStart -1
        0xBF, 0x80, 0x00, 0x00, // loopEnd -1
        0x40, 0x00, 0x00, 0x00, // endTime 2
        0x3F, 0x80, 0x00, 0x00, // startTime 1
        0x3F, 0x80, 0x00, 0x00, // rate 1
        0x00, 0x00, 0x00, 0x01, // clip 1
        0xFF, 0xFF, 0xFF, 0xFF, // playedClip -1
        0x3F, 0xA0, 0x00, 0x00, // time 1.25
    };
    EXPECT_EQ(record, expected);
    ASSERT_EQ(record.size(), size_t(AnimationPlayer::kStateSize));

    AnimationRig other;
    AnimationPlayer& q = other.player;
    q.ownStamps = 7;
    // The target is put on another clip and into a fade of its own, so that the load has to
    // replace both.
    q.playClip(kC, 0.5f);
    Qv::MemoryInputStream in(record.data(), static_cast<Qv::s32>(record.size()));
    q.loadState(in);
    EXPECT_TRUE(q.playing);
    EXPECT_EQ(q.clip, kB);
    EXPECT_EQ(q.playedClip, -1);
    EXPECT_EQ(q.endTime, 2.0f);
    EXPECT_EQ(q.startTime, 1.0f);
    EXPECT_EQ(q.getTime(), 1.25f);
    EXPECT_EQ(q.timeStamp, 8);
    // No fade: the stored time's own pose, and it plays on plainly.
    EXPECT_EQ(q.blendWeight, 100.0f);
    EXPECT_EQ(q.blendSpeed, 0.0f);
    EXPECT_TRUE(q.unblended);
    // 1.25 s gives 3.75 at once, and a further 0.25 s gives 4.5, with nothing left of the fade
    // into clip "c".
    EXPECT_FLOAT_EQ(other.x(), 3.75f);
    q.process(0.25f);
    EXPECT_FLOAT_EQ(other.x(), 4.5f);
    EXPECT_EQ(recordOf(q).size(), record.size());
}

TEST(ElementsAnimationPlayer, ClipsItLacksAndAMissingAnimationChangeNothing)
{
    AnimationRig rig;
    AnimationPlayer& p = rig.player;
    p.clipPlayed(kB);
    const int stamp = p.timeStamp;
    // The values just outside the valid range 0 to 2. Each start must be refused before it touches
    // the clip, the stamp or the pose.
    for (int index : {-1, 3}) {
        p.playClip(index);
        p.playClip(index, 0.5f);
        p.clipPlayed(index);
    }
    EXPECT_FALSE(rig.player.seek(Qv::PureString("B")));
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.clip, kB);
    EXPECT_EQ(p.timeStamp, stamp);
    EXPECT_FLOAT_EQ(rig.x(), 6.0f);
    // A clip name is found by its exact bytes.
    EXPECT_TRUE(p.seek(Qv::PureString("c")));
    // A seek leaves no clip current or played. The start of "c" has the same x as the end of "b",
    // 6.0, so the move only becomes visible with the seek to "a" below.
    EXPECT_EQ(p.clip, -1);
    EXPECT_EQ(p.playedClip, -1);
    EXPECT_FLOAT_EQ(rig.x(), 6.0f);
    EXPECT_TRUE(p.seek(Qv::PureString("a")));
    EXPECT_FLOAT_EQ(rig.x(), 0.0f);

    AnimationPlayer none;
    none.playClip(0);
    none.process(0.1f);
    EXPECT_FALSE(none.playing);
    EXPECT_FALSE(none.seek(Qv::PureString("a")));
    EXPECT_EQ(none.timeStamp, -1);
}

TEST(ElementsAnimationPlayer, AnAnimatedSpringPosesThroughThePlayer)
{
    AnimationRig rig;
    AnimationPlayer& p = rig.player;
    EXPECT_FLOAT_EQ(p.getDuration(), 3.0f);
    // A channel is found by node and parameter together. The right node with another parameter, or
    // a node that was never bound, gives -1.
    EXPECT_EQ(p.findChannel(rig.node, Qv::Fp::Transformable::parameterTranslationX), 0);
    EXPECT_EQ(p.findChannel(rig.node, Qv::Fp::Transformable::parameterTranslationY), -1);
    Qv::Fp::Transformable other;
    EXPECT_EQ(p.findChannel(other, 0), -1);
    // The channel at 1.5 s (frame 45) on another node.
    p.applyChannel(0, 1.5f, other, Qv::Fp::Transformable::parameterTranslationX);
    // Element 12 of the matrix is the translation along x.
    EXPECT_FLOAT_EQ(other.getMatrix().m[12], 4.5f);
    p.playClip(kA);
    const int stamp = p.timeStamp;
    // Showing a pose ends the clip that was playing and counts as a change, so the stamp goes up
    // by one.
    p.showPose(2.5f);
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.clip, -1);
    EXPECT_EQ(p.playedClip, -1);
    EXPECT_EQ(p.timeStamp, stamp + 1);
    EXPECT_FLOAT_EQ(rig.x(), 7.5f);
    // Without its node the player animates nothing.
    p.removeAnimatableIfPossible(rig.node);
    EXPECT_EQ(p.instance.getNodeCount(), 0);
    // Were the node still bound, the start of clip "b" would move it to 3.0.
    p.playClip(kB);
    EXPECT_FLOAT_EQ(rig.x(), 7.5f);
}

TEST(ElementsAnimationPlayer, BindingToAModel)
{
    ModelTool::ModelDescription description;
    description.root.named("root");
    ModelTool::NodeDescription ring;
    ring.named("ring");
    ModelTool::NodeDescription other;
    other.named("other");
    description.root.add(ring).add(other);
    const std::vector<Qv::u8> bytes = ModelTool::writeModel(description);
    Qv::TypeInfo::update();
    Qv::Fp::Model model;
    Qv::MemoryInputStream stream(bytes.data(), static_cast<Qv::s32>(bytes.size()));
    model.loadWithHeader(Qv::PureString("table.qvm"), stream, nullptr, nullptr);
    auto x = [&](const char* node) {
        return static_cast<const Qv::Fp::Transformable&>(model.getSpaceByName(Qv::PureString(node))).getMatrix().m[12];
    };
    const std::unique_ptr<Qv::Fp::Animation> animation = wyntest::slideAnimation("ring");
    struct Case {
        const char* nodeName;
        float ringX, otherX;
    };
    // The whole animation by its node names; or its first channel on the
    // named node only; a name the model lacks animates nothing.
    const Case cases[] = {{"", 3.0f, 0.0f}, {"other", 0.0f, 3.0f}, {"none", 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodeName);
        AnimationPlayer player;
        player.animation = animation.get();
        player.nodeName = Qv::PureString(c.nodeName);
        player.initialize(model);
        player.clipPlayed(kA);
        EXPECT_EQ(x("ring"), c.ringX);
        EXPECT_EQ(x("other"), c.otherX);
        // The cases share one model, so the animated node is put back to x 0 before the next
        // player is bound.
        player.seek(Qv::PureString("a"));
    }
}

} // namespace
