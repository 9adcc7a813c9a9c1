/*
 * Runs a local HTTP or HTTPS server on its own thread and answers GET and POST from replies
 * scripted by path. The constructor prepares the certificates, binds a port and only then starts
 * the thread; the destructor stops the server and joins it. Each request is recorded first and
 * then matched, with one mutex guarding both the scripts and the records, since tests use them
 * while the server is answering.
 */
#include "support/net/testserver.h"

#include <chrono>

#include <httplib.h>

#include "support/net/testcerts.h"
#include "support/testsupport.h"

namespace zztest {

// The handler and the thread hold a plain pointer to this, so it must outlive both.
struct TestServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<TestCertificates> certificates;
    mutable std::mutex mutex;
    std::map<std::string, ScriptedReply> replies;
    std::vector<RecordedRequest> requests;

    void handle(const httplib::Request& request, httplib::Response& response)
    {
        // A copy taken under the lock, so waiting and sending hold up nobody, and scripting the
        // path again does not alter a reply under way.
        ScriptedReply reply;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            RecordedRequest r;
            r.method = request.method;
            r.path = request.path;
            // Read from the raw target: "/a?x=1" records "x=1", and no '?' records an empty query.
            const size_t q = request.target.find('?');
            r.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
            for (const auto& h : request.headers)
                r.headers[h.first] = h.second;
            r.body = request.body;
            // Stored before the look-up and the delay, so requests() also shows unscripted paths
            // and requests still waiting for their reply.
            requests.push_back(r);
            auto it = replies.find(request.path);
            if (it != replies.end()) {
                reply = it->second;
                found = true;
            }
        }
        if (!found) {
            response.status = 404;
            return;
        }
        if (reply.delayMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMilliseconds));
        response.status = reply.status;
        // The reply goes out as scripted: the library does not cut it to a
        // "Range" the client asked for.
        const_cast<httplib::Request&>(request).ranges.clear();
        for (const auto& h : reply.headers)
            response.set_header(h.first, h.second);
        // A negative cutAfter means no cut; such a body goes out whole unless it is to be sent
        // byte by byte.
        if (reply.cutAfter < 0 && !reply.bytewise) {
            response.set_content(reply.body, "application/octet-stream");
            return;
        }
        // Copied for the lambda, which the library calls after this function has returned and
        // reply is gone.
        const std::string body = reply.body;
        const long cut = reply.cutAfter;
        const bool bytewise = reply.bytewise;
        // The full size is announced even when a cut is scripted, so the client can tell that the
        // body came up short.
        response.set_content_provider(body.size(), "application/octet-stream",
                                      [body, cut, bytewise](size_t offset, size_t length, httplib::DataSink& sink) {
                                          if (cut >= 0 && offset >= static_cast<size_t>(cut))
                                              return false; // ends the connection
                                          size_t n = bytewise ? 1 : length;
                                          // With 10 bytes and a cut at 4, the first call sends 4
                                          // and the next, at offset 4, ends the connection. A cut
                                          // at 0 sends no body at all.
                                          if (cut >= 0 && offset + n > static_cast<size_t>(cut))
                                              n = static_cast<size_t>(cut) - offset;
                                          sink.write(body.data() + offset, n);
                                          return true;
                                      });
    }
};

TestServer::TestServer(bool tls, const std::string& certificateNames) : m_impl(new Impl())
{
    if (tls) {
        m_impl->certificates.reset(new TestCertificates());
        const TestCertificates::Issued issued = m_impl->certificates->issue(certificateNames);
        // Also marks the server as TLS: origin() picks the scheme by whether this is empty.
        m_caFile = m_impl->certificates->caFile();
        m_impl->server.reset(new httplib::SSLServer(issued.certificate, issued.key));
    } else {
        m_impl->server.reset(new httplib::Server());
    }
    Impl* impl = m_impl.get();
    auto handler = [impl](const httplib::Request& request, httplib::Response& response) { impl->handle(request, response); };
    // One request per connection, so stopping never waits out a kept-alive one.
    impl->server->set_keep_alive_max_count(1);
    impl->server->Get(".*", handler);
    impl->server->Post(".*", handler);
    if (!impl->server->is_valid())
        return;
    // Bound before the thread starts, so the port the system chose is known when the constructor
    // returns.
    m_port = impl->server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        // A failed bind is reported as port 0, and no thread is started.
        m_port = 0;
        return;
    }
    m_thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // Waits at most 500 times 2 ms, about a second, for the thread to begin listening, so a test
    // can connect straight away.
    for (int i = 0; i < 500 && !impl->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TestServer::~TestServer()
{
    // stop() makes listen_after_bind() return; without it the join below would wait forever.
    if (m_impl->server)
        m_impl->server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string TestServer::origin() const
{
    return std::string(m_caFile.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(m_port);
}

void TestServer::script(const std::string& path, const ScriptedReply& reply)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Replaces an earlier reply for the same path from the next request on.
    m_impl->replies[path] = reply;
}

std::vector<RecordedRequest> TestServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // The copy is made while the lock is held, so the caller can read it as more requests arrive.
    return m_impl->requests;
}

} // namespace zztest
