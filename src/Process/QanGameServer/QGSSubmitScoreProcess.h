#pragma once
// One pending score to our game server: the signed-in player's set-score
// transaction on the board's number (a negative board id is sent as its
// absolute value), with the entry's score, context value and attached data.
// Ends with -1 signed out, -2 for a negative score (never sent: it would
// arrive as a huge one), or with the transaction's error.
#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Process.h"
#include "score_list.h"

class cQGSSubmitScoreProcess : public PlatformLib::Process {
public:
    static constexpr int ErrorNotSignedIn = -1;
    // A negative score has no form on the server's unsigned scores.
    static constexpr int ErrorNegativeScore = -2;

    explicit cQGSSubmitScoreProcess(const sScoreListEntry& entry);

    bool OnWork(double dt) override;

    // The board number the server is sent for a leaderboard id: its
    // absolute value; the smallest int, which has none, becomes the largest.
    static int ServerBoard(int leaderboardId);

    const PlatformLib::PPtr<PlatformLib::GSSetScoreTransaction>& GetTransaction() const { return m_Transaction; }

private:
    PlatformLib::PPtr<PlatformLib::GSSetScoreTransaction> m_Transaction;
    int m_Step = 0;
    int m_LeaderboardId;
    long long m_Score;
    PlatformLib::RCOReference<PlatformLib::DataBuffer> m_Data;
    int m_Value;
    unsigned int m_Pending;
};
