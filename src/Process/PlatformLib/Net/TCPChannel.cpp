/*
 * Runs one TCP connection as a process: it looks up the host, tries IPv4 and then IPv6, puts the
 * chosen crypto layer in place and moves bytes until stopped or broken. The channel is both ends
 * of a ring of layers. Outgoing data passes the packet layer and the crypto layer to NIOSend,
 * which writes to the socket or to m_SendQueue. Incoming data goes from ProcessReceive through the
 * same layers upwards to NIOReceive, which calls the handler or queues the message. m_Active is
 * null until a connection attempt has won, and sending and receiving depend on it.
 */
#include "Process/PlatformLib/Net/TCPChannel.h"

#include <chrono>
#include <thread>

#include "Process/PlatformLib/Net/AESIO.h"
#include "Process/PlatformLib/Net/PacketIO.h"
#include "Process/PlatformLib/Net/SSLIO.h"
#include "Process/PlatformLib/Time.h"
#include "base/syserror.h"

namespace PlatformLib {

const char* const CTNames[4] = {"Normal", "AES", "LegacySSL", "SSL"};

// Indexed by the number of the error code, so the order must follow that enum. The bound in
// GetTCPDetailedErrorName has to change with the table; a value such as 7 gives "Unknown".
const char* const DetailedErrorNames[7] = {"OK",      "DNS_Error", "NoAdress", "Connection_Failed",
                                           "IOError", "Overload",  "Timeout"};

Qv::PureString GetTCPDetailedErrorName(eTCPDetailedErrorCode code)
{
    const int value = int(code);
    if (value < 0 || value >= 7)
        return Qv::PureString("Unknown");
    return Qv::PureString(DetailedErrorNames[value]);
}

// ---------------------------------------------------------------------------
// TCPChannelBase

TCPChannelBase::TCPChannelBase(const Qv::PureString& address)
    : Process("DefaultTCPChannel", true), m_Address(address), m_DetailedError(TCPError_OK)
{
}

void TCPChannelBase::SetError(int code, eTCPDetailedErrorCode detail)
{
    m_DetailedError = detail;
    SetError(code);
}

// ---------------------------------------------------------------------------
// DefaultTCPChannel

DefaultTCPChannel::DefaultTCPChannel(const Qv::PureString& address, eConnectionType type, eTCPPacketType packetType)
    : TCPChannelBase(address), NetworkIO("DefaultTCPChannel", nullptr, nullptr), m_StartStep(0), m_Type(type),
      m_PacketType(packetType), m_AttemptStart(0.0)
{
    // SetProtocol has no default case, so an unknown type must not get past construction.
    Qv::fatalUnless(int(type) >= CT_Normal && int(type) <= CT_SSL, "a TCP channel of an unknown connection type");
    Qv::fatalUnless(packetType == TCPPacket_Raw || packetType == TCPPacket_Framed,
                    "a TCP channel of an unknown packet type");
    // The ring: the packet layer above the channel's top, a pass-through
    // crypto layer until the socket has connected.
    if (packetType == TCPPacket_Framed)
        m_PacketLayer = new QanIO(nullptr, this);
    else
        m_PacketLayer = new NullIO(nullptr, this);
    m_CryptoLayer = new NullIO(this, m_PacketLayer.Get());
}

DefaultTCPChannel::~DefaultTCPChannel()
{
    // The layers go before the sockets: a TLS layer's goodbye has nowhere to go.
    m_CryptoLayer = nullptr;
    m_PacketLayer = nullptr;
    CloseSockets();
    // An unfinished lookup is cancelled, as its result has no reader any more. The pointer is null
    // when the channel was never started.
    if (m_AddressJob && !m_AddressJob->IsFinished())
        m_AddressJob->Cancel();
}

RCOReference<ResolveAddressJob> DefaultTCPChannel::CreateAddressJob(const Qv::PureString& address)
{
    return RCOReference<ResolveAddressJob>(new ResolveAddressJob(address));
}

void DefaultTCPChannel::CloseSockets()
{
    for (PPtr<SocketBase>* socket : {&m_IPv4, &m_IPv6}) {
        if (*socket)
            (*socket)->Close(false);
        *socket = nullptr;
    }
    // m_Active is the same object as one of the two sockets above, and closing it again does
    // nothing.
    if (m_Active)
        m_Active->Close(false);
    m_Active = nullptr;
}

// A detailed error breaks the link whatever its code. Without one, only the not-connected and
// failure codes count.
bool DefaultTCPChannel::IsBroken() const
{
    if (m_DetailedError != TCPError_OK)
        return true;
    return HasError() && (GetErrorCode() == IO_NotConnected || GetErrorCode() == IO_Failure);
}

// --- start -----------------------------------------------------------------

bool DefaultTCPChannel::OnStart(double)
{
    // The limit covers the whole start, from lookup to handshake, because it is checked on each
    // call before the current step.
    if (GetTimeInState() > StartLimit) {
        SetError(IO_NotConnected, TCPError_Timeout);
        return true;
    }
    // A break runs the next step in the same call, return false waits for another call, and return
    // true ends the start with success or with an error set.
    for (;;) {
        switch (m_StartStep) {
        case 0:
            m_AddressJob = CreateAddressJob(m_Address);
            // The step moves on before the wait, so the call after the job has ended continues
            // with its result and does not start a second lookup.
            m_StartStep = 1;
            WaitForJob(JobReference(m_AddressJob.Get()), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                       eSubProcessFinishTask::None);
            return false;
        case 1: {
            if (!m_AddressJob || m_AddressJob->HasError() || m_AddressJob->IsCancelled()) {
                SetError(IO_Failure, TCPError_DNS_Error);
                return true;
            }
            m_AttemptStart = Time::GetTime();
            IPNetworkAddress address;
            if (m_AddressJob->FindFirstAddressByType(AddressType_IPv4, address))
                m_IPv4 = SocketBase::Connect(address, false);
            m_StartStep = 2;
            break;
        }
        case 2:
            // IPv4 gets a head start of IPv4HeadStart. The wait ends early when IPv4 connects or
            // fails, and there is none when the host has no IPv4 address.
            if (m_IPv4 && m_IPv4->IsConnected() == IO_NotYet && Time::GetTime() - m_AttemptStart <= IPv4HeadStart)
                return false;
            m_StartStep = 3;
            return false;
        case 3: {
            IPNetworkAddress address;
            if (m_AddressJob->FindFirstAddressByType(AddressType_IPv6, address))
                m_IPv6 = SocketBase::Connect(address, false);
            if (!m_IPv4 && !m_IPv6) {
                SetError(IO_Failure, TCPError_NoAdress);
                return true;
            }
            m_StartStep = 4;
            break;
        }
        case 4: {
            // A missing socket counts as failed, which leaves the decision to the other one. IPv4
            // is asked first and so wins when both are connected.
            const int v4 = m_IPv4 ? m_IPv4->IsConnected() : IO_Failure;
            if (v4 == IO_Done) {
                m_Active = m_IPv4;
                if (m_IPv6)
                    m_IPv6->Close(false);
                m_IPv6 = nullptr;
                m_StartStep = 5;
                return false;
            }
            const int v6 = m_IPv6 ? m_IPv6->IsConnected() : IO_Failure;
            if (v6 == IO_Done) {
                m_Active = m_IPv6;
                if (m_IPv4)
                    m_IPv4->Close(false);
                m_IPv4 = nullptr;
                m_StartStep = 5;
                return false;
            }
            // One failed attempt is not the end while the other is still pending; the sleep spaces
            // out the polls.
            if (v4 == IO_NotYet || v6 == IO_NotYet) {
                Sleep(ConnectPoll);
                return false;
            }
            // Both have failed here. The code reported is IPv4's, or IO_Failure when there was no
            // IPv4 attempt.
            SetError(v4, TCPError_Connection_Failed);
            return true;
        }
        case 5:
            // This has to wait for m_Active: a TLS layer sends its first handshake message at
            // once, and NIOSend refuses bytes without an active socket.
            SetProtocol();
            m_StartStep = 6;
            break;
        case 6: {
            // A handshake needs traffic both ways before the work state begins, so the start pumps
            // the socket itself until the packet layer reports an answer other than "not yet".
            ProcessSend();
            ProcessReceive();
            if (IsBroken())
                return true;
            const int connected = m_PacketLayer->NIOIsConnected();
            if (connected == IO_NotYet)
                return false;
            if (connected != IO_Done)
                SetError(connected, TCPError_IOError);
            return true;
        }
        default:
            return true;
        }
    }
}

void DefaultTCPChannel::SetProtocol()
{
    NetworkIO* packet = m_PacketLayer.Get();
    switch (m_Type) {
    case CT_Normal:
        m_CryptoLayer = new NullIO(this, packet);
        break;
    case CT_AES: {
        AESIO* aes = new AESIO(this, packet);
        m_CryptoLayer = aes;
        aes->Create(AESIO::DefaultKey());
        break;
    }
    case CT_LegacySSL:
    case CT_SSL: {
        Qv::PureString host;
        Qv::PureString service;
        // The port must come off, because the host is what the certificate is checked against:
        // "example.com:443" gives "example.com".
        SocketBase::SplitAddress(m_Address, host, service);
        SSLIO* ssl = new SSLIO(this, packet);
        // The member takes hold of the layer before CreateClient runs, since that call already
        // sends through the ring.
        m_CryptoLayer = ssl;
        ssl->CreateClient(m_Type == CT_LegacySSL, host);
        break;
    }
    }
}

// --- work ------------------------------------------------------------------

bool DefaultTCPChannel::OnWork(double)
{
    if (IsBroken())
        return true;
    ProcessSend();
    ProcessReceive();
    return IsBroken();
}

void DefaultTCPChannel::ProcessSend()
{
    if (!m_SendQueue || !m_Active)
        return;
    // Starts at 0 because a closed socket answers without writing it. When the socket is full it
    // also stays 0, and the queue is left as it was.
    int sent = 0;
    const int result = m_Active->Send(m_SendQueue->GetData(), m_SendQueue->GetFill(), sent);
    if (result != IO_Done && result != IO_NotYet) {
        SetError(result, TCPError_IOError);
        return;
    }
    m_SendQueue->Scroll(sent);
    // Dropping the empty queue matters beyond memory: NIOSend writes straight to the socket only
    // while there is no queue.
    if (m_SendQueue->GetFill() == 0)
        m_SendQueue = nullptr;
}

void DefaultTCPChannel::ProcessReceive()
{
    if (!m_Active)
        return;
    if (!m_ReadArea)
        m_ReadArea.reset(new char[ReadSize]);
    int result = IO_Done;
    // The cap keeps a fast peer from holding the step; one call takes at most MaxReadsPerStep
    // times ReadSize bytes and leaves the rest for the next call.
    for (int reads = 0; reads < MaxReadsPerStep; ++reads) {
        int received = 0;
        result = m_Active->Receive(m_ReadArea.get(), ReadSize, received);
        if (result != IO_Done || received <= 0)
            break;
        // The layers may hold on to the channel through a handler; the
        // crypto layer is kept while it works.
        RCOReference<NetworkIO> crypto = m_CryptoLayer;
        const int chain = crypto->NIOReceive(m_ReadArea.get(), received);
        // The cast is valid only for a framed channel, whose packet layer is a QanIO; a raw one
        // holds a NullIO.
        const PacketIO* framing = m_PacketType == TCPPacket_Framed ? static_cast<PacketIO*>(m_PacketLayer.Get()) : nullptr;
        if (chain == IO_Failure || (framing && framing->HasFailed())) {
            // A malformed frame or a TLS failure: the stream cannot be
            // followed any more, so the link closes and its owner reconnects.
            SetError(IO_Failure, TCPError_IOError);
            Stop();
            return;
        }
        // A packet handler runs inside NIOReceive and may have closed the sockets.
        if (!m_Active)
            return;
    }
    // A close by the peer arrives here as a failure, after the data read in earlier rounds has
    // been delivered.
    if (result != IO_Done && result != IO_NotYet) {
        SetError(result, TCPError_IOError);
        Stop();
    }
}

// --- stop ------------------------------------------------------------------

bool DefaultTCPChannel::OnStop(double)
{
    // A stop without an error first drains: false keeps the channel stopping until nothing waits
    // or DrainLimit is reached. After an error the sockets close at once.
    if (!HasError()) {
        ProcessSend();
        if (!HasError() && IsSending() && GetTimeInState() < DrainLimit)
            return false;
    }
    // A later start begins again with the address lookup.
    m_StartStep = 0;
    CloseSockets();
    return true;
}

bool DefaultTCPChannel::OnCancel(double dt)
{
    return OnStop(dt);
}

// --- sending ---------------------------------------------------------------

RCOReference<WriteBuffer> DefaultTCPChannel::CreateSendBuffer(int n)
{
    return m_PacketLayer->NIOCreateSendBuffer(n);
}

// Takes at most one piece and reports its size in sent, so a caller with more data calls again.
// With room for 500 bytes, 1200 bytes go as 500, 500 and 200. sent stays 0 when nothing was taken.
void DefaultTCPChannel::Send(const char* data, int len, int& sent)
{
    sent = 0;
    if (!data || len <= 0)
        return;
    int n = m_PacketLayer->NIOGetMaxSendSize();
    // Keeps room for the largest pad, so that payload and pad together stay within MaxFrameLength.
    if (m_PacketType == TCPPacket_Framed && n > QanIO::MaxFrameLength - QanIO::MaxPad)
        n = QanIO::MaxFrameLength - QanIO::MaxPad;
    if (n > len)
        n = len;
    if (n <= 0)
        return;
    // The caller's bytes are const while NIOSend takes a writable pointer, so the layers get a
    // copy.
    RCOReference<WriteBuffer> buffer = m_PacketLayer->NIOCreateSendBuffer(n);
    buffer->Write(n, data);
    const int result = m_PacketLayer->NIOSend(buffer->GetData(), buffer->GetWritePosition());
    if (result != IO_Done) {
        Stop();
        return;
    }
    sent = n;
}

void DefaultTCPChannel::Send(const RCOReference<WriteBuffer>& buffer, int& sent)
{
    sent = 0;
    if (buffer)
        Send(buffer->GetData(), buffer->GetWritePosition(), sent);
}

// Unlike the overloads with sent, this hands over the whole buffer as one message without cutting
// it to size, and a failure is returned without stopping the channel.
int DefaultTCPChannel::Send(const RCOReference<WriteBuffer>& buffer)
{
    if (!buffer)
        return IO_Failure;
    return m_PacketLayer->NIOSend(buffer->GetData(), buffer->GetWritePosition());
}

bool DefaultTCPChannel::IsSending()
{
    if (m_SendQueue && m_SendQueue->GetFill() > 0)
        return true;
    return m_PacketLayer->NIOCanSend(0) == 0;
}

// Blocks the calling thread, running the channel's own state steps meanwhile, so handlers can be
// called from here. The last 100 ms are waited even when nothing was queued.
void DefaultTCPChannel::Flush()
{
    for (int round = 0; round < MaxFlushRounds && IsSending() && !IsEnded(); ++round) {
        ProcessState(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

int DefaultTCPChannel::NIOSend(char* data, int len)
{
    if (!m_Active)
        return IO_NotConnected;
    if (!data || len <= 0)
        return IO_Done;
    int taken = 0;
    // Bytes go straight out only when none are waiting; otherwise they would overtake the queued
    // ones and break the stream's order.
    if (!m_SendQueue) {
        const int result = m_Active->Send(data, len, taken);
        if (result != IO_Done && result != IO_NotYet) {
            SetError(result, TCPError_IOError);
            return result;
        }
    }
    const int rest = len - taken;
    if (rest <= 0)
        return IO_Done;
    // Part of the data may be on the wire already, so a rest that does not fit cannot just be
    // refused: the error marks the link as broken. Of 1000 bytes with 600 sent, 400 must fit.
    if ((m_SendQueue ? m_SendQueue->GetFree() : CommunicationBuffer::Capacity) < rest) {
        SetError(IO_NotConnected, TCPError_Overload);
        return IO_NotConnected;
    }
    if (!m_SendQueue)
        m_SendQueue = new CommunicationBuffer();
    m_SendQueue->Write(data + taken, rest);
    // Done means the channel has taken the bytes; some may still be in the queue.
    return IO_Done;
}

int DefaultTCPChannel::NIOCanSend(int n) const
{
    return !m_SendQueue || m_SendQueue->GetFree() >= n ? 1 : 0;
}

int DefaultTCPChannel::NIOGetMaxSendSize() const
{
    return m_SendQueue ? m_SendQueue->GetFree() : CommunicationBuffer::Capacity;
}

int DefaultTCPChannel::NIOIsConnected()
{
    return m_Active ? m_Active->IsConnected() : IO_NotConnected;
}

// --- receiving -------------------------------------------------------------

RCOReference<WriteBuffer> DefaultTCPChannel::NIOCreateSendBuffer(int n)
{
    return TCPBuffer::Get()->GetBuffer(n, 4);
}

RCOReference<WriteBuffer> DefaultTCPChannel::NIOCreateRawBuffer(int n)
{
    return TCPBuffer::Get()->GetBuffer(n, 4);
}

ReadBuffer DefaultTCPChannel::NIOCreateReceiveBuffer(const char* data, int len)
{
    // The message gets its own copy, because data can point into the read area that the next
    // receive overwrites.
    RCOReference<WriteBuffer> buffer = TCPBuffer::Get()->GetBuffer(len, 4);
    buffer->Write(len, data);
    return ReadBuffer(PPtr<WriteBuffer>(buffer));
}

int DefaultTCPChannel::NIOReceive(char* data, int len)
{
    if (!data || len <= 0)
        return IO_Done;
    ReadBuffer message = NIOCreateReceiveBuffer(data, len);
    // With a handler set the queue is bypassed; messages queued earlier stay there until they are
    // popped.
    if (m_PacketHandler) {
        m_PacketHandler(PPtr<TCPChannelBase>(this), message);
        return IO_Done;
    }
    // A full queue loses its oldest message, so a slow reader sees the latest MaxQueuedMessages.
    if (int(m_Received.size()) >= MaxQueuedMessages)
        m_Received.pop_front();
    m_Received.push_back(message);
    return IO_Done;
}

// Oldest message first; out is untouched when there is none. Closing the sockets does not empty
// the queue, so messages can still be fetched afterwards.
bool DefaultTCPChannel::PopReceivedMessage(ReadBuffer& out)
{
    if (m_Received.empty())
        return false;
    out = m_Received.front();
    m_Received.pop_front();
    return true;
}

} // namespace PlatformLib
