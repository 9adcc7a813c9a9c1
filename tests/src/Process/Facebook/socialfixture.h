/*
 * Drives the sign-in session frame by frame and records the events it raises, so that tests can
 * check their order. The session, the friends handler and the client are shared by the whole
 * program, so they are reset before the social services start and again after they stop. Sign-in
 * events run from the session through two delegates into m_Events. LogInAs takes the whole path
 * through the client and the session, while SocialAccount signs in to the game server over a
 * connection of its own and leaves the session alone.
 */
#pragma once
// The social network against the local game server: the scores library's
// social services installed, the desktop's social-network client reset to
// its defaults, the session and the friends handler new, the profile's social
// id set; helpers for the sign-in events, scripted logins and accounts tied
// to social ids on the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../QanGameServer/scoresfixture.h"
#include "Process/Facebook/FacebookFriends.h"
#include "Process/Facebook/FacebookLoginProcess.h"
#include "Process/Facebook/FacebookServices.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/SocialNetworkClient.h"
#include "user_profile.h"

namespace socialtest {

struct SignInEvents {
    std::vector<int> states;
    std::vector<bool> connections;
    void OnState(int s) { states.push_back(s); }
    void OnConnection(bool c) { connections.push_back(c); }
};

class SocialFixture : public scorestest::ScoresServerFixture {
protected:
    void SetUp() override
    {
        ScoresServerFixture::SetUp();
        // The base SetUp may have failed an ASSERT, which ends only that function; going on would
        // work on a server that may not be there.
        if (HasFatalFailure())
            return;
        Client().Reset();
        cFacebookHandler::Get()->ResetForTest();
        cFacebookFriendsHandler::Get().ResetForTest();
        cFacebookLoginProcess::m_GlobalLoginInstance = nullptr;
        FacebookServices::Start();
        m_Online.SetInternet(true);
        userProfile.m_Facebook.SetUserID(Qv::PureString("1001"));
        // Registered last, so that events raised by the resets and the start above are not
        // recorded.
        m_StateHandler.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                                Qv::Delegate<void(int)>::create<&SignInEvents::OnState>(&m_Events));
        m_ConnectionHandler.Register(cFacebookHandler::Get()->m_ConnectionEvent,
                                     Qv::Delegate<void(bool)>::create<&SignInEvents::OnConnection>(&m_Events));
    }
    void TearDown() override
    {
        // Unregistered first, so that cancelling the login and resetting the session add nothing
        // to m_Events.
        m_StateHandler.Unregister();
        m_ConnectionHandler.Unregister();
        if (cFacebookHandler::Get()->m_LoginProcess)
            cFacebookHandler::Get()->m_LoginProcess->Cancel();
        // The cancelled login gets a few frames to end while the services are still installed.
        Steps(5);
        FacebookServices::Stop();
        cFacebookHandler::Get()->ResetForTest();
        cFacebookFriendsHandler::Get().ResetForTest();
        cFacebookLoginProcess::m_GlobalLoginInstance = nullptr;
        Client().Reset();
        ScoresServerFixture::TearDown();
    }

    static SocialNetwork::Client& Client() { return SocialNetwork::Client::Get(); }
    static cFacebookHandler& Session() { return *cFacebookHandler::Get(); }
    static cFacebookFriendsHandler& Friends() { return cFacebookFriendsHandler::Get(); }

    static SocialNetwork::Identity Person(const std::string& id, const std::string& first, const std::string& last,
                                          const std::string& token)
    {
        SocialNetwork::Identity p;
        p.userID = id;
        p.firstName = first;
        p.lastName = last;
        p.accessToken = token;
        return p;
    }

    // An interactive login as the person, run to its end.
    PlatformLib::PPtr<cFacebookLoginResult> LogInAs(const SocialNetwork::Identity& person, bool silent = true)
    {
        // The outcome has to be scripted before Connect, which starts the login that uses it.
        Client().ScriptLogin(SocialNetwork::Client::LoginOutcome::Accept, person);
        Session().Start();
        PlatformLib::PPtr<cFacebookLoginResult> login = Session().Connect(silent);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // The login is therefore returned even if it did not end in time.
        EXPECT_TRUE(StepUntil([&] { return Ended(login.Get()); }));
        Steps(2);
        return login;
    }

    // An account on the game server tied to the social id ("<id>|<platform>").
    Qv::u64 SocialAccount(const std::string& socialID)
    {
        // The connection is kept in m_Players, so it outlives this call.
        m_Players.emplace_back();
        Player& p = m_Players.back();
        p.connection = new PlatformLib::GameServerConnection();
        p.manager = new PlatformLib::GameServerTransactionManager(p.connection.Get());
        PlatformLib::GameServerConnectionParams params;
        params.m_ConnectionType = PlatformLib::CT_Normal;
        params.m_MetricVersion = 3589;
        params.m_ServerAddress = Qv::String(m_TestServer->address(GameServerTool::LinkType::Plain).c_str());
        params.m_TitleID = Qv::String("zoruzoz");
        params.m_AuthType = PlatformLib::eGameServerAuthenticationType_FacebookPerPlatf;
        // The id carries the platform after a bar, as in "1001|" and the platform's name.
        params.m_AuthID = Qv::String((socialID + "|" + Platform()).c_str());
        params.m_AuthPassword = Qv::String("token");
        params.m_AuthInfo = Qv::String("{}");
        params.m_UserName = Qv::String(("Social" + socialID).c_str());
        p.connection->Connect(params);
        EXPECT_TRUE(StepUntil(
            [&] { return p.connection->GetConnectionState() == PlatformLib::eGameServerConnectionState_SignedIn; }));
        // The user id is read after the wait for the signed-in state; if that wait fails, the test
        // is marked as failed but the call still returns.
        return p.connection->GetUserID();
    }

    static std::string Platform()
    {
        const Qv::PureString name = PlatformLib::GetPlatformName(PlatformLib::GetGSPlatform());
        // The length is passed along, so the copy does not depend on a closing zero.
        return std::string(name.chars(), size_t(name.length()));
    }
    static std::string Str(const Qv::PureString& s) { return std::string(s.chars(), size_t(s.length())); }

    // Declared before the two handlers, whose delegates point to it: members are destroyed in
    // reverse order, so it outlives them.
    SignInEvents m_Events;
    PlatformLib::EventHandler<void(int)> m_StateHandler;
    PlatformLib::EventHandler<void(bool)> m_ConnectionHandler;
};

} // namespace socialtest
