// The program runs headless for a few frames and saves its last frame, which
// shows the sample table's model.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/gl/headlessgl.h"
#include "support/testsupport.h"

namespace {

// Runs the program with the arguments; its exit code, and what it printed.
int runProgram(const std::string& arguments, const zztest::TempDir& dir, std::string& output)
{
    const std::string log = dir.file("output.txt");
    const std::string command = std::string("'") + ZZ_PROGRAM_PATH + "' " + arguments + " >'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    output = zztest::readFile(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProgramGlTest, HeadlessRunSavesTheLastFrame)
{
    zztest::TempDir dir;
    const std::string shot = dir.file("shot.png");
    std::string output;
    // The frames asked for are played and the last one is saved: the run
    // reached its end.
    ASSERT_EQ(runProgram("--headless --frames 3 --screenshot '" + shot + "'", dir, output), 0) << output;
    EXPECT_EQ(output.find("the game did not end"), std::string::npos) << output;
    // The table flow object loaded the sample table through the catalogue
    // and ran its frames.
    EXPECT_NE(output.find("table: SAMPLE (context id 10)"), std::string::npos) << output;
    EXPECT_NE(output.find("3 frames played"), std::string::npos) << output;
    zztest::gl::Image image;
    ASSERT_TRUE(zztest::gl::loadPng(shot, image)) << output;
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 480);
    // The table's model is drawn on the program's background from its
    // camera: the bottom corners keep the background (the HUD's dot-matrix
    // display and icons sit along the top), the middle third of the frame
    // shows the table.
    for (int x : {0, 799}) {
        EXPECT_EQ(image.pixelText(x, 479), "(24, 48, 96, 255)") << x << ", 479";
    }
    int covered = 0;
    for (int y = 0; y < 480; y += 4)
        for (int x = 267; x < 533; x += 4)
            covered += image.pixelText(x, y) != "(24, 48, 96, 255)" ? 1 : 0;
    EXPECT_GT(covered, 120 * 66 * 3 / 4) << "of " << 120 * 66 << " samples";
}

TEST(ProgramGlTest, ScreenshotWithoutAFileIsBadUsage)
{
    zztest::TempDir dir;
    std::string output;
    EXPECT_EQ(runProgram("--headless --screenshot", dir, output), 2);
    EXPECT_NE(output.find("usage:"), std::string::npos) << output;
}

} // namespace
