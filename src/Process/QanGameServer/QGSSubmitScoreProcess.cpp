/*
 * Sends one score in two phases: the first step checks the sign-in and the score and creates the
 * transaction, and later steps poll it until it is finished. A failed check ends the process
 * before any transaction exists, so GetTransaction then returns null. The transaction's error is
 * copied over by hand, because the process polls instead of waiting on it.
 */
#include "Process/QanGameServer/QGSSubmitScoreProcess.h"

#include <climits>

#include "Process/QanGameServer/QANGameServer.h"
#include "base/format.h"
#include "shell_log.h"

namespace {

// The pending entry's attached data as the transaction's buffer (a copy:
// the two byte buffers are different kinds).
PlatformLib::RCOReference<PlatformLib::DataBuffer> ServerData(const RCOReference<DataBuffer>& data)
{
    if (!data)
        return PlatformLib::RCOReference<PlatformLib::DataBuffer>();
    return PlatformLib::RCOReference<PlatformLib::DataBuffer>(new PlatformLib::DataBuffer(
        reinterpret_cast<const char*>(data->GetData()), static_cast<int>(data->GetSize())));
}

} // namespace

// Takes all it needs out of the entry, with the attached bytes copied, so the entry need not
// outlive this call.
cQGSSubmitScoreProcess::cQGSSubmitScoreProcess(const sScoreListEntry& entry)
    : PlatformLib::Process(Qv::PureString("cQGSSubmitScoreProcess"), true), m_LeaderboardId(entry.table),
      m_Score(entry.score), m_Data(ServerData(entry.data)), m_Value(entry.value), m_Pending(entry.pending)
{
}

int cQGSSubmitScoreProcess::ServerBoard(int leaderboardId)
{
    // Negating the smallest int would overflow, which is undefined behaviour. Other ids lose only
    // their sign, so -7 and 7 both give board 7.
    if (leaderboardId == INT_MIN) {
        log_shell.log_(Qv::LogWarning, "the leaderboard id %n has no positive form; %n is sent",
                       Qv::fs32(leaderboardId), Qv::fs32(INT_MAX));
        return INT_MAX;
    }
    return leaderboardId < 0 ? -leaderboardId : leaderboardId;
}

bool cQGSSubmitScoreProcess::OnWork(double)
{
    if (m_Step == 0) {
        const PlatformLib::PPtr<PlatformLib::GameServerTransactionManager> manager =
            gQANGameServer.GetTransactionManager();
        // Tested before the score, so a signed-out player with a negative score gets -1, not -2.
        if (!gQANGameServer.IsSignedIn() || !manager) {
            SetError(ErrorNotSignedIn);
            return true;
        }
        // Must come before the cast to unsigned below, which would turn -1 into
        // 18446744073709551615.
        if (m_Score < 0) {
            log_shell.log_(Qv::LogWarning, "the score %n for board %n is negative: not sent", Qv::fs64(m_Score),
                           Qv::fs32(m_LeaderboardId));
            SetError(ErrorNegativeScore);
            return true;
        }
        m_Transaction = PlatformLib::PPtr<PlatformLib::GSSetScoreTransaction>(new PlatformLib::GSSetScoreTransaction(
            *manager, ServerBoard(m_LeaderboardId), gQANGameServer.GetUserID(), static_cast<Qv::u64>(m_Score),
            m_Value, m_Data));
        m_Step = 1;
        return false;
    }
    // Reached only with m_Step at 1, which is set after m_Transaction, so the pointer is not null
    // here.
    if (m_Transaction->GetState() != PlatformLib::eProcessState::Finished)
        return false;
    if (m_Transaction->HasError())
        SetError(m_Transaction->GetErrorCode());
    return true;
}
