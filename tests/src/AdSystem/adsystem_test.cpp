// The ad system over scripted providers: the weighted choice and its
// report, the played-games gate, a show from its start to the restored
// sound, the checks, changes and shows that arrive while an advertisement
// runs, and the configuration that waits for the idle state.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "AdSystem/AdSystemManager.h"
#include "TOV_GUI/Screens/MEK/BuyInScreenResponse.h"
#include "applet.h"
#include "table_info_holder.h"
#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Events/MEKMetricEventListener.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/AnalyticsClient.h"
#include "_linux/AttributionClient.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "cross_promotion_gates.h"
#include "support/playedgamesgate.h"
#include "base/random.h"
#include "sfx_manager.h"
#include "support/engineenvironment.h"
#include "support/process_test_clock.h"
#include "user_profile.h"
#include "voz_handler.h"

// What a scripted provider answers, by its name.
struct sAdScript {
    bool interstitial = true;
    bool rewarded = true;
    int frames = 30;  // frames from the show to the end
    bool error = false;
};

std::map<std::string, sAdScript>& AdScripts()
{
    static std::map<std::string, sAdScript> scripts;
    return scripts;
}

// A provider for tests: answers from its script, and ends a show after the
// script's frames (the test's frame loop ticks it).
class cScriptedAdProvider : public cAdProviderBase {
    RTI_DECLARE_CLASS_WITH(cScriptedAdProvider, tAdProviderRTIClass)
public:
    cScriptedAdProvider() { Live().push_back(this); }
    ~cScriptedAdProvider() override { std::erase(Live(), this); }
    static std::vector<cScriptedAdProvider*>& Live()
    {
        static std::vector<cScriptedAdProvider*> live;
        return live;
    }
    sAdScript& Script() { return AdScripts()[std::string(m_Name.chars() ? m_Name.chars() : "", m_Name.length())]; }
    void OnStartUp() override { ++startUps; }
    bool IsInterstitialAdAvailable() override
    {
        ++checks;
        return Script().interstitial;
    }
    bool IsRewardedAdAvailable() override
    {
        ++checks;
        return Script().rewarded;
    }
    void ShowInterstitialAd() override { Begin(); }
    void ShowRewardedAd() override { Begin(); }
    void Begin()
    {
        ++shows;
        m_Left = Script().frames;
    }
    void Tick()
    {
        if (m_Left > 0 && --m_Left == 0) {
            m_Error = Script().error;
            m_Finished = true;
        }
    }
    int startUps = 0;
    int checks = 0;
    int shows = 0;

private:
    int m_Left = 0;
};

RTI_DEFINE_CLASS_WITH(cScriptedAdProvider, tAdProviderRTIClass)
void cScriptedAdProvider::InitClass(cClassRTIBase* rti, cScriptedAdProvider* p) { rti->AddParent<cAdProviderBase>(p); }

namespace adsystemtest {

::testing::Environment* const adEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

std::string text(const Qv::PureString& s) { return std::string(s.chars() ? s.chars() : "", size_t(s.length())); }

// The server's advertising text and weights.
class cFakeOnlineConfig : public cQGSOnlineConfigBase {
public:
    Qv::String GetAdSystemConfig() override { return Qv::String(m_Text.c_str()); }
    long long GetAdProviderPriority(const Qv::String& provider) override
    {
        auto found = m_Weights.find(text(provider));
        return found == m_Weights.end() ? 100 : found->second;
    }
    std::string m_Text;
    Qv::String GetBuyInMesssageKeyPostfix() override { return Qv::String("_B"); }
    std::map<std::string, long long> m_Weights;
};

struct Heard {
    std::vector<std::string> log;
    std::vector<cAdAvailabilityEvent> availability;
    void OnAvailability(cObjectPtr e)
    {
        const auto* event = static_cast<cAdAvailabilityEvent*>(e.m_Object);
        availability.push_back(*event);
        log.push_back("availability " + text(event->m_Providers) + (event->m_Available ? " yes" : " no"));
    }
    void OnStarted(cObjectPtr e) { log.push_back("started " + text(static_cast<cAdStartedEvent*>(e.m_Object)->m_Provider)); }
    void OnFinished(cObjectPtr) { log.push_back("finished"); }
    void OnAdFinished(bool error) { log.push_back(error ? "ad failed" : "ad over"); }
};

struct AdSystem : ::testing::Test {
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        process_test_clock::Install();
        cQGSOnlineConfigBase::SetCurrent(&m_Config);
        cKORSyncPlayedGamesProcess::Install(&m_Gate);
        manager = cAdSystemManagerImpl::Install();
        // The telemetry service the manager follows applies its first
        // configuration once it has read it (on a job): in the first test
        // of a program that change came in the middle of the test and built
        // the providers anew.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (PlatformLib::GameServerTelemetry::Get()->GetState() < PlatformLib::eProcessState::Work &&
               std::chrono::steady_clock::now() < deadline)
            Frame();
        Frame();
        AdScripts().clear();
        // A change an earlier test left (a remote-data change re-applies
        // the configuration a frame later) runs to its end first.
        Settle();
        Configure("");
        m_Heard.log.clear();
        cAdAvailabilityEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&Heard::OnAvailability>(&m_Heard));
        cAdStartedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&Heard::OnStarted>(&m_Heard));
        cAdFinishedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&Heard::OnFinished>(&m_Heard));
        m_AdFinished.Register(manager->m_AdFinishedEvent,
                              Qv::Delegate<void(bool)>::create<&Heard::OnAdFinished>(&m_Heard));
    }
    void TearDown() override
    {
        cAdAvailabilityEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&m_Heard);
        cAdStartedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&m_Heard);
        cAdFinishedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&m_Heard);
        m_AdFinished.Unregister();
        Settle();
        cKORSyncPlayedGamesProcess::Install(nullptr);
        cQGSOnlineConfigBase::SetCurrent(nullptr);
        process_test_clock::Remove();
    }
    void Frame()
    {
        for (cScriptedAdProvider* p : cScriptedAdProvider::Live())
            p->Tick();
        process_test_clock::Step(1.0 / 60.0);
    }
    // Frames until the manager is idle with nothing started for the next.
    void Settle()
    {
        for (int i = 0; i < 200 && (manager->GetState() != 0 || manager->GetNextState() != 0); ++i)
            Frame();
    }
    // A new server text, applied at the next idle frame.
    void Configure(const std::string& cfg)
    {
        m_Config.m_Text = cfg;
        manager->OnOnlineConfigChanged(PlatformLib::Serializer(), PlatformLib::eTitleConfigSource(0));
        Frame();
        Frame();
    }
    cScriptedAdProvider* Provider(int i) { return dynamic_cast<cScriptedAdProvider*>(manager->GetProviders()[i].get()); }
    // Seeds the global generator so that its next draw up to n is d.
    static void SeedForDraw(Qv::u32 n, Qv::u32 d)
    {
        for (Qv::u32 seed = 1; seed < 100000; ++seed) {
            Qv::random.setSeed(seed);
            if (Qv::random.getU32(n) == d) {
                Qv::random.setSeed(seed);
                return;
            }
        }
        FAIL() << "no seed draws " << d;
    }
    static constexpr const char* AB = "A = { Class = cScriptedAdProvider Name = A }\n"
                                      "B = { Class = cScriptedAdProvider Name = B }\n";

    cFakeOnlineConfig m_Config;
    testsupport::PlayedGamesGate m_Gate;
    cAdSystemManagerImpl* manager = nullptr;
    Heard m_Heard;
    PlatformLib::EventHandler<void(bool)> m_AdFinished;
};

TEST_F(AdSystem, TheManagerStandsBehindTheDeclarationAndStartsItsProviders)
{
    EXPECT_EQ(&cAdSystemManager::Get(), static_cast<cAdSystemManager*>(manager));
    EXPECT_EQ(text(manager->GetClass()->GetName()), "cAdSystemManager");
    Configure(AB);
    ASSERT_EQ(manager->GetProviders().getCount(), 2);
    EXPECT_EQ(Provider(0)->startUps, 1);
    EXPECT_EQ(Provider(1)->startUps, 1);
    // A remote-data change starts them again. Where the same change also
    // re-applies the server's configuration (a telemetry client that
    // follows the remote data), the providers are built anew and started
    // once; the held reference keeps the first one's address from reuse.
    const Qv::SharedPointer<cAdProviderBase> first = manager->GetProviders()[0];
    VOZHandler::Get().m_DataChanged.Trigger();
    Frame();
    Frame();
    ASSERT_EQ(manager->GetProviders().getCount(), 2);
    EXPECT_EQ(Provider(0)->startUps, Provider(0) == first.get() ? 2 : 1);
}

TEST_F(AdSystem, TheWeightedDrawChoosesByWeight)
{
    Configure(AB);
    m_Config.m_Weights = {{"A", 100}, {"B", 300}};
    SeedForDraw(400, 100);
    EXPECT_TRUE(manager->IsRewardedAdAvailable(1, false));
    EXPECT_EQ(manager->GetCurrentProvider(), Provider(0));
    SeedForDraw(400, 101);
    EXPECT_TRUE(manager->IsRewardedAdAvailable(1, false));
    EXPECT_EQ(manager->GetCurrentProvider(), Provider(1));
    // All weights 0: the configuration's order.
    m_Config.m_Weights = {{"A", 0}, {"B", 0}};
    AdScripts()["A"].rewarded = false;
    EXPECT_TRUE(manager->IsRewardedAdAvailable(1, true));
    EXPECT_EQ(manager->GetCurrentProvider(), Provider(1));
    // A, tried first and without an advertisement, stays in the report
    // after the chosen one, and was asked once.
    ASSERT_EQ(m_Heard.availability.size(), 1u);
    EXPECT_EQ(text(m_Heard.availability[0].m_Providers), "[\"B\",\"A\"]");
    EXPECT_TRUE(m_Heard.availability[0].m_Available);
    EXPECT_EQ(text(m_Heard.availability[0].m_PlacementName), "BuyinToken");
    EXPECT_EQ(text(m_Heard.availability[0].m_FirstText), "UNKNOWN");
    EXPECT_EQ(text(m_Heard.availability[0].m_EntryID), "UNKNOWN");
    // Nobody has one: each asked once, "NA" last.
    AdScripts()["B"].rewarded = false;
    const int checksA = Provider(0)->checks;
    EXPECT_FALSE(manager->IsRewardedAdAvailable(1, true));
    EXPECT_EQ(Provider(0)->checks, checksA + 1);
    EXPECT_EQ(text(m_Heard.availability[1].m_Providers), "[\"NA\",\"B\",\"A\"]");
    EXPECT_FALSE(m_Heard.availability[1].m_Available);
}

TEST_F(AdSystem, NoProvidersAnswerNoWithNAAndTheGateGuardsEveryPlacementButTheContinue)
{
    EXPECT_FALSE(manager->IsInstersitialAdAvailable(0, true));
    ASSERT_EQ(m_Heard.availability.size(), 1u);
    EXPECT_EQ(text(m_Heard.availability[0].m_Providers), "[\"NA\"]");
    EXPECT_EQ(text(m_Heard.availability[0].m_PlacementName), "FreeGame");

    Configure(AB);
    m_Gate.m_CanShowInterstitialAd = false;
    SeedForDraw(200, 150);
    EXPECT_TRUE(manager->IsRewardedAdAvailable(1, true));
    cAdProviderBase* current = manager->GetCurrentProvider();
    const int asked = m_Gate.m_Asked;
    for (int placement : {0, -1}) {
        EXPECT_FALSE(manager->IsInstersitialAdAvailable(placement, true));
        EXPECT_FALSE(manager->IsRewardedAdAvailable(placement, true));
    }
    EXPECT_EQ(m_Gate.m_Asked, asked + 4);
    EXPECT_EQ(m_Heard.availability.size(), 2u);
    EXPECT_EQ(manager->GetCurrentProvider(), current);
    EXPECT_EQ(manager->GetState(), 0);
}

TEST_F(AdSystem, AShowSilencesTheGameUntilTheProviderEnds)
{
    Configure(AB);
    m_Config.m_Weights = {{"A", 100}, {"B", 300}};
    SfxManager& sound = SfxManager::current();
    for (int type = 0; type < 3; ++type)
        sound.setVolume(type, 0.5f);
    SeedForDraw(400, 101);
    manager->ShowRewardedAd(1);
    EXPECT_FALSE(manager->IsInterstitialAdOnProgress());
    Frame();
    EXPECT_TRUE(manager->IsInterstitialAdOnProgress());
    for (int type = 0; type < 3; ++type)
        EXPECT_EQ(sound.getVolume(type), 0.0f);
    sound.setVolume(2, 0.7f);
    Frame();
    EXPECT_EQ(sound.getVolume(2), 0.0f);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(sound.getVolume(0), userProfile.sfxVolume());
    EXPECT_EQ(sound.getVolume(1), userProfile.physicalSfxVolume());
    EXPECT_EQ(sound.getVolume(2), userProfile.musicVolume());
    Frame();
    EXPECT_FALSE(manager->IsInterstitialAdOnProgress());
    EXPECT_EQ(Provider(1)->shows, 1);
    EXPECT_EQ(m_Heard.log,
              (std::vector<std::string>{"availability [\"B\"] yes", "started B", "ad over", "finished"}));
}

// The whole show as the game server and the attribution service see it:
// the product listener ties the availability, the start and the end together
// with the check's stamp and measures the show on the server clock.
TEST_F(AdSystem, AShowReachesTheServerAsAvailabilityStartAndEndAndTheAttributionAsOneContentView)
{
    using PlatformLib::GameServerEventValue;
    using PlatformLib::GameServerTelemetry;
    PlatformLib::InitTelemetry();
    const bool reporting = ThirdPartyReporting::isEnabled();
    ThirdPartyReporting::setEnabled(true);
    cAttributionTracker& attribution = cAttributionTracker::Get();
    attribution.SetSink(cAttributionTracker::eSink::Recording);
    attribution.ClearRecords();
    cMEKMetricEventListener listener;
    listener.PostSerialize();
    GameServerTelemetry* telemetry = GameServerTelemetry::Get();
    telemetry->SetEventRecording(true);
    telemetry->ClearRecordedEvents();

    Configure(AB);
    m_Config.m_Weights = {{"A", 100}, {"B", 300}};
    SeedForDraw(400, 101);
    manager->ShowRewardedAd(1);
    // A tenth of a second a frame: B's 30 frames run three seconds.
    for (int i = 0; i < 40; ++i) {
        for (cScriptedAdProvider* p : cScriptedAdProvider::Live())
            p->Tick();
        process_test_clock::Step(0.1);
    }
    EXPECT_EQ(std::count(m_Heard.log.begin(), m_Heard.log.end(), "ad over"), 1);
    ASSERT_EQ(m_Heard.availability.size(), 1u);
    const cAdAvailabilityEvent& checked = m_Heard.availability[0];

    // Decoded: "Name(v, ...)", integers plain, floats with an "f", texts
    // quoted.
    std::vector<std::string> made;
    const auto events = telemetry->GetRecordedEvents();
    for (Qv::s32 e = 0; e < events.getCount(); ++e) {
        std::string line = text(events[e].typeName) + "(";
        for (Qv::s32 i = 0; i < events[e].parameters.getCount(); ++i) {
            const GameServerEventValue& v = events[e].parameters[i];
            line += i ? ", " : "";
            if (v.GetKind() == GameServerEventValue::KindInt)
                line += std::to_string(v.GetInt());
            else if (v.GetKind() == GameServerEventValue::KindFloat)
                line += std::to_string(v.GetFloat()) + "f";
            else if (v.GetKind() == GameServerEventValue::KindBool)
                line += v.GetBool() ? "true" : "false";
            else
                line += "\"" + text(v.GetText()) + "\"";
        }
        made.push_back(line + ")");
    }
    const std::string t = std::to_string(listener.GetAdAvailabilityTimeStamp());
    EXPECT_EQ(made, (std::vector<std::string>{
                        "AdAvailability(\"[\"B\"]\", true, 1, " + std::to_string(checked.m_TableID) +
                            ", \"UNKNOWN\", \"" + text(checked.m_ScreenName) + "\", \"BuyinToken\", \"UNKNOWN\", " +
                            t + ")",
                        "AdStarted(" + t + ")",
                        "AdFinished(3.000000f, 1, -1, -1, " + t + ")",
                    }));
    ASSERT_EQ(attribution.GetRecords().size(), 1u);
    EXPECT_EQ(attribution.GetRecords()[0].name, cAttributionTracker::ContentViewEvent);
    EXPECT_EQ(attribution.GetRecords()[0].params,
              (std::vector<std::pair<std::string, std::string>>{{cAttributionTracker::ContentIdKey, "B"}}));

    telemetry->SetEventRecording(false);
    telemetry->ClearRecordedEvents();
    attribution.ClearRecords();
    attribution.SetSink(cAttributionTracker::eSink::Null);
    ThirdPartyReporting::setEnabled(reporting);
}

TEST_F(AdSystem, AShowWithoutAnAdvertisementEndsAtOnceWithoutTouchingTheSound)
{
    Configure(AB);
    AdScripts()["A"].interstitial = false;
    AdScripts()["B"].interstitial = false;
    SfxManager& sound = SfxManager::current();
    sound.setVolume(0, 0.5f);
    manager->ShowInterstitialAd(0);
    EXPECT_EQ(m_Heard.log.back(), "ad over");
    EXPECT_EQ(sound.getVolume(0), 0.5f);
    Frame();
    EXPECT_FALSE(manager->IsInterstitialAdOnProgress());
}

TEST_F(AdSystem, AFailedAdvertisementEndsWithTheErrorFlag)
{
    Configure(AB);
    AdScripts()["A"].error = true;
    AdScripts()["B"].error = true;
    AdScripts()["A"].frames = AdScripts()["B"].frames = 3;
    manager->ShowInterstitialAd(0);
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(std::count(m_Heard.log.begin(), m_Heard.log.end(), "ad failed"), 1);
}

TEST_F(AdSystem, WhatArrivesDuringAShowLeavesItToEndOnce)
{
    Configure(AB);
    AdScripts()["A"].frames = AdScripts()["B"].frames = 5;
    manager->ShowRewardedAd(1);
    // A remote-data change in the same frame, a check and a second show
    // while it runs.
    VOZHandler::Get().m_DataChanged.Trigger();
    EXPECT_FALSE(manager->IsRewardedAdAvailable(1, true));
    Frame();
    cAdProviderBase* showing = manager->GetCurrentProvider();
    ASSERT_NE(showing, nullptr);
    EXPECT_FALSE(manager->IsInstersitialAdAvailable(0, true));
    manager->ShowInterstitialAd(0);
    EXPECT_EQ(manager->GetCurrentProvider(), showing);
    const int startUps = Provider(0)->startUps;
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(std::count(m_Heard.log.begin(), m_Heard.log.end(), "ad over"), 1);
    EXPECT_EQ(std::count(m_Heard.log.begin(), m_Heard.log.end(), "finished"), 1);
    // The start-up pass came after the show.
    EXPECT_EQ(Provider(0)->startUps, startUps + 1);
}

TEST_F(AdSystem, AConfigurationChangeDuringAShowWaitsForItsEnd)
{
    Configure(AB);
    AdScripts()["A"].frames = AdScripts()["B"].frames = 5;
    manager->ShowRewardedAd(1);
    m_Config.m_Text = "C = { Class = cScriptedAdProvider Name = C }\n";
    manager->OnOnlineConfigChanged(PlatformLib::Serializer(), PlatformLib::eTitleConfigSource(0));
    for (int i = 0; i < 4; ++i) {
        Frame();
        EXPECT_EQ(manager->GetProviders().getCount(), 2);
    }
    for (int i = 0; i < 6; ++i)
        Frame();
    ASSERT_EQ(manager->GetProviders().getCount(), 1);
    EXPECT_EQ(text(manager->GetProviders()[0]->GetName()), "C");
    EXPECT_EQ(std::count(m_Heard.log.begin(), m_Heard.log.end(), "ad over"), 1);
}

// A start that loaded its state file applies no configuration: the ad
// system has no provider until the server's configuration arrives, then has
// them from the next idle frame.
TEST_F(AdSystem, AStartWithoutAConfigurationHasNoProviderUntilOneArrives)
{
    Configure(AB);
    m_AdFinished.Unregister();
    {
        const PlatformLib::PPtr<PlatformLib::Process> keep(manager);
        manager->Shutdown();
        for (int i = 0; i < 100 && !manager->IsEnded(); ++i)
            Frame();
        ASSERT_TRUE(manager->IsEnded());
        // The service lets go of itself as at the program's exit.
        manager->Shutdown_AtExit();
    }
    ASSERT_EQ(cAdSystemManagerImpl::GetIfCreated(), nullptr);
    manager = cAdSystemManagerImpl::Install();
    m_AdFinished.Register(manager->m_AdFinishedEvent,
                          Qv::Delegate<void(bool)>::create<&Heard::OnAdFinished>(&m_Heard));
    for (int i = 0; i < 5; ++i) {
        Frame();
        EXPECT_EQ(manager->GetProviders().getCount(), 0);
        EXPECT_FALSE(manager->IsRewardedAdAvailable(1, false));
    }
    manager->OnOnlineConfigChanged(PlatformLib::Serializer(), PlatformLib::eTitleConfigSource(0));
    Frame();
    EXPECT_EQ(manager->GetProviders().getCount(), 2);
    EXPECT_TRUE(manager->IsRewardedAdAvailable(1, false));
}

TEST_F(AdSystem, ARefusedTextKeepsTheProvidersShowing)
{
    Configure(AB);
    for (const char* bad : {"X = { Class = cScriptedAdProvider Name = X Priority = x }\n",
                            "X = { Class = cAdSystemManager }\n", "Includes = { a = \"AdSystem.cfg\" }\n"}) {
        Configure(bad);
        ASSERT_EQ(manager->GetProviders().getCount(), 2) << bad;
        EXPECT_TRUE(manager->IsRewardedAdAvailable(1, false)) << bad;
    }
}

TEST_F(AdSystem, TheOwnProviderReportsItsEntryAndEndsAShowWithBothAddressesOnce)
{
    Configure("Own = { Class = cAdProviderQan Name = Own Ads = [ { ID = spring VideoURL = v URL = p Priority = 1 } ] "
              "}\n");
    // The web view ends at once on the desktop: its video fails, its page
    // goes to the browser (none set here) and it closes.
    manager->ShowInterstitialAd(0);
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(std::count(m_Heard.log.begin(), m_Heard.log.end(), "ad over"), 1);
    EXPECT_EQ(manager->GetState(), 0);
    EXPECT_TRUE(manager->IsInstersitialAdAvailable(0, true));
    EXPECT_EQ(text(m_Heard.availability.back().m_EntryID), "spring");
}

TEST_F(AdSystem, TheBuyInResponseReadsTheMomentWithoutAnnouncingAnAvailability)
{
    Configure(AB);
    const int savedTable = gActiveTableID;
    gActiveTableID = 987654;
    for (bool gate : {true, false}) {
        m_Gate.m_CanShowInterstitialAd = gate;
        cBuyInScreenResponse response(2, 0);
        EXPECT_EQ(response.m_Response, 2);
        // No running table: score 0; no catalogue entry: -1.
        EXPECT_EQ(response.m_Score, 0);
        EXPECT_EQ(response.m_TableID, -1);
        // The probe is placement -1: the played-games gate decides first.
        EXPECT_EQ(response.m_RewardedAdAvailable, gate ? 1 : 0);
        EXPECT_EQ(response.m_Second, 0);
        EXPECT_EQ(text(response.m_MessageKeyPostfix), "_B");
        EXPECT_EQ(text(response.m_LanguageCode), text(gApplet.GetLanguageCode()));
    }
    EXPECT_TRUE(m_Heard.availability.empty());
    gActiveTableID = savedTable;
}

} // namespace adsystemtest
