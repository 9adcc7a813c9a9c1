#pragma once
// The values of the casts' and tests' number properties that the table's logic
// left unset: the lowest 64-bit integer and the lowest float. Older logic
// versions read an unset value as 0.
#include "base/qvtypes.h"

namespace FRUnset {

inline constexpr Qv::s64 kInt = Qv::s64(-9223372036854775807LL - 1);
inline constexpr float kFloat = -3.4028235e38f;

} // namespace FRUnset
