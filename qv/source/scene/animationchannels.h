#pragma once
// The channel kinds of float, point and bool values, with their records in
// animation files (after the channel's type id; little-endian, 32-bit unless
// stated; a keyed record needs at least one key or segment):
//
//   Linear float (12291)   u32 n; n x (f32 time, f32 value)
//   Bezier float (12292)   u32 n; n segments of f32 t0 t1 t2 t3 c0 c1 c2 c3
//   MaxTcb float (12293)   u32 n; n x (time, value, tension, continuity, bias,
//                          ease in, ease out), all f32
//   Constant float (12294) f32 value
//   List float (12295)     u32 n; n x (f32 time, f32 value)
//   MaxNoise float (12296) u32 seed, f32 frequency, strength, base, roughness,
//                          four unused words, u8 fractal flag
//   Linear point (12353)   u32 n; n x (f32 time, x, y, z)
//   Bezier point (12354)   u32 n; n segments, each three float Bezier segments
//                          (x, y, z)
//   MaxTcb point (12355)   u32 n; n x (time, x, y, z, tension, continuity,
//                          bias, ease in, ease out), all f32
//   List bool (12385)      u32 n; n x (f32 time, u8 value)
//
// Keys are sorted by time. Before its first key a keyed curve gives the first
// key's value, from its last key on the last key's value. Evaluation
// allocates nothing; only the Bezier float keeps a cursor (its segment).
#include "base/dynamicarray.h"
#include "scene/animationchannel.h"

namespace Qv {

// The noise controller's permutation of 0..255 and its gradient table.
extern const u8 maxNoisePermutation[256];
extern const float maxNoise1d[256];

// A key of a linear or list curve of floats.
struct AnimationFloatKey
{
    float time;
    float value;
};

// One cubic Bezier segment in power form: time(u) = t0 + t1 u + t2 u^2 + t3 u^3
// and value(u) = c0 + c1 u + c2 u^2 + c3 u^3 for u in [0, 1].
struct AnimationBezierSegment
{
    float t0, t1, t2, t3;
    float c0, c1, c2, c3;

    float endTime() const { return ((t0 + t1) + t2) + t3; }
    float endValue() const { return ((c0 + c1) + c2) + c3; }
    // The value where time(u) = t, u found by 20 bisection steps.
    float solve(float t) const;
};

class AnimationChannel_float_Linear_float;
class AnimationChannel_float_Bezier_float;
class AnimationChannel_float_MaxTcb_float;
class AnimationChannel_float_Constant_float;
class AnimationChannel_float_List_float;
class AnimationChannel_float_MaxNoise_float;
class AnimationChannel_float_Linear_Point3_float;
class AnimationChannel_float_Bezier_Point3_float;
class AnimationChannel_float_MaxTcb_Point3_float;
class AnimationChannel_float_List_bool;

class AnimationChannel_float_Linear_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Linear_float>
{
};
class AnimationChannel_float_Bezier_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Bezier_float>
{
};
class AnimationChannel_float_MaxTcb_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_MaxTcb_float>
{
};
class AnimationChannel_float_Constant_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Constant_float>
{
};
class AnimationChannel_float_List_float_creator : public AnimationChannelKind_creator<AnimationChannel_float_List_float>
{
};
class AnimationChannel_float_MaxNoise_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_MaxNoise_float>
{
};
class AnimationChannel_float_Linear_Point3_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Linear_Point3_float>
{
};
class AnimationChannel_float_Bezier_Point3_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_Bezier_Point3_float>
{
};
class AnimationChannel_float_MaxTcb_Point3_float_creator
    : public AnimationChannelKind_creator<AnimationChannel_float_MaxTcb_Point3_float>
{
};
class AnimationChannel_float_List_bool_creator : public AnimationChannelKind_creator<AnimationChannel_float_List_bool>
{
};

// Linear interpolation between keys.
class AnimationChannel_float_Linear_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Linear_float, AnimationChannel_float_float,
                                 AnimationChannel_float_Linear_float, AnimationChannel_float_Linear_float_creator>
{
public:
    void load_(InputStream &stream);
    AnimationChannel *clone() const override;
    float value(float t) const override;
    void addToValues(float offset) override;
    void multiplyValues(float factor) override;

    DynamicArray<AnimationFloatKey> m_keys;
};

// Cubic Bezier segments; keeps the segment in a 4-byte cursor (-1 before
// the first segment, the segment count after the end).
class AnimationChannel_float_Bezier_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Bezier_float, AnimationChannel_float_float,
                                 AnimationChannel_float_Bezier_float, AnimationChannel_float_Bezier_float_creator>
{
public:
    using Segment = AnimationBezierSegment;

    void load_(InputStream &stream);
    s32 cacheSize() const override { return 4; }
    AnimationChannel *clone() const override;
    void setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    void forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    float value(float t) const override;
    float setToAndValue(float t, Pointer &cursor) const override;
    float forwardToAndValue(float t, Pointer &cursor) const override;
    // Adds to every segment's c0.
    void addToValues(float offset) override;
    // Scales c0 to c3 of every segment.
    void multiplyValues(float factor) override;

    DynamicArray<Segment> m_segments;
};

// The TCB (tension, continuity, bias) controller of the modelling tool,
// with ease in and out. No state and no blending.
class AnimationChannel_float_MaxTcb_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_MaxTcb_float, AnimationChannel_float_float,
                                 AnimationChannel_float_MaxTcb_float, AnimationChannel_float_MaxTcb_float_creator>
{
public:
    struct Key
    {
        float time, value, tension, continuity, bias, easeIn, easeOut;
    };

    void load_(InputStream &stream);
    s32 stateSize() const override { return 0; }
    AnimationChannel *clone() const override;
    float value(float t) const override;
    void addToValues(float offset) override;
    void multiplyValues(float factor) override;

protected:
    bool blends() const override { return false; }

public:
    DynamicArray<Key> m_keys;
};

// One value at every time.
class AnimationChannel_float_Constant_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Constant_float, AnimationChannel_float_float,
                                 AnimationChannel_float_Constant_float, AnimationChannel_float_Constant_float_creator>
{
public:
    void load_(InputStream &stream);
    AnimationChannel *clone() const override;
    float value(float t) const override;
    void addToValues(float offset) override;
    void multiplyValues(float factor) override;

    float m_value = 0.0f;
};

// Steps: the value of the last key at or before the time.
class AnimationChannel_float_List_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_List_float, AnimationChannel_float_float,
                                 AnimationChannel_float_List_float, AnimationChannel_float_List_float_creator>
{
public:
    void load_(InputStream &stream);
    AnimationChannel *clone() const override;
    float value(float t) const override;
    float valueState(Pointer &state) const override;
    bool hasValueState() const override { return false; }
    void addToValues(float offset) override;
    void multiplyValues(float factor) override;

    DynamicArray<AnimationFloatKey> m_keys;
};

// The noise controller of the modelling tool: base + strength x a gradient
// noise of the time (with the fractal flag, six octaves). No blending.
class AnimationChannel_float_MaxNoise_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_MaxNoise_float, AnimationChannel_float_float,
                                 AnimationChannel_float_MaxNoise_float, AnimationChannel_float_MaxNoise_float_creator>
{
public:
    void load_(InputStream &stream);
    AnimationChannel *clone() const override;
    float value(float t) const override;
    float valueState(Pointer &state) const override;
    bool hasValueState() const override { return false; }
    // Adds to the base.
    void addToValues(float offset) override;
    // Scales base and strength.
    void multiplyValues(float factor) override;
    // The octave weights 1, 2^(r-1), 4^(r-1) ... 32^(r-1) of roughness r.
    void calculateOctaveWeights();

protected:
    bool blends() const override { return false; }

public:

    u32 m_seed = 0;
    float m_frequency = 0.0f;
    float m_strength = 0.0f;
    float m_base = 0.0f;
    float m_roughness = 0.0f;
    u32 m_unused[4] = {0, 0, 0, 0};
    bool m_fractal = false;
    float m_octaveWeights[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

// Linear interpolation of points.
class AnimationChannel_float_Linear_Point3_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Linear_Point3_float, AnimationChannel_float_Point3_float,
                                 AnimationChannel_float_Linear_Point3_float,
                                 AnimationChannel_float_Linear_Point3_float_creator>
{
public:
    struct Key
    {
        float time;
        Point3_float value;
    };

    void load_(InputStream &stream);
    Point3_float value(float t) const override;

    DynamicArray<Key> m_keys;
};

// One Bezier segment per axis; the x axis chooses the segment. Its state is
// the point (12 bytes) and it blends into a float3 entry.
class AnimationChannel_float_Bezier_Point3_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Bezier_Point3_float, AnimationChannel_float_Point3_float,
                                 AnimationChannel_float_Bezier_Point3_float,
                                 AnimationChannel_float_Bezier_Point3_float_creator>
{
public:
    using SegmentChannel = AnimationBezierSegment;
    struct Segment
    {
        SegmentChannel axes[3];
    };

    void load_(InputStream &stream);
    s32 stateSize() const override { return 12; }
    void getState(float t, Pointer &state) const override;
    void interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const override;
    void applyState(Pointer &state, Animatable &target, s32 parameter) const override;
    s32 regTo(Fp::AnimationBlender &blender, Animatable &target, s32 parameter) const override;
    void setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                       Pointer &cursor) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                           Pointer &cursor) const override;
    Point3_float value(float t) const override;

    DynamicArray<Segment> m_segments;
};

// The TCB controller on points: shared time, ease and TCB per key.
class AnimationChannel_float_MaxTcb_Point3_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_MaxTcb_Point3_float, AnimationChannel_float_Point3_float,
                                 AnimationChannel_float_MaxTcb_Point3_float,
                                 AnimationChannel_float_MaxTcb_Point3_float_creator>
{
public:
    struct Key
    {
        float time;
        Point3_float value;
        float tension, continuity, bias, easeIn, easeOut;
    };

    void load_(InputStream &stream);
    Point3_float value(float t) const override;

    DynamicArray<Key> m_keys;
};

// Steps of true and false.
class AnimationChannel_float_List_bool
    : public TypeInfoableDerived<kTypeAnimationChannel_float_List_bool, AnimationChannel_float_bool,
                                 AnimationChannel_float_List_bool, AnimationChannel_float_List_bool_creator>
{
public:
    struct Key
    {
        float time;
        bool value;
    };

    void load_(InputStream &stream);
    AnimationChannel *clone() const override;
    // Keeps the keys within [from, to] (times unchanged), led by a key at
    // `from` with the value that held there when the first kept key changes it.
    void cut(float from, float to) override;
    bool value(float t) const override;

    DynamicArray<Key> m_keys;
};

template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Linear_float, AnimationChannel_float_float,
                        AnimationChannel_float_Linear_float, AnimationChannel_float_Linear_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Bezier_float, AnimationChannel_float_float,
                        AnimationChannel_float_Bezier_float, AnimationChannel_float_Bezier_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_MaxTcb_float, AnimationChannel_float_float,
                        AnimationChannel_float_MaxTcb_float, AnimationChannel_float_MaxTcb_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Constant_float, AnimationChannel_float_float,
                        AnimationChannel_float_Constant_float,
                        AnimationChannel_float_Constant_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_List_float, AnimationChannel_float_float,
                        AnimationChannel_float_List_float, AnimationChannel_float_List_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_MaxNoise_float, AnimationChannel_float_float,
                        AnimationChannel_float_MaxNoise_float,
                        AnimationChannel_float_MaxNoise_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Linear_Point3_float, AnimationChannel_float_Point3_float,
                        AnimationChannel_float_Linear_Point3_float,
                        AnimationChannel_float_Linear_Point3_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Bezier_Point3_float, AnimationChannel_float_Point3_float,
                        AnimationChannel_float_Bezier_Point3_float,
                        AnimationChannel_float_Bezier_Point3_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_MaxTcb_Point3_float, AnimationChannel_float_Point3_float,
                        AnimationChannel_float_MaxTcb_Point3_float,
                        AnimationChannel_float_MaxTcb_Point3_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_List_bool, AnimationChannel_float_bool,
                        AnimationChannel_float_List_bool, AnimationChannel_float_List_bool_creator>::m_stypeInfo;

} // namespace Qv
