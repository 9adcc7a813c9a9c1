#pragma once
// Stand-in of the product's online configuration over the online
// configuration base: the product's own accessors (local notifications, the
// egg-unlock reward, the half-price sale flag), each read from the telemetry
// service with its compiled-in default. Reached through
// PlatformLib::Singleton<cKOROnlineConfig>::Get(); once made it is the
// account layer's current online configuration, which the screens read
// (cQGSOnlineConfigBase::Current()).
//
// Later work adds its accessors here, each with its parameter below.
#include "base/qvstring.h"

#include "Process/PlatformLib/Singleton.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"

namespace PlatformLib {
namespace GameServerTelemetryParameters {
// --- the egg-unlock reward
// "UseEggProgressUnlock2" (bool, false): tables unlock by score progress.
GameServerBoolParameter& ParameterUseEggProgressUnlock2();
// "EggProgressTokenRewardSize" (integer, 10): the tokens of the token reward.
GameServerIntParameter& ParameterEggProgressTokenRewardSize();
} // namespace GameServerTelemetryParameters
} // namespace PlatformLib

// The local notification settings: "LocalPushEnabled" (bool, true),
// "DisableFreeTableRotation" (bool, false), "FreeTableRotationHours"
// (float, 24, taken as whole hours).
namespace PlatformLib {
namespace GameServerTelemetryParameters {
GameServerBoolParameter& ParameterLocalPushEnabled();
GameServerBoolParameter& ParameterDisableFreeTableRotation();
GameServerFloatParameter& ParameterFreeTableRotationHours();
} // namespace GameServerTelemetryParameters
} // namespace PlatformLib

class cKOROnlineConfig : public cQGSOnlineConfigBase, public PlatformLib::Singleton<cKOROnlineConfig> {
    friend class PlatformLib::Singleton<cKOROnlineConfig>;

public:
    // The local notification settings (above).
    bool IsLocalPushNotificationEnabled() const;
    bool IsDisabledFreeTableRotation() const;
    float GetFreeTableRotationHours() const;

    // Offer popups: whether the special sale on offer is a half-price one
    // (the sale badge follows it); false until the meta-game's special
    // sales set it.
    bool Is50PercentSale() override { return m_50PercentSale; }
    void Set50PercentSale(bool halfPrice) { m_50PercentSale = halfPrice; }
    bool m_50PercentSale = false;

    // --- the egg-unlock reward
    bool IsEggUnlockEnabled() const;
    // The buy-in tokens of the token reward: 0 while unlocking by progress
    // is off; a server value outside 0 to 1000000 counts as 0.
    int GetEggUnlockTokenRewardSize() const;

    // --- the trailer button of the table screens: shown unless a test or
    // the meta-game hides it.
    bool IsWatchTrailerButtonVisible() override { return m_WatchTrailerButtonVisible; }
    void SetWatchTrailerButtonVisible(bool visible) { m_WatchTrailerButtonVisible = visible; }
    bool m_WatchTrailerButtonVisible = true;

protected:
    // The screens read it as the application's online configuration.
    cKOROnlineConfig() { SetCurrent(this); }
};
