/*
 * Loads animations from their container files, ties their channels to a model's targets and plays
 * or blends the result. createAnimationInstance pairs each channel with a target and parameter; an
 * AnimationIterator then writes values straight into the targets, while an AnimationState keeps
 * them in a buffer that can be interpolated before it is applied. Iterators and states lay out
 * their buffers node by node, so they must be initialised again whenever the instance's nodes
 * change. AnimationBlender stands apart and gathers weighted sums per target and parameter.
 */
#include "scene/animation.h"

#include <cmath>
#include <cstring>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/qvpformat.h"
#include "base/syserror.h"
#include "scene/animatable.h"
#include "scene/model.h"
#include "scene/modelcheck.h"

namespace Qv {
namespace Fp {

// ---------------------------------------------------------------------------
// Animation

Animation::~Animation() = default;

// Consumes the two container words itself, so load starts at the version. A wrong magic or type
// ends in the stop, which is why the only result is true.
bool Animation::loadableLoad(const PureString &name, InputStream &stream, LoadEvents *events)
{
    AnimationFileScope scope(name);
    const u32 magic = stream.fread_u32();
    const u32 type = stream.fread_u32();
    if (magic != kContainerMagic || type != containerType) {
        EmbeddedString<128> text;
        text.format("not an animation (magic %n, container type %n)", fu32(magic, -1, 0, 16), type);
        stopOnAnimationFile(text);
    }
    load(stream, events);
    return true;
}

void Animation::loadableDestroy() { destroy(); }

void Animation::load(InputStream &stream, LoadEvents *)
{
    const u32 version = stream.fread_u32();
    // The value is dropped, but the read keeps the stream in step for the length that follows.
    stream.fread_u32();
    readPlain(stream, m_length);
    // Records before version 7 hold no rate; with 1.0 the time a caller passes is the key time
    // itself.
    m_rate = version >= 7 ? stream.fread_float() : 1.0f;
    // Bit 0 is the loop mode and bit 1 announces the extra block below. Flags of 3 mean a looping
    // animation whose extra block must be read past before the clip count.
    const u32 flags = stream.fread_u32();
    m_loop = static_cast<s32>(flags & 1u);
    if (flags & 2u) {
        // Exporter data that the engine does not use.
        for (int i = 0; i < 4; ++i)
            stream.fread_u32();
        skipCheckedBytes(stream, stream.fread_u32(), animationFileLabel());
        skipCheckedBytes(stream, stream.fread_u32(), animationFileLabel());
        for (int i = 0; i < 3; ++i)
            stream.fread_u32();
    }

    // A clip takes at least its length byte and two floats.
    const s32 clipCount = readAnimationCount(stream, 9, "clip count");
    m_clips.resize(clipCount);
    for (s32 i = 0; i < clipCount; ++i) {
        Clip &clip = m_clips[i];
        const u8 nameLength = stream.fread_u8();
        // Must come before the read, which puts the bytes into an array of fixed size.
        if (nameLength > maxClipNameLength)
            stopOnAnimationFile("a clip name is longer than 24 bytes");
        std::memset(clip.name, 0, sizeof clip.name);
        stream.fread_(clip.name, nameLength);
        clip.nameLength = nameLength;
        readPlain(stream, clip.start);
        readPlain(stream, clip.end);
    }

    // A node takes at least its target, parameter and type id.
    const s32 nodeCount = readAnimationCount(stream, 12, "node count");
    m_nodes.resize(nodeCount);
    for (s32 i = 0; i < nodeCount; ++i) {
        Node &node = m_nodes[i];
        node.target = stream.fread_s32();
        // Only targets from firstCategory up have a name in the record. Reading one for any other
        // target would shift every field after it.
        if (node.target >= firstCategory)
            stream.fread_1ln(node.name);
        else
            node.name.clear();
        node.parameter = stream.fread_s32();
        node.channel = readAnimationChannel(stream, AnimationChannel_float::m_stypeInfo);
    }
}

// Length, rate and loop mode keep their values until the next load sets them.
void Animation::destroy()
{
    setName(ConstString());
    m_clips.destroy();
    m_nodes.destroy();
}

// Compares lengths before bytes, so "run" does not match a clip named "runner". An empty name
// matches a clip with an empty name without touching its characters. Among clips of equal name the
// first wins, and -1 means none.
s32 Animation::findClipIndexByName(const PureString &name) const
{
    const s32 length = name.length();
    for (s32 i = 0; i < m_clips.getCount(); ++i) {
        const Clip &clip = m_clips[i];
        if (static_cast<s32>(clip.nameLength) == length &&
            (length == 0 || std::memcmp(clip.name, name.chars(), static_cast<size_t>(length)) == 0))
            return i;
    }
    return -1;
}

// For callers that cannot go on without the clip: a missing name stops with a message, so the
// returned index can be used unchecked.
s32 Animation::clipIndexByName(const PureString &name) const
{
    const s32 i = findClipIndexByName(name);
    if (i < 0) {
        EmbeddedString<256> text;
        text.format("animation %n: no clip named \"%n\"", getName(), name);
        stopWithMessage(text);
    }
    return i;
}

// ---------------------------------------------------------------------------
// AnimationInstance

void AnimationInstance::add(Animatable &target, s32 parameter, AnimationChannel_float &channel)
{
    // Refers to the caller's channel rather than to a copy. The node count grows, so iterators and
    // states initialised earlier stop at their next use until they are initialised again.
    Node &node = m_nodes.add();
    node.target = &target;
    node.parameter = parameter;
    node.channel = &channel;
}

// Takes the number of nodes still to come, not the total: with 10 present and n of 5, room is made
// for 15.
void AnimationInstance::reserveFor(s32 n) { m_nodes.reserve(m_nodes.getCount() + n); }

void AnimationInstance::remove(s32 i) { m_nodes.removeAt(i); }

void AnimationInstance::clear() { m_nodes.removeAll(); }

// ---------------------------------------------------------------------------
// AnimationIterator

namespace {

// Sizes a buffer to the sum of one size of every channel of the instance (a
// new buffer only when the sum changed) and clears it.
void prepareChannelBuffer(const AnimationInstance &instance, s32 (AnimationChannel::*sizeOf)() const, u8 *&buffer,
                          s32 &bufferSize)
{
    // Channels with sizes 4, 12 and 4 need 20 bytes. A sum of 0 leaves the buffer null. The
    // clearing below also runs when the old buffer is kept, so initialising again starts afresh.
    s32 size = 0;
    for (const AnimationInstance::Node &node : instance.m_nodes)
        size += (node.channel.get()->*sizeOf)();
    if (size != bufferSize) {
        delete[] buffer;
        buffer = size > 0 ? new u8[static_cast<size_t>(size)] : nullptr;
        bufferSize = size;
    }
    if (size > 0)
        std::memset(buffer, 0, static_cast<size_t>(size));
}

} // namespace

AnimationIterator::~AnimationIterator() { delete[] m_cursors; }

// Keeps the address of the instance, which must therefore outlive the iterator's use.
void AnimationIterator::initialize(const AnimationInstance &instance)
{
    m_instance = &instance;
    // Cleared, every cursor a channel may start from is a valid position.
    prepareChannelBuffer(instance, &AnimationChannel::cacheSize, m_cursors, m_cursorSize);
    m_nodeCount = instance.m_nodes.getCount();
}

// The period is in the caller's time, not in key time: a length of 60 at rate 30 gives 2, so t of
// 5 becomes 1. A length of 0 yields 0 instead of a division by zero inside fmod.
float AnimationIterator::wrapped(float t) const
{
    const float period = m_instance->m_length / m_instance->m_rate;
    return period > 0.0f ? std::fmod(t, period) : 0.0f;
}

void AnimationIterator::evaluate(float time, bool forward)
{
    const AnimationInstance &instance = *m_instance;
    // A changed node count no longer fits the cursor buffer, and the channels would run past its
    // end.
    fatalUnless(instance.m_nodes.getCount() == m_nodeCount,
                "animation iterator: the instance changed since the iterator was initialised");
    const float keyTime = time * instance.m_rate;
    // One pointer serves all channels in node order. The loop does not advance it, so each channel
    // has to move it past its own cacheSize bytes.
    Pointer cursor(m_cursors);
    const AnimationInstance::Node *nodes = instance.m_nodes.getItems();
    for (s32 i = 0; i < m_nodeCount; ++i) {
        const AnimationInstance::Node &node = nodes[i];
        if (forward)
            node.channel->forwardToAndApply(keyTime, *node.target, node.parameter, cursor);
        else
            node.channel->setToAndApply(keyTime, *node.target, node.parameter, cursor);
    }
}

// Places every channel without relying on the time before, so it suits jumps in either direction.
void AnimationIterator::setToAndApply(float t)
{
    fatalUnless(m_instance != nullptr, "animation iterator: not initialised");
    m_requestedTime = t;
    if (m_instance->m_loopMode == 0)
        m_currentTime = t;
    else if (m_instance->m_loopMode == 1)
        m_currentTime = wrapped(t);
    evaluate(m_currentTime, false);
}

// Steps forward only when the time in use has grown; otherwise the channels are set anew. With a
// period of 2, going from 1.5 to 2.5 wraps to 0.5, which is less than 1.5, so the loop's restart
// takes the set path. The comparison needs the old m_currentTime, hence the update comes last.
void AnimationIterator::forwardToAndApply(float t)
{
    fatalUnless(m_instance != nullptr, "animation iterator: not initialised");
    m_requestedTime = t;
    const float used = m_instance->m_loopMode != 0 ? wrapped(t) : t;
    evaluate(used, used > m_currentTime);
    m_currentTime = used;
}

// One channel without a state makes the answer false. Nodes without a channel are passed over, and
// an instance with no nodes gives true.
bool AnimationInstance::hasStates() const
{
    for (const Node &node : m_nodes)
        if (node.channel && !node.channel->hasState())
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// AnimationState

AnimationState::~AnimationState() { delete[] m_state; }

// The buffer holds zeros until set or setInterpolated fills it.
void AnimationState::initialize(const AnimationInstance &instance)
{
    m_instance = &instance;
    prepareChannelBuffer(instance, &AnimationChannel::stateSize, m_state, m_stateSize);
    m_nodeCount = instance.m_nodes.getCount();
}

void AnimationState::checkInstance() const
{
    fatalUnless(m_instance != nullptr, "animation state: not initialised");
    fatalUnless(m_instance->m_nodes.getCount() == m_nodeCount,
                "animation state: the instance changed since the state was initialised");
}

// Samples the channels into the buffer and leaves the targets alone. Unlike the iterator it does
// not wrap t by the loop mode; a caller that loops must pass a wrapped time.
void AnimationState::set(float t)
{
    checkInstance();
    const float keyTime = t * m_instance->m_rate;
    Pointer state(m_state);
    for (const AnimationInstance::Node &node : m_instance->m_nodes)
        node.channel->getState(keyTime, state);
}

void AnimationState::setInterpolated(float w, const AnimationState &a, const AnimationState &b)
{
    checkInstance();
    // Only totals are compared, so a and b must also come from the same channels in the same
    // order. The three pointers below move through their buffers in step.
    fatalUnless(a.m_stateSize == m_stateSize && b.m_stateSize == m_stateSize && a.m_nodeCount == m_nodeCount &&
                    b.m_nodeCount == m_nodeCount,
                "animation state: blending states of different channels");
    Pointer out(m_state);
    ConstPointer pa(a.m_state);
    ConstPointer pb(b.m_state);
    for (const AnimationInstance::Node &node : m_instance->m_nodes)
        node.channel->interpolateState(out, w, pa, pb);
}

// Reads the buffer in the node order in which set wrote it. The buffer stays filled, so the same
// state can be applied again.
void AnimationState::apply() const
{
    checkInstance();
    Pointer state(m_state);
    for (const AnimationInstance::Node &node : m_instance->m_nodes)
        node.channel->applyState(state, *node.target, node.parameter);
}

// ---------------------------------------------------------------------------
// AnimationBlender

namespace {

// Asking again for the same target and parameter returns the same index, which lets several
// animations add into one entry. The search is linear, so callers should keep the index rather
// than ask for every value.
template<class Entry>
s32 entryFor(DynamicArray<Entry> &entries, Animatable &target, s32 parameter)
{
    for (s32 i = 0; i < entries.getCount(); ++i)
        if (entries[i].target == &target && entries[i].parameter == parameter)
            return i;
    Entry entry{};
    entry.target = &target;
    entry.parameter = parameter;
    entries.add(entry);
    return entries.getCount() - 1;
}

// q and -q are the same rotation, so a quaternion pointing away from the sum is added negated.
// With a sum of w = 0.5, adding w = -1 at weight 0.5 gives 1; without the flip the two would
// cancel to 0. The first rotation has nothing to be compared with and replaces what the entry
// held. The sum is not normalised here.
void accumulateRotation(AnimationBlender::TransformEntry &e, float weight, const Quaternion_float &q)
{
    Quaternion_float &r = e.rotation;
    if (e.rotationWeight == 0.0f) {
        r = Quaternion_float(weight * q.x, weight * q.y, weight * q.z, weight * q.w);
    } else {
        const float dot = q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w;
        const float signedWeight = dot >= 0.0f ? weight : -weight;
        r = Quaternion_float(r.x + signedWeight * q.x, r.y + signedWeight * q.y, r.z + signedWeight * q.z,
                             r.w + signedWeight * q.w);
    }
    e.rotationWeight += weight;
}

void accumulate3(float (&sum)[3], float &weightSum, float weight, const Tuple3_float &v)
{
    sum[0] += weight * v.x;
    sum[1] += weight * v.y;
    sum[2] += weight * v.z;
    weightSum += weight;
}

} // namespace

// Each add method numbers an array of its own, so an index is valid only for the blend methods of
// the same kind.
s32 AnimationBlender::add_float(Animatable &target, s32 parameter) { return entryFor(m_floats, target, parameter); }

s32 AnimationBlender::add_float3(Animatable &target, s32 parameter)
{
    return entryFor(m_float3s, target, parameter);
}

s32 AnimationBlender::add_tqs(Animatable &target, s32 parameter)
{
    return entryFor(m_transforms, target, parameter);
}

// Stores a sum and not a mean: values 10 and 20 at weights 1 and 3 leave a sum of 70 and a weight
// of 4, for a mean of 17.5.
void AnimationBlender::blend_float(s32 index, float weight, float value)
{
    FloatEntry &e = m_floats[index];
    e.sum += weight * value;
    e.weight += weight;
}

void AnimationBlender::blend_float3(s32 index, float weight, const float *value)
{
    Float3Entry &e = m_float3s[index];
    accumulate3(e.sum, e.weight, weight, Tuple3_float(value[0], value[1], value[2]));
}

// Only the rotation's weight grows. Translation and scale have weights of their own, so a source
// that lacks them does not pull their means towards zero.
void AnimationBlender::blend_q(s32 index, float weight, const Quaternion_float &q)
{
    accumulateRotation(m_transforms[index], weight, q);
}

void AnimationBlender::blend_tq(s32 index, float weight, const Point3_float &t, const Quaternion_float &q)
{
    TransformEntry &e = m_transforms[index];
    accumulateRotation(e, weight, q);
    accumulate3(e.translation, e.translationWeight, weight, t);
}

void AnimationBlender::blend_tqs(s32 index, float weight, const Point3_float &t, const Quaternion_float &q,
                                 const Point3_float &s)
{
    TransformEntry &e = m_transforms[index];
    accumulateRotation(e, weight, q);
    accumulate3(e.translation, e.translationWeight, weight, t);
    accumulate3(e.scale, e.scaleWeight, weight, s);
}

} // namespace Fp

// ---------------------------------------------------------------------------
// Binding an animation to a model

namespace {

// Binds the animation's nodes that have a channel; the binding numbers the
// nodes it is given, so each number leads back to its animation node.
class AnimationInstanceBinding : public Fp::AnimationBindingSink
{
public:
    AnimationInstanceBinding(Fp::AnimationInstance &instance, const Fp::Animation::Node *const *nodes)
        : m_instance(instance), m_nodes(nodes)
    {
    }
    void reserveBindings(s32 count) override { m_instance.reserveFor(count); }
    void addBinding(Animatable &target, s32 parameter, s32 nodeIndex) override
    {
        // The channel can be dereferenced unchecked because createAnimationInstance lists only
        // nodes that have one. Instances share the animation's channels.
        m_instance.add(target, parameter, *m_nodes[nodeIndex]->channel);
    }

private:
    Fp::AnimationInstance &m_instance;
    // Borrowed from an array local to createAnimationInstance, so the sink must not outlive that
    // call.
    const Fp::Animation::Node *const *m_nodes;
};

} // namespace

// Replaces whatever the instance held, so it can be used again for another animation.
void tModel<Fp::Tc, 32u>::createAnimationInstance(const Fp::Animation &animation,
                                                  Fp::AnimationInstance &instance) const
{
    instance.clear();
    instance.m_length = animation.m_length;
    instance.m_rate = animation.m_rate;
    instance.m_loopMode = animation.m_loop;

    DynamicArray<Fp::AnimationBindingNode> bindings;
    DynamicArray<const Fp::Animation::Node *> sources;
    bindings.reserve(animation.m_nodes.getCount());
    sources.reserve(animation.m_nodes.getCount());
    for (const Fp::Animation::Node &node : animation.m_nodes) {
        // Skips the node in both arrays, which keeps their indices equal: if the second of three
        // nodes has no channel, binding 1 leads to the third node.
        if (!node.channel)
            continue;
        bindings.add(Fp::AnimationBindingNode{static_cast<u32>(node.target), &node.name, node.parameter});
        sources.add(&node);
    }
    AnimationInstanceBinding sink(instance, sources.getItems());
    addToAnimationInstance(bindings.getItems(), bindings.getCount(), sink);
}

} // namespace Qv
