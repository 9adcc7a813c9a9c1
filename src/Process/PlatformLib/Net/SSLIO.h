#pragma once
// The TLS layer: a client TLS session over two memory buffers, so that the
// TLS engine never touches the socket. Network bytes from the channel are
// written into the read buffer and the plaintext goes up to the packet
// layer; the engine's records (handshake, application data, alerts) are read
// from the write buffer and handed down to the channel.
//
// Application bytes that the engine cannot take yet (before the handshake
// has finished) and network bytes that cannot be fed yet wait in pooled
// staging buffers and go first on the next send or receive. A staging
// buffer never grows: bytes beyond a full one are refused with 5.
#include <openssl/ssl.h>

#include "Process/PlatformLib/Net/CommunicationBuffer.h"
#include "Process/PlatformLib/Net/NetworkIO.h"
#include "base/qvstring.h"

namespace PlatformLib {

class SSLIO : public NetworkIO {
public:
    // The largest piece read or handed on at once.
    static constexpr int ChunkSize = 64 * 1024;

    SSLIO(NetworkIO* lower, NetworkIO* upper);
    ~SSLIO() override;

    // A TLS object on ctx over two memory buffers, the peer checked against
    // host: its certificate must chain to a trusted CA and name the host (an
    // IP literal is matched as an address; a name is also sent as the
    // server name). 0, or 5 when the object cannot be made or host is empty.
    int Create(SSL_CTX* ctx, const Qv::PureString& host);
    // Create with the calling thread's client context (version-flexible with
    // legacy, TLS 1.2 only without), then client mode and the first
    // handshake message on its way to the lower neighbour.
    int CreateClient(bool legacy, const Qv::PureString& host);

    int NIOSend(char* data, int len) override;
    int NIOReceive(char* data, int len) override;
    // The lower neighbour's answer when it is not 0; otherwise 0 once the
    // handshake has finished, 2 while it runs and 5 when the engine failed
    // (a refused certificate, no common protocol version, an alert).
    int NIOIsConnected() override;
    // 0 while pending application bytes leave n bytes or less of room.
    int NIOCanSend(int n) const override;
    int NIOGetMaxSendSize() const override;
    // TLS adds nothing inside the frame.
    int NIOGetSendBufferSize(int n) override;
    RCOReference<WriteBuffer> NIOCreateSendBuffer(int n) override;

    // Internal steps, each 0, 2 (not now) or 5 (failure), with the bytes
    // moved in n.
    int Read(char* buffer, int size, int& n);
    int Write(const char* data, int len, int& n);
    int ReceiveData(const char* data, int len, int& n);
    int GetDataToSend(char* buffer, int size, int& n);
    // Hands every plaintext byte up and every record down until a round
    // moves nothing.
    int ProcessOutput();
    int Receive(const char* data, int len, int& n);
    int Send(const char* data, int len, int& n);
    // The pending network bytes, then the pending application bytes.
    int ProcessInput();

    bool IsHandshakeFinished() const;
    bool HasFailed() const { return m_Failed; }
    int GetPendingOutput() const { return m_PendingOutput ? m_PendingOutput->GetFill() : 0; }
    int GetPendingInput() const { return m_PendingInput ? m_PendingInput->GetFill() : 0; }

private:
    // Keeps bytes at the end of a staging buffer (from the pool when
    // needed); 5 and nothing kept when they do not fit.
    static int Keep(RCOReference<CommunicationBuffer>& buffer, const char* data, int len);
    // Feeds the bytes through step (ReceiveData or Write), running
    // ProcessOutput after each piece, until all went or a piece moved none (2).
    int Pass(int (SSLIO::*step)(const char*, int, int&), const char* data, int len, int& n);
    // Removes n bytes from the front and hands an emptied buffer back.
    static void Drop(RCOReference<CommunicationBuffer>& buffer, int n);
    // The TLS error of a failed engine call: 0 for "want more", else 5
    // (and the layer is failed from then on).
    int CheckEngineResult(int result);
    // A positive result is the byte count (0); otherwise the engine's or the
    // memory buffer's verdict.
    int EngineResult(int result, int& n);
    static int BufferResult(BIO* bio, int result, int& n);

    SSL* m_SSL;
    BIO* m_ReadBio;  // network bytes in
    BIO* m_WriteBio; // records out
    RCOReference<CommunicationBuffer> m_PendingOutput;
    RCOReference<CommunicationBuffer> m_PendingInput;
    bool m_Failed;
    char* m_Chunk; // ChunkSize bytes of work area, made on first use
};

} // namespace PlatformLib
