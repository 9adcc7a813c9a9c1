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
} // namespace GameServerTelemetryStates
} // namespace PlatformLib
