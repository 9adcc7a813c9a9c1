#pragma once
// The IO layers of a network channel. A channel's bytes pass through a short
// ring of layers: going down (sending) from the packet layer to the crypto
// layer to the channel, which writes to the socket; coming up (receiving) the
// other way, until the channel is handed whole messages.
//
// Results shared by the layers, the sockets and the channel:
//   0 done, 2 not yet (more data needed, would block, still connecting),
//   3 out of descriptors (sockets only), 4 no open connection or the peer
//   closed it, 5 failure (malformed frame, TLS error, socket error).
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"

namespace PlatformLib {

enum eIOResult {
    IO_Done = 0,
    IO_NotYet = 2,
    IO_OutOfDescriptors = 3,
    IO_NotConnected = 4,
    IO_Failure = 5,
};

class NetworkIO : public virtual ReferenceCountedObject {
public:
    // Links both ways: a given lower neighbour gets this layer as its upper
    // one, a given upper neighbour gets it as its lower one. Layers never
    // unlink; their owner replaces a layer by building a new one between the
    // same neighbours.
    NetworkIO(const Qv::PureString& name, NetworkIO* lower, NetworkIO* upper);
    ~NetworkIO() override;
    NetworkIO(const NetworkIO&) = delete;
    NetworkIO& operator=(const NetworkIO&) = delete;

    // Bytes arriving from below, in stream order.
    virtual int NIOReceive(char* data, int len) = 0;
    // The bytes that reach the wire for a message of n bytes written into a
    // buffer of NIOCreateSendBuffer(n).
    virtual int NIOGetSendBufferSize(int n) = 0;
    // A buffer the caller can write n bytes into, with room for every lower
    // layer's header and padding and with this layer's header written.
    virtual RCOReference<WriteBuffer> NIOCreateSendBuffer(int n) = 0;
    // A read buffer holding a copy of the bytes. Asks the lower neighbour.
    virtual ReadBuffer NIOCreateReceiveBuffer(const char* data, int len);
    // A plain buffer of n bytes. Asks the lower neighbour.
    virtual RCOReference<WriteBuffer> NIOCreateRawBuffer(int n);
    // 1 when n more bytes can be taken now, else 0. Asks the lower neighbour.
    virtual int NIOCanSend(int n) const;
    // The largest message taken now. Asks the lower neighbour.
    virtual int NIOGetMaxSendSize() const;
    // Sends len bytes from data; the bytes belong to the caller and may be
    // changed in place.
    virtual int NIOSend(char* data, int len) = 0;
    // 0 when the chain can carry data, 2 while it is being set up, other
    // values for failures. Asks the lower neighbour.
    virtual int NIOIsConnected();

    Qv::PureString GetName() const { return m_Name.view(); }
    NetworkIO* GetLower() const { return m_Lower; }
    NetworkIO* GetUpper() const { return m_Upper; }

protected:
    Qv::EmbeddedString<64> m_Name;
    NetworkIO* m_Lower; // towards the socket, not owned
    NetworkIO* m_Upper; // towards the application, not owned
};

// Passes everything through unchanged: the crypto layer of plain channels and
// the packet layer of unframed streams.
class NullIO : public NetworkIO {
public:
    NullIO(NetworkIO* lower, NetworkIO* upper);

    int NIOReceive(char* data, int len) override;
    int NIOGetSendBufferSize(int n) override;
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int n) override;
    int NIOSend(char* data, int len) override;
};

} // namespace PlatformLib
