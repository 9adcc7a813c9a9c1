#pragma once
// The analytics event of goods received for money, on the store events'
// base: the reward kind, the price
// and its currency code, the amount. Trigger records
// "cAccountingItemInEvent <reward> <amount> <currency>" (PlatformLib::ReportCall)
// and fires the class's event.
#include "Events/Vocabulary/EventClass.h"
#include "Events/Vocabulary/StoreEvents.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/format.h"
#include "base/qvstring.h"

class cAccountingItemInEvent : public cZoruzozPlayStoreEventsEventBase {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cAccountingItemInEvent)
public:
    cAccountingItemInEvent() = default;
    cAccountingItemInEvent(int reward, float price, const Qv::PureString& currencyCode, int amount)
        : m_Reward(reward), m_Price(price), m_CurrencyCode(currencyCode), m_Amount(amount)
    {
    }

    int m_Reward = 0;
    float m_Price = 0.0f;
    Qv::String m_CurrencyCode{"UNKNOWN"};
    int m_Amount = 0;
};
inline void cAccountingItemInEvent::InitClass(cClassRTIBase* rti, cAccountingItemInEvent* p)
{
    rti->AddParent<cZoruzozPlayStoreEventsEventBase>(p);
}

inline void cAccountingItemInEvent::Trigger()
{
    Qv::String call;
    call.format(Qv::PureString("cAccountingItemInEvent %n %n %n"), Qv::fs32(m_Reward), Qv::fs32(m_Amount),
                m_CurrencyCode);
    PlatformLib::ReportCall(call);
    TriggerAppEvent(this, GetClass());
}
