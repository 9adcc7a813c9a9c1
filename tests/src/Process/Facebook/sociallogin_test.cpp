// The social-network session and its logins against the desktop's client
// and the local game server: the silent restore at start-up, interactive
// logins shared and joined, the sign-in events, the boxes, the user
// information and the application ids, and the logout.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "Process/QanGameServer/QGSAuthInfo.h"
#include "Process/QanGameServer/QGSFacebookProfileLinkProcess.h"
#include "Game/MEK/MEKGame.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "_linux/datafolder.h"
#include "socialfixture.h"
#include "support/logcapture.h"

namespace {

using socialtest::SocialFixture;
using Outcome = SocialNetwork::Client::LoginOutcome;

// Follows a login from the client through the session to what depends on it: events, telemetry,
// credentials, application ids and friends. The tests script the client's answer, start the
// session or call Connect, then step until the login process has ended and look at the recorded
// events and boxes. The order matters, because a session that was not started does not take over a
// finished login, and a start first runs its silent restore. Session, client and profile are
// shared within a test, so loops reset them before each row.
class SocialLogin : public SocialFixture {};

// Reads one entry of the SYSID3 telemetry collection as text. A collection or entry that does not
// exist gives an empty string, so the length checks below fail cleanly instead of following a null
// pointer.
std::string SysID(int id)
{
    // The catalogue makes the collection at launch; here on first use.
    PlatformLib::GameServerTelemetryStates::StateSYSID3();
    PlatformLib::GameServerStrCollectionState* c =
        PlatformLib::GameServerTelemetry::Get()->GetStrCollectionState(Qv::PureString("SYSID3"));
    if (!c || !c->GetState(id))
        return std::string();
    const Qv::String v = c->GetState(id)->Get();
    return std::string(v.chars(), size_t(v.length()));
}

TEST_F(SocialLogin, ARestoreAtStartSignsTheProfilesPlayerInSilentlyAndTheFriendsMatchOnTheServer)
{
    // Accounts exist for 2001 and 2002 but not for 2003, which makes the third friend the
    // unmatched one further down.
    const Qv::u64 ann = SocialAccount("2001");
    const Qv::u64 bob = SocialAccount("2002");
    ASSERT_TRUE(SignIn());
    SocialNetwork::Identity me = Person("1001", "Ada", "Lee", "tok-1001");
    Client().SetCachedSession(me);
    Client().ScriptFriends({{"2001", "Ann"}, {"2002", "Bob"}, {"2003", "Cy"}});
    // Kept from before the sign-in, because entry 3 has to change with the user and its length
    // alone would not show that.
    const std::string sys3 = SysID(3);

    Session().Start();
    ASSERT_TRUE(StepUntil([&] { return Session().IsLoggedIn(); }));
    EXPECT_TRUE(m_ShownBoxes.empty()) << "a restore shows no box";
    EXPECT_EQ(Client().GetLoginScreens(), 0);
    // In the recorded states 1 is a sign-in, 2 a change to another user and 0 a sign-out.
    // Connections are recorded separately, and the first sign-in adds one.
    EXPECT_EQ(m_Events.states, std::vector<int>{1});
    EXPECT_EQ(m_Events.connections, std::vector<bool>{true});
    EXPECT_EQ(Str(Session().GetUserName()), "Ada Lee");
    EXPECT_EQ(SysID(3).size(), 32u);
    EXPECT_NE(SysID(3), sys3);
    EXPECT_EQ(SysID(12).size(), 32u);
    EXPECT_EQ(SysID(12).find("tok"), std::string::npos) << "only a digest of the token";
    const std::string info = Str(PlatformLib::GameServerTelemetryStates::StateFB_json().Get());
    EXPECT_NE(info.find("\"first_name\":\"Ada\""), std::string::npos) << info;
    EXPECT_NE(info.find("\"last_name\":\"Lee\""), std::string::npos) << info;
    // These are the credentials offered to the game server: the user is the social id, a bar and
    // the platform name, and the password is the access token. The friend ids uploaded below use
    // the same id form.
    const sQGSAuthInfo auth = Session().GetAuthInfo();
    EXPECT_EQ(auth.Type, 11);
    EXPECT_EQ(Str(auth.User.view()), "1001|" + Platform());
    EXPECT_EQ(Str(auth.Password.view()), "tok-1001");

    // The friends: three ids up, two records back, version 1.
    ASSERT_TRUE(StepUntil([&] { return Friends().m_State == 3; }));
    auto* upload = dynamic_cast<PlatformLib::GSUpdateFriendsTransaction*>(Friends().m_Transaction.Get());
    ASSERT_TRUE(upload);
    // The upload holds 2003 as well, because the client cannot know which friends have an account;
    // that shows in the records that come back.
    ASSERT_EQ(upload->GetIDs().getCount(), 3);
    EXPECT_EQ(Str(upload->GetIDs()[0]), "2001|" + Platform());
    EXPECT_EQ(int(upload->GetAuthType()), 11);
    ASSERT_TRUE(StepUntil([&] { return Friends().GetVersion() == 1; }));
    ASSERT_EQ(Friends().GetFriendCount(), 3);
    EXPECT_EQ(Friends().GetFriend(0).m_ID.GetID(), static_cast<long long>(ann));
    EXPECT_EQ(Friends().GetFriend(1).m_ID.GetID(), static_cast<long long>(bob));
    EXPECT_EQ(Friends().GetFriend(2).m_ID.GetID(), -1);
    // An unmatched friend keeps the online id -1, so asking for -1 finds 2003. A positive answer
    // for -1 therefore does not identify a player on the server.
    EXPECT_TRUE(Friends().IsMyFriend(PlatformLib::OnlineID(-1))) << "2003 is unmatched";
    EXPECT_EQ(Str(Friends().FindFriend(PlatformLib::OnlineID(static_cast<long long>(bob)))->m_Name), "Bob");
    Qv::DynamicArray<PlatformLib::OnlineID> list;
    Friends().GetFriendList(list);
    EXPECT_EQ(list.getCount(), 3);
    EXPECT_FALSE(Friends().IsFailed());
}

TEST_F(SocialLogin, BeforeStartNothingRunsAndAFinishedLoginIsNotTakenOver)
{
    // A cached session and an accepting login are both ready, so the missing Start is the one
    // reason left for the session to stay signed out.
    Client().SetCachedSession(Person("1001", "Ada", "Lee", "tok"));
    Client().ScriptLogin(Outcome::Accept, Person("1001", "Ada", "Lee", "tok"));
    Steps(5);
    EXPECT_FALSE(Session().m_LoginProcess) << "no restore before Start";
    PlatformLib::PPtr<cFacebookLoginResult> login = Session().Connect(true);
    ASSERT_TRUE(StepUntil([&] { return Ended(login.Get()); }));
    Steps(3);
    // The login process itself succeeds and reports a connection, yet the session ignores it and
    // fires no event. A caller that needs a signed-in session has to ask IsLoggedIn, not the login
    // result.
    EXPECT_TRUE(login->m_Connected);
    EXPECT_FALSE(Session().IsLoggedIn());
    EXPECT_TRUE(m_Events.states.empty());
    // The authentication type is 11 even with nobody signed in.
    EXPECT_EQ(Session().GetAuthType(), 11);
}

TEST_F(SocialLogin, ARestoreKeepsOnlyTheProfilesPlayerAndStartsNothingWithoutACache)
{
    struct Case {
        const char* cached; // empty: nothing cached
        bool cacheRemains;
    };
    // The first row caches 2222, who is not the profile's player, so the restore rejects the
    // session and also removes it from the client. The second row caches nothing, and the restore
    // ends without a trace.
    for (const Case& c : {Case{"2222", false}, Case{"", false}}) {
        SCOPED_TRACE(c.cached);
        // Session, events and client are all put back, since the second row calls Start on the
        // same objects.
        Session().ResetForTest();
        m_Events = socialtest::SignInEvents();
        Client().Reset();
        if (*c.cached)
            Client().SetCachedSession(Person(c.cached, "Other", "One", "tok-other"));
        Session().Start();
        // The login process is empty before the restore begins as well as after it ends. These
        // steps let it begin, otherwise the wait below could be over before anything had happened.
        Steps(2);
        ASSERT_TRUE(StepUntil([&] { return !Session().m_LoginProcess; }));
        // Some further steps give a late event or box the time to appear before the checks that
        // there is none.
        Steps(3);
        EXPECT_FALSE(Session().IsLoggedIn());
        EXPECT_FALSE(Session().IsConnected());
        EXPECT_TRUE(m_Events.states.empty());
        EXPECT_EQ(Client().HasCachedSession(), c.cacheRemains) << "another player's session is logged out";
        EXPECT_TRUE(m_ShownBoxes.empty());
        EXPECT_EQ(Client().GetLoginScreens(), 0);
    }
}

TEST_F(SocialLogin, LoginsAskedForTogetherShareOnePlatformLoginAndAnInteractiveOneWaitsForARestore)
{
    Client().ScriptLogin(Outcome::Accept, Person("1001", "Ada", "Lee", "tok"));
    Session().Start();
    // One step lets the restore begin, so that the wait on the next line sees its end and not the
    // time before it.
    Steps(1);
    ASSERT_TRUE(StepUntil([&] { return !Session().m_LoginProcess; })) << "the restore, nothing cached";
    // Two logins asked for in one frame: one login, both callers hold it.
    PlatformLib::PPtr<cFacebookLoginResult> first = Session().Connect(true);
    PlatformLib::PPtr<cFacebookLoginResult> second = Session().Connect(true);
    // Both callers hold the same object, so a caller that stops or changes its login does so for
    // the other one too.
    EXPECT_EQ(first.Get(), second.Get());
    ASSERT_TRUE(StepUntil([&] { return Ended(first.Get()); }));
    EXPECT_EQ(Client().GetLoginScreens(), 1);
    EXPECT_TRUE(Session().IsLoggedIn());

    // An interactive login started while a restore runs waits for it, then
    // opens its own login screen.
    // As at the next start: only the cached session.
    Client().CloseActiveSessionAndClearToken();
    Client().SetCachedSession(Person("1001", "Ada", "Lee", "tok"));
    // Built directly, because two Connect calls in one frame gave one shared login, while this
    // part needs two separate processes side by side.
    PlatformLib::PPtr<cFacebookLoginProcess> restore(new cFacebookLoginProcess(true, true, false));
    // The restore gets a step ahead, so the interactive login finds it already running and has to
    // wait.
    Steps(1);
    PlatformLib::PPtr<cFacebookLoginProcess> interactive(new cFacebookLoginProcess(true, false, true));
    ASSERT_TRUE(StepUntil([&] { return Ended(interactive.Get()); }));
    EXPECT_TRUE(Ended(restore.Get()));
    EXPECT_TRUE(restore->m_Connected);
    EXPECT_TRUE(interactive->m_Connected);
    // One screen comes from the shared login above and one from the interactive process; the
    // restore adds none.
    EXPECT_EQ(Client().GetLoginScreens(), 2);
}

TEST_F(SocialLogin, TheSameUserAgainFiresNothingAndAnotherUserFiresTwo)
{
    LogInAs(Person("1001", "Ada", "Lee", "tok-a"));
    EXPECT_EQ(m_Events.states, std::vector<int>{1});
    // Same user and same token: the recorded states stay at a single 1.
    LogInAs(Person("1001", "Ada", "Lee", "tok-a"));
    EXPECT_EQ(m_Events.states, std::vector<int>{1});
    LogInAs(Person("1002", "Bo", "Ng", "tok-b"));
    // Another user adds a 2 and no second connection event, so a listener that needs to notice a
    // change of player has to watch the states.
    EXPECT_EQ(m_Events.states, (std::vector<int>{1, 2}));
    EXPECT_EQ(m_Events.connections, std::vector<bool>{true});
    EXPECT_EQ(Str(Session().GetUserID()), "1002");
    // The profile holds the last player, and a later restore is theirs.
    EXPECT_EQ(Str(userProfile.m_Facebook.m_UserID), "1002");
    EXPECT_TRUE(Client().HasCachedSession());
}

TEST_F(SocialLogin, FailuresEndSignedOutWithTheirBoxUnlessSilent)
{
    struct Case {
        const char* name;
        bool silent;
        bool internet;
        Outcome outcome;
        bool infoFails;
        int error;
        const char* box; // the shown text; empty: none
    };
    // Error 0 does not mean success here: refused, failed and unavailable logins all end with it,
    // signed out and without an error box. Just the missing internet has its own code, -3, and its
    // own text, which the silent row suppresses.
    const Case cases[] = {
        {"no internet", false, false, Outcome::Accept, false, -3, "Need internet"},
        {"no internet, silent", true, false, Outcome::Accept, false, -3, ""},
        {"refused", false, true, Outcome::Refuse, false, 0, ""},
        {"client error", false, true, Outcome::Error, false, 0, ""},
        {"not available", false, true, Outcome::Unavailable, false, 0, ""},
        {"user information fails", false, true, Outcome::Accept, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ShownBoxes.clear();
        m_Events = socialtest::SignInEvents();
        Client().Reset();
        m_Online.SetInternet(c.internet);
        Client().ScriptLogin(c.outcome, Person("1001", "Ada", "Lee", "tok"));
        if (c.infoFails)
            Client().ScriptGraphError("me", "GET", {{"fields", "id,name,first_name,middle_name,last_name"}});
        Session().Start();
        // Sets by hand the state reached after start-up, so the login from Connect is the one
        // under test and no restore gets in between.
        Session().m_State = 1;
        PlatformLib::PPtr<cFacebookLoginResult> login = Session().Connect(c.silent);
        ASSERT_TRUE(StepUntil([&] { return Ended(login.Get()); }));
        Steps(5);
        EXPECT_EQ(login->GetErrorCode(), c.error);
        // The session keeps the code of the last login, so it can still be read when the login
        // object is gone.
        EXPECT_EQ(Session().GetLastError(), c.error);
        EXPECT_FALSE(Session().IsLoggedIn());
        EXPECT_TRUE(m_Events.states.empty());
        if (*c.box) {
            ASSERT_EQ(m_ShownBoxes.size(), 2u) << "the wait box, then the error box";
            EXPECT_EQ(m_ShownBoxes[0].text, "Wait");
            EXPECT_EQ(m_ShownBoxes[1].text, c.box);
            EXPECT_EQ(m_ShownBoxes[1].buttons, std::vector<std::string>{"MBOK"});
            // The error box is closed before the next row, which counts its boxes from zero.
            ASSERT_TRUE(Press("MBOK"));
        } else {
            // Without an error text a wait box may still have been shown, but nothing else; a
            // silent login shows not even that.
            for (const auto& b : m_ShownBoxes) {
                EXPECT_EQ(b.text, "Wait");
            }
            if (c.silent) {
                EXPECT_TRUE(m_ShownBoxes.empty());
            }
        }
        Steps(3);
    }

    // Any other error: the connect failure.
    m_ShownBoxes.clear();
    m_Online.SetInternet(true);
    Client().ScriptLogin(Outcome::Accept, Person("1001", "Ada", "Lee", "tok"));
    PlatformLib::PPtr<cFacebookLoginProcess> login(new cFacebookLoginProcess(false, false, true));
    // The login has to be under way before the error is planted. The code -7 differs from the -3
    // for missing internet, so it takes the general text.
    Steps(1);
    login->SetError(-7);
    login->Stop();
    ASSERT_TRUE(StepUntil([&] { return Ended(login.Get()); }));
    Steps(3);
    ASSERT_FALSE(m_ShownBoxes.empty());
    // The last box is compared, since a wait box may come before it.
    EXPECT_EQ(m_ShownBoxes.back().text, "FACEBOOK_CONNECT_FAIL");
}

TEST_F(SocialLogin, TheExtraFieldParameterExtendsTheFieldList)
{
    SocialNetwork::Identity me = Person("1001", "Ada", "Lee", "tok");
    me.email = "ada@example.org";
    {
        LogInAs(me);
        ASSERT_FALSE(Client().GetRequests().empty());
        // The first request of a login is the one for the user's details, so index 0 is the field
        // list.
        EXPECT_EQ(Client().GetRequests()[0], "GET me?fields=id,name,first_name,middle_name,last_name");
    }
    PlatformLib::GameServerStrParameter extra(Qv::PureString("FacebookUserInfoExtraParams"), 9001, -2147483647 - 1,
                                              Qv::String(Qv::PureString("")));
    // The value is set before the second login because the field list is put together for each
    // login. The parameter's text "email" then follows the fixed names after a comma.
    extra.SetLocalValue(Qv::String(Qv::PureString("email")));
    // Without the logout the same user would already be signed in, and without the client's reset
    // index 0 would still be the request of the first login.
    Session().Disconnect();
    Client().Reset();
    LogInAs(me);
    ASSERT_FALSE(Client().GetRequests().empty());
    EXPECT_EQ(Client().GetRequests()[0], "GET me?fields=id,name,first_name,middle_name,last_name,email");
    const std::string info = Str(PlatformLib::GameServerTelemetryStates::StateFB_json().Get());
    EXPECT_NE(info.find("\"email\":\"ada@example.org\""), std::string::npos) << info;
}

TEST_F(SocialLogin, TheApplicationIdsListEveryApplicationOrTheDefaultOne)
{
    using SocialNetwork::Value;
    // Builds one entry as the client returns it: the user's id within an application, with the
    // application's own id nested below it. The arguments come in the order of the JSON, so
    // app("501", "77") becomes "501":"77|" and the platform name.
    auto app = [](const char* appID, const char* id) {
        return Value::Dictionary({{"id", Value::Text(id)}, {"app", Value::Dictionary({{"id", Value::Text(appID)}})}});
    };
    const std::string p = Platform();
    struct Case {
        std::vector<Value> apps;
        bool fails;
        std::string json;
    };
    // An empty list and a failed request give the same text, the default application paired with
    // the login's own id 1001. The last row has a quotation mark in an application id, which must
    // be escaped for the text to stay valid JSON.
    const Case cases[] = {
        {{}, false, "{\n\t\"100000000000001\":\"1001|" + p + "\"\n}"},
        {{}, true, "{\n\t\"100000000000001\":\"1001|" + p + "\"\n}"},
        {{app("501", "77")}, false, "{\n\t\"501\":\"77|" + p + "\"\n}"},
        {{app("501", "77"), app("50\"2", "78")}, false,
         "{\n\t\"501\":\"77|" + p + "\",\n\t\"50\\\"2\":\"78|" + p + "\"\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Session().Disconnect();
        // The reset comes before the scripting, so that a reply or error left by the previous row
        // cannot answer this one.
        Client().Reset();
        if (c.fails)
            Client().ScriptGraphError("/me/ids_for_business", "GET", {});
        else
            Client().ScriptGraphReply("/me/ids_for_business", "GET", {},
                                      Value::Dictionary({{"data", Value::List(c.apps)}}));
        LogInAs(Person("1001", "Ada", "Lee", "tok"));
        EXPECT_EQ(Str(Session().GetIDListText()), c.json);
        EXPECT_EQ(Str(Session().GetAuthenticationString()), c.json) << "what the connection sends";
    }
}

TEST_F(SocialLogin, DisconnectForgetsTheCredentialsAndNothingSecretIsLogged)
{
    // Opened before the login, so the lines of both the login and the logout are searched at the
    // end.
    zztest::LogCapture capture(Qv::log);
    // The id and the token are long and unusual, so finding either in a log line cannot be chance.
    SocialNetwork::Identity me = Person("90071234", "Ada", "Lee", "tok-secret-55aa");
    userProfile.m_Facebook.SetUserID(Qv::PureString("90071234"));
    const std::string cachePath = Str(Qv::getDataFolder()) + "/social_session.txt";
    LogInAs(me, false);
    ASSERT_TRUE(Session().IsLoggedIn());
    struct stat st {};
    ASSERT_EQ(stat(cachePath.c_str(), &st), 0);
    // The session file holds a login, so its owner alone may read and write it. The mask removes
    // the file type bits that stat returns in the same field.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Drops the events of the login, so that what follows belongs to the logout alone.
    m_Events = socialtest::SignInEvents();

    Session().Disconnect();
    EXPECT_EQ(m_Events.states, std::vector<int>{0});
    EXPECT_TRUE(m_Events.connections.empty());
    EXPECT_TRUE(Session().m_AccessToken.isEmpty());
    EXPECT_TRUE(Session().GetIDListText().isEmpty());
    EXPECT_TRUE(Session().GetAuthenticationString().isEmpty());
    const sQGSAuthInfo auth = Session().GetAuthInfo();
    // With the id gone the user is just the bar and the platform name. The string is not empty
    // even when signed out, so emptiness is no test for a missing login.
    EXPECT_EQ(Str(auth.User.view()), "|" + Platform());
    EXPECT_EQ(auth.Password.view().length(), 0);
    Steps(3);
    EXPECT_FALSE(Client().HasCachedSession()) << "the logout closed the client's session";
    for (const std::string& line : capture.linesAtLeast(Qv::LogDebug)) {
        EXPECT_EQ(line.find("tok-secret-55aa"), std::string::npos) << line;
        EXPECT_EQ(line.find("90071234"), std::string::npos) << line;
    }
}

// The callers below the scores library reach the real login: a connect
// (the screens' button, the dashboard) makes it, and the game object's
// profile link starts on its sign-in.
TEST_F(SocialLogin, TheCallersBelowReachTheRealLogin)
{
    ASSERT_TRUE(SignIn());
    cMEKGame& game = cMEKGame::Get();
    game.ListenToSignIns();
    Client().ScriptLogin(Outcome::Accept, Person("1001", "Ada", "Lee", "tok"));
    Session().Start();
    ASSERT_TRUE(StepUntil([&] { return !Session().m_LoginProcess; }));
    PlatformLib::PPtr<cFacebookLoginResult> login = Session().Connect(false);
    // Connect hands out the result type; the cast proves that the object behind it is the real
    // login process and not a substitute.
    EXPECT_TRUE(dynamic_cast<cFacebookLoginProcess*>(login.Get()));
    ASSERT_TRUE(StepUntil([&] { return Ended(login.Get()); }));
    EXPECT_TRUE(game.m_FacebookLinkProcess);
    // The link process started by the sign-in would go on by itself, so it is cancelled before the
    // game object is destroyed.
    if (game.m_FacebookLinkProcess)
        game.m_FacebookLinkProcess->Cancel();
    game.Destroy();
    // This flag is static and outlasts the test. Left set, it would tell a later link process that
    // one is already running.
    cQGSFacebookProfileLinkSigninProcess::m_AlreadyRunning = false;
    Steps(3);
}

} // namespace
