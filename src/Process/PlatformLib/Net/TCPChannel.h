#pragma once
// One TCP connection to a server, run as a process on the main thread. Its
// start resolves the host, connects (IPv4 first, IPv6 after a second or as
// soon as the IPv4 attempt has ended), sets up the crypto layer of its
// connection type and waits until the chain can carry data; its work moves
// bytes between the socket and the chain every step; its stop drains what
// is queued and closes the socket.
//
// The channel sits at both ends of its chain: going down it is the bottom
// (it writes to the socket, queueing what the socket cannot take), coming up
// it is the top (it hands every whole message to the packet handler). The
// sending direction runs channel -> packet layer -> crypto layer -> channel.
#include <deque>
#include <memory>

#include "Process/PlatformLib/Net/CommunicationBuffer.h"
#include "Process/PlatformLib/Net/NetworkIO.h"
#include "Process/PlatformLib/Net/ResolveAddressJob.h"
#include "Process/PlatformLib/Net/Socket.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/RingBuffer.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/delegate.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace PlatformLib {

// The crypto layer of a channel.
enum eConnectionType : int {
    CT_Normal = 0,    // none
    CT_AES = 1,       // the AES layer with the channel key
    CT_LegacySSL = 2, // TLS, any version both sides have
    CT_SSL = 3,       // TLS 1.2
};
extern const char* const CTNames[4];

// The packet layer of a channel.
enum eTCPPacketType : int {
    TCPPacket_Raw = 0,    // no framing: every chunk read is one message
    TCPPacket_Framed = 1, // game-server frames
};

enum eTCPDetailedErrorCode : int {
    TCPError_OK = 0,
    TCPError_DNS_Error = 1,         // the address job failed
    TCPError_NoAdress = 2,          // no usable address
    TCPError_Connection_Failed = 3, // no connection attempt succeeded
    TCPError_IOError = 4,           // a socket or the chain failed
    TCPError_Overload = 5,          // a message did not fit into the send queue
    TCPError_Timeout = 6,           // the start took too long
};
extern const char* const DetailedErrorNames[7];
// The name of the code; "Unknown" for any other value.
Qv::PureString GetTCPDetailedErrorName(eTCPDetailedErrorCode code);

// The pages every send buffer and received message of every channel come
// from. Its exit hook drops them.
class TCPBuffer : public Singleton<TCPBuffer>, public Shutdownable {
public:
    static constexpr int PageSize = 64 * 1024;

    RCOReference<WriteBuffer> GetBuffer(int size, int alignment) { return m_Ring.GetBuffer(size, alignment); }
    void Clear() { m_Ring.Clear(); }
    void Shutdown_AtExit() override { m_Ring.Clear(); }

private:
    ThreadSafeDynamicRingBuffer<PageSize> m_Ring;
};

class TCPChannelBase;
using TCPPacketHandler = Qv::Delegate<void(PPtr<TCPChannelBase>, ReadBuffer&)>;

class TCPChannelBase : public Process {
public:
    // Registered with the process manager at once.
    explicit TCPChannelBase(const Qv::PureString& address);

    using Process::SetError;
    // Stores the detail, then the process error code.
    virtual void SetError(int code, eTCPDetailedErrorCode detail);
    // A buffer for a message of n bytes with room for every header.
    virtual RCOReference<WriteBuffer> CreateSendBuffer(int n) = 0;
    // Sends as much of the message as the channel takes now (sent); a
    // failure stops the channel.
    virtual void Send(const char* data, int len, int& sent) = 0;
    virtual void Send(const RCOReference<WriteBuffer>& buffer, int& sent) = 0;
    // Sends the written bytes of a buffer from CreateSendBuffer; the
    // chain's result.
    virtual int Send(const RCOReference<WriteBuffer>& buffer) = 0;
    // True while bytes wait to go out.
    virtual bool IsSending() = 0;
    // Steps the channel until what waits has gone out (bounded), then waits
    // a moment for the socket.
    virtual void Flush() = 0;

    const Qv::String& GetAddress() const { return m_Address; }
    eTCPDetailedErrorCode GetDetailedError() const { return m_DetailedError; }
    // Set before the channel starts; each received message goes to it.
    void SetPacketHandler(const TCPPacketHandler& handler) { m_PacketHandler = handler; }

protected:
    Qv::String m_Address;
    eTCPDetailedErrorCode m_DetailedError;
    TCPPacketHandler m_PacketHandler;
};

class DefaultTCPChannel : public TCPChannelBase, public NetworkIO {
public:
    static constexpr double StartLimit = 10.0;     // seconds in the start state
    static constexpr double IPv4HeadStart = 1.0;   // before IPv6 is tried as well
    static constexpr double ConnectPoll = 0.1;     // sleep between connection checks
    static constexpr int ReadSize = 64 * 1024;     // one read from the socket
    static constexpr int MaxReadsPerStep = 64;     // 4 MiB a step at most
    static constexpr double DrainLimit = 10.0;     // a stop waits this long for a peer that does not read
    static constexpr int MaxQueuedMessages = 1024; // received while no handler is set; the oldest go
    static constexpr int MaxFlushRounds = 1000;    // 10 s of Flush

    // A connection type other than 0-3 or a packet type other than 0-1 is a
    // programming error and stops the program.
    DefaultTCPChannel(const Qv::PureString& address, eConnectionType type, eTCPPacketType packetType);
    ~DefaultTCPChannel() override;

    // --- the process
    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    // --- the channel
    RCOReference<WriteBuffer> CreateSendBuffer(int n) override;
    void Send(const char* data, int len, int& sent) override;
    void Send(const RCOReference<WriteBuffer>& buffer, int& sent) override;
    int Send(const RCOReference<WriteBuffer>& buffer) override;
    // The send queue holds bytes, or the packet layer takes nothing more.
    bool IsSending() override;
    void Flush() override;

    // --- the ends of the chain
    // Bottom: to the socket, queueing what it does not take.
    int NIOSend(char* data, int len) override;
    // Top: a whole message for the handler (or the received-message queue).
    int NIOReceive(char* data, int len) override;
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int n) override;
    RCOReference<WriteBuffer> NIOCreateRawBuffer(int n) override;
    ReadBuffer NIOCreateReceiveBuffer(const char* data, int len) override;
    int NIOGetSendBufferSize(int n) override { return n; }
    int NIOCanSend(int n) const override;
    int NIOGetMaxSendSize() const override;
    int NIOIsConnected() override;

    // A message received while no handler was set, oldest first; false when none.
    bool PopReceivedMessage(ReadBuffer& out);

    eConnectionType GetConnectionType() const { return m_Type; }
    eTCPPacketType GetPacketType() const { return m_PacketType; }
    int GetStartStep() const { return m_StartStep; }
    int GetQueuedSendBytes() const { return m_SendQueue ? m_SendQueue->GetFill() : 0; }
    const PPtr<SocketBase>& GetActiveSocket() const { return m_Active; }
    NetworkIO* GetPacketLayer() const { return m_PacketLayer.Get(); }
    NetworkIO* GetCryptoLayer() const { return m_CryptoLayer.Get(); }

protected:
    // The job that resolves the address (tests put in their own resolver).
    virtual RCOReference<ResolveAddressJob> CreateAddressJob(const Qv::PureString& address);

private:
    // The crypto layer of the connection type between the channel and the
    // packet layer.
    void SetProtocol();
    void ProcessSend();
    void ProcessReceive();
    // Error code 4 or 5, or a failed start: the work is over.
    bool IsBroken() const;
    // Closes and drops the sockets.
    void CloseSockets();

    int m_StartStep;
    eConnectionType m_Type;
    eTCPPacketType m_PacketType;
    RCOReference<ResolveAddressJob> m_AddressJob;
    PPtr<SocketBase> m_IPv4;
    PPtr<SocketBase> m_IPv6;
    PPtr<SocketBase> m_Active;
    RCOReference<CommunicationBuffer> m_SendQueue;
    RCOReference<NetworkIO> m_PacketLayer;
    RCOReference<NetworkIO> m_CryptoLayer;
    std::deque<ReadBuffer> m_Received;
    double m_AttemptStart;
    std::unique_ptr<char[]> m_ReadArea;
};

} // namespace PlatformLib
