// The player's social-network session without the scores library: its
// authentication text, and a login that ends as a test scripts it.
#include <gtest/gtest.h>

#include <vector>

#include "Process/Facebook/Session/FacebookHandler.h"
#include "Process/PlatformLib/Event.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"

namespace {

// Both tests work on the one handler that Get() returns, so whatever they set there outlives them
// and the next check starts from it. The login test scripts an outcome, steps the test clock until
// the login ends, then reads the result object, the handler's state and the recorded events. Its
// cases share one event list, which is checked after the last of them.
class SocialSessionTest : public ::testing::Test {};

TEST_F(SocialSessionTest, SocialSessionKeepsItsAuthenticationText)
{
    // Holds only if nothing has left a text in the shared handler, which is why the test ends by
    // setting an empty one.
    EXPECT_TRUE(cFacebookHandler::Get()->GetAuthenticationString().isEmpty());
    cFacebookHandler::Get()->SetAuthenticationString(Qv::PureString("{\"token\":\"t\"}"));
    EXPECT_EQ(cFacebookHandler::Get()->GetAuthenticationString(), Qv::PureString("{\"token\":\"t\"}"));
    cFacebookHandler::Get()->SetAuthenticationString(Qv::PureString(""));
}

// The social login without the scores library: Connect hands out the
// running login process, which ends as scripted; a logout forgets the
// identity; both tell the sign-in state event. No friends refresh runs.
struct LoginEvents {
    std::vector<int> values;
    void On(int value) { values.push_back(value); }
};

TEST_F(SocialSessionTest, SocialLoginEndsAsScriptedAndLogoutForgetsTheIdentity)
{
    process_test_clock::Install();
    cFacebookHandler* social = cFacebookHandler::Get();
    LoginEvents events;
    PlatformLib::EventHandler<void(int)> handler;
    // The delegate keeps the address of the local events, so the registration must end before
    // events goes away.
    handler.Register(social->m_SignInStateEvent, Qv::Delegate<void(int)>::create<&LoginEvents::On>(&events));
    using Outcome = cFacebookHandler::eLoginOutcome;
    struct Case {
        Outcome outcome;
        bool error;
        bool canceled;
        bool loggedIn;
    };
    // Succeed comes last: the first two cases expect to be signed out, and the logout below needs
    // the signed-in state it leaves.
    for (const Case& c : {Case{Outcome::Fail, true, false, false}, Case{Outcome::Cancel, false, true, false},
                          Case{Outcome::Succeed, false, false, true}}) {
        SCOPED_TRACE(int(c.outcome));
        cFacebookHandler::sLoginScript script;
        // Pending holds the login open over the three steps, so the second Connect meets one still
        // running.
        script.Outcome = Outcome::Pending;
        social->SetLoginScriptForTest(script);
        const int requests = social->GetConnectRequests();
        PlatformLib::PPtr<cFacebookLoginResult> login(social->Connect(true));
        ASSERT_TRUE(login);
        for (int i = 0; i < 3; ++i)
            process_test_clock::Step(0.02);
        EXPECT_FALSE(login->IsEnded());
        EXPECT_EQ(social->Connect(false).Get(), login.Get()) << "the running one";
        // Both Connect calls count, even the one that got the running login back.
        EXPECT_EQ(social->GetConnectRequests(), requests + 2);
        script.Outcome = c.outcome;
        script.UserID = Qv::PureString("42");
        script.IDListText = Qv::PureString("{\"app\":\"42\"}");
        social->SetLoginScriptForTest(script);
        // The limit of five steps turns a login that never ends into a failed check instead of a
        // hang.
        for (int i = 0; i < 5 && !login->IsEnded(); ++i)
            process_test_clock::Step(0.02);
        EXPECT_TRUE(login->IsEnded());
        EXPECT_EQ(login->HasError(), c.error);
        EXPECT_EQ(login->IsCanceled(), c.canceled);
        EXPECT_EQ(social->IsLoggedIn(), c.loggedIn);
        EXPECT_NE(social->Connect(false).Get(), login.Get()) << "a new login after the end";
        social->SetLoginScriptForTest(cFacebookHandler::sLoginScript());
        for (int i = 0; i < 3; ++i)
            process_test_clock::Step(0.02);
    }
    // A single 1 over three cases: failing and cancelling tell the event nothing.
    EXPECT_EQ(events.values, std::vector<int>{1});
    EXPECT_EQ(social->GetIDListText(), Qv::PureString("{\"app\":\"42\"}"));
    const int logouts = social->GetLogoutCount();
    social->Disconnect();
    EXPECT_EQ(social->GetLogoutCount(), logouts + 1);
    EXPECT_FALSE(social->IsLoggedIn());
    EXPECT_TRUE(social->GetIDListText().isEmpty());
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(events.values, (std::vector<int>{1, 0}));
    handler.Unregister();

    cFacebookFriendsHandler& friends = cFacebookFriendsHandler::Get();
    // Cleared first, so that the request seen next can only come from RequestRefresh.
    friends.ClearRefreshRequestForTest();
    friends.RequestRefresh();
    EXPECT_TRUE(friends.IsRefreshRequested());
    // Without the scores library nothing refreshes: the request stays.
    for (int i = 0; i < 3; ++i)
        process_test_clock::Step(0.02);
    EXPECT_TRUE(friends.IsRefreshRequested());
    friends.ClearRefreshRequestForTest();
    process_test_clock::Remove();
}

} // namespace
