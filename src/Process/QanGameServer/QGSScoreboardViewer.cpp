/*
 * Keeps a scoreboard page filled by running one query at a time from OnWork. An idle viewer
 * without an error starts a fetch when it has no rows or a refresh was asked for, waits for the
 * transaction, and turns the answer into rows, a size and the player's position. The loading
 * state, the query and the version are shared by these steps, and the calls that interrupt a fetch
 * must keep them in line. An error stops the fetching until it is cleared.
 */
#include "Process/QanGameServer/QGSScoreboardViewer.h"

#include "Process/QanGameServer/QANGameServer.h"
#include "base/syserror.h"

cQGSScoreboardViewer::cQGSScoreboardViewer(int pageSize, unsigned options)
    : cZoruzozScoreboardViewer(pageSize), m_Options(options)
{
    Register();
}

cQGSScoreboardViewer::~cQGSScoreboardViewer() { DropQuery(); }

PlatformLib::PPtr<cZoruzozScoreboardViewerBase> cQGSScoreboardViewer::Make(int pageSize)
{
    return PlatformLib::PPtr<cZoruzozScoreboardViewerBase>(new cQGSScoreboardViewer(pageSize, DefaultOptions));
}

void cQGSScoreboardViewer::DropQuery()
{
    // The wait is ended only if it is for this query, so a wait for some other process is not
    // disturbed. It must end before the reference is dropped, or the viewer would still be held by
    // a query it no longer knows.
    if (m_Query && GetWaitedProcess().Get() == m_Query.Get())
        CancelWait(false);
    m_Query = PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction>();
}

void cQGSScoreboardViewer::Refresh()
{
    // A running fetch is left to end by itself: nothing waits for it.
    DropQuery();
    // Needed for the refresh to take effect, since OnWork fetches nothing while an error is set.
    // The old rows stay until StartFetch replaces them.
    ClearError();
    m_RefreshAsked = true;
    if (m_Loading != Idle) {
        // The fetch that was let go ended for the screens.
        m_Loading = Idle;
        ++m_Version;
    }
}

void cQGSScoreboardViewer::Reset()
{
    DropQuery();
    // The version rises only if a fetch was under way; resetting an idle viewer adds nothing here.
    if (m_Loading != Idle) {
        m_Loading = Idle;
        ++m_Version;
    }
    cZoruzozScoreboardViewer::Reset();
}

void cQGSScoreboardViewer::Cancel()
{
    DropQuery();
    cZoruzozScoreboardViewer::Cancel();
}

bool cQGSScoreboardViewer::OnWork(double)
{
    switch (m_Loading) {
    case Idle:
        // A failed fetch leaves no rows, so without this test the next condition would send a new
        // query on every step.
        if (HasError())
            break;
        if (!m_Rows || m_RefreshAsked) {
            // Cleared before the fetch starts, so several refreshes asked for between two steps
            // lead to one fetch.
            m_RefreshAsked = false;
            StartFetch();
        }
        break;
    case LoadingAround:
    case LoadingRange:
    case LoadingFriends:
        // Stepped once the wait for the transaction is over.
        TakeAnswer();
        break;
    default:
        Qv::fatalStop("the scoreboard viewer is in a loading state it never takes");
    }
    return false;
}

void cQGSScoreboardViewer::StartFetch()
{
    // An unset board or filter is no error: a viewer without rows comes back here on each step
    // until both are set.
    if (m_LeaderboardID == -1 || m_Filter == -1)
        return;
    static const PlatformLib::eScoreboardTaskType tasks[3] = {PlatformLib::eScoreboardTaskType_QueryRange,
                                                              PlatformLib::eScoreboardTaskType_QueryAroundUser,
                                                              PlatformLib::eScoreboardTaskType_QueryFriends};
    // Runs parallel to the task table and is indexed by the same filter: filter 1 sends the
    // around-user query and enters LoadingAround. An entry added to one table needs its partner in
    // the other and a wider range check.
    static const Qv::u8 states[3] = {LoadingRange, LoadingAround, LoadingFriends};
    Qv::fatalUnless(m_Filter >= 0 && m_Filter <= 2, "the scoreboard viewer has a filter it has no query for");
    DropQuery();
    m_Rows = PlatformLib::RCOReference<PlatformLib::ScoreboardCache>();
    // -1 means not known yet. TakeAnswer sets 0 when the answer has no row of the player, so the
    // two values must stay distinct.
    m_UserRank = -1;
    ++m_Version;
    const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
    if (!manager) {
        // No facade to ask: the fetch ends at once, failed.
        m_Size = 0;
        SetError(-1);
        ++m_Version;
        return;
    }
    m_Query = new PlatformLib::GSScoreboardQueryTransaction(*manager, tasks[m_Filter], m_LeaderboardID,
                                                            gQANGameServer.GetUserID(), m_FirstPlace, m_PageSize,
                                                            AllGroups, m_Options);
    // The transaction's error becomes the viewer's; a cancelled one cancels
    // the viewer.
    WaitForProcess(PlatformLib::ProcessReference(m_Query.Get()), PlatformLib::eSubProcessFinishTask::None,
                   PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                   PlatformLib::eProcessState::Finished);
    m_Loading = states[m_Filter];
}

void cQGSScoreboardViewer::TakeAnswer()
{
    // The local reference keeps the transaction alive while its rows are read, although the member
    // is cleared at once to leave the viewer ready for the next fetch.
    const PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction> query = m_Query;
    // Must be read before m_Loading goes back to Idle.
    const bool friends = m_Loading == LoadingFriends;
    m_Query = PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction>();
    m_Loading = Idle;
    ++m_Version;
    if (!query || query->HasError()) {
        m_Size = 0;
        // An error already passed on by the wait is kept; otherwise the query's own code is used,
        // or -1 when no query is left.
        if (!HasError())
            SetError(query ? query->GetErrorCode() : -1);
        return;
    }
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> rows(new PlatformLib::ScoreboardCache());
    rows->Read(*query);
    const long long own = gQANGameServer.IsSignedIn() ? static_cast<long long>(gQANGameServer.GetUserID()) : -1;
    m_UserRank = 0;
    for (int i = 0; i < rows->GetEntryCount(); ++i) {
        // The cast only changes entries of the cache created above, which is not yet published in
        // m_Rows.
        auto* entry = const_cast<PlatformLib::ScoreboardEntry*>(rows->GetEntry(i));
        // The friends' own order replaces the global ranks.
        if (friends)
            entry->m_Rank = Qv::u32(i + 1);
        // Stores the position within the fetched rows, not the global rank: if the player is the
        // fifth row of a page that starts at rank 41, m_UserRank is 5 while the entry keeps 45.
        // The test for 0 keeps the first match.
        if (own != -1 && entry->m_User.GetID() == own && m_UserRank == 0)
            m_UserRank = i + 1;
    }
    m_Size = rows->GetEntryCount();
    // An empty answer is stored as well; a cache with no entries still counts as rows, so OnWork
    // does not ask again.
    m_Rows = rows;
}
