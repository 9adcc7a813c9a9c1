/*
 * Gives the animation channel families their default behaviour, registers them with the type
 * system and reads channels from a file. A channel starts in readAnimationChannel, which turns a
 * type id into a creator and lets that creator read the record. After that it is evaluated either
 * straight into a target, through a state buffer, or into a blender entry, and the family classes
 * reduce these paths to the virtual value(t) of a kind. State and cursor arguments walk buffers
 * shared by many channels, so each operation has to consume its own bytes and no others.
 * Operations a family lacks end in stopUnsupported, and errors in a file are reported under a
 * label kept per thread.
 */
#include "scene/animationchannel.h"

#include <cstring>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/purestring.h"
#include "base/syserror.h"
#include "scene/animatable.h"
#include "scene/animation.h"
#include "scene/modelcheck.h"

namespace Qv {

namespace {

// One creator object per family, with static lifetime because the type infos defined below are
// constructed with them.
AnimationChannel_creator animationChannelCreator;
AnimationChannel_float_creator animationChannelFloatCreator;
AnimationChannel_float_float_creator animationChannelFloatFloatCreator;
AnimationChannel_float_Point3_float_creator animationChannelFloatPointCreator;
AnimationChannel_float_bool_creator animationChannelFloatBoolCreator;
AnimationChannel_float_Quaternion_float_creator animationChannelFloatQuaternionCreator;

// Points into the label of the innermost living AnimationFileScope on this thread, null when there
// is none. Being per thread, a load on one thread doesn't change the messages of another.
thread_local const char *currentAnimationFile = nullptr;
// How deep the channel being read sits inside the records of other channels.
thread_local s32 channelNesting = 0;
// Both the label used outside a scope and the first words of each label a scope builds.
const char animationFile[] = "animation file";

} // namespace

// The root comes first and every family after its parent: dynamic initialisation within one source
// file follows the order of definition, and each derived type info is handed its parent's type
// info. Keep that order when adding a family.
template<>
TypeInfo_WithCreatorRoot<AnimationChannel_creator>
    TypeInfoableRoot<kTypeAnimationChannel, AnimationChannel, AnimationChannel_creator>::m_stypeInfo(
        kTypeAnimationChannel, "AnimationChannel", animationChannelCreator);
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float, AnimationChannel, AnimationChannel_float,
                        AnimationChannel_float_creator>::m_stypeInfo(kTypeAnimationChannel_float,
                                                                     "AnimationChannel_float",
                                                                     AnimationChannel::m_stypeInfo,
                                                                     animationChannelFloatCreator);
// The four value families all hang below AnimationChannel_float, so passing one of them as the
// family to readAnimationChannel narrows which ids it accepts.
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_float, AnimationChannel_float, AnimationChannel_float_float,
                        AnimationChannel_float_float_creator>::m_stypeInfo(kTypeAnimationChannel_float_float,
                                                                           "AnimationChannel_float_float",
                                                                           AnimationChannel_float::m_stypeInfo,
                                                                           animationChannelFloatFloatCreator);
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Point3_float, AnimationChannel_float,
                        AnimationChannel_float_Point3_float, AnimationChannel_float_Point3_float_creator>::
        m_stypeInfo(kTypeAnimationChannel_float_Point3_float, "AnimationChannel_float_Point3_float",
                    AnimationChannel_float::m_stypeInfo, animationChannelFloatPointCreator);
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_bool, AnimationChannel_float, AnimationChannel_float_bool,
                        AnimationChannel_float_bool_creator>::m_stypeInfo(kTypeAnimationChannel_float_bool,
                                                                          "AnimationChannel_float_bool",
                                                                          AnimationChannel_float::m_stypeInfo,
                                                                          animationChannelFloatBoolCreator);
template<>
TypeInfo_WithCreatorDerived<AnimationChannel_creator>
    TypeInfoableDerived<kTypeAnimationChannel_float_Quaternion_float, AnimationChannel_float,
                        AnimationChannel_float_Quaternion_float, AnimationChannel_float_Quaternion_float_creator>::
        m_stypeInfo(kTypeAnimationChannel_float_Quaternion_float, "AnimationChannel_float_Quaternion_float",
                    AnimationChannel_float::m_stypeInfo, animationChannelFloatQuaternionCreator);

// ---------------------------------------------------------------------------
// The root and the families

AnimationChannel_creator::~AnimationChannel_creator() = default;

// The family creators inherit this unchanged, so a file that gives the id of an abstract family
// stops here instead of yielding an object. No return is needed because the stop doesn't come
// back.
AnimationChannel *AnimationChannel_creator::create(InputStream &) const
{
    Fp::stopOnAnimationFile("an abstract channel family cannot be created");
}

AnimationChannel::~AnimationChannel() = default;

// Kinds that don't override this keep all their keys; the call is harmless for them.
void AnimationChannel::cut(float, float) {}

void AnimationChannel::stopUnsupported(const char *operation) const
{
    // The message carries the registered type name, so the registration strings above are what a
    // reader of the message sees.
    EmbeddedString<256> text;
    text.format("animation channel %n: %n is not supported", getTypeInfo().getName(), operation);
    Fp::stopWithMessage(text);
}

// Leaving the cursor untouched is right only while cacheSize() is 0. A kind that keeps cursor
// bytes must override both this and forwardToAndApply, or the channels after it would work on the
// wrong bytes.
void AnimationChannel_float::setToAndApply(float t, Animatable &target, s32 parameter, Pointer &) const
{
    apply(t, target, parameter);
}

void AnimationChannel_float::forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &) const
{
    apply(t, target, parameter);
}

s32 AnimationChannel_float::regTo(Fp::AnimationBlender &, Animatable &, s32) const { stopUnsupported("blending"); }

void AnimationChannel_float::setToAndBlend(float, Fp::AnimationBlender &, s32, float, Pointer &) const
{
    stopUnsupported("blending");
}

void AnimationChannel_float::forwardToAndBlend(float, Fp::AnimationBlender &, s32, float, Pointer &) const
{
    stopUnsupported("blending");
}

// --- float values

void AnimationChannel_float_float::checkState() const
{
    // A state size of 0 is the mark of a kind without a state. Going on would write four bytes for
    // which the buffer has no room reserved and shift every later channel.
    if (stateSize() == 0)
        stopUnsupported("an animation state");
}

void AnimationChannel_float_float::checkBlending() const
{
    if (!blends())
        stopUnsupported("blending");
}

void AnimationChannel_float_float::getState(float t, Pointer &state) const
{
    checkState();
    // Writes one float, which matches the default stateSize() of 4. A kind with another state
    // layout has to replace the size and the state methods together.
    state.write(value(t));
}

void AnimationChannel_float_float::interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const
{
    checkState();
    // Both inputs are read before the output is written, and each read moves its cursor on by four
    // bytes. With w = 0.25, a = 2 and b = 6 the result is 0.75 * 2 + 0.25 * 6 = 3.
    const float va = a.read<float>();
    const float vb = b.read<float>();
    out.write((1.0f - w) * va + w * vb);
}

void AnimationChannel_float_float::applyState(Pointer &state, Animatable &target, s32 parameter) const
{
    checkState();
    target.animatableSet(parameter, state.read<float>());
}

void AnimationChannel_float_float::apply(float t, Animatable &target, s32 parameter) const
{
    target.animatableSet(parameter, value(t));
}

s32 AnimationChannel_float_float::regTo(Fp::AnimationBlender &blender, Animatable &target, s32 parameter) const
{
    checkBlending();
    return blender.add_float(target, parameter);
}

void AnimationChannel_float_float::setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                                                 Pointer &cursor) const
{
    checkBlending();
    // Blending takes its value through setToAndValue, whereas the inherited setToAndApply goes
    // through apply. A kind with a cursor therefore overrides the value pair for blending and the
    // apply pair for direct evaluation.
    blender.blend_float(entry, weight, setToAndValue(t, cursor));
}

void AnimationChannel_float_float::forwardToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                                                     Pointer &cursor) const
{
    checkBlending();
    blender.blend_float(entry, weight, forwardToAndValue(t, cursor));
}

float AnimationChannel_float_float::setToAndValue(float t, Pointer &) const { return value(t); }
float AnimationChannel_float_float::forwardToAndValue(float t, Pointer &) const { return value(t); }

// The check covers only an empty state; the bytes at the cursor are taken to be a single float.
float AnimationChannel_float_float::valueState(Pointer &state) const
{
    checkState();
    return state.read<float>();
}

// --- point values

AnimationChannel *AnimationChannel_float_Point3_float::clone() const { stopUnsupported("clone"); }

// The three state operations stop together, in line with the state size of 0 this family reports.
void AnimationChannel_float_Point3_float::getState(float, Pointer &) const { stopUnsupported("an animation state"); }

void AnimationChannel_float_Point3_float::interpolateState(Pointer &, float, ConstPointer &, ConstPointer &) const
{
    stopUnsupported("an animation state");
}

void AnimationChannel_float_Point3_float::applyState(Pointer &, Animatable &, s32) const
{
    stopUnsupported("an animation state");
}

void AnimationChannel_float_Point3_float::apply(float t, Animatable &target, s32 parameter) const
{
    target.animatableSet(parameter, value(t));
}

// --- bool values

void AnimationChannel_float_bool::getState(float t, Pointer &state) const
{
    // Stored as a full 32-bit word so that the bytes written equal stateSize().
    state.write<u32>(value(t) ? 1u : 0u);
}

void AnimationChannel_float_bool::interpolateState(Pointer &out, float, ConstPointer &a, ConstPointer &b) const
{
    // The value of a isn't used, but its cursor must still pass these four bytes, or the next
    // channel would read this one's state from a. The weight is ignored too: even w = 0 yields b.
    a.advance(4);
    out.write<u32>(b.read<u32>());
}

void AnimationChannel_float_bool::applyState(Pointer &state, Animatable &target, s32 parameter) const
{
    target.animatableSet(parameter, state.read<u32>() != 0);
}

void AnimationChannel_float_bool::apply(float t, Animatable &target, s32 parameter) const
{
    target.animatableSet(parameter, value(t));
}

s32 AnimationChannel_float_bool::regTo(Fp::AnimationBlender &blender, Animatable &target, s32 parameter) const
{
    // Bools have no entry type of their own and share the float entries, found by target and
    // parameter.
    return blender.add_float(target, parameter);
}

void AnimationChannel_float_bool::setToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                                                Pointer &) const
{
    blender.blend_float(entry, weight, value(t) ? 1.0f : 0.0f);
}

void AnimationChannel_float_bool::forwardToAndBlend(float t, Fp::AnimationBlender &blender, s32 entry, float weight,
                                                    Pointer &) const
{
    blender.blend_float(entry, weight, value(t) ? 1.0f : 0.0f);
}

// ---------------------------------------------------------------------------
// Messages about animation files

namespace Fp {

// The pointer may lead into a scope's own buffer, so use it before that scope ends.
const char *animationFileLabel() { return currentAnimationFile ? currentAnimationFile : animationFile; }

// The previous label is saved in the initialiser, before the new one replaces it, which lets
// scopes nest.
AnimationFileScope::AnimationFileScope(const PureString &name) : m_previous(currentAnimationFile)
{
    // One less than the 288 bytes of m_label, which leaves room for the terminator added below.
    EmbeddedString<static_cast<s32>(sizeof(m_label)) - 1> text;
    if (name.length() > 0)
        text.format("%n %n", animationFile, name);
    else
        text.format("%n", animationFile);
    // The text is a local, so it is copied into the object, where it lives as long as the pointer
    // set below.
    std::memcpy(m_label, text.chars(), static_cast<size_t>(text.length()));
    m_label[text.length()] = '\0';
    currentAnimationFile = m_label;
}

// Restoring the saved pointer works only if scopes end in the reverse order of their creation, as
// local variables do.
AnimationFileScope::~AnimationFileScope() { currentAnimationFile = m_previous; }

void stopOnAnimationFile(const PureString &what) { stopOnFile(animationFileLabel(), what); }

AnimationChannel_float *readAnimationChannel(InputStream &stream,
                                             const TypeInfo_WithCreatorRoot<AnimationChannel_creator> &family)
{
    const u32 id = stream.fread_u32();
    if (id == 0)
        return nullptr;
    // Checked before findCreator, so an id from the file that is unknown or belongs to another
    // family ends in a message naming both.
    if (!family.find(id)) {
        EmbeddedString<160> text;
        text.format("channel type id %n is not a registered channel kind below %n", id, family.getName());
        stopOnAnimationFile(text);
    }
    // The records of some channels contain channels, so reading recurses and the file decides how
    // far. The outermost read sees a depth of 0; sixteen records may be open at once and a
    // seventeenth stops.
    constexpr s32 maxNesting = 16;
    if (channelNesting >= maxNesting)
        stopOnAnimationFile("channels nest more than 16 deep");
    // The depth comes back also when a trapped stop ends the read.
    struct Nested {
        Nested() { ++channelNesting; }
        ~Nested() { --channelNesting; }
    } nested;
    // Every kind below the float-time family is a float-time channel.
    AnimationChannel *channel = family.findCreator(id).create(stream);
    return static_cast<AnimationChannel_float *>(channel);
}

s32 readAnimationCount(InputStream &stream, s32 minBytesEach, const char *what)
{
    return readCheckedCount(stream, minBytesEach, animationFileLabel(), what);
}

s32 readAnimationKeyCount(InputStream &stream, s32 bytesEach)
{
    // The count is first checked against the bytes left in the stream, then against zero, so
    // callers get at least one key.
    const s32 n = readAnimationCount(stream, bytesEach, "key count");
    if (n == 0)
        stopOnAnimationFile("a keyed channel without keys");
    return n;
}

void readPlain(InputStream &stream, u32 &value)
{
    // Assembling the value from bytes makes it independent of the host's byte order: 01 02 00 00
    // gives 1 + 2 * 256 = 513. With fewer than four bytes read, the partial data is dropped.
    u8 b[4];
    if (stream.read(b, 4) == 4)
        value = u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
}

void readPlain(InputStream &stream, float &value)
{
    // The bits start out as the current value, so a short read copies the same bits back and the
    // float stays as it was.
    u32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    readPlain(stream, bits);
    std::memcpy(&value, &bits, sizeof value);
}

} // namespace Fp
} // namespace Qv
