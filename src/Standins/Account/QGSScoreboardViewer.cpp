/*
 * Keeps one page of rows from a game server scoreboard and renews it without blocking. The setters
 * and Refresh only note what is wanted; Step, run by OnWork, does the fetching. It leaves Idle
 * through StartFetch, polls the query while a loading state is set, and returns to Idle through
 * TakeResult, which builds the rows. Rows present with no refresh asked mean there is nothing to
 * do, and m_Failed blocks further tries until Refresh clears it.
 */
#include "Standins/Account/QGSScoreboardViewer.h"

#include "Process/QanGameServer/QANGameServer.h"

cZoruzozScoreboardViewer::cZoruzozScoreboardViewer(int pageSize) : m_PageSize(pageSize > 0 ? pageSize : 1) {}

cZoruzozScoreboardViewer::~cZoruzozScoreboardViewer() { DropQuery(); }

PlatformLib::PPtr<cZoruzozScoreboardViewerBase> cZoruzozScoreboardViewer::Make(int pageSize)
{
    PlatformLib::PPtr<cZoruzozScoreboardViewerBase> viewer(new cZoruzozScoreboardViewer(pageSize));
    viewer->Start();
    return viewer;
}

bool cZoruzozScoreboardViewer::SetScoreboardID(int id)
{
    // An unchanged id still counts as a change while there are no rows, so setting it again after
    // a failed query clears m_Failed and tries once more.
    if (id == m_Board && m_Rows)
        return false;
    m_Board = id;
    Refresh();
    return true;
}

bool cZoruzozScoreboardViewer::SetFilter(int filter)
{
    if (Qv::s8(filter) == m_Filter && m_Rows)
        return false;
    m_Filter = Qv::s8(filter);
    Refresh();
    return true;
}

bool cZoruzozScoreboardViewer::SetMyCountry(bool mine)
{
    if (mine == m_MyCountry && m_Rows)
        return false;
    m_MyCountry = mine;
    Refresh();
    return true;
}

const PlatformLib::ScoreboardEntry* cZoruzozScoreboardViewer::GetEntry(int place) const
{
    if (!m_Rows)
        return nullptr;
    // One unsigned comparison covers both ends: with m_First 1, place 0 gives -1, which wraps to a
    // huge index and answers null, while place 1 gives index 0.
    const unsigned index = unsigned(place - m_First);
    return index < unsigned(m_Rows->GetEntryCount()) ? m_Rows->GetEntry(int(index)) : nullptr;
}

void cZoruzozScoreboardViewer::Reset()
{
    m_Rows = PlatformLib::RCOReference<PlatformLib::ScoreboardCache>();
    m_Board = -1;
    m_Filter = -1;
    m_MyCountry = false;
}

void cZoruzozScoreboardViewer::Refresh()
{
    // The old rows stay readable until StartFetch replaces them on a later step.
    DropQuery();
    m_Failed = false;
    m_RefreshAsked = true;
    m_Loading = Idle;
}

void cZoruzozScoreboardViewer::DropQuery()
{
    // The query is left to end by itself: nothing waits for it any more.
    m_Query = PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction>();
}

bool cZoruzozScoreboardViewer::OnWork(double)
{
    Step();
    // The viewer works for as long as it lives.
    return false;
}

void cZoruzozScoreboardViewer::Step()
{
    if (m_Loading == Idle) {
        if (m_Failed || (m_Rows && !m_RefreshAsked))
            return;
        m_RefreshAsked = false;
        StartFetch();
        ++m_Version;
        return;
    }
    if (m_Query && m_Query->IsEnded())
        TakeResult();
    else if (!m_Query)
        m_Loading = Idle;
}

void cZoruzozScoreboardViewer::StartFetch()
{
    if (m_Board == -1 || m_Filter < 0)
        return;
    DropQuery();
    m_Rows = PlatformLib::RCOReference<PlatformLib::ScoreboardCache>();
    m_UserRank = -1;
    // An empty cache rather than a null one lets Step see the board as answered and stop fetching.
    if (m_Filter > 2) {
        // The player's country: no such board on our server.
        m_Rows = PlatformLib::RCOReference<PlatformLib::ScoreboardCache>(new PlatformLib::ScoreboardCache());
        m_Size = 0;
        m_UserRank = 0;
        return;
    }
    const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager = gQANGameServer.GetTransactionManager();
    if (!manager || !gQANGameServer.IsSignedIn()) {
        m_Failed = true;
        m_Size = 0;
        return;
    }
    // Both tables are indexed by the filter and must keep the same order; the returns above leave
    // only 0 to 2 here.
    static const PlatformLib::eScoreboardTaskType tasks[3] = {PlatformLib::eScoreboardTaskType_QueryRange,
                                                              PlatformLib::eScoreboardTaskType_QueryAroundUser,
                                                              PlatformLib::eScoreboardTaskType_QueryFriends};
    static const Qv::u8 states[3] = {LoadingRange, LoadingAround, LoadingFriends};
    m_Query = PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction>(
        new PlatformLib::GSScoreboardQueryTransaction(*manager, tasks[m_Filter], m_Board, gQANGameServer.GetUserID(),
                                                      m_First, m_PageSize, QueryFilter, QueryOption));
    m_Loading = states[m_Filter];
}

void cZoruzozScoreboardViewer::TakeResult()
{
    // This reference keeps the query alive after DropQuery lets go of the member, since its error
    // and rows are still read below.
    const PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction> query = m_Query;
    DropQuery();
    m_Loading = Idle;
    ++m_Version;
    if (query->HasError()) {
        m_Failed = true;
        m_Size = 0;
        return;
    }
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> rows(new PlatformLib::ScoreboardCache());
    rows->Read(*query);
    const long long own = gQANGameServer.IsSignedIn() ? static_cast<long long>(gQANGameServer.GetUserID()) : -1;
    m_UserRank = 0;
    for (int i = 0; i < rows->GetEntryCount(); ++i) {
        auto* entry = const_cast<PlatformLib::ScoreboardEntry*>(rows->GetEntry(i));
        // The friends' board ranks its rows in the server's order.
        if (m_Filter == 2)
            entry->m_Rank = Qv::u32(i + 1);
        // The user rank is the row's position on this page, not m_Rank: a match at i = 2 gives 3.
        // Only the first match counts, and 0 means the player has no row.
        if (own != -1 && entry->m_User.GetID() == own && m_UserRank == 0)
            m_UserRank = i + 1;
    }
    m_Size = rows->GetEntryCount();
    m_Rows = rows;
}
