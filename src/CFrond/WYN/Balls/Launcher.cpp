/*
 * Counts launch requests and moves each launcher through its hand-shake, partly per frame in
 * Process and partly in slots the table logic calls. The launch slots raise the count; the
 * ballPrepared and ballLaunched slots move the state on, and the latter takes a request off. Both
 * kinds of launcher share the count, the state and the auto flag of the base, which
 * InitializeLaunch clears before play. The plunger types ask for a ball from the idle state, while
 * Launcher also follows the balls entering and leaving its lane and a timer.
 */
#include "CFrond/WYN/Balls/Launcher.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRUtil.h"
#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/BallTypes.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Sensor.h"
#include "base/embeddedstring.h"
#include "base/format.h"

// ---------------------------------------------------------------------------
// LauncherBase

int LauncherBase::BallsInHouse()
{
    return 0;
}

void LauncherBase::Process(float) {}

void LauncherBase::IncLaunchReq()
{
    // At the cap a request is dropped without notice: six calls in a row leave 5.
    if (launchReq < kMaxLaunchRequests)
        ++launchReq;
}

void LauncherBase::OnlaunchManual()
{
    // There is one flag for the launcher, not one per request: a manual request after two
    // automatic ones makes all three pending launches manual.
    AutoLaunch = false;
    IncLaunchReq();
}

void LauncherBase::OnlaunchAuto()
{
    AutoLaunch = true;
    IncLaunchReq();
}

void LauncherBase::OngetAutoLaunch()
{
    EmitSignal(kAutoLaunchStateSignal, AutoLaunch);
}

void LauncherBase::Initialize()
{
    // The cast is unchecked and relies on the lookup by type name. Without an engine the pointer
    // is null, which the saver calls test for.
    ballSaver = m_Engine ? static_cast<BallSaverBase*>(
                               m_Engine->GetTypeManager().GetSingleton(Qv::PureString("BallSaverBase")))
                         : nullptr;
}

void LauncherBase::InitializeLaunch()
{
    // Requests left from an earlier game would launch balls in the new one if they were not
    // cleared here.
    launchReq = 0;
    AutoLaunch = false;
    LaunchSequenceInitiated = kIdle;
    // The qualified name bypasses the virtual call: the derived Initialize calls this method and
    // would recurse without end.
    LauncherBase::Initialize();
    if (!ballSaver)
        LogElementProblem(*this, Qv::PureString("the table has no ball saver; launches start none"));
}

void LauncherBase::ReportMissing(const FRSensor* sensor, const char* property)
{
    if (sensor)
        return;
    Qv::EmbeddedString<128> text;
    text.format("\"%n\" names no sensor; the launcher finds no ball there", Qv::PureString(property));
    LogElementProblem(*this, text);
}

bool LauncherBase::SaveBall()
{
    return ballSaver && ballSaver->Save();
}

Qv::u32 LauncherBase::BallHouseMask() const
{
    return ballHouse ? static_cast<Qv::u32>(ballHouse->GetInside()) : 0u;
}

int LauncherBase::BallsInside(const FRSensor* sensor)
{
    // One bit stands for one ball, so an inside mask of binary 101 counts as two.
    return sensor ? GetBitNum(static_cast<int>(sensor->GetInside())) : 0;
}

// ---------------------------------------------------------------------------
// PlungerLauncher

void PlungerLauncher::Initialize()
{
    InitializeLaunch();
    ReportMissing(ballHouse, "ballHouse");
}

int PlungerLauncher::BallsInHouse()
{
    return BallsInside(ballHouse);
}

void PlungerLauncher::Process(float dt)
{
    // The idle test limits this to one signal per launch: with two requests pending, the second is
    // signalled after OnballLaunched has returned the state to idle.
    if (LaunchSequenceInitiated == kIdle && launchReq >= 1 && BallsInHouse() > 0) {
        // The state changes before the signal goes out, because a ballPrepared report arriving
        // from within it would be ignored in kIdle.
        LaunchSequenceInitiated = kPreparing;
        EmitSignal(kPrepareSignal);
    }
    RunBallSaver(dt);
}

void PlungerLauncher::OnballPrepared()
{
    // A report while idle is ignored, so a stray one cannot mark a ball ready that was not asked
    // for.
    if (LaunchSequenceInitiated == kPreparing || LaunchSequenceInitiated == kPrepared)
        LaunchSequenceInitiated = kPrepared;
}

void PlungerLauncher::OnballLaunched()
{
    LaunchSequenceInitiated = kIdle;
    // The count stops at zero: 3 becomes 2, and a launch without a request leaves 0.
    launchReq = launchReq > 1 ? launchReq - 1 : 0;
    if (!AutoLaunch)
        PostManualLaunch();
}

void PlungerLauncher::PostManualLaunch()
{
    StartBallSaverOnce();
}

// ---------------------------------------------------------------------------
// PlungerLauncer_preNG

void PlungerLauncer_preNG::OnballLaunched()
{
    // Without a pending request the manual-launch step is skipped, which the base class would
    // still take; the state goes back to idle either way.
    if (launchReq <= 0) {
        launchReq = 0;
    } else {
        --launchReq;
        if (!AutoLaunch)
            PostManualLaunch();
    }
    LaunchSequenceInitiated = kIdle;
}

void PlungerLauncer_preNG::PostManualLaunch()
{
    EmitSignal(s_startBallSaverAfterLaunch);
}

// ---------------------------------------------------------------------------
// Launcher

void Launcher::Initialize()
{
    // The ball manager initialises its launcher again at every game: the
    // timer is made once.
    if (!timer) {
        Qv::String name;
        name.format("%n._Timer", GetName().View());
        FRTarget* made = m_Engine->AddObject(Qv::PureString("Timer"), name, name, true);
        // The type is checked before the cast. If no timer results, the launcher still runs,
        // without a timeout, since each use tests the pointer.
        timer = made && made->IsInstanceOf(Qv::PureString("Timer")) ? static_cast<Timer*>(made) : nullptr;
    }
    InitializeLaunch();
    ReportMissing(ballHouse, "ballHouse");
    ReportMissing(ballin_sensor, "ballin_sensor");
}

int Launcher::BallsInHouse()
{
    return BallsInside(ballHouse);
}

void Launcher::StartTimer()
{
    if (timer)
        timer->OnsetAlarmDelta(launchTimeOut);
}

void Launcher::CancelTimer()
{
    if (timer)
        timer->Oncancel();
}

void Launcher::Process(float dt)
{
    // A missing lane sensor reads as empty masks, so no ball is seen to enter, leave or stay.
    const Qv::u32 entered = ballin_sensor ? ballin_sensor->GetEntered() : 0;
    const Qv::u32 left = ballin_sensor ? ballin_sensor->GetLeaved() : 0;
    const Qv::u32 inside = ballin_sensor ? ballin_sensor->GetInside() : 0;
    // A ball leaving the lane takes precedence over the two cases below. From kPrepared it counts
    // as a shot that may roll back, so the timer starts; from another state the launcher just goes
    // idle.
    if (left != 0 && handleVisszaSzorulas) {
        if (LaunchSequenceInitiated == kPrepared) {
            LaunchSequenceInitiated = kRollingBack;
            StartTimer();
        } else {
            LaunchSequenceInitiated = kIdle;
            CancelTimer();
        }
    } else if (LaunchSequenceInitiated != kIdle && launchReq >= 1 && BallsInHouse() > 0) {
        LaunchSequenceInitiated = kPreparing;
        CancelTimer();
        EmitSignal(kPrepareSignal);
    } else if (launchReq == 0 && inside != 0) {
        // A ball came back into the lane without a request.
        LaunchSequenceInitiated = kPrepared;
        StartTimer();
        // This request balances the one OnballLaunched takes off, and keeps the branch from
        // running again while the ball stays in the lane.
        launchReq = 1;
        EmitSignal(s_launch);
    }
    // This tests the state as the branches above left it. A ball entering during kPreparing is
    // taken as the one asked for; otherwise it is shot out again.
    if (entered != 0 && handleVisszaSzorulas && LaunchSequenceInitiated != kPreparing) {
        AutoLaunch = true;
        // Caps the pending requests at one: 4 become 1, while 0 stays 0.
        launchReq = launchReq < 1 ? launchReq : 1;
        EmitSignal(s_launch);
    }
    // When the wait runs out, a ball still in the lane gets another period; an empty lane means
    // the shot succeeded and the launcher goes idle.
    if (timer && timer->IsAlarmed() && handleVisszaSzorulas) {
        if (inside != 0) {
            StartTimer();
        } else {
            LaunchSequenceInitiated = kIdle;
            CancelTimer();
        }
    }
    RunBallSaver(dt);
}

void Launcher::OnballPrepared()
{
    if (LaunchSequenceInitiated != kPreparing && LaunchSequenceInitiated != kPrepared)
        return;
    LaunchSequenceInitiated = kPrepared;
    // An automatic launch shoots at once; a manual one waits in kPrepared for the launch button.
    EmitSignal(AutoLaunch ? s_launch : s_startBallCam);
}

void Launcher::OnlaunchButtonPressed()
{
    if (LaunchSequenceInitiated != kPrepared)
        return;
    // The state stays kPrepared here, so that Process can recognise the ball leaving the lane as a
    // shot and start the roll-back timer.
    EmitSignal(s_launch);
    EmitSignal(s_ballLaunchedManualy);
    // The saver starts with the button, because OnballLaunched of this class does not start it.
    StartBallSaverOnce();
}

void Launcher::OnballLaunched()
{
    LaunchSequenceInitiated = kIdle;
    launchReq = launchReq > 1 ? launchReq - 1 : 0;
    CancelTimer();
}

// ---------------------------------------------------------------------------
// DebugLastLaunched

int& DebugLastLaunched::Last()
{
    // The object's own field serves when there is no engine or keeper, so the returned reference
    // is valid in each case.
    FRTarget* keeper = m_Engine ? m_Engine->GetTypeManager().GetSingleton(Qv::PureString("DebugLastLaunched")) : nullptr;
    return keeper ? static_cast<DebugLastLaunched*>(keeper)->last : last;
}

void DebugLastLaunched::Initialize()
{
    Last() = 0;
}

void DebugLastLaunched::PreSave()
{
    // Value is just the saved form: it is filled here and copied back by PostLoad, while the slots
    // work on the shared number.
    Value = Last();
}

bool DebugLastLaunched::PostLoad()
{
    Last() = static_cast<int>(static_cast<Qv::s32>(Value));
    return false;
}

void DebugLastLaunched::Onget()
{
    EmitSignal(s_ball, static_cast<Qv::s64>(Last()));
}

void DebugLastLaunched::OnsetLast(const Qv::s64& ball)
{
    Last() = static_cast<int>(static_cast<Qv::s32>(ball));
}

// ---------------------------------------------------------------------------
// Descriptors

FR_NODE_BEGIN(DebugLastLaunched, "DebugLastLaunched")
    FR_PROP(Value, FRInt64PVP, Qv::s64(0), 3).Versions(38, FRTargetDesc::kAllVersions);
    FR_SLOT("get", Onget);
    FR_SLOT("setLast", OnsetLast);
    FR_SIGNAL(s_ball, "ball", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(LauncherBase, "LauncherBase")
    FR_PROP(AutoLaunch, FRBoolPVP, false, 3);
    FR_PROP(launchReq, FRIntPVP, 0, 3);
    FR_PROP(LaunchSequenceInitiated, FRPLLaunchSequenceStatePVP, 0, 3);
    FR_PROP(ballHouse, FRSensorPVP, nullptr, 2);
FR_NODE_END()

FR_NODE_BEGIN(PlungerLauncher, "PlungerLauncher")
    FR_SLOT("ballPrepared", OnballPrepared);
    FR_SLOT("launchManual", OnlaunchManual);
    FR_SLOT("ballLaunched", OnballLaunched);
    FR_SLOT("launchAuto", OnlaunchAuto);
    FR_SLOT("getAutoLaunch", OngetAutoLaunch);
    // The order of these four matters, because the base emits by position: with another signal
    // first, a request for a ball would go out under that name.
    FR_SIGNAL(s_prepareBall, "prepareBall", "void");
    FR_SIGNAL(s_AutoLaunch, "AutoLaunch", "bool");
    FR_SIGNAL(s_autoLaunchNeed, "autoLaunchNeed", "void");
    FR_SIGNAL(s_maunualLaunchNeed, "maunualLaunchNeed", "void");
    desc.m_AutoDumpOrder = 1;
FR_NODE_END()

FR_NODE_BEGIN(PlungerLauncer_preNG, "PlungerLauncer_preNG")
    FR_SIGNAL(s_startBallSaverAfterLaunch, "startBallSaverAfterLaunch", "void");
FR_NODE_END()

FR_NODE_BEGIN(Launcher, "Launcher")
    FR_PROP(handleVisszaSzorulas, FRBoolPVP, true, 2);
    FR_PROP(launchTimeOut, FRFloatPVP, 1.0f, 2);
    FR_PROP(ballin_sensor, FRSensorPVP, nullptr, 2);
    FR_SLOT("ballPrepared", OnballPrepared);
    FR_SLOT("launchButtonPressed", OnlaunchButtonPressed);
    FR_SLOT("launchManual", OnlaunchManual);
    FR_SLOT("ballLaunched", OnballLaunched);
    FR_SLOT("launchAuto", OnlaunchAuto);
    FR_SLOT("getAutoLaunch", OngetAutoLaunch);
    // This must stay the first signal, as Process also emits it by position through
    // kPrepareSignal.
    FR_SIGNAL(s_launch, "launch", "void");
    FR_SIGNAL(s_ballLaunchedManualy, "ballLaunchedManualy", "void");
    FR_SIGNAL(s_startBallCam, "startBallCam", "void");
FR_NODE_END()
