#pragma once
// The analytics event of goods received for money, until the metric events
// have it, with the name the real one will have: the reward kind, the price
// and its currency code, the amount. Trigger records
// "cAccountingItemInEvent <reward> <amount> <currency>" (Standins::recordCall)
// and fires the class's event.
#include "Events/EventClass.h"
#include "base/qvstring.h"

class cAccountingItemInEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cAccountingItemInEvent)
public:
    cAccountingItemInEvent() = default;
    cAccountingItemInEvent(int reward, float price, const Qv::PureString& currencyCode, int amount)
        : m_Reward(reward), m_Price(price), m_CurrencyCode(currencyCode), m_Amount(amount)
    {
    }
    virtual ~cAccountingItemInEvent() = default;

    int m_Reward = 0;
    float m_Price = 0.0f;
    Qv::String m_CurrencyCode;
    int m_Amount = 0;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cAccountingItemInEvent)
