#pragma once
// Texts and buffer bytes of the net tests back as std::string.
#include <cstddef>
#include <string>

#include "Process/PlatformLib/DataBuffer.h"
#include "base/purestring.h"

namespace net_test {

inline std::string Text(const Qv::PureString& text)
{
    return text.chars() ? std::string(text.chars(), static_cast<size_t>(text.length())) : std::string();
}

// The bytes a buffer holds; empty for no buffer.
inline std::string bytes(const PlatformLib::RCOReference<PlatformLib::DataBuffer>& buffer)
{
    if (!buffer || buffer->GetLength() <= 0)
        return std::string();
    return std::string(buffer->GetData(), static_cast<size_t>(buffer->GetLength()));
}

} // namespace net_test
