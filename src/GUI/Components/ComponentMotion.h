#pragma once
// Small arithmetic of the components' motions: the sign of a speed or a
// distance, a position held within 0 to 1, and the distance within which a
// switch's snap or button motion has arrived.
#include <algorithm>

namespace GUIComponents {

// A snap or button motion has arrived within this of its target.
inline constexpr float ArrivalDistance = 0.001f;

// 1, -1 or 0.
inline float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

inline float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace GUIComponents
