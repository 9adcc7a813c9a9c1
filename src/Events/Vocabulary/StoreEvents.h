#pragma once
// The store events' base, which stamps an event with the time and the
// active table's name, and the store events that no flow of the desktop
// fires (no on-demand resources, no platform collection of purchased
// products), kept so that listeners and configurations may name them: a
// failed collection of purchased products and the four steps of an
// on-demand resource download. Each follows the pattern of
// Events/Vocabulary/EventClass.h; their texts are views of the caller's texts, valid
// while the event is triggered.
#include "Events/Vocabulary/EventClass.h"
#include "Events/Vocabulary/TableContentEvents.h"
#include "Events/Vocabulary/TableEvents.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/ucs2.h"
#include "base/utf8util.h"

// The base of the store events: the table context id it was given (for
// GetTableUID only), the active table's name in UTF-8 as it was when the
// event was made, and the game-server time stamp of that moment. The name is
// always the active table's, whatever context id the event carries.
class cZoruzozPlayStoreEventsEventBase {
    ZZ_EVENT_CLASS(cZoruzozPlayStoreEventsEventBase)
public:
    static constexpr int kNameBytes = 128;

    cZoruzozPlayStoreEventsEventBase() : cZoruzozPlayStoreEventsEventBase(-1) {}
    explicit cZoruzozPlayStoreEventsEventBase(int contextId) : m_ContextID(contextId), m_TimeStamp(TableEvents::Now())
    {
        const Qv::Ucs2& name = GetTableName();
        if (name.length() <= 0)
            return;
        const Qv::s32 written = Qv::Utf8Util::encode(name.units(), name.length(), m_TableName, kNameBytes);
        // A name whose UTF-8 form does not fit is not stored (a cut one
        // could end inside a character).
        m_TableNameLength = written > 0 && written <= kNameBytes ? written : 0;
    }
    virtual ~cZoruzozPlayStoreEventsEventBase() = default;

    // The active table's name now (empty without one).
    const Qv::Ucs2& GetTableName() const { return TableEvents::ActiveTableName(); }
    // The name stored when the event was made.
    Qv::PureString GetTableNameUTF8() const { return Qv::PureString(m_TableName, m_TableNameLength); }
    // The platform table id of the given context id, -1 without an entry.
    int GetTableUID() const { return TableEvents::PLTIDOf(m_ContextID); }
    long long GetTimeStamp() const { return m_TimeStamp; }

    // The prices and currencies the store's product catalogue knows of a
    // product: 0.0 and "UNKNOWN" both times until the store told its price.
    // Defined with the catalogue (the GUI shell's library).
    static void GetPriceOfSKU(const Qv::PureString& productId, float& price, Qv::String& currency, float& secondPrice,
                              Qv::String& secondCurrency);

    int m_ContextID = -1;
    int m_TableNameLength = 0;
    char m_TableName[kNameBytes] = {};
    long long m_TimeStamp = 0;
};
inline void cZoruzozPlayStoreEventsEventBase::InitClass(cClassRTIBase* rti, cZoruzozPlayStoreEventsEventBase* p)
{
    using C = cZoruzozPlayStoreEventsEventBase;
    rti->AddProperty(RTIManualProperty("TableName", p, static_cast<void (C::*)(const Qv::Ucs2&)>(nullptr),
                                       &C::GetTableName));
    rti->AddProperty(RTIManualProperty("TableNameUTF8", p, static_cast<void (C::*)(Qv::PureString)>(nullptr),
                                       &C::GetTableNameUTF8));
}

class cCollectPurchasedProductsFailedEvent {
    ZZ_EVENT_CLASS(cCollectPurchasedProductsFailedEvent)
public:
    cCollectPurchasedProductsFailedEvent() = default;
    cCollectPurchasedProductsFailedEvent(int errorCode, const Qv::PureString& message)
        : m_ErrorCode(errorCode), m_Message(message)
    {
    }
    virtual ~cCollectPurchasedProductsFailedEvent() = default;

    int m_ErrorCode = -1;
    Qv::PureString m_Message;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cCollectPurchasedProductsFailedEvent)

#define ZZ_ON_DEMAND_EVENT(Class)                                                                                      \
    class Class {                                                                                                      \
        ZZ_EVENT_CLASS(Class)                                                                                          \
    public:                                                                                                            \
        Class() = default;                                                                                             \
        explicit Class(const Qv::PureString& text) : m_Text(text) {}                                                   \
        virtual ~Class() = default;                                                                                    \
        Qv::PureString m_Text;                                                                                         \
    };                                                                                                                 \
    ZZ_EVENT_CLASS_NO_PROPERTIES(Class)
ZZ_ON_DEMAND_EVENT(cOnDemandResourceDownloadStartEvent)
ZZ_ON_DEMAND_EVENT(cOnDemandResourceDownloadCancelEvent)
ZZ_ON_DEMAND_EVENT(cOnDemandResourceDownloadSuccessEvent)
#undef ZZ_ON_DEMAND_EVENT

class cOnDemandResourceDownloadFailedEvent {
    ZZ_EVENT_CLASS(cOnDemandResourceDownloadFailedEvent)
public:
    cOnDemandResourceDownloadFailedEvent() = default;
    cOnDemandResourceDownloadFailedEvent(const Qv::PureString& text, const Qv::PureString& detail)
        : m_Text(text), m_Detail(detail)
    {
    }
    virtual ~cOnDemandResourceDownloadFailedEvent() = default;

    Qv::PureString m_Text;
    Qv::PureString m_Detail;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cOnDemandResourceDownloadFailedEvent)

// A bundle bought through the store: views of the purchased store product's
// id and of the bundle definition's id, valid while the event is triggered.
class cZoruzozBuyBundleFromStoreEvent {
    ZZ_EVENT_CLASS(cZoruzozBuyBundleFromStoreEvent)
public:
    cZoruzozBuyBundleFromStoreEvent() = default;
    cZoruzozBuyBundleFromStoreEvent(const Qv::PureString& bundleId, const Qv::PureString& productId)
        : m_ProductId(productId), m_BundleId(bundleId)
    {
    }
    virtual ~cZoruzozBuyBundleFromStoreEvent() = default;

    Qv::PureString m_ProductId;
    Qv::PureString m_BundleId;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cZoruzozBuyBundleFromStoreEvent)

// The outcome of restoring purchases, for configured listeners: the tables
// restored, those downloaded (-1 unknown) and whether the store's data were
// valid. No flow of the desktop fires it.
class cZoruzozRestoreTransactionsEvent {
    ZZ_EVENT_CLASS(cZoruzozRestoreTransactionsEvent)
public:
    virtual ~cZoruzozRestoreTransactionsEvent() = default;

    int m_TableNum = 0;
    int m_Downloaded = -1;
    bool m_DataValid = true;
};
inline void cZoruzozRestoreTransactionsEvent::InitClass(cClassRTIBase* rti, cZoruzozRestoreTransactionsEvent* p)
{
    rti->AddProperty(RTIProperty("TableNum", RTI_MEMBER(p, m_TableNum)));
    rti->AddProperty(RTIProperty("Downloaded", RTI_MEMBER(p, m_Downloaded)));
    rti->AddProperty(RTIProperty("DataValid", RTI_MEMBER(p, m_DataValid)));
}

// A booster bought, for configured listeners: its price, the amount and the
// currency. No flow of the desktop fires it.
class cZoruzozBuyBoosterEventBase {
    ZZ_EVENT_CLASS(cZoruzozBuyBoosterEventBase)
public:
    virtual ~cZoruzozBuyBoosterEventBase() = default;

    Qv::String GetCurrency() const { return m_Currency; }

    long long m_Price = 0;
    long long m_Amount = 0;
    Qv::String m_Currency;
};
inline void cZoruzozBuyBoosterEventBase::InitClass(cClassRTIBase* rti, cZoruzozBuyBoosterEventBase* p)
{
    using C = cZoruzozBuyBoosterEventBase;
    rti->AddProperty(RTIProperty("Price", RTI_MEMBER(p, m_Price)));
    rti->AddProperty(RTIProperty("Amount", RTI_MEMBER(p, m_Amount)));
    rti->AddProperty(RTIManualProperty("Currency", p, static_cast<void (C::*)(Qv::String)>(nullptr), &C::GetCurrency));
}
