// The program's log: the engine's channels reach standard error and the
// data folder's log file at the level chosen, the file is the last run's
// only and stays within its size.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "_linux/programlog.h"
#include "base/format.h"
#include "base/log.h"
#include "support/testsupport.h"

namespace {

// Reads in binary so the bytes compare exactly as written. A file that cannot be opened gives an
// empty string, not an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Flushes and rewinds first, because C requires a repositioning between writing a stream and
// reading it back. The stream stays open, and closing it is left to the test.
std::string readStream(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        text.append(buffer, n);
    return text;
}

// The engine's channels back at their start-up level when a test ends.
struct LevelsRestored {
    // Done in a destructor so that the level also comes back when a failed ASSERT returns from the
    // test early.
    ~LevelsRestored() { Qv::setLogLevelEverywhere(Qv::log, Qv::LogNotice); }
};

} // namespace

TEST(ProgramLog, LevelsByNameOrNumber)
{
    struct Case {
        const char* text;
        bool ok;
        Qv::LogLevel level;
    } cases[] = {
        {"debug", true, Qv::LogDebug},     {"NOTICE", true, Qv::LogNotice}, {"Info", true, Qv::LogInfo},
        {"warning", true, Qv::LogWarning}, {"error", true, Qv::LogError},   {"silent", true, Qv::LogSilent},
        {"0", true, Qv::LogDebug},         {"5", true, Qv::LogSilent},      {"6", false, Qv::LogDebug},
        {"", false, Qv::LogDebug},         {"warn", false, Qv::LogDebug},   {"warnings", false, Qv::LogDebug},
        {"-1", false, Qv::LogDebug},       {nullptr, false, Qv::LogDebug},
    };
    for (const Case& c : cases) {
        Qv::LogLevel level = Qv::LogDebug;
        EXPECT_EQ(Qv::ProgramLog::parseLevel(c.text, level), c.ok) << (c.text ? c.text : "null");
        // In the refused rows the level is only a filler and is not compared.
        if (c.ok) {
            EXPECT_EQ(level, c.level) << c.text;
        }
    }
}

TEST(ProgramLog, LinesReachTheErrorStreamAndTheFileAtTheLevel)
{
    // Declared before the logs, so it is destroyed after them and resets the levels last.
    LevelsRestored restore;
    zztest::TempDir folder;
    const std::string path = folder.file(Qv::ProgramLog::fileName);
    // The last run's file is replaced.
    std::ofstream(path) << "an old run\n";
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    {
        Qv::ProgramLog programLog;
        programLog.start(Qv::LogWarning, Qv::PureString(folder.path().c_str()), errors);
        const Qv::String& used = programLog.filePath();
        EXPECT_EQ(std::string(used.chars(), size_t(used.length())), path);
        // Here %n is the engine's own placeholder, filled by the fs32 argument, so 9 appears in
        // the line; it is not printf's %n.
        Qv::log_qv.log_(Qv::LogWarning, "glow configuration: type %n is not 0 to 3, kept as it was", Qv::fs32(9));
        Qv::log_qv.log_(Qv::LogNotice, "a notice under the level");
        Qv::log.log_(Qv::LogError, "from the root");
        programLog.stop();
        // Stopped: nothing more goes anywhere.
        Qv::log_qv.log_(Qv::LogError, "after the stop");
    }
    // The root channel is written as "engine". Comparing the whole text also proves that the old
    // run's line, the notice and the line after the stop are absent.
    const std::string expected = "warning qv: glow configuration: type 9 is not 0 to 3, kept as it was\n"
                                 "error engine: from the root\n";
    EXPECT_EQ(readStream(errors), expected);
    EXPECT_EQ(readFile(path), expected);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::fclose(errors);

    // At debug every channel speaks, whatever its own level was.
    std::FILE* more = std::tmpfile();
    Qv::ProgramLog debug;
    debug.start(Qv::LogDebug, Qv::PureString(""), more);
    EXPECT_EQ(debug.fileSink(), nullptr);
    // The line break inside the message comes out as a space, so one message stays one line.
    Qv::log_qv.log_(Qv::LogDebug, "two\nlines");
    debug.stop();
    EXPECT_EQ(readStream(more), "debug qv: two lines\n");
    std::fclose(more);
}

TEST(ProgramLog, TheFileStopsAtItsLimitWithOneClosingLine)
{
    std::FILE* stream = std::tmpfile();
    // Each line takes 33 bytes: 12 for "warning qv: ", 20 for the text and 1 for the line break.
    // The first fits in 60, the second would make 66, so the closing line takes its place and the
    // other three writes add nothing. The closing line itself may pass the limit: the stream ends
    // at 97 bytes.
    Qv::LogLineSink sink(stream, 60);
    const Qv::PureString text("twenty characters...");
    for (int i = 0; i < 5; ++i)
        sink.write(Qv::log_qv, Qv::LogWarning, text);
    const std::string line = "warning qv: twenty characters...\n";
    EXPECT_EQ(readStream(stream), line + "log file limit reached; further lines go to standard error only\n");
    EXPECT_TRUE(sink.full());
    std::fclose(stream);
}

TEST(ProgramLog, AFolderWithoutTheFileLeavesTheErrorStreamOnly)
{
    LevelsRestored restore;
    std::FILE* errors = std::tmpfile();
    Qv::ProgramLog programLog;
    // The folder is not created, so opening the file fails, and that failure is reported on the
    // error stream while logging goes on there.
    programLog.start(Qv::LogWarning, Qv::PureString("/nonexistent/zoruzoz"), errors);
    EXPECT_EQ(programLog.fileSink(), nullptr);
    EXPECT_EQ(programLog.filePath().length(), 0);
    Qv::log_qv.log_(Qv::LogWarning, "still said");
    programLog.stop();
    // Searched for parts rather than compared whole, so the wording around the system's error text
    // stays free.
    const std::string text = readStream(errors);
    EXPECT_NE(text.find("log file /nonexistent/zoruzoz/zoruzoz.log: No such file or directory"), std::string::npos)
        << text;
    EXPECT_NE(text.find("warning qv: still said\n"), std::string::npos) << text;
    std::fclose(errors);
}
