#pragma once
// In place of the client libraries of the five advertising networks, which
// this platform lacks: one scriptable engine behind five thin facades, each
// offering exactly the operations the providers use of that network. No
// network is reached.
//
// What a network does is its scenario: whether its advertisements load,
// after how many frames they are ready, how a show ends (completed,
// rewarded, skipped, closed early, display failure), whether the closing
// callbacks come in one frame or one a frame, and the class name of the
// network that served through mediation. Scenarios come from the test API
// or from a file of our own format named by the setting
// ZORUZOZ_AD_SCENARIOS (engine configuration text, one structure per
// network, see LoadScenarios). Without one every network answers "not
// ready" and the engine says once "ad networks: none on this platform".
//
// Library callbacks are queued and delivered on the main thread at one
// fixed point of the frame (DeliverCallbacks, before the process manager
// runs the services), so a delegate only ever sets flags that the ad system
// reads on its next step. A queued callback keeps its delegate alive: one
// that a library had already posted still arrives after its provider let
// the delegate go, which is what a real library may do.
//
// The libraries' own logging ("logging on" at start-up) is the setting
// ZORUZOZ_AD_LIBRARY_LOGGING ("0" turns it off; on by default); key-like
// values (signatures) are never written, only "<masked>". Main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"

// The window layer's opaque handles; the libraries present over them
// without showing anything.
struct UIWindow;
struct UIViewController;

// The channel of the advertising libraries' own messages.
extern Qv::Log log_adnetworks;

namespace AdNetworkLibraries {

enum class eNetwork { AdMob, AdColony, Leadbolt, Chartboost, UnityAds, Count };

enum class eOutcome { Completed, Rewarded, Skipped, ClosedEarly, DisplayFailure };

struct sScenario {
    // Whether loads succeed; a failed load is reported after framesUntilReady.
    bool loads = false;
    int framesUntilReady = 1;
    // How every show ends, and the frames from the show to its end.
    eOutcome outcome = eOutcome::Completed;
    int showFrames = 1;
    // The closing callbacks (reward, completion, close) in one frame, else
    // one a frame.
    bool oneFrame = true;
    // The class name of the network that served through mediation (AdMob).
    std::string mediationClass;
};

// A library object: an interstitial, the shared rewarded video, a zone, a
// module or a location. Callbacks name the object they belong to.
class cAdObject {
public:
    enum class eState { Idle, Loading, Ready, Failed, Presenting };
    cAdObject(eNetwork network, std::string unit) : m_Network(network), m_Unit(static_cast<std::string&&>(unit)) {}
    eNetwork GetNetwork() const { return m_Network; }
    const std::string& GetUnit() const { return m_Unit; }
    eState GetState() const { return m_State; }
    bool IsReady() const { return m_State == eState::Ready; }
    // The delegate a facade set on the object (of that network's kind).
    std::shared_ptr<void> m_Listener;

private:
    friend class cEngine;
    eNetwork m_Network;
    std::string m_Unit;
    eState m_State = eState::Idle;
    int m_FramesLeft = 0;
    // A load asked for while the object was on screen starts when it closes.
    bool m_LoadAfterPresent = false;
    std::function<void(bool loaded)> m_OnLoaded;
};
using AdObjectPtr = std::shared_ptr<cAdObject>;

// The engine shared by the facades (a singleton).
class cEngine {
public:
    static cEngine& Get();
    // The engine if something made it (the frame step asks without making).
    static cEngine* GetIfCreated();

    // --- the test API and the settings
    sScenario& Scenario(eNetwork network);
    // Every network back to "not ready", queues emptied, objects forgotten.
    void Reset();
    // Scenarios from engine configuration text, e.g.
    //   AdMob = { Loads = 1 FramesUntilReady = 2 Outcome = Rewarded OneFrame = 1 MediationClass = OtherNet }
    // Network names: AdMob, AdColony, Leadbolt, Chartboost, UnityAds; an
    // outcome is Completed, Rewarded, Skipped, ClosedEarly or
    // DisplayFailure. A value that does not fit leaves the default, with one
    // log line; false when the text does not parse (nothing changes).
    bool LoadScenarios(const std::string& text);
    // The file the setting ZORUZOZ_AD_SCENARIOS names, once; a missing or
    // unreadable file leaves every network not ready (one log line).
    void LoadScenariosFromSettings();
    bool IsLoggingOn() const { return m_Logging; }
    void SetLoggingForTests(int on); // -1 the setting, 0 off, 1 on
    // The last view controller a show was presented over.
    UIViewController* GetLastPresenter() const { return m_LastPresenter; }
    int GetPendingCallbacks() const { return int(m_Queue.size()); }

    // --- the frame's fixed point: object timers advance, then the queued
    // callbacks run in order (those they queue wait for the next frame).
    void DeliverCallbacks();

    // --- what the facades use
    AdObjectPtr MakeObject(eNetwork network, const std::string& unit);
    // Starts loading; onLoaded runs as a callback when the load ends.
    void Load(const AdObjectPtr& object, std::function<void(bool loaded)> onLoaded);
    // Presents a ready object: the steps are the show's callbacks, the
    // first right away (next delivery), the closing ones after the
    // scenario's frames; sequences of one frame each unless oneFrame.
    // False when the object is not ready.
    bool Present(const AdObjectPtr& object, UIViewController* over, std::vector<std::function<void()>> opening,
                 std::vector<std::function<void()>> closing);
    // A callback for the next delivery after the given frames.
    void Post(std::function<void()> callback, int frames = 0);
    // The first use of any network: says once that none exists here.
    void NoteUse();
    // A library's own log line (when logging is on).
    void LibraryLog(eNetwork network, const std::string& text);

private:
    cEngine();
    struct sQueued {
        int frames;
        std::function<void()> call;
    };
    sScenario m_Scenarios[int(eNetwork::Count)];
    bool m_ScenarioSet[int(eNetwork::Count)] = {};
    std::vector<std::weak_ptr<cAdObject>> m_Loading;
    std::deque<sQueued> m_Queue;
    UIViewController* m_LastPresenter = nullptr;
    bool m_NoneLogged = false;
    bool m_SettingsRead = false;
    bool m_Logging = true;
    int m_LoggingOverride = -1;
};

// The frame step's call: delivers the queued callbacks, if any network was
// ever used.
void DeliverCallbacks();

const char* NetworkName(eNetwork network);

// ---------------------------------------------------------------------------
// AdMob: interstitials and the shared rewarded video.

class cAdMobInterstitialListener {
public:
    virtual ~cAdMobInterstitialListener() = default;
    virtual void interstitialDidReceiveAd(cAdObject* interstitial) = 0;
    virtual void interstitialDidFailToReceiveAd(cAdObject* interstitial, const std::string& error) = 0;
    virtual void interstitialWillPresentScreen(cAdObject* interstitial) = 0;
    virtual void interstitialWillDismissScreen(cAdObject* interstitial) = 0;
    virtual void interstitialDidDismissScreen(cAdObject* interstitial) = 0;
    virtual void interstitialWillLeaveApplication(cAdObject* interstitial) = 0;
};

class cAdMobRewardedListener {
public:
    virtual ~cAdMobRewardedListener() = default;
    virtual void rewardBasedVideoAdDidReceiveAd(cAdObject* video) = 0;
    virtual void rewardBasedVideoAdDidOpen(cAdObject* video) = 0;
    virtual void rewardBasedVideoAdDidStartPlaying(cAdObject* video) = 0;
    virtual void rewardBasedVideoAdDidRewardUser(cAdObject* video) = 0;
    virtual void rewardBasedVideoAdDidClose(cAdObject* video) = 0;
    virtual void rewardBasedVideoAdWillLeaveApplication(cAdObject* video) = 0;
    virtual void rewardBasedVideoAdDidFailToLoad(cAdObject* video, const std::string& error) = 0;
};

namespace AdMob {
AdObjectPtr CreateInterstitial(const std::string& adUnit);
void SetDelegate(const AdObjectPtr& interstitial, std::shared_ptr<cAdMobInterstitialListener> delegate);
void LoadRequest(const AdObjectPtr& interstitial);
bool IsReady(const AdObjectPtr& interstitial);
// The class name of the network that served the loaded advertisement.
std::string AdNetworkClassName(const AdObjectPtr& interstitial);
// False when the interstitial is not ready (nothing is shown).
bool Present(const AdObjectPtr& interstitial, UIViewController* over);

AdObjectPtr SharedRewardedVideo();
void SetRewardedDelegate(std::shared_ptr<cAdMobRewardedListener> delegate);
void LoadRewarded(const std::string& adUnit);
bool IsRewardedReady();
bool PresentRewarded(UIViewController* over);
// Lets go of the rewarded delegate when it is still this one.
void DetachRewardedDelegate(const cAdMobRewardedListener* delegate);
} // namespace AdMob

// ---------------------------------------------------------------------------
// AdColony: zones with a status (2 or 3: an advertisement can play).

class cAdColonyListener {
public:
    virtual ~cAdColonyListener() = default;
    virtual void onAdColonyAdStartedInZone(const std::string& zone) = 0;
    virtual void onAdColonyAdFinishedInZone(const std::string& zone) = 0;
    virtual void onAdColonyAdAttemptFinished(bool shown, const std::string& zone) = 0;
    virtual void onAdColonyAdAvailabilityChange(bool available, const std::string& zone) = 0;
    virtual void onAdColonyV4VCReward(bool success, const std::string& zone) = 0;
};

namespace AdColony {
void Configure(const std::string& appId, const std::vector<std::string>& zones,
               std::shared_ptr<cAdColonyListener> delegate, bool logging);
int ZoneStatus(const std::string& zone);
bool PlayVideoAd(const std::string& zone, std::shared_ptr<cAdColonyListener> delegate, bool withRewardPopups);
void DetachDelegate(const cAdColonyListener* delegate);
} // namespace AdColony

// ---------------------------------------------------------------------------
// Leadbolt: named modules ("inapp", "video") that cache themselves.

class cLeadboltListener {
public:
    virtual ~cLeadboltListener() = default;
    virtual void onModuleCached(const std::string& module) = 0;
    virtual void onModuleLoaded(const std::string& module) = 0;
    virtual void onModuleClicked(const std::string& module) = 0;
    virtual void onModuleClosed(const std::string& module) = 0;
    virtual void onModuleFailed(const std::string& module, const std::string& error, bool cached) = 0;
    virtual void onMediaFinished(bool viewCompleted) = 0;
};

namespace Leadbolt {
void SetModuleDelegate(std::shared_ptr<cLeadboltListener> delegate);
void StartSession(const std::string& appId, int option);
void CacheModule(const std::string& module);
bool IsAdReady(const std::string& module);
bool ShowModule(const std::string& module, UIViewController* over);
void DetachDelegate(const cLeadboltListener* delegate);
} // namespace Leadbolt

// ---------------------------------------------------------------------------
// Chartboost: an interstitial, a rewarded video and the more-apps page per
// location.

class cChartboostListener {
public:
    virtual ~cChartboostListener() = default;
    virtual bool shouldRequestInterstitial(const std::string& location) = 0;
    virtual bool shouldDisplayInterstitial(const std::string& location) = 0;
    virtual bool shouldDisplayRewardedVideo(const std::string& location) = 0;
    virtual bool shouldDisplayMoreApps(const std::string& location) = 0;
    virtual void didDismissInterstitial(const std::string& location) = 0;
    virtual void didCloseInterstitial(const std::string& location) = 0;
    virtual void didFailToLoadInterstitial(const std::string& location, bool display) = 0;
    virtual void didCompleteRewardedVideo(const std::string& location, int reward) = 0;
    virtual void didDismissRewardedVideo(const std::string& location) = 0;
    virtual void didCloseRewardedVideo(const std::string& location) = 0;
    virtual void didFailToLoadRewardedVideo(const std::string& location, bool display) = 0;
};

namespace Chartboost {
// The library's home-screen location.
extern const char* const LocationHomeScreen;
void StartWithAppId(const std::string& appId, const std::string& appSignature,
                    std::shared_ptr<cChartboostListener> delegate);
void SetShouldRequestInterstitialsInFirstSession(bool allow);
void CacheInterstitial(const std::string& location);
void CacheRewardedVideo(const std::string& location);
void CacheMoreApps(const std::string& location);
bool HasInterstitial(const std::string& location);
bool ShowInterstitial(const std::string& location);
bool HasRewardedVideo(const std::string& location);
bool ShowRewardedVideo(const std::string& location);
void DetachDelegate(const cChartboostListener* delegate);
} // namespace Chartboost

// ---------------------------------------------------------------------------
// Unity Ads: one shared object showing in the selected zone.

class cUnityAdsListener {
public:
    virtual ~cUnityAdsListener() = default;
    virtual void unityAdsWillShow() = 0;
    virtual void unityAdsDidShow() = 0;
    virtual void unityAdsWillHide() = 0;
    virtual void unityAdsDidHide() = 0;
    virtual void unityAdsWillLeaveApplication() = 0;
    virtual void unityAdsVideoStarted() = 0;
    virtual void unityAdsVideoCompleted(const std::string& rewardItemKey, bool skipped) = 0;
    virtual void unityAdsFetchCompleted() = 0;
    virtual void unityAdsFetchFailed() = 0;
};

namespace UnityAds {
void StartWithGameId(const std::string& gameId, UIViewController* viewController);
void SetDelegate(std::shared_ptr<cUnityAdsListener> delegate);
bool SetZone(const std::string& zone);
bool CanShow();
bool Show();
void DetachDelegate(const cUnityAdsListener* delegate);
} // namespace UnityAds

} // namespace AdNetworkLibraries
