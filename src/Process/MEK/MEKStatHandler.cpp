/*
 * Keeps the signed-in user's extra data in step with the game server. OnWork drives a small state
 * machine on every frame: wait for a connection, read the record, write it if it is dirty, then
 * rest. The record, its flags and the state live in the shared stats object, while m_Transaction
 * holds the one request this handler is following. Nothing is written before a read has succeeded,
 * and a change of user starts the cycle again.
 */
#include "Process/MEK/MEKStatHandler.h"

#include "Process/PlatformLib/Time.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "base/format.h"
#include "base/log.h"
#include "base/syserror.h"
#include "net.h"
#include "online_services.h"

namespace {

float Uptime()
{
    return float(PlatformLib::Time::GetTime());
}

} // namespace

cMEKStatHandler::cMEKStatHandler()
    : PlatformLib::Process(Qv::PureString("cMEKStatHandler"), true), m_UserStats(SharedUserStatsData())
{
}

cMEKStatHandler::~cMEKStatHandler() = default;

bool cMEKStatHandler::OnStart(double)
{
    // Paired with the Unregister in OnStop, so the event no longer calls this handler after its
    // end.
    m_SigninHandler.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                             Qv::Delegate<void(int)>::create<&cMEKStatHandler::OnFacebookSigninEvent>(this));
    return true;
}

void cMEKStatHandler::OnFacebookSigninEvent(int)
{
    // A change of the social identity is written through UpdateFBInfo by the
    // account link; the sign-in alone changes nothing stored.
}

bool cMEKStatHandler::OnWork(double)
{
    ProcessUserState();
    // Never finishes by itself; the handler runs until it is cancelled or stopped from outside.
    return false;
}

bool cMEKStatHandler::OnCancel(double)
{
    return true;
}

bool cMEKStatHandler::OnStop(double)
{
    m_SigninHandler.Unregister();
    return true;
}

// Returns 0 for nobody: when the service is not in the signed-in state, or when its user id is not
// positive.
Qv::u64 cMEKStatHandler::SignedInUser()
{
    constexpr int kSignedIn = 4;
    cOnlineServices& online = GetOnlineServices();
    const long long user = online.GetGameServerState() == kSignedIn ? online.GetGameServerUserID() : 0;
    return user > 0 ? Qv::u64(user) : 0;
}

void cMEKStatHandler::ProcessUserState()
{
    cMEKUserStatsData& stats = *m_UserStats;
    // Another user signed in: the record read (or being read or written)
    // is the previous user's. It is dropped, and the new user's is read.
    const Qv::u64 user = SignedInUser();
    // Both ids must be non-zero. A sign-out alone (user 7, then 0, then 7 again) keeps the record,
    // whereas user 9 after user 7 drops it.
    if (user != 0 && stats.m_User != 0 && user != stats.m_User) {
        if (m_Transaction)
            m_Transaction->Cancel();
        m_Transaction = nullptr;
        // The local option outlives the change of user; all other fields of the record return to
        // their defaults.
        const bool localOption = stats.m_Record.m_LocalOption;
        stats.m_Record = cMEKUserData();
        stats.m_Record.m_LocalOption = localOption;
        stats.m_Loaded = false;
        stats.m_Dirty = false;
        stats.m_User = 0;
        stats.m_State = WaitOnline;
        stats.m_Stamp = Uptime();
    }
    switch (stats.m_State) {
    case WaitOnline:
        if (net.IsUserOnline())
            SelectNextUserState();
        return;
    case Loading:
        if (!m_Transaction) {
            stats.m_State = WaitOnline;
            return;
        }
        if (!m_Transaction->IsEnded())
            return;
        // A cancelled read (the link went) carries nothing to load either.
        if (!stats.m_Loaded && !m_Transaction->HasError() && !m_Transaction->IsCanceled())
            LoadUserExtraData();
        // Released only after LoadUserExtraData, which takes the data from it. If the read failed,
        // m_Loaded is still false and SelectNextUserState begins another read.
        m_Transaction = nullptr;
        SelectNextUserState();
        return;
    case Writing:
        if (!m_Transaction) {
            stats.m_State = WaitOnline;
            return;
        }
        if (!m_Transaction->IsEnded())
            return;
        // SyncUserExtraData clears the dirty flag when the write starts, so a write that did not
        // get through has to set it again.
        if (m_Transaction->HasError() || m_Transaction->IsCanceled())
            stats.m_Dirty = true;
        m_Transaction = nullptr;
        SelectNextUserState();
        return;
    case Idle:
        // The record stays loaded when the connection goes. Once the user is online again,
        // SelectNextUserState writes it if it became dirty in the meantime.
        if (net.HasInternet())
            return;
        stats.m_State = WaitOnline;
        stats.m_Stamp = Uptime();
        return;
    default:
        // Back to rest: the next frame sees to the record again.
        Qv::log.log_(Qv::LogWarning, Qv::PureString("cMEKStatHandler: unknown state %n; back to idle"),
                     Qv::fs32(stats.m_State));
        stats.m_State = Idle;
        return;
    }
}

// Reading comes before writing: a record that was never loaded holds only defaults and must not
// replace the stored one.
void cMEKStatHandler::SelectNextUserState()
{
    cMEKUserStatsData& stats = *m_UserStats;
    if (!stats.m_Loaded)
        ValidateUserExtraData();
    else if (stats.m_Dirty)
        SyncUserExtraData();
    else
        stats.m_State = Idle;
    stats.m_Stamp = Uptime();
}

void cMEKStatHandler::ValidateUserExtraData()
{
    // Remembers whose record is being read; ProcessUserState compares later sign-ins with this id.
    m_UserStats->m_User = SignedInUser();
    m_Transaction = new PlatformLib::GameServerGetUserExtraData();
    m_UserStats->m_State = Loading;
}

void cMEKStatHandler::LoadUserExtraData()
{
    cMEKUserStatsData& stats = *m_UserStats;
    // The cast holds because the Loading state is entered only in ValidateUserExtraData, which
    // creates this type of request.
    auto* read = static_cast<PlatformLib::GameServerGetUserExtraData*>(m_Transaction.Get());
    const PlatformLib::RCOReference<PlatformLib::DataBuffer> data = read->GetData();
    stats.m_Record.Read(data.Get());
    stats.m_Loaded = true;
    stats.m_Stamp = Uptime();
    CheckFBInfo();
    // The state is still Loading here, so this call writes nothing. A dirty record is written by
    // the SelectNextUserState call that follows in ProcessUserState.
    CommitUserData();
}

void cMEKStatHandler::SyncUserExtraData()
{
    cMEKUserStatsData& stats = *m_UserStats;
    m_Transaction = new PlatformLib::GameServerSetUserExtraData(stats.m_Record.Write());
    stats.m_State = Writing;
    // Cleared at the start and not at the end, so that a change made during the write sets it anew
    // and is sent by the next one.
    stats.m_Dirty = false;
}

// Only ever raises the dirty flag. Before the load there is no stored identity to compare with, so
// it does nothing.
void cMEKStatHandler::CheckFBInfo()
{
    cMEKUserStatsData& stats = *m_UserStats;
    if (stats.m_Loaded && stats.m_Record.IdentityDiffers())
        stats.m_Dirty = true;
}

void cMEKStatHandler::CommitUserData()
{
    const cMEKUserStatsData& stats = *m_UserStats;
    // Writes only from rest, which keeps a running request in m_Transaction from being replaced.
    if (stats.m_Loaded && stats.m_Dirty && stats.m_State == Idle)
        SyncUserExtraData();
}

// May be called in any state. During a read or write a difference is only marked, and it is sent
// when that request has ended.
void cMEKStatHandler::UpdateFBInfo()
{
    CheckFBInfo();
    CommitUserData();
}

bool cMEKStatHandler::IsUserExtraDataDirty() const
{
    return m_UserStats->m_Loaded && m_UserStats->m_Dirty;
}

// Hands the write to the caller, who follows its result; m_Transaction and the state stay as they
// are. Before the record is loaded, the returned reference is empty and must be tested.
PlatformLib::RCOReference<PlatformLib::GameServerSetUserExtraData> cMEKStatHandler::ForceCommitUserExtraData()
{
    cMEKUserStatsData& stats = *m_UserStats;
    if (!stats.m_Loaded)
        return PlatformLib::RCOReference<PlatformLib::GameServerSetUserExtraData>();
    stats.m_Dirty = false;
    return PlatformLib::RCOReference<PlatformLib::GameServerSetUserExtraData>(
        new PlatformLib::GameServerSetUserExtraData(stats.m_Record.Write()));
}
