#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value and
// final complement all ones): the checksum of zlib and PNG.
#include "base/qvtypes.h"

namespace Qv {

class InputStream;

extern const u32 crc32Table[256];

// Folds bytes into a running value without the initial or final complement.
u32 crc32Kernel(const void* data, s32 length, u32 running);
// The CRC-32 of a block of memory; 0 for no bytes (or a length below 0).
u32 crc32(const void* data, s32 length);
// The same value, computed one byte at a time.
u32 crc32b(const void* data, s32 length);
// The CRC-32 of the next length bytes of the stream, read at most 4096 bytes
// at a time. False (result untouched) when the stream ends first; a length of
// 0 or less gives 0 and true.
bool crc32(InputStream& stream, s32 length, u32& result);

// A running CRC-32 fed piece by piece; multi-byte values go least
// significant byte first.
class Crc32 {
public:
    constexpr Crc32() : m_value(0xFFFFFFFFu) {}

    void add_u8(u8 v) { m_value = crc32Table[(m_value ^ v) & 0xFF] ^ (m_value >> 8); }
    void add_u16(u16 v)
    {
        add_u8(u8(v));
        add_u8(u8(v >> 8));
    }
    void add_u32(u32 v)
    {
        add_u8(u8(v));
        add_u8(u8(v >> 8));
        add_u8(u8(v >> 16));
        add_u8(u8(v >> 24));
    }
    void add(const void* data, s32 length) { m_value = crc32Kernel(data, length, m_value); }
    u32 getValue() const { return ~m_value; }

    u32 m_value; // running value, before the final complement
};

} // namespace Qv
