/*
 * Carries a finished game's scores from the counter to the server by way of the profile's
 * pending-score list. The constructor fills the counter and queues a legal game's scores; the
 * first OnWork fills the send slots from that list, and OnWork polls them until none is open. An
 * entry is removed here only after its send ended without error, so a failed or cancelled send
 * leaves its score pending.
 */
#include "Standins/Screens/FinishSingleGameProcess.h"

#include <climits>

#include "Process/FriendsLBInfoHolder.h"
#include "Standins/StandinCalls.h"
#include "base/log.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "user_profile.h"

PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> cZoruzozFinishSingleGameProcess::Create(int contextId,
                                                                                          Qv::s64 score,
                                                                                          int legalState, bool offline)
{
    Qv::EmbeddedString<128> text;
    text.format("cZoruzozFinishSingleGameProcess::Create %n %n %n %n", Qv::fs32(contextId), Qv::fs64(score),
                Qv::fs32(legalState), Qv::fbool(offline));
    Standins::recordCall(text);
    PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> process(
        new cZoruzozFinishSingleGameProcess(contextId, score, legalState, offline, true));
    process->Start();
    return process;
}

cZoruzozFinishSingleGameProcess::cZoruzozFinishSingleGameProcess(int contextId, Qv::s64 score, int legalState,
                                                                 bool offline, bool registerNow)
    : PlatformLib::Process(Qv::PureString("cZoruzozFinishSingleGameProcess"), registerNow),
      m_ContextId(contextId), m_LegalState(legalState), m_Offline(offline)
{
    // An invalid game keeps the table's best as it was.
    m_Counter.Init(contextId, score, legalState == 0 ? 0 : 1);
    // Without the friends' super scores there is no wizard score to show.
    const Qv::SharedPointer<FriendsLBNode> friends = FriendsLBInfoHolder::GetLBData(1, -1.0f);
    if (!friends || !friends->m_Data || friends->m_Data->m_Count == 0)
        m_Counter.m_FriendsDone = false;
    // A game that is not legal queues nothing of its own, yet the process still runs and sends
    // what earlier games left.
    if (legalState != 0)
        return;
    // The scores wait in the profile until the server has them.
    ScoreListHandler& pending = userProfile.m_ScoreList;
    const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
    // A table that is not found, or has a negative board number, queues no table score, but the
    // super score below can still be queued.
    if (table && table->leaderboardIdAllTime >= 0)
        pending.AddEntry(table->leaderboardIdAllTime, score, RCOReference<DataBuffer>(), INT_MIN);
    if (m_Counter.m_TotalPublic >= 1)
        pending.AddEntry(SuperScoreBoard, m_Counter.m_TotalPublic, RCOReference<DataBuffer>(), INT_MIN);
}

cZoruzozFinishSingleGameProcess::~cZoruzozFinishSingleGameProcess() = default;

void cZoruzozFinishSingleGameProcess::StartSending()
{
    m_SendCount = 0;
    if (!s_Sender || !s_Sender->IsSignedIn())
        return;
    const Qv::DynamicArray<sScoreListEntry>& entries = userProfile.m_ScoreList.GetEntries();
    // The limit counts started sends, not entries looked at, so skipped entries use up no slot and
    // whatever does not fit stays pending.
    for (Qv::s32 i = 0; i < entries.getCount() && m_SendCount < MaxSends; ++i) {
        const sScoreListEntry& entry = entries[i];
        // Only what the game server still waits for; no negative score
        // reaches it.
        if (!(entry.pending & 1u) || entry.score < 0)
            continue;
        Send& send = m_Sends[m_SendCount];
        send.board = entry.table;
        send.score = entry.score;
        send.process = s_Sender->SendScore(entry.table, entry.score);
        // When a send cannot start, its slot is reused: with three entries of which the second
        // fails, slots 0 and 1 hold the first and third and the count is 2.
        if (send.process)
            ++m_SendCount;
    }
}

bool cZoruzozFinishSingleGameProcess::PollSending()
{
    // Starts as true, so with no sends the process finishes on its first step.
    bool all = true;
    for (int i = 0; i < m_SendCount; ++i) {
        Send& send = m_Sends[i];
        if (!send.process)
            continue;
        if (!send.process->IsEnded()) {
            all = false;
            continue;
        }
        // The slot's own copy of board and score names the entry, so no index into the list has to
        // stay valid between steps.
        if (!send.process->HasError()) {
            // This desktop has no platform game centre: the server's answer
            // delivers the score everywhere it was due.
            userProfile.m_ScoreList.RemoveEntrySafe(send.board, send.score, ScoreListHandler::kNewScorePending);
            ++m_Delivered;
        } else {
            Standins::log_standins.log_(Qv::LogWarning,
                                        "the score %n for board %n was not taken; it waits for the next game",
                                        Qv::fs64(send.score), Qv::fs32(send.board));
        }
        // Emptying the slot, after success or failure, keeps later polls from counting or logging
        // the same answer twice.
        send.process = PlatformLib::PPtr<PlatformLib::Process>();
    }
    return all;
}

bool cZoruzozFinishSingleGameProcess::OnWork(double)
{
    if (!m_Started) {
        m_Started = true;
        // The wizard score counts the friends' super scores: only once they
        // arrived (never offline).
        const Qv::SharedPointer<FriendsLBNode> friends = FriendsLBInfoHolder::GetLBData(1, -1.0f);
        if (friends && friends->m_Data && friends->m_Data->m_Count > 0)
            m_Counter.ValidateWizardScore();
        m_Counter.m_Done = true;
        StartSending();
    }
    if (!PollSending())
        return false;
    // Saved once every send has ended, after the delivered scores were removed from the list.
    userProfile.write();
    return true;
}

bool cZoruzozFinishSingleGameProcess::OnCancel(double dt)
{
    // Drops the slots' references without touching the pending list, so unanswered scores remain
    // there.
    for (int i = 0; i < m_SendCount; ++i)
        m_Sends[i].process = PlatformLib::PPtr<PlatformLib::Process>();
    return PlatformLib::Process::OnCancel(dt);
}
