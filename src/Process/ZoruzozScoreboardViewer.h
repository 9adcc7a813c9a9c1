#pragma once
// The settings, rows and reading side of a scoreboard viewer: the board,
// the filter, the country setting, the rows of the last answer by place,
// the player's place, the version the screens watch and the loading
// state. How rows are fetched is the server's form (QGSScoreboardViewer.h).
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "TOV_GUI/Screens/ZIR2/ScoreboardViewer.h"
#include "base/qvtypes.h"

class cZoruzozScoreboardViewer : public cZoruzozScoreboardViewerBase {
public:
    // Loading states: idle, or waiting for the answer of a filter.
    enum eLoading : Qv::u8 { Idle = 0, LoadingAround = 2, LoadingRange = 4, LoadingFriends = 5 };

    bool SetScoreboardID(int id) override;
    int GetScoreboardID() const override { return m_LeaderboardID; }
    bool SetFilter(int filter) override;
    int GetFilter() const override { return m_Filter; }
    bool SetMyCountry(bool mine) override;
    bool GetMyCountry() const override { return m_MyCountry; }
    int GetScoreboardSize() const override { return m_Size; }
    int GetVersion() const override { return m_Version; }
    bool IsLoading() const override { return m_Loading != Idle; }
    // The row of the place; none for places before the first or past the
    // rows.
    const PlatformLib::ScoreboardEntry* GetEntry(int place) const override;
    int GetUserRank() const override { return m_UserRank; }
    // Drops the rows and unsets the board, the filter and the country
    // setting; nothing is fetched until they are set again.
    void Reset() override;

    int GetPageSize() const { return m_PageSize; }

protected:
    explicit cZoruzozScoreboardViewer(int pageSize);

    int m_LeaderboardID = -1;
    int m_UserRank = -1;
    int m_FirstPlace = 1;
    int m_Size = 0;
    int m_PageSize;
    int m_Version = 0;
    Qv::u8 m_Loading = Idle;
    Qv::s8 m_Filter = 0;
    bool m_MyCountry = false;
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> m_Rows;
};
