// The stand-ins that only record: the sound manager, the presence handler,
// the device class, and the telemetry parameters and states.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Standins/FacebookHandler.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/filesystem.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"

namespace {

// Checks recording objects that are mostly reached through a static Get(), so whatever one test
// leaves in them is still there for the next. Parameters and states are built as locals and looked
// up by name inside and after their scope, which ties registration to the object's lifetime. The
// login test moves time by hand: it installs the test clock, scripts an outcome and steps until
// the login ends. The social tests put the shared text, script and request back themselves, as the
// empty fixture does no cleanup.
class StandinTest : public ::testing::Test {};

TEST_F(StandinTest, ServerParametersHaveTheirDefaults)
{
    using namespace PlatformLib;
    EXPECT_EQ(GameServerTelemetryParameters::ParameterPorszivoFactor().Get(), 1.0f);
    EXPECT_EQ(GameServerTelemetryParameters::ParameterBT_BallTrackinLength().Get(), 1000);
    EXPECT_TRUE(GameServerTelemetryParameters::ParameterBT_BallTrackinEnabled2().Get().isEmpty());
    // The lookup returns the base type, so GetType is what tells an int parameter from the others.
    GameServerParameterBase* length = GameServerTelemetry::Get()->GetParameter(Qv::PureString("BT_BallTrackinLength"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->GetType(), GameServerParameterBase::TypeInt);
    EXPECT_EQ(GameServerTelemetry::Get()->GetParameter(Qv::PureString("NoSuchParameter")), nullptr);
    {
        GameServerBoolParameter local(Qv::PureString("LocalFlag"), 1, GameServerParameterBase::kNoDim, true);
        // Comparing addresses shows that the lookup gives the local object itself, not a copy of
        // it.
        EXPECT_EQ(GameServerTelemetry::Get()->GetParameter(Qv::PureString("LocalFlag")), &local);
    }
    // The scope has ended, so the name must be gone as well; an entry left behind would point at a
    // destroyed object.
    EXPECT_EQ(GameServerTelemetry::Get()->GetParameter(Qv::PureString("LocalFlag")), nullptr);
}

TEST_F(StandinTest, StringParameters)
{
    using namespace PlatformLib;
    GameServerTelemetry* telemetry = GameServerTelemetry::Get();
    EXPECT_EQ(telemetry->GetStrParameterValue(Qv::PureString("NoSuch"), Qv::PureString("dflt")), Qv::PureString("dflt"));
    // A parameter of another type is not a text parameter.
    EXPECT_EQ(telemetry->GetStrParameterValue(Qv::PureString("BT_BallTrackinLength"), Qv::PureString("d")),
              Qv::PureString("d"));
    {
        GameServerStrParameter url(Qv::PureString("Game_config_url"), 0, GameServerParameterBase::kNoDim,
                                   Qv::String("https://a"));
        url.SetLocalValue(Qv::String("https://b"));
        EXPECT_EQ(telemetry->GetStrParameterValue(Qv::PureString("Game_config_url"), Qv::PureString("")),
                  Qv::PureString("https://b"));
    }

}

TEST_F(StandinTest, StatesAreFoundByNameWhileTheyLive)
{
    using namespace PlatformLib;
    GameServerTelemetry* telemetry = GameServerTelemetry::Get();
    {
        GameServerStrState state(Qv::PureString("Mood"), 7, Qv::PureString("account"), GameServerStateBase::kNoDim, 2,
                                 3, Qv::PureString("calm"));
        GameServerStrCollectionState ids(Qv::PureString("MoodIDs"), 8, Qv::PureString("account"),
                                         GameServerStateBase::kNoDim, 0, 999999);
        ASSERT_EQ(telemetry->GetState(Qv::PureString("Mood")), &state);
        // Mood exists but is a plain text state, so the collection lookup answers null just as it
        // does for an unknown name.
        EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("Mood")), nullptr);
        EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("MoodIDs")), &ids);
        EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("NoSuch")), nullptr);
        // A state with a dimension is an element and does not register.
        GameServerStrState element(Qv::PureString("Element"), 9, Qv::PureString("account"), 4, 0, 999999,
                                   Qv::PureString(""));
        EXPECT_EQ(telemetry->GetState(Qv::PureString("Element")), nullptr);
    }
    // Both names were found inside the block, so null here shows that the end of their lifetime
    // removed them.
    EXPECT_EQ(telemetry->GetState(Qv::PureString("Mood")), nullptr);
    EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("MoodIDs")), nullptr);
}

TEST_F(StandinTest, SocialSessionKeepsItsAuthenticationText)
{
    EXPECT_TRUE(cFacebookHandler::Get()->GetAuthenticationString().isEmpty());
    cFacebookHandler::Get()->SetAuthenticationString(Qv::PureString("{\"token\":\"t\"}"));
    EXPECT_EQ(cFacebookHandler::Get()->GetAuthenticationString(), Qv::PureString("{\"token\":\"t\"}"));
    // The handler outlives the test, and the first check above needs an empty text, so a repeated
    // run in the same process would fail without this.
    cFacebookHandler::Get()->SetAuthenticationString(Qv::PureString(""));
}

// The social login without the scores library: Connect hands out the
// running login process, which ends as scripted; a logout forgets the
// identity; both tell the sign-in state event. No friends refresh runs.
struct LoginEvents {
    // Keeps the values in order of arrival, so a test can check both how often the event was told
    // and with what.
    std::vector<int> values;
    void On(int value) { values.push_back(value); }
};

TEST_F(StandinTest, SocialLoginEndsAsScriptedAndLogoutForgetsTheIdentity)
{
    process_test_clock::Install();
    cFacebookHandler* social = cFacebookHandler::Get();
    LoginEvents events;
    PlatformLib::EventHandler<void(int)> handler;
    // The delegate refers to the local events object, so the handler must be unregistered before
    // that object goes away.
    handler.Register(social->m_SignInStateEvent, Qv::Delegate<void(int)>::create<&LoginEvents::On>(&events));
    using Outcome = cFacebookHandler::eLoginOutcome;
    struct Case {
        Outcome outcome;
        bool error;
        bool canceled;
        bool loggedIn;
    };
    // Succeed comes last on purpose: the checks after the loop need its identity still in place
    // and a logged-in session to disconnect.
    for (const Case& c : {Case{Outcome::Fail, true, false, false}, Case{Outcome::Cancel, false, true, false},
                          Case{Outcome::Succeed, false, false, true}}) {
        SCOPED_TRACE(int(c.outcome));
        cFacebookHandler::sLoginScript script;
        // Pending keeps the login open, which gives the test time to call Connect again while the
        // first one still runs.
        script.Outcome = Outcome::Pending;
        social->SetLoginScriptForTest(script);
        const int requests = social->GetConnectRequests();
        PlatformLib::PPtr<cFacebookLoginResult> login(social->Connect(true));
        ASSERT_TRUE(login);
        for (int i = 0; i < 3; ++i)
            process_test_clock::Step(0.02);
        EXPECT_FALSE(login->IsEnded());
        EXPECT_EQ(social->Connect(false).Get(), login.Get()) << "the running one";
        // Requests are counted per call, not per login: the second Connect returned the running
        // login and still raised the count, hence + 2.
        EXPECT_EQ(social->GetConnectRequests(), requests + 2);
        // The script is replaced while the login is under way, and that same login must pick up
        // the new outcome on a later step.
        script.Outcome = c.outcome;
        script.UserID = Qv::PureString("42");
        script.IDListText = Qv::PureString("{\"app\":\"42\"}");
        social->SetLoginScriptForTest(script);
        // The limit of five steps, 0.1 in clock time, turns a login that never ends into a failed
        // check instead of an endless loop.
        for (int i = 0; i < 5 && !login->IsEnded(); ++i)
            process_test_clock::Step(0.02);
        EXPECT_TRUE(login->IsEnded());
        EXPECT_EQ(login->HasError(), c.error);
        EXPECT_EQ(login->IsCanceled(), c.canceled);
        EXPECT_EQ(social->IsLoggedIn(), c.loggedIn);
        EXPECT_NE(social->Connect(false).Get(), login.Get()) << "a new login after the end";
        // The Connect just above started another login. The default script and three steps deal
        // with it before the next case, and it must leave no event and no changed identity behind.
        social->SetLoginScriptForTest(cFacebookHandler::sLoginScript());
        for (int i = 0; i < 3; ++i)
            process_test_clock::Step(0.02);
    }
    // Three scripted logins give a single 1, so failing and canceling tell nothing to the sign-in
    // state event.
    EXPECT_EQ(events.values, std::vector<int>{1});
    EXPECT_EQ(social->GetIDListText(), Qv::PureString("{\"app\":\"42\"}"));
    const int logouts = social->GetLogoutCount();
    social->Disconnect();
    EXPECT_EQ(social->GetLogoutCount(), logouts + 1);
    EXPECT_FALSE(social->IsLoggedIn());
    EXPECT_TRUE(social->GetIDListText().isEmpty());
    // The logout adds one 0 after the 1 from the successful login.
    EXPECT_EQ(events.values, (std::vector<int>{1, 0}));
    handler.Unregister();

    cFacebookFriendsHandler& friends = cFacebookFriendsHandler::Get();
    // Clearing first makes the next check meaningful, since a request left from earlier would also
    // read as true.
    friends.ClearRefreshRequestForTest();
    friends.RequestRefresh();
    EXPECT_TRUE(friends.IsRefreshRequested());
    // Without the scores library nothing refreshes: the request stays.
    for (int i = 0; i < 3; ++i)
        process_test_clock::Step(0.02);
    EXPECT_TRUE(friends.IsRefreshRequested());
    // The request would otherwise stay set on the shared friends handler after the test.
    friends.ClearRefreshRequestForTest();
    process_test_clock::Remove();
}

} // namespace
