#pragma once
// What the multi-offer popup's tests share: a scripted server clock for the
// watch-ad tiles, scripted price lookups and purchases for the popup, and
// offer lists built in a line.
#include <string>
#include <vector>

#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBuyBoosterProcess.h"
#include "Process/PlatformLib/DateTime.h"
#include "Process/Store/GetPriceOfSKUProcess.h"
#include "TOV_GUI/Screens/MEK/MEKMultiOfferPopupScreen.h"
#include "TOV_GUI/Screens/MEK/MEKOfferComponent.h"
#include "base/bigtime.h"
#include "base/ucs2.h"

namespace multioffertest {

using Offer = cKOROnlineConfig::sBoosterOffer;

inline Qv::Ucs2 U(const std::string& text)
{
    Qv::Ucs2 out;
    out.set(text.c_str(), Qv::s32(text.size()));
    return out;
}

// --- the scripted server clock

struct FakeClock {
    bool synced = true;
    PlatformLib::DateTime utc;
};
inline FakeClock gClock;

inline const cMEKAdOfferComponent::sClock kFakeClock = {[] { return gClock.synced; }, [] { return gClock.utc; }};

// The stamp of an advertisement available after the seconds, written as the
// booster's advertisement process writes it: local time taken from the
// server-synchronised clock.
inline Qv::BigTime StampAfter(double seconds)
{
    const Qv::s64 local = gClock.utc.ToLocalTime().ToQvTime().getValue();
    return Qv::BigTime(local + Qv::s64(seconds * double(Qv::BigTime::ONE_SECOND)));
}

// --- scripted store answers

class FakeLookup : public cQPGetPriceOfSKUProcess {
public:
    explicit FakeLookup(const Qv::PureString& productId) : cQPGetPriceOfSKUProcess(productId) {}
    bool OnWork(double) override { return false; }
    void SetAnswer(float price, const Qv::PureString& currencyCode, const Qv::PureUcs2& formattedPrice,
                   const Qv::PureUcs2& priceTemplate) override
    {
        m_Result.m_Price = price;
        m_Result.m_CurrencyCode = Qv::String(currencyCode);
        m_Result.m_FormattedPrice = Qv::Ucs2(formattedPrice);
        m_Result.m_PriceTemplate = Qv::Ucs2(priceTemplate);
        SetState(PlatformLib::eProcessState::Finished);
    }
    void Fail()
    {
        SetError(5);
        SetState(PlatformLib::eProcessState::Finished);
    }
};

// A purchase that neither sells nor credits anything: it runs until the
// test ends it.
class FakePurchase : public cMEKBuyBoosterProcess {
public:
    FakePurchase(const Qv::PureString& code, int type, float price, const Qv::String& currency, bool quiet)
        : cMEKBuyBoosterProcess(code, type, price, currency, quiet), type(type), price(price),
          currency(currency.chars(), size_t(currency.length())), quiet(quiet)
    {
        ClearError(); // the test's booster handler has no packs
    }
    bool OnStart(double) override { return true; }
    bool OnWork(double) override { return false; }
    bool OnStop(double) override { return true; }
    void End(bool error)
    {
        if (error)
            SetError(5);
        SetState(PlatformLib::eProcessState::Finished);
    }
    int type;
    float price;
    std::string currency;
    bool quiet;
};

struct Store {
    std::vector<PlatformLib::PPtr<FakeLookup>> lookups;
    std::vector<PlatformLib::PPtr<FakePurchase>> purchases;
};
inline Store gStore;

inline const cMEKMultiOfferPopupScreen::sServices kFakeServices = {
    [](const Qv::PureString& productId) {
        gStore.lookups.emplace_back(new FakeLookup(productId));
        return PlatformLib::PPtr<cQPGetPriceOfSKUProcess>(gStore.lookups.back().Get());
    },
    [](const Qv::PureString& code, int type, float price, const Qv::String& currency, bool quiet) {
        gStore.purchases.emplace_back(new FakePurchase(code, type, price, currency, quiet));
        return PlatformLib::PPtr<cMEKBuyBoosterProcess>(gStore.purchases.back().Get());
    },
};

// --- offer lists

inline Offer AdOffer(double secondsToWait, Qv::u8 reward = 3)
{
    Offer offer;
    offer.m_Kind = Offer::KindWatchAd;
    offer.m_Amount = reward;
    offer.m_AvailableFrom = StampAfter(secondsToWait);
    return offer;
}

inline Offer PlainOffer(Qv::u8 pack)
{
    Offer offer;
    offer.m_Kind = Offer::KindBuyDefaultPack;
    offer.m_PackSize = pack;
    return offer;
}

inline Offer StepOffer(Qv::u8 pack, bool first)
{
    Offer offer;
    offer.m_Kind = Offer::KindBuyLargerPack;
    offer.m_PackSize = pack;
    offer.m_Amount = first ? 1 : 0;
    return offer;
}

inline cKOROnlineConfig::sOfferList List(int booster, const std::vector<Offer>& offers)
{
    cKOROnlineConfig::sOfferList list;
    list.m_SKU.SetProductId(Qv::PureString("com.test.buyin5"));
    list.m_SKU.m_BoosterIndex = Qv::u8(booster);
    list.m_SKU.m_PackSize = 5;
    for (const Offer& offer : offers)
        list.m_Offers[list.m_Count++] = offer;
    return list;
}

} // namespace multioffertest
