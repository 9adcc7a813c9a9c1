/*
 * Serialises a model description into the bytes of a model file and saves them. writeModel drives
 * the work: header, bounds, materials, components, then the node tree, all appended to one
 * ByteWriter. Fields carry no tags or padding, so the order of the calls is the format. The record
 * functions at the end build byte blocks on their own, with the same writer.
 */
#include "modelwriter.h"

#include <cstdio>
#include <cstring>

namespace ModelTool {

// Lowest byte first whatever the host's byte order: 0x11223344 is appended as 44 33 22 11.
void ByteWriter::u32_(u32 v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<u8>(v >> (8 * i)));
}

void ByteWriter::f32_(float v)
{
    // memcpy takes the float's bit pattern without breaking the aliasing rules; a cast would
    // convert the value.
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32_(bits);
}

void ByteWriter::u32be_(u32 v)
{
    for (int i = 3; i >= 0; --i)
        m_bytes.push_back(static_cast<u8>(v >> (8 * i)));
}

void ByteWriter::f32be_(float v)
{
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32be_(bits);
}

void ByteWriter::bytes(const void* data, size_t count)
{
    const u8* p = static_cast<const u8*>(data);
    m_bytes.insert(m_bytes.end(), p, p + count);
}

void ByteWriter::string1ln(const std::optional<std::string>& text)
{
    // A length byte of 255 stands for no text, distinct from 0 for an empty string, so text must
    // stay within 254 bytes.
    if (!text) {
        u8_(255);
        return;
    }
    u8_(static_cast<u8>(text->size()));
    bytes(text->data(), text->size());
}

void ByteWriter::string4ln(const std::optional<std::string>& text)
{
    if (!text) {
        u32_(0xFFFFFFFFu);
        return;
    }
    u32_(static_cast<u32>(text->size()));
    bytes(text->data(), text->size());
}

void ByteWriter::block4(const std::vector<u8>& data)
{
    u32_(static_cast<u32>(data.size()));
    bytes(data);
}

void writeNodeRecord(ByteWriter& out, const NodeDescription& node)
{
    // The hidden field alone decides bit 0: otherNodeBits 7 gives 6 when visible and 7 when
    // hidden.
    out.u32_((node.otherNodeBits & ~1u) | (node.hidden ? 1u : 0u));
    out.u32_(node.ignoredWord);
    out.string1ln(node.name);
    out.u32_(node.flags);
    out.u32_(node.userFlags);
    out.string4ln(node.userString);
    out.block4(node.userData);
    // Other nodes get no placeholder here; their kindRecord follows userData directly.
    if (node.transformable) {
        for (float f : node.matrix)
            out.f32_(f);
        out.bytes(node.constraints);
        out.u32_(0);
    }
    out.bytes(node.kindRecord);
}

// Recurses depth first. A child's application block comes after its whole subtree, written by the
// parent's loop; the root has no parent, so writeModel writes its block.
void writeNode(ByteWriter& out, const NodeDescription& node)
{
    out.u32_(node.typeId);
    writeNodeRecord(out, node);
    for (const NodeDescription& child : node.children) {
        writeNode(out, child);
        out.block4(child.applicationBlock);
    }
    // A zero where the next child's type id would stand ends the list, so a child must not have
    // typeId 0. A leaf writes it too.
    out.u32_(0);
}

void writeRecordList(ByteWriter& out, const std::vector<RecordDescription>& list)
{
    out.u32_(static_cast<u32>(list.size()));
    for (const RecordDescription& entry : list) {
        out.u32_(entry.typeId);
        // An entry with type 0 is counted but consists of its id alone; any record bytes it holds
        // are dropped.
        if (entry.typeId != 0)
            out.bytes(entry.record);
    }
}

std::vector<u8> writeModel(const ModelDescription& model)
{
    ByteWriter out;
    out.u32_(model.magic);
    out.u32_(model.containerType);
    for (u32 w : model.headerWords)
        out.u32_(w);
    out.u32_(model.flags);
    // Bit 0 of the flags just written announces these three fields, so they must appear exactly
    // when it is set.
    if (model.flags & 1u) {
        out.u32_(model.exporterWord);
        out.block4(model.exporterBlock1);
        out.block4(model.exporterBlock2);
    }
    for (u32 w : model.laterWords)
        out.u32_(w);
    for (float f : model.sphere)
        out.f32_(f);
    for (float f : model.box)
        out.f32_(f);
    writeRecordList(out, model.materials);
    writeRecordList(out, model.components);
    writeNode(out, model.root);
    out.block4(model.rootApplicationBlock);
    return std::move(out.get());
}

bool saveModel(const ModelDescription& model, const std::string& path) { return saveBytes(writeModel(model), path); }

bool saveBytes(const std::vector<u8>& bytes, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write; it also
    // reports buffered data that failed to reach the disk.
    return std::fclose(f) == 0 && written;
}

void writeMaterialHead(ByteWriter& out, const std::optional<std::string>& name, s32 priority, u8 flags)
{
    out.string4ln(name);
    out.s32_(priority);
    out.u8_(flags);
}

std::vector<u8> rawCollectionRecord(const std::vector<std::vector<u8>>& blocks)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(blocks.size()));
    for (const auto& b : blocks)
        out.block4(b);
    return std::move(out.get());
}

std::vector<u8> shaderProgramCollectionRecord(const std::vector<ShaderProgramDescription>& programs)
{
    ByteWriter out;
    out.u32_(static_cast<u32>(programs.size()));
    for (const ShaderProgramDescription& program : programs) {
        out.block4(program.code);
        out.u32_(static_cast<u32>(program.parameters.size()));
        for (const ShaderParameterDescription& parameter : program.parameters) {
            out.string1ln(parameter.name);
            for (u32 v : parameter.values)
                out.u32_(v);
            for (u32 v : parameter.reserved)
                out.u32_(v);
        }
        out.u32_(program.flags);
        // As in the model header, bit 0 of the flags tells whether the block follows.
        if (program.flags & 1)
            for (u32 v : program.block)
                out.u32_(v);
    }
    return std::move(out.get());
}

} // namespace ModelTool
