#pragma once
// Rotation of a 32-bit word, as the hash and seed mixing functions use it.
#include "base/qvtypes.h"

namespace Qv {

// n is in 1..31.
inline u32 rotr(u32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}

} // namespace Qv
