// The telemetry tests start their sockets the way the program does: the
// socket layer is initialised once before the first socket. The game-server
// facade, and with it the telemetry service's channel, gets a connection
// whose state and user the tests set.
#include <gtest/gtest.h>

#include "Process/PlatformLib/Net/Socket.h"
#include "telemetry_fixture.h"

namespace {

class TelemetryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        PlatformLib::SocketBase::CheckInitialize();
        telemetrytest::InstallFakeConnection();
    }
};

::testing::Environment* const telemetryEnvironment = ::testing::AddGlobalTestEnvironment(new TelemetryEnvironment());

} // namespace
