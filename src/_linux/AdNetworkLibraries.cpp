// The desktop's advertising network libraries, in place of the five
// networks' client libraries: their scenarios, callbacks and facades.
#include "_linux/AdNetworkLibraries.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/config.h"
#include "base/format.h"

Qv::Log log_adnetworks(Qv::log, Qv::PureString("adnet"), Qv::LogNotice);

namespace AdNetworkLibraries {

namespace {

// Created by the first cEngine::Get(). The free DeliverCallbacks uses GetIfCreated instead, so
// ticking alone does not create an engine.
cEngine* s_AdEngine = nullptr;

// Declared early because cEngine::Reset calls it, while the library states it clears are defined
// further down.
void resetLibraries();

Qv::PureString textView(const std::string& s) { return Qv::PureString(s.data(), Qv::s32(s.size())); }

// A null character pointer is replaced by an empty literal, so the string constructor never
// receives null.
std::string plainText(const Qv::PureString& s) { return std::string(s.chars() ? s.chars() : "", size_t(s.length())); }

// Indexed by eNetwork, so the order must match the enum. LoadScenarios also takes these as the
// names of its sections.
const char* const kNetworkNames[] = {"AdMob", "AdColony", "Leadbolt", "Chartboost", "UnityAds"};

// The match is exact, including case. Without a match outcome is left untouched, so the caller's
// default stays.
bool parseOutcome(const std::string& text, eOutcome& outcome)
{
    static const struct {
        const char* name;
        eOutcome outcome;
    } outcomes[] = {{"Completed", eOutcome::Completed},
                    {"Rewarded", eOutcome::Rewarded},
                    {"Skipped", eOutcome::Skipped},
                    {"ClosedEarly", eOutcome::ClosedEarly},
                    {"DisplayFailure", eOutcome::DisplayFailure}};
    for (const auto& o : outcomes)
        if (text == o.name) {
            outcome = o.outcome;
            return true;
        }
    return false;
}

// Accepts one to six decimal digits and nothing else, neither sign nor space. The length limit
// caps the value at 999999, so the sum below cannot overflow an int. value is written on success
// only.
bool parseCount(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 6)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Moves the earlier digits up one place: "120" gives 1, then 12, then 120.
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

} // namespace

const char* NetworkName(eNetwork network)
{
    const int i = int(network);
    // A value outside the enum's range gives "?" instead of reading past the table.
    return i >= 0 && i < int(eNetwork::Count) ? kNetworkNames[i] : "?";
}

cEngine& cEngine::Get()
{
    if (!s_AdEngine)
        s_AdEngine = new cEngine();
    return *s_AdEngine;
}

cEngine* cEngine::GetIfCreated() { return s_AdEngine; }

cEngine::cEngine()
{
    // Logging is on unless the variable is exactly "0"; unset or empty leaves it on.
    const char* logging = std::getenv("ZORUZOZ_AD_LIBRARY_LOGGING");
    m_Logging = !(logging && std::string(logging) == "0");
}

// Asking for a scenario, even just to read it, marks the network as having one: Load then lets its
// objects finish loading and NoteUse no longer reports that there are no networks. The engine's
// own Load and Present read m_Scenarios directly and leave the mark alone.
sScenario& cEngine::Scenario(eNetwork network)
{
    m_ScenarioSet[int(network)] = true;
    return m_Scenarios[int(network)];
}

void cEngine::Reset()
{
    for (int i = 0; i < int(eNetwork::Count); ++i) {
        m_Scenarios[i] = sScenario();
        m_ScenarioSet[i] = false;
    }
    m_Loading.clear();
    m_Queue.clear();
    m_LastPresenter = nullptr;
    m_NoneLogged = false;
    // Counts the settings as read, so a reset engine does not take up the environment's scenario
    // file; its scenarios come from Scenario() or LoadScenarios().
    m_SettingsRead = true;
    // The facades keep objects and listeners of their own, which would otherwise survive the
    // reset.
    resetLibraries();
}

// A negative value returns to what the environment says, 0 switches the log off and a positive
// value switches it on.
void cEngine::SetLoggingForTests(int on)
{
    if (on < 0) {
        const char* logging = std::getenv("ZORUZOZ_AD_LIBRARY_LOGGING");
        m_Logging = !(logging && std::string(logging) == "0");
    } else {
        m_Logging = on != 0;
    }
}

// Reads one struct per network, named as in kNetworkNames. Text that does not parse changes
// nothing and gives false; text that parses gives true even when single values were refused. A
// named network starts from a fresh scenario, so fields left out return to their defaults instead
// of keeping an earlier load's values. Networks that are not named keep what they had.
bool cEngine::LoadScenarios(const std::string& text)
{
    Qv::Config config;
    Qv::TextFileMessages messages;
    if (!config.load(textView(text), messages)) {
        log_adnetworks.log_(Qv::LogWarning, "ad networks: the scenario text does not parse, nothing changes");
        return false;
    }
    bool complained = false;
    // Reports the first problem only, so a text with many bad values gives one warning.
    auto complain = [&](const std::string& what) {
        if (complained)
            return;
        complained = true;
        log_adnetworks.log_(Qv::LogWarning, "ad networks: scenario value %n does not fit, its default stays",
                            textView(what));
    };
    for (Qv::s32 i = 0; i < config.getCount(); ++i) {
        const Qv::ConfigNode& node = config.getNode(i);
        const Qv::Config* fields = node.value.getStruct();
        int network = -1;
        for (int n = 0; n < int(eNetwork::Count); ++n)
            if (plainText(node.name) == kNetworkNames[n])
                network = n;
        // An unknown name or a value that is no struct costs only this entry; the loop goes on
        // with the next.
        if (network < 0 || !fields) {
            complain(plainText(node.name));
            continue;
        }
        sScenario scenario;
        for (Qv::s32 f = 0; f < fields->getCount(); ++f) {
            const Qv::ConfigNode& field = fields->getNode(f);
            const std::string key = plainText(field.name);
            const std::string value = plainText(field.value.getText());
            int number = 0;
            bool ok = true;
            if (key == "Loads" || key == "OneFrame") {
                // These two are switches: "0" and "1" pass, while "2" parses as a count but is
                // refused here.
                ok = parseCount(value, number) && number <= 1;
                if (ok)
                    (key == "Loads" ? scenario.loads : scenario.oneFrame) = number != 0;
            } else if (key == "FramesUntilReady" || key == "ShowFrames") {
                ok = parseCount(value, number);
                if (ok)
                    (key == "ShowFrames" ? scenario.showFrames : scenario.framesUntilReady) = number;
            } else if (key == "Outcome") {
                ok = parseOutcome(value, scenario.outcome);
            } else if (key == "MediationClass") {
                // Taken as it stands, so this field cannot be refused.
                scenario.mediationClass = value;
            } else {
                ok = false;
            }
            if (!ok)
                complain(plainText(node.name) + ":" + key);
        }
        // Goes through Scenario() so that the network is also marked as having one.
        Scenario(eNetwork(network)) = scenario;
    }
    return true;
}

void cEngine::LoadScenariosFromSettings()
{
    if (m_SettingsRead)
        return;
    // Set before the file is opened, so a missing or unreadable file is tried and reported once,
    // not on each use.
    m_SettingsRead = true;
    const char* file = std::getenv("ZORUZOZ_AD_SCENARIOS");
    // An unset or empty variable is a normal case and gives no warning.
    if (!file || !*file)
        return;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log_adnetworks.log_(Qv::LogWarning, "ad networks: the scenario file cannot be read, no network is ready");
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    LoadScenarios(text.str());
}

// Called when objects are made and loaded. The first call reads the settings; after that it logs,
// at most once until a reset, that no network has a scenario.
void cEngine::NoteUse()
{
    LoadScenariosFromSettings();
    if (m_NoneLogged)
        return;
    // One network with a scenario is enough to hold the notice back. m_NoneLogged stays false
    // then, so the next use checks again.
    for (bool set : m_ScenarioSet)
        if (set)
            return;
    m_NoneLogged = true;
    log_adnetworks.log_(Qv::LogNotice, "ad networks: none on this platform");
}

void cEngine::LibraryLog(eNetwork network, const std::string& text)
{
    if (m_Logging)
        log_adnetworks.log_(Qv::LogInfo, "%n: %n", Qv::PureString(NetworkName(network)), textView(text));
}

// The caller owns the object. The engine's loading list refers to it weakly, and only a running
// presentation holds it strongly.
AdObjectPtr cEngine::MakeObject(eNetwork network, const std::string& unit)
{
    NoteUse();
    return std::make_shared<cAdObject>(network, unit);
}

// Starts a load or restarts one. The new onLoaded replaces an earlier one and is called from
// DeliverCallbacks, never from here, so a caller can finish its own work before the answer
// arrives.
void cEngine::Load(const AdObjectPtr& object, std::function<void(bool)> onLoaded)
{
    NoteUse();
    if (object->m_State == cAdObject::eState::Presenting) {
        // The library loads the next one once this one has closed.
        object->m_OnLoaded = static_cast<std::function<void(bool)>&&>(onLoaded);
        // Picked up by the last step that Present queues, which calls Load again with the callback
        // stored above.
        object->m_LoadAfterPresent = true;
        return;
    }
    object->m_State = cAdObject::eState::Loading;
    object->m_OnLoaded = static_cast<std::function<void(bool)>&&>(onLoaded);
    // A network without a scenario never finishes loading: "not ready".
    if (!m_ScenarioSet[int(object->m_Network)])
        return;
    const int frames = m_Scenarios[int(object->m_Network)].framesUntilReady;
    // DeliverCallbacks counts this down: with 0 the result comes in the next delivery, with 2 in
    // the third. A negative number counts as 0.
    object->m_FramesLeft = frames < 0 ? 0 : frames;
    // An object already waiting keeps its single entry; a second one would take two frames off its
    // count in one delivery.
    for (const std::weak_ptr<cAdObject>& loading : m_Loading)
        if (loading.lock() == object)
            return;
    m_Loading.push_back(object);
}

// Queues a show and returns at once; false means the object was not ready and nothing was queued.
// The opening callbacks all run in the next delivery. The closing ones begin showFrames deliveries
// after that, one per delivery, or all together with oneFrame. With showFrames 3 and three closing
// callbacks the counts are 3, 4 and 5 and the object is released at 6; with oneFrame all of these
// are 3.
bool cEngine::Present(const AdObjectPtr& object, UIViewController* over, std::vector<std::function<void()>> opening,
                      std::vector<std::function<void()>> closing)
{
    if (!object->IsReady())
        return false;
    object->m_State = cAdObject::eState::Presenting;
    m_LastPresenter = over;
    const sScenario& scenario = m_Scenarios[int(object->m_Network)];
    for (std::function<void()>& call : opening)
        Post(static_cast<std::function<void()>&&>(call), 0);
    int frame = scenario.showFrames < 0 ? 0 : scenario.showFrames;
    for (std::function<void()>& call : closing) {
        Post(static_cast<std::function<void()>&&>(call), frame);
        if (!scenario.oneFrame)
            ++frame;
    }
    // After the last closing callback the object is spent; a load asked for
    // meanwhile starts then.
    Post(
        [this, object] {
            // The lambda holds the object strongly, so a facade may drop its own pointer while the
            // show is running.
            if (object->m_State != cAdObject::eState::Presenting)
                return;
            object->m_State = cAdObject::eState::Idle;
            if (object->m_LoadAfterPresent) {
                object->m_LoadAfterPresent = false;
                // The state is already Idle here, so this call starts a real load instead of being
                // put off once more.
                Load(object, object->m_OnLoaded);
            }
        },
        frame);
    return true;
}

// Queues a callback for a later delivery: 0 means the next one, and a negative number counts as 0.
// Queued callbacks that fall due together run in the order in which they were posted.
void cEngine::Post(std::function<void()> callback, int frames)
{
    m_Queue.push_back(sQueued{frames < 0 ? 0 : frames, static_cast<std::function<void()>&&>(callback)});
}

// Each call is one frame for the engine. It first advances the loads, then runs the callbacks that
// are due, with the results of finished loads placed behind those already queued.
void cEngine::DeliverCallbacks()
{
    // Loads advance one frame; the ended ones report in this delivery.
    std::vector<std::weak_ptr<cAdObject>> loading;
    // Both lists are moved out of the members first, so callbacks may call Load, Present or Post
    // without changing what is being walked through here.
    loading.swap(m_Loading);
    std::deque<sQueued> batch;
    batch.swap(m_Queue);
    for (const std::weak_ptr<cAdObject>& weak : loading) {
        AdObjectPtr object = weak.lock();
        // Objects that were released or are no longer loading drop off the list here without a
        // report.
        if (!object || object->m_State != cAdObject::eState::Loading)
            continue;
        if (object->m_FramesLeft > 0) {
            --object->m_FramesLeft;
            // A load asked for again meanwhile is listed already.
            bool listed = false;
            for (const std::weak_ptr<cAdObject>& other : m_Loading)
                listed = listed || other.lock() == object;
            if (!listed)
                m_Loading.push_back(weak);
            continue;
        }
        // Read when the load ends, so a scenario changed during the load decides its result.
        const bool loaded = m_Scenarios[int(object->m_Network)].loads;
        object->m_State = loaded ? cAdObject::eState::Ready : cAdObject::eState::Failed;
        // Copied, because the report may itself call Load for this object, which replaces
        // m_OnLoaded while the report is still running.
        std::function<void(bool)> report = object->m_OnLoaded;
        if (report)
            batch.push_back(sQueued{0, [report, loaded] { report(loaded); }});
    }
    // Callbacks posted while these run wait for the next frame, after the
    // ones still counting down.
    std::deque<sQueued> later;
    while (!batch.empty()) {
        sQueued item = static_cast<sQueued&&>(batch.front());
        batch.pop_front();
        // Items still counting down move to later in their old order, which keeps a show's
        // callbacks in sequence.
        if (item.frames > 0) {
            --item.frames;
            later.push_back(static_cast<sQueued&&>(item));
            continue;
        }
        item.call();
    }
    for (sQueued& item : m_Queue)
        later.push_back(static_cast<sQueued&&>(item));
    m_Queue.swap(later);
}

void DeliverCallbacks()
{
    if (cEngine* engine = cEngine::GetIfCreated())
        engine->DeliverCallbacks();
}

// ---------------------------------------------------------------------------
// AdMob

namespace {

// Holds the one shared rewarded video. Interstitials are not listed here, since each belongs to
// whoever created it.
struct sAdMobLibrary {
    AdObjectPtr rewarded;
    std::shared_ptr<cAdMobRewardedListener> rewardedDelegate;
};

// A function-local static, built on first use and thus independent of the order in which files are
// initialised. The other networks keep their state the same way.
sAdMobLibrary& adMob()
{
    static sAdMobLibrary library;
    return library;
}

// The cast is not checked at run time. It holds because AdMob::SetDelegate stores a listener of
// exactly this type.
std::shared_ptr<cAdMobInterstitialListener> interstitialDelegate(const AdObjectPtr& interstitial)
{
    return std::static_pointer_cast<cAdMobInterstitialListener>(interstitial->m_Listener);
}

} // namespace

namespace AdMob {

AdObjectPtr CreateInterstitial(const std::string& adUnit)
{
    return cEngine::Get().MakeObject(eNetwork::AdMob, adUnit);
}

void SetDelegate(const AdObjectPtr& interstitial, std::shared_ptr<cAdMobInterstitialListener> delegate)
{
    if (interstitial)
        interstitial->m_Listener = delegate;
}

void LoadRequest(const AdObjectPtr& interstitial)
{
    if (!interstitial)
        return;
    cAdObject* raw = interstitial.get();
    // The callback is stored in the object itself, so it refers back weakly; a strong pointer
    // would form a cycle and keep the object alive. raw is used only after lock() has succeeded.
    std::weak_ptr<cAdObject> weak = interstitial;
    cEngine::Get().Load(interstitial, [weak, raw](bool loaded) {
        AdObjectPtr object = weak.lock();
        if (!object)
            return;
        // Looked up when the result arrives, so a delegate set after the request still gets the
        // answer.
        auto delegate = interstitialDelegate(object);
        if (!delegate)
            return;
        if (loaded)
            delegate->interstitialDidReceiveAd(raw);
        else
            delegate->interstitialDidFailToReceiveAd(raw, "Request Error: No ad to show.");
    });
}

bool IsReady(const AdObjectPtr& interstitial) { return interstitial && interstitial->IsReady(); }

// The class name is given only while an advertisement is ready; otherwise the result is empty.
std::string AdNetworkClassName(const AdObjectPtr& interstitial)
{
    if (!IsReady(interstitial))
        return std::string();
    return cEngine::Get().Scenario(eNetwork::AdMob).mediationClass;
}

// Needs a delegate, and the callbacks capture it, so a show ends with the listener it began with
// even if another is set meanwhile. With DisplayFailure the result is still true for a ready
// object; the failure arrives later as the only callback.
bool Present(const AdObjectPtr& interstitial, UIViewController* over)
{
    if (!interstitial)
        return false;
    auto delegate = interstitialDelegate(interstitial);
    if (!delegate)
        return false;
    // Stays valid in the callbacks below, because the engine's final queued step holds the object
    // until they have run.
    cAdObject* raw = interstitial.get();
    const eOutcome outcome = cEngine::Get().Scenario(eNetwork::AdMob).outcome;
    std::vector<std::function<void()>> opening, closing;
    if (outcome == eOutcome::DisplayFailure) {
        closing.push_back([delegate, raw] { delegate->interstitialDidFailToReceiveAd(raw, "Presentation Error"); });
    } else {
        opening.push_back([delegate, raw] { delegate->interstitialWillPresentScreen(raw); });
        closing.push_back([delegate, raw] { delegate->interstitialWillDismissScreen(raw); });
        closing.push_back([delegate, raw] { delegate->interstitialDidDismissScreen(raw); });
    }
    return cEngine::Get().Present(interstitial, over, opening, closing);
}

// Made on first request, with an empty unit, and shared by the loading and presenting functions
// below.
AdObjectPtr SharedRewardedVideo()
{
    sAdMobLibrary& library = adMob();
    if (!library.rewarded)
        library.rewarded = cEngine::Get().MakeObject(eNetwork::AdMob, std::string());
    return library.rewarded;
}

void SetRewardedDelegate(std::shared_ptr<cAdMobRewardedListener> delegate)
{
    adMob().rewardedDelegate = static_cast<std::shared_ptr<cAdMobRewardedListener>&&>(delegate);
}

// There is a single video for all units, so adUnit has no effect on what is loaded.
void LoadRewarded(const std::string& adUnit)
{
    AdObjectPtr video = SharedRewardedVideo();
    cAdObject* raw = video.get();
    cEngine::Get().Load(video, [raw](bool loaded) {
        auto delegate = adMob().rewardedDelegate;
        if (!delegate)
            return;
        if (loaded)
            delegate->rewardBasedVideoAdDidReceiveAd(raw);
        else
            delegate->rewardBasedVideoAdDidFailToLoad(raw, "Request Error: No ad to show.");
    });
    (void)adUnit;
}

bool IsRewardedReady() { return adMob().rewarded && adMob().rewarded->IsReady(); }

bool PresentRewarded(UIViewController* over)
{
    AdObjectPtr video = SharedRewardedVideo();
    auto delegate = adMob().rewardedDelegate;
    if (!delegate)
        return false;
    cAdObject* raw = video.get();
    const eOutcome outcome = cEngine::Get().Scenario(eNetwork::AdMob).outcome;
    std::vector<std::function<void()>> opening, closing;
    // A failed display is reported through the same callback as a failed load; only the text
    // differs.
    if (outcome == eOutcome::DisplayFailure) {
        closing.push_back([delegate, raw] { delegate->rewardBasedVideoAdDidFailToLoad(raw, "Presentation Error"); });
    } else {
        opening.push_back([delegate, raw] { delegate->rewardBasedVideoAdDidOpen(raw); });
        opening.push_back([delegate, raw] { delegate->rewardBasedVideoAdDidStartPlaying(raw); });
        // Skipped and ClosedEarly give no reward. Where there is one, it is queued ahead of the
        // close, so the listener has it by the time the video closes.
        if (outcome == eOutcome::Rewarded || outcome == eOutcome::Completed)
            closing.push_back([delegate, raw] { delegate->rewardBasedVideoAdDidRewardUser(raw); });
        closing.push_back([delegate, raw] { delegate->rewardBasedVideoAdDidClose(raw); });
    }
    return cEngine::Get().Present(video, over, opening, closing);
}

// Clears the listener only if it is still the given one, so one that goes away late does not
// remove its successor. Callbacks of a running show hold their own pointer and still arrive. The
// other networks' DetachDelegate functions follow the same rule.
void DetachRewardedDelegate(const cAdMobRewardedListener* delegate)
{
    if (adMob().rewardedDelegate.get() == delegate)
        adMob().rewardedDelegate.reset();
}

} // namespace AdMob

// ---------------------------------------------------------------------------
// AdColony

namespace {

struct sAdColonyLibrary {
    std::shared_ptr<cAdColonyListener> delegate;
    std::vector<AdObjectPtr> zones;
};

sAdColonyLibrary& adColony()
{
    static sAdColonyLibrary library;
    return library;
}

AdObjectPtr findZone(const std::string& zone)
{
    for (const AdObjectPtr& z : adColony().zones)
        if (z->GetUnit() == zone)
            return z;
    return nullptr;
}

// The callback carries the zone's name, not the object it is stored in. The delegate is looked up
// on delivery, so after DetachDelegate a result goes nowhere.
void loadZone(const AdObjectPtr& zone)
{
    const std::string name = zone->GetUnit();
    cEngine::Get().Load(zone, [name](bool loaded) {
        if (auto delegate = adColony().delegate)
            delegate->onAdColonyAdAvailabilityChange(loaded, name);
    });
}

} // namespace

namespace AdColony {

void Configure(const std::string& appId, const std::vector<std::string>& zones,
               std::shared_ptr<cAdColonyListener> delegate, bool logging)
{
    sAdColonyLibrary& library = adColony();
    library.delegate = static_cast<std::shared_ptr<cAdColonyListener>&&>(delegate);
    // Forgets the zones of an earlier call. One that was still loading reports nothing more,
    // because the engine's weak pointer to it expires.
    library.zones.clear();
    for (const std::string& zone : zones) {
        if (zone.empty())
            continue;
        library.zones.push_back(cEngine::Get().MakeObject(eNetwork::AdColony, zone));
        loadZone(library.zones.back());
    }
    if (logging)
        cEngine::Get().LibraryLog(eNetwork::AdColony, "configured app " + appId + " with " +
                                                          std::to_string(library.zones.size()) + " zones");
}

int ZoneStatus(const std::string& zone)
{
    const AdObjectPtr found = findZone(zone);
    // 0 stands for a zone that was not configured.
    if (!found)
        return 0;
    // 2: an advertisement can play; 4: loading; 1: none (also while one
    // plays).
    switch (found->GetState()) {
    case cAdObject::eState::Ready:
        return 2;
    case cAdObject::eState::Loading:
        return 4;
    default:
        return 1;
    }
}

// The callbacks of the show go to the delegate given here, while availability changes go to the
// one from Configure. The result is false, with nothing queued, for an unknown zone, a missing
// delegate or a zone that is not ready.
bool PlayVideoAd(const std::string& zone, std::shared_ptr<cAdColonyListener> delegate, bool withRewardPopups)
{
    const AdObjectPtr found = findZone(zone);
    if (!found || !delegate)
        return false;
    const eOutcome outcome = cEngine::Get().Scenario(eNetwork::AdColony).outcome;
    std::vector<std::function<void()>> opening, closing;
    if (outcome == eOutcome::DisplayFailure) {
        closing.push_back([delegate, zone] { delegate->onAdColonyAdAttemptFinished(false, zone); });
    } else {
        opening.push_back([delegate, zone] { delegate->onAdColonyAdStartedInZone(zone); });
        // With reward popups the reward callback also comes for a skipped or early closed video,
        // then with success false. It precedes the finished callbacks.
        if (withRewardPopups) {
            const bool success = outcome == eOutcome::Rewarded || outcome == eOutcome::Completed;
            closing.push_back([delegate, zone, success] { delegate->onAdColonyV4VCReward(success, zone); });
        }
        closing.push_back([delegate, zone] { delegate->onAdColonyAdFinishedInZone(zone); });
        closing.push_back([delegate, zone] { delegate->onAdColonyAdAttemptFinished(true, zone); });
    }
    if (!cEngine::Get().Present(found, nullptr, opening, closing))
        return false;
    // The zone is presenting by now, so this load is only noted and begins after the last closing
    // callback.
    loadZone(found);
    return true;
}

void DetachDelegate(const cAdColonyListener* delegate)
{
    if (adColony().delegate.get() == delegate)
        adColony().delegate.reset();
}

} // namespace AdColony

// ---------------------------------------------------------------------------
// Leadbolt

namespace {

struct sLeadboltLibrary {
    std::shared_ptr<cLeadboltListener> delegate;
    std::vector<AdObjectPtr> modules;
    bool started = false;
};

sLeadboltLibrary& leadbolt()
{
    static sLeadboltLibrary library;
    return library;
}

AdObjectPtr findModule(const std::string& module)
{
    for (const AdObjectPtr& m : leadbolt().modules)
        if (m->GetUnit() == module)
            return m;
    return nullptr;
}

} // namespace

namespace Leadbolt {

void SetModuleDelegate(std::shared_ptr<cLeadboltListener> delegate)
{
    leadbolt().delegate = static_cast<std::shared_ptr<cLeadboltListener>&&>(delegate);
}

void StartSession(const std::string& appId, int option)
{
    leadbolt().started = true;
    cEngine::Get().NoteUse();
    cEngine::Get().LibraryLog(eNetwork::Leadbolt, "session started for app " + appId + " option " +
                                                      std::to_string(option));
}

// Makes the module's object on the first request and reuses it later, so each module name has one
// entry. The true passed with "no fill" marks a failed caching; ShowModule passes false for a
// failed display.
void CacheModule(const std::string& module)
{
    AdObjectPtr found = findModule(module);
    if (!found) {
        found = cEngine::Get().MakeObject(eNetwork::Leadbolt, module);
        leadbolt().modules.push_back(found);
    }
    cEngine::Get().Load(found, [module](bool loaded) {
        auto delegate = leadbolt().delegate;
        if (!delegate)
            return;
        if (loaded)
            delegate->onModuleCached(module);
        else
            delegate->onModuleFailed(module, "no fill", true);
    });
}

bool IsAdReady(const std::string& module)
{
    const AdObjectPtr found = findModule(module);
    return found && found->IsReady();
}

bool ShowModule(const std::string& module, UIViewController* over)
{
    const AdObjectPtr found = findModule(module);
    auto delegate = leadbolt().delegate;
    if (!found || !delegate)
        return false;
    const eOutcome outcome = cEngine::Get().Scenario(eNetwork::Leadbolt).outcome;
    const bool video = module == "video";
    std::vector<std::function<void()>> opening, closing;
    if (outcome == eOutcome::DisplayFailure) {
        closing.push_back([delegate, module] { delegate->onModuleFailed(module, "display error", false); });
    } else {
        opening.push_back([delegate, module] { delegate->onModuleLoaded(module); });
        // Only the module named "video" reports whether it was watched to the end; others go
        // straight from loaded to closed.
        if (video) {
            const bool watched = outcome == eOutcome::Completed || outcome == eOutcome::Rewarded;
            closing.push_back([delegate, watched] { delegate->onMediaFinished(watched); });
        }
        closing.push_back([delegate, module] { delegate->onModuleClosed(module); });
    }
    // The library caches the module again once it has closed.
    if (!cEngine::Get().Present(found, over, opening, closing))
        return false;
    CacheModule(module);
    return true;
}

void DetachDelegate(const cLeadboltListener* delegate)
{
    if (leadbolt().delegate.get() == delegate)
        leadbolt().delegate.reset();
}

} // namespace Leadbolt

// ---------------------------------------------------------------------------
// Chartboost

namespace {

struct sChartboostLibrary {
    std::shared_ptr<cChartboostListener> delegate;
    bool firstSessionInterstitials = false;
    // Per location and kind: "i:<location>", "r:<location>", "m:<location>".
    std::vector<AdObjectPtr> cached;
};

sChartboostLibrary& chartboost()
{
    static sChartboostLibrary library;
    return library;
}

// One object per kind and location: 'i' with "Home Screen" has the unit "i:Home Screen". With make
// false an unknown pair gives null and adds nothing, which lets the Has and Show functions ask
// without side effects on the list.
AdObjectPtr chartboostObject(char kind, const std::string& location, bool make)
{
    const std::string unit = std::string(1, kind) + ":" + location;
    for (const AdObjectPtr& o : chartboost().cached)
        if (o->GetUnit() == unit)
            return o;
    if (!make)
        return nullptr;
    chartboost().cached.push_back(cEngine::Get().MakeObject(eNetwork::Chartboost, unit));
    return chartboost().cached.back();
}

void chartboostCache(char kind, const std::string& location)
{
    auto delegate = chartboost().delegate;
    // Only interstitials need the delegate's consent, asked before an object is made. Without a
    // delegate the request goes ahead.
    if (kind == 'i' && delegate && !delegate->shouldRequestInterstitial(location))
        return;
    AdObjectPtr object = chartboostObject(kind, location, true);
    // A cached or showing advertisement is not asked for again.
    if (object->GetState() == cAdObject::eState::Ready || object->GetState() == cAdObject::eState::Loading ||
        object->GetState() == cAdObject::eState::Presenting)
        return;
    cEngine::Get().Load(object, [kind, location](bool loaded) {
        auto delegate = chartboost().delegate;
        // Success is not announced; it shows only in HasInterstitial and HasRewardedVideo. A
        // failed load of kind 'm' passes without a callback too.
        if (loaded || !delegate)
            return;
        if (kind == 'i')
            delegate->didFailToLoadInterstitial(location, false);
        else if (kind == 'r')
            delegate->didFailToLoadRewardedVideo(location, false);
    });
}

} // namespace

namespace Chartboost {

const char* const LocationHomeScreen = "Home Screen";

void StartWithAppId(const std::string& appId, const std::string& appSignature,
                    std::shared_ptr<cChartboostListener> delegate)
{
    chartboost().delegate = static_cast<std::shared_ptr<cChartboostListener>&&>(delegate);
    cEngine::Get().NoteUse();
    // The signature is a credential: never written.
    cEngine::Get().LibraryLog(eNetwork::Chartboost, "started app " + appId + " signature " +
                                                        (appSignature.empty() ? "empty" : "<masked>"));
}

void SetShouldRequestInterstitialsInFirstSession(bool allow) { chartboost().firstSessionInterstitials = allow; }

void CacheInterstitial(const std::string& location) { chartboostCache('i', location); }

void CacheRewardedVideo(const std::string& location) { chartboostCache('r', location); }

void CacheMoreApps(const std::string& location) { chartboostCache('m', location); }

bool HasInterstitial(const std::string& location)
{
    const AdObjectPtr object = chartboostObject('i', location, false);
    return object && object->IsReady();
}

bool HasRewardedVideo(const std::string& location)
{
    const AdObjectPtr object = chartboostObject('r', location, false);
    return object && object->IsReady();
}

bool ShowInterstitial(const std::string& location)
{
    const AdObjectPtr object = chartboostObject('i', location, false);
    auto delegate = chartboost().delegate;
    // A refusal by the delegate comes before anything is queued, so the advertisement stays ready
    // for a later call.
    if (!object || !delegate || !delegate->shouldDisplayInterstitial(location))
        return false;
    const eOutcome outcome = cEngine::Get().Scenario(eNetwork::Chartboost).outcome;
    std::vector<std::function<void()>> opening, closing;
    if (outcome == eOutcome::DisplayFailure) {
        closing.push_back([delegate, location] { delegate->didFailToLoadInterstitial(location, true); });
    } else {
        // There are no opening callbacks, so the listener first hears of the show when it is
        // dismissed, and then of its close.
        closing.push_back([delegate, location] { delegate->didDismissInterstitial(location); });
        closing.push_back([delegate, location] { delegate->didCloseInterstitial(location); });
    }
    // Nothing is loaded again after the show: the next advertisement needs another
    // CacheInterstitial call.
    return cEngine::Get().Present(object, nullptr, opening, closing);
}

bool ShowRewardedVideo(const std::string& location)
{
    const AdObjectPtr object = chartboostObject('r', location, false);
    auto delegate = chartboost().delegate;
    if (!object || !delegate || !delegate->shouldDisplayRewardedVideo(location))
        return false;
    const eOutcome outcome = cEngine::Get().Scenario(eNetwork::Chartboost).outcome;
    std::vector<std::function<void()>> opening, closing;
    if (outcome == eOutcome::DisplayFailure) {
        closing.push_back([delegate, location] { delegate->didFailToLoadRewardedVideo(location, true); });
    } else {
        // The reward, with the amount 1, is sent ahead of the dismiss and close callbacks; Skipped
        // and ClosedEarly go without it.
        if (outcome == eOutcome::Rewarded || outcome == eOutcome::Completed)
            closing.push_back([delegate, location] { delegate->didCompleteRewardedVideo(location, 1); });
        closing.push_back([delegate, location] { delegate->didDismissRewardedVideo(location); });
        closing.push_back([delegate, location] { delegate->didCloseRewardedVideo(location); });
    }
    return cEngine::Get().Present(object, nullptr, opening, closing);
}

void DetachDelegate(const cChartboostListener* delegate)
{
    if (chartboost().delegate.get() == delegate)
        chartboost().delegate.reset();
}

} // namespace Chartboost

// ---------------------------------------------------------------------------
// Unity Ads

namespace {

struct sUnityAdsLibrary {
    std::shared_ptr<cUnityAdsListener> delegate;
    AdObjectPtr ads;
    std::string zone;
    // Not owned; kept from StartWithGameId until Show passes it to the engine.
    UIViewController* viewController = nullptr;
};

sUnityAdsLibrary& unityAds()
{
    static sUnityAdsLibrary library;
    return library;
}

} // namespace

namespace UnityAds {

void StartWithGameId(const std::string& gameId, UIViewController* viewController)
{
    sUnityAdsLibrary& library = unityAds();
    library.viewController = viewController;
    // A repeated start keeps the first object and its game id, but takes the new view controller
    // and loads again.
    if (!library.ads)
        library.ads = cEngine::Get().MakeObject(eNetwork::UnityAds, gameId);
    cEngine::Get().Load(library.ads, [](bool loaded) {
        auto delegate = unityAds().delegate;
        if (!delegate)
            return;
        if (loaded)
            delegate->unityAdsFetchCompleted();
        else
            delegate->unityAdsFetchFailed();
    });
    cEngine::Get().LibraryLog(eNetwork::UnityAds, "started game " + gameId);
}

void SetDelegate(std::shared_ptr<cUnityAdsListener> delegate)
{
    unityAds().delegate = static_cast<std::shared_ptr<cUnityAdsListener>&&>(delegate);
}

bool SetZone(const std::string& zone)
{
    unityAds().zone = zone;
    // An empty zone is stored as well, and CanShow then answers false until another is set.
    return !zone.empty();
}

bool CanShow() { return unityAds().ads && unityAds().ads->IsReady() && !unityAds().zone.empty(); }

// Uses the view controller from StartWithGameId and needs a ready advertisement, a zone and a
// delegate. When any of them is missing the result is false and no callback follows.
bool Show()
{
    sUnityAdsLibrary& library = unityAds();
    auto delegate = library.delegate;
    if (!CanShow() || !delegate)
        return false;
    const eOutcome outcome = cEngine::Get().Scenario(eNetwork::UnityAds).outcome;
    std::vector<std::function<void()>> opening, closing;
    if (outcome != eOutcome::DisplayFailure) {
        opening.push_back([delegate] { delegate->unityAdsWillShow(); });
        opening.push_back([delegate] { delegate->unityAdsDidShow(); });
        opening.push_back([delegate] { delegate->unityAdsVideoStarted(); });
        // ClosedEarly sends no completion at all, while Skipped sends one with its flag set.
        if (outcome != eOutcome::ClosedEarly) {
            const bool skipped = outcome == eOutcome::Skipped;
            closing.push_back([delegate, skipped] { delegate->unityAdsVideoCompleted("reward", skipped); });
        }
    }
    // Outside the branch above, so the hide pair ends each outcome. For DisplayFailure these two
    // are the only callbacks.
    closing.push_back([delegate] { delegate->unityAdsWillHide(); });
    closing.push_back([delegate] { delegate->unityAdsDidHide(); });
    const bool shown = cEngine::Get().Present(library.ads, library.viewController, opening, closing);
    // The library fetches the next advertisement itself.
    if (shown)
        cEngine::Get().Load(library.ads, [](bool loaded) {
            // Replaces the callback from StartWithGameId, so a fetch that follows a show reports
            // failure only; its success is seen through CanShow.
            auto delegate = unityAds().delegate;
            if (delegate && !loaded)
                delegate->unityAdsFetchFailed();
        });
    return shown;
}

void DetachDelegate(const cUnityAdsListener* delegate)
{
    if (unityAds().delegate.get() == delegate)
        unityAds().delegate.reset();
}

} // namespace UnityAds

namespace {

// Assigning fresh states drops objects and listeners together. cEngine::Reset empties its queue
// first, so no callback left waiting there refers to an object released here.
void resetLibraries()
{
    adMob() = sAdMobLibrary();
    adColony() = sAdColonyLibrary();
    leadbolt() = sLeadboltLibrary();
    chartboost() = sChartboostLibrary();
    unityAds() = sUnityAdsLibrary();
}

} // namespace

} // namespace AdNetworkLibraries
