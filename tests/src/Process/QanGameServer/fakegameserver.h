#pragma once
// The game-server client with a connection that never opens a link: tests
// set its public state (which fires its event) and the user a sign-in would
// leave behind. The client is made for the test and destroyed after it.
#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "support/process_test_clock.h"

namespace accounttest {

class FakeConnection : public PlatformLib::GameServerConnection {
public:
    // A connect stays at its first step (no link is opened) until the test
    // sets a state or disconnects; a disconnect runs back to idle as usual.
    bool OnWork(double dt) override
    {
        if (GetInternalState() == PlatformLib::eGameServerInternalState_Connecting)
            return false;
        return PlatformLib::GameServerConnection::OnWork(dt);
    }
    void SetState(PlatformLib::eGameServerConnectionState state) { SetConnectionState(state); }
    void SetUser(Qv::u64 id, const char* key, const char* name)
    {
        MutableParams().m_UserID = id;
        MutableParams().m_UserKey = Qv::PureString(key);
        MutableParams().m_UserName = Qv::PureString(name);
    }
};

inline PlatformLib::RCOReference<PlatformLib::GameServerConnection> MakeFakeConnection()
{
    return PlatformLib::RCOReference<PlatformLib::GameServerConnection>(new FakeConnection());
}

// Needs the process clock installed for its whole life.
class FakeGameServer {
public:
    // Null: a client with the real connection, which opens links.
    explicit FakeGameServer(PlatformLib::GameServer::ConnectionFactory factory = &MakeFakeConnection)
    {
        Destroy();
        PlatformLib::GameServer::SetConnectionFactory(factory);
        PlatformLib::GameServer::Get();
    }
    ~FakeGameServer()
    {
        Destroy();
        PlatformLib::GameServer::SetConnectionFactory(nullptr);
    }
    FakeGameServer(const FakeGameServer&) = delete;
    FakeGameServer& operator=(const FakeGameServer&) = delete;

    PlatformLib::GameServerConnection& RealConnection() { return *PlatformLib::GameServer::Get()->GetConnection(); }
    FakeConnection& Connection()
    {
        return *static_cast<FakeConnection*>(PlatformLib::GameServer::Get()->GetConnection());
    }

private:
    static void Destroy()
    {
        PlatformLib::GameServer* server = PlatformLib::GameServer::GetIfCreated();
        if (!server)
            return;
        PlatformLib::RCOReference<PlatformLib::GameServerConnection> connection(server->GetConnection());
        server->GetStoreManager()->Cancel();
        server->GetTransactionManager()->Cancel();
        connection->Cancel();
        for (int i = 0; i < 20 && !connection->IsEnded(); ++i)
            process_test_clock::Step(0.01);
        delete server;
        for (int i = 0; i < 5; ++i)
            process_test_clock::Step(0.01);
    }
};

} // namespace accounttest
