/*
 * Expands one 64-bit seed into a block of 312 state words and hands them out one at a time,
 * scrambled, as random integers or as floats in a range. GetNext takes the word at m_Index and has
 * Regenerate rebuild the whole block once it is used up. Both float methods spend one GetNext
 * draw, so integer and float calls advance the same sequence.
 */
#include "Process/PlatformLib/Random64.h"

#include <sys/random.h>

#include <cstring>

#include "base/bigtime.h"

namespace PlatformLib {

namespace {

constexpr Qv::s32 kMiddle = 156;
constexpr Qv::u64 kMatrixA = 0xB5026F5AA96619E9ULL;
constexpr Qv::u64 kUpperMask = 0xFFFFFFFF80000000ULL; // most significant 33 bits
constexpr Qv::u64 kLowerMask = 0x7FFFFFFFULL;         // least significant 31 bits

} // namespace

Random64::Random64()
{
    Qv::BigTime uptime;
    uptime.setToUptime();
    Initialize(Qv::u64(uptime.getValue()));
}

DefaultRandom::DefaultRandom() : Random64(FreshSeed()) {}

Qv::u64 DefaultRandom::FreshSeed()
{
    Qv::BigTime uptime;
    uptime.setToUptime();
    Qv::u64 bytes = 0;
    // getrandom blocks only before the system's pool is first filled, long
    // past at any desktop start; a short answer leaves the uptime alone.
    const ssize_t got = getrandom(&bytes, sizeof(bytes), 0);
    if (got != ssize_t(sizeof(bytes)))
        bytes = 0;
    return Qv::u64(uptime.getValue()) ^ bytes;
}

void Random64::Initialize(Qv::u64 seed)
{
    m_State[0] = seed;
    for (Qv::s32 i = 1; i < StateSize; ++i)
        m_State[i] = 6364136223846793005ULL * (m_State[i - 1] ^ (m_State[i - 1] >> 62)) + Qv::u64(i);
    // Marks the block as used up, so the raw seeding words are never handed out.
    m_Index = StateSize;
}

void Random64::Regenerate()
{
    static constexpr Qv::u64 kMag[2] = {0ULL, kMatrixA};
    Qv::s32 i = 0;
    for (; i < StateSize - kMiddle; ++i) {
        const Qv::u64 x = (m_State[i] & kUpperMask) | (m_State[i + 1] & kLowerMask);
        m_State[i] = m_State[i + kMiddle] ^ (x >> 1) ^ kMag[x & 1ULL];
    }
    // From here i + 156 would pass the end, so the index wraps: i = 156 reads word 0, which this
    // pass has already replaced. The update is in place and must run in ascending order.
    for (; i < StateSize - 1; ++i) {
        const Qv::u64 x = (m_State[i] & kUpperMask) | (m_State[i + 1] & kLowerMask);
        m_State[i] = m_State[i + (kMiddle - StateSize)] ^ (x >> 1) ^ kMag[x & 1ULL];
    }
    const Qv::u64 x = (m_State[StateSize - 1] & kUpperMask) | (m_State[0] & kLowerMask);
    m_State[StateSize - 1] = m_State[kMiddle - 1] ^ (x >> 1) ^ kMag[x & 1ULL];
    m_Index = 0;
}

Qv::u64 Random64::GetNext()
{
    if (m_Index >= StateSize)
        Regenerate();
    Qv::u64 x = m_State[m_Index++];
    x ^= (x >> 29) & 0x5555555555555555ULL;
    x ^= (x << 17) & 0x71D67FFFEDA60000ULL;
    x ^= (x << 37) & 0xFFF7EEE000000000ULL;
    x ^= x >> 43;
    return x;
}

double Random64::GetFloat64(double min, double max)
{
    // The fixed exponent bits make a double in [1, 2). Fraction bits 0x8000000000000 give 1.5, f
    // becomes 0.5, and the range 10 to 20 yields 15.
    const Qv::u64 bits = (GetNext() & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL;
    double f;
    std::memcpy(&f, &bits, sizeof f);
    f -= 1.0;
    return min + (max - min) * f;
}

float Random64::GetFloat32(float min, float max)
{
    const Qv::u32 bits = (Qv::u32(GetNext()) & 0x007FFFFFu) | 0x3F800000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    f -= 1.0f;
    return min + (max - min) * f;
}

} // namespace PlatformLib
