// Rotation and transform-track channels: the packed key stream (codes,
// timing, repeats, calcOther), what each kind writes, interpolation, states,
// cursors, blending, our encoder, and a packed track driving a model node.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animationtestkinds.h"
#include "base/memoryinputstream.h"
#include "scene/animation.h"
#include "scene/animationtracks.h"
#include "scene/model.h"

namespace {

using namespace Qv;
using scenetest::makeChannel;
using scenetest::RecordingTarget;

using Slerp = AnimationChannel_float_Slerp_Quaternion_float;
using Lerp = AnimationChannel_float_Lerp_Quaternion_float;
using PackedRotation = AnimationChannel_float_Lerp_Quaternion_float_A;
using TQ = AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float;
using TQS = AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float;
using PackedTQ = AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A;
using PackedTQS = AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A;
using Constant = AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float;

// Sine and cosine of 45 degrees. The quaternion (0, 0, halfRoot2, halfRoot2) is therefore a turn
// of 90 degrees about z.
constexpr float halfRoot2 = 0.7071068f;

// Hand-made records: the writer's little-endian values and u16s.
struct Bytes : AnimTool::ByteWriter
{
    // Hides the base function of the same name so that a chain such as u8_(0x03).u16_(0) goes on
    // with a Bytes, where u16_ exists.
    Bytes &u8_(u8 v)
    {
        // The qualified name is needed: a plain u8_(v) would call this function again without end.
        AnimTool::ByteWriter::u8_(v);
        return *this;
    }
    Bytes &u16_(u16 v)
    {
        // The low byte goes first: 20000 is 0x4E20 and is written as 0x20, 0x4E.
        u8_(static_cast<u8>(v));
        u8_(static_cast<u8>(v >> 8));
        return *this;
    }
    Bytes &f32s(std::initializer_list<float> values)
    {
        for (float v : values)
            f32_(v);
        return *this;
    }
};

// Compares the components one by one, so q and -q count as different although they are the same
// rotation. A channel that returns the right turn with the wrong sign fails here.
void expectQuaternion(const Quaternion_float &q, float x, float y, float z, float w, const std::string &what,
                      float tolerance = 1e-6f)
{
    EXPECT_NEAR(q.x, x, tolerance) << what;
    EXPECT_NEAR(q.y, y, tolerance) << what;
    EXPECT_NEAR(q.z, z, tolerance) << what;
    EXPECT_NEAR(q.w, w, tolerance) << what;
}

TEST(SceneAnimationTrackTest, KindsAreRegisteredBelowTheirFamilies)
{
    struct Row {
        u32 id;
        const char *name;
        u32 parent;
    };
    const Row rows[] = {
        {12417, "AnimationChannel_float_Slerp_Quaternion_float", 12416},
        {12418, "AnimationChannel_float_Lerp_Quaternion_float", 12416},
        {12419, "AnimationChannel_float_Lerp_Quaternion_float_A", 12416},
        {12835, "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float", 12289},
        {12836, "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float", 12289},
        {12837, "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A", 12289},
        {12838, "AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A", 12289},
        {12839, "AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float", 12289},
    };
    for (const Row &row : rows) {
        const TypeInfo *info = AnimationChannel::m_stypeInfo.find(row.id);
        // An ASSERT, because the lines after it dereference info. The rotation kinds have to sit
        // below 12416 and the transform tracks below 12289.
        ASSERT_NE(info, nullptr) << row.name;
        EXPECT_STREQ(info->getName(), row.name);
        EXPECT_EQ(info->getParent()->getId(), row.parent) << row.name;
    }
}

// calcOther finds the fourth component from the other three: the root of 32767 * 32767 minus their
// squares, rounded to nearest. For (0, -23170, 0) the root is about 23169.54 and gives 23170,
// where cutting off would give 23169. For three times 20000 the squares exceed the total, and the
// result is 0, not the root of a negative number.
TEST(SceneAnimationTrackTest, CalcOtherRoundsTheExactRoot)
{
    struct Row {
        s32 a, b, c, other;
    };
    const Row rows[] = {
        {32767, 0, 0, 0},           {20000, 20000, 20000, 0}, {0, 0, 0, 32767}, {-32767, 0, 0, 0},
        {16384, 16384, 16384, 16382}, // root 16381.9999...
        {20000, 0, 0, 25955},       {0, -23170, 0, 23170},    {1, 1, 1, 32767},  {32766, 0, 0, 256},
    };
    for (const Row &row : rows)
        EXPECT_EQ(calcOther(row.a, row.b, row.c), row.other) << row.a << " " << row.b << " " << row.c;
    // Every value agrees with the correctly rounded root.
    for (s32 a = 0; a <= 32767; a += 97) {
        // 1073676289 is 32767 squared. With b and c at 0 the difference never goes below zero for
        // the values of a in this loop.
        const double exact = std::sqrt(1073676289.0 - double(a) * a);
        EXPECT_EQ(calcOther(a, 0, 0), static_cast<s32>(std::lround(exact))) << a;
    }
}

// The low two bits of a code name the component that is left out, and bit 2 makes it negative.
// Bits 3 to 5 belong to the three stored components in order: a set bit means a signed byte added
// to the previous key's value, a clear bit a whole i16. The left-out component is worked out by
// calcOther.
TEST(SceneAnimationTrackTest, PackedRotationCodes)
{
    Bytes b;
    b.f32_(1.0f);
    b.u32_(4);
    // Both default steps are 0, and a default step moves the time by one more than its value, so
    // the four keys fall on times 0, 1, 2 and 3.
    b.u16_(0).u16_(0);
    // r = 3: w left out, x, y, z replaced by i16 0: w = 32767.
    b.u8_(0x03);
    b.u16_(0).u16_(0).u16_(0);
    // r = 7 with byte deltas 0 for x, y, z: w = -32767.
    b.u8_(0x3F);
    b.u8_(0).u8_(0).u8_(0);
    // r = 1: y left out; x, z, w follow as i16.
    b.u8_(0x01);
    b.u16_(20000).u16_(0).u16_(0);
    // r = 1 with bit 3: x gets a byte delta of -1, z and w stay i16.
    b.u8_(0x09);
    // 0xFF is the delta -1, so x goes from 20000 to 19999. The left-out y is worked out anew from
    // that and rises from 25955 to 25956.
    b.u8_(0xFF).u16_(0).u16_(0);
    auto channel = makeChannel<PackedRotation>(b.get());
    ASSERT_EQ(channel->m_keys.getCount(), 4);
    struct Row {
        s32 time;
        s16 x, y, z, w;
    };
    const Row rows[] = {{0, 0, 0, 0, 32767}, {1, 0, 0, 0, -32767}, {2, 20000, 25955, 0, 0}, {3, 19999, 25956, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        const AnimationPackedRotationKey &k = channel->m_keys[i];
        EXPECT_EQ(k.time, rows[i].time) << i;
        EXPECT_EQ(k.rotation[0], rows[i].x) << i;
        EXPECT_EQ(k.rotation[1], rows[i].y) << i;
        EXPECT_EQ(k.rotation[2], rows[i].z) << i;
        EXPECT_EQ(k.rotation[3], rows[i].w) << i;
    }
    // Before the first key its stored value comes back merely multiplied by the unit, so the
    // comparison is exact. The values at times 0 and 1 are given a tolerance.
    EXPECT_EQ(channel->value(-1).w, 32767 * kPackedRotationUnit);
    EXPECT_NEAR(channel->value(0).w, 1.0f, 1e-6f);
    EXPECT_NEAR(channel->value(1).w, -1.0f, 1e-6f);
    // At exactly the last key: the stored value, dequantised, not normalised.
    EXPECT_EQ(channel->value(3).x, 19999 * kPackedRotationUnit);
    EXPECT_EQ(channel->value(3).y, 25956 * kPackedRotationUnit);
}

// A packed T+Q record: time scale 1, offset (10, 20, 30), step (0.5, 2, 1),
// no flags, the given key count, default steps and key bytes.
std::vector<u8> packedTQ(u32 count, u16 d0, u16 d1, const std::vector<u8> &keys)
{
    Bytes b;
    // Seven floats lead the record in this order: time scale, three offsets, three steps. A stored
    // translation value v then means offset + step * v.
    b.f32s({1.0f, 10, 20, 30, 0.5f, 2, 1});
    b.u32_(count);
    b.u16_(d0).u16_(d1);
    b.bytes(keys);
    return b.get();
}

// The time starts at -(d0 + 1). A default step adds its value plus one, while a step coded in the
// key adds exactly its value. With d0 = 4 the start is -5: the default gives -5 + 5 = 0, the
// second default 9 gives -5 + 10 = 5, and the coded byte 7 gives -5 + 7 = 2. The top two bits of
// the header choose among the four forms.
TEST(SceneAnimationTrackTest, PackedKeyTiming)
{
    struct Row {
        const char *what;
        u16 d0, d1;
        std::vector<u8> key;
        s32 time;
    };
    // Headers with bit 5 set repeat the rotation, so only the time is coded.
    const Row rows[] = {
        {"default step", 4, 9, {0x20}, 0},
        {"second default step", 4, 9, {0xA0}, 5},
        {"second default step shorter", 9, 4, {0xA0}, -5},
        {"byte step", 4, 9, {0x60, 7}, 2},
        {"u16 step", 4, 9, {0xE0, 0x00, 0x01}, 251},
    };
    for (const Row &row : rows) {
        auto channel = makeChannel<PackedTQ>(packedTQ(1, row.d0, row.d1, row.key));
        EXPECT_EQ(channel->m_keys[0].time, row.time) << row.what;
    }
    // Times add up past 65535 without wrapping.
    auto late = makeChannel<PackedTQ>(packedTQ(3, 0, 0, {0xE0, 0xFF, 0xFF, 0xE0, 0xFF, 0xFF, 0x20}));
    // The start is -1, so the times are -1 + 65535 = 65534, then 65534 + 65535 = 131069, then one
    // more for the default step of 0.
    EXPECT_EQ(late->m_keys[0].time, 65534);
    EXPECT_EQ(late->m_keys[1].time, 131069);
    EXPECT_EQ(late->m_keys[2].time, 131070);
}

// The low five bits of a key header hold three base-3 digits, for x in ones, y in threes and z in
// nines. Digit 0 keeps the previous value, 1 adds a signed byte and 2 reads a whole 16-bit value.
// A coded time step comes first, then the translation, then the rotation code.
TEST(SceneAnimationTrackTest, PackedTranslationDigitsAndRepeats)
{
    Bytes keys;
    // x: digit 2 (i16 1000), y: digit 1 (+5), z: 0; then rotation code 3.
    keys.u8_(2 + 1 * 3);
    keys.u16_(1000).u8_(5);
    keys.u8_(0x03).u16_(0).u16_(0).u16_(0);
    // Bit 5 and digits 0: the same key one step later.
    keys.u8_(0x20);
    // A byte step of 10; z: digit 1 (-1 wraps to 65535); the rotation: x left
    // out, y and z byte deltas of 0, w an i16 0: x = 32767.
    keys.u8_(1 * 9 + 0x40).u8_(10);
    // Translation values are unsigned 16-bit numbers, so 0 - 1 becomes 65535 and lands at the far
    // end of the range, not just below the offset.
    keys.u8_(0xFF);
    keys.u8_(0x18).u8_(0).u8_(0).u16_(0);
    // Both default steps are 1, so the time starts at -2. The first two keys add 2 each and come
    // to 0 and 2; the coded 10 then gives 12.
    auto channel = makeChannel<PackedTQ>(packedTQ(3, 1, 1, keys.get()));
    ASSERT_EQ(channel->m_keys.getCount(), 3);
    const AnimationPackedTQKey &k0 = channel->m_keys[0];
    const AnimationPackedTQKey &k1 = channel->m_keys[1];
    const AnimationPackedTQKey &k2 = channel->m_keys[2];
    EXPECT_EQ(k0.time, 0);
    EXPECT_EQ(k1.time, 2);
    EXPECT_EQ(k2.time, 12);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(k1.translation[c], k0.translation[c]) << c;
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(k1.rotation[c], k0.rotation[c]) << c;
    EXPECT_EQ(k0.translation[0], 1000);
    EXPECT_EQ(k0.translation[1], 5);
    EXPECT_EQ(k2.translation[2], 65535);
    EXPECT_EQ(k2.rotation[0], 32767);
    EXPECT_EQ(k2.rotation[3], 0);
    RecordingTarget target;
    // Time 1 lies half way between the first two keys. They are equal, so interpolation has to
    // give back their shared value, which allows exact comparisons for the translation.
    channel->apply(1, target, 0);
    const Matrix_float &m = target.matrices[0];
    EXPECT_EQ(m.m[12], 10.0f + 0.5f * 1000);
    EXPECT_EQ(m.m[13], 20.0f + 2.0f * 5);
    EXPECT_EQ(m.m[14], 30.0f);
    EXPECT_NEAR(m.m[0], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[5], 1.0f, 1e-6f);
    // Half a turn about x; z taken as unsigned.
    channel->apply(12, target, 0);
    EXPECT_EQ(target.matrices[0].m[14], 30.0f + 65535.0f);
    // A half turn about x turns the y and z axes round, hence -1 in both of these diagonal places.
    EXPECT_NEAR(target.matrices[0].m[5], -1.0f, 1e-6f);
    EXPECT_NEAR(target.matrices[0].m[10], -1.0f, 1e-6f);
}

// A packed rotation record with one key, w alone, and a flags word.
std::vector<u8> packedRotationWithFlags(u32 flags, std::initializer_list<float> constants)
{
    Bytes b;
    b.f32_(1.0f);
    // Bit 31 of the count announces a flags word behind it, and the lower bits hold the number of
    // keys, here 1.
    b.u32_(0x80000001u);
    // Bit 0 of the flags says that three offset floats follow and bit 1 that three scale floats
    // follow. With both set the offset comes first.
    b.u32_(flags);
    b.f32s(constants);
    b.u16_(0).u16_(0);
    // The only key is the identity rotation, so the diagonal of the resulting matrix shows the
    // scale alone.
    b.u8_(0x03).u16_(0).u16_(0).u16_(0);
    return b.get();
}

TEST(SceneAnimationTrackTest, PackedRotationFlagsWriteAMatrix)
{
    struct Row {
        u32 flags;
        // The arrays behind these lists live as long as rows, because rows is initialised directly
        // from the braces. A Row copied to outlive rows would be left with dangling lists.
        std::initializer_list<float> constants;
        float translation[3];
        float diagonal[3];
    };
    const Row rows[] = {
        {1, {1, 2, 3}, {1, 2, 3}, {1, 1, 1}},
        {2, {2, 3, 4}, {0, 0, 0}, {2, 3, 4}},
        {3, {1, 2, 3, 2, 3, 4}, {1, 2, 3}, {2, 3, 4}},
    };
    for (const Row &row : rows) {
        auto channel = makeChannel<PackedRotation>(packedRotationWithFlags(row.flags, row.constants));
        EXPECT_EQ(channel->m_flags, row.flags);
        RecordingTarget target;
        // The 5 points past the single key. A seek must not rely on the old cursor and has to
        // leave the index of the key it found, 0.
        s32 cursor = 5;
        Pointer p(&cursor);
        channel->setToAndApply(0, target, 0, p);
        EXPECT_EQ(cursor, 0);
        ASSERT_EQ(target.writes, std::vector<std::string>{"matrix"}) << row.flags;
        const Matrix_float &m = target.matrices[0];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m.m[12 + i], row.translation[i]) << row.flags;
            EXPECT_NEAR(m.m[5 * i], row.diagonal[i], 1e-5f) << row.flags;
            // The last element of each of the first three rows has to be zero and the corner one,
            // so scale and offset have not leaked into that column.
            EXPECT_EQ(m.m[4 * i + 3], 0.0f);
        }
        EXPECT_EQ(m.m[15], 1.0f);
        // apply writes the quaternion whatever the flags.
        target.writes.clear();
        channel->apply(0, target, 0);
        EXPECT_EQ(target.writes, std::vector<std::string>{"quaternion"});
    }
}

// Bit 0 stands for the translation, bit 1 for the rotation and bit 2 for the scale. Without a
// rotation nothing is written. Rotation and translation together make a matrix, while rotation
// with scale but no translation writes the quaternion alone, as the row for 6 shows.
TEST(SceneAnimationTrackTest, ConstantTransformWritesWhatItHas)
{
    AnimTool::TransformKey value;
    value.translation[0] = 5;
    value.rotation[2] = halfRoot2;
    value.rotation[3] = halfRoot2;
    value.scale[1] = 2;
    struct Row {
        u32 flags;
        std::vector<std::string> writes;
    };
    const Row rows[] = {{0, {}}, {1, {}}, {2, {"quaternion"}}, {3, {"matrix"}}, {6, {"quaternion"}}, {7, {"matrix"}}};
    for (const Row &row : rows) {
        auto channel = makeChannel<Constant>(AnimTool::constantTransformRecord(row.flags, value));
        RecordingTarget target;
        // These bytes only give the pointer somewhere to stand. The kind keeps no cursor, so the
        // pointer must come back unmoved.
        u8 cursor[4] = {};
        Pointer p(cursor);
        channel->forwardToAndApply(3, target, 0, p);
        EXPECT_EQ(p.get(), cursor); // no cursor
        EXPECT_EQ(target.writes, row.writes) << row.flags;
    }

    RecordingTarget target;
    auto full = makeChannel<Constant>(AnimTool::constantTransformRecord(7, value));
    full->apply(0, target, 1);
    // Each row of the matrix holds the image of one axis. The 90 degree turn about z sends x to
    // (0, 1, 0) and y to (-1, 0, 0), and the y scale of 2 lengthens the second row.
    const Matrix_float &m = target.matrices[1];
    EXPECT_NEAR(m.m[1], 1.0f, 1e-6f);  // x axis to y
    EXPECT_NEAR(m.m[4], -2.0f, 1e-6f); // y axis to -x, scaled by 2
    EXPECT_EQ(m.m[12], 5.0f);

    // Absent parts are neutral: a state of translation only applies as a
    // matrix with that translation, no rotation and unit scale.
    auto translationOnly = makeChannel<Constant>(AnimTool::constantTransformRecord(1, value));
    // Three floats of translation, four of rotation and three of scale make 10 * 4 = 40 bytes,
    // whether or not the record has all the parts.
    EXPECT_EQ(translationOnly->stateSize(), 40);
    u8 state[40];
    Pointer in(state);
    translationOnly->getState(0, in);
    // Reading starts from a fresh pointer at the front of the buffer. applyState moves the pointer
    // it is given past the whole state, which the next check relies on.
    Pointer out(state);
    translationOnly->applyState(out, target, 2);
    EXPECT_EQ(out.get(), state + 40);
    Matrix_float expected = Matrix_float::identity;
    expected.m[12] = 5;
    EXPECT_EQ(target.matrices[2], expected);
}

TEST(SceneAnimationTrackTest, RotationsHalfWay)
{
    // From no turn to a half turn about z, so half way is a quarter turn. Lerp gets (0, 0, 0.5,
    // 0.5) on the chord and normalises it to the same result as the arc.
    const std::vector<AnimTool::RotationKey> keys = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 0}};
    auto slerp = makeChannel<Slerp>(AnimTool::slerpRotationRecord(keys));
    auto lerp = makeChannel<Lerp>(AnimTool::lerpRotationRecord(keys));
    auto packed = makeChannel<PackedRotation>(AnimTool::packedRotationRecord(keys));
    expectQuaternion(slerp->value(0.5f), 0, 0, halfRoot2, halfRoot2, "slerp");
    expectQuaternion(lerp->value(0.5f), 0, 0, halfRoot2, halfRoot2, "lerp");
    // The packed keys are rounded to steps of 1 / 32767, about 0.00003, which the default
    // tolerance of one millionth would not allow.
    expectQuaternion(packed->value(0.5f), 0, 0, halfRoot2, halfRoot2, "packed", 1e-4f);
    // A quarter of the way the two differ: the arc against the chord.
    expectQuaternion(slerp->value(0.25f), 0, 0, std::sin(0.25f * 1.5707964f), std::cos(0.25f * 1.5707964f), "slerp");
    // On the chord the point is (0, 0, 0.25, 0.75), whose squared length is 0.0625 + 0.5625 =
    // 0.625. Normalised, z is about 0.316, against about 0.383 on the arc.
    expectQuaternion(lerp->value(0.25f), 0, 0, 0.25f / std::sqrt(0.625f), 0.75f / std::sqrt(0.625f), "lerp");

    // T+Q writes the same rotation in its matrix, with the translation.
    std::vector<AnimTool::TransformKey> tq(2);
    tq[1].time = 2;
    tq[1].translation[0] = 4;
    tq[1].rotation[2] = 1;
    tq[1].rotation[3] = 0;
    RecordingTarget target;
    // Time 1 is the middle of the keys at 0 and 2: the translation in x is half of 4, and the
    // rotation is the quarter turn from above.
    makeChannel<TQ>(AnimTool::tqRecord(tq))->apply(1, target, 0);
    const Matrix_float &m = target.matrices[0];
    EXPECT_NEAR(m.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[4], -1.0f, 1e-6f);
    EXPECT_EQ(m.m[12], 2.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(SceneAnimationTrackTest, LastKeysAreReturnedUnchanged)
{
    // Last keys that are not unit quaternions stay as they are.
    const std::vector<AnimTool::RotationKey> keys = {{0, 0, 0, 0, 1}, {2, 0, 0, 0, 2}};
    EXPECT_EQ(makeChannel<Slerp>(AnimTool::slerpRotationRecord(keys))->value(2).w, 2.0f);
    EXPECT_EQ(makeChannel<Lerp>(AnimTool::lerpRotationRecord(keys))->value(2).w, 2.0f);
    EXPECT_EQ(makeChannel<Lerp>(AnimTool::lerpRotationRecord(keys))->value(-1).w, 1.0f);

    std::vector<AnimTool::TransformKey> tqs(2);
    tqs[1].time = 3;
    tqs[1].translation[1] = 7;
    tqs[1].scale[2] = 0.5f;
    tqs[1].rotation[3] = 3;
    RecordingTarget target;
    auto track = makeChannel<TQS>(AnimTool::tqsRecord(tqs));
    u8 state[40];
    Pointer p(state);
    track->getState(3, p);
    ConstPointer read(state);
    // The state is translation, rotation, scale. Skipping 4 bytes reaches the y translation at 4;
    // after that read, 16 more reach w at 24, and 8 after the next read reach the z scale at 36.
    read.advance(4);
    EXPECT_EQ(read.read<float>(), 7.0f);
    read.advance(16);
    EXPECT_EQ(read.read<float>(), 3.0f); // w, not normalised
    read.advance(8);
    EXPECT_EQ(read.read<float>(), 0.5f);
}

TEST(SceneAnimationTrackTest, StatesBlendQAndMinusQAlike)
{
    // The squares of the first three components add up to 0.14, so this w makes q a unit
    // quaternion.
    const Quaternion_float q(0.1f, 0.2f, 0.3f, std::sqrt(1.0f - 0.14f));
    const std::vector<AnimTool::RotationKey> keys = {{0, q.x, q.y, q.z, q.w}, {1, -q.x, -q.y, -q.z, -q.w}};
    SharedPointer<AnimationChannel> kinds[] = {makeChannel<Slerp>(AnimTool::slerpRotationRecord(keys)).get(),
                                               makeChannel<Lerp>(AnimTool::lerpRotationRecord(keys)).get()};
    for (const auto &channel : kinds) {
        // Weight 0.5 is the hard case: a plain mean of q and -q would be zero and could not be
        // normalised. One of the two has to change sign first, and at weight 1 the result still
        // has the sign of the first state.
        for (float w : {0.0f, 0.3f, 0.5f, 1.0f}) {
            Quaternion_float a, b, out;
            // getState and interpolateState move the pointers they are given, so writing and
            // reading each use pointers of their own on the same storage.
            Pointer pa(&a), pb(&b);
            channel->getState(0, pa);
            channel->getState(1, pb);
            Pointer po(&out);
            ConstPointer ca(&a), cb(&b);
            channel->interpolateState(po, w, ca, cb);
            expectQuaternion(out, q.x, q.y, q.z, q.w, channel->getTypeInfo().getName(), 1e-6f);
        }
    }

    // Translations blend linearly beside the rotation.
    std::vector<AnimTool::TransformKey> tq(2);
    tq[1].time = 1;
    tq[1].translation[0] = 10;
    tq[1].rotation[3] = -1;
    auto track = makeChannel<TQ>(AnimTool::tqRecord(tq));
    // Three floats of translation and four of rotation take 28 bytes, and this kind stores no
    // scale.
    u8 a[28], b[28], out[28];
    Pointer pa(a), pb(b);
    track->getState(0, pa);
    track->getState(1, pb);
    Pointer po(out);
    ConstPointer ca(a), cb(b);
    track->interpolateState(po, 0.25f, ca, cb);
    EXPECT_EQ(po.get(), out + 28);
    ConstPointer r(out);
    EXPECT_EQ(r.read<float>(), 2.5f);
    // The x translation has been read, so y and z are skipped to reach the rotation at byte 12.
    r.advance(8);
    expectQuaternion(r.read<Quaternion_float>(), 0, 0, 0, 1, "T+Q");
}

// A cursor is the index of the key at or before the current time: -1 before the first key, and the
// last index at or after the last key. A seek ignores the old cursor, while a forward step starts
// from it and falls back to a full search when it is out of range.
TEST(SceneAnimationTrackTest, CursorsFollowTheKeys)
{
    std::vector<AnimTool::TransformKey> keys(4);
    for (int i = 0; i < 4; ++i) {
        keys[static_cast<size_t>(i)].time = float(i);
        keys[static_cast<size_t>(i)].translation[0] = float(10 * i);
    }
    auto track = makeChannel<TQ>(AnimTool::tqRecord(keys));
    // A track of just two keys has a single interval, so cursor 0 is the only answer inside it.
    auto two = makeChannel<TQ>(AnimTool::tqRecord({keys[0], keys[1]}));
    EXPECT_EQ(track->cacheSize(), 4);
    struct Row {
        const char *what;
        AnimationChannel_float *channel;
        float t;
        s32 start;
        bool forward;
        s32 cursor;
        float x;
    };
    const Row rows[] = {
        {"sought before", track.get(), -1, 9, false, -1, 0},
        {"sought inside", track.get(), 1.5f, 9, false, 1, 15},
        {"sought at the last", track.get(), 3, 0, false, 3, 30},
        {"two keys inside", two.get(), 0.5f, 9, false, 0, 5},
        {"two keys before", two.get(), -0.5f, 9, false, -1, 0},
        {"forward across", track.get(), 2.5f, 0, true, 2, 25},
        {"forward from before", track.get(), 0.5f, -1, true, 0, 5},
        {"forward stays before", track.get(), -0.5f, -1, true, -1, 0},
        {"forward past the end", track.get(), 9, 1, true, 3, 30},
        {"a stale cursor starts over", track.get(), 1.5f, 99, true, 1, 15},
    };
    for (const Row &row : rows) {
        RecordingTarget target;
        s32 cursor = row.start;
        Pointer p(&cursor);
        if (row.forward)
            row.channel->forwardToAndApply(row.t, target, 0, p);
        else
            row.channel->setToAndApply(row.t, target, 0, p);
        // The pointer has to advance by cacheSize, because the cursors of several channels can lie
        // one after the other.
        EXPECT_EQ(p.get(), reinterpret_cast<u8 *>(&cursor) + 4) << row.what;
        EXPECT_EQ(cursor, row.cursor) << row.what;
        EXPECT_FLOAT_EQ(target.matrices[0].m[12], row.x) << row.what;
    }
    // The Slerp kind keeps no cursor.
    auto slerp = makeChannel<Slerp>(AnimTool::slerpRotationRecord({{0, 0, 0, 0, 1}}));
    EXPECT_EQ(slerp->cacheSize(), 0);
    RecordingTarget target;
    // With a cache size of 0 nothing may be read or written through the cursor, so a null pointer
    // has to do and must stay null.
    Pointer none(nullptr);
    slerp->forwardToAndApply(1, target, 0, none);
    EXPECT_EQ(none.get(), nullptr);
}

// Channels add weighted values to an entry of the blender, and the rotation goes in straight from
// the chord without normalising. regTo returns the index of that entry and has to be called before
// any blending.
TEST(SceneAnimationTrackTest, BlendingHandsOverUnnormalisedRotations)
{
    RecordingTarget target;
    Fp::AnimationBlender blender;
    const std::vector<AnimTool::RotationKey> keys = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 0}};
    std::vector<AnimTool::TransformKey> tq(2);
    tq[1].time = 1;
    tq[1].translation[1] = 4;
    tq[1].rotation[2] = 1;
    tq[1].rotation[3] = 0;
    s32 cursor = 0;
    s32 cursors[3] = {};

    auto plain = makeChannel<TQ>(AnimTool::tqRecord(tq));
    const s32 e = plain->regTo(blender, target, 0);
    Pointer c(&cursor);
    // Half way the rotation is (0, 0, 0.5, 0.5) and y is 2. With weight 2 these become (0, 0, 1,
    // 1) and 4. The kind has no scale, so the scale weight stays at 0.
    plain->setToAndBlend(0.5f, blender, e, 2.0f, c);
    const Fp::AnimationBlender::TransformEntry &entry = blender.m_transforms[e];
    expectQuaternion(entry.rotation, 0, 0, 1.0f, 1.0f, "T+Q");
    EXPECT_EQ(entry.translation[1], 4.0f);
    EXPECT_EQ(entry.translationWeight, 2.0f);
    EXPECT_EQ(entry.scaleWeight, 0.0f);
    EXPECT_EQ(cursor, 0);

    // The packed rotation blends the rotation alone without flags, with its
    // constant scale (and offset) with flags bit 1.
    auto packed = makeChannel<PackedRotation>(AnimTool::packedRotationRecord(keys));
    const s32 r = packed->regTo(blender, target, 1);
    Pointer c0(&cursors[0]);
    // A forward step starts from the stored cursor, which has to be a valid value beforehand. The
    // zeroed array supplies key 0.
    packed->forwardToAndBlend(0.5f, blender, r, 1.0f, c0);
    expectQuaternion(blender.m_transforms[r].rotation, 0, 0, 0.5f, 0.5f, "packed", 1e-4f);
    EXPECT_EQ(blender.m_transforms[r].translationWeight, 0.0f);
    AnimTool::PackedOptions options;
    options.scale = std::array<float, 3>{2, 2, 2};
    auto scaled = makeChannel<PackedRotation>(AnimTool::packedRotationRecord(keys, options));
    const s32 s = scaled->regTo(blender, target, 2);
    Pointer c1(&cursors[1]);
    scaled->setToAndBlend(0, blender, s, 1.0f, c1);
    EXPECT_EQ(blender.m_transforms[s].scale[0], 2.0f);
    // Only a scale was given, yet the translation gets weight too: with the flag set, the kind
    // blends a whole transform.
    EXPECT_EQ(blender.m_transforms[s].translationWeight, 1.0f);

    // The constant transform: nothing without a rotation.
    AnimTool::TransformKey value;
    auto translationOnly = makeChannel<Constant>(AnimTool::constantTransformRecord(1, value));
    const s32 t = translationOnly->regTo(blender, target, 3);
    Pointer c2(&cursors[2]);
    translationOnly->setToAndBlend(0, blender, t, 1.0f, c2);
    EXPECT_EQ(c2.get(), reinterpret_cast<u8 *>(&cursors[2])); // no cursor
    EXPECT_EQ(blender.m_transforms[t].rotationWeight, 0.0f);
}

TEST(SceneAnimationTrackTest, EncoderRoundTrips)
{
    std::vector<AnimTool::TransformKey> keys;
    for (int i = 0; i < 40; ++i) {
        AnimTool::TransformKey k;
        // Doubled by the time scale, the times are whole numbers that normally rise by 1. Between
        // keys 20 and 21 the step is 7, since 10 is followed by 13.5, so the encoder cannot use
        // one step throughout.
        k.time = float(i) * 0.5f + (i > 20 ? 3.0f : 0.0f);
        const float angle = 0.2f * float(i);
        // (0.6, 0.8, 0) has length 1, so each key is a unit quaternion. The angle runs up to 7.8,
        // more than a full circle, which takes the components through both signs and changes which
        // one is largest.
        k.rotation[0] = std::sin(angle) * 0.6f;
        k.rotation[1] = std::sin(angle) * 0.8f;
        k.rotation[2] = 0;
        k.rotation[3] = std::cos(angle);
        for (int c = 0; c < 3; ++c) {
            k.translation[c] = std::sin(float(i + c)) * 50.0f;
            k.scale[c] = 1.0f + 0.01f * float(i * (c + 1));
        }
        keys.push_back(k);
    }
    AnimTool::PackedOptions options;
    options.timeScale = 2.0f;
    EXPECT_EQ(AnimTool::packedKeysProblem({0, 1, 2}, 2.0f), "");
    auto tq = makeChannel<PackedTQ>(AnimTool::packedTQRecord(keys, options));
    auto tqs = makeChannel<PackedTQS>(AnimTool::packedTQSRecord(keys, options));
    std::vector<AnimTool::RotationKey> rotations;
    for (const AnimTool::TransformKey &k : keys)
        rotations.push_back({k.time, k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3]});
    auto rotation = makeChannel<PackedRotation>(AnimTool::packedRotationRecord(rotations, options));
    ASSERT_EQ(tq->m_keys.getCount(), 40);
    for (const AnimTool::TransformKey &k : keys) {
        const std::string what = "key at " + std::to_string(k.time);
        RecordingTarget target;
        tqs->apply(k.time, target, 0);
        const Matrix_float &m = target.matrices[0];
        for (int c = 0; c < 3; ++c) {
            // Sines times 50 span at most 100, and the encoder spreads that range over 16 bits, so
            // an error of one step is allowed.
            EXPECT_NEAR(m.m[12 + c], k.translation[c], 100.0f / 65535.0f) << what;
            // The scale lengthens each rotation row.
            const float length = std::sqrt(m.m[4 * c] * m.m[4 * c] + m.m[4 * c + 1] * m.m[4 * c + 1] +
                                           m.m[4 * c + 2] * m.m[4 * c + 2]);
            EXPECT_NEAR(length, k.scale[c], 1e-4f) << what;
        }
        // The comparison is by component, so the encoder has to keep the sign of each key and may
        // not store -q for q.
        expectQuaternion(tq->value(k.time), k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3], what, 1e-4f);
        expectQuaternion(rotation->value(k.time), k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3], what,
                         1e-4f);
    }
    // Keys that repeat their predecessor at the default step cost one byte in
    // the T+Q kind, two in the T+Q+S kind, four in the rotation kind.
    const std::vector<AnimTool::TransformKey> still(301);
    std::vector<AnimTool::TransformKey> timed = still;
    for (size_t i = 0; i < timed.size(); ++i)
        timed[i].time = float(i);
    // The cost of one key is the size of the record with it minus the size without it. The fixed
    // front part cancels out.
    const size_t tqBytes = AnimTool::packedTQRecord(timed).size();
    timed.pop_back();
    EXPECT_EQ(tqBytes - AnimTool::packedTQRecord(timed).size(), 1u);
    // Puts back a key like the one just removed, one step after the last, so the second kind is
    // measured on the same number of keys.
    timed.push_back(timed.back());
    timed.back().time += 1;
    const size_t tqsBytes = AnimTool::packedTQSRecord(timed).size();
    timed.pop_back();
    EXPECT_EQ(tqsBytes - AnimTool::packedTQSRecord(timed).size(), 2u);
    std::vector<AnimTool::RotationKey> turning;
    for (int i = 0; i < 3; ++i)
        turning.push_back({float(i), 0, 0, 0, 1});
    // A header and one zero delta byte for each of the three stored components make four: the
    // rotation kind has no repeat bit that would save the deltas.
    EXPECT_EQ(AnimTool::packedRotationRecord(turning).size() -
                  AnimTool::packedRotationRecord({turning[0], turning[1]}).size(),
              4u);

    EXPECT_NE(AnimTool::packedKeysProblem({0, 2, 1}, 1.0f).find("must not go back"), std::string::npos);
    // The step from 2 to 70000 is 69998, more than the 65535 that a coded 16-bit step can hold.
    // The message names the later key of the pair.
    EXPECT_NE(AnimTool::packedKeysProblem({0, 1, 2, 70000}, 1.0f).find("key 3 is more than 65535"),
              std::string::npos);
    EXPECT_NE(AnimTool::packedKeysProblem({0}, 0.0f).find("positive"), std::string::npos);
}

TEST(SceneAnimationTrackTest, PackedTrackMovesAModelNode)
{
    const std::vector<u8> modelBytes = scenetest::animationTestModel();
    MemoryInputStream modelStream(modelBytes.data(), static_cast<s32>(modelBytes.size()));
    Fp::Model model;
    model.loadableLoad("test.qvm", modelStream, nullptr);

    std::vector<AnimTool::TransformKey> keys(3);
    // Key times count in units of the rate: at 10 per second, key 10 falls on 1 s and key 20 on 2
    // s. The last key leaves its rotation at the default, so the node turns back while it moves
    // down.
    keys[1].time = 10;
    keys[1].translation[0] = 10;
    keys[1].rotation[2] = halfRoot2;
    keys[1].rotation[3] = halfRoot2;
    keys[2].time = 20;
    keys[2].translation[0] = 10;
    keys[2].translation[2] = -6;
    AnimTool::AnimationDescription desc;
    desc.length = 20;
    desc.rate = 10;
    AnimTool::NodeDescription node;
    node.target = Animatable::categorySpace;
    node.name = "child";
    // The type id has to match the record below, since it selects the creator that reads those
    // bytes.
    node.channelTypeId = kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A;
    node.channelRecord = AnimTool::packedTQRecord(keys);
    desc.nodes.push_back(node);
    Fp::Animation animation;
    scenetest::loadAnimation(desc, animation);
    Fp::AnimationInstance instance;
    model.createAnimationInstance(animation, instance);
    ASSERT_EQ(instance.getNodeCount(), 1);
    Fp::AnimationIterator iterator;
    iterator.initialize(instance);
    // The check is made on the node below the animated one, so the new transform also has to reach
    // the child's descendants. The model places "child" at y = 5, but the rows expect y = 0: the
    // track replaces that translation and does not add to it.
    const Fp::Space &grandchild = model.getSpaceByName("grandchild");
    struct Row {
        float t;
        float x, y, z;
    };
    // The grandchild sits at the child's origin; the root does not move.
    const Row rows[] = {{0, 0, 0, 0}, {0.5f, 5, 0, 0}, {1.0f, 10, 0, 0}, {1.5f, 10, 0, -3}, {3.0f, 10, 0, -6}};
    // A seek puts the iterator in place before the forward steps. The first of these goes to the
    // same time and has to change nothing.
    iterator.setToAndApply(rows[0].t);
    for (const Row &row : rows) {
        iterator.forwardToAndApply(row.t);
        const Matrix_float &w = grandchild.getWorldMatrix();
        EXPECT_NEAR(w.m[12], row.x, 1e-3f) << row.t;
        EXPECT_NEAR(w.m[13], row.y, 1e-3f) << row.t;
        EXPECT_NEAR(w.m[14], row.z, 1e-3f) << row.t;
    }
    // Half way through the turn at t = 0.5 s: 45 degrees about z.
    iterator.setToAndApply(0.5f);
    EXPECT_NEAR(grandchild.getWorldMatrix().m[0], halfRoot2, 1e-3f);
}

// EXPECT_DEATH runs its statement in a child process and matches the error output against the
// pattern, so the channels and the blender here stay usable after each stop. Google Test runs
// suites whose names end in DeathTest before the others.
TEST(SceneAnimationTrackDeathTest, UnsupportedAndDamaged)
{
    const std::vector<AnimTool::RotationKey> keys = {{0, 0, 0, 0, 1}};
    auto slerp = makeChannel<Slerp>(AnimTool::slerpRotationRecord(keys));
    auto lerp = makeChannel<Lerp>(AnimTool::lerpRotationRecord(keys));
    auto tqs = makeChannel<TQS>(AnimTool::tqsRecord({AnimTool::TransformKey()}));
    RecordingTarget target;
    Fp::AnimationBlender blender;
    EXPECT_DEATH(slerp->regTo(blender, target, 0), "Slerp_Quaternion_float: blending is not supported");
    EXPECT_DEATH(lerp->regTo(blender, target, 0), "Lerp_Quaternion_float: blending is not supported");
    s32 cursor = 0;
    Pointer c(&cursor);
    EXPECT_DEATH(tqs->setToAndBlend(0, blender, 0, 1, c), "Lerp_Scale3_float: blending is not supported");
    EXPECT_DEATH(lerp->clone(), "clone is not supported");

    EXPECT_DEATH(makeChannel<Lerp>(AnimTool::lerpRotationRecord({})), "a keyed channel without keys");
    EXPECT_DEATH(makeChannel<PackedRotation>(AnimTool::packedRotationRecord({})), "a keyed channel without keys");
    // Only the flag bit of the count is set. Without it the number of keys is 0, which must not
    // pass for a very large count.
    EXPECT_DEATH(makeChannel<PackedTQ>(packedTQ(0x80000000u, 0, 0, {})), "a keyed channel without keys");
    // A count the stream cannot hold, and a stream that ends inside a key.
    EXPECT_DEATH(makeChannel<PackedTQ>(packedTQ(100, 0, 0, {0x20})), "key count 100 does not fit");
    // Digit 2 for x asks for a 16-bit value, but the stream ends right after the header byte.
    EXPECT_DEATH(makeChannel<PackedTQ>(packedTQ(1, 0, 0, {0x02})), "fatal stop");
}

} // namespace
