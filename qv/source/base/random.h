#pragma once
// Pseudo-random generators: a fast LCG, a two-component and the full
// four-component LFSR113 Tausworthe generator. A draw "up to n" is uniform in
// 0..n: outputs are masked with n and every bit below its highest set bit and
// drawn again while above n.
#include "base/qvtypes.h"

namespace Qv {

constexpr u32 randomMaskCovering(u32 n)
{
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n;
}

constexpr u64 randomMaskCovering64(u64 n)
{
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    n |= n >> 32;
    return n;
}

// The seed hash of the uptime clock's low 32 bits.
u32 randomSeedFromUptime();

// Linear congruential generator x = x * 1664525 + 1013904223 (mod 2^32).
class FastRandom {
public:
    constexpr explicit FastRandom(u32 state = 0) : m_state(state) {}

    // Advances and returns the new state.
    u32 getU32()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state;
    }
    u32 getU32(u32 n);
    // Up to n, from the upper 16 bits of each new state.
    u16 getU16(u16 n);
    // Up to n; two consecutive states give the low and the high word.
    u64 getU64(u64 n);
    // A value in low..high.
    s32 getS32(s32 low, s32 high);

    void randomize() { m_state = randomSeedFromUptime(); }
    void setState(u32 state) { m_state = state; }
    u32 getState() const { return m_state; }

    u32 m_state;
};

// The first two components (z1, z2) of LFSR113; an output is z1 ^ z2.
class Random {
public:
    constexpr Random() : m_z1(0), m_z2(0) { setSeed(0); }
    constexpr explicit Random(u32 seed) : m_z1(0), m_z2(0) { setSeed(seed); }

    constexpr void setSeed(u32 seed)
    {
        m_z1 = (seed << 16) | 2u;
        m_z2 = seed | 8u;
        for (int i = 0; i < 32; ++i) {
            step();
        }
    }
    void randomize() { setSeed(randomSeedFromUptime()); }

    u32 getU32()
    {
        step();
        return m_z1 ^ m_z2;
    }
    u32 getU32(u32 n);
    // Two outputs: the first is the low word.
    u64 getU64()
    {
        u64 low = getU32();
        u64 high = getU32();
        return low | (high << 32);
    }

    u32 m_z1;
    u32 m_z2;

private:
    constexpr void step()
    {
        m_z1 = ((m_z1 & 0xFFFFFFFEu) << 18) ^ (((m_z1 << 6) ^ m_z1) >> 13);
        m_z2 = ((m_z2 & 0xFFFFFFF8u) << 2) ^ (((m_z2 << 2) ^ m_z2) >> 27);
    }
};

// The full LFSR113 generator of L'Ecuyer; an output is z1 ^ z2 ^ z3 ^ z4.
class GoodRandom {
public:
    constexpr GoodRandom() : m_z1(0), m_z2(0), m_z3(0), m_z4(0) { setSeed(0); }
    constexpr explicit GoodRandom(u32 seed) : m_z1(0), m_z2(0), m_z3(0), m_z4(0) { setSeed(seed); }

    // z1 = seed << 16 | 2, z2 = seed | 8, z3 = 16, z4 = 128, then 32 steps.
    constexpr void setSeed(u32 seed)
    {
        m_z1 = (seed << 16) | 2u;
        m_z2 = seed | 8u;
        m_z3 = 16u;
        m_z4 = 128u;
        for (int i = 0; i < 32; ++i) {
            step();
        }
    }
    void randomize() { setSeed(randomSeedFromUptime()); }

    u32 getU32()
    {
        step();
        return m_z1 ^ m_z2 ^ m_z3 ^ m_z4;
    }
    u32 getU32(u32 n);
    // Up to n, from the upper 16 bits of each output.
    u16 getU16(u16 n);
    // Up to n; each attempt takes two outputs, the first as the low word.
    u64 getU64(u64 n);

    u32 m_z1;
    u32 m_z2;
    u32 m_z3;
    u32 m_z4;

private:
    constexpr void step()
    {
        m_z1 = ((m_z1 & 0xFFFFFFFEu) << 18) ^ (((m_z1 << 6) ^ m_z1) >> 13);
        m_z2 = ((m_z2 & 0xFFFFFFF8u) << 2) ^ (((m_z2 << 2) ^ m_z2) >> 27);
        m_z3 = ((m_z3 & 0xFFFFFFF0u) << 7) ^ (((m_z3 << 13) ^ m_z3) >> 21);
        m_z4 = ((m_z4 & 0xFFFFFF80u) << 13) ^ (((m_z4 << 3) ^ m_z4) >> 12);
    }
};

// The program-wide generators (seeded at start-up).
extern FastRandom fastRandom;
extern Random random;
extern GoodRandom goodRandom;

} // namespace Qv
