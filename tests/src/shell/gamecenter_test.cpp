// The game-centre glue over the program's local game centre: identifier
// conversion, sign-in and what it tells the facade and the game-server
// connection, achievements (kept across runs in the service's file), and the
// ranking-system object.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "achievement_handler.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "support/callrecord.h"
#include "game_center.h"
#include "_linux/LocalGameCenter.h"
#include "net.h"
#include "shell_log.h"
#include "shelltest.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

namespace {

using shelltest::countCalls;
using shelltest::str;

std::string sysId(int id)
{
    PlatformLib::GameServerStrCollectionState* ids =
        PlatformLib::GameServerTelemetry::Get()->GetStrCollectionState(Qv::PureString("SYSID3"));
    if (!ids || !ids->FindState(id))
        return "(none)";
    return str(ids->FindState(id)->Get());
}

class GameCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalogue's start-up builds the account-id states.
        PlatformLib::GameServerTelemetryStates::StateSYSID3();
        LocalGameCenter::Get().Reset();
        GameCenter::Reset();
        // The facade's platform account only (Init would follow the
        // game-server facade for the rest of the run).
        net.OnUserLoggedOut(Qv::String());
        zztest::clearRecordedCalls();
    }
    void TearDown() override
    {
        LocalGameCenter::Get().Reset();
        GameCenter::Reset();
        // The facade's platform account only (Init would follow the
        // game-server facade for the rest of the run).
        net.OnUserLoggedOut(Qv::String());
    }
};

TEST(GameCenterIds, LeaderboardAndAchievementIdentifiers)
{
    const struct {
        Qv::s64 id;
        const char* identifier;
    } leaderboards[] = {
        {978836, "CINDERS_LB_ProScore"}, {978876, "CINDERS_LB_TeamScore"}, {-26, "QP_LB_220"},
        {-28, "QP_LB_240"},              {-30, "QP_LB_230"},               {-260, "QP_LB_260"},
        {12345, "CINDERS_LB_12345"},     {-27, "CINDERS_LB_-27"},          {0, "CINDERS_LB_0"},
        {9000000000LL, "CINDERS_LB_9000000000"},
    };
    for (const auto& row : leaderboards)
        EXPECT_EQ(str(GameCenter::convertLB(row.id)), row.identifier) << row.id;
    EXPECT_EQ(str(GameCenter::convertACH(1352442)), "CINDERS_ACH_1352442");
    EXPECT_EQ(str(GameCenter::convertACH(-5)), "CINDERS_ACH_-5");

    EXPECT_TRUE(GameCenter::isThisScoreboardIDForNewServer(-1));
    EXPECT_FALSE(GameCenter::isThisScoreboardIDForNewServer(0));
    EXPECT_EQ(GameCenter::convertLBForOwnServer(26), -26);
    EXPECT_EQ(GameCenter::convertLBForOwnServer(-260), 260);
    // The one id without a negative does not overflow.
    EXPECT_EQ(GameCenter::convertLBForOwnServer(-2147483647 - 1), -2147483647 - 1);
}

TEST_F(GameCenterTest, SigningInTellsTheConnectionAndTheFacadeAndLoadsOncePerPlayer)
{
    LocalGameCenter& service = LocalGameCenter::Get();
    service.SetPlayer(Qv::PureString("G:123"), Qv::PureString("Ada"), true);
    // What the service holds from an earlier run of the player.
    ASSERT_TRUE(service.ReportAchievement(Qv::PureString("CINDERS_ACH_7")));
    cZoruzozAchievementHandler::Get().SetUnlocked(99);

    gRankingSystem.Init();
    EXPECT_TRUE(GameCenter::IsAuthenticated());
    EXPECT_TRUE(gRankingSystem.IsUserConnected());
    EXPECT_EQ(sysId(2), "7AE8076CF31F4F961E412EC7BE2F8976"); // MD5 of "G:123"
    EXPECT_EQ(sysId(13), "1A382809B7C03F686E12DD15677C5497"); // MD5 of "Ada"
    // The prefix is cut.
    EXPECT_EQ(str(GameCenter::GetUserIDFromLocalUser()), "123");
    EXPECT_EQ(str(GameCenter::GetUserName()), "Ada");
    EXPECT_TRUE(net.IsPlatformAccountLoggedIn());
    EXPECT_EQ(str(net.GetThirdpartyAuthInfo().User), "123");
    // A new player: the achievements are loaded, the handler starts over,
    // the friends are counted.
    EXPECT_EQ(service.GetAchievementLoads(), 1);
    EXPECT_EQ(service.GetFriendLoads(), 1);
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(7));
    EXPECT_FALSE(cZoruzozAchievementHandler::Get().IsAchivementUnlocked(99));

    // The same player again: nothing is loaded again.
    GameCenter::authenticateLocalPlayer();
    EXPECT_EQ(service.GetAchievementLoads(), 1);
    EXPECT_EQ(service.GetFriendLoads(), 1);
    EXPECT_TRUE(net.IsPlatformAccountLoggedIn());

    // Another player: loaded again.
    service.SetPlayer(Qv::PureString("G:456"), Qv::PureString("Bo"), true);
    service.Authenticate();
    EXPECT_EQ(service.GetAchievementLoads(), 2);
    EXPECT_EQ(sysId(2), "09CA52621AF9BB6C896F40B9675CEEE2"); // MD5 of "G:456"
}

TEST_F(GameCenterTest, WithoutASignedInPlayerNothingIsTaken)
{
    LocalGameCenter& service = LocalGameCenter::Get();
    // The settings' default: nobody signed in.
    gRankingSystem.Init();
    EXPECT_FALSE(GameCenter::IsAuthenticated());
    EXPECT_FALSE(gRankingSystem.IsUserConnected());
    EXPECT_FALSE(net.IsPlatformAccountLoggedIn());
    EXPECT_EQ(str(GameCenter::GetUserIDFromLocalUser()), "");
    EXPECT_EQ(str(GameCenter::GetUserName()), "");
    EXPECT_EQ(service.GetAchievementLoads(), 0);

    // A signed-in player whose id is shorter than the prefix.
    service.SetPlayer(Qv::PureString("G"), Qv::PureString("Cy"), true);
    service.Authenticate();
    EXPECT_TRUE(GameCenter::IsAuthenticated());
    EXPECT_EQ(str(GameCenter::GetUserIDFromLocalUser()), "");

    // Signing out later: the facade hears it; the glue keeps its state, as
    // a failed sign-in changes nothing.
    service.SetPlayer(Qv::PureString("G"), Qv::PureString("Cy"), false);
    service.Authenticate();
    EXPECT_FALSE(net.IsPlatformAccountLoggedIn());
    EXPECT_TRUE(GameCenter::IsAuthenticated());
}

TEST_F(GameCenterTest, AFailedReportKeepsTheAchievementLocked)
{
    LocalGameCenter& service = LocalGameCenter::Get();
    service.SetPlayer(Qv::PureString("G:123"), Qv::PureString("Ada"), true);
    gRankingSystem.Init();

    service.m_FailReports = true;
    GameCenter::unlockAchievement(5);
    EXPECT_FALSE(GameCenter::isAchievementUnlocked(5));
    // A later unlock reports again.
    service.m_FailReports = false;
    GameCenter::unlockAchievement(5);
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(5));
    EXPECT_FALSE(GameCenter::isAchievementUnlocked(6));
}

TEST_F(GameCenterTest, AchievementsAndBestScoresOutlastTheRunPerPlayer)
{
    zztest::TempDir home;
    const std::string file = home.file("gamecenter.dat");
    LocalGameCenter& service = LocalGameCenter::Get();
    service.SetStoreFile(Qv::PureString(file.c_str()));
    service.SetPlayer(Qv::PureString("G:123"), Qv::PureString("Ada"), true);
    gRankingSystem.Init();
    GameCenter::unlockAchievement(7);
    ASSERT_TRUE(GameCenter::isAchievementUnlocked(7));
    auto report = [&service](long long value) {
        LocalGameCenter::ScoreReport score;
        score.identifier = "CINDERS_LB_1010";
        score.value = value;
        service.ReportScore(PlatformLib::ProcessReference(), score, [](const char*) {});
    };
    report(500);
    report(300); // lower: the best stays
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The next run: the same player finds the achievement unlocked, so it
    // is not unlocked (and announced) again; the best score is on the board.
    service.Reset();
    GameCenter::Reset();
    service.SetStoreFile(Qv::PureString(file.c_str()));
    service.SetPlayer(Qv::PureString("G:123"), Qv::PureString("Ada"), true);
    gRankingSystem.Init();
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(7));
    EXPECT_FALSE(GameCenter::isAchievementUnlocked(8));
    std::vector<LocalGameCenter::LoadedScore> loaded;
    service.LoadScores(PlatformLib::ProcessReference(), Qv::PureString("CINDERS_LB_1010"), false, 1, 10,
                       [&loaded](const char*, const std::vector<LocalGameCenter::LoadedScore>& scores) {
                           loaded = scores;
                       });
    for (int frame = 0; frame < 3; ++frame)
        service.DeliverCompletions();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(str(loaded[0].playerId), "G:123");
    EXPECT_EQ(loaded[0].value, 500);
    // Another player of the device has none of them.
    Qv::DynamicArray<Qv::String> identifiers;
    service.SetPlayer(Qv::PureString("G:456"), Qv::PureString("Bo"), true);
    ASSERT_TRUE(service.LoadAchievements(identifiers));
    EXPECT_EQ(identifiers.getCount(), 0);

}

TEST_F(GameCenterTest, AFailedLoadStartsTheAchievementsEmpty)
{
    LocalGameCenter& service = LocalGameCenter::Get();
    ASSERT_TRUE(service.ReportAchievement(Qv::PureString("CINDERS_ACH_7")));
    service.m_FailLoads = true;
    service.SetPlayer(Qv::PureString("G:123"), Qv::PureString("Ada"), true);
    gRankingSystem.Init();
    EXPECT_TRUE(GameCenter::IsAuthenticated());
    EXPECT_FALSE(GameCenter::isAchievementUnlocked(7));
}

TEST_F(GameCenterTest, AskingForAnAchievementSignsInAPlayerNotYetTaken)
{
    LocalGameCenter& service = LocalGameCenter::Get();
    // The service keeps achievements per player.
    service.SetPlayer(Qv::PureString("G:123"), Qv::PureString("Ada"), true);
    ASSERT_TRUE(service.ReportAchievement(Qv::PureString("CINDERS_ACH_8")));
    EXPECT_FALSE(GameCenter::IsAuthenticated());
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(8));
    EXPECT_TRUE(GameCenter::IsAuthenticated());
}

} // namespace
