#pragma once
// What the element bodies share: their uniform random draw, the turn of a
// body about its own x axis and the quarter turn their stops are measured to.
#include "base/matrix.h"

// The turn of b about the x axis as seen in the frame a: with v = b's y axis
// expressed through a's axes (u = v.x a.x + v.y a.y + v.z a.z), atan2(u.z, u.y),
// in (-pi, pi]. With a the inverse of a rest matrix R and b = R turned about
// its own x axis by theta, the result is theta.
float rt(const Qv::Matrix3x4c_float &a, const Qv::Matrix3x4c_float &b);

namespace Physics {

// A quarter turn, pi / 2 as a float.
inline constexpr float halfPi = 1.5707964f;

// Advances a generator state as state x 1664525 + 1013904223 and gives the top
// 23 bits of the new state as a fraction in [0, 1).
float drawUniform(Qv::u32 &state);

} // namespace Physics
