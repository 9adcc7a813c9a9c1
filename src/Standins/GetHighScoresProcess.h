#pragma once
// Stand-in of the leaderboard query that reads a range of ranks of a board
// from the game server: no query is sent. A query made here waits until a
// test finishes it (with rows, or failed); the last one made is kept so
// that tests can find it.
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"

class cGetHighScoresProcess : public PlatformLib::ReferenceCountedObject {
public:
    enum eState { State_Running = 0, State_Finished = 1 };

    // A query of count ranks of the board from the first rank on.
    static PlatformLib::PPtr<cGetHighScoresProcess> Create(int board, int firstRank, int count)
    {
        PlatformLib::PPtr<cGetHighScoresProcess> process(new cGetHighScoresProcess(board, firstRank, count));
        LastCreated() = process;
        ++CreatedCount();
        return process;
    }

    int GetState() const { return m_State; }
    bool IsFinished() const { return m_State == State_Finished; }
    bool IsFailed() const { return m_Failed; }
    // The rows read (null until finished, and when the query failed).
    const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& GetResult() const { return m_Result; }

    int GetBoard() const { return m_Board; }
    int GetFirstRank() const { return m_FirstRank; }
    int GetCount() const { return m_Count; }

    // Tests: the query ends with the rows, or failed.
    void FinishForTest(const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& rows)
    {
        m_Result = rows;
        m_State = State_Finished;
    }
    void FailForTest()
    {
        m_Failed = true;
        m_State = State_Finished;
    }
    // The last query made (tests drop it when they are done).
    static PlatformLib::PPtr<cGetHighScoresProcess>& LastCreated()
    {
        static PlatformLib::PPtr<cGetHighScoresProcess> last;
        return last;
    }
    static int& CreatedCount()
    {
        static int count = 0;
        return count;
    }

private:
    cGetHighScoresProcess(int board, int firstRank, int count) : m_Board(board), m_FirstRank(firstRank), m_Count(count)
    {
    }

    int m_Board;
    int m_FirstRank;
    int m_Count;
    int m_State = State_Running;
    bool m_Failed = false;
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> m_Result;
};
