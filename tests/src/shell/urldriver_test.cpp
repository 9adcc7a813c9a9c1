// The address driver over the loopback test server: a ping returns at once
// and reaches the server, an untrusted certificate lets no request through,
// the time limit and a cut answer end a transfer without a crash.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "platform_glue.h"
#include "support/net/testserver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Steps the process manager (as each frame does) until the driver has no
// transfer.
bool pollUntilIdle(double seconds)
{
    // The deadline makes a transfer that never ends a failed check in the caller instead of an
    // endless loop.
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        // Transfers advance only through this call. The count is read after it, so a transfer that
        // finishes in this step is noticed at once.
        PlatformLib::gProcessManager.Update();
        if (cUrlDriver::Get().GetActiveCount() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class UrlDriverTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves a test with its transfers still running, and their callbacks
        // refer to locals of that test. The driver is shared, so they are cancelled before the
        // next test starts.
        cUrlDriver::Get().CancelAll();
        // The driver keeps the CA file between tests, so the path of this test's server is taken
        // back.
        cUrlDriver::Get().SetCaFile(Qv::PureString());
    }
};

TEST_F(UrlDriverTest, APingReturnsBeforeTheAnswerAndReachesTheServer)
{
    zztest::TestServer server(true);
    ASSERT_TRUE(server.isRunning());
    zztest::ScriptedReply slow;
    slow.body = "ignored";
    // Three times the 0.5 seconds allowed below for the call itself: a ping that waited for the
    // answer would take at least 1.5 seconds and fail that check.
    slow.delayMilliseconds = 1500;
    server.script("/ping", slow);
    cUrlDriver::Get().SetCaFile(Qv::PureString(server.caFile().c_str()));

    const std::string address = server.origin() + "/ping?id=42&kind=device";
    const auto start = Clock::now();
    PingURL(Qv::PureString(address.c_str()));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 0.5);
    EXPECT_EQ(cUrlDriver::Get().GetActiveCount(), 1);
    ASSERT_TRUE(pollUntilIdle(10));
    const auto requests = server.requests();
    // An ASSERT, because the checks below index the first request and there must be one.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/ping");
    EXPECT_EQ(requests[0].query, "id=42&kind=device");
    EXPECT_EQ(requests[0].headers.at("Cache-Control"), "no-cache");
    EXPECT_EQ(requests[0].headers.at("Pragma"), "no-cache");
}

// A certificate from an authority the client does not trust, and one from a
// trusted authority for another host name: neither lets a request through.
TEST_F(UrlDriverTest, AnUntrustedCertificateLetsNoRequestThrough)
{
    struct Case {
        const char* names;
        bool trustTheTestCa;
    };
    // Each case breaks one condition only: the first has the right host names but an authority the
    // driver was not given, the second a known authority but a name that does not match.
    for (const Case& c : {Case{"IP:127.0.0.1,DNS:localhost", false}, Case{"DNS:elsewhere.invalid", true}}) {
        SCOPED_TRACE(c.names);
        zztest::TestServer server(true, c.names);
        ASSERT_TRUE(server.isRunning());
        server.script("/ping", zztest::ScriptedReply());
        cUrlDriver::Get().SetCaFile(Qv::PureString(c.trustTheTestCa ? server.caFile().c_str() : ""));
        // Both start at the opposite of what is expected (status 0, a result other than 0), so a
        // callback that never ran fails the checks.
        long status = -1;
        int result = 0;
        const std::string address = server.origin() + "/ping";
        // The callback writes to locals of this round by reference, so the transfer has to end
        // before the round does, which the polling below sees to.
        ASSERT_TRUE(cUrlDriver::Get().StartGet(Qv::PureString(address.c_str()), 10, [&](long s, int r) {
            status = s;
            result = r;
        }));
        ASSERT_TRUE(pollUntilIdle(10));
        EXPECT_NE(result, 0);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST_F(UrlDriverTest, CutAndBytewiseAnswersAndTheTimeLimit)
{
    zztest::TestServer server(false);
    ASSERT_TRUE(server.isRunning());
    zztest::ScriptedReply cut;
    cut.body = std::string(1000, 'c');
    // The body has 1000 bytes and the answer breaks off after 10, which must count as an error and
    // not as a short answer.
    cut.cutAfter = 10;
    server.script("/cut", cut);
    zztest::ScriptedReply bytewise;
    bytewise.body = "one byte at a time";
    bytewise.bytewise = true;
    server.script("/bytes", bytewise);
    zztest::ScriptedReply slow;
    // Half a second longer than the limit of 1 second given to this transfer below, while the
    // other two have 10 seconds.
    slow.delayMilliseconds = 1500;
    server.script("/slow", slow);

    struct Outcome {
        long status = -1;
        int result = -1;
    } cutOutcome, bytesOutcome, slowOutcome;
    // Makes a callback bound to one outcome by reference. The outcomes are declared before the
    // transfers start and must outlive them.
    auto record = [](Outcome& o) { return [&o](long s, int r) { o.status = s, o.result = r; }; };
    ASSERT_TRUE(cUrlDriver::Get().StartGet(Qv::PureString((server.origin() + "/cut").c_str()), 10, record(cutOutcome)));
    ASSERT_TRUE(cUrlDriver::Get().StartGet(Qv::PureString((server.origin() + "/bytes").c_str()), 10, record(bytesOutcome)));
    ASSERT_TRUE(cUrlDriver::Get().StartGet(Qv::PureString((server.origin() + "/slow").c_str()), 1, record(slowOutcome)));
    // The three transfers run side by side, and this waits for the last of them.
    ASSERT_TRUE(pollUntilIdle(10));
    EXPECT_NE(cutOutcome.result, 0);
    EXPECT_EQ(bytesOutcome.result, 0);
    EXPECT_EQ(bytesOutcome.status, 200);
    EXPECT_NE(slowOutcome.result, 0); // the time limit
    // An empty address is refused at the call, so no transfer starts.
    EXPECT_FALSE(cUrlDriver::Get().StartGet(Qv::PureString(""), 10));
}

} // namespace
