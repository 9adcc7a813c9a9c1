// The test program starts its sockets the way the program does: the socket
// layer is initialised once before the first socket.
#include <gtest/gtest.h>

#include "Process/PlatformLib/Net/Socket.h"

namespace {

class NetEnvironment : public ::testing::Environment {
public:
    void SetUp() override { PlatformLib::SocketBase::CheckInitialize(); }
};

::testing::Environment* const netEnvironment = ::testing::AddGlobalTestEnvironment(new NetEnvironment());

} // namespace
