#pragma once
// The social-network login and logout.
//
// cFacebookLoginProcess is the login as the application sees it: the wait
// box and the error box, the internet check, joining or starting the
// platform login, checking a restored session against the profile, and
// recording the identity (profile, the connection's system ids, the "FB_json"
// telemetry state). The platform login (cFacebookiOSLoginProcess, through
// cFacebookLoginProcessInternal::Create) drives the social-network client;
// one platform login at a time is shared by every application login.
//
// Main thread only; the client's answers arrive on the main thread and only
// store results and move the step on.
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "base/qvstring.h"

class cGUIWaitMsgBoxProcess;

class cFacebookLoginProcessInternal;

class cFacebookLoginProcess : public cFacebookLoginResult {
public:
    enum { ErrorNoInternet = -3 };

    cFacebookLoginProcess(bool silent, bool restore, bool requested);
    ~cFacebookLoginProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    // Opens the wait box unless silent or already open.
    void PopWaitMsgBox();
    // Asks the wait box to close; with release at once, and it is dropped.
    void CloseWaitMsgBox(bool release);

    bool m_Silent;
    bool m_Restore;
    bool m_Requested;
    PlatformLib::PPtr<cGUIWaitMsgBoxProcess> m_WaitMsgBox;
    PlatformLib::PPtr<cFacebookLoginProcessInternal> m_PlatformLogin;
    int m_Step = 0;

    // The most recent platform login, shared by every application login.
    static PlatformLib::RCOReference<cFacebookLoginProcessInternal> m_GlobalLoginInstance;

private:
    void Record();
    bool Close();
};

class cFacebookLoginProcessInternal : public PlatformLib::Process {
public:
    // This platform's login (cFacebookiOSLoginProcess).
    static PlatformLib::PPtr<cFacebookLoginProcessInternal> Create(bool restore, bool requested);

    cFacebookLoginProcessInternal(bool restore, bool requested);
    ~cFacebookLoginProcessInternal() override;

    bool OnWork(double dt) override;

    bool m_Restore;
    bool m_Connected = false;
    bool m_Requested;
    Qv::String m_UserID;
    Qv::String m_DisplayName;
    Qv::String m_AccessToken;
    Qv::String m_UserInformation;
    Qv::String m_ApplicationIDs;
};

class cFacebookiOSLoginProcess : public cFacebookLoginProcessInternal {
public:
    cFacebookiOSLoginProcess(bool restore, bool requested);
    ~cFacebookiOSLoginProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

    // The client's answers.
    void OnSessionState(int state);
    void OnUserInformation(const void* reply, bool error);
    void OnApplicationIDs(const void* reply);

    // 0 restore, 1 interactive, 2 waiting for the session, 3 user
    // information, 4 waiting for the graph, 5 done with a session, 6 done
    // without one.
    int m_Step;
};

class cFacebookLogoutProcess : public PlatformLib::Process {
public:
    // Closes the client's session and forgets its token; nobody waits for it.
    static PlatformLib::PPtr<cFacebookLogoutProcess> Create();

    cFacebookLogoutProcess();
    ~cFacebookLogoutProcess() override;
};

class cFacebookiOSLogoutProcess : public cFacebookLogoutProcess {
public:
    bool OnWork(double dt) override;
};
