#pragma once
// Helpers of the table host's tests.
#include <string>

#include "base/purestring.h"
#include "base/ucs2.h"

namespace tablehosttest {

// The packed sample table the program is built with.
inline const std::string kPackage = ZZ_SAMPLE_TABLE_PACKAGE;

inline Qv::PureString view(const std::string& s)
{
    return Qv::PureString(s.data(), static_cast<Qv::s32>(s.size()));
}

inline std::string str(const Qv::PureString& s)
{
    return s.chars() ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

// UCS-2 text with every unit above 127 as '?'.
inline std::string str(const Qv::PureUcs2& s)
{
    std::string out;
    for (Qv::s32 i = 0; i < s.length(); ++i)
        out += s[i] < 0x80 ? static_cast<char>(s[i]) : '?';
    return out;
}

// A 2 x 1 TGA, 32 bits per pixel, top row first.
inline std::string twoPixelTga()
{
    std::string tga(18, '\0');
    tga[2] = 2;     // true colour
    tga[12] = 2;    // width
    tga[14] = 1;    // height
    tga[16] = 32;   // bits per pixel
    tga[17] = 0x28; // top-left origin, 8 alpha bits
    tga += std::string("\x30\x20\x10\xFF\x60\x50\x40\x80", 8); // B, G, R, A
    return tga;
}

} // namespace tablehosttest
