// The telemetry catalogue's report window against the local game server on
// loopback over TLS, with a connection number the server sets: a range form
// draws one value for the user, the same on every evaluation and after the
// service starts again.
#include <gtest/gtest.h>

#include <string>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Net/GameServerTime.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/PlatformLib/Telemetry/ParameterEvaluation.h"
#include "loopback_fixture.h"

namespace catalogueloopbacktest {

using namespace PlatformLib;

constexpr Qv::u32 kConnectionNumber = 0x2a2a2a2a;

class CatalogueLoopbackTest : public telemetrytest::TlsLoopbackTest {
protected:
    CatalogueLoopbackTest() : TlsLoopbackTest(Options()) {}
    static zztest::GameServerTestOptions Options()
    {
        zztest::GameServerTestOptions options;
        options.settings.titleValue = kConnectionNumber;
        return options;
    }
    // The sign-in synchronised the server clock: the tests after this one
    // start unsynchronised.
    void TearDown() override
    {
        TlsLoopbackTest::TearDown();
        GameServerTime::Get()->Reset();
    }
};

TEST_F(CatalogueLoopbackTest, AReportWindowDrawnFromARangeStaysTheSameAfterARestart)
{
    InitTelemetry();
    GameServerFloatParameter& window = GameServerTelemetryParameters::ParameterFPS_report_window_length();
    const float before = window.Get();
    m_server.setTelemetryConfig("TelemetryClient:TelemetryClient = {\n  GameParameters = [\n"
                                "    FPS_report_window_length = \"$RandomRange(10, 20, 1)\"\n  ]\n}\n");
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(StepUntilServer([&] { return window.Get() != before; }));
    const float drawn = window.Get();
    EXPECT_GE(drawn, 10.0f);
    EXPECT_LE(drawn, 20.0f);
    EXPECT_FLOAT_EQ(drawn, static_cast<float>(PseudoRandomFloat(Qv::PureString("FPS_report_window_length"),
                                                                kConnectionNumber, 10.0, 20.0, 1)));

    // The service stops (saving what it holds) and starts again: the same
    // value, and the same text from the server draws it again.
    ASSERT_TRUE(StopService());
    ASSERT_TRUE(StartService());
    EXPECT_EQ(window.Get(), drawn);
    const Qv::s32 applied = Service().m_ConfigVersion;
    m_server.pushTelemetryConfig();
    ASSERT_TRUE(StepUntilServer([&] { return Service().m_ConfigVersion > applied; }));
    EXPECT_EQ(window.Get(), drawn);
}

} // namespace catalogueloopbacktest
