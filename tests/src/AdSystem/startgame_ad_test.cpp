// A restart of a table that the player does not own, with the ad system of
// the program behind the lower libraries' declaration: the start-game
// process shows its interstitial through the declaration, keeps the table
// covered while the advertisement runs and plays on after its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdSystem/AdSystemManager.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MEKStartGameProcess.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "cross_promotion_gates.h"
#include "support/playedgamesgate.h"
#include "Events/Vocabulary/ProfileEvents.h"
#include "ad_system.h"
#include "game_config.h"
#include "support/msgbox/msgboxfake.h"
#include "support/process_test_clock.h"
#include "support/online/fakeonlineservices.h"
#include "table_flow.h"
#include "table_info_holder.h"
#include "user_profile.h"

// A provider whose show runs until the test ends it.
class cStartGameAdProvider : public cAdProviderBase {
    // The class declaration pairs with the definition and InitClass below. The provider text of
    // the test's configuration names this class, so its name there and here must stay equal.
    RTI_DECLARE_CLASS_WITH(cStartGameAdProvider, tAdProviderRTIClass)
public:
    bool IsInterstitialAdAvailable() override { return true; }
    bool IsRewardedAdAvailable() override { return true; }
    // A show only counts itself and returns. The provider does not report an end, so the
    // advertisement stays in progress until the test calls SetFinished(true).
    void ShowInterstitialAd() override { ++shows; }
    void ShowRewardedAd() override { ++shows; }
    int shows = 0;
};
RTI_DEFINE_CLASS_WITH(cStartGameAdProvider, tAdProviderRTIClass)
void cStartGameAdProvider::InitClass(cClassRTIBase* rti, cStartGameAdProvider* p)
{
    // Makes cAdProviderBase a parent in the class's runtime type data, so that a provider made
    // from the configuration text can be handled as a cAdProviderBase.
    rti->AddParent<cAdProviderBase>(p);
}

namespace startgameadtest {

constexpr int kTable = 10;

// The server's advertising text and weights.
class cAdsOnlineConfig : public cQGSOnlineConfigBase {
public:
    Qv::String GetAdSystemConfig() override
    {
        // Two providers of one class, told apart only by Name; the same name comes back as the
        // argument of GetAdProviderPriority.
        return Qv::String("A = { Class = cStartGameAdProvider Name = A }\n"
                          "B = { Class = cStartGameAdProvider Name = B }\n");
    }
    long long GetAdProviderPriority(const Qv::String& provider) override
    {
        // A never wins the draw.
        return provider == Qv::PureString("A") ? 0 : 300;
    }
};

struct Ends {
    int count = 0;
    void On(bool) { ++count; }
};

// Builds the world that a restart with advertisements needs. Most of it is global state, so
// TearDown has to put back what SetUp changes or the next test starts from it.
class StartGameWithAds : public MsgBoxFixture {
protected:
    void SetUp() override
    {
        MsgBoxFixture::SetUp();
        // Instances that an earlier test left are removed before Get() makes new ones, so leftover
        // state cannot decide the outcome.
        delete cKOROnlineConfig::GetIfCreated();
        EndBoosters();
        cKOROnlineConfig::Get();
        gQANGameServer.SetRestrictedUser(true);
        cMEKBoosterHandler::Get();
        cKORSyncPlayedGamesProcess::Install(&m_Gate);
        manager = cAdSystemManagerImpl::Install();
        // The configuration has to be current before the change is announced in the next line,
        // since the announcement carries only an empty serializer and the provider text comes from
        // the current configuration.
        cQGSOnlineConfigBase::SetCurrent(&m_AdsConfig);
        manager->OnOnlineConfigChanged(PlatformLib::Serializer(), PlatformLib::eTitleConfigSource(0));
        Frames(3);
        MEKStartGame::Install();
        // Saved before the table is added, so that TearDown gives back the list without it.
        m_SavedEntries = gTableInfoHolder.entries;
        m_SavedCount = gTableInfoHolder.tableCount;
        TableInfo info;
        info.contextId = kTable;
        gTableInfoHolder.AddDataSource(info);
        // Ownership is the condition under test: the advertisement is expected for a table that is
        // not owned.
        gTableInfoHolder.FindTableInfoPtrByContextID(kTable)->owned = false;
        m_Online.SetInternet(true);
        TableCatalogue::adsRemoved = false;
        // With no time left on this static timer, the first restart may already show an
        // advertisement.
        cMEKStartGameBaseProcess::s_NextAdTimer = 0.0f;
        gGameConfig.AppVersion = cGameConfig::InitAppVersion;
        m_EndsHandler.Register(manager->m_AdFinishedEvent, Qv::Delegate<void(bool)>::create<&Ends::On>(&m_Ends));
    }
    void TearDown() override
    {
        // The delegate points into this fixture, so it goes before anything that could still raise
        // the event.
        m_EndsHandler.Unregister();
        m_Running.reset();
        MEKStartGame::Uninstall();
        gQANGameServer.SetRestrictedUser(false);
        gTableInfoHolder.entries = m_SavedEntries;
        gTableInfoHolder.tableCount = m_SavedCount;
        cKORSyncPlayedGamesProcess::Install(nullptr);
        EndBoosters();
        delete cKOROnlineConfig::GetIfCreated();
        // The configuration is a member of the fixture; the global pointer must not outlive it.
        cQGSOnlineConfigBase::SetCurrent(nullptr);
        MsgBoxFixture::TearDown();
    }
    static void EndBoosters()
    {
        cMEKBoosterHandler* boosters = cMEKBoosterHandler::GetIfCreated();
        if (!boosters)
            return;
        // The reference keeps the process alive through its own end, because the loop still asks
        // it for IsEnded(). At most 100 steps of 0.01 are made, so a process that does not end
        // cannot hang the test.
        PlatformLib::PPtr<PlatformLib::Process> keep(boosters);
        boosters->Shutdown();
        for (int i = 0; i < 100 && !boosters->IsEnded(); ++i)
            process_test_clock::Step(0.01);
    }

    cAdsOnlineConfig m_AdsConfig;
    testsupport::PlayedGamesGate m_Gate;
    cAdSystemManagerImpl* manager = nullptr;
    zztest::FakeOnlineServices m_Online;
    std::unique_ptr<GameFlowObject_Table> m_Running;
    decltype(gTableInfoHolder.entries) m_SavedEntries;
    decltype(gTableInfoHolder.tableCount) m_SavedCount = 0;
    Ends m_Ends;
    PlatformLib::EventHandler<void(bool)> m_EndsHandler;
};

TEST_F(StartGameWithAds, ARestartShowsTheInterstitialAndPlaysOnAfterItsEnd)
{
    ASSERT_EQ(manager->GetProviders().getCount(), 2);
    m_Running = std::make_unique<GameFlowObject_Table>();
    const PlatformLib::PPtr<cMEKStartGameBaseProcess> process(cMEKStartGameBaseProcess::Create(kTable, 0, false, true));
    // Waits up to 60 frames for the show; the assertion after the loop tells a show from a
    // timeout.
    for (int i = 0; i < 60 && !manager->IsInterstitialAdOnProgress(); ++i)
        Frame();
    ASSERT_TRUE(manager->IsInterstitialAdOnProgress());
    auto* showing = dynamic_cast<cStartGameAdProvider*>(manager->GetCurrentProvider());
    ASSERT_NE(showing, nullptr);
    // B is certain here: A's priority is 0 against B's 300.
    EXPECT_EQ(std::string(showing->GetName().chars(), size_t(showing->GetName().length())), "B");
    EXPECT_EQ(showing->shows, 1);
    // The table waits under the wait box for the advertisement's end.
    Frames(30);
    EXPECT_FALSE(process->IsEnded());
    EXPECT_EQ(m_Ends.count, 0);
    // Only now does the provider report its end. The process then has up to 600 frames to finish,
    // and the end event must have come exactly once.
    showing->SetFinished(true);
    for (int i = 0; i < 600 && !process->IsEnded(); ++i)
        Frame();
    EXPECT_TRUE(process->IsEnded());
    EXPECT_FALSE(process->HasError());
    EXPECT_EQ(m_Ends.count, 1);
    EXPECT_FALSE(manager->IsInterstitialAdOnProgress());
}

} // namespace startgameadtest
