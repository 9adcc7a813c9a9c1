#pragma once
// The telemetry service with a local game server on loopback over TLS, and a
// sign-in of one device user on it.
#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Online.h"
#include "_linux/systeminfo.h"
#include "support/gameserver/testgameserver.h"
#include "telemetry_fixture.h"

namespace telemetrytest {

class TlsLoopbackTest : public TelemetryServiceTest {
protected:
    explicit TlsLoopbackTest(zztest::GameServerTestOptions options = {}) : m_server(std::move(options)) {}

    void SetUp() override
    {
        TelemetryServiceTest::SetUp();
        ASSERT_TRUE(m_server.isRunning()) << m_server.startError();
        m_settings = m_server.clientSettings();
        PlatformLib::SetCAFile(Qv::PureString(m_settings.caFile.c_str()));
        ASSERT_TRUE(Qv::setForcedNetworkType(2));
        PlatformLib::Online::Get()->UpdateNetworkType();
        PlatformLib::GameServerConnection::ClearUserInfoCache();
    }
    void TearDown() override
    {
        using namespace PlatformLib;
        EXPECT_TRUE(CloseConnection());
        GameServerConnection::ClearUserInfoCache();
        SetCAFile(Qv::PureString(""));
        Qv::setForcedNetworkType(-1);
        Online::Get()->UpdateNetworkType();
        TelemetryServiceTest::TearDown();
    }

    // Connects the service's connection to the server and signs the device
    // user in; true once the connection works.
    bool SignIn()
    {
        using namespace PlatformLib;
        GameServerConnectionParams p;
        p.m_ConnectionType = CT_SSL;
        p.m_MetricVersion = 3589;
        p.m_ServerAddress = Qv::PureString(m_settings.tlsAddress.c_str());
        p.m_TitleID = Qv::PureString("ZoruzozTitle");
        p.m_TitleVersion = Qv::PureString("1.0");
        p.m_UserName = Qv::PureString("Guest0042");
        p.m_AuthID = Qv::PureString("telemetry-device-42");
        p.m_AuthPassword = Qv::PureString("mivret");
        p.m_AuthType = eGameServerAuthenticationType_DeviceID;
        if (!StepUntilServer([] { return Connection().GetState() == eProcessState::Work; }))
            return false;
        Connection().Connect(p);
        // The handshake goes at the machine's pace: bounded by time alone,
        // far above the slowest machine.
        return StepUntil([] { return Connection().GetInternalState() == eGameServerInternalState_Working; }, INT_MAX,
                         0.002, false, 300);
    }

    zztest::TestGameServer m_server;
    zztest::GameServerClientSettings m_settings;
};

} // namespace telemetrytest
