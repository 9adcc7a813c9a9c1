#pragma once
// The game-server client's one entry point, made on first use and living for
// the whole run: it creates the title configuration service, then the
// connection, the transaction manager, the store manager and the server event
// manager, keeps the connect parameters the account layer gives it and
// connects with them. Main thread only.
#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/GameServerEventManager.h"
#include "Process/PlatformLib/Net/GameServerStoreManager.h"
#include "Process/PlatformLib/Net/GameServerTransaction.h"
#include "Process/PlatformLib/Singleton.h"

namespace PlatformLib {

class GameServerConfig;

class GameServer : public Singleton<GameServer> {
public:
    // Makes the connection (tests put in their own); null: the default one.
    using ConnectionFactory = RCOReference<GameServerConnection> (*)();

    GameServer();
    ~GameServer() override;

    // Keeps a copy of the parameters; from now on Connect uses them.
    void Setup(const GameServerConnectionParams& params);
    // Connects with the kept parameters; nothing before Setup.
    void Connect();

    bool IsSetup() const { return m_IsSetup; }
    const GameServerConnectionParams& GetParams() const { return m_Params; }
    GameServerConnection* GetConnection() const { return m_Connection.Get(); }
    GameServerTransactionManager* GetTransactionManager() const { return m_TransactionManager.Get(); }
    GameServerStoreManager* GetStoreManager() const { return m_StoreManager.Get(); }
    GameServerEventManager* GetEventManager() const { return m_EventManager.Get(); }

    // For the facades made from now on.
    static void SetConnectionFactory(ConnectionFactory factory);

private:
    bool m_IsSetup;
    GameServerConnectionParams m_Params;
    RCOReference<GameServerConnection> m_Connection;
    RCOReference<GameServerTransactionManager> m_TransactionManager;
    RCOReference<GameServerStoreManager> m_StoreManager;
    RCOReference<GameServerEventManager> m_EventManager;
};

} // namespace PlatformLib
