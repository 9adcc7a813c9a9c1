#include "support/net/testserver.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <httplib.h>

#include "support/testsupport.h"

namespace zztest {

namespace {

// An EC P-256 key.
EVP_PKEY* newKey()
{
    return EVP_EC_gen("P-256");
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext) {
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

X509* newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca, long serial,
                     const char* names = nullptr)
{
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    if (ca) {
        addExtension(cert, issuer ? issuer : cert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, issuer ? issuer : cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, issuer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, issuer, NID_subject_alt_name, names);
        addExtension(cert, issuer, NID_ext_key_usage, "serverAuth");
    }
    X509_sign(cert, issuerKey, EVP_sha256());
    return cert;
}

bool writePem(const std::string& path, X509* cert)
{
    FILE* f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    const bool ok = PEM_write_X509(f, cert) == 1;
    fclose(f);
    return ok;
}

} // namespace

struct TestServer::Impl {
    std::unique_ptr<httplib::Server> server;
    X509* caCert = nullptr;
    EVP_PKEY* caKey = nullptr;
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    mutable std::mutex mutex;
    std::map<std::string, ScriptedReply> replies;
    std::vector<RecordedRequest> requests;

    ~Impl()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
        X509_free(caCert);
        EVP_PKEY_free(caKey);
    }

    void handle(const httplib::Request& request, httplib::Response& response)
    {
        ScriptedReply reply;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            RecordedRequest r;
            r.method = request.method;
            r.path = request.path;
            const size_t q = request.target.find('?');
            r.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
            for (const auto& h : request.headers)
                r.headers[h.first] = h.second;
            r.body = request.body;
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
        for (const auto& h : reply.headers)
            response.set_header(h.first, h.second);
        if (reply.cutAfter < 0 && !reply.bytewise) {
            response.set_content(reply.body, "application/octet-stream");
            return;
        }
        const std::string body = reply.body;
        const long cut = reply.cutAfter;
        const bool bytewise = reply.bytewise;
        response.set_content_provider(body.size(), "application/octet-stream",
                                      [body, cut, bytewise](size_t offset, size_t length, httplib::DataSink& sink) {
                                          if (cut >= 0 && offset >= static_cast<size_t>(cut))
                                              return false; // ends the connection
                                          size_t n = bytewise ? 1 : length;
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
        m_folder = (std::filesystem::temp_directory_path() / ("zztls-" + std::to_string(getpid()) + "-" +
                                                              std::to_string(reinterpret_cast<uintptr_t>(this))))
                       .string();
        std::filesystem::create_directories(m_folder);
        m_impl->caKey = newKey();
        m_impl->caCert = newCertificate(m_impl->caKey, "zoruzoz test CA", nullptr, m_impl->caKey, true, 1);
        m_impl->key = newKey();
        m_impl->cert = newCertificate(m_impl->key, "zoruzoz test server", m_impl->caCert, m_impl->caKey, false, 2,
                                       certificateNames.c_str());
        m_caFile = m_folder + "/ca.pem";
        writePem(m_caFile, m_impl->caCert);
        m_impl->server.reset(new httplib::SSLServer(m_impl->cert, m_impl->key));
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
    m_port = impl->server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        m_port = 0;
        return;
    }
    m_thread = std::thread([impl] { impl->server->listen_after_bind(); });
    for (int i = 0; i < 500 && !impl->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TestServer::~TestServer()
{
    if (m_impl->server)
        m_impl->server->stop();
    if (m_thread.joinable())
        m_thread.join();
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder);
}

std::string TestServer::origin() const
{
    return std::string(m_caFile.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(m_port);
}

void TestServer::script(const std::string& path, const ScriptedReply& reply)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->replies[path] = reply;
}

std::vector<RecordedRequest> TestServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}

} // namespace zztest
