#pragma once
// What the touch components agree on: a gesture one of them has taken carries
// the claimed flag, and a touch ray hits a node below a segment parameter of
// HitLimit.
#include "GUI/GUIInputData.h"
#include "base/qvtypes.h"

namespace GUIComponents {

inline constexpr Qv::u32 GestureClaimed = GUI::sGestureData::FlagClaimed;

// A segment parameter below this is a hit.
inline constexpr float HitLimit = 1.5f;

} // namespace GUIComponents
