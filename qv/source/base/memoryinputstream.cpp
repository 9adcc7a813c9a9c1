/*
 * Serves a caller's memory block as a single window, so seeking only moves pointers and there is
 * never anything to refill.
 */
#include "base/memoryinputstream.h"

namespace Qv {

bool MemoryInputStream::getSize(s64& size)
{
    size = m_bufferSize;
    return true;
}

void MemoryInputStream::ldestroy() {}

s32 MemoryInputStream::lread(void*, s32, SysError&)
{
    fatalStop("memory stream read past its block");
}

bool MemoryInputStream::lseekSet(s64 position, SysError&)
{
    if (m_buffer && position >= 0 && position <= m_bufferSize) {
        m_windowStart = m_buffer;
        m_windowEnd = m_buffer + m_bufferSize;
        m_cursor = m_buffer + position;
        // Set to the block's end because the restored window reaches that far.
        m_llPosition = m_bufferSize;
    }
    return true;
}

void MemoryInputStream::lsetWholeArea()
{
    setm_(m_buffer, m_bufferSize);
}

} // namespace Qv
