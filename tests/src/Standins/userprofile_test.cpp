// The profile stand-in: the high-score rules of a table node, the defaults
// from the catalogue, aliases, and its file (round trip, an interrupted save,
// damaged and unreadable files, a folder in its place, a '|' in its path,
// saves at the frame's end, two programs saving at once, and kills at random
// moments of a frame loop).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Standins/ProfileFileSeam.h"
#include "Standins/StandinCalls.h"
#include "Standins/UserProfile.h"
#include "base/ucs2.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace {

Qv::Ucs2 ucs2(const char* text)
{
    Qv::Ucs2 s;
    s.set(text, static_cast<Qv::s32>(std::string(text).size()));
    return s;
}

std::string name(const sLocalHighScore& entry)
{
    std::string s;
    for (Qv::s32 i = 0; i < entry.name.length(); ++i)
        s += static_cast<char>(entry.name[i]);
    return s;
}

std::vector<Qv::s64> scores(const sTableNodeBase& node)
{
    std::vector<Qv::s64> out;
    for (int i = 0; i < node.highScoreCount; ++i)
        out.push_back(node.highScores[i].score);
    return out;
}

// The catalogue stand-in: table 7 has two defaults, table 8 none, others
// do not exist.
int testDefaults(int contextId, Qv::String* names, Qv::s64* values, int max)
{
    if (contextId == 8)
        return 0;
    if (contextId != 7)
        return -1;
    names[0] = "LONGNAME";
    values[0] = 500;
    if (max > 1) {
        names[1] = "AB";
        values[1] = 200;
    }
    return 2;
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { setDefaultHighScoresSource(&testDefaults); }
    void TearDown() override { setDefaultHighScoresSource(nullptr); }
    Qv::PureString pathView() const { return Qv::PureString(m_path.c_str()); }

    zztest::TempDir m_dir;
    std::string m_path = m_dir.file("profile.dat");
};

TEST_F(ProfileTest, HighScoresKeepTheTenHighestSorted)
{
    sTableNodeBase node;
    for (int score : {50, 10, 90, 30, 70, 20, 100, 60, 80, 40, 110})
        node.AddLocalHighScore(ucs2("ABC"), score);
    EXPECT_EQ(scores(node), (std::vector<Qv::s64>{110, 100, 90, 80, 70, 60, 50, 40, 30, 20}));

    // A tie with the tenth does not replace it; a lower score is dropped.
    node.AddLocalHighScore(ucs2("TIE"), 20);
    node.AddLocalHighScore(ucs2("LOW"), 5);
    EXPECT_EQ(node.highScoreCount, 10);
    EXPECT_EQ(name(node.highScores[9]), "ABC");
    node.AddLocalHighScore(ucs2("NEW"), 21);
    EXPECT_EQ(name(node.highScores[9]), "NEW");
}

TEST_F(ProfileTest, InitialsAreCutToThreeAndEmptyOnesIgnored)
{
    UserProfile profile;
    profile.AddLocalHighScore(3, ucs2("ABCDEFG"), 1000);
    profile.AddLocalHighScore(3, Qv::Ucs2(), 2000);
    const sTableNodeBase& node = profile.tableNodeAlt(3);
    ASSERT_EQ(node.highScoreCount, 1);
    EXPECT_EQ(name(node.highScores[0]), "ABC");
}

TEST_F(ProfileTest, EmptyListsTakeTheCatalogueDefaults)
{
    UserProfile profile;
    profile.AddLocalHighScore(8, ucs2("OWN"), 5);
    profile.SetDefaultLocalHighscores();
    const sTableNodeBase& seven = profile.tableNodeAlt(7);
    ASSERT_EQ(seven.highScoreCount, 2);
    EXPECT_EQ(name(seven.highScores[0]), "LON"); // a default name keeps three characters
    EXPECT_EQ(seven.highScores[1].score, 200);
    EXPECT_EQ(profile.tableNodeAlt(8).highScoreCount, 1); // a list with entries is left alone
    EXPECT_EQ(profile.tableNodeAlt(9).highScoreCount, 0); // no such table

    sTableNodeBase& node = profile.tableNodeAlt(7);
    node.AddLocalHighScore(ucs2("TOP"), 900);
    node.ResetLocalHighscores(7);
    EXPECT_EQ(scores(node), (std::vector<Qv::s64>{500, 200}));
}

TEST_F(ProfileTest, AliasesLeadToTheNodeThatHoldsTheData)
{
    UserProfile profile;
    sTableNodeBase& two = profile.tableNodeAlt(2);
    sTableNodeBase& five = profile.tableNodeAlt(5);
    two.alias = 5;
    two.flags = 0;
    five.flags = 0;
    EXPECT_EQ(&profile.tableNode(2), &five);
    EXPECT_TRUE(two.IsChanged());
    EXPECT_TRUE(five.IsChanged());
    EXPECT_EQ(&profile.tableNodeAlt(2), &two);
}

TEST_F(ProfileTest, ContextIdsOutsideTheNodesGoNowhere)
{
    zztest::LogCapture log(Standins::log_standins);
    UserProfile profile;
    for (int id : {-1, 128, 100000}) {
        sTableNodeBase& node = profile.tableNode(id);
        node.AddLocalHighScore(ucs2("X"), 1);
        EXPECT_EQ(profile.tableNode(id).highScoreCount, 0) << id;
    }
    EXPECT_GE(log.count("profile: no table node"), 3);
}

TEST_F(ProfileTest, EverythingItHoldsComesBackInAFreshProfile)
{
    {
        UserProfile profile;
        profile.Open(pathView());
        sTableNodeBase& node = profile.tableNodeAlt(10);
        node.bestScore = 123456789012LL;
        node.multiplier = 3;
        node.flags |= sTableNodeBase::kDefaultSkinFlag;
        node.skinOfTable = 9;
        node.installedSkins = 4;
        DataBuffer* data = new DataBuffer(16);
        for (int i = 0; i < 16; ++i)
            data->GetData()[i] = static_cast<Qv::u8>(i * 7);
        data->SetSize(12);
        data->SetFilled(true);
        node.data = data;
        profile.AddLocalHighScore(10, ucs2("ZAP"), 4242);
        profile.tableNodeAlt(11).data = new DataBuffer(0);
        profile.setTableHudLayout(0x1234);
        profile.setControl_nudge(7);
        profile.SetControl_nudgeSensitivity(0.25f);
        profile.setMajorPopupScore(99);
        profile.write();
        EXPECT_TRUE(profile.IsSavePending());
        profile.EndFrame();
        EXPECT_FALSE(profile.IsSavePending());
    }
    UserProfile fresh;
    fresh.Open(pathView());
    const sTableNodeBase& node = fresh.tableNodeAlt(10);
    EXPECT_EQ(node.bestScore, 123456789012LL);
    EXPECT_EQ(node.multiplier, 3);
    EXPECT_EQ(node.flags & sTableNodeBase::kDefaultSkinFlag, sTableNodeBase::kDefaultSkinFlag);
    EXPECT_EQ(node.skinOfTable, 9);
    EXPECT_EQ(node.installedSkins, 4);
    EXPECT_EQ(fresh.tableNodeAlt(12).skinOfTable, -1);
    ASSERT_NE(node.data.Get(), nullptr);
    EXPECT_EQ(node.data->GetSize(), 12u);
    EXPECT_TRUE(node.data->IsFilled());
    EXPECT_EQ(node.data->GetData()[11], 77);
    ASSERT_EQ(node.highScoreCount, 1);
    EXPECT_EQ(name(node.highScores[0]), "ZAP");
    EXPECT_EQ(node.highScores[0].score, 4242);
    ASSERT_NE(fresh.tableNodeAlt(11).data.Get(), nullptr);
    EXPECT_FALSE(fresh.tableNodeAlt(11).data->IsFilled());
    EXPECT_EQ(fresh.tableNodeAlt(12).data.Get(), nullptr);
    EXPECT_EQ(fresh.tableHudLayout(), 0x1234);
    EXPECT_EQ(fresh.control_nudge(), 7);
    EXPECT_FLOAT_EQ(fresh.control_nudgeSensitivity(), 0.25f);
    EXPECT_EQ(fresh.majorPopupScore(), 99);
    EXPECT_EQ(fresh.control_arms(), 10);
}

TEST_F(ProfileTest, DefaultsWithoutAFile)
{
    zztest::LogCapture log(Standins::log_standins);
    UserProfile profile;
    profile.Open(pathView());
    EXPECT_EQ(profile.tableHudLayout(), 0x6010);
    EXPECT_EQ(profile.control_arms(), 10);
    EXPECT_EQ(profile.control_nudge(), 19);
    EXPECT_EQ(profile.control_analogLaunch(), 12);
    EXPECT_EQ(profile.control_digitalLaunch(), 0);
    EXPECT_EQ(profile.control_viewMode(), 2);
    EXPECT_EQ(profile.control_slowMotion(), 15);
    EXPECT_EQ(profile.control_screenLayout(), 15);
    EXPECT_FLOAT_EQ(profile.control_nudgeSensitivity(), 0.6f);
    EXPECT_EQ(profile.useVibration(), 1);
    EXPECT_EQ(profile.tableNodeAlt(7).highScoreCount, 2); // catalogue defaults
    EXPECT_TRUE(log.lines.empty());
    // Nothing asked to be kept: no file appears.
    profile.EndFrame();
    EXPECT_TRUE(zztest::readFile(m_path).empty());
}

TEST_F(ProfileTest, AnInterruptedSaveLeavesTheLastGoodFile)
{
    {
        UserProfile profile;
        profile.Open(pathView());
        profile.setTableHudLayout(0x2222);
        ASSERT_TRUE(profile.Save());
    }
    // What saves cut off by a kill left: an old one is removed, a new one
    // (perhaps another program's running save) stays.
    const std::string stale = m_path + ".a1b2c3.tmp";
    const std::string recent = m_path + ".d4e5f6.tmp";
    ASSERT_TRUE(zztest::writeFile(stale, "half a profile"));
    ASSERT_TRUE(zztest::writeFile(recent, "half a profile"));
    const struct utimbuf old = {time(nullptr) - 3600, time(nullptr) - 3600};
    ASSERT_EQ(utime(stale.c_str(), &old), 0);
    UserProfile fresh;
    fresh.Open(pathView());
    EXPECT_EQ(fresh.tableHudLayout(), 0x2222);
    EXPECT_TRUE(zztest::readFile(stale).empty());
    EXPECT_EQ(zztest::readFile(recent), "half a profile");
    fresh.setTableHudLayout(0x3333);
    ASSERT_TRUE(fresh.Save());
    UserProfile again;
    again.Open(pathView());
    EXPECT_EQ(again.tableHudLayout(), 0x3333);
    // The saved file is the player's only.
    struct stat info;
    ASSERT_EQ(stat(m_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ProfileTest, DamagedAndUnreadableFilesAreSetAsideUnderNamesOfTheirOwn)
{
    {
        UserProfile profile;
        profile.Open(pathView());
        profile.setTableHudLayout(0x2222);
        profile.AddLocalHighScore(1, ucs2("AAA"), 10);
        ASSERT_TRUE(profile.Save());
    }
    const std::string good = zztest::readFile(m_path);
    ASSERT_GT(good.size(), 100u);
    const std::vector<std::string> damagedFiles = {good.substr(0, good.size() / 2),
                                                   good.substr(0, good.size() - 1) + "\x55",
                                                   std::string("not a profile"), std::string()};
    for (size_t i = 0; i < damagedFiles.size(); ++i) {
        const std::string& damaged = damagedFiles[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(zztest::writeFile(m_path, damaged));
        zztest::LogCapture log(Standins::log_standins);
        UserProfile fresh;
        EXPECT_FALSE(fresh.Open(pathView()));
        EXPECT_EQ(fresh.tableHudLayout(), 0x6010);
        EXPECT_EQ(fresh.tableNodeAlt(1).highScoreCount, 0);
        EXPECT_EQ(log.countContaining("defaults used"), 1);
        // Every earlier set-aside file stays.
        const std::string aside = m_path + ".damaged" + (i == 0 ? std::string() : "." + std::to_string(i));
        EXPECT_EQ(log.countContaining(aside), 1);
        EXPECT_TRUE(zztest::readFile(m_path).empty());
        for (size_t k = 0; k <= i; ++k)
            EXPECT_EQ(zztest::readFile(m_path + ".damaged" + (k == 0 ? std::string() : "." + std::to_string(k))),
                      damagedFiles[k]);
        // The next save writes a new file beside them.
        fresh.setTableHudLayout(0x4444);
        EXPECT_TRUE(fresh.Save());
    }
    // Something at the path that cannot be read as a file (a pipe) is set
    // aside too, never written over in silence.
    ASSERT_EQ(unlink(m_path.c_str()), 0);
    ASSERT_EQ(mkfifo(m_path.c_str(), 0600), 0);
    zztest::LogCapture log(Standins::log_standins);
    UserProfile fresh;
    EXPECT_FALSE(fresh.Open(pathView()));
    EXPECT_EQ(log.countContaining("not a regular file; defaults used, the file set aside as"), 1);
    struct stat info;
    ASSERT_EQ(stat((m_path + ".damaged.4").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(ProfileTest, AFolderAtThePathIsOneLogLineAndTheSessionGoesOn)
{
    ASSERT_EQ(mkdir(m_path.c_str(), 0700), 0);
    zztest::LogCapture log(Standins::log_standins);
    UserProfile profile;
    EXPECT_FALSE(profile.Open(pathView()));
    profile.setTableHudLayout(0x2222);
    profile.write();
    for (int frame = 0; frame < 700; ++frame)
        profile.EndFrame();
    EXPECT_FALSE(profile.Save());
    EXPECT_EQ(profile.tableHudLayout(), 0x2222);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.countContaining("a folder stands at the profile's path"), 1);
    struct stat info;
    ASSERT_EQ(stat(m_path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(ProfileTest, AFailingSaveIsOneLogLineAndIsTriedAgain)
{
    const std::string folder = m_dir.file("gone");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/profile.dat";
    UserProfile profile;
    profile.Open(Qv::PureString(path.c_str()));
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    zztest::LogCapture log(Standins::log_standins);
    profile.setTableHudLayout(0x2222);
    profile.write();
    for (int frame = 0; frame < 100; ++frame)
        profile.EndFrame();
    EXPECT_TRUE(profile.IsSavePending());
    EXPECT_EQ(log.countContaining("not saved"), 1);
    // The folder back: the next change saves at once.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    profile.write();
    profile.EndFrame();
    EXPECT_FALSE(profile.IsSavePending());
    EXPECT_EQ(log.countContaining("not saved"), 1);
    UserProfile again;
    EXPECT_TRUE(again.Open(Qv::PureString(path.c_str())));
    EXPECT_EQ(again.tableHudLayout(), 0x2222);
}

namespace {
// Closes the file as ::close does, then says it failed (as a disk that
// fills up at the last moment does).
int failingClose(int fd)
{
    ::close(fd);
    errno = EIO;
    return -1;
}
} // namespace

TEST_F(ProfileTest, AFailingCloseIsOneLogLineAndTheSessionGoesOn)
{
    UserProfile profile;
    profile.Open(pathView());
    profile.setTableHudLayout(0x1111);
    ASSERT_TRUE(profile.Save());
    zztest::LogCapture log(Standins::log_standins);
    Standins::setProfileCloseFunction(&failingClose);
    profile.setTableHudLayout(0x2222);
    profile.write();
    for (int frame = 0; frame < 200; ++frame)
        profile.EndFrame();
    Standins::setProfileCloseFunction(nullptr);
    EXPECT_TRUE(profile.IsSavePending());
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.countContaining("not saved (cannot close"), 1);
    // The file keeps the last save, and no temporary file stays behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"profile.dat"});
    {
        UserProfile before;
        EXPECT_TRUE(before.Open(pathView()));
        EXPECT_EQ(before.tableHudLayout(), 0x1111);
    }
    // Closing works again: the change is kept at the next frame's end.
    profile.write();
    profile.EndFrame();
    EXPECT_FALSE(profile.IsSavePending());
    UserProfile after;
    EXPECT_TRUE(after.Open(pathView()));
    EXPECT_EQ(after.tableHudLayout(), 0x2222);
}

TEST_F(ProfileTest, APipeCharacterInTheFolderIsPartOfThePath)
{
    const std::string folder = m_dir.file("data|folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/profile.dat";
    {
        UserProfile profile;
        profile.Open(Qv::PureString(path.c_str()));
        profile.setTableHudLayout(0x2345);
        profile.write();
        profile.EndFrame();
    }
    EXPECT_FALSE(zztest::readFile(path).empty());
    zztest::LogCapture log(Standins::log_standins);
    UserProfile again;
    EXPECT_TRUE(again.Open(Qv::PureString(path.c_str())));
    EXPECT_EQ(again.tableHudLayout(), 0x2345);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ProfileTest, TwoProgramsSavingAtOnceLeaveAWholeFile)
{
    UserProfile first;
    UserProfile second;
    first.Open(pathView());
    second.Open(pathView());
    first.setTableHudLayout(0x1111);
    second.setTableHudLayout(0x2222);
    second.AddLocalHighScore(3, ucs2("BBB"), 77);
    auto saveMany = [](UserProfile* profile) {
        for (int i = 0; i < 60; ++i)
            profile->Save();
    };
    std::thread a(saveMany, &first);
    std::thread b(saveMany, &second);
    a.join();
    b.join();
    zztest::LogCapture log(Standins::log_standins);
    UserProfile again;
    EXPECT_TRUE(again.Open(pathView()));
    EXPECT_TRUE(again.tableHudLayout() == 0x1111 || again.tableHudLayout() == 0x2222);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(zztest::readFile(m_path + ".damaged").empty());
}

// A frame loop in a child process: at chosen frames it makes the changes a
// table makes (an operator adjustment: the table's stored settings blob; a
// finished game: a high score and the audits), then ends the frame the way
// the program's loop does, and reports the finished frame on the pipe. The
// parent kills it with SIGKILL at a random moment; the next start must hold
// every change of a frame the child reported finished, and the file must
// never be damaged.
[[noreturn]] void killTrialChild(const std::string& path, int reportFd)
{
    UserProfile profile;
    profile.Open(Qv::PureString(path.c_str()));
    for (Qv::u32 frame = 1;; ++frame) {
        // A little work per frame, like a table step.
        volatile Qv::u32 work = 0;
        for (int i = 0; i < 20000; ++i)
            work = work + Qv::u32(i);
        if (frame % 7 == 0) {
            // The operator adjustment: a new settings blob for table 10.
            RCOReference<DataBuffer> blob(new DataBuffer(4));
            std::memcpy(blob->GetData(), &frame, 4);
            blob->SetFilled(true);
            profile.tableNode(10).data = blob;
            profile.write();
        }
        if (frame % 11 == 0) {
            // The finished game: its score in the list and the best score.
            profile.AddLocalHighScore(10, ucs2("SMP"), Qv::s64(frame));
            profile.tableNode(10).bestScore = Qv::s64(frame);
            profile.write();
        }
        profile.EndFrame();
        if (::write(reportFd, &frame, 4) != 4)
            _exit(3);
    }
}

TEST_F(ProfileTest, KillsAtRandomMomentsNeverLoseAFinishedFrameNorDamageTheFile)
{
    std::mt19937 random(18);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            killTrialChild(m_path, pipeFds[1]);
        }
        close(pipeFds[1]);
        // Let it run a random while, at least until its first change, then
        // kill it in the middle of whatever it does.
        Qv::u32 last = 0;
        const Qv::u32 until = 7 + random() % 60;
        while (last < until) {
            Qv::u32 frame = 0;
            ASSERT_EQ(read(pipeFds[0], &frame, 4), 4);
            last = frame;
        }
        usleep(useconds_t(random() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Frames reported after `until` count too.
        for (Qv::u32 frame = 0; read(pipeFds[0], &frame, 4) == 4;)
            last = frame;
        close(pipeFds[0]);

        zztest::LogCapture log(Standins::log_standins);
        UserProfile next;
        ASSERT_TRUE(next.Open(pathView()));
        EXPECT_TRUE(log.lines.empty());
        // The changes of the last finished frames: the adjustment of the last
        // multiple of 7 and the game of the last multiple of 11 at or before it.
        const sTableNodeBase& node = next.tableNodeAlt(10);
        const Qv::u32 adjustment = last / 7 * 7;
        ASSERT_NE(node.data.Get(), nullptr);
        Qv::u32 stored = 0;
        std::memcpy(&stored, node.data->GetData(), 4);
        EXPECT_GE(stored, adjustment);
        const Qv::u32 game = last / 11 * 11;
        EXPECT_GE(node.bestScore, Qv::s64(game));
        if (game > 0) {
            ASSERT_GT(node.highScoreCount, 0);
            EXPECT_GE(node.highScores[0].score, Qv::s64(game));
        }
        EXPECT_TRUE(zztest::readFile(m_path + ".damaged").empty());
    }
}

} // namespace
