#pragma once
// IEEE 754 half-precision to single-precision conversion.
#include <bit>

#include "base/qvtypes.h"

namespace Qv {

// The single-precision bits of a half: the sign moves to bit 31; exponent 31
// becomes 255 (infinities and NaNs keep their payload); other non-zero
// exponents are rebased by +112; subnormals are normalised; zeros stay zero.
inline u32 halfToFloatBits(u16 h)
{
    const u32 sign = u32(h & 0x8000u) << 16;
    u32 exponent = (h >> 10) & 0x1Fu;
    u32 mantissa = h & 0x3FFu;
    if (exponent == 0x1Fu)
        return sign | 0x7F800000u | (mantissa << 13);
    if (exponent != 0)
        return sign | ((exponent + 112u) << 23) | (mantissa << 13);
    if (mantissa == 0)
        return sign;
    // Subnormal: shift the leading one up to the implicit bit.
    exponent = 113;
    while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    return sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
}

inline float halfToFloat(u16 h) { return std::bit_cast<float>(halfToFloatBits(h)); }

} // namespace Qv
