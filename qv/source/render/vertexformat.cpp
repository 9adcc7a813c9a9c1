/*
 * Loads mesh surfaces made of several vertex streams and an index list, checks them, and serves
 * them to drawing and to position queries. Reading goes in steps that depend on each other: the
 * index type decides how indices are read, and the stream declarations allocate the buffers that
 * readVertexData fills later. applyByteOrder then turns the raw bytes into usable values, and
 * checkRanges needs the result. The free functions translate element usages and types into
 * attribute locations and GL formats. The position queries work on the buffers in main memory, so
 * they yield nothing once those are freed.
 */
#include "render/vertexformat.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/half.h"
#include "base/inputstream.h"
#include "base/format.h"
#include "base/log.h"
#include "render/gles.h"
#include "render/graphicscontext.h"
#include "render/passparameters.h"
#include "scene/modelcheck.h"

namespace Qv {

namespace {

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
u32 swap32(u32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Goes through memcpy because an element may start at any byte offset, so the words need not be
// aligned.
void swapWords(u8 *p, s32 words)
{
    for (s32 i = 0; i < words; ++i) {
        u32 v;
        std::memcpy(&v, p + 4 * i, 4);
        v = swap32(v);
        std::memcpy(p + 4 * i, &v, 4);
    }
}

u32 u32At(const u8 *p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// A zeroed buffer: a stream whose data ends early keeps zeros, not garbage.
u8 *newBytes(s32 n)
{
    return n > 0 ? new u8[size_t(n)]() : nullptr;
}

} // namespace

// Returns the first element of the usage in declaration order and ignores usageIndex, so with
// several texture coordinate sets only the first declared is found. Null when there is none.
const VertexElement *VertexStream::findElement(u32 usage) const
{
    for (const VertexElement &e : elements)
        if (e.usage == usage)
            return &e;
    return nullptr;
}

// Any type other than the two half formats is read as three floats, so callers must first have the
// type accepted by positionProblem. With stride 32 and offset 12, vertex 2 starts at byte 2 * 32 +
// 12 = 76.
Point3_float readPosition(const VertexStream &stream, const VertexElement &element, s32 vertex)
{
    const u8 *p = stream.data + size_t(vertex) * size_t(stream.stride) + size_t(element.offset);
    // A fourth component (w) is not read.
    if (element.type == VertexElementType::Half3 || element.type == VertexElementType::Half4)
        return Point3_float(halfToFloat(vertexU16At(p)), halfToFloat(vertexU16At(p + 2)),
                            halfToFloat(vertexU16At(p + 4)));
    return Point3_float(vertexFloatAt(p), vertexFloatAt(p + 4), vertexFloatAt(p + 8));
}

// ---------------------------------------------------------------- drawing

s32 vertexAttributeLocation(const PassParameters &pass, const VertexElement &element, u32 allowedUsages)
{
    const u32 usage = element.usage;
    // The usage mask has 32 bits, so a usage above 31 has no bit and is refused before the mask is
    // consulted.
    if (usage > 31 || !(allowedUsages & vertexUsageBit(usage))) {
        char message[96];
        std::snprintf(message, sizeof message, "mesh surface: vertex usage %u is not drawn by this surface",
                      unsigned(usage));
        fatalStop(message);
    }
    switch (usage) {
    case VertexElementUsage::Position:
        return pass.m_attributes[PassParameters::AttributePos];
    case VertexElementUsage::JointWeights:
        return pass.m_attributes[PassParameters::AttributeJointWeights];
    case VertexElementUsage::JointIndices:
        return pass.m_attributes[PassParameters::AttributeJointIndices];
    case VertexElementUsage::Normal:
        return pass.m_attributes[PassParameters::AttributeNormal];
    case VertexElementUsage::TexCoord:
        // There are eight texture coordinate attributes; a higher index gets -1, meaning no
        // location, instead of running into the entries behind them.
        return element.usageIndex < 8 ? pass.m_attributes[PassParameters::AttributeTex0 + element.usageIndex] : -1;
    // Every allowed usage without a case of its own ends up on the colour attribute, so allowing a
    // new usage calls for a new case here.
    default:
        return pass.m_attributes[PassParameters::AttributeColor];
    }
}

// The three values are component count, GL type and whether integers are normalised: a byte of 255
// reaches the shader as 1.0 for UByte4N but as 255.0 for UByte4. An unknown type returns false and
// leaves format as it was.
bool findVertexAttributeFormat(u32 type, bool allowUByte4, VertexAttributeFormat &format)
{
    switch (type) {
    case VertexElementType::Byte4N:
        format = {4, GL_BYTE, true};
        return true;
    case VertexElementType::UByte4:
        format = {4, GL_UNSIGNED_BYTE, false};
        // The format is filled in even when the result is false, so callers must go by the result
        // and not by the contents of format.
        return allowUByte4;
    case VertexElementType::UByte4N:
        format = {4, GL_UNSIGNED_BYTE, true};
        return true;
    case VertexElementType::Half4:
        format = {4, GL_HALF_FLOAT_OES, false};
        return true;
    case VertexElementType::Float4:
        format = {4, GL_FLOAT, false};
        return true;
    case VertexElementType::Half3:
        format = {3, GL_HALF_FLOAT_OES, false};
        return true;
    case VertexElementType::Float3:
        format = {3, GL_FLOAT, false};
        return true;
    case VertexElementType::Half2:
        format = {2, GL_HALF_FLOAT_OES, false};
        return true;
    case VertexElementType::Float2:
        format = {2, GL_FLOAT, false};
        return true;
    default:
        return false;
    }
}

// The strict form of findVertexAttributeFormat, for the time of drawing: a type without a format
// is fatal here, while checkDrawable only logs it.
VertexAttributeFormat vertexAttributeFormat(u32 type, bool allowUByte4)
{
    VertexAttributeFormat format{};
    if (findVertexAttributeFormat(type, allowUByte4, format))
        return format;
    char message[96];
    std::snprintf(message, sizeof message, "mesh surface: vertex type 0x%X cannot be drawn by this surface",
                  unsigned(type));
    fatalStop(message);
}

namespace {

// The text lives in the caller's buffer and is valid until that buffer is written again; the array
// reference makes the compiler insist on exactly 96 characters.
const char *hexOf(u32 value, char (&text)[96])
{
    std::snprintf(text, sizeof text, "%X", unsigned(value));
    return text;
}

} // namespace

// Applies the drawing rules while the model file is being read, so that an index type or usage
// that cannot be drawn is reported against that file. An element type without a GL format is only
// logged.
void MultiStreamGeometry::checkDrawable(u32 allowedUsages, bool allowUByte4) const
{
    char message[96];
    if (m_indexType != Index16 && m_indexType != Index32) {
        std::snprintf(message, sizeof message, "a mesh surface of index type %u cannot be drawn (1 or 2 can)",
                      unsigned(m_indexType));
        Fp::stopOnModelFile(message);
    }
    for (s32 i = 0; i < m_streamCount; ++i)
        for (const VertexElement &e : m_streams[i].elements) {
            VertexAttributeFormat format{};
            if (e.usage > 31 || !(allowedUsages & vertexUsageBit(e.usage))) {
                std::snprintf(message, sizeof message, "a vertex element of usage %u cannot be drawn by this surface",
                              unsigned(e.usage));
                Fp::stopOnModelFile(message);
            }
            // Such an element can still serve the CPU (skinning): it is left
            // unbound when the surface draws.
            if (!findVertexAttributeFormat(e.type, allowUByte4, format))
                log_qv.log_(LogWarning,
                            PureString("model file %n: a vertex element of type 0x%n is not drawn; its attribute stays "
                                       "unset"),
                            Fp::modelFileBeingRead(), PureString(hexOf(e.type, message)));
        }
}

// ---------------------------------------------------------------- life

MultiStreamGeometry::MultiStreamGeometry()
{
    simpleMeshSurfaceRepository.add(m_slot);
}

// A slot of -1 means there is nothing to take out of the repository. Freeing the buffers here is
// harmless after an earlier freeFromMainMemory, which leaves null pointers behind.
MultiStreamGeometry::~MultiStreamGeometry()
{
    if (m_slot != -1)
        simpleMeshSurfaceRepository.remove(m_slot);
    freeFromMainMemory();
    for (VertexStream &s : m_streams)
        s.elements.destroy();
    delete[] m_nodes;
}

// Dropping the last reference deletes the object, so a caller must not touch it after this call,
// and it must have been created with new.
void MultiStreamGeometry::release()
{
    if (--m_referenceCount == 0)
        delete this;
}

// Releases only the vertex and index bytes; the declarations, strides, nodes and the vertex and
// index counts stay. The pointers are set to null because positionElement and getGeometry test
// them, and because this may run again from the destructor.
void MultiStreamGeometry::freeFromMainMemory()
{
    for (VertexStream &s : m_streams) {
        delete[] s.data;
        s.data = nullptr;
        s.dataSize = 0;
    }
    delete[] m_indexData;
    m_indexData = nullptr;
    m_indexDataSize = 0;
}

// ---------------------------------------------------------------- reading

void MultiStreamGeometry::readIndexType(InputStream &stream)
{
    m_indexType = stream.fread_u8();
}

// For each stream this reads the stride, the elements and the data size, but not the data: the
// zeroed buffer allocated here is filled by readVertexData. streamFlags needs room for every
// stream, up to maxStreams, and maxShortKinds must not exceed the length of the short-kind tables.
void MultiStreamGeometry::readStreamDeclarations(InputStream &stream, s32 maxShortKinds, u8 *streamFlags)
{
    const u32 count = stream.fread_be_u32();
    if (count > u32(maxStreams))
        Fp::stopOnModelFileValue("mesh surface stream count", count, maxStreams + 1);
    m_streamCount = s32(count);
    for (s32 i = 0; i < m_streamCount; ++i) {
        VertexStream &s = m_streams[i];
        const u32 stride = stream.fread_be_u32();
        // applyByteOrder advances by the stride, so a stride of 0 would make its loop endless; the
        // upper bound keeps the value positive as an s32.
        if (stride == 0 || stride > 0x7FFFFFFFu)
            Fp::stopOnModelFile("mesh surface stream with a stride of 0");
        s.stride = s32(stride);
        // Each declaration takes at least four bytes.
        const s32 m = Fp::checkModelCount(stream, stream.fread_be_u32(), 4, "vertex element count");
        s.elements.resize_tight(m);
        for (VertexElement &e : s.elements) {
            e.offset = stream.fread_be_u16();
            const u8 usage = stream.fread_u8();
            // An element has two forms. A nonzero usage byte starts the long one, with index,
            // 32-bit type and four skipped bytes, 12 bytes in all. A zero starts the short one of
            // 5 bytes, whose kind is looked up for both usage and type.
            if (usage != 0) {
                e.usage = usage;
                e.usageIndex = stream.fread_u8();
                e.type = stream.fread_be_u32();
                Fp::skipModelBytes(stream, 4);
            } else {
                const u8 kind = stream.fread_u8();
                e.usageIndex = stream.fread_u8();
                if (kind >= maxShortKinds)
                    Fp::stopOnModelFileValue("vertex element kind", kind, u64(maxShortKinds));
                e.usage = shortKindUsage[kind];
                e.type = shortKindType[kind];
            }
            // Later reads at offset plus vertex times stride rely on this. With stride 32, a
            // Float3 at offset 20 ends exactly at 32 and passes; at offset 24 it would end at 36
            // and stops.
            if (u64(e.offset) + u64(VertexElementType::size(e.type)) > u64(s.stride))
                Fp::stopOnModelFile("a vertex element lies outside its stride");
        }
        const s32 size = Fp::checkModelLength(stream, stream.fread_be_u32(), "vertex data size");
        delete[] s.data;
        s.data = newBytes(size);
        s.dataSize = size;
        streamFlags[i] = 1;
    }
}

// Each node takes 28 bytes: four floats for the sphere and three 32-bit integers. The index ranges
// are only stored here; checkRanges compares them with the index list.
void MultiStreamGeometry::readNodes(InputStream &stream)
{
    const s32 m = Fp::checkModelCount(stream, stream.fread_be_u32(), 28, "mesh surface node count");
    delete[] m_nodes;
    m_nodes = m > 0 ? new MultiStreamNode[size_t(m)] : nullptr;
    m_nodeCount = m;
    for (s32 i = 0; i < m; ++i) {
        MultiStreamNode &n = m_nodes[i];
        n.sphere.centre.x = stream.fread_be_float();
        n.sphere.centre.y = stream.fread_be_float();
        n.sphere.centre.z = stream.fread_be_float();
        n.sphere.radius = stream.fread_be_float();
        n.firstIndex = stream.fread_be_u32();
        n.indexCount = stream.fread_be_u32();
        const u32 second = stream.fread_be_u32();
        // Node 0 can never be a child, since a child comes after its node, so 0 is free to mean
        // that there is no second child.
        if (second == 0) {
            n.secondChild = nullptr;
        } else {
            // A child comes after its node, so that every walk ends.
            if (second <= u32(i) || second >= u32(m))
                Fp::stopOnModelFile("a mesh surface node's second child is not between the node and the node count");
            // The pointer leads into m_nodes itself, so it is valid only as long as that array is
            // neither replaced nor freed.
            n.secondChild = &m_nodes[second];
        }
    }
}

// readIndexType must have run. For other index types nothing is consumed from the stream, not even
// a count.
void MultiStreamGeometry::readIndices(InputStream &stream)
{
    if (m_indexType != Index16 && m_indexType != Index32)
        return;
    const s32 each = m_indexType == Index16 ? 2 : 4;
    const s32 c = Fp::checkModelCount(stream, stream.fread_be_u32(), each, "mesh surface index count");
    m_indexCount = c;
    delete[] m_indexData;
    m_indexDataSize = c * each;
    m_indexData = newBytes(m_indexDataSize);
    stream.fread_(m_indexData, m_indexDataSize);
}

// The sizes come from readStreamDeclarations. m_vertexCount is set anew for each stream, so the
// count of the last one stands; checkRanges therefore looks for the smallest itself.
void MultiStreamGeometry::readVertexData(InputStream &stream)
{
    for (s32 i = 0; i < m_streamCount; ++i) {
        VertexStream &s = m_streams[i];
        if (s.dataSize > 0)
            stream.read(s.data, s.dataSize);
        m_vertexCount = s.vertexCount();
    }
}

// Run this once, after the vertex data and indices are read: a second call would swap the bytes
// back. Platform 0 is treated as big-endian and is swapped without asking isLittleEndian.
void MultiStreamGeometry::applyByteOrder(u32 platform)
{
    if (platform > 10)
        Fp::stopOnModelFileValue("mesh surface platform code", platform, 11);
    if (platform != 0 && isLittleEndian(s32(platform)))
        return;
    for (s32 i = 0; i < m_streamCount; ++i) {
        VertexStream &s = m_streams[i];
        // The counter is 64 bits wide because a stride may be close to the s32 limit, and adding
        // it to a position could overflow 32 bits.
        for (s64 v = 0; v < s.dataSize; v += s.stride) {
            for (const VertexElement &e : s.elements) {
                s32 words = 0;
                if (e.type == VertexElementType::Float4)
                    words = 4;
                else if (e.type == VertexElementType::Float3)
                    words = 3;
                else if (e.type == VertexElementType::Float2)
                    words = 2;
                // A last vertex cut short keeps what does not fit.
                if (words > 0 && v + e.offset + 4 * words <= s.dataSize)
                    swapWords(s.data + v + e.offset, words);
            }
        }
    }
    if (m_indexType == Index16) {
        for (s32 i = 0; i + 2 <= m_indexDataSize; i += 2)
            std::swap(m_indexData[i], m_indexData[i + 1]);
    } else if (m_indexType == Index32) {
        swapWords(m_indexData, m_indexDataSize / 4);
    }
}

// Must follow applyByteOrder, since the indices are compared as values.
void MultiStreamGeometry::checkRanges() const
{
    if (m_indexType == Index16 || m_indexType == Index32) {
        // An index addresses the same vertex in every stream, so the shortest stream sets the
        // limit: with streams of 100 and 80 vertices, index 79 passes and 80 stops.
        s32 vertices = m_vertexCount;
        for (s32 i = 0; i < m_streamCount; ++i)
            if (m_streams[i].vertexCount() < vertices)
                vertices = m_streams[i].vertexCount();
        for (s32 i = 0; i < m_indexCount; ++i) {
            const u32 index = m_indexType == Index16 ? vertexU16At(m_indexData + 2 * i) : u32At(m_indexData + 4 * i);
            if (index >= u32(vertices))
                Fp::stopOnModelFileValue("mesh surface index", index, u64(vertices));
        }
    }
    for (s32 i = 0; i < m_nodeCount; ++i) {
        const MultiStreamNode &n = m_nodes[i];
        // Added in 64 bits, because two large 32-bit values could wrap round to a small sum and
        // pass.
        if (u64(n.firstIndex) + u64(n.indexCount) > u64(m_indexCount))
            Fp::stopOnModelFile("a mesh surface node's index range lies outside the index list");
    }
}

// ---------------------------------------------------------------- positions

namespace {

// Why the position element cannot be read ("" when it can); e is the
// element, null when there is none.
const char *positionProblem(const VertexElement *e, char (&message)[96])
{
    if (!e)
        return "stream 0 has no position";
    // These are exactly the types that readPosition can decode; a type added here needs its
    // decoding there.
    if (e->type != VertexElementType::Float3 && e->type != VertexElementType::Half3 &&
        e->type != VertexElementType::Float4 && e->type != VertexElementType::Half4) {
        std::snprintf(message, sizeof message, "positions of type 0x%X are not supported", unsigned(e->type));
        return message;
    }
    return "";
}

} // namespace

// Null means there is nothing to read, because the surface is empty or its vertex data was freed,
// and callers then simply return. A missing or unsupported position element is fatal instead; what
// names the query in the message.
const VertexElement *MultiStreamGeometry::positionElement(const char *what) const
{
    if (m_vertexCount == 0 || m_streamCount == 0 || !m_streams[0].data)
        return nullptr;
    const VertexElement *e = m_streams[0].findElement(VertexElementUsage::Position);
    char detail[96];
    if (const char *problem = positionProblem(e, detail); problem[0] != '\0') {
        char message[192];
        std::snprintf(message, sizeof message, "mesh surface %s: %s", what, problem);
        fatalStop(message);
    }
    return e;
}

// The same test as in positionElement, made early so that the stop is reported as a problem of the
// model file. It looks at the declaration only and does not need the data.
void MultiStreamGeometry::checkPositions() const
{
    if (m_vertexCount == 0 || m_streamCount == 0)
        return;
    char detail[96];
    if (const char *problem = positionProblem(m_streams[0].findElement(VertexElementUsage::Position), detail);
        problem[0] != '\0') {
        char message[192];
        std::snprintf(message, sizeof message, "mesh surface: %s", problem);
        Fp::stopOnModelFile(message);
    }
}

// Appends to points without clearing them. An indexed surface gives one point per index, in index
// order, so shared vertices repeat: indices 0 1 2 2 1 3 add six points from four vertices.
// Otherwise each vertex of stream 0 is added once.
void MultiStreamGeometry::getGeometry(DynamicArray<Point3_float> &points) const
{
    const VertexElement *e = positionElement("geometry");
    if (!e)
        return;
    const VertexStream &s = m_streams[0];
    if (m_indexType == Index16 || m_indexType == Index32) {
        if (!m_indexData)
            return;
        const s32 vertices = s.vertexCount();
        points.reserve(points.getCount() + m_indexCount);
        for (s32 i = 0; i < m_indexCount; ++i) {
            const u32 index = m_indexType == Index16 ? vertexU16At(m_indexData + 2 * i) : u32At(m_indexData + 4 * i);
            // An index beyond stream 0 is left out, so fewer points than m_indexCount may be
            // added.
            if (index < u32(vertices))
                points.add(readPosition(s, *e, s32(index)));
        }
        return;
    }
    const s32 vertices = s.vertexCount();
    points.reserve(points.getCount() + vertices);
    for (s32 v = 0; v < vertices; ++v)
        points.add(readPosition(s, *e, v));
}

// Grows the box by every vertex of stream 0, including those no index refers to. The box is not
// reset, so several surfaces can be gathered into one.
void MultiStreamGeometry::updateAabb(Aabb_float &box) const
{
    const VertexElement *e = positionElement("bounding box");
    if (!e)
        return;
    const VertexStream &s = m_streams[0];
    const s32 vertices = s.vertexCount();
    for (s32 v = 0; v < vertices; ++v)
        box.add(readPosition(s, *e, v));
}

} // namespace Qv
