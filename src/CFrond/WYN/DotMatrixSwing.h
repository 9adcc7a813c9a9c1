#pragma once
// A dot-matrix text wider than its band swings: the messages and the render
// layers both move it by 1.2 sin(pi / 2 + 2 pi t / period), clamped to
// [-1, 1], so it rests at each end for part of every period.

namespace DotMatrixSwing {

inline constexpr float kPi = 3.14159265358979f;

} // namespace DotMatrixSwing
