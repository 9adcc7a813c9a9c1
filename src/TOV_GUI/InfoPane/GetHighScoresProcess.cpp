/*
 * Makes leaderboard queries through a replaceable factory, with a plain process object when none
 * is installed.
 */
#include "TOV_GUI/InfoPane/GetHighScoresProcess.h"

#include <utility>

namespace {

// A local static is built on first use, so a factory can be installed even during static
// initialisation.
cGetHighScoresProcess::Factory& InstalledQueries()
{
    static cGetHighScoresProcess::Factory factory;
    return factory;
}

} // namespace

// The cast keeps the low 8 bits of count: 300 becomes 44.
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
    if (InstalledQueries())
        return InstalledQueries()(board, firstRank, count);
    return PlatformLib::PPtr<cGetHighScoresProcess>(new cGetHighScoresProcess(board, firstRank, count, false));
}

void cGetHighScoresProcess::SetFactory(Factory factory) { InstalledQueries() = std::move(factory); }
