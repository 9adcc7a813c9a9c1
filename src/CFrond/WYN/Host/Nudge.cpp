/*
 * Turns the player's nudge gestures into table pushes, counts the strong ones and tilts the table
 * when the count reaches the limit. Nudge pushes and counts, Process lets the count wear off
 * through the tilt timer, and TiltActivated shuts the table down. Reset clears the tilt state,
 * while FullReset also re-enables the tiltable elements and tells the tilt boxes. Initialize has
 * to run first, as it collects those elements and boxes and makes the two timers.
 */
#include "CFrond/WYN/Nudge.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/BallSaver.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/ElementHost.h"
#include "CFrond/WYN/Tiltable.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNLight.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "CFrond/WYN/light.h"

namespace {

// Lamp priority of the all-lamps controller while the table is tilted, and
// its ordinary dark floor.
constexpr int kTiltedLampPriority = 10000;
constexpr int kFloorLampPriority = 1;

Timer* MakeTimer(FRTarget& owner, FREngine* engine, const char* format)
{
    // Null is a possible result here and below, so the members test their timers before use.
    if (!engine)
        return nullptr;
    Qv::String name;
    // The owner's name keeps the timers of different owners apart: an owner "N1" gets
    // "N1._TiltTimer".
    name.format(Qv::PureString(format), owner.GetName().View());
    FRTarget* made = engine->AddObject("Timer", name, name, true);
    if (made && made->IsInstanceOf("Timer"))
        return static_cast<Timer*>(made);
    LogElementProblem(owner, "one of its timers could not be made");
    return nullptr;
}

// A timer that could not be made counts as not running, so it does not block nudging.
bool Running(Timer* timer)
{
    return timer && timer->GetProcessEnabledRef();
}

} // namespace

FR_NODE_BEGIN(NudgeManager, "NudgeManager")
    FR_PROP(EnableNudge, FRBoolPVP, true, 3);
    FR_PROP(ControllerTiltActivated, FRBoolPVP, true, 3);
    FR_PROP(Enabled, FRBoolPVP, true, 3);
    FR_PROP(Tilt, FRInt64PVP, Qv::s64(0), 3);
    FR_PROP(tiltLimit, FRInt64PVP, Qv::s64(3), 3);
    FR_PROP(tiltTimeout, FRFloatPVP, 7.0f, 3);
    FR_PROP(temporaryDisableTime, FRFloatPVP, 1.0f, 3);
    FR_SLOT("TemporaryDisable", OnTemporaryDisable);
    FR_SLOT("setTiltLimit", OnsetTiltLimit);
    FR_SLOT("resetTiltCounter", OnresetTiltCounter);
    FR_SLOT("disableTiltCounting", OndisableTiltCounting);
    FR_SLOT("enableTiltCounting", OnenableTiltCounting);
    FR_SLOT("enableNudge", OnenableNudge);
    FR_SLOT("disableNudge", OndisableNudge);
    FR_SIGNAL(s_tiltWarn, "tiltWarn", "Qv::s64");
    FR_SIGNAL(s_tiltReached, "tiltReached", "void");
    FR_SIGNAL(s_reseted, "reseted", "void");
    FR_SIGNAL(s_Nudge, "Nudge", "float");
FR_NODE_END()

FR_NODE_BEGIN(TiltBox, "TiltBox")
    FR_SIGNAL(s_tiltActivated, "tiltActivated", "void");
    FR_SIGNAL(s_tiltReseted, "tiltReseted", "void");
FR_NODE_END()

void NudgeManager::Initialize()
{
    m_Host = dynamic_cast<FRTable*>(m_Engine);
    m_Tiltables.removeAll();
    m_TiltBoxes.removeAll();
    if (m_Engine) {
        for (int i = 0; i < m_Engine->GetObjectCount(); ++i) {
            FRTarget* node = m_Engine->GetObject(unsigned(i));
            if (Tiltable* element = node ? node->GetInterface<Tiltable>() : nullptr)
                m_Tiltables.add(element);
        }
        auto it = m_Engine->GetTypeManager().GetIterator("TiltBox");
        FRTarget* box = nullptr;
        while (it.GetNext(box))
            m_TiltBoxes.add(static_cast<TiltBox*>(box));
    }
    // The lists above are rebuilt on each call, but a timer that already exists is kept, so a
    // repeated Initialize does not add a second one.
    if (!m_TiltTimer)
        m_TiltTimer = MakeTimer(*this, m_Engine, "%n._TiltTimer");
    if (!m_DisableTimer)
        m_DisableTimer = MakeTimer(*this, m_Engine, "%n._TemporaryDisableTimer");
    EnableNudge = true;
}

void NudgeManager::SetAdapterTilted(bool tilted)
{
    if (m_Host && m_Host->controller)
        m_Host->controller->tilted = tilted;
}

void NudgeManager::SetLampPriority(int priority)
{
    if (m_Host)
        m_Host->GetAllLightController().Check()->setPriority(priority);
}

void NudgeManager::DisableTiltables()
{
    for (Tiltable* element : m_Tiltables)
        element->TiltDisable();
}

void NudgeManager::Nudge()
{
    if (!m_Host || !m_Host->ballManager || !m_Host->ballManager->Run)
        return;
    // The step in which the temporary disable runs out still blocks.
    if (Running(m_DisableTimer) || (m_DisableTimer && m_DisableTimer->IsAlarmed()) || !EnableNudge)
        return;
    const FRControllerAxis& gesture = m_Host->controller->nudgeAxis;
    // The gesture is scaled per axis and Y is turned round: 50 and 30 become 0.5 and -0.5.
    m_Host->Nudge(gesture.valueX / 100.0f, -(gesture.valueY / 60.0f));
    const float strength = gesture.strength;
    // The push has already been given; a gesture that is not strong neither counts nor signals.
    if (!(strength > kStrongNudge))
        return;
    BallManager* balls = m_Host->ballManager;
    const LauncherBase* launcher = m_Host->GetSingleton<LauncherBase>("LauncherBase");
    const bool launching = launcher && launcher->LaunchSequenceInitiated != 0;
    // A strong nudge goes uncounted in god mode, during a launch, with counting off, or once the
    // balls left are down to BalloutAt. It still fires "Nudge" below.
    if (Enabled && !m_Host->godMode && !launching && balls->GetBallsLeftOnThePlayfield() > balls->BalloutAt) {
        ++Tilt;
        // Each counted nudge starts the wait afresh, so the count falls only after a full
        // tiltTimeout without another one.
        if (m_TiltTimer)
            m_TiltTimer->OnsetAlarmDelta(tiltTimeout);
        // Equality: a limit of 0 or less is never reached by counting, and a
        // count past the limit warns without a second tilt.
        if (Tilt == tiltLimit)
            TiltActivated(false);
        else if (Tilt >= 1)
            EmitSignal(s_tiltWarn, Tilt);
    }
    EmitSignal(s_Nudge, strength);
}

// Takes one off the count for each tiltTimeout that passes: at 7 seconds, a Tilt of 2 needs 14
// seconds to return to 0. A tilted table keeps its count until a reset.
void NudgeManager::Process()
{
    if (!m_Host || !m_Host->ballManager || !m_Host->ballManager->Run || Tilt == 0 || IsTilted())
        return;
    if (m_TiltTimer && m_TiltTimer->IsAlarmed()) {
        --Tilt;
        m_TiltTimer->OnsetAlarmDelta(tiltTimeout);
    }
}

// ControllerTiltActivated is the lasting record of the tilt, from which PostLoad restores it. A
// silent call leaves out "tiltReached" only; the tilt boxes still fire.
void NudgeManager::TiltActivated(bool silent)
{
    ControllerTiltActivated = true;
    if (m_Host) {
        LauncherBase* launcher = m_Host->GetSingleton<LauncherBase>("LauncherBase");
        BallSaverBase* saver = launcher ? launcher->GetBallSaver() : nullptr;
        // The launcher's own ball saver comes first; the engine's is asked for only when there is
        // no launcher or it has none.
        if (!saver)
            saver = m_Host->GetSingleton<BallSaverBase>("BallSaverBase");
        if (saver)
            saver->OnsaveBallOff();
        if (m_Host->ballManager)
            m_Host->ballManager->BalloutAt = 0;
        if (m_Host->scoreBoard)
            m_Host->scoreBoard->Enabled = false;
    }
    SetAdapterTilted(true);
    SetLampPriority(kTiltedLampPriority);
    DisableTiltables();
    if (!silent)
        EmitSignal(s_tiltReached);
    for (TiltBox* box : m_TiltBoxes)
        box->FireActivated();
}

// Undoes the flags, the count, the score board stop and the lamp priority. The tiltable elements
// stay disabled until FullReset enables them, and BalloutAt is not touched.
void NudgeManager::Reset()
{
    ControllerTiltActivated = false;
    SetAdapterTilted(false);
    if (m_Host && m_Host->scoreBoard)
        m_Host->scoreBoard->Enabled = true;
    if (m_TiltTimer)
        m_TiltTimer->Oncancel();
    Tilt = 0;
    Enabled = true;
    EnableNudge = true;
    SetLampPriority(kFloorLampPriority);
}

void NudgeManager::FullReset()
{
    // This must come before Reset, which clears the flag being tested. The boxes hear of the reset
    // only if the table was tilted, whereas "reseted" fires either way.
    if (m_Host && m_Host->controller && m_Host->controller->tilted) {
        for (TiltBox* box : m_TiltBoxes)
            box->FireReseted();
    }
    Reset();
    for (Tiltable* element : m_Tiltables)
        element->TiltEnable();
    EmitSignal(s_reseted);
}

bool NudgeManager::PostLoad()
{
    // Brings the controller and the elements in line with the loaded flag without firing the tilt
    // signals again.
    SetAdapterTilted(ControllerTiltActivated);
    if (ControllerTiltActivated)
        DisableTiltables();
    return IsTilted();
}

void NudgeManager::PostPostLoad()
{
    // The tilt is not checked here: on an untilted table this priority would stay until the next
    // Reset.
    SetLampPriority(kTiltedLampPriority);
}

void NudgeManager::OnTemporaryDisable()
{
    // A call while the timer is running starts the full time again; Nudge reads this timer to
    // block gestures.
    if (m_DisableTimer)
        m_DisableTimer->OnsetAlarmDelta(temporaryDisableTime);
}

void NudgeManager::OnsetTiltLimit(const Qv::s64& limit)
{
    // A new limit does not tilt the table by itself; it is compared when the next nudge is
    // counted.
    tiltLimit = limit;
}

void NudgeManager::OnresetTiltCounter()
{
    // Clears the count only: a tilt already in force stays, with its flag and disabled elements.
    Tilt = 0;
    if (m_TiltTimer)
        m_TiltTimer->Oncancel();
}
