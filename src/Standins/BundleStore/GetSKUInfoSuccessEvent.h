#pragma once
// The metric event of a finished price lookup until the metric events land:
// it records "cGetSKUInfoSuccessEvent <product id>" (Standins::recordCall) and
// fires its class event, which the product catalogue hears.
#include "GUI/RTISystem/EventEmitter.h"
#include "base/qvstring.h"
#include "base/ucs2.h"

class cGetSKUInfoSuccessEvent {
    RTI_DECLARE_CLASS_WITH(cGetSKUInfoSuccessEvent, tEventEmitterRTIClass)
public:
    cGetSKUInfoSuccessEvent() = default;
    cGetSKUInfoSuccessEvent(const Qv::PureString& productId, float price, const Qv::PureUcs2& currency,
                            float secondPrice, const Qv::PureString& secondCurrency, const Qv::PureUcs2& priceTemplate)
        : m_ProductId(productId), m_Price(price), m_Currency(currency), m_SecondPrice(secondPrice),
          m_SecondCurrency(secondCurrency), m_PriceTemplate(priceTemplate)
    {
    }
    virtual ~cGetSKUInfoSuccessEvent() = default;
    virtual void Trigger();

    Qv::String m_ProductId;
    float m_Price = 0.0f;
    Qv::Ucs2 m_Currency;
    float m_SecondPrice = 0.0f;
    Qv::String m_SecondCurrency;
    Qv::Ucs2 m_PriceTemplate;
};
