/*
 * Keeps a running count of played games in step with the user's server profile and answers the
 * advertisement gates from the copy in memory. Sign-in changes and finished games only set
 * m_PendingState; OnWork picks that up when idle and sends the request. The gates never wait for
 * the server.
 */
#include "Process/KORSyncPlayedGamesProcess.h"

#include "Process/MEK/KOROnlineConfig.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "base/delegate.h"

cKORSyncPlayedGamesProcessImpl::cKORSyncPlayedGamesProcessImpl()
    : PlatformLib::Process(Qv::PureString("cKORSyncPlayedGamesProcess"), true)
{
    // The handler calls back into this object, so the destructor has to unregister it.
    m_SigninHandler.Register(gQANGameServer.m_StateEvent,
                             Qv::Delegate<void(int)>::create<&cKORSyncPlayedGamesProcessImpl::OnSigninChanged>(this));
    Install(this);
}

cKORSyncPlayedGamesProcessImpl::~cKORSyncPlayedGamesProcessImpl()
{
    m_SigninHandler.Unregister();
    m_Request = nullptr;
}

// Only marks the write. Several games finished before OnWork gets to it go out as one request,
// since the total is sent and not a difference.
void cKORSyncPlayedGamesProcessImpl::IncrementGamesPlayed()
{
    m_PendingState = StateWrite;
    // The count is a whole number of games; it stays at its top rather than
    // turning negative.
    if (m_GamesPlayed < 0x7fffffff)
        ++m_GamesPlayed;
}

// With a threshold of 3 this turns true at 3 games, while CanShowBanner needs 4.
bool cKORSyncPlayedGamesProcessImpl::CanShowInterstitialAd() const
{
    return m_GamesPlayed >= cKOROnlineConfig::Get()->GetShowAdAfterXPlayedGames();
}

bool cKORSyncPlayedGamesProcessImpl::CanShowBanner() const
{
    return m_GamesPlayed > cKOROnlineConfig::Get()->GetShowAdAfterXPlayedGames();
}

// A change to signed out leaves the count as it is. On a signed-in state the count drops to zero
// until the read answers, so one user's games do not count for the next.
void cKORSyncPlayedGamesProcessImpl::OnSigninChanged(int)
{
    if (!gQANGameServer.IsSignedIn())
        return;
    m_PendingState = StateRead;
    m_GamesPlayed = 0;
}

void cKORSyncPlayedGamesProcessImpl::Send(PlatformLib::GameServerProfileRequest* request)
{
    m_Request = request;
    WaitForProcess(PlatformLib::ProcessReference(request), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                   PlatformLib::eProcessState::Finished);
}

bool cKORSyncPlayedGamesProcessImpl::OnWork(double)
{
    switch (m_State) {
    case StateIdle:
        if (m_PendingState != StateIdle)
            m_State = m_PendingState;
        break;
    // Without a sign-in the state stays here and is tried again at the next step.
    case StateRead: {
        if (!gQANGameServer.IsSignedIn())
            break;
        auto* request = new PlatformLib::GameServerProfileRequest(Qv::PureString(""));
        request->CreateIntOperation(Qv::PureString(GamesPlayedKey), PlatformLib::eUserProfileOperation_Read, 0, 0, 0,
                                    PlatformLib::eUserProfileOverflowHandling_None, false);
        Send(request);
        m_State = StateReadReply;
        break;
    }
    case StateReadReply:
        // A failed read goes back to StateRead and asks again, with the count at zero meanwhile.
        if (!m_Request || m_Request->HasError()) {
            m_State = StateRead;
            m_GamesPlayed = 0;
            break;
        }
        if (auto* item = static_cast<PlatformLib::ProfileRequestItemInt*>(
                m_Request->GetProperty(Qv::PureString(GamesPlayedKey), false))) {
            // Only the low 32 bits are kept, and a value that turns negative counts as none:
            // 0xFFFFFFFF becomes -1 and then 0.
            const int value = static_cast<int>(static_cast<Qv::u32>(item->GetNewValue()));
            m_GamesPlayed = value < 0 ? 0 : value;
        }
        m_PendingState = StateIdle;
        m_State = StateIdle;
        break;
    // The reply is not looked at; the next finished game sends the whole count again.
    case StateWrite: {
        auto* request = new PlatformLib::GameServerProfileRequest(Qv::PureString(""));
        request->CreateIntOperation(Qv::PureString(GamesPlayedKey), PlatformLib::eUserProfileOperation_Set,
                                    static_cast<long long>(m_GamesPlayed), 0, 0,
                                    PlatformLib::eUserProfileOverflowHandling_None, false);
        Send(request);
        m_PendingState = StateIdle;
        m_State = StateIdle;
        break;
    }
    default:
        break;
    }
    // Never ends by itself, so later sign-ins and games find it running.
    return false;
}

PlatformLib::Process* cShowInterstitialAdProcess::Create(float) { return nullptr; }
