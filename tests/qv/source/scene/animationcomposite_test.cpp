// Composite and matrix channels: Channel3 and Transform delegation with their
// state and cursor sizes, Euler angles sought and advanced, Matrix3x4
// stepping, and the records they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animationtestkinds.h"
#include "scene/animation.h"
#include "scene/animationcomposites.h"
#include "scene/animationtracks.h"

namespace {

using namespace Qv;
using scenetest::makeChannel;
using scenetest::RecordingTarget;

constexpr float halfPi = 1.5707964f;

// Pairs a type id with its record, the form in which a composite embeds a part. The id has to
// match the record's layout, because it decides which kind reads the bytes.
AnimTool::SubChannel linear(std::vector<AnimTool::FloatKey> keys)
{
    return {kTypeAnimationChannel_float_Linear_float, AnimTool::linearFloatRecord(keys)};
}

// Time 0..10 with value 0..5, then 10..20 back to 0.
AnimTool::SubChannel bezier()
{
    return {kTypeAnimationChannel_float_Bezier_float,
            AnimTool::bezierFloatRecord({{{0, 10, 0, 0}, {0, 5, 0, 0}}, {{10, 10, 0, 0}, {5, -5, 0, 0}}})};
}

AnimTool::SubChannel constant(float value)
{
    return {kTypeAnimationChannel_float_Constant_float, AnimTool::constantFloatRecord(value)};
}

// A default-made SubChannel stands for a part that the composite does not have.
const AnimTool::SubChannel absent;

// 12289 is the direct parent of all four, so they are siblings of the float, point and bool
// families and not members of one. A composite is therefore refused where a part below
// AnimationChannel_float_float is required.
TEST(SceneAnimationCompositeTest, KindsAreRegisteredBelowTheFloatTimeFamily)
{
    const u32 ids[] = {12800, 12801, 12832, 12833};
    const char *names[] = {"AnimationChannel_float_Channel3", "AnimationChannel_float_IndependentEulerAngles3_float",
                           "AnimationChannel_float_Transform", "AnimationChannel_float_Matrix3x4"};
    for (int i = 0; i < 4; ++i) {
        const TypeInfo *info = AnimationChannel::m_stypeInfo.find(ids[i]);
        ASSERT_NE(info, nullptr) << names[i];
        EXPECT_STREQ(info->getName(), names[i]);
        EXPECT_EQ(info->getParent()->getId(), 12289u);
    }
}

TEST(SceneAnimationCompositeTest, Channel3DrivesConsecutiveParameters)
{
    // Only y: parameter p + 1, and y's sizes.
    auto onlyY = makeChannel<AnimationChannel_float_Channel3>(AnimTool::channel3Record(absent, bezier(), absent));
    EXPECT_EQ(onlyY->stateSize(), 4);
    EXPECT_EQ(onlyY->cacheSize(), 4);
    RecordingTarget target;
    // The parameter passed is 4, but y writes to 4 + 1 = 5. The size of 1 shows that the absent x
    // and z write nothing, not even a default.
    onlyY->apply(5, target, 4);
    EXPECT_EQ(target.floats.size(), 1u);
    EXPECT_NEAR(target.floats[5], 2.5f, 1e-4f);

    // x Bezier, z linear: one cursor, which only the Bezier channel moves.
    auto xz = makeChannel<AnimationChannel_float_Channel3>(
        AnimTool::channel3Record(bezier(), absent, linear({{0, 0}, {20, 40}})));
    // Sizes are sums over the parts that exist: 4 + 4 bytes of state, and a cursor of 4 + 0
    // because a linear channel has none.
    EXPECT_EQ(xz->stateSize(), 8);
    EXPECT_EQ(xz->cacheSize(), 4);
    // The cursor starts out of range at 7, which a seek ignores. The advance that follows relies
    // on the 0 that the seek stores.
    s32 cursor = 7;
    Pointer p(&cursor);
    xz->setToAndApply(5, target, 0, p);
    EXPECT_EQ(cursor, 0);
    // The seek moved p past the cursor, so a new pointer is needed for the advance to start at the
    // beginning again.
    Pointer q(&cursor);
    xz->forwardToAndApply(15, target, 0, q);
    EXPECT_EQ(q.get(), reinterpret_cast<u8 *>(&cursor) + 4);
    EXPECT_EQ(cursor, 1);
    EXPECT_NEAR(target.floats[0], 2.5f, 1e-4f);
    EXPECT_EQ(target.floats[2], 30.0f);
    EXPECT_EQ(target.floats.count(1), 0u);

    // States walk the sub-channels in order.
    float a[2], b[2], out[2];
    // At t = 5 the state is 2.5 and 10, at t = 15 it is 2.5 and 30. An absent y takes no room in
    // it, so z is the second float, yet applyState still writes z to parameter 10 + 2 = 12.
    Pointer pa(a), pb(b);
    xz->getState(5, pa);
    xz->getState(15, pb);
    EXPECT_EQ(pa.get(), reinterpret_cast<u8 *>(a + 2));
    Pointer po(out);
    ConstPointer ca(a), cb(b);
    xz->interpolateState(po, 0.5f, ca, cb);
    EXPECT_NEAR(out[0], 2.5f, 1e-4f);
    EXPECT_EQ(out[1], 20.0f);
    Pointer apply(out);
    xz->applyState(apply, target, 10);
    EXPECT_EQ(target.floats[12], 20.0f);
}

TEST(SceneAnimationCompositeTest, EulerAngles)
{
    struct Row {
        u32 order;
        float a, b, c;
        float row0[4];
    };
    // The order decides which axis an angle turns about: in order 1 the third angle turns about z,
    // in order 10 the first one does, and both give the same first row. The second angle in order
    // 1 turns about y and sends x to -z.
    const Row rows[] = {
        {1, 0, 0, halfPi, {0, 1, 0, 0}},
        {10, halfPi, 0, 0, {0, 1, 0, 0}},
        {1, 0, halfPi, 0, {0, 0, -1, 0}},
    };
    for (const Row &row : rows) {
        auto euler = makeChannel<AnimationChannel_float_IndependentEulerAngles3_float>(
            AnimTool::eulerRecord(constant(row.a), constant(row.b), constant(row.c), row.order));
        RecordingTarget target;
        euler->apply(0, target, 3);
        ASSERT_EQ(target.writes, std::vector<std::string>{"3x3"});
        // The fourth number shows that a row takes four floats. In a packed 3x3 matrix m[3] would
        // already belong to the second row and be -1 for the turn about z, not 0.
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(target.matrices3x3[3].m[j], row.row0[j], 1e-6f) << row.order << " " << j;
    }

    // Sought: a 3x3 matrix; advanced: the same rotation as a quaternion.
    auto euler = makeChannel<AnimationChannel_float_IndependentEulerAngles3_float>(
        AnimTool::eulerRecord(constant(0), constant(0), linear({{0, 0}, {10, 2 * halfPi}}), 1));
    EXPECT_EQ(euler->stateSize(), 12);
    EXPECT_EQ(euler->cacheSize(), 0);
    RecordingTarget target;
    // A null cursor is acceptable here because cacheSize is 0 and none of the three parts touches
    // it.
    Pointer none(nullptr);
    euler->setToAndApply(5, target, 0, none);
    euler->forwardToAndApply(5, target, 0, none);
    EXPECT_EQ(target.writes, (std::vector<std::string>{"3x3", "quaternion"}));
    EXPECT_NEAR(target.matrices3x3[0].m[1], 1.0f, 1e-6f);
    const Quaternion_float &q = target.quaternions[0];
    // q and -q are the same rotation, so just the magnitudes are compared. At t = 5 the angle is a
    // quarter turn, which gives sin and cos of 45 degrees, 0.7071068.
    EXPECT_NEAR(std::fabs(q.z), 0.7071068f, 1e-6f);
    EXPECT_NEAR(std::fabs(q.w), 0.7071068f, 1e-6f);

    // States hold the angles and blend them linearly.
    float a[3], b[3], out[3];
    Pointer pa(a), pb(b);
    euler->getState(0, pa);
    euler->getState(10, pb);
    Pointer po(out);
    ConstPointer ca(a), cb(b);
    // The blend goes from angle 0 to a half turn and gives a quarter turn, so m[1] is 1. Averaging
    // the two matrices would give 0 there, since both have 0 in that place.
    euler->interpolateState(po, 0.5f, ca, cb);
    Pointer state(out);
    euler->applyState(state, target, 1);
    EXPECT_NEAR(target.matrices3x3[1].m[1], 1.0f, 1e-6f);
}

TEST(SceneAnimationCompositeTest, TransformWritesUnitScaleOnlyInApply)
{
    const AnimTool::SubChannel position = {kTypeAnimationChannel_float_Linear_Point3_float,
                                           AnimTool::linearPointRecord({{0, 1, 2, 3}})};
    const AnimTool::SubChannel rotation = {kTypeAnimationChannel_float_Lerp_Quaternion_float,
                                           AnimTool::lerpRotationRecord({{0, 0, 0, 0, 1}, {1, 0, 0, 1, 0}})};
    auto transform =
        makeChannel<AnimationChannel_float_Transform>(AnimTool::transformRecord(position, rotation));
    // The four bytes belong to the rotation part; the linear position has no cursor.
    EXPECT_EQ(transform->cacheSize(), 4);
    RecordingTarget target;
    transform->apply(0.5f, target, 0);
    EXPECT_EQ(target.writes, (std::vector<std::string>{"point", "quaternion", "scale"}));
    EXPECT_EQ(target.scales[0], Scale3_float(1, 1, 1));
    // The list of writes is emptied so that the seek and the advance are judged without the scale
    // that apply has just written. Neither of them writes one, so a scale already set on the
    // target stays.
    target.writes.clear();
    s32 cursor = 0;
    Pointer p(&cursor);
    transform->setToAndApply(0.5f, target, 0, p);
    Pointer q(&cursor);
    transform->forwardToAndApply(0.7f, target, 0, q);
    EXPECT_EQ(target.writes, (std::vector<std::string>{"point", "quaternion", "point", "quaternion"}));
    EXPECT_EQ(target.points[0].z, 3.0f);

    // An absent first part leaves the rotation alone.
    auto rotationOnly = makeChannel<AnimationChannel_float_Transform>(AnimTool::transformRecord(absent, rotation));
    // Even with a part missing, apply still writes the unit scale; just the point is left out.
    target.writes.clear();
    rotationOnly->apply(0, target, 0);
    EXPECT_EQ(target.writes, (std::vector<std::string>{"quaternion", "scale"}));
}

AnimTool::MatrixKey matrixKey(float time, float tag)
{
    // Each entry is the tag plus its index, so the first float tells which key was used and the
    // twelfth shows that the whole matrix was copied.
    AnimTool::MatrixKey k{time, {}};
    for (int i = 0; i < 12; ++i)
        k.m[i] = tag + float(i);
    return k;
}

TEST(SceneAnimationCompositeTest, Matrix3x4Steps)
{
    auto steps = makeChannel<AnimationChannel_float_Matrix3x4>(
        AnimTool::matrix3x4Record({matrixKey(0, 100), matrixKey(1, 200), matrixKey(3, 300)}));
    struct Row {
        const char *what;
        float t;
        s32 start;
        bool forward;
        s32 cursor;
        float first;
    };
    // Values step and do not blend: at 2.9 the key at time 1 still holds. Before the first key the
    // cursor is -1 but the first matrix is written all the same. An advance to the last key
    // reaches index 2, the same as a seek, and a cursor out of range such as 42 leads to a new
    // search.
    const Row rows[] = {
        {"before the first", -1, 9, false, -1, 100},    {"between keys", 2.9f, 9, false, 1, 200},
        {"at a key", 1, 9, false, 1, 200},               {"after the last", 50, 0, false, 2, 300},
        {"forward", 2.5f, 0, true, 1, 200},              {"forward from before", -0.5f, -1, true, -1, 100},
        {"forward to the last", 3, -1, true, 2, 300},    {"stale cursor", 0.5f, 42, true, 0, 100},
    };
    for (const Row &row : rows) {
        RecordingTarget target;
        s32 cursor = row.start;
        Pointer p(&cursor);
        if (row.forward)
            steps->forwardToAndApply(row.t, target, 0, p);
        else
            steps->setToAndApply(row.t, target, 0, p);
        EXPECT_EQ(cursor, row.cursor) << row.what;
        EXPECT_EQ(target.matrices3x4[0][0], row.first) << row.what;
        EXPECT_EQ(target.matrices3x4[0][11], row.first + 11) << row.what;
    }

    // States: twelve floats; blending turns along the shorter arc and moves
    // linearly.
    AnimTool::MatrixKey identity{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
    // The twelve floats are three rotation rows of three and then the translation: a quarter turn
    // about z with a shift of 10 along x, which is entry 9.
    AnimTool::MatrixKey turned{1, {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0}};
    auto turn = makeChannel<AnimationChannel_float_Matrix3x4>(AnimTool::matrix3x4Record({identity, turned}));
    float a[12], b[12], out[12];
    Pointer pa(a), pb(b);
    turn->getState(0, pa);
    turn->getState(1, pb);
    Pointer po(out);
    ConstPointer ca(a), cb(b);
    turn->interpolateState(po, 0.5f, ca, cb);
    // Half of a quarter turn is 45 degrees, so both entries are 0.7071068. Averaging the matrices
    // entry by entry would give 0.5 and a rotation that shrinks. The translation is the plain
    // mean, 5.
    EXPECT_NEAR(out[0], 0.7071068f, 1e-5f);
    EXPECT_NEAR(out[1], 0.7071068f, 1e-5f);
    EXPECT_NEAR(out[9], 5.0f, 1e-5f);
    RecordingTarget target;
    Pointer state(out);
    turn->applyState(state, target, 0);
    EXPECT_NEAR(target.matrices3x4[0][1], 0.7071068f, 1e-5f);
}

TEST(SceneAnimationCompositeDeathTest, RecordsAreChecked)
{
    // An absent Euler angle and an order outside 0 to 11 stop at load.
    EXPECT_DEATH(makeChannel<AnimationChannel_float_IndependentEulerAngles3_float>(
                     AnimTool::eulerRecord(constant(0), absent, constant(0), 1)),
                 "an Euler angle channel lacks one of its three angles");
    EXPECT_DEATH(makeChannel<AnimationChannel_float_IndependentEulerAngles3_float>(
                     AnimTool::eulerRecord(constant(0), constant(0), constant(0), 12)),
                 "Euler rotation order 12 is outside 0 to 11");
    // Euler angles are float kinds only.
    const AnimTool::SubChannel point = {kTypeAnimationChannel_float_Linear_Point3_float,
                                        AnimTool::linearPointRecord({{0, 1, 2, 3}})};
    // Type 12353 is a registered kind but lies in the point family 12352. The check follows the
    // parent links, so being known is not enough.
    EXPECT_DEATH(makeChannel<AnimationChannel_float_IndependentEulerAngles3_float>(
                     AnimTool::eulerRecord(point, constant(0), constant(0), 1)),
                 "channel type id 12353 is not a registered channel kind below AnimationChannel_float_float");
    // Composites nest at most 16 deep.
    AnimTool::SubChannel nested = constant(1);
    // Each round wraps the previous record as the x part of a new Channel3. Twenty rounds go well
    // past the limit of 16, which guards the recursion of the loader.
    for (int depth = 0; depth < 20; ++depth)
        nested = {kTypeAnimationChannel_float_Channel3, AnimTool::channel3Record(nested, absent, absent)};
    EXPECT_DEATH(makeChannel<AnimationChannel_float_Channel3>(nested.record), "channels nest more than 16 deep");
    EXPECT_DEATH(makeChannel<AnimationChannel_float_Matrix3x4>(AnimTool::matrix3x4Record({})),
                 "a keyed channel without keys");

    // These two stops come from using the channel, not from loading it: the record is valid, and a
    // float part inside does not make blending or cloning available to the composite.
    auto three = makeChannel<AnimationChannel_float_Channel3>(AnimTool::channel3Record(constant(1), absent, absent));
    RecordingTarget target;
    Fp::AnimationBlender blender;
    EXPECT_DEATH(three->regTo(blender, target, 0), "Channel3: blending is not supported");
    EXPECT_DEATH(three->clone(), "Channel3: clone is not supported");
}

} // namespace
