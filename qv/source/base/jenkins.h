#pragma once
// Bob Jenkins' hashes for in-memory tables: the incremental lookup2 hasher
// and a one-shot hash built on lookup3.
#include "base/qvtypes.h"

namespace Qv {

// Jenkins' lookup2 hash (1996), fed piece by piece. Byte i of a 12-byte block
// goes to bit 8 * (i mod 4) of word i / 4 of (a, b, c); every full block is
// mixed. The state words are public: some callers finish the hash themselves.
class JenkinsHasher {
public:
    constexpr JenkinsHasher() : a(0x9E3779B9u), b(0x9E3779B9u), c(0), m_position(0), m_total(0) {}

    void add(const void* data, s32 length);
    void add_u8(u8 byte)
    {
        u32* word = (m_position < 4) ? &a : (m_position < 8) ? &b : &c;
        *word += u32(byte) << (8 * (m_position & 3));
        ++m_total;
        if (++m_position == 12) {
            mix(a, b, c);
            m_position = 0;
        }
    }
    // The four bytes of the value, least significant first.
    void add_u32(u32 value)
    {
        add_u8(u8(value));
        add_u8(u8(value >> 8));
        add_u8(u8(value >> 16));
        add_u8(u8(value >> 24));
    }

    // c plus the total length shifted left by 24, mixed once (on copies).
    u32 getValue() const
    {
        u32 x = a, y = b, z = c + (m_total << 24);
        mix(x, y, z);
        return z;
    }
    u32 getTotal() const { return m_total; }

    // One block hashed and finished: c in the low and b in the high 32 bits.
    static u64 value64(const void* data, s32 length);

    // The lookup2 mixing step, unchanged.
    static void mix(u32& a, u32& b, u32& c)
    {
        a -= b; a -= c; a ^= (c >> 13);
        b -= c; b -= a; b ^= (a << 8);
        c -= a; c -= b; c ^= (b >> 13);
        a -= b; a -= c; a ^= (c >> 12);
        b -= c; b -= a; b ^= (a << 16);
        c -= a; c -= b; c ^= (b >> 5);
        a -= b; a -= c; a ^= (c >> 3);
        b -= c; b -= a; b ^= (a << 10);
        c -= a; c -= b; c ^= (b >> 15);
    }

    u32 a;
    u32 b;
    u32 c;

private:
    s32 m_position; // bytes in the current block, 0..11
    u32 m_total;    // bytes added in all
};

// A fast 32-bit hash of a memory block (lookup3's mix and final steps). Only
// for in-memory tables: its values are never stored.
u32 fastJenkinsHash(const void* data, s32 length);

} // namespace Qv
