// The played games and the advertisement gates against our game server, and
// the meta-game's start-up end to end: the configuration package through the
// title configuration, the server parameters, the booster counts and the
// played-games count read at sign-in, and the count written after a game.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Process/KORSyncPlayedGamesProcess.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKBoosterHandler.h"
#include "Process/MetagameServices.h"
#include "Process/PlatformLib/Net/GameServerConfig.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "MEK/metagame_support.h"
#include "net.h"
#include "src/Process/QanGameServer/signedinfixture.h"
#include "support/telemetryevents.h"
#include "support/testsupport.h"

namespace {

using metagametest::ParameterValue;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;
using Played = cKORSyncPlayedGamesProcessImpl;

class PlayedGames : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        // The thresholds as a start finds them, whatever an earlier test
        // configured.
        zztest::ForgetTelemetryConfiguration();
        SignedInFixture::SetUp();
        delete cKOROnlineConfig::GetIfCreated();
        cKOROnlineConfig::Get();
    }
    void TearDown() override
    {
        m_BoostersChanged.Unregister();
        MetagameServices::Stop();
        metagametest::EndProcess(Played::GetIfCreated());
        metagametest::EndProcess(cMEKBoosterHandler::GetIfCreated());
        delete cKOROnlineConfig::GetIfCreated();
        net.Init();
        SignedInFixture::TearDown();
    }

    // Runs one profile request of (key, operation, value) items to its end.
    PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest> Profile(
        const std::vector<std::tuple<const char*, PlatformLib::eUserProfileOperation, long long>>& items)
    {
        PlatformLib::RCOReference<PlatformLib::GameServerProfileRequest> request(
            new PlatformLib::GameServerProfileRequest(Qv::PureString("test")));
        for (const auto& [key, operation, value] : items)
            request->CreateIntOperation(Qv::PureString(key), operation, value, 0, 0,
                                        PlatformLib::eUserProfileOverflowHandling_None, false);
        EXPECT_TRUE(StepUntil([&] { return request->IsEnded(); }));
        EXPECT_FALSE(request->HasError()) << request->GetErrorCode();
        return request;
    }
    void SetOnServer(const char* key, long long value)
    {
        Profile({{key, PlatformLib::eUserProfileOperation_Set, value}});
    }
    long long OnServer(const char* key)
    {
        const auto request = Profile({{key, PlatformLib::eUserProfileOperation_Read, 0}});
        auto* item = static_cast<PlatformLib::ProfileRequestItemInt*>(request->GetProperty(Qv::PureString(key), false));
        return item ? item->GetNewValue() : -999;
    }
    static Played& Process() { return *Played::Get(); }
    // The process is idle with no request under way.
    static bool Settled() { return Process().GetStateStep() == 0 && Process().GetPendingState() == 0 && !Process().IsWaiting(); }
    // A sign-in event of the facade, as a new sign-in fires it.
    static void SigninEvent() { gQANGameServer.m_StateEvent(gQANGameServer.m_State); }

public:
    void OnBoostersChanged() { ++m_BoostersChangedCount; }

protected:
    PlatformLib::EventHandler<void()> m_BoostersChanged;
    int m_BoostersChangedCount = 0;
};

TEST_F(PlayedGames, TheGatesFollowTheCountAndTheServersThreshold)
{
    // Before any sign-in the count is 0: with the default threshold 0
    // interstitials are allowed at once, banners after the first game.
    Played& p = Process();
    EXPECT_EQ(cKORSyncPlayedGamesProcess::Get(), &p);
    EXPECT_TRUE(p.CanShowInterstitialAd());
    EXPECT_FALSE(p.CanShowBanner());
    p.IncrementGamesPlayed();
    EXPECT_TRUE(p.CanShowBanner());

    ParameterValue threshold(Parameters::ParameterShowAdAfterXPlayedGames(), 3LL);
    ASSERT_TRUE(SignIn());
    struct Case {
        long long server;
        bool interstitial, banner;
    } cases[] = {{2, false, false}, {3, true, false}, {4, true, true}, {-4, false, false}, {0x100000005LL, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        SetOnServer(Played::GamesPlayedKey, c.server);
        SigninEvent();
        EXPECT_EQ(p.GetGamesPlayed(), 0);
        ASSERT_TRUE(StepUntil([&] { return Settled() && p.GetRequest() && p.GetRequest()->IsEnded(); }));
        EXPECT_EQ(p.CanShowInterstitialAd(), c.interstitial);
        EXPECT_EQ(p.CanShowBanner(), c.banner);
    }
    EXPECT_EQ(p.GetGamesPlayed(), 5);
}

TEST_F(PlayedGames, AGameDuringTheReadIsReplacedByTheServersCount)
{
    Played& p = Process();
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(StepUntil([&] { return Settled(); }));
    SetOnServer(Played::GamesPlayedKey, 7);
    SigninEvent();
    ASSERT_TRUE(StepUntil([&] { return p.GetStateStep() == Played::StateReadReply; }));
    p.IncrementGamesPlayed();
    EXPECT_EQ(p.GetPendingState(), Played::StateWrite);
    PlatformLib::GameServerProfileRequest* read = p.GetRequest();
    ASSERT_TRUE(StepUntil([&] { return Settled(); }));
    Steps(5);
    EXPECT_EQ(p.GetGamesPlayed(), 7);
    // No write followed the read.
    EXPECT_EQ(p.GetRequest(), read);
    EXPECT_EQ(OnServer(Played::GamesPlayedKey), 7);
}

TEST_F(PlayedGames, AGameDuringAWriteGivesOneMoreWriteOfTheWholeCount)
{
    Played& p = Process();
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(StepUntil([&] { return Settled(); }));
    EXPECT_EQ(p.GetGamesPlayed(), 0);
    std::set<PlatformLib::GameServerProfileRequest*> writes;
    p.IncrementGamesPlayed();
    ASSERT_TRUE(StepUntil([&] { return p.IsWaiting(); }));
    writes.insert(p.GetRequest());
    p.IncrementGamesPlayed();
    ASSERT_TRUE(StepUntil([&] {
        writes.insert(p.GetRequest());
        return Settled() && writes.size() >= 2;
    }));
    Steps(5);
    writes.insert(p.GetRequest());
    EXPECT_EQ(writes.size(), 2u);
    EXPECT_EQ(p.GetGamesPlayed(), 2);
    EXPECT_EQ(OnServer(Played::GamesPlayedKey), 2);
}

TEST_F(PlayedGames, ASigninEventWhileNotSignedInChangesNothing)
{
    Played& p = Process();
    p.IncrementGamesPlayed();
    Steps(3);
    p.IncrementGamesPlayed();
    SigninEvent();
    EXPECT_EQ(p.GetGamesPlayed(), 2);
    EXPECT_EQ(p.GetPendingState(), Played::StateWrite);
}

// The meta-game's start-up against our game server: the package our server
// hands out as the title configuration, the server parameters, and the
// player's booster and played-games values on the server.
TEST_F(PlayedGames, StartUpReadsTheConfigurationTheBoostersAndTheCountAtSignIn)
{
    const std::string package = zztest::readFile(ZZ_ONLINE_CONFIG_PACKAGE);
    ASSERT_FALSE(package.empty()) << ZZ_ONLINE_CONFIG_PACKAGE;
    ParameterValue threshold(Parameters::ParameterShowAdAfterXPlayedGames(), 3LL);
    ParameterValue hours(Parameters::ParameterFreeTableRotationHours(), 36.0f);

    // The player's values on the server, made in a session before this one.
    ASSERT_TRUE(SignIn());
    SetOnServer("BOOSTER_buyin", 4);
    SetOnServer(Played::GamesPlayedKey, 2);
    Connection().Disconnect(false);
    ASSERT_TRUE(StepUntil([&] { return !gQANGameServer.IsSignedIn(); }));

    // The title configuration holds the package before the start-up.
    PlatformLib::GameServerConfig::Get()->SetData(
        PlatformLib::DataBuffer::Copy(package.data(), int(package.size())), PlatformLib::eGSConfigSource_Server);
    MetagameServices::Start();
    cMEKBoosterHandler& boosters = *cMEKBoosterHandler::Get();
    m_BoostersChanged.Register(boosters.m_BoostersChangedEvent,
                               Qv::Delegate<void()>::create<&PlayedGames::OnBoostersChanged>(this));
    cKOROnlineConfig& config = *cKOROnlineConfig::Get();
    EXPECT_EQ(&cQGSOnlineConfigBase::Current(), static_cast<cQGSOnlineConfigBase*>(&config));
    EXPECT_EQ(config.GetMaxBoosterNum(Qv::PureString("buyin")), 99);
    EXPECT_EQ(config.GetMaxBoosterNum(Qv::PureString("buyin50")), 50);
    EXPECT_EQ(boosters.GetSKU(0, 1).m_PackSize, 10);
    EXPECT_EQ(boosters.GetInAppPurchaseSKUByCode(Qv::String("wizpack"), true),
              Qv::String("com.zoruzoz.sample.wizpack_sale30"));
    EXPECT_FLOAT_EQ(config.GetFreeTableRotationHours(), 36.0f);

    // Signed in and online: the count and the boosters are read.
    m_Online.SetInternet(true);
    net.Init();
    net.Update();
    ASSERT_TRUE(SignIn());
    m_Online.m_UserID = Connection().GetUserID();
    m_Online.SetState(4);
    ASSERT_TRUE(net.IsUserOnline());
    Played& played = *Played::Get();
    EXPECT_EQ(cKORSyncPlayedGamesProcess::Get(), &played);
    ASSERT_TRUE(StepUntil([&] { return Settled() && played.GetGamesPlayed() == 2; }));
    ASSERT_TRUE(StepUntil([&] { return boosters.GetBoosterNum(0) == 4 && !boosters.IsSyncRunning(); }));
    Steps(10);
    EXPECT_FALSE(boosters.m_LastSyncFailed);
    EXPECT_FALSE(played.CanShowInterstitialAd());
    EXPECT_FALSE(cKORSyncPlayedGamesProcess::Get()->CanShowBanner());

    // One game: the gate opens and the server holds the whole count.
    cKORSyncPlayedGamesProcess::Get()->IncrementGamesPlayed();
    EXPECT_TRUE(played.CanShowInterstitialAd());
    ASSERT_TRUE(StepUntil([&] { return Settled() && played.GetRequest()->IsEnded(); }));
    EXPECT_EQ(OnServer(Played::GamesPlayedKey), 3);
    // The one read of the counts was announced once.
    EXPECT_EQ(m_BoostersChangedCount, 1);
    boosters.TriggerSyncProcess();
    const int before = m_BoostersChangedCount;
    ASSERT_TRUE(StepUntil([&] { return !boosters.IsSyncRunning(); }));
    EXPECT_EQ(m_BoostersChangedCount, before + 1);
    EXPECT_EQ(boosters.GetBoosterNum(0), 4);

    // The cross promotion's banners follow the count: 3 games of 3 hide them.
    EXPECT_FALSE(cKORSyncPlayedGamesProcess::Get()->CanShowBanner());
}

} // namespace
