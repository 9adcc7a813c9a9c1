#pragma once
// Stand-ins of the game-server facade and the connect-and-sign-in process
// until the account library has them. Tests set the facade's state and user,
// the internet availability, and finish the connect processes by hand.
// Together they answer the shell's online services (online_seam.h).
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Net/OnlineID.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/dynamicarray.h"
#include "base/qvstring.h"
#include "base/ucs2.h"
#include "online_seam.h"

// The game-server facade: 0 offline, 1 connecting, 2 connected, 3 signing in,
// 4 signed in.
class cQANGameServer {
public:
    int GetState() const { return m_State; }
    // Sets the state and fires the state-change event when it changed.
    void SetState(int state);
    bool IsConnected() const { return m_State >= 2; }
    bool IsSigningIn() const { return m_State == 3; }
    bool IsSignedIn() const { return m_State == 4; }
    long long GetUserID() const { return m_UserID; }
    // The user name while signed in, else empty.
    void GetUserName(Qv::Ucs2& name) const;
    // The string-table key of the current status message.
    const Qv::String& GetStatusMessageKey() const { return m_StatusMessageKey; }

    PlatformLib::Event<void(int)> m_StateChangedEvent;
    long long m_UserID = -1;
    Qv::Ucs2 m_UserName;
    Qv::String m_StatusMessageKey;

private:
    int m_State = 0;
};

extern cQANGameServer gQANGameServer;

// A connect-and-sign-in process: it records its configuration; Finish calls
// the configuration's callback (the stand-in never connects by itself).
class cTOVConnectToQGSProcess {
public:
    explicit cTOVConnectToQGSProcess(const sQGSConnectConfig& config);
    void Finish(bool result);

    sQGSConnectConfig m_Config;
    bool m_Finished = false;

    // The processes started and not yet finished, oldest first (owned).
    static Qv::DynamicArray<cTOVConnectToQGSProcess*>& Started();
    // Finishes and deletes every started process with the result.
    static void FinishAll(bool result);
};

namespace Standins {
// The internet availability the stand-in services answer: -1 (the default)
// asks PlatformLib::Online's network type (any network counts); 0 or 1 is
// that answer.
void SetInternetAnswer(int answer);
// The stand-ins above as the shell's online services.
cOnlineServices& onlineServices();
} // namespace Standins
