#pragma once
// The leaderboard query that reads the scores of the player's friends on a
// board: a one-shot process whose result is a scoreboard cache. Callers go
// through Create and poll until the query has finished; a finished query
// with its error flag set has no data.
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class GetScoreOfFriendsProcess : public PlatformLib::Process {
public:
    // The game server's query for a board it manages (every board), else
    // the game centre's; null for the board -1.
    static PlatformLib::PPtr<GetScoreOfFriendsProcess> Create(int board);

    // No form of the query keeps a friend list of its own: asking for one
    // is a program error and stops the program.
    virtual void GetFriendList();

    bool IsFinished() const { return GetState() == PlatformLib::eProcessState::Finished; }
    // The rows read (null until the query has succeeded).
    const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& GetResult() const { return m_Result; }
    int GetBoard() const { return m_LeaderboardID; }
    Qv::u8 GetPlatformStep() const { return m_PlatformStep; }

protected:
    // The query starts on the process manager's next update.
    explicit GetScoreOfFriendsProcess(int board);

    int m_LeaderboardID;
    // Only the game centre's query uses it: 0 not started, 1 waiting, 2 stored.
    Qv::u8 m_PlatformStep = 0;
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> m_Result;
};
