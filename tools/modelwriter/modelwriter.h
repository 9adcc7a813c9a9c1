#pragma once
// Our model file writer: builds the bytes of a model file (engine container
// type 32) from a description held in memory. The description covers the
// framing that the scene loader reads (header, bounds, materials list,
// components list, node tree with application blocks) and the records of the
// two basic node kinds (space and transformable); records of other kinds
// (materials, components, derived nodes, constraints) are passed as bytes,
// which the helpers below and the writers of those kinds produce.
//
// Everything is little-endian, as the engine reads it. Nothing is checked:
// tests write damaged files on purpose.
#include <optional>
#include <string>
#include <vector>

#include "base/qvtypes.h"
#include "scene/typeids.h"

namespace ModelTool {

using Qv::s32;
using Qv::u32;
using Qv::u8;

// Appends little-endian values to a byte vector.
class ByteWriter {
public:
    void u8_(u8 v) { m_bytes.push_back(v); }
    void u32_(u32 v);
    void s32_(s32 v) { u32_(static_cast<u32>(v)); }
    void f32_(float v);
    // Big-endian forms, for the fields that records keep big-endian.
    void u32be_(u32 v);
    void f32be_(float v);
    void bytes(const void* data, size_t count);
    void bytes(const std::vector<u8>& data) { bytes(data.data(), data.size()); }
    // u8 length and the bytes; no text writes the length 255 and nothing else.
    void string1ln(const std::optional<std::string>& text);
    // u32 length and the bytes; no text writes 0xFFFFFFFF and nothing else.
    void string4ln(const std::optional<std::string>& text);
    // u32 length and the bytes.
    void block4(const std::vector<u8>& data);

    const std::vector<u8>& get() const { return m_bytes; }
    std::vector<u8>& get() { return m_bytes; }

private:
    std::vector<u8> m_bytes;
};

// One node and its subtree.
struct NodeDescription {
    u32 typeId = Qv::Fp::kTypeTransformable; // the node kind
    bool hidden = false;                  // node bit 0
    u32 otherNodeBits = 0;                // further bits of the first word (bit 0 is ignored here)
    u32 ignoredWord = 0;                  // the record's second word
    std::optional<std::string> name;      // none: no name (length byte 255)
    u32 flags = 0;
    u32 userFlags = 0;
    std::optional<std::string> userString; // none: no string (length 0xFFFFFFFF)
    std::vector<u8> userData;
    // Transformable record: the local matrix (row-vector form, element 0
    // first) and the constraint entries ((u32 type id, record) each) before
    // the terminating u32 0. Without it the node writes only the space record.
    bool transformable = true;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<u8> constraints;
    std::vector<u8> kindRecord;           // what a derived kind appends after the record
    std::vector<u8> applicationBlock;     // after the node in its parent's child list
    std::vector<NodeDescription> children;

    NodeDescription& named(const std::string& n)
    {
        name = n;
        return *this;
    }
    NodeDescription& translated(float x, float y, float z)
    {
        matrix[12] = x;
        matrix[13] = y;
        matrix[14] = z;
        return *this;
    }
    NodeDescription& add(const NodeDescription& child)
    {
        children.push_back(child);
        return *this;
    }
};

// An entry of the materials or components list: a type id and its record
// (type id 0 writes no record).
struct RecordDescription {
    u32 typeId = 0;
    std::vector<u8> record;
};

// A list of records: u32 count, then each entry's type id and record (type
// id 0 writes no record). The materials, the components and the mesh
// collection are such lists.
void writeRecordList(ByteWriter& out, const std::vector<RecordDescription>& list);

struct ModelDescription {
    u32 magic = 0xCD1A5651u;
    u32 containerType = 32;
    u32 headerWords[5] = {0, 0, 0, 0, 0};
    u32 flags = 0;                        // bit 0 writes the three exporter fields below
    u32 exporterWord = 0;
    std::vector<u8> exporterBlock1;
    std::vector<u8> exporterBlock2;
    u32 laterWords[2] = {0, 0};
    float sphere[4] = {0, 0, 0, -1};      // centre, radius
    float box[6] = {0, 0, 0, -1, 0, 0};   // centre, half extents
    std::vector<RecordDescription> materials;
    std::vector<RecordDescription> components;
    NodeDescription root;
    std::vector<u8> rootApplicationBlock;
};

// The node's record: the space record, and with transformable the matrix and
// the constraint list; then the kind's record.
void writeNodeRecord(ByteWriter& out, const NodeDescription& node);
// The node (type id and record) and its child list.
void writeNode(ByteWriter& out, const NodeDescription& node);

std::vector<u8> writeModel(const ModelDescription& model);
// Writes the file; false when it cannot be written.
bool saveModel(const ModelDescription& model, const std::string& path);
// Writes the bytes to the file; false when it cannot be written.
bool saveBytes(const std::vector<u8>& bytes, const std::string& path);

// The head that every material record starts with: s32 name length (-1: no
// name), the name, s32 scene render priority, u8 flags byte. The kind's own
// fields follow.
void writeMaterialHead(ByteWriter& out, const std::optional<std::string>& name, s32 priority, u8 flags);

// Component record of the raw block collection (type 45311).
std::vector<u8> rawCollectionRecord(const std::vector<std::vector<u8>>& blocks);

// One program of the shader-program collection (type 45568).
struct ShaderParameterDescription {
    std::optional<std::string> name; // none: length byte 255
    u32 values[6] = {0, 0, 0, 0, 0, 0};
    u32 reserved[2] = {0, 0};
};
struct ShaderProgramDescription {
    std::vector<u8> code;
    std::vector<ShaderParameterDescription> parameters;
    u32 flags = 0;                  // bit 0 writes the block
    u32 block[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
std::vector<u8> shaderProgramCollectionRecord(const std::vector<ShaderProgramDescription>& programs);

} // namespace ModelTool
