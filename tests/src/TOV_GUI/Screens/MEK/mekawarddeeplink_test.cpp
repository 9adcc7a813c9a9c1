// The promotional link's reward shown on the product's own award popup:
// the deep-link run against our local game server credits the tokens and
// opens the award through the instance the meta-game makes, and the
// product's popup layer shows it with the gift texts; Collect answers 0 and
// the run goes idle with the tokens on the account.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Process/MEK/KORDeepLinkProcess.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/MEK/MEKAwardBuyInTokenProcess.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "_linux/AttributionClient.h"
#include "TOV_GUI/Screens/MEK/MEKAwardBuyInTokenPopupScreen.h"
#include "_linux/datafolder.h"
#include "app_delegate.h"
#include "game_config.h"
#include "mekboosterpopupkit.h"
#include "src/Process/QanGameServer/fakegameserver.h"
#include "support/gameserver/testgameserver.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace mekboostertest {

// The booster popups' GUI with a signed-in player on the local game server.
class AwardDeepLink : public BoosterPopupTest {
protected:
    // The base makes the GUI and frame driver first, since the deep-link cleanup below needs
    // frames. cKOROnlineConfig and the booster handler are created near the end, after the folder,
    // server address and game config are in place, so whatever they read on creation is this
    // test's setup.
    void SetUp() override
    {
        BoosterPopupTest::SetUp();
        // An ASSERT in the base's SetUp only leaves that function, so the failure has to be
        // checked here. Returning now leaves m_TestServer null, which TearDown takes to mean that
        // there is nothing to restore.
        if (HasFatalFailure())
            return;
        // An earlier test's root screen may have made the deep-link process,
        // which would otherwise carry on from where that test left it.
        EndDeepLinkProcess();
        m_PreviousFolder = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_Folder.path().c_str()));
        setProfileKeyFolder(Qv::PureString(m_Folder.path().c_str()));
        PlatformLib::GameServerConnection::ClearUserInfoCache();
        m_TestServer = std::make_unique<zztest::TestGameServer>();
        ASSERT_TRUE(m_TestServer->isRunning()) << m_TestServer->startError();
        const zztest::GameServerClientSettings settings = m_TestServer->clientSettings();
        // The client has to be given the local server's own CA file along with its TLS address;
        // with any other CA the connection would not verify.
        PlatformLib::SetCAFile(Qv::PureString(settings.caFile.c_str()));
        AccountSettings::SetGameServerAddress(Qv::PureString(settings.tlsAddress.c_str()));
        m_Server = std::make_unique<accounttest::FakeGameServer>(nullptr);
        m_SavedTitle = gGameConfig.TitleID;
        m_SavedVersion = gGameConfig.AppVersion;
        gGameConfig.TitleID = Qv::PureString("zoruzoz");
        gGameConfig.AppVersion = cGameConfig::InitAppVersion;
        m_SavedPPVersion = gVOZHandler.m_Config.PPVersion;
        gVOZHandler.m_Config.PPVersion = 4;
        userProfile.setDefaultValues();
        userProfile.setPPAccepted(true);
        // gQANGameServer is global and outlives each test, so its state is put back by hand before
        // Init() starts it against the new address.
        gQANGameServer.m_State = 0;
        gQANGameServer.SetRestrictedUser(false);
        gQANGameServer.Init();
        // Deleting null does nothing, so this also works when no config exists yet. Get() then
        // makes a fresh one instead of reusing an earlier test's.
        delete cKOROnlineConfig::GetIfCreated();
        cKOROnlineConfig::Get();
        cMEKBoosterHandler::Get();
        // The tracker is given a pointer to a member of this fixture. TearDown must put the saved
        // delegate back before the fixture is destroyed, or the tracker would keep a dangling
        // pointer.
        m_SavedDelegate = cAttributionTracker::Get().GetDelegate();
        cAttributionTracker::Get().Configure(Qv::PureString(""), Qv::PureString(""), &m_Delegate);
    }
    void EndDeepLinkProcess()
    {
        if (cKORDeepLinkProcess* process = cKORDeepLinkProcess::GetIfCreated()) {
            // The extra reference keeps the object valid for the IsEnded() polls even if ending
            // drops the other references. Shutdown() does not finish the process at once, so
            // frames are run until it has ended.
            PlatformLib::PPtr<PlatformLib::Process> keep(process);
            process->Shutdown();
            StepUntil([&] { return process->IsEnded(); });
        }
    }
    void TearDown() override
    {
        // Ended first, while the driver, the server and the test's delegate still exist for its
        // last frames.
        EndDeepLinkProcess();
        cAttributionTracker::Get().Configure(Qv::PureString(""), Qv::PureString(""), m_SavedDelegate);
        if (m_TestServer) {
            gQANGameServer.Destroy();
            gQANGameServer.m_State = 0;
            // Each round cancels every connection process and runs one frame so that they can end,
            // for at most 50 rounds. The list is asked for again on each access because it may
            // change as processes end. This comes before the servers are destroyed below.
            for (int i = 0; i < 50 && cTOVConnectToQGSProcess::GetExisting().getCount() > 0; ++i) {
                for (Qv::s32 j = 0; j < cTOVConnectToQGSProcess::GetExisting().getCount(); ++j)
                    cTOVConnectToQGSProcess::GetExisting()[j]->Cancel();
                Frames(1);
            }
            m_Server.reset();
            m_TestServer.reset();
            PlatformLib::SetCAFile(Qv::PureString(""));
            AccountSettings::SetGameServerAddress(Qv::PureString());
            PlatformLib::GameServerConnection::ClearUserInfoCache();
            gGameConfig.TitleID = m_SavedTitle;
            gGameConfig.AppVersion = m_SavedVersion;
            gVOZHandler.m_Config.PPVersion = m_SavedPPVersion;
            userProfile.setDefaultValues();
            setProfileKeyFolder(Qv::PureString());
            Qv::setDataFolder(m_PreviousFolder);
        }
        BoosterPopupTest::TearDown();
        // Deleted after the base's TearDown, which still runs frames to end boxes and the booster
        // handler.
        delete cKOROnlineConfig::GetIfCreated();
    }

    // Frames on the real clock until done() holds (at most 20 seconds).
    bool StepUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before each frame, so nothing runs if it already holds. It is
        // called many times, and once more after the loop so that success on the last frame
        // counts; it must therefore be free of side effects.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return done();
    }
    bool SignIn()
    {
        cTOVConnectToQGSProcess::sConfig config;
        config.NoWaitMsgBox = true;
        config.Silent = true;
        config.ConnectionLevel = 1;
        PlatformLib::PPtr<cTOVConnectToQGSProcess> p(new cTOVConnectToQGSProcess(config));
        // The order of the terms matters: the error and the signed-in state are read only once the
        // process has ended. A timeout gives false.
        return StepUntil([&] { return p->IsEnded(); }) && !p->HasError() && gQANGameServer.IsSignedIn();
    }
    // The buy-in tokens the server keeps for the player.
    long long ServerTokens()
    {
        PlatformLib::PPtr<PlatformLib::GameServerProfileRequest> request(
            new PlatformLib::GameServerProfileRequest(Qv::PureString("test")));
        request->CreateIntOperation(Qv::PureString("BOOSTER_buyin"), PlatformLib::eUserProfileOperation_Read, 0, 0, 0,
                                    PlatformLib::eUserProfileOverflowHandling_None, false);
        EXPECT_TRUE(StepUntil([&] { return request->IsEnded(); }));
        auto* item = static_cast<PlatformLib::ProfileRequestItemInt*>(
            request->GetProperty(Qv::PureString("BOOSTER_buyin"), false));
        // The cast relies on the property having been created by CreateIntOperation above. A
        // missing item gives -999, which cannot be mistaken for a real count such as 0 or 1.
        return item ? item->GetNewValue() : -999;
    }
    // Get() makes the process when there is none, so this is meant for use after the test has
    // created it.
    static int Step() { return cKORDeepLinkProcess::Get()->GetStep(); }

    zztest::TempDir m_Folder;
    Qv::String m_PreviousFolder;
    std::unique_ptr<zztest::TestGameServer> m_TestServer;
    std::unique_ptr<accounttest::FakeGameServer> m_Server;
    Qv::String m_SavedTitle;
    int m_SavedVersion = 0;
    int m_SavedPPVersion = 0;
    cAttributionDelegate m_Delegate;
    cAttributionDelegate* m_SavedDelegate = nullptr;
};

TEST_F(AwardDeepLink, TheCreditShowsTheProductsAwardWithTheGiftTextsUntilCollected)
{
    AppDictionary data;
    data.set("key0", "campaign_buyin_x");
    // The campaign data reaches the delegate before sign-in and before the deep-link process
    // exists, so it is already waiting when the process looks for it.
    m_Delegate.onConversionDataReceived(data);
    ASSERT_TRUE(SignIn());
    cKORDeepLinkProcess::Get();
    ASSERT_TRUE(StepUntil([] { return Step() == cKORDeepLinkProcess::StepClose; }));
    ASSERT_TRUE(zzgui::untilPopupShown(*m_Driver, *m_Layer));

    // The meta-game's own award instance, shown by the product's popup.
    cMEKAwardBuyInTokenMBoxInstance* box = cKORDeepLinkProcess::Get()->GetAwardBox();
    ASSERT_NE(box, nullptr);
    auto* popup = Screen<cMEKAwardBuyInTokenPopupScreen>("AwardBoosterScreen");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetShown(), box);
    EXPECT_TRUE(popup->IsDeepLinkReward());
    EXPECT_EQ(Ascii(popup->GetTitleKey()), "GIFT_BUYIN_TITLE");
    EXPECT_EQ(asciiOf(popup->GetTitleText()), "Gift");
    EXPECT_EQ(Ascii(popup->GetDescKey()), "REWARD_RESURRECTION_TOKENS");
    // The test text is "Link reward %n/%n": the first number is the scripted effect, 7, and the
    // second the count of tokens credited, 1.
    EXPECT_EQ(asciiOf(popup->GetDescText()), "Link reward 7/1");
    EXPECT_EQ(asciiOf(popup->GetNumText()), "x1");

    // It stays until the player collects.
    Frames(30);
    EXPECT_EQ(Step(), cKORDeepLinkProcess::StepClose);
    EXPECT_EQ(popup->GetShown(), box);
    // The process lets go of its box after Collect, as the null GetAwardBox() below shows. This
    // reference keeps the instance alive so that its result can still be read.
    PlatformLib::PPtr<cMEKAwardBuyInTokenMBoxInstance> shown(box);
    Press(popup, cMEKAwardBuyInTokenPopupScreen::IdCollect);
    ASSERT_TRUE(StepUntil([] { return Step() == cKORDeepLinkProcess::StepIdle; }));
    EXPECT_EQ(shown->m_Result, 0);
    EXPECT_EQ(cKORDeepLinkProcess::Get()->GetAwardBox(), nullptr);
    // Idle is not ended: the process stays alive after the reward has been collected.
    EXPECT_FALSE(cKORDeepLinkProcess::Get()->IsEnded());
    // The credit is checked on both sides: the count kept by the server and the one the booster
    // handler holds locally must each be 1.
    EXPECT_EQ(ServerTokens(), 1);
    EXPECT_EQ(cMEKBoosterHandler::Get()->GetBoosterNum(0), 1);
}

} // namespace mekboostertest
