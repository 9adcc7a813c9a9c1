/*
 * Turns a byte range into a 16-byte digest in a single call and offers the result as raw bytes, a
 * folded 64-bit number or hexadecimal text. CalcDigest resets the state words, runs Transform over
 * the whole blocks and then over a padded tail, and lets Encode write the state out. The
 * conversions read only m_Digest, which stays zero until the first CalcDigest. Nothing carries
 * over between calls, so one object can serve for many ranges.
 */
#include "Process/PlatformLib/MD5.h"

#include <cstring>

#include "Process/PlatformLib/Utils.h"

namespace PlatformLib {

namespace {

// n must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value. The shift table holds 4 to 23.
inline Qv::u32 md5Rotate(Qv::u32 x, int n) { return (x << n) | (x >> (32 - n)); }

// The per-step shift amounts of the four rounds.
const int kMd5Shifts[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// floor(abs(sin(i + 1)) * 2^32).
const Qv::u32 kMd5Constants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

} // namespace

MD5::MD5()
{
    Reset();
    std::memset(m_Digest, 0, sizeof(m_Digest));
}

void MD5::Reset()
{
    m_State[0] = 0x67452301u;
    m_State[1] = 0xefcdab89u;
    m_State[2] = 0x98badcfeu;
    m_State[3] = 0x10325476u;
}

void MD5::Transform(const Qv::u8 block[64])
{
    Qv::u32 x[16];
    for (int i = 0; i < 16; ++i) {
        // Built byte by byte, so neither the alignment of the block nor the host's byte order
        // matters. Widening before the shift keeps a high top byte out of the sign bit of an int.
        x[i] = Qv::u32(block[4 * i]) | (Qv::u32(block[4 * i + 1]) << 8) | (Qv::u32(block[4 * i + 2]) << 16) |
               (Qv::u32(block[4 * i + 3]) << 24);
    }
    Qv::u32 a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
    for (int i = 0; i < 64; ++i) {
        Qv::u32 f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            // The mask is a modulo 16 that picks the message word: i = 16 gives 81 & 15 = 1, and i
            // = 17 gives 86 & 15 = 6.
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const Qv::u32 next = b + md5Rotate(a + f + kMd5Constants[i] + x[g], kMd5Shifts[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding to the old state instead of replacing it chains the blocks, so they must be passed in
    // stream order.
    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
}

void MD5::Encode()
{
    for (int i = 0; i < 4; ++i) {
        m_Digest[4 * i] = static_cast<Qv::u8>(m_State[i]);
        m_Digest[4 * i + 1] = static_cast<Qv::u8>(m_State[i] >> 8);
        m_Digest[4 * i + 2] = static_cast<Qv::u8>(m_State[i] >> 16);
        m_Digest[4 * i + 3] = static_cast<Qv::u8>(m_State[i] >> 24);
    }
}

void MD5::CalcDigest(const char* data, int count)
{
    Reset();
    // A null pointer counts as empty whatever the count says. The block loop and the copy of the
    // rest are then both skipped, so the pointer is not read.
    if (count < 0 || !data)
        count = 0;
    const Qv::u8* bytes = reinterpret_cast<const Qv::u8*>(data);
    int done = 0;
    for (; count - done >= 64; done += 64)
        Transform(bytes + done);

    // The tail, the 0x80 marker, zeros and the bit length (little-endian).
    Qv::u8 tail[128];
    const int rest = count - done;
    if (rest > 0)
        std::memcpy(tail, bytes + done, static_cast<size_t>(rest));
    tail[rest] = 0x80;
    // The marker and the length need 9 bytes after the rest. A rest of 55 just fits one block (55
    // + 1 + 8 = 64), while 56 needs a second.
    const int tailLength = rest < 56 ? 64 : 128;
    std::memset(tail + rest + 1, 0, static_cast<size_t>(tailLength - rest - 1));
    // Widened before the multiplication, because from 2^29 bytes on the bit count no longer fits
    // 32 bits.
    const Qv::u64 bits = Qv::u64(Qv::u32(count)) * 8u;
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 8 + i] = static_cast<Qv::u8>(bits >> (8 * i));
    Transform(tail);
    if (tailLength == 128)
        Transform(tail + 64);
    Encode();
}

MD5::operator unsigned long long() const
{
    Qv::u64 low = 0;
    Qv::u64 high = 0;
    // Going from the highest index down leaves byte 0 in the lowest place, which is the
    // little-endian reading on any host.
    for (int i = 7; i >= 0; --i) {
        low = (low << 8) | m_Digest[i];
        high = (high << 8) | m_Digest[8 + i];
    }
    return low + high;
}

MD5::operator Qv::String() const
{
    return PrintHex(reinterpret_cast<const char*>(m_Digest), 16, false);
}

} // namespace PlatformLib
