// Records of the rotation, transform-track, composite and matrix channels,
// with the encoder of the packed key stream.
#include <algorithm>
#include <cmath>
#include <map>

#include "animwriter.h"
#include "scene/animationtracks.h"

namespace AnimTool {

namespace {

// Writes the four components in the order of the array, which the callers fill as x, y, z, w.
// Nothing is normalised here.
void writeRotation(ByteWriter& out, const float* q)
{
    for (int c = 0; c < 4; ++c)
        out.f32_(q[c]);
}

void writeTriple(ByteWriter& out, const float* v)
{
    for (int c = 0; c < 3; ++c)
        out.f32_(v[c]);
}

// Lets the optional offset and scale of PackedOptions go through the same code as the plain
// arrays.
void writeTriple(ByteWriter& out, const std::array<float, 3>& v) { writeTriple(out, v.data()); }

// Each key takes 20 bytes: the time, then x, y, z, w as floats. The rotations go out as given, not
// normalised, and an empty list gives just the zero count.
std::vector<u8> rotationKeyRecord(const std::vector<RotationKey>& keys)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(keys.size()));
    for (const RotationKey& k : keys) {
        out.f32_(k.time);
        const float q[4] = {k.x, k.y, k.z, k.w};
        writeRotation(out, q);
    }
    // get() hands out the writer's own buffer by reference, so without the move the whole record
    // would be copied.
    return std::move(out.get());
}

// A key takes 32 bytes without the scale (4 + 12 + 16) and 44 with it. The record holds no mark of
// which form it is, so the reader must know that from the channel kind.
std::vector<u8> transformKeyRecord(const std::vector<TransformKey>& keys, bool withScale)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(keys.size()));
    for (const TransformKey& k : keys) {
        out.f32_(k.time);
        writeTriple(out, k.translation);
        writeRotation(out, k.rotation);
        if (withScale)
            writeTriple(out, k.scale);
    }
    return std::move(out.get());
}

// ---------------------------------------------------------------------------
// The packed key stream

enum Layout { rotationOnly, translationRotation, translationRotationScale };

// One key as the decoder holds it.
struct PackedKey {
    // The zeros are the values that the first key is coded against, so a decoder has to start from
    // the same zeros. Only the time gets another start value, in the PackedStreamWriter
    // constructor.
    Qv::s32 time = 0;
    Qv::u16 translation[3] = {0, 0, 0};
    Qv::s16 rotation[4] = {0, 0, 0, 0};
    Qv::u16 scale[3] = {0, 0, 0};
};

// Offset and step of each axis: the smallest value and 1/65535 of the range.
struct AxisQuantisation {
    float offset[3] = {0, 0, 0};
    float step[3] = {0, 0, 0};

    // The value argument picks the three floats of a key and returns a pointer into that key, so
    // the keys must be passed by reference. Without keys, offset and step stay 0.
    template<class Value>
    AxisQuantisation(const std::vector<TransformKey>& keys, Value value)
    {
        for (int axis = 0; axis < 3; ++axis) {
            float low = keys.empty() ? 0.0f : value(keys[0])[axis];
            float high = low;
            for (const TransformKey& k : keys) {
                low = std::min(low, value(k)[axis]);
                high = std::max(high, value(k)[axis]);
            }
            offset[axis] = low;
            // An axis with values from 2 to 12 gets offset 2 and step 10/65535. An axis that never
            // changes gets step 0, which quantise() has to handle.
            step[axis] = (high - low) / 65535.0f;
        }
    }

    void quantise(const float* v, Qv::u16* out) const
    {
        for (int axis = 0; axis < 3; ++axis) {
            // With offset 2 and step 10/65535, the value 4 becomes 2 / (10/65535) = 13107. A step
            // of 0 gives 0 instead of a division by zero, and the offset alone then stands for the
            // value.
            const double u = step[axis] > 0.0f ? std::round((v[axis] - offset[axis]) / step[axis]) : 0.0;
            // The clamp comes before the cast because converting a double outside the range of u16
            // is undefined.
            out[axis] = static_cast<Qv::u16>(std::clamp(u, 0.0, 65535.0));
        }
    }

    // Takes 24 bytes, all three offsets before the three steps.
    void write(ByteWriter& out) const
    {
        writeTriple(out, offset);
        writeTriple(out, step);
    }
};

// Halves round away from zero. The default steps and the coded keys both get their times from
// here, so a step counted in defaultSteps() is the same number again in timeBits().
Qv::s32 quantisedTime(float time, float timeScale) { return static_cast<Qv::s32>(std::lround(time * timeScale)); }

// The time steps of the keys after the first, most frequent first.
void defaultSteps(const std::vector<Qv::s32>& times, Qv::u16& d0, Qv::u16& d1)
{
    std::map<Qv::s64, int> counts;
    for (size_t i = 1; i < times.size(); ++i) {
        // The subtraction is done in 64 bits since the difference of two 32-bit times can exceed
        // 32 bits.
        const Qv::s64 step = Qv::s64(times[i]) - times[i - 1];
        // A default step is stored as step - 1 in 16 bits, so just 1 to 65536 can be one. A step
        // of 0 would wrap to 65535.
        if (step >= 1 && step <= 65536)
            ++counts[step];
    }
    // The counts are negated so that the ascending sort puts the most frequent step first, and of
    // equally frequent steps the smaller one. Times 0, 10, 20, 25 give (-2, 10) and (-1, 5), hence
    // d0 = 9 and d1 = 4.
    std::vector<std::pair<int, Qv::s64>> order;
    for (const auto& [step, count] : counts)
        order.push_back({-count, step});
    std::sort(order.begin(), order.end());
    // With fewer than two keys there is no step to count, and both defaults become 0, which stands
    // for a step of 1. With a single distinct step d1 repeats d0.
    d0 = order.empty() ? 0 : static_cast<Qv::u16>(order[0].second - 1);
    d1 = order.size() < 2 ? d0 : static_cast<Qv::u16>(order[1].second - 1);
}

// The rotation as the stream stores it: normalised, in 1/32767 units, with
// the largest component left out (the decoder computes it with calcOther).
struct QuantisedRotation {
    // Holds all four components, the left-out one too, but key() skips that entry and decoded()
    // replaces it.
    Qv::s16 stored[4] = {0, 0, 0, 0};
    int missing = 3;
    bool negative = false;

    explicit QuantisedRotation(const float* q)
    {
        const double length = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] +
                                        double(q[3]) * q[3]);
        // A rotation of length zero can't be normalised and becomes the identity 0, 0, 0, 1.
        double c[4] = {0, 0, 0, 1};
        if (length > 0)
            for (int i = 0; i < 4; ++i)
                c[i] = q[i] / length;
        // Leaving out the largest component keeps the error small when it is recomputed from the
        // other three. The comparison is strict, so on a tie with w, as in 0.5, 0.5, 0.5, 0.5, w
        // stays the missing one.
        for (int i = 0; i < 4; ++i)
            if (std::fabs(c[i]) > std::fabs(c[missing]))
                missing = i;
        // A component of 0.6 becomes 19660. The range is symmetric, so -32768 is never stored.
        for (int i = 0; i < 4; ++i)
            stored[i] = static_cast<Qv::s16>(std::clamp(std::lround(c[i] * 32767.0), -32767l, 32767l));
        // The three stored components don't tell the sign of the fourth, so it travels as a bit of
        // its own.
        negative = c[missing] < 0;
    }

    // The four components the decoder ends with.
    void decoded(Qv::s16* out) const
    {
        int others[3];
        for (int i = 0, k = 0; i < 4; ++i)
            if (i != missing)
                others[k++] = stored[i];
        for (int i = 0; i < 4; ++i)
            out[i] = stored[i];
        // The value must come from calcOther and not from stored[missing], which may differ by
        // rounding. The next key may leave out another component and then code this one as a
        // difference from what the decoder computed.
        const Qv::s32 other = Qv::calcOther(others[0], others[1], others[2]);
        out[missing] = static_cast<Qv::s16>(negative ? -other : other);
    }
};

// Writes the stream: the default steps, then one coded key after the other,
// each against the key the decoder holds before it.
class PackedStreamWriter {
public:
    // Writes the four bytes of default steps at once, so everything that precedes the stream must
    // already be in the writer. The times must be those later passed to key(), in the same order.
    PackedStreamWriter(ByteWriter& out, Layout layout, const std::vector<Qv::s32>& times) : m_out(out), m_layout(layout)
    {
        defaultSteps(times, m_d0, m_d1);
        out.get().push_back(static_cast<u8>(m_d0));
        out.get().push_back(static_cast<u8>(m_d0 >> 8));
        out.get().push_back(static_cast<u8>(m_d1));
        out.get().push_back(static_cast<u8>(m_d1 >> 8));
        // Puts the imagined key before the first one a default step below zero, so a first key at
        // time 0 needs no time bytes. With d0 = 9 the start is -10, and time 0 is a step of 10.
        m_previous.time = -(Qv::s32(m_d0) + 1);
    }

    // Appends one key: a header byte, then the time step, translation, rotation and scale bytes as
    // needed. Bits 6 and 7 of the header code the time. Below them, the rotation-only layout has
    // the rotation bits, while the others have the translation code in bits 0 to 4 and the
    // "rotation unchanged" mark in bit 5.
    void key(Qv::s32 time, const Qv::u16* translation, const float* rotation, const Qv::u16* scale)
    {
        // The body is collected apart because the header in front of it is complete only after the
        // rotation is coded.
        ByteWriter rest;
        u8 h = timeBits(time - m_previous.time, rest);
        // Starting from a copy carries over each value that this key leaves unchanged.
        PackedKey next = m_previous;
        next.time = time;
        if (m_layout != rotationOnly)
            h |= static_cast<u8>(digits(translation, next.translation, rest));
        const QuantisedRotation q(rotation);
        Qv::s16 decoded[4];
        q.decoded(decoded);
        // Compares what the decoder would get, not the input floats. The rotation-only layout
        // can't use this shortcut because its bit 5 is the short-form flag of the third stored
        // component.
        if (m_layout != rotationOnly && std::equal(decoded, decoded + 4, m_previous.rotation)) {
            h |= 0x20;
        } else {
            ByteWriter values;
            // Bits 0 and 1 name the missing component, bit 2 is its sign, and bits 3 to 5 flag
            // which stored components are one-byte differences.
            u8 r = static_cast<u8>(q.missing | (q.negative ? 4 : 0));
            for (int i = 0, k = 0; i < 4; ++i) {
                if (i == q.missing)
                    continue;
                // From 1000 to 1100 the difference of 100 fits a signed byte. From 1000 to 1200 it
                // doesn't, and the full value 1200 is written in two bytes, not the difference.
                const int delta = q.stored[i] - m_previous.rotation[i];
                if (delta >= -128 && delta <= 127) {
                    // The flag follows k, the place among the three stored components, and not the
                    // component's index i.
                    r |= static_cast<u8>(8 << k);
                    values.u8_(static_cast<u8>(static_cast<Qv::s8>(delta)));
                } else {
                    values.u8_(static_cast<u8>(q.stored[i]));
                    values.u8_(static_cast<u8>(static_cast<Qv::u16>(q.stored[i]) >> 8));
                }
                ++k;
            }
            // Remembers the decoded values, the recomputed component included, so that rounding
            // errors don't add up from key to key.
            std::copy(decoded, decoded + 4, next.rotation);
            if (m_layout == rotationOnly) {
                h |= r;
            } else {
                rest.u8_(r);
            }
            rest.bytes(values.get());
        }
        if (m_layout == translationRotationScale) {
            // The scale code must stand before its values but is known only once they are coded,
            // hence the second buffer.
            ByteWriter scaleValues;
            rest.u8_(static_cast<u8>(digits(scale, next.scale, scaleValues)));
            rest.bytes(scaleValues.get());
        }
        m_out.u8_(h);
        m_out.bytes(rest.get());
        m_previous = next;
    }

private:
    // Bits 6 and 7 of the header, and the step when it is not a default one.
    u8 timeBits(Qv::s64 step, ByteWriter& rest) const
    {
        // The default steps are tested first because they cost no bytes and are the one way to
        // code a step of 65536.
        if (step == Qv::s64(m_d0) + 1)
            return 0;
        if (step == Qv::s64(m_d1) + 1)
            return 0x80;
        // The clamp would alter a step outside the range, so callers should ask packedKeysProblem
        // first, which rejects such steps.
        const Qv::u16 s = static_cast<Qv::u16>(std::clamp<Qv::s64>(step, 0, 65535));
        // Here the step itself is stored, not step - 1, so a step of 0 can be coded. A step of 300
        // goes out as the bytes 2C 01.
        if (s <= 255) {
            rest.u8_(static_cast<u8>(s));
            return 0x40;
        }
        rest.u8_(static_cast<u8>(s));
        rest.u8_(static_cast<u8>(s >> 8));
        return 0xC0;
    }

    // The base-3 code of three axes against the decoder's values (updated).
    static u32 digits(const Qv::u16* value, Qv::u16* previous, ByteWriter& rest)
    {
        // Each axis gives one digit: 0 unchanged, 1 a signed byte of difference, 2 the full 16-bit
        // value. With x unchanged, y up by 5 and z up by 1000 the code is 0 + 1*3 + 2*9 = 21. The
        // largest code is 26, which leaves bit 5 of the header free.
        u32 code = 0;
        u32 weight = 1;
        for (int axis = 0; axis < 3; ++axis, weight *= 3) {
            const int delta = int(value[axis]) - int(previous[axis]);
            if (delta == 0)
                continue;
            if (delta >= -128 && delta <= 127) {
                code += weight;
                rest.u8_(static_cast<u8>(static_cast<Qv::s8>(delta)));
            } else {
                code += 2 * weight;
                rest.u8_(static_cast<u8>(value[axis]));
                rest.u8_(static_cast<u8>(value[axis] >> 8));
            }
            previous[axis] = value[axis];
        }
        return code;
    }

    // A reference, so the writer must outlive this object.
    ByteWriter& m_out;
    Layout m_layout;
    Qv::u16 m_d0 = 0;
    Qv::u16 m_d1 = 0;
    // Must match the decoder's state after every key, since all differences are taken against it.
    PackedKey m_previous;
};

std::vector<Qv::s32> quantisedTimes(const std::vector<float>& times, float timeScale)
{
    std::vector<Qv::s32> out;
    for (float t : times)
        out.push_back(quantisedTime(t, timeScale));
    return out;
}

template<class Key>
std::vector<float> timesOf(const std::vector<Key>& keys)
{
    std::vector<float> times;
    for (const Key& k : keys)
        times.push_back(k.time);
    return times;
}

// The count word: with flags, bit 31 and the flags word follow.
void writeCountWord(ByteWriter& out, size_t count, u32 flags)
{
    // Five keys with flags 2 give the words 0x80000005 and 2. The count has to stay below 2^31, as
    // bit 31 is the mark.
    if (flags == 0) {
        out.u32_(static_cast<u32>(count));
        return;
    }
    out.u32_(static_cast<u32>(count) | 0x80000000u);
    out.u32_(flags);
}

// Fills the arguments that key() doesn't read in the layouts without translation or scale.
const Qv::u16 noValues[3] = {0, 0, 0};

} // namespace

// The bytes equal those of lerpRotationRecord for the same keys, so only the channel type id can
// tell the two kinds apart.
std::vector<u8> slerpRotationRecord(const std::vector<RotationKey>& keys) { return rotationKeyRecord(keys); }

std::vector<u8> lerpRotationRecord(const std::vector<RotationKey>& keys) { return rotationKeyRecord(keys); }

std::vector<u8> tqRecord(const std::vector<TransformKey>& keys) { return transformKeyRecord(keys, false); }

std::vector<u8> tqsRecord(const std::vector<TransformKey>& keys) { return transformKeyRecord(keys, true); }

// The flags word is written whole, though only bits 0 to 2 select parts. Flags 5 give 28 bytes:
// the word, the translation and the scale.
std::vector<u8> constantTransformRecord(u32 flags, const TransformKey& value)
{
    ByteWriter out;
    out.u32_(flags);
    if (flags & 1)
        writeTriple(out, value.translation);
    if (flags & 2)
        writeRotation(out, value.rotation);
    if (flags & 4)
        writeTriple(out, value.scale);
    return std::move(out.get());
}

// The record functions don't call this check themselves, so it is up to their caller. It replays
// the steps as PackedStreamWriter will see them, imagined start key included.
std::string packedKeysProblem(const std::vector<float>& times, float timeScale)
{
    const std::vector<Qv::s32> q = quantisedTimes(times, timeScale);
    if (!std::isfinite(timeScale) || timeScale <= 0.0f)
        return "the time scale must be a positive number";
    Qv::u16 d0, d1;
    defaultSteps(q, d0, d1);
    Qv::s64 previous = -(Qv::s64(d0) + 1);
    for (size_t i = 0; i < q.size(); ++i) {
        const Qv::s64 step = q[i] - previous;
        // Equal times pass: 0.1 and 0.2 at time scale 1 both become 0, a step of 0.
        if (step < 0)
            return "key times must not go back";
        // A step of 65536 passes only as a default step. Keys at 0 and 65536 are fine, since that
        // step is then the most frequent one.
        if (step > 65535 && step != Qv::s64(d0) + 1 && step != Qv::s64(d1) + 1)
            return "key " + std::to_string(i) + " is more than 65535 time units after the one before";
        previous = q[i];
    }
    return std::string();
}

std::vector<u8> packedRotationRecord(const std::vector<RotationKey>& keys, const PackedOptions& options)
{
    ByteWriter out;
    out.f32_(options.timeScale);
    // Offset and scale are only written beside the keys; the rotations are coded without applying
    // them.
    const u32 flags = (options.offset ? 1u : 0u) | (options.scale ? 2u : 0u);
    writeCountWord(out, keys.size(), flags);
    if (options.offset)
        writeTriple(out, *options.offset);
    if (options.scale)
        writeTriple(out, *options.scale);
    PackedStreamWriter stream(out, rotationOnly, quantisedTimes(timesOf(keys), options.timeScale));
    for (const RotationKey& k : keys) {
        const float q[4] = {k.x, k.y, k.z, k.w};
        stream.key(quantisedTime(k.time, options.timeScale), noValues, q, noValues);
    }
    return std::move(out.get());
}

std::vector<u8> packedTQRecord(const std::vector<TransformKey>& keys, const PackedOptions& options)
{
    ByteWriter out;
    out.f32_(options.timeScale);
    const AxisQuantisation translation(keys, [](const TransformKey& k) { return k.translation; });
    translation.write(out);
    // The constant scale is bit 0 here but bit 1 in the rotation kind. An offset in the options is
    // ignored.
    writeCountWord(out, keys.size(), options.scale ? 1u : 0u);
    if (options.scale)
        writeTriple(out, *options.scale);
    PackedStreamWriter stream(out, translationRotation, quantisedTimes(timesOf(keys), options.timeScale));
    for (const TransformKey& k : keys) {
        Qv::u16 t[3];
        translation.quantise(k.translation, t);
        stream.key(quantisedTime(k.time, options.timeScale), t, k.rotation, noValues);
    }
    return std::move(out.get());
}

// Of the options only the time scale is used, and the count is a plain word without flags. Both
// quantisations come before the count, and each key has its own scale.
std::vector<u8> packedTQSRecord(const std::vector<TransformKey>& keys, const PackedOptions& options)
{
    ByteWriter out;
    out.f32_(options.timeScale);
    const AxisQuantisation translation(keys, [](const TransformKey& k) { return k.translation; });
    const AxisQuantisation scale(keys, [](const TransformKey& k) { return k.scale; });
    translation.write(out);
    scale.write(out);
    out.u32_(static_cast<u32>(keys.size()));
    PackedStreamWriter stream(out, translationRotationScale, quantisedTimes(timesOf(keys), options.timeScale));
    for (const TransformKey& k : keys) {
        Qv::u16 t[3], s[3];
        translation.quantise(k.translation, t);
        scale.quantise(k.scale, s);
        stream.key(quantisedTime(k.time, options.timeScale), t, k.rotation, s);
    }
    return std::move(out.get());
}

// ---------------------------------------------------------------------------
// Composites and matrices

namespace {
// An absent channel is just the id 0. A record given with it is dropped, as a reader would take
// its bytes for the next channel.
void writeSubChannel(ByteWriter& out, const SubChannel& sub)
{
    out.u32_(sub.typeId);
    if (sub.typeId != 0)
        out.bytes(sub.record);
}
} // namespace

std::vector<u8> channel3Record(const SubChannel& x, const SubChannel& y, const SubChannel& z)
{
    ByteWriter out;
    for (const SubChannel* sub : {&x, &y, &z})
        writeSubChannel(out, *sub);
    return std::move(out.get());
}

// The order word comes after the three channels, whose records vary in length, so it has no fixed
// position.
std::vector<u8> eulerRecord(const SubChannel& a, const SubChannel& b, const SubChannel& c, u32 order)
{
    std::vector<u8> record = channel3Record(a, b, c);
    ByteWriter out;
    out.bytes(record);
    out.u32_(order);
    return std::move(out.get());
}

std::vector<u8> transformRecord(const SubChannel& first, const SubChannel& second)
{
    ByteWriter out;
    writeSubChannel(out, first);
    writeSubChannel(out, second);
    return std::move(out.get());
}

// A key takes 52 bytes, the time and twelve floats in the order of the array.
std::vector<u8> matrix3x4Record(const std::vector<MatrixKey>& keys)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(keys.size()));
    for (const MatrixKey& k : keys) {
        out.f32_(k.time);
        for (float v : k.m)
            out.f32_(v);
    }
    return std::move(out.get());
}

} // namespace AnimTool
