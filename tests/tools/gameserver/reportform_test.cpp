// The error-report form: the body check (17 names in order, text values,
// strict JSON) as a table of cases, and the form over HTTPS with the server's
// own certificate: stored reports, refused ones, bodies over 64 KiB, other
// paths, and a database created owner-only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <httplib.h>

#include "certificates.h"
#include "reportform.h"
#include "support/testsupport.h"

using namespace GameServerTool;

namespace {

// A report with the given values in place of the defaults.
std::string Report(const std::vector<std::pair<size_t, std::string>>& raw = {})
{
    const std::vector<std::string>& names = errorReportNames();
    std::string body = "{";
    for (size_t i = 0; i < names.size(); ++i) {
        std::string value = "v";
        // An index past the last name matches nothing and is silently ignored; if an index is
        // given twice, the later value wins.
        for (const auto& r : raw)
            if (r.first == i)
                value = r.second;
        // The value goes in without any escaping, so callers write it as JSON source. That is what
        // lets the table pass in a raw line break or a bare quote to make a broken body.
        body += (i ? ",\n\t\"" : "\n\t\"") + names[i] + "\":\"" + value + "\"";
    }
    // The last two bytes are a line break and the brace. The missing-name and extra-name checks
    // below count on exactly this ending.
    return body + "\n}";
}

TEST(ErrorReportCheck, Table)
{
    struct Case {
        std::string body;
        bool ok;
    } const cases[] = {
        {Report(), true},
        {Report({{7, "Bob \\\"the\\\"\\nname\\\\ \\u00e9"}}), true},
        {Report({{16, ""}}), true},
        {"", false},
        {"[]", false},
        {"{}", false},
        {Report().substr(0, Report().size() - 1), false},          // not closed
        {Report() + "x", false},                                  // bytes after it
        {Report({{7, "raw\nbreak"}}), false},                     // control byte in a text
        {Report({{7, "bad\\q"}}), false},                         // unknown escape
        {Report({{7, "\\u12"}}), false},                          // short \u escape
        {Report({{7, "a\"b"}}), false},                           // quote ends the text early
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(checkErrorReport(c.body, reason), c.ok) << c.body << " / " << reason;
    }
    // Names out of order, one missing, one extra, a number value.
    std::string swapped = Report();
    // Both quotes are part of the match, which makes the 8 bytes; the new name is just as long, so
    // the number of names and the rest of the body stay as they were.
    swapped.replace(swapped.find("\"UserID\""), 8, "\"UserXX\"");
    std::string reason;
    EXPECT_FALSE(checkErrorReport(swapped, reason));
    // The reason has to give the name that was expected, not just say that the body is bad.
    EXPECT_NE(reason.find("UserID"), std::string::npos);
    std::string missing = Report();
    // This cuts through to the end and takes the closing brace along, so the check below adds it
    // again. Were the name not found, erase would throw instead of letting the test pass
    // unnoticed.
    missing.erase(missing.find(",\n\t\"Details\""), std::string::npos);
    EXPECT_FALSE(checkErrorReport(missing + "\n}", reason));
    std::string extra = Report();
    // Two bytes before the end is just ahead of the closing line break and brace, so the extra
    // member leaves the JSON well formed.
    extra.insert(extra.size() - 2, ",\n\t\"More\":\"x\"");
    EXPECT_FALSE(checkErrorReport(extra, reason));
    std::string number = Report();
    // 19 bytes cover the quoted name (15), the colon and the quoted v (3). The result is valid
    // JSON whose value is a number, not a text.
    number.replace(number.find("\"ReportVersion\":\"v\""), 19, "\"ReportVersion\":2");
    EXPECT_FALSE(checkErrorReport(number, reason));
}

class ErrorReportFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(ensureCertificates(dir.path(), "IP:127.0.0.1,DNS:localhost", files, error)) << error;
        // The certificate files must exist before the start. Port 0 lets the system pick a free
        // port, which port() then reports.
        ASSERT_TRUE(form.start("127.0.0.1", 0, files.certificate, files.key, dir.file("reports.db"), error)) << error;
        ASSERT_GT(form.port(), 0);
    }

    httplib::Result Post(const std::string& path, const std::string& body)
    {
        // Each call makes a new connection and checks the server against the test's own CA. If the
        // handshake fails, the result is empty, so callers assert it before they read the status.
        httplib::SSLClient client("127.0.0.1", form.port());
        client.set_ca_cert_path(files.caCertificate.c_str());
        client.enable_server_certificate_verification(true);
        return client.Post(path.c_str(), body, "application/json");
    }

    zztest::TempDir dir;
    CertificateFiles files;
    // Declared before the form and so destroyed after it: the form's log function writes here.
    std::vector<std::string> logLines;
    ErrorReportForm form{[this](const std::string& line) { logLines.push_back(line); }};
};

TEST_F(ErrorReportFormTest, StoresValidReportsAndRefusesOthers)
{
    // Value 11 is a marker that the log lines are searched for at the end.
    const std::string report = Report({{7, "Bob \\\"x\\\"\\n"}, {11, "secret-auth-id"}});
    httplib::Result ok = Post(kReportPath, report);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);

    httplib::Result bad = Post(kReportPath, "{\"ReportVersion\":\"2\"}");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);

    // The one value already has the full allowed size, so the names and quotes around it push the
    // body over the limit.
    httplib::Result large = Post(kReportPath, Report({{16, std::string(kMaxReportBody, 'd')}}));
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);

    httplib::Result elsewhere = Post("/other.php", report);
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->status, 404);

    const std::vector<std::string> stored = form.storedReports();
    ASSERT_EQ(stored.size(), 1u);
    // The text is kept byte for byte as it was sent, escapes and line breaks included.
    EXPECT_EQ(stored[0], report);
    // The log names the refusal but holds nothing of a body.
    for (const std::string& line : logLines)
        EXPECT_EQ(line.find("secret-auth-id"), std::string::npos) << line;

    struct stat info {};
    ASSERT_EQ(stat(dir.file("reports.db").c_str(), &info), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ErrorReportFormStart, UnusableFilesAndPortsNameThemselves)
{
    zztest::TempDir dir;
    CertificateFiles files;
    std::string error;
    ASSERT_TRUE(ensureCertificates(dir.path(), "IP:127.0.0.1", files, error)) << error;
    {
        ErrorReportForm form(nullptr);
        // The folder "missing" was never made, so the database can't be created there.
        EXPECT_FALSE(form.start("127.0.0.1", 0, files.certificate, files.key, dir.file("missing/reports.db"), error));
        EXPECT_NE(error.find("reports.db"), std::string::npos) << error;
    }
    {
        ErrorReportForm form(nullptr);
        EXPECT_FALSE(form.start("127.0.0.1", 0, dir.file("nothing.pem"), files.key, dir.file("r.db"), error));
        EXPECT_NE(error.find("nothing.pem"), std::string::npos) << error;
    }
    {
        // The first form stays alive to the end of this block and keeps its port taken while the
        // second one tries it.
        ErrorReportForm first(nullptr);
        ASSERT_TRUE(first.start("127.0.0.1", 0, files.certificate, files.key, dir.file("a.db"), error)) << error;
        ErrorReportForm second(nullptr);
        EXPECT_FALSE(second.start("127.0.0.1", first.port(), files.certificate, files.key, dir.file("b.db"), error));
        EXPECT_NE(error.find(std::to_string(first.port())), std::string::npos) << error;
    }
}

} // namespace
