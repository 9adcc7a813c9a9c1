#pragma once
// Loopback peers of the network tests: a listening socket on a free port,
// and a peer that accepts one connection and echoes it (plain or TLS) or
// leaves it to the test, which writes and reads its end directly. Waits are
// bounded in real time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "support/net/testcerts.h"

namespace net_test {

using SteadyClock = std::chrono::steady_clock;

// Repeats step until it answers true or the deadline passes.
template<class F>
bool WaitFor(F step, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto deadline = SteadyClock::now() + limit;
    while (SteadyClock::now() < deadline) {
        if (step())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return step();
}

// A listening socket of the test on a loopback address and a free port.
class Listener {
public:
    // receiveBuffer > 0 sets the receive buffer that accepted sockets inherit.
    explicit Listener(int family, int receiveBuffer = 0)
    {
        m_fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        if (receiveBuffer > 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_storage storage{};
        socklen_t length;
        if (family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&storage);
            in->sin_family = AF_INET;
            in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *in;
        } else {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            in6->sin6_addr = in6addr_loopback;
            length = sizeof *in6;
        }
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(m_fd, 8) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
            close(m_fd);
            m_fd = -1;
            return;
        }
        m_port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                         : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    }
    ~Listener()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool ok() const { return m_fd >= 0; }
    unsigned short port() const { return m_port; }
    // The next connection, waiting at most timeoutMs; -1 when none came.
    int Accept(int timeoutMs = 5000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return -1;
        return accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
    // Stops listening: later connection attempts are refused.
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    unsigned short m_port = 0;
};

// TLS settings of a peer: a certificate from ca for names, the versions offered.
struct PeerTls {
    zztest::TestCertificates* ca = nullptr;
    std::string names = "IP:127.0.0.1,DNS:localhost";
    int minVersion = 0;
    int maxVersion = 0;
};

// Accepts one connection on a thread. Echo peers send back what they read
// (inside TLS when tls is given) until the client closes; manual peers
// leave the accepted socket to the test.
class LoopbackPeer {
public:
    enum class Mode { Echo, Manual };

    LoopbackPeer(Mode mode, const PeerTls* tls = nullptr, int family = AF_INET, int receiveBuffer = 0)
        : m_listener(family, receiveBuffer), m_mode(mode)
    {
        if (tls) {
            const zztest::TestCertificates::Issued issued = tls->ca->issue(tls->names);
            m_ctx = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate(m_ctx, issued.certificate);
            SSL_CTX_use_PrivateKey(m_ctx, issued.key);
            if (tls->minVersion)
                SSL_CTX_set_min_proto_version(m_ctx, tls->minVersion);
            if (tls->maxVersion)
                SSL_CTX_set_max_proto_version(m_ctx, tls->maxVersion);
        }
        if (m_listener.ok())
            m_thread = std::thread([this] { Run(); });
    }
    ~LoopbackPeer()
    {
        m_stop = true;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_fd >= 0)
                shutdown(m_fd, SHUT_RDWR);
        }
        if (m_thread.joinable())
            m_thread.join();
        if (m_ssl)
            SSL_free(m_ssl);
        if (m_fd >= 0)
            close(m_fd);
        SSL_CTX_free(m_ctx);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool ok() const { return m_listener.ok(); }
    unsigned short port() const { return m_listener.port(); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port()); }
    bool Accepted() const { return m_accepted.load(); }
    // Echo peers: bytes echoed so far.
    size_t Echoed() const { return m_echoed.load(); }
    // Echo peers: the handshake failed (the client refused us, or we it).
    bool HandshakeFailed() const { return m_handshakeFailed.load(); }

    // Manual peers: the accepted socket (after Accepted()).
    int Socket() const { return m_fd; }
    // Writes all bytes (blocking).
    bool Write(const std::string& bytes)
    {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += size_t(n);
        }
        return true;
    }
    // Reads what arrives until count bytes came, the peer closed, or the
    // real-time limit passed.
    std::string Read(size_t count, int limitMs = 5000)
    {
        std::string out;
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(limitMs);
        char buffer[65536];
        while (out.size() < count && SteadyClock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 10) != 1)
                continue;
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            out.append(buffer, size_t(n));
        }
        return out;
    }
    // True when the client closed its end (read answers end of stream).
    bool ClientClosed(int limitMs = 2000)
    {
        return WaitFor(
            [&] {
                char c;
                const ssize_t n = recv(m_fd, &c, 1, MSG_DONTWAIT);
                return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            },
            std::chrono::milliseconds(limitMs));
    }
    // Closes the accepted socket.
    void CloseClient()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd >= 0)
            shutdown(m_fd, SHUT_RDWR);
    }

private:
    void Run()
    {
        int fd = -1;
        while (!m_stop && fd < 0)
            fd = m_listener.Accept(50);
        if (fd < 0)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fd = fd;
        }
        m_accepted = true;
        if (m_mode == Mode::Manual)
            return;
        if (m_ctx) {
            m_ssl = SSL_new(m_ctx);
            SSL_set_fd(m_ssl, fd);
            if (SSL_accept(m_ssl) != 1) {
                m_handshakeFailed = true;
                ERR_clear_error();
                return;
            }
        }
        char buffer[65536];
        while (!m_stop) {
            const int n = m_ssl ? SSL_read(m_ssl, buffer, sizeof buffer) : int(recv(fd, buffer, sizeof buffer, 0));
            if (n <= 0)
                break;
            int at = 0;
            while (at < n) {
                const int w = m_ssl ? SSL_write(m_ssl, buffer + at, n - at)
                                    : int(send(fd, buffer + at, size_t(n - at), MSG_NOSIGNAL));
                if (w <= 0)
                    return;
                at += w;
            }
            m_echoed += size_t(n);
        }
        ERR_clear_error();
    }

    Listener m_listener;
    Mode m_mode;
    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    int m_fd = -1;
    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_accepted{false};
    std::atomic<bool> m_handshakeFailed{false};
    std::atomic<size_t> m_echoed{0};
};

} // namespace net_test
