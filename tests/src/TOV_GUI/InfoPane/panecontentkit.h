#pragma once
// What the tests of the program's own pane configurations share: the
// sources of its GUI configurations, read as they are.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace zzpane {

// The file of the GUI sources (a path below data/gui/); a file that
// cannot be read fails an expectation.
inline std::string SourceFile(const std::string& name)
{
    std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace zzpane
