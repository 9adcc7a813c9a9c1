#pragma once
// Stand-in of the application's online configuration: accessors over the
// server parameters that tune small behaviours without a new release
// (promotion banner, tutorial skip button, touch behaviour of the
// collection, plunger hint delay, buy-in tokens), each read from the
// telemetry service with its compiled-in default, and the virtual settings
// whose base values the product keeps. Reached through
// PlatformLib::Singleton<cKOROnlineConfig>::Get().
//
// Later work adds its accessors here, each with its parameter below.
#include "base/qvstring.h"

#include "Process/PlatformLib/Singleton.h"
#include "Standins/GameServerTelemetry.h"

namespace PlatformLib {
namespace GameServerTelemetryParameters {
// "BannerEnabled" (bool, false).
GameServerBoolParameter& ParameterBannerEnabled();
// "BannerID" (text, empty): the promotion to prefer.
GameServerStrParameter& ParameterBannerID();
// "InstantEnterOnTouch" (bool, true).
GameServerBoolParameter& ParameterInstantEnterOnTouch();
// "EnableTutorialSkipButton" (bool, true).
GameServerBoolParameter& ParameterEnableTutorialSkipButton();
// "PlungerHelperAppaerTimer" (float, 0.1 seconds).
GameServerFloatParameter& ParameterPlungerHelperAppaerTimer();
// "BuyInTokenAvailable" (bool, true).
GameServerBoolParameter& ParameterBuyInTokenAvailable();
// --- the egg-unlock reward
// "UseEggProgressUnlock2" (bool, false): tables unlock by score progress.
GameServerBoolParameter& ParameterUseEggProgressUnlock2();
// "EggProgressTokenRewardSize" (integer, 10): the tokens of the token reward.
GameServerIntParameter& ParameterEggProgressTokenRewardSize();
// "DialogType" (integer, 1): the picture kind of the start tip's popup.
GameServerIntParameter& ParameterDialogType();
} // namespace GameServerTelemetryParameters
} // namespace PlatformLib

class cQGSOnlineConfigBase {
public:
    // The per-table gift parameters: the name with the table id in decimal.
    static constexpr const char* BuyInTokenGiftPattern = "BuyInTokenGiftWhenPurchasedTablePITID_%n";

    cQGSOnlineConfigBase() = default;
    virtual ~cQGSOnlineConfigBase() = default;
    cQGSOnlineConfigBase(const cQGSOnlineConfigBase&) = delete;
    cQGSOnlineConfigBase& operator=(const cQGSOnlineConfigBase&) = delete;

    virtual bool Is50PercentSale() { return false; }
    virtual bool IsBuyIn50GiftPackAvailable() { return false; }
    virtual bool IsStoreButtonEnabled() { return false; }

    bool IsBannerEnabled() const;
    // A copy of the promotion id to prefer (empty: none).
    Qv::String GetBannerID();
    bool IsEnabledTutorialSkipButton() const;
    bool IsInstantEnterOnTouch() const;
    // Seconds before the plunger hint shows.
    float GetPlungerHelperAppaerTimer() const;
    bool IsBuyInTokenAvailable();
    // The tokens given with the purchase of the table of that platform id:
    // its integer parameter (low 32 bits), 0 when the server sets none.
    int GetBuyInTokenForThisTablePITIDWhenBuyed(int tableId);
    // The picture kind of the start tip's popup: the low 32 bits of
    // "DialogType".
    int GetDialogType() const;
};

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

// The tutorial before the first game: "TutorialEnabled" (bool, true) and
// "TutorialPopUp" (bool, true: the tutorial opens without asking).
namespace PlatformLib {
namespace GameServerTelemetryParameters {
GameServerBoolParameter& ParameterTutorialEnabled();
GameServerBoolParameter& ParameterTutorialPopUp();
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

    // --- the tutorial before the first game
    // "TutorialEnabled", always false on a television device (built with
    // the GUI shell, which knows the device).
    bool IsTutorialEnabled() const;
    bool IsForceTutorialPopUp() const;

protected:
    cKOROnlineConfig() = default;
};
