// The telemetry tests start their sockets the way the program does: the
// socket layer is initialised once before the first socket. The game-server
// facade, and with it the telemetry service's channel, gets a connection
// whose state and user the tests set, and the registries are filled once,
// before the first test.
#include <gtest/gtest.h>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Net/Socket.h"
#include "support/engineenvironment.h"
#include "telemetry_fixture.h"

namespace {

class TelemetryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        PlatformLib::SocketBase::CheckInitialize();
        telemetrytest::InstallFakeConnection();
        // The catalogue first, as the engine's start builds it, then the
        // tests' own tunables and service event types over the same names:
        // every test meets the same registered objects, whichever ran
        // before it.
        PlatformLib::InitTelemetry();
        telemetrytest::DeclareTunables();
        telemetrytest::RegisterServiceEventTypes();
    }
};

::testing::Environment* const engineEnvironment = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());
::testing::Environment* const telemetryEnvironment = ::testing::AddGlobalTestEnvironment(new TelemetryEnvironment());

} // namespace
