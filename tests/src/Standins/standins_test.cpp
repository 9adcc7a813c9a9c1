// The stand-ins that only record: the sound manager, the presence handler,
// the device class, and the telemetry parameters and states.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Standins/DeviceClass.h"
#include "Standins/FacebookHandler.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Standins/StandinCalls.h"
#include "base/filesystem.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"

namespace {

std::vector<std::string> calls()
{
    std::vector<std::string> out;
    for (const Qv::String& call : Standins::recordedCalls())
        out.emplace_back(call.chars(), static_cast<size_t>(call.length()));
    return out;
}

class StandinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Standins::clearRecordedCalls();
    }
};

TEST_F(StandinTest, DeviceClass)
{
    EXPECT_EQ(applePlatform, 0);
}

TEST_F(StandinTest, CallRecordKeepsTheLatestCalls)
{
    const int total = Standins::kMaxRecordedCalls + 100;
    for (int i = 0; i < total; ++i) {
        const std::string text = "call " + std::to_string(i);
        Standins::recordCall(Qv::PureString(text.c_str(), Qv::s32(text.size())));
    }
    const std::vector<std::string> kept = calls();
    ASSERT_EQ(kept.size(), size_t(Standins::kMaxRecordedCalls));
    EXPECT_EQ(kept.front(), "call 100");
    EXPECT_EQ(kept.back(), "call " + std::to_string(total - 1));
    Standins::clearRecordedCalls();
    EXPECT_TRUE(calls().empty());
}

TEST_F(StandinTest, CallRecordKeepsLongTextsWholeAndDropsTheOldestForRoom)
{
    // Fifteen texts of 100,000 bytes, each of its own letter: the record's
    // 1 MiB of texts holds the latest ten, some of them across the end of
    // its storage; a text longer than all of it keeps its start alone.
    const size_t size = 100000;
    for (int i = 0; i < 15; ++i) {
        const std::string text(size, char('a' + i));
        Standins::recordCall(Qv::PureString(text.c_str(), Qv::s32(text.size())));
    }
    std::vector<std::string> kept = calls();
    ASSERT_EQ(kept.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(kept[size_t(i)], std::string(size, char('f' + i))) << "call " << i;
    Standins::recordCall(Qv::PureString("short", 5));
    EXPECT_EQ(calls().back(), "short");

    const std::string huge = std::string(1u << 20, 'x') + "tail";
    Standins::recordCall(Qv::PureString(huge.c_str(), Qv::s32(huge.size())));
    kept = calls();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], huge.substr(0, 1u << 20));
    Standins::recordCall(Qv::PureString("after", 5));
    kept = calls();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], "after");
}

TEST_F(StandinTest, ServerParametersHaveTheirDefaults)
{
    using namespace PlatformLib;
    EXPECT_EQ(GameServerTelemetryParameters::ParameterPorszivoFactor().Get(), 1.0f);
    EXPECT_EQ(GameServerTelemetryParameters::ParameterBT_BallTrackinLength().Get(), 1000);
    EXPECT_TRUE(GameServerTelemetryParameters::ParameterBT_BallTrackinEnabled2().Get().isEmpty());
    GameServerParameterBase* length = GameServerTelemetry::Get()->GetParameter(Qv::PureString("BT_BallTrackinLength"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->GetType(), GameServerParameterBase::TypeInt);
    EXPECT_EQ(GameServerTelemetry::Get()->GetParameter(Qv::PureString("NoSuchParameter")), nullptr);
    {
        GameServerBoolParameter local(Qv::PureString("LocalFlag"), 1, GameServerParameterBase::kNoDim, true);
        EXPECT_EQ(GameServerTelemetry::Get()->GetParameter(Qv::PureString("LocalFlag")), &local);
    }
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
        EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("Mood")), nullptr);
        EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("MoodIDs")), &ids);
        EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("NoSuch")), nullptr);
        // A state with a dimension is an element and does not register.
        GameServerStrState element(Qv::PureString("Element"), 9, Qv::PureString("account"), 4, 0, 999999,
                                   Qv::PureString(""));
        EXPECT_EQ(telemetry->GetState(Qv::PureString("Element")), nullptr);
    }
    EXPECT_EQ(telemetry->GetState(Qv::PureString("Mood")), nullptr);
    EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("MoodIDs")), nullptr);
}

TEST_F(StandinTest, SocialSessionKeepsItsAuthenticationText)
{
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

TEST_F(StandinTest, SocialLoginEndsAsScriptedAndLogoutForgetsTheIdentity)
{
    process_test_clock::Install();
    cFacebookHandler* social = cFacebookHandler::Get();
    LoginEvents events;
    PlatformLib::EventHandler<void(int)> handler;
    handler.Register(social->m_SignInStateEvent, Qv::Delegate<void(int)>::create<&LoginEvents::On>(&events));
    using Outcome = cFacebookHandler::eLoginOutcome;
    struct Case {
        Outcome outcome;
        bool error;
        bool canceled;
        bool loggedIn;
    };
    for (const Case& c : {Case{Outcome::Fail, true, false, false}, Case{Outcome::Cancel, false, true, false},
                          Case{Outcome::Succeed, false, false, true}}) {
        SCOPED_TRACE(int(c.outcome));
        cFacebookHandler::sLoginScript script;
        script.Outcome = Outcome::Pending;
        social->SetLoginScriptForTest(script);
        const int requests = social->GetConnectRequests();
        PlatformLib::PPtr<cFacebookLoginResult> login(social->Connect(true));
        ASSERT_TRUE(login);
        for (int i = 0; i < 3; ++i)
            process_test_clock::Step(0.02);
        EXPECT_FALSE(login->IsEnded());
        EXPECT_EQ(social->Connect(false).Get(), login.Get()) << "the running one";
        EXPECT_EQ(social->GetConnectRequests(), requests + 2);
        script.Outcome = c.outcome;
        script.UserID = Qv::PureString("42");
        script.IDListText = Qv::PureString("{\"app\":\"42\"}");
        social->SetLoginScriptForTest(script);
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
    EXPECT_EQ(events.values, std::vector<int>{1});
    EXPECT_EQ(social->GetIDListText(), Qv::PureString("{\"app\":\"42\"}"));
    const int logouts = social->GetLogoutCount();
    social->Disconnect();
    EXPECT_EQ(social->GetLogoutCount(), logouts + 1);
    EXPECT_FALSE(social->IsLoggedIn());
    EXPECT_TRUE(social->GetIDListText().isEmpty());
    EXPECT_EQ(events.values, (std::vector<int>{1, 0}));
    handler.Unregister();

    cFacebookFriendsHandler& friends = cFacebookFriendsHandler::Get();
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
