#pragma once
// The shell's online services for tests of the shell and the screens, which
// do not link the account library: a settable game-server state (firing the
// state event on each change), user and restriction, a settable internet
// answer, and the
// sign-in requests kept until the test finishes them. Made, it answers in
// place of the shell's offline defaults; gone, the defaults answer again.
#include <string>
#include <vector>

#include "online_services.h"

namespace zztest {

class FakeOnlineServices : public cOnlineServices {
public:
    FakeOnlineServices();
    ~FakeOnlineServices() override;
    FakeOnlineServices(const FakeOnlineServices&) = delete;
    FakeOnlineServices& operator=(const FakeOnlineServices&) = delete;

    int GetGameServerState() const override { return m_State; }
    long long GetGameServerUserID() const override { return m_UserID; }
    void GetGameServerUserName(Qv::Ucs2& name) const override;
    PlatformLib::Event<void(int)>& GetGameServerStateEvent() override { return m_StateEvent; }
    bool IsInternetAvailable() override { return m_Internet; }
    void StartConnectToGameServer(const sQGSConnectConfig& config) override { m_Started.push_back(config); }
    bool IsGameServerUserRestricted() const override { return m_Restricted; }

    // 0 offline to 4 signed in; fires the event when it changed.
    void SetState(int state);
    int GetState() const { return m_State; }
    bool IsConnected() const { return m_State >= 2; }
    bool IsSignedIn() const { return m_State == 4; }
    void SetInternet(bool internet) { m_Internet = internet; }

    // The requests not yet finished, oldest first.
    const std::vector<sQGSConnectConfig>& Started() const { return m_Started; }
    // Calls each request's callback with the result and forgets them.
    void FinishAll(bool result);
    // A request's fields: "first second flag0..flag5 mode last".
    static std::string Describe(const sQGSConnectConfig& config);

    long long m_UserID = -1;
    Qv::Ucs2 m_UserName;
    // The signed-in user may not see online scores.
    bool m_Restricted = false;

private:
    int m_State = 0;
    bool m_Internet = false;
    PlatformLib::Event<void(int)> m_StateEvent;
    std::vector<sQGSConnectConfig> m_Started;
};

} // namespace zztest
