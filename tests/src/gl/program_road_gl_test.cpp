// The program in a window on Xvfb walks its road through the menus with its
// own driver: the splash, the main menu, "Play", the tutorial offer, the
// table under its HUD, Escape to the pause screen, a click on the rule
// sheet, the table guide's three pages played by the table in the guide's
// window, Backspace back to the pause screen, Escape to resume the game and
// again to pause it, "Statistics" and back, the "Options" shortcut, its
// "Audio" and back twice, Escape to resume the game, which the player plays
// to its end, the result screen once its count-ups are done, its "Main
// menu", the loading screen and the main menu again. On the table a mouse drag
// down the touch plunger's zone fires the first ball waiting in the lane,
// and the lane's sensor reports it. Each step's picture is kept
// (for a person to look at) and, scaled down, compared with a reference.
// The road's output and log file hold no warning from the bundled content.
// And --table in a window goes straight to the table; headless, the touch
// plunger's hint shows over the ball waiting in the sample table's lane.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "programwindowkit.h"
#include "support/gl/headlessgl.h"
#include "support/testsupport.h"

namespace {

using zzprogramgl::OwnDisplay;
using zzprogramgl::kTableDrawInterval;
using zzprogramgl::RunProgram;
using zzprogramgl::ScaledDown;

TEST(ProgramRoad, FromTheSplashToTheTableAndBackInAWindow)
{
    if (!OwnDisplay())
        GTEST_SKIP() << "no X display of our own (the test runs under xvfb-run)";
    zztest::TempDir dir;
    const std::string pictures = ZZ_ROAD_PICTURES_DIR;
    ::mkdir(pictures.c_str(), 0755);
    std::string output;
    ASSERT_EQ(RunProgram(kTableDrawInterval + "--autoplay --frames 6000 --picture-dir '" + pictures + "'", dir, output), 0) << output;
    // Every step was reached, in order; Escape opened the pause screen.
    size_t at = 0;
    // The drag pulled the plunger fully with the ball still waiting; the
    // lane's wire saw the ball go up only after the release.
    for (const char* step : {"road: splash", "road: main menu", "road: table screen", "road: tutorial offer", "road: loading",
                             "road: table", "road: plunger drag from", "road: plunger pulled to 1.00, the ball waits",
                             "road: plunger fired ball 0: LaneWire reported it", "road: pause screen",
                             "road: table guide", "road: the table plays guide page 1 of 3",
                             "road: the table plays guide page 2 of 3", "road: the table plays guide page 3 of 3",
                             "road: back on the pause screen",
                             "road: the guide saved the game 1 time(s) and put it back 1 time(s)", "road: resumed",
                             "road: pause screen again", "road: statistics",
                             "road: back on the pause screen from the statistics", "road: options",
                             "road: audio settings", "road: back on the pause screen from the options",
                             "road: playing on to the game's end", "road: the player lets the balls go",
                             "game over at", "road: result screen", "road: the result's events are done after",
                             "road: leaving", "road: main menu again", "road: done"}) {
        const size_t found = output.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << output;
        at = found + 1;
    }
    // The bundled content says no warning on the road, on either stream
    // nor in the data folder's log file.
    for (const std::string& text : {output, zztest::readFile(dir.path() + "/zoruzoz/zoruzoz.log")}) {
        size_t lineAt = 0;
        while (lineAt < text.size()) {
            const size_t end = std::min(text.find('\n', lineAt), text.size());
            const std::string line = text.substr(lineAt, end - lineAt);
            EXPECT_FALSE(line.rfind("warning ", 0) == 0 || line.rfind("error ", 0) == 0) << line;
            lineAt = end + 1;
        }
    }
    struct stat logStat {};
    EXPECT_EQ(::stat((dir.path() + "/zoruzoz/zoruzoz.log").c_str(), &logStat), 0) << "no log file";
    // The result screen shows the score the player's game ended with.
    {
        const size_t over = output.find("game over at ");
        const size_t scoreAt = output.find(", score ", over);
        ASSERT_NE(scoreAt, std::string::npos) << output;
        const long long score = std::atoll(output.c_str() + scoreAt + 8);
        EXPECT_GT(score, 0);
        std::string grouped = std::to_string(score);
        for (int at = int(grouped.size()) - 3; at > 0; at -= 3)
            grouped.insert(size_t(at), ",");
        const size_t shown = output.find("road: the result shows ");
        ASSERT_NE(shown, std::string::npos) << output;
        const std::string line = output.substr(shown, output.find('\n', shown) - shown);
        EXPECT_EQ(line, "road: the result shows \"Score: " + grouped + "\"");
    }
    // The moving parts (the ball, the pane's texts) differ from run to run
    // by a little; the screens' layout must not. The splash is pictured
    // once its pieces have come to rest.
    const zztest::gl::Tolerance tolerance{40, 0.04};
    for (const char* name :
         {"01_splash", "02_main_menu", "03_tutorial_offer", "04_table", "04_plunger_pulled", "05_pause", "06_guide",
          "07_guide_last_page", "09_statistics", "10_options", "11_audio_settings", "12_result"}) {
        SCOPED_TRACE(name);
        zztest::gl::Image image;
        ASSERT_TRUE(zztest::gl::loadPng(pictures + "/" + name + ".png", image)) << output;
        EXPECT_EQ(image.width, 800);
        EXPECT_EQ(image.height, 480);
        EXPECT_TRUE(zztest::gl::matchesReference(ScaledDown(image, 4), std::string("road_") + name, tolerance));
    }
}

TEST(ProgramRoad, TableGoesStraightToTheTableInAWindow)
{
    if (!OwnDisplay())
        GTEST_SKIP() << "no X display of our own (the test runs under xvfb-run)";
    zztest::TempDir dir;
    std::string output;
    ASSERT_EQ(RunProgram("--table 10 --frames 30", dir, output), 0) << output;
    EXPECT_NE(output.find("table: SAMPLE (context id 10)"), std::string::npos) << output;
    EXPECT_NE(output.find("30 frames played"), std::string::npos) << output;
    // No menu was passed through.
    EXPECT_EQ(output.find("road:"), std::string::npos) << output;
}

// With the title configuration's "UseEggProgressUnlock2" on (a cached
// configuration made by the program's telemetryfile tool), the game loads
// under the eggs loading screen, which waits for the player's confirmation
// before the table starts; the road confirms with Return. The game ends on
// the result with the unlock progress, whose "Main menu" leads back.
TEST(ProgramRoad, WithTheUnlockProgressTheEggsLoadingScreenComesBeforeTheTableInAWindow)
{
    if (!OwnDisplay())
        GTEST_SKIP() << "no X display of our own (the test runs under xvfb-run)";
    zztest::TempDir dir;
    const std::string text = dir.file("SystemConfig.txt");
    {
        std::string config = zztest::readFile(ZZ_SYSTEM_CONFIG_TEXT);
        const size_t games = config.find("GameParameters = [");
        ASSERT_NE(games, std::string::npos) << config;
        config.insert(config.find('\n', games) + 1, "\t\tUseEggProgressUnlock2 = \"True\"\n");
        FILE* out = std::fopen(text.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fwrite(config.data(), 1, config.size(), out);
        std::fclose(out);
    }
    // The cached configuration in the program's documents folder.
    ::mkdir((dir.path() + "/zoruzoz").c_str(), 0755);
    ::mkdir((dir.path() + "/zoruzoz/Documents").c_str(), 0755);
    const std::string make = std::string("'") + ZZ_TELEMETRYFILE_PATH + "' write-config '" + text + "' '" +
                             dir.path() + "/zoruzoz/Documents/SystemConfigCache.dat'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    std::string output;
    const std::string pictures = dir.file("pictures");
    ::mkdir(pictures.c_str(), 0755);
    ASSERT_EQ(RunProgram(kTableDrawInterval + "--autoplay --frames 9000 --picture-dir '" + pictures + "'", dir, output), 0) << output;
    size_t at = 0;
    for (const char* step : {"road: main menu", "road: loading", "road: eggs loading screen", "road: table",
                             "game over at", "road: result screen", "road: the result's events are done after",
                             "road: main menu again", "road: done"}) {
        const size_t found = output.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << output;
        at = found + 1;
    }
    for (const char* picture : {"03_eggs_loading", "12_result"}) {
        zztest::gl::Image image;
        EXPECT_TRUE(zztest::gl::loadPng(pictures + "/" + picture + ".png", image)) << picture;
    }
    for (const std::string& line : {std::string("warning "), std::string("error ")})
        EXPECT_EQ(output.find("\n" + line), std::string::npos) << output;
}

// With --players 2 the road takes the table screen's "Hot seat" and its two
// players instead of Play: a game of two players, played to its end without
// the pause's screens, ends on the hot-seat result once both players'
// cards have come in (its picture kept), and its "Main menu" leads back.
TEST(ProgramRoad, WithTwoPlayersTheRoadPlaysAHotSeatGameToItsResultInAWindow)
{
    if (!OwnDisplay())
        GTEST_SKIP() << "no X display of our own (the test runs under xvfb-run)";
    zztest::TempDir dir;
    const std::string pictures = dir.file("pictures");
    ::mkdir(pictures.c_str(), 0755);
    std::string output;
    ASSERT_EQ(RunProgram(kTableDrawInterval + "--autoplay --players 2 --frames 9000 --picture-dir '" + pictures + "'", dir, output), 0)
        << output;
    size_t at = 0;
    for (const char* step : {"road: table screen", "road: loading", "road: table", "game start at",
                             "2 players", "road: playing on to the game's end", "game over at", "road: result screen",
                             "road: the result's events are done after", "road: main menu again", "road: done"}) {
        const size_t found = output.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << output;
        at = found + 1;
    }
    EXPECT_EQ(output.find("road: pause screen"), std::string::npos) << output;
    zztest::gl::Image image;
    EXPECT_TRUE(zztest::gl::loadPng(pictures + "/12_hot_seat_result.png", image)) << output;
    EXPECT_FALSE(zztest::gl::loadPng(pictures + "/12_result.png", image)) << "the single game's result";
    for (const std::string& line : {std::string("warning "), std::string("error ")})
        EXPECT_EQ(output.find("\n" + line), std::string::npos) << output;
}

TEST(ProgramPlungerHint, TheHintShowsOverTheBallWaitingInTheLaneHeadless)
{
    zztest::gl::HeadlessContext gl{16, 16};
    if (!gl.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    zztest::TempDir dir;
    std::string output;
    // The launch key starts the game; nobody fires the first ball, so it
    // waits in the lane and after the hint's delay the hint shows beside the
    // launch button. Headless frames are fixed: the picture is the same run
    // after run, so the tolerance is tight enough that the hint's arrow
    // alone would break it.
    const std::string picture = dir.file("plunger_hint.png");
    ASSERT_EQ(RunProgram("--headless --frames 300 --keys 120:Space --screenshot '" + picture + "'", dir, output), 0)
        << output;
    EXPECT_NE(output.find("300 frames played"), std::string::npos) << output;
    zztest::gl::Image image;
    ASSERT_TRUE(zztest::gl::loadPng(picture, image)) << output;
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 480);
    const std::string kept = std::string(ZZ_ROAD_PICTURES_DIR) + "/plunger_hint.png";
    ::mkdir(ZZ_ROAD_PICTURES_DIR, 0755);
    EXPECT_TRUE(zztest::gl::savePng(image, kept));
    EXPECT_TRUE(zztest::gl::matchesReference(ScaledDown(image, 4), "program_plunger_hint",
                                                 zztest::gl::Tolerance{24, 0.01}));
}

} // namespace
