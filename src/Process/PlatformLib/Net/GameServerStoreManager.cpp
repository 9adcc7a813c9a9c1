#include "Process/PlatformLib/Net/GameServerStoreManager.h"

#include "Process/PlatformLib/Net/GameServerTypes.h"

namespace PlatformLib {

// ---------------------------------------------------------------------------
// The manager

GameServerStoreManager::GameServerStoreManager(GameServerConnection* connection)
    : Process(Qv::PureString("GameServerStoreManager"), true),
      GameServerChannel(connection, ChannelID, Qv::PureString("GameServerStoreManager")),
      m_Queue(InitialQueueCapacity)
{
}

GameServerStoreManager::~GameServerStoreManager() = default;

void GameServerStoreManager::AddRequest(const PPtr<GameServerStoreRequest>& request)
{
    if (request)
        m_Queue.Push(request);
}

bool GameServerStoreManager::OnWork(double)
{
    // A request's error reaches the manager through the wait; it is the
    // request's alone.
    ClearError();
    if (m_Current && !m_Current->IsEnded())
        return false;
    m_Current = nullptr;
    const GameServerConnection* connection = GetConnection();
    if (!connection || connection->GetConnectionState() < eGameServerConnectionState_Connected)
        return false;
    PPtr<GameServerStoreRequest> next;
    if (!m_Queue.Pop(next))
        return false;
    m_Current = next;
    next->Start();
    WaitForProcess(ProcessReference(next.Get()), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                   eSubProcessFinishTask::Cancel, eProcessState::Finished);
    return false;
}

void GameServerStoreManager::OnDataReceived(ReadBuffer& in)
{
    if (!m_Current)
        return;
    PPtr<GameServerStoreRequest> current(std::move(m_Current));
    current->Finish(in);
}

// ---------------------------------------------------------------------------
// The request

GameServerStoreRequest::GameServerStoreRequest(const Qv::PureString& name, GameServerStoreManager& manager)
    : Process(name, true), m_Manager(manager), m_Started(false)
{
    m_Manager.AddRequest(PPtr<GameServerStoreRequest>(this));
}

GameServerStoreRequest::~GameServerStoreRequest() = default;

void GameServerStoreRequest::Start()
{
    RCOReference<WriteBuffer> message = CreateMessage();
    if (message)
        m_Manager.Send(message);
    m_Started = true;
}

void GameServerStoreRequest::Finish(ReadBuffer& in)
{
    ReadReply(in);
    Stop();
}

bool GameServerStoreRequest::OnStart(double)
{
    return m_Started;
}

bool GameServerStoreRequest::OnWork(double)
{
    if (GetTimeInState() > Timeout) {
        SetError(eGameServerErrorCode_Timeout);
        return true;
    }
    return false;
}

} // namespace PlatformLib
