/*
 * Reads a body's turn about x from its y axis alone, and draws repeatable fractions from a state
 * the caller owns.
 */
#include "Physics/elementmath.h"

#include <cmath>

#include "base/vector.h"

float rt(const Qv::Matrix3x4c_float &a, const Qv::Matrix3x4c_float &b)
{
    const Qv::Vector3_float v = b.getAxis(1);
    const Qv::Vector3_float u = a.getAxis(0) * v.x + a.getAxis(1) * v.y + a.getAxis(2) * v.z;
    return std::atan2(u.z, u.y);
}

namespace Physics {

float drawUniform(Qv::u32 &state)
{
    // Unsigned overflow wraps, as intended here.
    state = state * 1664525u + 1013904223u;
    return Qv::unitFloatFromRandomState(state);
}


} // namespace Physics
