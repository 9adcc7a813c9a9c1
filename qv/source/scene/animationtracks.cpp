/*
 * Turns animation records into key arrays and evaluates them at a time. A load_ fills the keys;
 * after that each evaluation finds a Position (key index and fraction), has the kind's pose()
 * build a translation, rotation and scale from it, and passes that to write() for the target or to
 * blend() for the blender. The set calls store the key index in the caller's cursor and the
 * forward calls resume from it, so a set call comes first; the slerp and constant kinds leave the
 * cursor alone. Saved states hold the parts named by stateParts(), in the order translation,
 * rotation, scale.
 */
#include "scene/animationtracks.h"

#include <cmath>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/matrix.h"
#include "scene/animatable.h"
#include "scene/animation.h"
#include "scene/animationkeys.h"
#include "scene/modelcheck.h"

namespace Qv {

// Family is not a parameter: it is expanded where the macro is used, so it has to be defined
// before each group of kinds and names their parent type info. The creator object stands before
// the type info that receives it, so it is constructed first.
#define QV_ANIMATION_TRACK_KIND(Kind, Base)                                                                            \
    static Kind##_creator Kind##Creator;                                                                               \
    template<>                                                                                                         \
    TypeInfo_WithCreatorDerived<AnimationChannel_creator>                                                              \
        TypeInfoableDerived<kType##Kind, Base, Kind, Kind##_creator>::m_stypeInfo(kType##Kind, #Kind, Family::m_stypeInfo, \
                                                                                 Kind##Creator);

// The rotation tracks are quaternion channels; the transform tracks sit
// directly below the float-time family (their value() is only their rotation).
#define Family AnimationChannel_float_Quaternion_float
QV_ANIMATION_TRACK_KIND(AnimationChannel_float_Slerp_Quaternion_float, AnimationSlerpTrackBase)
QV_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Quaternion_float, AnimationRotationTrackBase)
QV_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Quaternion_float_A, AnimationPackedRotationTrackBase)
#undef Family
#define Family AnimationChannel_float
QV_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float, AnimationTQTrackBase)
QV_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float,
                        AnimationTQSTrackBase)
QV_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A,
                        AnimationPackedTQTrackBase)
QV_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A,
                        AnimationPackedTQSTrackBase)
QV_ANIMATION_TRACK_KIND(AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float,
                        AnimationLerpTrackBase)
#undef Family
#undef QV_ANIMATION_TRACK_KIND

namespace {

// The parts of a track that hands nothing to a blender because it does not blend.
constexpr u32 notBlended = 0x100;

// These three stand in for the parts a track does not carry, so that a pose is complete whatever
// its kind.
const Point3_float noTranslation(0.0f, 0.0f, 0.0f);
const Quaternion_float noRotation(0.0f, 0.0f, 0.0f, 1.0f);
const Point3_float unitScale(1.0f, 1.0f, 1.0f);

// At u = 0 this gives a and at u = 1 it gives b, without the rounding that a + u * (b - a) can
// leave at the far end. lerp(10, 20, 0.25) is 7.5 + 5 = 12.5.
float lerp(float a, float b, float u) { return (1.0f - u) * a + u * b; }

Quaternion_float normalised(const Quaternion_float &q)
{
    const float inverse = 1.0f / std::sqrt(q.lengthSquared());
    return Quaternion_float(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// Component by component, no sign alignment; divided by its length when asked.
Quaternion_float lerpRotation(const Quaternion_float &a, const Quaternion_float &b, float u, bool normalise)
{
    // q and -q are the same rotation, but here they are mixed as they stand, so neighbouring keys
    // need matching signs to turn along the shorter arc. interpolateState aligns the signs itself
    // before it calls this.
    const Quaternion_float q(lerp(a.x, b.x, u), lerp(a.y, b.y, u), lerp(a.z, b.z, u), lerp(a.w, b.w, u));
    return normalise ? normalised(q) : q;
}

// A quantised rotation, not normalised.
Quaternion_float dequantised(const s16 *q)
{
    // One factor serves all four components, so the proportions between the stored integers are
    // kept, and with them the rotation.
    return Quaternion_float(q[0] * kPackedRotationUnit, q[1] * kPackedRotationUnit, q[2] * kPackedRotationUnit,
                            q[3] * kPackedRotationUnit);
}

// Between two quantised rotations: interpolated on the quantised values.
Quaternion_float packedRotationBetween(const s16 *a, const s16 *b, float u, bool normalise)
{
    // The common unit cancels when the result is divided by its length, so it is multiplied in
    // only when no normalisation is asked. Between w = 16000 and w = 32000, the others zero, u =
    // 0.5 gives w = 24000, which normalises to 1.
    const Quaternion_float q(lerp(a[0], b[0], u), lerp(a[1], b[1], u), lerp(a[2], b[2], u), lerp(a[3], b[3], u));
    return normalise ? normalised(q) : Quaternion_float(q.x * kPackedRotationUnit, q.y * kPackedRotationUnit,
                                                        q.z * kPackedRotationUnit, q.w * kPackedRotationUnit);
}

// offset + step x u per axis, u taken as unsigned 16-bit (or interpolated).
Point3_float dequantised(const Point3_float &offset, const Point3_float &step, float x, float y, float z)
{
    // With offset 10 and step 0.5 a stored 100 becomes 60. The inputs are floats so that
    // interpolated values, which fall between the stored integers, fit as well.
    return Point3_float(offset.x + step.x * x, offset.y + step.y * y, offset.z + step.z * z);
}

Point3_float dequantised(const Point3_float &offset, const Point3_float &step, const u16 *v)
{
    return dequantised(offset, step, v[0], v[1], v[2]);
}

// Interpolates the stored integers and applies offset and step once. As that mapping is linear,
// the result is that of interpolating the two decoded points, apart from rounding: with offset 10
// and step 0.5, 100 and 200 at u = 0.5 give 150 and so 85.
Point3_float packedBetween(const Point3_float &offset, const Point3_float &step, const u16 *a, const u16 *b, float u)
{
    return dequantised(offset, step, lerp(a[0], b[0], u), lerp(a[1], b[1], u), lerp(a[2], b[2], u));
}

// The matrix of a transform: the rotation rows (each scaled by the scale's
// axis when asked), elements 3, 7 and 11 zero, the translation row and 1.
Matrix_float transformMatrix(const AnimationTransform &pose, bool scaled)
{
    // With the translation in the last row a point multiplies from the left, so scaling the rows
    // applies the scale first, along the unrotated axes, then the rotation, then the translation.
    // Scaling the columns instead would stretch along the rotated axes.
    Matrix_float m = Matrix_float::identity;
    pose.rotation.setRotationTo(m);
    if (scaled)
        for (int row = 0; row < 3; ++row)
            for (int j = 0; j < 3; ++j)
                m.m[4 * row + j] *= pose.scale[row];
    // The loop above stops at row 2, so the translation is not scaled.
    m.setTranslation(pose.translation);
    return m;
}

// Writes 12 bytes and leaves the pointer behind them. The readPoint overloads for states rely on
// this x, y, z order.
void writePoint(Pointer &state, const Tuple3_float &p)
{
    state.write(p.x);
    state.write(p.y);
    state.write(p.z);
}

// The three reads are separate statements because the order in which function arguments are
// evaluated is unspecified; inside the constructor call the axes could be swapped.
Point3_float readPoint(ConstPointer &state)
{
    const float x = state.read<float>();
    const float y = state.read<float>();
    const float z = state.read<float>();
    return Point3_float(x, y, z);
}

// The copy is a ConstPointer, so the call picks the overload above and does not recurse. That call
// moves just the copy, so the caller's pointer is stepped over the three floats by hand.
Point3_float readPoint(Pointer &state)
{
    ConstPointer p(state);
    const Point3_float v = readPoint(p);
    state.advance(12);
    return v;
}

Quaternion_float readRotation(ConstPointer &state) { return state.read<Quaternion_float>(); }

// ---------------------------------------------------------------------------
// Records

// Reads the key count of a keyed record: at least one key, each of at least
// bytesEach bytes in what is left of the stream.
s32 checkKeyCount(InputStream &stream, u32 count, s32 bytesEach)
{
    // Callers run this before the key array is sized, so a broken count is caught before it
    // becomes an allocation. bytesEach is the least a key can take, not its exact size: with 100
    // bytes left and 4 per key, up to 25 keys pass.
    const s64 left = Fp::modelBytesLeft(stream);
    if (count == 0)
        Fp::stopOnAnimationFile("a keyed channel without keys");
    // The first test keeps the cast to s32 below in range. Dividing the bytes left, rather than
    // multiplying the count, avoids a product that could overflow.
    if (count > 0x7FFFFFFFu || static_cast<s64>(count) > left / bytesEach) {
        EmbeddedString<160> text;
        text.format("key count %n does not fit in the %n bytes left", count, left);
        Fp::stopOnAnimationFile(text);
    }
    return static_cast<s32>(count);
}

void readPoint(InputStream &stream, Tuple3_float &p)
{
    p.x = stream.fread_float();
    p.y = stream.fread_float();
    p.z = stream.fread_float();
}

void readRotation(InputStream &stream, Quaternion_float &q)
{
    q.x = stream.fread_float();
    q.y = stream.fread_float();
    q.z = stream.fread_float();
    q.w = stream.fread_float();
}

// The packed key stream (see the header). Decodes one key after the other
// into the running previous key.
class PackedKeyReader
{
public:
    // Says which parts follow the header byte of each key. In rotationOnly the header itself holds
    // the rotation code in its low six bits; in the other two those bits hold the translation
    // digits and the flag that keeps the rotation.
    enum Layout { rotationOnly, translationRotation, translationRotationScale };

    // Consumes the two step words that stand before the first key, so it must be constructed right
    // where the key stream begins.
    PackedKeyReader(InputStream &stream, Layout layout) : m_stream(stream), m_layout(layout)
    {
        // Steps are stored less one, which gives a range of 1 to 65536. Starting one step 0 before
        // zero puts a first key that uses step 0 at time 0: stored words 3 and 4 mean steps 4 and
        // 5, the first key lands at -4 + 4 = 0, and a second key using step 1 at 5.
        m_step0 = s64(stream.fread_u16()) + 1;
        m_step1 = s64(stream.fread_u16()) + 1;
        m_time = -m_step0;
    }

    // Call it once before reading the first key's values, then once per key in stream order.
    // Deltas build on the values left by the previous call, so no key can be skipped or decoded by
    // itself.
    void next()
    {
        // Bits 6 and 7 choose the time step: both clear is step 0, 0x80 is step 1, 0x40 a byte
        // from the stream and 0xC0 a 16-bit word from the stream.
        const u8 h = m_stream.fread_u8();
        s64 step;
        if (!(h & 0x40))
            step = (h & 0x80) ? m_step1 : m_step0;
        else
            step = (h & 0x80) ? s64(m_stream.fread_u16()) : s64(m_stream.fread_u8());
        // The sum is 64-bit so that it can pass the s32 limit and still be compared. An explicit
        // step smaller than step 0 on the first key leaves a negative time, no lower than -65536,
        // which also fits an s32.
        m_time += step;
        if (m_time > 0x7FFFFFFF)
            Fp::stopOnAnimationFile("packed key times run past 2147483647");
        // The time bits may stay in h, because readRotationCode looks at bits 0 to 5 alone.
        if (m_layout == rotationOnly) {
            readRotationCode(h);
            return;
        }
        // The reads follow the stream order: translation digits, then a rotation code unless bit 5
        // says to keep the previous rotation, then the scale digits. Reordering them would misread
        // the rest of the stream.
        readDigits(h & 31u, translation);
        if (!(h & 0x20))
            readRotationCode(m_stream.fread_u8());
        if (m_layout == translationRotationScale)
            readDigits(m_stream.fread_u8() & 31u, scale);
    }

    s32 time() const { return static_cast<s32>(m_time); }

    // Running values that carry over from key to key. They start at zero, so a delta in the first
    // key counts from zero.
    u16 translation[3] = {0, 0, 0};
    s16 rotation[4] = {0, 0, 0, 0};
    u16 scale[3] = {0, 0, 0};

private:
    // One base-3 digit per axis: keep, add a signed byte, or replace.
    void readDigits(u32 c, u16 (&v)[3])
    {
        // The x digit is the least significant. Code 7 is 1 + 2 * 3 + 0 * 9: x takes a signed byte
        // delta, y is replaced by a 16-bit word and z stays as it was, so three bytes are read.
        for (int axis = 0; axis < 3; ++axis, c /= 3) {
            switch (c % 3) {
            case 1:
                // The byte is signed, so 0xFF takes one away. The cast back to u16 wraps: 65535
                // plus 1 becomes 0.
                v[axis] = static_cast<u16>(v[axis] + static_cast<s8>(m_stream.fread_u8()));
                break;
            case 2:
                v[axis] = m_stream.fread_u16();
                break;
            default:
                break;
            }
        }
    }

    // Bits 0 and 1 name the component left out of the stream, bit 2 is its sign, and bits 3 to 5
    // say for each of the other three whether a byte delta or a full 16-bit value follows. Code
    // 0x0B leaves out w, with positive sign, reads a byte delta for x and full values for y and z.
    void readRotationCode(u32 r)
    {
        const int missing = static_cast<int>(r & 3u);
        int stored[3];
        for (int i = 0, k = 0; i < 4; ++i) {
            if (i == missing)
                continue;
            if (r & (8u << k))
                rotation[i] = static_cast<s16>(rotation[i] + static_cast<s8>(m_stream.fread_u8()));
            else
                rotation[i] = static_cast<s16>(m_stream.fread_u16());
            // k counts the stored components, not the axes, so the delta bits move up when an
            // early component is missing: with x left out, y uses bit 3, z bit 4 and w bit 5.
            stored[k++] = rotation[i];
        }
        // The missing component is worked out from the new values of the other three. A later key
        // may store this component as a delta to the result, so a change in calcOther's rounding
        // would carry on into the keys that follow.
        const s32 other = calcOther(stored[0], stored[1], stored[2]);
        rotation[missing] = static_cast<s16>((r & 4u) ? -other : other);
    }

    InputStream &m_stream;
    Layout m_layout;
    s64 m_step0;
    s64 m_step1;
    s64 m_time;
};

// The count word of the packed rotation and T+Q records: bit 31 says a flags
// word follows.
u32 readCountWord(InputStream &stream, u32 &flags)
{
    // The words 0x80000005 and 3 give count 5 and flags 3. With bit 31 clear no second word is
    // consumed and the flags are 0.
    const u32 word = stream.fread_u32();
    flags = 0;
    if (!(word & 0x80000000u))
        return word;
    flags = stream.fread_u32();
    return word & 0x7FFFFFFFu;
}

void readTimeScale(InputStream &stream, float &scale, float &inverse)
{
    scale = stream.fread_float();
    inverse = 1.0f / scale;
}

} // namespace

// The size of the fourth component of a quaternion whose length is 32767 in stored units, rounded
// to the nearest integer; the caller supplies the sign. calcOther(32766, 0, 0) has 65533 left,
// whose root is just under 256, so it returns 256.
s32 calcOther(s32 a, s32 b, s32 c)
{
    // The sum is 64-bit because three squares of s16 values can reach 3 * 2^30, beyond an s32.
    const s64 value = s64(32767) * 32767 - s64(a) * a - s64(b) * b - s64(c) * c;
    // Three components that already reach or exceed the full length leave nothing for the fourth,
    // and a negative value must not go through the unsigned cast below.
    if (value < 1)
        return 0;
    // The bit-by-bit square root; value < 2^30.
    u32 rest = static_cast<u32>(value);
    // bit runs through the powers of four from 2^30 down to 1. At the end root is the integer part
    // of the square root and rest is value - root * root, which the rounding test needs: for 65533
    // they are 255 and 508, and 508 > 255 rounds up to 256.
    u32 root = 0;
    for (u32 bit = 1u << 30; bit != 0; bit >>= 2) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    // To the nearest integer: (root + 1/2)^2 = root^2 + root + 1/4.
    if (rest > root)
        ++root;
    // value is at most 32767 squared, so the result is at most 32767, and both it and its negative
    // fit the s16 the reader stores.
    return static_cast<s32>(root);
}

// ---------------------------------------------------------------------------
// The shared track operations

AnimationChannel *AnimationTrackBase::clone() const { stopUnsupported("clone"); }

// Key i needs a successor, which both callers check. Keys at 2 and 6 with t = 3 give 0.25.
float AnimationTrackBase::fraction(s32 i, float t) const
{
    const float t0 = keyTime(i);
    return (t - t0) / (keyTime(i + 1) - t0);
}

// Searches the whole track without a cursor. Index -1 means before the first key; there and on the
// last key u is 0, as there is no pair to interpolate. The key is looked up with searchTime(t),
// while fraction gets t itself.
AnimationTrackBase::Position AnimationTrackBase::seek(float t) const
{
    const s32 n = keyCount();
    const s32 i = Fp::findAnimationKeyAt(n, searchTime(t), [this](s32 k) { return keyTime(k); });
    return Position{i, (i >= 0 && i < n - 1) ? fraction(i, t) : 0.0f};
}

// Walks from the cursor's key, so the cost is the number of keys passed rather than a search. It
// does not step back: a time before key from leaves the index where it is, so a jump back in time
// goes through seek. With keys at 0, 1 and 2, from = 0 and t = 2.5 give index 2 and u = 0.
AnimationTrackBase::Position AnimationTrackBase::advance(float t, s32 from) const
{
    const s32 n = keyCount();
    const float s = searchTime(t);
    // Cursors hold only positions this track wrote; anything else starts over.
    s32 i = (from < -1 || from > n - 1) ? -1 : from;
    // Index -1 needs no case of its own, since i + 1 is then key 0.
    while (i < n - 1 && s >= keyTime(i + 1))
        ++i;
    return Position{i, (i >= 0 && i < n - 1) ? fraction(i, t) : 0.0f};
}

// Writes just the parts in stateParts(), with the rotation normalised between keys. applyState and
// interpolateState read them in this same order, so a change of order or parts has to be made in
// all three.
void AnimationTrackBase::getState(float t, Pointer &state) const
{
    const AnimationTransform p = pose(seek(t), true);
    const u32 parts = stateParts();
    if (parts & partTranslation)
        writePoint(state, p.translation);
    if (parts & partRotation)
        state.write(p.rotation);
    if (parts & partScale)
        writePoint(state, p.scale);
}

// Parts missing from the state keep their neutral values, so write() gets a complete pose.
void AnimationTrackBase::applyState(Pointer &state, Animatable &target, s32 parameter) const
{
    AnimationTransform p{noTranslation, noRotation, unitScale};
    const u32 parts = stateParts();
    if (parts & partTranslation)
        p.translation = readPoint(state);
    if (parts & partRotation)
        p.rotation = state.read<Quaternion_float>();
    if (parts & partScale)
        p.scale = readPoint(state);
    write(p, target, parameter, false);
}

// The last argument tells write() that the call came from here. Of the kinds in this file, the
// packed rotation is the one that acts on it.
void AnimationTrackBase::apply(float t, Animatable &target, s32 parameter) const
{
    write(pose(seek(t), true), target, parameter, true);
}

// Leaves the key index in the cursor as the starting point for forwardToAndApply and
// forwardToAndBlend.
void AnimationTrackBase::setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const
{
    const Position at = seek(t);
    cursor.write<s32>(at.index);
    write(pose(at, true), target, parameter, false);
}

void AnimationTrackBase::forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const
{
    // peek leaves the pointer in place, so the write below replaces the same slot.
    const Position at = advance(t, cursor.peek<s32>());
    cursor.write<s32>(at.index);
    write(pose(at, true), target, parameter, false);
}

// Registers the same kind of entry whatever parts the track blends; blend() later picks the call
// that fits. The returned value is the entry to pass to the blend calls.
s32 AnimationTrackBase::regTo(Fp::AnimationBlender &blender, Animatable &target, s32 parameter) const
{
    if (blendParts() == notBlended)
        stopUnsupported("blending");
    return blender.add_tqs(target, parameter);
}

// Weights one pose into an entry made by regTo. No parts at all is a valid answer and adds
// nothing, while notBlended stops.
void AnimationTrackBase::blend(const AnimationTransform &p, Fp::AnimationBlender &blender, s32 entry,
                               float weight) const
{
    const u32 parts = blendParts();
    if (parts == notBlended)
        stopUnsupported("blending");
    if (!(parts & partRotation))
        return;
    // Scale is tested first because a track that has it is blended with all three parts; testing
    // translation first would drop the scale.
    if (parts & partScale)
        blender.blend_tqs(entry, weight, p.translation, p.rotation, p.scale);
    else if (parts & partTranslation)
        blender.blend_tq(entry, weight, p.translation, p.rotation);
    else
        blender.blend_q(entry, weight, p.rotation);
}

void AnimationTrackBase::setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                                       Pointer &cursor) const
{
    // Checked before the seek, so a kind that does not blend stops without having touched the
    // cursor.
    if (blendParts() == notBlended)
        stopUnsupported("blending");
    const Position at = seek(t);
    cursor.write<s32>(at.index);
    // Unlike in setToAndApply, a rotation interpolated linearly between two keys is handed over
    // without being normalised.
    blend(pose(at, false), blender, entry, weight);
}

void AnimationTrackBase::forwardToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                                           Pointer &cursor) const
{
    if (blendParts() == notBlended)
        stopUnsupported("blending");
    const Position at = advance(t, cursor.peek<s32>());
    cursor.write<s32>(at.index);
    blend(pose(at, false), blender, entry, weight);
}

// Kinds that blend override this. With this default, regTo and the two blend calls of this class
// stop.
u32 AnimationTrackBase::blendParts() const { return notBlended; }

// Gives the rotation alone, so a translation or scale in the track does not show here.
Quaternion_float AnimationTrackBase::value(float t) const { return pose(seek(t), true).rotation; }

void AnimationLerpTrackBase::interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const
{
    // a and b hold states of the same layout and are read in step, part by part. The two reads
    // inside one call move different pointers, so their order does not matter.
    const u32 parts = stateParts();
    if (parts & partTranslation)
        writePoint(out, lerp(readPoint(a), readPoint(b), w));
    if (parts & partRotation) {
        const Quaternion_float qa = readRotation(a);
        Quaternion_float qb = readRotation(b);
        // The two states may differ in sign although the rotations are close. For (0, 0, 0, 1) and
        // (0, 0, 0, -1) at w = 0.5 the plain mix is zero and has no length to divide by; after the
        // flip the result is (0, 0, 0, 1).
        if (qa.dot(qb) < 0.0f)
            qb = -qb;
        out.write(lerpRotation(qa, qb, w, true));
    }
    if (parts & partScale)
        writePoint(out, lerp(readPoint(a), readPoint(b), w));
}


// ---------------------------------------------------------------------------
// The kinds

namespace {

using Position = AnimationTrackBase::Position;

// The first key's parts before the first key, the last key's from the last
// key on, else between(key i, key i + 1, u).
template<class Key, class Parts, class Between>
AnimationTransform poseAt(const DynamicArray<Key> &keys, Position at, Parts parts, Between between)
{
    // Holds the end keys instead of extrapolating, and needs at least one key. With a single key,
    // index 0 is also the last, so keys[1] is not touched. The kinds pass their normalise flag to
    // between alone, so a rotation held at either end comes out as stored or decoded.
    const s32 n = keys.getCount();
    if (at.index < 0)
        return parts(keys[0]);
    if (at.index >= n - 1)
        return parts(keys[n - 1]);
    return between(keys[at.index], keys[at.index + 1], at.u);
}

void readRotationKeys(InputStream &stream, DynamicArray<AnimationRotationKey> &keys)
{
    // 20 bytes a key: a 4-byte time and a 16-byte quaternion.
    const s32 n = Fp::readAnimationKeyCount(stream, 20);
    AnimationRotationKey *k = Fp::resizeAnimationKeys(keys, n);
    for (s32 i = 0; i < n; ++i) {
        k[i].time = stream.fread_float();
        readRotation(stream, k[i].rotation);
    }
}

AnimationTransform rotationPose(const Quaternion_float &q) { return {noTranslation, q, unitScale}; }

void copyRotation(const PackedKeyReader &reader, s16 (&rotation)[4])
{
    for (int c = 0; c < 4; ++c)
        rotation[c] = reader.rotation[c];
}

void copyPoint(const u16 (&from)[3], u16 (&to)[3])
{
    for (int c = 0; c < 3; ++c)
        to[c] = from[c];
}

// Decodes n keys of the stream; copy takes the parts a kind keeps.
template<class Key, class Copy>
void readPackedKeys(InputStream &stream, s32 n, PackedKeyReader::Layout layout, DynamicArray<Key> &keys, Copy copy)
{
    // The reader takes its two step words here, before any key. The count has been checked by
    // then, because checkKeyCount runs as an argument of the call. The rotation is copied for
    // every layout since all three carry one; copy adds the parts that differ.
    PackedKeyReader reader(stream, layout);
    Key *k = Fp::resizeAnimationKeys(keys, n);
    for (s32 i = 0; i < n; ++i) {
        reader.next();
        k[i].time = reader.time();
        copyRotation(reader, k[i].rotation);
        copy(reader, k[i]);
    }
}

} // namespace

// --- Slerp rotation

void AnimationChannel_float_Slerp_Quaternion_float::load_(InputStream &stream) { readRotationKeys(stream, m_keys); }

// Uses the same slerp as pose() does between keys, so states and keys are interpolated by one
// rule.
void AnimationChannel_float_Slerp_Quaternion_float::interpolateState(Pointer &out, float w, ConstPointer &a,
                                                                     ConstPointer &b) const
{
    const Quaternion_float qa = readRotation(a);
    const Quaternion_float qb = readRotation(b);
    out.write(qa.getSlerp_acute(qb, w));
}

// Searches afresh on each call and neither reads nor writes the cursor, so the forward call of
// this kind does not depend on an earlier set call.
void AnimationChannel_float_Slerp_Quaternion_float::setToAndApply(float t, Animatable &target, s32 parameter,
                                                                  Pointer &) const
{
    apply(t, target, parameter);
}

void AnimationChannel_float_Slerp_Quaternion_float::forwardToAndApply(float t, Animatable &target, s32 parameter,
                                                                      Pointer &) const
{
    apply(t, target, parameter);
}

// The normalise flag has no effect here: both settings take the slerp.
AnimationTransform AnimationChannel_float_Slerp_Quaternion_float::pose(Position at, bool) const
{
    return poseAt(
        m_keys, at, [](const AnimationRotationKey &k) { return rotationPose(k.rotation); },
        [](const AnimationRotationKey &a, const AnimationRotationKey &b, float u) {
            return rotationPose(a.rotation.getSlerp_acute(b.rotation, u));
        });
}

// The target gets a quaternion, where the transform kinds write a matrix.
void AnimationChannel_float_Slerp_Quaternion_float::write(const AnimationTransform &p, Animatable &target,
                                                          s32 parameter, bool) const
{
    target.animatableSet(parameter, p.rotation);
}

// --- Lerp rotation

void AnimationChannel_float_Lerp_Quaternion_float::load_(InputStream &stream) { readRotationKeys(stream, m_keys); }

AnimationTransform AnimationChannel_float_Lerp_Quaternion_float::pose(Position at, bool normalise) const
{
    return poseAt(
        m_keys, at, [](const AnimationRotationKey &k) { return rotationPose(k.rotation); },
        [normalise](const AnimationRotationKey &a, const AnimationRotationKey &b, float u) {
            return rotationPose(lerpRotation(a.rotation, b.rotation, u, normalise));
        });
}

void AnimationChannel_float_Lerp_Quaternion_float::write(const AnimationTransform &p, Animatable &target,
                                                         s32 parameter, bool) const
{
    target.animatableSet(parameter, p.rotation);
}

// --- packed rotation

void AnimationChannel_float_Lerp_Quaternion_float_A::load_(InputStream &stream)
{
    readTimeScale(stream, m_timeScale, m_inverseTimeScale);
    const u32 count = readCountWord(stream, m_flags);
    // Both are reset before the flags are looked at, so a part whose bit is clear is neutral even
    // if the object held other values. Bit 0 brings the offset and bit 1 the scale, in that order
    // in the stream.
    m_offset = noTranslation;
    m_scale = unitScale;
    if (m_flags & 1u)
        readPoint(stream, m_offset);
    if (m_flags & 2u)
        readPoint(stream, m_scale);
    // A key takes at least its code and three byte deltas.
    readPackedKeys(stream, checkKeyCount(stream, count, 4), PackedKeyReader::rotationOnly, m_keys,
                   [](const PackedKeyReader &, AnimationPackedRotationKey &) {});
}

// Offset and scale are constant over the track and are copied into each pose; the keys supply just
// the rotation.
AnimationTransform AnimationChannel_float_Lerp_Quaternion_float_A::pose(Position at, bool normalise) const
{
    return poseAt(
        m_keys, at,
        [this](const AnimationPackedRotationKey &k) {
            return AnimationTransform{m_offset, dequantised(k.rotation), m_scale};
        },
        [this, normalise](const AnimationPackedRotationKey &a, const AnimationPackedRotationKey &b, float u) {
            return AnimationTransform{m_offset, packedRotationBetween(a.rotation, b.rotation, u, normalise), m_scale};
        });
}

void AnimationChannel_float_Lerp_Quaternion_float_A::write(const AnimationTransform &p, Animatable &target,
                                                           s32 parameter, bool fromApply) const
{
    // apply writes the quaternion even when the record has an offset or scale. The set, forward
    // and state calls write a full matrix as soon as any flag is set, with the scale included if
    // bit 1 is.
    if (m_flags == 0 || fromApply)
        target.animatableSet(parameter, p.rotation);
    else
        target.animatableSet(parameter, transformMatrix(p, (m_flags & 2u) != 0));
}

u32 AnimationChannel_float_Lerp_Quaternion_float_A::blendParts() const
{
    // Any flag brings the translation along. With flags 2 it is the zero offset, since the scaled
    // blend call takes all three parts.
    if (m_flags == 0)
        return partRotation;
    return (m_flags & 2u) ? (partTranslation | partRotation | partScale) : (partTranslation | partRotation);
}

// --- T+Q

void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float::load_(InputStream &stream)
{
    // 32 bytes a key: time 4, translation 12, rotation 16.
    const s32 n = Fp::readAnimationKeyCount(stream, 32);
    AnimationTQKey *keys = Fp::resizeAnimationKeys(m_keys, n);
    for (s32 i = 0; i < n; ++i) {
        keys[i].time = stream.fread_float();
        readPoint(stream, keys[i].translation);
        readRotation(stream, keys[i].rotation);
    }
}

AnimationTransform AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float::pose(Position at,
                                                                                          bool normalise) const
{
    return poseAt(
        m_keys, at, [](const AnimationTQKey &k) { return AnimationTransform{k.translation, k.rotation, unitScale}; },
        [normalise](const AnimationTQKey &a, const AnimationTQKey &b, float u) {
            return AnimationTransform{lerp(a.translation, b.translation, u),
                                      lerpRotation(a.rotation, b.rotation, u, normalise), unitScale};
        });
}

void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float::write(const AnimationTransform &p,
                                                                                 Animatable &target, s32 parameter,
                                                                                 bool) const
{
    target.animatableSet(parameter, transformMatrix(p, false));
}

// --- T+Q+S

void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float::load_(InputStream &stream)
{
    // 44 bytes a key: the 32 of the translation and rotation kind and 12 for the scale.
    const s32 n = Fp::readAnimationKeyCount(stream, 44);
    AnimationTQSKey *keys = Fp::resizeAnimationKeys(m_keys, n);
    for (s32 i = 0; i < n; ++i) {
        keys[i].time = stream.fread_float();
        readPoint(stream, keys[i].translation);
        readRotation(stream, keys[i].rotation);
        readPoint(stream, keys[i].scale);
    }
}

AnimationTransform
AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float::pose(Position at,
                                                                                          bool normalise) const
{
    return poseAt(
        m_keys, at,
        [](const AnimationTQSKey &k) { return AnimationTransform{k.translation, k.rotation, k.scale}; },
        [normalise](const AnimationTQSKey &a, const AnimationTQSKey &b, float u) {
            return AnimationTransform{lerp(a.translation, b.translation, u),
                                      lerpRotation(a.rotation, b.rotation, u, normalise), lerp(a.scale, b.scale, u)};
        });
}

void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float::write(
    const AnimationTransform &p, Animatable &target, s32 parameter, bool) const
{
    target.animatableSet(parameter, transformMatrix(p, true));
}

// --- packed T+Q

void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A::load_(InputStream &stream)
{
    // The fields are read in stream order: time scale, offset, step, count word, then the optional
    // scale. Here bit 0 of the flags means the scale, whereas in the packed rotation record it
    // means the offset.
    readTimeScale(stream, m_timeScale, m_inverseTimeScale);
    readPoint(stream, m_translationOffset);
    readPoint(stream, m_translationStep);
    const u32 count = readCountWord(stream, m_flags);
    m_scale = unitScale;
    if (m_flags & 1u)
        readPoint(stream, m_scale);
    // A key that repeats its predecessor is its header byte alone.
    readPackedKeys(stream, checkKeyCount(stream, count, 1), PackedKeyReader::translationRotation, m_keys,
                   [](const PackedKeyReader &reader, AnimationPackedTQKey &k) {
                       copyPoint(reader.translation, k.translation);
                   });
}

// Translation and rotation are interpolated on the stored integers and decoded afterwards. The
// scale is one value for the whole track.
AnimationTransform AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A::pose(Position at,
                                                                                            bool normalise) const
{
    return poseAt(
        m_keys, at,
        [this](const AnimationPackedTQKey &k) {
            return AnimationTransform{dequantised(m_translationOffset, m_translationStep, k.translation),
                                      dequantised(k.rotation), m_scale};
        },
        [this, normalise](const AnimationPackedTQKey &a, const AnimationPackedTQKey &b, float u) {
            return AnimationTransform{
                packedBetween(m_translationOffset, m_translationStep, a.translation, b.translation, u),
                packedRotationBetween(a.rotation, b.rotation, u, normalise), m_scale};
        });
}

void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A::write(const AnimationTransform &p,
                                                                                   Animatable &target, s32 parameter,
                                                                                   bool) const
{
    // The scale is multiplied in when the record carries one; otherwise it is the unit scale and
    // the step is skipped. blendParts makes the same choice.
    target.animatableSet(parameter, transformMatrix(p, (m_flags & 1u) != 0));
}

u32 AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A::blendParts() const
{
    return (m_flags & 1u) ? (partTranslation | partRotation | partScale) : (partTranslation | partRotation);
}

// --- packed T+Q+S

void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A::load_(
    InputStream &stream)
{
    // This record has no flags: offset and step for both translation and scale are present, and
    // the count is a plain word. The count is read as an argument of checkKeyCount, so the bytes
    // left are measured after it.
    readTimeScale(stream, m_timeScale, m_inverseTimeScale);
    readPoint(stream, m_translationOffset);
    readPoint(stream, m_translationStep);
    readPoint(stream, m_scaleOffset);
    readPoint(stream, m_scaleStep);
    // A key takes at least its header byte and its scale code.
    readPackedKeys(stream, checkKeyCount(stream, stream.fread_u32(), 2), PackedKeyReader::translationRotationScale,
                   m_keys, [](const PackedKeyReader &reader, AnimationPackedTQSKey &k) {
                       copyPoint(reader.translation, k.translation);
                       copyPoint(reader.scale, k.scale);
                   });
}

AnimationTransform
AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A::pose(Position at,
                                                                                            bool normalise) const
{
    return poseAt(
        m_keys, at,
        [this](const AnimationPackedTQSKey &k) {
            return AnimationTransform{dequantised(m_translationOffset, m_translationStep, k.translation),
                                      dequantised(k.rotation), dequantised(m_scaleOffset, m_scaleStep, k.scale)};
        },
        [this, normalise](const AnimationPackedTQSKey &a, const AnimationPackedTQSKey &b, float u) {
            return AnimationTransform{
                packedBetween(m_translationOffset, m_translationStep, a.translation, b.translation, u),
                packedRotationBetween(a.rotation, b.rotation, u, normalise),
                packedBetween(m_scaleOffset, m_scaleStep, a.scale, b.scale, u)};
        });
}

void AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A::write(
    const AnimationTransform &p, Animatable &target, s32 parameter, bool) const
{
    // The scale comes from the keys, so it goes into every matrix, with no flag to ask.
    target.animatableSet(parameter, transformMatrix(p, true));
}

// --- constant transform

void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::load_(InputStream &stream)
{
    // Bits 0, 1 and 2 announce translation, rotation and scale, stored in that order. Flags 5 are
    // followed by 24 bytes, translation and scale, and the rotation stays neutral.
    m_flags = stream.fread_u32();
    m_transform = AnimationTransform{noTranslation, noRotation, unitScale};
    if (m_flags & 1u)
        readPoint(stream, m_transform.translation);
    if (m_flags & 2u)
        readRotation(stream, m_transform.rotation);
    if (m_flags & 4u)
        readPoint(stream, m_transform.scale);
}

// Nothing depends on the time, so there is no position to keep and the cursor is left as it is.
void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::setToAndApply(
    float t, Animatable &target, s32 parameter, Pointer &) const
{
    apply(t, target, parameter);
}

void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::forwardToAndApply(
    float t, Animatable &target, s32 parameter, Pointer &) const
{
    apply(t, target, parameter);
}

// Reads all three parts, 40 bytes, whatever the flags say, so stateParts() has to name all three
// for getState to write a matching state. The result is a full matrix, while write() may set a
// rotation or nothing.
void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::applyState(
    Pointer &state, Animatable &target, s32 parameter) const
{
    AnimationTransform p;
    p.translation = readPoint(state);
    p.rotation = state.read<Quaternion_float>();
    p.scale = readPoint(state);
    target.animatableSet(parameter, transformMatrix(p, true));
}

// Passes the stored transform straight to blend(), which picks the parts by the flags. A record
// without a rotation contributes nothing.
void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::setToAndBlend(
    float, Fp::AnimationBlender &blender, s32 entry, float weight, Pointer &) const
{
    blend(m_transform, blender, entry, weight);
}

void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::forwardToAndBlend(
    float, Fp::AnimationBlender &blender, s32 entry, float weight, Pointer &) const
{
    blend(m_transform, blender, entry, weight);
}

AnimationTransform AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::pose(Position,
                                                                                                   bool) const
{
    return m_transform;
}

void AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::write(const AnimationTransform &p,
                                                                                         Animatable &target,
                                                                                         s32 parameter, bool) const
{
    // Without a rotation the target is left untouched, even if there is a translation or scale.
    // Without a translation just the quaternion is written, so flags 6 drop the scale; flags 3
    // write a matrix without scale and flags 7 one with it.
    if (!(m_flags & 2u))
        return;
    if (!(m_flags & 1u))
        target.animatableSet(parameter, p.rotation);
    else
        target.animatableSet(parameter, transformMatrix(p, (m_flags & 4u) != 0));
}

u32 AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float::blendParts() const
{
    // The same cases as in write(), to be kept in step with it. Zero is not notBlended: it makes
    // blend() return quietly, and regTo still registers an entry.
    if (!(m_flags & 2u))
        return 0;
    if (!(m_flags & 1u))
        return partRotation;
    return (m_flags & 4u) ? (partTranslation | partRotation | partScale) : (partTranslation | partRotation);
}

} // namespace Qv
