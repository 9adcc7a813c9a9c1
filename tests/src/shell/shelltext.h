#pragma once
// Engine text and plain strings, both ways, for the shell tests' inputs and
// expectations.
#include <cstddef>
#include <string>

#include "base/purestring.h"
#include "base/ucs2.h"

namespace shelltest {

// An empty string when the characters are null.
inline std::string str(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length()));
}

// UCS-2 text with every unit above 127 as '?'.
inline std::string utf8(const Qv::PureUcs2& text)
{
    std::string s;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        s += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return s;
}

// UTF-8 text as UCS-2.
inline Qv::Ucs2 ucs2(const char* text)
{
    Qv::Ucs2 s;
    s.set(text, Qv::s32(std::char_traits<char>::length(text)));
    return s;
}

} // namespace shelltest
