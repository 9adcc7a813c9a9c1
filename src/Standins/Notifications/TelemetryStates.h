#pragma once
// Stand-in of the telemetry's numeric states until the telemetry catalogue
// lands: a signed 64-bit value the telemetry sends with its events.
#include "base/qvtypes.h"

namespace PlatformLib {
class GameServerS64State {
public:
    void SetValue(Qv::s64 value) { m_Value = value; }
    Qv::s64 GetValue() const { return m_Value; }

private:
    Qv::s64 m_Value = 0;
};

namespace GameServerTelemetryStates {
// The version of the loaded notification data.
GameServerS64State& StatePushNotificationDataVersion();
} // namespace GameServerTelemetryStates

// The telemetry's yes/no states, sent as 1 or 0.
class GameServerBoolState {
public:
    void SetValue(bool value) { m_Value = value; }
    bool GetValue() const { return m_Value; }

private:
    bool m_Value = false;
};

namespace GameServerTelemetryStates {
// "NewUser": the player has not played before.
GameServerBoolState& StateNewUser();
// "BuyInTokenEnabled": the profile's buy-in-token switch.
GameServerBoolState& StateBuyInTokenEnabled();
} // namespace GameServerTelemetryStates
} // namespace PlatformLib
