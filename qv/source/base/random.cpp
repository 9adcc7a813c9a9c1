#include "base/random.h"

#include "base/bigtime.h"

namespace Qv {

constinit FastRandom fastRandom;
constinit Random random;
constinit GoodRandom goodRandom;

namespace {

inline u32 rotr(u32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}

} // namespace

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

u32 FastRandom::getU32(u32 n)
{
    u32 mask = randomMaskCovering(n);
    u32 v;
    do {
        v = getU32() & mask;
    } while (v > n);
    return v;
}

u16 FastRandom::getU16(u16 n)
{
    u32 mask = randomMaskCovering(n);
    u32 v;
    do {
        v = (getU32() >> 16) & mask;
    } while (v > n);
    return u16(v);
}

u64 FastRandom::getU64(u64 n)
{
    u64 mask = randomMaskCovering64(n);
    u64 v;
    do {
        u64 low = getU32();
        u64 high = getU32();
        v = (low | (high << 32)) & mask;
    } while (v > n);
    return v;
}

s32 FastRandom::getS32(s32 low, s32 high)
{
    u32 span = u32(high) - u32(low);
    return s32(u32(low) + getU32(span));
}

u32 Random::getU32(u32 n)
{
    u32 mask = randomMaskCovering(n);
    u32 v;
    do {
        v = getU32() & mask;
    } while (v > n);
    return v;
}

u32 GoodRandom::getU32(u32 n)
{
    u32 mask = randomMaskCovering(n);
    u32 v;
    do {
        v = getU32() & mask;
    } while (v > n);
    return v;
}

u16 GoodRandom::getU16(u16 n)
{
    u32 mask = randomMaskCovering(n);
    u32 v;
    do {
        v = (getU32() >> 16) & mask;
    } while (v > n);
    return u16(v);
}

u64 GoodRandom::getU64(u64 n)
{
    u64 mask = randomMaskCovering64(n);
    u64 v;
    do {
        u64 low = getU32();
        u64 high = getU32();
        v = (low | (high << 32)) & mask;
    } while (v > n);
    return v;
}

} // namespace Qv
