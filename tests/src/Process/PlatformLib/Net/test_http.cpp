// HTTP requests as processes against the loopback HTTP(S) test server: the
// outcome of bodies, empty replies, error pages, stalls, cancels, refused
// schemes and certificates, posted bodies and replies over the size limit;
// completions only inside the process manager's update; logs without
// queries.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Net/UrlDriver.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "support/logcapture.h"
#include "support/net/testserver.h"
#include "net_test_reply.h"

using PlatformLib::DataBuffer;
using PlatformLib::IphoneHTTP;
using PlatformLib::RCOReference;

namespace {

using Clock = std::chrono::steady_clock;

// Steps the process manager as frames do until the request has finished.
bool RunUntilFinished(IphoneHTTP* request, double seconds = 10.0)
{
    // The limit is real time on a steady clock, so a request that never ends gives false here
    // instead of hanging the test run.
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        PlatformLib::gProcessManager.Update();
        // The state is looked at right after the update, since that is where a finished transfer
        // reaches its request.
        if (request->GetState() == PlatformLib::eProcessState::Finished)
            return true;
        // The short pause keeps the loop from spinning while the loopback server works on its
        // reply.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Steps until the request's transfer has gone out to the driver.
bool SendOut()
{
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (cUrlDriver::Get().GetActiveCount() == 0 && Clock::now() < end)
        PlatformLib::gProcessManager.Update();
    // Exactly one active transfer counts as success, so the caller must have no other transfer
    // under way. After a timeout the count is still 0 and the result is false.
    return cUrlDriver::Get().GetActiveCount() == 1;
}

std::string BodyText(IphoneHTTP* request)
{
    RCOReference<DataBuffer> body = request->GetResponseBody();
    // A missing buffer gets a text of its own, so it cannot be mistaken for a buffer of length 0.
    if (!body)
        return "<none>";
    return std::string(body->GetData(), static_cast<size_t>(body->GetLength()));
}

// Without a body the reference is null and the request goes out as a GET; with one it becomes a
// POST. Nothing more is needed to start it, because the process manager's updates carry it on.
RCOReference<IphoneHTTP> Get(const std::string& url, RCOReference<DataBuffer> body = RCOReference<DataBuffer>())
{
    return RCOReference<IphoneHTTP>(new IphoneHTTP(Qv::PureString(url.c_str()), body));
}

// Four patterns recur in the tests below. A success has code 0, the HTTP status and the body. An
// error status has -1 with the status and the error page, if there was one. A transfer that failed
// has -1 and a response code of -1. A failure after a cancel, or a URL that cannot be used, has -2
// and a response code of 0.
struct Outcome {
    bool error;
    int errorCode;
    int responseCode;
    std::string body;
};

void ExpectOutcome(IphoneHTTP* request, const Outcome& expected)
{
    EXPECT_EQ(request->HasError(), expected.error);
    EXPECT_EQ(request->GetErrorCode(), expected.errorCode);
    EXPECT_EQ(request->GetResponseCode(), expected.responseCode);
    EXPECT_EQ(BodyText(request), expected.body);
}

// The driver, its CA file and the two limits are shared by the whole process, so what a test
// changes in them has to be put back before the next one runs.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isRunning());
        // The test server's certificate comes from its own CA, and without this setting the HTTPS
        // requests of the tests would fail in the handshake.
        cUrlDriver::Get().SetCaFile(Qv::PureString(m_server.caFile().c_str()));
    }
    void TearDown() override
    {
        // A test that failed early may leave a transfer behind, and SendOut in the next test would
        // count it as its own.
        cUrlDriver::Get().CancelAll();
        cUrlDriver::Get().SetCaFile(Qv::PureString());
        PlatformLib::SetHttpTimeLimit(30.0);
        // The limits are set back to 30 seconds and 16 MiB, which is 16,777,216 bytes, after tests
        // that lower them to fractions of a second or 1000 bytes.
        PlatformLib::SetHttpBodyLimit(16ll * 1024 * 1024);
    }
    std::string Url(const std::string& path) const { return m_server.origin() + path; }

    zztest::TestServer m_server{true};
};

using net_test::Reply;

// A success without a body counts as a failure: both the empty 200 and the 204 are reported as 404
// with code -1. An error status keeps its own number, with its page as the body or none if the
// page was empty.
TEST_F(HttpTest, RepliesByStatusAndLength)
{
    struct Case {
        const char* path;
        zztest::ScriptedReply reply;
        Outcome outcome;
    };
    // The redirect leads to another scripted path, and the request is expected to report the 200
    // and the body found there, not the 302.
    zztest::ScriptedReply redirect = Reply(302, "");
    redirect.headers.push_back({"Location", "/body"});
    const Case cases[] = {
        {"/body", Reply(200, "hello"), {false, 0, 200, "hello"}},
        {"/created", Reply(201, "made"), {false, 0, 201, "made"}},
        {"/empty", Reply(200, ""), {true, -1, 404, "<none>"}},
        {"/nocontent", Reply(204, ""), {true, -1, 404, "<none>"}},
        {"/missing", Reply(404, "not here"), {true, -1, 404, "not here"}},
        {"/broken", Reply(500, ""), {true, -1, 500, "<none>"}},
        {"/redirect", redirect, {false, 0, 200, "hello"}},
    };
    // Every path is scripted before the first request goes out.
    for (const Case& c : cases)
        m_server.script(c.path, c.reply);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RCOReference<IphoneHTTP> request = Get(Url(c.path));
        EXPECT_EQ(request->GetName(), "HTTP");
        // Until a reply has been handled the response code is -1, which no HTTP status can be.
        EXPECT_EQ(request->GetResponseCode(), -1);
        ASSERT_TRUE(RunUntilFinished(request));
        ExpectOutcome(request, c.outcome);
    }
    // This covers the followed redirect as well, whose second request must also be a GET.
    for (const auto& received : m_server.requests())
        EXPECT_EQ(received.method, "GET");
}

TEST_F(HttpTest, AStalledReplyEndsAfterTheTimeLimit)
{
    // The limit is set before the request is made. The server holds its reply back for 3000 ms, so
    // an end within 2.5 seconds can only come from the limit of 0.5.
    PlatformLib::SetHttpTimeLimit(0.5);
    m_server.script("/stall", Reply(200, "late", 3000));
    RCOReference<IphoneHTTP> request = Get(Url("/stall"));
    const auto start = Clock::now();
    ASSERT_TRUE(RunUntilFinished(request));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2.5);
    ExpectOutcome(request, {true, -1, -1, "<none>"});
}

TEST_F(HttpTest, CancelWaitsForTheReply)
{
    m_server.script("/slow", Reply(200, "still wanted", 400));
    m_server.script("/slowmissing", Reply(404, "gone", 400));
    struct Case {
        const char* path;
        Outcome outcome;
    };
    // A good reply that arrives after the cancel is still delivered whole, while a 404 loses both
    // its status and its page and ends as -2 and 0.
    for (const Case& c : {Case{"/slow", {false, 0, 200, "still wanted"}}, Case{"/slowmissing", {true, -2, 0, "<none>"}}}) {
        SCOPED_TRACE(c.path);
        RCOReference<IphoneHTTP> request = Get(Url(c.path));
        // The transfer has to be under way first, so that the cancel meets a request that is
        // already waiting for its reply.
        ASSERT_TRUE(SendOut());
        request->Cancel();
        // Cancel by itself ends nothing, so the state is still Work until the reply has been
        // handled.
        EXPECT_EQ(request->GetState(), PlatformLib::eProcessState::Work);
        ASSERT_TRUE(RunUntilFinished(request));
        ExpectOutcome(request, c.outcome);
    }
    // A transport failure after the cancel.
    PlatformLib::SetHttpTimeLimit(0.3);
    m_server.script("/stall", Reply(200, "late", 2000));
    RCOReference<IphoneHTTP> request = Get(Url("/stall"));
    // This time no SendOut comes first, so the cancel is in place before the first step of the
    // loop. The request still runs into its limit of 0.3 seconds and then reports the cancelled
    // outcome instead of -1 and -1.
    request->Cancel();
    ASSERT_TRUE(RunUntilFinished(request));
    ExpectOutcome(request, {true, -2, 0, "<none>"});
}

TEST_F(HttpTest, RefusedSchemesMalformedUrlsAndUntrustedCertificatesReachNoServer)
{
    m_server.script("/body", Reply(200, "hello"));
    zztest::ScriptedReply toFtp = Reply(302, "");
    toFtp.headers.push_back({"Location", "ftp://127.0.0.1:" + std::to_string(m_server.port()) + "/body"});
    m_server.script("/toftp", toFtp);
    const std::string port = std::to_string(m_server.port());
    struct Case {
        std::string url;
        Outcome outcome;
    };
    // The ftp and gopher addresses use the test server's own port, so something does listen there
    // and the failure does not come from a closed port. The empty URL and the port 99999, which is
    // above the highest port 65535, give -2 and 0 instead of the -1 and -1 of a refused scheme.
    const Case cases[] = {
        {"file:///etc/hostname", {true, -1, -1, "<none>"}},
        {"ftp://127.0.0.1:" + port + "/body", {true, -1, -1, "<none>"}},
        {"gopher://127.0.0.1:" + port + "/body", {true, -1, -1, "<none>"}},
        {"", {true, -2, 0, "<none>"}},
        {"http://127.0.0.1:99999/body", {true, -2, 0, "<none>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        RCOReference<IphoneHTTP> request = Get(c.url);
        ASSERT_TRUE(RunUntilFinished(request));
        ExpectOutcome(request, c.outcome);
    }
    EXPECT_TRUE(m_server.requests().empty());

    // A redirect to another scheme is refused after the first request.
    RCOReference<IphoneHTTP> redirected = Get(Url("/toftp"));
    ASSERT_TRUE(RunUntilFinished(redirected));
    ExpectOutcome(redirected, {true, -1, -1, "<none>"});
    // The list was empty just before, so the one entry is the request for /toftp itself and the
    // ftp target was not asked for.
    EXPECT_EQ(m_server.requests().size(), 1u);

    // Without the test CA the server's certificate is not trusted.
    cUrlDriver::Get().SetCaFile(Qv::PureString());
    zztest::TestServer other(true);
    other.script("/body", Reply(200, "hello"));
    RCOReference<IphoneHTTP> untrusted = Get(other.origin() + "/body");
    ASSERT_TRUE(RunUntilFinished(untrusted));
    ExpectOutcome(untrusted, {true, -1, -1, "<none>"});
    // The handshake fails before any HTTP is sent, so the server has no request to record.
    EXPECT_TRUE(other.requests().empty());
}

TEST_F(HttpTest, ABodyIsPostedAsJson)
{
    m_server.script("/report", Reply(200, "thanks"));
    // The line break and the tab are there to show that the body arrives byte for byte, without
    // being reformatted.
    const std::string json = "{\n\t\"ReportVersion\": \"2\"\n}";
    RCOReference<IphoneHTTP> request =
        Get(Url("/report"), DataBuffer::Copy(json.data(), static_cast<int>(json.size())));
    ASSERT_TRUE(RunUntilFinished(request));
    ExpectOutcome(request, {false, 0, 200, "thanks"});
    const auto received = m_server.requests();
    // The count is asserted, not just expected, because the next lines index the first entry.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].headers.at("Content-Type"), "application/json");
    EXPECT_EQ(received[0].body, json);
}

TEST_F(HttpTest, AReplyOverTheSizeLimitKeepsNothing)
{
    // The limit itself is still allowed: 1000 bytes arrive whole, while 5000 fail.
    PlatformLib::SetHttpBodyLimit(1000);
    m_server.script("/exact", Reply(200, std::string(1000, 'e')));
    m_server.script("/large", Reply(200, std::string(5000, 'l')));
    zztest::ScriptedReply pieces = Reply(200, std::string(1500, 'p'));
    // Sent in small pieces, no single piece comes near the limit, so the 1500 bytes are refused
    // only if the total is counted as it grows. Nothing of what came before the limit is kept.
    pieces.bytewise = true;
    m_server.script("/pieces", pieces);
    struct Case {
        const char* path;
        Outcome outcome;
    };
    for (const Case& c : {Case{"/exact", {false, 0, 200, std::string(1000, 'e')}},
                          Case{"/large", {true, -1, -1, "<none>"}}, Case{"/pieces", {true, -1, -1, "<none>"}}}) {
        SCOPED_TRACE(c.path);
        RCOReference<IphoneHTTP> request = Get(Url(c.path));
        ASSERT_TRUE(RunUntilFinished(request));
        ExpectOutcome(request, c.outcome);
    }
    // Values that make no sense as limits are turned down with false, and the 1000 set at the
    // start stays in force.
    EXPECT_FALSE(PlatformLib::SetHttpBodyLimit(0));
    EXPECT_FALSE(PlatformLib::SetHttpTimeLimit(-1.0));
    EXPECT_EQ(PlatformLib::GetHttpBodyLimit(), 1000);
}

TEST_F(HttpTest, TheCompletionRunsOnlyInTheUpdateAndTheLogShowsNoQuery)
{
    // The reply waits a little after the request is recorded, so the loop
    // below stops stepping before the reply can arrive.
    m_server.script("/body", Reply(200, "hello", 150));
    m_server.script("/missing", Reply(404, "no"));
    // The capture starts before either request exists, so the counts at the end cover the log
    // lines of both.
    zztest::LogCapture log(PlatformLib::log_http);
    RCOReference<IphoneHTTP> request = Get(Url("/body?qd=123456789&token=secret"));
    // Steps until the request has gone out; then the reply arrives while
    // nothing steps, and nothing changes until the next update.
    ASSERT_TRUE(SendOut());
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (m_server.requests().empty() && Clock::now() < end) {
        PlatformLib::gProcessManager.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The pause is much longer than the server's delay of 150 ms, so the reply has had time to
    // arrive, yet without an update the request must look untouched.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(request->GetResponseCode(), -1);
    EXPECT_FALSE(request->GetResponseBody());
    EXPECT_NE(request->GetState(), PlatformLib::eProcessState::Finished);
    ASSERT_TRUE(RunUntilFinished(request));
    ExpectOutcome(request, {false, 0, 200, "hello"});
    // The query leaves the log but not the request: the server receives it in full.
    ASSERT_EQ(m_server.requests()[0].query, "qd=123456789&token=secret");

    RCOReference<IphoneHTTP> failing = Get(Url("/missing?qd=123456789"));
    ASSERT_TRUE(RunUntilFinished(failing));
    EXPECT_EQ(log.count("FAAA: " + Url("/body")), 1);
    EXPECT_EQ(log.count("FAAA: " + Url("/missing")), 1);
    // The first request succeeded, so the single error line belongs to the one answered with 404.
    EXPECT_EQ(log.count("DOWNLOAD ERROR: "), 1);
    EXPECT_EQ(log.countContaining("qd="), 0);
    EXPECT_EQ(log.countContaining("123456789"), 0);
    EXPECT_EQ(log.countContaining("?"), 0);
}

// Cancel only marks a request, but the program's shutdown and a stop end it
// and its transfer at once.
TEST_F(HttpTest, ShuttingDownOrStoppingEndsAWaitingRequest)
{
    m_server.script("/stall", Reply(200, "late", 3000));
    // Both ways of ending are run against the same stalled path. The second round relies on the
    // first having left no active transfer, since SendOut would otherwise return without stepping.
    for (bool shutDown : {true, false}) {
        SCOPED_TRACE(shutDown ? "shutdown" : "stop");
        RCOReference<IphoneHTTP> request = Get(Url("/stall"));
        ASSERT_TRUE(SendOut());
        if (shutDown)
            request->Shutdown();
        else
            request->Stop();
        // One second is well under the 3 seconds the server waits and the 30 of the time limit, so
        // neither can be what ended the request.
        ASSERT_TRUE(RunUntilFinished(request, 1.0));
        EXPECT_EQ(cUrlDriver::Get().GetActiveCount(), 0);
        EXPECT_EQ(request->GetResponseCode(), -1);
        EXPECT_FALSE(request->GetResponseBody());
    }
}

TEST(HttpLog, TheShownAddressLeavesOutQueryFragmentAndCredentials)
{
    struct Case {
        const char* url;
        const char* shown;
    };
    for (const Case& c : {Case{"https://h/p?q=1&id=2", "https://h/p"}, Case{"https://u:secret@h:1/p?x#y", "https://h:1/p"},
                          Case{"https://h/p#part", "https://h/p"}, Case{"https://token@h", "https://h"},
                          Case{"https://h/a@b", "https://h/a@b"}, Case{"h/p?q", "h/p"}, Case{"", ""}}) {
        SCOPED_TRACE(c.url);
        const Qv::String shown = IphoneHTTP::WithoutQuery(Qv::PureString(c.url));
        // The text of an empty string may be a null pointer, which std::string must not be built
        // from, so an empty literal takes its place.
        EXPECT_EQ(std::string(shown.chars() ? shown.chars() : "", static_cast<size_t>(shown.length())), c.shown);
    }
}

TEST(HttpDeathTest, HeaderFieldsStopTheProgram)
{
    // In this style googletest runs the test binary again for each death check instead of going on
    // in a plain fork, which matters in a program that has other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RCOReference<IphoneHTTP> request = Get("http://127.0.0.1:1/");
    // The call ends the child process only, so the request in this process is still there for the
    // second check and the shutdown.
    EXPECT_DEATH(request->SetRequestHeaderField(Qv::PureString("Accept"), Qv::PureString("*/*")), "header");
    EXPECT_DEATH(request->GetResponseHeaderField(Qv::ConstString("Server")), "header");
    // This test has no fixture to clean up after it, so it ends its own request and steps the
    // manager until the request is finished, leaving nothing for later tests.
    request->Shutdown();
    RunUntilFinished(request, 1.0);
}

} // namespace
