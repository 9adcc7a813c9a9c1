#pragma once
// The program's one driver of HTTP(S) requests: a libcurl multi handle that
// a process advances once per frame without waiting, so no request ever
// blocks the frame, and whose completions therefore run on the main thread
// inside the process manager's update. Only http and https are spoken (also
// on redirects); certificates and host names are always checked against the
// system's authorities and the CA file when one is set (a local test peer).
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "base/purestring.h"
#include "base/qvstring.h"

class cUrlDriver {
public:
    // status: the HTTP status (0 when none came); result: libcurl's result
    // code (0 when the transfer completed).
    using Done = std::function<void(long status, int result)>;

    // One transfer: a GET, or a POST when post is set.
    struct Request {
        Qv::String address;
        // The whole transfer ends after this long (seconds).
        double timeLimit = 30.0;
        // Asks caches on the way for a fresh answer.
        bool noCache = false;
        bool followRedirects = false;
        bool post = false;
        std::string body;        // the POST's body
        std::string contentType; // the POST's "Content-Type"
        // Keeps the reply's body; a body larger than the limit fails the
        // transfer and nothing of it is kept.
        bool keepBody = false;
        long long bodyLimit = 0;
        // Receives the reply's body piece by piece as it arrives (instead of
        // keeping it); false ends the transfer, which then reports a write
        // error. It may cancel transfers (this one too: nothing more of it
        // is reported) but must not start any.
        std::function<bool(const char* data, size_t size)> onData;
        // Told the HTTP status once, before the first piece of the body
        // reaches onData; false ends the transfer as onData's false does.
        std::function<bool(long status)> onStatus;
        // Header lines ("Name: value") sent besides the ones above.
        std::vector<std::string> headerLines;
        // A transfer that receives less than one byte a second for this
        // long fails (0: only the time limit holds).
        long stallSeconds = 0;
    };
    struct Reply {
        long status = 0; // the HTTP status, 0 when none came
        int result = 0;  // libcurl's result code, 0 when the transfer completed
        bool bodyTooLarge = false;
        std::string body;
        // What went wrong, in libcurl's words (empty after success).
        std::string errorText;
    };
    using Finished = std::function<void(Reply& reply)>;

    static cUrlDriver& Get();

    // Starts a transfer; finished is called from Poll when it has ended. The
    // transfer's id (never 0), or 0 when it could not be started (an empty
    // address or one with a zero byte). The process that advances the
    // driver is created with the first request.
    unsigned Start(const Request& request, Finished finished);
    // Ends a transfer without reporting it; nothing for an id that has ended.
    // Also allowed inside a transfer's own callbacks.
    void Cancel(unsigned id);

    // Starts a GET that ignores caches and ends after the time limit; its
    // answer is dropped. False when it could not be started.
    bool StartGet(const Qv::PureString& address, long timeoutSeconds, Done done = Done());

    // Advances every transfer without waiting and reports the finished ones.
    void Poll();
    int GetActiveCount() const;
    // Ends every transfer without reporting it.
    void CancelAll();

    // A PEM file of certificate authorities trusted besides the system's
    // (empty: the system's only); the network layer's CA-file setting, which
    // the TLS channels read too.
    void SetCaFile(const Qv::PureString& path);

    ~cUrlDriver();

private:
    cUrlDriver();
    struct Impl;
    Impl* m_impl;
};
