#pragma once
// A fixture for online operations against the local game server: a fresh
// data folder, a profile that accepted the current terms (so a sign-in runs
// silently), the game-server client on the real connection and the account
// boxes of the message-box fixture. Helpers sign in and step until done.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "Process/PlatformLib/JobQueue.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Random64.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "Process/QanGameServer/TOVConnectToQGSProcess.h"
#include "_linux/datafolder.h"
#include "fakegameserver.h"
#include "game_config.h"
#include "support/account/accountboxes.h"
#include "support/gameserver/linkwait.h"
#include "support/gameserver/testgameserver.h"
#include "user_profile.h"
#include "voz_handler.h"

namespace accounttest {

class SignedInFixture : public zztest::AccountBoxFixture {
protected:
    void SetUp() override
    {
        zztest::AccountBoxFixture::SetUp();
        m_PreviousFolder = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_Folder.path().c_str()));
        setProfileKeyFolder(Qv::PureString(m_Folder.path().c_str()));
        PlatformLib::GameServerConnection::ClearUserInfoCache();
        m_TestServer = std::make_unique<zztest::TestGameServer>();
        ASSERT_TRUE(m_TestServer->isRunning()) << m_TestServer->startError();
        const zztest::GameServerClientSettings settings = m_TestServer->clientSettings();
        PlatformLib::SetCAFile(Qv::PureString(settings.caFile.c_str()));
        AccountSettings::SetGameServerAddress(Qv::PureString(settings.tlsAddress.c_str()));
        m_Server = std::make_unique<FakeGameServer>(nullptr);
        m_SavedTitle = gGameConfig.TitleID;
        m_SavedVersion = gGameConfig.AppVersion;
        gGameConfig.TitleID = Qv::PureString("zoruzoz");
        gGameConfig.AppVersion = cGameConfig::InitAppVersion;
        m_SavedPPVersion = gVOZHandler.m_Config.PPVersion;
        gVOZHandler.m_Config.PPVersion = 4;
        userProfile.setDefaultValues();
        userProfile.setPPAccepted(true);
        gQANGameServer.m_State = 0;
        gQANGameServer.SetRestrictedUser(false);
        // The process manager counts the time since its last update, that of
        // an earlier test, into the next step of every process: on a loaded
        // machine the local server's start alone took longer than a
        // connection's start may, and the test's first link timed out at
        // once. One step here lines its clock up before the test's processes.
        Step();
        gQANGameServer.Init();
    }

    void TearDown() override
    {
        gQANGameServer.Destroy();
        gQANGameServer.m_State = 0;
        for (int i = 0; i < 50 && cTOVConnectToQGSProcess::GetExisting().getCount() > 0; ++i) {
            for (Qv::s32 j = 0; j < cTOVConnectToQGSProcess::GetExisting().getCount(); ++j)
                cTOVConnectToQGSProcess::GetExisting()[j]->Cancel();
            Step();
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
        zztest::AccountBoxFixture::TearDown();
    }

    // One frame; while the link waits on the server, at most the real time
    // since the frame before (see LinkWaitPace).
    void Step()
    {
        zztest::AccountBoxFixture::Step(m_Pace.Next(1.0 / 60.0));
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }

    // Steps until done() holds (at most 20 real seconds).
    template<class F>
    bool StepUntil(F done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            Step();
        return done();
    }

    static bool Ended(const PlatformLib::Process* p) { return p->GetState() == PlatformLib::eProcessState::Finished; }

    PlatformLib::GameServerConnection& Connection() { return m_Server->RealConnection(); }

    // Signs in silently with a sign-in process of its own; false on failure.
    bool SignIn()
    {
        cTOVConnectToQGSProcess::sConfig config;
        config.NoWaitMsgBox = true;
        config.Silent = true;
        config.ConnectionLevel = 1;
        PlatformLib::PPtr<cTOVConnectToQGSProcess> p(new cTOVConnectToQGSProcess(config));
        const bool ended = StepUntil([&] { return Ended(p.Get()); });
        const bool signedIn = ended && !p->HasError() &&
                              Connection().GetConnectionState() == PlatformLib::eGameServerConnectionState_SignedIn;
        if (!signedIn)
            std::cerr << "sign-in failed: " << (ended ? "ended" : "still running") << ", error " << p->GetErrorCode()
                      << ", connection state " << int(Connection().GetConnectionState()) << ", last connection error "
                      << int(Connection().GetLastConnectionError()) << "\n";
        return signedIn;
    }

    // Kill trials fork processes that sign in on links of their own: this
    // one's link closes, and its job manager ends with its worker threads
    // (name resolution among them), so a child makes its own (a fork copies
    // no thread). A later use here makes a new one too.
    bool LeaveTheServerToChildren()
    {
        Connection().Disconnect(false);
        if (!StepUntil([&] { return m_TestServer->linkCount() == 0; }))
            return false;
        PlatformLib::JobManager* manager = PlatformLib::JobManager::GetIfCreated();
        if (!manager)
            return true;
        manager->Shutdown();
        if (!StepUntil([&] { return manager->GetState() == PlatformLib::eProcessState::Finished; }))
            return false;
        manager->Shutdown_AtExit();
        return true;
    }
    // A forked child starts as the program does: its generator seeded anew
    // (a start seeds it from the uptime; a child would draw its parent's and
    // its siblings' transaction tokens), then the silent sign-in, after which
    // the telemetry service works for the signed-in user. Whether it had to
    // start again in the child depends on what earlier tests in the process
    // left of it; its start and its change of user load the values it
    // stored, which replace parameter values set locally before: a caller
    // sets its own after this.
    bool StartAsAChild()
    {
        PlatformLib::DefaultRandom::Get()->Initialize(std::random_device()());
        if (!SignIn())
            return false;
        const PlatformLib::GameServerTelemetry* telemetry = PlatformLib::GameServerTelemetry::Get();
        return StepUntil([&] {
            return telemetry->GetState() == PlatformLib::eProcessState::Work &&
                   telemetry->GetCurrentUserID() == telemetry->GetConnectionUserID();
        });
    }

    zztest::TempDir m_Folder;
    Qv::String m_PreviousFolder;
    std::unique_ptr<zztest::TestGameServer> m_TestServer;
    std::unique_ptr<FakeGameServer> m_Server;
    Qv::String m_SavedTitle;
    int m_SavedVersion = 0;
    int m_SavedPPVersion = 0;
    zztest::LinkWaitPace m_Pace;
};

} // namespace accounttest
