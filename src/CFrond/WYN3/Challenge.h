#pragma once
// Timed challenges of the table logic: a "Challenge" is a goal with an
// optional clock, made of counted "ChallengeTask"s that must all be done
// before the clock runs out; "ChallengeSelectorInterface" tells the logic
// which challenge the table host selected.
//
// The application watches challenges through four class-wide events shared
// by every table. They are fired and (un)registered only on the thread that
// steps the table logic; split play steps both tables' logic on the main
// thread.
//
// Table data never stops the table: a task without "Parent" stays inert
// (one log line when it initialises), a bonus on a challenge without a clock
// adds nothing.
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/Common/Nodes/Timer.h"
#include "Process/PlatformLib/Event.h"
#include "base/qvtypes.h"

class AnimationPlayer;
class ChallengeTask;

// "Challenge".
class Challenge : public FRTarget, public FRAlarmable {
    FR_NODE(Challenge, FRTarget);

    // Makes the clock ("<name>._Timer") when "Timeout" is above 0, then sums
    // the "Count" of the tasks that name this challenge as their parent;
    // tasks sharing one external counter count once, with the first one's
    // "Count".
    void Initialize() override;
    // Idle again: not started, no progress, not finished, the clock stopped;
    // then m_ResetEvent.
    void Reset() override;
    // The clock ran out.
    void Alarmed(Timer* timer) override;

    // Slots.
    // Re-arms a running clock with the full "Timeout" and zeroes the score
    // keeper's "Score"; progress and tasks stay.
    void OnResetChallenge();
    void OnTimePenalty() {}
    void OnFailed();

    // What the tasks call.
    // Starts the clock unless it runs (or fired in this frame).
    void StartTimer();
    // Pauses the clock and stops listening to it.
    void StopTimer();
    // Re-arms the clock with its time left plus the bonus, then
    // m_BonusTimeEvent; nothing without a clock.
    void AddBonusTime(float seconds);
    // One step: the progress count rises by 1, m_ProgressEvent, and
    // m_FinishedEvent when the count reaches the total.
    void Progress();
    // Stops the clock once every task of the challenge is complete.
    void ChildTaskCompleted();

    Timer* GetTimer() const { return m_Timer; }
    bool IsStarted() const { return m_Started; }
    bool IsFinished() const { return m_Finished; }
    Qv::s32 GetProgressCount() const { return m_ProgressCount; }
    Qv::s32 GetTotal() const { return m_Total; }

    // Properties.
    Qv::s64 ChallengeID = 0;
    float Timeout = 0.0f;

    static PlatformLib::Event<void(Challenge*)> m_ResetEvent;
    static PlatformLib::Event<void(Challenge*)> m_ProgressEvent;
    static PlatformLib::Event<void(Challenge*)> m_FinishedEvent;
    static PlatformLib::Event<void(Challenge*, float)> m_BonusTimeEvent;

private:
    bool TimerRunning() const;
    void Finish();

    Timer* m_Timer = nullptr;
    bool m_Started = false;
    Qv::s32 m_ProgressCount = 0;
    Qv::s32 m_Total = 0;
    bool m_Finished = false;
};

// The parent reference of a task.
FR_OBJECT_PVP(FRObjectPVPChallenge, Challenge, "Challenge");

// A node of the challenge positions model (picked in the editor; the logic
// never reads it).
class FRGeometryPVPChallengePositions : public FRStringPVP {
public:
    FR_PVP_OVERLOADS(FRStringPVP);

    FRStr GetDefinition(int unused) override;
};

// "ChallengeTask": one counted task of a challenge. Its counter is the
// "Number" of the "Counter" node when one is set (read and written
// directly, without that node's signals), else "CounterInternal".
class ChallengeTask : public FRProcessableTarget<7> {
    FR_NODE(ChallengeTask, FRProcessableTarget<7>);

    // Registers the arrow's model and animations, only when the table host
    // has selected a challenge.
    void AddToLoadRepository() override;
    void InitializeGeometry() override {}
    // Joins queue 7; no arrow, inactive. A task without "Parent" is logged
    // once and stays inert.
    void Initialize() override;
    // Inactive, counter 0, processing as registered.
    void Reset() override;
    // After completion: waits for the arrow's progress animation, then stops
    // processing.
    void Process(float dt) override;

    // Slots.
    void OnEnableProcess() { EnableProcess(); }
    void OnDisableProcess() { DisableProcess(); }
    void OnActivate();
    void OnDeactivate();
    void OnProgress() { Step(1); }
    void OnAddProgress(const Qv::s64& n) { Step(n); }
    void OnResetTask() {}

    Challenge* GetParent() const { return Parent; }
    // The counter value (the external counter's "Number" or the internal
    // one).
    Qv::s64 GetCounter() const { return Counter ? Counter->value : CounterInternal; }
    Qv::s64 GetCount() const { return Count; }
    bool IsActive() const { return m_Active; }

    // Properties, in their order (the two processing states are the
    // processable's fields).
    Qv::s64 CounterInternal = 0;
    Qv::s64 GroupID = 0;
    FRStr Geometry;
    FRStr ModelName;
    FRStr LoopAnimationName;
    FRStr ProgressAnimationName;
    Challenge* Parent = nullptr;
    Qv::s64 Count = 0;
    IntNumber* Counter = nullptr;
    float BonusTime = 0.0f;

    static inline int s_Activated = -1;
    static inline int s_Deactivated = -1;
    static inline int s_Completed = -1;

    // The longest resource name, with its terminating zero.
    enum { kNameBufferSize = 128 };

private:
    void Step(Qv::s64 n);
    void SetCounter(Qv::s64 value);

    bool m_Active = false;
    // Never made in this system: the steps that use it are skipped.
    FRTarget* m_ArrowModel = nullptr;
    AnimationPlayer* m_LoopAnimation = nullptr;
    AnimationPlayer* m_ProgressAnimation = nullptr;
};

// "ChallengeSelectorInterface": "Get" emits "ChallengeID" with the table
// host's selected challenge (-1 for none; always -1 here).
class ChallengeSelectorInterface : public FRTarget {
    FR_NODE(ChallengeSelectorInterface, FRTarget);

    void OnGet();

    static inline int s_ChallengeID = -1;
};
