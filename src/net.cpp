/*
 * Turns the online services' answers into stored state and events. Sign-in changes arrive through
 * the handler that Init registers, while internet changes are noticed only when Update polls.
 * State is stored before its event fires, so listeners that read the global net see the new
 * values. The platform account is kept apart from the game-server user, and neither one's sign-in
 * touches the other.
 */
#include "net.h"

#include "Process/PlatformLib/System.h"
#include "app_events.h"
#include "base/format.h"

Net net;

namespace {

cOnlineServices* s_onlineServices = nullptr;

// The answers while no account services are installed (programs and tests
// without the account library): never signed in, no internet, and a sign-in
// request fails at once.
class OfflineServices : public cOnlineServices {
public:
    int GetGameServerState() const override { return 0; }
    long long GetGameServerUserID() const override { return -1; }
    void GetGameServerUserName(Qv::Ucs2& name) const override { name = Qv::Ucs2(); }
    PlatformLib::Event<void(int)>& GetGameServerStateEvent() override { return m_StateEvent; }
    bool IsInternetAvailable() override { return false; }
    void StartConnectToGameServer(const sQGSConnectConfig& config) override
    {
        if (config.callback)
            config.callback(false);
    }

private:
    PlatformLib::Event<void(int)> m_StateEvent;
};

OfflineServices& Offline()
{
    // Created on first use and never deleted, so its event still exists when the global net and
    // its handler are destroyed at exit.
    static OfflineServices* services = new OfflineServices();
    return *services;
}

} // namespace

void SetOnlineServices(cOnlineServices* services)
{
    // Internet checks and sign-in requests look the services up on each call and follow a change
    // at once. The state handler does not: Init registers it with the services installed at that
    // moment, so they have to be set before Init.
    s_onlineServices = services;
}

cOnlineServices& GetOnlineServices()
{
    return s_onlineServices ? *s_onlineServices : Offline();
}

void Net::Init()
{
    // Starting from false makes the first Update that finds internet fire NetAvailabilityChanged;
    // one that finds none stays silent.
    m_Internet = false;
    m_GameServerUser.SetInvalid();
    m_SecondUser.SetInvalid();
    m_UserOnlineName = Qv::Ucs2();
    // The game-centre player is the game-centre glue's to tell: one signed
    // in before (the start-up signs the player in first) stays signed in.
    if (!m_PlatformAccountLoggedIn) {
        m_AuthInfo.Type = 17;
        m_AuthInfo.User.setNull();
    }
    cOnlineServices& services = GetOnlineServices();
    m_StateHandler.Register(services.GetGameServerStateEvent(),
                            Qv::Delegate<void(int)>::create<&Net::OnSiginStateChanged>(this));
    // The event tells only of later changes, so the present state goes through the same handler: a
    // user already signed in (state 4) raises UserSignedIn during Init.
    OnSiginStateChanged(services.GetGameServerState());
}

void Net::OnSiginStateChanged(int state)
{
    // The user's validity guards both branches, so repeated states fire nothing: 4, 4, 0, 2 gives
    // one UserSignedIn and one UserSignedOut.
    if (state == 0 || state == 2) {
        if (m_GameServerUser.IsValid()) {
            m_GameServerUser.SetInvalid();
            eUserEvents.Trigger(UserSignedOut);
        }
    } else if (state == 4) {
        if (!m_GameServerUser.IsValid()) {
            cOnlineServices& services = GetOnlineServices();
            m_GameServerUser.m_ID = services.GetGameServerUserID();
            m_GameServerUser.m_Text.format("%n", Qv::fs64(m_GameServerUser.m_ID));
            services.GetGameServerUserName(m_UserOnlineName);
            eUserEvents.Trigger(UserSignedIn);
            PlatformLib::System& system = *PlatformLib::System::Get();
            cGameServerConnectEvent(system.GetDeviceName(), system.GetOSVersion()).Trigger();
        }
    }
}

bool Net::IsInternet()
{
    return GetOnlineServices().IsInternetAvailable();
}

bool Net::IsUserOnline() const
{
    return m_Internet && m_GameServerUser.IsValid();
}

bool Net::ForceSignInIfNeeded(const Qv::Delegate<void(bool)>& callback)
{
    // Asks for the internet afresh instead of using m_Internet, which may be as old as the last
    // Update. When this returns true the callback is not called; with the offline services it is
    // called with false before this function returns.
    if (IsInternet() && m_GameServerUser.IsValid())
        return true;
    sQGSConnectConfig config;
    config.flag0 = 0;
    config.flag1 = 0;
    config.flag2 = 1;
    config.flag3 = 0;
    config.first = -1;
    config.second = -1;
    config.flag4 = 0;
    config.flag5 = 1;
    config.mode = 1;
    config.callback = callback;
    config.last = false;
    GetOnlineServices().StartConnectToGameServer(config);
    return false;
}

void Net::Update()
{
    const bool internet = IsInternet();
    if (internet != m_Internet) {
        m_Internet = internet;
        eNetEvent.Trigger(NetAvailabilityChanged);
    }
}

void Net::SetUserOnlineName(const Qv::PureUcs2& name)
{
    m_UserOnlineName = name;
    // Listeners get a separate copy, not the member itself, which a listener could set again
    // during the event.
    const Qv::Ucs2 copy(m_UserOnlineName);
    eNameEvent.Trigger(copy);
}

void Net::OnUserLoggedIn(const Qv::String& userId, const Qv::PureString&)
{
    m_AuthInfo.Type = 1;
    m_PlatformAccountLoggedIn = true;
    m_AuthInfo.User.set(userId);
    ePlatformAccountEvent.Trigger(PlatformAccountLoggedIn);
}

void Net::OnUserLoggedOut(const Qv::String&)
{
    m_AuthInfo.Type = 17;
    m_PlatformAccountLoggedIn = false;
    m_AuthInfo.User.setNull();
    ePlatformAccountEvent.Trigger(PlatformAccountLoggedOut);
}
