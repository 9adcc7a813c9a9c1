#pragma once
// The product catalogue: one entry per store product anybody asked about,
// with its price, currency and price template. While the device is online
// the catalogue fetches the details it lacks, one price lookup at a time,
// and announces each product whose details arrived (the product event). It
// sits below the store library: the store installs the price lookup the
// detail check starts (SetLookupFactory); without one, entries only hold
// what was set directly (the GUI's own tests). Main thread only.
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/dynamicarray.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cZoruzozLicenseHandler : public PlatformLib::Service, public PlatformLib::Singleton<cZoruzozLicenseHandler> {
public:
    cZoruzozLicenseHandler();
    ~cZoruzozLicenseHandler() override;

    // Entry flags: details delivered by a finished price lookup, or directly
    // by a store's products response. Details are known with either.
    static constexpr unsigned short FlagPriceKnown = 4;
    static constexpr unsigned short FlagFromResponse = 8;
    static constexpr unsigned short FlagsDetailsKnown = FlagPriceKnown | FlagFromResponse;
    // The price template is cut to this many characters.
    static constexpr int PatternCapacity = 64;

    struct sStoreSKUInfo {
        Qv::String m_ProductId;
        unsigned short m_Flags = 0;
        // The price's format text: the currency code and "%n" where the
        // amount goes.
        Qv::Ucs2 m_PricePattern;
        float m_Price = 0.0f;
        Qv::String m_CurrencyCode;
        float m_SecondPrice = 0.0f;
        Qv::String m_SecondCurrencyCode;
    };
    using sSKUInfo = sStoreSKUInfo;

    // Idle to starting; nothing otherwise. Callers that need the catalogue
    // call it every frame until IsReady.
    void InitOniOS();
    bool IsReady() const { return m_StartState == StartState::Ready; }
    // The entry of the product; a new one (no details) is added when there is
    // none and its details will be fetched. Valid until the next entry is
    // added.
    const sStoreSKUInfo& GetSKUInfo(const Qv::PureString& productId);
    // Finds or adds the entry and overwrites it from a products response
    // (flags 8).
    void UpdateSKUInfo(const Qv::PureString& productId, const Qv::PureUcs2& priceTemplate, float price,
                       const Qv::PureString& currencyCode, float secondPrice, const Qv::PureString& secondCurrencyCode);
    // Index of the entry, or -1.
    int FindSKUInfo(const Qv::PureString& productId) const;
    const Qv::DynamicArray<sStoreSKUInfo>& GetEntries() const { return m_Entries; }
    // Stores the entry as given (its template cut at PatternCapacity) and
    // fires the product event (the GUI's tests, which have no store).
    void SetSKUInfo(const Qv::PureString& productId, const sStoreSKUInfo& info);
    // Forgets every entry and the lookup under way (tests).
    void Clear();

    // Fired once when the catalogue becomes ready.
    PlatformLib::Event<void()>& GetReadyEvent() { return m_ReadyEvent; }
    // Fired with the product id and the entry's flags when details arrived.
    PlatformLib::Event<void(const Qv::PureString&, unsigned short)>& GetSKUInfoEvent() { return m_SKUInfoUpdated; }

    // The price lookup of one product, held until it has finished.
    using LookupFactory = PlatformLib::PPtr<PlatformLib::Process> (*)(const Qv::PureString& productId);
    static void SetLookupFactory(LookupFactory factory);
    // Whether the device is online; the store installs the shell's answer
    // (default: never online, so no lookup starts).
    using OnlineCheck = bool (*)();
    static void SetOnlineCheck(OnlineCheck check);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    // A finished lookup's event (cGetSKUInfoSuccessEvent).
    void OnGetSKUInfoFinished(cObjectPtr event);

    bool IsCheckPending() const { return m_CheckPending; }
    PlatformLib::Process* GetLookup() const { return m_Lookup.Get(); }

private:
    enum class StartState { Idle, Starting, Ready };
    sStoreSKUInfo& FindOrAdd(const Qv::PureString& productId);
    void CheckDetails();

    StartState m_StartState = StartState::Idle;
    PlatformLib::PPtr<PlatformLib::Process> m_Lookup;
    bool m_CheckPending = false;
    PlatformLib::Event<void()> m_ReadyEvent;
    Qv::DynamicArray<sStoreSKUInfo> m_Entries;
    PlatformLib::Event<void(const Qv::PureString&, unsigned short)> m_SKUInfoUpdated;
    PlatformLib::EventHandler<void(cObjectPtr)> m_LookupHandler;
};
