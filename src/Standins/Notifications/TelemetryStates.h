#pragma once
// Stand-in of the telemetry catalogue's state getters until the catalogue
// lands: each getter builds its state on first use with the catalogue's
// name, wire id, category "account", no dimension, the integers 0 and
// 999999 and the zero default, which registers it with the telemetry
// service. The state classes are the telemetry client's.
#include "Process/PlatformLib/Telemetry/GameServerState.h"

namespace PlatformLib {
namespace GameServerTelemetryStates {
// "SYSID3" (450): the hashed account ids by metric system id, filled by the
// game-server connection.
GameServerStrCollectionState& StateSYSID3();
// "PushNotificationDataVersion" (282): the version of the loaded
// notification data.
GameServerIntState& StatePushNotificationDataVersion();
// The player's control settings as the controls screen left them:
// "NudgeSensitivity" (266), "NudgeType" (267), "Vibration" (268),
// "VibrationStrength" (269).
GameServerFloatState& StateNudgeSensitivity();
GameServerIntState& StateNudgeType();
GameServerBoolState& StateVibration();
GameServerFloatState& StateVibrationStrength();
// "BuyInTokenEnabled" (361): the profile's buy-in-token switch.
GameServerBoolState& StateBuyInTokenEnabled();
// "NewUser" (364): the player has not played before.
GameServerBoolState& StateNewUser();
// "TableOwned" (278): true for each table the player owns in its paid
// form, keyed by the table's platform id.
GameServerBoolCollectionState& StateTableOwned();
// Builds every state above (the catalogue's start-up does this before the
// telemetry service starts).
void DeclareStates();
} // namespace GameServerTelemetryStates
} // namespace PlatformLib
