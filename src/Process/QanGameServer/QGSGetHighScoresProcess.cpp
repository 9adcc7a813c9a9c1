/*
 * Sends one scoreboard query to the game server and publishes the rows it brings back. Both query
 * classes run WorkQuery from OnWork: the first call starts the transaction and waits, the second
 * turns its answer into a cache in m_Result. OnStop then triggers the leaderboard-data event, but
 * only when there is a result and no error, so listeners hear nothing of a failed query. The two
 * differ in the task, the range, the option and the ids that the friends' event carries.
 */
#include "Process/QanGameServer/QGSGetHighScoresProcess.h"

#include "Process/QanGameServer/QANGameServer.h"
#include "base/syserror.h"
#include "net.h"

bool cQGSScoreboardQuery::WorkQuery(PlatformLib::Process& self, PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& result,
                               PlatformLib::eScoreboardTaskType task, int board, int first, int count, unsigned option)
{
    if (m_Step == 0) {
        // The manager is empty when nobody is signed in, and a signed-in facade that returns none
        // is treated alike: the query ends with -1 before a transaction is made.
        const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager =
            gQANGameServer.IsSignedIn() ? gQANGameServer.GetTransactionManager()
                                        : PlatformLib::PPtr<PlatformLib::GameServerTransactionManager>();
        if (!manager) {
            self.SetError(-1);
            return true;
        }
        m_ServerBoard = gQANGameServer.ConvertScoreboardID(board);
        m_Transaction = new PlatformLib::GSScoreboardQueryTransaction(*manager, task, m_ServerBoard,
                                                                      gQANGameServer.GetUserID(), first, count,
                                                                      AllGroups, option);
        // The transaction's error becomes the query's; a cancelled
        // transaction cancels the query.
        self.WaitForProcess(PlatformLib::ProcessReference(m_Transaction.Get()), PlatformLib::eSubProcessFinishTask::None,
                            PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                            PlatformLib::eProcessState::Finished);
        // Moves on before waiting, so that the next call reads the answer instead of sending a
        // second transaction.
        m_Step = 1;
        return false;
    }
    Qv::fatalUnless(m_Step == 1, "a leaderboard query is in a step it never takes");
    // After an error result stays unset, yet the query still counts as done; OnStop tells the two
    // outcomes apart.
    if (m_Transaction && !m_Transaction->HasError()) {
        result = new PlatformLib::ScoreboardCache();
        result->Read(*m_Transaction);
    }
    return true;
}

cQGSGetHighScoresProcess::cQGSGetHighScoresProcess(int board, int firstRank, int count)
    : cGetHighScoresProcess(board, firstRank, count, true)
{
}

bool cQGSGetHighScoresProcess::OnWork(double)
{
    return WorkQuery(*this, m_Result, PlatformLib::eScoreboardTaskType_QueryRange, m_LeaderboardID, m_FirstRank, m_Count,
                Option);
}

bool cQGSGetHighScoresProcess::OnStop(double)
{
    // Also covers a query that stopped before its answer was read, where no error need be set but
    // m_Result is still empty.
    if (HasError() || !m_Result)
        return true;
    sLBDataInfo info;
    info.m_LeaderboardID = m_LeaderboardID;
    info.m_Kind = 0;
    info.m_RowCount = Qv::u8(m_Result->GetEntryCount());
    info.m_Size = m_Result->GetSize();
    net.eLeaderboardDataEvent.Trigger(this, info, m_Result);
    return true;
}

cQGSGetScoreOfFriendsProcess::cQGSGetScoreOfFriendsProcess(int board) : GetScoreOfFriendsProcess(board) {}

bool cQGSGetScoreOfFriendsProcess::OnWork(double)
{
    return WorkQuery(*this, m_Result, PlatformLib::eScoreboardTaskType_QueryFriends, m_LeaderboardID, 1, Places, Option);
}

bool cQGSGetScoreOfFriendsProcess::OnStop(double)
{
    if (HasError() || !m_Result)
        return true;
    // The event names the first hundred rows, in the result's order; the
    // rows beyond stay in the result.
    Qv::DynamicArray<PlatformLib::OnlineID> ids;
    // With 130 rows, ids holds the first 100 while m_RowCount says 130, so a listener must not use
    // the row count to walk the ids.
    for (int i = 0; i < m_Result->GetEntryCount() && ids.getCount() < MaxEventIDs; ++i)
        ids.add(m_Result->GetEntry(i)->m_User);
    sLBDataInfo info;
    info.m_LeaderboardID = m_LeaderboardID;
    info.m_Kind = 2;
    info.m_RowCount = Qv::u8(m_Result->GetEntryCount());
    info.m_Size = m_Result->GetSize();
    // Points at a local array that is gone once OnStop returns; a listener that needs the ids
    // later has to copy them.
    info.m_IDs = &ids;
    net.eLeaderboardDataEvent.Trigger(this, info, m_Result);
    return true;
}
