/*
 * Supplies the bounded draws of the three generators and the hash that seeds them from the uptime
 * clock. The bounded methods end in shared templates that take raw getU32() outputs until a masked
 * one fits, so the number of state steps varies from call to call.
 */
#include "base/random.h"

#include "base/bigtime.h"
#include "base/bitrotate.h"

namespace Qv {

constinit FastRandom fastRandom;
constinit Random random;
constinit GoodRandom goodRandom;

u32 randomSeedFromUptime()
{
    BigTime now;
    now.setToUptime();
    u32 x = u32(now.m_value);
    x -= rotr(x, 9);
    x ^= rotr(x, 17);
    x += rotr(x, 12);
    x ^= rotr(x, 28);
    x -= rotr(x, 14);
    x ^= rotr(x, 25);
    return x;
}

namespace {

// Rejection sampling shared by the three generators: draw under the smallest
// all-ones mask that covers n and retry until the value is at most n.
template <class Generator>
u32 drawU32UpTo(Generator& g, u32 n)
{
    // For n = 5 the mask is 7, so 6 and 7 are redrawn; n = 0 still consumes one output.
    u32 mask = randomMaskCovering(n);
    u32 v;
    do {
        v = g.getU32() & mask;
    } while (v > n);
    return v;
}

template <class Generator>
u16 drawU16UpTo(Generator& g, u16 n)
{
    u32 mask = randomMaskCovering(n);
    u32 v;
    do {
        // The low bits of a congruential generator modulo 2^32 repeat with short periods, so the
        // upper half is used.
        v = (g.getU32() >> 16) & mask;
    } while (v > n);
    return u16(v);
}

template <class Generator>
u64 drawU64UpTo(Generator& g, u64 n)
{
    u64 mask = randomMaskCovering64(n);
    u64 v;
    do {
        u64 low = g.getU32();
        u64 high = g.getU32();
        v = (low | (high << 32)) & mask;
    } while (v > n);
    return v;
}

} // namespace

u32 FastRandom::getU32(u32 n) { return drawU32UpTo(*this, n); }
u16 FastRandom::getU16(u16 n) { return drawU16UpTo(*this, n); }
u64 FastRandom::getU64(u64 n) { return drawU64UpTo(*this, n); }

s32 FastRandom::getS32(s32 low, s32 high)
{
    // Unsigned arithmetic avoids signed overflow on wide ranges: -3..4 gives a span of 7.
    u32 span = u32(high) - u32(low);
    return s32(u32(low) + getU32(span));
}

u32 Random::getU32(u32 n) { return drawU32UpTo(*this, n); }

u32 GoodRandom::getU32(u32 n) { return drawU32UpTo(*this, n); }
u16 GoodRandom::getU16(u16 n) { return drawU16UpTo(*this, n); }
u64 GoodRandom::getU64(u64 n) { return drawU64UpTo(*this, n); }

} // namespace Qv
