#pragma once
// The answer to "who is the player" before a sign-in: a small sub-process
// that leaves an authentication info and a name for an account the server
// makes on first sign-in. Create chooses the source: the social-network
// login when the caller lets it and the player is logged in there, else the
// device's own identity (its id with the device-account password). The
// requester waits for the process and then reads its three members.
#include "Process/QanGameServer/QGSAuthInfo.h"
#include "Process/QanGameServer/QGSOnlineOperationBaseProcess.h"
#include "buffered_string.h"

class cQGSGetAuthInfoProcess : public cQGSOnlineOperationSubProcess {
public:
    // A new process, already registered with the process manager. The
    // social login may serve only when preferredType is -1, 2 or 11.
    static PlatformLib::PPtr<cQGSGetAuthInfoProcess> Create(bool silent, int preferredType);

    // Working for user 0; the default name is "Guest" and a random number.
    cQGSGetAuthInfoProcess(const Qv::PureString& name, bool silent);
    ~cQGSGetAuthInfoProcess() override;

    // Forgets a cached token of the source; nothing to forget here.
    virtual void ClearToken() {}

    BufferedString m_DefaultUserName;
    sQGSAuthInfo m_AuthInfo;
    // The requester ran silently (it may ask again, involving the player).
    bool m_Silent = false;
};

// An authentication info that is already known; done in its first step.
class cQGSStaticGetAuthInfoProcess : public cQGSGetAuthInfoProcess {
public:
    // An empty name keeps the random guest name.
    cQGSStaticGetAuthInfoProcess(const sQGSAuthInfo& info, const Qv::PureString& name);
    ~cQGSStaticGetAuthInfoProcess() override;
};

// The device's identity: type 9, the device id's decimal text, the
// device-account password and the name "Guest<device id>". A cancelled
// process still leaves the whole record.
class cQGSiOSGetAuthInfoProcess : public cQGSGetAuthInfoProcess {
public:
    explicit cQGSiOSGetAuthInfoProcess(bool silent);
    ~cQGSiOSGetAuthInfoProcess() override;

    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;

private:
    void FillFromDevice();
};
