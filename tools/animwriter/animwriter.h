#pragma once
// Our animation file writer: builds the bytes of an animation file (engine
// container type 64) from a description held in memory, and reads that
// description from a small text form (the animgen command).
//
// Everything is little-endian, as the engine reads it. The byte writer checks
// nothing, so tests can write damaged files on purpose; the text reader
// checks what it reads.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "modelwriter.h"

namespace AnimTool {

using ModelTool::ByteWriter;
using Qv::s32;
using Qv::u32;
using Qv::u8;

struct ClipDescription {
    std::string name;
    float start = 0.0f;
    float end = 0.0f;
};

// One channel and what it drives.
struct NodeDescription {
    // Below 0x100000 an index into the model's animatables, else a category
    // (0x200000 nodes, 0x201000 effect materials, 0x202000 emitters).
    s32 target = 0;
    // Written for category targets only; none writes the length 255.
    std::optional<std::string> name;
    u32 parameter = 0;
    u32 channelTypeId = 0;         // 0: no channel (no record follows)
    std::vector<u8> channelRecord; // what the channel kind reads
};

struct AnimationDescription {
    u32 magic = 0xCD1A5651u;
    u32 containerType = 64;
    u32 version = 7;
    u32 ignoredWord = 0;
    float length = 0.0f;
    float rate = 30.0f;  // written from version 7 on
    u32 flags = 0;       // bit 0 loop; bit 1 writes the exporter block below
    std::vector<u8> exporterBlock1;
    std::vector<u8> exporterBlock2;
    std::vector<ClipDescription> clips;
    std::vector<NodeDescription> nodes;
};

std::vector<u8> writeAnimation(const AnimationDescription& animation);

// Channel records (what follows the channel's type id).
struct FloatKey {
    float time;
    float value;
};
struct PointKey {
    float time;
    float x, y, z;
};
struct BoolKey {
    float time;
    bool value;
};
// Tension, continuity, bias, ease in, ease out.
struct TcbParameters {
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    float easeIn = 0.0f;
    float easeOut = 0.0f;
};
struct TcbFloatKey {
    float time;
    float value;
    TcbParameters tcb;
};
struct TcbPointKey {
    float time;
    float x, y, z;
    TcbParameters tcb;
};
// A Bezier segment in power form: t0..t3 of the time, c0..c3 of the value.
struct BezierSegment {
    float t[4];
    float c[4];
};
struct NoiseParameters {
    u32 seed = 0;
    float frequency = 0.5f;
    float strength = 1.0f;
    float base = 0.0f;
    float roughness = 0.0f;
    bool fractal = false;
};

std::vector<u8> linearFloatRecord(const std::vector<FloatKey>& keys);
std::vector<u8> listFloatRecord(const std::vector<FloatKey>& keys);
std::vector<u8> bezierFloatRecord(const std::vector<BezierSegment>& segments);
std::vector<u8> tcbFloatRecord(const std::vector<TcbFloatKey>& keys);
std::vector<u8> constantFloatRecord(float value);
std::vector<u8> noiseFloatRecord(const NoiseParameters& noise);
std::vector<u8> linearPointRecord(const std::vector<PointKey>& keys);
// Each point segment is three float segments: x, y, z.
std::vector<u8> bezierPointRecord(const std::vector<BezierSegment>& axisSegments);
std::vector<u8> tcbPointRecord(const std::vector<TcbPointKey>& keys);
std::vector<u8> listBoolRecord(const std::vector<BoolKey>& keys);

// Rotation and transform tracks.
struct RotationKey {
    float time;
    float x, y, z, w;
};
// Translation, rotation (x, y, z, w) and scale; the T+Q kinds ignore the scale.
struct TransformKey {
    float time = 0.0f;
    float translation[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
};
std::vector<u8> slerpRotationRecord(const std::vector<RotationKey>& keys);
std::vector<u8> lerpRotationRecord(const std::vector<RotationKey>& keys);
std::vector<u8> tqRecord(const std::vector<TransformKey>& keys);
std::vector<u8> tqsRecord(const std::vector<TransformKey>& keys);
// A constant transform: flags bit 0 translation, bit 1 rotation, bit 2 scale;
// the parts of the flags are written.
std::vector<u8> constantTransformRecord(u32 flags, const TransformKey& value);

// The packed ("_A") tracks, encoded from float keys. Times are quantised to
// round(time x timeScale) and must grow by at most 65535 units from key to
// key (65536 before the first); rotations are normalised and quantised to
// 1/32767 units, the largest component left out; translations and scales are
// quantised between the smallest and largest value of each axis. The two
// default time steps are the two most frequent steps.
struct PackedOptions {
    float timeScale = 1.0f;
    // The rotation kind: a constant offset (flags bit 0) and scale (bit 1);
    // the T+Q kind: a constant scale (flags bit 0).
    std::optional<std::array<float, 3>> offset;
    std::optional<std::array<float, 3>> scale;
};
std::vector<u8> packedRotationRecord(const std::vector<RotationKey>& keys, const PackedOptions& options = {});
std::vector<u8> packedTQRecord(const std::vector<TransformKey>& keys, const PackedOptions& options = {});
std::vector<u8> packedTQSRecord(const std::vector<TransformKey>& keys, const PackedOptions& options = {});
// Why the keys cannot be packed (a time step out of range, times going
// back), or empty when they can.
std::string packedKeysProblem(const std::vector<float>& times, float timeScale);

// Composite channels: each entry is a channel type id (0: absent) and its record.
struct SubChannel {
    u32 typeId = 0;
    std::vector<u8> record;
};
std::vector<u8> channel3Record(const SubChannel& x, const SubChannel& y, const SubChannel& z);
std::vector<u8> eulerRecord(const SubChannel& a, const SubChannel& b, const SubChannel& c, u32 order);
std::vector<u8> transformRecord(const SubChannel& first, const SubChannel& second);
// Stepped 3x4 matrices: rows 0 to 2 of the rotation and scale, then the translation.
struct MatrixKey {
    float time;
    float m[12];
};
std::vector<u8> matrix3x4Record(const std::vector<MatrixKey>& keys);

// Reads the text form (see animgen --help). On failure returns false with
// "LINE: what is wrong" in error.
bool parseAnimationText(const std::string& text, AnimationDescription& animation, std::string& error);

// The animgen command line (a function, so tests run it in-process): exit
// status 0 done, 1 bad input or a file that cannot be read or written, 2 bad
// usage.
int animgenMain(int argc, const char* const* argv, std::string& out, std::string& err);

} // namespace AnimTool
