// The signed-in user's own settings file: loads on a sign-in of another user,
// saves on request, damaged files of any kind leave the defaults.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "Process/ProfileFileIO.h"
#include "Process/UserProfileHandler.h"
#include "base/crc32.h"
#include "support/online/fakeonlineservices.h"
#include "support/testsupport.h"
#include "profiletempfile.h"

namespace {

using accounttest::Tmp;

void PutU16(std::string& out, Qv::u16 v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void PutU32(std::string& out, Qv::u32 v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// A file image: length, CRC-32 of the payload, payload.
std::string Image(const std::string& payload)
{
    std::string out;
    PutU32(out, Qv::u32(payload.size()));
    PutU32(out, Qv::crc32(payload.data(), Qv::s32(payload.size())));
    return out + payload;
}

// The records of the sections as they stand (the sections count as saved
// afterwards).
std::string Records(UserProfileSection* const* sections, int count)
{
    unsigned size = 0;
    for (int i = 0; i < count; ++i)
        size += unsigned(sections[i]->GetDataSize()) + 6;
    RCOReference<DataBuffer> buffer(new DataBuffer(size));
    DataBufferIOHandler io(buffer);
    for (int i = 0; i < count; ++i)
        sections[i]->Save(io);
    return std::string(reinterpret_cast<const char*>(buffer->GetData()), size);
}

class UserProfileHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_dir.file("Documents");
        setProfileFolder(Qv::PureString(m_folder.c_str()));
        m_handler = cUserProfileHandler::Get();
        m_handler->Forget();
        m_handler->AttachToGameServer();
        m_defaults = Snapshot();
    }
    void TearDown() override
    {
        m_handler->DetachFromGameServer();
        m_handler->Forget();
        setProfileFolder(Qv::PureString());
    }

    void SignIn(long long user)
    {
        m_online.SetState(0);
        m_online.m_UserID = user;
        m_online.SetState(4);
    }
    void Work() { m_handler->OnWork(0.02); }
    std::string FileOf(long long user) const { return m_folder + "/profile_" + std::to_string(user) + ".dat"; }
    bool Exists(const std::string& path) const { return ::access(path.c_str(), F_OK) == 0; }
    std::string Snapshot() { return Records(m_handler->m_Sections, m_handler->m_SectionCount); }
    float& Volume() { return m_handler->m_SFXSection.m_Volumes[0]; }
    unsigned SectionBytes() const
    {
        unsigned sum = 0;
        for (int i = 0; i < m_handler->m_SectionCount; ++i)
            sum += unsigned(m_handler->m_Sections[i]->GetDataSize()) + 6;
        return sum;
    }
    // A valid file for the user whose music volume is given.
    std::string ValidImageWithVolume(float volume)
    {
        m_handler->ResetAll();
        Volume() = volume;
        const std::string image = Image(Snapshot());
        m_handler->ResetAll();
        return image;
    }

    zztest::TempDir m_dir;
    std::string m_folder;
    zztest::FakeOnlineServices m_online;
    cUserProfileHandler* m_handler = nullptr;
    std::string m_defaults;
};

TEST_F(UserProfileHandlerTest, HoldsTheFiveSectionsInFileOrder)
{
    const int ids[] = {0, 3, 4, 7, 8};
    ASSERT_EQ(m_handler->m_SectionCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_handler->m_Sections[i]->GetId(), ids[i]);
    }
    EXPECT_FALSE(m_handler->IsValid());
}

TEST_F(UserProfileHandlerTest, ANewUserGetsTheDefaultsAndTheFirstChangedSaveCreatesTheFile)
{
    m_handler->m_SFXSection.m_Volumes[0] = 0.123f; // left over from nobody
    SignIn(7);
    EXPECT_TRUE(m_handler->IsValid());
    EXPECT_EQ(m_handler->m_Request, int(cUserProfileHandler::kLoadRequest));
    int loaded = 0;
    PlatformLib::EventHandler<void()> onLoaded;
    struct Counter {
        int* n;
        void Hit() { ++*n; }
    } counter{&loaded};
    onLoaded.Register(m_handler->m_LoadedEvent, Qv::Delegate<void()>::create<&Counter::Hit>(&counter));
    Work();
    EXPECT_TRUE(m_handler->m_Loaded);
    EXPECT_EQ(loaded, 0); // nothing was read
    EXPECT_EQ(Snapshot(), m_defaults);
    EXPECT_EQ(std::string(m_handler->GetProfileName().chars(), size_t(m_handler->GetProfileName().length())), FileOf(7));

    Volume() = 0.25f;
    m_handler->Save();
    Work();
    ASSERT_TRUE(Exists(FileOf(7)));
    const std::string file = zztest::readFile(FileOf(7));
    // Nothing changed since: nothing is written.
    ASSERT_EQ(::rename(FileOf(7).c_str(), (FileOf(7) + ".kept").c_str()), 0);
    m_handler->Save();
    Work();
    EXPECT_FALSE(Exists(FileOf(7)));
    ASSERT_EQ(::rename((FileOf(7) + ".kept").c_str(), FileOf(7).c_str()), 0);
    EXPECT_EQ(file.size(), 8 + SectionBytes());
    EXPECT_EQ(file, Image(file.substr(8)));
    struct stat info;
    ASSERT_EQ(::stat(FileOf(7).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
    ASSERT_EQ(::stat(m_folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0700));

    // The next run of the same user reads it back.
    m_handler->Forget();
    SignIn(7);
    Work();
    EXPECT_EQ(Volume(), 0.25f);
    EXPECT_EQ(loaded, 1);
}

// The tables keep their changed marks through a save (any node lookup marks
// its node): the handler still writes a table change once, and a save of
// the same bytes writes nothing.
TEST_F(UserProfileHandlerTest, ATableChangeIsWrittenOnceThoughTheTablesStayMarked)
{
    SignIn(8);
    Work();
    sTableNodeBase& node = m_handler->m_TablesSection.m_Nodes[2];
    node.bestScore = 4242;
    node.MarkChanged();
    m_handler->Save();
    Work();
    ASSERT_TRUE(Exists(FileOf(8)));
    EXPECT_TRUE(m_handler->m_TablesSection.IsChanged());
    ASSERT_EQ(::rename(FileOf(8).c_str(), (FileOf(8) + ".kept").c_str()), 0);
    m_handler->Save();
    Work();
    EXPECT_FALSE(Exists(FileOf(8)));
    ASSERT_EQ(::rename((FileOf(8) + ".kept").c_str(), FileOf(8).c_str()), 0);
    // A later change is written again and read back.
    node.bestScore = 4343;
    m_handler->Save();
    Work();
    m_handler->Forget();
    SignIn(8);
    Work();
    EXPECT_EQ(m_handler->m_TablesSection.m_Nodes[2].bestScore, 4343);
}

TEST_F(UserProfileHandlerTest, SaveBeforeAnySignInWritesNothing)
{
    Volume() = 0.5f;
    m_handler->Save();
    Work();
    DIR* dir = ::opendir(m_folder.c_str());
    int entries = 0;
    if (dir) {
        while (const dirent* entry = ::readdir(dir))
            entries += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    EXPECT_EQ(entries, 0);
}

TEST_F(UserProfileHandlerTest, DamagedFilesLeaveTheDefaultsAreKeptAsideAndTheNextSaveWritesANewOne)
{
    const std::string good = ValidImageWithVolume(0.75f);
    const unsigned payload = unsigned(good.size() - 8);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string badCrc = good;
    badCrc[4] = char(badCrc[4] ^ 1);
    std::string longer = good;
    longer[0] = char(payload + 1);
    longer[1] = char((payload + 1) >> 8);
    std::string negative = good;
    negative[3] = char(0x80);
    // The first record's size points past the payload (CRC made to fit).
    std::string records = good.substr(8);
    records[2] = char(0xF0);
    records[3] = char(0xFF);
    std::string truncatedRecord = records.substr(0, 30);
    const std::vector<Case> cases = {
        {"bad CRC", badCrc},
        {"length beyond the file", longer},
        {"negative length", negative},
        {"record size beyond the data", Image(records)},
        {"record cut short", Image(truncatedRecord)},
        {"shorter than the header", good.substr(0, 5)},
        {"empty", ""},
    };
    long long user = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++user;
        ::mkdir(m_folder.c_str(), 0700);
        ASSERT_TRUE(zztest::writeFile(FileOf(user), c.bytes));
        ASSERT_EQ(::chmod(FileOf(user).c_str(), 0644), 0);
        SignIn(user);
        EXPECT_FALSE(m_handler->LoadUserProfile());
        m_handler->m_Request = cUserProfileHandler::kNoRequest;
        EXPECT_EQ(Snapshot(), m_defaults);
        EXPECT_FALSE(m_handler->IsSaveBlocked());
        // What was there is kept aside, the owner's only; an empty file
        // holds nothing to keep.
        const std::string aside = FileOf(user) + ".damaged";
        if (c.bytes.empty()) {
            EXPECT_FALSE(Exists(aside));
        } else {
            EXPECT_EQ(zztest::readFile(aside), c.bytes);
            struct stat info;
            ASSERT_EQ(::stat(aside.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
        }
        Volume() = 0.5f;
        m_handler->Save();
        Work();
        const std::string file = zztest::readFile(FileOf(user));
        EXPECT_EQ(file.size(), 8 + SectionBytes());
        EXPECT_EQ(file, Image(file.substr(8)));
        if (!c.bytes.empty()) {
            EXPECT_EQ(zztest::readFile(aside), c.bytes) << "the save leaves the kept file alone";
        }
    }
}

// A file that is there but cannot be read may hold the player's settings: it
// is kept aside like a damaged one, and when it cannot be (every name for it
// taken) nothing saves over it.
TEST_F(UserProfileHandlerTest, AnUnreadableFileIsKeptAsideOrNeverSavedOver)
{
    long long user = 200;
    for (const bool asideTaken : {false, true}) {
        SCOPED_TRACE(asideTaken ? "aside taken" : "aside free");
        ++user;
        ::mkdir(m_folder.c_str(), 0700);
        // A folder in the file's place.
        ASSERT_EQ(::mkdir(FileOf(user).c_str(), 0700), 0);
        ASSERT_TRUE(zztest::writeFile(FileOf(user) + "/settings", "kept"));
        if (asideTaken) {
            ASSERT_TRUE(zztest::writeFile(FileOf(user) + ".damaged", "older"));
            for (int i = 1; i < 100; ++i)
                ASSERT_TRUE(zztest::writeFile(FileOf(user) + ".damaged." + std::to_string(i), "older"));
        }
        SignIn(user);
        Work();
        EXPECT_EQ(Snapshot(), m_defaults);
        EXPECT_EQ(m_handler->IsSaveBlocked(), asideTaken);
        Volume() = 0.35f;
        m_handler->Save();
        Work();
        const std::string kept = asideTaken ? FileOf(user) : FileOf(user) + ".damaged";
        EXPECT_EQ(zztest::readFile(kept + "/settings"), "kept");
        if (!asideTaken) {
            m_handler->Forget();
            SignIn(user);
            Work();
            EXPECT_EQ(Volume(), 0.35f);
        }
    }
}

// Two instances of the program signed in as one user would cut each other's
// saves: the one that does not hold the file's lock reads it but never
// writes it, nor sets it aside.
TEST_F(UserProfileHandlerTest, AnotherInstanceHoldingTheFileKeepsItAsItIs)
{
    const std::string good = ValidImageWithVolume(0.75f);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        const long long user = damaged ? 302 : 301;
        const std::string bytes = damaged ? good.substr(0, good.size() - 3) : good;
        ::mkdir(m_folder.c_str(), 0700);
        ASSERT_TRUE(zztest::writeFile(FileOf(user), bytes));
        ProfileFiles::FileLock other;
        ASSERT_EQ(other.Take(Qv::PureString(FileOf(user).c_str())), ProfileFiles::LockResult::Held);
        m_handler->Forget();
        SignIn(user);
        Work();
        EXPECT_TRUE(m_handler->IsSaveBlocked());
        EXPECT_EQ(Volume(), damaged ? 0.5f : 0.75f);
        Volume() = 0.1f;
        m_handler->Save();
        Work();
        EXPECT_FALSE(m_handler->SaveUserProfile());
        EXPECT_EQ(zztest::readFile(FileOf(user)), bytes);
        EXPECT_FALSE(Exists(FileOf(user) + ".damaged"));
        // Once the other instance is gone, the next start saves it.
        other.Release();
        m_handler->Forget();
        SignIn(user);
        Work();
        EXPECT_FALSE(m_handler->IsSaveBlocked());
        Volume() = 0.2f;
        m_handler->Save();
        Work();
        EXPECT_NE(zztest::readFile(FileOf(user)), bytes);
    }
}

TEST_F(UserProfileHandlerTest, AForeignRecordBetweenTwoKnownOnesIsSkipped)
{
    m_handler->ResetAll();
    m_handler->m_SFXSection.m_Volumes[2] = 0.3f;
    m_handler->m_ControlSection.m_Values.control_nudge = 9;
    UserProfileSection* sfx[] = {&m_handler->m_SFXSection};
    UserProfileSection* controls[] = {&m_handler->m_ControlSection};
    std::string foreign;
    PutU16(foreign, 99);
    PutU32(foreign, 5);
    foreign += "\x02hello";
    foreign.resize(foreign.size() - 1);
    const std::string payload = Records(sfx, 1) + foreign + Records(controls, 1);
    m_handler->ResetAll();
    ::mkdir(m_folder.c_str(), 0700);
    ASSERT_TRUE(zztest::writeFile(FileOf(5), Image(payload)));
    SignIn(5);
    Work();
    EXPECT_EQ(m_handler->m_SFXSection.m_Volumes[2], 0.3f);
    EXPECT_EQ(m_handler->m_ControlSection.m_Values.control_nudge, 9);
}

TEST_F(UserProfileHandlerTest, TheSameUserSigningInAgainDoesNotReload)
{
    SignIn(7);
    Work();
    Volume() = 0.9f;
    SignIn(7);
    EXPECT_EQ(m_handler->m_Request, int(cUserProfileHandler::kNoRequest));
    Work();
    EXPECT_EQ(Volume(), 0.9f);
    // Other states change nothing either.
    for (int state : {0, 1, 2, 3}) {
        m_online.SetState(state);
        EXPECT_EQ(m_handler->GetUserID(), 7u);
    }
}

TEST_F(UserProfileHandlerTest, APendingSaveIsWrittenForThePreviousUserBeforeTheSwitch)
{
    SignIn(1);
    Work();
    Volume() = 0.4f;
    m_handler->Save();
    SignIn(2);
    ASSERT_TRUE(Exists(FileOf(1)));
    // Asked for before user 2's file was read: nothing is written for 2.
    Volume() = 0.6f;
    m_handler->Save();
    EXPECT_EQ(m_handler->m_Request, int(cUserProfileHandler::kLoadRequest));
    Work();
    EXPECT_FALSE(Exists(FileOf(2)));
    EXPECT_EQ(Snapshot(), m_defaults);
    // User 1's file has user 1's settings.
    m_handler->Forget();
    SignIn(1);
    Work();
    EXPECT_EQ(Volume(), 0.4f);
}

TEST_F(UserProfileHandlerTest, AFailedWriteKeepsTheLastFileAndIsRepeatedByTheNextSave)
{
    SignIn(3);
    Work();
    Volume() = 0.2f;
    m_handler->Save();
    Work();
    const std::string first = zztest::readFile(FileOf(3));
    ASSERT_FALSE(first.empty());
    // A folder in the temporary file's place stops the write.
    ::mkdir((FileOf(3) + Tmp()).c_str(), 0700);
    ASSERT_TRUE(zztest::writeFile(FileOf(3) + Tmp() + "/x", "x"));
    Volume() = 0.3f;
    EXPECT_FALSE(m_handler->SaveUserProfile());
    EXPECT_EQ(zztest::readFile(FileOf(3)), first);
    ::unlink((FileOf(3) + Tmp() + "/x").c_str());
    ::rmdir((FileOf(3) + Tmp()).c_str());
    // No change since, but the failed write is made good.
    EXPECT_TRUE(m_handler->SaveUserProfile());
    m_handler->Forget();
    SignIn(3);
    Work();
    EXPECT_EQ(Volume(), 0.3f);
}

TEST_F(UserProfileHandlerTest, MutatedFilesLoadAsValidFilesOrAsTheDefaults)
{
    m_handler->ResetAll();
    Volume() = 0.8f;
    m_handler->m_TableHUDSection.m_Values.safeframeX = 3;
    const std::string payload = Snapshot();
    ::mkdir(m_folder.c_str(), 0700);
    std::mt19937 random(20261216u);
    int valid = 0;
    for (int round = 0; round < 10000; ++round) {
        std::string bytes = payload;
        const int edits = 1 + int(random() % 6);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 4) {
            case 0: // a byte changed
                if (!bytes.empty())
                    bytes[random() % bytes.size()] = char(random());
                break;
            case 1: // cut short
                bytes.resize(random() % (bytes.size() + 1));
                break;
            case 2: // a size or id field made large
                if (bytes.size() >= 6) {
                    const size_t at = random() % (bytes.size() - 3);
                    bytes[at + 3] = char(0x40 + random() % 0xC0);
                }
                break;
            default: // bytes added
                bytes.append(random() % 16, char(random()));
                break;
            }
        }
        // Most mutated files get a matching header, so the records are read.
        std::string file = Image(bytes);
        if (random() % 4 == 0)
            file[random() % file.size()] = char(random());
        ASSERT_TRUE(zztest::writeFile(FileOf(9), file));
        m_handler->m_UserID = 9;
        const bool read = bool(m_handler->LoadUserProfile());
        if (read) {
            ++valid;
        } else {
            ASSERT_EQ(Snapshot(), m_defaults) << "round " << round;
        }
    }
    EXPECT_GT(valid, 0);
}

// The player profile's five per-user settings follow the signed-in user; its
// own copies answer while no user is held.
TEST_F(UserProfileHandlerTest, TheProfilesPerUserSettingsFollowTheSignedInUser)
{
    const float ownMusic = userProfile.musicVolume();
    SignIn(11);
    Work();
    userProfile.setMusicVolume(0.11f);
    userProfile.setTableHudLayout(0x1111);
    userProfile.setControl_nudge(3);
    userProfile.setBallTrailEnabled(!m_handler->m_ArcadeFXSection.m_Values.ballTrailEnabled);
    EXPECT_EQ(m_handler->m_SFXSection.m_Volumes[2], 0.11f);
    EXPECT_EQ(m_handler->m_TableHUDSection.m_Values.tableHudLayout, 0x1111);
    EXPECT_EQ(m_handler->m_ControlSection.m_Values.control_nudge, 3);
    userProfile.forceWrite();
    Work();
    EXPECT_TRUE(Exists(FileOf(11)));

    SignIn(12);
    Work();
    EXPECT_EQ(userProfile.musicVolume(), 0.5f);
    EXPECT_NE(userProfile.tableHudLayout(), 0x1111);
    userProfile.setMusicVolume(0.12f);
    userProfile.forceWrite();
    Work();

    SignIn(11);
    Work();
    EXPECT_EQ(userProfile.musicVolume(), 0.11f);
    EXPECT_EQ(userProfile.tableHudLayout(), 0x1111);
    EXPECT_EQ(userProfile.control_nudge(), 3);
    SignIn(12);
    Work();
    EXPECT_EQ(userProfile.musicVolume(), 0.12f);

    m_handler->Forget();
    EXPECT_EQ(userProfile.musicVolume(), ownMusic);
    userProfile.finishWriting();
}

} // namespace
