// The telemetry service against the local game server on loopback over TLS:
// the configuration requests it sends, the configuration it takes from the
// replies, the "unchanged" answer and a configuration the server pushes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/systeminfo.h"
#include "support/gameserver/testgameserver.h"
#include "loopback_fixture.h"

namespace loopbacktest {

using namespace PlatformLib;
using GameServerTool::TelemetryConfigRequest;

using telemetrytest::DeclareTunables;
const char* const kConfig = telemetrytest::kTunables;
const char* const kPushed = "TelemetryClient:TelemetryClient = {\n"
                            "  SystemParameters = [\n"
                            "    SQ_packet_size_b = \"2048\"\n"
                            "  ]\n"
                            "}\n";

struct ConfigListener {
    std::vector<eTitleConfigSource> sources;
    void On(const Serializer&, eTitleConfigSource source) { sources.push_back(source); }
};

class LoopbackTest : public telemetrytest::TlsLoopbackTest {
protected:
    std::vector<TelemetryConfigRequest> WaitForRequests(size_t count)
    {
        StepUntilServer([&] { return m_server.telemetryConfigRequests().size() >= count; });
        return m_server.telemetryConfigRequests();
    }

};

TEST_F(LoopbackTest, RequestsAppliesAndKeepsTheConfiguration)
{
    DeclareTunables();
    m_server.setTelemetryConfig(std::string(kConfig));
    ASSERT_TRUE(StartService());
    ConfigListener listener;
    EventHandler<void(const Serializer&, eTitleConfigSource)> handler(
        Service().m_ConfigChangedEvent,
        Qv::Delegate<void(const Serializer&, eTitleConfigSource)>::create<&ConfigListener::On>(&listener));
    ASSERT_TRUE(SignIn());
    const Qv::u64 user = Connection().GetUserID();
    ASSERT_NE(user, 0u);

    // The first request carries hash 0 (no configuration yet) and is
    // answered with the text; once signed in a request names the user.
    ASSERT_TRUE(StepUntilServer([&] {
        for (const auto& r : m_server.telemetryConfigRequests())
            if (r.userId == user)
                return true;
        return false;
    }));
    auto requests = m_server.telemetryConfigRequests();
    EXPECT_EQ(requests.front().hash, 0u);
    ASSERT_TRUE(StepUntilServer([] { return Service().m_ConfigSource == eTitleConfigSource_Server; }));
    EXPECT_EQ(Service().m_SendTimeout, 30);
    EXPECT_EQ(Service().m_PacketSize, 4096);
    EXPECT_EQ(Service().m_ResendDelay, 7);
    ASSERT_FALSE(listener.sources.empty());
    EXPECT_EQ(listener.sources.back(), eTitleConfigSource_Server);

    // An hour later the request carries the digest, and the server says the
    // configuration is unchanged: the source stays the server's.
    const size_t before = m_server.telemetryConfigRequests().size();
    Service().m_ConfigSource = eTitleConfigSource_Local;
    Step(3601.0);
    requests = WaitForRequests(before + 1);
    ASSERT_GT(requests.size(), before);
    EXPECT_EQ(requests.back().hash, zztest::TestGameServer::telemetryConfigHash(kConfig));
    EXPECT_EQ(requests.back().answer, TelemetryConfigRequest::Answer::Unchanged);
    ASSERT_TRUE(StepUntilServer([] { return Service().m_ConfigSource == eTitleConfigSource_Server; }));

    // A configuration pushed unasked fires the change event once.
    listener.sources.clear();
    m_server.setTelemetryConfig(std::string(kPushed));
    m_server.pushTelemetryConfig();
    ASSERT_TRUE(StepUntilServer([] { return Service().m_PacketSize == 2048; }));
    ASSERT_EQ(listener.sources.size(), 1u);
    EXPECT_EQ(listener.sources[0], eTitleConfigSource_Server);
}

TEST_F(LoopbackTest, RefusedRepliesChangeNothing)
{
    DeclareTunables();
    m_server.setTelemetryConfig(std::nullopt);
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(SignIn());
    const Qv::u64 user = Connection().GetUserID();
    WaitForRequests(1);
    const std::string text = "TelemetryClient:TelemetryClient = {\n SystemParameters = [\n SQ_packet_size_b = \"1234\"\n ]\n}\n";
    auto reply = [](Qv::u64 to, Qv::u32 announced, const std::string& payload) {
        std::string body;
        body.push_back('\0');
        body.push_back('\0');
        for (int i = 7; i >= 0; --i)
            body.push_back(static_cast<char>((to >> (8 * i)) & 0xFF));
        for (int i = 3; i >= 0; --i)
            body.push_back(static_cast<char>((announced >> (8 * i)) & 0xFF));
        return body + payload;
    };
    const Qv::s32 applied = Service().m_ConfigVersion;
    m_server.pushTelemetryMessage(reply(user + 1, static_cast<Qv::u32>(text.size()), text));
    m_server.pushTelemetryMessage(reply(user, 0, text));
    m_server.pushTelemetryMessage(reply(user, static_cast<Qv::u32>(text.size()) + 1, text));
    // The link keeps the order: once a good reply behind them is applied,
    // the three were read.
    const std::string good =
        "TelemetryClient:TelemetryClient = {\n SystemParameters = [\n SQ_send_timeout_sec = \"31\"\n ]\n}\n";
    m_server.pushTelemetryMessage(reply(user, static_cast<Qv::u32>(good.size()), good));
    ASSERT_TRUE(StepUntilServer([&] { return Service().m_ConfigVersion > applied; }));
    EXPECT_EQ(Service().m_ConfigVersion, applied + 1);
    EXPECT_EQ(Service().m_SendTimeout, 31);
    EXPECT_NE(Service().m_PacketSize, 1234);
}

} // namespace loopbacktest
