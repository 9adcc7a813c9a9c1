/*
 * Turns descriptions of meshes, node kinds, cameras, lights and splines into the byte records a
 * model file holds. The record functions fill a local ByteWriter in field order and hand back its
 * buffer. Static and skinned meshes share three surface helpers, which must run in the order head,
 * declarations, indices and vertices, with the skeleton number or the node tree written between
 * them. Vertex data is prepared beforehand: vertexBytes lays it out from a stream's declaration,
 * the caller stores it in the stream, and the mesh record copies it unchanged.
 */
#include "noderecords.h"

#include <cmath>
#include <cstring>

#include "render/vertexformat.h"

namespace ModelTool {

using Qv::u16;

namespace {

// The nearest half float of a value in the half range (rounded to nearest;
// too small values give zero, too large ones infinity).
u16 toHalf(float f)
{
    u32 bits;
    std::memcpy(&bits, &f, 4);
    const u16 sign = static_cast<u16>((bits >> 16) & 0x8000u);
    // Moves the exponent from the f32 bias 127 to the half bias 15, so 1.0, stored as 127, becomes
    // 15.
    const int exponent = int((bits >> 23) & 0xFFu) - 127 + 15;
    const u32 mantissa = bits & 0x7FFFFFu;
    // A size below 2^-14 would need a subnormal half; it becomes a zero that keeps its sign.
    if (exponent <= 0)
        return sign;
    if (exponent >= 31)
        return static_cast<u16>(sign | 0x7C00u);
    u32 h = (u32(exponent) << 10) | (mantissa >> 13);
    // Bit 12 is the highest of the 13 dropped bits, so a tie rounds away from zero. A carry out of
    // the mantissa raises the exponent, as it must: a value just under 2.0 goes from 0x3FFF to
    // 0x4000, and 65520 reaches 0x7C00, infinity.
    if (mantissa & 0x1000u)
        ++h;
    return static_cast<u16>(sign | h);
}

// Scales, rounds halves away from zero, and clamps before narrowing so that out-of-range input
// cannot wrap. Unsigned 0.5 gives 127.5 and so 128; signed -1 gives -127, stored as 0x81.
u8 unitByte(float v, bool isSigned)
{
    const float scaled = isSigned ? v * 127.0f : v * 255.0f;
    const float lo = isSigned ? -127.0f : 0.0f;
    const float hi = isSigned ? 127.0f : 255.0f;
    const float c = std::fmin(std::fmax(std::round(scaled), lo), hi);
    return static_cast<u8>(static_cast<int>(c) & 0xFF);
}

} // namespace

// Leaves usage at 0, which is what makes typeCode and the declaration writer choose the short
// form.
VertexElementDescription VertexElementDescription::shortForm(u32 offset, u8 kind, u8 usageIndex)
{
    VertexElementDescription e;
    e.offset = offset;
    e.kind = kind;
    e.usageIndex = usageIndex;
    return e;
}

// The usage must not be 0 here: with 0 the element counts as a short form and the type is ignored.
VertexElementDescription VertexElementDescription::fullForm(u32 offset, u8 usage, u32 type, u8 usageIndex)
{
    VertexElementDescription e;
    e.offset = offset;
    e.usage = usage;
    e.type = type;
    e.usageIndex = usageIndex;
    return e;
}

// A short kind past the end of the table gives type 0, which vertexBytes lays out as a single
// one-byte component.
u32 VertexElementDescription::typeCode() const
{
    if (usage != 0)
        return type;
    return kind < Qv::MultiStreamGeometry::shortKindCount ? Qv::MultiStreamGeometry::shortKindType[kind] : 0;
}

bool platformIsBigEndian(u8 platform)
{
    return platform == 0 || platform == 1 || platform == 2 || platform == 9;
}

std::vector<u8> vertexBytes(const StreamDescription& stream, const std::vector<std::vector<float>>& vertices,
                            bool bigEndian)
{
    // Zero-filled, so gaps between elements and padding up to the stride stay 0. Each element must
    // end within the stride, because the writes below are not bounds-checked.
    std::vector<u8> data(vertices.size() * stream.stride, 0);
    for (size_t v = 0; v < vertices.size(); ++v) {
        // Runs on across the elements of one vertex, so values are taken in declaration order,
        // whatever the offsets are. Missing values count as 0 and surplus ones are ignored.
        size_t next = 0;
        for (const VertexElementDescription& e : stream.elements) {
            const u32 type = e.typeCode();
            // Bits 0-1 hold the component count less one, bits 2-3 the base-2 logarithm of the
            // component size, and bits 4-7 the component kind. Low bits 1010 thus mean three
            // components of four bytes.
            const int count = int(type & 3u) + 1;
            const int size = 1 << ((type >> 2) & 3u);
            const int kind = int((type >> 4) & 0xFu);
            u8* at = data.data() + v * stream.stride + e.offset;
            for (int c = 0; c < count; ++c, ++next) {
                const float value = next < vertices[v].size() ? vertices[v][next] : 0.0f;
                u8* p = at + c * size;
                if (size == 4) {
                    u32 bits;
                    std::memcpy(&bits, &value, 4);
                    for (int b = 0; b < 4; ++b)
                        p[b] = static_cast<u8>(bits >> (8 * (bigEndian ? 3 - b : b)));
                } else if (size == 2) {
                    const u16 h = toHalf(value);
                    p[0] = static_cast<u8>(h);
                    p[1] = static_cast<u8>(h >> 8);
                } else if (kind == 1 || kind == 3) {
                    p[0] = unitByte(value, kind == 1);
                } else {
                    // Other byte kinds are not scaled: the fraction is cut off and the low 8 bits
                    // are kept, so 2.7 is stored as 2.
                    p[0] = static_cast<u8>(static_cast<int>(value) & 0xFF);
                }
            }
        }
    }
    return data;
}

namespace {

// The surface head up to the material index.
void writeSurfaceHead(ByteWriter& out, const StaticSurfaceDescription& s)
{
    out.u32_(s.reserved);
    out.u8_(s.platform);
    for (u8 b : s.reservedBytes)
        out.u8_(b);
    for (u32 w : s.reservedWords)
        out.u32_(w);
    out.u32_(s.materialIndex);
}

// The index type, the stream count and the stream declarations.
void writeStreamDeclarations(ByteWriter& out, const StaticSurfaceDescription& s)
{
    out.u8_(s.indexType);
    // An override changes only the number written; the loop still writes the streams that are
    // present. The size field below works the same way.
    out.u32be_(s.streamCountField ? *s.streamCountField : static_cast<u32>(s.streams.size()));
    for (const StreamDescription& stream : s.streams) {
        out.u32be_(stream.stride);
        out.u32be_(static_cast<u32>(stream.elements.size()));
        for (const VertexElementDescription& e : stream.elements) {
            // The offset is stored high byte first and cut to 16 bits.
            out.u8_(static_cast<u8>(e.offset >> 8));
            out.u8_(static_cast<u8>(e.offset));
            out.u8_(e.usage);
            // The usage byte just written tells the two forms apart. A full declaration takes 12
            // bytes in total, a short one 5.
            if (e.usage != 0) {
                out.u8_(e.usageIndex);
                out.u32be_(e.type);
                out.u32_(e.reserved);
            } else {
                out.u8_(e.kind);
                out.u8_(e.usageIndex);
            }
        }
        out.u32be_(stream.sizeField ? *stream.sizeField : static_cast<u32>(stream.data.size()));
    }
}

// The index count and indices (16- or 32-bit types only), then the vertex data.
void writeIndicesAndVertices(ByteWriter& out, const StaticSurfaceDescription& s)
{
    const bool big = platformIsBigEndian(s.platform);
    // For other index types even the count is left out, and the vertex data follows the
    // declarations or node tree directly.
    if (s.indexType == 1 || s.indexType == 2) {
        out.u32be_(s.indexCountField ? *s.indexCountField : static_cast<u32>(s.indices.size()));
        const int size = s.indexType == 1 ? 2 : 4;
        // The count above is big-endian on every platform, but the indices follow the surface's
        // platform: 16-bit 0x1234 becomes 12 34 on a big-endian one and 34 12 otherwise. A 16-bit
        // index keeps only its low half.
        for (u32 index : s.indices)
            for (int b = 0; b < size; ++b)
                out.u8_(static_cast<u8>(index >> (8 * (big ? size - 1 - b : b))));
    }
    // No conversion happens here, so the caller must have passed vertexBytes the byte order that
    // fits the platform.
    for (const StreamDescription& stream : s.streams)
        out.bytes(stream.data);
}

} // namespace

std::vector<u8> staticMeshRecord(const StaticMeshDescription& mesh)
{
    ByteWriter out;
    for (float f : mesh.sphere)
        out.f32_(f);
    out.u32_(static_cast<u32>(mesh.surfaces.size()));
    for (const StaticSurfaceDescription& s : mesh.surfaces) {
        writeSurfaceHead(out, s);
        writeStreamDeclarations(out, s);
        // The node tree sits between the stream declarations and the index count, and its count is
        // written even when there are no nodes.
        out.u32be_(static_cast<u32>(s.nodes.size()));
        for (const MeshNodeRecordDescription& n : s.nodes) {
            for (float f : n.sphere)
                out.f32be_(f);
            out.u32be_(n.firstIndex);
            out.u32be_(n.indexCount);
            out.u32be_(n.secondChild);
        }
        writeIndicesAndVertices(out, s);
    }
    // The non-const get() returns a reference to the buffer, so the move takes it over without
    // copying; the writer is not used afterwards.
    return std::move(out.get());
}

std::vector<u8> skeletalMeshRecord(const SkeletalMeshDescription& mesh)
{
    ByteWriter out;
    for (u32 w : mesh.reserved)
        out.u32_(w);
    out.u32_(mesh.boundingJoint);
    for (float f : mesh.sphere)
        out.f32_(f);
    out.u32_(static_cast<u32>(mesh.surfaces.size()));
    for (const SkeletalSurfaceDescription& s : mesh.surfaces) {
        writeSurfaceHead(out, s);
        // The skeleton number takes its place right after the head. Nodes set in the inherited
        // field are not written for skinned surfaces.
        out.u32_(s.skeleton);
        writeStreamDeclarations(out, s);
        writeIndicesAndVertices(out, s);
    }
    return std::move(out.get());
}

std::vector<u8> meshCollectionRecord(const std::vector<RecordDescription>& meshes)
{
    ByteWriter out;
    writeRecordList(out, meshes);
    return std::move(out.get());
}

// ---------------------------------------------------------------- nodes

namespace {

// Writes no count, so the argument order alone fixes the layout of the shape and camera records
// built on it.
std::vector<u8> floats(std::initializer_list<float> values)
{
    ByteWriter out;
    for (float f : values)
        out.f32_(f);
    return std::move(out.get());
}

} // namespace

std::vector<u8> meshNodeRecord(u32 meshNumber)
{
    ByteWriter out;
    out.u32_(meshNumber);
    return std::move(out.get());
}

std::vector<u8> sphereShapeRecord(float radius) { return floats({radius}); }
std::vector<u8> boxShapeRecord(float a, float b, float c) { return floats({a, b, c}); }
std::vector<u8> capsuleShapeRecord(float a, float b) { return floats({a, b}); }
std::vector<u8> rectangleShapeRecord(float extentY, float extentX) { return floats({extentY, extentX}); }

std::vector<u8> materialLibRecord(const std::vector<u32>& materialIndexes)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(materialIndexes.size()));
    for (u32 i : materialIndexes)
        out.u32_(i);
    return std::move(out.get());
}

std::vector<u8> lineStripsRecord(const std::vector<LineStripDescription>& strips)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(strips.size()));
    for (const LineStripDescription& s : strips) {
        // Counts whole points only: 7 floats give 2 points, and the seventh is dropped so that the
        // count matches the data.
        const size_t n = s.points.size() / 3;
        out.u32_(static_cast<u32>(n));
        for (size_t i = 0; i < 3 * n; ++i)
            out.f32_(s.points[i]);
        out.u8_(s.closed ? 1 : 0);
    }
    return std::move(out.get());
}

std::vector<u8> splinesRecord(const std::vector<SplineDescription>& splines)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(splines.size()));
    for (const SplineDescription& s : splines) {
        out.u32_(s.typeId);
        // An empty entry is the type id alone, without a segment count.
        if (s.typeId == 0)
            continue;
        out.u32_(static_cast<u32>(s.segments.size()));
        for (const std::vector<float>& segment : s.segments)
            for (size_t i = 0; i < 12; ++i)
                out.f32_(i < segment.size() ? segment[i] : 0.0f);
    }
    return std::move(out.get());
}

std::vector<u8> perspectiveCameraRecord(float fov, float aspect, float nearZ, float farZ)
{
    return floats({fov, aspect, nearZ, farZ});
}

std::vector<u8> orthoCameraRecord(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    return floats({left, right, bottom, top, nearZ, farZ});
}

std::vector<u8> directionalLightRecord(const float first[4], const float colour[4], const float second[4],
                                       float multiplier)
{
    ByteWriter out;
    // The array parameters are plain pointers, so each must point to at least four floats.
    for (const float* c : {first, colour, second})
        for (int i = 0; i < 4; ++i)
            out.f32_(c[i]);
    out.f32_(multiplier);
    return std::move(out.get());
}

// The entry starts with its type id, so several can be joined in one constraints list. The
// terminating 0 is not part of it.
std::vector<u8> lookAtConstraint(u32 ownerTransformable, u32 targetSpace)
{
    ByteWriter out;
    out.u32_(Qv::Fp::kTypeTransformableConstraint_LookAt);
    out.u32_(ownerTransformable);
    out.u32_(targetSpace);
    return std::move(out.get());
}

} // namespace ModelTool
