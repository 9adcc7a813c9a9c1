// The server parameters the table host reads, each made on first use with
// its default and registered with the telemetry service.
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

namespace PlatformLib {

namespace GameServerTelemetryParameters {

GameServerFloatParameter& ParameterPorszivoFactor()
{
    static GameServerFloatParameter parameter(Qv::PureString("PorszivoFactor"), 0, kRegisterAtOnce, 1.0f);
    return parameter;
}

GameServerStrParameter& ParameterBT_BallTrackinEnabled2()
{
    static GameServerStrParameter parameter(Qv::PureString("BT_BallTrackinEnabled2"), 0, kRegisterAtOnce, Qv::String());
    return parameter;
}

GameServerIntParameter& ParameterBT_BallTrackinLength()
{
    static GameServerIntParameter parameter(Qv::PureString("BT_BallTrackinLength"), 0, kRegisterAtOnce, 1000);
    return parameter;
}

GameServerStrParameter& ParameterGame_config_url()
{
    static GameServerStrParameter parameter(Qv::PureString("Game_config_url"), 0, kRegisterAtOnce, Qv::String());
    return parameter;
}

} // namespace GameServerTelemetryParameters

} // namespace PlatformLib
