#pragma once
// The ad system: builds its providers from the server's advertising text
// ("AdSystem_IOS"), starts them, answers whether an advertisement can be
// shown for a placement, chooses one provider at random by weight, shows
// the advertisement with the game's sound silenced and restores the sound
// when the provider reports the end.
//
// It is a service stepped once a frame; the show operations and the two
// change handlers only write the next state or a flag, which the next frame
// acts on. It installs itself behind the lower libraries' ad-system
// declaration (ad_system.h). Main thread only.
#include "AdSystem/AdProviderBase.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Singleton.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "ad_system.h"
#include "base/dynamicarray.h"
#include "base/sharedobject.h"

namespace PlatformLib {
class Serializer;
}

class cAdSystemManagerImpl : public PlatformLib::Singleton<cAdSystemManagerImpl>,
                             public PlatformLib::Service,
                             public cAdSystemManager {
    RTI_DECLARE_ABSTRACT_CLASS(cAdSystemManagerImpl)
    friend class PlatformLib::Singleton<cAdSystemManagerImpl>;

public:
    using PlatformLib::Singleton<cAdSystemManagerImpl>::Get;
    enum eState { StateIdle = 0, StateStarting = 1, StateShowing = 2 };

    // Creates the manager (once) and installs it behind the declaration.
    static cAdSystemManagerImpl* Install();

    ~cAdSystemManagerImpl() override;

    bool IsInstersitialAdAvailable(int placement, bool report) override;
    bool IsRewardedAdAvailable(int placement, bool report) override;
    void ShowInterstitialAd(int placement) override;
    void ShowRewardedAd(int placement) override;
    bool IsInterstitialAdOnProgress() const override { return m_State == StateShowing; }
    // The remote data's ad-system member is not read: the providers come
    // from the server's text alone.
    void LoadFrom(const Qv::PureString& fileName, Qv::FileSystem* fileSystem) override;

    void OnOnlineConfigChanged(const PlatformLib::Serializer& serializer, PlatformLib::eTitleConfigSource source);
    void OnVOZDataChanged();

    bool OnWork(double dt) override;

    int GetState() const { return m_State; }
    int GetNextState() const { return m_NextState; }
    const Qv::DynamicArray<Qv::SharedPointer<cAdProviderBase>>& GetProviders() const { return m_Providers; }
    cAdProviderBase* GetCurrentProvider() const { return m_CurrentProvider.get(); }

    // Builds providers from an advertising text in the refusing mode: every
    // top-level object must be a provider; a text that does not parse, names
    // anything else, a missing template, includes, or holds a value that
    // does not parse is refused whole (false, one log line, nothing kept).
    static bool BuildProviders(const Qv::PureString& text, Qv::DynamicArray<Qv::SharedPointer<cAdProviderBase>>& out);

private:
    cAdSystemManagerImpl();

    enum eKind { KindInterstitial, KindRewarded };
    bool CheckAvailability(eKind kind, int placement, bool report);
    void Show(eKind kind, int placement);
    void ApplyConfiguration();
    void WatchAdvertisement();
    void SilenceSound();
    void RestoreSound();

    int m_State = StateIdle;
    int m_NextState = StateIdle;
    Qv::DynamicArray<Qv::SharedPointer<cAdProviderBase>> m_Providers;
    Qv::SharedPointer<cAdProviderBase> m_CurrentProvider;
    bool m_ConfigChanged = false;
    // A remote-data change asks for a start-up pass, run from the idle state
    // like the configuration change (never in the middle of a show).
    bool m_StartUpRequested = false;
    PlatformLib::EventHandler<void(const PlatformLib::Serializer&, PlatformLib::eTitleConfigSource)> m_ConfigHandler;
    PlatformLib::EventHandler<void()> m_DataChangedHandler;
};
