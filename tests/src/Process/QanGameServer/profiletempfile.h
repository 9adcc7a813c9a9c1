#pragma once
// The temporary file the profile processes save a profile file through.
#include <unistd.h>

#include <string>

namespace accounttest {

inline std::string Tmp()
{
    return "." + std::to_string(::getpid()) + ".tmp";
}

} // namespace accounttest
