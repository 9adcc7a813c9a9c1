#pragma once
// The application delegate: what the platform tells the application (the
// launch, losing and regaining focus, going to the background and back, the
// end) and the services it hosts for the rest of the program: push and local
// notifications, the device token, the store's one products request, the
// game-centre view, the network type and the attribution client's links.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Process/PlatformLib/Process.h"
#include "_linux/StorePaymentQueue.h"
#include "base/qvstring.h"

// A small dictionary of texts and nested dictionaries, as notification and
// attribution payloads come.
class AppDictionary {
public:
    AppDictionary& set(const std::string& key, const std::string& text);
    AppDictionary& set(const std::string& key, const AppDictionary& dictionary);
    // Null when the key is missing or holds the other kind.
    const std::string* text(const std::string& key) const;
    const AppDictionary* dictionary(const std::string& key) const;
    bool has(const std::string& key) const { return find(key) != nullptr; }
    size_t size() const { return m_Entries.size(); }
    // Every text value, in insertion order (nested dictionaries not).
    std::vector<std::string> texts() const;

private:
    struct Entry {
        std::string key;
        bool isText = true;
        std::string text;
        std::shared_ptr<AppDictionary> dictionary;
    };
    const Entry* find(const std::string& key) const;
    Entry& slot(const std::string& key);

    std::vector<Entry> m_Entries;
};

// The attribution client's answers: the deep-link data of its conversion
// and app-open callbacks is kept here (nothing else reads it). The values
// are never logged.
class cAttributionDelegate {
public:
    void onConversionDataReceived(const AppDictionary& data);
    void onAppOpenAttribution(const AppDictionary& data);
    void onConversionDataRequestFailure(const Qv::PureString& error);
    void onAppOpenAttributionFailure(const Qv::PureString& error);

    const std::vector<Qv::String>& deepLinkData() const { return m_DeepLinkData; }
    bool deepLinkDataReceived() const { return m_DeepLinkDataReceived; }

private:
    void take(const AppDictionary& data);

    std::vector<Qv::String> m_DeepLinkData;
    bool m_DeepLinkDataReceived = false;
};

// The ids of the analytics and attribution clients: settings (the
// environment's ZORUZOZ_ANALYTICS_ID, ZORUZOZ_ATTRIBUTION_KEY and
// ZORUZOZ_ATTRIBUTION_APP_ID), empty unless set, never logged.
struct AppClientIds {
    Qv::String analyticsId;
    Qv::String attributionKey;
    Qv::String attributionAppId;
    static AppClientIds fromSettings();
};

// The buy-table process: it asks the application delegate for a products
// request and then follows the payment queue. The request's answer calls
// OnProductsRequestDone.
class AppleBuyTableProcess {
public:
    void OnProductsRequestDone();
    bool IsProductRequestDone() const { return m_ProductRequestDone; }

    bool m_ProductRequestDone = false;
};

class tovAppDelegate {
public:
    // The program's one delegate.
    static tovAppDelegate& Get();

    tovAppDelegate();
    ~tovAppDelegate();
    tovAppDelegate(const tovAppDelegate&) = delete;
    tovAppDelegate& operator=(const tovAppDelegate&) = delete;

    // --- the launch (the platform's loop calls it once): launching has
    // finished, the window and its drawable (width by height pixels) exist.
    // The launch starts the engine's services (Qv::initialize) and the
    // frames; remoteNotification: the notification the launch came from
    // (null: none); localNotification: it came from a local one.
    bool didFinishLaunching(int width, int height, const AppDictionary* remoteNotification, bool localNotification,
                            const AppClientIds& ids);

    // --- frames: the display link. While it runs the loop ticks.
    bool isTicking() const { return m_Ticking; }

    // --- lifecycle
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();

    // --- notifications
    void didRegisterUserNotificationSettings();
    // The token as the platform formats it ("<12ab 34cd>"); blanks go.
    void didRegisterForRemoteNotificationsWithDeviceToken(const Qv::PureString& formattedToken);
    // The error's description, null when there is none.
    void didFailToRegisterForRemoteNotifications(const char* description);
    Qv::String getDeviceToken() const { return m_DeviceToken; }
    void didReceiveRemoteNotification(const AppDictionary& userInfo);
    void didReceiveLocalNotification();
    void handleActionWithIdentifier(const Qv::PureString& identifier, const AppDictionary& userInfo);
    // The notification's command to the push-notification manager.
    void ProcessPushNotification(const AppDictionary* userInfo, bool startWithPushNotification);

    // --- store
    // The single outstanding products request (a new one replaces it).
    void startProductRequest(const std::vector<Qv::String>& productIds, AppleBuyTableProcess* buyTableProcess);
    // The store's answer: its products (the first is kept).
    void productsRequestDidReceiveResponse(const std::vector<SKProduct>& products);
    // Null without a product.
    const SKProduct* getSKProduct() const { return m_HasProduct ? &m_Product : nullptr; }
    // The identifiers of the outstanding request.
    const std::vector<Qv::String>& getProductRequest() const { return m_ProductRequest; }

    // --- game centre
    // Signed in: the game centre's view; otherwise a sign-in is asked for
    // and, unless one is still up, the not-signed-in notice is shown.
    void showGameCenter();
    // What makes the notice (the scores library installs the game centre's
    // notice process; without one a notice that only reports itself and
    // stays up is made).
    using NoticeFactory = std::function<PlatformLib::PPtr<PlatformLib::Process>()>;
    static void SetGameCenterNotConnectedFactory(NoticeFactory factory);
    void gameCenterViewControllerDidFinish();

    // --- network: kind 1 reads the network's reachability (0 none, 2 a
    // local network, 255 cellular); any other kind gives 0.
    void SetNetworkType(int kind);
    int GetNetworkType() const { return m_NetworkType; }
    bool HasActiveInternetConnection() const { return m_HasActiveInternetConnection; }

    // --- links for the attribution client
    bool continueUserActivity(const Qv::PureString& activity);
    bool openURL(const Qv::PureString& url, const Qv::PureString& sourceApplication);
    cAttributionDelegate* attributionDelegate() const { return m_AttributionDelegate.get(); }

private:
    // The display link: the loop ticks from here on.
    void startDisplayLink();

    bool m_Ticking = false;
    Qv::String m_DeviceToken;
    int m_NetworkType = 0;
    bool m_HasActiveInternetConnection = false;
    SKProduct m_Product;
    bool m_HasProduct = false;
    std::vector<Qv::String> m_ProductRequest;
    AppleBuyTableProcess* m_BuyTableProcess = nullptr;
    static NoticeFactory& NoticeMaker();

    PlatformLib::PPtr<PlatformLib::Process> m_GameCenterNotConnectedProcess;
    std::unique_ptr<cAttributionDelegate> m_AttributionDelegate;
};
