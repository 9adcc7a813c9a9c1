// The friends' leaderboard service: follows the online state, fetches the
// views one at a time and merges the player's scores into them.
#include "Process/FriendsLBInfoHolder.h"

#include <limits>

#include "Process/PlatformLib/Net/UserNameString.h"
#include "Process/PlatformLib/Time.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "net.h"
#include "score_list.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

// Runs a small state machine, one step per working frame: idle, fetching, or cooling down after a
// failure. User and network events decide whether the holder is active and whose boards it keeps;
// a change of user drops the old data. While idle it takes the last queued view, or else a held
// node that has grown old. A finished fetch fills the node's rows, merges the player's pending
// score, refreshes the node's copies and then fires the change event, so listeners see finished
// data. New local scores and name changes take the same refresh-then-notify path.
float Uptime()
{
    return float(PlatformLib::Time::GetTime());
}

} // namespace

// --- the rows the service fills ------------------------------------------------

void FriendsLBData::Update(const PlatformLib::ScoreboardCache& cache, const PlatformLib::OnlineID& player,
                           bool keepOrder)
{
    // Also sets the own index to -1. If the board has no row for the player, that is what makes
    // the merge below append one.
    Clear();
    for (int i = 0; i < cache.GetEntryCount() && m_Count < MaxEntries; ++i) {
        const PlatformLib::ScoreboardEntry* row = cache.GetEntry(i);
        if (!row)
            continue;
        // Ranks beyond an int's range sort last among equal scores.
        const int rank = row->m_Rank > Qv::u32(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                : int(row->m_Rank);
        const PlatformLib::tZoruzozUserNameString<32> name(row->m_UserName.View());
        Add(row->m_User, row->m_Score, rank, name.view());
        if (player.GetID() != -1 && row->m_User.GetID() == player.GetID()) {
            // The two indices can differ, since null cache entries are skipped: with one skipped
            // earlier, cache entry 3 becomes row 2. The row index is stored here, while the
            // profile update reads the cache and needs i.
            m_OwnIndex = m_Count - 1;
            UpdateProfileNode(m_ViewID, i, cache);
        }
    }
    // The merge must run even when the order is to be kept, so it stands first in the condition.
    // It leaves a changed row unsorted, which is why a merge forces the sort.
    if (SetLocalScoreIfNeed(player) || !keepOrder)
        Sort(player.GetID());
}

void FriendsLBData::Update(const cFacebookFriendsHandler& friends, const PlatformLib::OnlineID& player)
{
    Clear();
    for (int i = 0; i < friends.GetFriendCount() && m_Count < MaxEntries; ++i)
        Add(friends.GetFriend(i).m_ID, 0, 0, Qv::PureUcs2());
    // Must come before the merge: with the index still -1, the merge would add a second row for a
    // player who is already in the list.
    FindOwnIndex(player.GetID());
    if (SetLocalScoreIfNeed(player))
        Sort(player.GetID());
}

bool FriendsLBData::UpdateUserScore(long long score, const PlatformLib::OnlineID& player, bool keepOrder)
{
    return UpdateUserScore(score, player, net.GetUserOnlineName(), keepOrder);
}

bool FriendsLBData::SetLocalScoreIfNeed(const PlatformLib::OnlineID& player)
{
    long long score = 0;
    const ScoreListHandler& pending = userProfile.m_ScoreList;
    const int index = pending.FindEntry(m_ViewID);
    if (index >= 0)
        score = pending.GetEntries()[index].score;
    // The local score holder keeps no scores of its own on this platform
    // (its scores go to the pending list and to UpdateNode).
    const long long local = cZoruzozLocalScoreHolder().GetLocalScore(m_ViewID);
    if (local > score)
        score = local;
    // Zero means there is no score to merge, so a player without one gets no row from here.
    if (score == 0)
        return false;
    // The order is kept because both Update methods sort themselves when this returns true.
    return UpdateUserScore(score, player, true);
}

void FriendsLBData::UpdateProfileNode(int view, int row, const PlatformLib::ScoreboardCache& cache)
{
    const PlatformLib::ScoreboardEntry* entry = cache.GetEntry(row);
    if (!entry)
        return;
    // The first table that uses the view decides, and the search ends there, also when it is a
    // group, which gets no profile best.
    for (int i = 0; i < gTableInfoHolder.entries.getCount(); ++i) {
        const Qv::SharedPointer<cTableInfoBase>& table = gTableInfoHolder.entries[i];
        if (!table || table->leaderboardIdAllTime != view)
            continue;
        if (table->IsGroup())
            return;
        sTableNodeBase& node = userProfile.tableNode(table->contextId);
        const bool raised = node.bestScore < entry->m_Score;
        // Only a higher server score is taken, so a better local best survives. The pending entry
        // is handled either way.
        if (raised)
            node.bestScore = entry->m_Score;
        // The server has the player's score: the pending one no longer waits
        // for the game server (flag 1).
        userProfile.m_ScoreList.RemoveEntrySafe(view, entry->m_Score, 1);
        if (raised) {
            if (FriendsLBInfoHolder* holder = FriendsLBInfoHolder::GetIfCreated())
                holder->UpdateProfile(i);
        }
        return;
    }
}

// --- the service ---------------------------------------------------------------

FriendsLBInfoHolder::FriendsLBInfoHolder()
    : PlatformLib::Service(Qv::PureString("FriendsLBInfoHolder"), true),
      m_FriendsHandler(&cFacebookFriendsHandler::Get())
{
}

FriendsLBInfoHolder::~FriendsLBInfoHolder()
{
    if (m_Fetch)
        m_Fetch->Cancel();
}

bool FriendsLBInfoHolder::OnStart(double)
{
    // The handlers stay registered across a restart, so a second start must not register them
    // again.
    if (!m_UserHandler.IsRegistered()) {
        m_UserHandler.Register(net.eUserEvents, Qv::Delegate<void(int)>::create<&FriendsLBInfoHolder::OnUserEvent>(this));
        m_NetHandler.Register(net.eNetEvent, Qv::Delegate<void(int)>::create<&FriendsLBInfoHolder::OnNetEvent>(this));
        m_NameHandler.Register(net.eNameEvent,
                               Qv::Delegate<void(Qv::PureUcs2)>::create<&FriendsLBInfoHolder::OnUserNameChanged>(this));
    }
    if (m_HolderState == StateInactive || net.IsUserOnline())
        CheckOnlineState();
    return true;
}

bool FriendsLBInfoHolder::OnWork(double)
{
    if (m_HolderState != StateActive)
        return false;
    const int version = m_FriendsHandler->GetVersion();
    if (version != m_FriendListVersion) {
        // New friends: every board a screen holds is fetched anew.
        m_FriendListVersion = version;
        // Forced, because a board that already has data may lack the new friends or still show
        // removed ones.
        UpdateReferencedNodes(true);
    }
    // Asked for while the service was still starting (a user online at its
    // start): the tables' boards are asked for now.
    if (!m_ProfileUpdated)
        UpdateProfile(-1);
    UpdateNodes();
    return false;
}

void FriendsLBInfoHolder::CheckOnlineState()
{
    if (!net.IsUserOnline()) {
        Reset();
        return;
    }
    const PlatformLib::OnlineID& user = net.GetGameServerUser();
    // The same user coming back online keeps the data already held. A different user must not see
    // it, so everything is reset and the tables' boards are due to be asked for again.
    if (user.GetID() != m_PlayerID.GetID()) {
        Reset();
        m_ProfileUpdated = false;
        m_PlayerID = user;
    }
    m_CoolDown = 0;
    m_FriendListVersion = m_FriendsHandler->GetVersion();
    // Must be set before UpdateProfile, whose requests are queued only in the active state.
    m_HolderState = StateActive;
    UpdateReferencedNodes(true);
    // The queue is served from its end, so these requests go ahead of the held nodes. With A and B
    // queued and tables for C and B, the list becomes A, C, B and B is fetched first. During start
    // this does nothing, and OnWork repeats it.
    UpdateProfile(-1);
}

void FriendsLBInfoHolder::Reset()
{
    FriendsLBInfoHolderBase::Reset();
    // Going idle also ends a cool-down, and dropping the fetch keeps a late result for the former
    // user out of the nodes.
    m_Phase = PhaseIdle;
    if (m_Fetch) {
        m_Fetch->Cancel();
        m_Fetch = PlatformLib::PPtr<GetScoreOfFriendsProcess>();
    }
}

void FriendsLBInfoHolder::OnUserEvent(int kind)
{
    if (kind == 1 || kind == 3)
        CheckOnlineState();
    else if (kind == 2)
        Reset();
}

void FriendsLBInfoHolder::OnNetEvent(int kind)
{
    if (kind == 1)
        CheckOnlineState();
}

void FriendsLBInfoHolder::OnUserNameChanged(Qv::PureUcs2 name)
{
    for (int i = 0; i < m_Nodes.getCount(); ++i) {
        FriendsLBNode& node = *m_Nodes[i];
        // Nodes without data or without a row for the player are passed over and fire no event.
        if (node.m_Data && node.m_Data->ChangeUserName(name)) {
            node.Refresh();
            NodeChangedEvent().Trigger(i);
        }
    }
}

void FriendsLBInfoHolder::UpdateProfile(int skip)
{
    // Until the service works GetLBData queues nothing: the request waits
    // for the first working frame instead of being used up.
    if (m_ProfileUpdated || !IsWorking())
        return;
    // Set before the loop, so the boards are asked for once until a change of user clears it.
    m_ProfileUpdated = true;
    for (int i = 0; i < gTableInfoHolder.entries.getCount(); ++i) {
        const Qv::SharedPointer<cTableInfoBase>& table = gTableInfoHolder.entries[i];
        if (i == skip || !table)
            continue;
        // The returned pointer is dropped at once, so these nodes don't count as held by a screen:
        // they are fetched now but not refreshed by age later.
        GetLBData(table->leaderboardIdAllTime, RefreshAgeSeconds);
    }
}

void FriendsLBInfoHolder::UpdateReferencedNodes(bool force)
{
    for (int i = 0; i < m_Nodes.getCount(); ++i) {
        const FriendsLBNode& node = *m_Nodes[i];
        if (IsReferenced(node) && (force || !node.m_Data))
            InsertViewToUpdateList(node.m_LeaderboardId);
    }
}

void FriendsLBInfoHolder::StartFetch(int view)
{
    m_Fetch = GetScoreOfFriendsProcess::Create(view);
    // No query exists for the view (-1): nothing to wait for.
    if (m_Fetch)
        m_Phase = PhaseFetching;
}

void FriendsLBInfoHolder::UpdateNodes()
{
    switch (m_Phase) {
    case PhaseIdle: {
        if (m_UpdateList.getCount() > 0) {
            const int view = m_UpdateList[m_UpdateList.getCount() - 1];
            // Removed before the fetch starts, so a view for which no fetch can be made doesn't
            // block the queue.
            m_UpdateList.removeAt(m_UpdateList.getCount() - 1);
            StartFetch(view);
            break;
        }
        const float now = Uptime();
        for (int i = 0; i < m_Nodes.getCount(); ++i) {
            const FriendsLBNode& node = *m_Nodes[i];
            // A cleared or new node has time 0, so by this test it becomes due only once the
            // uptime exceeds the refresh age; until then it is fetched through the queue.
            if (IsReferenced(node) && node.m_UpdateTime < now - RefreshAgeSeconds) {
                StartFetch(node.m_LeaderboardId);
                break;
            }
        }
        break;
    }
    case PhaseFetching: {
        if (!m_Fetch) {
            m_Phase = PhaseIdle;
            break;
        }
        if (m_Fetch->GetState() != PlatformLib::eProcessState::Finished)
            break;
        // The local pointer keeps the finished process alive while its result is read. The member
        // is cleared first, so the view no longer counts as being fetched and can be queued again
        // from inside the update or by a listener.
        const PlatformLib::PPtr<GetScoreOfFriendsProcess> fetch = m_Fetch;
        m_Fetch = PlatformLib::PPtr<GetScoreOfFriendsProcess>();
        m_Phase = PhaseIdle;
        const int view = fetch->GetBoard();
        const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& cache = fetch->GetResult();
        if (!fetch->HasError() && !fetch->IsCanceled() && cache) {
            const int index = GetCreateNode(view);
            // Refers to the node object, not to its slot in the list, so it stays valid if the
            // update adds nodes and the list grows.
            FriendsLBNode& node = *m_Nodes[index];
            node.m_UpdateTime = Uptime();
            if (!node.m_Data) {
                Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
                data->m_ViewID = view;
                node.m_Data = data;
            }
            node.m_Data->m_ViewID = view;
            node.m_Data->Update(*cache, net.GetGameServerUser(), false);
            node.Refresh();
            NodeChangedEvent().Trigger(index);
            break;
        }
        const int index = FindNodeOfView(view);
        // Only a view somebody still holds is tried again. It goes to the end of the queue, so it
        // is next after the cool-down unless another request comes in behind it.
        if (index >= 0 && IsReferenced(*m_Nodes[index]) && !IsUnderUpdate(view))
            m_UpdateList.add(view);
        m_CoolDown = FailureCoolDownFrames;
        m_Phase = PhaseCoolDown;
        break;
    }
    case PhaseCoolDown:
        // Counted in working frames, not seconds: from 3, the third call returns to idle and the
        // fourth may start a fetch.
        if (--m_CoolDown <= 0)
            m_Phase = PhaseIdle;
        break;
    default:
        m_Phase = PhaseIdle;
        break;
    }
}

bool FriendsLBInfoHolder::IsFetchingView(int view) const
{
    // A fetch that has failed no longer counts, so the view can be queued again before UpdateNodes
    // has dealt with the failure.
    return m_Fetch && !m_Fetch->HasError() && m_Fetch->GetBoard() == view;
}

bool FriendsLBInfoHolder::IsWorking() const
{
    return GetState() == PlatformLib::eProcessState::Work;
}

int FriendsLBInfoHolder::GetFetchingView() const
{
    return m_Fetch ? m_Fetch->GetBoard() : -1;
}

void FriendsLBInfoHolder::UpdateNodeOfView(int view, long long score)
{
    if (!IsWorking())
        return;
    const int index = FindNodeOfView(view);
    // No node is made for a view nobody has asked for; a score on the pending list is merged when
    // the view is fetched.
    if (index < 0)
        return;
    FriendsLBNode& node = *m_Nodes[index];
    if (!node.m_Data || !node.m_Data->UpdateUserScore(score, net.GetGameServerUser(), false))
        return;
    // The node now counts as fresh, which also puts off its next refresh by age.
    node.m_UpdateTime = Uptime();
    node.Refresh();
    NodeChangedEvent().Trigger(index);
}
