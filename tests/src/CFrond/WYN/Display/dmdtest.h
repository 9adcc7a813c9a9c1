#pragma once
// Helpers of the dot-matrix tests: fixtures made with our dmdtool library,
// loading from memory, the dot buffer as ASCII art ('.' off, '-' half,
// '#' full) and a fixture that gives the display's memory back after each
// test.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "CFrond/Common/FRStr.h"
#include "base/arrayoutputstream.h"
#include "base/memoryinputstream.h"
#include "dmdfiles.h"

class DotMatrixImage;

namespace dmdtest {

using DmdTool::Bytes;

// A picture from text-art rows ('#' full, '+' half, 'o' off, '.' transparent).
DmdTool::Image art(std::initializer_list<const char*> rows);
// Raw dots (0..3) of one row each.
DmdTool::Image dots(int width, int height, const std::vector<uint8_t>& values);

Bytes fontFile(const std::vector<DmdTool::Glyph>& glyphs);
Bytes movieFile(const std::vector<DmdTool::Image>& frames);

// A region of the dot buffer, one line per row: '.' 0, '-' 1, '#' 2, '?'
// anything else.
std::string bufferArt(const Qv::u8* buffer, int x = 0, int y = 0, int width = 128, int height = 32);
// An image's dots in the text-art of sources.
std::string imageArt(const DotMatrixImage& image);

// An FRStr's characters as a std::string.
inline std::string str(const FRStr& s)
{
    return std::string(s.GetText(), s.GetLength());
}

// A loadable read from bytes in memory under a name.
template<class L>
void loadFrom(L& loadable, const Bytes& bytes, const char* name = "test.dmd")
{
    Qv::MemoryInputStream stream(bytes.data(), Qv::s32(bytes.size()));
    EXPECT_TRUE(loadable.loadableLoad(Qv::PureString(name), stream, nullptr));
}

// What saveState of the object writes.
template<class S>
std::string savedState(const S& object)
{
    Qv::CompoundArray<char, 64> bytes;
    Qv::ArrayOutputStream<Qv::CompoundArray<char, 64>> out(bytes);
    object.saveState(out);
    std::string s(size_t(bytes.getCount()), '\0');
    if (!s.empty())
        bytes.copyTo(s.data());
    return s;
}

// Gives the image store's data and the game allocator's memory back after
// each test.
class DotMatrixTest : public ::testing::Test {
protected:
    void TearDown() override;
};

} // namespace dmdtest
