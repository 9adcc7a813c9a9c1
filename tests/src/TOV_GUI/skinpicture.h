#pragma once
// The picture the GUI shell's skin tests load as a skin texture.
#include <string>

namespace tovguitest {

// A 2 x 1 true-colour picture with alpha (the loaders know a file by its
// bytes, not by its name).
inline std::string twoPixelTga()
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 32;
    tga[17] = 0x28;
    tga += std::string("\x30\x20\x10\xFF\x60\x50\x40\x80", 8);
    return tga;
}

} // namespace tovguitest
