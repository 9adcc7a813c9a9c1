#pragma once
// The providers of the five advertising networks: each puts its network's
// client library behind the provider interface and turns the library's
// callbacks, through small delegate objects of its own, into the finished
// and error flags the ad system polls once a frame.
//
// A delegate holds its provider without a reference (m_AdProvider). The
// provider's destructor clears that pointer and detaches the delegate from
// its library, so a callback the library had already posted is dropped
// instead of reaching a provider that is gone (providers go at every
// configuration reload).
//
// Every show ends: a close, dismissal or display failure sets the finished
// flag, with the error flag unless a reward or completion was seen. Main
// thread only.
#include <memory>
#include <string>

#include "AdSystem/AdProviderBase.h"
#include "_linux/AdNetworkLibraries.h"

class cAdProviderAdMob;
class cAdProviderAdColony;
class cAdProviderLeadbolt;
class cAdProviderChartboost;
class cAdProviderUnityAds;

// ---------------------------------------------------------------------------
// AdMob: interstitials (served by mediation adapters too) and the shared
// rewarded video.

class TOVAdMobDelegate : public AdNetworkLibraries::cAdMobInterstitialListener {
public:
    explicit TOVAdMobDelegate(cAdProviderAdMob* provider) : m_AdProvider(provider) {}
    void interstitialDidReceiveAd(AdNetworkLibraries::cAdObject*) override {}
    void interstitialDidFailToReceiveAd(AdNetworkLibraries::cAdObject* interstitial, const std::string& error) override;
    void interstitialWillPresentScreen(AdNetworkLibraries::cAdObject*) override;
    void interstitialWillDismissScreen(AdNetworkLibraries::cAdObject*) override;
    void interstitialDidDismissScreen(AdNetworkLibraries::cAdObject* interstitial) override;
    void interstitialWillLeaveApplication(AdNetworkLibraries::cAdObject*) override;

    cAdProviderAdMob* m_AdProvider;
};

class TOVAdMobRewardedDelegate : public AdNetworkLibraries::cAdMobRewardedListener {
public:
    explicit TOVAdMobRewardedDelegate(cAdProviderAdMob* provider) : m_AdProvider(provider) {}
    void rewardBasedVideoAdDidReceiveAd(AdNetworkLibraries::cAdObject*) override {}
    void rewardBasedVideoAdDidOpen(AdNetworkLibraries::cAdObject*) override {}
    void rewardBasedVideoAdDidStartPlaying(AdNetworkLibraries::cAdObject*) override {}
    void rewardBasedVideoAdDidRewardUser(AdNetworkLibraries::cAdObject*) override;
    void rewardBasedVideoAdDidClose(AdNetworkLibraries::cAdObject*) override;
    void rewardBasedVideoAdWillLeaveApplication(AdNetworkLibraries::cAdObject*) override;
    void rewardBasedVideoAdDidFailToLoad(AdNetworkLibraries::cAdObject*, const std::string& error) override;

    cAdProviderAdMob* m_AdProvider;
    // The reward of the video on screen: latched until its close, which then
    // ends it as a success even when both arrive before the ad system looks.
    bool m_Rewarded = false;
};

class cAdProviderAdMob : public cAdProviderBase {
    RTI_DECLARE_CLASS_WITH(cAdProviderAdMob, tAdProviderRTIClass)
public:
    cAdProviderAdMob();
    ~cAdProviderAdMob() override;

    void OnStartUp() override;
    bool IsInterstitialAdAvailable() override;
    void ShowInterstitialAd() override;
    bool IsRewardedAdAvailable() override;
    void ShowRewardedAd() override;

    // A new interstitial for the ad unit "AppID", loading, in place of the
    // one held.
    void RequestGADObject();
    // The shared rewarded video, loading for the ad unit "RewardedZoneID".
    void RequestRewardedVideo();

    // The interstitial on screen until its dismissal (null otherwise): a
    // callback of any other interstitial does not end its show.
    AdNetworkLibraries::cAdObject* GetShownInterstitial() const { return m_ShownInterstitial.get(); }
    void EndInterstitialShow() { m_ShownInterstitial.reset(); }

private:
    AdNetworkLibraries::AdObjectPtr m_Interstitial;
    AdNetworkLibraries::AdObjectPtr m_RewardedVideo;
    std::shared_ptr<TOVAdMobDelegate> m_InterstitialDelegate;
    std::shared_ptr<TOVAdMobRewardedDelegate> m_RewardedDelegate;
    AdNetworkLibraries::AdObjectPtr m_ShownInterstitial;
};

// ---------------------------------------------------------------------------
// AdColony: an interstitial zone ("ZoneID") and a rewarded one
// ("RewardedZoneID").

class TOVAdColonyDelegate : public AdNetworkLibraries::cAdColonyListener {
public:
    explicit TOVAdColonyDelegate(cAdProviderAdColony* provider) : m_AdProvider(provider) {}
    void onAdColonyAdStartedInZone(const std::string&) override {}
    void onAdColonyAdFinishedInZone(const std::string&) override;
    void onAdColonyAdAttemptFinished(bool shown, const std::string&) override;
    void onAdColonyAdAvailabilityChange(bool, const std::string&) override {}
    void onAdColonyV4VCReward(bool success, const std::string&) override;

    cAdProviderAdColony* m_AdProvider;
};

class cAdProviderAdColony : public cAdProviderBase {
    RTI_DECLARE_CLASS_WITH(cAdProviderAdColony, tAdProviderRTIClass)
public:
    cAdProviderAdColony();
    ~cAdProviderAdColony() override;

    void OnStartUp() override;
    bool IsInterstitialAdAvailable() override;
    void ShowInterstitialAd() override;
    bool IsRewardedAdAvailable() override;
    void ShowRewardedAd() override;

private:
    std::shared_ptr<TOVAdColonyDelegate> m_Delegate;
};

// ---------------------------------------------------------------------------
// Leadbolt: the modules "inapp" (interstitial) and "video" (rewarded).

class TOVLeadboltDelegate : public AdNetworkLibraries::cLeadboltListener {
public:
    explicit TOVLeadboltDelegate(cAdProviderLeadbolt* provider) : m_AdProvider(provider) {}
    void onModuleCached(const std::string& module) override;
    void onModuleLoaded(const std::string& module) override;
    void onModuleClicked(const std::string& module) override;
    void onModuleClosed(const std::string& module) override;
    void onModuleFailed(const std::string& module, const std::string& error, bool cached) override;
    void onMediaFinished(bool viewCompleted) override;

    cAdProviderLeadbolt* m_AdProvider;
};

class cAdProviderLeadbolt : public cAdProviderBase {
    RTI_DECLARE_CLASS_WITH(cAdProviderLeadbolt, tAdProviderRTIClass)
public:
    cAdProviderLeadbolt();
    ~cAdProviderLeadbolt() override;

    void OnStartUp() override;
    bool IsInterstitialAdAvailable() override;
    void ShowInterstitialAd() override;
    bool IsRewardedAdAvailable() override;
    void ShowRewardedAd() override;

private:
    void ShowModule(const char* module);
    std::shared_ptr<TOVLeadboltDelegate> m_Delegate;
};

// ---------------------------------------------------------------------------
// Chartboost: an interstitial and a rewarded video at the home-screen
// location.

class TOVChartboostDelegate : public AdNetworkLibraries::cChartboostListener {
public:
    explicit TOVChartboostDelegate(cAdProviderChartboost* provider) : m_AdProvider(provider) {}
    bool shouldRequestInterstitial(const std::string&) override { return true; }
    bool shouldDisplayInterstitial(const std::string&) override { return true; }
    bool shouldDisplayRewardedVideo(const std::string&) override { return true; }
    bool shouldDisplayMoreApps(const std::string&) override { return true; }
    void didDismissInterstitial(const std::string&) override;
    void didCloseInterstitial(const std::string&) override;
    void didFailToLoadInterstitial(const std::string&, bool display) override;
    void didCompleteRewardedVideo(const std::string&, int reward) override;
    void didDismissRewardedVideo(const std::string&) override;
    void didCloseRewardedVideo(const std::string&) override;
    void didFailToLoadRewardedVideo(const std::string&, bool display) override;

    cAdProviderChartboost* m_AdProvider;
    // The rewarded video on screen was completed with its reward.
    bool m_Completed = false;

private:
    void EndRewarded();
};

class cAdProviderChartboost : public cAdProviderBase {
    RTI_DECLARE_CLASS_WITH(cAdProviderChartboost, tAdProviderRTIClass)
public:
    cAdProviderChartboost();
    ~cAdProviderChartboost() override;

    void OnStartUp() override;
    bool IsInterstitialAdAvailable() override;
    void ShowInterstitialAd() override;
    bool IsRewardedAdAvailable() override;
    void ShowRewardedAd() override;

private:
    std::shared_ptr<TOVChartboostDelegate> m_Delegate;
};

// ---------------------------------------------------------------------------
// Unity Ads: the game id in "AppID", the zones "ZoneID" and
// "RewardedZoneID".

class TOVUnityAdDelegate : public AdNetworkLibraries::cUnityAdsListener {
public:
    explicit TOVUnityAdDelegate(cAdProviderUnityAds* provider) : m_AdProvider(provider) {}
    void unityAdsWillShow() override {}
    void unityAdsDidShow() override {}
    void unityAdsWillHide() override {}
    void unityAdsDidHide() override;
    void unityAdsWillLeaveApplication() override {}
    void unityAdsVideoStarted() override {}
    void unityAdsVideoCompleted(const std::string&, bool skipped) override;
    void unityAdsFetchCompleted() override {}
    void unityAdsFetchFailed() override;

    cAdProviderUnityAds* m_AdProvider;
    // The video on screen reported its completion (skipped or not).
    bool m_Completed = false;
};

class cAdProviderUnityAds : public cAdProviderBase {
    RTI_DECLARE_CLASS_WITH(cAdProviderUnityAds, tAdProviderRTIClass)
public:
    cAdProviderUnityAds();
    ~cAdProviderUnityAds() override;

    void OnStartUp() override;
    bool IsInterstitialAdAvailable() override;
    void ShowInterstitialAd() override;
    bool IsRewardedAdAvailable() override;
    void ShowRewardedAd() override;

private:
    bool ShowZone(const Qv::String& zone);
    std::shared_ptr<TOVUnityAdDelegate> m_Delegate;
};

namespace AdSystem {
// The advertising configuration texts ("AdSystem_IOS" and its three
// siblings) may carry a network's signature: their values never reach a log
// line or a text form. Called once the telemetry catalogue exists.
void MaskConfigurationParameters();
} // namespace AdSystem
