/*
 * Turns internet changes, returns to the foreground and connection state changes into sign-in
 * attempts, profile updates and one event for the rest of the application. Init makes the
 * subscriptions that all of this depends on, and Destroy ends them. OnConnectionStateChanged
 * copies the connection's state into m_State, from which IsConnected and IsSignedIn answer,
 * whereas IsSigningIn and GetUserName ask the live connection.
 */
#include "Process/QanGameServer/QANGameServer.h"

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Random64.h"
#include "Process/PlatformLib/System.h"
#include "Process/QanGameServer/QGSConnection.h"
#include "base/format.h"
#include "base/log.h"
#include "buffered_string.h"
#include "net.h"
#include "user_profile.h"

cQANGameServer gQANGameServer;

namespace {

Qv::Log log_gameserver(Qv::log, Qv::PureString("gsfacade"), Qv::LogNotice);

using QGS::Connection;

// The connection's state without making the game server: none before it exists.
PlatformLib::eGameServerConnectionState LiveState()
{
    PlatformLib::GameServer* server = PlatformLib::GameServer::GetIfCreated();
    PlatformLib::GameServerConnection* connection = server ? server->GetConnection() : nullptr;
    return connection ? connection->GetConnectionState() : PlatformLib::eGameServerConnectionState_Disconnected;
}

} // namespace

cQANGameServer::~cQANGameServer() = default;

void cQANGameServer::Init()
{
    m_State = 0;
    m_NetHandler.Register(net.eNetEvent, Qv::Delegate<void(int)>::create<&cQANGameServer::OnNetEvent>(this));
    // Called by hand so that internet already present at start-up leads to a sign-in without
    // waiting for the next change.
    OnNetEvent(Net::NetAvailabilityChanged);
    m_ResumeHandler.Register(PlatformLib::System::Get()->m_ForegroundEvent,
                             Qv::Delegate<void()>::create<&cQANGameServer::OnAppResumed>(this));
    // Connection() goes through GameServer::Get(), so from here on at the latest the game server
    // exists and LiveState has something to ask.
    m_ConnectionHandler.Register(
        Connection()->GetStateChangedEvent(),
        Qv::Delegate<void(PlatformLib::eGameServerConnectionState)>::create<&cQANGameServer::OnConnectionStateChanged>(
            this));
}

void cQANGameServer::Destroy()
{
    // The delegates hold a plain pointer to this object, so they must be gone before it is.
    m_NetHandler.Unregister();
    m_ConnectionHandler.Unregister();
    m_ResumeHandler.Unregister();
}

bool cQANGameServer::IsSigningIn() const
{
    const PlatformLib::eGameServerConnectionState state = LiveState();
    return state == PlatformLib::eGameServerConnectionState_Connecting ||
           state == PlatformLib::eGameServerConnectionState_SigningIn;
}

unsigned long long cQANGameServer::GetUserID() const
{
    return Connection()->GetUserID();
}

void cQANGameServer::GetUserName(Qv::Ucs2& name) const
{
    if (LiveState() != PlatformLib::eGameServerConnectionState_SignedIn) {
        name = Qv::Ucs2();
        return;
    }
    const Qv::String& utf8 = Connection()->GetUserName();
    BufferedUcs2 decoded;
    decoded.setAsUtf8(utf8.chars(), utf8.length());
    // The cut counts UCS-2 units after decoding, not UTF-8 bytes: a name of 300 units keeps its
    // first 256.
    const Qv::s32 length = decoded.length() < MaxUserNameUnits ? decoded.length() : MaxUserNameUnits;
    name.set(decoded.units(), length);
}

PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> cQANGameServer::GetTransactionManager() const
{
    return PlatformLib::PPtr<PlatformLib::GameServerTransactionManager>(
        PlatformLib::GameServer::Get()->GetTransactionManager());
}

unsigned long long cQANGameServer::GetNextTransactionToken()
{
    return PlatformLib::DefaultRandom::Get()->GetNext();
}

void cQANGameServer::Connect(const cTOVConnectToQGSProcess::sConfig& config)
{
    // The process registers itself and runs on its own.
    new cTOVConnectToQGSProcess(config);
}

void cQANGameServer::OnNetEvent(int event)
{
    // Losing the internet changes nothing here; the connection reports its own drop through
    // OnConnectionStateChanged.
    if (event != Net::NetAvailabilityChanged || !net.IsInternet())
        return;
    // The automatic sign-in: silent, no boxes, signing in when it can.
    cTOVConnectToQGSProcess::sConfig config;
    config.NoWaitMsgBox = true;
    config.NoErrorMsgBox = true;
    config.CancelableWait = true;
    config.NoRetry = false;
    config.UserID = ~Qv::u64(0);
    config.Silent = true;
    config.ErrorBreaksSilence = false;
    config.ConnectionLevel = 2;
    config.NoRevokedTermsPrompt = false;
    Connect(config);
}

void cQANGameServer::OnConnectionStateChanged(PlatformLib::eGameServerConnectionState state)
{
    // IsConnected and IsSignedIn compare this number with 1 and 3, so they depend on the order of
    // the enumeration: 2 or 3 counts as connected only, 4 as signed in too.
    m_State = state;
    // Only the state's name: the user's id and key are never logged.
    log_gameserver.log_(Qv::LogInfo, "game server connection: %n", PlatformLib::GetConnectionStateName(state));
    // Done before the event fires, so that its listeners already find the new id and key in the
    // profile and no outdated status message.
    if (state == PlatformLib::eGameServerConnectionState_SignedIn) {
        m_StatusMessageKey.clear();
        PlatformLib::GameServerConnection* connection = Connection();
        userProfile.m_GameServer.SetUserID(connection->GetUserID());
        userProfile.m_GameServer.SetUserKey(connection->GetUserKey());
        userProfile.write();
    }
    m_StateEvent.Trigger(m_State);
}

void cQANGameServer::OnAppResumed()
{
    PlatformLib::GameServer* server = PlatformLib::GameServer::Get();
    // Reconnects the existing connection directly, without a sign-in process, and only once the
    // server has been set up.
    if (server->IsSetup())
        server->Connect();
}
