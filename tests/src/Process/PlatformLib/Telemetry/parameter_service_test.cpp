// Server parameters as the telemetry service applies the configurations it
// receives: a change reaches the recorded events as one "ParamChanged" with
// its decoded sub-values, the same configuration again fires nothing, and
// the table host's parameters read what the server delivered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/PlatformLib/Telemetry/ParameterEvaluation.h"
#include "telemetry_fixture.h"

namespace parameterservicetest {
namespace {

using namespace PlatformLib;

constexpr int kNoDim = GameServerParameterBase::kNoDim;

// A configuration reply of the server for the user (after the channel byte).
std::string ConfigReplyFor(Qv::u64 user, const std::string& payload)
{
    // The 14 extra bytes are the header written below, 1 + 1 + 8 + 4, so a payload of 100 bytes
    // gets a buffer of 114.
    RCOReference<WriteBuffer> out(new WriteBuffer(static_cast<int>(payload.size()) + 14));
    out->WriteUInt8(0);
    out->WriteUInt8(0);
    out->WriteUInt64(user);
    out->WriteUInt32(static_cast<Qv::u32>(payload.size()));
    out->Write(static_cast<int>(payload.size()), payload.data());
    // Built from pointer and length, because the header holds zero bytes that would end a C
    // string.
    return std::string(out->GetData(), static_cast<size_t>(out->GetLength()));
}

// Each entry has to bring its own newline, since the closing bracket is appended straight after
// the last one.
std::string GameParameters(const std::string& entries)
{
    return "TelemetryClient:TelemetryClient = {\n  GameParameters = [\n" + entries + "  ]\n}\n";
}

// Feeds configuration replies straight into the service, with no server involved, and notes
// through the service's parameter-changed event which parameters changed. A test starts the
// service, signs a user in with SignInAs and then calls Receive with a reply for that user.
class ParameterServiceTest : public telemetrytest::TelemetryServiceTest {
protected:
    void SetUp() override
    {
        TelemetryServiceTest::SetUp();
        m_Changes.Register(
            Service().GetParameterChangedEvent(),
            Qv::Delegate<void(const Qv::PureString&, GameServerParameterBase*)>::create<&ParameterServiceTest::OnChange>(
                this));
    }
    void TearDown() override
    {
        // The handler goes first, so that nothing the resets below may fire reaches the list. The
        // two table parameters are not locals of a test, so without the resets a later test could
        // start with 0.75 and "7,12".
        m_Changes.Unregister();
        auto& factor = GameServerTelemetryParameters::ParameterPorszivoFactor();
        factor.SetLocalValue(factor.GetDefault());
        auto& tracked = GameServerTelemetryParameters::ParameterBT_BallTrackinEnabled2();
        tracked.SetLocalValue(tracked.GetDefault());
        TelemetryServiceTest::TearDown();
    }

    void OnChange(const Qv::PureString& name, GameServerParameterBase*) { changed.push_back(telemetrytest::Text(name)); }

    void SignInAs(Qv::u64 user)
    {
        // The user is set before the state, so that when Step runs the connection is signed in and
        // already has its user.
        Connection().ForceUser(user);
        Connection().ForceState(eGameServerConnectionState_SignedIn);
        Step();
    }
    static void Receive(const std::string& body)
    {
        RCOReference<DataBuffer> data = DataBuffer::Copy(body.data(), static_cast<int>(body.size()));
        ReadBuffer in(data);
        Service().OnDataReceived(in);
    }
    // The recorded "ParamChanged" events as their values.
    static std::vector<std::vector<std::string>> ParamChanged()
    {
        std::vector<std::vector<std::string>> values;
        for (const auto& event : Events("ParamChanged"))
            values.push_back(Values(event));
        return values;
    }

    std::vector<std::string> changed;

private:
    EventHandler<void(const Qv::PureString&, GameServerParameterBase*)> m_Changes;
};

TEST_F(ParameterServiceTest, ServerConfigurationsChangeParametersOnce)
{
    GameServerBoolParameter flag(Qv::PureString("ServiceTestFlag"), 4301, kNoDim, false);
    GameServerIntParameter level(Qv::PureString("ServiceTestLevel"), 4302, kNoDim, 0);
    GameServerTelemetryParameters::ParameterPorszivoFactor();
    GameServerTelemetryParameters::ParameterBT_BallTrackinEnabled2();
    ASSERT_TRUE(StartService());
    SignInAs(42);
    // Recording starts and both lists are emptied only after the sign-in, so the counts below
    // belong to the replies alone.
    Service().SetEventRecording(true);
    Service().ClearRecordedEvents();
    changed.clear();

    const std::string first = GameParameters("    ServiceTestFlag = \"yes\"\n"
                                             "    ServiceTestLevel = \"$RandomRange(1,10,1)\"\n"
                                             "    PorszivoFactor = \"0.75\"\n"
                                             "    BT_BallTrackinEnabled2 = \"7,12\"\n");
    Receive(ConfigReplyFor(42, first));
    EXPECT_TRUE(flag.Get());
    // The expected draw is computed from the same name, connection number and range instead of
    // being written down. The default 0 lies outside 1 to 10, so the draw counts as a change
    // whatever the connection number is.
    EXPECT_EQ(level.Get(), PseudoRandomInt(Qv::PureString("ServiceTestLevel"), GetConnectionNumber(), 1, 10, 1));
    EXPECT_EQ(GameServerTelemetryParameters::ParameterPorszivoFactor().Get(), 0.75f);
    EXPECT_EQ(telemetrytest::Text(GameServerTelemetryParameters::ParameterBT_BallTrackinEnabled2().Get()), "7,12");
    // The fallback passed is false, so true can only come from the configuration.
    EXPECT_EQ(Service().GetBoolParameterValue(Qv::PureString("ServiceTestFlag"), false), true);
    const std::vector<std::vector<std::string>> afterFirst = ParamChanged();
    EXPECT_EQ(afterFirst.size(), changed.size());
    // One event for each of the four entries. Unlike the stored configuration in the next test,
    // this one arrives when the service is already running, so its values count as changes.
    EXPECT_EQ(afterFirst.size(), 4u);

    // The same configuration again: nothing is evaluated, nothing fires.
    changed.clear();
    Receive(ConfigReplyFor(42, first));
    EXPECT_TRUE(changed.empty());
    // The recorded events were not cleared, so equality with the earlier copy shows that none was
    // added.
    EXPECT_EQ(ParamChanged(), afterFirst);

    Service().ClearRecordedEvents();
    // Only the text of the flag differs from the first reply; the other three are repeated so that
    // they must stay silent.
    Receive(ConfigReplyFor(42, GameParameters("    ServiceTestFlag = \"No\"\n"
                                              "    ServiceTestLevel = \"$RandomRange(1,10,1)\"\n"
                                              "    PorszivoFactor = \"0.75\"\n"
                                              "    BT_BallTrackinEnabled2 = \"7,12\"\n")));
    EXPECT_FALSE(flag.Get());
    EXPECT_EQ(changed, (std::vector<std::string>{"ServiceTestFlag"}));
    // The id, the old value and the new value; a parameter made with kNoDim adds no dimension
    // between them.
    EXPECT_EQ(ParamChanged(), (std::vector<std::vector<std::string>>{{"4301", "true", "false"}}));

    // An entry that goes missing leaves the value as it is.
    changed.clear();
    Receive(ConfigReplyFor(42, GameParameters("    Other = \"1\"\n")));
    EXPECT_FALSE(flag.Get());
    EXPECT_EQ(GameServerTelemetryParameters::ParameterPorszivoFactor().Get(), 0.75f);
    EXPECT_TRUE(changed.empty());
}

// The stored configuration at start is a first application: values and the
// typed event, no "ParamChanged".
TEST_F(ParameterServiceTest, TheStoredConfigurationIsAFirstApplication)
{
    GameServerBoolParameter flag(Qv::PureString("StoredTestFlag"), 4303, kNoDim, false);
    // The file has to be in place before StartService, which applies it.
    ASSERT_TRUE(WriteProtected(CacheFile("SystemConfigCache.dat"), GameParameters("    StoredTestFlag = \"yes\"\n")));
    Service().SetEventRecording(true);
    Service().ClearRecordedEvents();
    ASSERT_TRUE(StartService());
    EXPECT_TRUE(flag.Get());
    // The value went from the default false to true, yet this is no change: a first application
    // reports the new value as the previous one too.
    EXPECT_FALSE(flag.IsChanged());
    EXPECT_EQ(changed, (std::vector<std::string>{"StoredTestFlag"}));
    EXPECT_TRUE(ParamChanged().empty());
}

} // namespace
} // namespace parameterservicetest
