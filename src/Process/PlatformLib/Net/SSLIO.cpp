/*
 * Runs a TLS session over two memory buffers, so OpenSSL itself does not touch the socket.
 * Ciphertext from below goes into the read buffer and plaintext from above into the engine;
 * ProcessOutput then moves the results, plaintext to the upper layer and records to the lower one.
 * Until Create has made the session, sending and receiving answer IO_NotConnected. Bytes the
 * engine cannot take yet wait in m_PendingInput and m_PendingOutput and go ahead of later ones.
 * m_Failed is never reset: once set, both directions answer IO_Failure.
 */
#include "Process/PlatformLib/Net/SSLIO.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

#include "Process/PlatformLib/Net/SSLConf.h"
#include "base/format.h"
#include "base/log.h"

namespace PlatformLib {

extern Qv::Log log_tls;

namespace {

bool IsAddressLiteral(const std::string& host)
{
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

} // namespace

SSLIO::SSLIO(NetworkIO* lower, NetworkIO* upper)
    : NetworkIO("SSL", lower, upper), m_SSL(nullptr), m_ReadBio(nullptr), m_WriteBio(nullptr), m_Failed(false),
      m_Chunk(nullptr)
{
}

SSLIO::~SSLIO()
{
    if (m_SSL) {
        ERR_clear_error();
        SSL_shutdown(m_SSL);
        SSL_free(m_SSL); // frees both memory buffers
        ERR_clear_error();
    }
    delete[] m_Chunk;
}

int SSLIO::Create(SSL_CTX* ctx, const Qv::PureString& host)
{
    if (!ctx || m_SSL || host.length() <= 0)
        return IO_Failure;
    const std::string name(host.chars(), size_t(host.length()));
    m_SSL = SSL_new(ctx);
    if (!m_SSL)
        return IO_Failure;
    m_ReadBio = BIO_new(BIO_s_mem());
    m_WriteBio = BIO_new(BIO_s_mem());
    if (!m_ReadBio || !m_WriteBio) {
        // The session owns the buffers only after SSL_set_bio, so here they are freed by hand.
        // BIO_free accepts null, which covers either one failing.
        BIO_free(m_ReadBio);
        BIO_free(m_WriteBio);
        m_ReadBio = m_WriteBio = nullptr;
        SSL_free(m_SSL);
        m_SSL = nullptr;
        return IO_Failure;
    }
    SSL_set_bio(m_SSL, m_ReadBio, m_WriteBio);
    SSL_set_mode(m_SSL, SSL_MODE_AUTO_RETRY);
    bool named;
    if (IsAddressLiteral(name)) {
        // An address is matched against the certificate's IP entries. No server name is sent for
        // it, because that TLS extension carries host names only.
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_SSL), name.c_str()) == 1;
    } else {
        named = SSL_set_tlsext_host_name(m_SSL, name.c_str()) == 1 && SSL_set1_host(m_SSL, name.c_str()) == 1;
    }
    // The session object stays, but m_Failed keeps it from carrying data without a name to check
    // the certificate against.
    if (!named) {
        ERR_clear_error();
        m_Failed = true;
        return IO_Failure;
    }
    return IO_Done;
}

int SSLIO::CreateClient(bool legacy, const Qv::PureString& host)
{
    const int result = Create(SSLConf::Get()->GetClientContext(legacy), host);
    if (result != IO_Done)
        return result;
    SSL_set_connect_state(m_SSL);
    // The first read inside starts the handshake and sends its opening records down. An engine
    // failure here is not returned but stays in m_Failed, where NIOIsConnected finds it.
    ProcessOutput();
    return result;
}

bool SSLIO::IsHandshakeFinished() const
{
    return m_SSL && SSL_is_init_finished(m_SSL);
}

int SSLIO::CheckEngineResult(int result)
{
    const int error = SSL_get_error(m_SSL, result);
    // Waiting for more bytes is normal with memory buffers, so it counts as done with n at 0. Pass
    // later turns the lack of progress into IO_NotYet.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
        return IO_Done;
    if (!m_Failed) {
        m_Failed = true;
        // The most specific cause is logged: the certificate verdict, then the queued OpenSSL
        // error, then the default text.
        const long verify = SSL_get_verify_result(m_SSL);
        const unsigned long code = ERR_peek_error();
        char reason[256] = "the peer closed the TLS session";
        if (verify != X509_V_OK)
            snprintf(reason, sizeof reason, "%s", X509_verify_cert_error_string(verify));
        else if (code != 0)
            ERR_error_string_n(code, reason, sizeof reason);
        log_tls.log_(Qv::LogWarning, "TLS session failed: %n", Qv::PureString(reason));
    }
    ERR_clear_error();
    return IO_Failure;
}

int SSLIO::EngineResult(int result, int& n)
{
    if (result > 0) {
        n = result;
        return IO_Done;
    }
    n = 0;
    return CheckEngineResult(result);
}

int SSLIO::BufferResult(BIO* bio, int result, int& n)
{
    if (result > 0) {
        n = result;
        return IO_Done;
    }
    n = 0;
    return BIO_should_retry(bio) ? IO_NotYet : IO_Failure;
}

int SSLIO::Read(char* buffer, int size, int& n)
{
    // SSL_get_error also looks at the thread's error queue, so a leftover entry could turn a plain
    // wait for data into a failure.
    ERR_clear_error();
    return EngineResult(SSL_read(m_SSL, buffer, size), n);
}

int SSLIO::Write(const char* data, int len, int& n)
{
    n = 0;
    if (len <= 0)
        return IO_Done;
    ERR_clear_error();
    return EngineResult(SSL_write(m_SSL, data, len), n);
}

int SSLIO::ReceiveData(const char* data, int len, int& n)
{
    n = 0;
    if (len <= 0)
        return IO_Done;
    return BufferResult(m_ReadBio, BIO_write(m_ReadBio, data, len), n);
}

int SSLIO::GetDataToSend(char* buffer, int size, int& n)
{
    n = 0;
    // Reading an empty memory buffer would come back as IO_NotYet; answering done with n at 0 lets
    // ProcessOutput finish normally.
    if (BIO_ctrl_pending(m_WriteBio) == 0)
        return IO_Done;
    return BufferResult(m_WriteBio, BIO_read(m_WriteBio, buffer, size), n);
}

int SSLIO::ProcessOutput()
{
    if (!m_SSL)
        return IO_NotConnected;
    // A handler above may send from inside the hand-up, which runs this
    // again: only the outermost call uses the layer's work area.
    std::unique_ptr<char[]> nested;
    char* chunk;
    if (!m_Chunk) {
        m_Chunk = new char[ChunkSize];
    }
    // The count is per thread, not per layer, so a call nested inside another SSLIO's hand-up also
    // gets its own area.
    static thread_local int depth = 0;
    if (depth > 0) {
        nested.reset(new char[ChunkSize]);
        chunk = nested.get();
    } else {
        chunk = m_Chunk;
    }
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } guard;

    for (;;) {
        int read = 0;
        const int readResult = Read(chunk, ChunkSize, read);
        if (read > 0 && m_Upper)
            m_Upper->NIOReceive(chunk, read);
        // Records go down even after a failure: the alert tells the peer why.
        int sent = 0;
        const int sendResult = GetDataToSend(chunk, ChunkSize, sent);
        if (sent > 0) {
            const int lower = m_Lower ? m_Lower->NIOSend(chunk, sent) : IO_NotConnected;
            if (lower != IO_Done && lower != IO_NotYet)
                return lower;
        }
        if (readResult != IO_Done)
            return readResult;
        if (sendResult != IO_Done)
            return sendResult;
        // A read can produce records and a hand-up can produce replies, so the loop ends only
        // after a pass that moved nothing either way.
        if (read == 0 && sent == 0)
            return IO_Done;
    }
}

// Feeds data to the step piece by piece, emptying the engine after each. If a step takes 600 of
// 1000 bytes, the next starts at data + 600 with 400 left. n counts the bytes taken even when an
// error is returned, so callers know which part remains.
int SSLIO::Pass(int (SSLIO::*step)(const char*, int, int&), const char* data, int len, int& n)
{
    n = 0;
    while (n < len) {
        int moved = 0;
        const int result = (this->*step)(data + n, len - n, moved);
        n += moved;
        if (result != IO_Done)
            return result;
        const int output = ProcessOutput();
        if (output != IO_Done)
            return output;
        if (moved == 0)
            return IO_NotYet;
    }
    return IO_Done;
}

int SSLIO::Receive(const char* data, int len, int& n)
{
    return Pass(&SSLIO::ReceiveData, data, len, n);
}

int SSLIO::Send(const char* data, int len, int& n)
{
    return Pass(&SSLIO::Write, data, len, n);
}

// Keeps all of the bytes or none: when they do not fit, the buffer stays unchanged and the caller
// gets IO_Failure, so the queue never has a gap.
int SSLIO::Keep(RCOReference<CommunicationBuffer>& buffer, const char* data, int len)
{
    if (len <= 0)
        return IO_Done;
    if (buffer && buffer->GetFree() < len)
        return IO_Failure;
    if (!buffer) {
        if (len > CommunicationBuffer::Capacity)
            return IO_Failure;
        buffer = new CommunicationBuffer();
    }
    buffer->Write(data, len);
    return IO_Done;
}

// An emptied buffer is released because callers take a non-null pointer to mean that bytes are
// waiting.
void SSLIO::Drop(RCOReference<CommunicationBuffer>& buffer, int n)
{
    if (!buffer)
        return;
    buffer->Scroll(n);
    if (buffer->GetFill() == 0)
        buffer = nullptr;
}

// Input goes first, since waiting plaintext may need the handshake records in it before the engine
// accepts any. IO_NotYet is no error here: the rest stays queued.
int SSLIO::ProcessInput()
{
    if (m_PendingInput) {
        int n = 0;
        const int result = Receive(m_PendingInput->GetData(), m_PendingInput->GetFill(), n);
        Drop(m_PendingInput, n);
        if (result != IO_Done && result != IO_NotYet)
            return result;
    }
    if (m_PendingOutput) {
        int n = 0;
        const int result = Send(m_PendingOutput->GetData(), m_PendingOutput->GetFill(), n);
        Drop(m_PendingOutput, n);
        if (result != IO_Done && result != IO_NotYet)
            return result;
    }
    return IO_Done;
}

int SSLIO::NIOReceive(char* data, int len)
{
    if (!m_SSL)
        return IO_NotConnected;
    if (m_Failed)
        return IO_Failure;
    if (ProcessInput() == IO_Failure || m_Failed)
        return IO_Failure;
    int result;
    if (m_PendingInput) {
        // Earlier bytes still wait: these go after them.
        result = Keep(m_PendingInput, data, len);
    } else {
        int n = 0;
        result = Receive(data, len, n);
        if (result == IO_NotYet)
            result = Keep(m_PendingInput, data + n, len - n);
    }
    if (result != IO_Done)
        return IO_Failure;
    // Frames kept while the handshake ran leave as soon as it has finished.
    if (m_PendingOutput && IsHandshakeFinished() && ProcessInput() == IO_Failure)
        return IO_Failure;
    return m_Failed ? IO_Failure : IO_Done;
}

int SSLIO::NIOSend(char* data, int len)
{
    if (!m_SSL)
        return IO_NotConnected;
    if (m_Failed)
        return IO_Failure;
    if (ProcessInput() == IO_Failure || m_Failed)
        return IO_Failure;
    // Sending directly now would overtake the frames that already wait.
    if (m_PendingOutput)
        return Keep(m_PendingOutput, data, len);
    int n = 0;
    const int result = Send(data, len, n);
    if (result != IO_Done && result != IO_NotYet)
        return result;
    // If 300 bytes are sent during the handshake and the engine takes none, n is 0 and all 300 are
    // kept. After a full send the length is 0 and Keep does nothing.
    return Keep(m_PendingOutput, data + n, len - n);
}

int SSLIO::NIOIsConnected()
{
    const int lower = m_Lower ? m_Lower->NIOIsConnected() : IO_NotConnected;
    if (lower != IO_Done)
        return lower;
    if (!m_SSL || m_Failed)
        return IO_Failure;
    // Polling the connection also drives the handshake on, and may be what completes it; frames
    // kept until then are sent below.
    const int output = ProcessOutput();
    if (output != IO_Done && output != IO_NotYet)
        return IO_Failure;
    if (!IsHandshakeFinished())
        return IO_NotYet;
    if (m_PendingOutput && ProcessInput() == IO_Failure)
        return IO_Failure;
    return IO_Done;
}

int SSLIO::NIOCanSend(int n) const
{
    // The room must exceed n: with 100 bytes free, n = 100 is refused, while 99 goes on to the
    // lower layer's answer.
    if (m_PendingOutput && m_PendingOutput->GetFree() <= n)
        return 0;
    return m_Lower ? m_Lower->NIOCanSend(n) : 0;
}

int SSLIO::NIOGetMaxSendSize() const
{
    return CommunicationBuffer::Capacity - GetPendingOutput();
}

// TLS record overhead is not counted here, so QanIO, which pads a frame up to this size, does not
// take it for padding.
int SSLIO::NIOGetSendBufferSize(int n)
{
    return m_Lower ? m_Lower->NIOGetSendBufferSize(n) : n;
}

RCOReference<WriteBuffer> SSLIO::NIOCreateSendBuffer(int n)
{
    if (m_Lower)
        return m_Lower->NIOCreateSendBuffer(n);
    return RCOReference<WriteBuffer>(new WriteBuffer(n));
}

} // namespace PlatformLib
