#pragma once
// Leaderboard queries the tests finish themselves: while a ScriptedHighScores
// lives, cGetHighScoresProcess::Create makes queries that wait until the
// test finishes them (with rows, or failed); the last one made is kept and
// the queries made are counted.
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "TOV_GUI/InfoPane/GetHighScoresProcess.h"

namespace testsupport {

class ScriptedHighScoresQuery : public cGetHighScoresProcess {
public:
    ScriptedHighScoresQuery(int board, int firstRank, int count) : cGetHighScoresProcess(board, firstRank, count, false)
    {
    }
    // The query ends with the rows.
    void Finish(const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& rows)
    {
        m_Result = rows;
        SetState(PlatformLib::eProcessState::Finished);
    }
    // The query ends failed.
    void Fail()
    {
        SetError(-1);
        SetState(PlatformLib::eProcessState::Finished);
    }
};

class ScriptedHighScores {
public:
    ScriptedHighScores()
    {
        cGetHighScoresProcess::SetFactory([this](int board, int firstRank, int count) {
            ++m_Created;
            m_Last = PlatformLib::PPtr<ScriptedHighScoresQuery>(new ScriptedHighScoresQuery(board, firstRank, count));
            return PlatformLib::PPtr<cGetHighScoresProcess>(m_Last);
        });
    }
    ~ScriptedHighScores() { cGetHighScoresProcess::SetFactory({}); }
    ScriptedHighScores(const ScriptedHighScores&) = delete;
    ScriptedHighScores& operator=(const ScriptedHighScores&) = delete;

    PlatformLib::PPtr<ScriptedHighScoresQuery> m_Last;
    int m_Created = 0;
};

} // namespace testsupport
