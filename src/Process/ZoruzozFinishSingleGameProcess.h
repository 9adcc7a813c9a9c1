#pragma once
// The end of a single game: turns the finished game into lasting results.
// Created at the game's end (the table's best score is recorded in the
// profile at once and the played games counted), it runs a list of states:
// each is initialised when the process starts, steps one after the other
// while it works and is finished, in order, when it stops. The base state
// queues the game's score for the table's all-time board and the combined
// and wizard scores for boards 1 and 2 in the profile's pending-score list
// and starts the submission of everything pending; the achievement check
// unlocks the score achievements of the first trophy group. The profile is
// then written at once. A game that does not count (legal state other than
// 0) changes nothing, but still submits what earlier games left pending.
// The result screens wait until the process has finished and then read its
// score counter and the unlocked achievements. Main thread only.
#include "Process/PlatformLib/Process.h"
#include "base/purestring.h"
#include "score_list.h"

class cZoruzozFinishSingleGameProcess;

// One state of the end-of-game process. The state belongs to its process
// and keeps a plain pointer back to it (a counted one would keep both alive
// for good).
class cZoruzozFinishSingleGameProcessState {
public:
    explicit cZoruzozFinishSingleGameProcessState(const char* name) : m_Name(name) {}
    virtual ~cZoruzozFinishSingleGameProcessState() = default;
    cZoruzozFinishSingleGameProcessState(const cZoruzozFinishSingleGameProcessState&) = delete;
    cZoruzozFinishSingleGameProcessState& operator=(const cZoruzozFinishSingleGameProcessState&) = delete;

    // Takes the process and points at its score counter.
    virtual void Init(cZoruzozFinishSingleGameProcess* process);
    // One frame's step; true once done.
    virtual bool Process(float dt);
    // The finishing step as the process stops.
    virtual void Finish();

    const Qv::PureString& GetName() const { return m_Name; }

protected:
    Qv::PureString m_Name;
    cZoruzozScoreCounter* m_Counter = nullptr;
    cZoruzozFinishSingleGameProcess* m_Process = nullptr;
};

class cZoruzozFinishSingleGameProcess : public PlatformLib::Process {
public:
    static constexpr int MaxStates = 16;
    // The board of the combined (super) score and of the wizard score.
    static constexpr int SuperScoreBoard = 1;
    static constexpr int WizardScoreBoard = 2;
    // The context value every score entry of this game carries.
    static constexpr int ScoreContext = -2147483647 - 1;

    // The legal state: 0 legal, 1 slow motion used, 2 operator settings not
    // at their defaults. The flag is kept and has no effect here. The new
    // process, registered; it starts with the next update.
    static PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> Create(int contextId, Qv::s64 score, int legalState,
                                                                     bool flag);
    // The process without states (Create adds them); tests may make one that
    // nothing registers.
    cZoruzozFinishSingleGameProcess(int contextId, Qv::s64 score, int legalState, bool flag, bool registerNow);
    ~cZoruzozFinishSingleGameProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;

    // Appends a state the process then owns; false (the state deleted) when
    // the list is full.
    bool AddState(cZoruzozFinishSingleGameProcessState* state);
    // The first state of that name, or null.
    cZoruzozFinishSingleGameProcessState* FindState(const Qv::PureString& name) const;
    int GetStateCount() const { return m_StateCount; }
    // The submission started for this game end, kept, never waited for.
    void SetSubmitScoreProcess(PlatformLib::Process* process);
    const PlatformLib::PPtr<PlatformLib::Process>& GetSubmitScoreProcess() const { return m_SubmitProcess; }
    // Attached to the additional board's entry (nothing sets it).
    const RCOReference<DataBuffer>& GetAttachedData() const { return m_AttachedData; }

    cZoruzozScoreCounter& GetScoreCounter() { return m_Counter; }
    const cZoruzozScoreCounter& GetScoreCounter() const { return m_Counter; }
    int GetContextId() const { return m_Counter.m_Table; }
    // The legal state the game ended with, as it was given.
    int GetLegalState() const { return m_LegalState; }
    bool GetFlag() const { return m_Flag; }
    // The wizard score has been counted.
    bool IsWizardScoreValid() const { return m_Counter.m_FriendsDone; }
    // 1 when the game set an all-time record (nothing here sets it).
    int m_AllTimeRecord = 0;
    // 0 none, 1 all-time, 2 weekly, 3 tournament (nothing here sets it).
    int m_RecordKind = 0;

private:
    void DeleteStates();

    cZoruzozFinishSingleGameProcessState* m_States[MaxStates] = {};
    int m_StateCount = 0;
    int m_CurrentState = 0;
    cZoruzozScoreCounter m_Counter;
    int m_LegalState;
    bool m_Flag;
    RCOReference<DataBuffer> m_AttachedData;
    PlatformLib::PPtr<PlatformLib::Process> m_SubmitProcess;
};

// Score bookkeeping: the table's entry at the start, the combined and wizard
// scores' entries and the submission at the finish.
class cFinishSingleGameBaseState : public cZoruzozFinishSingleGameProcessState {
public:
    cFinishSingleGameBaseState() : cZoruzozFinishSingleGameProcessState("cFinishSingleGameBaseState") {}
    void Init(cZoruzozFinishSingleGameProcess* process) override;
    void Finish() override;

    // A further board that takes the game's score; -1 none.
    int m_AdditionalLeaderboardId = -1;
};

// The score achievements of the first trophy group: the third (C) once all
// three base tables hold 50,000,000 or more, the first (A) for a place above
// at least one friend on the played table's board, the second (B) above at
// least ten. Lists what it unlocked, in the order C, A, B.
class cCheckMEKAchievements : public cZoruzozFinishSingleGameProcessState {
public:
    static constexpr int MaxUnlocked = 5;
    static constexpr long long BaseTableTarget = 50000000;
    static constexpr int FriendsBelowForB = 10;

    cCheckMEKAchievements() : cZoruzozFinishSingleGameProcessState("cCheckMEKAchievements") {}
    void Finish() override;

    int GetUnlockedCount() const { return m_UnlockedCount; }
    int GetUnlocked(int index) const { return m_Unlocked[index]; }

private:
    void Unlock(int id);

    int m_Unlocked[MaxUnlocked] = {};
    int m_UnlockedCount = 0;
};
