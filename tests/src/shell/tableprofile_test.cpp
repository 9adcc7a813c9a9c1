// The player's profile as the table reads and writes it (the table profile
// the shell installs), and the table libraries' default beside a new
// player's profile.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/DataBuffer.h"
#include "table_profile.h"
#include "user_profile.h"

namespace {

// Counts the code units up to the terminating zero and passes that count along with the pointer,
// so the text must not be null and must end in zero. The cast reads the char16_t units as Qv::u16:
// u"ABC" gives three units.
Qv::PureUcs2 units16(const char16_t* text)
{
    Qv::s32 n = 0;
    while (text[n])
        ++n;
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(text), n);
}

// Starts and ends with the global profile's defaults and empty nodes.
class TableProfileTest : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    // Runs before and after each test because the profile is a global object that outlives them.
    // Only nodes 0, 5, 6 and 127 are reset: a test that writes to another valid id has to add it
    // here, or its data stays for the tests that follow.
    static void clean()
    {
        userProfile.setDefaultValues();
        for (int id : {0, 5, 6, 127})
            userProfile.tableNodeAlt(id).Reset();
    }
    // Narrows each 16-bit unit to a char, so the comparison holds only for plain ASCII names such
    // as those used here.
    static std::string initials(const sLocalHighScore& entry)
    {
        std::string s;
        for (Qv::s32 i = 0; i < entry.name.length(); ++i)
            s += char(entry.name[i]);
        return s;
    }
};

TEST_F(TableProfileTest, TheShellInstallsThePlayersProfileAndTheDefaultAnswersAsANewProfile)
{
    TableProfile& installed = TableProfile::Get();
    // An object of the base class itself, so its answers are the class's own defaults, while Get()
    // returns the profile that the shell installed.
    TableProfile none;
    // A new profile's settings are the default's.
    EXPECT_EQ(installed.ArcadeFX(), none.ArcadeFX());
    EXPECT_EQ(installed.Controls(), none.Controls());
    EXPECT_EQ(installed.TableHudLayout(), none.TableHudLayout());
    EXPECT_EQ(installed.StereoDepth(), none.StereoDepth());
    // The default holds no node and keeps nothing.
    RCOReference<DataBuffer> data(new DataBuffer(4));
    TableProfile& defaults = none;
    EXPECT_FALSE(defaults.HasTableNode(5));
    EXPECT_FALSE(defaults.SetStoredData(5, data));
    EXPECT_EQ(defaults.StoredData(5).Get(), nullptr);
    // The call returns nothing, so its lack of effect is read back below as a count of 0.
    defaults.AddLocalHighScore(5, units16(u"ABC"), 100);
    sLocalHighScore scores[TableProfile::kMaxLocalHighScores];
    EXPECT_EQ(defaults.LocalHighScores(5, scores, TableProfile::kMaxLocalHighScores), 0);
}

TEST_F(TableProfileTest, SettingsAreThePlayersBothWays)
{
    TableProfile& table = TableProfile::Get();
    // The values set here differ from the profile's defaults (popup score 1, major popup score
    // 1000000, rumble off, vibration on), so a field that is not handed on shows up as its
    // default.
    userProfile.setBallTrailEnabled(false);
    userProfile.setCompetitionNotifyEnabled(false);
    userProfile.setPopupScore(500);
    userProfile.setMajorPopupScore(9000);
    userProfile.setControl_arms(3);
    userProfile.setControl_nudge(4);
    userProfile.setUseRumble(true);
    userProfile.setUseVibration(0);
    userProfile.SetControl_nudgeSensitivity(0.25f);
    const sArcadeFXValues fx = table.ArcadeFX();
    EXPECT_FALSE(fx.ballTrailEnabled);
    EXPECT_FALSE(fx.competitionNotifyEnabled);
    EXPECT_EQ(fx.popupScore, 500);
    EXPECT_EQ(fx.majorPopupScore, 9000);
    const sControlValues controls = table.Controls();
    EXPECT_EQ(controls.control_arms, 3);
    EXPECT_EQ(controls.control_nudge, 4);
    EXPECT_TRUE(controls.useRumble);
    EXPECT_FALSE(controls.useVibration);
    EXPECT_FLOAT_EQ(controls.control_nudgeSensitivity, 0.25f);
    // The table's HUD layout step is stored as the profile's (a 16-bit word).
    table.SetTableHudLayout(0x6011);
    // 0x6011 is 24593, one more than the default layout 24592 (0x6010), so a lost low bit would be
    // noticed.
    EXPECT_EQ(userProfile.tableHudLayout(), 0x6011);
    EXPECT_EQ(table.TableHudLayout(), 0x6011);
}

TEST_F(TableProfileTest, ATablesNodeKeepsItsDataScoresAndSkinMarks)
{
    TableProfile& table = TableProfile::Get();
    RCOReference<DataBuffer> data(new DataBuffer(8));
    ASSERT_TRUE(table.SetStoredData(5, data));
    // Compares pointers, not contents: the node and the table hold the same buffer, and bytes
    // written through one are seen through the other.
    EXPECT_EQ(table.StoredData(5).Get(), data.Get());
    EXPECT_EQ(userProfile.tableNodeAlt(5).data.Get(), data.Get());

    // Four initials go in, and three are expected back ("ABC").
    table.AddLocalHighScore(5, units16(u"ABCD"), 300);
    table.AddLocalHighScore(5, units16(u"XY"), 900);
    // Empty initials add nothing.
    table.AddLocalHighScore(5, Qv::PureUcs2(), 1000);
    sLocalHighScore scores[TableProfile::kMaxLocalHighScores];
    // The list is ordered by score, not by arrival: 900 was added second and comes first. Had the
    // entry without initials been taken, its 1000 would lead.
    ASSERT_EQ(table.LocalHighScores(5, scores, TableProfile::kMaxLocalHighScores), 2);
    EXPECT_EQ(initials(scores[0]), "XY");
    EXPECT_EQ(scores[0].score, 900);
    EXPECT_EQ(initials(scores[1]), "ABC");
    // A short array takes the highest.
    ASSERT_EQ(table.LocalHighScores(5, scores, 1), 1);
    EXPECT_EQ(scores[0].score, 900);

    table.SetDefaultSkin(6, true);
    EXPECT_TRUE(table.IsDefaultSkin(6));
    table.SetDefaultSkin(6, false);
    EXPECT_FALSE(table.IsDefaultSkin(6));
    table.SetSkinOfTable(6, 5);
    EXPECT_EQ(userProfile.tableNodeAlt(6).skinOfTable, 5);
    table.SetInstalledSkins(5, 2);
    EXPECT_EQ(table.InstalledSkins(5), 2);
}

TEST_F(TableProfileTest, AContextIdWithoutANodeKeepsNothing)
{
    TableProfile& table = TableProfile::Get();
    RCOReference<DataBuffer> data(new DataBuffer(8));
    // Nodes exist for ids 0 to 127, so the loop tries the ids next to both ends and one far
    // outside.
    for (int id : {-1, 128, 100000}) {
        EXPECT_FALSE(table.HasTableNode(id)) << id;
        EXPECT_FALSE(table.SetStoredData(id, data)) << id;
        table.AddLocalHighScore(id, units16(u"AB"), 50);
        sLocalHighScore scores[TableProfile::kMaxLocalHighScores];
        EXPECT_EQ(table.LocalHighScores(id, scores, TableProfile::kMaxLocalHighScores), 0) << id;
    }
    // The first and the last valid id, which show that the refusals above start right beyond them.
    EXPECT_TRUE(table.HasTableNode(0));
    EXPECT_TRUE(table.HasTableNode(127));
}

} // namespace
