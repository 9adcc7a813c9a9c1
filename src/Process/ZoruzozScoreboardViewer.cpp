/*
 * Keeps the viewer's settings and calls Refresh when one changes. A setter given its present value
 * returns false only while rows are held; without rows it fetches again.
 */
#include "Process/ZoruzozScoreboardViewer.h"

cZoruzozScoreboardViewer::cZoruzozScoreboardViewer(int pageSize) : m_PageSize(pageSize) {}

bool cZoruzozScoreboardViewer::SetScoreboardID(int id)
{
    if (id == m_LeaderboardID && m_Rows)
        return false;
    m_LeaderboardID = id;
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
    // One unsigned comparison covers both ends: with m_FirstPlace 11, place 13 gives index 2,
    // while place 10 wraps to 4294967295, beyond the entry count.
    const unsigned index = unsigned(place) - unsigned(m_FirstPlace);
    return index < unsigned(m_Rows->GetEntryCount()) ? m_Rows->GetEntry(int(index)) : nullptr;
}

void cZoruzozScoreboardViewer::Reset()
{
    m_Rows = PlatformLib::RCOReference<PlatformLib::ScoreboardCache>();
    m_LeaderboardID = -1;
    m_Filter = -1;
    m_MyCountry = false;
}
