#pragma once
// A raw game-server client for tests: a blocking socket with deadlines, the
// link's crypto (none, AES blocks with the channel key, or TLS verified
// against a CA file), and frames. Tests of exact bytes use sendWire and
// receiveWire; the rest send and receive message bodies.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crypto.h"
#include "wire.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace zztest {

struct RawTlsOptions {
    std::string caFile;          // trusted for the server's certificate; empty: none (the handshake fails)
    std::string expectedHost = "127.0.0.1"; // checked against the certificate (IP or DNS name)
    int minVersion = 0;          // OpenSSL's version numbers; 0: no limit
    int maxVersion = 0;
};

class RawClient {
public:
    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Connects to "host:port" and, for TLS, completes the handshake. False
    // with the reason in error().
    bool connect(const std::string& address, GameServerTool::LinkType type, const RawTlsOptions& tls = {},
                 const GameServerTool::AesKey& key = GameServerTool::defaultChannelKey(), int timeoutMs = 5000);
    void close();
    // A receive buffer of about this many bytes for the next connect (0: the
    // system's), so that a client that stops reading backs the server up soon.
    void setReceiveBuffer(int bytes) { m_receiveBuffer = bytes; }
    bool isOpen() const { return m_fd >= 0; }
    const std::string& error() const { return m_error; }
    // The TLS version agreed ("TLSv1.2", "TLSv1.3"); empty without TLS.
    std::string tlsVersion() const;

    // Bytes straight onto the socket, below any crypto.
    bool sendWire(std::string_view bytes);
    // Exactly n bytes from the socket (below crypto), or nothing by the deadline.
    std::optional<std::string> receiveWire(size_t n, int timeoutMs = 5000);
    // Stream bytes through the link's crypto (AES: whole blocks only).
    bool sendStream(std::string_view bytes);
    // One message body, framed (padded to blocks on AES links).
    bool sendMessage(std::string_view body);
    // The next message body, or nothing by the deadline or when the server
    // closed the link or sent a bad frame.
    std::optional<std::string> receiveMessage(int timeoutMs = 5000);
    // True when the server closes the link within the deadline (pending
    // messages are skipped).
    bool waitClosed(int timeoutMs = 5000);

private:
    // Stream bytes through the crypto; 0 by the deadline (timeout), -1 closed.
    long readStream(char* buffer, size_t size, int timeoutMs);
    bool waitReadable(int timeoutMs);

    int m_fd = -1;
    int m_receiveBuffer = 0;
    GameServerTool::LinkType m_type = GameServerTool::LinkType::Plain;
    std::unique_ptr<GameServerTool::AesBlockCipher> m_aes;
    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    std::string m_plain; // decrypted stream bytes not yet framed
    std::string m_error;
};

// Bytes given as numbers, for byte tables.
std::string wireBytes(std::initializer_list<int> values);

// Message bodies of the user channel as a game client writes them.
std::string setTitleMessage(std::string_view titleId, uint64_t deviceId, std::string_view language);
std::string registerMessage(std::string_view userName, std::string_view titleId, uint8_t authType,
                            std::string_view authId, std::string_view password, std::string_view authInfo);
std::string signinMessage(uint64_t userId, std::string_view userKey, std::string_view userName,
                          std::string_view authId, uint8_t oneShot = 0);

// A register and a sign-in on a connected client: the user id and key, or
// nothing when a step failed (with the result codes in registerResult and
// signinResult, -1 for no reply).
struct SignedInUser {
    uint64_t userId = 0;
    std::string key;
    int registerResult = -1;
    int signinResult = -1;
};
SignedInUser registerAndSignIn(RawClient& client, const std::string& authId, int timeoutMs = 5000);

// One request on the transaction channel: a start, the request with the
// service letter and body, its first reply, and the finish (ok false when a
// step got no answer or the answer was not the request's reply).
struct TransactionAnswer {
    bool ok = false;
    uint8_t result = 0;
    std::string body; // after the result byte
};
TransactionAnswer requestTransaction(RawClient& client, uint8_t service, std::string_view body,
                                     int timeoutMs = 5000);

} // namespace zztest
