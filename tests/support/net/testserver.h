#pragma once
// An HTTP(S) server for tests on 127.0.0.1 (a free port) over cpp-httplib:
// scripted replies by path (status, headers, body, a reply cut after N body
// bytes, a reply sent in 1-byte pieces, a delay before answering) and the
// requests it received. With TLS it makes a test CA and a server certificate
// for 127.0.0.1 and localhost at run time; clients trust the CA file.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zztest {

struct ScriptedReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    long cutAfter = -1;       // >= 0: the connection ends after this many body bytes
    bool bytewise = false;    // the body goes out one byte per write
    int delayMilliseconds = 0; // waited before answering
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query; // "a=1&b=2" as received
    std::map<std::string, std::string> headers;
    std::string body;
};

class TestServer {
public:
    // Starts listening at once; tls: HTTPS with a certificate from the test CA
    // for the names (OpenSSL's subjectAltName form).
    explicit TestServer(bool tls, const std::string& certificateNames = "IP:127.0.0.1,DNS:localhost");
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // "https://127.0.0.1:PORT" (or http).
    std::string origin() const;
    // The test CA's certificate (PEM file) that clients trust; empty without TLS.
    const std::string& caFile() const { return m_caFile; }

    // The reply for a path (others get 404).
    void script(const std::string& path, const ScriptedReply& reply);
    std::vector<RecordedRequest> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_caFile;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace zztest
