#pragma once
// The advertising side's events: availability checks, starts and ends of
// advertisements, skipped interstitials, shown and clicked promotion
// banners, deep-link rewards and the progress of the table-unlock goals.
// Each follows the pattern of Events/Vocabulary/EventClass.h; none has a base class.
// Without the metric library's table source they also record their
// triggers (PlatformLib::ReportCall).
#include <cmath>
#include <vector>

#include "Events/Vocabulary/EventClass.h"
#include "Events/Vocabulary/TableEvents.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/qvstring.h"

// A video advertisement finished (the product listener hears it and does
// nothing; no flow of the game fires it).
class cVideoAdFinishedEvent {
    ZZ_EVENT_CLASS(cVideoAdFinishedEvent)
public:
    virtual ~cVideoAdFinishedEvent() = default;
    Qv::String m_Text;
    int m_Value = 0;
    float m_Seconds = 0.0f;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cVideoAdFinishedEvent)

// An offer was displayed (no flow of the game fires it).
class cOfferDisplayedEvent {
    ZZ_EVENT_CLASS(cOfferDisplayedEvent)
public:
    virtual ~cOfferDisplayedEvent() = default;
    int m_First = -1;
    int m_Second = -1;
    bool m_Flag = false;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cOfferDisplayedEvent)

// No interstitial was shown at a game's start: the ad time-out and the time
// left until the next one may be shown, in seconds.
class cAdSkippedEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cAdSkippedEvent)
public:
    cAdSkippedEvent() = default;
    cAdSkippedEvent(float adTimeout, float timeLeft) : m_AdTimeout(adTimeout), m_TimeLeft(timeLeft) {}
    virtual ~cAdSkippedEvent() = default;

    float m_AdTimeout = 0.0f;
    float m_TimeLeft = 0.0f;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cAdSkippedEvent)
inline void cAdSkippedEvent::Trigger()
{
    Qv::EmbeddedString<96> text;
    text.format("cAdSkippedEvent %n %n", Qv::fs32(Qv::s32(std::lround(m_AdTimeout))),
                Qv::fs32(Qv::s32(std::lround(m_TimeLeft))));
    TableEvents::Record(text);
    TriggerAppEvent(this, GetClass());
}

// A promotion banner was clicked: the promotion's id and the link it
// opened ("URL").
class cBannerClickedEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cBannerClickedEvent)
public:
    cBannerClickedEvent() = default;
    cBannerClickedEvent(const Qv::PureString& id, const Qv::PureString& url) : m_ID(id), m_StoreURL(url) {}
    virtual ~cBannerClickedEvent() = default;
    const Qv::String& GetURL() const { return m_StoreURL; }

    Qv::String m_ID;
    Qv::String m_StoreURL;
};
inline void cBannerClickedEvent::InitClass(cClassRTIBase* rti, cBannerClickedEvent* p)
{
    rti->AddProperty(RTIManualProperty("URL", p, static_cast<void (cBannerClickedEvent::*)(const Qv::String&)>(nullptr),
                                       &cBannerClickedEvent::GetURL));
}
inline void cBannerClickedEvent::Trigger()
{
    Qv::EmbeddedString<512> text;
    text.format("cBannerClickedEvent %n %n", m_ID, m_StoreURL);
    TableEvents::Record(text);
    TriggerAppEvent(this, GetClass());
}

// A promotion banner was shown: the promotion's id ("BannerID").
class cBannerShowedUpEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cBannerShowedUpEvent)
public:
    cBannerShowedUpEvent() = default;
    explicit cBannerShowedUpEvent(const Qv::PureString& id) : m_ID(id) {}
    virtual ~cBannerShowedUpEvent() = default;
    const Qv::String& GetBannerID() const { return m_ID; }

    Qv::String m_ID;
};
inline void cBannerShowedUpEvent::InitClass(cClassRTIBase* rti, cBannerShowedUpEvent* p)
{
    rti->AddProperty(RTIManualProperty("BannerID", p,
                                       static_cast<void (cBannerShowedUpEvent::*)(const Qv::String&)>(nullptr),
                                       &cBannerShowedUpEvent::GetBannerID));
}
inline void cBannerShowedUpEvent::Trigger()
{
    Qv::EmbeddedString<256> text;
    text.format("cBannerShowedUpEvent %n", m_ID);
    TableEvents::Record(text);
    TriggerAppEvent(this, GetClass());
}

// The ad system checked whether an advertisement can be shown: the tried
// providers ("Providers", as ["A","B"]), the chosen provider's answer, the
// placement (0 the interstitial before a game, 1 the continue's rewarded
// advertisement), the active table's id, a first text, the current screen
// (the current popup, else the current screen of "Screens"), the placement's
// name and the advertisement entry id. The constructor that looks up the
// table and the screen is the metric library's.
class cAdAvailabilityEvent {
    ZZ_EVENT_CLASS(cAdAvailabilityEvent)
public:
    cAdAvailabilityEvent() = default;
    cAdAvailabilityEvent(const Qv::PureString& providers, bool available, int placement, Qv::String firstText,
                         Qv::String placementName, Qv::String entryId);
    virtual ~cAdAvailabilityEvent() = default;
    const Qv::String& GetProviders() const { return m_Providers; }

    Qv::String m_Providers;
    bool m_Available = false;
    int m_Placement = 0;
    int m_TableID = -1;
    Qv::String m_FirstText;
    Qv::String m_ScreenName;
    Qv::String m_PlacementName;
    Qv::String m_EntryID;
};
inline void cAdAvailabilityEvent::InitClass(cClassRTIBase* rti, cAdAvailabilityEvent* p)
{
    rti->AddProperty(RTIManualProperty("Providers", p,
                                       static_cast<void (cAdAvailabilityEvent::*)(const Qv::String&)>(nullptr),
                                       &cAdAvailabilityEvent::GetProviders));
}

// A provider started showing: its information text.
class cAdStartedEvent {
    ZZ_EVENT_CLASS(cAdStartedEvent)
public:
    cAdStartedEvent() = default;
    explicit cAdStartedEvent(const Qv::String& provider) : m_Provider(provider) {}
    virtual ~cAdStartedEvent() = default;
    Qv::String m_Provider;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cAdStartedEvent)

// The showing provider reported its end (the ad system fires 1, -1, -1).
class cAdFinishedEvent {
    ZZ_EVENT_CLASS(cAdFinishedEvent)
public:
    cAdFinishedEvent() = default;
    cAdFinishedEvent(int first, int second, int third) : m_First(first), m_Second(second), m_Third(third) {}
    virtual ~cAdFinishedEvent() = default;
    int m_First = -1;
    int m_Second = -1;
    int m_Third = -1;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cAdFinishedEvent)

// The reward advertisements' start and reward (heard and ignored by the
// product listener; no flow of the game fires them).
class cKiipStartEvent {
    ZZ_EVENT_CLASS(cKiipStartEvent)
public:
    virtual ~cKiipStartEvent() = default;
    int m_Value = 0;
    Qv::String m_Text;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cKiipStartEvent)
class cKiipRewardEvent {
    ZZ_EVENT_CLASS(cKiipRewardEvent)
public:
    virtual ~cKiipRewardEvent() = default;
    int m_Value = 0;
    Qv::String m_Text;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cKiipRewardEvent)

// A deep link's reward went to the game server: the reward's name and
// quantity.
class cDeepLinkRewardEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cDeepLinkRewardEvent)
public:
    cDeepLinkRewardEvent() = default;
    cDeepLinkRewardEvent(const Qv::String& name, int quantity) : m_RewardName(name), m_Quantity(quantity) {}
    virtual ~cDeepLinkRewardEvent() = default;
    Qv::String m_RewardName;
    int m_Quantity = 0;
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cDeepLinkRewardEvent)
inline void cDeepLinkRewardEvent::Trigger()
{
    Qv::EmbeddedString<192> text;
    text.format("cDeepLinkRewardEvent %n %n", m_RewardName, Qv::fs32(m_Quantity));
    TableEvents::Record(text);
    TriggerAppEvent(this, GetClass());
}

// A table-unlock goal was measured, before its check: the table's id, the
// progress, the goal and the stage (1 accumulated score, 2 one game's score,
// 3 one ball's score), the stage kept as a 64-bit value.
class cEggProgressEvent {
    ZZ_EVENT_CLASS_OWN_TRIGGER(cEggProgressEvent)
public:
    cEggProgressEvent() = default;
    cEggProgressEvent(long long tablePLTID, long long value, long long target, int kind)
        : m_TablePLTID(tablePLTID), m_Value(value), m_Target(target), m_Kind(kind)
    {
    }
    virtual ~cEggProgressEvent() = default;

    // Without the metric library's source the triggered events are kept in
    // order for the lower libraries' tests; Clear forgets them.
    static const std::vector<cEggProgressEvent>& Recorded() { return Kept(); }
    static void Clear() { Kept().clear(); }

    long long m_TablePLTID = 0;
    long long m_Value = 0;
    long long m_Target = 0;
    long long m_Kind = 0;

private:
    static std::vector<cEggProgressEvent>& Kept()
    {
        static std::vector<cEggProgressEvent> events;
        return events;
    }
};
ZZ_EVENT_CLASS_NO_PROPERTIES(cEggProgressEvent)
inline void cEggProgressEvent::Trigger()
{
    if (!cTableEventSource::IsInstalled())
        Kept().push_back(*this);
    TriggerAppEvent(this, GetClass());
}
