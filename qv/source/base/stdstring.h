#pragma once
// A string view's characters as a std::string, for the code that hands text to
// the standard library or to system calls.
#include <string>

#include "base/purestring.h"

namespace Qv {

// The null string gives an empty std::string.
inline std::string stdString(const PureString& text)
{
    return text.chars() ? std::string(text.chars(), static_cast<size_t>(text.length())) : std::string();
}

} // namespace Qv
