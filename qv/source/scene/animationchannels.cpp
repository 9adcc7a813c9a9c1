/*
 * Evaluates animation curves over time for float, Point3_float and bool channels, whose data may
 * be linear, Bezier, TCB or stepped keys, one constant, or a noise formula. load_ fills a channel
 * from a stream, value computes a result at a time without changing the channel, and addToValues
 * and multiplyValues rewrite the stored data of the float kinds so that later results shift or
 * scale. The templates in the unnamed namespace do the searching and interpolation; the class
 * methods mostly hand them their key arrays. Those templates index the arrays without an empty
 * check, so keys must be loaded before evaluation. Playback position lives in a caller's cursor,
 * not in the channel.
 */
#include "scene/animationchannels.h"

#include <cmath>

#include "base/inputstream.h"
#include "scene/animatable.h"
#include "scene/animation.h"
#include "scene/animationkeys.h"

namespace Qv {

// Each kind registers its record with its creator below its family.
#define QV_ANIMATION_CHANNEL_KIND(Kind, Family)                                                                       \
    static Kind##_creator Kind##Creator;                                                                               \
    template<>                                                                                                         \
    TypeInfo_WithCreatorDerived<AnimationChannel_creator>                                                              \
        TypeInfoableDerived<kType##Kind, Family, Kind, Kind##_creator>::m_stypeInfo(kType##Kind, #Kind,                \
                                                                                   Family::m_stypeInfo, Kind##Creator);

// Each line defines a static creator and then the type record that receives it, so a creator
// stands before its record. The family is one of the arguments of the specialized template, so it
// must match the one the class was declared with. A new channel kind needs its own line here to
// get a record with its creator.
QV_ANIMATION_CHANNEL_KIND(AnimationChannel_float_Linear_float, AnimationChannel_float_float)
QV_ANIMATION_CHANNEL_KIND(AnimationChannel_float_Bezier_float, AnimationChannel_float_float)
QV_ANIMATION_CHANNEL_KIND(AnimationChannel_float_MaxTcb_float, AnimationChannel_float_float)
QV_ANIMATION_CHANNEL_KIND(AnimationChannel_float_Constant_float, AnimationChannel_float_float)
QV_ANIMATION_CHANNEL_KIND(AnimationChannel_float_List_float, AnimationChannel_float_float)
QV_ANIMATION_CHANNEL_KIND(AnimationChannel_float_MaxNoise_float, AnimationChannel_float_float)
QV_ANIMATION_CHANNEL_KIND(AnimationChannel_float_Linear_Point3_float, AnimationChannel_float_Point3_float)
QV_ANIMATION_CHANNEL_KIND(AnimationChannel_float_Bezier_Point3_float, AnimationChannel_float_Point3_float)
QV_ANIMATION_CHANNEL_KIND(AnimationChannel_float_MaxTcb_Point3_float, AnimationChannel_float_Point3_float)
QV_ANIMATION_CHANNEL_KIND(AnimationChannel_float_List_bool, AnimationChannel_float_bool)

#undef QV_ANIMATION_CHANNEL_KIND

// clang-format off
const u8 maxNoisePermutation[256] = {
    0, 158, 82, 22, 127, 183, 105, 71, 170, 62, 203, 150, 171, 152, 37, 195,
    236, 77, 123, 78, 138, 148, 86, 29, 6, 214, 2, 125, 132, 221, 166, 181,
    237, 252, 116, 139, 25, 79, 39, 115, 164, 227, 97, 89, 43, 19, 242, 95,
    76, 27, 240, 247, 4, 83, 20, 133, 135, 231, 38, 128, 96, 255, 57, 198,
    53, 130, 140, 119, 45, 163, 176, 98, 61, 201, 81, 94, 8, 144, 210, 122,
    211, 42, 230, 74, 141, 161, 64, 246, 126, 16, 251, 15, 178, 180, 28, 41,
    250, 84, 153, 124, 216, 194, 145, 92, 106, 205, 35, 248, 224, 110, 14, 65,
    40, 244, 186, 55, 34, 175, 60, 118, 108, 156, 218, 32, 172, 206, 17, 239,
    245, 131, 200, 47, 234, 182, 63, 155, 107, 1, 215, 73, 52, 121, 111, 209,
    167, 196, 213, 185, 142, 192, 134, 149, 30, 54, 72, 102, 18, 157, 193, 212,
    253, 159, 24, 217, 197, 11, 117, 112, 56, 31, 228, 13, 188, 223, 113, 162,
    174, 101, 136, 99, 129, 44, 91, 189, 88, 59, 179, 12, 177, 114, 184, 104,
    154, 7, 199, 168, 120, 70, 69, 103, 207, 21, 75, 58, 190, 147, 100, 67,
    49, 204, 191, 5, 232, 36, 90, 222, 143, 87, 151, 226, 48, 46, 243, 9,
    93, 202, 173, 169, 146, 208, 51, 235, 233, 225, 238, 160, 50, 85, 66, 26,
    68, 10, 249, 229, 33, 23, 137, 80, 241, 3, 187, 109, 219, 220, 165, 254,
};

// Entry j is k_j / 256 rounded half away from zero to six decimals.
const float maxNoise1d[256] = {
    -0.851563f, -0.324219f, -0.539063f, 0.707031f, -0.902344f, 0.554688f, -0.769531f, -0.753906f,
    0.601563f, 0.265625f, -0.617188f, 0.066406f, -0.707031f, -0.222656f, -0.066406f, -0.792969f,
    -0.562500f, -0.933594f, -0.710938f, -0.535156f, -0.546875f, 0.632813f, -0.257813f, -0.093750f,
    -0.601563f, 0.980469f, 0.980469f, -0.632813f, 0.460938f, 0.140625f, -0.414063f, -0.062500f,
    0.480469f, -0.839844f, 0.523438f, 0.484375f, -0.566406f, -0.410156f, 0.652344f, 0.132813f,
    0.933594f, -0.996094f, 0.218750f, -0.218750f, -0.257813f, 0.496094f, 0.371094f, -0.410156f,
    -0.750000f, 0.167969f, 0.632813f, 0.480469f, -0.996094f, 0.640625f, 0.429688f, -0.359375f,
    0.179688f, 0.554688f, 0.570313f, 0.035156f, -0.906250f, 0.054688f, 0.761719f, -0.117188f,
    0.714844f, 0.316406f, -0.910156f, 0.167969f, 0.136719f, -0.988281f, -0.453125f, 0.148438f,
    0.101563f, -0.148438f, -0.496094f, 0.843750f, 0.496094f, 0.042969f, -0.777344f, 0.535156f,
    -0.160156f, -0.183594f, -0.636719f, 0.273438f, 0.796875f, -0.082031f, 0.472656f, -0.625000f,
    -0.328125f, -0.886719f, 0.484375f, 0.925781f, -0.089844f, -0.328125f, 0.226563f, -0.734375f,
    -0.406250f, 0.894531f, 0.917969f, -0.488281f, 0.957031f, 0.582031f, -0.328125f, -0.957031f,
    -0.144531f, 0.558594f, 0.980469f, -1.000000f, -0.695313f, 0.167969f, 0.238281f, -0.207031f,
    0.953125f, -0.238281f, -0.773438f, 0.601563f, 0.582031f, 0.214844f, -0.382813f, 0.863281f,
    -0.375000f, 0.406250f, 0.464844f, -0.214844f, 0.652344f, 0.746094f, -0.269531f, -0.164063f,
    0.875000f, 0.644531f, -0.242188f, 0.261719f, -0.355469f, 0.039063f, 0.773438f, 0.558594f,
    -0.050781f, 0.875000f, 0.406250f, 0.0f, -0.078125f, 0.621094f, -0.828125f, -0.882813f,
    0.339844f, -0.242188f, -0.023438f, -0.789063f, 0.109375f, -0.726563f, -0.386719f, -0.152344f,
    -0.207031f, 0.187500f, 0.269531f, 0.363281f, -0.921875f, -0.980469f, -0.972656f, -0.652344f,
    0.304688f, -0.679688f, -0.648438f, 0.167969f, -0.050781f, -0.859375f, 0.601563f, 0.453125f,
    0.125000f, 0.554688f, -0.472656f, -0.406250f, 0.093750f, -0.843750f, -0.230469f, 0.253906f,
    -0.250000f, -0.453125f, -0.644531f, -0.148438f, -0.867188f, 0.851563f, 0.210938f, 0.085938f,
    -0.078125f, 0.199219f, -0.355469f, 0.410156f, 0.933594f, 0.250000f, -0.136719f, -0.453125f,
    -0.363281f, 0.664063f, -0.542969f, 0.984375f, -0.375000f, -0.371094f, 0.910156f, 0.472656f,
    0.140625f, -0.656250f, 0.093750f, -0.464844f, -0.429688f, -0.480469f, -0.218750f, 0.953125f,
    0.933594f, 0.886719f, -0.878906f, 0.277344f, -0.601563f, 0.695313f, -0.835938f, -0.675781f,
    -0.238281f, 0.203125f, 0.343750f, -0.320313f, -0.027344f, 0.183594f, -0.011719f, 0.183594f,
    0.617188f, 0.433594f, -0.179688f, 0.453125f, 0.417969f, -0.738281f, -0.558594f, 0.367188f,
    -0.253906f, 0.992188f, -0.140625f, -0.433594f, 0.105469f, -0.539063f, 0.957031f, 0.964844f,
    -0.355469f, -0.472656f, -0.980469f, 0.234375f, 0.656250f, 0.554688f, 0.214844f, -0.683594f,
    -0.937500f, -0.062500f, 0.109375f, -0.082031f, -0.062500f, 0.570313f, -0.847656f, -0.988281f,
};
// clang-format on

namespace {

// Keys of (f32 time, f32 value).
void readFloatKeys(InputStream &stream, DynamicArray<AnimationFloatKey> &keys)
{
    // 8 is the size in bytes of one key in the stream, two 4-byte floats. It has to change
    // together with the reads in the loop.
    const s32 n = Fp::readAnimationKeyCount(stream, 8);
    AnimationFloatKey *k = Fp::resizeAnimationKeys(keys, n);
    for (s32 i = 0; i < n; ++i) {
        k[i].time = stream.fread_float();
        k[i].value = stream.fread_float();
    }
}

// Shifts the stored value of each key and leaves times alone. The linear, stepped and TCB
// evaluators build on key values and their differences, so the whole curve moves by the offset:
// values 2 and 6 with offset 1 become 3 and 7, and a midpoint of 4 becomes 5.
template<class Key>
void addToKeyValues(DynamicArray<Key> &keys, float offset)
{
    for (Key &k : keys)
        k.value += offset;
}

// Scales the stored values about zero, not about the curve's mean. A factor of 0 flattens the
// curve for good, since the old values are overwritten.
template<class Key>
void multiplyKeyValues(DynamicArray<Key> &keys, float factor)
{
    for (Key &k : keys)
        k.value *= factor;
}

// Reads one segment of 32 bytes: the four coefficients of the time cubic, then the four of the
// value cubic, constant term first. Both Bezier loaders depend on this order.
void readBezierSegment(InputStream &stream, AnimationBezierSegment &s)
{
    s.t0 = stream.fread_float();
    s.t1 = stream.fread_float();
    s.t2 = stream.fread_float();
    s.t3 = stream.fread_float();
    s.c0 = stream.fread_float();
    s.c1 = stream.fread_float();
    s.c2 = stream.fread_float();
    s.c3 = stream.fread_float();
}

// Weighting both ends, instead of adding u * (b - a) to a, gives exactly b at u = 1. For a = 2, b
// = 6 and u = 0.25 the result is 1.5 + 1.5 = 3.
float interpolate(float a, float b, float u) { return (1.0f - u) * a + u * b; }

Point3_float interpolate(const Point3_float &a, const Point3_float &b, float u)
{
    return Point3_float(interpolate(a.x, b.x, u), interpolate(a.y, b.y, u), interpolate(a.z, b.z, u));
}

// Linear interpolation between keys of .time and .value, clamped at both ends.
template<class Key>
auto linearValue(const DynamicArray<Key> &keys, float t)
{
    const Key *k = keys.getItems();
    const s32 n = keys.getCount();
    // The search needs keys in ascending time and gives the last key at or before t, or a negative
    // index when t lies before the first key.
    const s32 i = Fp::findAnimationKey(k, n, t, [](const Key &key) { return key.time; });
    if (i < 0)
        return k[0].value;
    // The last key has no successor, so it must be handled before k[i + 1] is read below.
    if (i == n - 1)
        return k[i].value;
    // Position of t between the two keys, from 0 to 1. Keys at times 1 and 3 with t = 1.5 give u =
    // 0.25.
    const float u = (t - k[i].time) / (k[i + 1].time - k[i].time);
    return interpolate(k[i].value, k[i + 1].value, u);
}

// The value of the last key at or before t (the first key's before it).
template<class Key>
auto steppedValue(const DynamicArray<Key> &keys, float t)
{
    const Key *k = keys.getItems();
    const s32 i = Fp::findAnimationKey(k, keys.getCount(), t, [](const Key &key) { return key.time; });
    // A negative index means t is before the first key, and index 0 then extends that key's value
    // backwards. The array must hold at least one key.
    return k[i < 0 ? 0 : i].value;
}

// The segment of Bezier segments (of one axis) at key time t: -1 before the
// first segment, n at or after the end of the last, else the segment.
template<class S, class Axis>
s32 findBezierSegment(const S *segments, s32 n, float t, Axis axis)
{
    // With segments starting at 0, 1 and 2 and the last ending at 3, t = -0.5 gives -1, t = 1.5
    // gives 1, t = 2.5 gives 2 and t = 3 gives 3, which is n.
    if (t < axis(segments[0]).t0)
        return -1;
    if (axis(segments[n - 1]).endTime() <= t)
        return n;
    // The end was tested first, so t is inside the last segment here and the search can be
    // skipped.
    if (axis(segments[n - 1]).t0 <= t)
        return n - 1;
    return Fp::findAnimationKey(segments, n, t, [&](const S &s) { return axis(s).t0; });
}

// Advances a segment index from a cursor; never goes back.
template<class S, class Axis>
s32 advanceBezierSegment(const S *segments, s32 n, float t, s32 i, Axis axis)
{
    // Cursors hold only positions this curve wrote; anything else starts over.
    if (i < -1 || i > n)
        i = -1;
    // Walks one segment at a time, which is cheap when t moved only a little since the cursor was
    // written. With starts 0, 1 and 2, a cursor of 0 and t = 1.5, the index steps to 1 and stops
    // because 1.5 is below 2. A t earlier than the cursor's segment is not searched for; that
    // needs findBezierSegment.
    for (;;) {
        // Also catches a cursor equal to n. Leaving here keeps segments[i + 1] below inside the
        // array.
        if (i >= n - 1)
            return t <= axis(segments[n - 1]).endTime() ? n - 1 : n;
        // Starting from -1 this compares with the first segment's start, so a t before the curve
        // returns -1.
        if (t < axis(segments[i + 1]).t0)
            return i;
        ++i;
    }
}

// The value of one axis for a segment index of the search.
template<class S, class Axis>
float bezierValue(const S *segments, s32 n, s32 i, float t, Axis axis)
{
    // Outside the curve the value is held: c0 is the first segment's value at its start, and the
    // last segment's end value serves from n on. Only an index from 0 to n - 1 reaches solve.
    if (i < 0)
        return axis(segments[0]).c0;
    if (i >= n)
        return axis(segments[n - 1]).endValue();
    return axis(segments[i]).solve(t);
}

// The TCB controller on N components. Key has time, tension, continuity,
// bias, easeIn, easeOut; component(key, c) is its value c.
template<int N, class Key, class Component>
void tcbValue(const Key *k, s32 n, float t, float *out, Component component)
{
    // Before the first key its value holds. A single key has no neighbour to interpolate with, so
    // it takes this path for any t.
    if (n == 1 || t < k[0].time) {
        for (int c = 0; c < N; ++c)
            out[c] = component(k[0], c);
        return;
    }
    // Uses <= so that a t exactly on the last key returns here. After this check key i + 1 exists
    // for the key found below.
    if (k[n - 1].time <= t) {
        for (int c = 0; c < N; ++c)
            out[c] = component(k[n - 1], c);
        return;
    }
    const s32 i = Fp::findAnimationKey(k, n, t, [](const Key &key) { return key.time; });
    float u = (t - k[i].time) / (k[i + 1].time - k[i].time);

    // Ease out of key i and into key i + 1.
    float a = k[i].easeOut;
    float b = k[i + 1].easeIn;
    const float s = a + b;
    // Easing remaps u so that motion accelerates over the first a of the interval, runs at
    // constant speed, and slows down over the last b. With both zero u stays linear, and the
    // divisions by a and b are not reached.
    if (s != 0.0f) {
        // The two ease spans may not overlap, so they are scaled to add up to 1. Values of 1 and 1
        // become 0.5 and 0.5, which leaves no constant-speed part.
        if (s > 1.0f) {
            a = a / s;
            b = b / s;
        }
        // m makes the three pieces meet and end at 1. With a = b = 0.25, m is 1 / 1.5: u = 0.25
        // gives 0.1667 from either the first or the middle piece, u = 0.5 stays 0.5, and u = 0.75
        // gives 0.8333.
        const float m = 1.0f / (2.0f - b - a);
        if (u < a)
            u = (m / a) * (u * u);
        else if (u < 1.0f - b)
            u = m * (2.0f * u - a);
        else
            u = 1.0f - (m / b) * ((1.0f - u) * (1.0f - u));
    }

    // Tangents of an inner key j.
    auto adjust = [&](s32 j, float d) {
        // Corrects a tangent for uneven key spacing, where d is the length of the interval on the
        // tangent's side. Even spacing gives 0.5. For keys at 0, 1 and 4 with continuity 0, the
        // middle key gets 0.75 outgoing and 0.25 incoming. A continuity of 1 or -1 turns the
        // correction off and gives 0.5. Needs a key on both sides of j.
        return (1.0f - std::fabs(k[j].continuity)) * (d / (k[j + 1].time - k[j - 1].time) - 0.5f) + 0.5f;
    };
    // Tangent with which the curve leaves key j. Tension 1 makes it zero, and positive bias gives
    // more weight to the change before the key. With tension, continuity and bias at 0 and even
    // spacing it is half the sum of the two neighbouring differences.
    auto outgoing = [&](s32 j, int c) {
        const Key &q = k[j];
        const float before = component(q, c) - component(k[j - 1], c);
        const float after = component(k[j + 1], c) - component(q, c);
        return (1.0f - q.tension) *
               ((1.0f + q.continuity) * (1.0f + q.bias) * before + (1.0f - q.continuity) * (1.0f - q.bias) * after) *
               adjust(j, k[j + 1].time - q.time);
    };
    // Tangent with which the curve arrives at key j. The continuity signs are swapped against
    // outgoing, so a nonzero continuity lets the two tangents differ and puts a corner at the key.
    auto incoming = [&](s32 j, int c) {
        const Key &q = k[j];
        const float before = component(q, c) - component(k[j - 1], c);
        const float after = component(k[j + 1], c) - component(q, c);
        return (1.0f - q.tension) *
               ((1.0f - q.continuity) * (1.0f + q.bias) * before + (1.0f + q.continuity) * (1.0f - q.bias) * after) *
               adjust(j, q.time - k[j - 1].time);
    };

    // These powers use the eased u, so easing changes the speed along the curve and not the values
    // it passes through.
    const float u2 = u * u;
    const float u3 = u2 * u;
    for (int c = 0; c < N; ++c) {
        const float v0 = component(k[i], c);
        const float v1 = component(k[i + 1], c);
        float r, sEnd;
        // With two keys neither has an outer neighbour, so both tangents come from the single
        // difference. At tension 0 they equal v1 - v0 and the curve is a straight line.
        if (n == 2) {
            r = (1.0f - k[0].tension) * (v1 - v0);
            sEnd = (1.0f - k[1].tension) * (v1 - v0);
        } else if (i == 0) {
            // The first key has no predecessor, so outgoing(0) would read k[-1]. The far tangent
            // is computed first because r derives from it. At tension 0 this r makes the curve's
            // second derivative zero at the first key. For v1 - v0 = 4 and sEnd = 2, r is 6 - 1 =
            // 5.
            sEnd = incoming(1, c);
            r = (1.0f - k[0].tension) * (1.5f * (v1 - v0) - 0.5f * sEnd);
        } else if (i + 1 == n - 1) {
            // Mirror case at the last key: r must be known before sEnd, and incoming(n - 1) would
            // read past the array.
            r = outgoing(i, c);
            sEnd = (1.0f - k[n - 1].tension) * (1.5f * (v1 - v0) - 0.5f * r);
        } else {
            r = outgoing(i, c);
            sEnd = incoming(i + 1, c);
        }
        // Cubic Hermite blend: the weights give exactly v0 at u = 0 and v1 at u = 1, while r and
        // sEnd set the slopes there.
        out[c] = v0 * (2.0f * u3 - 3.0f * u2 + 1.0f) + r * (u3 - 2.0f * u2 + u) + sEnd * (u3 - u2) +
                 v1 * (3.0f * u2 - 2.0f * u3);
    }
}

// One octave of the noise at position y.
float noiseOctave(float y)
{
    // Subtracting a NaN or an infinity from itself gives NaN, so bad input reaches the result
    // instead of the integer cast below, where it would be undefined behaviour.
    if (!std::isfinite(y))
        return y - y;
    // Past 2^31 a float is a whole number: the fraction, and with it the
    // octave, is 0.
    if (std::fabs(y) >= 2147483648.0f)
        return 0.0f;
    // The range check above keeps this cast within s32. The cast truncates toward zero.
    const s32 i = static_cast<s32>(y);
    const float f = y - static_cast<float>(i);
    // Smoothstep weight of the fraction, with zero slope at 0 and 1 so that neighbouring cells
    // join smoothly.
    const float s = (f * f) * (3.0f - 2.0f * f);
    // Gradients of the two whole positions around y. The mask wraps the index into the 256
    // entries, so the pattern repeats every 256 units, and unsigned arithmetic lets the + 1 wrap
    // without overflow.
    const float g0 = maxNoise1d[maxNoisePermutation[static_cast<u32>(i) & 255u]];
    const float g1 = maxNoise1d[maxNoisePermutation[(static_cast<u32>(i) + 1u) & 255u]];
    // Each gradient is a line through zero at its own whole position, so the octave is 0 at whole
    // y. For f = 0.25, g0 = 0.4 and g1 = -0.8: a = 0.1, c = 0.6, s = 0.15625, and the result is
    // 0.178.
    const float a = f * g0;
    const float c = (f - 1.0f) * g1;
    return a + s * (c - a);
}

// Identity accessor: a float segment is its own single axis. It lets the Bezier templates serve
// float and point channels alike.
const auto bezierAxis = [](const AnimationBezierSegment &s) -> const AnimationBezierSegment & { return s; };

// Accessor for one axis of a point segment, with the axis fixed at compile time so it can be
// passed to the same templates.
template<int Axis>
const AnimationBezierSegment &pointAxis(const AnimationChannel_float_Bezier_Point3_float::Segment &s)
{
    return s.axes[Axis];
}

} // namespace

// Finds the curve parameter m at which the time cubic equals t, then evaluates the value cubic at
// m. It bisects from 0 to 1, so t must lie within the segment's time span and time must rise along
// it. Twenty halvings bring m within 2^-20 of the root, at a fixed cost.
float AnimationBezierSegment::solve(float t) const
{
    float lo = 0.0f;
    float hi = 1.0f;
    float fLo = t0 - t;
    float m = 0.0f;
    for (int step = 0; step < 20; ++step) {
        m = (lo + hi) * 0.5f;
        const float f = ((t0 - t) + t1 * m) + (m * m) * (t2 + t3 * m);
        // Equal signs at the lower end and the middle mean the crossing is in the upper half. For
        // a time cubic equal to m and t = 0.3, the middle 0.5 gives -0.3 * 0.2, so hi drops to
        // 0.5; then 0.25 gives -0.3 * -0.05, so lo rises to 0.25.
        if (fLo * f > 0.0f) {
            lo = m;
            fLo = f;
        } else {
            hi = m;
        }
    }
    return (c0 + c1 * m) + (m * m) * (c2 + c3 * m);
}

// ---------------------------------------------------------------------------
// Linear float

void AnimationChannel_float_Linear_float::load_(InputStream &stream) { readFloatKeys(stream, m_keys); }

// Returns a new heap object made by the copy constructor; the channel keeps no pointer to it, so
// the caller has to manage its lifetime.
AnimationChannel *AnimationChannel_float_Linear_float::clone() const
{
    return new AnimationChannel_float_Linear_float(*this);
}

float AnimationChannel_float_Linear_float::value(float t) const { return linearValue(m_keys, t); }

void AnimationChannel_float_Linear_float::addToValues(float offset) { addToKeyValues(m_keys, offset); }

void AnimationChannel_float_Linear_float::multiplyValues(float factor) { multiplyKeyValues(m_keys, factor); }

// ---------------------------------------------------------------------------
// Bezier float

void AnimationChannel_float_Bezier_float::load_(InputStream &stream)
{
    // 32 bytes per segment: the eight floats that readBezierSegment takes.
    const s32 n = Fp::readAnimationKeyCount(stream, 32);
    Segment *segments = Fp::resizeAnimationKeys(m_segments, n);
    for (s32 i = 0; i < n; ++i)
        readBezierSegment(stream, segments[i]);
}

AnimationChannel *AnimationChannel_float_Bezier_float::clone() const
{
    return new AnimationChannel_float_Bezier_float(*this);
}

// Jumps to any t with a full search and leaves the segment index in the cursor for later forward
// calls.
void AnimationChannel_float_Bezier_float::setToAndApply(float t, Animatable &target, s32 parameter,
                                                        Pointer &cursor) const
{
    target.animatableSet(parameter, setToAndValue(t, cursor));
}

// Continues from the cursor's segment, so it suits a t that does not go back; after a jump
// backwards use setToAndApply first.
void AnimationChannel_float_Bezier_float::forwardToAndApply(float t, Animatable &target, s32 parameter,
                                                            Pointer &cursor) const
{
    target.animatableSet(parameter, forwardToAndValue(t, cursor));
}

float AnimationChannel_float_Bezier_float::value(float t) const
{
    const Segment *s = m_segments.getItems();
    const s32 n = m_segments.getCount();
    return bezierValue(s, n, findBezierSegment(s, n, t, bezierAxis), t, bezierAxis);
}

float AnimationChannel_float_Bezier_float::setToAndValue(float t, Pointer &cursor) const
{
    const Segment *s = m_segments.getItems();
    const s32 n = m_segments.getCount();
    const s32 i = findBezierSegment(s, n, t, bezierAxis);
    // Written even when it is -1 or n. advanceBezierSegment accepts both as starting points.
    cursor.write<s32>(i);
    return bezierValue(s, n, i, t, bezierAxis);
}

float AnimationChannel_float_Bezier_float::forwardToAndValue(float t, Pointer &cursor) const
{
    const Segment *s = m_segments.getItems();
    const s32 n = m_segments.getCount();
    // Only peeks, because the same four bytes are either rewritten or skipped just below. Both
    // branches therefore leave the pointer behind this channel's entry, ready for whatever follows
    // in the buffer.
    const s32 i = advanceBezierSegment(s, n, t, cursor.peek<s32>(), bezierAxis);
    // Before the first and after the last segment the cursor keeps its value.
    if (i >= 0 && i < n)
        cursor.write<s32>(i);
    else
        cursor.advance(4);
    return bezierValue(s, n, i, t, bezierAxis);
}

void AnimationChannel_float_Bezier_float::addToValues(float offset)
{
    // c0 is the constant term of the value cubic, so changing it alone lifts the whole segment.
    // Scaling, in contrast, has to touch all four terms.
    for (Segment &s : m_segments)
        s.c0 += offset;
}

void AnimationChannel_float_Bezier_float::multiplyValues(float factor)
{
    for (Segment &s : m_segments) {
        s.c0 *= factor;
        s.c1 *= factor;
        s.c2 *= factor;
        s.c3 *= factor;
    }
}

// ---------------------------------------------------------------------------
// MaxTcb float

void AnimationChannel_float_MaxTcb_float::load_(InputStream &stream)
{
    // 28 bytes per key: the seven floats read below, in stream order.
    const s32 n = Fp::readAnimationKeyCount(stream, 28);
    Key *keys = Fp::resizeAnimationKeys(m_keys, n);
    for (s32 i = 0; i < n; ++i) {
        Key &k = keys[i];
        k.time = stream.fread_float();
        k.value = stream.fread_float();
        k.tension = stream.fread_float();
        k.continuity = stream.fread_float();
        k.bias = stream.fread_float();
        k.easeIn = stream.fread_float();
        k.easeOut = stream.fread_float();
    }
}

AnimationChannel *AnimationChannel_float_MaxTcb_float::clone() const
{
    return new AnimationChannel_float_MaxTcb_float(*this);
}

float AnimationChannel_float_MaxTcb_float::value(float t) const
{
    float v;
    // One component, so the accessor ignores its index. tcbValue fills v on each of its paths.
    tcbValue<1>(m_keys.getItems(), m_keys.getCount(), t, &v, [](const Key &k, int) { return k.value; });
    return v;
}

void AnimationChannel_float_MaxTcb_float::addToValues(float offset) { addToKeyValues(m_keys, offset); }

void AnimationChannel_float_MaxTcb_float::multiplyValues(float factor) { multiplyKeyValues(m_keys, factor); }

// ---------------------------------------------------------------------------
// Constant float

void AnimationChannel_float_Constant_float::load_(InputStream &stream) { m_value = stream.fread_float(); }

AnimationChannel *AnimationChannel_float_Constant_float::clone() const
{
    return new AnimationChannel_float_Constant_float(*this);
}

// Time plays no part, so there are no keys to search and no range to clamp.
float AnimationChannel_float_Constant_float::value(float) const { return m_value; }
void AnimationChannel_float_Constant_float::addToValues(float offset) { m_value += offset; }
void AnimationChannel_float_Constant_float::multiplyValues(float factor) { m_value *= factor; }

// ---------------------------------------------------------------------------
// List float

void AnimationChannel_float_List_float::load_(InputStream &stream) { readFloatKeys(stream, m_keys); }

AnimationChannel *AnimationChannel_float_List_float::clone() const
{
    return new AnimationChannel_float_List_float(*this);
}

float AnimationChannel_float_List_float::value(float t) const { return steppedValue(m_keys, t); }

// There is no return statement, so this relies on stopUnsupported not coming back.
float AnimationChannel_float_List_float::valueState(Pointer &) const { stopUnsupported("valueState"); }

void AnimationChannel_float_List_float::addToValues(float offset) { addToKeyValues(m_keys, offset); }

void AnimationChannel_float_List_float::multiplyValues(float factor) { multiplyKeyValues(m_keys, factor); }

// ---------------------------------------------------------------------------
// MaxNoise float

void AnimationChannel_float_MaxNoise_float::load_(InputStream &stream)
{
    // The fields lie one after another in the stream, so the order of these reads is the format.
    Fp::readPlain(stream, m_seed);
    Fp::readPlain(stream, m_frequency);
    Fp::readPlain(stream, m_strength);
    Fp::readPlain(stream, m_base);
    Fp::readPlain(stream, m_roughness);
    // These words have to be read although value does not use them; otherwise the flag below would
    // be taken from the wrong byte.
    for (u32 &word : m_unused)
        Fp::readPlain(stream, word);
    m_fractal = stream.fread_u8() != 0;
    // Must follow the read of m_roughness, from which the weights derive. Code that changes the
    // roughness later has to call this again.
    calculateOctaveWeights();
}

// Precomputes the weight of octave k as (2^k)^(roughness - 1), so value needs no pow. Roughness 1
// weights the octaves equally, 0 halves each next one, and 0.5 gives octave 2 a weight of 4^-0.5 =
// 0.5.
void AnimationChannel_float_MaxNoise_float::calculateOctaveWeights()
{
    m_octaveWeights[0] = 1.0f;
    for (int k = 1; k < 6; ++k)
        m_octaveWeights[k] = std::pow(static_cast<float>(1 << k), m_roughness - 1.0f);
}

AnimationChannel *AnimationChannel_float_MaxNoise_float::clone() const
{
    return new AnimationChannel_float_MaxNoise_float(*this);
}

float AnimationChannel_float_MaxNoise_float::value(float t) const
{
    // 24 is a constant of the controller's formula.
    const float x = static_cast<float>(maxNoisePermutation[m_seed & 255u]) + (24.0f * t) * m_frequency;
    float noise;
    if (m_fractal) {
        // Adds six octaves, sampled at x, 2x, 4x and so on up to 32x. The sum is not normalized,
        // so a higher roughness also raises the amplitude.
        noise = m_octaveWeights[0] * noiseOctave(x);
        float scale = 2.0f;
        for (int k = 1; k < 6; ++k, scale *= 2.0f)
            noise = noise + m_octaveWeights[k] * noiseOctave(scale * x);
    } else {
        noise = noiseOctave(x);
    }
    // Noise is 0 at a whole x, so the curve passes through m_base there.
    return m_base + m_strength * noise;
}

float AnimationChannel_float_MaxNoise_float::valueState(Pointer &) const { stopUnsupported("valueState"); }

void AnimationChannel_float_MaxNoise_float::addToValues(float offset) { m_base += offset; }

void AnimationChannel_float_MaxNoise_float::multiplyValues(float factor)
{
    // The result is base plus strength times noise, so both have to be scaled; an offset needs
    // only the base.
    m_base *= factor;
    m_strength *= factor;
}

// ---------------------------------------------------------------------------
// Linear point

void AnimationChannel_float_Linear_Point3_float::load_(InputStream &stream)
{
    // 16 bytes per key: time, then x, y and z.
    const s32 n = Fp::readAnimationKeyCount(stream, 16);
    Key *keys = Fp::resizeAnimationKeys(m_keys, n);
    for (s32 i = 0; i < n; ++i) {
        keys[i].time = stream.fread_float();
        keys[i].value.x = stream.fread_float();
        keys[i].value.y = stream.fread_float();
        keys[i].value.z = stream.fread_float();
    }
}

Point3_float AnimationChannel_float_Linear_Point3_float::value(float t) const { return linearValue(m_keys, t); }

// ---------------------------------------------------------------------------
// Bezier point

void AnimationChannel_float_Bezier_Point3_float::load_(InputStream &stream)
{
    // 96 bytes per segment: three axes of 32 bytes each, stored x, y, z within the segment.
    const s32 n = Fp::readAnimationKeyCount(stream, 96);
    Segment *segments = Fp::resizeAnimationKeys(m_segments, n);
    for (s32 i = 0; i < n; ++i)
        for (SegmentChannel &axis : segments[i].axes)
            readBezierSegment(stream, axis);
}

// The state is three consecutive floats, x, y, z. interpolateState and applyState read the same
// layout, so the three methods must change together.
void AnimationChannel_float_Bezier_Point3_float::getState(float t, Pointer &state) const
{
    const Point3_float p = value(t);
    state.write(p.x);
    state.write(p.y);
    state.write(p.z);
}

void AnimationChannel_float_Bezier_Point3_float::interpolateState(Pointer &out, float w, ConstPointer &a,
                                                                  ConstPointer &b) const
{
    // Consumes three floats from each input and writes three. w = 0 gives a and w = 1 gives b;
    // components 2 and 6 with w = 0.25 give 3.
    for (int c = 0; c < 3; ++c) {
        const float va = a.read<float>();
        const float vb = b.read<float>();
        out.write((1.0f - w) * va + w * vb);
    }
}

void AnimationChannel_float_Bezier_Point3_float::applyState(Pointer &state, Animatable &target, s32 parameter) const
{
    Point3_float p;
    p.x = state.read<float>();
    p.y = state.read<float>();
    p.z = state.read<float>();
    target.animatableSet(parameter, p);
}

s32 AnimationChannel_float_Bezier_Point3_float::regTo(Fp::AnimationBlender &blender, Animatable &target,
                                                      s32 parameter) const
{
    // Registers as a three-float entry, the form that setToAndBlend later feeds through
    // blend_float3.
    return blender.add_float3(target, parameter);
}

void AnimationChannel_float_Bezier_Point3_float::setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry,
                                                               float weight, Pointer &) const
{
    const Point3_float p = value(t);
    const float v[3] = {p.x, p.y, p.z};
    blender.blend_float3(entry, weight, v);
}

void AnimationChannel_float_Bezier_Point3_float::forwardToAndBlend(float t, Fp::AnimationBlender &blender,
                                                                   s32 entry, float weight, Pointer &cursor) const
{
    // The point channel keeps no cursor: setToAndBlend ignores it and searches anew, so moving
    // forward costs the same as jumping.
    setToAndBlend(t, blender, entry, weight, cursor);
}

Point3_float AnimationChannel_float_Bezier_Point3_float::value(float t) const
{
    const Segment *s = m_segments.getItems();
    const s32 n = m_segments.getCount();
    // One search on the x axis picks the segment for all three axes. Each axis then solves its own
    // time cubic for t, so the same t can give a different parameter on each.
    const s32 i = findBezierSegment(s, n, t, pointAxis<0>);
    return Point3_float(bezierValue(s, n, i, t, pointAxis<0>), bezierValue(s, n, i, t, pointAxis<1>),
                        bezierValue(s, n, i, t, pointAxis<2>));
}

// ---------------------------------------------------------------------------
// MaxTcb point

void AnimationChannel_float_MaxTcb_Point3_float::load_(InputStream &stream)
{
    // 36 bytes per key: nine floats, with the value's three components between time and tension.
    const s32 n = Fp::readAnimationKeyCount(stream, 36);
    Key *keys = Fp::resizeAnimationKeys(m_keys, n);
    for (s32 i = 0; i < n; ++i) {
        Key &k = keys[i];
        k.time = stream.fread_float();
        k.value.x = stream.fread_float();
        k.value.y = stream.fread_float();
        k.value.z = stream.fread_float();
        k.tension = stream.fread_float();
        k.continuity = stream.fread_float();
        k.bias = stream.fread_float();
        k.easeIn = stream.fread_float();
        k.easeOut = stream.fread_float();
    }
}

Point3_float AnimationChannel_float_MaxTcb_Point3_float::value(float t) const
{
    float v[3];
    // Tension, continuity, bias and easing are stored once per key, so the three components share
    // them, and the key search and the easing run only once.
    tcbValue<3>(m_keys.getItems(), m_keys.getCount(), t, v, [](const Key &k, int c) {
        return c == 0 ? k.value.x : (c == 1 ? k.value.y : k.value.z);
    });
    return Point3_float(v[0], v[1], v[2]);
}

// ---------------------------------------------------------------------------
// List bool

void AnimationChannel_float_List_bool::load_(InputStream &stream)
{
    // 5 bytes per key: a 4-byte time and one byte, where any nonzero byte counts as true.
    const s32 n = Fp::readAnimationKeyCount(stream, 5);
    Key *keys = Fp::resizeAnimationKeys(m_keys, n);
    for (s32 i = 0; i < n; ++i) {
        keys[i].time = stream.fread_float();
        keys[i].value = stream.fread_u8() != 0;
    }
}

AnimationChannel *AnimationChannel_float_List_bool::clone() const { stopUnsupported("clone"); }

// Reduces the keys to the range from `from` to `to` while keeping the stepped value inside it.
// Times are not rebased to zero. For keys (0, true), (2, false), (5, true), cut(1, 4) leaves (1,
// true), (2, false), and cut(3, 4) leaves only (3, false).
void AnimationChannel_float_List_bool::cut(float from, float to)
{
    const Key *k = m_keys.getItems();
    const s32 n = m_keys.getCount();
    if (n == 0)
        return;
    constexpr float tolerance = 0.0001f;
    // Value in force just before `from`. It starts as the first key's value because steppedValue
    // extends that key backwards.
    bool previous = k[0].value;
    s32 first = -1;
    DynamicArray<Key> kept;
    for (s32 i = 0; i < n; ++i) {
        if (k[i].time < from) {
            previous = k[i].value;
        } else if (k[i].time <= to + tolerance) {
            // Only the first key inside the range can need a leading key. None is added if that
            // key is the channel's first, sits at `from` within the tolerance, or repeats the
            // earlier value, because steppedValue then already returns the right value before it.
            if (first < 0) {
                first = i;
                // The value that held at `from` leads when the first kept key changes it.
                if (first != 0 && k[i].time > from + tolerance && k[i].value != previous)
                    kept.add(Key{from, previous});
            }
            kept.add(k[i]);
        }
    }
    // No key fell inside the range, so one key carries the value that held there. A channel that
    // had keys thus never ends up empty.
    if (kept.isEmpty())
        kept.add(Key{from, previous});
    // Assigned last, because k points into m_keys during the loop.
    m_keys = kept;
}

bool AnimationChannel_float_List_bool::value(float t) const { return steppedValue(m_keys, t); }

} // namespace Qv
