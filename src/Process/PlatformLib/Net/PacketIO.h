#pragma once
// The packet layer: frames outgoing messages and cuts the incoming byte
// stream back into messages, however the transport splits it.
//
// The game-server frame:
//   offset     size   field
//   0          2      L, big-endian: bytes after the 3-byte header
//   2          1      P, pad count, 0 to 15
//   3          L - P  the message body (its first byte names the channel)
//   3 + L - P  P      padding, zeros, ignored by the reader
// A frame carries at least one body byte (P < L) and is at most 65,538 bytes
// long. The pad count makes the whole frame as long as the layer below wants:
// a multiple of 16 under AES, no padding otherwise.
#include "Process/PlatformLib/Net/CommunicationBuffer.h"
#include "Process/PlatformLib/Net/NetworkIO.h"

namespace PlatformLib {

// The receive loop over a packet reader of the subclass.
class PacketIO : public NetworkIO {
public:
    // Reading rounds one delivery may take before it is given up.
    static constexpr int MaxRounds = 100;

    PacketIO(const Qv::PureString& name, NetworkIO* lower, NetworkIO* upper);
    ~PacketIO() override;

    // Keeps the bytes and hands every whole packet up, in order. Answers 0,
    // or the first result of NIOReadPacket other than 0 and 2 (the bytes stay
    // where they are and every later delivery stops at them), or 5 when a
    // delivery needs a 100th round. Bytes handed in by code that runs inside
    // a packet handler are queued and read by the outer call, after the bytes
    // it was given itself.
    int NIOReceive(char* data, int len) override;
    // Reads one packet at the read position: 0 when one was handed up (the
    // position moved past it), 2 when it is not complete (nothing consumed),
    // another value when the bytes cannot be a packet.
    virtual int NIOReadPacket(ReadBuffer& rb) = 0;

    // Bytes waiting for the rest of their packet.
    int GetBufferedCount() const { return m_Receive ? m_Receive->GetFill() : 0; }
    // A delivery failed: the stream cannot be followed any more. Layers
    // below that do not pass results up leave the channel to look here.
    bool HasFailed() const { return m_Failed; }

private:
    // Reads every whole packet at the front of the receive buffer and
    // scrolls them away; the result of the last read.
    int ReadPackets();

    RCOReference<CommunicationBuffer> m_Receive; // null while empty
    CommunicationQueue m_Nested;                 // bytes handed in from inside a handler
    Qv::u8 m_InPacket;
    bool m_Failed;
};

class QanIO : public PacketIO {
public:
    static constexpr int HeaderSize = 3;
    static constexpr int MaxPad = 15;
    static constexpr int MaxFrameLength = 65535; // the largest L

    QanIO(NetworkIO* lower, NetworkIO* upper);

    // Asks the lower neighbour for n + 3 bytes and writes a zero header, so
    // the caller continues with the body.
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int n) override;
    int NIOGetSendBufferSize(int n) override;
    int NIOCanSend(int n) const override;
    int NIOGetMaxSendSize() const override;
    // data starts with the header of NIOCreateSendBuffer and len counts it.
    // Writes L and P, zeros the padding (which the lower layer's buffer has
    // room for) and sends the whole frame. A message without a body or one
    // whose frame would need L above 65,535 is refused with 5 and nothing is
    // sent.
    int NIOSend(char* data, int len) override;
    // 5 for P > 15 or L <= P.
    int NIOReadPacket(ReadBuffer& rb) override;
};

} // namespace PlatformLib
