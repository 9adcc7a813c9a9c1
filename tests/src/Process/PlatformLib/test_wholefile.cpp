// Whole-file reads (what counts as read) and crash-safe whole-file writes
// (the new content whole, the owner's only, nothing left behind on failure).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Process/PlatformLib/WholeFile.h"
#include "support/testsupport.h"

namespace {

using PlatformLib::WholeFileRead;

// Builds from a C string, so the text ends at its first zero byte; the tests use it for paths and
// not for file contents.
Qv::PureString pure(const std::string& text)
{
    return Qv::PureString(text.c_str());
}

std::string str(const Qv::PureString& text)
{
    return text.length() > 0 ? std::string(text.chars(), std::size_t(text.length())) : std::string();
}

// Counts entries of the folder itself without descending, so a leftover temporary file shows up as
// one too many.
int entriesIn(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(WholeFile, OnlyAWholeRegularFileIsRead)
{
    zztest::TempDir dir;
    // The explicit length keeps the zero byte inside the content; a plain literal would stop after
    // "a".
    ASSERT_TRUE(zztest::writeFile(dir.file("plain"), std::string("a\0b\n", 4)));
    ASSERT_TRUE(zztest::writeFile(dir.file("empty"), ""));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
    const struct {
        const char* name;
        WholeFileRead result;
        std::string bytes;
    } cases[] = {
        {"plain", WholeFileRead::Read, std::string("a\0b\n", 4)},
        {"missing", WholeFileRead::Missing, ""},
        {"empty", WholeFileRead::Empty, ""},
        // A named pipe in the file's place never hangs the read.
        {"pipe", WholeFileRead::Unreadable, ""},
        {"folder", WholeFileRead::Unreadable, ""},
    };
    for (const auto& c : cases) {
        // Old content must be gone after every outcome, so a caller that ignores the result does
        // not go on with stale bytes.
        std::string bytes = "stale";
        EXPECT_EQ(PlatformLib::ReadWholeFile(pure(dir.file(c.name)), bytes), c.result) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
    std::string bytes = "stale";
    // An empty path is reported as a missing file.
    EXPECT_EQ(PlatformLib::ReadWholeFile(Qv::PureString(), bytes), WholeFileRead::Missing);
    EXPECT_EQ(bytes, "");

    // The room is asked once, for the file's size; no room, no read.
    int asked = 0;
    EXPECT_EQ(PlatformLib::ReadWholeFile(pure(dir.file("plain")),
                                         [&asked](unsigned size) -> Qv::u8* {
                                             // Returning null refuses the room, which ends the
                                             // read as Unreadable even though the file itself is
                                             // fine.
                                             ++asked;
                                             EXPECT_EQ(size, 4u);
                                             return nullptr;
                                         }),
              WholeFileRead::Unreadable);
    EXPECT_EQ(asked, 1);
}

TEST(WholeFile, AWriteReplacesTheFileWholeForTheOwnerOnly)
{
    zztest::TempDir dir;
    // Neither of the two levels exists yet; the write has to create both.
    const std::string folder = dir.file("new/folder");
    const std::string file = folder + "/records";
    Qv::String error;
    ASSERT_TRUE(PlatformLib::WriteWholeFile(pure(file), "first", 5, error));
    ASSERT_TRUE(PlatformLib::WriteWholeFile(pure(file), "second", 6, error));
    EXPECT_EQ(zztest::readFile(file), "second");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Nothing but the file is left in its folder.
    EXPECT_EQ(entriesIn(folder), 1);
    // The temporary file lies beside its target, so the rename stays within one file system, and
    // the process number keeps two processes from sharing a name.
    const std::string temporary = file + "." + std::to_string(::getpid()) + ".tmp";
    EXPECT_EQ(str(PlatformLib::TemporaryPath(pure(file))), temporary);
}

TEST(WholeFile, AFailedWriteSaysWhyAndLeavesWhatWasThere)
{
    zztest::TempDir dir;
    // A folder where the file should be: the rename fails.
    const std::string taken = dir.file("taken");
    ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
    Qv::String error;
    EXPECT_FALSE(PlatformLib::WriteWholeFile(pure(taken), "bytes", 5, error));
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(str(error).rfind("cannot rename: ", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    // Only the folder "taken" remains, so the failed write removed its temporary file.
    EXPECT_EQ(entriesIn(dir.path()), 1);

    // A file where its folder should be.
    ASSERT_TRUE(zztest::writeFile(dir.file("plain"), "kept"));
    // Cleared so that the next check cannot pass on the previous message.
    error.clear();
    EXPECT_FALSE(PlatformLib::WriteWholeFile(pure(dir.file("plain/records")), "bytes", 5, error));
    EXPECT_EQ(str(error).rfind("cannot create the folder: ", 0), 0u);
    EXPECT_EQ(zztest::readFile(dir.file("plain")), "kept");
    error.clear();
    // An empty path must fail with some reason given; the wording is not fixed here.
    EXPECT_FALSE(PlatformLib::WriteWholeFile(Qv::PureString(), "bytes", 5, error));
    EXPECT_GT(error.length(), 0);
}

} // namespace
