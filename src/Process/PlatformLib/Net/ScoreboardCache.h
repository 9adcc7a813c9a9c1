#pragma once
// The rows of one leaderboard view as the GUI shows them: at most 128 rows of
// rank, user, name (at most 24 bytes of UTF-8), score and attached data. A
// reader fills it once, from a finished score query or row by row, and then
// shares it by reference with the screens. Main thread only.
//
// Code that also sees the table logic's own ScoreboardEntry names this one
// PlatformLib::ScoreboardEntry.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/OnlineID.h"
#include "Process/PlatformLib/Net/UserNameString.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "base/fixedarrays.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class GSScoreboardQueryTransaction;

// One row; a new row is blank (empty user, zeros, empty name, no buffers).
class ScoreboardEntry {
public:
    static constexpr int MaxUserNameBytes = 24;

    OnlineID m_User;
    Qv::u32 m_Rank = 0;
    Qv::s64 m_Score = 0;
    Qv::s32 m_ScoreGroup = 0;
    tZoruzozUtf8UserNameString<MaxUserNameBytes> m_UserName;
    RCOReference<DataBuffer> m_ScoreData;
    RCOReference<DataBuffer> m_ExtraData;
};

class ScoreboardCache : public ReferenceCountedObject {
public:
    static constexpr int MaxEntries = 128;

    // Create with the two values.
    explicit ScoreboardCache(int size = 0, int rows = 0);
    // Clears the rows.
    ~ScoreboardCache() override;

    // Clears, keeps the size and appends that many blank rows (at most 128).
    void Create(int size, int rows);
    // No rows (every buffer and text id released), size 0.
    void Clear();
    // Fills the row at the index: user, rank, name (none for a null
    // pointer) and score; its group and buffers stay. Nothing happens for an
    // index outside the rows.
    void SetEntry(unsigned int index, const OnlineID& user, int rank, const char* name, Qv::s64 score);
    // Replaces every row by the first 128 entries of a finished query; the
    // size becomes their number. The rows share the entries' extra data and
    // hold copies of their score data.
    void Read(const GSScoreboardQueryTransaction& query);

    // The number of rows the reader asked for or received.
    int GetSize() const { return m_Size; }
    int GetEntryCount() const { return m_Entries.getCount(); }
    // The row at the index, or null outside the rows.
    const ScoreboardEntry* GetEntry(int index) const
    {
        return index >= 0 && index < m_Entries.getCount() ? &m_Entries[index] : nullptr;
    }

private:
    int m_Size = 0;
    Qv::EmbeddedFenceArray<ScoreboardEntry, MaxEntries> m_Entries;
};

} // namespace PlatformLib
