/*
 * Talks to a game server over a plain, AES or TLS link with blocking calls bounded by timeouts, so
 * a test can drive the protocol byte by byte. Messages go through sendMessage, which frames them,
 * and sendStream, which applies the link's encryption; receiveMessage collects what readStream
 * decrypts in m_plain and cuts frames from it. sendWire, receiveWire and waitClosed work on the
 * socket itself, below TLS and AES. The free functions at the end build message bodies and run the
 * sign-in and transaction exchanges on a client that is already connected.
 */
#include "support/gameserver/rawclient.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace zztest {

using GameServerTool::LinkType;

namespace {

// The steady clock keeps deadlines right when the system time is changed during a test.
long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool splitAddress(const std::string& address, std::string& host, std::string& port)
{
    // Splitting at the last colon leaves the colons of a bracketed IPv6 host alone. The brackets
    // are then removed, because getaddrinfo takes the bare form.
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos)
        return false;
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return true;
}

} // namespace

RawClient::~RawClient()
{
    close();
}

// Can be called repeatedly, as each handle is reset once released. m_error is left alone, since
// connect() sets its message before closing. Clearing m_plain keeps the rest of an old connection
// out of the next one. No TLS shutdown is sent, so the peer just sees the TCP connection end.
void RawClient::close()
{
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_ctx) {
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_aes.reset();
    m_plain.clear();
}

bool RawClient::waitReadable(int timeoutMs)
{
    // A hang-up or socket error also counts as readable, and the read that follows then reports
    // it. A negative timeout would wait without limit, which is why callers with a deadline check
    // the time left first.
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

bool RawClient::connect(const std::string& address, LinkType type, const RawTlsOptions& tls,
                        const GameServerTool::AesKey& key, int timeoutMs)
{
    close();
    m_error.clear();
    m_type = type;
    std::string host, port;
    if (!splitAddress(address, host, port)) {
        m_error = "bad address " + address;
        return false;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // Numeric forms only, so no name lookup can slow a test down; a host name fails here as
    // "cannot resolve".
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        m_error = "cannot resolve " + address;
        return false;
    }
    m_fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // 1500 ms becomes 1 s and 500000 us. On Linux the send timeout also bounds connect(), and both
    // bound the single reads and writes of the TLS handshake, which runs while the socket still
    // blocks.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Has to come before connect(), because TCP agrees on its window scale during the connection
    // set-up.
    if (m_receiveBuffer > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &m_receiveBuffer, sizeof m_receiveBuffer);
    const int rc = ::connect(m_fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (rc != 0) {
        // The text is taken before close(), which may change errno.
        m_error = std::string("connect: ") + std::strerror(errno);
        close();
        return false;
    }
    if (type == LinkType::Aes)
        m_aes = std::make_unique<GameServerTool::AesBlockCipher>(key);
    if (type != LinkType::Tls) {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        return true;
    }

    m_ctx = SSL_CTX_new(TLS_client_method());
    if (tls.minVersion)
        SSL_CTX_set_min_proto_version(m_ctx, tls.minVersion);
    if (tls.maxVersion)
        SSL_CTX_set_max_proto_version(m_ctx, tls.maxVersion);
    // The handshake fails unless the server's certificate verifies. With an empty caFile no
    // authority is loaded, so an ordinary certificate is refused.
    SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
    if (!tls.caFile.empty() && SSL_CTX_load_verify_locations(m_ctx, tls.caFile.c_str(), nullptr) != 1) {
        m_error = "cannot load the CA file " + tls.caFile;
        close();
        return false;
    }
    m_ssl = SSL_new(m_ctx);
    in6_addr ip6;
    in_addr ip4;
    // An IP address is matched against the address entries of the certificate, a name against its
    // host names. The server name extension is sent for names alone, as it does not allow IP
    // literals.
    const bool isIp = inet_pton(AF_INET, tls.expectedHost.c_str(), &ip4) == 1 ||
                      inet_pton(AF_INET6, tls.expectedHost.c_str(), &ip6) == 1;
    if (isIp) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), tls.expectedHost.c_str());
    } else {
        SSL_set_tlsext_host_name(m_ssl, tls.expectedHost.c_str());
        SSL_set1_host(m_ssl, tls.expectedHost.c_str());
    }
    SSL_set_fd(m_ssl, m_fd);
    if (SSL_connect(m_ssl) != 1) {
        // OpenSSL's error queue belongs to the thread, so it is emptied after the message is
        // taken; a leftover entry could mislead a later SSL_get_error. The verify result adds the
        // certificate's side of the failure.
        const unsigned long e = ERR_get_error();
        char text[256] = "handshake failed";
        if (e)
            ERR_error_string_n(e, text, sizeof text);
        ERR_clear_error();
        m_error = std::string("TLS: ") + text + " (verify: " +
                  X509_verify_cert_error_string(SSL_get_verify_result(m_ssl)) + ")";
        close();
        return false;
    }
    // From here on every wait has its own deadline.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    return true;
}

std::string RawClient::tlsVersion() const
{
    return m_ssl ? SSL_get_version(m_ssl) : std::string();
}

// Sends the bytes exactly as given, going on after partial sends. MSG_NOSIGNAL turns a write to a
// closed link into an error return, where SIGPIPE would end the test program.
bool RawClient::sendWire(std::string_view bytes)
{
    size_t done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The 5 seconds apply to each wait for room, not to the whole call.
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return m_fd >= 0;
}

// Returns exactly n bytes or nothing; what was read before a timeout or a close is dropped. The
// read size is capped at what is still needed, so bytes after the n stay in the socket for the
// next call. It does not look at m_plain.
std::optional<std::string> RawClient::receiveWire(size_t n, int timeoutMs)
{
    std::string out;
    const long long deadline = nowMs() + timeoutMs;
    while (out.size() < n) {
        const long long left = deadline - nowMs();
        if (left <= 0 || !waitReadable(static_cast<int>(left)))
            return std::nullopt;
        char buffer[4096];
        const ssize_t got = ::recv(m_fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (got <= 0)
            return std::nullopt;
        out.append(buffer, static_cast<size_t>(got));
    }
    return out;
}

bool RawClient::sendStream(std::string_view bytes)
{
    if (m_fd < 0)
        return false;
    if (m_type == LinkType::Tls) {
        const long long deadline = nowMs() + 5000;
        while (!bytes.empty()) {
            // Without partial-write mode, SSL_write reports success once the whole buffer is
            // written, so one positive result ends the call. A retry must pass the same data
            // again, which holds because bytes is not changed in the loop.
            const int n = SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size()));
            if (n > 0)
                return true;
            const int e = SSL_get_error(m_ssl, n);
            ERR_clear_error();
            // TLS may need to read before it can write, so the direction to wait for comes from
            // the error and not from the call.
            pollfd p{m_fd, short(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
            const long long left = deadline - nowMs();
            if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || left <= 0 ||
                ::poll(&p, 1, static_cast<int>(left)) <= 0)
                return false;
        }
        return true;
    }
    std::string copy(bytes);
    if (m_aes)
        m_aes->encrypt(reinterpret_cast<uint8_t*>(copy.data()), copy.size());
    return sendWire(copy);
}

bool RawClient::sendMessage(std::string_view body)
{
    return sendStream(GameServerTool::encodeFrame(body, m_type == LinkType::Aes));
}

// Returns the number of plain bytes put in the buffer, 0 when the time ran out, -1 when the link
// closed or failed, and -2 when nothing is usable yet and the caller should try again. On an AES
// link size has to be greater than 16.
long RawClient::readStream(char* buffer, size_t size, int timeoutMs)
{
    if (m_type == LinkType::Tls) {
        const long long deadline = nowMs() + timeoutMs;
        for (;;) {
            // Reads before polling, because OpenSSL may already hold decrypted bytes while the
            // socket itself has nothing left to signal.
            const int n = SSL_read(m_ssl, buffer, static_cast<int>(size));
            if (n > 0)
                return n;
            const int e = SSL_get_error(m_ssl, n);
            ERR_clear_error();
            if (e != SSL_ERROR_WANT_READ)
                return -1;
            const long long left = deadline - nowMs();
            if (left <= 0 || !waitReadable(static_cast<int>(left)))
                return 0;
        }
    }
    if (!waitReadable(timeoutMs))
        return 0;
    // Room for a carried partial block in front of what arrives.
    const ssize_t n = ::recv(m_fd, buffer, m_aes ? size - 16 : size, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return -2;
    if (n <= 0)
        return -1;
    if (!m_aes)
        return n;
    // The plain text can be longer than what this recv returned, by up to 15 carried bytes: with a
    // buffer of 16384, at most 16368 + 15 = 16383 bytes are copied back, which still fits.
    std::string plain;
    m_aes->decryptStream(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n), plain);
    std::memcpy(buffer, plain.data(), plain.size());
    return static_cast<long>(plain.size()) > 0 ? static_cast<long>(plain.size()) : -2; // -2: only a partial block
}

// Looks in m_plain before it reads, since one read can bring several frames; a complete frame is
// thus returned even with a timeout of 0. On a timeout a partial frame stays for the next call. An
// invalid header is not removed, so later calls fail on it too. The empty result does not tell
// these cases from a closed link.
std::optional<std::string> RawClient::receiveMessage(int timeoutMs)
{
    if (m_fd < 0)
        return std::nullopt;
    const long long deadline = nowMs() + timeoutMs;
    for (;;) {
        if (m_plain.size() >= 3) {
            // The length is big-endian and includes the padding but not the 3 header bytes. For 00
            // 0D 05 the length is 13 and the padding 5: the frame is complete at 16 bytes, its
            // body is the 8 bytes after the header, and all 16 are erased.
            const size_t length = (uint8_t(m_plain[0]) << 8) | uint8_t(m_plain[1]);
            const size_t pad = uint8_t(m_plain[2]);
            if (!GameServerTool::FrameReader::validHeader(static_cast<uint16_t>(length), static_cast<uint8_t>(pad)))
                return std::nullopt;
            if (m_plain.size() >= 3 + length) {
                std::string body = m_plain.substr(3, length - pad);
                m_plain.erase(0, 3 + length);
                return body;
            }
        }
        const long long left = deadline - nowMs();
        if (left <= 0)
            return std::nullopt;
        char buffer[16384];
        const long n = readStream(buffer, sizeof buffer, static_cast<int>(left));
        if (n == -2)
            continue;
        if (n <= 0)
            return std::nullopt;
        m_plain.append(buffer, static_cast<size_t>(n));
    }
}

// Reads and discards whatever still arrives, so no message can be expected from the link
// afterwards. A reset counts as closed, like an orderly end. The client's own socket stays open
// until close().
bool RawClient::waitClosed(int timeoutMs)
{
    if (m_fd < 0)
        return true;
    const long long deadline = nowMs() + timeoutMs;
    for (;;) {
        const long long left = deadline - nowMs();
        if (left <= 0)
            return false;
        if (!waitReadable(static_cast<int>(left)))
            return false;
        char buffer[16384];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK))
            return true;
    }
}

std::string wireBytes(std::initializer_list<int> values)
{
    std::string s;
    for (int b : values)
        s.push_back(static_cast<char>(b));
    return s;
}

std::string setTitleMessage(std::string_view titleId, uint64_t deviceId, std::string_view language)
{
    GameServerTool::ByteWriter w;
    w.u8('U');
    // The second byte tells the 'U' messages apart: 5 here, 0 in registerMessage and 1 in
    // signinMessage. The fields carry no tags, so their order and widths are the format.
    w.u8(5);
    w.s1(titleId);
    w.u8(5);
    w.u64(deviceId);
    w.s1(language);
    return w.take();
}

std::string registerMessage(std::string_view userName, std::string_view titleId, uint8_t authType,
                            std::string_view authId, std::string_view password, std::string_view authInfo)
{
    GameServerTool::ByteWriter w;
    w.u8('U');
    w.u8(0);
    w.u8(16);
    w.s1(userName);
    w.s1(titleId);
    w.u8(authType);
    w.s1(authId);
    w.s1(password);
    w.s2(authInfo);
    w.u8(5);
    w.u8(1);
    return w.take();
}

// userId and userKey have to be the ones from the reply to a registration, as registerAndSignIn
// passes them.
std::string signinMessage(uint64_t userId, std::string_view userKey, std::string_view userName,
                          std::string_view authId, uint8_t oneShot)
{
    GameServerTool::ByteWriter w;
    w.u8('U');
    w.u8(1);
    w.u8(16);
    w.u16(3589);
    w.s1("TITLE");
    w.s1("74");
    w.u64(userId);
    w.s1(userKey);
    w.s1(userName);
    w.s1(authId);
    w.u64(1234);
    w.u8(5);
    w.s1("us-en");
    w.u8(7);
    w.u8(1);
    w.u8(oneShot);
    return w.take();
}

// Stops at the first step that fails and returns what is known so far, so the fields not reached
// keep their initial values. The authId also forms the name and the JSON: "7" gives "Guest7" and
// {"Common":"7"}. It is not escaped, so it must not contain quotes or backslashes.
SignedInUser registerAndSignIn(RawClient& client, const std::string& authId, int timeoutMs)
{
    SignedInUser user;
    const std::string name = "Guest" + authId;
    if (!client.sendMessage(registerMessage(name, "TITLE", 9, authId, "mivret", "{\"Common\":\"" + authId + "\"}")))
        return user;
    const auto reply = client.receiveMessage(timeoutMs);
    if (!reply || reply->size() < 2 || (*reply)[0] != 'U')
        return user;
    user.registerResult = uint8_t((*reply)[1]);
    // The id and key follow the two leading bytes. A reply without them ends the exchange with
    // registerResult set and no sign-in sent.
    GameServerTool::ByteReader r(std::string_view(*reply).substr(2));
    if (!r.u64(user.userId) || !r.s1(user.key))
        return user;
    if (!client.sendMessage(signinMessage(user.userId, user.key, name, authId)))
        return user;
    const auto signin = client.receiveMessage(timeoutMs);
    if (signin && signin->size() >= 2 && (*signin)[0] == 'U')
        user.signinResult = uint8_t((*signin)[1]);
    return user;
}

// Runs one transaction as start, request and finish. The start goes out with id 0; the id and
// nonce in the server's answer are then repeated in the two messages that follow.
TransactionAnswer requestTransaction(RawClient& client, uint8_t service, std::string_view body, int timeoutMs)
{
    using namespace GameServerTool;
    TransactionAnswer answer;
    ByteWriter start;
    start.u8(kTransactionChannel);
    start.u8(TxStart);
    start.u64(0);
    if (!client.sendMessage(start.bytes()))
        return answer;
    const auto started = client.receiveMessage(timeoutMs);
    if (!started)
        return answer;
    ByteReader s(*started);
    uint8_t channel = 0, command = 0, accepted = 1;
    uint64_t id = 0, nonce = 0;
    // The accepted byte is optional: when the reply ends before it, the transaction counts as
    // accepted, and just an explicit 0 refuses it.
    if (!s.u8(channel) || channel != kTransactionChannel || !s.u8(command) || command != TxStart || !s.u64(id) ||
        !s.u64(nonce) || (s.u8(accepted) && accepted == 0))
        return answer;
    ByteWriter request;
    request.u8(kTransactionChannel);
    request.u8(TxRequest);
    request.u64(id);
    request.u64(nonce);
    request.u8(service);
    request.raw(body);
    if (!client.sendMessage(request.bytes()))
        return answer;
    const auto reply = client.receiveMessage(timeoutMs);
    if (!reply)
        return answer;
    ByteReader r(*reply);
    uint64_t replyId = 0, replyNonce = 0;
    // The id and nonce must match the request, so another message is not taken for its answer. The
    // result is read last and is therefore set only when the rest matched.
    if (!r.u8(channel) || channel != kTransactionChannel || !r.u8(command) || command != TxRequest ||
        !r.u64(replyId) || replyId != id || !r.u64(replyNonce) || replyNonce != nonce || !r.u8(answer.result))
        return answer;
    // The header takes 1 + 1 + 8 + 8 + 1 = 19 bytes, so a reply of 24 bytes leaves a body of 5.
    answer.body = reply->substr(reply->size() - r.left());
    // Finished at once, so a link can ask any number of times.
    ByteWriter finish;
    finish.u8(kTransactionChannel);
    finish.u8(TxFinish);
    finish.u64(id);
    finish.u64(nonce);
    finish.u8(service);
    // ok means that the exchange went through and the finish was sent; whether the service agreed
    // is in result. No reply to the finish is awaited.
    answer.ok = client.sendMessage(finish.bytes());
    return answer;
}

} // namespace zztest
