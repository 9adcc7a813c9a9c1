#pragma once
// The colours of the three dot levels: for each of the values 0, 1 and 2
// four shades (red, green, blue, alpha) that draw one dot. The display
// controller fills them from its colour presets.
#include "base/qvtypes.h"
#include "dotmatrix_misc.h"

class DotMatrixPalette : public DmxSafeDump::Node {
public:
    static constexpr Qv::s32 levels = 3;
    static constexpr Qv::s32 shades = 4;
    static constexpr Qv::s32 size = levels * shades * 4;

    // All colours zero.
    DotMatrixPalette();
    ~DotMatrixPalette() override;

    // The shade (0..3) of a level (0..2): four bytes red, green, blue, alpha.
    Qv::u8* colour(Qv::s32 level, Qv::s32 shade) { return colours + (level * shades + shade) * 4; }

    Qv::u8* colours;
};
