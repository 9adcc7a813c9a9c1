#pragma once
// The account library's start and stop in the program: it answers the
// shell's online questions (the game-server facade's state and user, the
// internet check, the sign-in process) and runs the internet check.
#include "online_services.h"

class cAccountOnlineServices : public cOnlineServices {
public:
    int GetGameServerState() const override;
    long long GetGameServerUserID() const override;
    void GetGameServerUserName(Qv::Ucs2& name) const override;
    PlatformLib::Event<void(int)>& GetGameServerStateEvent() override;
    bool IsInternetAvailable() override;
    // A sign-in process with the fields of the shell's record.
    void StartConnectToGameServer(const sQGSConnectConfig& config) override;
    bool IsGameServerSigningIn() const override;
    bool IsGameServerUserRestricted() const override;
    Qv::PureString GetGameServerStatusMessageKey() const override;
};

namespace AccountServices {
// Installs the services and starts the internet check (before Net::Init).
void Start();
// The facade stops following its events and the shell's answers go back to
// its own offline ones.
void Stop();
} // namespace AccountServices
