#pragma once
// The vertex format of multi-stream meshes (and of dynamic renderables):
// element types and usages, vertex streams and their declarations in model
// files, and the geometry block that a surface shares with its copies.
//
// A vertex element type is a 32-bit code: bits 0-1 the component count
// minus one, bits 2-3 the log2 of a component's size in bytes, bits 4-7 the
// kind of number (1 signed normalised, 2 unsigned integer, 3 unsigned
// normalised, 4 float; a two-byte float is a half float), bits 12-23 four
// 3-bit component selectors. An element takes count x size bytes, except
// that codes whose bits 2-11 exceed 75 are packed formats of 4 bytes.
//
// Declarations in model files are big-endian. The vertex and index data are
// stored in the byte order of the platform the file was made for (the
// surface's platform code) and are swapped after reading when that platform
// is big-endian, or when the code is 0: every 32-bit word of Float2, Float3
// and Float4 elements, and every index. Half floats and bytes stay as they are.
//
// The checks on what a record gives (stream counts, strides, elements inside
// their stride, indices below the vertex count) end a damaged file in the
// orderly stop with a message rather than in reads out of bounds.
#include "base/bounds.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"
#include "base/syserror.h"

namespace Qv {

class InputStream;

// The type codes in use.
struct VertexElementType
{
    static constexpr u32 Byte4N = 0x688013u;
    static constexpr u32 UByte4 = 0x688023u;
    static constexpr u32 UByte4N = 0x688033u;
    static constexpr u32 Half4 = 0x688047u;
    static constexpr u32 Float4 = 0x68804Bu;
    static constexpr u32 Half3 = 0xA88046u;
    static constexpr u32 Float3 = 0xA8804Au;
    static constexpr u32 Half2 = 0xB08045u;
    static constexpr u32 Float2 = 0xB08049u;
    static constexpr u32 UByte4N_Rotated = 0x443033u;
    static constexpr u32 UByte4_Reversed = 0x053023u;

    static s32 componentCount(u32 code) { return s32(code & 3u) + 1; }
    static s32 componentSize(u32 code) { return 1 << ((code >> 2) & 3u); }
    // Bytes of one element.
    static s32 size(u32 code) { return (code & 0xFFCu) > 75u ? 4 : componentCount(code) * componentSize(code); }
};

// What an element feeds; the shader attribute of each is named in the pass.
struct VertexElementUsage
{
    static constexpr u32 Position = 1;     // "pos"
    static constexpr u32 JointWeights = 2; // "jointWeights"
    static constexpr u32 JointIndices = 3; // "jointIndices"
    static constexpr u32 Normal = 4;       // "normal"
    static constexpr u32 TexCoord = 6;     // "tex0" to "tex7" by the usage index
    static constexpr u32 Color = 10;       // "color", else "vcolor"
};

struct VertexElement
{
    s32 offset = 0;
    u32 type = 0;
    u32 usage = 0;
    // The coordinate set of a TexCoord element (0 to 7).
    u8 usageIndex = 0;
};

struct VertexStream
{
    s32 stride = 0;
    DynamicArray<VertexElement> elements;
    // The vertex data in main memory (null once freed).
    u8 *data = nullptr;
    s32 dataSize = 0;

    s32 vertexCount() const { return stride > 0 ? dataSize / stride : 0; }
    // The first element of the usage, or null.
    const VertexElement *findElement(u32 usage) const;
};

// A node of a static surface's tree of bounding spheres over index ranges.
// The first child of a node with a second child is the node after it.
struct MultiStreamNode
{
    BoundingSphere_float sphere;
    u32 firstIndex = 0;
    u32 indexCount = 0;
    MultiStreamNode *secondChild = nullptr;
};

// The geometry of one multi-stream surface, shared by the surface and its
// copies through its own reference count (1 when made). Making it takes a
// slot in the surface repository; the last release gives the slot back and
// frees the data.
class MultiStreamGeometry
{
public:
    static constexpr s32 maxStreams = 2;
    enum IndexType : u8 {
        IndexNone = 0,
        Index16 = 1,
        Index32 = 2,
    };
    // The short forms of element declarations: kind k sets usage and type.
    // Static surfaces take kinds 0 to 6, skeletal ones 0 to 9.
    static constexpr s32 shortKindCount = 10;
    static constexpr u32 shortKindUsage[shortKindCount] = {
        VertexElementUsage::Position,     VertexElementUsage::Normal,       VertexElementUsage::TexCoord,
        VertexElementUsage::TexCoord,     VertexElementUsage::TexCoord,     VertexElementUsage::Color,
        VertexElementUsage::Color,        VertexElementUsage::JointWeights, VertexElementUsage::JointIndices,
        VertexElementUsage::JointIndices,
    };
    static constexpr u32 shortKindType[shortKindCount] = {
        VertexElementType::Float3,  VertexElementType::Float3,          VertexElementType::Float2,
        VertexElementType::Float3,  VertexElementType::Float4,          VertexElementType::UByte4N,
        VertexElementType::UByte4N_Rotated, VertexElementType::Float4, VertexElementType::UByte4,
        VertexElementType::UByte4_Reversed,
    };

    MultiStreamGeometry();
    ~MultiStreamGeometry();
    MultiStreamGeometry(const MultiStreamGeometry &) = delete;
    MultiStreamGeometry &operator=(const MultiStreamGeometry &) = delete;

    void addReference() { ++m_referenceCount; }
    // One reference less; the last deletes the geometry.
    void release();

    // --- reading a surface record's geometry (the steps in record order)
    // u8 index type.
    void readIndexType(InputStream &stream);
    // Big-endian u32 stream count (at most two) and the declarations, with
    // the short-form kinds below maxShortKinds; sets a flag byte per stream.
    void readStreamDeclarations(InputStream &stream, s32 maxShortKinds, u8 *streamFlags);
    // Big-endian u32 node count and the nodes (28 bytes each, big-endian).
    void readNodes(InputStream &stream);
    // For 16- or 32-bit indices: big-endian u32 count and the raw indices.
    void readIndices(InputStream &stream);
    // What makes a surface impossible to draw, found at load: indices other
    // than 16- or 32-bit or a vertex element of a usage the surface does not
    // draw are the orderly stop naming the model file; an element of a type
    // OpenGL does not take (UByte4 only where allowed) is one log line, and
    // the draw leaves it unbound.
    void checkDrawable(u32 allowedUsages, bool allowUByte4) const;
    // Each stream's raw vertex data; the vertex count follows the last.
    void readVertexData(InputStream &stream);
    // Swaps the data when the platform code says so (a code above 10 is the
    // orderly stop).
    void applyByteOrder(u32 platform);
    // Every index below every stream's vertex count, every node range inside
    // the index list: else the orderly stop.
    void checkRanges() const;
    // Vertex data whose stream 0 has no position of three or four floats or
    // halves (which the bounding box and the geometry read) is the orderly
    // stop naming the model file, at load rather than when the box or a hit
    // is asked for.
    void checkPositions() const;

    // Frees the vertex and index data in main memory (the GPU copies stay).
    void freeFromMainMemory();

    // Appends the positions of the triangles: each vertex in order without
    // indices, else the vertex of each index (nothing without vertex data).
    // A stream 0 without a position of three or four floats or halves is the
    // fatal stop (refused at load for surfaces of a model file).
    void getGeometry(DynamicArray<Point3_float> &points) const;
    // Widens the box by every vertex position of stream 0 (same rules).
    void updateAabb(Aabb_float &box) const;

    s32 m_referenceCount = 1;
    // The slot in the surface repository (-1: none).
    s32 m_slot = -1;
    s32 m_vertexCount = 0;
    s32 m_indexCount = 0;
    u8 m_indexType = IndexNone;
    VertexStream m_streams[maxStreams];
    s32 m_streamCount = 0;
    u8 *m_indexData = nullptr;
    s32 m_indexDataSize = 0;
    // Static surfaces only.
    MultiStreamNode *m_nodes = nullptr;
    s32 m_nodeCount = 0;

private:
    // The position element of stream 0 (Float3, Float4, Half3 or Half4), else the fatal stop;
    // null without vertex data.
    const VertexElement *positionElement(const char *what) const;
};

// Unaligned reads of vertex and index data in the host's byte order.
inline float vertexFloatAt(const u8 *p)
{
    float f;
    __builtin_memcpy(&f, p, 4);
    return f;
}
inline u16 vertexU16At(const u8 *p)
{
    u16 v;
    __builtin_memcpy(&v, p, 2);
    return v;
}
inline u32 vertexU32At(const u8 *p)
{
    u32 v;
    __builtin_memcpy(&v, p, 4);
    return v;
}

// The position of vertex v of a stream (Float3, Float4, Half3 or Half4 at the element; w is not read).
Point3_float readPosition(const VertexStream &stream, const VertexElement &element, s32 vertex);

class PassParameters;

// The usages a kind of surface draws, one bit per usage value.
constexpr u32 vertexUsageBit(u32 usage) { return 1u << usage; }
inline constexpr u32 staticVertexUsages = vertexUsageBit(VertexElementUsage::Position) |
                                          vertexUsageBit(VertexElementUsage::Normal) |
                                          vertexUsageBit(VertexElementUsage::TexCoord) |
                                          vertexUsageBit(VertexElementUsage::Color);
inline constexpr u32 skeletalVertexUsages = staticVertexUsages | vertexUsageBit(VertexElementUsage::JointWeights) |
                                            vertexUsageBit(VertexElementUsage::JointIndices);

// The pass program's attribute location for an element: -1 when the program
// does not use it (also a TexCoord set above 7). A usage outside allowed
// (bits of vertexUsageBit) is the fatal stop.
s32 vertexAttributeLocation(const PassParameters &pass, const VertexElement &element, u32 allowedUsages);

// How OpenGL reads an element type: component count, OpenGL type and
// normalisation. Types that cannot be drawn (and UByte4 unless allowed, for
// skeletal surfaces) are the fatal stop.
struct VertexAttributeFormat
{
    s32 count;
    u32 glType;
    bool normalized;
};
VertexAttributeFormat vertexAttributeFormat(u32 type, bool allowUByte4);
// The same without the stop: false for a type that cannot be drawn.
bool findVertexAttributeFormat(u32 type, bool allowUByte4, VertexAttributeFormat &format);

} // namespace Qv
