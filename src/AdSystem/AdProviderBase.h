#pragma once
// The advertising providers: the base every provider derives from, and the
// program's own provider, which shows its own video and page advertisements
// without an advertising network.
//
// Providers are configured objects: the ad system builds them from the
// server's advertising text, one structure per provider whose "Class" names
// the provider class and whose other keys are its properties. A provider
// reports the end of a show through its finished and error flags, which the
// ad system polls once a frame. Main thread only.
#include "GUI/RTISystem/ClassRTI.h"
#include "base/dynamicarray.h"
#include "base/istring.h"
#include "base/log.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"

namespace Qv {
struct ConfigNode;
}

// The channel of the ad system's messages.
extern Qv::Log log_ads;

enum eAdProvider : int {
    AdProvider_None = -1,
    AdProvider_Chartboost = 0,
    AdProvider_AdColony = 1,
    AdProvider_UnityAds = 2,
    AdProvider_AdMob = 3,
    AdProvider_Qan = 4,
    AdProvider_Leadbolt = 5,
};

// The class object of the providers: keys that are no property reach the
// provider's SerializeCustom.
class tAdProviderRTIClass : public tClassRTI {
public:
    using tClassRTI::tClassRTI;
    void SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
};

class cAdProviderBase : public Qv::SharedObject {
    RTI_DECLARE_CLASS_WITH(cAdProviderBase, tAdProviderRTIClass)
public:
    cAdProviderBase() = default;
    virtual ~cAdProviderBase();
    cAdProviderBase(const cAdProviderBase&) = delete;
    cAdProviderBase& operator=(const cAdProviderBase&) = delete;

    // Configuration keys that are no property.
    virtual void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer);
    virtual void OnStartUp() {}
    virtual bool IsInterstitialAdAvailable() { return false; }
    virtual void ShowInterstitialAd() {}
    virtual bool IsRewardedAdAvailable() { return false; }
    virtual void ShowRewardedAd() {}
    virtual bool IsOfferWallAvailable() { return false; }

    eAdProvider GetProvider() const { return m_Provider; }
    // The name, or "name/extra info" when there is an extra info.
    Qv::String GetInfo() const;
    void SetExtraInfo(const Qv::String& info) { m_ExtraInfo = info; }
    // The weight of the choice among providers: the server parameter
    // "AdProviderWeight_<name>", 100 without one.
    long long GetPriority() const;
    bool IsFinished() const { return m_Finished; }
    void SetFinished(bool finished) { m_Finished = finished; }
    bool IsError() const { return m_Error; }
    void SetError(bool error) { m_Error = error; }

    // A value of the configuration that did not parse (the text that built
    // the provider is refused whole): the first key so refused, empty
    // without one.
    const Qv::String& GetRejectedKey() const { return m_RejectedKey; }
    void RejectValue(const Qv::PureString& key, const Qv::PureString& text);

    const Qv::String& GetName() const { return m_Name; }
    long long GetConfiguredPriority() const { return m_Priority; }
    const Qv::String& GetAppID() const { return m_AppID; }
    const Qv::String& GetAppSignature() const { return m_AppSignature; }
    const Qv::String& GetZoneID() const { return m_ZoneID; }
    const Qv::String& GetRewardedZoneID() const { return m_RewardedZoneID; }

    // The property setters ("Provider" keeps the class's own kind).
    void SetProviderKey(int kind);
    void SetName(Qv::String name) { m_Name = static_cast<Qv::String&&>(name); }
    void SetConfiguredPriority(long long priority) { m_Priority = priority; }

protected:
    explicit cAdProviderBase(eAdProvider kind) : m_Provider(kind) {}
    // The provider's own kind (never changed by the configuration).
    eAdProvider m_Provider = AdProvider_None;
    Qv::String m_Name;
    Qv::String m_ExtraInfo;
    long long m_Priority = 0;
    Qv::String m_AppID;
    Qv::String m_AppSignature;
    Qv::String m_ZoneID;
    Qv::String m_RewardedZoneID;
    bool m_Finished = true;
    bool m_Error = false;
    Qv::String m_RejectedKey;
};

// The program's own provider, without its platform side: entries of a
// video and a page, one chosen by weight for each show; the video plays,
// then the page shows, then the show has finished.
class cAdProviderQanBase : public cAdProviderBase {
public:
    struct sAdEntry {
        Qv::IString ID;
        Qv::IString VideoURL;
        Qv::IString VideoPing;
        Qv::IString URL;
        Qv::IString Ping;
        int Priority = 0;
    };
    enum ePhase { PhaseIdle = 0, PhaseVideo = 1, PhasePage = 2 };
    // The end reports' actions: the video or page ended, play the video
    // again, skip the page.
    static constexpr int ActionEnded = 0;
    static constexpr int ActionReplay = 1;
    static constexpr int ActionSkipPage = 2;

    cAdProviderQanBase() : cAdProviderBase(AdProvider_Qan) {}

    // "Ads": a list of entries; it replaces the entries.
    void SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer) override;
    bool IsInterstitialAdAvailable() override;
    void ShowInterstitialAd() override;
    bool IsRewardedAdAvailable() override;
    void ShowRewardedAd() override;

    virtual void ShowVideo(const Qv::PureString& address) = 0;
    virtual void ShowHtml(const Qv::PureString& address) = 0;
    virtual void PingUrl(const Qv::PureString& address) = 0;

    // The chosen entry's ID, "UNKNOWN" without one.
    Qv::String GetAdEntryID() const;
    // The platform side's report that the video or the page ended.
    void OnFinished(bool error, int action);

    int GetPhase() const { return m_Phase; }
    int GetChosenEntry() const { return m_ChosenEntry; }
    const Qv::DynamicArray<sAdEntry>& GetEntries() const { return m_Entries; }

protected:
    void StartVideo();
    void StartHtml();

    int m_Phase = PhaseIdle;
    Qv::DynamicArray<sAdEntry> m_Entries;
    int m_ChosenEntry = -1;
};

namespace AdSystem {
// The weighted draw of the ad system and the own provider: d from 0 to the
// sum of the weights (negative weights count as 0; the sum is clamped to 32
// bits) with the global generator; the first weight >= d wins, else d
// loses that weight. The chosen index, -1 when nothing was chosen.
int DrawWeighted(const Qv::DynamicArray<long long>& weights);
} // namespace AdSystem
