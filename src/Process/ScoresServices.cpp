/*
 * Installs the makers through which score queries, the scoreboard viewer, the notice for a missing
 * game centre sign-in and score submission get their real implementations, and takes them out
 * again. After Start, a high-score query runs through MakeHighScoresQuery, which picks the service
 * by board. Stop empties the same four hooks and stops the Facebook services, but leaves the
 * friends' holder in place.
 */
#include "Process/ScoresServices.h"

#include "Process/AppleGameCenterProcesses.h"
#include "Process/Facebook/FacebookServices.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/MobileSubmitScoreProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSGetHighScoresProcess.h"
#include "Process/QanGameServer/QGSScoreboardViewer.h"
#include "app_delegate.h"

namespace {

PlatformLib::PPtr<cGetHighScoresProcess> MakeHighScoresQuery(int board, int firstRank, int count)
{
    // The board alone decides the service; first rank and count pass through unchanged to either
    // query.
    if (gQANGameServer.IsManagedScoreboard(board))
        return PlatformLib::PPtr<cGetHighScoresProcess>(new cQGSGetHighScoresProcess(board, firstRank, count));
    return PlatformLib::PPtr<cGetHighScoresProcess>(new cAppleGetHighScoresProcess(board, firstRank, count));
}

} // namespace

void ScoresServices::Start()
{
    cGetHighScoresProcess::SetFactory(&MakeHighScoresQuery);
    cZoruzozScoreboardViewerBase::SetServerFactory(&cQGSScoreboardViewer::Make);
    tovAppDelegate::SetGameCenterNotConnectedFactory(
        [] { return PlatformLib::PPtr<PlatformLib::Process>(new ciOSGameCenterNotConnectedProcess()); });
    FacebookServices::Start();
    // The friends' leaderboards are fetched from now on; the service lives
    // until exit.
    FriendsLBInfoHolder::Get();
    // A finished game's pending scores go to our game server and the game
    // centre.
    cSubmitScoreProcess::SetMaker(&cMobileSubmitScoreProcess::Make);
}

void ScoresServices::Stop()
{
    FacebookServices::Stop();
    // From here on these makers are gone until Start installs them again.
    cSubmitScoreProcess::SetMaker(nullptr);
    cGetHighScoresProcess::SetFactory({});
    cZoruzozScoreboardViewerBase::SetServerFactory({});
    tovAppDelegate::SetGameCenterNotConnectedFactory({});
}
