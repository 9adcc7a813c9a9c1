// The local game centre by itself: its player and friends from the settings,
// and its store file (kept per player, damaged files read as nothing and
// replaced by the next change, failed saves logged).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "_linux/LocalGameCenter.h"
#include "platformtext.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace {

using platformtest::str;

// Exercises the local game centre through its settings, its friend list and its achievement store.
// The settings test builds an instance of its own; the others share the singleton, which the
// fixture therefore resets before and after each of them. With a store file the order is reset,
// name the file, sign in a player, then load or report. Going through that order a second time
// acts as a restart: whatever is loaded then has come from the file.
class LocalGameCenterTest : public ::testing::Test {
protected:
    void SetUp() override { LocalGameCenter::Get().Reset(); }
    void TearDown() override { LocalGameCenter::Get().Reset(); }
};

TEST(LocalGameCenterSettings, ThePlayerComesFromTheSetting)
{
    LocalGameCenter service;
    // The text up to the first space is the id and the rest is the alias, so "Ada Lovelace" keeps
    // its own space. Without a space the id serves as the alias too. Unset and empty both leave
    // nobody signed in.
    const struct {
        const char* setting;
        const char* id;
        const char* alias;
        bool signedIn;
    } cases[] = {
        {nullptr, "", "", false},
        {"", "", "", false},
        {"G:42 Ada Lovelace", "G:42", "Ada Lovelace", true},
        {"G:7", "G:7", "G:7", true},
    };
    for (const auto& c : cases) {
        // Signs out first, so that a player left by the previous row cannot pass for the result of
        // this one.
        service.SetPlayer(Qv::PureString(), Qv::PureString(), false);
        if (c.setting) {
            ::setenv("ZORUZOZ_GAME_CENTER_PLAYER", c.setting, 1);
        } else {
            ::unsetenv("ZORUZOZ_GAME_CENTER_PLAYER");
        }
        service.ApplySettings();
        EXPECT_EQ(str(service.GetPlayerID()), c.id) << (c.setting ? c.setting : "unset");
        EXPECT_EQ(str(service.GetAlias()), c.alias);
        EXPECT_EQ(service.IsAuthenticated(), c.signedIn);
    }
    ::unsetenv("ZORUZOZ_GAME_CENTER_PLAYER");
}

TEST_F(LocalGameCenterTest, TheSettingsNameThePlayersFriendsAndAFailedLoadGivesNone)
{
    LocalGameCenter& service = LocalGameCenter::Get();
    // An unset variable leaves the friends as they were, while an empty one clears them. Ids are
    // split at runs of spaces and tabs, and the space at the end adds no empty id.
    const struct {
        const char* setting;
        std::vector<std::string> friends;
    } cases[] = {
        {nullptr, {"G:kept"}},
        {"", {}},
        {"G:1  G:2\tG:3 ", {"G:1", "G:2", "G:3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        // Each row starts from one known friend; without it the unset and the empty setting would
        // give the same result.
        Qv::DynamicArray<Qv::String> kept;
        kept.add(Qv::String(Qv::PureString("G:kept")));
        service.SetFriends(kept);
        if (c.setting) {
            ::setenv("ZORUZOZ_GAME_CENTER_FRIENDS", c.setting, 1);
        } else {
            ::unsetenv("ZORUZOZ_GAME_CENTER_FRIENDS");
        }
        service.ApplyFriendsSetting();
        Qv::DynamicArray<Qv::String> loaded;
        ASSERT_TRUE(service.LoadFriends(loaded));
        std::vector<std::string> ids;
        for (const Qv::String& id : loaded)
            ids.push_back(str(id));
        EXPECT_EQ(ids, c.friends);
        EXPECT_EQ(service.LoadFriendsCount(), int(c.friends.size()));
    }
    ::unsetenv("ZORUZOZ_GAME_CENTER_FRIENDS");
    service.m_FailLoads = true;
    Qv::DynamicArray<Qv::String> loaded;
    // A stale entry goes in to show that a failed load empties the array as well as returning
    // false.
    loaded.add(Qv::String(Qv::PureString("stale")));
    EXPECT_FALSE(service.LoadFriends(loaded));
    EXPECT_EQ(loaded.getCount(), 0);
    // The flag sits on the shared service, so it is switched off again here.
    service.m_FailLoads = false;
}

TEST_F(LocalGameCenterTest, TheStoreFileKeepsEachPlayersAchievementsAndADamagedOneReadsAsNothing)
{
    zztest::TempDir home;
    const std::string file = home.file("gamecenter.dat");
    LocalGameCenter& service = LocalGameCenter::Get();
    Qv::DynamicArray<Qv::String> identifiers;
    // A damaged file: one line, nothing read; the next report replaces it.
    for (const std::string& damaged : {std::string("zoruzoz local game centre 1\nA\tG:123\n"),
                                       std::string("something else\n"),
                                       std::string("zoruzoz local game centre 1\nS\tB\tG:1\t9x\n"),
                                       std::string("zoruzoz local game centre 1\nA\tG:123\tCINDERS_ACH_7")}) {
        // The four texts are an A line without an achievement, a wrong first line, an S line whose
        // last field is not a number, and a last line without its line end.
        ASSERT_TRUE(zztest::writeFile(file, damaged));
        service.Reset();
        // The capture has to exist before the store file is named, because that call already reads
        // the file and logs the damage.
        zztest::LogCapture log(log_gamecentre);
        service.SetStoreFile(Qv::PureString(file.c_str()));
        EXPECT_EQ(log.countContaining(file), 1) << damaged;
        // This is the player named in the damaged A lines, so a half-read file would show up below
        // as CINDERS_ACH_7.
        service.SetPlayer(Qv::PureString("G:123"), Qv::PureString("Ada"), true);
        ASSERT_TRUE(service.LoadAchievements(identifiers));
        EXPECT_EQ(identifiers.getCount(), 0) << damaged;
    }
    // The file still holds the last damaged text here, and this report has to replace it.
    ASSERT_TRUE(service.ReportAchievement(Qv::PureString("CINDERS_ACH_9")));
    // Drops what is in memory, so the achievement found below can only have been read from the
    // file.
    service.Reset();
    service.SetStoreFile(Qv::PureString(file.c_str()));
    service.SetPlayer(Qv::PureString("G:123"), Qv::PureString("Ada"), true);
    ASSERT_TRUE(service.LoadAchievements(identifiers));
    ASSERT_EQ(identifiers.getCount(), 1);
    EXPECT_EQ(str(identifiers[0]), "CINDERS_ACH_9");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Another player of the device has none of them.
    service.SetPlayer(Qv::PureString("G:456"), Qv::PureString("Bo"), true);
    // The array still holds CINDERS_ACH_9, so a count of 0 also shows that loading replaces its
    // contents.
    ASSERT_TRUE(service.LoadAchievements(identifiers));
    EXPECT_EQ(identifiers.getCount(), 0);
}

TEST_F(LocalGameCenterTest, AFailedSaveIsLoggedAndKeepsTheAchievementForTheRun)
{
    zztest::TempDir home;
    // A file where the store file's folder should be.
    ASSERT_TRUE(zztest::writeFile(home.file("taken"), "kept"));
    // A path that runs through a regular file fails for every user, root included, which removing
    // write permission would not.
    const std::string file = home.file("taken/gamecenter.dat");
    LocalGameCenter& service = LocalGameCenter::Get();
    service.SetStoreFile(Qv::PureString(file.c_str()));
    service.SetPlayer(Qv::PureString("G:123"), Qv::PureString("Ada"), true);
    zztest::LogCapture log(log_gamecentre);
    // The report succeeds although the save fails: the result speaks for the achievement, and the
    // log for the file.
    EXPECT_TRUE(service.ReportAchievement(Qv::PureString("CINDERS_ACH_3")));
    EXPECT_EQ(log.linesAtLeast(Qv::LogError).size(), 1u);
    // The expected text stops at the colon, so the reason that follows it is not compared.
    EXPECT_EQ(log.countContaining(file + ": not saved (cannot create the folder: "), 1);
    // The file in the way must survive the attempt to create a folder there.
    EXPECT_EQ(zztest::readFile(home.file("taken")), "kept");
    Qv::DynamicArray<Qv::String> identifiers;
    // Nothing could be written, so this answer comes from memory.
    ASSERT_TRUE(service.LoadAchievements(identifiers));
    ASSERT_EQ(identifiers.getCount(), 1);
    EXPECT_EQ(str(identifiers[0]), "CINDERS_ACH_3");
}

} // namespace
