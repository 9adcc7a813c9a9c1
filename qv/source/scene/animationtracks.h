#pragma once
// The rotation and transform-track channel kinds: what skeletal and node
// animation exported from the modelling tool mostly consists of.
//
// Records in animation files (after the channel's type id; little-endian,
// every keyed record needs at least one key):
//
//   Slerp rotation (12417), Lerp rotation (12418)
//       u32 n; n x (f32 time, f32 x, y, z, w)
//   T+Q (12835)      u32 n; n x (f32 time, 3 f32 translation, 4 f32 rotation)
//   T+Q+S (12836)    u32 n; n x (f32 time, translation, rotation, 3 f32 scale)
//   Constant transform (12839)
//       u32 flags; bit 0: 3 f32 translation, bit 1: 4 f32 rotation, bit 2:
//       3 f32 scale
//   Packed rotation (12419)
//       f32 time scale; u32 count word (bit 31: a u32 flags word follows,
//       with bit 0 three f32 of constant offset, with bit 1 three f32 of
//       constant scale); the key stream
//   Packed T+Q (12837)
//       f32 time scale, 3 f32 translation offset, 3 f32 translation step;
//       u32 count word (bit 31: flags word; its bit 0: three f32 of constant
//       scale); the key stream
//   Packed T+Q+S (12838)
//       f32 time scale, translation offset and step, scale offset and step
//       (3 f32 each); u32 key count; the key stream
//
// The packed ("_A") kinds keep 16-bit quantised keys: a rotation component q
// means q / 32767, a translation or scale component u (unsigned) means
// offset + step x u, and a key time k means k / time scale in key time. The
// key stream codes every key against the one before it:
//   u16 default steps D0, D1; the key before the first has time -(D0 + 1)
//   and all components 0. Per key a header byte h:
//   - time: h bit 6 clear: a step of D0 + 1 (bit 7 clear) or D1 + 1 (bit 7
//     set); bit 6 set: the step follows as a u8 (bit 7 clear) or u16;
//   - T+Q and T+Q+S: h & 31 holds one base-3 digit per translation axis
//     (x = c % 3, y = c / 3 % 3, z = c / 9 % 3): 0 keeps the component, 1 adds
//     a signed byte that follows, 2 replaces it with an i16 that follows;
//   - rotation: the rotation kind's code is h itself; T+Q and T+Q+S repeat
//     the previous rotation when h bit 5 is set, else a code byte r follows.
//     r & 3 is the component that is not stored; the three others follow in
//     index order, each a signed byte added to the previous value (r bit 3,
//     4, 5 for the first, second, third) or an i16 that replaces it; the
//     missing one is calcOther of them, negated when r bit 2 is set;
//   - T+Q+S: a scale code byte with base-3 digits like the translation's.
// Key times add up in 32 bits: they do not wrap past 65535.
//
// What the kinds write into their targets: the rotation kinds a quaternion
// (the packed one with a flags word a matrix with its constant offset and
// scale, except in apply); the T+Q and T+Q+S kinds a matrix (rotation rows,
// each scaled by the scale's axis for T+Q+S, translation row); the constant
// transform nothing without a rotation, the quaternion without a
// translation, else the matrix (scaled when it has a scale).
//
// Every kind but the Slerp one interpolates rotations linearly and
// normalises (no sign alignment between keys); the Slerp kind takes the
// shorter arc. Cursors (4 bytes, the key index) let forwardToAndApply go on
// from the last key; the Slerp and constant kinds keep none.
#include "base/dynamicarray.h"
#include "scene/animationchannel.h"

namespace Qv {

inline constexpr u32 kTypeAnimationChannel_float_Slerp_Quaternion_float = 12417;
inline constexpr u32 kTypeAnimationChannel_float_Lerp_Quaternion_float = 12418;
inline constexpr u32 kTypeAnimationChannel_float_Lerp_Quaternion_float_A = 12419;
inline constexpr u32 kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float = 12835;
inline constexpr u32 kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float = 12836;
inline constexpr u32 kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A = 12837;
inline constexpr u32 kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A =
    12838;
inline constexpr u32 kTypeAnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float = 12839;

// The value of one quantised rotation unit, the float nearest to 1 / 32767.
inline constexpr float kPackedRotationUnit = 3.0518509e-05f;

// The component of a unit quaternion that a packed key leaves out, from the
// three it stores (all in units of 1 / 32767): the nearest integer to the
// square root of 32767^2 - a^2 - b^2 - c^2, or 0 when that is below 1.
// Exact in integers.
s32 calcOther(s32 a, s32 b, s32 c);

// Translation, rotation and scale: the state of the transform tracks (40
// bytes, in this order; the T+Q kinds use the first 28).
struct AnimationTransform
{
    Point3_float translation;
    Quaternion_float rotation;
    Point3_float scale;
};

struct AnimationRotationKey
{
    float time;
    Quaternion_float rotation;
};
struct AnimationTQKey
{
    float time;
    Point3_float translation;
    Quaternion_float rotation;
};
struct AnimationTQSKey
{
    float time;
    Point3_float translation;
    Quaternion_float rotation;
    Point3_float scale;
};

// Decoded keys of the packed kinds: quantised time and components.
struct AnimationPackedRotationKey
{
    s32 time;
    s16 rotation[4];
};
struct AnimationPackedTQKey
{
    s32 time;
    u16 translation[3];
    s16 rotation[4];
};
struct AnimationPackedTQSKey
{
    s32 time;
    u16 translation[3];
    s16 rotation[4];
    u16 scale[3];
};

class AnimationChannel_float_Slerp_Quaternion_float;
class AnimationChannel_float_Lerp_Quaternion_float;
class AnimationChannel_float_Lerp_Quaternion_float_A;
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float;
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float;
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A;
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A;
class AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float;

class AnimationChannel_float_Slerp_Quaternion_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Slerp_Quaternion_float>
{
};
class AnimationChannel_float_Lerp_Quaternion_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Lerp_Quaternion_float>
{
};
class AnimationChannel_float_Lerp_Quaternion_float_A_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Lerp_Quaternion_float_A>
{
};
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float>
{
};
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_creator
    : public AnimationChannelKind_creator<
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float>
{
};
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A>
{
};
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A_creator
    : public AnimationChannelKind_creator<
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A>
{
};
class AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float>
{
};

// What every keyed rotation and transform kind shares: the state, cursor
// and blending operations over a pose evaluated at a key position. A kind
// gives its key count, the key position of a time and the pose there, and
// how a pose reaches a target.
class AnimationTrackBase : public AnimationChannel_float_Quaternion_float
{
public:
    // Where a time falls: the key index (-1 before the first key, n - 1 from
    // the last key on) and, between keys i and i + 1, the fraction u.
    struct Position
    {
        s32 index;
        float u;
    };

    s32 cacheSize() const override { return 4; }
    AnimationChannel *clone() const override;
    void getState(float t, Pointer &state) const override;
    void applyState(Pointer &state, Animatable &target, s32 parameter) const override;
    void apply(float t, Animatable &target, s32 parameter) const override;
    void setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    void forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    s32 regTo(Fp::AnimationBlender &blender, Animatable &target, s32 parameter) const override;
    void setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                       Pointer &cursor) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                           Pointer &cursor) const override;
    Quaternion_float value(float t) const override;

    // The key position by search, and going on from a cursor's index.
    Position seek(float t) const;
    Position advance(float t, s32 from) const;

protected:
    // What a kind's state holds and what it writes and blends.
    enum Parts : u32 {
        partTranslation = 1,
        partRotation = 2,
        partScale = 4,
    };

    virtual s32 keyCount() const = 0;
    // The time of key i on the scale the search compares (key time, or
    // quantised time for the packed kinds), and t on that scale.
    virtual float keyTime(s32 i) const = 0;
    virtual float searchTime(float t) const { return t; }
    // The fraction of t between keys i and i + 1.
    virtual float fraction(s32 i, float t) const;
    // The pose at a position; the rotation between keys normalised or, for
    // blending, not.
    virtual AnimationTransform pose(Position at, bool normalised) const = 0;
    // The parts of the state (stateSize covers them in order).
    virtual u32 stateParts() const = 0;
    // Writes a pose into the target; fromApply for apply itself.
    virtual void write(const AnimationTransform &pose, Animatable &target, s32 parameter, bool fromApply) const = 0;
    // The parts handed to the blender (none: it blends nothing); the kinds
    // that do not blend keep this default, which makes blending the fatal stop.
    virtual u32 blendParts() const;

    void blend(const AnimationTransform &pose, Fp::AnimationBlender &blender, s32 entry, float weight) const;
};

// The kinds below interpolate rotations linearly and normalise; their state
// blends rotations with the sign of b aligned to a.
class AnimationLerpTrackBase : public AnimationTrackBase
{
public:
    void interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const override;
};

// A track over an array of keys whose `time` the search compares.
template<class Key, class Base>
class AnimationKeyedTrack : public Base
{
public:
    DynamicArray<Key> m_keys;

protected:
    s32 keyCount() const override { return m_keys.getCount(); }
    float keyTime(s32 i) const override { return static_cast<float>(m_keys[i].time); }
};

// The packed kinds: quantised key times k, compared with t x time scale s;
// between keys u = (t - k_i / s) / ((k_(i+1) - k_i) / s).
template<class Key>
class AnimationPackedTrack : public AnimationKeyedTrack<Key, AnimationLerpTrackBase>
{
public:
    float m_timeScale = 1.0f;
    float m_inverseTimeScale = 1.0f;

protected:
    float searchTime(float t) const override { return t * m_timeScale; }
    float fraction(s32 i, float t) const override
    {
        const s32 k0 = this->m_keys[i].time;
        const s32 k1 = this->m_keys[i + 1].time;
        return (t - static_cast<float>(k0) * m_inverseTimeScale) / (static_cast<float>(k1 - k0) * m_inverseTimeScale);
    }
};

using AnimationSlerpTrackBase = AnimationKeyedTrack<AnimationRotationKey, AnimationTrackBase>;
using AnimationRotationTrackBase = AnimationKeyedTrack<AnimationRotationKey, AnimationLerpTrackBase>;
using AnimationTQTrackBase = AnimationKeyedTrack<AnimationTQKey, AnimationLerpTrackBase>;
using AnimationTQSTrackBase = AnimationKeyedTrack<AnimationTQSKey, AnimationLerpTrackBase>;
using AnimationPackedRotationTrackBase = AnimationPackedTrack<AnimationPackedRotationKey>;
using AnimationPackedTQTrackBase = AnimationPackedTrack<AnimationPackedTQKey>;
using AnimationPackedTQSTrackBase = AnimationPackedTrack<AnimationPackedTQSKey>;

// Keys of (time, rotation); spherical interpolation along the shorter arc,
// not normalised. No cursor, no blending.
class AnimationChannel_float_Slerp_Quaternion_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Slerp_Quaternion_float, AnimationSlerpTrackBase,
                                 AnimationChannel_float_Slerp_Quaternion_float,
                                 AnimationChannel_float_Slerp_Quaternion_float_creator>
{
public:
    void load_(InputStream &stream);
    s32 stateSize() const override { return 16; }
    s32 cacheSize() const override { return 0; }
    void interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const override;
    void setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    void forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;

protected:
    AnimationTransform pose(Position at, bool normalised) const override;
    u32 stateParts() const override { return partRotation; }
    void write(const AnimationTransform &pose, Animatable &target, s32 parameter, bool fromApply) const override;
};

// Keys of (time, rotation), linear and normalised. No blending.
class AnimationChannel_float_Lerp_Quaternion_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Lerp_Quaternion_float, AnimationRotationTrackBase,
                                 AnimationChannel_float_Lerp_Quaternion_float,
                                 AnimationChannel_float_Lerp_Quaternion_float_creator>
{
public:
    void load_(InputStream &stream);
    s32 stateSize() const override { return 16; }

protected:
    AnimationTransform pose(Position at, bool normalised) const override;
    u32 stateParts() const override { return partRotation; }
    void write(const AnimationTransform &pose, Animatable &target, s32 parameter, bool fromApply) const override;
};

// Packed rotation keys. With a flags word it writes a matrix: the rotation
// rows (each scaled by the constant scale's axis with flags bit 1) and the
// constant offset as translation; apply always writes the quaternion.
class AnimationChannel_float_Lerp_Quaternion_float_A
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Lerp_Quaternion_float_A, AnimationPackedRotationTrackBase,
                                 AnimationChannel_float_Lerp_Quaternion_float_A,
                                 AnimationChannel_float_Lerp_Quaternion_float_A_creator>
{
public:
    void load_(InputStream &stream);
    s32 stateSize() const override { return 16; }

    u32 m_flags = 0;
    Point3_float m_offset = Point3_float(0.0f, 0.0f, 0.0f);
    Point3_float m_scale = Point3_float(1.0f, 1.0f, 1.0f);

protected:
    AnimationTransform pose(Position at, bool normalised) const override;
    u32 stateParts() const override { return partRotation; }
    void write(const AnimationTransform &pose, Animatable &target, s32 parameter, bool fromApply) const override;
    u32 blendParts() const override;
};

// Keys of (time, translation, rotation); writes the matrix; blends
// translation and rotation.
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float,
                                 AnimationTQTrackBase, AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float,
                                 AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_creator>
{
public:
    void load_(InputStream &stream);
    s32 stateSize() const override { return 28; }

protected:
    AnimationTransform pose(Position at, bool normalised) const override;
    u32 stateParts() const override { return partTranslation | partRotation; }
    void write(const AnimationTransform &pose, Animatable &target, s32 parameter, bool fromApply) const override;
    u32 blendParts() const override { return partTranslation | partRotation; }
};

// Keys of (time, translation, rotation, scale); writes the scaled matrix.
// No blending.
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float
    : public TypeInfoableDerived<
          kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float,
          AnimationTQSTrackBase, AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float,
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_creator>
{
public:
    void load_(InputStream &stream);
    s32 stateSize() const override { return 40; }

protected:
    AnimationTransform pose(Position at, bool normalised) const override;
    u32 stateParts() const override { return partTranslation | partRotation | partScale; }
    void write(const AnimationTransform &pose, Animatable &target, s32 parameter, bool fromApply) const override;
};

// Packed (time, translation, rotation) keys; with flags bit 0 the matrix's
// rotation rows are scaled by a constant scale, which it also blends.
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A,
                                 AnimationPackedTQTrackBase,
                                 AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A,
                                 AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A_creator>
{
public:
    void load_(InputStream &stream);
    s32 stateSize() const override { return 28; }

    Point3_float m_translationOffset = Point3_float(0.0f, 0.0f, 0.0f);
    Point3_float m_translationStep = Point3_float(0.0f, 0.0f, 0.0f);
    u32 m_flags = 0;
    Point3_float m_scale = Point3_float(1.0f, 1.0f, 1.0f);

protected:
    AnimationTransform pose(Position at, bool normalised) const override;
    u32 stateParts() const override { return partTranslation | partRotation; }
    void write(const AnimationTransform &pose, Animatable &target, s32 parameter, bool fromApply) const override;
    u32 blendParts() const override;
};

// Packed (time, translation, rotation, scale) keys; writes and blends all three.
class AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A
    : public TypeInfoableDerived<
          kTypeAnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A,
          AnimationPackedTQSTrackBase,
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A,
          AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A_creator>
{
public:
    void load_(InputStream &stream);
    s32 stateSize() const override { return 40; }

    Point3_float m_translationOffset = Point3_float(0.0f, 0.0f, 0.0f);
    Point3_float m_translationStep = Point3_float(0.0f, 0.0f, 0.0f);
    Point3_float m_scaleOffset = Point3_float(0.0f, 0.0f, 0.0f);
    Point3_float m_scaleStep = Point3_float(0.0f, 0.0f, 0.0f);

protected:
    AnimationTransform pose(Position at, bool normalised) const override;
    u32 stateParts() const override { return partTranslation | partRotation | partScale; }
    void write(const AnimationTransform &pose, Animatable &target, s32 parameter, bool fromApply) const override;
    u32 blendParts() const override { return partTranslation | partRotation | partScale; }
};

// One transform at every time. Absent parts hold translation 0, rotation
// (0, 0, 0, 1) and scale 1: its state always holds all three and applying a
// state writes the full matrix.
class AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float,
                                 AnimationLerpTrackBase,
                                 AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float,
                                 AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float_creator>
{
public:
    void load_(InputStream &stream);
    s32 stateSize() const override { return 40; }
    s32 cacheSize() const override { return 0; }
    void setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    void forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    void applyState(Pointer &state, Animatable &target, s32 parameter) const override;
    void setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                       Pointer &cursor) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                           Pointer &cursor) const override;

    // Bit 0 translation, bit 1 rotation, bit 2 scale.
    u32 m_flags = 0;
    AnimationTransform m_transform = {Point3_float(0.0f, 0.0f, 0.0f), Quaternion_float(0.0f, 0.0f, 0.0f, 1.0f),
                                      Point3_float(1.0f, 1.0f, 1.0f)};

protected:
    s32 keyCount() const override { return 1; }
    float keyTime(s32) const override { return 0.0f; }
    AnimationTransform pose(Position at, bool normalised) const override;
    u32 stateParts() const override { return partTranslation | partRotation | partScale; }
    void write(const AnimationTransform &pose, Animatable &target, s32 parameter, bool fromApply) const override;
    u32 blendParts() const override;
};

#define QV_DECLARE_ANIMATION_TRACK_KIND(Kind, Base)                                                                    \
    template<>                                                                                                         \
    TypeInfo_WithCreatorDerived<AnimationChannel_creator>                                                              \
        TypeInfoableDerived<kType##Kind, Base, Kind, Kind##_creator>::m_stypeInfo;
QV_DECLARE_ANIMATION_TRACK_KIND(AnimationChannel_float_Slerp_Quaternion_float, AnimationSlerpTrackBase)
QV_DECLARE_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Quaternion_float, AnimationRotationTrackBase)
QV_DECLARE_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Quaternion_float_A, AnimationPackedRotationTrackBase)
QV_DECLARE_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float,
                                AnimationTQTrackBase)
QV_DECLARE_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float,
                                AnimationTQSTrackBase)
QV_DECLARE_ANIMATION_TRACK_KIND(AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_A,
                                AnimationPackedTQTrackBase)
QV_DECLARE_ANIMATION_TRACK_KIND(
    AnimationChannel_float_Lerp_Translation_float_Lerp_Quaternion_float_Lerp_Scale3_float_A,
    AnimationPackedTQSTrackBase)
QV_DECLARE_ANIMATION_TRACK_KIND(AnimationChannel_float_Const_Translation_float_Quaternion_float_Scale3_float,
                                AnimationLerpTrackBase)
#undef QV_DECLARE_ANIMATION_TRACK_KIND

} // namespace Qv
