/*
 * Fills and empties the fixed table of leaderboard rows that screens read through GetEntry. Create
 * makes blank rows for SetEntry to fill one at a time, while Read takes a finished query and
 * builds the rows itself. Both start by dropping the old rows, so nothing of an earlier view
 * survives.
 */
#include "Process/PlatformLib/Net/ScoreboardCache.h"

#include <algorithm>
#include <cstring>

#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Net/InlineDataBuffer.h"

namespace PlatformLib {

ScoreboardCache::ScoreboardCache(int size, int rows)
{
    Create(size, rows);
}

ScoreboardCache::~ScoreboardCache()
{
    Clear();
}

void ScoreboardCache::Create(int size, int rows)
{
    Clear();
    m_Size = size;
    // Only the row count is clamped: rows 200 gives 128 rows and -1 gives none, while m_Size keeps
    // the size as passed.
    const int count = std::clamp(rows, 0, MaxEntries);
    for (int i = 0; i < count; ++i)
        m_Entries.add();
}

void ScoreboardCache::Clear()
{
    // Rows are destroyed, which releases their buffers and text ids.
    m_Entries.removeAll();
    m_Size = 0;
}

void ScoreboardCache::SetEntry(unsigned int index, const OnlineID& user, int rank, const char* name, Qv::s64 score)
{
    if (index >= static_cast<unsigned int>(m_Entries.getCount()))
        return;
    ScoreboardEntry& row = m_Entries[static_cast<int>(index)];
    row.m_User = user;
    row.m_Rank = static_cast<Qv::u32>(rank);
    if (name)
        row.m_UserName.Set(Qv::PureString(name, static_cast<Qv::s32>(std::strlen(name))));
    else
        row.m_UserName.Clear();
    row.m_Score = score;
}

void ScoreboardCache::Read(const GSScoreboardQueryTransaction& query)
{
    m_Entries.removeAll();
    m_Size = std::min(query.GetEntryCount(), MaxEntries);
    for (int i = 0; i < m_Size; ++i) {
        const GSSBQueryEntry* entry = query.GetEntry(i);
        // A missing entry is skipped but stays counted in m_Size, so GetEntryCount can be lower
        // than GetSize after a read; loops over GetEntry need the former.
        if (!entry)
            continue;
        ScoreboardEntry& row = m_Entries.add();
        row.m_Rank = entry->GetRank();
        row.m_Score = static_cast<Qv::s64>(entry->GetScore());
        row.m_UserName.Set(entry->GetUserName());
        row.m_User = OnlineID(static_cast<long long>(entry->GetUserID()));
        row.m_ScoreGroup = entry->GetScoreGroup();
        if (entry->GetScoreDataLength() > 0)
            row.m_ScoreData = InlineDataBuffer::Copy(entry->GetScoreData(), entry->GetScoreDataLength());
        row.m_ExtraData = entry->GetExtraData();
    }
}

} // namespace PlatformLib
