// A server parameter against the local game server on loopback over TLS,
// with a connection number the server sets: the same configuration again
// changes nothing, and a changed value arrives at the server as one
// "ParamChanged" with its id and the old and new values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/PlatformLib/Telemetry/ParameterEvaluation.h"
#include "loopback_fixture.h"

namespace parameterloopbacktest {

using namespace PlatformLib;
using GameServerTool::TelemetryEventRecord;
using GameServerTool::TelemetryValue;

constexpr Qv::u32 kConnectionNumber = 0x12345678;
constexpr int kFlagID = 4311;
constexpr int kParamChangedType = 2;

std::string FlagConfig(const char* value)
{
    return std::string("TelemetryClient:TelemetryClient = {\n  GameParameters = [\n    LoopbackTestFlag = \"") + value +
           "\"\n    LoopbackTestLevel = \"$RandomRange(1,1000000,1)\"\n  ]\n}\n";
}

class ParameterLoopbackTest : public telemetrytest::TlsLoopbackTest {
protected:
    ParameterLoopbackTest() : TlsLoopbackTest(Options()) {}
    static zztest::GameServerTestOptions Options()
    {
        zztest::GameServerTestOptions options;
        options.settings.titleValue = kConnectionNumber;
        return options;
    }

    // The "ParamChanged" events of the flag the server stored so far.
    std::vector<TelemetryEventRecord> FlagChanges() const
    {
        std::vector<TelemetryEventRecord> found;
        for (const auto& event : m_server.telemetryEvents())
            if (event.typeId == kParamChangedType && event.hasChange && event.change.id == kFlagID)
                found.push_back(event);
        return found;
    }
    // Steps until the service applied a configuration after the one it had
    // applied when the push went; false on time-out.
    static bool ApplyPushed(zztest::TestGameServer& server)
    {
        const Qv::s32 applied = Service().m_ConfigVersion;
        server.pushTelemetryConfig();
        return StepUntilServer([&] { return Service().m_ConfigVersion > applied; });
    }
    // Sends what the service holds (the background closes its buffer) and
    // steps until the server acknowledged all of it: whatever the service
    // made so far has reached the server.
    static bool Deliver()
    {
        GoToBackground();
        return StepUntilServer([] { return !Service().HasPendingData() && !Service().m_WaitingForAck; });
    }
};

TEST_F(ParameterLoopbackTest, TheSameConfigurationChangesNothingAndAChangeArrivesOnce)
{
    GameServerBoolParameter flag(Qv::PureString("LoopbackTestFlag"), kFlagID, GameServerParameterBase::kNoDim, false);
    GameServerIntParameter level(Qv::PureString("LoopbackTestLevel"), kFlagID + 1, GameServerParameterBase::kNoDim, 0);
    m_server.setTelemetryConfig(FlagConfig("yes"));
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(SignIn());
    EXPECT_EQ(GetConnectionNumber(), kConnectionNumber);
    ASSERT_TRUE(StepUntilServer([&] { return flag.Get(); }));
    // The range form is drawn from the connection number the server set.
    EXPECT_EQ(level.Get(), PseudoRandomInt(Qv::PureString("LoopbackTestLevel"), kConnectionNumber, 1, 1000000, 1));
    const int drawn = level.Get();

    // The same text pushed again is applied again and changes nothing.
    GoToBackground();
    ASSERT_TRUE(StepUntilServer([&] { return !FlagChanges().empty(); }));
    const size_t firstChanges = FlagChanges().size();
    ASSERT_TRUE(ApplyPushed(m_server));
    ASSERT_TRUE(Deliver());
    EXPECT_TRUE(flag.Get());
    EXPECT_EQ(level.Get(), drawn);
    EXPECT_EQ(FlagChanges().size(), firstChanges);

    // A changed value: one "ParamChanged" (id, true, false) at the server.
    m_server.setTelemetryConfig(FlagConfig("No"));
    m_server.pushTelemetryConfig();
    ASSERT_TRUE(StepUntilServer([&] { return !flag.Get(); }));
    GoToBackground();
    ASSERT_TRUE(StepUntilServer([&] { return FlagChanges().size() > firstChanges; }));
    ASSERT_TRUE(Deliver());
    const std::vector<TelemetryEventRecord> changes = FlagChanges();
    ASSERT_EQ(changes.size(), firstChanges + 1);
    EXPECT_EQ(changes.back().user, Connection().GetUserID());
    EXPECT_FALSE(changes.back().change.hasDimension);
    EXPECT_EQ(changes.back().change.oldValue, TelemetryValue::ofBool(true));
    EXPECT_EQ(changes.back().change.newValue, TelemetryValue::ofBool(false));
    EXPECT_EQ(level.Get(), drawn);
}

} // namespace parameterloopbacktest
