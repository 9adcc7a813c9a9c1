#pragma once
// The bundle bought from the store now, until the metric events carry it:
// the bundle's id and the product bought (views of the bundle definition's
// strings, which outlive the event).
#include "Events/EventClass.h"
#include "base/purestring.h"

class cZoruzozBuyBundleFromStoreEvent {
    ZZ_EVENT_CLASS(cZoruzozBuyBundleFromStoreEvent)
public:
    cZoruzozBuyBundleFromStoreEvent() = default;
    cZoruzozBuyBundleFromStoreEvent(const Qv::PureString& bundleId, const Qv::PureString& productId)
        : m_BundleID(bundleId), m_ProductID(productId)
    {
    }
    virtual ~cZoruzozBuyBundleFromStoreEvent() = default;

    Qv::PureString m_BundleID;
    Qv::PureString m_ProductID;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cZoruzozBuyBundleFromStoreEvent)
