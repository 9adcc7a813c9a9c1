/*
 * Keeps the egg unlock progress of each table, as state bits and three scores, in step between
 * memory, the local profile and the game server. A sign-in starts a sync, which downloads the
 * record, checks its hash and passes it to SetProgress, where the local profile's entries are
 * merged in. OnSingleGameEnd and OnBallout then advance the steps and call SaveProgress, whose
 * process writes the profile before it uploads. Nothing is saved before the first SetProgress has
 * set m_Loaded, and a token claim in progress holds back saves and syncs until
 * OnRewardClaimFinished. The processes reach the handler through s_CurrentEggHandler, since it may
 * be gone when they finish.
 */
#include "Process/MEK/KOREggUnlockProgressHandler.h"

#include <cmath>

#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Process/MEK/KOREggUnlockTokenRewardGranterProcess.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "base/delegate.h"
#include "base/jenkins.h"
#include "base/log.h"
#include "table_info_holder.h"
#include "user_profile.h"

Qv::Log log_eggprogress(Qv::log, Qv::PureString("eggprogress"), Qv::LogNotice);

namespace Parameters = PlatformLib::GameServerTelemetryParameters;

namespace {

cKOREggUnlockProgressHandlerImpl* s_CurrentEggHandler = nullptr;

// Ids 1 to 3 have a server parameter each. The 0 for other ids would count as reached by any score
// from 0 up, so OnSingleGameEnd looks up the entry before it asks for a target.
long long CumulativeTargetOf(int tableId)
{
    switch (tableId) {
    case 1:
        return Parameters::ParameterEggProgressComulativeTargetScore_Cinders().Get();
    case 2:
        return Parameters::ParameterEggProgressComulativeTargetScore_KOR().Get();
    case 3:
        return Parameters::ParameterEggProgressComulativeTargetScore_CinderHol().Get();
    default:
        return 0;
    }
}

// The modifier scales the player's own best game into the next target (see TargetOf); 1.0 leaves
// the best unscaled before the rounding.
float OneGameModifierOf(int tableId)
{
    switch (tableId) {
    case 1:
        return Parameters::ParameterEggProgressOneGameModifier_Cinders().Get();
    case 2:
        return Parameters::ParameterEggProgressOneGameModifier_KOR().Get();
    case 3:
        return Parameters::ParameterEggProgressOneGameModifier_CinderHol().Get();
    default:
        return 1.0f;
    }
}

float OneBallModifierOf(int tableId)
{
    switch (tableId) {
    case 1:
        return Parameters::ParameterEggProgressOneBallModifier_Cinders().Get();
    case 2:
        return Parameters::ParameterEggProgressOneBallModifier_KOR().Get();
    case 3:
        return Parameters::ParameterEggProgressOneBallModifier_CinderHol().Get();
    default:
        return 1.0f;
    }
}

// The platform id of the base table's catalogue entry, 0 without one.
long long PLTIDOf(int tableId)
{
    const Qv::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(tableId);
    return info ? static_cast<long long>(info->GetPLTID()) : 0;
}

// Scores become the larger of the two, bits are only added.
void MergeInto(sEggUnlockTableProgress& held, const sEggUnlockEntry& local)
{
    held.m_State = Qv::u8(held.m_State | (local.state & cKOREggUnlockProgressHandlerImpl::MergedBits));
    if (local.values[0] > held.m_BestOneGame)
        held.m_BestOneGame = local.values[0];
    if (local.values[1] > held.m_BestOneBall)
        held.m_BestOneBall = local.values[1];
    if (local.values[2] > held.m_Cumulative)
        held.m_Cumulative = local.values[2];
}

// The held entry of the id, or null.
sEggUnlockTableProgress* EntryOfId(sEggUnlockTableProgress* entries, int tableId)
{
    for (int i = 0; i < cKOREggUnlockProgressHandlerImpl::EntryCount; ++i)
        if (entries[i].m_TableId == tableId)
            return &entries[i];
    return nullptr;
}

// Merges the profile section's entries into the held ones of the same id.
void MergeProfileEntry(sEggUnlockTableProgress* entries, const sEggUnlockEntry& local)
{
    if (sEggUnlockTableProgress* held = EntryOfId(entries, local.id))
        MergeInto(*held, local);
}

// Stores a record in the profile's unlock section and writes the profile.
void WriteProfileCopy(const PlatformLib::DataBuffer& record)
{
    // The section gets a buffer of its own, a byte-for-byte copy that includes the leading hash.
    // The forced write follows SetProgress so that it stores the new contents.
    RCOReference<DataBuffer> copy(new DataBuffer(static_cast<unsigned>(record.GetLength())));
    for (int i = 0; i < record.GetLength(); ++i)
        copy->GetData()[i] = static_cast<Qv::u8>(record.GetData()[i]);
    userProfile.m_EggUnlock.SetProgress(copy);
    userProfile.forceWrite(true);
}

// Adds without wrapping: the sum stops at the 64-bit bounds.
Qv::s64 SaturatingAdd(Qv::s64 a, Qv::s64 b)
{
    Qv::s64 sum = 0;
    // A sum can overflow only when both values have the same sign, so the sign of b tells which
    // bound was passed. A huge cumulative score thus stays at the maximum instead of turning
    // negative and missing its target.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

} // namespace

// ------------------------------------------------------------------ handler

cKOREggUnlockProgressHandlerImpl::cKOREggUnlockProgressHandlerImpl() { Reset(); }

cKOREggUnlockProgressHandlerImpl::~cKOREggUnlockProgressHandlerImpl()
{
    // A newer handler may have taken the place by its own Init, so the pointer is cleared only
    // when it still names this one.
    if (s_CurrentEggHandler == this)
        s_CurrentEggHandler = nullptr;
    if (m_SyncProcess && !m_SyncProcess->IsEnded())
        m_SyncProcess->Cancel();
}

cKOREggUnlockProgressHandlerImpl* cKOREggUnlockProgressHandlerImpl::Current() { return s_CurrentEggHandler; }

void cKOREggUnlockProgressHandlerImpl::Reset()
{
    // Ids start at 1, so entry 1 is table 2: it is the one table unlocked from the start, and
    // GetAvailableReward therefore does not offer it as a reward.
    for (int i = 0; i < EntryCount; ++i) {
        m_Entries[i] = sEggUnlockTableProgress();
        m_Entries[i].m_TableId = Qv::s16(i + 1);
    }
    m_Entries[1].m_State = Unlocked;
}

void cKOREggUnlockProgressHandlerImpl::Init()
{
    // Set before the sign-in handling below, because a finished sync delivers its record through
    // Current() and drops it when there is no handler.
    s_CurrentEggHandler = this;
    Reset();
    m_LastSavedHash = 0;
    m_Loaded = false;
    m_SigninHandler.Register(gQANGameServer.m_StateEvent,
                             Qv::Delegate<void(int)>::create<&cKOREggUnlockProgressHandlerImpl::OnSigninChanged>(this));
    // The player may be signed in already, with no change left to report, so the signed-in state
    // (4) is handled here directly.
    if (gQANGameServer.IsSignedIn())
        OnSigninChanged(4);
    m_SectionLoadedHandler.Register(
        userProfile.m_EggUnlock.m_LoadedEvent,
        Qv::Delegate<void()>::create<&cKOREggUnlockProgressHandlerImpl::OnEggUnlockSectionLoaded>(this));
}

sEggUnlockTableProgress* cKOREggUnlockProgressHandlerImpl::Find(int tableId) { return EntryOfId(m_Entries, tableId); }

const sEggUnlockTableProgress* cKOREggUnlockProgressHandlerImpl::Find(int tableId) const
{
    // The shared helper takes a non-const pointer but only reads the entries, and the result goes
    // back as const.
    return EntryOfId(const_cast<sEggUnlockTableProgress*>(m_Entries), tableId);
}

int cKOREggUnlockProgressHandlerImpl::GetTableEggUnlockProgress(int tableId) const
{
    const sEggUnlockTableProgress* entry = Find(tableId);
    return entry ? entry->m_State : 0;
}

long long cKOREggUnlockProgressHandlerImpl::GetComulativEggProgress(int tableId) const
{
    const sEggUnlockTableProgress* entry = Find(tableId);
    return entry ? entry->m_Cumulative : 0;
}

long long cKOREggUnlockProgressHandlerImpl::GetRequiredComulativeScore(int tableId) const
{
    return CumulativeTargetOf(tableId);
}

// Scales the best score and rounds up to whole millions, with one million as the least. A best of
// 3,200,000 with a modifier of 1.5 gives 4.8, rounded up to 5, so the target is 5,000,000; a best
// of 0 gives 1,000,000.
long long cKOREggUnlockProgressHandlerImpl::TargetOf(float modifier, long long best)
{
    const float q = std::ceil(modifier * static_cast<float>(best) / 1000000.0f);
    // A server's modifier may push the multiple past the 32-bit range (or
    // make it not a number): it stays within 1 and the largest int.
    Qv::s32 millions = 1;
    // The range is tested before the cast, since converting a float beyond the int range is
    // undefined. A value that is not a number fails both comparisons and leaves 1.
    if (q >= 2147483648.0f)
        millions = 2147483647;
    else if (q > 1.0f)
        millions = static_cast<Qv::s32>(q);
    return static_cast<long long>(millions) * 1000000;
}

long long cKOREggUnlockProgressHandlerImpl::GetRequiredOneGameScore(int tableId) const
{
    const sEggUnlockTableProgress* entry = Find(tableId);
    return entry ? TargetOf(OneGameModifierOf(tableId), entry->m_BestOneGame) : 0;
}

long long cKOREggUnlockProgressHandlerImpl::GetRequiredOneBallScore(int tableId) const
{
    const sEggUnlockTableProgress* entry = Find(tableId);
    return entry ? TargetOf(OneBallModifierOf(tableId), entry->m_BestOneBall) : 0;
}

int cKOREggUnlockProgressHandlerImpl::GetAvailableReward(int tableId) const
{
    int slot = -1;
    for (int i = 0; i < EntryCount && slot < 0; ++i)
        if (m_Entries[i].m_TableId == tableId)
            slot = i;
    if (slot < 0 || !(m_Entries[slot].m_State & RewardAvailable))
        return 0;
    // Looks at the other tables in order after this one, wrapping at the end, and offers the first
    // that is still locked. For table 3 in slot 2 the slots tried are 0 and then 1. When the
    // others are all unlocked, the reward is tokens.
    for (int step = 1; step < EntryCount; ++step) {
        const sEggUnlockTableProgress& other = m_Entries[(slot + step) % EntryCount];
        if (!(other.m_State & Unlocked))
            return other.m_TableId;
    }
    return TokenReward;
}

PlatformLib::PPtr<PlatformLib::Process> cKOREggUnlockProgressHandlerImpl::ClaimReward(int tableId, int reward)
{
    sEggUnlockTableProgress* entry = Find(tableId);
    // A null result means nothing was claimed and the state is unchanged. Testing
    // m_ClaimInProgress stops a second claim while the first still runs, as the held state keeps
    // RewardAvailable during that time.
    if (reward == 0 || !m_Loaded || m_ClaimInProgress || !entry || !(entry->m_State & RewardAvailable))
        return PlatformLib::PPtr<PlatformLib::Process>();
    if (reward == TokenReward) {
        // The record sent has the reward taken; the held state keeps it
        // until the grant succeeds, so a failed grant can be claimed again.
        entry->m_State = Qv::u8(entry->m_State & ~RewardAvailable);
        Qv::u64 hash = 0;
        // Built even if unchanged, because the granter needs a record. The bit is put back right
        // after this, so the held state differs from the record until OnRewardClaimFinished
        // reports success.
        const PlatformLib::PPtr<PlatformLib::DataBuffer> record = GetSaveData(false, hash);
        PlatformLib::PPtr<PlatformLib::Process> granter(
            new cKOREggUnlockTokenRewardGranterProcess(m_UserID, record, hash, tableId));
        entry->m_State = Qv::u8(entry->m_State | RewardAvailable);
        m_ClaimInProgress = true;
        return granter;
    }
    sEggUnlockTableProgress* rewarded = Find(reward);
    if (!rewarded || (rewarded->m_State & Unlocked))
        return PlatformLib::PPtr<PlatformLib::Process>();
    // Both changes come before the one save, so a single record carries the new table and the
    // spent reward together. An already unlocked table is refused above, which keeps the reward
    // from being used up for nothing.
    rewarded->m_State = Qv::u8(rewarded->m_State | Unlocked);
    entry->m_State = Qv::u8(entry->m_State & ~RewardAvailable);
    return SaveProgress(false);
}

PlatformLib::PPtr<PlatformLib::Process> cKOREggUnlockProgressHandlerImpl::SaveProgress(bool silent)
{
    // A save now would send a state that still offers the reward being claimed. It is only noted
    // here, and OnRewardClaimFinished makes it up once the claim is settled.
    if (m_ClaimInProgress) {
        m_SavePending = true;
        return PlatformLib::PPtr<PlatformLib::Process>();
    }
    Qv::u64 hash = 0;
    const PlatformLib::PPtr<PlatformLib::DataBuffer> record = GetSaveData(true, hash);
    // No record means that progress is not loaded yet or equals what was last saved, so there is
    // nothing to upload and the caller gets null.
    if (!record)
        return PlatformLib::PPtr<PlatformLib::Process>();
    m_SavePending = false;
    return PlatformLib::PPtr<PlatformLib::Process>(new cSaveEggProgressProcess(m_UserID, record, hash, silent));
}

// Builds the record: an 8-byte hash, then version, entry count and 27 bytes for each entry (2 for
// the id, 1 for the state, 3 times 8 for the scores). Three entries make 6 + 81 = 87 hashed bytes
// and 95 in all. SetProgress reads the fields in this same order, so both must change together.
// The hash is also what SaveProgress compares to skip an unchanged upload.
PlatformLib::PPtr<PlatformLib::DataBuffer> cKOREggUnlockProgressHandlerImpl::GetSaveData(bool skipUnchanged,
                                                                                         Qv::u64& hash)
{
    // Until a sync has delivered, the entries are only defaults plus local merges. Saving them
    // could overwrite better progress on the server.
    if (!m_Loaded)
        return PlatformLib::PPtr<PlatformLib::DataBuffer>();
    char scratch[1024];
    int at = 0;
    auto put = [&](Qv::u64 value, int bytes) {
        // Writes the most significant byte first, whatever the machine's own byte order: the value
        // 1 in 4 bytes becomes 0, 0, 0, 1.
        for (int i = bytes - 1; i >= 0; --i)
            scratch[at++] = static_cast<char>(value >> (8 * i));
    };
    put(RecordVersion, 4);
    put(static_cast<Qv::u16>(EntryCount), 2);
    for (const sEggUnlockTableProgress& entry : m_Entries) {
        put(static_cast<Qv::u16>(entry.m_TableId), 2);
        put(entry.m_State, 1);
        put(static_cast<Qv::u64>(entry.m_BestOneGame), 8);
        put(static_cast<Qv::u64>(entry.m_BestOneBall), 8);
        put(static_cast<Qv::u64>(entry.m_Cumulative), 8);
    }
    hash = Qv::JenkinsHasher::value64(scratch, at);
    if (skipUnchanged && hash == m_LastSavedHash)
        return PlatformLib::PPtr<PlatformLib::DataBuffer>();
    PlatformLib::PPtr<PlatformLib::DataBuffer> record(new PlatformLib::DataBuffer(at + 8));
    int position = 0;
    record->WriteUInt64(position, hash);
    record->Write(position, at, scratch);
    return record;
}

// The pointer is kept after the process is over, so being set is not enough: a sync that failed,
// finished or stopped no longer counts as running.
bool cKOREggUnlockProgressHandlerImpl::SyncRunning() const
{
    return m_SyncProcess && !m_SyncProcess->HasError() && m_SyncProcess->GetState() != PlatformLib::eProcessState::Finished &&
           m_SyncProcess->GetState() != PlatformLib::eProcessState::Stopped;
}

void cKOREggUnlockProgressHandlerImpl::StartSilentSync()
{
    m_SyncProcess = new cSyncEggProgressProcess(m_UserID, true);
}

// Joins a sync that is already running by making it visible, so the caller waits for that one
// instead of starting a second download. Otherwise a leftover that has not ended, such as one with
// an error, is cancelled before a fresh visible sync replaces it.
PlatformLib::PPtr<PlatformLib::Process> cKOREggUnlockProgressHandlerImpl::ValidateProgress()
{
    if (SyncRunning()) {
        static_cast<cSyncEggProgressProcess*>(m_SyncProcess.Get())->BreakSilentMode();
        return m_SyncProcess;
    }
    if (m_SyncProcess && !m_SyncProcess->IsEnded())
        m_SyncProcess->Cancel();
    m_SyncProcess = new cSyncEggProgressProcess(m_UserID, false);
    return m_SyncProcess;
}

void cKOREggUnlockProgressHandlerImpl::SetTableEggState(long long pltid, const sEggUnlockTableProgress& entry)
{
    PlatformLib::GameServerIntState* state =
        PlatformLib::GameServerTelemetryStates::StateTableEggState().GetState(static_cast<int>(pltid));
    // There may be no state for the id, for instance when PLTIDOf found no catalogue entry and
    // gave 0. Only the low three bits of the state are reported.
    if (state)
        state->Set(entry.m_State & 7);
}

// Advances at most one step per game: the game that completes the cumulative step is not tested
// against the one-game target. The best game is recorded only during the cumulative step, so later
// games do not raise the target they are measured against.
void cKOREggUnlockProgressHandlerImpl::OnSingleGameEnd(int tableId, long long score)
{
    sEggUnlockTableProgress* entry = Find(tableId);
    if (!entry)
        return;
    const long long pltid = PLTIDOf(tableId);
    if (!(entry->m_State & StepCumulative)) {
        entry->m_Cumulative = SaturatingAdd(entry->m_Cumulative, score);
        if (score > entry->m_BestOneGame)
            entry->m_BestOneGame = score;
        const long long target = GetRequiredComulativeScore(tableId);
        cEggProgressEvent(pltid, entry->m_Cumulative, target, 1).Trigger();
        if (entry->m_Cumulative >= target) {
            entry->m_State = Qv::u8(entry->m_State | StepCumulative);
            SetTableEggState(pltid, *entry);
        }
    } else if (!(entry->m_State & StepOneGame)) {
        const long long target = GetRequiredOneGameScore(tableId);
        cEggProgressEvent(pltid, score, target, 2).Trigger();
        if (score >= target) {
            entry->m_State = Qv::u8(entry->m_State | StepOneGame);
            SetTableEggState(pltid, *entry);
        }
    }
    // Called even if no step was completed, since the scores may have changed; an unchanged record
    // is filtered out by its hash.
    SaveProgress(true);
}

void cKOREggUnlockProgressHandlerImpl::OnBallout(int tableId, long long ballScore)
{
    sEggUnlockTableProgress* entry = Find(tableId);
    if (!entry || (entry->m_State & StepOneBall))
        return;
    // Until both earlier steps are done, a ball only raises the best. From then on the best stands
    // still and fixes the target: a best of 2,400,000 with a modifier of 1.0 asks for 3,000,000 in
    // one ball.
    if ((entry->m_State & (StepCumulative | StepOneGame)) != (StepCumulative | StepOneGame)) {
        if (ballScore > entry->m_BestOneBall)
            entry->m_BestOneBall = ballScore;
    } else {
        const long long pltid = PLTIDOf(tableId);
        const long long target = GetRequiredOneBallScore(tableId);
        cEggProgressEvent(pltid, ballScore, target, 3).Trigger();
        if (ballScore >= target) {
            entry->m_State = Qv::u8(entry->m_State | StepOneBall);
            SetTableEggState(pltid, *entry);
            // The last step makes the reward claimable. The bit is added after the state has been
            // reported, and the early return above keeps a later ball from granting it again once
            // it is claimed.
            entry->m_State = Qv::u8(entry->m_State | RewardAvailable);
        }
    }
    SaveProgress(true);
}

void cKOREggUnlockProgressHandlerImpl::SetProgress(Qv::u64 userId,
                                                   const PlatformLib::RCOReference<PlatformLib::DataBuffer>& buffer)
{
    // A download started for an earlier user may still finish after a change of user; its record
    // must not land in the current user's progress.
    if (userId != m_UserID)
        return;
    Reset();
    // Set even when the server holds no record: the server has answered, so the defaults may now
    // be saved. A failed download does not get here, and saving stays blocked.
    m_Loaded = true;
    m_LastSavedHash = 0;
    // Too short for its hash and version: no record.
    if (!buffer || buffer->GetLength() < 12)
        return;
    int at = 0;
    const Qv::u64 hash = buffer->ReadUInt64(at);
    if (buffer->ReadUInt32(at) != RecordVersion) {
        m_LastSavedHash = hash;
        return;
    }
    // A version-1 record that does not hold its three entries counts as
    // none: nothing is read past its end.
    if (buffer->GetLength() < RecordSize) {
        log_eggprogress.log_(Qv::LogWarning, "unlock progress: a record of %n bytes is too short; the default stands",
                             buffer->GetLength());
        return;
    }
    // This is the hash of the server's record before the merge below. If the merge changes
    // anything, the next SaveProgress sees a different hash and uploads the result.
    m_LastSavedHash = hash;
    // Skips the entry count; RecordSize above has already made sure that the fixed set of entries
    // is there.
    buffer->ReadInt16(at);
    const sEggUnlockEntry* local = userProfile.m_EggUnlock.GetData();
    for (sEggUnlockTableProgress& entry : m_Entries) {
        entry.m_TableId = buffer->ReadInt16(at);
        entry.m_State = buffer->ReadUInt8(at);
        entry.m_BestOneGame = buffer->ReadInt64(at);
        entry.m_BestOneBall = buffer->ReadInt64(at);
        entry.m_Cumulative = buffer->ReadInt64(at);
        for (int i = 0; i < EntryCount; ++i)
            if (local[i].id == entry.m_TableId) {
                MergeInto(entry, local[i]);
                break;
            }
    }
}

// The profile section may load before or after the server's record. If it comes first, SetProgress
// resets these entries but merges the section again by itself; if it comes later, this merge adds
// it.
void cKOREggUnlockProgressHandlerImpl::OnEggUnlockSectionLoaded()
{
    const sEggUnlockEntry* local = userProfile.m_EggUnlock.GetData();
    for (int i = 0; i < EntryCount; ++i)
        MergeProfileEntry(m_Entries, local[i]);
}

void cKOREggUnlockProgressHandlerImpl::OnRewardClaimFinished(Qv::u64 userId, bool success, int tableId, Qv::u64 hash)
{
    // After a change of user the claim flags belong to the new user, so a late answer for the old
    // one touches nothing.
    if (userId != m_UserID)
        return;
    if (success) {
        if (sEggUnlockTableProgress* entry = Find(tableId))
            entry->m_State = Qv::u8(entry->m_State & ~RewardAvailable);
        m_LastSavedHash = hash;
        // The profile copy still offers the reward; a later sync merges its
        // bits in, so it takes the claimed progress too.
        Qv::u64 held = 0;
        if (const PlatformLib::PPtr<PlatformLib::DataBuffer> record = GetSaveData(false, held))
            WriteProfileCopy(*record);
    }
    // The flags are copied and cleared first, because SaveProgress would only note another pending
    // save while the claim flag is set. A waiting save goes before a waiting sync, whose
    // SetProgress would replace the progress not yet saved.
    m_ClaimInProgress = false;
    const bool save = m_SavePending;
    const bool sync = m_SyncPending;
    m_SavePending = false;
    m_SyncPending = false;
    if (save)
        SaveProgress(true);
    else if (sync)
        StartSilentSync();
}

void cKOREggUnlockProgressHandlerImpl::OnSigninChanged(int state)
{
    if (state != 4)
        return;
    const Qv::u64 current = gQANGameServer.GetUserID();
    // Covers the first sign-in, where no user is known yet (0), and a repeated one of the same
    // user. Held progress is not reset here; the sync replaces it when it delivers.
    if (m_UserID == current || m_UserID == 0) {
        m_UserID = current;
        // A sync result would overwrite the entries while the claim still depends on them, so it
        // waits for OnRewardClaimFinished.
        if (m_ClaimInProgress) {
            m_SyncPending = true;
            return;
        }
        if (SyncRunning())
            return;
        StartSilentSync();
        return;
    }
    // The previous user's progress goes to the previous user first.
    if (m_Loaded || !m_ClaimInProgress)
        SaveProgress(true);
    // The old user's progress, hash and flags are cleared before the new id is set, and m_Loaded
    // goes back to false so that these defaults cannot be saved under the new user before their
    // own record arrives.
    Reset();
    m_LastSavedHash = 0;
    m_Loaded = false;
    if (m_SyncProcess && !m_SyncProcess->IsEnded())
        m_SyncProcess->Cancel();
    m_SyncPending = false;
    m_ClaimInProgress = false;
    m_SavePending = false;
    m_UserID = current;
    StartSilentSync();
}

// --------------------------------------------------------------------- sync

cSyncEggProgressProcess::cSyncEggProgressProcess(Qv::u64 userId, bool silent)
    : PlatformLib::Process(Qv::PureString("cSyncEggProgressProcess"), true), m_UserID(userId), m_Silent(silent)
{
}

cSyncEggProgressProcess::~cSyncEggProgressProcess() = default;

// Runs twice: the first call starts the download and waits for it, the second checks the result
// and ends the process. If the download failed, the handler is not called and keeps what it has.
bool cSyncEggProgressProcess::OnWork(double)
{
    if (m_Step == 0) {
        cQGSDownloadOnlineProfileProcess::sConfig config;
        config.NoWaitMsgBox = false;
        config.CancelableWait = true;
        config.NoErrorMsgBox = false;
        config.NoRetry = false;
        config.UserID = m_UserID;
        config.Silent = m_Silent;
        config.StorageIndex = 0;
        m_Download = new cQGSDownloadOnlineProfileProcess(config);
        WaitForProcess(PlatformLib::ProcessReference(m_Download.Get()), PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                       PlatformLib::eProcessState::Finished);
        m_Step = 1;
        return HasError();
    }
    if (m_Download && m_Download->GetState() == PlatformLib::eProcessState::Finished && !m_Download->HasError()) {
        PlatformLib::RCOReference<PlatformLib::DataBuffer> buffer(m_Download->m_Data.Get());
        // A record needs its 8-byte hash and at least one byte after it. A shorter or damaged one
        // is passed on as null, which SetProgress treats as no record.
        if (buffer && buffer->GetLength() < 9) {
            buffer = nullptr;
        } else if (buffer) {
            int at = 0;
            const Qv::u64 stored = buffer->ReadUInt64(at);
            if (stored != Qv::JenkinsHasher::value64(buffer->GetData() + 8, buffer->GetLength() - 8)) {
                log_eggprogress.log_(Qv::LogWarning, "unlock progress: the server's record does not match its hash");
                buffer = nullptr;
            }
        }
        if (cKOREggUnlockProgressHandlerImpl* handler = cKOREggUnlockProgressHandlerImpl::Current())
            handler->SetProgress(m_Download->m_Config.UserID, buffer);
    }
    return true;
}

void cSyncEggProgressProcess::BreakSilentMode()
{
    if (!m_Silent)
        return;
    // Cleared even if the download does not exist yet, since the first step copies m_Silent into
    // its configuration; a download already under way is told directly.
    m_Silent = false;
    if (m_Download)
        m_Download->BreakSilentMode();
}

// --------------------------------------------------------------------- save

cSaveEggProgressProcess::cSaveEggProgressProcess(Qv::u64 userId, const PlatformLib::PPtr<PlatformLib::DataBuffer>& record,
                                                 Qv::u64 hash, bool silent)
    : PlatformLib::Process(Qv::PureString("cSaveEggProgressProcess"), true),
      m_UserID(userId),
      m_Record(record),
      m_Hash(hash),
      m_Silent(silent)
{
}

cSaveEggProgressProcess::~cSaveEggProgressProcess() = default;

bool cSaveEggProgressProcess::OnWork(double)
{
    switch (m_Step) {
    case -1:
        // The local copy is written before the upload, so progress survives a failed upload and is
        // merged back in by a later sync.
        WriteProfileCopy(*m_Record);
        m_Step = 0;
        return HasError();
    case 0: {
        cQGSUploadOnlineProfileProcess::sConfig config;
        config.NoWaitMsgBox = false;
        config.CancelableWait = true;
        config.NoErrorMsgBox = true;
        config.UserID = m_UserID;
        config.Silent = m_Silent;
        config.StorageIndex = 0;
        config.Data = PlatformLib::RCOReference<PlatformLib::DataBuffer>(m_Record.Get());
        m_Upload = new cQGSUploadOnlineProfileProcess(config);
        WaitForProcess(PlatformLib::ProcessReference(m_Upload.Get()), PlatformLib::eSubProcessFinishTask::None,
                       PlatformLib::eSubProcessFinishTask::None, PlatformLib::eSubProcessFinishTask::Cancel,
                       PlatformLib::eProcessState::Finished);
        m_Step = 1;
        return HasError();
    }
    default:
        // The hash counts as saved only after a successful upload for the user still signed in.
        // After a failure the old hash stays, so the next SaveProgress builds the record again and
        // retries.
        if (m_Upload && m_Upload->GetState() == PlatformLib::eProcessState::Finished && !m_Upload->HasError()) {
            cKOREggUnlockProgressHandlerImpl* handler = cKOREggUnlockProgressHandlerImpl::Current();
            if (handler && handler->GetUserID() == m_UserID)
                handler->SetLastSavedHash(m_Hash);
        }
        return true;
    }
}
