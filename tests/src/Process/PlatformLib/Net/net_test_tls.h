#pragma once
// A TLS server of the tests in memory: the server end of a session over two
// memory buffers, with a certificate from a test CA made at run time. The
// test carries the bytes between it and the client layer itself, so it
// decides how they are split.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <string>

#include "support/net/testcerts.h"

namespace net_test {

class MemoryTlsServer {
public:
    // A server presenting a certificate for names (subjectAltName form),
    // offering TLS versions minVersion to maxVersion (0: no limit).
    MemoryTlsServer(zztest::TestCertificates& ca, const std::string& names, int minVersion = 0, int maxVersion = 0)
    {
        const zztest::TestCertificates::Issued issued = ca.issue(names);
        m_ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_ctx, issued.certificate);
        SSL_CTX_use_PrivateKey(m_ctx, issued.key);
        if (minVersion)
            SSL_CTX_set_min_proto_version(m_ctx, minVersion);
        if (maxVersion)
            SSL_CTX_set_max_proto_version(m_ctx, maxVersion);
        m_ssl = SSL_new(m_ctx);
        m_in = BIO_new(BIO_s_mem());
        m_out = BIO_new(BIO_s_mem());
        SSL_set_bio(m_ssl, m_in, m_out);
        SSL_set_accept_state(m_ssl);
    }
    ~MemoryTlsServer()
    {
        SSL_free(m_ssl);
        SSL_CTX_free(m_ctx);
    }
    MemoryTlsServer(const MemoryTlsServer&) = delete;
    MemoryTlsServer& operator=(const MemoryTlsServer&) = delete;

    // Takes the client's bytes, runs the handshake or reads the plaintext
    // (appended to received), and answers the bytes for the client.
    std::string Exchange(const std::string& fromClient)
    {
        if (!fromClient.empty())
            BIO_write(m_in, fromClient.data(), int(fromClient.size()));
        if (!SSL_is_init_finished(m_ssl)) {
            const int r = SSL_do_handshake(m_ssl);
            if (r <= 0) {
                const int e = SSL_get_error(m_ssl, r);
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
                    failed = true;
            }
        }
        if (SSL_is_init_finished(m_ssl)) {
            char buffer[16384];
            int n;
            while ((n = SSL_read(m_ssl, buffer, sizeof buffer)) > 0)
                received.append(buffer, size_t(n));
        }
        ERR_clear_error();
        return Drain();
    }
    // The records of plaintext sent to the client: one record per call.
    std::string Encrypt(const std::string& plaintext)
    {
        SSL_write(m_ssl, plaintext.data(), int(plaintext.size()));
        return Drain();
    }
    bool IsHandshakeFinished() const { return SSL_is_init_finished(m_ssl); }
    int Version() const { return SSL_version(m_ssl); }

    std::string received;
    bool failed = false;

private:
    std::string Drain()
    {
        std::string out;
        char buffer[16384];
        int n;
        while ((n = BIO_read(m_out, buffer, sizeof buffer)) > 0)
            out.append(buffer, size_t(n));
        return out;
    }

    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    BIO* m_in = nullptr;
    BIO* m_out = nullptr;
};

} // namespace net_test
