#include "Process/PlatformLib/Net/PacketIO.h"

#include <cstring>

namespace PlatformLib {

// ---------------------------------------------------------------------------
// PacketIO

PacketIO::PacketIO(const Qv::PureString& name, NetworkIO* lower, NetworkIO* upper)
    : NetworkIO(name, lower, upper), m_InPacket(0), m_Failed(false)
{
}

PacketIO::~PacketIO() = default;

int PacketIO::ReadPackets()
{
    // The packets are read one after the other from the front and scrolled
    // away together at the end, so that a buffer of many small packets is
    // moved once. Bytes handed in meanwhile go to the nested queue, so the
    // fill does not change while the read buffer refers to it.
    const int fill = m_Receive->GetFill();
    int consumed = 0;
    int result = IO_NotYet;
    while (consumed < fill) {
        ReadBuffer rb = ReadBuffer::Attach(m_Receive->GetData() + consumed, fill - consumed);
        m_InPacket = 1;
        result = NIOReadPacket(rb);
        m_InPacket = 0;
        if (result != IO_Done)
            break;
        const int used = rb.GetPosition();
        if (used <= 0 || used > fill - consumed) {
            // A reader that delivered without consuming would loop forever.
            result = IO_Failure;
            break;
        }
        consumed += used;
        result = IO_NotYet;
    }
    m_Receive->Scroll(consumed);
    return result;
}

int PacketIO::NIOReceive(char* data, int len)
{
    if (!data || len <= 0)
        return IO_Done;
    if (m_InPacket) {
        m_Nested.Append(data, len);
        return IO_Done;
    }
    RCOReference<CommunicationBuffer> nested; // keeps a nested piece alive while it is read
    int rounds = 0;
    for (;;) {
        if (len <= 0) {
            nested = m_Nested.PopFront();
            if (!nested)
                break;
            data = nested->GetData();
            len = nested->GetFill();
            continue;
        }
        if (!m_Receive)
            m_Receive = new CommunicationBuffer();
        m_Receive->Copy(data, len);
        const int result = ReadPackets();
        if (result != IO_NotYet) {
            // The stream cannot be followed past this point: whatever else
            // came is of no use.
            m_Nested.Clear();
            m_Failed = true;
            return result;
        }
        if (++rounds >= MaxRounds) {
            m_Nested.Clear();
            m_Failed = true;
            return IO_Failure;
        }
    }
    if (m_Receive && m_Receive->GetFill() == 0)
        m_Receive = nullptr;
    return IO_Done;
}

// ---------------------------------------------------------------------------
// QanIO

QanIO::QanIO(NetworkIO* lower, NetworkIO* upper) : PacketIO("Qan", lower, upper) {}

RCOReference<WriteBuffer> QanIO::NIOCreateSendBuffer(int n)
{
    RCOReference<WriteBuffer> buffer = m_Lower ? m_Lower->NIOCreateSendBuffer(n + HeaderSize)
                                               : RCOReference<WriteBuffer>(new WriteBuffer(n + HeaderSize));
    if (buffer) {
        buffer->WriteUInt16(0);
        buffer->WriteUInt8(0);
    }
    return buffer;
}

int QanIO::NIOGetSendBufferSize(int n)
{
    return m_Lower ? m_Lower->NIOGetSendBufferSize(n + HeaderSize) : n + HeaderSize;
}

int QanIO::NIOCanSend(int n) const
{
    return m_Lower ? m_Lower->NIOCanSend(n + HeaderSize) : 0;
}

int QanIO::NIOGetMaxSendSize() const
{
    const int size = (m_Lower ? m_Lower->NIOGetMaxSendSize() : 0) - HeaderSize;
    return size > 0 ? size : 0;
}

int QanIO::NIOSend(char* data, int len)
{
    if (!data || len <= HeaderSize)
        return IO_Failure;
    if (!m_Lower)
        return IO_NotConnected;
    const int total = m_Lower->NIOGetSendBufferSize(len);
    const int frameLength = total - HeaderSize;
    const int pad = total - len;
    if (pad < 0 || pad > MaxPad || frameLength > MaxFrameLength)
        return IO_Failure;
    data[0] = static_cast<char>(frameLength >> 8);
    data[1] = static_cast<char>(frameLength & 0xFF);
    data[2] = static_cast<char>(pad);
    if (pad > 0)
        std::memset(data + len, 0, static_cast<size_t>(pad));
    return m_Lower->NIOSend(data, total);
}

int QanIO::NIOReadPacket(ReadBuffer& rb)
{
    if (rb.GetRemaining() < HeaderSize)
        return IO_NotYet;
    const int start = rb.GetPosition();
    const int frameLength = rb.ReadUInt16();
    const int pad = rb.ReadUInt8();
    if (pad > MaxPad || frameLength <= pad) {
        rb.SetPosition(start);
        return IO_Failure;
    }
    if (rb.GetRemaining() < frameLength) {
        rb.SetPosition(start);
        return IO_NotYet;
    }
    char* body = const_cast<char*>(rb.GetData()) + rb.GetPosition();
    if (m_Upper)
        m_Upper->NIOReceive(body, frameLength - pad);
    rb.SetPosition(rb.GetPosition() + frameLength);
    return IO_Done;
}

} // namespace PlatformLib
