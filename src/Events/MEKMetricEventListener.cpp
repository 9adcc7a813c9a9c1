/*
 * Turns game events into game-server telemetry by reading each event's fields and passing them to
 * the static Create of a matching PlatformLib class. One macro list pairs event classes with
 * handlers, and it is expanded once to subscribe and once to unsubscribe, so the two cannot drift
 * apart. PostSerialize has to run before a handler can be called. Most handlers keep nothing
 * between calls; the advertisement handlers share a time stamp and a start time, which the
 * availability check and the start write and the end reads.
 */
#include "Events/MEKMetricEventListener.h"

#include <cmath>
#include <limits>

#include "TOV_GUI/Screens/MEK/BuyInScreenResponse.h"
#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "_linux/AttributionClient.h"
#include "Events/Vocabulary/SocialEvents.h"

RTI_DEFINE_CLASS(cMEKMetricEventListener)
void cMEKMetricEventListener::InitClass(cClassRTIBase* rti, cMEKMetricEventListener* p)
{
    // The base is named here as well as in the C++ declaration, so a change of base class has to
    // be made in both places.
    rti->AddParent<cMetricEventListenerBase>(p);
}

// The subscriptions in the order the listener makes them.
#define ZZ_MEK_LISTENER_SUBSCRIPTIONS(X)                                                                               \
    X(cBuyInTokenEarnedEvent, OnBuyInTokenEarned)                                                                      \
    X(cZoruzozExtraBallPurchasedEvent, OnBuyInOnTableEvent)                                                            \
    X(cZoruzozBuyInGiveUpEvent, OnBuyInGiveUp)                                                                         \
    X(cZoruzozTryBuyInWithWatchAd, OnTryBuyInWithWatchAd)                                                              \
    X(cZoruzozBuyInTokenPurchasedEvent, OnBuyInTokenPurchased)                                                         \
    X(cFacebookConnectEvent, OnFacebookConnectEvent)                                                                   \
    X(cFacebookInviteEvent, OnFacebookInviteEvent)                                                                     \
    X(cFacebookShareEvent, OnFacebookShareEvent)                                                                       \
    X(cFacebookShareFailedEvent, OnFacebookShareFailedEvent)                                                           \
    X(cAvatarUnlockedEvent, OnAvatarUnlockedEvent)                                                                     \
    X(cVideoAdFinishedEvent, OnVideoAdFinishedEvent)                                                                   \
    X(cAdAvailabilityEvent, OnAdAvailabilityEvent)                                                                     \
    X(cAdFinishedEvent, OnAdFinishedEvent)                                                                             \
    X(cAdStartedEvent, OnAdStartedEvent)                                                                               \
    X(cBuyInScreenResponse, OnBuyInScreenResponseEvent)                                                                \
    X(cGoogleAccountChooserEvent, OnGoogleAccountChooserEvent)                                                         \
    X(cKiipStartEvent, OnKiipStartEvent)                                                                               \
    X(cKiipRewardEvent, OnKiipRewardEvent)                                                                             \
    X(cDeepLinkRewardEvent, OnDeepLinkRewardEvent)                                                                     \
    X(cEggProgressEvent, OnEggProgressEvent)

namespace {

using MetricInt = long long;

// The cast is unchecked. It is right only because the subscription list pairs each event class
// with the handler that asks for that same class, so a changed pair needs a changed EventOf type
// too. The result refers to the event itself, not to a copy.
template<class T>
const T& EventOf(cObjectPtr event)
{
    return *static_cast<const T*>(event.m_Object);
}

// Both the start and the end of an advertisement are read through this one function, so their
// difference is taken on the same clock.
PlatformLib::DateTime ServerUTCNow()
{
    return PlatformLib::GameServerTime::Get()->GetUTCTime(true);
}

// The attribution service takes ASCII: any other byte becomes '?'.
void ToAscii(const Qv::PureString& text, Qv::String& out)
{
    out = text;
    char* chars = out.data();
    // The cast to unsigned char matters where char is signed: the byte 0xC3 would read as -61
    // there, and the comparison with 0x7F would let it through.
    for (Qv::s32 i = 0; i < out.length(); ++i)
        if (static_cast<unsigned char>(chars[i]) > 0x7F)
            chars[i] = '?';
}

} // namespace

// Both values are set here, so a start or an end that arrives before any availability check still
// reports a defined stamp.
cMEKMetricEventListener::cMEKMetricEventListener()
    : m_AdAvailabilityTimeStamp(TableEvents::Now()), m_AdStartTime(ServerUTCNow())
{
}

cMEKMetricEventListener::~cMEKMetricEventListener()
{
    // A listener that was never subscribed has nothing to undo, so the event classes are left
    // untouched.
    if (!m_Subscribed)
        return;
// FindEvent can give null, and such a class is passed over. Removal goes by the listener's address
// alone, so the Handler argument is not used in this expansion.
#define ZZ_UNSUBSCRIBE(Class, Handler)                                                                                 \
    if (tEventEmitterRTIClass::EventType* event = Class::s_ClassRTI.FindEvent())                                       \
        event->UnregisterEventHandler(this);
    ZZ_MEK_LISTENER_SUBSCRIPTIONS(ZZ_UNSUBSCRIBE)
#undef ZZ_UNSUBSCRIBE
}

void cMEKMetricEventListener::PostSerialize()
{
// The delegate holds the bare address of this listener, so the object must stay where it is until
// the destructor has unregistered it. The handler is a template argument, so a wrong name or
// signature in the list fails to compile.
#define ZZ_SUBSCRIBE(Class, Handler)                                                                                   \
    Class::s_ClassRTI.GetEvent().RegisterEventHandler(                                                                 \
        Qv::Delegate<void(cObjectPtr)>::create<&cMEKMetricEventListener::Handler>(this));
    ZZ_MEK_LISTENER_SUBSCRIPTIONS(ZZ_SUBSCRIBE)
#undef ZZ_SUBSCRIBE
    m_Subscribed = true;
}

float cMEKMetricEventListener::RunningSeconds(long long microseconds)
{
    // The division is done in double to keep the fraction for the rounding: 2,600,000 microseconds
    // are 2.6 and give 3, where an integer division would already have cut them to 2.
    return float(PlatformLib::DateTimeSpan::_Round(double(microseconds) / 1000000.0));
}

long long cMEKMetricEventListener::Truncate(float value)
{
    // This test has to come first: not a number compares false with both limits below and would
    // reach the cast, whose result is then undefined.
    if (std::isnan(value))
        return 0;
    // 2^63 is exact in a float; anything at or beyond it does not convert.
    constexpr float limit = 9223372036854775808.0f;
    // The comparison includes the limit because 2^63 is one more than the largest long long. The
    // next smaller float is 2^63 - 2^39, which converts exactly.
    if (value >= limit)
        return std::numeric_limits<long long>::max();
    if (value <= -limit)
        return std::numeric_limits<long long>::min();
    // Only values inside the range get here, and the fraction is dropped on either side of zero:
    // 2.9 gives 2 and -2.9 gives -2.
    return static_cast<long long>(value);
}

// ---------------------------------------------------------------------------
// The buy-in economy

void cMEKMetricEventListener::OnBuyInTokenEarned(cObjectPtr object)
{
    const auto& event = EventOf<cBuyInTokenEarnedEvent>(object);
    // The type passes through an unsigned 32-bit value before it is widened, so it is never
    // reported as negative: -1 would arrive as 4294967295.
    PlatformLib::GameServerBuyInTokenEarnedEvent::Create(MetricInt(event.GetTableUID()), MetricInt(event.m_Num),
                                                         MetricInt(static_cast<Qv::u32>(event.m_Type)),
                                                         MetricInt(event.m_Reserved));
}

void cMEKMetricEventListener::OnBuyInOnTableEvent(cObjectPtr object)
{
    const auto& event = EventOf<cZoruzozExtraBallPurchasedEvent>(object);
    const Qv::String owners = event.GetUsedResourceOwners();
    // The price is cut to a whole number here, so 1.99 would be reported as 1. The token purchase
    // below passes its price on uncut, together with the SKU and the currency.
    PlatformLib::GameServerBuyInTokenConsumedEvent::Create(
        MetricInt(event.m_TimeLeft), MetricInt(event.GetTableUID()), MetricInt(event.GetFRCRC()), owners,
        MetricInt(event.GetHighscorePerc()), event.m_RankingEnabled, Truncate(event.m_Price),
        event.GetHasCompetition());
}

void cMEKMetricEventListener::OnBuyInGiveUp(cObjectPtr) {}

void cMEKMetricEventListener::OnTryBuyInWithWatchAd(cObjectPtr) {}

void cMEKMetricEventListener::OnBuyInTokenPurchased(cObjectPtr object)
{
    const auto& event = EventOf<cZoruzozBuyInTokenPurchasedEvent>(object);
    const Qv::String owners = event.GetUsedResourceOwners();
    PlatformLib::GameServerBuyInTokenPurchasedEvent::Create(
        MetricInt(event.m_TimeLeft), MetricInt(event.GetTableUID()), MetricInt(event.GetFRCRC()), owners,
        MetricInt(event.GetHighscorePerc()), event.m_RankingEnabled, event.GetSKU(), event.m_Price, event.m_Currency,
        MetricInt(event.m_Amount), event.GetHasCompetition());
}

void cMEKMetricEventListener::OnBuyInScreenResponseEvent(cObjectPtr object)
{
    const auto& event = EventOf<cBuyInScreenResponse>(object);
    // The event's texts are the handler's own copies while the telemetry
    // event is made.
    const Qv::String postfix = event.m_MessageKeyPostfix;
    const Qv::String language = event.m_LanguageCode;
    // The game start stamp is a global that this handler only reads; it ties the answer to the
    // session start or table restart it belongs to.
    PlatformLib::GameServerBuyInScreenResponseEvent::Create(
        MetricInt(event.m_Response), MetricInt(event.m_TableID), MetricInt(gTimeStampForStartOrRestartGame),
        MetricInt(event.m_Score), MetricInt(event.m_RewardedAdAvailable), float(event.m_Second), postfix, language);
}

// ---------------------------------------------------------------------------
// The social network

void cMEKMetricEventListener::OnFacebookConnectEvent(cObjectPtr object)
{
    const auto& event = EventOf<cFacebookConnectEvent>(object);
    // Here the friend count comes before the table, while the invite, share and share-failed
    // reports put the table first. Both are plain integers, so the compiler would not notice a
    // swap.
    PlatformLib::GameServerFacebookConnectEvent::Create(event.m_Screen, MetricInt(event.m_FriendCount),
                                                        MetricInt(event.GetTableUID()));
}

void cMEKMetricEventListener::OnFacebookInviteEvent(cObjectPtr object)
{
    const auto& event = EventOf<cFacebookInviteEvent>(object);
    PlatformLib::GameServerFacebookInviteEvent::Create(MetricInt(event.GetTableUID()), MetricInt(event.m_FriendCount));
}

void cMEKMetricEventListener::OnFacebookShareEvent(cObjectPtr object)
{
    const auto& event = EventOf<cFacebookShareEvent>(object);
    // The three values are told apart by position alone, so their order must stay as it is in the
    // event.
    PlatformLib::GameServerFacebookShareEvent::Create(MetricInt(event.GetTableUID()), MetricInt(event.m_FriendCount),
                                                      MetricInt(event.m_Values[0]), MetricInt(event.m_Values[1]),
                                                      MetricInt(event.m_Values[2]));
}

void cMEKMetricEventListener::OnFacebookShareFailedEvent(cObjectPtr object)
{
    const auto& event = EventOf<cFacebookShareFailedEvent>(object);
    PlatformLib::GameServerFacebookShareFailedEvent::Create(MetricInt(event.GetTableUID()),
                                                            MetricInt(event.m_FriendCount), MetricInt(event.m_Code),
                                                            event.m_Text);
}

void cMEKMetricEventListener::OnAvatarUnlockedEvent(cObjectPtr) {}

void cMEKMetricEventListener::OnGoogleAccountChooserEvent(cObjectPtr object)
{
    const auto& event = EventOf<cGoogleAccountChooserEvent>(object);
    PlatformLib::GameServerAccountChooserEvent::Create(event.m_Value, event.m_First, event.m_Second);
}

// ---------------------------------------------------------------------------
// Advertisements

void cMEKMetricEventListener::OnVideoAdFinishedEvent(cObjectPtr) {}

void cMEKMetricEventListener::OnAdAvailabilityEvent(cObjectPtr object)
{
    const auto& event = EventOf<cAdAvailabilityEvent>(object);
    // The stamp is renewed before the report is made, because the report carries it too. This
    // happens whatever m_Available says, so a check that finds no advertisement also replaces the
    // previous stamp.
    m_AdAvailabilityTimeStamp = TableEvents::Now();
    // The event's texts are the handler's own copies while the telemetry
    // event is made.
    const Qv::String providers = event.m_Providers;
    const Qv::String firstText = event.m_FirstText;
    const Qv::String screen = event.m_ScreenName;
    const Qv::String placementName = event.m_PlacementName;
    const Qv::String entryId = event.m_EntryID;
    // The stamp is passed from the member rather than read from the clock again, so this report
    // and the later start and end carry the identical number and can be matched.
    PlatformLib::GameServerAdAvailabilityEvent::Create(providers, event.m_Available, MetricInt(event.m_Placement),
                                                       MetricInt(event.m_TableID), firstText, screen, placementName,
                                                       entryId, MetricInt(m_AdAvailabilityTimeStamp));
}

void cMEKMetricEventListener::OnAdStartedEvent(cObjectPtr object)
{
    const auto& event = EventOf<cAdStartedEvent>(object);
    PlatformLib::GameServerAdStartedEvent::Create(MetricInt(m_AdAvailabilityTimeStamp));
    // The running time counts from here, and each new start overwrites the previous one.
    m_AdStartTime = ServerUTCNow();
    Qv::String provider;
    // Only the attribution client gets the provider's name, in its ASCII form; the start report
    // above carries nothing but the availability stamp.
    ToAscii(event.m_Provider, provider);
    const cAttributionTracker::sParam content[] = {{Qv::PureString(cAttributionTracker::ContentIdKey), provider}};
    cAttributionTracker::Get().TrackEvent(Qv::PureString(cAttributionTracker::ContentViewEvent), content, 1);
}

void cMEKMetricEventListener::OnAdFinishedEvent(cObjectPtr object)
{
    const auto& event = EventOf<cAdFinishedEvent>(object);
    // The clock is read before anything else is done, so the work of reporting does not add to the
    // running time.
    const PlatformLib::DateTime now = ServerUTCNow();
    // A start at 12:00:00.0 and an end at 12:00:30.4 differ by 30,400,000 microseconds, which are
    // reported as 30 seconds. The start time is left unchanged afterwards.
    const float seconds = RunningSeconds((now - m_AdStartTime).GetMicroseconds());
    PlatformLib::GameServerAdFinishedEvent::Create(seconds, MetricInt(event.m_First), MetricInt(event.m_Second),
                                                   MetricInt(event.m_Third), MetricInt(m_AdAvailabilityTimeStamp));
}

void cMEKMetricEventListener::OnKiipStartEvent(cObjectPtr) {}

void cMEKMetricEventListener::OnKiipRewardEvent(cObjectPtr) {}

// ---------------------------------------------------------------------------
// Rewards and unlock progress

void cMEKMetricEventListener::OnDeepLinkRewardEvent(cObjectPtr object)
{
    const auto& event = EventOf<cDeepLinkRewardEvent>(object);
    PlatformLib::GameServerDeepLinkRewardEvent::Create(event.m_RewardName, MetricInt(event.m_Quantity));
}

void cMEKMetricEventListener::OnEggProgressEvent(cObjectPtr object)
{
    const auto& event = EventOf<cEggProgressEvent>(object);
    // The table is identified by m_TablePLTID here, not by the GetTableUID value that the token
    // and Facebook reports use. Value and target go out side by side as they are, with no ratio
    // worked out.
    PlatformLib::GameServerEggProgressEvent::Create(MetricInt(event.m_TablePLTID), MetricInt(event.m_Value),
                                                    MetricInt(event.m_Target), MetricInt(event.m_Kind));
}
