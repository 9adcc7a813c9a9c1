/*
 * Carries one finished game through a list of states to queued scores, unlocked achievements and a
 * saved profile. Create builds the process, adds the two states and starts it; OnStart hands each
 * state the process and its score counter, OnWork steps the states one at a time, and OnStop
 * finishes them in the order they were added. The game's own score is queued in the base state's
 * Init, the remaining entries in its Finish. Both states read the game from the shared counter,
 * where a nonzero m_Extra marks a game that does not count.
 */
#include "Process/ZoruzozFinishSingleGameProcess.h"

#include "Process/SubmitScoreProcess.h"
#include "Process/FriendsLBData.h"
#include "achievement_handler.h"
#include "cross_promotion_gates.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "shell_log.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "user_profile.h"

// ---------------------------------------------------------------- states

void cZoruzozFinishSingleGameProcessState::Init(cZoruzozFinishSingleGameProcess* process)
{
    m_Process = process;
    // The counter is a member of the process, so this pointer is good only while the process
    // lives. A null process leaves it null, which the Finish methods test for.
    m_Counter = process ? &process->GetScoreCounter() : nullptr;
}

bool cZoruzozFinishSingleGameProcessState::Process(float) { return true; }

void cZoruzozFinishSingleGameProcessState::Finish() {}

// ---------------------------------------------------------------- process

PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> cZoruzozFinishSingleGameProcess::Create(int contextId,
                                                                                          Qv::s64 score,
                                                                                          int legalState, bool flag)
{
    // Tested first so that the text is formatted only when it will be logged.
    if (log_shell.isLogging(Qv::LogInfo)) {
        Qv::EmbeddedString<128> text;
        text.format("single game ended on table %n: score %n, legal state %n", Qv::fs32(contextId), Qv::fs64(score),
                    Qv::fs32(legalState));
        log_shell.log_(Qv::LogInfo, text.view());
    }
    PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> process(
        new cZoruzozFinishSingleGameProcess(contextId, score, legalState, flag, true));
    // Both states have to be in the list before OnStart runs, because Init is called only there; a
    // state added later would keep a null m_Counter and its Finish would return at once. The order
    // counts as well: scores are finished before achievements.
    process->AddState(new cFinishSingleGameBaseState());
    process->AddState(new cCheckMEKAchievements());
    // Every ended single game counts, whether it counts for the scores or not.
    cKORSyncPlayedGamesProcess::Get()->IncrementGamesPlayed();
    process->Start();
    return process;
}

cZoruzozFinishSingleGameProcess::cZoruzozFinishSingleGameProcess(int contextId, Qv::s64 score, int legalState,
                                                                 bool flag, bool registerNow)
    : PlatformLib::Process(Qv::PureString("cZoruzozFinishSingleGameProcess"), registerNow), m_LegalState(legalState),
      m_Flag(flag)
{
    // A valid game above the table's best is the new best from now on.
    m_Counter.Init(contextId, score, legalState);
}

cZoruzozFinishSingleGameProcess::~cZoruzozFinishSingleGameProcess() { DeleteStates(); }

void cZoruzozFinishSingleGameProcess::DeleteStates()
{
    // Clearing the slots and the count leaves nothing for a second call to delete. That matters
    // after a cancel, when OnCancel has emptied the list and the destructor calls this again.
    for (int i = 0; i < m_StateCount; ++i) {
        delete m_States[i];
        m_States[i] = nullptr;
    }
    m_StateCount = 0;
}

bool cZoruzozFinishSingleGameProcess::AddState(cZoruzozFinishSingleGameProcessState* state)
{
    if (!state)
        return false;
    // Ownership passes to the process even when the list is full, so the caller must not touch the
    // state after a false. The name is logged before the delete because it lives in the state.
    if (m_StateCount >= MaxStates) {
        log_shell.log_(Qv::LogWarning, "the end of the game takes no state beyond %n: %n left out", Qv::fs32(MaxStates),
                       state->GetName());
        delete state;
        return false;
    }
    m_States[m_StateCount++] = state;
    return true;
}

cZoruzozFinishSingleGameProcessState* cZoruzozFinishSingleGameProcess::FindState(const Qv::PureString& name) const
{
    for (int i = 0; i < m_StateCount; ++i)
        if (m_States[i]->GetName() == name)
            return m_States[i];
    return nullptr;
}

void cZoruzozFinishSingleGameProcess::SetSubmitScoreProcess(PlatformLib::Process* process)
{
    m_SubmitProcess = PlatformLib::PPtr<PlatformLib::Process>(process);
}

bool cZoruzozFinishSingleGameProcess::OnStart(double)
{
    m_CurrentState = 0;
    for (int i = 0; i < m_StateCount; ++i)
        m_States[i]->Init(this);
    return true;
}

bool cZoruzozFinishSingleGameProcess::OnWork(double dt)
{
    // At most one state is stepped per call. The two states Create adds use the default step,
    // which is done at once, so they take two calls: the index goes from 0 to 1, then to 2, which
    // equals the count. An empty list ends on the first call.
    if (m_CurrentState < m_StateCount && m_States[m_CurrentState]->Process(static_cast<float>(dt)))
        ++m_CurrentState;
    return m_CurrentState >= m_StateCount;
}

bool cZoruzozFinishSingleGameProcess::OnStop(double)
{
    // Every Finish comes before the write below, so the score entries queued there are part of the
    // saved profile.
    for (int i = 0; i < m_StateCount; ++i)
        m_States[i]->Finish();
    // The results are on disk at once, whatever the save throttle says.
    userProfile.forceWrite(true);
    return true;
}

bool cZoruzozFinishSingleGameProcess::OnCancel(double dt)
{
    // No finishing step runs and nothing is written.
    DeleteStates();
    return PlatformLib::Process::OnCancel(dt);
}

// ---------------------------------------------------------------- base state

void cFinishSingleGameBaseState::Init(cZoruzozFinishSingleGameProcess* process)
{
    // The base Init sets m_Counter, so it has to run before the test that follows. Queueing the
    // score here, at the start, means it is already in the list when Finish looks for pending
    // entries.
    cZoruzozFinishSingleGameProcessState::Init(process);
    if (!m_Counter || m_Counter->m_Extra != 0)
        return;
    const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(m_Counter->m_Table);
    if (!table) {
        log_shell.log_(Qv::LogWarning, "the ended game's table %n is not in the catalogue: its score is not queued",
                       Qv::fs32(m_Counter->m_Table));
        return;
    }
    // -1 is a table without a board of its own: sent as board 1 it would
    // land on the combined scores' board.
    if (table->leaderboardIdAllTime == -1) {
        log_shell.log_(Qv::LogWarning, "the table %n has no leaderboardId_allTime: its score is not queued",
                       Qv::fs32(m_Counter->m_Table));
        return;
    }
    if (m_Counter->m_Score < 0) {
        log_shell.log_(Qv::LogWarning, "the ended game's score %n is negative: not queued", Qv::fs64(m_Counter->m_Score));
        return;
    }
    userProfile.m_ScoreList.AddEntry(table->leaderboardIdAllTime, m_Counter->m_Score, RCOReference<DataBuffer>(),
                                     cZoruzozFinishSingleGameProcess::ScoreContext);
}

void cFinishSingleGameBaseState::Finish()
{
    if (!m_Counter || !m_Process)
        return;
    // This may set m_FriendsDone, which is read again below to decide whether the wizard score is
    // queued, so it has to come first.
    if (!m_Counter->m_FriendsDone)
        m_Counter->ValidateWizardScore();
    ScoreListHandler& pending = userProfile.m_ScoreList;
    if (m_Counter->m_Extra == 0) {
        if (m_Counter->m_Done) {
            // The total goes in as a native value. It is queued only if its public value reaches
            // 1, but what is sent is the scoreboard value.
            cZoruzozSuperScore super;
            super.SetNativeValue(m_Counter->m_Total);
            if (super.GetPublicValue() >= 1)
                pending.AddEntry(cZoruzozFinishSingleGameProcess::SuperScoreBoard, super.GetScoreboardValue(),
                                 RCOReference<DataBuffer>(), cZoruzozFinishSingleGameProcess::ScoreContext);
            if (m_Counter->m_FriendsDone && m_Counter->m_FriendsResult >= 1)
                pending.AddEntry(cZoruzozFinishSingleGameProcess::WizardScoreBoard, m_Counter->m_FriendsResult,
                                 RCOReference<DataBuffer>(), cZoruzozFinishSingleGameProcess::ScoreContext);
        }
        // Unlike boards 1 and 2, this entry does not depend on m_Done, and it is the one that
        // carries the process's attached data.
        if (m_AdditionalLeaderboardId != -1)
            pending.AddEntry(m_AdditionalLeaderboardId, m_Counter->m_Score, m_Process->GetAttachedData(),
                             cZoruzozFinishSingleGameProcess::ScoreContext);
    }
    // What earlier games left is offered again, after any game.
    if (pending.GetEntries().getCount() > 0)
        m_Process->SetSubmitScoreProcess(cSubmitScoreProcess::Create().Get());
}

// ---------------------------------------------------------------- achievements

void cCheckMEKAchievements::Unlock(int id)
{
    cZoruzozAchievementHandler::Get().SetUnlockedIfNot(id);
    // Only the list is bounded; the handler has been told either way. One run of Finish adds at
    // most three ids, which fit in the five slots.
    if (m_UnlockedCount < MaxUnlocked)
        m_Unlocked[m_UnlockedCount++] = id;
}

// Works in two stages: C from the saved best scores, then A and B from the player's place on the
// friends' board. The early returns of the second stage leave an unlock of C standing.
void cCheckMEKAchievements::Finish()
{
    cZoruzozAchievementHandler& handler = cZoruzozAchievementHandler::Get();
    if (!m_Counter || m_Counter->m_Extra != 0 || !handler.AchievementsEnabled() || handler.m_SocialTrophyGroups.empty())
        return;
    const cZoruzozAchievementHandler::sSocialTrophyGroup& group = handler.m_SocialTrophyGroups.front();
    // A group with fewer than three trophies yields -1 for the missing ones, and the unlock tests
    // below skip an id of -1.
    auto idAt = [&](std::size_t i) { return i < group.m_Trophies.size() ? group.m_Trophies[i].m_AchievementId : -1; };
    const int a = idAt(0);
    const int b = idAt(1);
    const int c = idAt(2);
    // Read once, before anything of this game is unlocked.
    const bool aDone = a != -1 && handler.IsAchivementUnlocked(a);
    const bool bDone = b != -1 && handler.IsAchivementUnlocked(b);
    const bool cDone = c != -1 && handler.IsAchivementUnlocked(c);
    if (c != -1 && aDone && bDone && cDone)
        return;

    // Reaching the target exactly is enough. Bests of 60,000,000, 50,000,000 and 49,999,999 count
    // as two tables, so C stays locked.
    int baseTables = 0;
    for (int table = 1; table <= 3; ++table)
        if (static_cast<Qv::u64>(userProfile.tableNode(table).bestScore) >= static_cast<Qv::u64>(BaseTableTarget))
            ++baseTables;
    if (c != -1 && !cDone && baseTables == 3)
        Unlock(c);

    const Qv::SharedPointer<cTableInfoBase> table = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    if (!table)
        return;
    const int board = table->leaderboardIdAllTime;
    const Qv::SharedPointer<FriendsLBNode> node = FriendsLB::GetLBData(board, -1.0f);
    if (!node || !node->m_Data)
        return;
    const long long score = m_Counter->m_Score;
    {
        // The player's row may be older than this game. A missing row or a lower score is updated
        // first, so that the place worked out below takes this game into account; an equal or
        // higher score is left alone.
        const FriendsLBData& data = *node->m_Data;
        const bool hasRow = data.m_OwnIndex >= 0 && data.m_OwnIndex < data.m_Count;
        if (!hasRow || data.m_Entries[data.m_OwnIndex].m_Score < score)
            FriendsLB::UpdateNode(board, score);
    }
    // The data is looked up again after the possible update instead of reusing the reference from
    // the block above, since the node may hold different data by now.
    if (!node->m_Data)
        return;
    const FriendsLBData& data = *node->m_Data;
    if (data.m_OwnIndex < 0 || data.m_OwnIndex >= data.m_Count)
        return;
    // Rows after the player's own are the friends below. With 12 rows, own index 1 gives 12 - 1 -
    // 1 = 10 and qualifies for A and B, index 10 gives 1 and only A, and index 11 gives 0 and
    // neither.
    const int below = data.m_Count - data.m_OwnIndex - 1;
    if (below < 1)
        return;
    if (a != -1 && !aDone)
        Unlock(a);
    if (b != -1 && !bDone && below >= FriendsBelowForB)
        Unlock(b);
}
