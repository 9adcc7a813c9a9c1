#include "TOV_GUI/InfoPane/GetHighScoresProcess.h"

#include <utility>

namespace {

cGetHighScoresProcess::Factory& InstalledQueries()
{
    static cGetHighScoresProcess::Factory factory;
    return factory;
}

} // namespace

cGetHighScoresProcess::cGetHighScoresProcess(int board, int firstRank, int count, bool registerNow)
    : PlatformLib::Process(Qv::PureString("cGetHighScoresProcess"), registerNow),
      m_LeaderboardID(board),
      m_FirstRank(firstRank),
      m_Count(Qv::u8(count))
{
}

PlatformLib::PPtr<cGetHighScoresProcess> cGetHighScoresProcess::Create(int board, int firstRank, int count)
{
    if (board == -1)
        return PlatformLib::PPtr<cGetHighScoresProcess>();
    PlatformLib::PPtr<cGetHighScoresProcess> process;
    if (InstalledQueries())
        process = InstalledQueries()(board, firstRank, count);
    else
        process = new cGetHighScoresProcess(board, firstRank, count, false);
    LastCreated() = process;
    ++CreatedCount();
    return process;
}

void cGetHighScoresProcess::SetFactory(Factory factory) { InstalledQueries() = std::move(factory); }

void cGetHighScoresProcess::FinishForTest(const PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& rows)
{
    m_Result = rows;
    SetState(PlatformLib::eProcessState::Finished);
}

void cGetHighScoresProcess::FailForTest()
{
    SetError(-1);
    SetState(PlatformLib::eProcessState::Finished);
}

PlatformLib::PPtr<cGetHighScoresProcess>& cGetHighScoresProcess::LastCreated()
{
    static PlatformLib::PPtr<cGetHighScoresProcess> last;
    return last;
}

int& cGetHighScoresProcess::CreatedCount()
{
    static int count = 0;
    return count;
}
