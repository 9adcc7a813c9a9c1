#pragma once
// Constants that several scene tests compute their expected angles with.

namespace scenetest {

inline constexpr float pi = 3.14159265358979f;

} // namespace scenetest
