#pragma once
// Animations (engine container type 64): files of keyed channels, each of
// which drives one property of one target (a node's transform or
// visibility, a material parameter, an emitter setting, a joint).
//
// A model binds an animation to its targets in an animation instance
// (Qv::tModel::createAnimationInstance); several instances share the
// animation's channels. Instances are evaluated by an iterator (every frame:
// set or advance every channel to a time and write the values into the
// targets), by animation states (sample into a buffer, blend two buffers,
// write later) or into a blender's weighted sums.
//
// Times: callers pass seconds; the evaluators multiply by the animation's
// rate to get the key time that channels, clips and the length use.
//
// The file, little-endian: magic 0xCD1A5651, type 64, u32 version, one
// ignored u32, f32 length, f32 rate (version 7 on; older files have rate 1),
// u32 flags (bit 0 loop; bit 1: an ignored block of four u32, two
// u32-length-prefixed byte blocks and three u32 follows); u32 clip count and
// per clip u8 name length (at most 24), the name, f32 start, f32 end; u32
// node count and per node s32 target (below 0x100000 an index into the
// model's animatables, else a category), for category targets the name
// (u8 length, 255 none), u32 parameter, u32 channel type id (0: no channel)
// and the channel's record.
//
// Animations load on the loader thread; instances, iterators, states and
// blenders are used on the main thread only.
#include "base/dynamicarray.h"
#include "base/loadable.h"
#include "base/sharedobject.h"
#include "scene/animationchannel.h"

namespace Qv {

class Animatable;

namespace Fp {

class Animation : public Loadable
{
public:
    static constexpr u32 containerType = 64;
    static constexpr s32 maxClipNameLength = 24;
    // Targets from here on are categories, found by name.
    static constexpr s32 firstCategory = 0x100000;

    // A named range of the animation, in key time.
    struct Clip
    {
        u32 nameLength = 0;
        char name[maxClipNameLength] = {};
        float start = 0.0f;
        float end = 0.0f;
    };

    // One channel with what it drives.
    struct Node
    {
        s32 target = 0;
        IString name;
        s32 parameter = 0;
        SharedPointer<AnimationChannel_float> channel;
    };

    Animation() = default;
    ~Animation() override;

    // Reads an animation file: the container header (a wrong magic or type
    // is the fatal stop), then load. Returns true.
    bool loadableLoad(const PureString &name, InputStream &stream, LoadEvents *events) override;
    void loadableDestroy() override;
    using Loadable::loadableLoad;
    // Reads everything after the container header.
    void load(InputStream &stream, LoadEvents *events);
    // Releases name, clips, nodes and their channels; the animation is empty.
    void destroy();

    // The first clip of the name; none is the fatal stop.
    s32 clipIndexByName(const PureString &name) const;
    // The same, -1 when no clip has the name.
    s32 findClipIndexByName(const PureString &name) const;

    float m_length = 0.0f;
    float m_rate = 1.0f;
    s32 m_loop = 0;
    DynamicArray<Clip> m_clips;
    DynamicArray<Node> m_nodes;
};

// An animation bound to the targets of one model: the channels it shares
// with the animation and the targets they write. Instances must not outlive
// their model's targets; after nodes are added or removed, iterators and
// states on the instance are initialised again.
class AnimationInstance
{
public:
    struct Node
    {
        Animatable *target = nullptr;
        s32 parameter = 0;
        SharedPointer<AnimationChannel_float> channel;
    };

    AnimationInstance() = default;
    AnimationInstance(const AnimationInstance &) = delete;
    AnimationInstance &operator=(const AnimationInstance &) = delete;

    // Appends a node and takes a reference on the channel.
    void add(Animatable &target, s32 parameter, AnimationChannel_float &channel);
    // Makes room for n more nodes (exactly that many when it must grow).
    void reserveFor(s32 n);
    // Removes node i (releasing its channel); the others keep their order.
    void remove(s32 i);
    // Removes every node.
    void clear();

    s32 getNodeCount() const { return m_nodes.getCount(); }
    const Node &getNode(s32 i) const { return m_nodes[i]; }
    // Whether every channel can be sampled into an AnimationState (and so
    // blended); the kinds without a state stop the program there.
    bool hasStates() const;

    float m_length = 0.0f;
    float m_rate = 1.0f;
    // 0 plays once, 1 loops, any other value holds.
    s32 m_loopMode = 0;
    DynamicArray<Node> m_nodes;
};

// Moves an instance to a time and writes the values into the targets: what
// the game does every frame.
class AnimationIterator
{
public:
    AnimationIterator() = default;
    ~AnimationIterator();
    AnimationIterator(const AnimationIterator &) = delete;
    AnimationIterator &operator=(const AnimationIterator &) = delete;

    // Remembers the instance and sizes the cursors (cleared).
    void initialize(const AnimationInstance &instance);
    // Evaluates every channel at t seconds from scratch. Loop mode 1 wraps t
    // into the period length / rate, mode 0 uses it as it is (the channels
    // clamp), any other mode applies the current time again.
    void setToAndApply(float t);
    // The same, but when the (wrapped) time grew since the last call the
    // channels go on from their cursors. Every mode but 0 wraps.
    void forwardToAndApply(float t);

    float getRequestedTime() const { return m_requestedTime; }
    float getCurrentTime() const { return m_currentTime; }

    const AnimationInstance *m_instance = nullptr;
    float m_requestedTime = 0.0f;
    float m_currentTime = 0.0f;
    u8 *m_cursors = nullptr;
    s32 m_cursorSize = 0;
    s32 m_nodeCount = 0;

private:
    float wrapped(float t) const;
    void evaluate(float keyTime, bool forward);
};

// Samples every channel of an instance into a buffer, blends two samples
// and writes a sample into the targets. Kinds without a state (the TCB and
// linear point curves) cannot be sampled: that is the fatal stop.
class AnimationState
{
public:
    AnimationState() = default;
    ~AnimationState();
    AnimationState(const AnimationState &) = delete;
    AnimationState &operator=(const AnimationState &) = delete;

    // Remembers the instance and sizes the buffer.
    void initialize(const AnimationInstance &instance);
    // Samples at t seconds (no wrapping).
    void set(float t);
    // This state becomes the blend of a and b with weight w (0 gives a, 1 gives
    // b); all three are initialised on instances with the same channels.
    void setInterpolated(float w, const AnimationState &a, const AnimationState &b);
    // Writes the sampled values into the targets.
    void apply() const;

    const AnimationInstance *m_instance = nullptr;
    u8 *m_state = nullptr;
    s32 m_stateSize = 0;
    s32 m_nodeCount = 0;

private:
    void checkInstance() const;
};

// Weighted sums per (target, parameter), which channels add into. The sums
// are only accumulated: nothing reads them back.
class AnimationBlender
{
public:
    struct FloatEntry
    {
        Animatable *target;
        s32 parameter;
        float sum;
        float weight;
    };
    struct Float3Entry
    {
        Animatable *target;
        s32 parameter;
        float sum[3];
        float weight;
    };
    struct TransformEntry
    {
        Animatable *target;
        s32 parameter;
        float translation[3];
        float translationWeight;
        Quaternion_float rotation;
        float rotationWeight;
        float scale[3];
        float scaleWeight;
    };

    // The entry for (target, parameter), appended with zero sums when missing.
    s32 add_float(Animatable &target, s32 parameter);
    s32 add_float3(Animatable &target, s32 parameter);
    s32 add_tqs(Animatable &target, s32 parameter);

    void blend_float(s32 index, float weight, float value);
    void blend_float3(s32 index, float weight, const float *value);
    // Rotations accumulate with the sign that agrees with the sum so far, so
    // q and -q add up alike.
    void blend_q(s32 index, float weight, const Quaternion_float &q);
    void blend_tq(s32 index, float weight, const Point3_float &t, const Quaternion_float &q);
    void blend_tqs(s32 index, float weight, const Point3_float &t, const Quaternion_float &q, const Point3_float &s);

    DynamicArray<FloatEntry> m_floats;
    DynamicArray<Float3Entry> m_float3s;
    DynamicArray<TransformEntry> m_transforms;
};

} // namespace Fp
} // namespace Qv
