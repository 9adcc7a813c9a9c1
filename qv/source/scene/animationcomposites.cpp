/*
 * Evaluates channels whose result has several parts: composites that pass each call on to child
 * channels, a rotation built from three angle channels, and stepped 3x4 matrix keys. Blending runs
 * getState, then interpolateState, then applyState over one packed buffer, while playback uses
 * setToAndApply to place a cursor and forwardToAndApply to move it on. State and cursor pointers
 * are passed by reference from child to child, each one moving them past its own bytes. The
 * buffers carry no tags, so sizes and child order must agree between these methods.
 */
#include "scene/animationcomposites.h"

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/matrix.h"
#include "scene/animatable.h"
#include "scene/animationkeys.h"

namespace Qv {

// The creator object comes first because the type info's constructor takes it. Base only selects
// the TypeInfoableDerived specialization that owns m_stypeInfo, so it must match the class
// declaration; the parent type info passed is AnimationChannel_float's for every kind.
#define QV_ANIMATION_COMPOSITE_KIND(Kind, Base)                                                                        \
    static Kind##_creator Kind##Creator;                                                                               \
    template<>                                                                                                         \
    TypeInfo_WithCreatorDerived<AnimationChannel_creator>                                                              \
        TypeInfoableDerived<kType##Kind, Base, Kind, Kind##_creator>::m_stypeInfo(                                     \
            kType##Kind, #Kind, AnimationChannel_float::m_stypeInfo, Kind##Creator);

QV_ANIMATION_COMPOSITE_KIND(AnimationChannel_float_Channel3, AnimationCompositeBase)
QV_ANIMATION_COMPOSITE_KIND(AnimationChannel_float_IndependentEulerAngles3_float, AnimationChannel_float)
QV_ANIMATION_COMPOSITE_KIND(AnimationChannel_float_Transform, AnimationCompositeBase)
QV_ANIMATION_COMPOSITE_KIND(AnimationChannel_float_Matrix3x4, AnimationChannel_float)

#undef QV_ANIMATION_COMPOSITE_KIND

// ---------------------------------------------------------------------------
// Channel3 and Transform

void AnimationCompositeBase::readChannels(InputStream &stream, s32 count)
{
    // The other loops run up to m_count, so count must fit m_channels. A slot may end up null,
    // which those loops skip.
    m_count = count;
    for (s32 k = 0; k < count; ++k)
        m_channels[k] = Fp::readAnimationChannel(stream, AnimationChannel_float::m_stypeInfo);
}

// Null children add nothing here and write nothing in getState, so the sum matches the packed
// layout.
s32 AnimationCompositeBase::stateSize() const
{
    s32 size = 0;
    for (s32 k = 0; k < m_count; ++k)
        if (m_channels[k])
            size += m_channels[k]->stateSize();
    return size;
}

// One child without state rules it out for the whole composite; null children do not count, and a
// composite with no children answers true.
bool AnimationCompositeBase::hasState() const
{
    for (s32 k = 0; k < m_count; ++k)
        if (m_channels[k] && !m_channels[k]->hasState())
            return false;
    return true;
}

// Cursors are packed like states: children needing 4 bytes, null and 4 bytes give 8, with the
// third child's cursor at offset 4.
s32 AnimationCompositeBase::cacheSize() const
{
    s32 size = 0;
    for (s32 k = 0; k < m_count; ++k)
        if (m_channels[k])
            size += m_channels[k]->cacheSize();
    return size;
}

AnimationChannel *AnimationCompositeBase::clone() const { stopUnsupported("clone"); }

// Children append their states in index order; interpolateState and applyState must walk the same
// order, or a child would read another child's bytes.
void AnimationCompositeBase::getState(float t, Pointer &state) const
{
    for (s32 k = 0; k < m_count; ++k)
        if (m_channels[k])
            m_channels[k]->getState(t, state);
}

void AnimationCompositeBase::interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const
{
    for (s32 k = 0; k < m_count; ++k)
        if (m_channels[k])
            m_channels[k]->interpolateState(out, w, a, b);
}

// parameterOf turns the composite's parameter into the one that child k drives, while state moves
// on through the shared buffer.
void AnimationCompositeBase::applyState(Pointer &state, Animatable &target, s32 parameter) const
{
    for (s32 k = 0; k < m_count; ++k)
        if (m_channels[k])
            m_channels[k]->applyState(state, target, parameterOf(k, parameter));
}

void AnimationCompositeBase::apply(float t, Animatable &target, s32 parameter) const
{
    for (s32 k = 0; k < m_count; ++k)
        if (m_channels[k])
            m_channels[k]->apply(t, target, parameterOf(k, parameter));
}

void AnimationCompositeBase::setToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const
{
    for (s32 k = 0; k < m_count; ++k)
        if (m_channels[k])
            m_channels[k]->setToAndApply(t, target, parameterOf(k, parameter), cursor);
}

void AnimationCompositeBase::forwardToAndApply(float t, Animatable &target, s32 parameter, Pointer &cursor) const
{
    for (s32 k = 0; k < m_count; ++k)
        if (m_channels[k])
            m_channels[k]->forwardToAndApply(t, target, parameterOf(k, parameter), cursor);
}

void AnimationChannel_float_Transform::apply(float t, Animatable &target, s32 parameter) const
{
    // The children write first, so the unit scale is the last value set on this parameter.
    AnimationCompositeBase::apply(t, target, parameter);
    target.animatableSet(parameter, Scale3_float(1.0f, 1.0f, 1.0f));
}

// ---------------------------------------------------------------------------
// Euler angles

void AnimationChannel_float_IndependentEulerAngles3_float::load_(InputStream &stream)
{
    // The record holds three angle channels followed by the rotation order. The cast below is
    // unchecked and relies on the reader honouring the float type info it is given.
    for (SharedPointer<AnimationChannel_float_float> &angle : m_angles) {
        AnimationChannel_float *channel = Fp::readAnimationChannel(stream, AnimationChannel_float_float::m_stypeInfo);
        // Unlike a composite's children, the angles are mandatory: the methods below dereference
        // them without a null test.
        if (!channel)
            Fp::stopOnAnimationFile("an Euler angle channel lacks one of its three angles");
        angle = static_cast<AnimationChannel_float_float *>(channel);
    }
    const u32 order = stream.fread_u32();
    // The order later indexes the rotation function table without a check. Being unsigned, a
    // stored -1 reads as 4294967295 and fails this single test too.
    if (order > 11) {
        EmbeddedString<96> text;
        text.format("Euler rotation order %n is outside 0 to 11", order);
        Fp::stopOnAnimationFile(text);
    }
    m_order = static_cast<s32>(order);
}

s32 AnimationChannel_float_IndependentEulerAngles3_float::stateSize() const
{
    return m_angles[0]->stateSize() + m_angles[1]->stateSize() + m_angles[2]->stateSize();
}

// Asks hasValueState rather than hasState, because applyState must get each angle back as a number
// before it can build the matrix. A single List or MaxNoise angle therefore makes this false.
bool AnimationChannel_float_IndependentEulerAngles3_float::hasState() const
{
    for (const auto &angle : m_angles)
        if (!angle->hasValueState())
            return false;
    return true;
}

s32 AnimationChannel_float_IndependentEulerAngles3_float::cacheSize() const
{
    return m_angles[0]->cacheSize() + m_angles[1]->cacheSize() + m_angles[2]->cacheSize();
}

AnimationChannel *AnimationChannel_float_IndependentEulerAngles3_float::clone() const { stopUnsupported("clone"); }

// m_order, 0 to 11 after loading, picks the function that combines the angles; a, b and c are
// passed in file order.
void AnimationChannel_float_IndependentEulerAngles3_float::rotation(float a, float b, float c, Matrix_float &m) const
{
    loadRotate_Matrix_float[m_order](m, a, b, c);
}

void AnimationChannel_float_IndependentEulerAngles3_float::getState(float t, Pointer &state) const
{
    for (const auto &angle : m_angles)
        angle->getState(t, state);
}

void AnimationChannel_float_IndependentEulerAngles3_float::interpolateState(Pointer &out, float w, ConstPointer &a,
                                                                            ConstPointer &b) const
{
    for (const auto &angle : m_angles)
        angle->interpolateState(out, w, a, b);
}

void AnimationChannel_float_IndependentEulerAngles3_float::applyState(Pointer &state, Animatable &target,
                                                                      s32 parameter) const
{
    // Each call moves state on, so the angles are read in separate statements. As arguments of one
    // call their evaluation order would be unspecified and the angles could be swapped.
    const float a = m_angles[0]->valueState(state);
    const float b = m_angles[1]->valueState(state);
    const float c = m_angles[2]->valueState(state);
    Matrix_float m;
    rotation(a, b, c, m);
    target.animatableSet_3x3(parameter, m);
}

void AnimationChannel_float_IndependentEulerAngles3_float::apply(float t, Animatable &target, s32 parameter) const
{
    Matrix_float m;
    // value(t) shares no moving pointer, so here the calls can stand directly as arguments.
    rotation(m_angles[0]->value(t), m_angles[1]->value(t), m_angles[2]->value(t), m);
    target.animatableSet_3x3(parameter, m);
}

void AnimationChannel_float_IndependentEulerAngles3_float::setToAndApply(float t, Animatable &target, s32 parameter,
                                                                         Pointer &cursor) const
{
    const float a = m_angles[0]->setToAndValue(t, cursor);
    const float b = m_angles[1]->setToAndValue(t, cursor);
    const float c = m_angles[2]->setToAndValue(t, cursor);
    Matrix_float m;
    rotation(a, b, c, m);
    target.animatableSet_3x3(parameter, m);
}

void AnimationChannel_float_IndependentEulerAngles3_float::forwardToAndApply(float t, Animatable &target,
                                                                             s32 parameter, Pointer &cursor) const
{
    // Same cursor order as setToAndApply, which must have filled these bytes before.
    const float a = m_angles[0]->forwardToAndValue(t, cursor);
    const float b = m_angles[1]->forwardToAndValue(t, cursor);
    const float c = m_angles[2]->forwardToAndValue(t, cursor);
    Matrix_float m;
    rotation(a, b, c, m);
    // This path hands the target a quaternion taken from the matrix, where the other paths set a
    // 3x3 matrix, so a target has to accept both forms.
    Quaternion_float q;
    m.setRotationTo(q);
    target.animatableSet(parameter, q);
}

// ---------------------------------------------------------------------------
// Matrix3x4

void AnimationChannel_float_Matrix3x4::load_(InputStream &stream)
{
    // A key takes 52 bytes in the file: 4 for the time and 12 x 4 = 48 for the matrix.
    Fp::resizeAnimationKeys(m_keys, Fp::readAnimationKeyCount(stream, 52));
    for (Key &k : m_keys) {
        k.time = stream.fread_float();
        for (float &v : k.m)
            v = stream.fread_float();
    }
}

AnimationChannel *AnimationChannel_float_Matrix3x4::clone() const { stopUnsupported("clone"); }

// A negative result stands for a time before the first key; callers then use key 0, so there must
// be at least one key.
s32 AnimationChannel_float_Matrix3x4::seek(float t) const
{
    return Fp::findAnimationKey(m_keys.getItems(), m_keys.getCount(), t, [](const Key &k) { return k.time; });
}

// Walks forward from the cursor and does not go back. With key times 0, 1, 2 and t = 1.5, from = 0
// gives 1, but from = 2 stays at 2; going back in time needs setToAndApply.
s32 AnimationChannel_float_Matrix3x4::advance(float t, s32 from) const
{
    const s32 n = m_keys.getCount();
    // Cursors hold only positions this channel wrote; anything else starts over.
    s32 i = (from < -1 || from > n - 1) ? -1 : from;
    // The comparison includes equality, so a key takes effect exactly at its own time; the bound
    // keeps i + 1 a valid index and holds the last key.
    while (i < n - 1 && t >= m_keys[i + 1].time)
        ++i;
    return i;
}

void AnimationChannel_float_Matrix3x4::getState(float t, Pointer &state) const
{
    // Keys are stepped, not interpolated: the 48 bytes written are one key's matrix as stored.
    const s32 i = seek(t);
    for (float v : m_keys[i < 0 ? 0 : i].m)
        state.write(v);
}

namespace {

void expand(const float *f, Matrix_float &m)
{
    // Starting from identity supplies the fourth column that the 12 floats lack. Row 3, j = 1
    // copies f[10] to m.m[13].
    m = Matrix_float::identity;
    for (int row = 0; row < 4; ++row)
        for (int j = 0; j < 3; ++j)
            m.m[4 * row + j] = f[3 * row + j];
}

void readTwelve(ConstPointer &p, float *f)
{
    for (int i = 0; i < 12; ++i)
        f[i] = p.read<float>();
}

} // namespace

void AnimationChannel_float_Matrix3x4::interpolateState(Pointer &out, float w, ConstPointer &a, ConstPointer &b) const
{
    // Both inputs are copied out before anything is written, so out may point at the memory of a
    // or b. Reading also moves a and b past their 48 bytes for the next channel.
    float fa[12], fb[12];
    readTwelve(a, fa);
    readTwelve(b, fb);
    Matrix_float ma, mb, m;
    expand(fa, ma);
    expand(fb, mb);
    m.loadInterpolated_acute_noscale(ma, mb, w);
    for (int row = 0; row < 4; ++row)
        for (int j = 0; j < 3; ++j)
            out.write(m.m[4 * row + j]);
}

void AnimationChannel_float_Matrix3x4::applyState(Pointer &state, Animatable &target, s32 parameter) const
{
    float f[12];
    // The floats are read through a separate pointer, which leaves state where it was; it must be
    // advanced by hand or the next channel would read this matrix again.
    ConstPointer p(state);
    readTwelve(p, f);
    state.advance(48);
    target.animatableSet_3x4(parameter, f);
}

void AnimationChannel_float_Matrix3x4::apply(float t, Animatable &target, s32 parameter) const
{
    const s32 i = seek(t);
    target.animatableSet_3x4(parameter, m_keys[i < 0 ? 0 : i].m);
}

void AnimationChannel_float_Matrix3x4::setToAndApply(float t, Animatable &target, s32 parameter,
                                                     Pointer &cursor) const
{
    const s32 i = seek(t);
    // The index is stored unclamped, -1 included; only the key lookup replaces it with 0.
    cursor.write<s32>(i);
    target.animatableSet_3x4(parameter, m_keys[i < 0 ? 0 : i].m);
}

void AnimationChannel_float_Matrix3x4::forwardToAndApply(float t, Animatable &target, s32 parameter,
                                                         Pointer &cursor) const
{
    // peek leaves the cursor in place, so the write below replaces the same 4 bytes and then moves
    // past them.
    const s32 i = advance(t, cursor.peek<s32>());
    cursor.write<s32>(i);
    target.animatableSet_3x4(parameter, m_keys[i < 0 ? 0 : i].m);
}

} // namespace Qv
