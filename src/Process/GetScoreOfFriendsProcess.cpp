/*
 * Picks the query for reading friends' scores on one board and hands it out in a reference-counted
 * pointer. The choice is made once, in Create, so callers hold only the base type and poll it.
 */
#include "Process/GetScoreOfFriendsProcess.h"

#include "Process/AppleGameCenterProcesses.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/QGSGetHighScoresProcess.h"
#include "base/syserror.h"

GetScoreOfFriendsProcess::GetScoreOfFriendsProcess(int board)
    : PlatformLib::Process(Qv::PureString("GetScoreOfFriendsProcess"), true), m_LeaderboardID(board)
{
}

PlatformLib::PPtr<GetScoreOfFriendsProcess> GetScoreOfFriendsProcess::Create(int board)
{
    if (board == -1)
        return PlatformLib::PPtr<GetScoreOfFriendsProcess>();
    if (gQANGameServer.IsManagedScoreboard(board))
        return PlatformLib::PPtr<GetScoreOfFriendsProcess>(new cQGSGetScoreOfFriendsProcess(board));
    return PlatformLib::PPtr<GetScoreOfFriendsProcess>(new cAppleGetScoreOfFriendsProcess(board));
}

// Stops the program for a form that does not override it.
void GetScoreOfFriendsProcess::GetFriendList()
{
    Qv::fatalStop("no form of the friends' leaderboard query keeps a friend list");
}
