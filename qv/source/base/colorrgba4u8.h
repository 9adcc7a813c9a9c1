#pragma once
// A colour of four bytes in memory order r, g, b, a (0..255 each).
#include "base/qvtypes.h"

namespace Qv {

struct ColorRgba4u8 {
    u8 r;
    u8 g;
    u8 b;
    u8 a;

    friend constexpr bool operator==(const ColorRgba4u8& x, const ColorRgba4u8& y)
    {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
};

} // namespace Qv
