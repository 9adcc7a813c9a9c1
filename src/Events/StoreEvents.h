#pragma once
// Store events that no flow of the desktop fires (no on-demand resources, no
// platform collection of purchased products), kept so that listeners and
// configurations may name them: a failed collection of purchased products
// and the four steps of an on-demand resource download. Each follows the
// pattern of Events/EventClass.h; their texts are views of the caller's
// texts, valid while the event is triggered.
#include "Events/EventClass.h"
#include "base/purestring.h"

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
