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
    ASSERT_EQ(runProgram("--headless --frames 3 --screenshot '" + shot + "'", dir, output), 0) << output;
    EXPECT_NE(output.find("3 frames"), std::string::npos) << output;
    // The start-up flow object loaded and uploaded the sample textures.
    EXPECT_NE(output.find("2 balls, 3 textures"), std::string::npos) << output;
    // The balls, launched without spin, scrape the playfield: their sparks
    // fly from the first frame on.
    const size_t most = output.find("at most ");
    ASSERT_NE(most, std::string::npos) << output;
    EXPECT_GT(std::atoi(output.c_str() + most + 8), 0) << output;
    zztest::gl::Image image;
    ASSERT_TRUE(zztest::gl::loadPng(shot, image)) << output;
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 480);
    // The table's model is drawn on the program's background: the corners
    // keep the background, the middle third of the frame shows the table.
    EXPECT_NE(output.find("model nodes"), std::string::npos) << output;
    // The toy's animation plays on the model.
    EXPECT_NE(output.find("drawn, animated)"), std::string::npos) << output;
    for (int y : {0, 479})
        for (int x : {0, 799})
            EXPECT_EQ(image.pixelText(x, y), "(24, 48, 96, 255)") << x << ", " << y;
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
