#pragma once
// The store's purchase analytics events: a table bought from the store, and
// the start and the end (success, cancel, failure) of one store purchase.
// Each sits on the store events' base (the time and the active table's name,
// "TableName" and "TableNameUTF8"). Each Trigger records
// "<class> <context id or product id> ..." (PlatformLib::ReportCall) and fires
// the class's event, which the common metric listener reports.
#include "Events/Vocabulary/EventClass.h"
#include "Events/Vocabulary/StoreEvents.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/format.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

// A table was bought from the store now (not restored, not owned before).
class cZoruzozBuyTableFromStoreEvent : public cZoruzozPlayStoreEventsEventBase {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cZoruzozBuyTableFromStoreEvent)
public:
    cZoruzozBuyTableFromStoreEvent() = default;
    explicit cZoruzozBuyTableFromStoreEvent(int contextId) : cZoruzozPlayStoreEventsEventBase(contextId) {}
};
inline void cZoruzozBuyTableFromStoreEvent::InitClass(cClassRTIBase* rti, cZoruzozBuyTableFromStoreEvent* p)
{
    rti->AddParent<cZoruzozPlayStoreEventsEventBase>(p);
}

// What every purchase event carries: the product, the purchase's id (the
// same on every event of one purchase), the catalogue's prices ("UNKNOWN"
// currencies and 0 when it has no details) and whether the purchase
// concerns the active table (then its platform id, else -1).
class cPurchaseIAPBaseEvent : public cZoruzozPlayStoreEventsEventBase {
public:
    cPurchaseIAPBaseEvent() = default;
    cPurchaseIAPBaseEvent(const Qv::PureString& productId, Qv::u16 purchaseId, float price,
                          const Qv::PureString& currencyCode, float secondPrice, const Qv::PureString& secondCurrencyCode,
                          bool tableFlag, int tablePLTID)
        : m_ProductId(productId), m_PurchaseId(purchaseId), m_Price(price), m_CurrencyCode(currencyCode),
          m_SecondPrice(secondPrice), m_SecondCurrencyCode(secondCurrencyCode), m_TableFlag(tableFlag),
          m_TablePLTID(tablePLTID)
    {
    }

    // The short form: the prices and currencies the catalogue knows of the
    // product (GetPriceOfSKU).
    static cPurchaseIAPBaseEvent Priced(const Qv::String& productId, Qv::u16 purchaseId, bool tableFlag)
    {
        float price = 0.0f;
        float secondPrice = 0.0f;
        Qv::String currency;
        Qv::String secondCurrency;
        GetPriceOfSKU(productId, price, currency, secondPrice, secondCurrency);
        return Given(productId, purchaseId, price, currency, secondPrice, secondCurrency, tableFlag);
    }
    // The long form: the values stored as given.
    static cPurchaseIAPBaseEvent Given(const Qv::String& productId, Qv::u16 purchaseId, float price,
                                       const Qv::String& currency, float secondPrice, const Qv::String& secondCurrency,
                                       bool tableFlag)
    {
        return cPurchaseIAPBaseEvent(productId, purchaseId, price, currency, secondPrice, secondCurrency, tableFlag,
                                     tableFlag ? TableEvents::PLTIDOf(gActiveTableID) : -1);
    }

    // The table the purchase concerns: the active table's id (-1 when it has
    // none) with the table flag set, -2 without it.
    int GetPLTID() const { return m_TableFlag ? m_TablePLTID : -2; }

    Qv::String m_ProductId;
    Qv::u16 m_PurchaseId = 0;
    float m_Price = 0.0f;
    Qv::String m_CurrencyCode;
    float m_SecondPrice = 0.0f;
    Qv::String m_SecondCurrencyCode;
    bool m_TableFlag = false;
    int m_TablePLTID = -1;
};

class cPurchaseIAPStartEvent : public cPurchaseIAPBaseEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cPurchaseIAPStartEvent)
public:
    cPurchaseIAPStartEvent() = default;
    explicit cPurchaseIAPStartEvent(const cPurchaseIAPBaseEvent& base) : cPurchaseIAPBaseEvent(base) {}
    cPurchaseIAPStartEvent(const Qv::String& productId, Qv::u16 purchaseId, bool tableFlag)
        : cPurchaseIAPBaseEvent(Priced(productId, purchaseId, tableFlag))
    {
    }
    cPurchaseIAPStartEvent(const Qv::String& productId, Qv::u16 purchaseId, float price, const Qv::String& currency,
                           float secondPrice, const Qv::String& secondCurrency, bool tableFlag)
        : cPurchaseIAPBaseEvent(Given(productId, purchaseId, price, currency, secondPrice, secondCurrency, tableFlag))
    {
    }
};
inline void cPurchaseIAPStartEvent::InitClass(cClassRTIBase* rti, cPurchaseIAPStartEvent* p)
{
    rti->AddParent<cZoruzozPlayStoreEventsEventBase>(p);
}

class cPurchaseIAPCancelEvent : public cPurchaseIAPBaseEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cPurchaseIAPCancelEvent)
public:
    cPurchaseIAPCancelEvent() = default;
    explicit cPurchaseIAPCancelEvent(const cPurchaseIAPBaseEvent& base) : cPurchaseIAPBaseEvent(base) {}
    cPurchaseIAPCancelEvent(const Qv::String& productId, Qv::u16 purchaseId, bool tableFlag)
        : cPurchaseIAPBaseEvent(Priced(productId, purchaseId, tableFlag))
    {
    }
    cPurchaseIAPCancelEvent(const Qv::String& productId, Qv::u16 purchaseId, float price, const Qv::String& currency,
                            float secondPrice, const Qv::String& secondCurrency, bool tableFlag)
        : cPurchaseIAPBaseEvent(Given(productId, purchaseId, price, currency, secondPrice, secondCurrency, tableFlag))
    {
    }
};
inline void cPurchaseIAPCancelEvent::InitClass(cClassRTIBase* rti, cPurchaseIAPCancelEvent* p)
{
    rti->AddParent<cZoruzozPlayStoreEventsEventBase>(p);
}

// The pack size (1 for a table or a bundle) is the status.
class cIAPPurchaseSuccessEvent : public cPurchaseIAPBaseEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cIAPPurchaseSuccessEvent)
public:
    cIAPPurchaseSuccessEvent() = default;
    cIAPPurchaseSuccessEvent(const Qv::String& productId, Qv::u16 purchaseId, int value, bool tableFlag)
        : cPurchaseIAPBaseEvent(Priced(productId, purchaseId, tableFlag)), m_Status(value)
    {
    }
    cIAPPurchaseSuccessEvent(const Qv::String& productId, Qv::u16 purchaseId, float price, const Qv::String& currency,
                             float secondPrice, const Qv::String& secondCurrency, int value, bool tableFlag)
        : cPurchaseIAPBaseEvent(Given(productId, purchaseId, price, currency, secondPrice, secondCurrency, tableFlag)),
          m_Status(value)
    {
    }
    cIAPPurchaseSuccessEvent(const cPurchaseIAPBaseEvent& base, int status) : cPurchaseIAPBaseEvent(base), m_Status(status)
    {
    }

    int m_Status = 0;
};
inline void cIAPPurchaseSuccessEvent::InitClass(cClassRTIBase* rti, cIAPPurchaseSuccessEvent* p)
{
    rti->AddParent<cZoruzozPlayStoreEventsEventBase>(p);
}

class cIAPPurchaseFailedEvent : public cPurchaseIAPBaseEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cIAPPurchaseFailedEvent)
public:
    cIAPPurchaseFailedEvent() = default;
    cIAPPurchaseFailedEvent(const Qv::String& productId, Qv::u16 purchaseId, int value, bool tableFlag)
        : cPurchaseIAPBaseEvent(Priced(productId, purchaseId, tableFlag)), m_ErrorCode(value)
    {
    }
    cIAPPurchaseFailedEvent(const Qv::String& productId, Qv::u16 purchaseId, float price, const Qv::String& currency,
                            float secondPrice, const Qv::String& secondCurrency, int value, bool tableFlag)
        : cPurchaseIAPBaseEvent(Given(productId, purchaseId, price, currency, secondPrice, secondCurrency, tableFlag)),
          m_ErrorCode(value)
    {
    }
    cIAPPurchaseFailedEvent(const cPurchaseIAPBaseEvent& base, int errorCode)
        : cPurchaseIAPBaseEvent(base), m_ErrorCode(errorCode)
    {
    }

    int m_ErrorCode = 0;
};
inline void cIAPPurchaseFailedEvent::InitClass(cClassRTIBase* rti, cIAPPurchaseFailedEvent* p)
{
    rti->AddParent<cZoruzozPlayStoreEventsEventBase>(p);
}

inline void cZoruzozBuyTableFromStoreEvent::Trigger()
{
    Qv::String call;
    call.format(Qv::PureString("cZoruzozBuyTableFromStoreEvent %n"), Qv::fs32(m_ContextID));
    PlatformLib::ReportCall(call);
    TriggerAppEvent(this, GetClass());
}

namespace StorePurchaseEvents {
// Records "<class> <product id> <purchase id> <value> <table flag>".
inline void Record(const char* name, const cPurchaseIAPBaseEvent& event, int value)
{
    Qv::String call;
    call.format(Qv::PureString("%n %n %n %n %n"), Qv::PureString(name), event.m_ProductId, Qv::fs32(event.m_PurchaseId),
                Qv::fs32(value), Qv::fs32(event.m_TableFlag ? 1 : 0));
    PlatformLib::ReportCall(call);
}
} // namespace StorePurchaseEvents

inline void cPurchaseIAPStartEvent::Trigger()
{
    StorePurchaseEvents::Record("cPurchaseIAPStartEvent", *this, 0);
    TriggerAppEvent(this, GetClass());
}

inline void cPurchaseIAPCancelEvent::Trigger()
{
    StorePurchaseEvents::Record("cPurchaseIAPCancelEvent", *this, 0);
    TriggerAppEvent(this, GetClass());
}

inline void cIAPPurchaseSuccessEvent::Trigger()
{
    StorePurchaseEvents::Record("cIAPPurchaseSuccessEvent", *this, m_Status);
    TriggerAppEvent(this, GetClass());
}

inline void cIAPPurchaseFailedEvent::Trigger()
{
    StorePurchaseEvents::Record("cIAPPurchaseFailedEvent", *this, m_ErrorCode);
    TriggerAppEvent(this, GetClass());
}
