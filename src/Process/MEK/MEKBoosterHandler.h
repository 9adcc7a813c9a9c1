#pragma once
// The client's copy of the player's booster inventory. The counts live in the
// player's game-server profile ("BOOSTER_<code>", "..._MIN_SIZE",
// "..._AD_TIMESTAMP"); the handler reads them with a short-lived sync
// process, keeps them, and answers every screen and process that asks for a
// booster's count, its store packs and the product line's other store
// products (avatars, in-app purchases), which the online configuration
// package describes ("mek_booster_sku_config.cfg").
//
// A long-lived process and a singleton: made on first use, it registers with
// the process manager at once and runs for the whole run. Main thread only.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ReferenceCountedObject.h"
#include "Process/PlatformLib/Singleton.h"
#include "Process/Store/BoosterProducts.h"
#include "base/bigtime.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace Qv {
class FileSystem;
}
namespace PlatformLib {
class GameServerProfileRequest;
}

// A store product of a booster: the product id (at most 128 bytes, held
// inline), the booster's slot (255 in an empty record), the pack's position
// in the package's list and the pack's size.
struct sMEKBoosterSKU {
    static constexpr int MaxProductIdLength = 128;

    char m_ProductId[MaxProductIdLength] = {};
    Qv::u8 m_ProductIdLength = 0;
    Qv::u8 m_BoosterIndex = 255;
    Qv::u8 m_ListIndex = 0;
    Qv::s16 m_PackSize = 0;

    bool IsEmpty() const { return m_ProductIdLength == 0; }
    Qv::PureString GetProductId() const { return Qv::PureString(m_ProductId, m_ProductIdLength); }
    // False (nothing changes) for an id longer than the record holds.
    bool SetProductId(const Qv::PureString& id);
};

class cMEKSyncBoostersProcess;

// It answers the store's product lookups (cMEKBoosterProducts::Get) from
// its making on.
class cMEKBoosterHandler : public PlatformLib::Process,
                           public PlatformLib::Singleton<cMEKBoosterHandler>,
                           public cMEKBoosterProducts {
    friend class PlatformLib::Singleton<cMEKBoosterHandler>;

public:
    using PlatformLib::Singleton<cMEKBoosterHandler>::Get;
    static constexpr int BoosterSlots = 4;
    static constexpr int MaxPacks = 4;
    static constexpr const char* SKUConfigMember = "mek_booster_sku_config.cfg";

    // A store pack of a booster.
    struct sBoosterSKUDef {
        Qv::String m_ProductId; // "ID"
        Qv::s16 m_PackSize = 0; // "SetSize"
        Qv::s16 m_ListIndex = 0;
    };
    struct sAvatar {
        Qv::String m_Code; // "Code"
        Qv::String m_SKU;  // "SKU"
    };
    struct sInAppPurchase {
        Qv::String m_Code;         // "Code"
        Qv::String m_SKU;          // "SKU"
        Qv::String m_SpecialSKU50; // "SpecialSKU50", empty when absent
        Qv::String m_SpecialSKU30; // "SpecialSKU30", empty when absent
    };
    struct sBooster {
        Qv::String m_Code;
        long long m_Count = 0;
        int m_MinPackSize = 0;
        Qv::BigTime m_AdTimeStamp;
        sBoosterSKUDef m_Packs[MaxPacks];
        int m_PackCount = 0;
    };
    struct sBoosterInfo {
        int m_Count = 0;
        Qv::BigTime m_AdTimeStamp;
        sMEKBoosterSKU m_SKU;
    };

    // Codes and product ids are equal byte for byte (an empty text equals an
    // empty text however it was made).
    static bool IsSameCode(const Qv::PureString& a, const Qv::PureString& b);

    // The reward kind a booster purchase's accounting event carries.
    enum eReward { RewardNone = 0, RewardBuyIn = 1 };

    ~cMEKBoosterHandler() override;

    // Fired whenever counts were read from a returned profile.
    PlatformLib::Event<void()> m_BoostersChangedEvent;
    // The last synchronisation ended with an error (the start-game and buy-in
    // processes read it).
    bool m_LastSyncFailed = false;

    int GetBoosterNum(int slot) const;
    Qv::PureString GetBoosterCode(int slot) const;
    // The first slot whose code is equal, else -1.
    int GetBoosterType(const Qv::PureString& code) const;
    sMEKBoosterSKU GetSKU(int slot, int packIndex) const;
    sMEKBoosterSKU GetSKU(const Qv::PureString& code, int packIndex) const;
    sBoosterInfo GetBoosterInfo(int slot, int packIndex) const;
    bool IsSyncRunning() const;
    void TriggerSyncProcess();
    // Takes the booster values a profile request returned.
    void UpdateBoosters(const PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest>& request);

    void GetInAppPurchaseSKUs(Qv::DynamicArray<Qv::String>& list) const override;
    Qv::String GetInAppPurchaseSKUByCode(const Qv::String& code, bool sale) const override;
    Qv::String GetInAppPurchaseCodeBySKU(const Qv::String& productId) const override;
    int ConvertBoosterToMetricReward(Qv::String code) const;

    const Qv::DynamicArray<sAvatar>& GetAvatars() const { return m_Avatars; }
    const Qv::DynamicArray<sInAppPurchase>& GetInAppPurchases() const { return m_InAppPurchases; }
    const sBooster& GetBooster(int slot) const { return m_Boosters[slot]; }
    cMEKSyncBoostersProcess* GetSyncProcess() const { return m_SyncProcess.Get(); }
    bool IsSyncRequested() const { return m_SyncRequested; }

    // Handlers: the online configuration's package, the game-server user
    // event of Net, the table catalogue's change.
    void OnConfigChanged(const Qv::PureString& prefix, Qv::FileSystem& fileSystem);
    void OnUserEvent(int event);
    void OnTableInfoChanged();

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnCancel(double dt) override;
    bool OnStop(double dt) override;

protected:
    cMEKBoosterHandler();

private:
    static bool IsRestricted();
    void SubscribeToPackage();
    void Unsubscribe();

    Qv::DynamicArray<sAvatar> m_Avatars;
    Qv::DynamicArray<sInAppPurchase> m_InAppPurchases;
    sBooster m_Boosters[BoosterSlots];
    int m_DefaultPackIndex = -1;
    bool m_SyncRequested = false;
    PlatformLib::PPtr<cMEKSyncBoostersProcess> m_SyncProcess;
    PlatformLib::EventHandler<void(const Qv::PureString&, Qv::FileSystem&)> m_ConfigHandler;
    PlatformLib::EventHandler<void(int)> m_UserHandler;
    PlatformLib::EventHandler<void()> m_TablesHandler;
};

// Reads the four slots' three profile values and hands the reply to the
// handler. Ends with the request's error when it failed.
class cMEKSyncBoostersProcess : public PlatformLib::Process {
public:
    cMEKSyncBoostersProcess();
    ~cMEKSyncBoostersProcess() override;

    bool OnWork(double dt) override;

    PlatformLib::GameServerProfileRequest* GetRequest() const { return m_Request.Get(); }

private:
    PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> m_Request;
    int m_Step = 0;
};
