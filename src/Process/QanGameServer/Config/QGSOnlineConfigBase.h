#pragma once
// The base of the application's online configuration: accessors over the
// server parameters that tune small behaviours without a new release
// (promotion banner, tutorial, start-up dialog, collection touch behaviour,
// plunger hint delay, buy-in tokens), the virtual settings whose base values
// the product's configuration replaces, and the event fired when a new
// online configuration package arrives. The server parameters are the
// telemetry catalogue's; the telemetry service replaces their defaults with
// the server's values.
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/purestring.h"
#include "base/qvstring.h"

namespace Qv {
class FileSystem;
}

class cQGSOnlineConfigBase {
public:
    // The per-table gift parameters: the name with the table id in decimal.
    static constexpr const char* BuyInTokenGiftPattern = "BuyInTokenGiftWhenPurchasedTablePITID_%n";

    cQGSOnlineConfigBase() = default;
    virtual ~cQGSOnlineConfigBase();

    // The application's online configuration as the screens read it: the
    // product's once it has installed itself, else one with the base
    // values. Main thread only.
    static cQGSOnlineConfigBase& Current();
    // The product's configuration installs itself (null: the base values
    // again). A configuration that is destroyed uninstalls itself.
    static void SetCurrent(cQGSOnlineConfigBase* config);
    cQGSOnlineConfigBase(const cQGSOnlineConfigBase&) = delete;
    cQGSOnlineConfigBase& operator=(const cQGSOnlineConfigBase&) = delete;

    // Fired with the package's name ("OnlineConfig.qvp") and a file system
    // holding it when a new online configuration package has arrived.
    PlatformLib::Event<void(const Qv::PureString&, Qv::FileSystem&)> m_ConfigChangedEvent;

    // Settings the product's configuration replaces; these are the base values.
    virtual Qv::String GetDownloadConfig();
    virtual Qv::String GetAdSystemConfig();
    virtual long long GetAdProviderPriority(const Qv::String& provider);
    virtual Qv::String GetBuyInMesssageKeyPostfix();
    virtual bool Is50PercentSale() { return false; }
    virtual bool IsBuyIn50GiftPackAvailable() { return false; }
    // The tokens of the buy-in token gift pack: the low 32 bits of
    // "BuyInTokenPackGiftNum".
    virtual int GetBuyInTokenPackGiftNum();
    virtual bool IsStoreButtonEnabled() { return false; }
    virtual bool IsBuyInScreenBuyButtonDisabled();
    virtual bool IsWatchTrailerButtonVisible() { return true; }
    // The product's settings the screens read; these are the base values,
    // the product's configuration answers the server's.
    // Local notifications of the free-table rotation.
    virtual bool IsLocalPushNotificationEnabled() const { return true; }
    virtual bool IsDisabledFreeTableRotation() const { return false; }
    // Hours of one rotation period.
    virtual float GetFreeTableRotationHours() const { return 168.0f; }
    // Tables unlock by score progress, and the buy-in tokens the progress's
    // token reward gives.
    virtual bool IsEggUnlockEnabled() const { return false; }
    virtual int GetEggUnlockTokenRewardSize() const { return 0; }

    bool IsBannerEnabled() const;
    // A copy of the promotion id to prefer (empty: none).
    Qv::String GetBannerID();
    // Never on a television device, whatever the server says (built with the
    // GUI shell, which knows the device).
    bool IsTutorialEnabled() const;
    bool IsEnabledTutorialSkipButton() const;
    // The picture kind of the start tip's popup: the low 32 bits of
    // "DialogType".
    int GetDialogType() const;
    bool IsInstantEnterOnTouch() const;
    // The tutorial opens without asking.
    bool IsForceTutorialPopUp() const;
    // Seconds before the plunger hint shows.
    float GetPlungerHelperAppaerTimer() const;
    bool IsBuyInTokenAvailable();
    // The tokens given with the purchase of the table of that platform id:
    // its integer parameter (low 32 bits), 0 when the server sets none.
    int GetBuyInTokenForThisTablePITIDWhenBuyed(int tableId);
    bool IsExtraBoosterAvailable() const { return false; }
};
