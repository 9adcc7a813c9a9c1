// The telemetry catalogue's server parameters and states: their defaults,
// their types, and their lookup by name while they live.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/filesystem.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"

namespace {

// Exercises the process-wide telemetry service through lookups by name, first for parameters and
// then for states. The objects register themselves when constructed and drop out when destroyed,
// so the tests build local ones inside inner blocks and look them up within the block and after
// it. The fixture holds nothing; what the tests share is the service itself, so a name that stayed
// registered would be visible to later tests.
class ServerParameterTest : public ::testing::Test {};

TEST_F(ServerParameterTest, ServerParametersHaveTheirDefaults)
{
    using namespace PlatformLib;
    EXPECT_EQ(GameServerTelemetryParameters::ParameterPorszivoFactor().Get(), 1.0f);
    EXPECT_EQ(GameServerTelemetryParameters::ParameterBT_BallTrackinLength().Get(), 1000);
    EXPECT_TRUE(GameServerTelemetryParameters::ParameterBT_BallTrackinEnabled2().Get().isEmpty());
    // The lookup hands back the base class, so the kind of value has to be asked for with GetType.
    GameServerParameterBase* length = GameServerTelemetry::Get()->GetParameter(Qv::PureString("BT_BallTrackinLength"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->GetType(), GameServerParameterBase::TypeInt);
    EXPECT_EQ(GameServerTelemetry::Get()->GetParameter(Qv::PureString("NoSuchParameter")), nullptr);
    {
        // The address comparison below shows that the service points at this very object and not
        // at a copy.
        GameServerBoolParameter local(Qv::PureString("LocalFlag"), 1, GameServerParameterBase::kNoDim, true);
        EXPECT_EQ(GameServerTelemetry::Get()->GetParameter(Qv::PureString("LocalFlag")), &local);
    }
    EXPECT_EQ(GameServerTelemetry::Get()->GetParameter(Qv::PureString("LocalFlag")), nullptr);
}

TEST_F(ServerParameterTest, StringParameters)
{
    using namespace PlatformLib;
    GameServerTelemetry* telemetry = GameServerTelemetry::Get();
    // An unknown name gives the caller's fallback, here "dflt", and not an empty text.
    EXPECT_EQ(telemetry->GetStrParameterValue(Qv::PureString("NoSuch"), Qv::PureString("dflt")), Qv::PureString("dflt"));
    // A parameter of another type is not a text parameter.
    EXPECT_EQ(telemetry->GetStrParameterValue(Qv::PureString("BT_BallTrackinLength"), Qv::PureString("d")),
              Qv::PureString("d"));
    {
        GameServerStrParameter url(Qv::PureString("Game_config_url"), 0, GameServerParameterBase::kNoDim,
                                   Qv::String("https://a"));
        // A local value wins over the default from the constructor, so the lookup gives the second
        // text and not the first.
        url.SetLocalValue(Qv::String("https://b"));
        EXPECT_EQ(telemetry->GetStrParameterValue(Qv::PureString("Game_config_url"), Qv::PureString("")),
                  Qv::PureString("https://b"));
    }

}

TEST_F(ServerParameterTest, StatesAreFoundByNameWhileTheyLive)
{
    using namespace PlatformLib;
    GameServerTelemetry* telemetry = GameServerTelemetry::Get();
    {
        GameServerStrState state(Qv::PureString("Mood"), 7, Qv::PureString("account"), GameServerStateBase::kNoDim, 2,
                                 3, Qv::PureString("calm"));
        GameServerStrCollectionState ids(Qv::PureString("MoodIDs"), 8, Qv::PureString("account"),
                                         GameServerStateBase::kNoDim, 0, 999999);
        ASSERT_EQ(telemetry->GetState(Qv::PureString("Mood")), &state);
        // "Mood" is registered, but as a single text state, so the collection lookup answers null
        // just as it does for an unknown name.
        EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("Mood")), nullptr);
        EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("MoodIDs")), &ids);
        EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("NoSuch")), nullptr);
        // A state with a dimension is an element and does not register.
        GameServerStrState element(Qv::PureString("Element"), 9, Qv::PureString("account"), 4, 0, 999999,
                                   Qv::PureString(""));
        EXPECT_EQ(telemetry->GetState(Qv::PureString("Element")), nullptr);
    }
    // Both objects were destroyed at the end of the block, and their names went with them.
    EXPECT_EQ(telemetry->GetState(Qv::PureString("Mood")), nullptr);
    EXPECT_EQ(telemetry->GetStrCollectionState(Qv::PureString("MoodIDs")), nullptr);
}

} // namespace
