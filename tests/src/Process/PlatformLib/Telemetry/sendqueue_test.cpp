// The telemetry client's event buffer and send queue: closing buffers into
// groups, the queue's size limit, acknowledgements, retries and the repair
// of queued groups after a user change. The service is driven directly here
// (no process steps); the send timing is tested against the game server.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerEvent.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "telemetry_fixture.h"

namespace sendqueuetest {

using namespace PlatformLib;

const GameServerEventType& QueueType()
{
    static const GameServerEventType type(901, Qv::PureString("SQ_Test"), Qv::PureString("Test"));
    return type;
}

// An event of exactly size bytes (15 or more): a text parameter fills it.
void SendEventOfSize(int size)
{
    if (size <= GameServerEvent::kHeadSize + 2) {
        GameServerEvent event{QueueType()};
        return;
    }
    const std::string text(size_t(size - GameServerEvent::kHeadSize - 3), 't');
    const Qv::PureString view(text.data(), Qv::s32(text.size()));
    GameServerEvent event(QueueType(), view);
}

// An acknowledgement's body after the command byte.
void Ack(GameServerTelemetry& t, const std::string& body)
{
    ReadBuffer in = ReadBuffer::Attach(body.data(), int(body.size()));
    t.ProcessDataAck(in);
}

std::string SuccessFor(Qv::u32 id)
{
    return std::string{'\0', char(id >> 24), char(id >> 16), char(id >> 8), char(id)};
}

// The service as constructed (not started: its steps do not run), with the
// default tunables and a fresh sending state.
class SendQueue : public telemetrytest::TelemetryServiceTest {
protected:
    void SetUp() override
    {
        telemetrytest::TelemetryServiceTest::SetUp();
        t = GameServerTelemetry::Get();
        ScopedLock<PLock> lock(t->m_Lock);
        t->m_MaxQueueSizeKB = 1024;
        t->m_PacketSize = 10240;
        t->m_SendTimeout = 30;
        t->m_ResendDelay = 5;
        t->m_SendHold = 0.0;
        t->m_ResendDelayLeft = 0.0;
        t->m_LastCheckTime = Time::GetTime();
        t->SetEventRecording(false);
    }
    void TearDown() override
    {
        {
            ScopedLock<PLock> lock(t->m_Lock);
            t->m_MaxQueueSizeKB = 1024;
            t->m_PacketSize = 10240;
            t->m_WaitingForAck = false;
        }
        telemetrytest::TelemetryServiceTest::TearDown();
    }

    TelemetrySendQueue& Queue() { return t->m_State.GetSendQueue(); }
    TelemetryDataSectionClient Group(int index)
    {
        TelemetrySendQueue::Iterator it(&Queue());
        it.First();
        for (int i = 0; i < index; ++i)
            it.Next();
        return it.GetValue();
    }

    GameServerTelemetry* t = nullptr;
};

TEST_F(SendQueue, The683rdSmallestEventClosesTheDefaultBuffer)
{
    for (int i = 0; i < 682; ++i)
        SendEventOfSize(15);
    EXPECT_EQ(t->m_State.GetEventNum(), 682);
    EXPECT_TRUE(Queue().IsEmpty());

    SendEventOfSize(15);
    ASSERT_EQ(Queue().GetCount(), 1);
    const TelemetryDataSectionClient group = Group(0);
    EXPECT_EQ(group.GetGroupID(), 0u);
    EXPECT_EQ(group.GetRetryCount(), 0);
    EXPECT_EQ(group.GetPreviousEvents(), 0u);
    EXPECT_EQ(group.GetEventNum(), 682);
    ASSERT_NE(group.GetData(), nullptr);
    EXPECT_EQ(group.GetData()->GetLength(), 682 * 15);
    EXPECT_EQ(group.GetHash(), group.CalcHash());
    EXPECT_EQ(t->m_State.GetEventNum(), 1);
    EXPECT_EQ(t->m_State.GetNextEventID(), 683u);
    EXPECT_EQ(t->m_State.GetPreviousEvents(), 682u);
    EXPECT_EQ(t->m_State.GetNextGroupID(), 1u);
}

TEST_F(SendQueue, AnEventLargerThanABufferIsDroppedWithoutATrace)
{
    SendEventOfSize(100);
    SendEventOfSize(10241);
    // The one before it went into a group to make room; the dropped one left nothing.
    EXPECT_EQ(t->m_State.GetEventNum(), 0);
    EXPECT_EQ(t->m_State.GetNextEventID(), 1u);
    ASSERT_EQ(Queue().GetCount(), 1);
    EXPECT_EQ(Group(0).GetEventNum(), 1);
    EXPECT_EQ(t->m_State.GetEventBuffer()->GetWritePosition(), 0);

    // One of exactly the buffer's size fits an empty buffer.
    SendEventOfSize(10240);
    EXPECT_EQ(t->m_State.GetEventBuffer()->GetWritePosition(), 10240);
}

TEST_F(SendQueue, ClosingStopsAtTheLimitAndResumesOnceTheServerCaughtUp)
{
    t->m_MaxQueueSizeKB = 16; // the open buffer and one group fill it
    const int perBuffer = 10240 / 1024;
    for (int i = 0; i < 4 * perBuffer; ++i)
        SendEventOfSize(1024);
    // One group closed; the open buffer filled behind it and the rest dropped.
    ASSERT_EQ(Queue().GetCount(), 1);
    EXPECT_EQ(t->m_State.GetEventNum(), perBuffer);
    EXPECT_EQ(t->m_State.GetNextEventID(), Qv::u32(2 * perBuffer));

    // The server acknowledges the group: its space comes back and closing resumes.
    Ack(*t, SuccessFor(0));
    EXPECT_TRUE(Queue().IsEmpty());
    for (int i = 0; i < perBuffer; ++i)
        SendEventOfSize(1024);
    ASSERT_EQ(Queue().GetCount(), 1);
    EXPECT_EQ(Group(0).GetGroupID(), 1u);
    EXPECT_EQ(Group(0).GetPreviousEvents(), Qv::u32(perBuffer));
    EXPECT_EQ(t->m_State.GetNextEventID(), Qv::u32(3 * perBuffer));
}

TEST_F(SendQueue, AStateWithoutAnOpenBufferGetsOneAtTheNextEvent)
{
    {
        ScopedLock<PLock> lock(t->m_Lock);
        t->m_State.SetEventBuffer(RCOReference<WriteBuffer>());
        t->m_State.SetEventNum(3); // counted, but their bytes are gone
    }
    SendEventOfSize(40);
    ASSERT_NE(t->m_State.GetEventBuffer(), nullptr);
    EXPECT_EQ(t->m_State.GetEventBuffer()->GetWritePosition(), 40);
    EXPECT_EQ(t->m_State.GetEventNum(), 1);
    EXPECT_TRUE(Queue().IsEmpty());
}

TEST_F(SendQueue, AcknowledgementsRemoveOnlyTheGroupTheyName)
{
    SendEventOfSize(20);
    t->AddEventsToSendQueue();
    SendEventOfSize(20);
    t->AddEventsToSendQueue();
    ASSERT_EQ(Queue().GetCount(), 2);
    struct Case {
        const char* name;
        std::string body;
        int left;
    };
    const Case cases[] = {
        {"another group", SuccessFor(7), 2},
        {"no id: only a head numbered 0xFFFFFFFF", std::string(1, '\0'), 2},
        {"no id, three bytes", std::string("\0\0\0\0", 4), 2},
        {"the head", SuccessFor(0), 1},
        {"the next", SuccessFor(1), 0},
        {"an empty queue", SuccessFor(1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t->m_WaitingForAck = true;
        Ack(*t, c.body);
        EXPECT_FALSE(t->m_WaitingForAck);
        EXPECT_EQ(Queue().GetCount(), c.left);
    }
}

TEST_F(SendQueue, SixteenFailuresAreRetriedTheSeventeenthDropsTheGroup)
{
    SendEventOfSize(20);
    t->AddEventsToSendQueue();
    SendEventOfSize(20);
    t->AddEventsToSendQueue();
    for (int i = 1; i <= 16; ++i) {
        Ack(*t, std::string(1, '\x01'));
        ASSERT_EQ(Queue().GetCount(), 2);
        const TelemetryDataSectionClient head = Group(0);
        EXPECT_EQ(head.GetRetryCount(), i);
        EXPECT_EQ(head.GetHash(), head.CalcHash());
    }
    Ack(*t, std::string(1, '\x07'));
    ASSERT_EQ(Queue().GetCount(), 1);
    EXPECT_EQ(Group(0).GetGroupID(), 1u);
    EXPECT_EQ(Group(0).GetRetryCount(), 0);
}

TEST_F(SendQueue, RandomOrCutAcknowledgementsNeverReadPastTheirBytes)
{
    for (int i = 0; i < 3; ++i) {
        SendEventOfSize(20);
        t->AddEventsToSendQueue();
    }
    std::mt19937 random(182);
    for (int round = 0; round < 100000; ++round) {
        // Each body in storage of exactly its size, so ASan sees any read beyond.
        std::vector<char> body(random() % 9);
        for (char& c : body)
            c = char(random() % 4 == 0 ? 0 : random());
        ReadBuffer in = ReadBuffer::Attach(body.empty() ? nullptr : body.data(), int(body.size()));
        t->ProcessDataAck(in);
        ASSERT_LE(in.GetPosition(), int(body.size()));
        if (Queue().IsEmpty()) {
            SendEventOfSize(20);
            t->AddEventsToSendQueue();
        }
    }
    EXPECT_FALSE(t->m_WaitingForAck);
}

TEST_F(SendQueue, QueuedGroupsWithoutAUserTakeTheNewOneButNotTheOneOnItsWay)
{
    for (int i = 0; i < 3; ++i) {
        SendEventOfSize(20);
        t->AddEventsToSendQueue();
    }
    {
        ScopedLock<PLock> lock(t->m_Lock);
        TelemetrySendQueue::Iterator it(&Queue());
        it.First();
        it.Next();
        it.GetValue().SetUserID(5); // closed under another user
        it.GetValue().SetSectionHash();
    }
    t->MakeCurrentUser(42);
    t->m_WaitingForAck = true;
    t->UpdateEventGroups();
    EXPECT_EQ(Group(0).GetUserID(), 0u);
    EXPECT_EQ(Group(1).GetUserID(), 5u);
    EXPECT_EQ(Group(2).GetUserID(), 42u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Group(i).GetHash(), Group(i).CalcHash()) << i;

    t->m_WaitingForAck = false;
    t->UpdateEventGroups();
    EXPECT_EQ(Group(0).GetUserID(), 42u);
    t->MakeCurrentUser(0);
}

TEST_F(SendQueue, PerTypeNumbersStartAtRegistration)
{
    static const GameServerEventType late(902, Qv::PureString("SQ_Late"), Qv::PureString("Test"));
    GameServerEvent first{late};
    GameServerEvent second{late};
    GameServerEvent other{QueueType()};
    const WriteBuffer& open = *t->m_State.GetEventBuffer();
    ReadBuffer in = ReadBuffer::Attach(open.GetData(), open.GetLength());
    GameServerEventRecord a, b, c;
    ASSERT_TRUE(a.Read(in) && b.Read(in) && c.Read(in));
    EXPECT_EQ(a.number, 0u);
    EXPECT_EQ(b.number, 1u);
    EXPECT_EQ(c.typeId, 901);
}

} // namespace sendqueuetest

namespace sendqueuetest {

// Send decisions on the test connection (signed in as user 42, connection
// number 3589) over the fake clock: a sending shows as m_WaitingForAck.
class SendTiming : public SendQueue {
protected:
    void SetUp() override
    {
        SendQueue::SetUp();
        Connection().ForceUser(42);
        Connection().ForceMetricVersion(3589);
        Connection().ForceState(eGameServerConnectionState_SignedIn);
        t->MakeCurrentUser(42);
        t->m_LastAckTime = process_test_clock::Now();
        t->m_LastCheckTime = process_test_clock::Now();
    }
    void TearDown() override
    {
        t->MakeCurrentUser(0);
        Connection().ForceMetricVersion(-1);
        SendQueue::TearDown();
    }

    // One group in the queue.
    void QueueGroup()
    {
        SendEventOfSize(40);
        t->AddEventsToSendQueue();
    }
    // Moves the clock on and checks without force; whether a group went.
    bool CheckAfter(double seconds, bool force = false)
    {
        process_test_clock::Now() += seconds;
        t->m_WaitingForAck = false;
        t->CheckSendData(force);
        return t->m_WaitingForAck;
    }
    void Fail() { Ack(*t, std::string(1, '\x01')); }
};

TEST_F(SendTiming, AClosedGroupGoesAtOnceOnlyWhileConnectedAndNotWaiting)
{
    EXPECT_FALSE(CheckAfter(0.1)); // nothing waits
    QueueGroup();
    for (auto state : {eGameServerConnectionState_Disconnected, eGameServerConnectionState_Connecting,
                       eGameServerConnectionState_SigningIn}) {
        Connection().ForceState(state);
        EXPECT_FALSE(CheckAfter(0.1)) << int(state);
        EXPECT_FALSE(CheckAfter(0.1, true)) << int(state);
    }
    Connection().ForceState(eGameServerConnectionState_Connected);
    EXPECT_TRUE(CheckAfter(0.1));
    // One group in flight: nothing more until its acknowledgement.
    process_test_clock::Now() += 0.1;
    t->CheckSendData(true);
    EXPECT_TRUE(t->m_WaitingForAck);
}

TEST_F(SendTiming, FromTheSecondRetryAnUnforcedResendWaitsTheResendDelay)
{
    QueueGroup();
    EXPECT_TRUE(CheckAfter(0.1));
    Fail(); // RetryCount 1: again at once
    EXPECT_TRUE(CheckAfter(0.1));
    Fail(); // RetryCount 2: five seconds after the previous sending
    EXPECT_FALSE(CheckAfter(1.0));
    EXPECT_FALSE(CheckAfter(3.8));
    EXPECT_TRUE(CheckAfter(0.3));
    Fail();
    EXPECT_FALSE(CheckAfter(0.1));
    EXPECT_TRUE(CheckAfter(0.1, true)); // forced: no wait
}

TEST_F(SendTiming, AfterALongGapTheNextSendingWaitsAboutASecond)
{
    QueueGroup();
    EXPECT_FALSE(CheckAfter(10.5)); // the program was away
    EXPECT_FALSE(CheckAfter(0.6));
    EXPECT_TRUE(CheckAfter(0.6));
    // Forced sendings do not wait.
    Ack(*t, SuccessFor(0));
    QueueGroup();
    EXPECT_TRUE(CheckAfter(11.0, true));
}

TEST_F(SendTiming, APartlyFilledBufferGoesOnceTheSendTimeoutHasPassedSinceTheLastAck)
{
    SendEventOfSize(40);
    for (int i = 0; i < 29; ++i)
        ASSERT_FALSE(CheckAfter(1.0)) << i;
    EXPECT_FALSE(CheckAfter(0.9));
    EXPECT_TRUE(CheckAfter(0.2)); // 30.1 s
    // The buffer was closed into the group that went.
    EXPECT_EQ(t->m_State.GetEventNum(), 0);
    ASSERT_EQ(Queue().GetCount(), 1);
    EXPECT_EQ(Group(0).GetEventNum(), 1);
}

TEST_F(SendTiming, SendingFillsInTheUserAndVersionOfAnEarlyGroupAndHashesIt)
{
    t->MakeCurrentUser(0);
    Connection().ForceMetricVersion(-1);
    QueueGroup(); // closed before sign-in: no user, no connection number
    t->MakeCurrentUser(42);
    Connection().ForceMetricVersion(3589);
    ASSERT_EQ(Group(0).GetUserID(), 0u);
    const int length = t->SendData();
    const TelemetryDataSectionClient head = Group(0);
    EXPECT_EQ(head.GetUserID(), 42u);
    EXPECT_EQ(head.GetTelemetryVersion(), 0x0E05);
    EXPECT_EQ(head.GetHash(), head.CalcHash());
    // 'M', command 2, format 12, then the record.
    EXPECT_EQ(length, 3 + head.GetDataSize());
}

TEST_F(SendTiming, AGroupWithoutEventsLeavesTheQueueUnsent)
{
    TelemetryDataSectionClient empty;
    empty.SetGroupID(9);
    t->m_State.GetSendQueue().Push(empty);
    EXPECT_EQ(t->SendData(), 0);
    EXPECT_TRUE(Queue().IsEmpty());
    EXPECT_FALSE(t->m_WaitingForAck);
}

} // namespace sendqueuetest
