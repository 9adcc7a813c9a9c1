#pragma once
// The program's one driver of HTTP(S) requests: a libcurl multi handle that
// a process advances once per frame without waiting, so no request ever
// blocks the frame. Certificates and host names are always checked (a CA
// file may be set for a local test peer). Main thread only.
#include <functional>

#include "base/purestring.h"
#include "base/qvstring.h"

class cUrlDriver {
public:
    // status: the HTTP status (0 when none came); result: libcurl's result
    // code (0 when the transfer completed).
    using Done = std::function<void(long status, int result)>;

    static cUrlDriver& Get();

    // Starts a GET that ignores caches and ends after the time limit; its
    // answer is dropped. False when it could not be started. The process
    // that advances the driver is created with the first request.
    bool StartGet(const Qv::PureString& address, long timeoutSeconds, Done done = Done());

    // Advances every transfer without waiting and reports the finished ones.
    void Poll();
    int GetActiveCount() const;
    // Ends every transfer without reporting it.
    void CancelAll();

    // The certificate authorities to trust in place of the system's (a PEM
    // file; empty: the system's).
    void SetCaFile(const Qv::PureString& path);

    ~cUrlDriver();

private:
    cUrlDriver();
    struct Impl;
    Impl* m_impl;
};
