/*
 * Answers questions about table-unlock progress and reward claims through one replaceable handler.
 * Callers go through Get, which prefers the installed handler and otherwise creates a fallback on
 * first use. The base methods here answer from plain members: the progress getters share
 * FindProgress, and ClaimReward records its arguments and hands out a prepared process.
 */
#include "TOV_GUI/EggUnlockProgress.h"

namespace {

// Borrowed, not owned: Install stores the pointer and nothing here deletes it.
cKOREggUnlockProgressHandler* s_InstalledHandler = nullptr;

} // namespace

cKOREggUnlockProgressHandler* cKOREggUnlockProgressHandler::Get()
{
    if (s_InstalledHandler)
        return s_InstalledHandler;
    // Made once, kept to the end of the run.
    static cKOREggUnlockProgressHandler* values = new cKOREggUnlockProgressHandler();
    return values;
}

void cKOREggUnlockProgressHandler::Install(cKOREggUnlockProgressHandler* handler) { s_InstalledHandler = handler; }

cKOREggUnlockProgressHandler::~cKOREggUnlockProgressHandler()
{
    // Only the installed handler clears the slot, so destroying another one leaves the
    // installation alone and Get never returns a destroyed handler.
    if (s_InstalledHandler == this)
        s_InstalledHandler = nullptr;
}

PlatformLib::PPtr<PlatformLib::Process> cKOREggUnlockProgressHandler::ValidateProgress()
{
    return PlatformLib::PPtr<PlatformLib::Process>();
}

void cKOREggUnlockProgressHandler::OnSingleGameEnd(int, long long) {}

void cKOREggUnlockProgressHandler::OnBallout(int, long long) {}

PlatformLib::PPtr<PlatformLib::Process> cKOREggUnlockProgressHandler::ClaimReward(int tableId, int reward)
{
    // Counted and recorded before the reward is checked, so claims that return null show up as
    // well.
    ++m_ClaimCount;
    m_LastClaimTable = tableId;
    m_LastClaimReward = reward;
    // A claim already running, no reward or a table reward: nothing to wait for.
    if (reward != TokenReward)
        return PlatformLib::PPtr<PlatformLib::Process>();
    // The prepared process is handed out once. A second token claim returns null unless
    // m_NextClaim is set again.
    PlatformLib::PPtr<PlatformLib::Process> claim = m_NextClaim;
    m_NextClaim = PlatformLib::PPtr<PlatformLib::Process>();
    return claim;
}

// One value answers for every table.
int cKOREggUnlockProgressHandler::GetAvailableReward(int) const { return m_AvailableReward; }

// The pointer leads into m_Progress, so it must not be kept across SetProgressForTest or
// ClearProgressForTest.
const cKOREggUnlockProgressHandler::sTableProgress* cKOREggUnlockProgressHandler::FindProgress(int tableId) const
{
    for (const sEntry& entry : m_Progress)
        if (entry.m_Table == tableId)
            return &entry.m_Progress;
    return nullptr;
}

int cKOREggUnlockProgressHandler::GetTableEggUnlockProgress(int tableId) const
{
    const sTableProgress* progress = FindProgress(tableId);
    return progress ? progress->m_Bits : 0;
}

long long cKOREggUnlockProgressHandler::GetRequiredComulativeScore(int tableId) const
{
    const sTableProgress* progress = FindProgress(tableId);
    return progress ? progress->m_RequiredCumulative : 0;
}

long long cKOREggUnlockProgressHandler::GetComulativEggProgress(int tableId) const
{
    const sTableProgress* progress = FindProgress(tableId);
    return progress ? progress->m_Cumulative : 0;
}

long long cKOREggUnlockProgressHandler::GetRequiredOneGameScore(int tableId) const
{
    const sTableProgress* progress = FindProgress(tableId);
    return progress ? progress->m_RequiredOneGame : 0;
}

long long cKOREggUnlockProgressHandler::GetRequiredOneBallScore(int tableId) const
{
    const sTableProgress* progress = FindProgress(tableId);
    return progress ? progress->m_RequiredOneBall : 0;
}

void cKOREggUnlockProgressHandler::SetProgressForTest(int tableId, const sTableProgress& progress)
{
    // Replacing in place keeps one entry per table, so FindProgress can stop at the first match.
    for (sEntry& entry : m_Progress)
        if (entry.m_Table == tableId) {
            entry.m_Progress = progress;
            return;
        }
    m_Progress.push_back(sEntry{tableId, progress});
}

// Claim records, the available reward and m_NextClaim keep their values.
void cKOREggUnlockProgressHandler::ClearProgressForTest() { m_Progress.clear(); }

cKOREggUnlockProgressHandler& EggUnlockProgressHandler() { return *cKOREggUnlockProgressHandler::Get(); }
