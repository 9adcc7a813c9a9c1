#include "Standins/StartupStandins.h"

#include <climits>

#include "Standins/StandinCalls.h"

namespace PlatformLib {
namespace GameServerTelemetryParameters {

GameServerBoolParameter& ParameterLogoSkippable()
{
    // Registered with the telemetry service as it is made.
    static GameServerBoolParameter parameter(Qv::PureString("LogoSkippable"), 2251, INT_MIN, true);
    return parameter;
}

} // namespace GameServerTelemetryParameters
} // namespace PlatformLib

cIntroduceBuyInTokenAtStartUp::cIntroduceBuyInTokenAtStartUp()
    : PlatformLib::Process(Qv::PureString("cIntroduceBuyInTokenAtStartUp"), true)
{
    ++s_Created;
    Standins::recordCall(Qv::PureString("cIntroduceBuyInTokenAtStartUp"));
}
