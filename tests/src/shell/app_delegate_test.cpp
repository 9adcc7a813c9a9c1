// The application delegate: the events' common trigger heard by listeners,
// the lifecycle calls, the push payloads, the device token, the game-centre
// view, the network type and the attribution data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/System.h"
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "_linux/AttributionClient.h"
#include "Game/TOVGame.h"
#include "support/callrecord.h"
#include "_linux/platformservices.h"
#include "app_delegate.h"
#include "app_events.h"
#include "_linux/LocalGameCenter.h"
#include "base/delegate.h"
#include "shell_log.h"
#include "shelltest.h"
#include "support/logcapture.h"

namespace {

// Copies the shared record into plain strings, in recorded order, so that a list taken here stays
// usable after the next clearRecordedCalls.
std::vector<std::string> calls()
{
    std::vector<std::string> out;
    for (const Qv::String& call : zztest::recordedCalls())
        out.emplace_back(call.chars(), size_t(call.length()));
    return out;
}

using shelltest::countCalls;

// Keeps the stated length, so a value need not end in a zero. A null chars() is swapped for ""
// because std::string must not be built from a null pointer; that works as long as such a value
// has length 0.
std::string text(const Qv::String& value)
{
    return std::string(value.chars() ? value.chars() : "", size_t(value.length()));
}

// The manager's queued items as the delegate's calls that made them.
std::vector<std::string> queued()
{
    std::vector<std::string> out;
    // A queue that was never made counts as empty: the lookup gives null then, and the result has
    // no lines.
    const cQPPushNotificationManager* manager = cQPPushNotificationManager::GetIfCreated();
    if (!manager)
        return out;
    for (const cQPPushNotificationManager::sNotificationData& item : manager->GetQueue()) {
        const std::string id = text(item.id);
        std::string line = "cQPPushNotificationManager::";
        switch (item.kind) {
        case cQPPushNotificationManager::KindTableReleased:
            // The numbers go in as decimal text, so table 12 and type 3 with id 77 read
            // "TableReleased 77 12 3 T1 T2".
            line += "TableReleased " + id + " " + std::to_string(item.table) + " " + std::to_string(item.type) + " " +
                    text(item.key) + " " + text(item.upsellId);
            break;
        case cQPPushNotificationManager::KindOpenURL:
            line += "OpenURL " + id + " " + text(item.key) + " " + text(item.upsellId);
            break;
        case cQPPushNotificationManager::KindInform:
            line += "Inform " + id + " " + text(item.key);
            break;
        case cQPPushNotificationManager::KindMultiTableReleased:
            // The four slots are written even when unset, which makes a missing table visible: one
            // table gives [1|||].
            line += "MultiTableReleased " + id + " " + text(item.key) + " [" + text(item.tables[0]) + "|" +
                    text(item.tables[1]) + "|" + text(item.tables[2]) + "|" + text(item.tables[3]) + "]";
            break;
        case cQPPushNotificationManager::KindShowBundle:
            line += "ShowBundle " + id + " " + text(item.key);
            break;
        case cQPPushNotificationManager::KindStartSkillzGame:
            line += "StartSkillzGame " + id;
            break;
        case cQPPushNotificationManager::KindTexturedInform:
            // This kind carries its text in upsellId and its number in type, the same fields
            // TableReleased uses for other purposes.
            line += "TexturedInform " + id + " " + text(item.upsellId) + " " + std::to_string(item.type);
            break;
        default:
            // A kind without a case still adds a line, one that equals no expected string, so a
            // comparison fails instead of missing the item.
            line += "unknown kind";
        }
        out.push_back(line);
    }
    return out;
}

// Counts the triggers of an event class and keeps the last object.
template<class Event>
class Listener {
public:
    Listener()
    {
        // The event keeps a pointer to this listener, so the object must stay at its address until
        // the destructor unregisters it. A copy would not be registered, yet its destructor would
        // still unregister.
        Event::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::template create<Listener, &Listener::heard>(this));
    }
    ~Listener() { Event::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    void heard(cObjectPtr object)
    {
        ++count;
        // Copies the event by value, since the triggering object may be a local that is gone when
        // the test looks at it. The cast is unchecked and relies on being registered with the
        // Event class's own trigger.
        last = *static_cast<Event*>(object.m_Object);
        classRTI = object.m_Class;
    }
    int count = 0;
    // Default-constructed until the first trigger, so Event needs a default constructor and
    // assignment. Check count before trusting these values.
    Event last;
    cClassRTIBase* classRTI = nullptr;
};

TEST(AppEvents, AListenerOnAReportingEventHearsItsTrigger)
{
    Listener<cZoruzozSingleGameEndEvent> listener;
    // The first argument comes back as m_Score and the last as m_LegalState; the distinct values
    // 1234 and 2 would show a mix-up of the two.
    cZoruzozSingleGameEndEvent event(1234, 0, 0, 0, false, 2);
    event.Trigger();
    ASSERT_EQ(listener.count, 1);
    EXPECT_EQ(listener.last.m_Score, 1234);
    EXPECT_EQ(listener.last.m_LegalState, 2);
    EXPECT_EQ(listener.classRTI, &cZoruzozSingleGameEndEvent::s_ClassRTI);
    // The event still reports its trigger.
    EXPECT_EQ(calls().back(), "cZoruzozSingleGameEndEvent 1234 0 0 0 false 2");
}

class Delegate : public ::testing::Test {
protected:
    // gtest builds the fixture before it calls SetUp, so whatever the delegate's constructor
    // records is dropped too and each test counts from zero.
    void SetUp() override { zztest::clearRecordedCalls(); }
    tovAppDelegate delegate;
};

TEST_F(Delegate, LifecycleStopsAndStartsTheFramesOnce)
{
    Listener<cSessionEndEvent> ends;
    Listener<cSessionBeginEvent> begins;
    int suspended = 0, resumed = 0;
    PlatformLib::EventHandler<void()> onSuspend, onResume;
    struct Counter {
        int* n;
        void add() { ++*n; }
    } suspendCounter{&suspended}, resumeCounter{&resumed};
    // The platform layer's own events are counted next to the session events, because the delegate
    // has to tell both groups of listeners.
    onSuspend.Register(PlatformLib::System::Get()->m_BackgroundEvent,
                       Qv::Delegate<void()>::create<Counter, &Counter::add>(&suspendCounter));
    onResume.Register(PlatformLib::System::Get()->m_ForegroundEvent,
                      Qv::Delegate<void()>::create<Counter, &Counter::add>(&resumeCounter));

    delegate.applicationWillEnterForeground();
    EXPECT_TRUE(delegate.isTicking());
    // A restore while ticking adds no second frame source.
    delegate.applicationWillEnterForeground();
    // Creating the frame source is guarded, but the notifications are not: two restores give one
    // display link, two session begins and two foreground events.
    EXPECT_EQ(countCalls("displayLink create"), 1);
    EXPECT_EQ(begins.count, 2);
    EXPECT_EQ(resumed, 2);

    // Two minimises stop the frames once; each ends the session.
    delegate.applicationDidEnterBackground();
    delegate.applicationDidEnterBackground();
    EXPECT_FALSE(delegate.isTicking());
    EXPECT_EQ(countCalls("displayLink invalidate"), 1);
    EXPECT_EQ(ends.count, 2);
    EXPECT_EQ(suspended, 2);

    // Losing focus only pauses (no current flow object: no event).
    delegate.applicationWillResignActive();
    EXPECT_EQ(ends.count, 2);
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(countCalls("cAttributionTracker::TrackAppLaunch"), 1);

    delegate.applicationWillTerminate();
    // Termination ends the session again although the background calls already did: 2 from the
    // minimises plus 1 here.
    EXPECT_EQ(ends.count, 3);
}

// Builds the nested shape the delegate reads: an "aps" dictionary with the payload under "p" and
// the notification id under "i". A null id leaves the "i" key out altogether, which differs from
// an empty id.
AppDictionary notification(const std::string& payload, const char* id = "77")
{
    AppDictionary aps;
    aps.set("alert", "a message").set("p", payload);
    if (id)
        aps.set("i", id);
    AppDictionary info;
    info.set("aps", aps);
    return info;
}

TEST_F(Delegate, PushPayloadsBecomeCommands)
{
    struct Case {
        const char* payload;
        const char* id;
        const char* expected; // the manager's call, or null: ignored
    };
    // A payload is split at semicolons and its first part picks the command. In the first row 12
    // becomes the table, 3 the type, T1 the key and T2 the upsellId. The rows below vary the part
    // count, the id and the numbers around such valid forms.
    const Case cases[] = {
        {"NewTableReleasedCommand;12;3;T1;T2", "77", "cQPPushNotificationManager::TableReleased 77 12 3 T1 T2"},
        {"NewTableReleasedCommand;0;3;T1;T2", "77", nullptr},      // table must be at least 1
        {"NewTableReleasedCommand;12;3;T1", "77", nullptr},        // three parts
        {"NewTableReleasedCommand;12;3;T1;T2", nullptr, nullptr},  // no notification id
        {"NewTableReleasedCommand;x;3;T1;T2", "77", nullptr},      // a non-number reads 0
        {"TexturedInformCommand;KEY;5", "77", "cQPPushNotificationManager::TexturedInform 77 KEY 5"},
        {"TexturedInformCommand;KEY", "77", nullptr},
        {"OpenURLCommand;HEAD;http://example.invalid/x", "77",
         "cQPPushNotificationManager::OpenURL 77 HEAD http://example.invalid/x"},
        {"OpenURLCommand;HEAD", "77", nullptr},                    // one part only
        {"informcommand;KEY", "77", "cQPPushNotificationManager::Inform 77 KEY"}, // any letter case
        {"InformCommand;KEY;MORE", "77", nullptr},
        {"InformCommand;", "77", nullptr},
        {"MultiTableReleasedCommand;HEAD;1;2;3;4;5", "77",
         "cQPPushNotificationManager::MultiTableReleased 77 HEAD [1|2|3|4]"}, // the fifth id dropped
        {"MultiTableReleasedCommand;HEAD;1", "77", "cQPPushNotificationManager::MultiTableReleased 77 HEAD [1|||]"},
        {"MultiTableReleasedCommand", "77", nullptr},
        {"ShowBundleCommand;Pack", nullptr, "cQPPushNotificationManager::ShowBundle  Pack"}, // missing id: empty
        {"StartSkillzGameCommand", "77", "cQPPushNotificationManager::StartSkillzGame 77"},
        {"UnknownCommand;1", "77", nullptr},
        {"", "77", nullptr},
    };
    // One manager serves all the cases and its queue keeps growing, which is why sizes are
    // compared with the count taken before the call and not with fixed numbers.
    cQPPushNotificationManager& manager = *cQPPushNotificationManager::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        zztest::clearRecordedCalls();
        // Set to true before each case so that the flag tells the outcomes apart: an accepted
        // payload delivered with false clears it, an ignored one leaves it as it was.
        manager.SetStartWithNotification(true);
        const size_t before = queued().size();
        const AppDictionary info = notification(c.payload, c.id);
        delegate.ProcessPushNotification(&info, false);
        const std::vector<std::string> made = calls();
        // Holds for ignored payloads as well: the badge reset and the cancelling come in this
        // order whatever the payload says. The assert also guards the two index reads below.
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[0], "setIconBadgeNumber 0");
        EXPECT_EQ(made[1], "cancelAllLocalNotifications");
        const std::vector<std::string> items = queued();
        if (c.expected) {
            ASSERT_EQ(items.size(), before + 1);
            EXPECT_EQ(items.back(), c.expected);
            // Checked for accepted payloads alone, since an earlier case may have left the manager
            // pending when a later one is ignored.
            EXPECT_TRUE(manager.IsPending());
            EXPECT_EQ(manager.GetState(), cQPPushNotificationManager::StateDownload);
            EXPECT_FALSE(manager.IsStartedFromNotification());
        } else {
            EXPECT_EQ(items.size(), before);
            EXPECT_TRUE(manager.IsStartedFromNotification());
        }
    }
}

TEST_F(Delegate, APushStartMarksTheStartAndAMissingApsOnlyResetsTheBadge)
{
    Listener<cStartWithPushNotificationEvent> starts;
    cQPPushNotificationManager& manager = *cQPPushNotificationManager::Get();
    // Cleared first, so the true seen after the call can come from nothing but the launch
    // argument.
    manager.SetStartWithNotification(false);
    const AppDictionary info = notification("InformCommand;KEY");
    delegate.ProcessPushNotification(&info, true);
    ASSERT_EQ(starts.count, 1);
    EXPECT_EQ(starts.last.m_Text, Qv::PureString("KOR"));
    EXPECT_EQ(queued().back(), "cQPPushNotificationManager::Inform 77 KEY");
    EXPECT_TRUE(manager.IsStartedFromNotification());
    const size_t before = queued().size();

    zztest::clearRecordedCalls();
    AppDictionary noAps;
    noAps.set("other", "x");
    delegate.didReceiveRemoteNotification(noAps);
    delegate.ProcessPushNotification(nullptr, true);
    EXPECT_EQ(starts.count, 2);
    // Two deliveries without a usable payload, one lacking "aps" and one null, make two calls
    // each: 2 x 2 = 4. Neither adds to the queue.
    EXPECT_EQ(calls().size(), 4u);
    EXPECT_EQ(queued().size(), before);
}

TEST_F(Delegate, TheDeviceTokenIsKeptWithoutBlanksAndNeverLogged)
{
    Listener<cPushNotificationTokenReceiveFailedEvent> failures;
    // Must exist before the token arrives, as it collects the shell log's lines for the search
    // below.
    zztest::LogCapture log(log_shell);
    delegate.didRegisterForRemoteNotificationsWithDeviceToken(Qv::PureString("<12ab 34cd 56ef>"));
    // Only the blanks go; the angle brackets stay part of the kept token.
    EXPECT_EQ(delegate.getDeviceToken(), Qv::PureString("<12ab34cd56ef>"));
    EXPECT_EQ(failures.count, 0);
    // "12ab" is the first group of the token and appears in both the raw and the stripped form, so
    // one search finds either.
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("12ab"), std::string::npos) << line;

    // A token of blanks strips down to nothing, and a registration that succeeded is then reported
    // as a failure.
    delegate.didRegisterForRemoteNotificationsWithDeviceToken(Qv::PureString("   "));
    ASSERT_EQ(failures.count, 1);
    EXPECT_EQ(failures.last.m_ErrorMessage, Qv::PureString("REGISTER_SUCCESS_BUT_NO_TOKEN"));

    // A null error text is replaced by a fixed message, so listeners get something to show.
    delegate.didFailToRegisterForRemoteNotifications(nullptr);
    EXPECT_EQ(failures.last.m_ErrorMessage, Qv::PureString("NO_ERROR_MESSAGE"));
    delegate.didFailToRegisterForRemoteNotifications("no network");
    EXPECT_EQ(failures.last.m_ErrorMessage, Qv::PureString("no network"));
    EXPECT_EQ(failures.count, 3);
}

TEST_F(Delegate, TheGameCentreViewOrTheNotConnectedNotice)
{
    Listener<cGameCenterPopUpEvent> popups;
    // The game centre is one shared object; without the reset, sign-ins counted by other tests
    // would spoil the total checked below.
    LocalGameCenter::Get().Reset();
    LocalGameCenter::Get().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), true);
    delegate.showGameCenter();
    EXPECT_TRUE(popups.last.m_Authenticated);
    EXPECT_EQ(countCalls("presentGameCenterView"), 1);

    LocalGameCenter::Get().SetPlayer(Qv::PureString("G:1"), Qv::PureString("Ada"), false);
    delegate.showGameCenter();
    delegate.showGameCenter();
    EXPECT_FALSE(popups.last.m_Authenticated);
    // The event is sent on every request, signed in or not: one from the first part and two from
    // here.
    EXPECT_EQ(popups.count, 3);
    // Each asks the game centre to sign the player in.
    EXPECT_EQ(LocalGameCenter::Get().GetSignIns(), 2);
    // One notice while the first is still up.
    EXPECT_EQ(countCalls("ciOSGameCenterNotConnectedProcess"), 1);
}

class FakeNetwork : public Qv::PlatformServices {
public:
    Qv::s32 GetNetworkType() override { return type; }
    Qv::s32 type = 0;
};

TEST_F(Delegate, TheNetworkTypeComesFromTheOnlineObject)
{
    FakeNetwork network;
    // The services are a global pointer to a local object, so it has to be put back to null before
    // this test returns.
    Qv::setPlatformServices(&network);
    struct Case {
        int kind;
        Qv::s32 platform;
        int expected;
    };
    // Kind 1 passes 0, 2 and 255 through and turns 3 into 2; with kinds 0 and 2 the result is 0
    // whatever the platform reports.
    const Case cases[] = {{1, 0, 0}, {1, 2, 2}, {1, 255, 255}, {1, 3, 2}, {0, 2, 0}, {2, 255, 0}};
    for (const Case& c : cases) {
        network.type = c.platform;
        // The online object has to read the fake's new value first, because SetNetworkType works
        // from what that object holds.
        PlatformLib::Online::Get()->UpdateNetworkType();
        delegate.SetNetworkType(c.kind);
        // A non-fatal check on purpose: an ASSERT would leave the function early and skip the
        // restoring of the services at the end.
        EXPECT_EQ(delegate.GetNetworkType(), c.expected) << c.kind << " " << c.platform;
    }
    // Rests on the last case of the table, which left the type at 0. A new row at the end could
    // change this answer.
    EXPECT_FALSE(delegate.HasActiveInternetConnection());
    Qv::setPlatformServices(nullptr);
}

TEST_F(Delegate, TheStoreKeepsTheFirstProductOfTheLatestRequest)
{
    AppleBuyTableProcess process;
    delegate.startProductRequest({Qv::String("a"), Qv::String("b")}, &process);
    // Both requested products come back, which shows that the first of the response is kept and
    // not the last.
    delegate.productsRequestDidReceiveResponse({SKProduct{Qv::String("a")}, SKProduct{Qv::String("b")}});
    ASSERT_NE(delegate.getSKProduct(), nullptr);
    EXPECT_EQ(delegate.getSKProduct()->productIdentifier, Qv::PureString("a"));
    // The response is also passed on to the process given with the request, which must therefore
    // outlive the wait for it.
    EXPECT_TRUE(process.IsProductRequestDone());
    // A new request forgets the product.
    delegate.startProductRequest({Qv::String("c")}, nullptr);
    EXPECT_EQ(delegate.getSKProduct(), nullptr);
}

TEST(AttributionDelegate, KeepsTheValuesWithoutLoggingThem)
{
    zztest::LogCapture log(log_shell);
    cAttributionDelegate attribution;
    EXPECT_FALSE(attribution.deepLinkDataReceived());
    AppDictionary data;
    // The two texts share the prefix "secret" with the later link, so a single search covers them.
    // The nested dictionary is an entry without text of its own.
    data.set("campaign", "secret-campaign").set("media", "secret-media").set("nested", AppDictionary());
    attribution.onConversionDataReceived(data);
    attribution.onAppOpenAttribution(AppDictionary().set("link", "secret-link"));
    EXPECT_TRUE(attribution.deepLinkDataReceived());
    // The values of both callbacks gather in one list, conversion data first: two entries come
    // from there and the link follows at index 2.
    ASSERT_EQ(attribution.deepLinkData().size(), 3u);
    EXPECT_EQ(attribution.deepLinkData()[2], Qv::PureString("secret-link"));
    // Proves that the callback does log its name, so the search below has at least one line to
    // look through.
    EXPECT_EQ(log.count("onConversionDataReceived"), 1);
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

} // namespace
