#include "Standins/OnlineConfig.h"

#include <climits>

#include "base/format.h"

namespace PlatformLib {
namespace GameServerTelemetryParameters {

// The smallest 32-bit integer as qualifier registers a parameter with the
// telemetry service as it is made.
constexpr int kRegisterAtOnce = INT_MIN;

GameServerBoolParameter& ParameterBannerEnabled()
{
    static GameServerBoolParameter parameter(Qv::PureString("BannerEnabled"), 1907, kRegisterAtOnce, false);
    return parameter;
}

GameServerStrParameter& ParameterBannerID()
{
    static GameServerStrParameter parameter(Qv::PureString("BannerID"), 2115, kRegisterAtOnce, Qv::String());
    return parameter;
}

GameServerBoolParameter& ParameterInstantEnterOnTouch()
{
    static GameServerBoolParameter parameter(Qv::PureString("InstantEnterOnTouch"), 1910, kRegisterAtOnce, true);
    return parameter;
}

GameServerBoolParameter& ParameterEnableTutorialSkipButton()
{
    static GameServerBoolParameter parameter(Qv::PureString("EnableTutorialSkipButton"), 1926, kRegisterAtOnce,
                                             true);
    return parameter;
}

GameServerFloatParameter& ParameterPlungerHelperAppaerTimer()
{
    static GameServerFloatParameter parameter(Qv::PureString("PlungerHelperAppaerTimer"), 1928, kRegisterAtOnce,
                                              0.1f);
    return parameter;
}

GameServerBoolParameter& ParameterBuyInTokenAvailable()
{
    static GameServerBoolParameter parameter(Qv::PureString("BuyInTokenAvailable"), 1950, kRegisterAtOnce, true);
    return parameter;
}

// --- the egg-unlock reward
GameServerBoolParameter& ParameterUseEggProgressUnlock2()
{
    static GameServerBoolParameter parameter(Qv::PureString("UseEggProgressUnlock2"), 2243, kRegisterAtOnce, false);
    return parameter;
}

GameServerIntParameter& ParameterEggProgressTokenRewardSize()
{
    static GameServerIntParameter parameter(Qv::PureString("EggProgressTokenRewardSize"), 2168, kRegisterAtOnce, 10);
    return parameter;
}

GameServerIntParameter& ParameterDialogType()
{
    static GameServerIntParameter parameter(Qv::PureString("DialogType"), 1925, kRegisterAtOnce, 1);
    return parameter;
}

// --- the tutorial before the first game
GameServerBoolParameter& ParameterTutorialEnabled()
{
    static GameServerBoolParameter parameter(Qv::PureString("TutorialEnabled"), 1924, kRegisterAtOnce, true);
    return parameter;
}

GameServerBoolParameter& ParameterTutorialPopUp()
{
    static GameServerBoolParameter parameter(Qv::PureString("TutorialPopUp"), 1927, kRegisterAtOnce, true);
    return parameter;
}

} // namespace GameServerTelemetryParameters
} // namespace PlatformLib

namespace Parameters = PlatformLib::GameServerTelemetryParameters;

bool cQGSOnlineConfigBase::IsBannerEnabled() const { return Parameters::ParameterBannerEnabled().Get(); }

Qv::String cQGSOnlineConfigBase::GetBannerID() { return Parameters::ParameterBannerID().Get(); }

bool cQGSOnlineConfigBase::IsEnabledTutorialSkipButton() const
{
    return Parameters::ParameterEnableTutorialSkipButton().Get();
}

bool cQGSOnlineConfigBase::IsInstantEnterOnTouch() const { return Parameters::ParameterInstantEnterOnTouch().Get(); }

float cQGSOnlineConfigBase::GetPlungerHelperAppaerTimer() const
{
    return Parameters::ParameterPlungerHelperAppaerTimer().Get();
}

bool cQGSOnlineConfigBase::IsBuyInTokenAvailable() { return Parameters::ParameterBuyInTokenAvailable().Get(); }

int cQGSOnlineConfigBase::GetBuyInTokenForThisTablePITIDWhenBuyed(int tableId)
{
    Qv::String name;
    name.format(Qv::PureString(BuyInTokenGiftPattern), Qv::fs32(tableId));
    const PlatformLib::GameServerParameterBase* parameter =
        PlatformLib::GameServerTelemetry::Get()->GetParameter(name);
    if (!parameter || parameter->GetType() != PlatformLib::GameServerParameterBase::TypeInt)
        return 0;
    const long long value = static_cast<const PlatformLib::GameServerIntParameter*>(parameter)->Get();
    return static_cast<int>(static_cast<unsigned long long>(value) & 0xffffffffULL);
}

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
    return hours >= 0.0f && hours <= 24.0f * 365.0f ? hours : 0.0f;
}

// --- the egg-unlock reward
bool cKOROnlineConfig::IsEggUnlockEnabled() const { return Parameters::ParameterUseEggProgressUnlock2().Get(); }

int cKOROnlineConfig::GetEggUnlockTokenRewardSize() const
{
    if (!IsEggUnlockEnabled())
        return 0;
    const long long size = Parameters::ParameterEggProgressTokenRewardSize().Get();
    return size >= 0 && size <= 1000000 ? static_cast<int>(size) : 0;
}

int cQGSOnlineConfigBase::GetDialogType() const
{
    return static_cast<int>(
        static_cast<Qv::u32>(PlatformLib::GameServerTelemetryParameters::ParameterDialogType().Get()));
}

// --- the tutorial before the first game
bool cKOROnlineConfig::IsForceTutorialPopUp() const { return Parameters::ParameterTutorialPopUp().Get(); }
