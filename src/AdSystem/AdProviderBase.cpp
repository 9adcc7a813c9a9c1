/*
 * Binds the keys of the advertising text to provider objects, runs the own provider's show of a
 * video followed by a page, and makes the weighted draw that picks a provider or an entry. A
 * number that does not parse is recorded on its provider, which lets the ad system discard the
 * whole text. In the own provider a show draws an entry, StartVideo and StartHtml move the phase
 * on, and end reports return through OnFinished until the finished flag is set. The caller must
 * clear the finished and error flags before a show, because a show can end inside the call that
 * starts it.
 */
#include "AdSystem/AdProviderBase.h"

#include <cstdint>

#include "GUI/RTISystem/RTIProperty.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "base/config.h"
#include "base/log.h"
#include "base/random.h"

Qv::Log log_ads(Qv::log, Qv::PureString("ads"), Qv::LogNotice);

namespace {

// A number key of a provider. The engine's parse takes the whole text; a
// text that is no number marks the provider, so the text that built it is
// refused whole instead of running with a half-read provider.
template<class T>
class tAdProviderNumberProperty : public cRTIProperty {
public:
    using Setter = void (cAdProviderBase::*)(T);
    tAdProviderNumberProperty(const char* name, Setter setter) : cRTIProperty(Qv::PureString(name), 0), m_Setter(setter)
    {
    }
    void SerializeFrom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer) override
    {
        cAdProviderBase* provider = object.Cast<cAdProviderBase>();
        if (!provider)
            return;
        const Qv::PureString text = serializer->GetValue(node.value).getText();
        T value{};
        // On a failed parse the setter is not called, so the member keeps its earlier value while
        // the provider carries the mark.
        if (RTIValueFromText(text, value))
            (provider->*m_Setter)(value);
        else
            provider->RejectValue(m_Name, text);
    }

private:
    Setter m_Setter;
};

} // namespace

void tAdProviderRTIClass::SerializeCustom(cObjectPtr object, const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (cAdProviderBase* provider = object.Cast<cAdProviderBase>())
        provider->SerializeCustom(node, serializer);
}

RTI_DEFINE_CLASS_WITH(cAdProviderBase, tAdProviderRTIClass)

void cAdProviderBase::InitClass(cClassRTIBase* rti, cAdProviderBase* p)
{
    rti->AddProperty(new tAdProviderNumberProperty<int>("Provider", &cAdProviderBase::SetProviderKey));
    rti->AddProperty(RTIProperty("Name", RTI_MEMBER(p, m_Name)));
    rti->AddProperty(new tAdProviderNumberProperty<long long>("Priority", &cAdProviderBase::SetConfiguredPriority));
    // Both spellings write the same member, as do those of the zone keys below; if a text carries
    // both, the one applied last stays.
    rti->AddProperty(RTIProperty("AppID", RTI_MEMBER(p, m_AppID)));
    rti->AddProperty(RTIProperty("AppId", RTI_MEMBER(p, m_AppID)));
    rti->AddProperty(RTIProperty("AppSignature", RTI_MEMBER(p, m_AppSignature)));
    rti->AddProperty(RTIProperty("ZoneID", RTI_MEMBER(p, m_ZoneID)));
    rti->AddProperty(RTIProperty("ZoneId", RTI_MEMBER(p, m_ZoneID)));
    rti->AddProperty(RTIProperty("RewardedZoneID", RTI_MEMBER(p, m_RewardedZoneID)));
    rti->AddProperty(RTIProperty("RewardedZoneId", RTI_MEMBER(p, m_RewardedZoneID)));
}

cAdProviderBase::~cAdProviderBase() = default;

void cAdProviderBase::SerializeCustom(const Qv::ConfigNode&, cConfigSerializer*) {}

Qv::String cAdProviderBase::GetInfo() const
{
    if (m_ExtraInfo.isEmpty())
        return m_Name;
    Qv::String info;
    info.format("%n/%n", m_Name, m_ExtraInfo);
    return info;
}

// Looked up by name at each call, so a weight can change without the providers being rebuilt. The
// Priority key of the advertising text only fills m_Priority and has no part in this value.
long long cAdProviderBase::GetPriority() const { return cQGSOnlineConfigBase::Current().GetAdProviderPriority(m_Name); }

void cAdProviderBase::RejectValue(const Qv::PureString& key, const Qv::PureString& text)
{
    // The first value that does not parse refuses the text: one line.
    if (!m_RejectedKey.isEmpty())
        return;
    // BuildProviders looks at this key after loading and refuses the text when it is set.
    m_RejectedKey = key;
    Qv::String message;
    message.format("ads: provider %n: %n = \"%n\" is no number", m_Name, key, text);
    log_ads.log_(Qv::LogError, "%n", message);
}

void cAdProviderBase::SetProviderKey(int kind)
{
    // The kind belongs to the class: the ad system treats kind 4 as the own
    // provider and asks it for its entries.
    if (kind != int(m_Provider))
        log_ads.log_(Qv::LogWarning, "ads: provider %n: Provider = %n is not its class's kind, ignored", m_Name, kind);
}

// ---------------------------------------------------------------------------
// The own provider

void cAdProviderQanBase::SerializeCustom(const Qv::ConfigNode& node, cConfigSerializer* serializer)
{
    if (node.name != "Ads" || !node.value.isList())
        return;
    // Filled aside and moved over the old list at the end, so a repeated key replaces the entries
    // instead of adding to them. m_ChosenEntry is not reset, which is why GetAdEntryID and
    // OnFinished check it against the count.
    Qv::DynamicArray<sAdEntry> entries;
    for (Qv::s32 i = 0; i < node.value.getCount(); ++i) {
        const Qv::Config* structure = node.value[i].getStruct();
        if (!structure)
            continue;
        sAdEntry& entry = entries.add();
        auto text = [&](const char* key) {
            const Qv::ConfigNode* found = structure->findNode(Qv::PureString(key));
            return found ? serializer->GetValue(found->value).getText() : Qv::PureString();
        };
        entry.ID = text("ID");
        entry.VideoURL = text("VideoURL");
        entry.VideoPing = text("VideoPing");
        entry.URL = text("URL");
        entry.Ping = text("Ping");
        // A missing Priority is allowed and leaves the weight at 0; one that is present but no
        // number rejects the configuration.
        if (structure->findNode(Qv::PureString("Priority"))) {
            const Qv::PureString priority = text("Priority");
            if (!RTIValueFromText(priority, entry.Priority))
                RejectValue(Qv::PureString("Ads:Priority"), priority);
        }
    }
    m_Entries = static_cast<Qv::DynamicArray<sAdEntry>&&>(entries);
}

// The phase check keeps the provider from being offered again while its video or page is still
// running.
bool cAdProviderQanBase::IsInterstitialAdAvailable() { return !m_Entries.isEmpty() && m_Phase == PhaseIdle; }

bool cAdProviderQanBase::IsRewardedAdAvailable() { return IsInterstitialAdAvailable(); }

void cAdProviderQanBase::ShowRewardedAd() { ShowInterstitialAd(); }

void cAdProviderQanBase::ShowInterstitialAd()
{
    m_ChosenEntry = -1;
    Qv::DynamicArray<long long> weights;
    for (Qv::s32 i = 0; i < m_Entries.getCount(); ++i)
        weights.add(m_Entries[i].Priority);
    m_ChosenEntry = AdSystem::DrawWeighted(weights);
    // With no entry drawn, or one that has neither address, the show ends at once as an error.
    // StartVideo indexes the list unchecked and relies on this test.
    if (m_ChosenEntry >= 0 && (!m_Entries[m_ChosenEntry].URL.isEmpty() || !m_Entries[m_ChosenEntry].VideoURL.isEmpty())) {
        StartVideo();
        return;
    }
    m_Phase = PhaseIdle;
    m_Finished = true;
    m_Error = true;
}

Qv::String cAdProviderQanBase::GetAdEntryID() const
{
    if (m_ChosenEntry < 0 || m_ChosenEntry >= m_Entries.getCount())
        return Qv::String("UNKNOWN");
    return Qv::String(m_Entries[m_ChosenEntry].ID.view());
}

void cAdProviderQanBase::StartVideo()
{
    // Set before ShowVideo, because OnFinished reads the phase to choose the next step and may be
    // called from inside it.
    m_Phase = PhaseVideo;
    // Copies: the platform side may report at once and a report may replace
    // nothing, but the entry list must not be read through a stale index.
    const sAdEntry entry = m_Entries[m_ChosenEntry];
    if (!entry.VideoURL.isEmpty()) {
        ShowVideo(entry.VideoURL.view());
        if (!entry.VideoPing.isEmpty())
            PingUrl(entry.VideoPing.view());
        return;
    }
    m_Phase = PhaseIdle;
    StartHtml();
}

void cAdProviderQanBase::StartHtml()
{
    m_Phase = PhasePage;
    const sAdEntry entry = m_Entries[m_ChosenEntry];
    if (!entry.URL.isEmpty()) {
        ShowHtml(entry.URL.view());
        if (!entry.Ping.isEmpty())
            PingUrl(entry.Ping.view());
        return;
    }
    // An entry without a page is still a complete show, so the error flag is left alone.
    m_Phase = PhaseIdle;
    m_Finished = true;
}

void cAdProviderQanBase::OnFinished(bool error, int action)
{
    // A report without a chosen entry (a late one after the entries were
    // replaced) has nothing to go on to.
    if (error || m_ChosenEntry < 0 || m_ChosenEntry >= m_Entries.getCount()) {
        // An error in either phase ends the whole show: a failed video does not go on to the page.
        // The flag is only ever raised here; the manager's Show clears it.
        m_Phase = PhaseIdle;
        m_Finished = true;
        m_Error = m_Error || error;
        return;
    }
    switch (action) {
    case ActionReplay:
        // Plays the same entry again without a new draw; an entry that has only a page shows its
        // page again.
        m_Phase = PhaseIdle;
        StartVideo();
        break;
    case ActionSkipPage:
        m_Phase = PhaseIdle;
        m_Finished = true;
        break;
    default: {
        // Read before the reset, since it decides the step: a report in the video phase leads to
        // the page, and the report that follows in the page phase finishes the show.
        const int phase = m_Phase;
        m_Phase = PhaseIdle;
        if (phase == PhaseVideo)
            StartHtml();
        else
            m_Finished = true;
        break;
    }
    }
}

// ---------------------------------------------------------------------------

int AdSystem::DrawWeighted(const Qv::DynamicArray<long long>& weights)
{
    long long sum = 0;
    for (Qv::s32 i = 0; i < weights.getCount(); ++i) {
        const long long weight = weights[i] < 0 ? 0 : weights[i];
        // Clamped before it could overflow: a weight beyond 32 bits fills
        // the whole draw.
        sum = weight > INT64_C(0xFFFFFFFF) - sum ? INT64_C(0xFFFFFFFF) : sum + weight;
    }
    // With weights 100 and 50 the sum is 150. A d of 120 exceeds the first weight and becomes 20,
    // which the second weight covers, so index 1 is returned; a d of 100 or less returns index 0.
    long long d = Qv::random.getU32(Qv::u32(sum));
    for (Qv::s32 i = 0; i < weights.getCount(); ++i) {
        const long long weight = weights[i] < 0 ? 0 : weights[i];
        if (weight >= d)
            return i;
        // What remains is at least 1, so an entry of weight 0 can win only in first place, with a
        // draw of 0.
        d -= weight;
    }
    // An empty list ends here; CheckAvailability relies on that to stop once its candidates run
    // out.
    return -1;
}
