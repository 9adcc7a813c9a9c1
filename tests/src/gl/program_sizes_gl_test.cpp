// The program in a window on Xvfb at the sizes it is made for beside the
// 800x480 of its own window (a 16:9 1280x720 and a 480x800 portrait)
// walks its road, leaving the game from the pause screen once its screens
// were seen, and then tours the main menu's screens (--autoplay
// --leave-at-pause --tour); the pictures of the screens whose layout depends
// on the window's shape (the pause screen, the table guide's pages, the
// statistics, the settings, the leaderboards and the purchase confirmation)
// are kept for a person and, scaled down, compared with a reference of that
// size, so that nothing is cut at an edge or drawn over its neighbours.
// The road at 800x480 has its own references (the road test) and plays its
// game to the result, the keys-only walk works the tour's screens at that
// size, and the result screens' layout at these sizes is checked headless
// (ResultScreensLayout).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "programwindowkit.h"
#include "support/gl/headlessgl.h"
#include "support/testsupport.h"

namespace {

using zzprogramgl::OwnDisplay;
using zzprogramgl::kTableDrawInterval;
using zzprogramgl::RunProgram;
using zzprogramgl::ScaledDown;

struct WindowSize {
    int width;
    int height;
};

std::string SizeName(const WindowSize& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

class ProgramSizes : public ::testing::TestWithParam<WindowSize> {};

TEST_P(ProgramSizes, EveryScreenFitsInAWindow)
{
    if (!OwnDisplay())
        GTEST_SKIP() << "no X display of our own (the test runs under xvfb-run)";
    const WindowSize size = GetParam();
    const std::string name = SizeName(size);
    zztest::TempDir dir;
    const std::string pictures = std::string(ZZ_ROAD_PICTURES_DIR) + "_" + name;
    ::mkdir(pictures.c_str(), 0755);
    std::string output;
    ASSERT_EQ(RunProgram(kTableDrawInterval + "--autoplay --leave-at-pause --tour --size " + name + " --picture-dir '" + pictures + "'", dir,
                         output),
              0)
        << output;
    for (const char* stop : {"the tour cannot", "did not open", "did not close", "did not lead back"})
        EXPECT_EQ(output.find(stop), std::string::npos) << stop << "\n" << output;
    // The game was left from the pause screen: no game end, no result.
    EXPECT_NE(output.find("road: main menu again"), std::string::npos) << output;
    for (const char* step : {"road: playing on", "game over at", "road: result screen"})
        EXPECT_EQ(output.find(step), std::string::npos) << step << "\n" << output;
    const std::vector<std::string> shots = {"05_pause",           "06_guide",           "07_guide_last_page",
                                            "09_statistics",      "11_audio_settings",
                                            "16_leaderboards",    "19_options",         "20_audio_settings",
                                            "21_visual_settings", "22_effects_settings", "27_purchase_confirmation"};
    // The moving parts (the ball, the pane's texts) differ from run to run by
    // a little; the layout must not.
    const zztest::gl::Tolerance tolerance{40, 0.04};
    for (const std::string& shot : shots) {
        SCOPED_TRACE(shot);
        zztest::gl::Image image;
        ASSERT_TRUE(zztest::gl::loadPng(pictures + "/" + shot + ".png", image)) << output;
        EXPECT_EQ(image.width, size.width);
        EXPECT_EQ(image.height, size.height);
        EXPECT_TRUE(
            zztest::gl::matchesReference(ScaledDown(image, 4), "sizes_" + name + "_" + shot, tolerance));
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ProgramSizes,
                         ::testing::Values(WindowSize{1280, 720}, WindowSize{480, 800}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) { return "W" + SizeName(info.param); });

} // namespace
