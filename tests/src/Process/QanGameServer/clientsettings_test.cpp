// The client settings file of a game server: each valid key sets its
// setting; an unusable value, a missing or unparsable file give one log line
// naming the file (and the key, never the value).
#include <gtest/gtest.h>

#include <string>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/QanGameServer/AccountSettings.h"
#include "Process/QanGameServer/ClientSettingsFile.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/systeminfo.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "accounttext.h"

namespace {

using accounttest::Text;

// Each key stands on its own line as "Key = value", the form Replaced() searches for. The two
// addresses differ in their port, so mixed-up settings would show.
const char* const kFullFile = "# written by a test\n"
                              "GameServer = \"127.0.0.1:47100\"\n"
                              "CAFile = \"ca.pem\"\n"
                              "ProbeAddress = \"127.0.0.1:47101\"\n"
                              "ErrorReportHost = \"https://127.0.0.1:47443\"\n"
                              "NetworkType = 2\n"
                              "GameConfigURL = \"https://127.0.0.1:47443/config_0123.qvp\"\n";

// Writes a settings file into a temporary folder and applies it. The settings are global, so
// TearDown() empties each one the file can set.
class ClientSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The certificate file has to exist, as a path to a missing one is refused; its content
        // plays no part here.
        ASSERT_TRUE(zztest::writeFile(m_Dir.file("ca.pem"), "not checked here\n"));
        m_Path = m_Dir.file("client.cfg");
    }
    void TearDown() override
    {
        AccountSettings::SetGameServerAddress(Qv::PureString());
        AccountSettings::SetProbeAddress(Qv::PureString());
        PlatformLib::SetCAFile(Qv::PureString(""));
        PlatformLib::SetErrorReportHost(Qv::PureString(""));
        // Here -1 stands for no forced type.
        Qv::setForcedNetworkType(-1);
        PlatformLib::GameServerTelemetryParameters::ParameterGame_config_url().SetLocalValue(Qv::String());
    }

    // Applies the text as the file; the lines logged meanwhile.
    bool Apply(const std::string& text, std::vector<std::string>& lines)
    {
        EXPECT_TRUE(zztest::writeFile(m_Path, text));
        // Starts after the file is written and ends with this function, so the lines are those of
        // this one call. They are copied out before the capture goes.
        zztest::LogCapture capture(Qv::log);
        // False does not mean that nothing was set: one unusable value gives false while the other
        // keys are still applied.
        const bool taken = AccountSettings::ApplyClientSettingsFile(Qv::PureString(m_Path.c_str()));
        lines = capture.lines;
        return taken;
    }

    // Swaps the line of one key in the full file. With "NetworkType" the range runs from that word
    // up to the line end, which stays, so the neighbouring lines are untouched. The key must occur
    // in the file, or replace() throws.
    static std::string Replaced(const std::string& key, const std::string& line)
    {
        std::string text = kFullFile;
        const size_t at = text.find(key + " = ");
        const size_t end = text.find('\n', at);
        return text.replace(at, end - at, line);
    }

    zztest::TempDir m_Dir;
    std::string m_Path;
};

TEST_F(ClientSettings, AWholeFileSetsEverySetting)
{
    std::vector<std::string> lines;
    EXPECT_TRUE(Apply(kFullFile, lines));
    // A file without faults logs nothing, so any line in the other tests stands for a refused
    // value or file.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(Text(AccountSettings::GetGameServerAddress()), "127.0.0.1:47100");
    EXPECT_EQ(Text(PlatformLib::GetCAFile()), m_Dir.file("ca.pem")) << "relative to the file";
    EXPECT_EQ(Text(AccountSettings::GetProbeAddress()), "127.0.0.1:47101");
    EXPECT_EQ(Text(PlatformLib::GetErrorReportHost()), "https://127.0.0.1:47443");
    EXPECT_EQ(Qv::getForcedNetworkType(), 2);
    EXPECT_EQ(Text(PlatformLib::GameServerTelemetryParameters::ParameterGame_config_url().Get()),
              "https://127.0.0.1:47443/config_0123.qvp");
}

TEST_F(ClientSettings, AnUnusableValueIsOneLineAndTheOthersStillCount)
{
    struct Case {
        const char* key;
        const char* line;
    };
    // Each row spoils one value: a missing or empty path, an address without a port, a list in
    // place of a text, http instead of https, a number out of range, a text in place of a number,
    // and a file URL.
    const Case cases[] = {
        {"CAFile", "CAFile = \"elsewhere/none.pem\""},
        {"CAFile", "CAFile = \"\""},
        {"ProbeAddress", "ProbeAddress = \"127.0.0.1\""},
        {"ProbeAddress", "ProbeAddress = [ \"127.0.0.1:1\" ]"},
        {"ErrorReportHost", "ErrorReportHost = \"http://127.0.0.1:80\""},
        {"NetworkType", "NetworkType = 7"},
        {"NetworkType", "NetworkType = \"wifi\""},
        {"GameConfigURL", "GameConfigURL = \"file:///etc/passwd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Empties the settings between rows, so the server address checked below must come from
        // this row's file. The folder, ca.pem and m_Path stay as they are.
        TearDown();
        std::vector<std::string> lines;
        EXPECT_FALSE(Apply(Replaced(c.key, c.line), lines));
        // An ASSERT, because the checks below index the first line.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(m_Path), std::string::npos);
        // Searched with its quotes, so the key must be named as such and not merely occur within
        // other words.
        EXPECT_NE(lines[0].find(std::string("\"") + c.key + "\""), std::string::npos);
        // The rest of the file is taken.
        EXPECT_EQ(Text(AccountSettings::GetGameServerAddress()), "127.0.0.1:47100");
    }
}

// The server address is the condition for the rest: without a usable one, even a valid probe
// address is left out. A file that does not parse is dropped whole, although its first line alone
// would be fine.
TEST_F(ClientSettings, WithoutAUsableServerNothingIsTaken)
{
    struct Case {
        const char* text;
        const char* named;
    };
    const Case cases[] = {
        {"GameServer = \"127.0.0.1\"\nProbeAddress = \"127.0.0.1:47101\"\n", "\"GameServer\""},
        {"GameServer = \"[::1\"\nProbeAddress = \"127.0.0.1:47101\"\n", "\"GameServer\""},
        {"GameServer = \"host:99999\"\nProbeAddress = \"127.0.0.1:47101\"\n", "\"GameServer\""},
        {"GameServer = \"127.0.0.1:1\"\nProbeAddress = [ \n", "does not parse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        EXPECT_FALSE(Apply(c.text, lines));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(m_Path), std::string::npos);
        EXPECT_NE(lines[0].find(c.named), std::string::npos);
        // No row may set the probe address, so this holds without a reset between rows.
        EXPECT_TRUE(AccountSettings::GetProbeAddress().isEmpty());
    }
    zztest::LogCapture capture(Qv::log);
    // This file was never written; a missing file is reported like a bad one, with a single line
    // naming it.
    EXPECT_FALSE(AccountSettings::ApplyClientSettingsFile(Qv::PureString(m_Dir.file("none.cfg").c_str())));
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find(m_Dir.file("none.cfg")), std::string::npos);
}

TEST_F(ClientSettings, HostAndPort)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // Ports run from 1 to 65535, so 0 and 65536 fail. An IPv6 address needs brackets, as in
    // "::1:80" the port could not be told from the address. "host:0000080" fails for its leading
    // zeros, though its value would be in range.
    const Case cases[] = {
        {"127.0.0.1:47100", true}, {"localhost:1", true},  {"[::1]:65535", true},   {"127.0.0.1", false},
        {":47100", false},         {"host:", false},       {"host:0", false},       {"host:65536", false},
        {"::1:80", false},         {"a b:80", false},      {"host:80x", false},     {"host:0000080", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountSettings::IsHostPort(Qv::PureString(c.text)), c.ok) << c.text;
}

} // namespace
