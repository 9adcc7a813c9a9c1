#pragma once
// The application's one contact with the game-server client: it mirrors the
// connection's state in a small integer and republishes every change as an
// application event, starts the silent automatic sign-in whenever the
// internet becomes available, reconnects when the application comes back to
// the foreground, keeps the signed-in account's id and key in the player
// profile (the key in its own private file) and hands out the user, the
// transaction manager and transaction tokens. Main thread only.
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Net/GameServerTransaction.h"
#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cQANGameServer {
public:
    // The longest user name handed out, in UCS-2 units.
    static constexpr Qv::s32 MaxUserNameUnits = 256;

    cQANGameServer() = default;
    virtual ~cQANGameServer();
    cQANGameServer(const cQANGameServer&) = delete;
    cQANGameServer& operator=(const cQANGameServer&) = delete;

    // Follows the net event, the application's return to the foreground and
    // the connection's state; starts the automatic sign-in at once when the
    // internet is there.
    void Init();
    // Stops following them; the state keeps its last value.
    void Destroy();

    bool IsConnected() const { return m_State > 1; }
    bool IsSignedIn() const { return m_State > 3; }
    // The connection's own state now: connecting or signing in.
    bool IsSigningIn() const;
    // The connection's user id (meaningful only when signed in).
    unsigned long long GetUserID() const;
    // The connection's user name while it is signed in (at most 256 units),
    // else empty.
    void GetUserName(Qv::Ucs2& name) const;
    PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> GetTransactionManager() const;
    unsigned long long GetNextTransactionToken();
    bool IsManagedScoreboard(int) const { return true; }
    int ConvertScoreboardID(int id) const { return id; }
    bool IsRestrictedUser() const { return m_RestrictedUser; }
    void SetRestrictedUser(bool restricted) { m_RestrictedUser = restricted; }
    // The string-table key of a message about the connection that screens
    // show in place of their sign-in line (empty when none); cleared when
    // the connection signs in.
    Qv::PureString GetStatusMessageKey() const { return m_StatusMessageKey; }
    void SetStatusMessageKey(const Qv::PureString& key) { m_StatusMessageKey = key; }
    // Starts a sign-in process with the configuration; it runs on its own.
    void Connect(const cTOVConnectToQGSProcess::sConfig& config);

    void OnNetEvent(int event);
    void OnConnectionStateChanged(PlatformLib::eGameServerConnectionState state);
    void OnAppResumed();

    // Fired with the new state after every change of the connection's state.
    PlatformLib::Event<void(int)> m_StateEvent;
    int m_State = 0;
    bool m_RestrictedUser = false;
    Qv::String m_StatusMessageKey;

private:
    PlatformLib::EventHandler<void(int)> m_NetHandler;
    PlatformLib::EventHandler<void(PlatformLib::eGameServerConnectionState)> m_ConnectionHandler;
    PlatformLib::EventHandler<void()> m_ResumeHandler;
};

extern cQANGameServer gQANGameServer;
