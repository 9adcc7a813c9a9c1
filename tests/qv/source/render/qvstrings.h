#pragma once
// Engine strings as std::string, for comparisons and messages in expectations.
#include <cstddef>
#include <string>

#include "base/qvstring.h"

namespace stringtest {

// An empty string when the characters are null.
inline std::string str(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", std::size_t(s.length()));
}

} // namespace stringtest
