/*
 * Gives each parameter one instance with its name, number and default, and lets the configuration
 * object read them. The accessors ask the parameter at every call and keep no copy. The two
 * numeric ones also turn values out of range into 0 before a caller sees them.
 */
#include "Standins/OnlineConfig.h"

#include "base/format.h"

namespace PlatformLib {
namespace GameServerTelemetryParameters {

// --- the egg-unlock reward
GameServerBoolParameter& ParameterUseEggProgressUnlock2()
{
    // The parameter exists from the first call of this getter, not from program start; later calls
    // return the same object.
    static GameServerBoolParameter parameter(Qv::PureString("UseEggProgressUnlock2"), 2243, kRegisterAtOnce, false);
    return parameter;
}

GameServerIntParameter& ParameterEggProgressTokenRewardSize()
{
    static GameServerIntParameter parameter(Qv::PureString("EggProgressTokenRewardSize"), 2168, kRegisterAtOnce, 10);
    return parameter;
}

} // namespace GameServerTelemetryParameters
} // namespace PlatformLib

namespace Parameters = PlatformLib::GameServerTelemetryParameters;

// --- the local notification settings

namespace PlatformLib {
namespace GameServerTelemetryParameters {

GameServerBoolParameter& ParameterLocalPushEnabled()
{
    static GameServerBoolParameter parameter(Qv::PureString("LocalPushEnabled"), 2301, kRegisterAtOnce, true);
    return parameter;
}

GameServerBoolParameter& ParameterDisableFreeTableRotation()
{
    static GameServerBoolParameter parameter(Qv::PureString("DisableFreeTableRotation"), 2302, kRegisterAtOnce,
                                             false);
    return parameter;
}

GameServerFloatParameter& ParameterFreeTableRotationHours()
{
    static GameServerFloatParameter parameter(Qv::PureString("FreeTableRotationHours"), 2303, kRegisterAtOnce, 24.0f);
    return parameter;
}

} // namespace GameServerTelemetryParameters
} // namespace PlatformLib

bool cKOROnlineConfig::IsLocalPushNotificationEnabled() const { return Parameters::ParameterLocalPushEnabled().Get(); }

bool cKOROnlineConfig::IsDisabledFreeTableRotation() const
{
    return Parameters::ParameterDisableFreeTableRotation().Get();
}

float cKOROnlineConfig::GetFreeTableRotationHours() const
{
    // A value that is no finite number of hours, or a negative one, reads as 0.
    const float hours = Parameters::ParameterFreeTableRotationHours().Get();
    // The upper bound is a year of 8760 hours: 8760 passes and 8761 gives 0. A NaN fails both
    // comparisons and gives 0 as well.
    return hours >= 0.0f && hours <= 24.0f * 365.0f ? hours : 0.0f;
}

// --- the egg-unlock reward
bool cKOROnlineConfig::IsEggUnlockEnabled() const { return Parameters::ParameterUseEggProgressUnlock2().Get(); }

int cKOROnlineConfig::GetEggUnlockTokenRewardSize() const
{
    // The switch comes first, so while it is off even the default size of 10 reads as 0.
    if (!IsEggUnlockEnabled())
        return 0;
    const long long size = Parameters::ParameterEggProgressTokenRewardSize().Get();
    // The range is checked on the wide value before the cast; otherwise 4294967306 could wrap to a
    // plausible 10. Both 0 and 1000000 pass.
    return size >= 0 && size <= 1000000 ? static_cast<int>(size) : 0;
}
