/*
 * Turns a caller's bytes into a counted buffer, with the size deciding between inline storage and
 * the base class's own copy.
 */
#include "Process/PlatformLib/Net/InlineDataBuffer.h"

#include <cstring>

namespace PlatformLib {

InlineDataBuffer::InlineDataBuffer(const char* data, int size)
{
    // Not owned: the base never frees the inline bytes.
    m_OwnsData = false;
    m_Data = m_Inline;
    // A size of 0 with a non-null pointer gives a valid empty buffer, not null.
    if (size > 0)
        std::memcpy(m_Inline, data, static_cast<size_t>(size));
    m_Length = size;
    m_Capacity = size;
}

RCOReference<DataBuffer> InlineDataBuffer::Copy(const char* data, int size)
{
    if (!data || size < 0)
        return RCOReference<DataBuffer>();
    if (size > InlineCapacity)
        return DataBuffer::Copy(data, size);
    return RCOReference<DataBuffer>(new InlineDataBuffer(data, size));
}

} // namespace PlatformLib
