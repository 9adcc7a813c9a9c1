// The social-network link and unlink against the local game server, with
// the social session's scripted login: an identity of this account, of nobody (tied,
// or the device leaves an account tied to another social identity), of
// another account (switch or log out), a failed tie with Retry, a failed
// lookup, one link process at a time, the wait for the main menu, and the
// unlink's wait for running sign-ins and its forgetting of id and key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Process/MEK/MEKStatHandler.h"
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/QanGameServer/QGSFacebookProfileLinkProcess.h"
#include "Game/MEK/MEKGame.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "applet.h"
#include "signedinfixture.h"

namespace {

using PlatformLib::PPtr;
using Link = cQGSFacebookProfileLinkSigninProcess;
using Unlink = cQGSFacebookProfileLinkSignoutProcess;
using PlatformLib::eGameServerAuthenticationType_FacebookPerPlatf;

const char* const kSocialID = "5550001";
// The login carries kSocialID, but the tests tie and look up this whole text as the identity on
// the game server.
const char* const kIDList = "{\"zoruzoz\":\"5550001\",\"other\":\"77\"}";

// The fixture adds a social session, a ready extra-data handler and the main-menu flag to the
// signed-in fixture. Tests set the session, start a link or unlink, and judge it by the boxes
// shown, the transactions it made and the account the connection ends up with.
class SocialLink : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        accounttest::SignedInFixture::SetUp();
        m_SavedMainMenu = gApplet.IsMainMenuReached();
        // A link waits for the main menu before it does anything, so most tests need this set from
        // the start.
        gApplet.SetMainMenuReached(true);
        ReadyStatHandler();
        LogOut();
        // The events are cleared and the handler registered after LogOut(), so a test sees the
        // changes it causes itself.
        m_LoginEvents.clear();
        m_LoginHandler.Register(cFacebookHandler::Get()->m_SignInStateEvent,
                                Qv::Delegate<void(int)>::create<&SocialLink::OnLoginChanged>(this));
    }
    void TearDown() override
    {
        // The handler goes first, so that cancelling and logging out below add no events. The
        // processes are then cancelled and given a few steps to end before their references are
        // dropped.
        m_LoginHandler.Unregister();
        for (PPtr<PlatformLib::Process>& p : m_Processes)
            p->Cancel();
        Steps(5);
        m_Processes.clear();
        DropStatHandler();
        LogOut();
        cFacebookFriendsHandler::Get().ClearRefreshRequestForTest();
        // The flag is static and keeps a second link waiting. Clearing it makes sure that a link
        // cancelled here cannot hold up the next test.
        Link::m_AlreadyRunning = false;
        gApplet.SetMainMenuReached(m_SavedMainMenu);
        accounttest::SignedInFixture::TearDown();
    }

    void OnLoginChanged(int value) { m_LoginEvents.push_back(value); }

    // The extra-data handler with a loaded record without identity: a check
    // of the social identity after a link marks it for writing (or writes it
    // with the identity).
    void ReadyStatHandler()
    {
        // A handler from an earlier call must be gone before its record is replaced; one test
        // calls this once per round to begin with an unmarked record.
        DropStatHandler();
        m_StatHandler = cMEKStatHandler::Get();
        cMEKUserStatsData& stats = *m_StatHandler->GetStats();
        // The record is marked as loaded by hand, so the handler does not have to fetch it from
        // the server first.
        stats.m_Loaded = true;
        stats.m_State = cMEKStatHandler::WaitOnline;
    }
    void DropStatHandler()
    {
        if (m_StatHandler) {
            m_StatHandler->Cancel();
            // The handler is stepped to its end before the reference is dropped and the record
            // reset, so it does not work on a record that was just cleared.
            StepUntil([&] { return m_StatHandler->IsEnded(); });
            m_StatHandler = nullptr;
        }
        // The record is static and is reset even if there is no handler.
        cMEKStatHandler::ResetUserStatsForTest();
    }
    static bool FBInfoChecked()
    {
        const cMEKUserStatsData& stats = cMEKStatHandler::GetUserStatsData();
        // Either sign is enough: the record may still be waiting to be written, or it may already
        // have been written with the identity.
        return stats.m_Dirty || stats.m_Record.m_IdentifierLength > 0;
    }

    static void LogIn(const char* id, const char* list)
    {
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(id), Qv::PureString("Sam"), Qv::PureString("tok"));
        // The list is set separately from the login. LogOut() has to clear both, or the next link
        // could find an identity without a session.
        cFacebookHandler::Get()->SetIDListForTest(Qv::PureString(list));
    }
    static void LogOut()
    {
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(), Qv::PureString(), Qv::PureString());
        cFacebookHandler::Get()->SetIDListForTest(Qv::PureString());
    }

    Qv::u64 UserID() { return Connection().GetUserID(); }

    // Ties the identity to the signed-in account; false on failure.
    bool Tie(const char* text)
    {
        PPtr<PlatformLib::GameServerSetUserUniqueID> t(
            new PlatformLib::GameServerSetUserUniqueID(eGameServerAuthenticationType_FacebookPerPlatf, Qv::PureString(text), false));
        // The error is read only after the transaction has ended; running out of steps counts as a
        // failure as well.
        return StepUntil([&] { return Ended(t.Get()); }) && !t->HasError();
    }
    // The account that owns the identity (0 for none).
    Qv::u64 Owner(const char* text)
    {
        PPtr<PlatformLib::GameServerGetUserInfoByUniqueID> t(new PlatformLib::GameServerGetUserInfoByUniqueID(
            eGameServerAuthenticationType_FacebookPerPlatf, Qv::PureString(text), PlatformLib::eUniqueIDListFormat_Plain));
        // A lookup that fails for whatever reason also gives 0, so tests that expect 0 clear the
        // server's faults first.
        if (!StepUntil([&] { return Ended(t.Get()); }) || t->HasError())
            return 0;
        return t->GetUserID();
    }

    template<class P>
    PPtr<P> Start()
    {
        PPtr<P> p(new P());
        // The second reference lets TearDown cancel the process even when a failed assertion
        // leaves the test early.
        m_Processes.push_back(PPtr<PlatformLib::Process>(p.Get()));
        return p;
    }
    bool ShowsBox(const PPtr<Link>& p, const std::string& text)
    {
        // The wait also stops when the process ends, and the second check turns that into false: a
        // box counts only while its link is still running.
        return StepUntil([&] { return (IsBoxShown() && Current().text == text) || Ended(p.Get()); }) &&
               !Ended(p.Get());
    }
    bool SignedInAgain()
    {
        // Both conditions are needed. The connection can report signed in while a sign-in process
        // still has work to do, and the end of that process alone does not say that it succeeded.
        return StepUntil([&] {
            return cTOVConnectToQGSProcess::m_AliveInstanceNum == 0 &&
                   Connection().GetConnectionState() == PlatformLib::eGameServerConnectionState_SignedIn;
        });
    }

    bool m_SavedMainMenu = false;
    std::vector<int> m_LoginEvents;
    PlatformLib::EventHandler<void(int)> m_LoginHandler;
    std::vector<PPtr<PlatformLib::Process>> m_Processes;
    PPtr<cMEKStatHandler> m_StatHandler;
};

TEST_F(SocialLink, AnIdentityOfThisAccountChangesNothing)
{
    ASSERT_TRUE(SignIn());
    // The tie is made before the link runs, so the lookup finds the account that is already signed
    // in.
    ASSERT_TRUE(Tie(kIDList));
    const Qv::u64 user = UserID();
    LogIn(kSocialID, kIDList);
    PPtr<Link> p = Start<Link>();
    ASSERT_TRUE(StepUntil([&] { return Ended(p.Get()); }));
    EXPECT_FALSE(p->HasError());
    EXPECT_TRUE(m_ShownBoxes.empty());
    EXPECT_TRUE(p->m_GetUserInfoTransaction);
    EXPECT_FALSE(p->m_GetIDListTransaction) << "no transaction besides the lookup";
    EXPECT_FALSE(p->m_SetUniqueIDTransaction);
    // The record stays unmarked, since the identity was in place and nothing had to be checked
    // again.
    EXPECT_FALSE(FBInfoChecked());
    EXPECT_EQ(UserID(), user);
    EXPECT_FALSE(Link::m_AlreadyRunning);
}

TEST_F(SocialLink, AnIdentityOfNobodyIsTiedToAnUntiedAccount)
{
    ASSERT_TRUE(SignIn());
    const Qv::u64 user = UserID();
    LogIn(kSocialID, kIDList);
    PPtr<Link> p = Start<Link>();
    ASSERT_TRUE(ShowsBox(p, "SYNC_FACEBOOK_NONTIED_SUCCESS"));
    EXPECT_EQ(Current().buttons, std::vector<std::string>{"MBOK"});
    ASSERT_TRUE(Press("MBOK"));
    ASSERT_TRUE(StepUntil([&] { return Ended(p.Get()); }));
    // The server is asked who owns the identity, so the tie is confirmed there and not just by the
    // box.
    EXPECT_EQ(Owner(kIDList), user);
    EXPECT_TRUE(FBInfoChecked());
    EXPECT_EQ(UserID(), user);
}

TEST_F(SocialLink, AnAccountTiedToAnotherSocialIdentityIsLeftForTheSocialOne)
{
    ASSERT_TRUE(SignIn());
    const Qv::u64 deviceUser = UserID();
    // The account now has a social identity that differs from kIDList, which nobody owns yet.
    // Tying the new one as well is not tried; the link signs in anew with the social login
    // instead.
    ASSERT_TRUE(Tie("{\"zoruzoz\":\"older\"}"));
    LogIn(kSocialID, kIDList);
    PPtr<Link> p = Start<Link>();
    ASSERT_TRUE(StepUntil([&] { return Ended(p.Get()); }));
    ASSERT_TRUE(SignedInAgain());
    EXPECT_TRUE(m_ShownBoxes.empty());
    EXPECT_FALSE(p->m_SetUniqueIDTransaction);
    // Signed in anew with the social login: the server made another account.
    EXPECT_NE(UserID(), deviceUser);
    // The profile has to follow the switch, or it would still name the device's account.
    EXPECT_EQ(userProfile.m_GameServer.GetUserID(), UserID());
    EXPECT_TRUE(FBInfoChecked());
    EXPECT_TRUE(cFacebookFriendsHandler::Get().IsRefreshRequested());
}

// The identity belongs to account A (made by a social sign-in); the device
// is signed in to its own account B.
class SocialLinkOtherOwner : public SocialLink {
protected:
    // This makes two accounts. The social sign-in creates A, which gets the identity; the unlink
    // then signs in again without a social session and lands on B. The social login is restored
    // last, so a test starts on B with a session that belongs to A.
    void SetUp() override
    {
        SocialLink::SetUp();
        LogIn(kSocialID, kIDList);
        ASSERT_TRUE(SignIn());
        m_Owner = UserID();
        ASSERT_TRUE(Tie(kIDList));
        // The session must be gone before the unlink, because the sign-in that follows would
        // otherwise use the social login and return to A.
        LogOut();
        PPtr<Unlink> unlink = Start<Unlink>();
        ASSERT_TRUE(StepUntil([&] { return Ended(unlink.Get()); }));
        ASSERT_FALSE(unlink->HasError());
        ASSERT_TRUE(SignedInAgain());
        m_Device = UserID();
        // If both were the same account there would be nothing to switch. A fatal failure here
        // also keeps the test body from running.
        ASSERT_NE(m_Device, m_Owner);
        LogIn(kSocialID, kIDList);
    }
    Qv::u64 m_Owner = 0;
    Qv::u64 m_Device = 0;
};

TEST_F(SocialLinkOtherOwner, ProceedingSignsTheDeviceInToTheOwner)
{
    // The count goes on over several tests, so the difference is checked rather than the number
    // itself.
    const int logouts = cFacebookHandler::Get()->GetLogoutCount();
    PPtr<Link> p = Start<Link>();
    ASSERT_TRUE(ShowsBox(p, "SYNC_SYNCHRONIZE_OTHER_AREYOUSURE"));
    EXPECT_EQ(Current().buttons, (std::vector<std::string>{"SYNC_PROGRESS", "MBCANCEL"}));
    ASSERT_TRUE(Press("SYNC_PROGRESS"));
    ASSERT_TRUE(StepUntil([&] { return Ended(p.Get()); }));
    ASSERT_TRUE(SignedInAgain());
    EXPECT_EQ(UserID(), m_Owner);
    // The server saw the owner sign in again.
    int signIns = 0;
    // The words behind the id keep user 12 from matching user 123.
    for (const std::string& line : m_TestServer->logLines())
        signIns += line.find("user " + std::to_string(m_Owner) + " signed in") != std::string::npos ? 1 : 0;
    // The first of the two is the sign-in in SetUp that made the account, the second comes from
    // pressing the button.
    EXPECT_EQ(signIns, 2);
    EXPECT_EQ(cFacebookHandler::Get()->GetLogoutCount(), logouts);
    EXPECT_TRUE(cFacebookFriendsHandler::Get().IsRefreshRequested());
}

TEST_F(SocialLinkOtherOwner, CancellingLogsOutOfTheSocialNetwork)
{
    const int logouts = cFacebookHandler::Get()->GetLogoutCount();
    PPtr<Link> p = Start<Link>();
    ASSERT_TRUE(ShowsBox(p, "SYNC_SYNCHRONIZE_OTHER_AREYOUSURE"));
    ASSERT_TRUE(Press("MBCANCEL"));
    ASSERT_TRUE(StepUntil([&] { return Ended(p.Get()); }));
    EXPECT_EQ(cFacebookHandler::Get()->GetLogoutCount(), logouts + 1);
    EXPECT_TRUE(cFacebookHandler::Get()->GetUserID().isEmpty());
    // Logging out gives one event with 0. The logins set directly by the fixture appear in no
    // event.
    EXPECT_EQ(m_LoginEvents, std::vector<int>{0});
    // Refusing the switch leaves the game-server account alone; what is given up is the social
    // session.
    EXPECT_EQ(UserID(), m_Device);
    Steps(5);
    EXPECT_FALSE(IsBoxShown());
}

TEST_F(SocialLink, AFailedTieOffersRetryWhichTiesAgain)
{
    struct Case {
        const char* answer;
        bool tied;
    };
    // Cancel first: the account stays untied for the second case.
    for (const Case& c : {Case{"MBCANCEL", false}, Case{"MBRETRY", true}}) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(SignIn());
        const Qv::u64 user = UserID();
        ReadyStatHandler();
        m_ShownBoxes.clear();
        // The button's name becomes part of the identity, as in {"zoruzoz":"MBCANCEL"}, so the two
        // rounds look up different identities.
        const std::string list = std::string("{\"zoruzoz\":\"") + c.answer + "\"}";
        LogIn(kSocialID, list.c_str());
        // The lookup and the list pass; the first tie fails.
        GameServerTool::FaultAction pass;
        GameServerTool::FaultAction fail;
        fail.kind = GameServerTool::FaultAction::Kind::ResultCode;
        fail.code = 6;
        // The order matters: the untouched action uses up two requests, the next fault takes the
        // third, and the tie made after Retry is the fourth and meets no fault.
        m_TestServer->addFault({0, -1, 'T', PlatformLib::eGSTransactionCommand_Request, pass, 2});
        m_TestServer->addFault({0, -1, 'T', PlatformLib::eGSTransactionCommand_Request, fail, 1});
        PPtr<Link> p = Start<Link>();
        // "No sign-in" is the test texts' "QGS_SIGNIN_ERROR".
        ASSERT_TRUE(ShowsBox(p, "No sign-in"));
        EXPECT_EQ(Current().buttons, (std::vector<std::string>{"MBRETRY", "MBCANCEL"}));
        ASSERT_TRUE(Press(c.answer));
        if (c.tied) {
            ASSERT_TRUE(ShowsBox(p, "SYNC_FACEBOOK_NONTIED_SUCCESS"));
            ASSERT_TRUE(Press("MBOK"));
        }
        ASSERT_TRUE(StepUntil([&] { return Ended(p.Get()); }));
        // Owner() below is a request of the same kind, so a fault left over would spoil its answer
        // or reach into the next round.
        m_TestServer->clearFaults();
        EXPECT_EQ(Owner(list.c_str()), c.tied ? user : 0u);
        // The identity is checked after a failed tie that was cancelled too, not just after
        // success.
        EXPECT_TRUE(FBInfoChecked());
    }
}

TEST_F(SocialLink, ALookupErrorOtherThanNotRegisteredEndsQuietly)
{
    ASSERT_TRUE(SignIn());
    LogIn(kSocialID, kIDList);
    GameServerTool::FaultAction fail;
    fail.kind = GameServerTool::FaultAction::Kind::ResultCode;
    fail.code = 6;
    // The link's first request is the lookup, so a single fault is enough to hit it.
    m_TestServer->addFault({0, -1, 'T', PlatformLib::eGSTransactionCommand_Request, fail, 1});
    PPtr<Link> p = Start<Link>();
    ASSERT_TRUE(StepUntil([&] { return Ended(p.Get()); }));
    EXPECT_TRUE(p->HasError());
    // A not-registered error is what leads on to a tie. Another error says nothing about the
    // owner, so the link stops without asking for the list or tying.
    EXPECT_NE(p->GetErrorCode(), PlatformLib::eGameServerErrorCode_UM_NotRegistered);
    EXPECT_FALSE(p->m_GetIDListTransaction);
    EXPECT_FALSE(p->m_SetUniqueIDTransaction);
    EXPECT_TRUE(m_ShownBoxes.empty());
}

TEST_F(SocialLink, TwoLinkProcessesRunOneAfterTheOther)
{
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(Tie(kIDList));
    LogIn(kSocialID, kIDList);
    PPtr<Link> first = Start<Link>();
    PPtr<Link> second = Start<Link>();
    bool overlapped = false;
    bool secondWaited = false;
    // The states are sampled while stepping, because neither an overlap nor the waiting could be
    // seen once both have ended.
    ASSERT_TRUE(StepUntil([&] {
        const bool firstWorks = first->GetState() == PlatformLib::eProcessState::Work;
        const bool secondWorks = second->GetState() == PlatformLib::eProcessState::Work;
        overlapped = overlapped || (firstWorks && secondWorks);
        // The waiting link stays in its Start state while the first one works, and makes its own
        // lookup afterwards.
        secondWaited = secondWaited || (firstWorks && second->GetState() == PlatformLib::eProcessState::Start);
        return Ended(first.Get()) && Ended(second.Get());
    }));
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(secondWaited);
    EXPECT_TRUE(second->m_GetUserInfoTransaction) << "the second ran afterwards";
    EXPECT_FALSE(Link::m_AlreadyRunning);
}

TEST_F(SocialLink, ItWaitsForTheMainMenuAndEndsWithoutLoginOrSignIn)
{
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(Tie(kIDList));
    LogIn(kSocialID, kIDList);
    gApplet.SetMainMenuReached(false);
    PPtr<Link> p = Start<Link>();
    // Thirty steps without a lookup show that the link is held by the menu flag; setting the flag
    // below is all it takes to let it go on.
    Steps(30);
    EXPECT_EQ(p->m_State, Link::StateWaitMainMenu);
    EXPECT_FALSE(p->m_GetUserInfoTransaction);
    gApplet.SetMainMenuReached(true);
    ASSERT_TRUE(StepUntil([&] { return Ended(p.Get()); }));
    EXPECT_TRUE(p->m_GetUserInfoTransaction);

    // Without a social login, or without a signed-in game server, it ends at
    // once.
    LogOut();
    PPtr<Link> noLogin = Start<Link>();
    ASSERT_TRUE(StepUntil([&] { return Ended(noLogin.Get()); }));
    EXPECT_FALSE(noLogin->m_GetUserInfoTransaction);
    // The social login is back, so the missing game-server sign-in is the one reason left for
    // ending early.
    LogIn(kSocialID, kIDList);
    Connection().Disconnect(false);
    ASSERT_TRUE(StepUntil([&] { return !gQANGameServer.IsSignedIn(); }));
    PPtr<Link> notSignedIn = Start<Link>();
    ASSERT_TRUE(StepUntil([&] { return Ended(notSignedIn.Get()); }));
    EXPECT_FALSE(notSignedIn->m_GetUserInfoTransaction);
}

TEST_F(SocialLink, UnlinkWaitsForSignInsThenForgetsTheAccountAndSignsInAsTheDevice)
{
    ASSERT_TRUE(SignIn());
    const Qv::u64 user = UserID();
    const std::string keyFile = m_Folder.file("gameserver.key");
    struct stat info;
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);

    // A sign-in is running: the unlink waits for it.
    Connection().Disconnect(false);
    // The new sign-in is started once the connection is fully idle, so that it begins from a clean
    // state rather than in the middle of the disconnect.
    ASSERT_TRUE(StepUntil([&] { return Connection().GetInternalState() == PlatformLib::eGameServerInternalState_Idle; }));
    cTOVConnectToQGSProcess::sConfig config;
    config.NoWaitMsgBox = true;
    config.Silent = true;
    PPtr<cTOVConnectToQGSProcess> running(new cTOVConnectToQGSProcess(config));
    PPtr<Unlink> p = Start<Unlink>();
    bool sawSignIn = false;
    bool movedOnDuringSignIn = false;
    ASSERT_TRUE(StepUntil([&] {
        const bool alive = cTOVConnectToQGSProcess::m_AliveInstanceNum > 0;
        sawSignIn = sawSignIn || alive;
        // Leaving StateWaitSignIns is wrong only while a sign-in is alive, so both are looked at
        // in the same step. sawSignIn proves that the condition was put to the test at all.
        movedOnDuringSignIn = movedOnDuringSignIn || (alive && p->m_State != Unlink::StateWaitSignIns);
        return Ended(running.Get());
    }));
    EXPECT_TRUE(sawSignIn);
    EXPECT_FALSE(movedOnDuringSignIn);

    // The comparison relies on the order of the state values: from StateWaitIdle on, the account
    // has been forgotten. The checks must come at this point, since the new sign-in stores an id
    // and a key again.
    ASSERT_TRUE(StepUntil([&] { return p->m_State >= Unlink::StateWaitIdle || Ended(p.Get()); }));
    EXPECT_EQ(userProfile.m_GameServer.GetUserID(), 0u);
    EXPECT_TRUE(userProfile.m_GameServer.GetUserKey().isEmpty());
    EXPECT_NE(::stat(keyFile.c_str(), &info), 0) << "the key file is gone";

    ASSERT_TRUE(StepUntil([&] { return Ended(p.Get()); }));
    EXPECT_FALSE(p->HasError());
    ASSERT_TRUE(SignedInAgain());
    // The id and key were forgotten on the device, but the server still knows the device identity
    // and returns the same account.
    EXPECT_EQ(UserID(), user) << "the device's own account";
    EXPECT_TRUE(m_ShownBoxes.empty());
}

TEST_F(SocialLink, TheGameObjectLinksOnASocialLoginAndUnlinksOnALogout)
{
    ASSERT_TRUE(SignIn());
    const Qv::u64 deviceUser = UserID();
    cMEKGame& game = cMEKGame::Get();
    // From here on the game object reacts to the social login and logout by itself; the test
    // creates no link for these two changes.
    game.ListenToSignIns();
    cFacebookHandler::sLoginScript login;
    login.Outcome = cFacebookHandler::eLoginOutcome::Succeed;
    login.UserID = Qv::PureString(kSocialID);
    login.UserName = Qv::PureString("Sam");
    login.AccessToken = Qv::PureString("tok");
    login.IDListText = Qv::PureString(kIDList);
    cFacebookHandler::Get()->SetLoginScriptForTest(login);
    PPtr<PlatformLib::Process> loginProcess(cFacebookHandler::Get()->Connect(false));
    ASSERT_TRUE(StepUntil([&] { return Ended(loginProcess.Get()); }));
    EXPECT_EQ(m_LoginEvents, std::vector<int>{1});
    // The test keeps its own reference. It is compared with the game's later link, and while it is
    // held that object's address cannot be used again.
    PPtr<Link> link = game.m_FacebookLinkProcess;
    ASSERT_TRUE(link);
    ASSERT_TRUE(ShowsBox(link, "SYNC_FACEBOOK_NONTIED_SUCCESS"));
    ASSERT_TRUE(Press("MBOK"));
    ASSERT_TRUE(StepUntil([&] { return Ended(link.Get()); }));
    EXPECT_EQ(Owner(kIDList), deviceUser);

    // The logout drops the account and signs in again as the device.
    cFacebookHandler::Get()->Disconnect();
    // The unlink is read without a step in between, so it must have been created during
    // Disconnect() itself.
    PPtr<Unlink> unlink = game.m_FacebookUnlinkProcess;
    ASSERT_TRUE(unlink);
    ASSERT_TRUE(StepUntil([&] { return Ended(unlink.Get()); }));
    ASSERT_TRUE(SignedInAgain());
    EXPECT_EQ(UserID(), deviceUser);
    // Every sign-in starts a link; without a social login it ends at once
    // and changes nothing.
    ASSERT_NE(game.m_FacebookLinkProcess, link);
    ASSERT_TRUE(StepUntil([&] { return Ended(game.m_FacebookLinkProcess.Get()); }));
    EXPECT_EQ(UserID(), deviceUser);
    // The newest link is remembered, so that the next sign-in can be seen to replace it.
    link = game.m_FacebookLinkProcess;

    // Signed in while logged in to the social network: a link process runs.
    LogIn(kSocialID, kIDList);
    PPtr<Unlink> again(new Unlink());
    m_Processes.push_back(PPtr<PlatformLib::Process>(again.Get()));
    ASSERT_TRUE(StepUntil([&] { return Ended(again.Get()); }));
    ASSERT_TRUE(SignedInAgain());
    EXPECT_NE(game.m_FacebookLinkProcess, link);
    // With a social session this link has real work to do and may still be running, so it is
    // cancelled and stepped to its end before the game object stops.
    if (game.m_FacebookLinkProcess && !Ended(game.m_FacebookLinkProcess.Get())) {
        game.m_FacebookLinkProcess->Cancel();
        ASSERT_TRUE(StepUntil([&] { return Ended(game.m_FacebookLinkProcess.Get()); }));
    }
    game.Destroy();
    // SocialLink's own TearDown does not touch the login script, so the test removes it here.
    cFacebookHandler::Get()->SetLoginScriptForTest(cFacebookHandler::sLoginScript());
}

} // namespace
