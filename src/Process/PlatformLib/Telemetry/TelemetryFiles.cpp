// The telemetry service's state registry, its default states, the state
// file's choice at start, and the per-user stored values. The typed states
// and the per-user blob are not part of this build: the text states and the
// "SYSID3" collection register here, the connection type is a plain value,
// and the blob stays absent.
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

namespace PlatformLib {

void GameServerTelemetry::RegisterState(GameServerStateBase& state) {}

void GameServerTelemetry::UnregisterState(GameServerStateBase& state) {}

GameServerStateBase* GameServerTelemetry::GetState(const Qv::PureString& name) const
{
    return nullptr;
}

GameServerStateCollection* GameServerTelemetry::GetStrCollectionState(const Qv::PureString& name) const
{
    return m_SysIDs && m_SysIDs->GetName() == name ? m_SysIDs : nullptr;
}

GameServerStrState* GameServerTelemetry::FindStrState(const Qv::PureString& name) const
{
    ScopedLock<PLock> lock(m_Lock);
    for (GameServerStrState* state : m_StrStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

void GameServerTelemetry::RegisterStrState(GameServerStrState& state)
{
    ScopedLock<PLock> lock(m_Lock);
    m_StrStates.add(&state);
}

void GameServerTelemetry::UnregisterStrState(GameServerStrState& state)
{
    ScopedLock<PLock> lock(m_Lock);
    for (Qv::s32 i = 0; i < m_StrStates.getCount(); ++i)
        if (m_StrStates[i] == &state) {
            m_StrStates.removeAt(i);
            return;
        }
}

void GameServerTelemetry::CreateDefaultStates()
{
    GetConnectionType();
}

void GameServerTelemetry::SetConnectionType(eGSConnectionType type)
{
    ScopedLock<PLock> lock(m_Lock);
    m_ConnectionType = type;
}

eGSConnectionType GameServerTelemetry::GetConnectionType() const
{
    ScopedLock<PLock> lock(m_Lock);
    return m_ConnectionType;
}

void GameServerTelemetry::InitializeStates() {}

void GameServerTelemetry::ReportAllStates() {}

void GameServerTelemetry::StartStateLoad()
{
    m_LoadJob = new LoadFileFromCacheJob(Qv::PureString(StateFileName), FileSecurityLevel_Encrypted, false);
    WaitForJob(JobReference(m_LoadJob.Get()), eSubProcessFinishTask::None, eSubProcessFinishTask::None,
               eSubProcessFinishTask::Cancel);
}

void GameServerTelemetry::LegacyLoadFromStream(ReadBuffer& in)
{
    log_telemetry.log_(Qv::LogNotice, "a telemetry state stream of version %n is not read",
                       static_cast<Qv::s32>(m_StreamVersion));
    in.SetPosition(in.GetLength());
}

void GameServerTelemetry::SaveParamsAndStates() {}

void GameServerTelemetry::LoadParamsAndStates() {}

} // namespace PlatformLib
