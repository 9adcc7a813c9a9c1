// The error report's body (17 entries in order, one per line, values
// escaped so that any user name keeps the object valid), the settings
// that decide where reports go and whether credentials may use links
// without encryption, and how many reports of one operation go out.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "Process/PlatformLib/Net/GameServerErrorReport.h"
#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "reportform.h"
#include "support/process_test_clock.h"
#include "support/telemetryevents.h"
#include "net_test_text.h"

using namespace PlatformLib;

namespace {

using net_test::Text;

// Splits at line breaks and drops them; a break at the very end adds no empty line. A raw line
// break inside a value would raise the line count, which the tests below rely on.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(GameServerErrorReport, NeverConfiguredConnection)
{
    // Fields not set here show their defaults in the body: metric version -1, ids 0 and empty
    // texts.
    GameServerErrorReportFields f;
    f.m_TitleID = "UNKNOWN";
    f.m_Operation = "Connection";
    f.m_ErrorCode = 13;
    f.m_Platform = 5;
    f.m_AuthType = 0;
    f.m_ConnectionState = 0;
    const std::string body = Text(BuildErrorReportBody(f));
    const std::vector<std::string> lines = Lines(body);
    // The 17 entries plus one line for each brace. It is an ASSERT because the lines are indexed
    // below.
    ASSERT_EQ(lines.size(), 19u) << body;
    EXPECT_EQ(lines.front(), "{");
    EXPECT_EQ(lines.back(), "}");
    const char* const expected[] = {
        "\t\"ReportVersion\":\"2\",", "\t\"GameServerURL\":\"\",", "\t\"DeviceName\":\"\",",
        "\t\"Platform\":\"iOS\",",    "\t\"OSVersion\":\"\",",     "\t\"DeviceID\":\"0\",",
        "\t\"UserID\":\"0\",",        "\t\"UserName\":\"\",",      "\t\"TitleID\":\"UNKNOWN\",",
        "\t\"TitleVersion\":\"\",",   "\t\"MetricVersion\":\"-1\",", "\t\"AuthID\":\"\",",
        "\t\"AuthType\":\"Google\",", "\t\"ConnectionState\":\"Disconnected\",", "\t\"Operation\":\"Connection\",",
        "\t\"ErrorMessage\":\"Timeout\",", "\t\"Details\":\"\"",
    };
    // The + 1 skips the opening brace. The last expected entry has no comma, as the object closes
    // after it.
    for (int i = 0; i < ErrorReportEntryCount; ++i)
        EXPECT_EQ(lines[static_cast<size_t>(i) + 1], expected[i]);
}

TEST(GameServerErrorReport, NumbersNamesAndUnnamedValues)
{
    GameServerErrorReportFields f;
    // The largest 64-bit value, which would print as -1 if it were treated as signed.
    f.m_DeviceID = 18446744073709551615ull;
    f.m_UserID = 1234567890123ull;
    f.m_MetricVersion = 3589;
    f.m_Platform = 12;          // no name
    f.m_AuthType = 7;           // "Qan"
    f.m_ConnectionState = 9;    // no name
    f.m_ErrorCode = 200;        // no name
    const std::vector<std::string> lines = Lines(Text(BuildErrorReportBody(f)));
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[4], "\t\"Platform\":\"\",");
    EXPECT_EQ(lines[6], "\t\"DeviceID\":\"18446744073709551615\",");
    EXPECT_EQ(lines[7], "\t\"UserID\":\"1234567890123\",");
    EXPECT_EQ(lines[11], "\t\"MetricVersion\":\"3589\",");
    EXPECT_EQ(lines[13], "\t\"AuthType\":\"Qan\",");
    EXPECT_EQ(lines[14], "\t\"ConnectionState\":\"\",");
    EXPECT_EQ(lines[16], "\t\"ErrorMessage\":\"\",");
}

TEST(GameServerErrorReport, HostileTextsStayOneValueEach)
{
    GameServerErrorReportFields f;
    f.m_UserName = "Bob \"the\"\nname\\";
    f.m_Details = "\",\"Injected\":\"1";
    const std::vector<std::string> lines = Lines(Text(BuildErrorReportBody(f)));
    // The user name contains a real line break, so 19 lines show that it was escaped and did not
    // split its entry.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[8], "\t\"UserName\":\"Bob \\\"the\\\"\\nname\\\\\",");
    EXPECT_EQ(lines[17], "\t\"Details\":\"\\\",\\\"Injected\\\":\\\"1\"");
}

TEST(GameServerErrorReport, TheServersFormAcceptsEveryBody)
{
    // Starts with the default fields, so the form is first tried on a body whose texts are mostly
    // empty, then on one full of characters that need escaping.
    GameServerErrorReportFields f;
    std::string reason;
    EXPECT_TRUE(GameServerTool::checkErrorReport(Text(BuildErrorReportBody(f)), reason)) << reason;
    // Quotes, line breaks, control bytes and backslashes in any text.
    f.m_UserName = "Bob \"the\"\nname\\";
    // The length is given explicitly: a, two control bytes, a tab and b make 5.
    f.m_AuthID = Qv::String("a\x01\x1f\tb", 5);
    f.m_Details = "\",\"Injected\":\"1";
    f.m_ServerAddress = "127.0.0.1:47100";
    EXPECT_TRUE(GameServerTool::checkErrorReport(Text(BuildErrorReportBody(f)), reason)) << reason;
}

TEST(GameServerErrorReportSettings, AddressOnlyForHttpsHosts)
{
    struct Case {
        const char* host;
        const char* url;
    } const cases[] = {
        {"", ""},
        {"http://reports.example.org", ""},
        {"ftp://reports.example.org", ""},
        {"https://", ""},
        {"reports.example.org", ""},
        {"https://reports.example.org", "https://reports.example.org/error_postback/error.php"},
        {"https://127.0.0.1:47443/", "https://127.0.0.1:47443/error_postback/error.php"},
        {"HTTPS://host", "HTTPS://host/error_postback/error.php"},
    };
    for (const Case& c : cases) {
        // The host is kept as given even when no URL can be made from it. A closing slash is not
        // doubled, and the scheme matches in capitals too, with its spelling kept in the URL.
        SetErrorReportHost(c.host);
        EXPECT_EQ(Text(GetErrorReportHost()), c.host);
        EXPECT_EQ(Text(GetErrorReportURL()), c.url) << c.host;
    }
    // The setting outlives the test, so it goes back to empty, which yields no report URL.
    SetErrorReportHost("");
}

TEST(GameServerErrorReportSettings, CredentialsOnUnencryptedLinksDefaultOff)
{
    // Reads the value before any call here has set it, so code that runs earlier in the process
    // must leave the setting off, as this test does at its end.
    EXPECT_FALSE(GetCredentialsOnUnencryptedLinks());
    SetCredentialsOnUnencryptedLinks(true);
    EXPECT_TRUE(GetCredentialsOnUnencryptedLinks());
    SetCredentialsOnUnencryptedLinks(false);
    EXPECT_FALSE(GetCredentialsOnUnencryptedLinks());
}

} // namespace

// ---------------------------------------------------------------------------
// How many reports go out

namespace {

// Counts recorded error events whose first parameter is the operation. The parameter count is
// checked before the first one is read, so events of another shape are skipped.
int ReportsOf(const std::string& operation)
{
    int n = 0;
    for (const auto& e : GameServerTelemetry::Get()->GetRecordedEvents())
        if (Text(e.typeName) == "GameServerError" && e.parameters.getCount() == 3 &&
            Text(e.parameters[0].GetText()) == operation)
            ++n;
    return n;
}

} // namespace

TEST(GameServerErrorReportLimit, AnOperationThatKeepsFailingIsReportedAFewTimesAnHour)
{
    // The test clock replaces waiting, and the limits are reset so that reports from earlier tests
    // don't use up this hour's share.
    process_test_clock::Install();
    ResetErrorReportLimits();
    zztest::RecordTelemetryEvents();
    // A server answering 208 to every request, for an hour.
    for (int i = 0; i < 700; ++i) {
        ReportError(Qv::PureString("LimitTestSyncAll"), static_cast<eGameServerErrorCode>(208),
                    Qv::PureString("Working"), nullptr);
        // 700 steps of about 5.14 seconds add up to 3599, one second short of the hour, so the
        // whole loop falls within the first report's hour.
        process_test_clock::Step(3599.0 / 700.0);
    }
    EXPECT_EQ(ReportsOf("LimitTestSyncAll"), MaxErrorReportsPerHour);
    // Another operation has its own count.
    ReportError(Qv::PureString("LimitTestStorage"), eGameServerErrorCode_Timeout, Qv::PureString(), nullptr);
    EXPECT_EQ(ReportsOf("LimitTestStorage"), 1);
    // The next hour reports again.
    process_test_clock::Step(2.0);
    // The clock now stands at 3601 seconds, just past the hour, so this report goes out and adds
    // one to the count.
    ReportError(Qv::PureString("LimitTestSyncAll"), eGameServerErrorCode_Timeout, Qv::PureString(), nullptr);
    EXPECT_EQ(ReportsOf("LimitTestSyncAll"), MaxErrorReportsPerHour + 1);
    // The connection's report (its check for internet) is never held back.
    for (int i = 0; i < 3 * MaxErrorReportsPerHour; ++i)
        ReportError(Qv::PureString("LimitTestConnection"), eGameServerErrorCode_Timeout, Qv::PureString(), nullptr,
                    false);
    // The last argument, false, turns the limit off for these calls. They come at one moment of
    // the test clock, and still each is counted.
    EXPECT_EQ(ReportsOf("LimitTestConnection"), 3 * MaxErrorReportsPerHour);
    // The checks above are EXPECTs, which carry on after a failure, so this cleanup is still
    // reached. A failing ASSERT would return early and leave the test clock installed for later
    // tests.
    ResetErrorReportLimits();
    zztest::RecordTelemetryEvents();
    process_test_clock::Remove();
}
