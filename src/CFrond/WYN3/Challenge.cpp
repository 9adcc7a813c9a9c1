/*
 * Runs timed challenges made of tasks: it counts their steps, keeps an optional clock and reports
 * through events shared by all challenges. Activating a task starts its parent's clock. Each step
 * taken by an active task then updates the task's counter, advances the parent, may add bonus
 * time, and completes the task once the counter reaches Count. When no task of the challenge is
 * below its Count, the clock is stopped. If the clock runs out first, it calls back into the
 * challenge and finishes it. Initialize must have run before any of this, since it makes the clock
 * and sums the total.
 */
#include "CFrond/WYN3/Challenge.h"

#include <cstdio>
#include <cstring>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/animation_player.h"
#include "base/format.h"
#include "play_table.h"

// Static, so one subscription hears every challenge; handlers tell them apart by the Challenge
// pointer they receive.
PlatformLib::Event<void(Challenge*)> Challenge::m_ResetEvent;
PlatformLib::Event<void(Challenge*)> Challenge::m_ProgressEvent;
PlatformLib::Event<void(Challenge*)> Challenge::m_FinishedEvent;
PlatformLib::Event<void(Challenge*, float)> Challenge::m_BonusTimeEvent;

namespace {

// The table host's selected challenge; -1 (none) on any other engine.
Qv::s64 SelectedChallengeID(FREngine* engine)
{
    const FRTable* host = dynamic_cast<const FRTable*>(engine);
    return host ? host->GetSelectedChallengeID() : -1;
}

// Removes every occurrence of the node from the timer's callback list.
void RemoveCallback(Timer& timer, FRTarget* node)
{
    // Walks backwards because removeAt shifts the later entries down; going forwards would skip
    // the one after each removal.
    Qv::DynamicArray<FRTarget*>& list = *timer.GetCallbacks();
    for (Qv::s32 i = list.getCount() - 1; i >= 0; --i) {
        if (list[i] == node)
            list.removeAt(i);
    }
}

// The text as far as it fits a buffer of ChallengeTask::kNameBufferSize
// bytes with its terminating zero: longer names are cut.
Qv::PureString FitName(char (&buffer)[ChallengeTask::kNameBufferSize], const char* text, unsigned length)
{
    // The buffer is passed by reference to the array, so sizeof is its full size; one byte is kept
    // for the terminating zero.
    const unsigned n = length < sizeof buffer - 1 ? length : unsigned(sizeof buffer - 1);
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return Qv::PureString(buffer, static_cast<Qv::s32>(n));
}

// The position of the first occurrence of the text, or -1.
int Find(const FRStr& text, const char* what)
{
    const unsigned n = static_cast<unsigned>(std::strlen(what));
    // Written as i + n <= length so that a text shorter than the pattern never enters the loop;
    // length - n would wrap around in unsigned arithmetic.
    for (unsigned i = 0; i + n <= text.GetLength(); ++i) {
        if (std::memcmp(text.GetText() + i, what, n) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// --- Challenge

FR_NODE_BEGIN(Challenge, "Challenge")
    desc.m_MinVersion = 20;
    FR_PROP(ChallengeID, FRInt64PVP, 0, 0);
    FR_PROP(Timeout, FRFloatPVP, 0.0f, 3);
    FR_SLOT("ResetChallenge", OnResetChallenge);
    FR_SLOT("TimePenalty", OnTimePenalty);
    FR_SLOT("Failed", OnFailed);
    FR_INTERFACE(FRAlarmable);
FR_NODE_END()

void Challenge::Initialize()
{
    // A Timeout of 0 or less makes no clock, and such a challenge never times out. Otherwise the
    // clock is named after the challenge: "ramp" gets "ramp._Timer".
    m_Timer = nullptr;
    if (Timeout > 0.0f) {
        char name[256];
        const int n = std::snprintf(name, sizeof name, "%.*s._Timer", static_cast<int>(m_Name.GetLength()),
                                    m_Name.GetText());
        // snprintf returns the length it wanted to write, so a cut name has to be given as 255
        // characters.
        const Qv::PureString text(name, n < int(sizeof name) ? n : int(sizeof name) - 1);
        m_Timer = static_cast<Timer*>(m_Engine->AddObject(Qv::PureString("Timer"), text, text, true));
        if (!m_Timer && log_wyn.isLogging(Qv::LogWarning))
            log_wyn.log_(Qv::LogWarning, "challenge \"%n\": its clock could not be made; it never times out",
                         m_Name.View());
    }
    m_Total = 0;
    m_ProgressCount = 0;
    m_Started = false;
    m_Finished = false;
    // Tasks sharing one external counter count once.
    Qv::DynamicArray<IntNumber*> counters;
    auto tasks = m_Engine->GetTypeManager().GetIterator(Qv::PureString("ChallengeTask"));
    FRTarget* node = nullptr;
    while (tasks.GetNext(node)) {
        ChallengeTask* task = static_cast<ChallengeTask*>(node);
        if (task->Parent != this)
            continue;
        // Two tasks of Count 5 on the same counter add 5, and a third of Count 3 without a counter
        // brings the total to 8. The first task met supplies the Count for a shared counter.
        if (IntNumber* counter = task->Counter) {
            bool seen = false;
            for (IntNumber* c : counters)
                seen = seen || c == counter;
            if (seen)
                continue;
            counters.add(counter);
        }
        // Only the low 32 bits of Count are added, in unsigned arithmetic, so huge table values
        // wrap instead of overflowing a signed integer.
        m_Total = static_cast<Qv::s32>(static_cast<Qv::u32>(m_Total) +
                                       static_cast<Qv::u32>(static_cast<Qv::u64>(task->Count)));
    }
}

// A clock whose alarm has gone off still counts as running, so StartTimer does not start it again
// until it is stopped.
bool Challenge::TimerRunning() const
{
    return m_Timer && (m_Timer->m_ProcessEnabled || m_Timer->IsAlarmed());
}

void Challenge::Reset()
{
    m_Started = false;
    m_ProgressCount = 0;
    m_Finished = false;
    if (TimerRunning())
        StopTimer();
    // Triggered last, so handlers see the cleared counts and a stopped clock.
    m_ResetEvent.Trigger(this);
}

void Challenge::Finish()
{
    m_Finished = true;
    m_FinishedEvent.Trigger(this);
}

void Challenge::Alarmed(Timer*)
{
    Finish();
}

void Challenge::OnFailed()
{
    Finish();
}

void Challenge::OnResetChallenge()
{
    // Puts the full Timeout back only on a running clock; a stopped one stays stopped. Task
    // counters are left alone.
    if (TimerRunning())
        m_Timer->OnsetAlarmDelta(Timeout);
    const FRTable* host = dynamic_cast<const FRTable*>(m_Engine);
    ScoreBoard* scores = host ? host->scoreBoard
                              : static_cast<ScoreBoard*>(
                                    m_Engine->GetTypeManager().GetSingleton(Qv::PureString("ScoreBoard")));
    if (scores)
        scores->Score = 0;
}

// Called at each task activation, but a running clock is left as it is, so activating a second
// task gives no extra time.
void Challenge::StartTimer()
{
    m_Started = true;
    if (!m_Timer || TimerRunning())
        return;
    // Removing before adding keeps a single entry in the list, so one alarm calls Alarmed once.
    RemoveCallback(*m_Timer, this);
    m_Timer->GetCallbacks()->add(this);
    m_Timer->OnsetAlarmDelta(Timeout);
}

void Challenge::StopTimer()
{
    if (!m_Timer)
        return;
    // With the callback gone, this clock can no longer finish the challenge until StartTimer
    // registers it again.
    RemoveCallback(*m_Timer, this);
    m_Timer->Onpause();
}

void Challenge::AddBonusTime(float seconds)
{
    // Without a clock there is nothing to add to.
    if (!m_Timer)
        return;
    // With 12 seconds remaining and a bonus of 5, the alarm is set 17 seconds ahead.
    m_Timer->OnsetAlarmDelta(m_Timer->Remaining() + seconds);
    m_BonusTimeEvent.Trigger(this, seconds);
}

void Challenge::Progress()
{
    ++m_ProgressCount;
    m_ProgressEvent.Trigger(this);
    // Tested for equality, so steps beyond the total do not trigger the event again.
    if (m_ProgressCount == m_Total)
        m_FinishedEvent.Trigger(this);
}

// Relies on the caller having stored its new counter value first; otherwise the finishing task
// would itself be found below its Count and the clock would run on.
void Challenge::ChildTaskCompleted()
{
    auto tasks = m_Engine->GetTypeManager().GetIterator(Qv::PureString("ChallengeTask"));
    FRTarget* node = nullptr;
    while (tasks.GetNext(node)) {
        const ChallengeTask* task = static_cast<ChallengeTask*>(node);
        if (task->Parent == this && task->GetCounter() < task->Count)
            return;
    }
    StopTimer();
}

// --- ChallengeTask

FRStr FRGeometryPVPChallengePositions::GetDefinition(int)
{
    return FRStr::Ref("GeometrySelector(\"challenge_positions.qvm\")");
}

FR_NODE_BEGIN(ChallengeTask, "ChallengeTask")
    desc.m_MinVersion = 20;
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP(CounterInternal, FRInt64PVP, 0, 3);
    FR_PROP(GroupID, FRInt64PVP, 0, 2).Versions(21, FRTargetDesc::kAllVersions);
    FR_PROP(Geometry, FRGeometryPVPChallengePositions, "", 2);
    FR_PROP(ModelName, FRStringPVP, "challenge_arrow.qvm", 2);
    FR_PROP(LoopAnimationName, FRStringPVP, "challenge_arrow_loop.qva", 2);
    FR_PROP(ProgressAnimationName, FRStringPVP, "challenge_arrow_progress.qva", 2);
    FR_PROP(Parent, FRObjectPVPChallenge, nullptr, 2);
    FR_PROP(Count, FRInt64PVP, 0, 3);
    FR_PROP(Counter, FRObjectPVPIntNumber, nullptr, 2);
    FR_PROP(BonusTime, FRFloatPVP, 0.0f, 3);
    FR_SLOT("enableProcess", OnEnableProcess);
    FR_SLOT("disableProcess", OnDisableProcess);
    FR_SLOT("Activate", OnActivate);
    FR_SLOT("Deactivate", OnDeactivate);
    FR_SLOT("Progress", OnProgress);
    FR_SLOT("AddProgress", OnAddProgress);
    FR_SLOT("ResetTask", OnResetTask);
    FR_SIGNAL(s_Activated, "Activated", "void");
    FR_SIGNAL(s_Deactivated, "Deactivated", "void");
    FR_SIGNAL(s_Completed, "Completed", "void");
FR_NODE_END()

void ChallengeTask::AddToLoadRepository()
{
    // Without a selected challenge nothing is loaded.
    if (SelectedChallengeID(m_Engine) == -1)
        return;
    FRTable* host = dynamic_cast<FRTable*>(m_Engine);
    if (!host || !host->scene)
        return;
    char buffer[kNameBufferSize];
    // The model: the name as it is when it holds ".qvm", else with ".qvm".
    if (Find(ModelName, ".qvm") >= 0) {
        host->scene->addModelRepository(FitName(buffer, ModelName.GetText(), ModelName.GetLength()));
    } else {
        char with[kNameBufferSize + 8];
        const int n = std::snprintf(with, sizeof with, "%.*s.qvm", static_cast<int>(ModelName.GetLength()),
                                    ModelName.GetText());
        // n may exceed what snprintf stored, but FitName copies at most kNameBufferSize - 1 bytes,
        // which lies within this larger array.
        host->scene->addModelRepository(FitName(buffer, with, static_cast<unsigned>(n < 0 ? 0 : n)));
    }
    // The animations: the names up to their first ".qva".
    auto player = [&](const FRStr& name) {
        // "challenge_arrow_loop.qva" is cut at 20, giving "challenge_arrow_loop"; a name without
        // the extension is used whole.
        const int cut = Find(name, ".qva");
        const unsigned length = cut >= 0 ? static_cast<unsigned>(cut) : name.GetLength();
        return host->scene->addAnimationPlayer(FitName(buffer, name.GetText(), length));
    };
    m_LoopAnimation = player(LoopAnimationName);
    m_ProgressAnimation = player(ProgressAnimationName);
}

void ChallengeTask::Initialize()
{
    RegisterProcessable();
    // While this is null, Step plays no progress animation and Process does not wait for one.
    m_ArrowModel = nullptr;
    m_Active = false;
    if (!Parent && log_wyn.isLogging(Qv::LogWarning))
        log_wyn.log_(Qv::LogWarning, "challenge task \"%n\" has no \"Parent\"; it does nothing", m_Name.View());
}

void ChallengeTask::Reset()
{
    m_Active = false;
    SetCounter(0);
    ResetProcess();
}

// An external Counter takes the place of CounterInternal, so tasks sharing one advance together,
// and resetting one of them zeroes it for all.
void ChallengeTask::SetCounter(Qv::s64 value)
{
    if (Counter)
        Counter->value = value;
    else
        CounterInternal = value;
}

void ChallengeTask::OnActivate()
{
    if (!Parent || m_Active)
        return;
    m_Active = true;
    Parent->StartTimer();
    EmitSignal(s_Activated);
}

// Keeps the counter and leaves the parent's clock running; only further steps are refused.
void ChallengeTask::OnDeactivate()
{
    if (!Parent || !m_Active)
        return;
    m_Active = false;
    EmitSignal(s_Deactivated);
}

// The counter is stored before the parent is told, and a bonus is added before completion can stop
// the clock. With Count 3 and the counter at 2, a step of 1 reaches 3 and completes the task.
void ChallengeTask::Step(Qv::s64 n)
{
    if (!Parent || !m_Active)
        return;
    // Wraps rather than overflows on absurd table values.
    SetCounter(static_cast<Qv::s64>(static_cast<Qv::u64>(GetCounter()) + static_cast<Qv::u64>(n)));
    Parent->Progress();
    if (BonusTime > 0.0f)
        Parent->AddBonusTime(BonusTime);
    if (m_ArrowModel && m_ProgressAnimation)
        m_ProgressAnimation->playClip(0);
    if (GetCounter() >= Count) {
        // Lets Process run until the progress animation has ended; Process then switches itself
        // off.
        EnableProcess();
        // Cleared before the parent and the signal's receivers are called, so a step they send
        // back to this task is ignored.
        m_Active = false;
        Parent->ChildTaskCompleted();
        EmitSignal(s_Completed);
    }
}

void ChallengeTask::Process(float)
{
    if (!Parent || GetCounter() < Count)
        return;
    if (m_ArrowModel && m_ProgressAnimation && m_ProgressAnimation->playing)
        return;
    DisableProcess();
}

// --- ChallengeSelectorInterface

FR_NODE_BEGIN(ChallengeSelectorInterface, "ChallengeSelectorInterface")
    desc.m_MinVersion = 20;
    FR_SLOT("Get", OnGet);
    FR_SIGNAL(s_ChallengeID, "ChallengeID", "Qv::s64");
FR_NODE_END()

void ChallengeSelectorInterface::OnGet()
{
    // The signal is sent in every case, carrying -1 when the engine is not a table host.
    const Qv::s64 id = SelectedChallengeID(m_Engine);
    EmitSignal(s_ChallengeID, id);
}
