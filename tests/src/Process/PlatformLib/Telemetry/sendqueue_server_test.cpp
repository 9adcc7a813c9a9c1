// The telemetry client's events reach the game server: groups sent over a
// real link on loopback, decoded and checked by the server's own codec, and
// acknowledged.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "support/gameserver/testgameserver.h"
#include "support/telemetryevents.h"
#include "telemetry_fixture.h"

namespace sendqueueservertest {

using namespace PlatformLib;

const GameServerEventType& ThreadEventType()
{
    static const GameServerEventType type(911, Qv::PureString("SQ_Thread"), Qv::PureString("Test"));
    return type;
}

class SendQueueServer : public telemetrytest::TelemetryServiceTest {
protected:
    void SetUp() override
    {
        telemetrytest::TelemetryServiceTest::SetUp();
        ASSERT_TRUE(server.isRunning()) << server.startError();
        SetCredentialsOnUnencryptedLinks(true);
        GameServerConnection::ClearUserInfoCache();
        ThreadEventType();
        // The connection's own events by name ("GameServerConnect" at sign-in).
        zztest::RecordTelemetryEvents();
    }
    void TearDown() override
    {
        Connection().Disconnect(false);
        Step();
        SetCredentialsOnUnencryptedLinks(false);
        GameServerConnection::ClearUserInfoCache();
        telemetrytest::TelemetryServiceTest::TearDown();
    }

    // Connects the service's connection to the server on a plain link and
    // signs in.
    bool SignIn()
    {
        GameServerConnectionParams p;
        p.m_ConnectionType = eConnectionType(0);
        p.m_MetricVersion = 3589;
        p.m_ServerAddress = Qv::PureString(server.clientSettings().addressForConnectionType(0).c_str());
        p.m_TitleID = Qv::PureString("ZoruzozTitle");
        p.m_TitleVersion = Qv::PureString("1.0");
        p.m_UserName = Qv::PureString("Guest0042");
        p.m_AuthID = Qv::PureString("device-telemetry");
        p.m_AuthPassword = Qv::PureString("mivret");
        p.m_AuthType = eGameServerAuthenticationType_DeviceID;
        Connection().Connect(p);
        return StepUntil([] { return Connection().GetInternalState() == eGameServerInternalState_Working; }, INT_MAX,
                         0.002, false, kSendSeconds);
    }

    // Steps (each a little real time for the link) until the client has
    // nothing left to send and nothing in flight, or the time is up.
    bool StepUntilSent()
    {
        return StepUntil(
            [] {
                GameServerTelemetry& t = Service();
                ScopedLock<PLock> lock(t.m_Lock);
                return t.m_State.GetEventNum() == 0 && t.m_State.GetSendQueue().IsEmpty() && !t.m_WaitingForAck;
            },
            INT_MAX, 0.25, false, kSendSeconds);
    }
    // The server's pace is the machine's: the wait is for what it has taken,
    // bounded only far above the slowest machine.
    static constexpr int kSendSeconds = 300;

    // Every group the server received parsed, matched its hash and was taken
    // without findings (ids and "PreviousEvents" continuous, version 05 0E).
    void ExpectEveryGroupChecked()
    {
        const auto groups = server.telemetryGroups();
        EXPECT_FALSE(groups.empty());
        for (const auto& g : groups) {
            EXPECT_TRUE(g.parsed) << g.why;
            EXPECT_TRUE(g.hashValid) << g.group.groupId;
            EXPECT_TRUE(g.accepted) << g.why;
            EXPECT_TRUE(g.findings.empty()) << g.group.groupId << ": " << (g.findings.empty() ? "" : g.findings[0]);
            EXPECT_EQ(g.group.telemetryVersion, 3589);
            EXPECT_EQ(g.group.userId, Connection().GetUserID());
        }
    }

    zztest::TestGameServer server;
};

TEST_F(SendQueueServer, FourThreadsEventsAllArriveCheckedAndInOrder)
{
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(SignIn());
    const Qv::u64 user = Connection().GetUserID();
    ASSERT_NE(user, 0u);
    Service().SetEventRecording(false); // the server's store is what counts here

    constexpr int kThreads = 4;
    constexpr int kEvents = 5000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &running] {
            const std::string huge(60 * 1024, 'h');
            const Qv::PureString hugeText(huge.data(), Qv::s32(huge.size()));
            for (int i = 0; i < kEvents; ++i) {
                const long long thread = t;
                const long long seq = i;
                const float ratio = float(i) / 7.0f;
                const bool even = (i % 2) == 0;
                const Qv::String label(i % 3 == 0 ? "short" : "a somewhat longer label");
                if (i % 4 == 0)
                    GameServerEvent(ThreadEventType(), thread, seq, ratio, even, label);
                else if (i % 4 == 1)
                    GameServerEvent(ThreadEventType(), thread, seq);
                else if (i % 4 == 2)
                    GameServerEvent(ThreadEventType(), thread, seq, GSEParam(), "literal");
                else
                    GameServerEvent(ThreadEventType(), thread, seq, even);
                if (i == kEvents / 2)
                    GameServerEvent(ThreadEventType(), thread, seq, hugeText); // too large: dropped
            }
            --running;
        });
    }
    // The main thread keeps the service and the link working meanwhile.
    while (running.load() > 0)
        Step(0.05);
    for (std::thread& thread : threads)
        thread.join();
    // The last, partly filled buffer goes once the send timeout has passed.
    ASSERT_TRUE(StepUntilSent());

    ExpectEveryGroupChecked();
    std::map<long long, long long> next;
    size_t count = 0;
    for (const auto& e : server.telemetryEvents()) {
        if (e.typeId != 911)
            continue;
        ++count;
        ASSERT_GE(e.values.size(), 2u);
        EXPECT_EQ(e.user, user);
        const long long thread = e.values[0].i;
        EXPECT_EQ(e.values[1].i, next[thread]) << "thread " << thread;
        next[thread] = e.values[1].i + 1;
    }
    EXPECT_EQ(count, size_t(kThreads * kEvents));

    // The connection's sign-in events, raised by type name, arrived decoded
    // (earlier tests' links may add theirs while this one connects).
    // The type is the catalogue's when an earlier test of the program built
    // the catalogue, else the test's own.
    const PlatformLib::GameServerEventType* connectType =
        PlatformLib::GameServerTelemetry::Get()->GetEventTypeByName(Qv::PureString("GameServerConnect"));
    ASSERT_NE(connectType, nullptr);
    int connects = 0;
    for (const auto& e : server.telemetryEvents())
        if (e.typeId == connectType->GetId()) {
            ++connects;
            ASSERT_EQ(e.values.size(), 3u);
            EXPECT_EQ(e.values[0].kind, GameServerTool::TelemetryValue::Kind::Int);
            EXPECT_EQ(e.values[1].text.size(), 32u); // the digest of the device id, never the id
            EXPECT_EQ(e.values[2].kind, GameServerTool::TelemetryValue::Kind::Text);
        }
    EXPECT_GE(connects, 1);
}

TEST_F(SendQueueServer, GroupsQueuedWhileTheServerWasAwayGoAfterARestart)
{
    ASSERT_TRUE(StartService());
    // Before any connection: groups closed without a user or a connection number.
    for (int i = 0; i < 1500; ++i) {
        const long long seq = i;
        GameServerEvent(ThreadEventType(), seq, seq);
    }
    ASSERT_GE(Service().m_State.GetSendQueue().GetCount(), 1);
    ASSERT_TRUE(StopService()); // saves the queue

    // A fresh start reads it back and sends it once signed in.
    {
        ScopedLock<PLock> lock(Service().m_Lock);
        Service().m_State = TelemetryStateSection();
        Service().m_CurrentUser = nullptr;
        Service().MakeCurrentUser(0);
        Service().m_StartStep = 0;
        Service().m_SavingDisabled = false;
    }
    ASSERT_TRUE(StartService());
    EXPECT_GE(Service().m_State.GetSendQueue().GetCount(), 1);
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(StepUntilSent());
    ExpectEveryGroupChecked();
    size_t count = 0;
    for (const auto& e : server.telemetryEvents())
        count += e.typeId == 911 ? 1 : 0;
    EXPECT_EQ(count, 1500u);
}

// Going to the background and stopping both send what waits, forced, before
// the last save: groups and the partly filled buffer.
TEST_F(SendQueueServer, BackgroundAndStopSendWhatWaits)
{
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(SignIn());
    Service().SetEventRecording(false);
    auto sendSome = [](long long from) {
        for (long long i = from; i < from + 1000; ++i) {
            const long long seq = i;
            GameServerEvent(ThreadEventType(), seq, seq, "padding for a few groups");
        }
    };
    auto pending = [] {
        GameServerTelemetry& t = Service();
        ScopedLock<PLock> lock(t.m_Lock);
        return t.m_State.GetEventNum() != 0 || !t.m_State.GetSendQueue().IsEmpty();
    };
    auto stored = [&] {
        size_t count = 0;
        for (const auto& e : server.telemetryEvents())
            count += e.typeId == 911 ? 1 : 0;
        return count;
    };

    sendSome(0);
    ASSERT_TRUE(pending());
    GoToBackground();
    EXPECT_FALSE(pending());
    EXPECT_EQ(stored(), 1000u);

    sendSome(1000);
    ASSERT_TRUE(pending());
    ASSERT_TRUE(StopService());
    EXPECT_FALSE(pending());
    EXPECT_EQ(stored(), 2000u);
    ExpectEveryGroupChecked();
}

} // namespace sendqueueservertest
