#pragma once
// Byte strings of scripted game-server bodies: big-endian integers, strings
// with a one-byte length, and texts back as std::string.
#include <string>

#include "base/purestring.h"
#include "base/qvtypes.h"

namespace nettest {

inline std::string be(Qv::u64 v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

inline std::string s1(const std::string& text)
{
    return std::string(1, static_cast<char>(text.size())) + text;
}

inline std::string str(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length()));
}

} // namespace nettest
