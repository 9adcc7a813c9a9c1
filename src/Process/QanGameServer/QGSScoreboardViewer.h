#pragma once
// The scoreboard viewer of our game server: it fetches the rows of its board
// and filter through one scoreboard query transaction of the signed-in
// facade whenever it has none or a refresh was asked for. Filter 0 reads
// the board from the first place (task 2), 1 the places around the player
// (task 5), 2 the player and the friends (task 4, ranked 1, 2, 3 ... in the
// server's order). The version rises when a fetch starts and when it ends,
// never while nothing is fetched. A failed fetch leaves no rows and the
// transaction's error on the viewer; nothing more is fetched until a
// refresh or a changed setting.
#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/ZoruzozScoreboardViewer.h"

class cQGSScoreboardViewer : public cZoruzozScoreboardViewer {
public:
    static constexpr unsigned DefaultOptions = 7;
    // The value of every score group.
    static constexpr int AllGroups = int(0x80000000u);

    // Registers the viewer with the process manager.
    cQGSScoreboardViewer(int pageSize, unsigned options);
    ~cQGSScoreboardViewer() override;

    // The factory the scores library installs behind Create.
    static PlatformLib::PPtr<cZoruzozScoreboardViewerBase> Make(int pageSize);

    // Lets a running fetch go (not cancelled), clears the error and asks
    // for a fetch.
    void Refresh() override;
    // Lets a running fetch go (its rows would be of the old board) and
    // unsets the board, the filter and the country setting.
    void Reset() override;
    // Lets a running fetch go and cancels the viewer.
    void Cancel() override;
    // One step; the viewer works for as long as it lives.
    bool OnWork(double dt) override;

    bool IsRefreshAsked() const { return m_RefreshAsked; }

private:
    void StartFetch();
    void TakeAnswer();
    void DropQuery();

    unsigned m_Options;
    bool m_RefreshAsked = false;
    PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction> m_Query;
};
