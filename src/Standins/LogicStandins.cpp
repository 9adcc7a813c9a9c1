#include "Standins/LogicStandins.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {
void record(const char* text)
{
    Standins::recordCall(Qv::PureString(text));
}
} // namespace

void LauncherBase::RequestLaunch()
{
    record("LauncherBase::RequestLaunch");
    ++launchReq;
}

void BallManager::InitialReset()
{
    record("BallManager::InitialReset");
}

void BallManager::Start()
{
    record("BallManager::Start");
}

void BallManager::Process(float)
{
    record("BallManager::Process");
}

void BallManager::SetDetailedScoreFeedback(bool on)
{
    record(on ? "BallManager::SetDetailedScoreFeedback 1" : "BallManager::SetDetailedScoreFeedback 0");
}

void BallManager::ExtraBallPurchased()
{
    record("BallManager::ExtraBallPurchased");
}

void BallManager::PrepareGameOver(bool offer)
{
    record(offer ? "BallManager::PrepareGameOver 1" : "BallManager::PrepareGameOver 0");
}

LauncherBase* BallManager::GetLauncher()
{
    return m_Engine ? static_cast<LauncherBase*>(m_Engine->GetTypeManager().GetSingleton("LauncherBase")) : nullptr;
}

void BallManager::FireReset()
{
    EmitSignal(s_RESET, Qv::s64(0));
}

void BallManager::FireShutdown()
{
    EmitSignal(s_shutdownSequenceInitiated, Qv::s64(0));
}

void CameraManager::ProcessBallMoving()
{
    record("CameraManager::ProcessBallMoving");
}

bool CameraManager::Process()
{
    record("CameraManager::Process");
    return processResult;
}

void NudgeManager::Nudge()
{
    record("NudgeManager::Nudge");
}

void NudgeManager::Process()
{
    record("NudgeManager::Process");
}

void NudgeManager::TiltActivated(bool silent)
{
    record(silent ? "NudgeManager::TiltActivated 1" : "NudgeManager::TiltActivated 0");
    ControllerTiltActivated = true;
}

void StickBarrier::Process()
{
    record("StickBarrier::Process");
}

void StickBarrier::ResetToInitial()
{
    record("StickBarrier::ResetToInitial");
}

void StickBarrier::OnresetBallStickTimer(Qv::s64)
{
    record("StickBarrier::OnresetBallStickTimer");
}

void SettingsHandler::ApplyAllSettings()
{
    record("SettingsHandler::ApplyAllSettings");
}

void SettingsHandler::OnRestart()
{
    record("SettingsHandler::OnRestart");
}

void OperatorMenu::Process(float)
{
    record("OperatorMenu::Process");
}

void OperatorMenu::Open()
{
    record("OperatorMenu::Open");
    open = true;
}

void OperatorMenu::Close()
{
    record("OperatorMenu::Close");
    open = false;
}

void OperatorMenu::SetForceFactory(bool force)
{
    record("OperatorMenu::SetForceFactory");
    forceFactory = force;
}

FR_NODE_BEGIN(LauncherBase, "LauncherBase")
    FR_PROP(AutoLaunch, FRBoolPVP, false, 3);
    FR_PROP(launchReq, FRIntPVP, 0, 3);
    FR_PROP(LaunchSequenceInitiated, FRIntPVP, 0, 3);
FR_NODE_END()

FR_NODE_BEGIN(BallManager, "BallManager")
    FR_PROP(Run, FRBoolPVP, false, 3);
    FR_SIGNAL(s_RESET, "RESET", "Qv::s64");
    FR_SIGNAL(s_shutdownSequenceInitiated, "shutdownSequenceInitiated", "Qv::s64");
FR_NODE_END()

FR_NODE_BEGIN(CameraManager, "CameraManager")
FR_NODE_END()

FR_NODE_BEGIN(NudgeManager, "NudgeManager")
    FR_PROP(ControllerTiltActivated, FRBoolPVP, false, 3);
    FR_PROP(Tilt, FRInt64PVP, Qv::s64(0), 3);
    FR_PROP(tiltLimit, FRInt64PVP, Qv::s64(3), 3);
FR_NODE_END()

FR_NODE_BEGIN(StickBarrier, "StickBarrier")
FR_NODE_END()

FR_NODE_BEGIN(SettingsHandler, "SettingsHandler")
FR_NODE_END()

FR_NODE_BEGIN(OperatorMenu, "OperatorMenu")
FR_NODE_END()

DebugKeysBase::~DebugKeysBase() = default;
BallTrackerInterface::~BallTrackerInterface() = default;
