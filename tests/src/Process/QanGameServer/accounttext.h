#pragma once
// Texts of the account tests as standard strings, and UTF-16 literals as the
// game's UCS-2 texts.
#include <string>

#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"
#include "buffered_string.h"

namespace accounttest {

inline std::string Text(const Qv::PureString& text)
{
    return text.chars() ? std::string(text.chars(), size_t(text.length())) : std::string();
}

inline std::string Text(const BufferedString& text)
{
    return text.chars() ? std::string(text.chars(), size_t(text.length())) : std::string();
}

// ASCII stays, every other character becomes '?'.
inline std::string Utf8(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.units()[i] < 0x80 ? text.units()[i] : '?');
    return out;
}

inline std::u16string Text16(const Qv::PureUcs2& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.units()), size_t(text.length()));
}

inline Qv::Ucs2 Ucs2(const std::u16string& text)
{
    Qv::Ucs2 out;
    out.set(reinterpret_cast<const Qv::u16*>(text.data()), Qv::s32(text.size()));
    return out;
}

} // namespace accounttest
