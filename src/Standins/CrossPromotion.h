#pragma once
// Stand-ins of what the cross promotions ask and fire until the services
// exist: the played-games check of the banners (a setting, default on), the
// catalogue's ads-removed flag (the same on every table; a setting, default
// off), the banner events of the metric services and the GUI shell's bundle
// layer. Calls are recorded (Standins::recordCall).
#include "GUI/GUI.h"
#include "GUI/RTISystem/EventEmitter.h"
#include "Process/PlatformLib/Singleton.h"
#include "base/purestring.h"
#include "base/qvstring.h"

class cKORSyncPlayedGamesProcess : public PlatformLib::Singleton<cKORSyncPlayedGamesProcess> {
public:
    // The played-games count is above the online configuration's
    // ads-after-games value (a setting here).
    bool CanShowBanner() const { return m_CanShowBanner; }
    bool m_CanShowBanner = true;
};

namespace Standins {
// The remove-ads purchase has been made: every catalogue entry's
// ads-removed flag.
inline bool adsRemoved = false;
} // namespace Standins

// A promotion banner was shown: the promotion's id.
class cBannerShowedUpEvent {
    RTI_DECLARE_CLASS_WITH(cBannerShowedUpEvent, tEventEmitterRTIClass)
public:
    cBannerShowedUpEvent() = default;
    explicit cBannerShowedUpEvent(const Qv::PureString& id) : m_ID(id) {}
    virtual ~cBannerShowedUpEvent() = default;
    void Trigger();

    Qv::String m_ID;
};

// A promotion banner was clicked: the promotion's id and store address.
class cBannerClickedEvent {
    RTI_DECLARE_CLASS_WITH(cBannerClickedEvent, tEventEmitterRTIClass)
public:
    cBannerClickedEvent() = default;
    cBannerClickedEvent(const Qv::PureString& id, const Qv::PureString& storeURL) : m_ID(id), m_StoreURL(storeURL) {}
    virtual ~cBannerClickedEvent() = default;
    void Trigger();

    Qv::String m_ID;
    Qv::String m_StoreURL;
};

// What a bundle banner needs of the bundle offer layer ("Bundles"): opening
// it at a bundle with a source text. The offer layer implements it.
class cBundleOfferOpener {
public:
    virtual ~cBundleOfferOpener() = default;
    virtual void Activate(const Qv::PureString& bundleId, const Qv::PureString& source) = 0;
};
