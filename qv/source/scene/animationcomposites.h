#pragma once
// Channels made of other channels, and sampled 3x4 matrices.
//
// Records (little-endian; a sub-channel entry is a u32 channel type id, 0
// for an absent sub-channel, then the record of that kind):
//
//   Channel3 (12800)   three entries x, y, z (any kind, each may be absent)
//   IndependentEulerAngles3 (12801)
//                      three entries a, b, c (float kinds, all present), then
//                      u32 rotation order 0 to 11
//   Transform (12832)  two entries (any kind, each may be absent)
//   Matrix3x4 (12833)  u32 n; n x (f32 time, twelve f32: rows 0 to 2 of the
//                      rotation and scale, then the translation)
//
// A composite evaluates its sub-channels in order with the same time and
// cursors; its state and cursor sizes are the sums of theirs. Channel3
// writes x, y, z into parameters p, p + 1, p + 2, Transform both into p (and
// apply also writes a unit scale). The Euler channel writes the rotation of
// its three angles: a 3x3 matrix, except when it advances forward, where it
// writes the quaternion. Matrix3x4 steps from key to key. None of them blends
// or clones.
#include "base/dynamicarray.h"
#include "scene/animationchannel.h"

namespace Qv {

inline constexpr u32 kTypeAnimationChannel_float_Channel3 = 12800;
inline constexpr u32 kTypeAnimationChannel_float_IndependentEulerAngles3_float = 12801;
inline constexpr u32 kTypeAnimationChannel_float_Transform = 12832;
inline constexpr u32 kTypeAnimationChannel_float_Matrix3x4 = 12833;

class AnimationChannel_float_Channel3;
class AnimationChannel_float_IndependentEulerAngles3_float;
class AnimationChannel_float_Transform;
class AnimationChannel_float_Matrix3x4;

class AnimationChannel_float_Channel3_creator : public AnimationChannelKind_creator<AnimationChannel_float_Channel3>
{
};
class AnimationChannel_float_IndependentEulerAngles3_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_IndependentEulerAngles3_float>
{
};
class AnimationChannel_float_Transform_creator : public AnimationChannelKind_creator<AnimationChannel_float_Transform>
{
};
class AnimationChannel_float_Matrix3x4_creator : public AnimationChannelKind_creator<AnimationChannel_float_Matrix3x4>
{
};

// Channel3 and Transform: up to three sub-channels that each do their own
// writing, with the parameter the kind gives them.
class AnimationCompositeBase : public AnimationChannel_float
{
public:
    s32 stateSize() const override;
    // Every sub-channel has one.
    bool hasState() const override;
    s32 cacheSize() const override;
    AnimationChannel *clone() const override;
    void getState(float t, Pointer &state) const override;
    void interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const override;
    void applyState(Pointer &state, Animatable &target, s32 parameter) const override;
    void apply(float t, Animatable &target, s32 parameter) const override;
    void setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    void forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;

    // Reads count sub-channel entries.
    void readChannels(InputStream &stream, s32 count);

    // Absent sub-channels are null.
    SharedPointer<AnimationChannel_float> m_channels[3];
    s32 m_count = 0;

protected:
    // The parameter sub-channel k writes for the target parameter p.
    virtual s32 parameterOf(s32 k, s32 p) const = 0;
};

class AnimationChannel_float_Channel3
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Channel3, AnimationCompositeBase,
                                 AnimationChannel_float_Channel3, AnimationChannel_float_Channel3_creator>
{
public:
    void load_(InputStream &stream) { readChannels(stream, 3); }

protected:
    s32 parameterOf(s32 k, s32 p) const override { return p + k; }
};

class AnimationChannel_float_Transform
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Transform, AnimationCompositeBase,
                                 AnimationChannel_float_Transform, AnimationChannel_float_Transform_creator>
{
public:
    void load_(InputStream &stream) { readChannels(stream, 2); }
    // The sub-channels' values, then a unit scale.
    void apply(float t, Animatable &target, s32 parameter) const override;

protected:
    s32 parameterOf(s32, s32 p) const override { return p; }
};

// A rotation from three independently animated angles a, b, c and a
// rotation order (the index into Qv::loadRotate_Matrix_float).
class AnimationChannel_float_IndependentEulerAngles3_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_IndependentEulerAngles3_float, AnimationChannel_float,
                                 AnimationChannel_float_IndependentEulerAngles3_float,
                                 AnimationChannel_float_IndependentEulerAngles3_float_creator>
{
public:
    // An absent angle or an order outside 0 to 11 is the orderly stop.
    void load_(InputStream &stream);
    s32 stateSize() const override;
    // Every angle has one and can read it back.
    bool hasState() const override;
    s32 cacheSize() const override;
    AnimationChannel *clone() const override;
    void getState(float t, Pointer &state) const override;
    void interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const override;
    void applyState(Pointer &state, Animatable &target, s32 parameter) const override;
    void apply(float t, Animatable &target, s32 parameter) const override;
    void setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    void forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;

    // The rotation matrix of three angles in this channel's order.
    void rotation(float a, float b, float c, Matrix_float &m) const;

    SharedPointer<AnimationChannel_float_float> m_angles[3];
    s32 m_order = 0;
};

// Keys of a time and a 3x4 matrix, applied stepwise: the last key at or
// before the time (key 0 before the first). The cursor is the key index.
class AnimationChannel_float_Matrix3x4
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Matrix3x4, AnimationChannel_float,
                                 AnimationChannel_float_Matrix3x4, AnimationChannel_float_Matrix3x4_creator>
{
public:
    struct Key
    {
        float time;
        float m[12];
    };

    void load_(InputStream &stream);
    s32 stateSize() const override { return 48; }
    s32 cacheSize() const override { return 4; }
    AnimationChannel *clone() const override;
    void getState(float t, Pointer &state) const override;
    // Rotations along the shorter arc, translations linearly, no scale.
    void interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const override;
    void applyState(Pointer &state, Animatable &target, s32 parameter) const override;
    void apply(float t, Animatable &target, s32 parameter) const override;
    void setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    void forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;

    // The key index at a time (-1 before the first key).
    s32 seek(float t) const;
    s32 advance(float t, s32 from) const;

    DynamicArray<Key> m_keys;
};

template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Channel3, AnimationCompositeBase, AnimationChannel_float_Channel3,
                        AnimationChannel_float_Channel3_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Transform, AnimationCompositeBase, AnimationChannel_float_Transform,
                        AnimationChannel_float_Transform_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_IndependentEulerAngles3_float, AnimationChannel_float,
                        AnimationChannel_float_IndependentEulerAngles3_float,
                        AnimationChannel_float_IndependentEulerAngles3_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Matrix3x4, AnimationChannel_float, AnimationChannel_float_Matrix3x4,
                        AnimationChannel_float_Matrix3x4_creator>::m_stypeInfo;

} // namespace Qv
