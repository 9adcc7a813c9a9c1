/*
 * Turns the game's own events into telemetry records for the game server. One macro list pairs
 * event classes with handlers; PostSerialize walks it to register and the destructor walks it
 * again to unregister, so the two stay in step. A typical handler casts the object it receives
 * back to its event class and passes the values to the Create call of a matching record. Between
 * events the handlers keep three time stamps, which tie later play and session records to their
 * start, and a flag that holds back table syncs until start-up is over. Catalogue and profile
 * events lead to a sync call instead of a record.
 */
#include "Events/CommonMetricEventListener.h"

#include <string>

#include "CFrond/WYN/Balls/TelemetryHandler.h"
#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "Events/Vocabulary/StoreEvents.h"
#include "Events/Vocabulary/TableContentEvents.h"
#include "Events/Vocabulary/TableEventSource.h"
#include "Events/Vocabulary/TableEvents.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "GUI/GUI.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/QP/OpenDashboardMenuEvent.h"
#include "_linux/DeviceIdentity.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Events/Vocabulary/StorePurchaseEvents.h"
#include "TOV_GUI/Events/Orientation/ScreenOrientationChangedEvent.h"
#include "TOV_GUI/Events/StartOPMenuEvent.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "app_events.h"
#include "table_info_holder.h"

// Start of the running app session, written by OnSessionBeginEvent and read by OnSessionEndEvent,
// so that the closing record bears the same stamp as the opening one. Zero until a session has
// begun.
Qv::s64 gTimeStampForSessionBegin = 0;
// Start of the play session at a table, set by OnGameSessionStartEvent and read when that session
// is left. A restart leaves it alone; the stamp that moves with a restart is
// gTimeStampForStartOrRestartGame.
Qv::s64 gTimeStampForGameSession = 0;

RTI_DEFINE_CLASS(cCommonMetricEventListener)
void cCommonMetricEventListener::InitClass(cClassRTIBase* rti, cCommonMetricEventListener* p)
{
    rti->AddParent<cMetricEventListenerBase>(p);
}

// The subscriptions in the order the listener makes them.
#define ZZ_COMMON_LISTENER_SUBSCRIPTIONS(X)                                                                            \
    X(cBannerClickedEvent, OnBannerClicked)                                                                            \
    X(cBannerShowedUpEvent, OnBannerShowedUp)                                                                          \
    X(cZoruzozOnEnterScreenEvent, OnEnterScreenEvent)                                                                  \
    X(cZoruzozOnEnterScreenWithTableNameEvent, OnEnterScreenWithTableNameEvent)                                        \
    X(cZoruzozOnEnterScreenWithParamEvent, OnEnterScreenWithParamEvent)                                                \
    X(cZoruzozPopupScreenActivatedEvent, OnPopupScreenActivated)                                                       \
    X(cZoruzozPopupScreenActivatedWithParamsEvent, OnPopupScreenActivatedWithParams)                                   \
    X(cZoruzozSingleGameSessionStartEvent, OnGameSessionStartEvent)                                                    \
    X(cZoruzozLocalHSGameSessionStartEvent, OnGameSessionStartEvent)                                                   \
    X(cZoruzozGameStartedEvent, OnGameStartEvent)                                                                      \
    X(cZoruzozResumeSingleGameEvent, OnGameResumeEvent)                                                                \
    X(cZoruzozResumeLocalHSGameEvent, OnGameResumeEvent)                                                               \
    X(cWYNGameplayEvent, OnWYNGamePlayEvent)                                                                           \
    X(cZoruzozSingleGameEndEvent, OnSingleGameEndEvent)                                                                \
    X(cZoruzozLocalHSGameEndEvent, OnLocalHSGameEndEvent)                                                              \
    X(cZoruzozRestartTableEvent, OnRestartTableEvent)                                                                  \
    X(cZoruzozExitSessionEvent, OnExitSessionEvent)                                                                    \
    X(cZoruzozPauseGameEvent, OnPauseGameEvent)                                                                        \
    X(cZoruzozWatchTrailerEvent, OnWatchTrailerEvent)                                                                  \
    X(cZoruzozViewTableFeaturesEvent, OnViewTableFeaturesEvent)                                                        \
    X(cZoruzozAchievementTableEvent, OnTableAchievementEvent)                                                          \
    X(cZoruzozAchievementGameEvent, OnGameAchievementEvent)                                                            \
    X(cStartupFinishedEvent, OnStartupFinished)                                                                        \
    X(cTablesChangedEvent, OnTablesChanged)                                                                            \
    X(cProfileChangedLiteEvent, OnProfileChanged)                                                                      \
    X(cRateUsPopupEvent, OnRateUsPopup)                                                                                \
    X(cRateUsCompletedEvent, OnRateUsCompleted)                                                                        \
    X(cRateUsLaterEvent, OnRateUsLater)                                                                                \
    X(cRateUsNeverEvent, OnRateUsNever)                                                                                \
    X(cRestoreTableStartEvent, OnRestoreTableStart)                                                                    \
    X(cRestoreTableFinishedEvent, OnRestoreTableFinished)                                                              \
    X(cRestoreTableFailedEvent, OnRestoreTableFailed)                                                                  \
    X(cPurchaseBundleStartEvent, OnPurchaseBundleStart)                                                                \
    X(cPurchaseBundleFinishedEvent, OnPurchaseBundleFinished)                                                          \
    X(cPurchaseBundleFailedEvent, OnPurchaseBundleFailed)                                                              \
    X(cZoruzozRestoreTransactionsStartEvent, OnRestoreTransactionsStart)                                               \
    X(cZoruzozRestoreTransactionsFinishedEvent, OnRestoreTransactionsFisnihed)                                         \
    X(cZoruzozRestoreTransactionsFailedEvent, OnRestoreTransactionsFailed)                                             \
    X(cZoruzozTableDownloadSkippedEvent, OnDownloadSkipped)                                                            \
    X(cPurchaseIAPStartEvent, OnIAPStart)                                                                              \
    X(cIAPPurchaseSuccessEvent, OnIAPSuccess)                                                                          \
    X(cIAPPurchaseFailedEvent, OnIAPFailed)                                                                            \
    X(cPurchaseIAPCancelEvent, OnIAPCancel)                                                                            \
    X(cScreenOrientationChangedEvent, OnScreenOrientationChangedEvent)                                                 \
    X(cOpenDashboardMenuEvent, OnOpenDashboardEvent)                                                                   \
    X(cZoruzozStartOPMenuEvent, OnStartOperatorMenu)                                                                   \
    X(cLeaderboardFilterChangedEvent, OnLeaderboardFilterChangedEvent)                                                 \
    X(cZoruzozBuyTableFromStoreEvent, OnBuyTableFromStoreEvent)                                                        \
    X(cZoruzozDownloadTableEvent, OnTableDownloadStartEvent)                                                           \
    X(cZoruzozDownloadTableFinishedEvent, OnTableDownloadFinishedEvent)                                                \
    X(cZoruzozDownloadTableFailedEvent, OnTableDownloadFailedEvent)                                                    \
    X(cZoruzozSmartTableDownloadStartedEvent, OnSmartDownloadStarted)                                                  \
    X(cZoruzozSmartTableDownloadFinishedEvent, OnSmartDownloadFinished)                                                \
    X(cZoruzozContentProgressEvent, OnProgressContentEvent)                                                            \
    X(cZoruzozTableLoadedEvent, OnZoruzozTableLoadedEvent)                                                             \
    X(cSessionBeginEvent, OnSessionBeginEvent)                                                                         \
    X(cSessionEndEvent, OnSessionEndEvent)                                                                             \
    X(cGameServerConnectEvent, OnGameServerConnectEvent)                                                               \
    X(cFPSStatEvent, OnFPSStatEvent)                                                                                   \
    X(cTableGuidePageChangedEvent, OnTableGuidePageChangedEvent)                                                       \
    X(cGameCenterPopUpEvent, OnGameCenterPopUpEvent)                                                                   \
    X(cPushNotificationReceivedEvent, OnPushNotificationReceived)                                                      \
    X(cStartWithPushNotificationEvent, OnStartWithPushNotification)                                                    \
    X(cPushNotificationTokenReceiveFailedEvent, OnPushNotificationTokenReceiveFailed)                                  \
    X(cEULAAcceptEvent, OnEULAAcceptEvent)                                                                             \
    X(cEULARefuseEvent, OnEULARefuseEvent)                                                                             \
    X(cEULAReadEvent, OnEULAReadEvent)                                                                                 \
    X(cTutorialSkippedEvent, OnTutorialSkipped)                                                                        \
    X(cTutorialEndEvent, OnTutorialEnd)                                                                                \
    X(cStartPopUpOpened, OnStartPopUpOpened)                                                                           \
    X(cCollectPurchasedProductsFailedEvent, OnCollectPurchasedProductsFailedEvent)                                     \
    X(cOnDemandResourceDownloadStartEvent, OnOnDemandResourceDownloadStartEvent)                                       \
    X(cOnDemandResourceDownloadCancelEvent, OnOnDemandResourceDownloadCancelEvent)                                     \
    X(cOnDemandResourceDownloadSuccessEvent, OnOnDemandResourceDownloadSuccessEvent)                                   \
    X(cOnDemandResourceDownloadFailedEvent, OnOnDemandResourceDownloadFailedEvent)                                     \
    X(cPPAcceptedEvent, OnPPAccepted)                                                                                  \
    X(cPPRefusedEvent, OnPPRefused)

namespace {

using MetricInt = long long;

// Views the emitted object as the event class T. The static_cast checks nothing at run time, so a
// handler is right only while the subscription list pairs it with T or a class derived from T. A
// handler shared by two events, such as OnGameSessionStartEvent, therefore names their common
// base. The reference points at the event object itself and must not be kept beyond the handler.
template<class T>
const T& As(cObjectPtr event)
{
    return *static_cast<const T*>(event.m_Object);
}

// The telemetry's table type: 1 VIP, 2 any other.
MetricInt TableType()
{
    // A table that is missing from the catalogue or cannot be started counts as 2, because
    // ActiveTableIsVIP answers false for it. The answer concerns the active table, whichever table
    // the event itself names.
    return cCommonMetricEventListener::ActiveTableIsVIP() ? 1 : 2;
}

// The time stamp for a record whose event brings none, as with the ball search.
MetricInt Now()
{
    return TableEvents::Now();
}

// A purchase's table: the active table's id when the purchase concerns it,
// -2 when it concerns no table.
MetricInt PurchasePLTID(const cPurchaseIAPBaseEvent& event)
{
    // Takes the common base of the purchase events, so start, success, failure and cancel report
    // their table by the same rule.
    return MetricInt(event.GetPLTID());
}

// The four values every table-play report starts with.
struct sPlay {
    // Comes from the event, while type below is worked out from the active table.
    MetricInt tableId;
    // The moment the play is counted from, not the moment of the event. The caller picks it: the
    // session's start for session start and exit, the latest start or restart for the rest.
    MetricInt stamp;
    MetricInt players;
    MetricInt type;
};
// The stamp is a parameter because the handlers differ in which start they report against. A
// handler that begins a new stretch of play has to store its stamp before calling this, or the
// record would bear the previous one.
sPlay PlayOf(const cZoruzozTableEventBase& event, Qv::s64 stamp)
{
    // The values follow the member order of sPlay. The members share one type, so reordering them
    // there without changing this line would still compile and put values in the wrong fields.
    return sPlay{event.GetTableUID(), stamp, event.GetPlayerNum(), TableType()};
}

} // namespace

// Takes back what PostSerialize registered. The delegates are bound to this object, so an emitter
// that still held one after the destruction would call a handler on a dead listener.
cCommonMetricEventListener::~cCommonMetricEventListener()
{
    // A listener destroyed before PostSerialize ran has registered nothing, so there is nothing to
    // take back.
    if (!m_Subscribed)
        return;
// Uses FindEvent with a null test where the registration uses GetEvent, so a class that has no
// emitter is passed over. Unregistering names just the listener, which leaves Handler unused here;
// the parameter stays because the list hands two arguments to whichever macro it is given.
#define ZZ_UNSUBSCRIBE(Class, Handler)                                                                                 \
    if (tEventEmitterRTIClass::EventType* event = Class::s_ClassRTI.FindEvent())                                       \
        event->UnregisterEventHandler(this);
    // Two events that share a handler, such as the two resume events, are separate entries with
    // emitters of their own, so each of them is undone by its own expansion.
    ZZ_COMMON_LISTENER_SUBSCRIPTIONS(ZZ_UNSUBSCRIBE)
#undef ZZ_UNSUBSCRIBE
    TelemetryHandler::Get()->ballSearch.UnregisterEventHandler(this);
}

// Makes the registrations. It is meant to run once per listener, as it does not ask m_Subscribed
// before registering. A new event needs just one more entry in the list, and then both this method
// and the destructor cover it.
void cCommonMetricEventListener::PostSerialize()
{
// The handler is a template argument, so it is bound at compile time, and a list entry whose
// handler does not fit void(cObjectPtr) fails to build. The name is pasted behind the class name,
// so a handler has to be a member of this class.
#define ZZ_SUBSCRIBE(Class, Handler)                                                                                   \
    Class::s_ClassRTI.GetEvent().RegisterEventHandler(                                                                 \
        Qv::Delegate<void(cObjectPtr)>::create<&cCommonMetricEventListener::Handler>(this));
    // The order of the list is the order of registration. The ball search is registered by hand
    // afterwards because its event delivers a position and not an object, which the list's
    // delegate type cannot take.
    ZZ_COMMON_LISTENER_SUBSCRIPTIONS(ZZ_SUBSCRIBE)
#undef ZZ_SUBSCRIBE
    TelemetryHandler::Get()->ballSearch.RegisterEventHandler(
        Qv::Delegate<void(Qv::Vector3_float)>::create<&cCommonMetricEventListener::OnBallSearchEvent>(this));
    // From here on the destructor unregisters; before this point it returns early.
    m_Subscribed = true;
}

// Looks the active table up in the catalogue and answers false when there is no entry for it.
// Being static, it can be asked by the free helper TableType, which has no listener at hand.
bool cCommonMetricEventListener::ActiveTableIsVIP()
{
    // The shared pointer keeps the entry alive while its fields are read below.
    const Qv::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    if (!entry)
        return false;
    // Both must hold: an entry marked vip that cannot be started is not reported as VIP.
    return entry->IsStartable() && entry->vip;
}

// ---------------------------------------------------------------------------
// Session, screens and pop-ups

void cCommonMetricEventListener::OnBannerClicked(cObjectPtr object)
{
    const cBannerClickedEvent& event = As<cBannerClickedEvent>(object);
    // The advertising identifier only with tracking on, on a system that
    // offers it; "-1" otherwise. The identifier goes to the server only.
    std::string id = "-1";
    // The version test stands first, so on a system before 6.0 the && stops there and the tracking
    // setting is not queried. A result of 0 passes too, so 6.0 itself counts as offering the
    // identifier.
    if (DeviceIdentity::CompareVersions(DeviceIdentity::OsVersionText(), "6.0") >= 0 &&
        DeviceIdentity::IsAdTrackingEnabled()) {
        // An empty answer leaves the "-1" in place, so the server gets the same mark for "no
        // identifier" whatever the cause.
        const std::string uuid = DeviceIdentity::AdvertisingIdUuid();
        if (!uuid.empty())
            id = uuid;
    }
    // Carries the standard string over into the engine's string type for the call below. The
    // length is given explicitly instead of being found from the terminator.
    Qv::String text;
    text.format("%n", Qv::PureString(id.c_str(), static_cast<Qv::s32>(id.size())));
    PlatformLib::GameServerBannerClickEvent::Create(event.GetURL(), event.m_ID, Qv::PureString(""), text);
}

void cCommonMetricEventListener::OnBannerShowedUp(cObjectPtr object)
{
    PlatformLib::GameServerBannerShowedUpEvent::Create(As<cBannerShowedUpEvent>(object).GetBannerID(), Qv::PureString(""));
}

// The plain form of entering a screen. The two handlers below serve the events that bring a table
// or a parameter as well, and each form has a record type of its own.
void cCommonMetricEventListener::OnEnterScreenEvent(cObjectPtr object)
{
    PlatformLib::GameServerScreenOpenEvent::Create(As<cZoruzozOnEnterScreenEvent>(object).GetScreenName());
}

void cCommonMetricEventListener::OnEnterScreenWithTableNameEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozOnEnterScreenWithTableNameEvent>(object);
    // The explicit MetricInt brings the id to the one wide integer type used for numbers in the
    // records, as in the handlers that follow.
    PlatformLib::GameServerScreenOpenWithTableEvent::Create(event.GetScreenName(), MetricInt(event.GetActiveTableUID()));
}

void cCommonMetricEventListener::OnEnterScreenWithParamEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozOnEnterScreenWithParamEvent>(object);
    PlatformLib::GameServerScreenOpenWithParamEvent::Create(event.GetScreenName(), event.GetParam());
}

// Pop-ups arrive through events of their own and get record types of their own, so opening one
// does not show up among the screen openings. As with screens, there is a plain form and one with
// a parameter.
void cCommonMetricEventListener::OnPopupScreenActivated(cObjectPtr object)
{
    PlatformLib::GameServerPopupScreenActivatedEvent::Create(As<cZoruzozPopupScreenActivatedEvent>(object).GetScreenName());
}

void cCommonMetricEventListener::OnPopupScreenActivatedWithParams(cObjectPtr object)
{
    const auto& event = As<cZoruzozPopupScreenActivatedWithParamsEvent>(object);
    PlatformLib::GameServerPopupScreenActivatedWithParamsEvent::Create(event.GetScreenName(), event.GetParam());
}

void cCommonMetricEventListener::OnScreenOrientationChangedEvent(cObjectPtr object)
{
    // The orientation travels as its 32-bit value, zero-extended.
    const Qv::u32 orientation = static_cast<Qv::u32>(As<cScreenOrientationChangedEvent>(object).m_Orientation);
    // The step through the unsigned 32-bit type keeps the upper half zero. An orientation stored
    // as -1 goes out as 4294967295, where widening it directly would send -1.
    PlatformLib::GameServerScreenOrientationEvent::Create(MetricInt(orientation));
}

// There is nothing to read from the event; that the record exists is the whole message.
void cCommonMetricEventListener::OnOpenDashboardEvent(cObjectPtr)
{
    PlatformLib::GameServerOpenDashBoardEvent::Create();
}

void cCommonMetricEventListener::OnStartOperatorMenu(cObjectPtr object)
{
    PlatformLib::GameServerStartOpMenuEvent::Create(MetricInt(As<cZoruzozStartOPMenuEvent>(object).GetTableUID()));
}

void cCommonMetricEventListener::OnLeaderboardFilterChangedEvent(cObjectPtr object)
{
    const auto& event = As<cLeaderboardFilterChangedEvent>(object);
    // The two filter values go out in the order of their names. Both have the same type here, so
    // the compiler would not notice if they were exchanged.
    PlatformLib::GameServerLeaderboardFilterEvent::Create(MetricInt(event.GetTableUID()), MetricInt(event.m_FirstValue), MetricInt(event.m_SecondValue));
}

void cCommonMetricEventListener::OnTableGuidePageChangedEvent(cObjectPtr object)
{
    const auto& event = As<cTableGuidePageChangedEvent>(object);
    // The page goes out just as the event holds it, with no shift between counting from zero and
    // counting from one.
    PlatformLib::GameServerTableGuidePageEvent::Create(MetricInt(event.GetTableUID()), MetricInt(event.page));
}

void cCommonMetricEventListener::OnGameCenterPopUpEvent(cObjectPtr object)
{
    PlatformLib::GameServerGameCenterPopUpEvent::Create(As<cGameCenterPopUpEvent>(object).m_Authenticated);
}

// Opens the app session on the server with the device and version details, then remembers the
// stamp under which OnSessionEndEvent will close it.
void cCommonMetricEventListener::OnSessionBeginEvent(cObjectPtr object)
{
    const auto& event = As<cSessionBeginEvent>(object);
    PlatformLib::GameServerSessionBeginEvent::Create(MetricInt(event.GetTimeStamp()), event.GetDeviceType(), event.GetOSVersion(),
                                        event.GetGameVersionCode(), event.GetDetailedDeviceInfo(),
                                        event.GetScreenDiagonalSizeInInches());
    // Needed because the end handler does not read its event. A second begin replaces the stamp,
    // and the next end record then belongs to the later session.
    gTimeStampForSessionBegin = event.GetTimeStamp();
}

// The event is not read: the session is named by the stamp stored at its beginning, and the uptime
// is sent beside it. With no begin before it, the stamp goes out as 0.
void cCommonMetricEventListener::OnSessionEndEvent(cObjectPtr)
{
    PlatformLib::GameServerSessionEndEvent::Create(MetricInt(gTimeStampForSessionBegin), TableEvents::UptimeSeconds());
}

// Makes no record. The subscription list names this handler, so it can be removed only together
// with its entry there.
void cCommonMetricEventListener::OnGameServerConnectEvent(cObjectPtr) {}

void cCommonMetricEventListener::OnFPSStatEvent(cObjectPtr object)
{
    const auto& event = As<cFPSStatEvent>(object);
    // A shortcut into the event's own array, which must hold at least seven values, as indices 0
    // to 6 are read below. Their order is the order of the record's last seven arguments.
    const MetricInt* c = event.m_Categories;
    PlatformLib::GameServerFPS_reportEvent::Create(event.m_WindowLength, event.m_AverageFPS, c[0], c[1], c[2], c[3], c[4], c[5],
                                      c[6]);
}

// ---------------------------------------------------------------------------
// Profile, catalogue and start-up notices

void cCommonMetricEventListener::OnStartupFinished(cObjectPtr)
{
    // Opens the gate that OnTablesChanged tests. Table changes that arrive from here on are synced
    // by that handler as they come.
    m_StartupFinished = true;
    // Makes up for the changes that were passed over during start-up. If five arrived before this
    // point, this one sync covers them in place of five.
    cTablesChangedEvent::SyncTables2MetricStates();
}

void cCommonMetricEventListener::OnTablesChanged(cObjectPtr)
{
    // Changes during start-up are skipped and not queued, since OnStartupFinished syncs in any
    // case.
    if (m_StartupFinished)
        cTablesChangedEvent::SyncTables2MetricStates();
}

void cCommonMetricEventListener::OnProfileChanged(cObjectPtr)
{
    // Profile changes do not wait for m_StartupFinished as table changes do, so one that arrives
    // during start-up is synced at once.
    cProfileChangedLiteEvent::SyncProfile2MetricStates();
}

// ---------------------------------------------------------------------------
// Play of a table

void cCommonMetricEventListener::OnGameSessionStartEvent(cObjectPtr object)
{
    // Two kinds of session start share this handler, so the event is read through the base class
    // they have in common.
    const auto& event = As<cZoruzozTableEventBase>(object);
    // A session start begins both spans at once, while a later restart moves this one alone. With
    // a session started at 1000 and a restart at 1300, pause, resume and game end then report
    // 1300, and the exit reports 1000.
    gTimeStampForStartOrRestartGame = event.GetTimeStamp();
    gTimeStampForGameSession = event.GetTimeStamp();
    const sPlay p = PlayOf(event, gTimeStampForGameSession);
    // Of the play records, this is the one that also carries the table's encoded name; the later
    // ones name the table by its id.
    PlatformLib::GameServerGameStartEvent::Create(p.tableId, p.stamp, p.players, p.type, event.GetTableEncodedName());
}

// Stores no stamp of its own and reports against the one left by the latest session start or
// restart. One of those therefore has to reach the listener before this event.
void cCommonMetricEventListener::OnGameStartEvent(cObjectPtr object)
{
    const sPlay p = PlayOf(As<cZoruzozTableEventBase>(object), gTimeStampForStartOrRestartGame);
    PlatformLib::GameServerGameBeginEvent::Create(p.tableId, p.stamp, p.players, p.type);
}

// Shared by the two resume events. The stamp is left as it was, so a resumed game continues under
// the stamp of its start and does not look like a new game.
void cCommonMetricEventListener::OnGameResumeEvent(cObjectPtr object)
{
    const sPlay p = PlayOf(As<cZoruzozTableEventBase>(object), gTimeStampForStartOrRestartGame);
    PlatformLib::GameServerResumeGameEvent::Create(p.tableId, p.stamp, p.players, p.type);
}

// Carries the same stamp as the resume that follows it, as long as no restart comes in between.
void cCommonMetricEventListener::OnPauseGameEvent(cObjectPtr object)
{
    const sPlay p = PlayOf(As<cZoruzozTableEventBase>(object), gTimeStampForStartOrRestartGame);
    PlatformLib::GameServerPauseGameEvent::Create(p.tableId, p.stamp, p.players, p.type);
}

void cCommonMetricEventListener::OnRestartTableEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozTableEventBase>(object);
    // Moved on before PlayOf is called, so the restart record already bears the new stamp. The
    // session's stamp stays untouched for the exit record.
    gTimeStampForStartOrRestartGame = event.GetTimeStamp();
    const sPlay p = PlayOf(event, gTimeStampForStartOrRestartGame);
    PlatformLib::GameServerRestartTableEvent::Create(p.tableId, p.stamp, p.players, p.type);
}

void cCommonMetricEventListener::OnExitSessionEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozTableEventBase>(object);
    // Takes the session's stamp and not the restart's, because the exit closes the whole session
    // however many games were played in it. This is the same stamp that OnGameSessionStartEvent
    // reported.
    const sPlay p = PlayOf(event, gTimeStampForGameSession);
    PlatformLib::GameServerExitGameSessionEvent::Create(p.tableId, p.stamp, p.players, p.type, event.GetGameEnded());
}

// Reports the result of a single game. OnLocalHSGameEndEvent makes the same kind of record, so a
// change to this argument list has to be made there as well.
void cCommonMetricEventListener::OnSingleGameEndEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozSingleGameEndEvent>(object);
    const sPlay p = PlayOf(event, gTimeStampForStartOrRestartGame);
    const MetricInt checksum = MetricInt(event.GetFRCRC());
    // The time and the score speed are brought to float and the buy-in flag becomes 1 or 0, which
    // are the types that the other game-end handler passes in the same places.
    PlatformLib::GameServerGameEndEvent::Create(p.tableId, p.stamp, p.players, p.type, event.m_Score, event.m_BestOneMinute,
                                   float(event.m_Time), float(event.m_ScoreSpeed), MetricInt(event.m_BuyIn ? 1 : 0),
                                   checksum, event.GetUsedResourceOwners(),
                                   GUI::gGUI.GetControllerDeviceTypeName());
}

// Makes the same record as OnSingleGameEndEvent but reads no score, best minute, time, score speed
// or buy-in from its event. The table, the stamp, the players, the checksum and the resource
// owners are filled as they are there.
void cCommonMetricEventListener::OnLocalHSGameEndEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozLocalHSGameEndEvent>(object);
    const sPlay p = PlayOf(event, gTimeStampForStartOrRestartGame);
    const MetricInt checksum = MetricInt(event.GetFRCRC());
    // The five zeros hold the places of the unread values and must keep their order and types: two
    // integers, two floats, one integer. In the record they look no different from a real score of
    // 0.
    PlatformLib::GameServerGameEndEvent::Create(p.tableId, p.stamp, p.players, p.type, MetricInt(0), MetricInt(0), 0.0f, 0.0f, MetricInt(0), checksum,
                                   event.GetUsedResourceOwners(), GUI::gGUI.GetControllerDeviceTypeName());
}

void cCommonMetricEventListener::OnTableAchievementEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozAchievementEventBase>(object);
    // The table type stands first here, ahead of the table id; in the play records it comes
    // fourth.
    PlatformLib::GameServerAchievementEvent::Create(TableType(), MetricInt(event.GetTableUID()), MetricInt(event.m_AchievementID));
}

// Sends the same three values as OnTableAchievementEvent under another record type, which is what
// tells the two kinds of achievement apart.
void cCommonMetricEventListener::OnGameAchievementEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozAchievementEventBase>(object);
    PlatformLib::GameServerBaseAchievementEvent::Create(TableType(), MetricInt(event.GetTableUID()), MetricInt(event.m_AchievementID));
}

void cCommonMetricEventListener::OnWYNGamePlayEvent(cObjectPtr object)
{
    const auto& event = As<cWYNGameplayEvent>(object);
    // The one handler whose record type is not fixed in the code: the event brings it as a name. A
    // name that the telemetry does not know gives null, and the event is then dropped without a
    // record or a log line.
    const PlatformLib::GameServerEventType* type = PlatformLib::GameServerTelemetry::Get()->GetEventTypeByName(event.m_Name);
    if (!type)
        return;
    // (platform table id, start-or-restart stamp, score, ball number, play
    // time in whole seconds), then the event's texts.
    const MetricInt values[5] = {MetricInt(event.m_TableID), MetricInt(gTimeStampForStartOrRestartGame), event.m_Score,
                          MetricInt(event.m_BallNumber), event.m_PlayTime};
    // Has to hold the five numbers plus up to cWYNGameplayEvent::kMaxParams texts. The loops below
    // rely on that relation between the two limits and do not test it.
    PlatformLib::GSEParam params[PlatformLib::GameServerEvent::kMaxParameters];
    int count = 0;
    // The numbers go in first, so they have fixed places 0 to 4 and the texts start at index 5,
    // however many there are.
    for (const MetricInt& value : values)
        params[count++] = PlatformLib::GSEParam(value);
    // Limits the texts to kMaxParams even if the event claims more. An event with two texts gives
    // 5 + 2 = 7 parameters; with a count of zero or less the loop below does not run and the five
    // numbers go alone.
    const int texts = event.m_ParamCount < cWYNGameplayEvent::kMaxParams ? event.m_ParamCount
                                                                         : cWYNGameplayEvent::kMaxParams;
    for (int i = 0; i < texts; ++i)
        params[count++] = PlatformLib::GSEParam(event.m_Params[i]);
    // The variable is not used again: whatever is done with the record happens as this object is
    // made and destroyed, so the line must not be dropped as an unused local. The count tells it
    // how many entries of params are filled.
    PlatformLib::GameServerEvent made(*type, count, params);
}

void cCommonMetricEventListener::OnZoruzozTableLoadedEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozTableLoadedEvent>(object);
    PlatformLib::GameServerTableLoadedEvent::Create(MetricInt(event.GetTableUID()), event.GetFlag(), event.GetElapsedTimeInSeconds());
}

void cCommonMetricEventListener::OnProgressContentEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozContentProgressEvent>(object);
    PlatformLib::GameServerActivatedROEvent::Create(MetricInt(event.GetTableUID()), MetricInt(event.m_FRCRC), event.m_UsedResourceOwners);
}

// Called with the position alone, unlike the handlers in the list, which get an event object. The
// table, the score and the play time therefore have to be collected here from the active table and
// the running game.
void cCommonMetricEventListener::OnBallSearchEvent(Qv::Vector3_float position)
{
    // The active table is held as a context id, the key ActiveTableIsVIP also searches with, so it
    // is translated to the id that the records use.
    const MetricInt tableId = TableEvents::PLTIDOf(gActiveTableID);
    // The score and the play time stay 0 when no game can be asked. The record is sent all the
    // same, as the position is still worth having.
    MetricInt score = 0;
    MetricInt playTime = 0;
    const cTableEventSource& source = cTableEventSource::Get();
    // Both are required before the game is asked for its score and times: a table has to be known
    // and a host has to be present.
    if (source.GetTableInfo() && source.HasHost()) {
        score = source.GetScore();
        float engineTime = 0.0f;
        // Starts below zero so that a start time that was not filled in fails the test below and
        // leaves the play time at 0.
        float startTime = -1.0f;
        // The play time is the distance from the start to the engine's present time, cut to a
        // whole number: 95.8 less 20.5 is 75.3 and goes out as 75.
        if (source.GetGameTimes(engineTime, startTime) && startTime >= 0.0f)
            playTime = static_cast<MetricInt>(engineTime - startTime);
    }
    PlatformLib::GameServerBallSearchEvent::Create(tableId, Now(), score, position.x, position.y, position.z, playTime);
}

// ---------------------------------------------------------------------------
// Ratings, restores, bundles

namespace {

// The common body of the four rating handlers. Their events are read through one base class and
// their records take the same five values, so the record class is all that differs and comes in as
// the template argument. A further answer needs just a record class whose Create accepts this
// list.
template<class MakeEvent>
void RateUs(cObjectPtr object)
{
    const auto& event = As<cRateUsEvent>(object);
    MakeEvent::Create(MetricInt(event.GetTableUID()), MetricInt(event.m_StartedGames), event.m_Score, event.m_PreviousBest,
                      event.GetScorePercentage());
}

} // namespace

// Reports that the question was shown. The three handlers below report what became of it, with the
// same values, so an answer can be set against the score that led to it.
void cCommonMetricEventListener::OnRateUsPopup(cObjectPtr object)
{
    RateUs<PlatformLib::GameServerRateUsPopUpEvent>(object);
}

void cCommonMetricEventListener::OnRateUsCompleted(cObjectPtr object)
{
    RateUs<PlatformLib::GameServerRateUsCompletedEvent>(object);
}

void cCommonMetricEventListener::OnRateUsLater(cObjectPtr object)
{
    RateUs<PlatformLib::GameServerRateUsLaterEvent>(object);
}

void cCommonMetricEventListener::OnRateUsNever(cObjectPtr object)
{
    RateUs<PlatformLib::GameServerRateUsNeverEvent>(object);
}

// Names just the table. How the restore came out is reported by one of the two handlers below,
// which name the table again.
void cCommonMetricEventListener::OnRestoreTableStart(cObjectPtr object)
{
    PlatformLib::GameServerRestoreTableStartEvent::Create(MetricInt(As<cRestoreTableStartEvent>(object).GetTableUID()));
}

void cCommonMetricEventListener::OnRestoreTableFinished(cObjectPtr object)
{
    const auto& event = As<cRestoreTableFinishedEvent>(object);
    // The flag is passed on and not tested: a restore that finished with m_Purchased false still
    // makes a finished record, not a failed one.
    PlatformLib::GameServerRestoreTableFinishedEvent::Create(MetricInt(event.GetTableUID()), event.m_Purchased);
}

void cCommonMetricEventListener::OnRestoreTableFailed(cObjectPtr object)
{
    const auto& event = As<cRestoreTableFailedEvent>(object);
    // A cancelled restore arrives as a failure event with this flag set. It is split off here so
    // that cancels are not counted among the failures; both records carry the same table, code and
    // detail.
    if (event.m_Cancelled)
        PlatformLib::GameServerRestoreTableCancelEvent::Create(MetricInt(event.GetTableUID()), MetricInt(event.m_ErrorCode),
                                                  MetricInt(event.m_ErrorDetail));
    else
        PlatformLib::GameServerRestoreTableFailedEvent::Create(MetricInt(event.GetTableUID()), MetricInt(event.m_ErrorCode),
                                                  MetricInt(event.m_ErrorDetail));
}

// Bundle records are keyed by m_BundleID and carry no table id.
void cCommonMetricEventListener::OnPurchaseBundleStart(cObjectPtr object)
{
    PlatformLib::GameServerPurchaseBundleStartEvent::Create(As<cPurchaseBundleStartEvent>(object).m_BundleID);
}

void cCommonMetricEventListener::OnPurchaseBundleFinished(cObjectPtr object)
{
    const auto& event = As<cPurchaseBundleFinishedEvent>(object);
    PlatformLib::GameServerPurchaseBundleFinishedEvent::Create(event.m_BundleID, event.m_Purchased);
}

void cCommonMetricEventListener::OnPurchaseBundleFailed(cObjectPtr object)
{
    const auto& event = As<cPurchaseBundleFailedEvent>(object);
    // The same split as in OnRestoreTableFailed: one event serves both outcomes, and the flag
    // decides just the record type, not the values.
    if (event.m_Cancelled)
        PlatformLib::GameServerPurchaseBundleCancelEvent::Create(event.m_BundleID, MetricInt(event.m_ErrorCode), MetricInt(event.m_ErrorDetail));
    else
        PlatformLib::GameServerPurchaseBundleFailedEvent::Create(event.m_BundleID, MetricInt(event.m_ErrorCode), MetricInt(event.m_ErrorDetail));
}

// Restoring transactions is not tied to one table, so the start has no value to send; the outcome
// brings a count of tables instead.
void cCommonMetricEventListener::OnRestoreTransactionsStart(cObjectPtr)
{
    PlatformLib::GameServerRestoreTransactionsStartEvent::Create();
}

// The subscription list pastes this name, spelled just so, into a delegate. Renaming the handler
// means changing the list entry along with it.
void cCommonMetricEventListener::OnRestoreTransactionsFisnihed(cObjectPtr object)
{
    PlatformLib::GameServerRestoreTransactionsFinishedEvent::Create(
        MetricInt(As<cZoruzozRestoreTransactionsFinishedEvent>(object).m_TablesRestored));
}

void cCommonMetricEventListener::OnRestoreTransactionsFailed(cObjectPtr object)
{
    const auto& event = As<cZoruzozRestoreTransactionsFailedEvent>(object);
    // The count goes along in both branches, so a restore that stopped part of the way still
    // reports what it achieved: with m_TablesRestored at 3, a cancel and a failure both send 3.
    if (event.m_Cancelled)
        PlatformLib::GameServerRestoreTransactionsCancelEvent::Create(MetricInt(event.m_TablesRestored), MetricInt(event.m_ErrorCode),
                                                         MetricInt(event.m_ErrorDetail));
    else
        PlatformLib::GameServerRestoreTransactionsFailedEvent::Create(MetricInt(event.m_TablesRestored), MetricInt(event.m_ErrorCode),
                                                         MetricInt(event.m_ErrorDetail));
}

// ---------------------------------------------------------------------------
// In-app purchases (purchase ids are unsigned: 65535 stays 65535)

void cCommonMetricEventListener::OnIAPStart(cObjectPtr object)
{
    const auto& e = As<cPurchaseIAPStartEvent>(object);
    // The purchase records do not share one argument order. Here the purchase id is followed by
    // the table and a text, while the failure record puts an error code ahead of the id. Compare
    // with the record's own order before changing any of them.
    PlatformLib::GameServerPurchaseIAPStartEvent::Create(e.m_ProductId, e.m_Price, e.m_CurrencyCode, e.m_SecondPrice,
                                            e.m_SecondCurrencyCode, MetricInt(e.m_PurchaseId), PurchasePLTID(e),
                                            Qv::PureString(""));
}

void cCommonMetricEventListener::OnIAPSuccess(cObjectPtr object)
{
    const auto& e = As<cIAPPurchaseSuccessEvent>(object);
    // The same values as at the start, up to the table; the last place holds the status in place
    // of a text.
    PlatformLib::GameServerIAPPurchaseSuccessEvent::Create(e.m_ProductId, e.m_Price, e.m_CurrencyCode, e.m_SecondPrice,
                                              e.m_SecondCurrencyCode, MetricInt(e.m_PurchaseId), PurchasePLTID(e),
                                              MetricInt(e.m_Status));
}

void cCommonMetricEventListener::OnIAPFailed(cObjectPtr object)
{
    const auto& e = As<cIAPPurchaseFailedEvent>(object);
    // The error code stands before the purchase id. Both are passed as the same integer type, so
    // exchanging them would compile and report one as the other.
    PlatformLib::GameServerIAPPurchaseFailedEvent::Create(e.m_ProductId, e.m_Price, e.m_CurrencyCode, e.m_SecondPrice,
                                             e.m_SecondCurrencyCode, MetricInt(e.m_ErrorCode), MetricInt(e.m_PurchaseId),
                                             PurchasePLTID(e));
}

void cCommonMetricEventListener::OnIAPCancel(cObjectPtr object)
{
    const auto& e = As<cPurchaseIAPCancelEvent>(object);
    // Shorter than the other purchase records: one price with its currency, no second pair, and no
    // error code.
    PlatformLib::GameServerPurchaseIAPCancelEvent::Create(e.m_ProductId, e.m_Price, e.m_CurrencyCode, MetricInt(e.m_PurchaseId),
                                             PurchasePLTID(e));
}

// ---------------------------------------------------------------------------
// Tables in the store and their downloads

void cCommonMetricEventListener::OnViewTableFeaturesEvent(cObjectPtr object)
{
    // This event names its table by an id that first has to be translated through PLTIDOf. The
    // events below that offer GetTableUID are passed on without that step.
    PlatformLib::GameServerViewTableFeaturesEvent::Create(
        MetricInt(TableEvents::PLTIDOf(As<cZoruzozViewTableFeaturesEvent>(object).tableId)));
}

void cCommonMetricEventListener::OnWatchTrailerEvent(cObjectPtr object)
{
    PlatformLib::GameServerWatchTrailerEvent::Create(MetricInt(TableEvents::PLTIDOf(As<cZoruzozWatchTrailerEvent>(object).m_TableID)));
}

void cCommonMetricEventListener::OnBuyTableFromStoreEvent(cObjectPtr object)
{
    // The id is called tableId, m_TableID and m_ContextID in these three events, yet it goes
    // through the same translation in each handler.
    PlatformLib::GameServerBuyTableFromStoreEvent::Create(
        MetricInt(TableEvents::PLTIDOf(As<cZoruzozBuyTableFromStoreEvent>(object).m_ContextID)));
}

void cCommonMetricEventListener::OnTableDownloadStartEvent(cObjectPtr object)
{
    PlatformLib::GameServerTableDownloadStartEvent::Create(MetricInt(As<cZoruzozDownloadTableEvent>(object).GetTableUID()));
}

// The elapsed time comes from the event. The listener keeps no stamp for downloads, so two that
// overlap cannot disturb each other's times.
void cCommonMetricEventListener::OnTableDownloadFinishedEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozDownloadTableFinishedEvent>(object);
    PlatformLib::GameServerTableDownloadFinishedEvent::Create(MetricInt(event.GetTableUID()), event.GetElapsedTimeInSeconds());
}

void cCommonMetricEventListener::OnTableDownloadFailedEvent(cObjectPtr object)
{
    const auto& event = As<cZoruzozDownloadTableFailedEvent>(object);
    PlatformLib::GameServerTableDownloadFailedEvent::Create(MetricInt(event.GetTableUID()), event.m_FailureText, MetricInt(event.m_Code),
                                               event.m_Value);
}

void cCommonMetricEventListener::OnDownloadSkipped(cObjectPtr object)
{
    const int source = As<cZoruzozTableDownloadSkippedEvent>(object).m_Source;
    // Sources 0, 1 and 2 are reported. Any other value, such as -1 or 3, is dropped without a
    // record.
    if (source < 0 || source > 2)
        return;
    PlatformLib::GameServerTableDownloadSkippedEvent::Create(MetricInt(source));
}

void cCommonMetricEventListener::OnSmartDownloadStarted(cObjectPtr object)
{
    PlatformLib::GameServerSmartTableDownloadStartEvent::Create(
        MetricInt(As<cZoruzozSmartTableDownloadStartedEvent>(object).GetTableUID()));
}

// Smart downloads have a start and a finish but no failure handler of their own, so the error code
// and the text in this record are what tells how the download went.
void cCommonMetricEventListener::OnSmartDownloadFinished(cObjectPtr object)
{
    const auto& event = As<cZoruzozSmartTableDownloadFinishedEvent>(object);
    // The text is handed over as pointer and length. The characters belong to the event, which has
    // to stay alive until the call returns.
    PlatformLib::GameServerSmartTableDownloadFinishedEvent::Create(MetricInt(event.GetTableUID()), MetricInt(event.m_ErrorCode),
                                                      Qv::PureString(event.m_Text.data(), Qv::s32(event.m_Text.size())));
}

void cCommonMetricEventListener::OnCollectPurchasedProductsFailedEvent(cObjectPtr object)
{
    const auto& event = As<cCollectPurchasedProductsFailedEvent>(object);
    PlatformLib::GameServerCollectPurchasedProductsFailedEventEvent::Create(MetricInt(event.m_ErrorCode), event.m_Message);
}

// First of four handlers for on-demand resources, which name the resource by a text and not by a
// table id. Cancelling has an event of its own here, so no flag has to be tested as it is for
// restores.
void cCommonMetricEventListener::OnOnDemandResourceDownloadStartEvent(cObjectPtr object)
{
    PlatformLib::GameServerOnDemandResourceDownloadStartEvent::Create(As<cOnDemandResourceDownloadStartEvent>(object).m_Text);
}

void cCommonMetricEventListener::OnOnDemandResourceDownloadCancelEvent(cObjectPtr object)
{
    PlatformLib::GameServerOnDemandResourceDownloadCancelEvent::Create(As<cOnDemandResourceDownloadCancelEvent>(object).m_Text);
}

void cCommonMetricEventListener::OnOnDemandResourceDownloadSuccessEvent(cObjectPtr object)
{
    PlatformLib::GameServerOnDemandResourceDownloadSuccessEvent::Create(As<cOnDemandResourceDownloadSuccessEvent>(object).m_Text);
}

void cCommonMetricEventListener::OnOnDemandResourceDownloadFailedEvent(cObjectPtr object)
{
    const auto& event = As<cOnDemandResourceDownloadFailedEvent>(object);
    // The failure adds m_Detail to the text; the other three outcomes send the text alone.
    PlatformLib::GameServerOnDemandResourceDownloadFailedEvent::Create(event.m_Text, event.m_Detail);
}

// ---------------------------------------------------------------------------
// Notifications and prompts

void cCommonMetricEventListener::OnPushNotificationReceived(cObjectPtr object)
{
    const auto& event = As<cPushNotificationReceivedEvent>(object);
    // The flag goes along with the id, so a notification that started the game and one that did
    // not make the same kind of record and are told apart by it.
    PlatformLib::GameServerPushNotificationReceivedEvent::Create(event.m_ID, event.m_StartedFromNotification);
}

void cCommonMetricEventListener::OnStartWithPushNotification(cObjectPtr object)
{
    PlatformLib::GameServerGameStartedFromPushNotificationEvent::Create(As<cStartWithPushNotificationEvent>(object).m_Text);
}

void cCommonMetricEventListener::OnPushNotificationTokenReceiveFailed(cObjectPtr object)
{
    PlatformLib::GameServerPushNotificationTokenReceiveFailedEvent::Create(
        As<cPushNotificationTokenReceiveFailedEvent>(object).GetErrorMessage());
}

// Accepting, refusing and reading each have a record type without values. The event object is not
// read, which is why the parameter has no name.
void cCommonMetricEventListener::OnEULAAcceptEvent(cObjectPtr)
{
    PlatformLib::GameServerEULAAcceptEvent::Create();
}

void cCommonMetricEventListener::OnEULARefuseEvent(cObjectPtr)
{
    PlatformLib::GameServerEULARefuseEvent::Create();
}

void cCommonMetricEventListener::OnEULAReadEvent(cObjectPtr)
{
    PlatformLib::GameServerEULAReadEvent::Create();
}

// Built like the EULA handlers: the choice of record is the whole answer, so accepting and
// refusing must stay two separate types.
void cCommonMetricEventListener::OnPPAccepted(cObjectPtr)
{
    PlatformLib::GameServerPP_AcceptedEvent::Create();
}

void cCommonMetricEventListener::OnPPRefused(cObjectPtr)
{
    PlatformLib::GameServerPP_RefusedEvent::Create();
}

// Sends no duration, unlike OnTutorialEnd, which passes on the elapsed time held by its event.
void cCommonMetricEventListener::OnTutorialSkipped(cObjectPtr)
{
    PlatformLib::GameServerTutorialSkippedEvent::Create();
}

void cCommonMetricEventListener::OnTutorialEnd(cObjectPtr object)
{
    PlatformLib::GameServerTutorialEndEvent::Create(As<cTutorialEndEvent>(object).GetElapsed());
}

void cCommonMetricEventListener::OnStartPopUpOpened(cObjectPtr object)
{
    const auto& event = As<cStartPopUpOpened>(object);
    // GetPLTID already gives the id in the form the records use, so there is no call to PLTIDOf.
    // The kind of pop-up is sent as its plain number.
    PlatformLib::GameServerStartPopupOpenedEvent::Create(MetricInt(event.GetPLTID()), MetricInt(event.GetPopupKind()));
}
