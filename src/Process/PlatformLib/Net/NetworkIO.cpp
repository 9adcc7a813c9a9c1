/*
 * Links the layers of a channel into a chain and supplies the default answers. A question a layer
 * does not override goes to its lower neighbour, and at a layer with none it ends in a fallback: a
 * fresh buffer, 0 or IO_NotConnected. NullIO forwards data unchanged both ways.
 */
#include "Process/PlatformLib/Net/NetworkIO.h"

namespace PlatformLib {

NetworkIO::NetworkIO(const Qv::PureString& name, NetworkIO* lower, NetworkIO* upper)
    : m_Name(name), m_Lower(lower), m_Upper(upper)
{
    // Writing the neighbours' pointers too lets a new layer take over both links of the one it
    // replaces.
    if (lower)
        lower->m_Upper = this;
    if (upper)
        upper->m_Lower = this;
}

NetworkIO::~NetworkIO() = default;

ReadBuffer NetworkIO::NIOCreateReceiveBuffer(const char* data, int len)
{
    if (m_Lower)
        return m_Lower->NIOCreateReceiveBuffer(data, len);
    return ReadBuffer(DataBuffer::Copy(data, len));
}

RCOReference<WriteBuffer> NetworkIO::NIOCreateRawBuffer(int n)
{
    if (m_Lower)
        return m_Lower->NIOCreateRawBuffer(n);
    return RCOReference<WriteBuffer>(new WriteBuffer(n));
}

int NetworkIO::NIOCanSend(int n) const
{
    return m_Lower ? m_Lower->NIOCanSend(n) : 0;
}

int NetworkIO::NIOGetMaxSendSize() const
{
    return m_Lower ? m_Lower->NIOGetMaxSendSize() : 0;
}

int NetworkIO::NIOIsConnected()
{
    return m_Lower ? m_Lower->NIOIsConnected() : IO_NotConnected;
}

NullIO::NullIO(NetworkIO* lower, NetworkIO* upper) : NetworkIO("NullIO", lower, upper) {}

int NullIO::NIOReceive(char* data, int len)
{
    // Without an upper layer the bytes are dropped and still count as received.
    return m_Upper ? m_Upper->NIOReceive(data, len) : IO_Done;
}

int NullIO::NIOGetSendBufferSize(int n)
{
    return m_Lower ? m_Lower->NIOGetSendBufferSize(n) : n;
}

RCOReference<WriteBuffer> NullIO::NIOCreateSendBuffer(int n)
{
    if (m_Lower)
        return m_Lower->NIOCreateSendBuffer(n);
    return RCOReference<WriteBuffer>(new WriteBuffer(n));
}

int NullIO::NIOSend(char* data, int len)
{
    return m_Lower ? m_Lower->NIOSend(data, len) : IO_NotConnected;
}

} // namespace PlatformLib
