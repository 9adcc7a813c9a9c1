/*
 * Tracks who leads the friends' board ViewID, the player or a friend, and keeps that leader's id,
 * name and score. User and net events lead to CheckOnlineState, which requests the board and
 * enters PhaseWaiting; OnWork then polls the node and passes arrived data through Update to
 * SetKing. UpdateIfNeed requests the board again once the node is too old. m_ChangeCounter can
 * rise by more than one for a single event, so compare it for difference, not for a step of one.
 */
#include "Process/ZoruzozKingInfoHolder.h"

#include "Process/PlatformLib/Time.h"
#include "net.h"

namespace {

float Uptime()
{
    return float(PlatformLib::Time::GetTime());
}

bool KingKnown(int state)
{
    return state == ZoruzozKingInfoHolder::StateFriendKing || state == ZoruzozKingInfoHolder::StatePlayerKing;
}

} // namespace

ZoruzozKingInfoHolder::ZoruzozKingInfoHolder() : PlatformLib::Service(Qv::PureString("ZoruzozKingInfoHolder"), true)
{
    m_UserHandler.Register(net.eUserEvents, Qv::Delegate<void(int)>::create<&ZoruzozKingInfoHolder::OnUserEvent>(this));
    m_NetHandler.Register(net.eNetEvent, Qv::Delegate<void(int)>::create<&ZoruzozKingInfoHolder::OnNetEvent>(this));
}

ZoruzozKingInfoHolder::~ZoruzozKingInfoHolder() = default;

bool ZoruzozKingInfoHolder::OnStart(double)
{
    CheckOnlineState();
    return true;
}

bool ZoruzozKingInfoHolder::OnWork(double)
{
    switch (m_Phase) {
    case PhaseWaiting:
        // Update also records the node's time, so the watching phase does not handle the same data
        // twice.
        if (m_Node && m_Node->m_Data) {
            Update(m_Node);
            m_Phase = PhaseWatching;
        }
        break;
    case PhaseWatching:
    case PhaseRefresh:
        if (m_Node && m_Node->m_UpdateTime > m_LastSeenUpdate) {
            // A newer time without data keeps the present king but still counts as seen.
            if (m_Node->m_Data)
                Update(m_Node);
            m_LastSeenUpdate = m_Node->m_UpdateTime;
        }
        m_Phase = PhaseWatching;
        break;
    default:
        break;
    }
    return false;
}

void ZoruzozKingInfoHolder::OnUserEvent(int kind)
{
    if (kind == 1 || kind == 3) {
        Reset();
        CheckOnlineState();
    } else if (kind == 2) {
        Reset();
    }
}

void ZoruzozKingInfoHolder::OnNetEvent(int kind)
{
    if (kind == 1)
        CheckOnlineState();
}

void ZoruzozKingInfoHolder::CheckOnlineState()
{
    if (!net.IsUserOnline()) {
        Reset();
        return;
    }
    const PlatformLib::OnlineID& user = net.GetGameServerUser();
    if (user.GetID() != m_PlayerID.GetID()) {
        // Reset invalidates m_PlayerID, so the new user is stored after it.
        Reset();
        m_PlayerID = user;
    }
    ++m_ChangeCounter;
    m_KingState = StateLoading;
    m_Node = FriendsLB::GetLBData(ViewID, MaxAgeSeconds);
    m_Phase = PhaseWaiting;
}

void ZoruzozKingInfoHolder::Update(const Qv::SharedPointer<FriendsLBNode>& node)
{
    if (!node || !node->m_Data)
        return;
    const FriendsLBData& data = *node->m_Data;
    const int count = data.m_Count < 0 ? 0 : (data.m_Count > FriendsLBData::MaxEntries ? FriendsLBData::MaxEntries
                                                                                       : data.m_Count);
    // A single row is the player alone only if it is the player's own; a single friend goes on to
    // SetKing.
    if (count == 1 && data.m_Entries[0].m_UserID.GetID() == m_PlayerID.GetID()) {
        m_KingState = StateAlone;
    } else if (count == 0) {
        m_KingState = StateNoKing;
    } else {
        const sFriendsLBEntry& top = data.m_Entries[0];
        Qv::EmbeddedUcs2<32> name;
        top.GetName(name);
        SetKing(top.m_UserID, name.view(), top.m_Score);
    }
    m_LastSeenUpdate = node->m_UpdateTime;
    ++m_ChangeCounter;
}

void ZoruzozKingInfoHolder::SetKing(const PlatformLib::OnlineID& id, const Qv::PureUcs2& name, long long score)
{
    // As a super score the public value is the score itself (scaling it by a
    // million and back could overflow a huge score, so it is compared as is).
    if (score < 1) {
        // The id, name and score keep their former values here, so they describe a king only in
        // the two king states.
        m_KingState = StateNoKing;
        return;
    }
    // When the same king is reported again, the previous and the present id become equal.
    if (KingKnown(m_KingState))
        m_PreviousKingID = m_KingID;
    m_KingID = id;
    m_KingName.set(name);
    m_KingScore = score;
    m_KingState = id.GetID() == m_PlayerID.GetID() ? StatePlayerKing : StateFriendKing;
}

void ZoruzozKingInfoHolder::Reset()
{
    m_Phase = PhaseIdle;
    // The ids are saved before they are invalidated below. Without a known king, the earlier saved
    // ones stay.
    if (KingKnown(m_KingState)) {
        m_PreviousKingID = m_KingID;
        m_PreviousPlayerID = m_PlayerID;
    }
    m_KingState = StateOffline;
    m_KingID.SetInvalid();
    m_PlayerID.SetInvalid();
    ++m_ChangeCounter;
    m_Node = Qv::SharedPointer<FriendsLBNode>();
}

void ZoruzozKingInfoHolder::UpdateIfNeed(float maxAge)
{
    if (!m_Node || m_Phase != PhaseWatching)
        return;
    // The node's time and Uptime have to share one clock. A node updated at 100 with a maxAge of
    // 60 is requested again once the uptime passes 160.
    if (m_Node->m_UpdateTime + maxAge < Uptime()) {
        m_LastSeenUpdate = m_Node->m_UpdateTime;
        m_Phase = PhaseRefresh;
        m_Node = FriendsLB::GetLBData(ViewID, maxAge);
    }
}

void ZoruzozKingInfoHolder::SetForTest(int state, const PlatformLib::OnlineID& king, const Qv::PureUcs2& name,
                                       long long score, const Qv::SharedPointer<FriendsLBNode>& node)
{
    m_KingState = state;
    m_KingID = king;
    m_KingName.set(name);
    m_KingScore = score;
    m_Node = node;
    m_Phase = node ? PhaseWatching : PhaseIdle;
    // Taking the node's own time as seen keeps OnWork from replacing the given values until the
    // node is updated again.
    m_LastSeenUpdate = node ? node->m_UpdateTime : 0.0f;
    ++m_ChangeCounter;
}

void ZoruzozKingInfoHolder::ResetForTest()
{
    Reset();
    // Reset leaves the name, the score and the previous ids, so they are cleared here, after it
    // has run.
    m_KingName.set(Qv::PureUcs2());
    m_KingScore = 0;
    m_PreviousKingID.SetInvalid();
    m_PreviousPlayerID.SetInvalid();
}
