#pragma once
// A finished price lookup, on the store events' base: the product, its
// price and currency, the second price and currency of its record, and the
// formatted price text, of which at most kPriceTextLength characters are
// kept (a longer text is cut there). Trigger records
// "cGetSKUInfoSuccessEvent <product id>" (PlatformLib::ReportCall) and fires
// its class event, which the product catalogue hears.
#include "Events/Vocabulary/EventClass.h"
#include "Events/Vocabulary/StoreEvents.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cGetSKUInfoSuccessEvent : public cZoruzozPlayStoreEventsEventBase {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cGetSKUInfoSuccessEvent)
public:
    static constexpr int kPriceTextLength = 128;

    cGetSKUInfoSuccessEvent() = default;
    cGetSKUInfoSuccessEvent(const Qv::PureString& productId, float price, const Qv::PureUcs2& currency,
                            float secondPrice, const Qv::PureString& secondCurrency, const Qv::PureUcs2& priceTemplate)
        : m_ProductId(productId), m_Price(price), m_Currency(currency), m_SecondPrice(secondPrice),
          m_SecondCurrency(secondCurrency)
    {
        const Qv::s32 length = priceTemplate.length();
        m_PriceTemplate.set(priceTemplate.units(), length > kPriceTextLength ? kPriceTextLength : length);
    }

    Qv::String m_ProductId;
    float m_Price = 0.0f;
    Qv::Ucs2 m_Currency;
    float m_SecondPrice = 0.0f;
    Qv::String m_SecondCurrency;
    Qv::Ucs2 m_PriceTemplate;
};
inline void cGetSKUInfoSuccessEvent::InitClass(cClassRTIBase* rti, cGetSKUInfoSuccessEvent* p)
{
    rti->AddParent<cZoruzozPlayStoreEventsEventBase>(p);
}

inline void cGetSKUInfoSuccessEvent::Trigger()
{
    Qv::String call;
    call.format(Qv::PureString("cGetSKUInfoSuccessEvent %n"), m_ProductId);
    PlatformLib::ReportCall(call);
    TriggerAppEvent(this, GetClass());
}
