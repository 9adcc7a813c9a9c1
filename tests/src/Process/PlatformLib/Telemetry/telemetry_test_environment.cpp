// The telemetry tests start their sockets the way the program does: the
// socket layer is initialised once before the first socket.
#include <gtest/gtest.h>

#include "Process/PlatformLib/Net/Socket.h"

namespace {

class TelemetryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { PlatformLib::SocketBase::CheckInitialize(); }
};

::testing::Environment* const telemetryEnvironment = ::testing::AddGlobalTestEnvironment(new TelemetryEnvironment());

} // namespace
