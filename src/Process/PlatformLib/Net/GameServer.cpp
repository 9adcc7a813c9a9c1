#include "Process/PlatformLib/Net/GameServer.h"

#include "Process/PlatformLib/Net/GameServerConfig.h"

namespace PlatformLib {

namespace {

GameServer::ConnectionFactory gConnectionFactory = nullptr;

// The title configuration service follows the signed-in user from the
// connection's first step on, so it must exist before the connection.
void ObtainTitleConfiguration()
{
    GameServerConfig::Get();
}

} // namespace

void GameServer::SetConnectionFactory(ConnectionFactory factory)
{
    gConnectionFactory = factory;
}

GameServer::GameServer() : m_IsSetup(false)
{
    ObtainTitleConfiguration();
    m_Connection = gConnectionFactory ? gConnectionFactory() : RCOReference<GameServerConnection>();
    if (!m_Connection)
        m_Connection = new GameServerConnection();
    m_TransactionManager = new GameServerTransactionManager(m_Connection.Get());
    m_StoreManager = new GameServerStoreManager(m_Connection.Get());
    m_EventManager = new GameServerEventManager(m_Connection.Get());
    // Error reports without a connection of their own, and the title
    // configuration, take this one.
    GameServerConnection::SetFacadeConnection(m_Connection.Get());
}

GameServer::~GameServer()
{
    if (GameServerConnection::GetFacadeConnection() == m_Connection.Get())
        GameServerConnection::SetFacadeConnection(nullptr);
    m_EventManager = nullptr;
    m_StoreManager = nullptr;
    m_TransactionManager = nullptr;
    m_Connection = nullptr;
}

void GameServer::Setup(const GameServerConnectionParams& params)
{
    m_Params = params;
    m_IsSetup = true;
}

void GameServer::Connect()
{
    if (m_IsSetup)
        m_Connection->Connect(m_Params);
}

} // namespace PlatformLib
