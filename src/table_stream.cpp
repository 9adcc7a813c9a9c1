/*
 * Writes the fields of a stored block byte by byte, so their order does not depend on the machine,
 * and takes them back through a stream that keeps what it took. The typed takes and lread all go
 * through take(), which appends to m_bytes; each typed take then decodes the bytes at the end of
 * that buffer. A failed take ends the check of a block, since the bytes it did get stay in the
 * buffer.
 */
#include "table_stream.h"

#include <bit>
#include <cstring>

namespace TableStream {

Qv::s32 utf8Prefix(const Qv::PureString& text, Qv::s32 limit)
{
    // The loop below may read the byte at limit because a text that gets past this test is longer
    // than limit.
    if (text.length() <= limit)
        return text.length() > 0 ? text.length() : 0;
    Qv::s32 cut = limit;
    // Steps back while the first byte left out is a continuation byte. With limit 255 and a
    // two-byte character at 254 and 255, cut goes from 255 to 254 and the whole character is
    // dropped.
    while (cut > 0 && (static_cast<Qv::u8>(text.chars()[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

void writeU8(Qv::OutputStream& stream, Qv::u8 value)
{
    stream.writeSafe(&value, 1);
}

void writeU16(Qv::OutputStream& stream, Qv::u16 value)
{
    const Qv::u8 bytes[2] = {Qv::u8(value), Qv::u8(value >> 8)};
    stream.writeSafe(bytes, 2);
}

void writeFloat(Qv::OutputStream& stream, float value)
{
    const Qv::u32 v = std::bit_cast<Qv::u32>(value);
    const Qv::u8 bytes[4] = {Qv::u8(v), Qv::u8(v >> 8), Qv::u8(v >> 16), Qv::u8(v >> 24)};
    stream.writeSafe(bytes, 4);
}

void writeName(Qv::OutputStream& stream, const Qv::PureString& name)
{
    const Qv::s32 length = utf8Prefix(name, 255);
    writeU8(stream, static_cast<Qv::u8>(length));
    if (length > 0)
        stream.writeSafe(name.chars(), length);
}

void writeBeS32(Qv::OutputStream& stream, Qv::s32 value)
{
    const Qv::u32 v = static_cast<Qv::u32>(value);
    const Qv::u8 bytes[4] = {Qv::u8(v >> 24), Qv::u8(v >> 16), Qv::u8(v >> 8), Qv::u8(v)};
    stream.writeSafe(bytes, 4);
}

void writeBeFloat(Qv::OutputStream& stream, float value)
{
    writeBeS32(stream, std::bit_cast<Qv::s32>(value));
}

bool TakingStream::take(Qv::s32 count)
{
    if (count < 0)
        return false;
    const Qv::s32 start = m_bytes.getCount();
    m_bytes.resize(start + count);
    Qv::s32 got = 0;
    // A source may return fewer bytes than asked for, so it is read until count is reached or it
    // gives nothing more.
    while (got < count) {
        const Qv::s32 n = m_source.read(m_bytes.getItems() + start + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got == count)
        return true;
    // Drops the unfilled end, so size() counts only bytes that really came.
    m_bytes.resize(start + got);
    return false;
}

bool TakingStream::takeU8(Qv::u8& value)
{
    if (!take(1))
        return false;
    value = m_bytes.last();
    return true;
}

bool TakingStream::takeU16(Qv::u16& value)
{
    if (!take(2))
        return false;
    const Qv::u8* p = m_bytes.getItems() + m_bytes.getCount() - 2;
    value = static_cast<Qv::u16>(p[0] | p[1] << 8);
    return true;
}

bool TakingStream::takeBeS32(Qv::s32& value)
{
    if (!take(4))
        return false;
    const Qv::u8* p = m_bytes.getItems() + m_bytes.getCount() - 4;
    value = static_cast<Qv::s32>(Qv::u32(p[0]) << 24 | Qv::u32(p[1]) << 16 | Qv::u32(p[2]) << 8 | Qv::u32(p[3]));
    return true;
}

bool TakingStream::takeName()
{
    Qv::u8 length = 0;
    return takeU8(length) && take(length);
}

bool TakingStream::getSize(Qv::s64& size)
{
    size = m_bytes.getCount();
    return true;
}

void TakingStream::ldestroy()
{
}

Qv::s32 TakingStream::lread(void* destination, Qv::s32 count, Qv::SysError& error)
{
    // The count got is measured from the buffer's growth, so a short take still delivers its
    // bytes; the error is set only when none came.
    const Qv::s32 start = m_bytes.getCount();
    take(count);
    const Qv::s32 got = m_bytes.getCount() - start;
    if (got > 0)
        std::memcpy(destination, m_bytes.getItems() + start, static_cast<size_t>(got));
    else
        error = Qv::SysError(Qv::SysError::EndOfData, 0);
    return got;
}

bool TakingStream::lseekSet(Qv::s64, Qv::SysError& error)
{
    error = Qv::SysError(Qv::SysError::System, 0);
    return false;
}

void TakingStream::lsetWholeArea()
{
}

} // namespace TableStream
