#pragma once
// The leaderboard queries of our game server: a range of places of a board
// (task 2) and the player's friends' scores (task 4, the first 100 places),
// each through one scoreboard query transaction of the signed-in facade.
// On success the query keeps the rows and, as it ends, tells the online
// state's leaderboard-data event what it read.
#include "Process/GetScoreOfFriendsProcess.h"
#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "TOV_GUI/InfoPane/GetHighScoresProcess.h"

// The parts both queries share: the step, the transaction and its reading.
class cQGSScoreboardQuery {
public:
    // The value of every score group.
    static constexpr int AllGroups = int(0x80000000u);

protected:
    // Step 0 of the query: fails it with -1 when nobody is signed in,
    // else sends the transaction and waits for it. Step 1 reads a
    // transaction that ended without error into a new cache. True when
    // the query is done.
    bool WorkQuery(PlatformLib::Process& self, PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& result,
              PlatformLib::eScoreboardTaskType task, int board, int first, int count, unsigned option);

    int m_Step = 0;
    PlatformLib::RCOReference<PlatformLib::GSScoreboardQueryTransaction> m_Transaction;
    int m_ServerBoard = -1;
};

class cQGSGetHighScoresProcess : public cGetHighScoresProcess, private cQGSScoreboardQuery {
public:
    static constexpr unsigned Option = 7;

    cQGSGetHighScoresProcess(int board, int firstRank, int count);

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
};

class cQGSGetScoreOfFriendsProcess : public GetScoreOfFriendsProcess, private cQGSScoreboardQuery {
public:
    static constexpr unsigned Option = 5;
    static constexpr int Places = 100;
    // The ids the leaderboard-data event hands on, in row order.
    static constexpr int MaxEventIDs = 100;

    explicit cQGSGetScoreOfFriendsProcess(int board);

    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
};
