#pragma once
// What the tests that run the program in a window share: whether the X
// display is the tests' own, a run of the program with a fresh data folder,
// and the box filter that makes the small references of its pictures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/gl/headlessgl.h"
#include "support/testsupport.h"

namespace zzprogramgl {

// Only with an X display of our own: ctest runs these under xvfb-run with
// ZZ_XVFB_DISPLAY set.
inline bool OwnDisplay()
{
    const char* named = std::getenv("DISPLAY");
    return std::getenv("ZZ_XVFB_DISPLAY") && named && *named;
}

// The autoplay roads draw one table frame in 8: the others step the table
// and the menus alike, and each frame the road takes a picture of is drawn.
inline const std::string kTableDrawInterval = "--table-draw-interval 8 ";

// Runs the program with a fresh data folder (the profile that
// remembers the tutorial offer starts empty); its exit code and output.
inline int RunProgram(const std::string& arguments, const zztest::TempDir& dir, std::string& output)
{
    const std::string log = dir.file("output.txt");
    const std::string command = "XDG_DATA_HOME='" + dir.path() + "' '" + ZZ_PROGRAM_PATH + "' " + arguments + " >'" +
                                log + "' 2>&1";
    const int status = std::system(command.c_str());
    output = zztest::readFile(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A box filter down by the factor: small references that still show the
// layout of each screen.
inline zztest::gl::Image ScaledDown(const zztest::gl::Image& image, int factor)
{
    zztest::gl::Image small;
    small.width = image.width / factor;
    small.height = image.height / factor;
    small.rgba.resize(size_t(small.width) * size_t(small.height) * 4);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        sum += image.at(x * factor + dx, y * factor + dy)[c];
                small.rgba[(size_t(y) * size_t(small.width) + size_t(x)) * 4 + size_t(c)] =
                    std::uint8_t(sum / (factor * factor));
            }
    return small;
}

} // namespace zzprogramgl
