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

// A float and a bool state of the same kind.
class GameServerFloatState {
public:
    void SetValue(float value) { m_Value = value; }
    float GetValue() const { return m_Value; }

private:
    float m_Value = 0.0f;
};

class GameServerBoolState {
public:
    void SetValue(bool value) { m_Value = value; }
    bool GetValue() const { return m_Value; }

private:
    bool m_Value = false;
};

namespace GameServerTelemetryStates {
// The version of the loaded notification data.
GameServerS64State& StatePushNotificationDataVersion();
// The player's control settings as the controls screen left them.
GameServerFloatState& StateNudgeSensitivity();
GameServerS64State& StateNudgeType();
GameServerBoolState& StateVibration();
GameServerFloatState& StateVibrationStrength();
} // namespace GameServerTelemetryStates

namespace GameServerTelemetryStates {
// "NewUser": the player has not played before.
GameServerBoolState& StateNewUser();
// "BuyInTokenEnabled": the profile's buy-in-token switch.
GameServerBoolState& StateBuyInTokenEnabled();
} // namespace GameServerTelemetryStates
} // namespace PlatformLib
