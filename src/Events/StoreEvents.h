#pragma once
// The store events' base, which stamps an event with the time and the
// active table's name, and the store events that no flow of the desktop
// fires (no on-demand resources, no platform collection of purchased
// products), kept so that listeners and configurations may name them: a
// failed collection of purchased products and the four steps of an
// on-demand resource download. Each follows the pattern of
// Events/EventClass.h; their texts are views of the caller's texts, valid
// while the event is triggered.
#include "Events/EventClass.h"
#include "Events/TableContentEvents.h"
#include "Events/TableEvents.h"
#include "base/purestring.h"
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
