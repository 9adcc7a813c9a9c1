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

// The display controller's colour presets: eight palettes of 48 bytes in the
// palette's layout. 0 yellow, 1 magenta, 2 cyan, 3 green, 4 blue, 5 orange,
// 6 lime, 7 red. With a preset's dark, medium and bright colour D0, D1, D2
// (and black below D0), level L holds D_L at alpha 0xFF, D_(L-1) at 0xD0,
// D_(L-2) at 0xC8 and D_(L-1) at 0xC8: the shades a display draws from the
// middle of a dot to its corners.
constexpr Qv::s32 dotMatrixPresetCount = 8;
extern const Qv::u8 DotMatrixColors[dotMatrixPresetCount][DotMatrixPalette::size];
