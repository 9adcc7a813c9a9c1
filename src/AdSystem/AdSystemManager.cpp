/*
 * Chooses an advertising provider by weight, runs one show at a time and keeps the game's sound
 * silent while it lasts. Configuration and data events only set flags; OnWork acts on them when
 * idle, so providers are not replaced or restarted under a running show. Show starts a provider
 * and requests the showing state, after which WatchAdvertisement polls the provider's finished
 * flag each frame. Requests go into m_NextState, and OnWork copies it to m_State at the end of the
 * frame, so code that must know whether a show runs has to test both.
 */
#include "AdSystem/AdSystemManager.h"

#include "Events/Vocabulary/AdvertisingEvents.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "cross_promotion_gates.h"
#include "base/config.h"
#include "sfx_manager.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace {

// SilenceSound and RestoreSound walk the types 0 to 2, and ProfileVolume must know each of them: a
// further type would fall into its default and get the music volume.
constexpr int VoiceTypes = 3;

float ProfileVolume(int type)
{
    switch (type) {
    case 0:
        return userProfile.sfxVolume();
    case 1:
        return userProfile.physicalSfxVolume();
    default:
        return userProfile.musicVolume();
    }
}

const char* PlacementName(int placement) { return placement == 1 ? "BuyinToken" : "FreeGame"; }

bool KindAvailable(cAdProviderBase& provider, bool rewarded)
{
    return rewarded ? provider.IsRewardedAdAvailable() : provider.IsInterstitialAdAvailable();
}

} // namespace

RTI_DEFINE_ABSTRACT_CLASS_NAMED(cAdSystemManagerImpl, "cAdSystemManager")

void cAdSystemManagerImpl::InitClass(cClassRTIBase*, cAdSystemManagerImpl*) {}

cAdSystemManagerImpl* cAdSystemManagerImpl::Install()
{
    cAdSystemManagerImpl* manager = Get();
    cAdSystemManager::Install(manager);
    return manager;
}

cAdSystemManagerImpl::cAdSystemManagerImpl() : PlatformLib::Service(Qv::PureString("cAdSystemManager"), true)
{
    // The telemetry service is used without a null check, so it has to exist before this manager
    // is constructed.
    m_ConfigHandler.Register(
        PlatformLib::GameServerTelemetry::Get()->GetConfigChangedEvent(),
        Qv::Delegate<void(const PlatformLib::Serializer&, PlatformLib::eTitleConfigSource)>::create<
            &cAdSystemManagerImpl::OnOnlineConfigChanged>(this));
    m_DataChangedHandler.Register(VOZHandler::Get().m_DataChanged,
                                  Qv::Delegate<void()>::create<&cAdSystemManagerImpl::OnVOZDataChanged>(this));
}

cAdSystemManagerImpl::~cAdSystemManagerImpl() = default;

void cAdSystemManagerImpl::LoadFrom(const Qv::PureString&, Qv::FileSystem*) {}

void cAdSystemManagerImpl::OnOnlineConfigChanged(const PlatformLib::Serializer&, PlatformLib::eTitleConfigSource)
{
    m_ConfigChanged = true;
}

void cAdSystemManagerImpl::OnVOZDataChanged() { m_StartUpRequested = true; }

bool cAdSystemManagerImpl::IsInstersitialAdAvailable(int placement, bool report)
{
    return CheckAvailability(KindInterstitial, placement, report);
}

bool cAdSystemManagerImpl::IsRewardedAdAvailable(int placement, bool report)
{
    return CheckAvailability(KindRewarded, placement, report);
}

void cAdSystemManagerImpl::ShowInterstitialAd(int placement) { Show(KindInterstitial, placement); }

void cAdSystemManagerImpl::ShowRewardedAd(int placement) { Show(KindRewarded, placement); }

bool cAdSystemManagerImpl::CheckAvailability(eKind kind, int placement, bool report)
{
    // The showing provider is the current one until it reports its end: a
    // check meanwhile must not release or replace it.
    if (m_State == StateShowing || m_NextState == StateShowing)
        return false;
    // Placement 1 skips the played-games condition. For other placements a missing process counts
    // as a no, and this early return sends no availability event.
    if (placement != 1) {
        const cKORSyncPlayedGamesProcess* played = cKORSyncPlayedGamesProcess::Get();
        if (!played || !played->CanShowInterstitialAd())
            return false;
    }
    const bool rewarded = kind == KindRewarded;
    // A plain availability check also changes the current provider; Show does not reuse that
    // choice but draws again through its own check.
    m_CurrentProvider.release();
    // A copy, so that providers without an advertisement can be struck from the draw while
    // m_Providers stays whole.
    Qv::DynamicArray<Qv::SharedPointer<cAdProviderBase>> candidates = m_Providers;
    Qv::DynamicArray<Qv::String> tried;
    for (;;) {
        Qv::DynamicArray<long long> weights;
        for (Qv::s32 i = 0; i < candidates.getCount(); ++i)
            weights.add(candidates[i]->GetPriority());
        const int chosen = AdSystem::DrawWeighted(weights);
        if (chosen >= 0)
            m_CurrentProvider = candidates[chosen];
        if (chosen >= 0 && KindAvailable(*m_CurrentProvider, rewarded)) {
            tried.add(m_CurrentProvider->GetInfo());
            break;
        }
        // Reached when no candidate is left. m_CurrentProvider may still hold the last one tried,
        // which is why availability is asked once more below instead of testing the pointer alone.
        if (chosen < 0) {
            tried.add(Qv::String("NA"));
            break;
        }
        tried.add(candidates[chosen]->GetInfo());
        candidates.removeAt(chosen);
    }
    const bool available = m_CurrentProvider && KindAvailable(*m_CurrentProvider, rewarded);
    if (report) {
        Qv::String list("[");
        // Written backwards, so the outcome comes first: if B was drawn without an advertisement
        // and then A had one, the list is ["A","B"]; if neither had one, it is ["NA","A","B"].
        for (Qv::s32 i = tried.getCount() - 1; i >= 0; --i) {
            if (i != tried.getCount() - 1)
                list += ',';
            list += '"';
            list += tried[i];
            list += '"';
        }
        list += ']';
        Qv::String entryId("UNKNOWN");
        if (m_CurrentProvider && m_CurrentProvider->GetProvider() == AdProvider_Qan)
            if (auto* own = dynamic_cast<cAdProviderQanBase*>(m_CurrentProvider.get()))
                entryId = own->GetAdEntryID();
        cAdAvailabilityEvent(list, available, placement, Qv::String("UNKNOWN"), Qv::String(PlacementName(placement)),
                             entryId)
            .Trigger();
    }
    return available;
}

void cAdSystemManagerImpl::Show(eKind kind, int placement)
{
    // One advertisement at a time: its end reaches every client registered
    // for it; a second show would release the provider on screen.
    if (m_State == StateShowing || m_NextState == StateShowing) {
        log_ads.log_(Qv::LogWarning, "ads: a show while an advertisement runs, ignored");
        return;
    }
    if (!CheckAvailability(kind, placement, true)) {
        // Clients waiting for an end get one even though nothing was shown, and they get it inside
        // this call, not on a later frame.
        m_AdFinishedEvent.Trigger(false);
        m_CurrentProvider.release();
        m_NextState = StateIdle;
        return;
    }
    SilenceSound();
    // This reference keeps the provider alive to the end of the function, whatever happens to
    // m_CurrentProvider during the show call.
    Qv::SharedPointer<cAdProviderBase> provider = m_CurrentProvider;
    // Cleared before the show, because a provider may finish inside the call, as the own provider
    // does when it has nothing to play. Clearing afterwards would lose that end and leave the
    // manager in the showing state.
    provider->SetFinished(false);
    provider->SetError(false);
    if (kind == KindRewarded)
        provider->ShowRewardedAd();
    else
        provider->ShowInterstitialAd();
    m_NextState = StateShowing;
    cAdStartedEvent(provider->GetInfo()).Trigger();
}

void cAdSystemManagerImpl::SilenceSound()
{
    SfxManager& sound = SfxManager::current();
    for (int type = 0; type < VoiceTypes; ++type)
        if (sound.getVolume(type) != 0.0f)
            sound.setVolume(type, 0.0f);
}

void cAdSystemManagerImpl::RestoreSound()
{
    SfxManager& sound = SfxManager::current();
    for (int type = 0; type < VoiceTypes; ++type) {
        // Restored from the profile, not from values saved at the start, so a volume changed in
        // the profile during the show takes effect here.
        const float volume = ProfileVolume(type);
        if (sound.getVolume(type) != volume)
            sound.setVolume(type, volume);
    }
}

// All or nothing: out is written only when the entire text was accepted, so on false the caller's
// list is untouched. An accepted text without any provider succeeds with an empty list.
bool cAdSystemManagerImpl::BuildProviders(const Qv::PureString& text,
                                          Qv::DynamicArray<Qv::SharedPointer<cAdProviderBase>>& out)
{
    Qv::Config config;
    Qv::TextFileMessages messages;
    if (!config.load(text, messages)) {
        log_ads.log_(Qv::LogError, "ads: the advertising configuration does not parse, the providers stay");
        return false;
    }
    cConfigSerializer serializer;
    serializer.SetRefusing(true);
    serializer.SetRequiredBase(&cAdProviderBase::s_ClassRTI);
    serializer.Create(config);
    bool refused = serializer.HasRefused();
    Qv::DynamicArray<Qv::SharedPointer<cAdProviderBase>> built;
    const Qv::DynamicArray<cObjectPtr>& roots = serializer.GetRoots();
    for (Qv::s32 i = 0; i < roots.getCount(); ++i) {
        cAdProviderBase* provider = roots[i].Cast<cAdProviderBase>();
        if (!provider) {
            // Not reachable with the required base; never kept.
            cObjectPtr object = roots[i];
            object.Delete();
            refused = true;
            continue;
        }
        // Wrapped before the rejection test, so a refused provider has an owner too. The loop also
        // runs on after a refusal, so that the remaining roots are taken over or deleted as well.
        built.add(Qv::SharedPointer<cAdProviderBase>(provider));
        if (!provider->GetRejectedKey().isEmpty())
            refused = true;
    }
    // The serializer or the provider has said why in one log line; the
    // built providers go with the array.
    if (refused)
        return false;
    out = static_cast<Qv::DynamicArray<Qv::SharedPointer<cAdProviderBase>>&&>(built);
    return true;
}

void cAdSystemManagerImpl::ApplyConfiguration()
{
    // Cleared before the build, so a refused text is reported once and not tried again every
    // frame; the next change event sets it again.
    m_ConfigChanged = false;
    Qv::DynamicArray<Qv::SharedPointer<cAdProviderBase>> providers;
    const Qv::String text = cQGSOnlineConfigBase::Current().GetAdSystemConfig();
    if (!BuildProviders(text, providers))
        return;
    // An earlier availability check may have left a provider of the old list here, which would
    // otherwise outlive its replacement.
    m_CurrentProvider.release();
    m_Providers = static_cast<Qv::DynamicArray<Qv::SharedPointer<cAdProviderBase>>&&>(providers);
    m_NextState = StateStarting;
}

void cAdSystemManagerImpl::WatchAdvertisement()
{
    // Also the second half of a normal end: the frame that saw the finished flag released the
    // provider, and this next frame returns to idle.
    if (!m_CurrentProvider) {
        m_NextState = StateIdle;
        return;
    }
    if (m_CurrentProvider->IsFinished()) {
        RestoreSound();
        const bool error = m_CurrentProvider->IsError();
        // The state is still showing while clients are told, so a Show called from their handler
        // is ignored with a warning, and CheckAvailability answers false until the manager is idle
        // again.
        m_AdFinishedEvent.Trigger(error);
        m_CurrentProvider.release();
        cAdFinishedEvent(1, -1, -1).Trigger();
        return;
    }
    // Repeated every frame, so a volume raised by other code during the show is brought back to
    // zero.
    SilenceSound();
}

bool cAdSystemManagerImpl::OnWork(double)
{
    switch (m_State) {
    case StateIdle:
        // A show asked for since the last frame goes first; changes wait.
        if (m_NextState == StateIdle) {
            if (m_ConfigChanged)
                ApplyConfiguration();
            // When the configuration was replaced in this same frame, both requests merge into a
            // single starting pass on the next one.
            if (m_StartUpRequested) {
                m_StartUpRequested = false;
                m_NextState = StateStarting;
            }
        }
        break;
    case StateStarting:
        if (m_NextState == StateShowing) {
            // A show began before this frame: its provider is not started
            // again under it; the pass runs once the show has ended.
            m_StartUpRequested = true;
            break;
        }
        // Set before the loop, so that a state requested from within an OnStartUp call is not
        // overwritten.
        m_NextState = StateIdle;
        for (Qv::s32 i = 0; i < m_Providers.getCount(); ++i) {
            Qv::SharedPointer<cAdProviderBase> provider = m_Providers[i];
            provider->OnStartUp();
        }
        break;
    case StateShowing:
        WatchAdvertisement();
        break;
    default:
        m_NextState = StateIdle;
        break;
    }
    // A Show between two frames thus becomes the current state at the end of the next OnWork, and
    // its provider is first polled one frame later.
    m_State = m_NextState;
    return false;
}
