/*
 * Turns what the platform tells the application into session events, pause requests, frame ticking
 * and calls to the services behind it. Lifecycle calls switch the display link and raise the
 * background and foreground events; notification payloads are split into a command with values and
 * passed to the installed notification queue. The store part keeps one products request and its
 * first product, and tells the waiting buy-table process when the answer is in. Payloads travel as
 * small ordered dictionaries whose entries hold either a text or a nested dictionary, never both.
 * The delegate is one shared object that keeps its state between these calls without locking.
 */
#include "app_delegate.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/System.h"
#include "_linux/AttributionClient.h"
#include "Game/TOVGame.h"
#include "Process/PlatformLib/CallObserver.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "app_events.h"
#include "base/log.h"
#include "game_center.h"
#include "_linux/LocalGameCenter.h"
#include "game_flow.h"
#include "platform_glue.h"
#include "push_notification_queue.h"
#include "shell_log.h"

// --- AppDictionary

const AppDictionary::Entry* AppDictionary::find(const std::string& key) const
{
    for (const Entry& entry : m_Entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

// Finds the key's entry or appends an empty text entry, so setting a key twice replaces its value
// and keeps its first position. The reference is good until the next append, which may move the
// entries.
AppDictionary::Entry& AppDictionary::slot(const std::string& key)
{
    for (Entry& entry : m_Entries)
        if (entry.key == key)
            return entry;
    m_Entries.push_back(Entry{key, true, std::string(), nullptr});
    return m_Entries.back();
}

AppDictionary& AppDictionary::set(const std::string& key, const std::string& text)
{
    Entry& entry = slot(key);
    entry.isText = true;
    entry.text = text;
    // Dropping the nested dictionary keeps an entry to one kind when a key changes from dictionary
    // to text.
    entry.dictionary.reset();
    return *this;
}

AppDictionary& AppDictionary::set(const std::string& key, const AppDictionary& dictionary)
{
    Entry& entry = slot(key);
    entry.isText = false;
    entry.text.clear();
    // The entry gets its own copy, so keys the caller sets on its dictionary afterwards do not
    // appear here.
    entry.dictionary = std::make_shared<AppDictionary>(dictionary);
    return *this;
}

const std::string* AppDictionary::text(const std::string& key) const
{
    const Entry* entry = find(key);
    return entry && entry->isText ? &entry->text : nullptr;
}

const AppDictionary* AppDictionary::dictionary(const std::string& key) const
{
    const Entry* entry = find(key);
    return entry && !entry->isText ? entry->dictionary.get() : nullptr;
}

std::vector<std::string> AppDictionary::texts() const
{
    std::vector<std::string> values;
    for (const Entry& entry : m_Entries)
        if (entry.isText)
            values.push_back(entry.text);
    return values;
}

// --- cAttributionDelegate

void cAttributionDelegate::take(const AppDictionary& data)
{
    // Values are appended, so the data of several callbacks gather in one list in the order they
    // came.
    for (const std::string& value : data.texts())
        m_DeepLinkData.emplace_back(value.c_str(), Qv::s32(value.size()));
    // Set even when the data held no text: it tells that an answer came, not that there is
    // something in the list.
    m_DeepLinkDataReceived = true;
}

// The values are the player's links and campaign data: only their count is
// logged.
void cAttributionDelegate::onConversionDataReceived(const AppDictionary& data)
{
    log_shell.log_(Qv::LogInfo, "onConversionDataReceived: %n values", Qv::fs32(Qv::s32(data.size())));
    take(data);
}

void cAttributionDelegate::onAppOpenAttribution(const AppDictionary& data)
{
    log_shell.log_(Qv::LogInfo, "onAppOpenAttribution: %n values", Qv::fs32(Qv::s32(data.size())));
    take(data);
}

void cAttributionDelegate::onConversionDataRequestFailure(const Qv::PureString& error)
{
    log_shell.log_(Qv::LogInfo, "onConversionDataRequestFailure: %n", error);
}

void cAttributionDelegate::onAppOpenAttributionFailure(const Qv::PureString& error)
{
    log_shell.log_(Qv::LogInfo, "onAppOpenAttributionFailure: %n", error);
}

// --- AppClientIds

namespace {
Qv::String setting(const char* name)
{
    // getenv gives null for a variable that is not set; that becomes an empty string.
    const char* value = std::getenv(name);
    return Qv::String(value ? value : "");
}

Qv::String fromStd(const std::string& text)
{
    return Qv::String(text.c_str(), Qv::s32(text.size()));
}

bool equalsNoCase(const std::string& a, const char* b)
{
    const std::string other(b);
    // The sizes are compared first because std::equal takes its length from the first range and
    // would read past the end of a shorter second one. The casts are needed because tolower is
    // undefined for negative char values other than EOF.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The platform's integer value of a text: its leading number, 0 for none.
int integerValue(const std::string& text)
{
    // "12abc" gives 12 and "abc" gives 0, so a text that is no number fails a check for at least
    // 1.
    return std::atoi(text.c_str());
}
} // namespace

AppClientIds AppClientIds::fromSettings()
{
    return AppClientIds{setting("ZORUZOZ_ANALYTICS_ID"), setting("ZORUZOZ_ATTRIBUTION_KEY"),
                        setting("ZORUZOZ_ATTRIBUTION_APP_ID")};
}

// --- tovAppDelegate

tovAppDelegate& tovAppDelegate::Get()
{
    static tovAppDelegate delegate;
    return delegate;
}

tovAppDelegate::tovAppDelegate() = default;
tovAppDelegate::~tovAppDelegate() = default;

void tovAppDelegate::startDisplayLink()
{
    PlatformLib::ReportCall(Qv::PureString("displayLink create"));
    m_Ticking = true;
}

void tovAppDelegate::applicationWillResignActive()
{
    gameFlow.onPauseRequest(false);
}

void tovAppDelegate::applicationDidBecomeActive()
{
    cAttributionTracker::Get().TrackAppLaunch();
}

void tovAppDelegate::applicationDidEnterBackground()
{
    // The session ends first, while the display link still counts as running; the services hear of
    // the background last.
    cSessionEndEvent().Trigger();
    // No frames run in the background.
    if (m_Ticking) {
        PlatformLib::ReportCall(Qv::PureString("displayLink invalidate"));
        m_Ticking = false;
    }
    PlatformLib::System::Get()->m_BackgroundEvent.Trigger();
}

void tovAppDelegate::applicationWillEnterForeground()
{
    cSessionBeginEvent().Trigger();
    // The launch has already started the display link, so a foreground call with no background
    // before it must not create a second one.
    if (!m_Ticking)
        startDisplayLink();
    PlatformLib::System::Get()->m_ForegroundEvent.Trigger();
}

void tovAppDelegate::applicationWillTerminate()
{
    // Triggered before the ranking system is destroyed, so the event's listeners still find it in
    // place.
    cSessionEndEvent().Trigger();
    gRankingSystem.Destroy();
}

void tovAppDelegate::didRegisterUserNotificationSettings()
{
    // No push service on this platform: nothing registers.
}

void tovAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const Qv::PureString& formattedToken)
{
    // Only blanks are dropped; the angle brackets stay. "<12ab 34cd>" becomes "<12ab34cd>", logged
    // as 10 characters.
    std::string token;
    for (Qv::s32 i = 0; i < formattedToken.length(); ++i)
        if (formattedToken.chars()[i] != ' ')
            token += formattedToken.chars()[i];
    // The token identifies the device: it is kept, never logged.
    log_shell.log_(Qv::LogInfo, "My token is: (%n characters)", Qv::fs32(Qv::s32(token.size())));
    // Stored before the failure event, so a listener that asks for the token sees the new value,
    // even if it is empty.
    m_DeviceToken = fromStd(token);
    if (token.empty())
        cPushNotificationTokenReceiveFailedEvent(Qv::String("REGISTER_SUCCESS_BUT_NO_TOKEN")).Trigger();
}

void tovAppDelegate::didFailToRegisterForRemoteNotifications(const char* description)
{
    // A null and an empty description both give the fixed text, so the event carries a reason in
    // either case.
    const char* reason = description && description[0] ? description : "NO_ERROR_MESSAGE";
    cPushNotificationTokenReceiveFailedEvent(Qv::String(reason)).Trigger();
    log_shell.log_(Qv::LogWarning, "Failed to get token, error: %n", Qv::PureString(reason));
}

void tovAppDelegate::didReceiveRemoteNotification(const AppDictionary& userInfo)
{
    // False: the notification did not launch the program, unlike the one the launch passes on with
    // true.
    ProcessPushNotification(&userInfo, false);
}

void tovAppDelegate::didReceiveLocalNotification()
{
    setIconBadgeNumber(0);
}

void tovAppDelegate::handleActionWithIdentifier(const Qv::PureString&, const AppDictionary&)
{
    // "declineAction" and "answerAction" are known; neither does anything.
}

// Clears the badge and local notifications, then reads the "aps" dictionary: "alert" is the
// message, "p" the payload and "i" the id. A payload whose command is unknown, or whose values do
// not fit the command, reaches the log but not the queue.
void tovAppDelegate::ProcessPushNotification(const AppDictionary* userInfo, bool startWithPushNotification)
{
    setIconBadgeNumber(0);
    cancelAllLocalNotifications();
    // Comes before the payload is looked at, so a launch from a notification is told even when the
    // notification holds no usable command.
    if (startWithPushNotification)
        cStartWithPushNotificationEvent(Qv::String("KOR")).Trigger();
    const AppDictionary* aps = userInfo ? userInfo->dictionary("aps") : nullptr;
    if (!aps)
        return;
    const std::string* alert = aps->text("alert");
    const std::string* payload = aps->text("p");
    const std::string* idText = aps->text("i");
    // Stands in for a missing text, so the log line and the id can be built without further null
    // checks.
    const std::string none;
    const Qv::String idLine = fromStd(idText ? *idText : none);
    const Qv::String alertLine = fromStd(alert ? *alert : none);
    const Qv::String payloadLine = fromStd(payload ? *payload : none);
    Qv::EmbeddedString<1024> line;
    line.format("ID: %n, MSG: %n, PAYLOAD: %n", Qv::PureString(idLine), Qv::PureString(alertLine),
                Qv::PureString(payloadLine));
    log_shell.log_(Qv::LogInfo, "%n", line.view());
    // The payload's parts between semicolons: the command, then its values.
    std::vector<std::string> parts;
    if (payload) {
        size_t at = 0;
        while (at <= payload->size()) {
            // find gives npos when no semicolon is left. Cutting it to the payload's size ends the
            // loop; npos + 1 would wrap to 0 and start again. "A;5;;x" gives "A", "5", "" and "x",
            // a semicolon at the end adds an empty part, and an empty payload gives one empty
            // part, which is refused below.
            const size_t end = std::min(payload->find(';', at), payload->size());
            parts.push_back(payload->substr(at, end - at));
            at = end + 1;
        }
    }
    if (parts.empty() || parts[0].empty())
        return;
    const std::string& command = parts[0];
    // The values without the command. Empty parts count too: "InformCommand;hello;" has two values
    // and is not handed on, since that command wants exactly one.
    const size_t count = parts.size() - 1;
    auto part = [&](size_t i) { return fromStd(parts[i]); };
    // Tells whether a part exists and is not empty; the index counts the command as 0, so the
    // first value is 1.
    auto present = [&](size_t i) { return i < parts.size() && !parts[i].empty(); };
    const Qv::String id = fromStd(idText ? *idText : none);
    cPushNotificationQueueInterface* const queue = cPushNotificationQueueInterface::GetInstalled();
    if (!queue) {
        // The game object makes the notification manager at start-up,
        // before any notification can arrive.
        log_shell.log_(Qv::LogWarning, "a push notification arrived before the notification manager; it is dropped");
        return;
    }
    cPushNotificationQueueInterface& manager = *queue;
    // Becomes true once a command has been passed to the manager, so a refused one leaves the
    // manager's start mark untouched.
    bool handed = false;
    if (equalsNoCase(command, "NewTableReleasedCommand")) {
        // The one command that also insists on an id entry; the others pass an empty id when it is
        // missing. "NewTableReleasedCommand;12;3;a;b" calls TableReleased with 12, 3, "a" and "b";
        // a first value of 0 is refused.
        if (count == 4 && idText && present(1) && present(2) && present(3) && present(4) &&
            integerValue(parts[1]) >= 1) {
            manager.TableReleased(id, integerValue(parts[1]), integerValue(parts[2]), part(3), part(4));
            handed = true;
        }
    } else if (equalsNoCase(command, "TexturedInformCommand")) {
        if (count == 2 && present(1) && present(2)) {
            manager.TexturedInform(id, part(1), integerValue(parts[2]));
            handed = true;
        }
    } else if (equalsNoCase(command, "OpenURLCommand")) {
        if (count == 2 && present(1) && present(2)) {
            manager.OpenURL(id, part(1), part(2));
            handed = true;
        }
    } else if (equalsNoCase(command, "InformCommand")) {
        if (count == 1 && present(1)) {
            manager.Inform(id, part(1));
            handed = true;
        }
    } else if (equalsNoCase(command, "MultiTableReleasedCommand")) {
        if (count >= 1 && present(1)) {
            // Up to four values after the first fill the array from the front. With
            // "MultiTableReleasedCommand;T;a;b" the first value is "T", places 0 and 1 get "a" and
            // "b", and the other two stay as constructed. Values past the fourth are ignored.
            Qv::EmbeddedArray<Qv::String, 4> tables;
            for (size_t i = 0; i < 4 && i + 2 < parts.size(); ++i)
                tables[Qv::s32(i)] = part(i + 2);
            manager.MultiTableReleased(id, part(1), tables);
            handed = true;
        }
    } else if (equalsNoCase(command, "ShowBundleCommand")) {
        // Only the first value is used; more may follow without the command being refused.
        if (count >= 1 && present(1)) {
            manager.ShowBundle(id, part(1));
            handed = true;
        }
    } else if (equalsNoCase(command, "StartSkillzGameCommand")) {
        // This command needs no values, and any that follow it are ignored.
        manager.StartSkillzGame(id);
        handed = true;
    }
    if (handed)
        manager.SetStartWithNotification(startWithPushNotification);
}

void tovAppDelegate::startProductRequest(const std::vector<Qv::String>& productIds,
                                         AppleBuyTableProcess* buyTableProcess)
{
    // The old product is forgotten before the new request is noted, so getSKProduct answers null
    // until the new response arrives and a buyer cannot pick up the product of an earlier request.
    m_HasProduct = false;
    m_Product = SKProduct();
    // A plain pointer that is not owned and stays set after the response. The process must outlive
    // its use here, until a later request replaces it; null means nobody is told.
    m_BuyTableProcess = buyTableProcess;
    m_ProductRequest = productIds;
    Qv::EmbeddedString<64> text;
    text.format("SKProductsRequest::start %n", Qv::fs32(Qv::s32(productIds.size())));
    PlatformLib::ReportCall(text);
}

void tovAppDelegate::productsRequestDidReceiveResponse(const std::vector<SKProduct>& products)
{
    // The product is stored before the process is told, so it can read getSKProduct from its
    // callback. An empty response also completes the request, with getSKProduct then giving null.
    m_HasProduct = !products.empty();
    m_Product = products.empty() ? SKProduct() : products.front();
    if (m_BuyTableProcess)
        m_BuyTableProcess->OnProductsRequestDone();
}

namespace {

// The notice that the game centre is not signed in, while the scores
// library has not installed its own: it is reported and stays up (it never
// runs).
class cGameCenterNotConnectedNotice : public PlatformLib::Process {
public:
    cGameCenterNotConnectedNotice() : PlatformLib::Process(Qv::PureString("ciOSGameCenterNotConnectedProcess"), false)
    {
        PlatformLib::ReportCall("ciOSGameCenterNotConnectedProcess");
    }
};

} // namespace

void tovAppDelegate::showGameCenter()
{
    // Both paths raise the pop-up event first, with true when the player is signed in and false
    // when not.
    if (LocalGameCenter::Get().IsAuthenticated()) {
        cGameCenterPopUpEvent(true).Trigger();
        presentGameCenterView();
        return;
    }
    cGameCenterPopUpEvent(false).Trigger();
    // Asked for on each call while signed out, even if an earlier notice is still up.
    GameCenter::authenticateLocalPlayer();
    // A new notice is made only when there was none or the last has finished, so repeated calls do
    // not stack notices. The fallback notice does not finish by itself, so it is made once and
    // then kept.
    if (!m_GameCenterNotConnectedProcess ||
        m_GameCenterNotConnectedProcess->GetState() == PlatformLib::eProcessState::Finished)
        m_GameCenterNotConnectedProcess = NoticeMaker() ? NoticeMaker()()
                                                        : PlatformLib::PPtr<PlatformLib::Process>(new cGameCenterNotConnectedNotice());
}

tovAppDelegate::NoticeFactory& tovAppDelegate::NoticeMaker()
{
    // Created on first use, so a library may set the factory during static initialisation,
    // whatever the order of the source files. While it is empty, showGameCenter makes the fallback
    // notice.
    static NoticeFactory factory;
    return factory;
}

void tovAppDelegate::SetGameCenterNotConnectedFactory(NoticeFactory factory) { NoticeMaker() = std::move(factory); }

void tovAppDelegate::gameCenterViewControllerDidFinish()
{
    dismissGameCenterView();
}

void tovAppDelegate::SetNetworkType(int kind)
{
    int type = 0;
    if (kind == 1) {
        // The type is read once, here: GetNetworkType returns this stored value until
        // SetNetworkType is called again, even if the connection changes meanwhile. Types not
        // named in the switch count as a local network.
        switch (PlatformLib::Online::Get()->GetNetworkType()) {
        case PlatformLib::NetworkType_None:
        case PlatformLib::NetworkType_Unknown:
            type = 0;
            break;
        case PlatformLib::NetworkType_Cellular:
            type = 255;
            break;
        default:
            type = 2;
            break;
        }
    }
    m_NetworkType = type;
}

bool tovAppDelegate::continueUserActivity(const Qv::PureString& activity)
{
    cAttributionTracker::Get().ContinueUserActivity(activity);
    // True whatever the tracker does with the activity, since its outcome is not looked at;
    // openURL answers in the same way.
    return true;
}

bool tovAppDelegate::openURL(const Qv::PureString& url, const Qv::PureString& sourceApplication)
{
    cAttributionTracker::Get().HandleOpenURL(url, sourceApplication);
    return true;
}
