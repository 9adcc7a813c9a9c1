// Animation channels: the registry of kinds, every kind's curve at its edge
// cases, cursors, states, blending, clones, value edits and the bool cut.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animationtestkinds.h"
#include "scene/animation.h"
#include "scene/animationkeys.h"

namespace {

using namespace Qv;
using scenetest::makeChannel;
using scenetest::RecordingTarget;

// The parent column spells out a tree: 12288 is the root, 12289 hangs below it, and 12290, 12352,
// 12384 and 12416 are value families below 12289. isKindOf follows these links, so giving a kind
// another parent changes which checks it passes.
TEST(SceneAnimationChannelTest, KindsAreRegisteredByIdNameAndFamily)
{
    // A parent of 0 marks the root and is not an id to look up. For that row the loop expects
    // getParent to return null.
    struct Row {
        u32 id;
        const char *name;
        u32 parent;
    };
    const Row rows[] = {
        {12288, "AnimationChannel", 0},
        {12289, "AnimationChannel_float", 12288},
        {12290, "AnimationChannel_float_float", 12289},
        {12291, "AnimationChannel_float_Linear_float", 12290},
        {12292, "AnimationChannel_float_Bezier_float", 12290},
        {12293, "AnimationChannel_float_MaxTcb_float", 12290},
        {12294, "AnimationChannel_float_Constant_float", 12290},
        {12295, "AnimationChannel_float_List_float", 12290},
        {12296, "AnimationChannel_float_MaxNoise_float", 12290},
        {12352, "AnimationChannel_float_Point3_float", 12289},
        {12353, "AnimationChannel_float_Linear_Point3_float", 12352},
        {12354, "AnimationChannel_float_Bezier_Point3_float", 12352},
        {12355, "AnimationChannel_float_MaxTcb_Point3_float", 12352},
        {12384, "AnimationChannel_float_bool", 12289},
        {12385, "AnimationChannel_float_List_bool", 12384},
        {12416, "AnimationChannel_float_Quaternion_float", 12289},
    };
    for (const Row &row : rows) {
        const TypeInfo *info = AnimationChannel::m_stypeInfo.find(row.id);
        // ASSERT leaves the test at a missing kind, because the next line dereferences info.
        ASSERT_NE(info, nullptr) << row.name;
        EXPECT_STREQ(info->getName(), row.name);
        if (row.parent == 0)
            EXPECT_EQ(info->getParent(), nullptr);
        else
            EXPECT_EQ(info->getParent()->getId(), row.parent) << row.name;
    }
    // An unknown id is answered with null rather than a stop, so a caller has to test the result
    // of find before using it.
    EXPECT_EQ(AnimationChannel::m_stypeInfo.find(12834), nullptr);

    // A kind's object carries its own record; a clone too, with no references.
    auto linear = makeChannel<AnimationChannel_float_Linear_float>(AnimTool::linearFloatRecord({{0, 1}}));
    EXPECT_EQ(linear->getTypeId(), 12291u);
    EXPECT_TRUE(linear->isKindOf(AnimationChannel_float_float::m_stypeInfo));
    // The reference taken by this SharedPointer is the one counted below. If clone returned an
    // object that already held a reference, the count would read 2 and the copy would outlive its
    // last owner.
    SharedPointer<AnimationChannel> copy(linear->clone());
    EXPECT_EQ(copy->getTypeId(), 12291u);
    EXPECT_EQ(copy->getReferenceCount(), 1);
}

TEST(SceneAnimationChannelTest, LinearAndListValues)
{
    // A float key is time and value, so at t = 4 the linear channel gives 0.4 * 5 = 2. A point key
    // is time, x, y, z: y runs from 10 to 20 and gives 14, z runs from -2 to -4 and gives -2.8.
    // The list does not blend; at t = 4 it still holds 3, the value of the key at time 2.
    auto linear = makeChannel<AnimationChannel_float_Linear_float>(AnimTool::linearFloatRecord({{0, 0}, {10, 5}}));
    auto list = makeChannel<AnimationChannel_float_List_float>(AnimTool::listFloatRecord({{0, 1}, {2, 3}, {5, 7}}));
    auto points = makeChannel<AnimationChannel_float_Linear_Point3_float>(
        AnimTool::linearPointRecord({{0, 0, 10, -2}, {10, 5, 20, -4}}));
    struct Row {
        float t, linear, list, pointY;
    };
    // Times outside the keys take the value of the nearest end key. The pair 1.99 and 2 brackets a
    // list step: just before the key the old value 1 holds, exactly on it the new value 3 already
    // counts.
    const Row rows[] = {
        {4, 2, 3, 14}, {-1, 0, 1, 10}, {-3, 0, 1, 10}, {10, 5, 7, 20}, {12, 5, 7, 20},
        {1.99f, 0.995f, 1, 11.99f}, {2, 1, 3, 12}, {5, 2.5f, 7, 15}, {100, 5, 7, 20},
    };
    for (const Row &row : rows) {
        EXPECT_FLOAT_EQ(linear->value(row.t), row.linear) << row.t;
        EXPECT_FLOAT_EQ(list->value(row.t), row.list) << row.t;
        EXPECT_FLOAT_EQ(points->value(row.t).y, row.pointY) << row.t;
    }
    EXPECT_FLOAT_EQ(points->value(4).z, -2.8f);

    auto constant = makeChannel<AnimationChannel_float_Constant_float>(AnimTool::constantFloatRecord(2.5f));
    EXPECT_EQ(constant->value(-1e9f), 2.5f);
    EXPECT_EQ(constant->value(1e9f), 2.5f);
}

TEST(SceneAnimationChannelTest, KeySearchTestsTheEndsFirst)
{
    const float times[] = {0, 1, 2, 3, 4, 5, 6, 7};
    int reads = 0;
    // The search sees key times through this callable, so the number of calls measures its cost.
    // The counter is captured by reference and set back to 0 for each row below.
    auto timeOf = [&](const float &t) {
        ++reads;
        return t;
    };
    struct Row {
        int n;
        float t;
        s32 index;
        int reads;
    };
    // Clamped times cost one or two reads; two keys never search.
    const Row rows[] = {{2, 0.5f, 0, 2}, {2, -1, -1, 1}, {2, 1, 1, 2},   {8, 9, 7, 2},
                        {8, -0.1f, -1, 1}, {8, 3, 3, 5}, {8, 6.5f, 6, 5}, {8, 0, 0, 4}};
    // The index names the last key at or before t: -1 means before the first key, n - 1 at or
    // after the last. The first time is read before the last one, so t = -0.1 costs one read and t
    // = 9 two. Halving the seven intervals in between takes two or three more, so t = 0 costs four
    // and t = 3 five.
    for (const Row &row : rows) {
        reads = 0;
        EXPECT_EQ(Fp::findAnimationKey(times, row.n, row.t, timeOf), row.index) << row.n << " " << row.t;
        EXPECT_EQ(reads, row.reads) << row.n << " " << row.t;
    }

    // A time or a key that is not a number still ends at a key.
    const float nan = std::nanf("");
    const float damaged[] = {nan, 1, nan, 3};
    EXPECT_EQ(Fp::findAnimationKey(times, 1, nan, timeOf), 0);
    EXPECT_EQ(Fp::findAnimationKey(damaged, 1, 5.0f, timeOf), 0);
    // Comparisons with a value that is not a number are false, so neither end test catches it and
    // the search drifts to the right. It ends at 6, the start of the last interval, and not at 7.
    EXPECT_EQ(Fp::findAnimationKey(times, 8, nan, timeOf), 6);
    // With damaged key times no particular index is meaningful, so just the bounds are checked. An
    // index outside them would read beyond the key array.
    const s32 i = Fp::findAnimationKey(damaged, 4, 2.0f, timeOf);
    EXPECT_TRUE(i >= -1 && i < 4);
}

AnimTool::TcbFloatKey tcbKey(float time, float value, float tension = 0, float easeIn = 0, float easeOut = 0)
{
    // The empty braces value-initialise the tcb part. The assignments then set the three
    // parameters that the tests vary, and the rest of tcb stays as it was initialised.
    AnimTool::TcbFloatKey k{time, value, {}};
    k.tcb.tension = tension;
    k.tcb.easeIn = easeIn;
    k.tcb.easeOut = easeOut;
    return k;
}

TEST(SceneAnimationChannelTest, TcbCurves)
{
    using Keys = std::vector<AnimTool::TcbFloatKey>;
    // Two eases that sum to more than 1 are scaled down to sum to 1, so an ease out of 1 and an
    // ease in of 1 act as 0.5 each. A quarter into the segment the eased parameter is then 0.25 *
    // 0.25 / 0.5 = 0.125. With an ease out of 0.5 alone the divisor is 0.5 * (2 - 0.5) = 0.75,
    // which gives the 0.0625 / 0.75 below.
    struct Row {
        const char *what;
        Keys keys;
        float t;
        float expected;
    };
    // With keys (0, 0) and (1, 1) and no tension the curve equals its eased
    // parameter, which shows the ease directly.
    const Row rows[] = {
        {"two keys", {tcbKey(0, 0), tcbKey(1, 1)}, 0.5f, 0.5f},
        {"two keys, quarter", {tcbKey(0, 0), tcbKey(1, 1)}, 0.25f, 0.25f},
        {"full ease scaled to 1", {tcbKey(0, 0, 0, 0, 1), tcbKey(1, 1, 0, 1, 0)}, 0.5f, 0.5f},
        {"full ease, quarter", {tcbKey(0, 0, 0, 0, 1), tcbKey(1, 1, 0, 1, 0)}, 0.25f, 0.125f},
        {"ease out 0.5", {tcbKey(0, 0, 0, 0, 0.5f), tcbKey(1, 1)}, 0.25f, 0.0625f / 0.75f},
        {"tension on the first", {tcbKey(0, 0, 0.5f), tcbKey(1, 1)}, 0.5f, 0.4375f},
        {"one key", {tcbKey(3, 7)}, -10.0f, 7.0f},
        {"one key later", {tcbKey(3, 7)}, 10.0f, 7.0f},
        {"before the first", {tcbKey(0, 1), tcbKey(1, 2), tcbKey(2, 4)}, -1.0f, 1.0f},
        {"after the last", {tcbKey(0, 1), tcbKey(1, 2), tcbKey(2, 4)}, 2.0f, 4.0f},
        {"first of three", {tcbKey(0, 0), tcbKey(1, 2), tcbKey(3, 3)}, 0.5f, 1.1875f},
        {"last of three", {tcbKey(0, 0), tcbKey(1, 2), tcbKey(3, 3)}, 2.0f, 2.6875f},
        {"at the inner key", {tcbKey(0, 0), tcbKey(1, 2), tcbKey(3, 3)}, 1.0f, 2.0f},
        {"inner segment", {tcbKey(0, 0), tcbKey(1, 1), tcbKey(2, 3), tcbKey(3, 3)}, 1.5f, 2.0625f},
    };
    // Half way through a segment the curve is the mean of both values plus an eighth of the
    // outgoing minus the incoming tangent. For "first of three" the mean is 1. The inner key
    // averages the steps 2 and 1 to 1.5 and scales that by 2 * 1 / 3 for the uneven spacing, so
    // its incoming tangent is 1. The end tangent is 1.5 * 2 - 0.5 * 1 = 2.5, and 1 + 1.5 / 8 =
    // 1.1875.
    for (const Row &row : rows) {
        auto tcb = makeChannel<AnimationChannel_float_MaxTcb_float>(AnimTool::tcbFloatRecord(row.keys));
        EXPECT_NEAR(tcb->value(row.t), row.expected, 1e-6f) << row.what;
    }

    // The point kind runs the same curve per axis.
    std::vector<AnimTool::TcbPointKey> pointKeys = {{0, 0, 10, 0, {}}, {1, 2, 10, 1, {}}, {3, 3, 10, 1.5f, {}}};
    // The x values repeat the "first of three" row, y stays at 10 and z is half of x. A mix-up
    // between axes would therefore show in at least one of the three results.
    auto tcbPoint = makeChannel<AnimationChannel_float_MaxTcb_Point3_float>(AnimTool::tcbPointRecord(pointKeys));
    const Point3_float p = tcbPoint->value(0.5f);
    EXPECT_NEAR(p.x, 1.1875f, 1e-6f);
    EXPECT_NEAR(p.y, 10.0f, 1e-6f);
    EXPECT_NEAR(p.z, 0.5f * 1.1875f, 1e-6f);
}

TEST(SceneAnimationChannelTest, NoiseFollowsTheControllerTables)
{
    // The tables as given: a permutation, and k / 256 to six places.
    std::vector<int> seen(256, 0);
    // Counting how often each value occurs proves the permutation: 256 entries that hit each of
    // the 256 slots once leave no gap and no duplicate.
    for (int i = 0; i < 256; ++i)
        ++seen[maxNoisePermutation[i]];
    for (int count : seen)
        EXPECT_EQ(count, 1);
    EXPECT_EQ(maxNoisePermutation[0x34], 4);
    // The entries carry the rounding of six places: -218 / 256 is -0.8515625 but the table holds
    // -0.851563. Recomputing the table from exact quotients would fail these exact comparisons and
    // shift the noise slightly.
    EXPECT_EQ(maxNoise1d[0], -0.851563f);
    EXPECT_EQ(maxNoise1d[255], -0.988281f);
    EXPECT_EQ(maxNoise1d[139], 0.0f);

    // One parameter block is edited between the three records, and each record reflects the block
    // at the time of its call. So plain is built without fractal, while lowByte keeps fractal =
    // true from the step before and can be compared with the fractal channel. Reordering these
    // lines would break that pairing.
    AnimTool::NoiseParameters noise;
    noise.seed = 0x1234;
    noise.frequency = 1.0f;
    noise.strength = 2.0f;
    noise.base = 0.75f;
    auto plain = makeChannel<AnimationChannel_float_MaxNoise_float>(AnimTool::noiseFloatRecord(noise));
    noise.fractal = true;
    auto fractal = makeChannel<AnimationChannel_float_MaxNoise_float>(AnimTool::noiseFloatRecord(noise));
    noise.seed = 0x34;
    auto lowByte = makeChannel<AnimationChannel_float_MaxNoise_float>(AnimTool::noiseFloatRecord(noise));

    // At t = 0 the position is a whole number, where every octave is 0.
    EXPECT_EQ(plain->value(0), 0.75f);
    EXPECT_EQ(fractal->value(0), 0.75f);

    // Seed 0x1234 starts at P[0x34] = 4. At t = 1/48 the position is 4.5:
    // half way, the octave is (G[P[4]] - G[P[5]]) / 4; the finer octaves sit
    // on whole numbers.
    const float t = 1.0f / 48.0f;
    // Half way between two whole positions the smoothing weight is 0.5 and the distances to the
    // neighbours are 0.5 and -0.5. Each table value therefore enters with a factor of 0.5 * 0.5 =
    // 0.25, the second one negated.
    const float octave = 0.25f * maxNoise1d[maxNoisePermutation[4]] - 0.25f * maxNoise1d[maxNoisePermutation[5]];
    EXPECT_NEAR(plain->value(t), 0.75f + 2.0f * octave, 1e-6f);
    EXPECT_NEAR(fractal->value(t), plain->value(t), 1e-6f);
    // 0x1234 and 0x34 share the low byte, so both seeds start at the same position. All other
    // parameters match as well, which makes the results equal bit for bit rather than just close.
    for (float time : {0.01f, 0.3f, 2.7f})
        EXPECT_EQ(lowByte->value(time), fractal->value(time));

    // Roughness 0: octave weights 1, 1/2, 1/4 ...
    const float weights[] = {1, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(fractal->m_octaveWeights[k], weights[k]);

    // Times far out and not finite never reach an integer conversion.
    EXPECT_EQ(plain->value(1e12f), 0.75f);
    // Infinity minus its own whole part is not a number, and that result reaches the caller
    // unclamped. The 1e12 above is too large for a float to hold a fraction, so it counts as a
    // whole position and leaves the base.
    EXPECT_TRUE(std::isnan(plain->value(INFINITY)));

    // Adding moves the base alone, while multiplying scales base and strength: (0.75 + 1) * 2 =
    // 3.5 and 2 * 2 = 4. Without the second part the swing of the noise would keep its old size
    // around a scaled base.
    plain->addToValues(1.0f);
    plain->multiplyValues(2.0f);
    EXPECT_EQ(plain->value(0), 3.5f);
    EXPECT_EQ(plain->m_strength, 4.0f);
}

// Two segments: time 0..10 with value 0..5, then time 10..20 with value 5..0.
std::vector<AnimTool::BezierSegment> bezierTent()
{
    // In each segment the first group describes time and the second value, as a start and a rise
    // over a parameter from 0 to 1. The trailing zeros leave both as straight lines, so results
    // can be worked out by hand.
    return {{{0, 10, 0, 0}, {0, 5, 0, 0}}, {{10, 10, 0, 0}, {5, -5, 0, 0}}};
}

// Runs one seek or one advance from a given cursor and returns the cursor it leaves; the channel's
// value goes out through the last parameter. It also checks that the pointer moved on by four
// bytes, the channel's cacheSize. Channels that share one block of cursors rely on that step to
// find their own part.
s32 cursorAfter(const AnimationChannel_float_Bezier_float &bezier, float t, s32 start, bool forward, float &value)
{
    s32 cursor = start;
    Pointer p(&cursor);
    value = forward ? bezier.forwardToAndValue(t, p) : bezier.setToAndValue(t, p);
    EXPECT_EQ(p.get(), reinterpret_cast<u8 *>(&cursor) + 4);
    return cursor;
}

TEST(SceneAnimationChannelTest, BezierSegmentsAndCursors)
{
    auto bezier = makeChannel<AnimationChannel_float_Bezier_float>(AnimTool::bezierFloatRecord(bezierTent()));
    EXPECT_EQ(bezier->stateSize(), 4);
    EXPECT_EQ(bezier->cacheSize(), 4);
    EXPECT_EQ(bezier->value(-1), 0.0f);
    // The channel first solves the time curve for its parameter and then evaluates the value curve
    // there: t = 5 gives 0.5 and thus 2.5. The solution is approximate, hence the tolerance,
    // whereas times outside the curve return a stored end value that can be compared exactly.
    EXPECT_NEAR(bezier->value(5), 2.5f, 1e-4f);
    EXPECT_NEAR(bezier->value(15), 2.5f, 1e-4f);
    EXPECT_EQ(bezier->value(25), 0.0f);

    struct Row {
        const char *what;
        float t;
        s32 start;
        bool forward;
        s32 cursor;
    };
    // The cursor is -1 before the curve, a segment index inside it, and 2, the segment count, at
    // or after the end. A seek ignores the starting cursor, so the 7 has no effect. An advance
    // depends on it: at or past the end it stays on the last segment, where a seek would give 2,
    // and a cursor out of range such as 99 makes it search from the start.
    const Row rows[] = {
        {"sought before", -1, 7, false, -1},
        {"sought first", 5, 7, false, 0},
        {"sought second", 10, 7, false, 1},
        {"sought at the end", 20, 0, false, 2},
        {"sought after", 30, 0, false, 2},
        {"forward from before", 5, -1, true, 0},
        {"forward across", 15, 0, true, 1},
        {"forward stays before", -2, -1, true, -1},
        {"forward past the end keeps the cursor", 25, 1, true, 1},
        {"forward at the end stays in the last", 20, 0, true, 1},
        {"re-entry after the end", 15, 2, true, 1},
        {"a stale cursor starts over", 5, 99, true, 0},
    };
    for (const Row &row : rows) {
        float value = 0;
        EXPECT_EQ(cursorAfter(*bezier, row.t, row.start, row.forward, value), row.cursor) << row.what;
    }

    // At exactly the end time a search gives the end value, an advance the
    // last segment solved at its end.
    float sought = 1, advanced = 1;
    cursorAfter(*bezier, 20, 0, false, sought);
    cursorAfter(*bezier, 20, 1, true, advanced);
    EXPECT_EQ(sought, 0.0f);
    // The inequality pins down that the advance really went through the solver. If it took the
    // stored end value as the seek does, this line would fail, although the value itself would be
    // better.
    EXPECT_NE(advanced, 0.0f);
    EXPECT_NEAR(advanced, 0.0f, 1e-4f);

    // Applying through the cursor writes the same values.
    RecordingTarget target;
    s32 cursor = 0;
    Pointer p(&cursor);
    // The 3 is the parameter index under which the target files the value. The cursor moves from 0
    // to 1 because 15 lies in the second segment.
    bezier->setToAndApply(15, target, 3, p);
    EXPECT_EQ(cursor, 1);
    EXPECT_NEAR(target.floats[3], 2.5f, 1e-4f);

    // Adding shifts the start of each value curve and not its rise: the second segment then runs
    // from 6 to 1, so the end value is 1. Multiplying scales both, which gives (5 + 1) * 2 = 12 at
    // the peak.
    bezier->addToValues(1.0f);
    EXPECT_EQ(bezier->value(-1), 1.0f);
    EXPECT_NEAR(bezier->value(25), 1.0f, 1e-6f);
    bezier->multiplyValues(2.0f);
    EXPECT_NEAR(bezier->value(10), 12.0f, 1e-4f);

    // The point kind chooses the segment by x and solves each axis alone.
    std::vector<AnimTool::BezierSegment> axes;
    // The record stores three curves per segment, in the order x, y, z, before the next segment
    // begins. Pushing all of x first would assign curves to the wrong axes.
    for (int s = 0; s < 2; ++s) {
        axes.push_back(bezierTent()[s]);                                  // x
        axes.push_back({{10.0f * s, 10, 0, 0}, {1, 0, 0, 0}});           // y constant 1
        axes.push_back({{10.0f * s, 5, 0, 0}, {10.0f * s, 10, 0, 0}});   // z runs twice as fast
    }
    auto point = makeChannel<AnimationChannel_float_Bezier_Point3_float>(AnimTool::bezierPointRecord(axes));
    // At 12.5 the x curve is a quarter through its second segment, so x is 5 - 1.25 = 3.75. The z
    // curve covers the times 10 to 15 there and is half way, so z is 10 + 5 = 15. Sharing x's
    // parameter with z would give 12.5 instead.
    const Point3_float mid = point->value(12.5f);
    EXPECT_NEAR(mid.x, 3.75f, 1e-4f);
    EXPECT_NEAR(mid.y, 1.0f, 1e-4f);
    EXPECT_NEAR(mid.z, 15.0f, 1e-4f);
    EXPECT_EQ(point->value(-5).z, 0.0f);
    EXPECT_EQ(point->value(21).z, 20.0f);
}

TEST(SceneAnimationChannelTest, BoolListAndItsCut)
{
    using Keys = std::vector<AnimTool::BoolKey>;
    const Keys keys = {{0, false}, {1, true}, {3, false}};
    auto values = makeChannel<AnimationChannel_float_List_bool>(AnimTool::listBoolRecord(keys));
    EXPECT_FALSE(values->value(-1));
    EXPECT_TRUE(values->value(1));
    EXPECT_TRUE(values->value(2.9f));
    EXPECT_FALSE(values->value(3));

    struct Row {
        float from, to;
        Keys expected;
    };
    // A cut that starts between keys gets a new first key at the start time with the value in
    // force there, so {2, 4} begins with true at 2. Key times are not shifted to 0. Both ends
    // allow a small tolerance: a start at 0.99995 takes the key at 1 as its first, and an end at
    // 0.99995 still includes that key.
    const Row rows[] = {
        {2, 4, {{2, true}, {3, false}}},
        {0.5f, 0.8f, {{0.5f, false}}},
        {1, 3, {{1, true}, {3, false}}},
        {0, 10, {{0, false}, {1, true}, {3, false}}},
        {0.5f, 0.99995f, {{0.5f, false}, {1, true}}},
        {0.99995f, 2, {{1, true}}},
        {5, 6, {{5, false}}},
    };
    for (const Row &row : rows) {
        // cut edits the channel in place, so each row needs a fresh one.
        auto channel = makeChannel<AnimationChannel_float_List_bool>(AnimTool::listBoolRecord(keys));
        channel->cut(row.from, row.to);
        // The count has to match before the loop indexes m_keys by the expected size; ASSERT
        // prevents a read beyond a shorter result.
        ASSERT_EQ(static_cast<size_t>(channel->m_keys.getCount()), row.expected.size()) << row.from;
        for (size_t i = 0; i < row.expected.size(); ++i) {
            EXPECT_EQ(channel->m_keys[static_cast<s32>(i)].time, row.expected[i].time) << row.from;
            EXPECT_EQ(channel->m_keys[static_cast<s32>(i)].value, row.expected[i].value) << row.from;
        }
    }
}

TEST(SceneAnimationChannelTest, StatesBlendingAndSizes)
{
    auto linear = makeChannel<AnimationChannel_float_Linear_float>(AnimTool::linearFloatRecord({{0, 0}, {10, 10}}));
    auto flag = makeChannel<AnimationChannel_float_List_bool>(AnimTool::listBoolRecord({{0, false}, {5, true}}));
    // All three axes get the same curve, rising from 0 to 10 over the times 0 to 10, so each
    // coordinate equals the time.
    std::vector<AnimTool::BezierSegment> axes(3, AnimTool::BezierSegment{{0, 10, 0, 0}, {0, 10, 0, 0}});
    auto point = makeChannel<AnimationChannel_float_Bezier_Point3_float>(AnimTool::bezierPointRecord(axes));

    // Sizes of every kind: state, cursor.
    struct SizeRow {
        // The row holds its own reference. It keeps the channel alive after the temporary pointer
        // from makeChannel is gone, which works because the count lives in the object.
        SharedPointer<AnimationChannel> channel;
        s32 state, cache;
    };
    AnimTool::NoiseParameters noise;
    const SizeRow sizes[] = {
        {linear.get(), 4, 0},
        {makeChannel<AnimationChannel_float_Bezier_float>(AnimTool::bezierFloatRecord(bezierTent())).get(), 4, 4},
        {makeChannel<AnimationChannel_float_MaxTcb_float>(AnimTool::tcbFloatRecord({tcbKey(0, 0)})).get(), 0, 0},
        {makeChannel<AnimationChannel_float_Constant_float>(AnimTool::constantFloatRecord(1)).get(), 4, 0},
        {makeChannel<AnimationChannel_float_List_float>(AnimTool::listFloatRecord({{0, 1}})).get(), 4, 0},
        {makeChannel<AnimationChannel_float_MaxNoise_float>(AnimTool::noiseFloatRecord(noise)).get(), 4, 0},
        {makeChannel<AnimationChannel_float_Linear_Point3_float>(AnimTool::linearPointRecord({{0, 1, 2, 3}})).get(),
         0, 0},
        {point.get(), 12, 0},
        {makeChannel<AnimationChannel_float_MaxTcb_Point3_float>(AnimTool::tcbPointRecord({{0, 1, 2, 3, {}}}))
             .get(),
         0, 0},
        {flag.get(), 4, 0},
    };
    for (const SizeRow &row : sizes) {
        EXPECT_EQ(row.channel->stateSize(), row.state) << row.channel->getTypeInfo().getName();
        EXPECT_EQ(row.channel->cacheSize(), row.cache) << row.channel->getTypeInfo().getName();
    }

    // States: float and point blend linearly, bool takes b.
    u8 a[20], b[20], out[20];
    Pointer pa(a), pb(b);
    linear->getState(2, pa);
    flag->getState(2, pa);
    point->getState(2, pa);
    linear->getState(8, pb);
    flag->getState(8, pb);
    point->getState(8, pb);
    EXPECT_EQ(pa.get(), a + 20);
    Pointer po(out);
    ConstPointer ca(a), cb(b);
    linear->interpolateState(po, 0.25f, ca, cb);
    flag->interpolateState(po, 0.25f, ca, cb);
    point->interpolateState(po, 0.25f, ca, cb);
    EXPECT_EQ(po.get(), out + 20);
    EXPECT_EQ(ca.get(), a + 20);
    RecordingTarget target;
    Pointer apply(out);
    linear->applyState(apply, target, 0);
    flag->applyState(apply, target, 16);
    point->applyState(apply, target, 5);
    // The float states are 2 and 8, so a quarter of the way gives 2 + 0.25 * 6 = 3.5, and the
    // point's coordinates give the same. The flag is false in a and true in b, and even at 0.25
    // the result is true.
    EXPECT_FLOAT_EQ(target.floats[0], 3.5f);
    EXPECT_TRUE(target.bools[16]);
    EXPECT_NEAR(target.points[5].y, 3.5f, 1e-4f);
    Pointer state(a);
    EXPECT_FLOAT_EQ(linear->valueState(state), 2.0f);

    // Blending: a float entry per parameter (bools add 1 or 0), float3 for points.
    Fp::AnimationBlender blender;
    const s32 x = linear->regTo(blender, target, 0);
    const s32 v = flag->regTo(blender, target, 16);
    // Registering the same parameter again returns the existing entry, which is how several
    // channels add up on one target.
    EXPECT_EQ(linear->regTo(blender, target, 0), x);
    const s32 p = point->regTo(blender, target, 5);
    // None of these three channels has a cursor, since their cacheSize is 0. One pointer can
    // therefore serve all the calls.
    s32 cursor = 0;
    Pointer c(&cursor);
    linear->setToAndBlend(4, blender, x, 0.5f, c);
    linear->forwardToAndBlend(8, blender, x, 0.25f, c);
    flag->setToAndBlend(6, blender, v, 2.0f, c);
    flag->setToAndBlend(1, blender, v, 1.0f, c);
    point->setToAndBlend(5, blender, p, 2.0f, c);
    // Entries keep the weighted sum and the total weight apart: 4 * 0.5 + 8 * 0.25 = 4 with weight
    // 0.75. The false flag adds 0 to its sum but 1 to its weight.
    EXPECT_FLOAT_EQ(blender.m_floats[x].sum, 4.0f);
    EXPECT_FLOAT_EQ(blender.m_floats[x].weight, 0.75f);
    EXPECT_FLOAT_EQ(blender.m_floats[v].sum, 2.0f);
    EXPECT_FLOAT_EQ(blender.m_floats[v].weight, 3.0f);
    EXPECT_NEAR(blender.m_float3s[p].sum[2], 10.0f, 1e-3f);
    EXPECT_EQ(blender.m_float3s[p].weight, 2.0f);

    // Rotations add q and -q alike.
    const s32 r = blender.add_tqs(target, 1);
    const Quaternion_float q(0, 0, 0.6f, 0.8f);
    blender.blend_q(r, 1.0f, q);
    blender.blend_tq(r, 1.0f, Point3_float(1, 2, 3), Quaternion_float(0, 0, -0.6f, -0.8f));
    blender.blend_tqs(r, 2.0f, Point3_float(1, 1, 1), q, Point3_float(2, 2, 2));
    // The second rotation is -q and is turned round before it is added; otherwise it would cancel
    // the first. With weights 1, 1 and 2 the sum is 4 * 0.8 = 3.2. Translation and scale have
    // weights of their own because blend_q supplies neither and blend_tq no scale.
    EXPECT_FLOAT_EQ(blender.m_transforms[r].rotation.w, 3.2f);
    EXPECT_FLOAT_EQ(blender.m_transforms[r].rotationWeight, 4.0f);
    EXPECT_FLOAT_EQ(blender.m_transforms[r].translation[2], 5.0f);
    EXPECT_FLOAT_EQ(blender.m_transforms[r].translationWeight, 3.0f);
    EXPECT_FLOAT_EQ(blender.m_transforms[r].scale[0], 4.0f);
    EXPECT_FLOAT_EQ(blender.m_transforms[r].scaleWeight, 2.0f);
}

TEST(SceneAnimationChannelTest, ClonesAndValueEditsAreUnshared)
{
    auto linear = makeChannel<AnimationChannel_float_Linear_float>(AnimTool::linearFloatRecord({{0, 1}, {1, 3}}));
    // clone returns the base type. The cast is valid because a clone keeps the kind of its source.
    SharedPointer<AnimationChannel_float_Linear_float> copy(
        static_cast<AnimationChannel_float_Linear_float *>(linear->clone()));
    // The order of the edits matters: (1 + 10) * 2 = 22, whereas multiplying first would give 12.
    // The original still reads 3, so the copy has keys of its own.
    copy->addToValues(10);
    copy->multiplyValues(2);
    EXPECT_EQ(linear->value(1), 3.0f);
    EXPECT_EQ(copy->value(0), 22.0f);
    EXPECT_EQ(copy->value(1), 26.0f);

    auto list = makeChannel<AnimationChannel_float_List_float>(AnimTool::listFloatRecord({{0, 1}}));
    list->addToValues(-1);
    EXPECT_EQ(list->value(5), 0.0f);
    auto tcb = makeChannel<AnimationChannel_float_MaxTcb_float>(AnimTool::tcbFloatRecord({tcbKey(0, 2)}));
    tcb->multiplyValues(3);
    EXPECT_EQ(tcb->value(0), 6.0f);
    // The clone is taken after the edit and has to carry the changed value 6, not the 2 from the
    // record.
    SharedPointer<AnimationChannel> tcbCopy(tcb->clone());
    EXPECT_EQ(static_cast<AnimationChannel_float_MaxTcb_float &>(*tcbCopy).value(0), 6.0f);
}

TEST(SceneAnimationChannelDeathTest, UnsupportedOperationsStop)
{
    auto tcb = makeChannel<AnimationChannel_float_MaxTcb_float>(AnimTool::tcbFloatRecord({tcbKey(0, 2)}));
    auto linearPoint =
        makeChannel<AnimationChannel_float_Linear_Point3_float>(AnimTool::linearPointRecord({{0, 1, 2, 3}}));
    auto flag = makeChannel<AnimationChannel_float_List_bool>(AnimTool::listBoolRecord({{0, true}}));
    auto list = makeChannel<AnimationChannel_float_List_float>(AnimTool::listFloatRecord({{0, 1}}));
    AnimTool::NoiseParameters parameters;
    auto noise = makeChannel<AnimationChannel_float_MaxNoise_float>(AnimTool::noiseFloatRecord(parameters));
    RecordingTarget target;
    Fp::AnimationBlender blender;
    u8 buffer[16];
    Pointer p(buffer);
    // EXPECT_DEATH runs its statement in a child process, so a stop there leaves these channels
    // usable for the next line. The message names the kind and the operation, and changing that
    // wording breaks the match.
    EXPECT_DEATH(tcb->getState(0, p), "MaxTcb_float: an animation state is not supported");
    EXPECT_DEATH(tcb->regTo(blender, target, 0), "MaxTcb_float: blending is not supported");
    EXPECT_DEATH(noise->regTo(blender, target, 0), "MaxNoise_float: blending is not supported");
    // Support is decided per operation: a float list has a state of four bytes but no direct
    // valueState.
    EXPECT_DEATH(list->valueState(p), "List_float: valueState is not supported");
    EXPECT_DEATH(linearPoint->getState(0, p), "Linear_Point3_float: an animation state is not supported");
    EXPECT_DEATH(linearPoint->clone(), "Linear_Point3_float: clone is not supported");
    EXPECT_DEATH(linearPoint->regTo(blender, target, 0), "blending is not supported");
    EXPECT_DEATH(flag->clone(), "List_bool: clone is not supported");
}

TEST(SceneAnimationChannelDeathTest, RecordsAreChecked)
{
    EXPECT_DEATH(makeChannel<AnimationChannel_float_Linear_float>(AnimTool::linearFloatRecord({})),
                 "animation file: a keyed channel without keys");
    EXPECT_DEATH(makeChannel<AnimationChannel_float_Bezier_float>(AnimTool::bezierFloatRecord({})),
                 "a keyed channel without keys");
    std::vector<u8> tooMany = AnimTool::listBoolRecord({{0, true}, {1, false}});
    tooMany[0] = 3; // three keys of five bytes in ten bytes
    EXPECT_DEATH(makeChannel<AnimationChannel_float_List_bool>(tooMany), "key count 3 does not fit in the 10 bytes left");
    std::vector<u8> huge = AnimTool::linearFloatRecord({{0, 1}});
    // The count is little-endian, so 0x40 in its top byte makes 0x40000001, or 1073741825.
    // Multiplied by eight bytes per key in 32 bits, the size would wrap to 8 and seem to fit, so
    // the check must not wrap.
    huge[3] = 0x40;
    EXPECT_DEATH(makeChannel<AnimationChannel_float_Linear_float>(huge), "key count 1073741825 does not fit");
    // The noise record's words may be short; its flag may not.
    std::vector<u8> noise = AnimTool::noiseFloatRecord(AnimTool::NoiseParameters());
    noise.pop_back();
    EXPECT_DEATH(makeChannel<AnimationChannel_float_MaxNoise_float>(noise), "fatal stop");
}

} // namespace
