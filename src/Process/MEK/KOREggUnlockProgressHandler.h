#pragma once
// The table-unlock progress of the three base tables for the signed-in
// game-server user. Each table climbs three steps: a score summed over its
// games, a score in one game and a score with one ball; the third step makes
// a reward available (the next locked base table, or buy-in tokens once all
// are unlocked). The progress lives in two copies of one 95-byte record:
// user storage slot 0 on the game server (the main copy) and the profile's
// unlock section; a sync reads the server copy at every sign-in, a save
// writes both after every change. Main thread only.
//
// Record (big-endian): u64 hash of the following 87 bytes (Jenkins lookup2,
// value64), u32 version 1, s16 entry count 3, then three entries of s16
// table id, u8 state, s64 best one-game score, s64 best one-ball score,
// s64 cumulative score. The hash only detects damage and tells whether the
// progress changed since the last save.
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/QanGameServer/QGSOnlineProfileStorageProcess.h"
#include "TOV_GUI/EggUnlockProgress.h"
#include "base/qvtypes.h"

struct sEggUnlockTableProgress {
    Qv::s16 m_TableId = 0;
    Qv::u8 m_State = 0;
    Qv::s64 m_BestOneGame = 0;
    Qv::s64 m_BestOneBall = 0;
    Qv::s64 m_Cumulative = 0;
};

class cKOREggUnlockProgressHandlerImpl : public cKOREggUnlockProgressHandler {
public:
    enum : Qv::u8 {
        StepCumulative = 0x01,
        StepOneGame = 0x02,
        StepOneBall = 0x04,
        RewardAvailable = 0x40,
        Unlocked = 0x80,
        // The bits a merge of two copies carries over.
        MergedBits = 0xC7,
    };
    static constexpr int EntryCount = 3;
    static constexpr int RecordVersion = 1;
    static constexpr int RecordBodySize = 4 + 2 + EntryCount * 27;
    static constexpr int RecordSize = 8 + RecordBodySize;

    cKOREggUnlockProgressHandlerImpl();
    ~cKOREggUnlockProgressHandlerImpl() override;

    // The handler the processes report to: the last one initialised.
    static cKOREggUnlockProgressHandlerImpl* Current();

    void Init();

    int GetTableEggUnlockProgress(int tableId) const override;
    long long GetComulativEggProgress(int tableId) const override;
    long long GetRequiredComulativeScore(int tableId) const override;
    long long GetRequiredOneGameScore(int tableId) const override;
    long long GetRequiredOneBallScore(int tableId) const override;
    int GetAvailableReward(int tableId) const override;
    PlatformLib::PPtr<PlatformLib::Process> ClaimReward(int tableId, int reward) override;
    PlatformLib::PPtr<PlatformLib::Process> SaveProgress(bool silent);
    // The record of the held progress (none while not loaded, or when
    // skipUnchanged and it equals the last saved one); hash gets its hash.
    PlatformLib::PPtr<PlatformLib::DataBuffer> GetSaveData(bool skipUnchanged, Qv::u64& hash);
    PlatformLib::PPtr<PlatformLib::Process> ValidateProgress() override;
    // The progress came from the game server.
    bool IsProgressValidated() const override { return m_Loaded; }
    void OnSingleGameEnd(int tableId, long long score) override;
    void OnBallout(int tableId, long long ballScore) override;
    // A sync's result for the user: the server's record or none.
    void SetProgress(Qv::u64 userId, const PlatformLib::RCOReference<PlatformLib::DataBuffer>& buffer);
    void OnRewardClaimFinished(Qv::u64 userId, bool success, int tableId, Qv::u64 hash);
    void OnSigninChanged(int state);
    void OnEggUnlockSectionLoaded();

    // The one-game or one-ball target for a modifier and a best score: whole
    // millions, at least 1,000,000.
    static long long TargetOf(float modifier, long long best);

    const sEggUnlockTableProgress& GetEntry(int slot) const { return m_Entries[slot]; }
    Qv::u64 GetUserID() const { return m_UserID; }
    Qv::u64 GetLastSavedHash() const { return m_LastSavedHash; }
    void SetLastSavedHash(Qv::u64 hash) { m_LastSavedHash = hash; }
    bool IsLoaded() const { return m_Loaded; }
    bool IsClaimInProgress() const { return m_ClaimInProgress; }
    bool IsSavePending() const { return m_SavePending; }
    bool IsSyncPending() const { return m_SyncPending; }
    PlatformLib::Process* GetSyncProcess() const { return m_SyncProcess.Get(); }

private:
    void Reset();
    sEggUnlockTableProgress* Find(int tableId);
    const sEggUnlockTableProgress* Find(int tableId) const;
    void StartSilentSync();
    bool SyncRunning() const;
    void SetTableEggState(long long pltid, const sEggUnlockTableProgress& entry);

    sEggUnlockTableProgress m_Entries[EntryCount];
    Qv::u64 m_UserID = 0;
    Qv::u64 m_LastSavedHash = 0;
    bool m_Loaded = false;
    bool m_ClaimInProgress = false;
    bool m_SavePending = false;
    bool m_SyncPending = false;
    PlatformLib::PPtr<PlatformLib::Process> m_SyncProcess;
    PlatformLib::EventHandler<void(int)> m_SigninHandler;
    PlatformLib::EventHandler<void()> m_SectionLoadedHandler;
};

// Reads the progress record of the user from the server and hands it to
// the handler; a record that is damaged or too short counts as none. Silent
// until BreakSilentMode.
class cSyncEggProgressProcess : public PlatformLib::Process {
public:
    cSyncEggProgressProcess(Qv::u64 userId, bool silent);
    ~cSyncEggProgressProcess() override;

    bool OnWork(double dt) override;
    void BreakSilentMode();

    bool IsSilent() const { return m_Silent; }
    cQGSDownloadOnlineProfileProcess* GetDownload() const { return m_Download.Get(); }

private:
    Qv::u64 m_UserID;
    bool m_Silent;
    int m_Step = 0;
    PlatformLib::PPtr<cQGSDownloadOnlineProfileProcess> m_Download;
};

// Writes a progress record to the profile section (at once) and then to the
// user's storage slot 0; a successful upload makes its hash the last saved.
class cSaveEggProgressProcess : public PlatformLib::Process {
public:
    cSaveEggProgressProcess(Qv::u64 userId, const PlatformLib::PPtr<PlatformLib::DataBuffer>& record, Qv::u64 hash,
                            bool silent);
    ~cSaveEggProgressProcess() override;

    bool OnWork(double dt) override;

    cQGSUploadOnlineProfileProcess* GetUpload() const { return m_Upload.Get(); }

private:
    Qv::u64 m_UserID;
    PlatformLib::PPtr<PlatformLib::DataBuffer> m_Record;
    Qv::u64 m_Hash;
    bool m_Silent;
    int m_Step = -1;
    PlatformLib::PPtr<cQGSUploadOnlineProfileProcess> m_Upload;
};
