#pragma once
// Random unit vectors drawn from the engine's fast generator.
#include "base/random.h"
#include "base/vector.h"

namespace Qv {

// A direction uniform on the unit sphere, from two successive states of the
// generator (the first gives the angle around z, the second z).
inline void setToRandom_unit(Vector3_float& v, FastRandom& generator)
{
    // Two statements: the order of the draws must not be left to the compiler.
    const u32 s1 = generator.getU32();
    const u32 s2 = generator.getU32();
    v.setToRandom_unit_fromStates(s1, s2);
}

// A direction in the band between the polar angles a1 and a2 (radians from +z).
inline void setToRandom_unit_z(Vector3_float& v, FastRandom& generator, float a1, float a2)
{
    const u32 s1 = generator.getU32();
    const u32 s2 = generator.getU32();
    v.setToRandom_unit_z_fromStates(s1, s2, a1, a2);
}

} // namespace Qv
