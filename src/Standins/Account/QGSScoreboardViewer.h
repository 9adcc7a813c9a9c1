#pragma once
// The scoreboard viewer of our game server: the rows of one board and
// filter, read through the scoreboard query transaction of the signed-in
// facade into a scoreboard cache. Filter 0 asks for the board from the first
// place (task 2), 1 for the places around the player (task 5), 2 for the
// player and the friends (task 4, ranked 1, 2, 3 ... in the server's order);
// 3 (the player's country) is an empty board. A failed query leaves no rows
// and fetches nothing more until a refresh or a changed setting. The
// account services install it as the viewer the leaderboard lists make.
#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Standins/ScoreboardViewer.h"

class cZoruzozScoreboardViewer : public cZoruzozScoreboardViewerBase {
public:
    // Loading states: idle, or waiting for the query of a filter.
    enum eLoading : Qv::u8 { Idle = 0, LoadingAround = 2, LoadingRange = 4, LoadingFriends = 5 };
    // Every score group, and the reader's options.
    static constexpr int QueryFilter = int(0x80000000u);
    static constexpr unsigned QueryOption = 7;

    explicit cZoruzozScoreboardViewer(int pageSize);
    ~cZoruzozScoreboardViewer() override;

    bool SetScoreboardID(int id) override;
    int GetScoreboardID() const override { return m_Board; }
    bool SetFilter(int filter) override;
    int GetFilter() const override { return m_Filter; }
    bool SetMyCountry(bool mine) override;
    bool GetMyCountry() const override { return m_MyCountry; }
    int GetScoreboardSize() const override { return m_Size; }
    int GetVersion() const override { return m_Version; }
    bool IsLoading() const override { return m_Loading != Idle; }
    const PlatformLib::ScoreboardEntry* GetEntry(int place) const override;
    int GetUserRank() const override { return m_UserRank; }
    void Reset() override;
    void Refresh() override;

    // One step: starts a fetch when one is due, takes a finished one.
    bool OnWork(double dt) override;
    void Step();

    // Makes, registers and starts a viewer (the factory the account
    // services install).
    static PlatformLib::PPtr<cZoruzozScoreboardViewerBase> Make(int pageSize);

private:
    void StartFetch();
    void TakeResult();
    void DropQuery();

    int m_Board = -1;
    int m_UserRank = -1;
    int m_First = 1;
    int m_Size = 0;
    int m_PageSize;
    int m_Version = 0;
    Qv::u8 m_Loading = Idle;
    Qv::s8 m_Filter = 0;
    bool m_MyCountry = false;
    bool m_RefreshAsked = false;
    bool m_Failed = false;
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> m_Rows;
    PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction> m_Query;
};
