#include "Standins/Notifications/TelemetryStates.h"

namespace PlatformLib {
namespace GameServerTelemetryStates {
GameServerS64State& StatePushNotificationDataVersion()
{
    static GameServerS64State state;
    return state;
}
} // namespace GameServerTelemetryStates
} // namespace PlatformLib
