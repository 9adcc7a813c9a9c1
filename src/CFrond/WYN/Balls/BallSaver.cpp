/*
 * Decides whether a drained ball is given back, and counts extra balls. A fresh start takes its
 * length from StartTime, arms the inner timer and emits "on"; Process polls the timer's alarm and
 * begins the switch-off; Save answers for one drained ball. The base operations do nothing, so the
 * two derived savers define what being on means: BallSaver works it out from Once and the timer,
 * while BallSaverNG keeps it in Active. PreInitialize has to make the timer before a start can run
 * for any time. ExtraBallHandler stands apart and moves counts from Limit to Reached.
 */
#include "CFrond/WYN/Balls/BallSaver.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Balls/BallTypes.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/WYN.h"
#include "base/format.h"
#include "base/qvstring.h"

// ---------------------------------------------------------------------------
// BallSaverBase

void BallSaverBase::PreInitialize()
{
    Qv::String name;
    name.format("%n._SaveTimer", GetName().View());
    FRTarget* made = m_Engine ? m_Engine->AddObject("Timer", name, name, true) : nullptr;
    // The type is checked before the cast because AddObject hands back a plain FRTarget.
    timer = made && made->IsInstanceOf("Timer") ? static_cast<Timer*>(made) : nullptr;
    if (!timer)
        LogElementProblem(*this, "its timer could not be made; it saves nothing");
}

void BallSaverBase::Initialize()
{
    Once = false;
}

void BallSaverBase::OnsaveBallOff() {}
void BallSaverBase::SaveBall(float) {}
void BallSaverBase::SaveBallOnce(float) {}
bool BallSaverBase::BallSaverIsOn()
{
    return false;
}
void BallSaverBase::Process(float) {}
bool BallSaverBase::Save()
{
    return false;
}

float BallSaverBase::RemainingTime() const
{
    return timer ? timer->Remaining() : 0.0f;
}

const WYNBallSaveOverride* BallSaverBase::Override() const
{
    const FRTable* host = dynamic_cast<const FRTable*>(m_Engine);
    return host ? &host->tweaks.ballSave : nullptr;
}

float BallSaverBase::StartTime(float time) const
{
    // The default is filled in before the override sees the time: with defaultTime 8, a start of 0
    // passes 8 on and a start of 5 passes 5.
    const float t = time > 0.0f ? time : defaultTime;
    const WYNBallSaveOverride* override = Override();
    return override ? override->GetLength(t) : t;
}

bool BallSaverBase::TurnsOffAfterSave() const
{
    const WYNBallSaveOverride* override = Override();
    return override ? override->ShouldTurnOffAfterSave(Once) : Once;
}

bool BallSaverBase::TimeAhead() const
{
    // An alarm time equal to the current time no longer counts as ahead, nor does one on a timer
    // whose processing is disabled.
    return timer && timer->m_ProcessEnabled && timer->GetAlarmTime() > m_Engine->GetTime();
}

void BallSaverBase::StartTimer(float time)
{
    if (timer)
        timer->OnsetAlarmDelta(time);
}

bool BallSaverBase::TimerAlarmed() const
{
    return timer && timer->IsAlarmed();
}

FR_NODE_BEGIN(BallSaverBase, "BallSaverBase")
    FR_PROP(Once, FRBoolPVP, false, 3);
    FR_PROP(defaultTime, FRFloatPVP, 0.0f, 2);
    FR_SLOT("saveBall", OnsaveBall);
    FR_SLOT("saveBallOnce", OnsaveBallOnce);
    FR_SLOT("saveBallOff", OnsaveBallOff);
    FR_SLOT("manualLaunch", OnmanualLaunch);
    FR_SLOT("setDefaultTime", OnsetDefaultTime);
    FR_SIGNAL(s_on, "on", "void");
    FR_SIGNAL(s_off, "off", "void");
    FR_SIGNAL(s_ballSaved, "ballSaved", "void");
FR_NODE_END()

// ---------------------------------------------------------------------------
// BallSaver

void BallSaver::OnsaveBallOff()
{
    if (timer)
        timer->Oncancel();
    Once = false;
    EmitSignal(s_off);
}

void BallSaver::SaveBall(float time)
{
    Once = false;
    // The timer is re-armed whatever it has left, so a new start can also shorten the saving time.
    StartTimer(StartTime(time));
    EmitSignal(s_on);
}

void BallSaver::SaveBallOnce(float time)
{
    const float t = StartTime(time);
    // Must be tested before the timer is armed, since arming puts the alarm ahead. A saver already
    // running gets the new time but keeps its mode, and no second "on" goes out.
    if (TimeAhead()) {
        StartTimer(t);
        return;
    }
    StartTimer(t);
    Once = true;
    EmitSignal(s_on);
}

bool BallSaver::BallSaverIsOn()
{
    return Once || TimeAhead();
}

void BallSaver::Process(float)
{
    if (TimerAlarmed())
        OnsaveBallOff();
}

bool BallSaver::Save()
{
    // The single-save case comes before the time test, so it does not depend on the timer.
    // "ballSaved" goes out ahead of the "off" that OnsaveBallOff emits.
    if (TurnsOffAfterSave()) {
        EmitSignal(s_ballSaved);
        OnsaveBallOff();
        return true;
    }
    if (TimeAhead()) {
        EmitSignal(s_ballSaved);
        return true;
    }
    return false;
}

FR_NODE_BEGIN(BallSaver, "BallSaver")
    FR_PROP(Run, FRBoolPVP, false, 2);
FR_NODE_END()

// ---------------------------------------------------------------------------
// BallSaverNG

void BallSaverNG::Initialize()
{
    BallSaverBase::Initialize();
    Active = kOff;
}

void BallSaverNG::Reset()
{
    Active = kOff;
    Once = false;
}

void BallSaverNG::Extend(float time)
{
    // With 6 left, a time of 4 changes nothing and a time of 9 re-arms the timer with 9.
    if (time > RemainingTime())
        StartTimer(time);
}

void BallSaverNG::OnsaveBallOff()
{
    // The timer is left alone and Save keeps answering true here; OnoffReady does the actual
    // switch-off.
    Active = kSwitchingOff;
    EmitSignal(s_prepareOff);
}

void BallSaverNG::SaveBall(float time)
{
    Active = kOn;
    Once = false;
    Extend(StartTime(time));
    EmitSignal(s_on);
}

void BallSaverNG::SaveBallOnce(float time)
{
    Extend(StartTime(time));
    // Only a saver fully on keeps its mode. One that is switching off goes on to become a
    // single-save saver and emits "on" again.
    if (Active == kOn)
        return;
    Once = true;
    EmitSignal(s_on);
    Active = kOn;
}

bool BallSaverNG::BallSaverIsOn()
{
    return Active != kOff;
}

void BallSaverNG::Process(float)
{
    if (TimerAlarmed())
        OnsaveBallOff();
}

bool BallSaverNG::Save()
{
    if (Active == kOff)
        return false;
    EmitSignal(s_ballSaved);
    if (TurnsOffAfterSave()) {
        // OnoffReady acts only in this state, so it is set first. This path goes off at once,
        // without "prepareOff".
        Active = kSwitchingOff;
        OnoffReady();
    }
    return true;
}

void BallSaverNG::OnoffReady()
{
    // If a new start set Active back to kOn after "prepareOff", a late "offReady" ends here and
    // the saver stays on.
    if (Active != kSwitchingOff)
        return;
    if (timer)
        timer->Oncancel();
    Active = kOff;
    Once = false;
    EmitSignal(s_off);
}

FR_NODE_BEGIN(BallSaverNG, "BallSaverNG")
    desc.m_AutoDumpOrder = 2;
    FR_PROP(Active, FRBSNGStatePVP, 0, 3);
    FR_SLOT("saveBall_time", OnsaveBall_time);
    FR_SLOT("offReady", OnoffReady);
    FR_SIGNAL(s_prepareOff, "prepareOff", "void");
FR_NODE_END()

// ---------------------------------------------------------------------------
// ExtraBallHandler

void ExtraBallHandler::OnsetExtraPerBall(const Qv::s64& perBall)
{
    const FRTable* host = dynamic_cast<const FRTable*>(m_Engine);
    if (host && host->tweaks.disableExtraBalls) {
        ExtraPerBall = 0;
        Limit = 0;
        return;
    }
    const Qv::u32 bonus = host ? static_cast<Qv::u32>(host->tweaks.extraBallsPerBall) : 0u;
    // The sum is made in unsigned 32-bit arithmetic, where overflow wraps and is defined; 2 per
    // ball and a bonus of 1 give 3.
    Limit = static_cast<int>(static_cast<Qv::u32>(perBall) + bonus);
    ExtraPerBall = Limit;
}

bool ExtraBallHandler::ExtraReached()
{
    if (Limit <= 0)
        return false;
    // One extra ball moves from those still to be earned to those waiting to be played; UsingExtra
    // takes it off again.
    --Limit;
    ++Reached;
    EmitSignal(s_extraBall);
    return true;
}

void ExtraBallHandler::UsingExtra()
{
    if (Reached <= 0)
        return;
    --Reached;
    EmitSignal(s_shootAgain);
}

FR_NODE_BEGIN(ExtraBallHandler, "ExtraBallHandler")
    FR_PROP(Limit, FRIntPVP, 0, 3);
    FR_PROP(Reached, FRIntPVP, 0, 3);
    FR_PROP(ExtraPerBall, FRInt64PVP, Qv::s64(2), 2);
    FR_SLOT("setExtraPerBall", OnsetExtraPerBall);
    FR_SIGNAL(s_extraBall, "extraBall", "void");
    FR_SIGNAL(s_shootAgain, "shootAgain", "void");
FR_NODE_END()
