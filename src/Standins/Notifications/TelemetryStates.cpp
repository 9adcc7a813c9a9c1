/*
 * Gives each telemetry state a single instance, a function-local static that is built when its
 * getter first runs and returned by later calls. The getters share one macro for the common
 * constructor arguments and add a start value where the state holds a single value. DeclareStates
 * runs them all, which also sets the order of construction for those not built earlier.
 */
#include "Standins/Notifications/TelemetryStates.h"

namespace PlatformLib {
namespace GameServerTelemetryStates {

// Expands to the first six constructor arguments in order, so it must stay a bare list without
// parentheses around it.
#define CATALOGUE_STATE_ARGS(name, id) Qv::PureString(name), id, Qv::PureString("account"), GameServerStateBase::kNoDim, 0, 999999

GameServerStrCollectionState& StateSYSID3()
{
    // A collection state is built without the start value that the single-valued states take after
    // the macro.
    static GameServerStrCollectionState state(CATALOGUE_STATE_ARGS("SYSID3", 450));
    return state;
}

GameServerIntState& StatePushNotificationDataVersion()
{
    static GameServerIntState state(CATALOGUE_STATE_ARGS("PushNotificationDataVersion", 282), 0);
    return state;
}

GameServerFloatState& StateNudgeSensitivity()
{
    static GameServerFloatState state(CATALOGUE_STATE_ARGS("NudgeSensitivity", 266), 0.0f);
    return state;
}

GameServerIntState& StateNudgeType()
{
    static GameServerIntState state(CATALOGUE_STATE_ARGS("NudgeType", 267), 0);
    return state;
}

GameServerBoolState& StateVibration()
{
    static GameServerBoolState state(CATALOGUE_STATE_ARGS("Vibration", 268), false);
    return state;
}

GameServerFloatState& StateVibrationStrength()
{
    static GameServerFloatState state(CATALOGUE_STATE_ARGS("VibrationStrength", 269), 0.0f);
    return state;
}

GameServerBoolState& StateBuyInTokenEnabled()
{
    static GameServerBoolState state(CATALOGUE_STATE_ARGS("BuyInTokenEnabled", 361), false);
    return state;
}

GameServerBoolState& StateNewUser()
{
    static GameServerBoolState state(CATALOGUE_STATE_ARGS("NewUser", 364), false);
    return state;
}

GameServerBoolCollectionState& StateTableOwned()
{
    static GameServerBoolCollectionState state(CATALOGUE_STATE_ARGS("TableOwned", 278));
    return state;
}

void DeclareStates()
{
    // The returned references are dropped, since the call alone builds the state; a repeated call
    // builds nothing. A getter left out here would build its state only at its first use.
    StateSYSID3();
    StatePushNotificationDataVersion();
    StateNudgeSensitivity();
    StateNudgeType();
    StateVibration();
    StateVibrationStrength();
    StateBuyInTokenEnabled();
    StateNewUser();
    StateTableOwned();
}

#undef CATALOGUE_STATE_ARGS

} // namespace GameServerTelemetryStates
} // namespace PlatformLib
