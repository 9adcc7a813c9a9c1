// The analytics client's event file: readable by the user alone, and bounded
// by its limit with one older file kept beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "_linux/AnalyticsClient.h"
#include "base/log.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace {

// Drives the process-wide analytics client through its file sink and checks what reaches the disk:
// permission bits, size and the numbers inside the events. Each test points the client at a path
// in its own temporary directory, logs numbered tick events and reads the file back. The client
// outlives a test, so the fixture turns reporting on beforehand and afterwards puts the sink and
// the limit back to fixed values.
class AnalyticsFile : public ::testing::Test {
protected:
    void SetUp() override { ThirdPartyReporting::setEnabled(true); }
    void TearDown() override
    {
        // Runs before m_dir is destroyed, so the client has left the file by the time its
        // directory goes.
        AnalyticsClient::Get().SetSink(AnalyticsClient::eSink::Null);
        AnalyticsClient::Get().SetFileLimit(AnalyticsClient::kDefaultFileLimit);
    }

    static unsigned Mode(const std::string& path)
    {
        struct stat info;
        // A failed stat gives 0, which differs from the expected 0600, so a missing file fails the
        // check too.
        return ::stat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
    }
    static void Log(int i)
    {
        // A named string keeps its characters alive until LogEvent returns.
        const std::string value = std::to_string(i);
        const AnalyticsClient::sParam param{Qv::PureString("n"), Qv::PureString(value.c_str())};
        AnalyticsClient::Get().LogEvent(Qv::PureString("tick"), &param, 1);
    }

    zztest::TempDir m_dir;
};

TEST_F(AnalyticsFile, IsTheUsersOwnWhetherNewOrFoundWider)
{
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        const std::string path = m_dir.file(existed ? "wide.jsonl" : "new.jsonl");
        if (existed) {
            ASSERT_TRUE(zztest::writeFile(path, "{\"event\":\"old\"}\n"));
            // Sets the mode explicitly, so the starting point is 0644 whatever the umask is.
            ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        }
        AnalyticsClient::Get().SetSink(AnalyticsClient::eSink::File, path);
        ASSERT_EQ(AnalyticsClient::Get().GetSink(), AnalyticsClient::eSink::File);
        Log(1);
        EXPECT_EQ(Mode(path), 0600u);
        // Searched for rather than compared whole, since the old line may still stand before it.
        EXPECT_NE(zztest::readFile(path).find("{\"event\":\"tick\",\"params\":[[\"n\",\"1\"]]}\n"), std::string::npos);
    }
}

TEST_F(AnalyticsFile, StaysWithinItsLimitKeepingOneOlderFile)
{
    const std::string path = m_dir.file("analytics.jsonl");
    // A file left by an earlier run counts toward the limit.
    ASSERT_TRUE(zztest::writeFile(path, std::string(150, 'x') + "\n"));
    // The 151 bytes already there leave room for one tick line of 38 bytes (189); a second would
    // make 227.
    AnalyticsClient::Get().SetFileLimit(200);
    AnalyticsClient::Get().SetSink(AnalyticsClient::eSink::File, path);
    zztest::LogCapture log(Qv::log);
    int moves = 0;
    auto size = std::filesystem::file_size(path);
    for (int i = 0; i < 100; ++i) {
        Log(i);
        const auto now = std::filesystem::file_size(path);
        ASSERT_LE(now, 200u) << i;
        // A move shows as a shrinking file, as the new one starts with a single line.
        moves += now < size ? 1 : 0;
        size = now;
    }
    // Lines are 38 or 39 bytes, so five fit into 200 and a hundred events need about twenty moves.
    EXPECT_GT(moves, 10);
    EXPECT_EQ(log.countContaining("analytics: the event file reached 200 bytes"), moves);
    EXPECT_EQ(Mode(path + ".1"), 0600u);
    // The older file ends where the newest begins; nothing is lost between.
    const std::string older = zztest::readFile(path + ".1");
    const std::string newest = zztest::readFile(path);
    const auto number = [](const std::string& text, size_t line) {
        // The 6 is the length of the searched text, so the number starts right after it and runs
        // to the next quote.
        const size_t at = text.find("[\"n\",\"", line) + 6;
        return std::stoi(text.substr(at, text.find('"', at) - at));
    };
    EXPECT_EQ(number(older, older.rfind("{\"event\"")) + 1, number(newest, 0));
    EXPECT_EQ(number(newest, newest.rfind("{\"event\"")), 99);
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
}

} // namespace
