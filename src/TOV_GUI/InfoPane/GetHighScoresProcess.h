#pragma once
// The leaderboard query that reads a range of places of a board: a one-shot
// process whose result is a scoreboard cache. Callers go through Create and
// poll until the query has finished; a finished query with its error flag
// set has no data.
//
// The scores library installs the real queries (the game server's, or the
// game centre's for a board the game server does not manage) at start-up.
// Without them Create makes a query that never finishes.
#include <functional>

#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class cGetHighScoresProcess : public PlatformLib::Process {
public:
    using Factory = std::function<PlatformLib::PPtr<cGetHighScoresProcess>(int board, int firstRank, int count)>;

    // A query of count places of the board from the first rank on (the
    // count is kept in 8 bits); null for the board -1.
    static PlatformLib::PPtr<cGetHighScoresProcess> Create(int board, int firstRank, int count);
    // What Create makes from now on (empty: queries that never finish).
    static void SetFactory(Factory factory);

    bool IsFinished() const { return GetState() == PlatformLib::eProcessState::Finished; }
    bool IsFailed() const { return HasError(); }
    // The rows read (null until the query has succeeded).
    const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& GetResult() const { return m_Result; }

    int GetBoard() const { return m_LeaderboardID; }
    int GetFirstRank() const { return m_FirstRank; }
    int GetCount() const { return m_Count; }
    Qv::u8 GetPlatformStep() const { return m_PlatformStep; }

protected:
    // With registerNow the query starts on the process manager's next update.
    cGetHighScoresProcess(int board, int firstRank, int count, bool registerNow);

    int m_LeaderboardID;
    int m_FirstRank;
    // Only the game centre's query uses it: 0 not started, 1 waiting, 2 stored.
    Qv::u8 m_PlatformStep = 0;
    Qv::u8 m_Count;
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> m_Result;
};
