#pragma once
// The telemetry events of a test, as the telemetry service wrote them for
// sending (read back from their bytes by the service's recording hook).
//
// The network layer raises some of its events by type name; the program's
// event catalogue registers those types, and here a test does.
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

namespace zztest {

// Registers the event types the network layer raises by name (once), turns
// the recording hook on and forgets what it kept so far.
inline void RecordTelemetryEvents()
{
    using PlatformLib::GameServerEventType;
    static const GameServerEventType timeSync(64001, Qv::PureString("TimeSync"), Qv::PureString("GameServer"));
    static const GameServerEventType connect(64002, Qv::PureString("GameServerConnect"), Qv::PureString("GameServer"));
    static const GameServerEventType error(64003, Qv::PureString("GameServerError"), Qv::PureString("GameServer"));
    PlatformLib::GameServerTelemetry* telemetry = PlatformLib::GameServerTelemetry::Get();
    telemetry->SetEventRecording(true);
    telemetry->ClearRecordedEvents();
}

// Every registered parameter back to its compiled-in value without a
// configured text, as a start finds them. They outlive a test, and a test
// that ran the service took a configuration (the bundled one at least).
inline void ForgetTelemetryConfiguration()
{
    using namespace PlatformLib;
    GameServerTelemetry& service = *GameServerTelemetry::Get();
    ScopedLock<PLock> lock(service.m_Lock);
    HashMap<Qv::String, GameServerParameterBase*>::ConstIterator parameter(service.m_ParametersByName);
    while (parameter.Next())
        parameter.GetValue()->ForgetConfiguration();
}

// The parameters as above, and every registered state back to its default,
// unset and not initialised: what a start finds.
inline void ForgetTelemetryValues()
{
    using namespace PlatformLib;
    GameServerTelemetry& service = *GameServerTelemetry::Get();
    ScopedLock<PLock> lock(service.m_Lock);
    ForgetTelemetryConfiguration();
    HashMap<Qv::String, GameServerStateBase*>::ConstIterator state(service.m_StatesByName);
    while (state.Next())
        state.GetValue()->ForgetValues();
}

} // namespace zztest
