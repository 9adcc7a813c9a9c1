/*
 * Turns an animation description into the bytes of the file, and lists of float, point and bool
 * keys into channel records. The two halves meet in the node: a record function returns bytes that
 * the caller stores as the node's channel record, and writeAnimation copies them unchanged behind
 * the channel's type id. Each function fills a writer of its own and moves the buffer out, so no
 * state is shared. Nothing is validated on the way.
 */
#include "animwriter.h"

#include "scene/animationchannel.h"

namespace AnimTool {

std::vector<u8> writeAnimation(const AnimationDescription& animation)
{
    ByteWriter out;
    out.u32_(animation.magic);
    out.u32_(animation.containerType);
    out.u32_(animation.version);
    out.u32_(animation.ignoredWord);
    out.f32_(animation.length);
    // Older versions have no rate field, so writing it for them would shift everything that
    // follows by four bytes.
    if (animation.version >= 7)
        out.f32_(animation.rate);
    out.u32_(animation.flags);
    // Flag bit 1 tells the reader that this block is present, so flag and block must go together.
    // The words around the two exporter blocks are written as zeros.
    if (animation.flags & 2u) {
        for (int i = 0; i < 4; ++i)
            out.u32_(0);
        out.block4(animation.exporterBlock1);
        out.block4(animation.exporterBlock2);
        for (int i = 0; i < 3; ++i)
            out.u32_(0);
    }
    out.u32_(static_cast<u32>(animation.clips.size()));
    for (const ClipDescription& clip : animation.clips) {
        // The length takes one byte, so a clip name may have at most 255 bytes.
        out.u8_(static_cast<u8>(clip.name.size()));
        out.bytes(clip.name.data(), clip.name.size());
        out.f32_(clip.start);
        out.f32_(clip.end);
    }
    out.u32_(static_cast<u32>(animation.nodes.size()));
    for (const NodeDescription& node : animation.nodes) {
        out.s32_(node.target);
        // Smaller targets are plain indices and carry no name, so a name set on such a node is not
        // written.
        if (node.target >= 0x100000)
            out.string1ln(node.name);
        out.u32_(node.parameter);
        out.u32_(node.channelTypeId);
        // Type id 0 ends the node, and a record left in the description is ignored.
        if (node.channelTypeId != 0)
            out.bytes(node.channelRecord);
    }
    return std::move(out.get());
}

namespace {

void writeTcb(ByteWriter& out, const TcbParameters& p)
{
    out.f32_(p.tension);
    out.f32_(p.continuity);
    out.f32_(p.bias);
    out.f32_(p.easeIn);
    out.f32_(p.easeOut);
}

// Writes 32 bytes for each segment, the four time coefficients before the four value coefficients.
// The count is left to the callers because they count differently.
void writeSegments(ByteWriter& out, const std::vector<BezierSegment>& segments)
{
    for (const BezierSegment& s : segments) {
        for (float v : s.t)
            out.f32_(v);
        for (float v : s.c)
            out.f32_(v);
    }
}

std::vector<u8> floatKeyRecord(const std::vector<FloatKey>& keys)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(keys.size()));
    for (const FloatKey& k : keys) {
        out.f32_(k.time);
        out.f32_(k.value);
    }
    return std::move(out.get());
}

} // namespace

std::vector<u8> linearFloatRecord(const std::vector<FloatKey>& keys) { return floatKeyRecord(keys); }

std::vector<u8> listFloatRecord(const std::vector<FloatKey>& keys) { return floatKeyRecord(keys); }

std::vector<u8> bezierFloatRecord(const std::vector<BezierSegment>& segments)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(segments.size()));
    writeSegments(out, segments);
    return std::move(out.get());
}

std::vector<u8> tcbFloatRecord(const std::vector<TcbFloatKey>& keys)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(keys.size()));
    for (const TcbFloatKey& k : keys) {
        out.f32_(k.time);
        out.f32_(k.value);
        writeTcb(out, k.tcb);
    }
    return std::move(out.get());
}

std::vector<u8> constantFloatRecord(float value)
{
    ByteWriter out;
    out.f32_(value);
    return std::move(out.get());
}

std::vector<u8> noiseFloatRecord(const NoiseParameters& noise)
{
    ByteWriter out;
    out.u32_(noise.seed);
    out.f32_(noise.frequency);
    out.f32_(noise.strength);
    out.f32_(noise.base);
    out.f32_(noise.roughness);
    // These four words have no counterpart in NoiseParameters and are written as zeros, ahead of
    // the one-byte fractal flag.
    for (int i = 0; i < 4; ++i)
        out.u32_(0);
    out.u8_(noise.fractal ? 1 : 0);
    return std::move(out.get());
}

std::vector<u8> linearPointRecord(const std::vector<PointKey>& keys)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(keys.size()));
    for (const PointKey& k : keys) {
        out.f32_(k.time);
        out.f32_(k.x);
        out.f32_(k.y);
        out.f32_(k.z);
    }
    return std::move(out.get());
}

std::vector<u8> bezierPointRecord(const std::vector<BezierSegment>& axisSegments)
{
    ByteWriter out;
    // The count is in point segments, three entries each: six entries give a count of 2. All
    // entries are written, so their number must be a multiple of 3, in the order x, y, z.
    out.u32_(static_cast<u32>(axisSegments.size() / 3));
    writeSegments(out, axisSegments);
    return std::move(out.get());
}

std::vector<u8> tcbPointRecord(const std::vector<TcbPointKey>& keys)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(keys.size()));
    for (const TcbPointKey& k : keys) {
        out.f32_(k.time);
        out.f32_(k.x);
        out.f32_(k.y);
        out.f32_(k.z);
        writeTcb(out, k.tcb);
    }
    return std::move(out.get());
}

std::vector<u8> listBoolRecord(const std::vector<BoolKey>& keys)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(keys.size()));
    for (const BoolKey& k : keys) {
        out.f32_(k.time);
        // The value is a single byte without padding, so a key takes 5 bytes.
        out.u8_(k.value ? 1 : 0);
    }
    return std::move(out.get());
}

} // namespace AnimTool
