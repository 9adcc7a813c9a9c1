#pragma once
// The writes and checked reads of the table's stored state: big-endian and
// little-endian words, and a reader that takes a stored block from a stream
// with reads that may fail, keeping every byte it took, so that the block can
// be checked whole before any of it is applied (from memory).
#include "base/dynamicarray.h"
#include "base/inputstream.h"
#include "base/outputstream.h"
#include "base/purestring.h"

namespace TableStream {

// The byte count of the text's first bytes up to limit that does not split a
// UTF-8 character.
Qv::s32 utf8Prefix(const Qv::PureString& text, Qv::s32 limit);

void writeU8(Qv::OutputStream& stream, Qv::u8 value);
void writeU16(Qv::OutputStream& stream, Qv::u16 value);
void writeFloat(Qv::OutputStream& stream, float value);
// An 8-bit length and the bytes (at most 255, cut at a UTF-8 character).
void writeName(Qv::OutputStream& stream, const Qv::PureString& name);
void writeBeS32(Qv::OutputStream& stream, Qv::s32 value);
void writeBeFloat(Qv::OutputStream& stream, float value);

// An input stream that reads its source exactly as far as it is read and
// keeps a copy of every byte; reads past the source's end come back short.
// It has no buffer of its own, so it never reads ahead of its reader.
class TakingStream : public Qv::InputStream {
public:
    explicit TakingStream(Qv::InputStream& source) : m_source(source) {}

    // Takes count bytes into the copy; false when the source has fewer.
    bool take(Qv::s32 count);
    bool takeU8(Qv::u8& value);
    bool takeU16(Qv::u16& value);
    bool takeBeS32(Qv::s32& value);
    // An 8-bit length and that many bytes.
    bool takeName();

    const Qv::u8* bytes() const { return m_bytes.getItems(); }
    Qv::s32 size() const { return m_bytes.getCount(); }

    bool getSize(Qv::s64& size) override;
    void ldestroy() override;
    Qv::s32 lread(void* destination, Qv::s32 count, Qv::SysError& error) override;
    bool lseekSet(Qv::s64 position, Qv::SysError& error) override;
    void lsetWholeArea() override;

private:
    Qv::InputStream& m_source;
    Qv::DynamicArray<Qv::u8> m_bytes;
};

} // namespace TableStream
