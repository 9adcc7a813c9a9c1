// The application's game-server facade on a connection whose state the test
// sets: the state queries before and after Init, the state event, the
// account data in the profile (the key in its private file), the user name,
// the automatic sign-in on the net event and the reconnect on resume.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Process/PlatformLib/System.h"
#include "Process/QanGameServer/AccountServices.h"
#include "Process/QanGameServer/QANGameServer.h"
#include "fakegameserver.h"
#include "net.h"
#include "shell_log.h"
#include "support/logcapture.h"
#include "support/online/fakeonlineservices.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"
#include "user_profile.h"

namespace {

using PlatformLib::eGameServerConnectionState;
using State = PlatformLib::eGameServerConnectionState;

// The states are kept in the order the event delivers them, so a test can check both the sequence
// and that nothing was reported twice.
struct StateRecord {
    std::vector<int> states;
    void OnState(int state) { states.push_back(state); }
};

// The sign-in processes that exist, oldest first.
const Qv::DynamicArray<cTOVConnectToQGSProcess*>& Started()
{
    // This is a reference to the live list, not a snapshot: its count changes as sign-ins start
    // and end, and an entry must not be used once its sign-in is gone.
    return cTOVConnectToQGSProcess::GetExisting();
}

// The facade, the profile and the network object are global, so SetUp and TearDown bring the
// facade and profile to a known start around each test. The connection is a fake whose state
// changes when a test sets it, or when the facade reconnects.
class Facade : public ::testing::Test {
protected:
    void SetUp() override
    {
        process_test_clock::Install();
        m_server = std::make_unique<accounttest::FakeGameServer>();
        setProfileKeyFolder(Qv::PureString(m_dir.path().c_str()));
        userProfile.setDefaultValues();
        // The facade keeps its last state after Destroy(), so the state left by an earlier test is
        // cleared by hand.
        gQANGameServer.m_State = 0;
        gQANGameServer.m_StateEvent.RegisterEventHandler(
            Qv::Delegate<void(int)>::create<&StateRecord::OnState>(&m_record));
    }
    void TearDown() override
    {
        // The facade is detached first, so that the steps below cannot report to it. The sign-ins
        // are cancelled while the fake server and the test clock still exist, because ending them
        // takes steps of that clock.
        gQANGameServer.Destroy();
        gQANGameServer.m_StateEvent.UnregisterEventHandler(&m_record);
        gQANGameServer.m_State = 0;
        CancelSignIns();
        m_server.reset();
        userProfile.setDefaultValues();
        setProfileKeyFolder(Qv::PureString());
        process_test_clock::Remove();
    }

    static void CancelSignIns()
    {
        // Cancelling only asks a sign-in to end; the step lets it do so. Each round cancels again
        // whatever is in the list, including a sign-in that appeared during the last step, and the
        // limit of 20 rounds keeps one that never ends from blocking the tests.
        for (int i = 0; i < 20 && Started().getCount() > 0; ++i) {
            for (Qv::s32 j = 0; j < Started().getCount(); ++j)
                Started()[j]->Cancel();
            process_test_clock::Step(0.01);
        }
        for (int i = 0; i < 3; ++i)
            process_test_clock::Step(0.01);
    }

    accounttest::FakeConnection& Connection() { return m_server->Connection(); }

    // The path lies in the folder handed to setProfileKeyFolder, so the tests look at the file the
    // profile writes.
    std::string KeyFile() const { return m_dir.file("gameserver.key"); }

    zztest::TempDir m_dir;
    // This starts without internet, which is why Init() starts no sign-in in most tests until one
    // calls SetInternet(true).
    zztest::FakeOnlineServices m_online;
    std::unique_ptr<accounttest::FakeGameServer> m_server;
    StateRecord m_record;
};

TEST_F(Facade, BeforeInitOnlyTheLiveSigningInQuestionFollowsTheConnection)
{
    EXPECT_FALSE(gQANGameServer.IsConnected());
    EXPECT_FALSE(gQANGameServer.IsSignedIn());
    EXPECT_FALSE(gQANGameServer.IsSigningIn());
    // Connecting counts as signing in as well. The facade's own state stays 0 throughout, so the
    // changing answer must come from the connection itself.
    const struct {
        State state;
        bool signingIn;
    } cases[] = {{PlatformLib::eGameServerConnectionState_Connecting, true},
                 {PlatformLib::eGameServerConnectionState_Connected, false},
                 {PlatformLib::eGameServerConnectionState_SigningIn, true},
                 {PlatformLib::eGameServerConnectionState_SignedIn, false}};
    for (const auto& c : cases) {
        Connection().SetState(c.state);
        EXPECT_EQ(gQANGameServer.IsSigningIn(), c.signingIn) << int(c.state);
        EXPECT_FALSE(gQANGameServer.IsConnected());
        EXPECT_FALSE(gQANGameServer.IsSignedIn());
    }
    // The connection went through four states, but the facade is not attached before Init() and
    // passes none of them on.
    EXPECT_TRUE(m_record.states.empty());
}

TEST_F(Facade, TheStatesAfterInitAndTheEventOfEachChange)
{
    gQANGameServer.Init();
    // Connected, signing in and signed in all count as connected, while only the last counts as
    // signed in.
    const struct {
        State state;
        bool connected, signedIn;
    } cases[] = {{PlatformLib::eGameServerConnectionState_Connecting, false, false},
                 {PlatformLib::eGameServerConnectionState_Connected, true, false},
                 {PlatformLib::eGameServerConnectionState_SigningIn, true, false},
                 {PlatformLib::eGameServerConnectionState_SignedIn, true, true},
                 {PlatformLib::eGameServerConnectionState_Disconnected, false, false}};
    for (const auto& c : cases) {
        Connection().SetState(c.state);
        EXPECT_EQ(gQANGameServer.m_State, int(c.state));
        EXPECT_EQ(gQANGameServer.IsConnected(), c.connected) << int(c.state);
        EXPECT_EQ(gQANGameServer.IsSignedIn(), c.signedIn) << int(c.state);
    }
    // The numbers are the states in the order set above: 1 connecting, 2 connected, 3 signing in,
    // 4 signed in and 0 disconnected.
    EXPECT_EQ(m_record.states, (std::vector<int>{1, 2, 3, 4, 0}));

    // Detached, the facade keeps its last state while the connection signs
    // in again: the live question already says so.
    Connection().SetState(PlatformLib::eGameServerConnectionState_Connected);
    // After this, m_State stays at 2 although the connection goes on to 3. The record holds six
    // entries, five from the loop and one for the connected state just before; the change after
    // Destroy() adds none.
    gQANGameServer.Destroy();
    Connection().SetState(PlatformLib::eGameServerConnectionState_SigningIn);
    EXPECT_EQ(gQANGameServer.m_State, 2);
    EXPECT_TRUE(gQANGameServer.IsSigningIn());
    EXPECT_FALSE(gQANGameServer.IsSignedIn());
    EXPECT_EQ(m_record.states.size(), 6u);
}

TEST_F(Facade, OnlySigningInStoresTheAccountTheKeyInItsPrivateFile)
{
    zztest::LogCapture log(log_shell);
    gQANGameServer.Init();
    // Each save request moves the profile's save timer on.
    const float timer = userProfile.GetSaveTimer();
    // The connection knows the user before it is signed in. That makes the next checks meaningful:
    // the connected state alone must store neither the id nor the key.
    Connection().SetUser(4711, "secret-user-key", "Ada");
    Connection().SetState(PlatformLib::eGameServerConnectionState_Connected);
    EXPECT_EQ(m_record.states, std::vector<int>{2});
    EXPECT_EQ(userProfile.m_GameServer.GetUserID(), 0u);
    // An unchanged timer shows that no save was requested, in contrast to the step of 1.0 after
    // the sign-in.
    EXPECT_EQ(userProfile.GetSaveTimer(), timer);
    struct stat info {};
    EXPECT_NE(::stat(KeyFile().c_str(), &info), 0) << "no key file before a sign-in";

    Connection().SetState(PlatformLib::eGameServerConnectionState_SignedIn);
    EXPECT_EQ(m_record.states, (std::vector<int>{2, 4}));
    EXPECT_EQ(userProfile.m_GameServer.GetUserID(), 4711u);
    EXPECT_EQ(userProfile.m_GameServer.GetUserKey(), Qv::PureString("secret-user-key"));
    EXPECT_TRUE(userProfile.IsDirty());
    EXPECT_EQ(userProfile.GetSaveTimer(), timer + 1.0f) << "the profile is to be saved";
    ASSERT_EQ(::stat(KeyFile().c_str(), &info), 0);
    // The mask keeps the permission bits; 0600 lets the owner read and write and gives nobody else
    // access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream file(KeyFile());
    std::stringstream bytes;
    bytes << file.rdbuf();
    // The file holds the bare key, with no newline or other text around it.
    EXPECT_EQ(bytes.str(), "secret-user-key");
    // Neither the key nor the user id may appear in the log, even though both were just stored.
    for (const std::string& line : log.lines) {
        EXPECT_EQ(line.find("secret-user-key"), std::string::npos) << line;
        EXPECT_EQ(line.find("4711"), std::string::npos) << line;
    }
}

TEST_F(Facade, TheUserNameIsCutAt256UnitsAndOnlyGivenWhenSignedIn)
{
    // Each of the 300 characters takes two bytes in UTF-8 but one UCS-2 unit, 0xE9. The 600 bytes
    // therefore become 300 units, of which 256 remain, so the cut counts units and not bytes.
    std::string name;
    for (int i = 0; i < 300; ++i)
        name += "\xC3\xA9";
    Connection().SetUser(5, "k", name.c_str());
    Qv::Ucs2 out;
    Connection().SetState(PlatformLib::eGameServerConnectionState_SignedIn);
    gQANGameServer.GetUserName(out);
    ASSERT_EQ(out.length(), 256);
    for (Qv::s32 i = 0; i < out.length(); ++i) {
        ASSERT_EQ(out.units()[i], 0xE9) << i;
    }
    EXPECT_EQ(gQANGameServer.GetUserID(), 5u);
    // The same output string is passed each time, so a length of 0 shows that GetUserName empties
    // what an earlier call left in it.
    for (State state : {PlatformLib::eGameServerConnectionState_SigningIn,
                        PlatformLib::eGameServerConnectionState_Connected,
                        PlatformLib::eGameServerConnectionState_Disconnected}) {
        Connection().SetState(state);
        gQANGameServer.GetUserName(out);
        EXPECT_EQ(out.length(), 0) << int(state);
    }
}

TEST_F(Facade, ScoreboardsTokensAndTheTransactionManager)
{
    EXPECT_EQ(gQANGameServer.ConvertScoreboardID(17), 17);
    EXPECT_TRUE(gQANGameServer.IsManagedScoreboard(-3));
    EXPECT_TRUE(gQANGameServer.IsManagedScoreboard(0));
    const unsigned long long first = gQANGameServer.GetNextTransactionToken();
    EXPECT_NE(first, gQANGameServer.GetNextTransactionToken());
    EXPECT_EQ(gQANGameServer.GetTransactionManager().Get(), PlatformLib::GameServer::Get()->GetTransactionManager());
    EXPECT_FALSE(gQANGameServer.IsRestrictedUser());
    gQANGameServer.SetRestrictedUser(true);
    EXPECT_TRUE(gQANGameServer.IsRestrictedUser());
    // The flag is put back because the facade is shared by all tests and SetUp does not reset it.
    gQANGameServer.SetRestrictedUser(false);
}

TEST_F(Facade, OnlyTheAvailabilityEventWithInternetStartsTheAutomaticSignIn)
{
    // Init asks at once; without internet nothing starts.
    gQANGameServer.Init();
    EXPECT_EQ(Started().getCount(), 0);
    net.eNetEvent.Trigger(Net::NetAvailabilityChanged);
    EXPECT_EQ(Started().getCount(), 0);
    m_online.SetInternet(true);
    // Internet is there now, but these two calls carry other event values, so they start nothing.
    // The event value and the internet are both needed.
    net.eNetEvent.Trigger(2);
    gQANGameServer.OnNetEvent(0);
    EXPECT_EQ(Started().getCount(), 0);

    net.eNetEvent.Trigger(Net::NetAvailabilityChanged);
    ASSERT_EQ(Started().getCount(), 1);
    // The automatic sign-in stays out of the player's way: it is silent, shows no wait or error
    // box, and an error does not end its silence. A UserID with all bits set is the value it is
    // given here.
    const cTOVConnectToQGSProcess& p = *Started()[0];
    const cQGSOnlineOperationBaseProcess::sConfig& c = p.m_Config;
    EXPECT_TRUE(c.NoWaitMsgBox);
    EXPECT_TRUE(c.NoErrorMsgBox);
    EXPECT_TRUE(c.CancelableWait);
    EXPECT_FALSE(c.NoRetry);
    EXPECT_EQ(c.UserID, ~Qv::u64(0));
    EXPECT_TRUE(c.Silent);
    EXPECT_FALSE(c.ErrorBreaksSilence);
    EXPECT_EQ(p.m_ConnectionLevel, 2);
    EXPECT_FALSE(p.m_FinishedCallback);
    EXPECT_FALSE(p.m_NoRevokedTermsPrompt);

    // Detached, the event starts nothing; attached with internet, Init
    // starts one at once.
    gQANGameServer.Destroy();
    net.eNetEvent.Trigger(Net::NetAvailabilityChanged);
    EXPECT_EQ(Started().getCount(), 1);
    // The first sign-in has not ended, as no step was run, and Init() still starts a second: it
    // does not look for one already there.
    gQANGameServer.Init();
    EXPECT_EQ(Started().getCount(), 2);
}

TEST_F(Facade, ResumingReconnectsOnlyAfterASetup)
{
    gQANGameServer.Init();
    // Nothing has been set up yet, so the connection has no address to go back to and stays
    // disconnected.
    PlatformLib::System::Get()->m_ForegroundEvent.Trigger();
    EXPECT_EQ(Connection().GetConnectionState(), PlatformLib::eGameServerConnectionState_Disconnected);
    EXPECT_TRUE(Connection().GetServerAddress().isEmpty());

    PlatformLib::GameServerConnectionParams params;
    params.m_ServerAddress = Qv::PureString("127.0.0.1:1");
    params.m_TitleID = Qv::PureString("Title");
    // Setup() comes after Init() here, which shows that the facade looks at the connection's
    // parameters when the application resumes and not when it is attached.
    PlatformLib::GameServer::Get()->Setup(params);
    PlatformLib::System::Get()->m_ForegroundEvent.Trigger();
    EXPECT_EQ(Connection().GetConnectionState(), PlatformLib::eGameServerConnectionState_Connecting);
    EXPECT_EQ(Connection().GetServerAddress(), Qv::PureString("127.0.0.1:1"));
    // One entry means that the first resume caused no event, and that neither did Setup() on its
    // own.
    EXPECT_EQ(m_record.states, std::vector<int>{1});
}

} // namespace

namespace {

// Results are collected in a list so that a callback made twice would show as a second entry.
struct Callbacks {
    std::vector<int> results;
    void OnResult(bool ok) { results.push_back(ok ? 1 : 0); }
};

TEST_F(Facade, TheShellsQuestionsAndSignInRequestsReachTheFacade)
{
    cAccountOnlineServices services;
    gQANGameServer.Init();
    Connection().SetUser(99, "k", "Bo");
    Connection().SetState(PlatformLib::eGameServerConnectionState_SignedIn);
    EXPECT_EQ(services.GetGameServerState(), 4);
    EXPECT_EQ(services.GetGameServerUserID(), 99);
    // The addresses are compared: the shell must get the facade's own event, since a handler
    // registered with a copy would hear nothing.
    EXPECT_EQ(&services.GetGameServerStateEvent(), &gQANGameServer.m_StateEvent);
    Qv::Ucs2 name;
    services.GetGameServerUserName(name);
    EXPECT_EQ(name.length(), 2);

    // The shell's forced sign-in record, field by field.
    Callbacks callbacks;
    // Compared with the automatic sign-in, this request is expected to give a visible one: boxes
    // allowed, not silent, errors shown, and connection level 1 instead of 2.
    sQGSConnectConfig request;
    request.flag2 = 1;
    request.first = -1;
    request.second = -1;
    request.flag5 = 1;
    request.mode = 1;
    request.callback = Qv::Delegate<void(bool)>::create<&Callbacks::OnResult>(&callbacks);
    services.StartConnectToGameServer(request);
    ASSERT_EQ(Started().getCount(), 1);
    cTOVConnectToQGSProcess* process = Started()[0];
    // This refers into the running sign-in, so it is checked before the steps below, after which
    // the process is no longer in the list.
    const cQGSOnlineOperationBaseProcess::sConfig& c = process->m_Config;
    EXPECT_FALSE(c.NoWaitMsgBox);
    EXPECT_FALSE(c.NoErrorMsgBox);
    EXPECT_TRUE(c.CancelableWait);
    EXPECT_FALSE(c.NoRetry);
    EXPECT_EQ(c.UserID, ~Qv::u64(0));
    EXPECT_FALSE(c.Silent);
    EXPECT_TRUE(c.ErrorBreaksSilence);
    EXPECT_EQ(process->m_ConnectionLevel, 1);
    EXPECT_FALSE(process->m_NoRevokedTermsPrompt);
    // Signed in already: the sign-in ends well and says so once.
    for (int i = 0; i < 6; ++i)
        process_test_clock::Step(0.01);
    // The callback is made during the steps, with success, and exactly once.
    EXPECT_EQ(callbacks.results, std::vector<int>{1});
    EXPECT_EQ(Started().getCount(), 0);
}

} // namespace
