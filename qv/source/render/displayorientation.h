#pragma once
// How the display is turned against the device's natural orientation, in
// quarter turns; the graphics context holds it and particle quads turn with it.
#include "base/qvtypes.h"

namespace Qv {

enum DisplayOrientation : s32 {
    DisplayOrientation_0 = 0,
    DisplayOrientation_1 = 1,
    DisplayOrientation_2 = 2,
    DisplayOrientation_3 = 3,
};

} // namespace Qv
