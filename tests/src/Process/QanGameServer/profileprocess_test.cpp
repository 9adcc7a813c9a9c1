// The processes that read and write "profile.dat", run by the process manager
// on the fake clock over a documents folder of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/ProcessManager.h"
#include "Process/ProfileFileIO.h"
#include "Process/ZoruzozProfileProcess.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"
#include "profiletempfile.h"

namespace {

using accounttest::Tmp;

// SetUp sets only the path of the documents folder and does not create it, so a test that needs
// the folder makes it first, and the save test can see the save make it. The processes get no
// update of their own: they advance only when a test steps the fake clock.
class ProfileProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        process_test_clock::Install();
        m_folder = m_dir.file("Documents");
        setProfileFolder(Qv::PureString(m_folder.c_str()));
    }
    void TearDown() override
    {
        // The profile folder is set through a free function and outlasts the fixture object, so it
        // is reset here before the temporary folder's path goes stale for later tests.
        setProfileFolder(Qv::PureString());
        process_test_clock::Remove();
    }

    std::string ProfileFile() const { return m_folder + "/profile.dat"; }

    // Manager updates until the process has finished (at most 20).
    int RunToEnd(PlatformLib::Process& process)
    {
        // The result is the number of the update after which the process was first seen finished,
        // so tests can pin the exact count: 5 for a load, 2 for a save. A process still running
        // after 20 steps of 0.02 gives -1, which fails those comparisons instead of hanging the
        // test.
        for (int updates = 1; updates <= 20; ++updates) {
            process_test_clock::Step(0.02);
            if (process.GetState() == PlatformLib::eProcessState::Finished)
                return updates;
        }
        return -1;
    }

    static RCOReference<DataBuffer> Buffer(const std::string& bytes)
    {
        RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(bytes.size())));
        // memcpy needs valid pointers even for a length of zero, so an empty string skips it and
        // yields a buffer of size 0.
        if (!bytes.empty())
            memcpy(buffer->GetData(), bytes.data(), bytes.size());
        return buffer;
    }

    static mode_t Mode(const std::string& path)
    {
        struct stat info;
        // The mask drops the file type but keeps the set-id and sticky bits, so a comparison with
        // 0600 also fails if one of those is set. A path that cannot be examined gives 0, which
        // matches none of the expected modes.
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : mode_t(0);
    }

    zztest::TempDir m_dir;
    std::string m_folder;
};

TEST_F(ProfileProcessTest, TheFileNameIsBuiltFromTheDocumentsFolder)
{
    EXPECT_EQ(std::string(getProfileName().chars(), size_t(getProfileName().length())), ProfileFile());
}

TEST_F(ProfileProcessTest, AMissingOrEmptyFileEndsAfterFiveUpdatesWithMinusOneAndNoData)
{
    struct Case {
        const char* what;
        bool create;
    };
    // The order matters: in the missing case not even the documents folder exists yet, and the
    // empty case then creates both the folder and a file of zero bytes. Both must end alike.
    for (const Case& c : {Case{"missing", false}, Case{"empty", true}}) {
        SCOPED_TRACE(c.what);
        if (c.create) {
            ::mkdir(m_folder.c_str(), 0700);
            ASSERT_TRUE(zztest::writeFile(ProfileFile(), ""));
        }
        PlatformLib::PPtr<cZoruzozLoadProfileProcess> load(cZoruzozLoadProfileProcess::Create());
        EXPECT_EQ(RunToEnd(*load), 5);
        EXPECT_TRUE(load->HasError());
        EXPECT_EQ(load->GetErrorCode(), -1);
        EXPECT_FALSE(load->GetData());
    }
}

TEST_F(ProfileProcessTest, TheFileArrivesByteForByte)
{
    ::mkdir(m_folder.c_str(), 0700);
    std::string big(70000, '\0');
    // Because 7 is odd, the pattern runs through all 256 byte values before it repeats. The first
    // zero byte comes at i = 219 (219 * 7 + 3 = 1536 = 6 * 256), so a load that stopped at a
    // terminator would come up short. The length of 70000 also exceeds what 16 bits can hold.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + 3);
    for (const std::string& bytes : {std::string("\x5a"), big}) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(zztest::writeFile(ProfileFile(), bytes));
        PlatformLib::PPtr<cZoruzozLoadProfileProcess> load(cZoruzozLoadProfileProcess::Create());
        EXPECT_EQ(RunToEnd(*load), 5);
        EXPECT_FALSE(load->HasError());
        const RCOReference<DataBuffer> data = load->GetData();
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->GetData()), data->GetSize()), bytes);
    }
}

// Something there that cannot be read is not "no profile": it may hold the
// player's scores.
TEST_F(ProfileProcessTest, AFolderInPlaceOfTheFileIsUnreadable)
{
    ::mkdir(m_folder.c_str(), 0700);
    ::mkdir(ProfileFile().c_str(), 0700);
    // On Linux a directory can be opened for reading and only the read itself fails. Unlike a file
    // without permission bits, this stops the super-user too, so the test gives the same result
    // for any user.
    PlatformLib::PPtr<cZoruzozLoadProfileProcess> load(cZoruzozLoadProfileProcess::Create());
    EXPECT_EQ(RunToEnd(*load), 5);
    EXPECT_EQ(load->GetErrorCode(), int(cZoruzozLoadProfileProcess::kErrorUnreadable));
    EXPECT_FALSE(load->GetData());
}

TEST_F(ProfileProcessTest, TheSaveWritesNothingInItsFirstUpdateAndExactlyTheBufferInItsSecond)
{
    // The contents shrink from 25 bytes to 1 to 0, so a save that wrote over the old file without
    // cutting it would leave a tail behind. In the first pass the folder does not exist either,
    // and the save has to create it with mode 0700. The empty buffer must leave an empty file, not
    // a missing one.
    for (const std::string& bytes : {std::string("first version of the file"), std::string("2"), std::string()}) {
        SCOPED_TRACE(bytes.size());
        // Existence is noted apart from the content, since the content alone may not tell a
        // missing file from an empty one.
        const bool existed = ::access(ProfileFile().c_str(), F_OK) == 0;
        const std::string before = zztest::readFile(ProfileFile());
        PlatformLib::PPtr<cZoruzozSaveProfileProcess> save(cZoruzozSaveProfileProcess::Create(Buffer(bytes), true));
        process_test_clock::Step(0.02);
        EXPECT_NE(save->GetState(), PlatformLib::eProcessState::Finished);
        EXPECT_EQ(::access(ProfileFile().c_str(), F_OK) == 0, existed);
        EXPECT_EQ(zztest::readFile(ProfileFile()), before);
        process_test_clock::Step(0.02);
        EXPECT_EQ(save->GetState(), PlatformLib::eProcessState::Finished);
        EXPECT_FALSE(save->HasError());
        EXPECT_EQ(zztest::readFile(ProfileFile()), bytes);
        struct stat info;
        ASSERT_EQ(::stat(ProfileFile().c_str(), &info), 0);
        EXPECT_EQ(size_t(info.st_size), bytes.size());
        EXPECT_EQ(Mode(ProfileFile()), mode_t(0600));
        EXPECT_EQ(Mode(m_folder), mode_t(0700));
        // Once the save has finished, nothing may remain under the temporary name.
        EXPECT_NE(::access((ProfileFile() + Tmp()).c_str(), F_OK), 0);
    }
}

TEST_F(ProfileProcessTest, ALeftOverTemporaryFileIsReplacedNotFollowed)
{
    ::mkdir(m_folder.c_str(), 0700);
    ASSERT_TRUE(zztest::writeFile(ProfileFile(), "last good"));
    // A cut-off save's left-over, and one that is a link to a file elsewhere.
    const std::string elsewhere = m_dir.file("elsewhere");
    ASSERT_TRUE(zztest::writeFile(elsewhere, "not ours"));
    // Tmp() contains this process's id and the save runs in this same process, so the left-over
    // sits at exactly the name the save will use. Opening the link for writing would change the
    // file elsewhere.
    for (bool link : {false, true}) {
        SCOPED_TRACE(link);
        ::unlink((ProfileFile() + Tmp()).c_str());
        if (link) {
            ASSERT_EQ(::symlink(elsewhere.c_str(), (ProfileFile() + Tmp()).c_str()), 0);
        } else {
            ASSERT_TRUE(zztest::writeFile(ProfileFile() + Tmp(), "half a save from a crash"));
        }
        PlatformLib::PPtr<cZoruzozSaveProfileProcess> save(cZoruzozSaveProfileProcess::Create(Buffer("new"), true));
        EXPECT_EQ(RunToEnd(*save), 2);
        EXPECT_FALSE(save->HasError());
        EXPECT_EQ(zztest::readFile(ProfileFile()), "new");
        EXPECT_EQ(zztest::readFile(elsewhere), "not ours");
        // Opening an existing file keeps the mode it has, so 0600 is expected of a temporary file
        // made anew.
        EXPECT_EQ(Mode(ProfileFile()), mode_t(0600));
    }
}

TEST_F(ProfileProcessTest, AFolderThatCannotBeWrittenKeepsTheLastGoodFileAndReportsTheError)
{
    ::mkdir(m_folder.c_str(), 0700);
    ASSERT_TRUE(zztest::writeFile(ProfileFile(), "last good"));
    // The super-user writes into read-only folders; a file in the folder's
    // place or a folder in the temporary file's place stops any writer.
    const bool readOnlyStops = ::geteuid() != 0;
    const std::string notAFolder = m_dir.file("plainfile");
    ASSERT_TRUE(zztest::writeFile(notAFolder, "x"));
    struct Case {
        const char* what;
        std::string folder;
    };
    std::vector<Case> cases = {{"folder is a file", notAFolder}, {"temporary name taken", m_folder}};
    // This case comes last, after the temporary name has been freed again, so that only the
    // missing write permission can stop the save.
    if (readOnlyStops)
        cases.push_back({"read-only folder", m_folder});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool taken = std::string(c.what) == "temporary name taken";
        if (taken) {
            ::mkdir((ProfileFile() + Tmp()).c_str(), 0700);
            // The file inside keeps the folder from being removed with a plain rmdir, so the save
            // cannot clear the name that way and carry on.
            ASSERT_TRUE(zztest::writeFile(ProfileFile() + Tmp() + "/keep", "k"));
        }
        if (std::string(c.what) == "read-only folder") {
            ::chmod(m_folder.c_str(), 0500);
        }
        setProfileFolder(Qv::PureString(c.folder.c_str()));
        PlatformLib::PPtr<cZoruzozSaveProfileProcess> save(cZoruzozSaveProfileProcess::Create(Buffer("new"), true));
        EXPECT_EQ(RunToEnd(*save), 2);
        EXPECT_TRUE(save->HasError());
        EXPECT_EQ(save->GetErrorCode(), int(cZoruzozSaveProfileProcess::kErrorWrite));
        ::chmod(m_folder.c_str(), 0700);
        if (taken) {
            ::unlink((ProfileFile() + Tmp() + "/keep").c_str());
            ::rmdir((ProfileFile() + Tmp()).c_str());
        }
    }
    // Checked once after all cases, because a failed save in one of them must not have touched
    // either file. In a read-only folder the profile could still be rewritten in place, so the
    // expected error also shows that the save needs to create its temporary file there.
    EXPECT_EQ(zztest::readFile(ProfileFile()), "last good");
    EXPECT_EQ(zztest::readFile(notAFolder), "x");
}

} // namespace
