/*
 * Runs a one-shot alarm kept as an absolute engine time. PauseSave doubles as a state: 0 or more
 * means paused with that many seconds left, below 0 means not paused, and the processing flag then
 * tells running from idle. Arm sets the new alarm for both the delay slot and continue; Process
 * fires, leaves AlarmedFlag set until the next pass, and then goes idle. Saving turns the alarm
 * time into seconds left and loading turns it back, since engine time may differ by then.
 */
#include "CFrond/Common/Nodes/Timer.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRRefValueProviders.h"

namespace {

// The lowest float: "Remaining" of a timer saved while idle.
const float kTimerNoTime = -3.4028235e38f;
// A delay of 0 would fire in the arming pass's own time; the smallest step
// keeps "strictly later" meaningful.
const float kTimerMinDelay = 0.00001f;
// Room for the callbacks a timer usually gets at run time (the delayer or
// challenge that owns it adds itself when it starts), so that their first
// alarm copies them without allocating.
const Qv::s32 kTimerCallbackRoom = 4;

} // namespace

Timer::Timer() {}

void Timer::Arm(float delay)
{
    if (delay == 0.0f)
        delay = kTimerMinDelay;
    PauseSave = -1.0f;
    alarmTime = m_Engine->GetTime() + delay;
    EnableProcess();
    // A handler that re-arms during the firing clears the flag here, so the next pass does not
    // take the timer for a spent one and stop it.
    AlarmedFlag = false;
}

void Timer::OnsetAlarmDelta(const float& delay)
{
    Arm(delay);
}

void Timer::Onpause()
{
    if (PauseSave >= 0.0f)
        return;
    if (m_ProcessEnabled) {
        const float left = alarmTime - m_Engine->GetTime();
        // Clamped at 0 because a negative value would read as not paused; an overdue alarm is kept
        // as 0, which Arm turns into the smallest delay on continue.
        PauseSave = left > 0.0f ? left : 0.0f;
        DisableProcess();
    } else {
        PauseSave = -1.0f;
    }
}

void Timer::Oncont()
{
    if (PauseSave < 0.0f)
        return;
    Arm(PauseSave);
}

void Timer::Oncancel()
{
    AlarmedFlag = false;
    PauseSave = -1.0f;
    DisableProcess();
    alarmTime = 0.0f;
}

void Timer::OnalarmStatus()
{
    if (PauseSave >= 0.0f)
        EmitSignal(s_pausedAlarm);
    else if (m_ProcessEnabled && m_Engine->GetTime() < alarmTime)
        EmitSignal(s_beforeAlarm);
    else
        EmitSignal(s_afterAlarm);
}

float Timer::Remaining()
{
    if (PauseSave >= 0.0f)
        return PauseSave;
    if (!m_ProcessEnabled)
        return 0.0f;
    const float left = alarmTime - m_Engine->GetTime();
    return left > 0.0f ? left : 0.0f;
}

void Timer::MulRemainingTime(float factor)
{
    // The factor test is negated so that a NaN is refused as well.
    if (PauseSave >= 0.0f || !m_ProcessEnabled || !(factor > 0.0f))
        return;
    const float now = m_Engine->GetTime();
    if (!(alarmTime > now))
        return;
    // With 10 seconds left at time 100 and a factor of 0.5, the alarm moves from 110 to 115.
    alarmTime = alarmTime + (alarmTime - now) * factor;
}

void Timer::Process(float)
{
    if (AlarmedFlag) {
        AlarmedFlag = false;
        DisableProcess();
        return;
    }
    if (!(m_Engine->GetTime() > alarmTime))
        return;
    // Set before the signal, so that handlers and callbacks already see the timer as alarmed;
    // setting it afterwards would undo a re-arm made by one of them.
    AlarmedFlag = true;
    EmitSignal(s_alarm);
    // The list as the signal's handlers left it.
    callbackSnapshot.removeAll();
    for (Qv::s32 i = 0; i < Callbacks.getCount(); ++i)
        callbackSnapshot.add(Callbacks[i]);
    for (Qv::s32 i = 0; i < callbackSnapshot.getCount(); ++i) {
        FRTarget* node = callbackSnapshot[i];
        // A listed node that cannot receive alarms is skipped.
        FRAlarmable* alarmable = node ? node->GetInterface<FRAlarmable>() : nullptr;
        if (alarmable)
            alarmable->Alarmed(this);
    }
    callbackSnapshot.removeAll();
}

void Timer::Initialize()
{
    const Qv::s32 room = Callbacks.getCount() > kTimerCallbackRoom ? Callbacks.getCount() : kTimerCallbackRoom;
    Callbacks.reserve(room);
    callbackSnapshot.reserve(room);
    RegisterProcessable();
    DisableProcess();
}

void Timer::Reset()
{
    AlarmedFlag = false;
    PauseSave = -1.0f;
    DisableProcess();
    alarmTime = 0.0f;
    ResetProcess();
}

void Timer::PreSave()
{
    // A paused timer comes this way too, as Onpause stops processing; its time left is saved
    // through PauseSave instead.
    if (!m_ProcessEnabled) {
        RemainingSave = kTimerNoTime;
        return;
    }
    if (PauseSave >= 0.0f) {
        RemainingSave = PauseSave;
        return;
    }
    const float left = alarmTime - m_Engine->GetTime();
    RemainingSave = left > 0.0f ? left : 0.0f;
}

bool Timer::PostLoad()
{
    // Saved with 3 seconds left and loaded at engine time 50, the alarm falls at 53.
    alarmTime = m_Engine->GetTime() + RemainingSave;
    return false;
}

bool Timer::IsPropertySerializable(const FRPropertyDesc& property)
{
    return IsHotseatSerializable(property, skipHotseat);
}

FR_NODE_BEGIN(Timer, "Timer")
    desc.m_NotIndexed = 1;
    FR_PROP_NAMED("originalProcessEnabled", m_OriginalProcessEnabled, FRBoolPVP, false, 3);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
    FR_PROP_NAMED("Remaining", RemainingSave, FRFloatPVP, 0.0f, 3);
    FR_PROP(PauseSave, FRFloatPVP, 0.0f, 3);
    FR_PROP_NAMED("Alarmed", AlarmedFlag, FRBoolPVP, false, 3);
    FR_PROP(skipHotseat, FRBoolPVP, false, 3);
    FR_PROP(Callbacks, FRTargetArrayPVP, FRKeepDefault(), 3);
    FR_SLOT("enableProcess", EnableProcess);
    FR_SLOT("disableProcess", DisableProcess);
    FR_SLOT("pause", Onpause);
    FR_SLOT("cont", Oncont);
    FR_SLOT("cancel", Oncancel);
    FR_SLOT("alarmStatus", OnalarmStatus);
    FR_SLOT("setAlarmDelta", OnsetAlarmDelta);
    FR_SIGNAL(s_alarm, "alarm", "void");
    FR_SIGNAL(s_beforeAlarm, "beforeAlarm", "void");
    FR_SIGNAL(s_pausedAlarm, "pausedAlarm", "void");
    FR_SIGNAL(s_afterAlarm, "afterAlarm", "void");
FR_NODE_END()
