// The profile stand-in: the high-score rules of a table node, the defaults
// from the catalogue, aliases, and its file (round trip, an interrupted save,
// a damaged file).
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    ASSERT_TRUE(zztest::writeFile(m_path + ".tmp", "half a profile"));
    UserProfile fresh;
    fresh.Open(pathView());
    EXPECT_EQ(fresh.tableHudLayout(), 0x2222);
    fresh.setTableHudLayout(0x3333);
    ASSERT_TRUE(fresh.Save());
    UserProfile again;
    again.Open(pathView());
    EXPECT_EQ(again.tableHudLayout(), 0x3333);
    EXPECT_TRUE(zztest::readFile(m_path + ".tmp").empty());
}

TEST_F(ProfileTest, ADamagedFileIsSetAside)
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
    for (const std::string& damaged : {good.substr(0, good.size() / 2), good.substr(0, good.size() - 1) + "\x55",
                                       std::string("not a profile")}) {
        ASSERT_TRUE(zztest::writeFile(m_path, damaged));
        zztest::LogCapture log(Standins::log_standins);
        UserProfile fresh;
        fresh.Open(pathView());
        EXPECT_EQ(fresh.tableHudLayout(), 0x6010);
        EXPECT_EQ(fresh.tableNodeAlt(1).highScoreCount, 0);
        EXPECT_EQ(log.countContaining("defaults used"), 1);
        EXPECT_EQ(zztest::readFile(m_path + ".damaged"), damaged);
        EXPECT_TRUE(zztest::readFile(m_path).empty());
    }
}

} // namespace
