// The TCP channel against loopback peers of the test: echo peers (plain and
// TLS with certificates from a test CA made at run time) and peers whose
// socket the test drives with its own bytes. The process manager runs on the
// fake clock; addresses come from a resolver of the test, so nothing here
// sends a DNS query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/PacketIO.h"
#include "Process/PlatformLib/Net/SSLIO.h"
#include "Process/PlatformLib/Net/TCPChannel.h"
#include "net_test_sockets.h"
#include "support/gameserver/testgameserver.h"
#include "support/net/testcerts.h"
#include "support/process_test_clock.h"

using net_test::LoopbackPeer;
using net_test::PeerTls;
using net_test::WaitFor;
using PlatformLib::CommunicationBuffer;
using PlatformLib::DefaultTCPChannel;
using PlatformLib::eConnectionType;
using PlatformLib::eProcessState;
using PlatformLib::eTCPPacketType;
using PlatformLib::IPNetworkAddress;
using PlatformLib::PPtr;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::ResolveAddressJob;
using PlatformLib::SocketBase;
using PlatformLib::TCPChannelBase;
using PlatformLib::WriteBuffer;

namespace {

// Answers with the listed literals ("127.0.0.1:80", "[::1]:80"; "" adds
// nothing), or fails, in place on the calling thread.
class ListResolveJob : public ResolveAddressJob {
public:
    ListResolveJob(const Qv::PureString& address, std::vector<std::string> literals, bool fail)
        : ResolveAddressJob(address), m_literals(std::move(literals)), m_fail(fail)
    {
        // Runs the lookup on the calling thread, so a start in these tests does not depend on when
        // a worker thread gets its turn.
        SetRunInPlace(true);
    }

protected:
    // Replaces the real lookup and ignores the address it is given. It can also succeed with an
    // empty list, which is how a test produces "no address" as opposed to a failed resolution.
    int Resolve(const Qv::PureString&, Qv::DynamicArray<IPNetworkAddress>& out) override
    {
        if (m_fail)
            return 5;
        // Keeps the order of the literals, so a test decides which family comes first in the
        // result.
        for (const std::string& literal : m_literals)
            if (!literal.empty())
                SocketBase::ResolveAddress(Qv::PureString(literal.c_str()), out);
        return 0;
    }

private:
    std::vector<std::string> m_literals;
    bool m_fail;
};

// A channel whose addresses come from the test.
class TestChannel : public DefaultTCPChannel {
public:
    TestChannel(const std::string& address, eConnectionType type, eTCPPacketType packetType)
        : DefaultTCPChannel(Qv::PureString(address.c_str()), type, packetType), m_text(address)
    {
    }

    std::vector<std::string> literals; // empty: the address itself
    bool failResolution = false;
    bool systemResolver = false; // the channel's own job on its queue
    std::vector<std::string> messages; // received through the handler

    // Without this call received messages wait in the channel for PopReceivedMessage; with it they
    // are collected in messages. Tests call it before the first message can arrive.
    void UseHandler()
    {
        SetPacketHandler(PlatformLib::TCPPacketHandler::create<TestChannel, &TestChannel::OnPacket>(this));
    }
    void OnPacket(PPtr<TCPChannelBase>, ReadBuffer& message)
    {
        // Takes the unread rest, from the current position on, and copies it so that the message
        // outlasts the buffer. The explicit length keeps zero bytes inside a message.
        messages.emplace_back(message.GetData() + message.GetPosition(), size_t(message.GetRemaining()));
    }
    // Frames one message the way the game-server connection does.
    int SendMessage(const std::string& body)
    {
        // The buffer is sized for the body alone. On a framed channel the header is added on the
        // way out, and the peer sees the bytes that Frame builds.
        RCOReference<WriteBuffer> buffer = CreateSendBuffer(int(body.size()));
        buffer->Write(int(body.size()), body.data());
        return Send(buffer);
    }

protected:
    RCOReference<ResolveAddressJob> CreateAddressJob(const Qv::PureString& address) override
    {
        if (systemResolver)
            return DefaultTCPChannel::CreateAddressJob(address);
        // An empty list stands for the channel's own address, which must then be a literal. A list
        // holding one empty string is not empty and resolves to nothing.
        return RCOReference<ResolveAddressJob>(
            new ListResolveJob(address, literals.empty() ? std::vector<std::string>{m_text} : literals, failResolution));
    }

private:
    std::string m_text;
};

// The bytes a framed message has on the wire: the body's size in two bytes, high byte first, then
// a zero byte, then the body. A body of 1,000 bytes (0x03E8) starts with 03 E8 00 and takes 1,003
// bytes. Bodies must stay below 65,536 bytes, or the size would be cut.
std::string Frame(const std::string& body)
{
    std::string frame;
    frame.push_back(char(body.size() >> 8));
    frame.push_back(char(body.size() & 0xFF));
    frame.push_back(0);
    return frame + body;
}

// Fills the body with a letter and writes the number at its start, so a lost, doubled or swapped
// message shows in a comparison. Index 27 with size 5 gives "27:bb".
std::string NumberedBody(int index, size_t size)
{
    std::string body(size, char('a' + index % 26));
    const std::string tag = std::to_string(index) + ":";
    // The smaller of the two sizes keeps the copy inside a short body: index 123 with size 2 gives
    // just "12".
    std::memcpy(body.data(), tag.data(), std::min(tag.size(), size));
    return body;
}

class TCPChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake clock has to be in place before a test makes its channels, because their time
        // limits run on it.
        process_test_clock::Install();
        PlatformLib::SetCAFile(Qv::PureString(ca.caFile().c_str()));
    }
    void TearDown() override
    {
        // Ends the channels in order: cancel, step until all have ended, drop the references, and
        // only then remove the clock that the steps need. A channel that ended by itself is left
        // alone.
        for (RCOReference<TestChannel>& channel : channels) {
            if (!channel->IsEnded())
                channel->Cancel();
        }
        // At most 200 steps, so a channel that never ends cannot hang the teardown.
        for (int i = 0; i < 200; ++i) {
            bool all = true;
            for (RCOReference<TestChannel>& channel : channels)
                all = all && channel->IsEnded();
            if (all)
                break;
            Step(0.01);
        }
        channels.clear();
        PlatformLib::SetCAFile(Qv::PureString(""));
        process_test_clock::Remove();
    }

    TestChannel& Make(const std::string& address, eConnectionType type,
                      eTCPPacketType packetType = PlatformLib::TCPPacket_Framed)
    {
        // The list holds counted references, not the channels themselves, so the returned
        // reference stays valid when the list grows. The channel lives until TearDown clears the
        // list.
        channels.emplace_back(new TestChannel(address, type, packetType));
        return *channels.back();
    }
    // One update of the fake clock, and a moment of real time for the peers.
    static void Step(double dt = 0.01)
    {
        process_test_clock::Step(dt);
        // Fake time passes at no real cost, while the peers need real time to accept and answer.
        // Without this pause a limit could run out on the fake clock before a peer had its turn.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Steps until done() or the bounds (updates and real time) run out.
    template<class F>
    static bool StepUntil(F done, int maxSteps = 3000, double dt = 0.01)
    {
        // Two limits are needed: the step count bounds the fake time, and the deadline bounds the
        // real time when single steps are slow.
        const auto deadline = net_test::SteadyClock::now() + std::chrono::seconds(20);
        for (int i = 0; i < maxSteps && net_test::SteadyClock::now() < deadline; ++i) {
            if (done())
                return true;
            Step(dt);
        }
        // Asks once more, so a condition met by the very last step still counts.
        return done();
    }
    // Steps until the start is over; the fake seconds it took. Small steps
    // give the peers at least a second of real time before the start's
    // limit, however busy the machine.
    static double Start(TestChannel& channel, double dt = 0.005)
    {
        const double begin = process_test_clock::Now();
        // Waits for Work or any later state, so a failed start ends the wait as well; callers
        // check Working afterwards. 5,000 steps of 0.005 make 25 fake seconds, more than the ten
        // after which a silent TLS start times out.
        StepUntil([&] { return channel.GetState() >= eProcessState::Work; }, 5000, dt);
        return process_test_clock::Now() - begin;
    }
    static bool Working(const TestChannel& channel)
    {
        // The state alone is not enough: a failed send records its error at once, while the state
        // changes only with the next step.
        return channel.GetState() == eProcessState::Work && !channel.HasError();
    }

    // A working channel to a manual peer with small socket buffers on both
    // ends, so that the socket fills after a few kilobytes.
    TestChannel& BackedUpChannel(LoopbackPeer& peer, eConnectionType type = PlatformLib::CT_Normal)
    {
        TestChannel& channel = Make(peer.Address(), type);
        Start(channel);
        const int small = 4096;
        // The socket exists only after the start, and a failed start may have none. The check
        // avoids using a null socket and leaves the report to the test's own Working check.
        if (channel.GetActiveSocket())
            setsockopt(static_cast<PlatformLib::LinuxSocket*>(channel.GetActiveSocket().Get())->GetDescriptor(),
                       SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        return channel;
    }
    // Sends numbered messages of 1,000 bytes until the channel queues bytes
    // (bounded); the frames sent, from index on.
    static std::string SendUntilQueued(TestChannel& channel, int& index)
    {
        std::string frames;
        // Goes on only while the channel queues nothing, so it ends with the first message that
        // the socket did not take completely. The index is the caller's own variable, so later
        // messages continue the numbering; 2,000 messages are the limit.
        for (int end = index + 2000; index < end && channel.GetQueuedSendBytes() == 0; ++index) {
            const std::string body = NumberedBody(index, 1000);
            EXPECT_EQ(channel.SendMessage(body), 0);
            // Collects sent and queued frames alike, so the result is the full stream the peer has
            // to see.
            frames += Frame(body);
        }
        return frames;
    }

    zztest::TestCertificates ca;
    std::vector<RCOReference<TestChannel>> channels;
};

} // namespace

TEST(TCPChannelNames, ConnectionTypesAndDetailedErrors)
{
    // The order is part of the check: other tests use the connection type's number as an index
    // into these names.
    EXPECT_STREQ(PlatformLib::CTNames[0], "Normal");
    EXPECT_STREQ(PlatformLib::CTNames[1], "AES");
    EXPECT_STREQ(PlatformLib::CTNames[2], "LegacySSL");
    EXPECT_STREQ(PlatformLib::CTNames[3], "SSL");
    const char* names[] = {"OK", "DNS_Error", "NoAdress", "Connection_Failed", "IOError", "Overload", "Timeout"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(PlatformLib::GetTCPDetailedErrorName(PlatformLib::eTCPDetailedErrorCode(i)), names[i]) << i;
    // Values outside the enumeration, negative ones included, must give "Unknown" instead of
    // reading beyond a table.
    for (int i : {7, 8, 100, -1})
        EXPECT_EQ(PlatformLib::GetTCPDetailedErrorName(PlatformLib::eTCPDetailedErrorCode(i)), "Unknown") << i;
}

TEST_F(TCPChannelTest, FramedMessagesOfRandomSizesGoBothWaysInOrderForEveryType)
{
    PeerTls tls;
    tls.ca = &ca;
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(PlatformLib::CTNames[type]);
        // Types 2 and 3 are the two TLS kinds and need a peer with a certificate; types 0 and 1
        // talk to a plain echo.
        LoopbackPeer peer(LoopbackPeer::Mode::Echo, type >= 2 ? &tls : nullptr);
        ASSERT_TRUE(peer.ok());
        TestChannel& channel = Make(peer.Address(), eConnectionType(type));
        channel.UseHandler();
        Start(channel);
        ASSERT_TRUE(Working(channel)) << PlatformLib::GetTCPDetailedErrorName(channel.GetDetailedError()).chars();
        const Qv::PureString layer = channel.GetCryptoLayer()->GetName();
        EXPECT_EQ(std::string(layer.chars(), size_t(layer.length())),
                  type == 0 ? "NullIO" : type == 1 ? "AES" : "SSL");

        // A fixed seed for each type, so a failing run can be repeated with the same sizes.
        std::mt19937 random(1234 + unsigned(type));
        std::vector<std::string> sent;
        size_t bytes = 0;
        for (int i = 0; bytes < 200000; ++i) {
            // Every tenth message, beginning with the first, has up to 60,000 bytes and the others
            // up to 700. Both stay within the two bytes of the frame's size field.
            const size_t size = 1 + random() % (i % 10 == 0 ? 60000 : 700);
            sent.push_back(NumberedBody(i, size));
            bytes += size;
            ASSERT_EQ(channel.SendMessage(sent.back()), 0);
            // Stepping after every eighth message lets several frames of different sizes gather,
            // so they need not travel one by one.
            if (i % 8 == 0)
                Step();
        }
        // An error also ends the wait, so a broken channel fails at the count below instead of
        // after the full time limit.
        ASSERT_TRUE(StepUntil([&] { return channel.messages.size() >= sent.size() || channel.HasError(); }));
        ASSERT_EQ(channel.messages.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            ASSERT_EQ(channel.messages[i], sent[i]) << i;
        EXPECT_FALSE(channel.IsSending());
    }
}

TEST_F(TCPChannelTest, AddressLiteralResolvesOnTheResolutionQueue)
{
    LoopbackPeer peer(LoopbackPeer::Mode::Echo);
    TestChannel& channel = Make(peer.Address(), PlatformLib::CT_Normal);
    // Makes CreateAddressJob use the base class, so the lookup goes through the job queue instead
    // of the in-place job of the other tests.
    channel.systemResolver = true;
    channel.UseHandler();
    // The job runs on its worker thread: real time between the updates.
    ASSERT_TRUE(StepUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return channel.GetState() >= eProcessState::Work;
    }));
    ASSERT_TRUE(Working(channel));
    ASSERT_EQ(channel.SendMessage("ping"), 0);
    ASSERT_TRUE(StepUntil([&] { return !channel.messages.empty(); }));
    EXPECT_EQ(channel.messages[0], "ping");
}

TEST_F(TCPChannelTest, UnframedChannelDeliversEachChunkAsOneMessage)
{
    LoopbackPeer peer(LoopbackPeer::Mode::Manual);
    TestChannel& channel = Make(peer.Address(), PlatformLib::CT_Normal, PlatformLib::TCPPacket_Raw);
    Start(channel);
    ASSERT_TRUE(Working(channel));
    ASSERT_TRUE(WaitFor([&] { return peer.Accepted(); }));
    // The second chunk contains zero bytes and needs its explicit length of 3; built from the
    // literal alone, it would end at the first zero and be empty.
    for (const std::string& chunk : {std::string("abc"), std::string("\x00\x01\x02", 3), std::string("a longer chunk of text")}) {
        ASSERT_TRUE(peer.Write(chunk));
        // TCP keeps no borders between writes. The pause lets a chunk arrive and the step reads it
        // before the next is written; otherwise two chunks could come out as one message.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Step();
    }
    // No handler: the messages wait in the channel's queue.
    std::vector<std::string> got;
    ReadBuffer message;
    while (channel.PopReceivedMessage(message))
        got.emplace_back(message.GetData(), size_t(message.GetLength()));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "abc");
    EXPECT_EQ(got[1], std::string("\x00\x01\x02", 3));
    EXPECT_EQ(got[2], "a longer chunk of text");

    // And the channel's bytes go out as they are.
    int sent = 0;
    channel.Send("raw bytes", 9, sent);
    EXPECT_EQ(sent, 9);
    EXPECT_EQ(peer.Read(9), "raw bytes");
}

TEST_F(TCPChannelTest, LocalhostWithBothFamiliesKeepsIPv4)
{
    LoopbackPeer v4(LoopbackPeer::Mode::Manual, nullptr, AF_INET);
    LoopbackPeer v6(LoopbackPeer::Mode::Manual, nullptr, AF_INET6);
    if (!v6.ok())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    TestChannel& channel = Make("localhost:1", PlatformLib::CT_Normal);
    // IPv6 is listed first, so the choice of IPv4 below cannot come from the order of the
    // addresses. The text "localhost:1" is not looked up at all.
    channel.literals = {"[::1]:" + std::to_string(v6.port()), "127.0.0.1:" + std::to_string(v4.port())};
    Start(channel);
    ASSERT_TRUE(Working(channel));
    EXPECT_EQ(channel.GetActiveSocket()->GetAddressType(), PlatformLib::AddressType_IPv4);
    EXPECT_TRUE(WaitFor([&] { return v4.Accepted(); }));
}

TEST_F(TCPChannelTest, IPv6IsTriedWhenIPv4IsRefused)
{
    // Opens a listener to get a port from the system, notes its number and closes it again, which
    // leaves a port that refuses connections.
    net_test::Listener closed(AF_INET);
    const std::string refused = "127.0.0.1:" + std::to_string(closed.port());
    closed.Close();
    LoopbackPeer v6(LoopbackPeer::Mode::Manual, nullptr, AF_INET6);
    if (!v6.ok())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    TestChannel& channel = Make("localhost:1", PlatformLib::CT_Normal);
    channel.literals = {refused, "[::1]:" + std::to_string(v6.port())};
    const double took = Start(channel);
    ASSERT_TRUE(Working(channel));
    EXPECT_EQ(channel.GetActiveSocket()->GetAddressType(), PlatformLib::AddressType_IPv6);
    // The time is measured on the fake clock, so real delays of a busy machine count only through
    // the steps they take.
    EXPECT_LT(took, 1.0) << "a refused IPv4 attempt does not hold IPv6 back for its head start";
}

TEST_F(TCPChannelTest, StartFailuresEndAtOnceWithTheirDetail)
{
    net_test::Listener closed(AF_INET);
    const std::string refused = "127.0.0.1:" + std::to_string(closed.port());
    closed.Close();
    struct Case {
        const char* what;
        // An empty list would mean the channel's own address, but the failing case returns before
        // the list is read. The last case lists one empty string and so succeeds without any
        // address.
        std::vector<std::string> literals;
        bool fail;
        PlatformLib::eTCPDetailedErrorCode detail;
        int code;
    } cases[] = {
        {"closed port", {refused}, false, PlatformLib::TCPError_Connection_Failed, 5},
        {"failed resolution", {}, true, PlatformLib::TCPError_DNS_Error, 5},
        {"no address", {""}, false, PlatformLib::TCPError_NoAdress, 5},
    };
    for (const Case& c : cases) {
        TestChannel& channel = Make("server.test:4000", PlatformLib::CT_Normal);
        channel.literals = c.literals;
        channel.failResolution = c.fail;
        const double took = Start(channel);
        EXPECT_EQ(channel.GetDetailedError(), c.detail) << c.what;
        EXPECT_EQ(channel.GetErrorCode(), c.code) << c.what;
        EXPECT_LT(took, 1.0) << c.what;
        // The channel must also end within 20 steps after the failure, which is 0.2 fake seconds.
        EXPECT_TRUE(StepUntil([&] { return channel.IsEnded(); }, 20)) << c.what;
    }
}

TEST_F(TCPChannelTest, SilentTlsServerTimesOutAfterTenSeconds)
{
    // A manual peer sends nothing on its own: the TCP connection succeeds, and the TLS handshake
    // then waits for an answer that never comes.
    LoopbackPeer silent(LoopbackPeer::Mode::Manual);
    TestChannel& channel = Make(silent.Address(), PlatformLib::CT_SSL);
    // Steps of 0.1 reach ten fake seconds in about 100 steps. The upper bound of 10.5 leaves room
    // for five more.
    const double took = Start(channel, 0.1);
    EXPECT_EQ(channel.GetDetailedError(), PlatformLib::TCPError_Timeout);
    EXPECT_EQ(channel.GetErrorCode(), 4);
    EXPECT_GE(took, 10.0);
    EXPECT_LT(took, 10.5);
    EXPECT_TRUE(StepUntil([&] { return channel.IsEnded(); }, 20));
}

TEST_F(TCPChannelTest, RefusedTlsPeersEndTheStartAtOnceWithIOError)
{
    zztest::TestCertificates otherCA("another CA");
    struct Case {
        const char* what;
        zztest::TestCertificates* issuer;
        const char* names;
        int minVersion;
    } cases[] = {
        {"wrong CA", &otherCA, "IP:127.0.0.1", 0},
        {"other host", &ca, "DNS:otherhost.test", 0},
        {"TLS 1.3 only", &ca, "IP:127.0.0.1", TLS1_3_VERSION},
    };
    for (const Case& c : cases) {
        PeerTls tls;
        tls.ca = c.issuer;
        tls.names = c.names;
        tls.minVersion = c.minVersion;
        LoopbackPeer peer(LoopbackPeer::Mode::Echo, &tls);
        TestChannel& channel = Make(peer.Address(), PlatformLib::CT_SSL);
        const double took = Start(channel);
        EXPECT_EQ(channel.GetDetailedError(), PlatformLib::TCPError_IOError) << c.what;
        EXPECT_EQ(channel.GetErrorCode(), 5) << c.what;
        EXPECT_LT(took, 5.0) << c.what << ": well before the start's limit";
    }
}

TEST_F(TCPChannelTest, FramesSentDuringTheTlsHandshakeLeaveInOrder)
{
    PeerTls tls;
    tls.ca = &ca;
    LoopbackPeer peer(LoopbackPeer::Mode::Echo, &tls);
    TestChannel& channel = Make(peer.Address(), PlatformLib::CT_SSL);
    channel.UseHandler();
    // Stops in the middle of the start, where the TLS handshake is still open. The condition is
    // asked before each step, so the wait does not run past this point once it is seen.
    ASSERT_TRUE(StepUntil([&] { return channel.GetStartStep() == 6; }));
    ASSERT_EQ(channel.SendMessage("first"), 0);
    ASSERT_EQ(channel.SendMessage("second"), 0);
    // Carries the same start on to its end; the two messages sent before must survive it.
    Start(channel);
    ASSERT_TRUE(Working(channel));
    ASSERT_TRUE(StepUntil([&] { return channel.messages.size() >= 2; }));
    EXPECT_EQ(channel.messages, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TCPChannelTest, PeerThatStopsReadingGetsTheQueuedBytesInOrderOnceItReads)
{
    // A small buffer at the peer, together with the small send buffer set in BackedUpChannel,
    // makes the socket fill after little data.
    LoopbackPeer peer(LoopbackPeer::Mode::Manual, nullptr, AF_INET, 4096);
    TestChannel& channel = BackedUpChannel(peer);
    ASSERT_TRUE(Working(channel));
    int i = 0;
    std::string expected = SendUntilQueued(channel, i);
    ASSERT_GT(channel.GetQueuedSendBytes(), 0) << "the socket never filled up";
    // More messages go behind the queued bytes, never past them.
    for (int k = 0; k < 20; ++k, ++i) {
        // The numbering goes on where SendUntilQueued stopped, so a message that overtook the
        // queue would show as a wrong byte.
        const std::string body = NumberedBody(i, 1000);
        ASSERT_EQ(channel.SendMessage(body), 0);
        expected += Frame(body);
    }
    EXPECT_TRUE(channel.IsSending());
    std::string got;
    ASSERT_TRUE(StepUntil([&] {
        // Asks for just the bytes still missing and waits briefly, so that reads and channel steps
        // alternate. The channel can send its queue only as the peer makes room.
        got += peer.Read(expected.size() - got.size(), 5);
        return got.size() >= expected.size();
    }));
    // Compared inside EXPECT_TRUE so that a failure prints the first differing position and not
    // two long strings.
    EXPECT_TRUE(got == expected) << "the bytes differ from byte "
                                 << std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
    EXPECT_TRUE(StepUntil([&] { return !channel.IsSending(); }));
    EXPECT_TRUE(Working(channel));
}

TEST_F(TCPChannelTest, MessageLargerThanTheQueuesFreeSpaceIsOverload)
{
    LoopbackPeer peer(LoopbackPeer::Mode::Manual, nullptr, AF_INET, 4096);
    // Uses the AES type, so the refusal has to come back through a crypto layer as well.
    TestChannel& channel = BackedUpChannel(peer, PlatformLib::CT_AES);
    ASSERT_TRUE(Working(channel));
    int result = 0;
    // The peer never reads, so the queue fills up until a send is refused. 200 messages of 60,000
    // bytes, 12 million in all, are the limit of the attempt.
    for (int i = 0; i < 200 && result == 0; ++i)
        result = channel.SendMessage(NumberedBody(i, 60000));
    EXPECT_EQ(result, 4);
    EXPECT_EQ(channel.GetDetailedError(), PlatformLib::TCPError_Overload);
    EXPECT_EQ(channel.GetErrorCode(), 4);
    EXPECT_LE(channel.GetQueuedSendBytes(), CommunicationBuffer::Capacity);
    // The refused send has already set the error; leaving the Work state takes this one step.
    Step();
    EXPECT_NE(channel.GetState(), eProcessState::Work) << "the work step stops";
    EXPECT_TRUE(StepUntil([&] { return channel.IsEnded(); }, 50));
}

TEST_F(TCPChannelTest, GarbageFromThePeerIsIOErrorAndStops)
{
    PeerTls tls;
    tls.ca = &ca;
    // Read as a frame header, the first two bytes announce 65,535 bytes, far more than the 5,000
    // that follow, and the third byte is not the zero that Frame writes. A channel that took the
    // size at its word would wait instead of failing.
    std::string garbage = "\xFF\xFF\x20";
    for (int i = 0; i < 5000; ++i)
        garbage.push_back(char(i * 31 % 256));
    // The plain and the AES type notice garbage after a completed start. The TLS case follows
    // separately, because there the garbage arrives during the start.
    for (int type = 0; type < 2; ++type) {
        SCOPED_TRACE(PlatformLib::CTNames[type]);
        LoopbackPeer peer(LoopbackPeer::Mode::Manual);
        TestChannel& channel = Make(peer.Address(), eConnectionType(type));
        channel.UseHandler();
        Start(channel);
        ASSERT_TRUE(Working(channel));
        ASSERT_TRUE(WaitFor([&] { return peer.Accepted(); }));
        ASSERT_TRUE(peer.Write(garbage));
        ASSERT_TRUE(StepUntil([&] { return channel.IsEnded(); }, 500));
        EXPECT_EQ(channel.GetDetailedError(), PlatformLib::TCPError_IOError);
        EXPECT_EQ(channel.GetErrorCode(), 5);
        EXPECT_TRUE(channel.messages.empty());
        EXPECT_TRUE(peer.ClientClosed());
    }
    // Garbage during a TLS handshake: the start fails with IOError at once.
    LoopbackPeer peer(LoopbackPeer::Mode::Manual);
    TestChannel& channel = Make(peer.Address(), PlatformLib::CT_SSL);
    // Acceptance means the TCP connection stands. The peer has sent nothing yet, so the TLS
    // handshake cannot be complete when the garbage arrives.
    ASSERT_TRUE(StepUntil([&] { return peer.Accepted(); }));
    ASSERT_TRUE(peer.Write(garbage));
    const double took = Start(channel);
    EXPECT_EQ(channel.GetDetailedError(), PlatformLib::TCPError_IOError);
    EXPECT_LT(took, 5.0);
}

TEST_F(TCPChannelTest, PeerClosingIsIOErrorFourAndStops)
{
    LoopbackPeer peer(LoopbackPeer::Mode::Manual);
    TestChannel& channel = Make(peer.Address(), PlatformLib::CT_Normal);
    Start(channel);
    ASSERT_TRUE(Working(channel));
    ASSERT_TRUE(WaitFor([&] { return peer.Accepted(); }));
    peer.CloseClient();
    ASSERT_TRUE(StepUntil([&] { return channel.IsEnded(); }, 500));
    EXPECT_EQ(channel.GetDetailedError(), PlatformLib::TCPError_IOError);
    // Both a close and garbage are IOError; the code tells them apart, with 4 for a closed
    // connection and 5 for a failure.
    EXPECT_EQ(channel.GetErrorCode(), 4);
}

TEST_F(TCPChannelTest, StopDrainsTheQueueBeforeClosing)
{
    LoopbackPeer peer(LoopbackPeer::Mode::Manual, nullptr, AF_INET, 4096);
    TestChannel& channel = BackedUpChannel(peer);
    ASSERT_TRUE(Working(channel));
    int i = 0;
    std::string expected = SendUntilQueued(channel, i);
    // 100 frames of 1,003 bytes add 100,300 bytes behind what is already queued, while the peer
    // reads nothing. That leaves the queue above the 90,000 checked below.
    for (int k = 0; k < 100; ++k, ++i) {
        const std::string body = NumberedBody(i, 1000);
        ASSERT_EQ(channel.SendMessage(body), 0);
        expected += Frame(body);
    }
    ASSERT_GT(channel.GetQueuedSendBytes(), 90000);
    // Stop only asks for the end. The 20 steps after it are 0.2 fake seconds in which the peer
    // reads nothing, so the channel has to stay open.
    channel.Stop();
    for (int k = 0; k < 20; ++k)
        Step();
    EXPECT_FALSE(channel.IsEnded()) << "the stop waits for the queue";
    std::string got;
    ASSERT_TRUE(StepUntil([&] {
        got += peer.Read(expected.size() - got.size(), 5);
        // Both conditions are needed: the channel ends after its queue is out, and the queue gets
        // out only while this loop keeps reading.
        return got.size() >= expected.size() && channel.IsEnded();
    }));
    EXPECT_TRUE(got == expected);
    EXPECT_FALSE(channel.HasError());
    EXPECT_TRUE(peer.ClientClosed());
}

TEST_F(TCPChannelTest, StopGivesUpOnAPeerThatNeverReads)
{
    LoopbackPeer peer(LoopbackPeer::Mode::Manual, nullptr, AF_INET, 4096);
    TestChannel& channel = BackedUpChannel(peer);
    ASSERT_TRUE(Working(channel));
    int i = 0;
    // The frames are not kept, because nobody reads them here; only the full queue matters.
    SendUntilQueued(channel, i);
    // Far more than any slack the sockets have left.
    for (int k = 0; k < 100; ++k, ++i)
        ASSERT_EQ(channel.SendMessage(NumberedBody(i, 1000)), 0);
    ASSERT_GT(channel.GetQueuedSendBytes(), 90000);
    channel.Stop();
    // Taken after Stop and before the next step, so the difference below covers the whole time
    // spent draining.
    const double begin = process_test_clock::Now();
    // 300 steps of 0.1 allow at most 30 fake seconds for giving up. The check after it makes sure
    // that the channel did not give up before its drain limit.
    ASSERT_TRUE(StepUntil([&] { return channel.IsEnded(); }, 300, 0.1));
    EXPECT_GE(process_test_clock::Now() - begin, DefaultTCPChannel::DrainLimit);
}

TEST_F(TCPChannelTest, FlushStepsTheChannelUntilItsQueueIsOut)
{
    LoopbackPeer peer(LoopbackPeer::Mode::Manual, nullptr, AF_INET, 4096);
    TestChannel& channel = BackedUpChannel(peer);
    ASSERT_TRUE(Working(channel));
    int i = 0;
    const std::string expected = SendUntilQueued(channel, i);
    ASSERT_TRUE(channel.IsSending());
    std::string got;
    // Flush keeps this thread until the queue is out, so the reading needs a thread of its own;
    // otherwise each side would wait for the other. The text read is looked at only after the
    // join.
    std::thread reader([&] { got = peer.Read(expected.size(), 10000); });
    channel.Flush();
    reader.join();
    EXPECT_FALSE(channel.IsSending());
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(Working(channel));
}

TEST_F(TCPChannelTest, SixtyFourChannelsOfMixedTypesLoseNothing)
{
    // Bounded load against echo peers of the test: 64 channels, 16 of each
    // type, 1,000 messages each, all open at once.
    PeerTls tls;
    tls.ca = &ca;
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    std::vector<TestChannel*> links;
    std::vector<std::vector<std::string>> sent(64);
    for (int i = 0; i < 64; ++i) {
        // The remainder spreads the four types evenly: channels 0, 4, 8 and so on are Normal, 1,
        // 5, 9 and so on are AES.
        const int type = i % 4;
        peers.emplace_back(new LoopbackPeer(LoopbackPeer::Mode::Echo, type >= 2 ? &tls : nullptr));
        links.push_back(&Make(peers.back()->Address(), eConnectionType(type)));
        links.back()->UseHandler();
    }
    ASSERT_TRUE(StepUntil([&] {
        // Any state from Work on ends the wait, so a failed start is reported by name in the loop
        // that follows.
        return std::all_of(links.begin(), links.end(), [](TestChannel* c) { return c->GetState() >= eProcessState::Work; });
    }));
    for (TestChannel* link : links)
        ASSERT_TRUE(Working(*link)) << PlatformLib::GetTCPDetailedErrorName(link->GetDetailedError()).chars();
    std::mt19937 random(99);
    for (int round = 0; round < 1000; ++round) {
        for (int i = 0; i < 64; ++i) {
            // The round number opens each body, so a missing or repeated message shifts the
            // comparison even if the sizes happen to match.
            sent[size_t(i)].push_back(NumberedBody(round, 1 + random() % 300));
            ASSERT_EQ(links[size_t(i)]->SendMessage(sent[size_t(i)].back()), 0) << i;
        }
        // A step after ten rounds: up to then a channel has gathered at most ten frames of 303
        // bytes, 3,030 bytes in all.
        if (round % 10 == 9)
            Step();
    }
    ASSERT_TRUE(StepUntil([&] {
        return std::all_of(links.begin(), links.end(), [](TestChannel* c) { return c->messages.size() >= 1000; });
    }, 20000));
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(Working(*links[size_t(i)])) << i;
        ASSERT_TRUE(links[size_t(i)]->messages == sent[size_t(i)]) << "channel " << i;
    }
}

// Against the local game server on 127.0.0.1, which sends every message on
// the test's channel back as it came.
namespace {

// The first byte of a message selects the server's channel; the same value is registered with the
// server in SetUp.
constexpr char kEchoChannel = 'T';

// A message on the echo channel, numbered so that a mix-up shows.
std::string EchoBody(int index, size_t size)
{
    // The channel byte counts towards the size, and at least one byte follows it: size 1 gives two
    // bytes, size 300 gives 300.
    return kEchoChannel + NumberedBody(index, std::max<size_t>(size, 2) - 1);
}

class TCPChannelGameServerTest : public TCPChannelTest {
protected:
    void SetUp() override
    {
        // The base class comes first, because it installs the clock and sets its own CA file,
        // which the server's file then replaces.
        TCPChannelTest::SetUp();
        ASSERT_TRUE(server.isRunning()) << server.startError();
        // The echo has to be registered before a channel sends its first message.
        server.echoChannel(uint8_t(kEchoChannel));
        settings = server.clientSettings();
        PlatformLib::SetCAFile(Qv::PureString(settings.caFile.c_str()));
        ASSERT_TRUE(PlatformLib::SetChannelKeyFromText(Qv::PureString(settings.channelKeyHex.c_str())));
    }
    void TearDown() override
    {
        // The channels are ended first, while the key they were started with is still set; the key
        // is reset after that.
        TCPChannelTest::TearDown();
        PlatformLib::ResetChannelKey();
    }

    // Sends one message once the queue has room for it, stepping the channel
    // meanwhile, as a sender that keeps its queue short does.
    bool SendPaced(TestChannel& channel, const std::string& body)
    {
        // Waits until the queued bytes and the body together stay below 65,536. An error ends the
        // wait too, since the queue of a broken channel may never shrink. If the wait runs out,
        // the message is still tried and the result of the send decides.
        StepUntil([&] { return channel.HasError() || channel.GetQueuedSendBytes() + int(body.size()) < 64 * 1024; });
        return channel.SendMessage(body) == 0;
    }

    zztest::TestGameServer server;
    zztest::GameServerClientSettings settings;
};

} // namespace

TEST_F(TCPChannelGameServerTest, FramedChannelsOfEveryTypeExchangeAMegabyteInOrder)
{
    std::vector<std::vector<std::string>> sentPerType;
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(PlatformLib::CTNames[type]);
        TestChannel& channel = Make(settings.addressForConnectionType(type), eConnectionType(type));
        channel.UseHandler();
        Start(channel);
        ASSERT_TRUE(Working(channel)) << PlatformLib::GetTCPDetailedErrorName(channel.GetDetailedError()).chars();

        // Mostly small messages, every tenth up to near a frame's limit.
        std::mt19937 random(4321 + unsigned(type));
        std::vector<std::string> sent;
        size_t bytes = 0;
        // Runs until at least 1,048,576 bytes have been sent for the type, whatever number of
        // messages that takes.
        for (int i = 0; bytes < (1u << 20); ++i) {
            sent.push_back(EchoBody(i, 1 + random() % (i % 10 == 0 ? 60000 : 700)));
            bytes += sent.back().size();
            ASSERT_TRUE(SendPaced(channel, sent.back())) << i;
            if (i % 8 == 0)
                Step();
        }
        ASSERT_TRUE(StepUntil([&] { return channel.messages.size() >= sent.size() || channel.HasError(); }, 20000));
        ASSERT_TRUE(Working(channel)) << PlatformLib::GetTCPDetailedErrorName(channel.GetDetailedError()).chars();
        ASSERT_EQ(channel.messages.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            ASSERT_TRUE(channel.messages[i] == sent[i]) << "message " << i << " of " << sent[i].size() << " bytes";
        EXPECT_FALSE(channel.IsSending());
        // The types run in order and an ASSERT leaves the test at the first failure, so the
        // position in this list equals the type. The move comes last, because the checks above
        // still need the list.
        sentPerType.push_back(std::move(sent));
    }
    // The server got each link's messages once and in order, on the link
    // type that serves the connection type (TLS serves types 2 and 3).
    std::vector<std::vector<std::string>> got(4);
    for (const zztest::GameServerReceivedMessage& m : server.receivedMessages()) {
        ASSERT_TRUE(m.connection >= 1 && m.connection <= 4) << m.connection;
        // The channels were opened one after another, so connection 1 belongs to type 0 and
        // connection 4 to type 3.
        const int type = int(m.connection) - 1;
        // Types 2 and 3 both map to link type 2: the smaller of 3 and 2 is 2.
        EXPECT_EQ(int(m.linkType), std::min(type, 2));
        got[size_t(type)].push_back(m.body);
    }
    for (int type = 0; type < 4; ++type)
        EXPECT_TRUE(got[size_t(type)] == sentPerType[size_t(type)]) << PlatformLib::CTNames[type];
}

TEST_F(TCPChannelGameServerTest, SixtyFourChannelsOfMixedTypesLoseNothing)
{
    // Bounded load: 64 channels, 16 of each type, all open at once, 1,000
    // messages each.
    constexpr int kChannels = 64;
    constexpr int kMessages = 1000;
    std::vector<TestChannel*> links;
    std::vector<std::vector<std::string>> sent(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        links.push_back(&Make(settings.addressForConnectionType(i % 4), eConnectionType(i % 4)));
        links.back()->UseHandler();
    }
    // Small steps: every start gets real time for its handshake well before
    // the start's limit on the fake clock.
    ASSERT_TRUE(StepUntil([&] {
        // Failed starts count as finished too and are named below. 5,000 steps of 0.002 add up to
        // ten fake seconds.
        return std::all_of(links.begin(), links.end(), [](TestChannel* c) { return c->GetState() >= eProcessState::Work; });
    }, 5000, 0.002));
    for (int i = 0; i < kChannels; ++i)
        ASSERT_TRUE(Working(*links[size_t(i)]))
            << i << ": " << PlatformLib::GetTCPDetailedErrorName(links[size_t(i)]->GetDetailedError()).chars();
    EXPECT_EQ(server.linkCount(), kChannels);

    std::mt19937 random(77);
    for (int round = 0; round < kMessages; ++round) {
        for (int i = 0; i < kChannels; ++i) {
            sent[size_t(i)].push_back(EchoBody(round, 1 + random() % 300));
            // Waiting for room in one queue steps the process manager, so the other channels move
            // on during that wait as well.
            ASSERT_TRUE(SendPaced(*links[size_t(i)], sent[size_t(i)].back())) << i;
        }
        if (round % 10 == 9)
            Step();
    }
    ASSERT_TRUE(StepUntil([&] {
        // A channel with an error counts as finished, so it does not hold the wait until the
        // limit; the loop below then names it.
        return std::all_of(links.begin(), links.end(),
                           [](TestChannel* c) { return c->messages.size() >= size_t(kMessages) || c->HasError(); });
    }, 20000));
    for (int i = 0; i < kChannels; ++i) {
        ASSERT_TRUE(Working(*links[size_t(i)]))
            << i << ": " << PlatformLib::GetTCPDetailedErrorName(links[size_t(i)]->GetDetailedError()).chars();
        // Goes on after a mismatch, so one run shows each channel that differs and how many
        // messages it got.
        EXPECT_TRUE(links[size_t(i)]->messages == sent[size_t(i)]) << "channel " << i << " got "
                                                                  << links[size_t(i)]->messages.size();
    }
}
