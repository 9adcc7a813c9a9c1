#pragma once
// Animation channels: the keyed curve of one animated property. Every kind
// of curve is a class of its own with a numeric type id (12288 to 12839);
// an animation file names the kind of each channel by its id, and the kind's
// creator reads the channel's record (scene/animation.h).
//
// A channel is shared, through its reference count, by the animation that
// loaded it and by every animation instance bound to it; it holds no data of
// any instance. What an evaluation needs to remember between frames (the
// segment a Bezier curve was in) lives in the iterator's cursor buffer, and
// sampled values live in an animation state's buffer: every operation that
// takes such a byte cursor reads or writes exactly the channel's cacheSize()
// or stateSize() bytes there and advances the cursor by as many, so that one
// cursor walks a whole buffer across the channels of an instance.
//
// Times handed to channels are key times: seconds times the animation's rate.
//
// This header has the channel interface, the abstract families (float
// time; float, point, bool and quaternion values) and the registry; the
// kinds are in scene/animationchannels.h.
#include "base/pointer.h"
#include "base/quaternion.h"
#include "base/sharedobject.h"
#include "base/typeinfo.h"
#include "base/vector.h"

namespace Qv {

class Animatable;
class AnimationChannel;
class InputStream;
class PureString;

namespace Fp {
class AnimationBlender;
} // namespace Fp

// Type ids of the channel kinds.
inline constexpr u32 kTypeAnimationChannel = 12288;
inline constexpr u32 kTypeAnimationChannel_float = 12289;
inline constexpr u32 kTypeAnimationChannel_float_float = 12290;
inline constexpr u32 kTypeAnimationChannel_float_Linear_float = 12291;
inline constexpr u32 kTypeAnimationChannel_float_Bezier_float = 12292;
inline constexpr u32 kTypeAnimationChannel_float_MaxTcb_float = 12293;
inline constexpr u32 kTypeAnimationChannel_float_Constant_float = 12294;
inline constexpr u32 kTypeAnimationChannel_float_List_float = 12295;
inline constexpr u32 kTypeAnimationChannel_float_MaxNoise_float = 12296;
inline constexpr u32 kTypeAnimationChannel_float_Point3_float = 12352;
inline constexpr u32 kTypeAnimationChannel_float_Linear_Point3_float = 12353;
inline constexpr u32 kTypeAnimationChannel_float_Bezier_Point3_float = 12354;
inline constexpr u32 kTypeAnimationChannel_float_MaxTcb_Point3_float = 12355;
inline constexpr u32 kTypeAnimationChannel_float_bool = 12384;
inline constexpr u32 kTypeAnimationChannel_float_List_bool = 12385;
inline constexpr u32 kTypeAnimationChannel_float_Quaternion_float = 12416;

// Makes a channel of one kind (reference count 0) and reads its record. The
// abstract families' creators are the fatal stop.
class AnimationChannel_creator
{
public:
    virtual ~AnimationChannel_creator();
    virtual AnimationChannel *create(InputStream &stream) const;
};

// The creator of a kind K: a new K that reads its record with K::load_.
template<class K>
class AnimationChannelKind_creator : public AnimationChannel_creator
{
public:
    AnimationChannel *create(InputStream &stream) const override
    {
        K *channel = new K();
        // A trapped stop inside the record takes the channel with it.
        try {
            channel->load_(stream);
        } catch (...) {
            delete channel;
            throw;
        }
        return channel;
    }
};

class AnimationChannel : public SharedObject,
                         public TypeInfoableRoot<kTypeAnimationChannel, AnimationChannel, AnimationChannel_creator>
{
public:
    AnimationChannel() = default;
    AnimationChannel(const AnimationChannel &) = default;
    AnimationChannel &operator=(const AnimationChannel &) = delete;
    virtual ~AnimationChannel();

    // Bytes this channel writes into an animation state.
    virtual s32 stateSize() const = 0;
    // Whether getState, interpolateState and applyState work: the kinds
    // without a state (no bytes in one) stop the program there.
    virtual bool hasState() const { return stateSize() > 0; }
    // Bytes of cursor this channel keeps in an animation iterator.
    virtual s32 cacheSize() const = 0;
    // A new channel of the same kind with copied keys and no references.
    virtual AnimationChannel *clone() const = 0;
    // Keeps only the keys between two key times; nothing here.
    virtual void cut(float from, float to);
    // Writes the value at key time t into the state at the cursor.
    virtual void getState(float t, Pointer &state) const = 0;
    // Writes the blend of states a and b with weight w (0 gives a, 1 gives b).
    virtual void interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const = 0;
    // Writes the state's value at the cursor into the target's parameter.
    virtual void applyState(Pointer &state, Animatable &target, s32 parameter) const = 0;
    // Writes the value at key time t into the target's parameter.
    virtual void apply(float t, Animatable &target, s32 parameter) const = 0;
    // As apply, searching from scratch and remembering the position at the cursor.
    virtual void setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const = 0;
    // As apply, going on from the position at the cursor (time only grows).
    virtual void forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const = 0;
    // The blender entry for the target's parameter.
    virtual s32 regTo(Fp::AnimationBlender &blender, Animatable &target, s32 parameter) const = 0;
    // Adds the value at key time t with the weight to the blender entry.
    virtual void setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                               Pointer &cursor) const = 0;
    virtual void forwardToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                                   Pointer &cursor) const = 0;

protected:
    // The fatal stop of an operation this kind does not support.
    [[noreturn]] void stopUnsupported(const char *operation) const;
};

template<>
TypeInfo_WithCreatorRoot<AnimationChannel_creator>
    TypeInfoableRoot<kTypeAnimationChannel, AnimationChannel, AnimationChannel_creator>::m_stypeInfo;

class AnimationChannel_float_creator : public AnimationChannel_creator
{
};

// Channels whose time is a float: every kind. Setting and advancing apply
// the value and leave the cursor alone (kinds with a cursor override them);
// blending is the fatal stop unless a kind supports it.
class AnimationChannel_float : public TypeInfoableDerived<kTypeAnimationChannel_float, AnimationChannel,
                                                          AnimationChannel_float, AnimationChannel_float_creator>
{
public:
    void setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    void forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const override;
    s32 regTo(Fp::AnimationBlender &blender, Animatable &target, s32 parameter) const override;
    void setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                       Pointer &cursor) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                           Pointer &cursor) const override;
};

class AnimationChannel_float_float_creator : public AnimationChannel_creator
{
};

// Float values. The defaults suit kinds whose state is the f32 value and
// that blend into a float entry; a kind without state has state size 0, a
// kind that does not blend says so with blends().
class AnimationChannel_float_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_float, AnimationChannel_float,
                                 AnimationChannel_float_float, AnimationChannel_float_float_creator>
{
public:
    s32 stateSize() const override { return 4; }
    s32 cacheSize() const override { return 0; }
    void getState(float t, Pointer &state) const override;
    void interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const override;
    void applyState(Pointer &state, Animatable &target, s32 parameter) const override;
    void apply(float t, Animatable &target, s32 parameter) const override;
    s32 regTo(Fp::AnimationBlender &blender, Animatable &target, s32 parameter) const override;
    void setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                       Pointer &cursor) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                           Pointer &cursor) const override;

    // The value at key time t.
    virtual float value(float t) const = 0;
    // The value with the cursor handling of setToAndApply and forwardToAndApply;
    // these ignore the cursor.
    virtual float setToAndValue(float t, Pointer &cursor) const;
    virtual float forwardToAndValue(float t, Pointer &cursor) const;
    // Reads a float state at the cursor.
    virtual float valueState(Pointer &state) const;
    // Whether valueState works (the kinds that cannot read one stop there).
    virtual bool hasValueState() const { return hasState(); }
    // Offsets or scales the key values in place (every instance sees it).
    virtual void addToValues(float offset) = 0;
    virtual void multiplyValues(float factor) = 0;

protected:
    // False for the kinds whose blending is the fatal stop.
    virtual bool blends() const { return true; }

private:
    void checkState() const;
    void checkBlending() const;
};

class AnimationChannel_float_Point3_float_creator : public AnimationChannel_creator
{
};

// Point values; without state, blending and clones unless a kind has them.
class AnimationChannel_float_Point3_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Point3_float, AnimationChannel_float,
                                 AnimationChannel_float_Point3_float, AnimationChannel_float_Point3_float_creator>
{
public:
    s32 stateSize() const override { return 0; }
    s32 cacheSize() const override { return 0; }
    AnimationChannel *clone() const override;
    void getState(float t, Pointer &state) const override;
    void interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const override;
    void applyState(Pointer &state, Animatable &target, s32 parameter) const override;
    void apply(float t, Animatable &target, s32 parameter) const override;

    virtual Point3_float value(float t) const = 0;
};

class AnimationChannel_float_bool_creator : public AnimationChannel_creator
{
};

// Bool values; the state is a 32-bit 0 or 1.
class AnimationChannel_float_bool
    : public TypeInfoableDerived<kTypeAnimationChannel_float_bool, AnimationChannel_float, AnimationChannel_float_bool,
                                 AnimationChannel_float_bool_creator>
{
public:
    s32 stateSize() const override { return 4; }
    s32 cacheSize() const override { return 0; }
    void getState(float t, Pointer &state) const override;
    // Takes b's value.
    void interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const override;
    void applyState(Pointer &state, Animatable &target, s32 parameter) const override;
    void apply(float t, Animatable &target, s32 parameter) const override;
    // A float entry that receives 1.0 or 0.0.
    s32 regTo(Fp::AnimationBlender &blender, Animatable &target, s32 parameter) const override;
    void setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                       Pointer &cursor) const override;
    void forwardToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                           Pointer &cursor) const override;

    virtual bool value(float t) const = 0;
};

class AnimationChannel_float_Quaternion_float_creator : public AnimationChannel_creator
{
};

// Rotation values (the rotation tracks derive from it).
class AnimationChannel_float_Quaternion_float
    : public TypeInfoableDerived<kTypeAnimationChannel_float_Quaternion_float, AnimationChannel_float,
                                 AnimationChannel_float_Quaternion_float,
                                 AnimationChannel_float_Quaternion_float_creator>
{
public:
    virtual Quaternion_float value(float t) const = 0;
};

namespace Fp {

// What messages about the animation file being read on this thread call it
// ("animation file" when no load is running).
const char *animationFileLabel();

// Names the file in the messages of the loads on this thread while it lives.
class AnimationFileScope
{
public:
    explicit AnimationFileScope(const PureString &name);
    ~AnimationFileScope();
    AnimationFileScope(const AnimationFileScope &) = delete;
    AnimationFileScope &operator=(const AnimationFileScope &) = delete;

private:
    const char *m_previous;
    char m_label[288];
};

// The orderly stop about the animation file being read.
[[noreturn]] void stopOnAnimationFile(const PureString &what);
// Reads a u32 channel type id and, unless it is 0 (no channel: null), the
// record of that kind, which must be registered below family. The channel
// comes with no references. Channels read inside a channel's record nest at
// most 16 deep.
AnimationChannel_float *readAnimationChannel(InputStream &stream,
                                             const TypeInfo_WithCreatorRoot<AnimationChannel_creator> &family);
// Reads a u32 count of entries of at least minBytesEach bytes each; a count
// that the rest of the stream cannot hold stops.
s32 readAnimationCount(InputStream &stream, s32 minBytesEach, const char *what);
// The same for the keys or segments of a keyed channel, which need at least one.
s32 readAnimationKeyCount(InputStream &stream, s32 bytesEach);
// May-fail reads of a little-endian u32 or f32: a stream that ends first
// leaves the value as it was.
void readPlain(InputStream &stream, u32 &value);
void readPlain(InputStream &stream, float &value);

} // namespace Fp

// Records of the abstract families.
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float, AnimationChannel, AnimationChannel_float,
                        AnimationChannel_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_float, AnimationChannel_float, AnimationChannel_float_float,
                        AnimationChannel_float_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Point3_float, AnimationChannel_float,
                        AnimationChannel_float_Point3_float, AnimationChannel_float_Point3_float_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_bool, AnimationChannel_float, AnimationChannel_float_bool,
                        AnimationChannel_float_bool_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Quaternion_float, AnimationChannel_float,
                        AnimationChannel_float_Quaternion_float,
                        AnimationChannel_float_Quaternion_float_creator>::m_stypeInfo;

} // namespace Qv
