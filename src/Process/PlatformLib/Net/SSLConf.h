#pragma once
// The process-wide TLS set-up: OpenSSL initialised once, and the client
// contexts of the game-server channels, one pair per thread so that a
// context is only ever used by the thread that made it.
//
// Every context verifies its peer: the system's trust store plus the CA file
// of the network settings. A context made before the CA-file setting changed
// is replaced on the next request.
#include <openssl/ssl.h>

#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/Singleton.h"

namespace PlatformLib {

// OpenSSL 3 locks its own state; these remain as the thin layer that older
// releases needed a callback for. InitSSLLocks makes one mutex per lock the
// library asks for (at most 255); SSLLock locks (bit 0 of mode set) or
// unlocks mutex n and counts lock operations.
constexpr int MaxSSLLocks = 255;
void InitSSLLocks();
void SSLLock(int mode, int n, const char* file, int line);
int GetSSLLockCount();
long GetSSLLockOperations();

class SSLConf : public ThreadSafeSingleton<SSLConf> {
public:
    struct ThreadContexts {
        std::thread::id thread;
        SSL_CTX* tls12 = nullptr;       // "SSL": TLS 1.2 only
        SSL_CTX* flexible = nullptr;    // "LegacySSL": any version both sides have
        std::string tls12CAFile;        // the CA-file setting each was made with
        std::string flexibleCAFile;
    };

    SSLConf();
    ~SSLConf() override;

    // The calling thread's record, appended when it has none. Call with the
    // list lock held (GetClientContext does).
    ThreadContexts& GetCurrentThreadContext();
    // The calling thread's client context: version-flexible with legacy,
    // TLS 1.2 only without. Made on first request; null only when OpenSSL
    // cannot make a context.
    SSL_CTX* GetClientContext(bool legacy);

private:
    // A client context with peer verification against the system store
    // and the CA file (empty for none).
    static SSL_CTX* NewClientContext(bool legacy, const std::string& caFile);

    PLock m_Lock;
    std::vector<ThreadContexts> m_Contexts;
};

} // namespace PlatformLib
