#pragma once
// The product's online configuration: what the maker tunes on the server
// without a new release. Two sources feed it: the configuration package the
// game server hands out as its title configuration ("OnlineConfig.qvp", the
// booster configurations and the booster handler's product lists) and the
// named server parameters of the telemetry service. On top of them it works
// out the offers for buying or earning a booster and the free-table rotation
// of the product's three tables.
//
// One instance, made on first use; once made it is the account layer's
// current online configuration (cQGSOnlineConfigBase::Current), which the
// screens and widgets read. The meta-game's start-up calls Init. Main thread
// only.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/DateTime.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Net/GameServerConfig.h"
#include "Process/PlatformLib/Singleton.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "base/bigtime.h"
#include "base/config.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace Qv {
class FileSystem;
}

class cKOROnlineConfig : public cQGSOnlineConfigBase, public PlatformLib::Singleton<cKOROnlineConfig> {
    friend class PlatformLib::Singleton<cKOROnlineConfig>;

public:
    // The package's name and the prefix that opens its members.
    static constexpr const char* PackageName = "OnlineConfig.qvp";
    static constexpr const char* PackagePrefix = "OnlineConfig.qvp|";
    static constexpr const char* BoosterConfigMember = "mek_booster_config.cfg";
    // The defaults of a booster kind the package does not configure.
    static constexpr int DefaultMaxBoosterNum = 9;
    static constexpr int MaxOffers = 16;

    // One configured booster kind, in package order.
    struct sBoosterConfig {
        Qv::String m_Code;
        int m_MaxNum = DefaultMaxBoosterNum;
        int m_Effect = 0;
        int m_AdReward = 1;
        int m_AdTimeWindow = 7200; // seconds
    };

    struct sBoosterOffer {
        enum : Qv::u8 { KindBuyDefaultPack = 0, KindWatchAd = 1, KindBuyLargerPack = 2 };
        Qv::u8 m_Kind = 0;
        // Kind 1: the boosters an advertisement gives; kind 2: 1 for the
        // first offer of the kind, else 0.
        Qv::u8 m_Amount = 0;
        // Kinds 0 and 2: the boosters in the pack.
        Qv::u8 m_PackSize = 0;
        // Kind 1: when the advertisement may be watched again.
        Qv::BigTime m_AvailableFrom;
    };

    struct sOfferList {
        sMEKBoosterSKU m_SKU;
        sBoosterOffer m_Offers[MaxOffers];
        int m_Count = 0;
    };

    // The free-play state of the product's three tables.
    struct sKORTables {
        enum { ModeRotation = 0, ModeRotationOff = 1, ModeUnlockProgress = 2 };
        struct sEntry {
            Qv::s8 m_ContextID = -1;
            Qv::u8 m_Unlocked = 0;
            Qv::u8 m_Owned = 0;
            // Mode 2 only: the table's unlock-progress state bits.
            Qv::s8 m_UnlockState = 0;
            PlatformLib::DateTimeSpan m_TimeLeft;
            PlatformLib::DateTime m_FreeFrom;
        };
        sEntry m_Tables[3];
        Qv::s8 m_CurrentIndex = 0;
        Qv::s8 m_NextIndex = 1; // -1: none
        int m_Mode = ModeRotation;

        // 0 to 2, or -1.
        int FindTableByContextID(int contextId) const;
    };

    // Listens to the title configuration and reads what it holds already.
    void Init();
    // A newly arrived configuration; the source is not looked at. An empty
    // buffer does nothing.
    void OnGameConfigChanged(PlatformLib::eGSConfigSource source, PlatformLib::ReadBuffer buffer);
    // Reads "mek_booster_config.cfg" of the package behind the prefix; what
    // does not read leaves the configurations held so far.
    void SerializeBoosterConfig(const Qv::PureString& prefix, Qv::FileSystem& fileSystem);

    // --- the settings of the base
    Qv::String GetDownloadConfig() override;
    Qv::String GetAdSystemConfig() override;
    // "AdProviderWeight_" and the provider's name; 100 when the server sets
    // none.
    long long GetAdProviderPriority(const Qv::String& provider) override;
    Qv::String GetBuyInMesssageKeyPostfix() override;
    bool Is50PercentSale() override;
    bool IsLocalPushNotificationEnabled() const override;
    bool IsDisabledFreeTableRotation() const override;
    float GetFreeTableRotationHours() const override;
    bool IsEggUnlockEnabled() const override;
    int GetEggUnlockTokenRewardSize() const override;

    // --- the booster configurations
    const Qv::DynamicArray<sBoosterConfig>& GetBoosterConfigs() const { return m_BoosterConfigs; }
    // The first configuration with the code (bytes compared), or -1.
    int FindBoosterConfig(const Qv::PureString& code) const;
    int GetMaxBoosterNum(const Qv::PureString& code) const;
    // The one bound of the buy-in tokens' count ("BOOSTER_buyin") for every
    // change of it (a pack credited, an award, a reward, a spend): the
    // maximum of the booster "buyin", whose count the key holds.
    int GetMaxBuyInTokens() const { return GetMaxBoosterNum(Qv::PureString("buyin")); }
    int GetBoosterEffect(const Qv::PureString& code) const;
    // 0 for a code without configuration (an entry without "AdReward" gives 1).
    int GetBoosterAdRewardSize(const Qv::PureString& code) const;
    // "GiftPackSize_" and the code; 0 when the server sets none.
    int GetGiftPackSize(const Qv::PureString& code) const;
    void GetBoosterOfferList(const Qv::PureString& code, sOfferList& list) const;

    // --- server parameters
    bool IncBoosterSetSizeByPurchase() const;
    bool AwardTokenForHighScore() const;
    // Seconds; values below 1 give 30.
    int GetBuyInPopupTimer() const;
    int GetRateUsTreshold() const;
    float GetRateUsScorePercentTreshold() const;
    bool IsBestDealVisible() const;
    Qv::String GetDeepLinkRewardName() const;
    int GetDeepLinkRewardQuantity() const;
    int GetShowAdAfterXPlayedGames() const;
    int GetAdTimeout() const { return 0; }

    // --- the free-table rotation
    // The rotation's start, kept in the profile once known.
    PlatformLib::DateTime GetTableStartTime();
    // The server time now plus "WatchAdForBuyInPopupTimer" seconds.
    PlatformLib::DateTime GetNextAdAvailableTime();
    sKORTables GetKORTables();
    // Screens hear of a change of the free table here; nothing here fires it.
    PlatformLib::Event<void()> m_RotationEvent;

    // The reading rule of the package: the key's plain value when it is a
    // 32-bit integer, else the default.
    static int GetS32(const Qv::ConfigValue& element, const Qv::PureString& key, int defaultValue);

    ~cKOROnlineConfig() override;

protected:
    // The screens read it as the application's online configuration.
    cKOROnlineConfig();

private:
    const sBoosterConfig* FindConfig(const Qv::PureString& code) const;

    Qv::DynamicArray<sBoosterConfig> m_BoosterConfigs;
    PlatformLib::EventHandler<void(PlatformLib::eGSConfigSource, PlatformLib::ReadBuffer)> m_ConfigHandler;
};
