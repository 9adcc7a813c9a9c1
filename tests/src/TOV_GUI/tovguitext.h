#pragma once
// Text conversions of the GUI shell's tests (shared by its layers' and the
// platform dialogs' tests): the engine's strings as std::string or
// std::u16string to compare and print, and UTF-8 texts and char16_t literals
// as the engine's UCS-2 text.
#include <string>

#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"

namespace tovguitest {

// The string's characters; a string without characters gives "".
inline std::string text(const Qv::PureString& s)
{
    return s.chars() ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

// Each UCS-2 unit as one char (the tests' texts are ASCII).
inline std::string Ascii(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.units()[i]);
    return out;
}

// The text's units as UTF-16.
inline std::u16string text16(const Qv::PureUcs2& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.units()), size_t(text.length()));
}

// The UTF-8 text as the engine's UCS-2 text.
inline Qv::Ucs2 ucs2FromUtf8(const std::string& utf8)
{
    Qv::Ucs2 out;
    out.set(utf8.c_str(), static_cast<Qv::s32>(utf8.size()));
    return out;
}

// The literal's units up to its terminating zero.
inline Qv::PureUcs2 ucs2(const char16_t* text)
{
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(text), Qv::s32(std::char_traits<char16_t>::length(text)));
}

} // namespace tovguitest
