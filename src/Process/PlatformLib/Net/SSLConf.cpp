/*
 * Prepares OpenSSL for the process and hands each thread its own client contexts. GetClientContext
 * finds or appends the thread's record under m_Lock, then makes or replaces the context in it when
 * the CA file setting differs from the one it was made with. The lock functions at the top keep a
 * separate table of mutexes and a counter.
 */
#include "Process/PlatformLib/Net/SSLConf.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <atomic>
#include <mutex>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "base/format.h"
#include "base/log.h"

namespace PlatformLib {

Qv::Log log_tls(Qv::log, Qv::PureString("tls"), Qv::LogNotice);

namespace {

struct SSLLocks {
    PLock locks[MaxSSLLocks];
    std::atomic<int> count{0};
    std::atomic<long> operations{0};
};

SSLLocks& sslLocks()
{
    // Allocated once and never freed, so lock calls made while static objects are destroyed still
    // find the mutexes.
    static SSLLocks* locks = new SSLLocks();
    return *locks;
}

} // namespace

void InitSSLLocks()
{
    // The library's own lock count: 1 under OpenSSL 3, which needs no
    // callback. The mutexes exist for callers that still take them.
    int wanted = CRYPTO_num_locks();
    if (wanted > MaxSSLLocks)
        wanted = MaxSSLLocks;
    if (wanted < 1)
        wanted = 1;
    sslLocks().count.store(wanted);
}

void SSLLock(int mode, int n, const char*, int)
{
    SSLLocks& l = sslLocks();
    // Before InitSSLLocks has run, count is 0 and every call returns here. With a count of 1, only
    // n = 0 reaches a mutex.
    if (n < 0 || n >= l.count.load())
        return;
    if (mode & 1) {
        l.operations.fetch_add(1);
        l.locks[n].Lock(true);
    } else {
        l.locks[n].Unlock();
    }
}

int GetSSLLockCount()
{
    return sslLocks().count.load();
}

long GetSSLLockOperations()
{
    return sslLocks().operations.load();
}

SSLConf::SSLConf()
{
    InitSSLLocks();
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

SSLConf::~SSLConf()
{
    ScopedLock<PLock> lock(m_Lock);
    for (ThreadContexts& record : m_Contexts) {
        SSL_CTX_free(record.tls12);
        SSL_CTX_free(record.flexible);
    }
    m_Contexts.clear();
}

SSLConf::ThreadContexts& SSLConf::GetCurrentThreadContext()
{
    const std::thread::id self = std::this_thread::get_id();
    for (ThreadContexts& record : m_Contexts)
        if (record.thread == self)
            return record;
    // Appending may move the whole vector, so a reference returned earlier is good only while the
    // caller still holds the lock.
    m_Contexts.push_back(ThreadContexts());
    m_Contexts.back().thread = self;
    return m_Contexts.back();
}

SSL_CTX* SSLConf::NewClientContext(bool legacy, const std::string& caFile)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return nullptr;
    if (!legacy) {
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    }
    // SSLIO copies unsent bytes into a buffer of its own and offers them again from there, so a
    // retried write must be allowed to come from another address.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // Errors left in the thread's queue could be taken for a failure of a later TLS call.
    if (SSL_CTX_set_default_verify_paths(ctx) != 1)
        ERR_clear_error();
    if (!caFile.empty() && SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr) != 1) {
        ERR_clear_error();
        log_tls.log_(Qv::LogWarning, "CA file %n: not read; only the system's trust store is used",
                     Qv::PureString(caFile.c_str()));
    }
    return ctx;
}

SSL_CTX* SSLConf::GetClientContext(bool legacy)
{
    const Qv::String setting = GetCAFile();
    const std::string caFile(setting.chars() ? setting.chars() : "", size_t(setting.length()));
    ScopedLock<PLock> lock(m_Lock);
    ThreadContexts& record = GetCurrentThreadContext();
    SSL_CTX*& ctx = legacy ? record.flexible : record.tls12;
    std::string& madeWith = legacy ? record.flexibleCAFile : record.tls12CAFile;
    if (ctx && madeWith != caFile) {
        // Connections made with the old context keep their own reference.
        SSL_CTX_free(ctx);
        ctx = nullptr;
    }
    // A failed creation leaves the pointer null, so the next request tries again.
    if (!ctx) {
        ctx = NewClientContext(legacy, caFile);
        madeWith = caFile;
    }
    return ctx;
}

} // namespace PlatformLib
