#include "Standins/Notifications/TelemetryStates.h"

namespace PlatformLib {
namespace GameServerTelemetryStates {
GameServerS64State& StatePushNotificationDataVersion()
{
    static GameServerS64State state;
    return state;
}

GameServerBoolState& StateNewUser()
{
    static GameServerBoolState state;
    return state;
}

GameServerBoolState& StateBuyInTokenEnabled()
{
    static GameServerBoolState state;
    return state;
}

GameServerFloatState& StateNudgeSensitivity()
{
    static GameServerFloatState state;
    return state;
}

GameServerS64State& StateNudgeType()
{
    static GameServerS64State state;
    return state;
}

GameServerBoolState& StateVibration()
{
    static GameServerBoolState state;
    return state;
}

GameServerFloatState& StateVibrationStrength()
{
    static GameServerFloatState state;
    return state;
}
} // namespace GameServerTelemetryStates
} // namespace PlatformLib
