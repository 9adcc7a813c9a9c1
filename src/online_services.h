#pragma once
// What the online-state facade (Net) asks of the game-server client and the
// account services: the facade's sign-in state and its event, the signed-in
// user, the internet check, and the connect-and-sign-in process. The account
// library implements it and installs its services with SetOnlineServices; the
// shell never links that library. Until one is installed, the shell answers
// offline: never signed in, no internet, sign-in requests fail at once.
#include "Process/PlatformLib/Event.h"
#include "base/delegate.h"
#include "base/purestring.h"
#include "base/qvtypes.h"
#include "base/ucs2.h"
#include "buffered_string.h"
#include "Process/QanGameServer/QGSAuthInfo.h"

// The configuration of a connect-and-sign-in process, field by field.
struct sQGSConnectConfig {
    Qv::u8 flag0 = 0;
    Qv::u8 flag1 = 0;
    Qv::u8 flag2 = 0;
    Qv::u8 flag3 = 0;
    int first = 0;
    int second = 0;
    Qv::u8 flag4 = 0;
    Qv::u8 flag5 = 0;
    int mode = 0;
    // Called with the result when the process ends.
    Qv::Delegate<void(bool)> callback;
    bool last = false;
};

class cOnlineServices {
public:
    virtual ~cOnlineServices() = default;

    // The game-server facade: its state (0 and 2 not signed in, 4 signed in),
    // the signed-in user's id and name (empty unless signed in), and the
    // event fired with the new state on every change.
    virtual int GetGameServerState() const = 0;
    virtual long long GetGameServerUserID() const = 0;
    virtual void GetGameServerUserName(Qv::Ucs2& name) const = 0;
    virtual PlatformLib::Event<void(int)>& GetGameServerStateEvent() = 0;

    // The internet check's current availability.
    virtual bool IsInternetAvailable() = 0;

    // Starts a connect-and-sign-in process, which calls the configuration's
    // callback with its result.
    virtual void StartConnectToGameServer(const sQGSConnectConfig& config) = 0;

    // The game-server facade is connecting or signing in now; the signed-in
    // user may not see online scores; the string-table key of the facade's
    // current status message (empty when none). Offline: none of them.
    virtual bool IsGameServerSigningIn() const { return false; }
    virtual bool IsGameServerUserRestricted() const { return false; }
    virtual Qv::PureString GetGameServerStatusMessageKey() const { return Qv::PureString(); }
};

// Null goes back to the offline answers.
void SetOnlineServices(cOnlineServices* services);
cOnlineServices& GetOnlineServices();
