// The sample table's three trophies earned in play: a ramp pass, the
// fiftieth bumper hit of a game and a score above 999,999 each unlock the
// table's achievement (the catalogue's id of its index) in the achievement
// service, once, and a signed-in game centre hears of it. Games that may not
// earn trophies unlock nothing.
#include <gtest/gtest.h>

#include <SDL.h>

#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "achievement_handler.h"
#include "Game/TOVGame.h"
#include "support/callrecord.h"
#include "game_center.h"
#include "_linux/LocalGameCenter.h"
#include "hosttest.h"
#include "play_table.h"
#include "support/input/scriptedinput.h"

namespace {

using hosttest::kDt;
constexpr Qv::s32 kIds[3] = {1001, 1002, 1003};

struct TrophyGame {
    hosttest::SampleTableHost sample;
    FRTable& host = *sample.host;
    zztest::ScriptedInput input;

    TrophyGame()
    {
        cZoruzozAchievementHandler::Get().Reset();
        LocalGameCenter::Get().Reset();
        GameCenter::Reset();
        TableGame::gameType = 0;
        // The catalogue's ids of the table's achievements ("table.cfg").
        for (int i = 0; i < 3; ++i)
            sample.info.systemAchievements[i] = kIds[i];
        host.PostInitialize();
        host.Start();
    }
    ~TrophyGame()
    {
        cZoruzozAchievementHandler::Get().Reset();
        LocalGameCenter::Get().Reset();
        GameCenter::Reset();
        TableGame::gameType = 0;
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            input.step(kDt);
            host.Process(kDt);
        }
    }
    // A game started with the launch key and its first ball shot up the lane
    // onto the playfield.
    void start()
    {
        frames(5);
        input.keyDown(SDLK_SPACE);
        frames(1);
        input.keyUp(SDLK_SPACE);
        frames(20);
        input.keyDown(SDLK_SPACE);
        frames(30);
        input.keyUp(SDLK_SPACE);
        bool past = false;
        for (int i = 0; i < 120 && !past; ++i) {
            frames(1);
            past = host.GetBall(0)->physicsBall->m_position.z < -0.12f;
        }
        ASSERT_TRUE(past) << "the first ball did not leave the lane";
        frames(30);
    }
    // The ball put at (x, z) rolling at (vx, vz), then the frames.
    void shot(float x, float z, float vx, float vz, int n)
    {
        Qv::s64 index = 0;
        hosttest::callSlot(host, "wireRail", "detach", &index);
        Physics::Ball& ball = *host.GetBall(0)->physicsBall;
        ball.m_position = ball.m_previousPosition = {x, 0.0135f, z};
        ball.m_velocity = {vx, 0.0f, vz};
        ball.m_angularVelocity = {0.0f, 0.0f, 0.0f};
        frames(n);
    }
    Qv::s64 number(const char* id) { return static_cast<IntNumber*>(host.FindObjectByShortID(id))->value; }
    static std::string unlocked()
    {
        std::string out;
        for (Qv::s32 id : kIds)
            out += cZoruzozAchievementHandler::Get().IsAchivementUnlocked(id) ? "1" : "0";
        return out;
    }
};

TEST(SampleTrophies, ARampPassFiftyBumperHitsAndAMillionEarnTheThreeTrophies)
{
    TrophyGame g;
    g.start();
    ASSERT_EQ(g.unlocked(), "000");

    // A ball at the ramp's entrance rides it down and passes.
    const int counter = cZoruzozAchievementHandler::Get().m_ChangeCounter;
    g.shot(-0.15f, -0.385f, 0.0f, 0.0f, 150);
    ASSERT_EQ(g.number("rampPasses"), 1);
    EXPECT_EQ(g.unlocked(), "100");
    EXPECT_GT(cZoruzozAchievementHandler::Get().m_ChangeCounter, counter);

    // Bumper hits count up to fifty; the forty-ninth earns nothing yet.
    for (int shots = 0; shots < 300 && g.number("bumperHits") < 50; ++shots) {
        if (g.number("bumperHits") == 49) {
            EXPECT_EQ(g.unlocked(), "100");
        }
        g.shot(0.0f, 0.0f, 0.0f, -0.6f, 20);
    }
    ASSERT_GE(g.number("bumperHits"), 50);
    EXPECT_EQ(g.unlocked(), "110");

    // Points past 999,999.
    g.host.scoreBoard->AddScore(1000000 - g.host.scoreBoard->Score - 1, nullptr, false);
    EXPECT_EQ(g.unlocked(), "110");
    g.host.scoreBoard->AddScore(1, nullptr, false);
    EXPECT_EQ(g.unlocked(), "111");
    // Each award once while the table lives: more points and passes ask
    // nothing more of the service (forgotten unlocks stay forgotten).
    cZoruzozAchievementHandler::Get().Reset();
    zztest::clearRecordedCalls();
    g.host.scoreBoard->AddScore(5000, nullptr, false);
    // (The bumper shots may have sent a ball up the ramp as well.)
    const int passes = g.number("rampPasses");
    g.shot(-0.15f, -0.385f, 0.0f, 0.0f, 150);
    EXPECT_EQ(g.number("rampPasses"), passes + 1);
    EXPECT_EQ(hosttest::calls({"cZoruzozAchievementHandler::"}), "");
    EXPECT_EQ(g.unlocked(), "000");
}

TEST(SampleTrophies, AGameCountsItsBumperHitsFromNought)
{
    TrophyGame g;
    Qv::s64 hits = 49;
    ASSERT_TRUE(hosttest::callSlot(g.host, "bumperHits", "set", &hits));
    g.start();
    EXPECT_EQ(g.number("bumperHits"), 0);
    g.shot(0.0f, 0.0f, 0.0f, -0.6f, 20);
    EXPECT_GE(g.number("bumperHits"), 1);
    EXPECT_EQ(g.unlocked(), "000");
}

TEST(SampleTrophies, ASignedInGameCentreHearsOfTheUnlock)
{
    for (const bool signedIn : {false, true}) {
        TrophyGame g;
        LocalGameCenter::Get().SetPlayer(Qv::PureString("G:1234"), Qv::PureString("Tester"), signedIn);
        GameCenter::authenticateLocalPlayer();
        g.start();
        g.host.scoreBoard->AddScore(1000000, nullptr, false);
        EXPECT_EQ(g.unlocked(), "001") << signedIn;
        EXPECT_EQ(GameCenter::isAchievementUnlocked(1003), signedIn) << signedIn;
        EXPECT_FALSE(GameCenter::isAchievementUnlocked(1001)) << signedIn;
    }
}

TEST(SampleTrophies, GamesThatMayNotEarnTrophiesUnlockNothing)
{
    struct Case {
        const char* what;
        int gameType;
        int invalidation; // -1: the game stays valid
        int index;
        Qv::s32 id; // the catalogue's id of index 0
        const char* expected;
    } cases[] = {
        {"a valid single game", 0, -1, 0, 1001, "100"},
        {"hot seat", 2, -1, 0, 1001, "000"},
        {"online", 1, -1, 0, 1001, "000"},
        {"an invalidated game", 0, 1, 0, 1001, "000"},
        {"an index past the table's pictures", 0, -1, 3, 1001, "000"},
        {"a negative index", 0, -1, -1, 1001, "000"},
        {"no id in the catalogue", 0, -1, 0, -1, "000"},
    };
    for (const Case& c : cases) {
        TrophyGame g;
        g.sample.info.systemAchievements[0] = c.id;
        TableGame::gameType = c.gameType;
        PlayTable& table = *g.host.GetPlayTable();
        if (c.invalidation >= 0) {
            table.invalidateGame(c.invalidation);
        }
        table.achievementEarned(c.index);
        EXPECT_EQ(g.unlocked(), c.expected) << c.what;
    }
}

} // namespace
