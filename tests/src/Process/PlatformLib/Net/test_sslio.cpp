// The TLS layer against a TLS server in memory (certificates from a test CA
// made at run time), and the per-thread client contexts.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/SSLConf.h"
#include "Process/PlatformLib/Net/SSLIO.h"
#include "net_test_layers.h"
#include "net_test_tls.h"
#include "support/net/testcerts.h"

using net_test::MemoryTlsServer;
using net_test::MemoryWire;
using net_test::MessageSink;
using PlatformLib::CommunicationBuffer;
using PlatformLib::RCOReference;
using PlatformLib::SSLConf;
using PlatformLib::SSLIO;
using zztest::TestCertificates;

namespace {

// The client layer between a wire in memory and a sink of plaintext.
struct Client {
    // Members are built in the order they are declared: first the wire, then the TLS layer on top
    // of it, then the sink on top of that. Each initialiser uses the member before it, so the
    // order must stay.
    RCOReference<MemoryWire> wire{new MemoryWire()};
    RCOReference<SSLIO> ssl{new SSLIO(wire, nullptr)};
    RCOReference<MessageSink> sink{new MessageSink(ssl)};

    // Swaps the bytes out and leaves the wire empty, so what the client wrote is carried to the
    // server once and not again in the next round.
    std::string TakeWire()
    {
        std::string bytes;
        bytes.swap(wire->wire);
        return bytes;
    }
    // Feeds bytes in pieces of the size (0: all at once); the first result other than 0.
    int Feed(const std::string& bytes, size_t piece = 0)
    {
        // For empty input the piece becomes 1 merely to keep the step above 0; the loop body does
        // not run and the result is 0.
        if (piece == 0)
            piece = bytes.size() ? bytes.size() : 1;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            // The last piece may be shorter: 10 bytes in pieces of 4 go in as 4, 4 and 2. The copy
            // gives NIOReceive a buffer it can write to.
            std::string part = bytes.substr(at, piece);
            const int r = ssl->NIOReceive(part.data(), int(part.size()));
            if (r != 0)
                return r;
        }
        return 0;
    }
    // Joins the messages and so loses their borders. Tests that care how the plaintext was cut
    // look at sink->messages instead.
    std::string Plaintext() const
    {
        std::string all;
        for (const std::string& m : sink->messages)
            all += m;
        return all;
    }
    int Send(const std::string& frame)
    {
        // NIOSend takes a writable pointer, so the frame is copied and the caller's string stays
        // as it was.
        std::string copy = frame;
        return ssl->NIOSend(copy.data(), int(copy.size()));
    }
};

// Carries the bytes both ways until neither side has more (bounded).
void Pump(Client& client, MemoryTlsServer& server)
{
    // The client speaks first in TLS, so its bytes go up before the server's answer comes down. A
    // round in which both are empty ends the exchange, and 20 rounds are the limit.
    for (int round = 0; round < 20; ++round) {
        const std::string up = client.TakeWire();
        const std::string down = server.Exchange(up);
        if (up.empty() && down.empty())
            return;
        // The result is ignored on purpose of the callers' checks: some tests expect the handshake
        // to fail and read that from NIOIsConnected afterwards.
        client.Feed(down);
    }
}

class SSLIOTest : public ::testing::Test {
protected:
    // The CA file is a setting outside the fixture and has to be in place before CreateClient.
    // TearDown changes it again so that it does not carry over into other tests.
    void SetUp() override { PlatformLib::SetCAFile(Qv::PureString(ca.caFile().c_str())); }
    void TearDown() override { PlatformLib::SetCAFile(Qv::PureString("")); }

    // A client started for host and carried through the handshake.
    void Connect(Client& client, MemoryTlsServer& server, bool legacy, const char* host = "localhost")
    {
        // A failure here leaves only this helper; the calling test goes on and its own checks then
        // fail too.
        ASSERT_EQ(client.ssl->CreateClient(legacy, Qv::PureString(host)), 0);
        EXPECT_FALSE(client.wire->wire.empty()) << "the client's first handshake message goes out at once";
        Pump(client, server);
    }

    TestCertificates ca;
};

} // namespace

TEST_F(SSLIOTest, HandshakeCompletesAndDataFlowsBothWays)
{
    // With false the client stays on TLS 1.2; with true it agrees on TLS 1.3 with the same kind of
    // server, as the version check below shows.
    for (bool legacy : {false, true}) {
        MemoryTlsServer server(ca, "DNS:localhost");
        Client client;
        Connect(client, server, legacy);
        EXPECT_EQ(client.ssl->NIOIsConnected(), 0) << legacy;
        EXPECT_TRUE(server.IsHandshakeFinished());
        EXPECT_EQ(server.Version(), legacy ? TLS1_3_VERSION : TLS1_2_VERSION);

        EXPECT_EQ(client.Send("hello server"), 0);
        server.Exchange(client.TakeWire());
        EXPECT_EQ(server.received, "hello server");
        EXPECT_EQ(client.Feed(server.Encrypt("hello client")), 0);
        EXPECT_EQ(client.Plaintext(), "hello client");
    }
}

TEST_F(SSLIOTest, AnAddressLiteralIsCheckedAsAnAddress)
{
    struct Case {
        const char* names;
        const char* host;
        int connected;
    } cases[] = {
        {"IP:127.0.0.1", "127.0.0.1", 0},
        {"IP:::1", "::1", 0},
        {"DNS:localhost", "127.0.0.1", 5},
        {"IP:127.0.0.2", "127.0.0.1", 5},
    };
    for (const Case& c : cases) {
        MemoryTlsServer server(ca, c.names);
        Client client;
        Connect(client, server, false, c.host);
        EXPECT_EQ(client.ssl->NIOIsConnected(), c.connected) << c.names << " " << c.host;
    }
}

TEST_F(SSLIOTest, RefusedPeersFailAtOnce)
{
    // A certificate of another CA, one for another host, and a server that
    // only speaks TLS 1.3 to a TLS 1.2 client: the layer answers 5 as soon as
    // the handshake fails instead of waiting.
    TestCertificates otherCA("another CA");
    struct Case {
        const char* what;
        TestCertificates* issuer;
        const char* names;
        // Set in the last case alone, where the server's minimum of TLS 1.3 lies above the
        // client's maximum of TLS 1.2 and no common version is left.
        int minVersion;
        bool legacy;
    } cases[] = {
        {"wrong CA", &otherCA, "DNS:localhost", 0, false},
        {"other host", &ca, "DNS:otherhost.test", 0, false},
        {"TLS 1.3 only", &ca, "DNS:localhost", TLS1_3_VERSION, false},
    };
    for (const Case& c : cases) {
        MemoryTlsServer server(*c.issuer, c.names, c.minVersion);
        Client client;
        Connect(client, server, c.legacy);
        EXPECT_EQ(client.ssl->NIOIsConnected(), 5) << c.what;
        EXPECT_TRUE(client.ssl->HasFailed()) << c.what;
        // A handshake that the server alone considers finished would be tolerated. What must not
        // happen is that the server also received application data.
        EXPECT_FALSE(server.IsHandshakeFinished() && server.received.size()) << c.what;
        // Nothing further goes through a failed layer.
        EXPECT_EQ(client.Send("secret"), 5) << c.what;
        std::string more = "x";
        EXPECT_EQ(client.ssl->NIOReceive(more.data(), 1), 5) << c.what;
    }
    // The version-flexible client agrees on TLS 1.3 with the same server.
    MemoryTlsServer server(ca, "DNS:localhost", TLS1_3_VERSION);
    Client client;
    Connect(client, server, true);
    EXPECT_EQ(client.ssl->NIOIsConnected(), 0);
}

TEST_F(SSLIOTest, NoTrustWithoutAReadableCAFile)
{
    // No CA file, or one that cannot be read: only the system's trust store,
    // which does not know the test CA.
    for (const char* file : {"", "/nonexistent/ca.pem"}) {
        // Replaces the file chosen in SetUp. Server and host are those of the successful
        // handshake, so the missing trust alone explains the 5.
        PlatformLib::SetCAFile(Qv::PureString(file));
        MemoryTlsServer server(ca, "DNS:localhost");
        Client client;
        Connect(client, server, false);
        EXPECT_EQ(client.ssl->NIOIsConnected(), 5) << file;
    }
}

TEST_F(SSLIOTest, EmptyHostIsRefused)
{
    Client client;
    // Without a host there is no name to check the certificate against. The refusal comes before
    // the first handshake message, so the wire stays empty.
    EXPECT_EQ(client.ssl->CreateClient(false, Qv::PureString("")), 5);
    EXPECT_TRUE(client.wire->wire.empty());
}

TEST_F(SSLIOTest, FramesSentBeforeTheHandshakeLeaveInOrderAfterIt)
{
    MemoryTlsServer server(ca, "DNS:localhost");
    Client client;
    ASSERT_EQ(client.ssl->CreateClient(false, Qv::PureString("localhost")), 0);
    EXPECT_EQ(client.Send("first frame;"), 0);
    EXPECT_EQ(client.Send("second frame"), 0);
    // "first frame;" and "second frame" have 12 characters each, so 24 bytes of plaintext wait for
    // the handshake, and the largest possible send shrinks by the same 24.
    EXPECT_EQ(client.ssl->GetPendingOutput(), 24);
    EXPECT_EQ(client.ssl->NIOGetMaxSendSize(), CommunicationBuffer::Capacity - 24);
    Pump(client, server);
    EXPECT_EQ(client.ssl->NIOIsConnected(), 0);
    // Carries over whatever the pump has left on the wire; an empty exchange changes nothing if
    // the frames have already arrived.
    server.Exchange(client.TakeWire());
    EXPECT_EQ(server.received, "first frame;second frame");
    EXPECT_EQ(client.ssl->GetPendingOutput(), 0);
}

TEST_F(SSLIOTest, RecordFedBytewiseYieldsItsPlaintextOnce)
{
    MemoryTlsServer server(ca, "DNS:localhost");
    Client client;
    Connect(client, server, false);
    ASSERT_EQ(client.ssl->NIOIsConnected(), 0);

    const std::string record = server.Encrypt("one whole record");
    // Stops one byte short of the end. A TLS record can be verified only as a whole, so no
    // plaintext may appear before its last byte, which the line after the loop delivers.
    for (size_t i = 0; i + 1 < record.size(); ++i) {
        ASSERT_EQ(client.Feed(record.substr(i, 1)), 0);
        ASSERT_TRUE(client.sink->messages.empty()) << "plaintext before byte " << i + 1 << " of " << record.size();
    }
    ASSERT_EQ(client.Feed(record.substr(record.size() - 1)), 0);
    ASSERT_EQ(client.sink->messages.size(), 1u);
    EXPECT_EQ(client.sink->messages[0], "one whole record");

    // Several records in one delivery: their plaintext in order.
    client.sink->messages.clear();
    std::string three = server.Encrypt("A1"); // one statement each: records carry sequence numbers
    three += server.Encrypt("B22");
    three += server.Encrypt("C333");
    ASSERT_EQ(client.Feed(three), 0);
    EXPECT_EQ(client.Plaintext(), "A1B22C333");
    // And split at odd places.
    client.sink->messages.clear();
    // A TLS record holds at most 16,384 bytes of plaintext, so 40,000 bytes need at least three.
    // Feeding 777 bytes at a time also cuts records at places that are not their borders.
    std::string more = server.Encrypt(std::string(40000, 'x'));
    more += server.Encrypt("tail");
    ASSERT_EQ(client.Feed(more, 777), 0);
    EXPECT_EQ(client.Plaintext(), std::string(40000, 'x') + "tail");
}

TEST_F(SSLIOTest, PendingOutputNeverGrowsPastItsCapacity)
{
    Client client;
    ASSERT_EQ(client.ssl->CreateClient(false, Qv::PureString("localhost")), 0);
    // There is no server here, so the handshake never completes and all plaintext stays pending,
    // 10 bytes below the capacity.
    const std::string big(CommunicationBuffer::Capacity - 10, 'b');
    EXPECT_EQ(client.Send(big), 0);
    // With 10 bytes free, NIOCanSend answers 0 for 10 and 1 for 9, while a Send of exactly 10
    // bytes is still accepted below.
    EXPECT_EQ(client.ssl->NIOCanSend(10), 0);
    EXPECT_EQ(client.ssl->NIOCanSend(9), 1);
    EXPECT_EQ(client.ssl->NIOGetMaxSendSize(), 10);
    // A frame that does not fit is refused whole: the pending size stays unchanged, and the layer
    // still takes the next frame that fits.
    EXPECT_EQ(client.Send(std::string(11, 'c')), 5);
    EXPECT_EQ(client.ssl->GetPendingOutput(), CommunicationBuffer::Capacity - 10);
    EXPECT_EQ(client.Send(std::string(10, 'c')), 0);
    EXPECT_EQ(client.ssl->GetPendingOutput(), CommunicationBuffer::Capacity);
}

TEST_F(SSLIOTest, GarbageFromThePeerFailsTheLayer)
{
    for (bool afterHandshake : {false, true}) {
        MemoryTlsServer server(ca, "DNS:localhost");
        Client client;
        if (afterHandshake)
            Connect(client, server, false);
        else
            ASSERT_EQ(client.ssl->CreateClient(false, Qv::PureString("localhost")), 0);
        std::string garbage;
        // A fixed pattern that makes each run the same: the first bytes are 0, 138 and 25. A
        // leading 0 is not a valid TLS record type.
        for (int i = 0; i < 3000; ++i)
            garbage.push_back(char(i * 7919 % 251));
        EXPECT_EQ(client.Feed(garbage), 5) << afterHandshake;
        EXPECT_EQ(client.ssl->NIOIsConnected(), 5) << afterHandshake;
        EXPECT_TRUE(client.sink->messages.empty());
    }
}

TEST_F(SSLIOTest, UnconnectedLowerNeighbourAnswersFirst)
{
    struct NotYetWire : MemoryWire {
        int NIOIsConnected() override { return 2; }
    };
    RCOReference<NotYetWire> wire(new NotYetWire());
    RCOReference<SSLIO> ssl(new SSLIO(wire, nullptr));
    // The 2 comes from the wire below, which is asked first. CreateClient was not called, which is
    // why the send then answers 4.
    EXPECT_EQ(ssl->NIOIsConnected(), 2);
    std::string bytes = "x";
    EXPECT_EQ(ssl->NIOSend(bytes.data(), 1), 4) << "no TLS object yet";
}

TEST(SSLConf, ContextsArePerThread)
{
    SSLConf* conf = SSLConf::Get();
    SSL_CTX* mine = conf->GetClientContext(false);
    SSL_CTX* mineLegacy = conf->GetClientContext(true);
    ASSERT_NE(mine, nullptr);
    // A second request on the same thread returns the same context, kept separately for each of
    // the two modes.
    EXPECT_EQ(conf->GetClientContext(false), mine);
    EXPECT_NE(mineLegacy, mine);
    EXPECT_EQ(conf->GetClientContext(true), mineLegacy);
    SSL_CTX* theirs = nullptr;
    SSL_CTX* theirsAgain = nullptr;
    std::thread other([&] {
        theirs = conf->GetClientContext(false);
        theirsAgain = conf->GetClientContext(false);
    });
    // The join must come before the two pointers are read, as the other thread writes them.
    // Afterwards only their values are compared, since the contexts may have gone with their
    // thread.
    other.join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirs, theirsAgain);
    // Equal minimum and maximum pin this context to TLS 1.2. Peer verification is required in both
    // modes, so the flexible client is no less strict.
    EXPECT_EQ(SSL_CTX_get_min_proto_version(mine), TLS1_2_VERSION);
    EXPECT_EQ(SSL_CTX_get_max_proto_version(mine), TLS1_2_VERSION);
    EXPECT_EQ(SSL_CTX_get_verify_mode(mine), SSL_VERIFY_PEER);
    EXPECT_EQ(SSL_CTX_get_verify_mode(mineLegacy), SSL_VERIFY_PEER);
    EXPECT_GE(PlatformLib::GetSSLLockCount(), 1);
    EXPECT_LE(PlatformLib::GetSSLLockCount(), PlatformLib::MaxSSLLocks);
}
