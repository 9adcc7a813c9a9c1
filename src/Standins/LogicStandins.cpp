#include "Standins/LogicStandins.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN/Tiltable.h"
#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {
void record(const char* text)
{
    Standins::recordCall(Qv::PureString(text));
}
} // namespace

void CameraManager::ProcessBallMoving()
{
    record("CameraManager::ProcessBallMoving");
}

void CameraManager::Start()
{
    record("CameraManager::Start");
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

void NudgeManager::FullReset()
{
    record("NudgeManager::FullReset");
    Tilt = 0;
    ControllerTiltActivated = false;
    if (!m_Engine)
        return;
    for (int i = 0; i < m_Engine->GetObjectCount(); ++i) {
        FRTarget* node = m_Engine->GetObject(unsigned(i));
        if (Tiltable* element = node ? node->GetInterface<Tiltable>() : nullptr)
            element->TiltEnable();
    }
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

void SettingsHandler::Reset(bool all)
{
    record(all ? "SettingsHandler::Reset 1" : "SettingsHandler::Reset 0");
}

bool Setting::IsFactorySetting()
{
    return factory;
}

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

FR_NODE_BEGIN(Setting, "Setting")
FR_NODE_END()

FR_NODE_BEGIN(FreeSetting, "FreeSetting")
FR_NODE_END()

BallTrackerInterface::~BallTrackerInterface() = default;
