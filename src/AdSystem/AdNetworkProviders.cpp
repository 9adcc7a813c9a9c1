/*
 * Connects the ad system to five advertising libraries: AdMob, AdColony, Leadbolt, Chartboost and
 * Unity Ads. Each provider forwards start-up, availability checks and show requests to its
 * library, and hands the library a delegate that points back to the provider. The result of a show
 * comes back through two flags on the provider, error and finished, set by the delegate's
 * callbacks or at once when the library refuses to show. Delegates are shared objects that may
 * outlive their provider, so each provider's destructor clears the back pointer and the callbacks
 * test it before they touch the provider. The last function masks the ad system's server
 * parameters.
 */
#include "AdSystem/AdNetworkProviders.h"

#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/format.h"
#include "_linux/ViewControllers.h"

namespace {

namespace Net = AdNetworkLibraries;

// Identifiers reach the libraries as plain ASCII texts of the field's bytes.
std::string networkText(const Qv::String& field)
{
    // A field with a null buffer must have length 0; the empty literal then gives the constructor
    // a valid pointer. The length comes from the field, so no terminator is searched for.
    return std::string(field.chars() ? field.chars() : "", size_t(field.length()));
}

// The result is built from the string's own buffer and length. Both callers here use it while s is
// still alive.
Qv::PureString networkView(const std::string& s) { return Qv::PureString(s.data(), Qv::s32(s.size())); }

// A line of the platform log about an advertising callback.
void adLog(Qv::LogLevel level, const char* what, const std::string& detail)
{
    // Both %n arguments are passed as PureString, which is why the plain C text is wrapped too.
    log_ads.log_(level, "%n - %n", Qv::PureString(what), networkView(detail));
}

// A library that declined to show ends the show at once, as a failure: the
// ad system waits for the finished flag.
void endDeclinedShow(cAdProviderBase& provider)
{
    // The error goes in first, so whoever sees the show finished already finds its outcome.
    provider.SetError(true);
    provider.SetFinished(true);
}

// The same module name has to be used for caching, for the ready test and for showing. "inapp"
// serves interstitials and "video" serves rewarded ads.
constexpr const char* kInAppModule = "inapp";
constexpr const char* kVideoModule = "video";

} // namespace

// ---------------------------------------------------------------------------
// AdMob

RTI_DEFINE_CLASS_WITH(cAdProviderAdMob, tAdProviderRTIClass)

void cAdProviderAdMob::InitClass(cClassRTIBase* rti, cAdProviderAdMob* p) { rti->AddParent<cAdProviderBase>(p); }

// Both delegates get a plain pointer to this provider, not a share in it, so they do not keep it
// alive. The destructor has to cut that link.
cAdProviderAdMob::cAdProviderAdMob()
    : cAdProviderBase(AdProvider_AdMob), m_InterstitialDelegate(std::make_shared<TOVAdMobDelegate>(this)),
      m_RewardedDelegate(std::make_shared<TOVAdMobRewardedDelegate>(this))
{
}

cAdProviderAdMob::~cAdProviderAdMob()
{
    // The back pointers go first: a callback that still reaches a delegate after this finds null
    // and returns.
    m_InterstitialDelegate->m_AdProvider = nullptr;
    m_RewardedDelegate->m_AdProvider = nullptr;
    // Two interstitials can carry the same delegate, the one loading or ready and the one last
    // presented, so both are detached.
    Net::AdMob::SetDelegate(m_Interstitial, nullptr);
    Net::AdMob::SetDelegate(m_ShownInterstitial, nullptr);
    // The rewarded video is one shared object of the library, so this call names the delegate to
    // remove and not an ad.
    Net::AdMob::DetachRewardedDelegate(m_RewardedDelegate.get());
}

void cAdProviderAdMob::OnStartUp()
{
    RequestGADObject();
    RequestRewardedVideo();
}

// Makes a fresh interstitial for every load and puts it in m_Interstitial. An ad being shown must
// already be in m_ShownInterstitial by then, because its place is overwritten here.
void cAdProviderAdMob::RequestGADObject()
{
    Net::AdObjectPtr interstitial = Net::AdMob::CreateInterstitial(networkText(m_AppID));
    // The delegate is set before the load starts, so that an early result is not lost.
    Net::AdMob::SetDelegate(interstitial, m_InterstitialDelegate);
    Net::AdMob::LoadRequest(interstitial);
    m_Interstitial = interstitial;
}

// Runs at start-up and again from the delegate after a reward or a close, so that another video is
// loaded for the next show.
void cAdProviderAdMob::RequestRewardedVideo()
{
    m_RewardedVideo = Net::AdMob::SharedRewardedVideo();
    Net::AdMob::SetRewardedDelegate(m_RewardedDelegate);
    Net::AdMob::LoadRewarded(networkText(m_RewardedZoneID));
}

// Besides answering, each check stores the name of the network that filled the ad as extra info,
// or an empty text when no ad is ready.
bool cAdProviderAdMob::IsInterstitialAdAvailable()
{
    const bool ready = Net::AdMob::IsReady(m_Interstitial);
    const std::string network = ready ? Net::AdMob::AdNetworkClassName(m_Interstitial) : std::string();
    SetExtraInfo(Qv::String(networkView(network)));
    return ready;
}

// The presented ad is recorded in m_ShownInterstitial before the next request replaces
// m_Interstitial; the delegate needs that record to tell the two apart. A declined ad is replaced
// as well, since the request at the end runs on both paths.
void cAdProviderAdMob::ShowInterstitialAd()
{
    Net::AdObjectPtr shown = m_Interstitial;
    if (!Net::AdMob::Present(shown, applicationRootViewController()))
        endDeclinedShow(*this);
    else
        m_ShownInterstitial = shown;
    // The next one loads while this one shows.
    RequestGADObject();
}

bool cAdProviderAdMob::IsRewardedAdAvailable() { return Net::AdMob::IsRewardedReady(); }

void cAdProviderAdMob::ShowRewardedAd()
{
    // Cleared before presenting, so a reward left from an earlier show cannot make this one count
    // as rewarded.
    m_RewardedDelegate->m_Rewarded = false;
    if (!Net::AdMob::PresentRewarded(applicationRootViewController()))
        endDeclinedShow(*this);
}

void TOVAdMobDelegate::interstitialDidFailToReceiveAd(Net::cAdObject* interstitial, const std::string& error)
{
    if (!m_AdProvider)
        return;
    adLog(Qv::LogNotice, "interstitial failed to load", error);
    // Drops the network name that an availability check may have stored.
    m_AdProvider->SetExtraInfo(Qv::String());
    // The next interstitial loads while one shows: its failure is not the
    // shown one's end.
    Net::cAdObject* shown = m_AdProvider->GetShownInterstitial();
    // With A on screen and B loading, a failure of B finds shown == A and returns, so A's show
    // goes on. With no shown ad recorded, the failure falls through and is reported as an ended
    // show with an error.
    if (shown && shown != interstitial)
        return;
    m_AdProvider->EndInterstitialShow();
    m_AdProvider->SetError(true);
    m_AdProvider->SetFinished(true);
}

// This callback and the next two only log. The show ends in interstitialDidDismissScreen, so the
// flags must stay untouched until then.
void TOVAdMobDelegate::interstitialWillPresentScreen(Net::cAdObject*)
{
    if (m_AdProvider)
        log_ads.log_(Qv::LogInfo, "interstitial will present");
}

void TOVAdMobDelegate::interstitialWillDismissScreen(Net::cAdObject*)
{
    if (m_AdProvider)
        log_ads.log_(Qv::LogInfo, "interstitial will dismiss");
}

void TOVAdMobDelegate::interstitialWillLeaveApplication(Net::cAdObject*)
{
    if (m_AdProvider)
        log_ads.log_(Qv::LogInfo, "interstitial will leave the application");
}

void TOVAdMobDelegate::interstitialDidDismissScreen(Net::cAdObject* interstitial)
{
    if (!m_AdProvider)
        return;
    log_ads.log_(Qv::LogInfo, "interstitial dismissed");
    Net::cAdObject* shown = m_AdProvider->GetShownInterstitial();
    // A dismissal of some other interstitial does not end the recorded show. When none is
    // recorded, any dismissal is accepted.
    if (shown && shown != interstitial)
        return;
    m_AdProvider->EndInterstitialShow();
    m_AdProvider->SetFinished(true);
}

// Notes the reward and ends the show without touching the error flag; rewardBasedVideoAdDidClose
// settles that from m_Rewarded.
void TOVAdMobRewardedDelegate::rewardBasedVideoAdDidRewardUser(Net::cAdObject*)
{
    if (!m_AdProvider)
        return;
    m_Rewarded = true;
    m_AdProvider->SetFinished(true);
    m_AdProvider->RequestRewardedVideo();
}

void TOVAdMobRewardedDelegate::rewardBasedVideoAdDidClose(Net::cAdObject*)
{
    if (!m_AdProvider)
        return;
    // Reward and then close gives m_Rewarded true and error false; a close alone gives error true.
    // The note is cleared afterwards, so it counts for one close only.
    m_AdProvider->SetError(!m_Rewarded);
    m_AdProvider->SetFinished(true);
    m_Rewarded = false;
    m_AdProvider->RequestRewardedVideo();
}

void TOVAdMobRewardedDelegate::rewardBasedVideoAdWillLeaveApplication(Net::cAdObject*)
{
    // Leaving the application ends the wait but leaves the error flag as it was.
    if (m_AdProvider)
        m_AdProvider->SetFinished(true);
}

void TOVAdMobRewardedDelegate::rewardBasedVideoAdDidFailToLoad(Net::cAdObject*, const std::string& error)
{
    if (!m_AdProvider)
        return;
    adLog(Qv::LogNotice, "rewarded video failed to load", error);
    m_AdProvider->SetError(true);
    m_AdProvider->SetFinished(true);
}

// ---------------------------------------------------------------------------
// AdColony

RTI_DEFINE_CLASS_WITH(cAdProviderAdColony, tAdProviderRTIClass)

void cAdProviderAdColony::InitClass(cClassRTIBase* rti, cAdProviderAdColony* p) { rti->AddParent<cAdProviderBase>(p); }

// One delegate serves both zones. Its callbacks ignore the zone name, as they all report to the
// same pair of flags.
cAdProviderAdColony::cAdProviderAdColony()
    : cAdProviderBase(AdProvider_AdColony), m_Delegate(std::make_shared<TOVAdColonyDelegate>(this))
{
}

cAdProviderAdColony::~cAdProviderAdColony()
{
    m_Delegate->m_AdProvider = nullptr;
    Net::AdColony::DetachDelegate(m_Delegate.get());
}

void cAdProviderAdColony::OnStartUp()
{
    // Both zones are announced in this one call, so the application and zone identifiers must be
    // set before start-up.
    Net::AdColony::Configure(networkText(m_AppID), {networkText(m_ZoneID), networkText(m_RewardedZoneID)}, m_Delegate,
                              true);
}

namespace {
bool adColonyZoneReady(const Qv::String& zone)
{
    // Status 2 and 3 both count as ready; any other value, 1 for example, makes the zone
    // unavailable.
    const int status = Net::AdColony::ZoneStatus(networkText(zone));
    return status == 2 || status == 3;
}
} // namespace

bool cAdProviderAdColony::IsInterstitialAdAvailable() { return adColonyZoneReady(m_ZoneID); }

void cAdProviderAdColony::ShowInterstitialAd()
{
    if (!Net::AdColony::PlayVideoAd(networkText(m_ZoneID), m_Delegate, false))
        endDeclinedShow(*this);
}

bool cAdProviderAdColony::IsRewardedAdAvailable() { return adColonyZoneReady(m_RewardedZoneID); }

void cAdProviderAdColony::ShowRewardedAd()
{
    // Differs from the interstitial call in the zone and in the last argument, which is true here
    // and false there.
    if (!Net::AdColony::PlayVideoAd(networkText(m_RewardedZoneID), m_Delegate, true))
        endDeclinedShow(*this);
}

// Leaves the error flag alone, so a result already set by onAdColonyV4VCReward is not overwritten.
void TOVAdColonyDelegate::onAdColonyAdFinishedInZone(const std::string&)
{
    if (m_AdProvider)
        m_AdProvider->SetFinished(true);
}

void TOVAdColonyDelegate::onAdColonyAdAttemptFinished(bool shown, const std::string&)
{
    // An attempt that showed nothing is the library's display failure.
    if (m_AdProvider && !shown) {
        m_AdProvider->SetError(true);
        m_AdProvider->SetFinished(true);
    }
}

void TOVAdColonyDelegate::onAdColonyV4VCReward(bool success, const std::string&)
{
    if (!m_AdProvider)
        return;
    // Written both ways: a granted reward clears the error and a refused one sets it.
    m_AdProvider->SetError(!success);
    m_AdProvider->SetFinished(true);
}

// ---------------------------------------------------------------------------
// Leadbolt

RTI_DEFINE_CLASS_WITH(cAdProviderLeadbolt, tAdProviderRTIClass)

void cAdProviderLeadbolt::InitClass(cClassRTIBase* rti, cAdProviderLeadbolt* p) { rti->AddParent<cAdProviderBase>(p); }

cAdProviderLeadbolt::cAdProviderLeadbolt()
    : cAdProviderBase(AdProvider_Leadbolt), m_Delegate(std::make_shared<TOVLeadboltDelegate>(this))
{
}

cAdProviderLeadbolt::~cAdProviderLeadbolt()
{
    m_Delegate->m_AdProvider = nullptr;
    Net::Leadbolt::DetachDelegate(m_Delegate.get());
}

void cAdProviderLeadbolt::OnStartUp()
{
    // The delegate is in place before the session starts and the modules are cached, so it can
    // receive the results of both.
    Net::Leadbolt::SetModuleDelegate(m_Delegate);
    Net::Leadbolt::StartSession(networkText(m_AppID), 1);
    Net::Leadbolt::CacheModule(kInAppModule);
    Net::Leadbolt::CacheModule(kVideoModule);
}

bool cAdProviderLeadbolt::IsInterstitialAdAvailable() { return Net::Leadbolt::IsAdReady(kInAppModule); }

void cAdProviderLeadbolt::ShowInterstitialAd() { ShowModule(kInAppModule); }

bool cAdProviderLeadbolt::IsRewardedAdAvailable() { return Net::Leadbolt::IsAdReady(kVideoModule); }

void cAdProviderLeadbolt::ShowRewardedAd() { ShowModule(kVideoModule); }

// There are three outcomes: a module that is not ready finishes at once, a refused show finishes
// with an error, and an accepted show stays open until a delegate callback finishes it.
void cAdProviderLeadbolt::ShowModule(const char* module)
{
    // A module that is not ready ends the show at once, without error.
    if (!Net::Leadbolt::IsAdReady(module)) {
        m_Finished = true;
        return;
    }
    if (!Net::Leadbolt::ShowModule(module, applicationRootViewController()))
        endDeclinedShow(*this);
}

void TOVLeadboltDelegate::onModuleCached(const std::string& module)
{
    if (m_AdProvider)
        adLog(Qv::LogInfo, "Ad cached successfully", module);
}

void TOVLeadboltDelegate::onModuleLoaded(const std::string& module)
{
    if (m_AdProvider)
        adLog(Qv::LogInfo, "Ad loaded successfully", module);
}

void TOVLeadboltDelegate::onModuleClicked(const std::string& module)
{
    if (m_AdProvider)
        adLog(Qv::LogInfo, "Ad clicked by user", module);
}

void TOVLeadboltDelegate::onModuleClosed(const std::string& module)
{
    if (!m_AdProvider)
        return;
    adLog(Qv::LogInfo, "Ad closed by user", module);
    // The error flag is not cleared here, so a skipped video reported by onMediaFinished still
    // counts as failed after the close.
    m_AdProvider->SetFinished(true);
}

void TOVLeadboltDelegate::onModuleFailed(const std::string& module, const std::string& error, bool cached)
{
    if (!m_AdProvider)
        return;
    // For module "video" and error "timeout" with cached false, the line reads "Ad failed to
    // display - video (timeout)". A failure to cache is logged in the same form but changes no
    // flag.
    adLog(Qv::LogNotice, cached ? "Ad failed to cache" : "Ad failed to display", module + " (" + error + ")");
    // A module that could not be displayed ends the show on screen.
    if (!cached) {
        m_AdProvider->SetError(true);
        m_AdProvider->SetFinished(true);
    }
}

void TOVLeadboltDelegate::onMediaFinished(bool viewCompleted)
{
    if (!m_AdProvider)
        return;
    log_ads.log_(Qv::LogInfo, viewCompleted ? "User finished watching rewarded video"
                                            : "User skipped watching rewarded video");
    m_AdProvider->SetFinished(true);
    // A skipped video counts as a failed show; a fully watched one leaves the error flag as it is.
    if (!viewCompleted)
        m_AdProvider->SetError(true);
}

// ---------------------------------------------------------------------------
// Chartboost

RTI_DEFINE_CLASS_WITH(cAdProviderChartboost, tAdProviderRTIClass)

void cAdProviderChartboost::InitClass(cClassRTIBase* rti, cAdProviderChartboost* p)
{
    rti->AddParent<cAdProviderBase>(p);
}

cAdProviderChartboost::cAdProviderChartboost()
    : cAdProviderBase(AdProvider_Chartboost), m_Delegate(std::make_shared<TOVChartboostDelegate>(this))
{
}

cAdProviderChartboost::~cAdProviderChartboost()
{
    m_Delegate->m_AdProvider = nullptr;
    Net::Chartboost::DetachDelegate(m_Delegate.get());
}

void cAdProviderChartboost::OnStartUp()
{
    Net::Chartboost::StartWithAppId(networkText(m_AppID), networkText(m_AppSignature), m_Delegate);
    Net::Chartboost::SetShouldRequestInterstitialsInFirstSession(true);
    // Caching, checks and shows all use the home screen location. Changing it in one place would
    // make the checks ask about a location that was not cached.
    Net::Chartboost::CacheInterstitial(Net::Chartboost::LocationHomeScreen);
    Net::Chartboost::CacheRewardedVideo(Net::Chartboost::LocationHomeScreen);
    Net::Chartboost::CacheMoreApps(Net::Chartboost::LocationHomeScreen);
}

bool cAdProviderChartboost::IsInterstitialAdAvailable()
{
    // Each check also asks for an ad to be cached, so a check that fails now can succeed when
    // repeated later.
    Net::Chartboost::CacheInterstitial(Net::Chartboost::LocationHomeScreen);
    return Net::Chartboost::HasInterstitial(Net::Chartboost::LocationHomeScreen);
}

void cAdProviderChartboost::ShowInterstitialAd()
{
    if (!Net::Chartboost::ShowInterstitial(Net::Chartboost::LocationHomeScreen))
        endDeclinedShow(*this);
}

bool cAdProviderChartboost::IsRewardedAdAvailable()
{
    return Net::Chartboost::HasRewardedVideo(Net::Chartboost::LocationHomeScreen);
}

void cAdProviderChartboost::ShowRewardedAd()
{
    // A completion from an earlier show would otherwise hide that this one was closed early.
    m_Delegate->m_Completed = false;
    if (!Net::Chartboost::ShowRewardedVideo(Net::Chartboost::LocationHomeScreen))
        endDeclinedShow(*this);
}

// Dismissal and close are separate callbacks, and either one is enough to end the show.
void TOVChartboostDelegate::didDismissInterstitial(const std::string&)
{
    if (m_AdProvider)
        m_AdProvider->SetFinished(true);
}

void TOVChartboostDelegate::didCloseInterstitial(const std::string&)
{
    if (m_AdProvider)
        m_AdProvider->SetFinished(true);
}

void TOVChartboostDelegate::didFailToLoadInterstitial(const std::string&, bool display)
{
    // A failed cache is no show; a failed display ends the one asked for.
    if (m_AdProvider && display) {
        m_AdProvider->SetError(true);
        m_AdProvider->SetFinished(true);
    }
}

void TOVChartboostDelegate::didCompleteRewardedVideo(const std::string&, int)
{
    if (!m_AdProvider)
        return;
    // Set so that the dismissal or close that follows does not turn a completed video into an
    // error.
    m_Completed = true;
    m_AdProvider->SetFinished(true);
}

// Shared by dismissal and close. m_Completed is not reset here, so when both arrive for one video
// they reach the same verdict; ShowRewardedAd resets it.
void TOVChartboostDelegate::EndRewarded()
{
    if (!m_AdProvider)
        return;
    // Closed before its completion: the player gets no reward.
    if (!m_Completed)
        m_AdProvider->SetError(true);
    m_AdProvider->SetFinished(true);
}

void TOVChartboostDelegate::didDismissRewardedVideo(const std::string&) { EndRewarded(); }

void TOVChartboostDelegate::didCloseRewardedVideo(const std::string&) { EndRewarded(); }

void TOVChartboostDelegate::didFailToLoadRewardedVideo(const std::string&, bool display)
{
    // As for interstitials, a failure while only caching is ignored, since no show is waiting for
    // it.
    if (m_AdProvider && display) {
        m_AdProvider->SetError(true);
        m_AdProvider->SetFinished(true);
    }
}

// ---------------------------------------------------------------------------
// Unity Ads

RTI_DEFINE_CLASS_WITH(cAdProviderUnityAds, tAdProviderRTIClass)

void cAdProviderUnityAds::InitClass(cClassRTIBase* rti, cAdProviderUnityAds* p) { rti->AddParent<cAdProviderBase>(p); }

cAdProviderUnityAds::cAdProviderUnityAds()
    : cAdProviderBase(AdProvider_UnityAds), m_Delegate(std::make_shared<TOVUnityAdDelegate>(this))
{
}

cAdProviderUnityAds::~cAdProviderUnityAds()
{
    m_Delegate->m_AdProvider = nullptr;
    Net::UnityAds::DetachDelegate(m_Delegate.get());
}

void cAdProviderUnityAds::OnStartUp()
{
    // The view controller is handed over once here; the later Show call takes none.
    Net::UnityAds::StartWithGameId(networkText(m_AppID), applicationRootViewController());
    Net::UnityAds::SetDelegate(m_Delegate);
}

bool cAdProviderUnityAds::IsInterstitialAdAvailable()
{
    // CanShow and Show take no zone and work on the one set last, so the zone has to be selected
    // before each of them.
    Net::UnityAds::SetZone(networkText(m_ZoneID));
    return Net::UnityAds::CanShow();
}

bool cAdProviderUnityAds::IsRewardedAdAvailable()
{
    Net::UnityAds::SetZone(networkText(m_RewardedZoneID));
    return Net::UnityAds::CanShow();
}

void cAdProviderUnityAds::ShowInterstitialAd()
{
    if (!ShowZone(m_ZoneID))
        endDeclinedShow(*this);
}

void cAdProviderUnityAds::ShowRewardedAd()
{
    if (!ShowZone(m_RewardedZoneID))
        endDeclinedShow(*this);
}

bool cAdProviderUnityAds::ShowZone(const Qv::String& zone)
{
    // Selected again because a check may have changed it: if the rewarded zone was checked last,
    // an interstitial show would otherwise run with the rewarded zone.
    Net::UnityAds::SetZone(networkText(zone));
    // Both results of the previous show are cleared before Show, so the callbacks start from a
    // clean state. If Show refuses, the caller sets the error again.
    m_Error = false;
    m_Delegate->m_Completed = false;
    return Net::UnityAds::Show();
}

void TOVUnityAdDelegate::unityAdsVideoCompleted(const std::string&, bool skipped)
{
    if (!m_AdProvider)
        return;
    // Set for a skipped video too. The error then comes from skipped, and unityAdsDidHide leaves
    // that result alone.
    m_Completed = true;
    m_AdProvider->SetError(skipped);
    m_AdProvider->SetFinished(true);
}

void TOVUnityAdDelegate::unityAdsDidHide()
{
    if (!m_AdProvider)
        return;
    // Hidden before the video completed: no reward.
    if (!m_Completed)
        m_AdProvider->SetError(true);
    // Reset only after the test above, so the completion counts for this hide and not for a later
    // one.
    m_Completed = false;
    m_AdProvider->SetFinished(true);
}

void TOVUnityAdDelegate::unityAdsFetchFailed()
{
    if (m_AdProvider)
        m_AdProvider->SetFinished(true);
}

// ---------------------------------------------------------------------------

void AdSystem::MaskConfigurationParameters()
{
    // A name for which no parameter is found gives null and is passed over, so not all four need
    // to exist.
    for (const char* name : {"AdSystem_IOS", "AdSystem_AMAZON", "AdSystem_ANDROID", "AdSystem_ANDROID_IRONSOURCE"})
        if (PlatformLib::GameServerParameterBase* parameter =
                PlatformLib::GameServerTelemetry::Get()->GetParameter(Qv::PureString(name)))
            parameter->SetMasked(true);
}
