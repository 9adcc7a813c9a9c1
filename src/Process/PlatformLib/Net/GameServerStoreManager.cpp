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
    // A request that ended while it was queued (cancelled, or out of time)
    // sends nothing.
    do {
        if (!m_Queue.Pop(next))
            return false;
    } while (!next || next->IsEnded() || next->IsOutOfTime());
    m_Current = next;
    next->Start();
    // However the request ends, the channel goes on with the next one: a
    // cancel ends that request only.
    WaitForProcess(ProcessReference(next.Get()), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
                   eSubProcessFinishTask::None, eProcessState::Finished);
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
    : Process(name, true), m_Manager(manager), m_Started(false), m_Age(0.0)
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

bool GameServerStoreRequest::OnStart(double dt)
{
    // The time limit runs from the queueing: a request waiting behind others
    // or for the link fails like one without a reply.
    m_Age += dt;
    return m_Started || IsOutOfTime();
}

bool GameServerStoreRequest::OnWork(double dt)
{
    m_Age += dt;
    if (IsOutOfTime()) {
        SetError(eGameServerErrorCode_Timeout);
        return true;
    }
    return false;
}

} // namespace PlatformLib
