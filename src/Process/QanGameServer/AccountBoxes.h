#pragma once
// What the account processes' message boxes share: the priority of the
// "please wait" box over the others, and the result its OK button gives.
#include "base/qvtypes.h"

namespace AccountBoxes {

inline constexpr Qv::s8 kWaitBoxPriority = 10;
// The function number of the "MBOK" button.
inline constexpr int kResultOk = 0;

} // namespace AccountBoxes
