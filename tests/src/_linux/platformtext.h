#pragma once
// Engine text as plain strings for the platform layer's tests.
#include <cstddef>
#include <string>

#include "base/purestring.h"

namespace platformtest {

// An empty string for an empty text.
inline std::string str(const Qv::PureString& text)
{
    return text.length() > 0 ? std::string(text.chars(), std::size_t(text.length())) : std::string();
}

} // namespace platformtest
