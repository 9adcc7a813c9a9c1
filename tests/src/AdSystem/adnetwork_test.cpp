// The advertising networks' providers through the ad system, over the
// scripted fake network libraries: the mediation report, the reward that
// comes with its close, how every kind of show ends (the next interstitial's
// load failure during a show, failed rewards, early closes, display
// failures), a reload while a library still holds a delegate, the quiet
// default, the scenario text, and signatures that never reach a log.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AdSystem/AdNetworkProviders.h"
#include "AdSystem/AdSystemManager.h"
#include "Events/Vocabulary/AdvertisingEvents.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "cross_promotion_gates.h"
#include "support/playedgamesgate.h"
#include "_linux/AdNetworkLibraries.h"
#include "base/random.h"
#include "support/engineenvironment.h"
#include "support/logcapture.h"
#include "support/process_test_clock.h"
#include "voz_handler.h"

namespace adnetworktest {

::testing::Environment* const networkEngine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

using AdNetworkLibraries::eNetwork;
using AdNetworkLibraries::eOutcome;

// Constructing a std::string from a null pointer is undefined, so a null chars() is replaced by an
// empty literal.
std::string str(const Qv::PureString& s) { return std::string(s.chars() ? s.chars() : "", size_t(s.length())); }

// Stands in for the server's configuration. The manager gets its advertising text and the weight
// of each provider from here, so a test steers it by changing two members.
class cNetworkOnlineConfig : public cQGSOnlineConfigBase {
public:
    Qv::String GetAdSystemConfig() override { return Qv::String(m_Text.c_str()); }
    long long GetAdProviderPriority(const Qv::String& provider) override
    {
        auto found = m_Weights.find(str(provider));
        // A provider without an entry weighs 100, so tests with a single provider need not set
        // weights.
        return found == m_Weights.end() ? 100 : found->second;
    }
    std::string m_Text;
    // Tests change the weights between two shows without configuring again, and the next show must
    // already follow them.
    std::map<std::string, long long> m_Weights;
};

// Records what the ad system announces, in order: the provider lists of the availability events
// and, for each finished show, whether it ended in error.
struct sHeard {
    std::vector<std::string> reports;
    std::vector<bool> ends;
    // The cast is unchecked and relies on this handler being registered with the availability
    // event alone.
    void OnAvailability(cObjectPtr e) { reports.push_back(str(static_cast<cAdAvailabilityEvent*>(e.m_Object)->m_Providers)); }
    void OnAdFinished(bool error) { ends.push_back(error); }
};

struct AdNetworks : ::testing::Test {
    void SetUp() override
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        process_test_clock::Install();
        // The fake libraries are one shared object, so scenarios set by an earlier test would
        // still apply without this.
        AdNetworkLibraries::cEngine::Get().Reset();
        // The configuration and the gate are members of this fixture, installed by address before
        // the manager is. TearDown has to take them out again before they are destroyed.
        cQGSOnlineConfigBase::SetCurrent(&m_Config);
        cKORSyncPlayedGamesProcess::Install(&m_Gate);
        manager = cAdSystemManagerImpl::Install();
        // The telemetry client the manager listens to starts within the
        // first frames and announces its configuration then; let that pass
        // before a test counts frames.
        Frames(10);
        Configure("");
        cAdAvailabilityEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&sHeard::OnAvailability>(&m_Heard));
        m_AdFinished.Register(manager->m_AdFinishedEvent,
                              Qv::Delegate<void(bool)>::create<&sHeard::OnAdFinished>(&m_Heard));
    }
    void TearDown() override
    {
        // The handlers point into m_Heard, so they must go before the fixture does. They go first,
        // which also keeps the frames below from adding to the records.
        cAdAvailabilityEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&m_Heard);
        m_AdFinished.Unregister();
        // Lets a show that is still running come to its end before the libraries are reset. The
        // bound of 200 frames keeps a stuck show from hanging the tests.
        for (int i = 0; i < 200 && manager->GetState() != 0; ++i)
            Frame();
        Configure("");
        AdNetworkLibraries::cEngine::Get().Reset();
        cKORSyncPlayedGamesProcess::Install(nullptr);
        cQGSOnlineConfigBase::SetCurrent(nullptr);
        process_test_clock::Remove();
    }
    // One frame as the program runs it: the libraries' callbacks, then the
    // services.
    void Frame()
    {
        // Callbacks come before the clock step, so the services see a network's result in the same
        // frame in which it was delivered.
        AdNetworkLibraries::DeliverCallbacks();
        // Time is simulated: 60 frames make one second for the services without any waiting.
        process_test_clock::Step(1.0 / 60.0);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Configure(const std::string& cfg)
    {
        // The text must be in place before the notification, because the manager asks for it in
        // response. The two frames after it let the new providers begin their work.
        m_Config.m_Text = cfg;
        manager->OnOnlineConfigChanged(PlatformLib::Serializer(), PlatformLib::eTitleConfigSource(0));
        Frames(2);
    }
    // The index is not checked, and the pointer is good only until the next Configure, which
    // builds the providers anew.
    cAdProviderBase* Provider(int i) { return manager->GetProviders()[i].get(); }
    // Finds a seed whose first draw below n is d and then sets it again, because the trial has
    // used up that draw. It works only if the code under test is the next to draw from Qv::random.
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
    // Gives a reference into the shared engine, so a test can change a scenario in the middle and
    // the next request will meet the new values.
    static AdNetworkLibraries::sScenario& Scenario(eNetwork network)
    {
        return AdNetworkLibraries::cEngine::Get().Scenario(network);
    }

    cNetworkOnlineConfig m_Config;
    testsupport::PlayedGamesGate m_Gate;
    cAdSystemManagerImpl* manager = nullptr;
    sHeard m_Heard;
    PlatformLib::EventHandler<void(bool)> m_AdFinished;
};

TEST_F(AdNetworks, MediationIsReportedAndARewardWithItsCloseInOneFrameIsASuccess)
{
    AdNetworkLibraries::sScenario& adMob = Scenario(eNetwork::AdMob);
    adMob.loads = true;
    adMob.mediationClass = "FakeNet";
    adMob.outcome = eOutcome::Rewarded;
    adMob.oneFrame = true;
    Scenario(eNetwork::UnityAds).loads = true;
    Scenario(eNetwork::UnityAds).outcome = eOutcome::Skipped;
    // A weight of 0 against 100 leaves NetA as the one to be picked, so the outcome does not
    // depend on chance.
    m_Config.m_Weights = {{"NetA", 100}, {"NetB", 0}};
    Configure("NetA = { Class = cAdProviderAdMob Name = NetA AppID = \"unit/1\" RewardedZoneID = \"unit/2\" }\n"
              "NetB = { Class = cAdProviderUnityAds Name = NetB AppID = 12345 ZoneID = video "
              "RewardedZoneID = rewardedVideo }\n");
    ASSERT_EQ(manager->GetProviders().getCount(), 2);
    EXPECT_EQ(Provider(0)->GetProvider(), AdProvider_AdMob);
    EXPECT_EQ(Provider(1)->GetProvider(), AdProvider_UnityAds);
    // Nothing has loaded yet: not ready, no extra info.
    EXPECT_FALSE(Provider(0)->IsInterstitialAdAvailable());
    // The mediating network is added to the name once an ad has loaded: first NetA, later
    // NetA/FakeNet.
    EXPECT_EQ(str(Provider(0)->GetInfo()), "NetA");
    Frames(2);

    // Asking for availability is what brings about the report checked next; no report is expected
    // from loading alone.
    EXPECT_TRUE(manager->IsInstersitialAdAvailable(0, true));
    ASSERT_EQ(m_Heard.reports.size(), 1u);
    EXPECT_EQ(m_Heard.reports[0], "[\"NetA/FakeNet\"]");

    // The reward and the close arrive in the same frame: still a success.
    manager->ShowRewardedAd(1);
    // Four frames are enough for the callbacks to arrive and for the manager to return to state 0.
    Frames(4);
    ASSERT_EQ(m_Heard.ends.size(), 1u);
    EXPECT_FALSE(m_Heard.ends[0]);
    EXPECT_EQ(manager->GetState(), 0);

    // NetB's video is skipped: a failure.
    m_Config.m_Weights = {{"NetA", 0}, {"NetB", 100}};
    // Fixes the draw, so the choice of provider does not hang on the random state left by what ran
    // before.
    SeedForDraw(100, 50);
    manager->ShowRewardedAd(1);
    Frames(4);
    ASSERT_EQ(m_Heard.ends.size(), 2u);
    EXPECT_TRUE(m_Heard.ends[1]);

    // An interstitial that is no longer ready leaves the extra info empty.
    adMob.loads = false;
    m_Config.m_Weights = {{"NetA", 100}, {"NetB", 0}};
    // The show uses up the loaded interstitial, and the request for the next one meets loads =
    // false. The provider is then not ready and its info falls back to the bare name.
    manager->ShowInterstitialAd(0);
    Frames(4);
    EXPECT_FALSE(Provider(0)->IsInterstitialAdAvailable());
    EXPECT_EQ(str(Provider(0)->GetInfo()), "NetA");
}

// How a show of each network ends, through the ad system.
TEST_F(AdNetworks, EveryShowEndsWithTheRightFlags)
{
    // Each row gives a configuration, the way the network ends the show, the kind of show and the
    // expected error flag. A rewarded show counts as a success only if the reward was earned:
    // Leadbolt and Unity signal that with Completed, the other networks with Rewarded. An
    // interstitial succeeds by closing, and a display failure is an error for each network listed.
    const struct {
        const char* what;
        const char* cfg;
        eNetwork network;
        eOutcome outcome;
        bool rewarded;
        bool error;
    } rows[] = {
        {"AdColony reward failed", "X = { Class = cAdProviderAdColony Name = X AppID = app ZoneID = z1 "
                                   "RewardedZoneID = z2 }",
         eNetwork::AdColony, eOutcome::Skipped, true, true},
        {"AdColony reward granted", "X = { Class = cAdProviderAdColony Name = X AppID = app ZoneID = z1 "
                                    "RewardedZoneID = z2 }",
         eNetwork::AdColony, eOutcome::Rewarded, true, false},
        {"AdColony display failure", "X = { Class = cAdProviderAdColony Name = X AppID = app ZoneID = z1 }",
         eNetwork::AdColony, eOutcome::DisplayFailure, false, true},
        {"Chartboost rewarded with reward", "X = { Class = cAdProviderChartboost Name = X AppID = a AppSignature = s }",
         eNetwork::Chartboost, eOutcome::Rewarded, true, false},
        {"Chartboost rewarded closed early", "X = { Class = cAdProviderChartboost Name = X AppID = a AppSignature = s }",
         eNetwork::Chartboost, eOutcome::ClosedEarly, true, true},
        {"Chartboost interstitial closed", "X = { Class = cAdProviderChartboost Name = X AppID = a AppSignature = s }",
         eNetwork::Chartboost, eOutcome::Completed, false, false},
        {"Chartboost display failure", "X = { Class = cAdProviderChartboost Name = X AppID = a AppSignature = s }",
         eNetwork::Chartboost, eOutcome::DisplayFailure, false, true},
        {"Leadbolt watched", "X = { Class = cAdProviderLeadbolt Name = X AppID = a }", eNetwork::Leadbolt,
         eOutcome::Completed, true, false},
        {"Leadbolt skipped", "X = { Class = cAdProviderLeadbolt Name = X AppID = a }", eNetwork::Leadbolt,
         eOutcome::Skipped, true, true},
        {"Leadbolt display failure", "X = { Class = cAdProviderLeadbolt Name = X AppID = a }", eNetwork::Leadbolt,
         eOutcome::DisplayFailure, false, true},
        {"Unity completed", "X = { Class = cAdProviderUnityAds Name = X AppID = 1 ZoneID = v RewardedZoneID = r }",
         eNetwork::UnityAds, eOutcome::Completed, true, false},
        {"Unity closed early", "X = { Class = cAdProviderUnityAds Name = X AppID = 1 ZoneID = v RewardedZoneID = r }",
         eNetwork::UnityAds, eOutcome::ClosedEarly, true, true},
        {"AdMob rewarded closed early", "X = { Class = cAdProviderAdMob Name = X AppID = u1 RewardedZoneID = u2 }",
         eNetwork::AdMob, eOutcome::ClosedEarly, true, true},
        {"AdMob interstitial display failure", "X = { Class = cAdProviderAdMob Name = X AppID = u1 }",
         eNetwork::AdMob, eOutcome::DisplayFailure, false, true},
    };
    for (const auto& row : rows) {
        // Clears the scenario of the row before, which may have been for another network.
        AdNetworkLibraries::cEngine::Get().Reset();
        Scenario(row.network).loads = true;
        Scenario(row.network).outcome = row.outcome;
        // Spreads the callbacks over several frames, unlike the test above in which the reward and
        // the close share one.
        Scenario(row.network).oneFrame = false;
        Configure(row.cfg);
        Frames(3);
        // Only the end of this row's show may be counted, since exactly one is expected.
        m_Heard.ends.clear();
        if (row.rewarded)
            manager->ShowRewardedAd(1);
        else
            manager->ShowInterstitialAd(0);
        Frames(8);
        ASSERT_EQ(m_Heard.ends.size(), 1u) << row.what;
        EXPECT_EQ(m_Heard.ends[0], row.error) << row.what;
        // Back in state 0 the manager can take the next show; a row that left it busy would spoil
        // the following one.
        EXPECT_EQ(manager->GetState(), 0) << row.what;
    }
}

TEST_F(AdNetworks, TheNextInterstitialsLoadFailureLeavesTheShownOneToItsOwnClose)
{
    Scenario(eNetwork::AdMob).loads = true;
    // The show must outlast the three frames checked in its middle and be over after the six that
    // follow: 3 + 6 = 9 frames for a show of 6.
    Scenario(eNetwork::AdMob).showFrames = 6;
    Configure("X = { Class = cAdProviderAdMob Name = X AppID = u1 }");
    Frames(2);
    // The next interstitial, requested as this one shows, fails to load at
    // once.
    Scenario(eNetwork::AdMob).loads = false;
    // With no frames to wait, the failure of the next load arrives while the present show is still
    // on screen.
    Scenario(eNetwork::AdMob).framesUntilReady = 0;
    manager->ShowInterstitialAd(0);
    Frames(3);
    // The load failure belongs to the next interstitial, so it must not end this show or mark it
    // as failed.
    EXPECT_TRUE(m_Heard.ends.empty());
    EXPECT_TRUE(manager->IsInterstitialAdOnProgress());
    Frames(6);
    ASSERT_EQ(m_Heard.ends.size(), 1u);
    // The end comes from the show's own close and so carries no error.
    EXPECT_FALSE(m_Heard.ends[0]);
}

TEST_F(AdNetworks, ALeadboltShowWithoutItsModuleEndsAtOnceWithoutError)
{
    Configure("X = { Class = cAdProviderLeadbolt Name = X AppID = a }");
    cAdProviderBase* provider = Provider(0);
    // Clears the flag first, so that finding it set afterwards proves that the show call did it.
    // No frame runs in between, so the provider must finish without waiting for a callback.
    provider->SetFinished(false);
    provider->ShowRewardedAd();
    EXPECT_TRUE(provider->IsFinished());
    EXPECT_FALSE(provider->IsError());
}

TEST_F(AdNetworks, ACallbackAfterAReloadReachesNoProvider)
{
    for (const char* cfg : {"X = { Class = cAdProviderAdMob Name = X AppID = u1 RewardedZoneID = u2 }",
                            "X = { Class = cAdProviderChartboost Name = X AppID = a AppSignature = s }",
                            "X = { Class = cAdProviderUnityAds Name = X AppID = 1 ZoneID = v RewardedZoneID = r }",
                            "X = { Class = cAdProviderAdColony Name = X AppID = a RewardedZoneID = r }",
                            "X = { Class = cAdProviderLeadbolt Name = X AppID = a }"}) {
        AdNetworkLibraries::cEngine::Get().Reset();
        // Sets up all networks alike, which spares the loop from matching each configuration text
        // to its network.
        for (int n = 0; n < int(eNetwork::Count); ++n) {
            Scenario(eNetwork(n)).loads = true;
            Scenario(eNetwork(n)).showFrames = 4;
            Scenario(eNetwork(n)).outcome = eOutcome::ClosedEarly;
        }
        Configure(cfg);
        Frames(2);
        // The show posts callbacks only if an ad is ready, so the rest would prove nothing without
        // this.
        ASSERT_TRUE(Provider(0)->IsRewardedAdAvailable()) << cfg;
        // A show the ad system does not watch: the library has posted its
        // callbacks when the providers are built anew.
        Provider(0)->ShowRewardedAd();
        // Makes sure that callbacks really are outstanding when the provider that asked for them
        // is replaced.
        ASSERT_GT(AdNetworkLibraries::cEngine::Get().GetPendingCallbacks(), 0) << cfg;
        // Destroys the provider while the library still holds its delegate. Any callback must now
        // find that its receiver is gone.
        Configure("Y = { Class = cAdProviderBase Name = Y }");
        // With the two frames inside Configure this makes ten, more than the four that the show
        // lasts, so the late callbacks have all come due.
        Frames(8);
        EXPECT_EQ(AdNetworkLibraries::cEngine::Get().GetPendingCallbacks(), 0) << cfg;
        // Provider 0 is now Y. An early close of a rewarded show would set the error flag, so a
        // callback that went astray to the new provider would be seen here.
        EXPECT_TRUE(Provider(0)->IsFinished()) << cfg;
        EXPECT_FALSE(Provider(0)->IsError()) << cfg;
        EXPECT_TRUE(m_Heard.ends.empty()) << cfg;
    }
}

TEST_F(AdNetworks, WithoutScenariosNoNetworkIsReadyAndThatIsSaidOnce)
{
    zztest::LogCapture log(log_adnetworks);
    Configure("A = { Class = cAdProviderAdMob Name = A AppID = u1 RewardedZoneID = u2 }\n"
              "B = { Class = cAdProviderUnityAds Name = B AppID = 1 ZoneID = v RewardedZoneID = r }\n");
    // Signals changed data once more; the notice about missing networks must not be repeated for
    // it.
    VOZHandler::Get().m_DataChanged.Trigger();
    Frames(20);
    EXPECT_EQ(log.count("ad networks: none on this platform"), 1);
    EXPECT_TRUE(log.linesAtLeast(Qv::LogWarning).empty());
    EXPECT_FALSE(manager->IsRewardedAdAvailable(1, false));
    EXPECT_FALSE(manager->IsInstersitialAdAvailable(0, false));
    // With nothing ready the show ends within the call: the result is checked without running a
    // frame, and it is no error.
    manager->ShowRewardedAd(1);
    ASSERT_EQ(m_Heard.ends.size(), 1u);
    EXPECT_FALSE(m_Heard.ends[0]);
    // The compiled-in advertising text builds its AdMob provider, which has
    // nothing to show either.
    Configure(PlatformLib::GameServerTelemetryParameters::kAdSystem_IOS);
    ASSERT_EQ(manager->GetProviders().getCount(), 1);
    EXPECT_EQ(Provider(0)->GetProvider(), AdProvider_AdMob);
    Frames(5);
    EXPECT_FALSE(manager->IsRewardedAdAvailable(1, false));
    // Building providers again from another text does not repeat the notice either, so it appears
    // once for all the configurations in this test.
    EXPECT_EQ(log.count("ad networks: none on this platform"), 1);
    EXPECT_TRUE(log.linesAtLeast(Qv::LogWarning).empty());
}

TEST(AdNetworkScenarios, TheScenarioTextSetsEachNetworkAndKeepsDefaultsForWhatDoesNotFit)
{
    AdNetworkLibraries::cEngine& engine = AdNetworkLibraries::cEngine::Get();
    // This test works without the fixture, so it has to reset the shared engine itself, here and
    // at the end.
    engine.Reset();
    zztest::LogCapture log(log_adnetworks);
    EXPECT_TRUE(engine.LoadScenarios("AdMob = { Loads = 1 FramesUntilReady = 3 Outcome = Rewarded OneFrame = 0 "
                                     "MediationClass = FakeNet ShowFrames = 2 }\n"
                                     "UnityAds = { Loads = 1 Outcome = Sideways }\n"));
    const AdNetworkLibraries::sScenario& adMob = engine.Scenario(eNetwork::AdMob);
    EXPECT_TRUE(adMob.loads);
    EXPECT_EQ(adMob.framesUntilReady, 3);
    EXPECT_EQ(adMob.outcome, eOutcome::Rewarded);
    EXPECT_FALSE(adMob.oneFrame);
    EXPECT_EQ(adMob.showFrames, 2);
    EXPECT_EQ(adMob.mediationClass, "FakeNet");
    EXPECT_TRUE(engine.Scenario(eNetwork::UnityAds).loads);
    // An outcome that is not known costs one warning and leaves the default, Completed. The other
    // settings of the same entry still count, and the call as a whole succeeds.
    EXPECT_EQ(engine.Scenario(eNetwork::UnityAds).outcome, eOutcome::Completed);
    EXPECT_EQ(log.linesAtLeast(Qv::LogWarning).size(), 1u);
    // Text that cannot be parsed makes the call return false and leaves the earlier scenarios as
    // they were.
    EXPECT_FALSE(engine.LoadScenarios("AdMob = { Loads = \n"));
    EXPECT_TRUE(engine.Scenario(eNetwork::AdMob).loads);
    engine.Reset();
}

TEST_F(AdNetworks, TheSignatureNeverReachesALog)
{
    // Forces the libraries' logging on, since the search for the signature means something only if
    // they write their messages. The call with -1 further down ends this.
    AdNetworkLibraries::cEngine::Get().SetLoggingForTests(1);
    for (int n = 0; n < int(eNetwork::Count); ++n) {
        Scenario(eNetwork(n)).loads = true;
        // Failing shows bring the messages about errors into the log as well.
        Scenario(eNetwork(n)).outcome = eOutcome::DisplayFailure;
    }
    // Captures the general log, not just the one for the networks, so that lines from parsing the
    // configuration are searched too.
    zztest::LogCapture log(Qv::log);
    // Covers two networks that are given a signature and an entry that does not fit: Bad has no
    // AppID and a priority that is not a number.
    Configure("C = { Class = cAdProviderChartboost Name = C AppID = app1 AppSignature = \"sig-7f3a9c\" }\n"
              "L = { Class = cAdProviderLeadbolt Name = L AppID = app2 AppSignature = \"sig-7f3a9c\" }\n"
              "Bad = { Class = cAdProviderAdColony Name = Bad AppSignature = \"sig-7f3a9c\" Priority = x }\n");
    // Leaves Chartboost as the sole provider, so the interstitial below goes to it.
    Configure("C = { Class = cAdProviderChartboost Name = C AppID = app1 AppSignature = \"sig-7f3a9c\" }\n");
    Frames(3);
    manager->ShowInterstitialAd(0);
    Frames(5);
    EXPECT_EQ(str(Provider(0)->GetInfo()), "C");
    // An empty log would pass the search below without proving anything.
    EXPECT_GT(log.lines.size(), 0u);
    EXPECT_GT(log.count("Chartboost: started app app1 signature <masked>"), 0);
    // Looks for the tail of the signature alone, so a line that shows just part of it is found as
    // well.
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("7f3a9c"), std::string::npos) << line;
    AdNetworkLibraries::cEngine::Get().SetLoggingForTests(-1);
    // The server's advertising texts are masked in every text form.
    PlatformLib::InitTelemetry();
    // Masking comes after the telemetry is set up, because it marks parameters that must exist by
    // then.
    AdSystem::MaskConfigurationParameters();
    PlatformLib::GameServerParameterBase* parameter =
        PlatformLib::GameServerTelemetry::Get()->GetParameter(Qv::PureString("AdSystem_IOS"));
    // Stops the test here, since the pointer is used in the next lines.
    ASSERT_NE(parameter, nullptr);
    EXPECT_TRUE(parameter->IsMasked());
    const std::string shown = str(parameter->ToString());
    EXPECT_NE(shown.find("<masked>"), std::string::npos) << shown;
    // The provider's class name is part of the advertising text, so finding it would mean that the
    // text was printed beside the mask.
    EXPECT_EQ(shown.find("cAdProviderAdMob"), std::string::npos) << shown;
}

} // namespace adnetworktest
