/*
 * Keeps bytes in arrival order, either in one fixed-size buffer that fills at the back and is
 * consumed from the front, or in a queue that adds such buffers as they fill up.
 */
#include "Process/PlatformLib/Net/CommunicationBuffer.h"

#include <cstring>

namespace PlatformLib {

int CommunicationBuffer::Copy(char*& data, int& len)
{
    const int n = Write(data, len);
    data += n;
    len -= n;
    return n;
}

int CommunicationBuffer::Write(const char* data, int len)
{
    int n = len < GetFree() ? len : GetFree();
    if (n <= 0 || !data)
        return 0;
    std::memcpy(m_Data + m_Fill, data, static_cast<size_t>(n));
    m_Fill += n;
    return n;
}

int CommunicationBuffer::Scroll(int n)
{
    if (n <= 0)
        return 0;
    if (n > m_Fill)
        n = m_Fill;
    // The two ranges may overlap, hence memmove; nothing needs moving when the whole fill goes.
    if (n < m_Fill)
        std::memmove(m_Data, m_Data + n, static_cast<size_t>(m_Fill - n));
    m_Fill -= n;
    return n;
}

void CommunicationQueue::Append(const char* data, int len)
{
    while (len > 0 && data) {
        // The last buffer is topped up before a new one is added. Write therefore always has room
        // for at least one byte, and the loop ends.
        if (m_Buffers.isEmpty() || m_Buffers.last()->GetFree() == 0)
            m_Buffers.add(RCOReference<CommunicationBuffer>(new CommunicationBuffer()));
        const int n = m_Buffers.last()->Write(data, len);
        data += n;
        len -= n;
    }
}

RCOReference<CommunicationBuffer> CommunicationQueue::PopFront()
{
    if (m_Buffers.isEmpty())
        return RCOReference<CommunicationBuffer>();
    RCOReference<CommunicationBuffer> front = m_Buffers[0];
    m_Buffers.removeAt(0);
    return front;
}

void CommunicationQueue::Clear()
{
    m_Buffers.removeAll();
}

} // namespace PlatformLib
