/*
 * Hashes memory blocks in two ways. The incremental hasher mixes its public state every 12 bytes,
 * and its result does not depend on how the data was split between calls. The one-shot function
 * reads words in machine order, so its values differ between platforms of different byte order.
 */
#include "base/jenkins.h"

#include <cstring>

namespace Qv {

namespace {

inline u32 loadLe32(const u8* p)
{
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

// Machine byte order; the hash is never stored, so no swap is needed.
inline u32 loadNative32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// k must stay within 1 to 31, since a shift by 32 is undefined; the callers here pass 4 to 25.
inline u32 rotl(u32 x, int k)
{
    return (x << k) | (x >> (32 - k));
}

inline void lookup3Mix(u32& a, u32& b, u32& c)
{
    a -= c; a ^= rotl(c, 4);  c += b;
    b -= a; b ^= rotl(a, 6);  a += c;
    c -= b; c ^= rotl(b, 8);  b += a;
    a -= c; a ^= rotl(c, 16); c += b;
    b -= a; b ^= rotl(a, 19); a += c;
    c -= b; c ^= rotl(b, 4);  b += a;
}

inline void lookup3Final(u32& a, u32& b, u32& c)
{
    c ^= b; c -= rotl(b, 14);
    a ^= c; a -= rotl(c, 11);
    b ^= a; b -= rotl(a, 25);
    c ^= b; c -= rotl(b, 16);
    a ^= c; a -= rotl(c, 4);
    b ^= a; b -= rotl(a, 14);
    c ^= b; c -= rotl(b, 24);
}

constexpr u32 kFastHashStart = 0x7F4A7C15u;

} // namespace

void JenkinsHasher::add(const void* data, s32 length)
{
    if (data == nullptr || length <= 0) {
        return;
    }
    const u8* p = static_cast<const u8*>(data);
    s32 n = length;
    // Completes a block left partial by an earlier call, since the fast loop needs m_position 0.
    // With 5 bytes pending, adding 20 takes 7 here, 12 as a block and 1 at the end.
    while (n > 0 && m_position != 0) {
        add_u8(*p++);
        --n;
    }
    // Whole 12-byte blocks straight from the data.
    while (n >= 12) {
        a += loadLe32(p);
        b += loadLe32(p + 4);
        c += loadLe32(p + 8);
        mix(a, b, c);
        m_total += 12;
        p += 12;
        n -= 12;
    }
    while (n > 0) {
        add_u8(*p++);
        --n;
    }
}

u64 JenkinsHasher::value64(const void* data, s32 length)
{
    JenkinsHasher h;
    h.add(data, length);
    // Only the low 8 bits of the total survive the shift.
    u32 x = h.a, y = h.b, z = h.c + (h.m_total << 24);
    mix(x, y, z);
    return (u64(y) << 32) | z;
}

u32 fastJenkinsHash(const void* data, s32 length)
{
    if (data == nullptr || length < 0) {
        length = 0;
    }
    const u8* p = static_cast<const u8*>(data);
    u32 a = kFastHashStart;
    u32 b = 0xDEADBEEFu;
    u32 c = u32(length) + 0x3141592Au;
    s32 words = length / 4;
    // Stops with up to three words left for the final step: 30 bytes give 7 words, two mixed
    // blocks, one word and 2 tail bytes.
    while (words >= 4) {
        a += loadNative32(p);
        b += loadNative32(p + 4);
        c += loadNative32(p + 8);
        lookup3Mix(a, b, c);
        p += 12;
        words -= 3;
    }
    u32* target[3] = {&a, &b, &c};
    for (s32 i = 0; i < words; ++i) {
        *target[i] += loadNative32(p);
        p += 4;
    }
    for (s32 i = 0; i < (length & 3); ++i) {
        *target[i] += p[i];
    }
    lookup3Final(a, b, c);
    return c;
}

} // namespace Qv
