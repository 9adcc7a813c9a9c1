// The sample table's dot-matrix content: its text sources build, dump and
// build again to the same bytes, and the built files hold what the table's
// display needs.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "Process/PlatformLib/BlockAllocator.h"
#include "game_flow.h"
#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "support/testsupport.h"

namespace {

std::string source(const std::string& name)
{
    // Source names are bare file names such as font_small.txt, joined here to the sample folder
    // that the build passes in as a macro.
    return zztest::readFile(std::string(ZZ_SAMPLE_DMD_DIR) + "/" + name);
}

// Builds the source, dumps the file and builds the dump: the same bytes.
dmdtest::Bytes buildTwice(const std::string& name, bool font)
{
    const std::string text = source(name);
    EXPECT_FALSE(text.empty()) << name;
    dmdtest::Bytes built, rebuilt;
    std::string error, dumped;
    if (font) {
        // The && chain stops at the first step that returns false, so the error printed is the one
        // that step left.
        DmdTool::Font f;
        EXPECT_TRUE(DmdTool::parseFontText(text, "", f, error) && DmdTool::encodeFont(f, built, error))
            << name << ": " << error;
        // The same f takes the decoded bytes and then the parsed dump, so the equality checked
        // below also depends on both calls replacing what f already held.
        EXPECT_TRUE(DmdTool::decodeFont(built, f, error) && DmdTool::fontText(f, dumped, error) &&
                    DmdTool::parseFontText(dumped, "", f, error) && DmdTool::encodeFont(f, rebuilt, error))
            << name << ": " << error;
    } else {
        DmdTool::Movie m;
        EXPECT_TRUE(DmdTool::parseMovieText(text, "", m, error) && DmdTool::encodeMovie(m, built, error))
            << name << ": " << error;
        EXPECT_TRUE(DmdTool::decodeMovie(built, m, error) && DmdTool::movieText(m, dumped, error) &&
                    DmdTool::parseMovieText(dumped, "", m, error) && DmdTool::encodeMovie(m, rebuilt, error))
            << name << ": " << error;
    }
    // The bytes are compared, not the texts, so the dump may be laid out differently from the
    // hand-written source without failing here.
    EXPECT_EQ(rebuilt, built) << name;
    return built;
}

class SampleDotMatrixContent : public dmdtest::DotMatrixTest {};

TEST_F(SampleDotMatrixContent, FontsHoldTheCharactersTheTableShows)
{
    // These two codes go in by number because the loop below can't supply them: it stops at a
    // string's terminating 0, and U+00AB is not an ASCII character.
    std::set<Qv::u32> wanted = {0x0000, 0x00AB};
    for (const char* s : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789", ",.-_?!:;'\"()/+"})
        for (const char* c = s; *c; ++c)
            wanted.insert(Qv::u32(*c));
    struct Case {
        const char* name;
        int lineHeight;
    };
    for (const Case& c : {Case{"font_small.txt", 9}, Case{"font_large.txt", 16}}) {
        const dmdtest::Bytes bytes = buildTwice(c.name, true);
        DotMatrixDevice device;
        // The font is constructed in game allocator memory and then linked into the device's
        // safeDump; the test does not delete it itself.
        auto* font = new (gameAllocator.allocate(sizeof(DotMatrixFont))) DotMatrixFont(device.safeDump, 1, 3, 0);
        device.safeDump.addNode(*font);
        dmdtest::loadFrom(*font, bytes, c.name);
        EXPECT_EQ(font->height, c.lineHeight) << c.name;
        EXPECT_EQ(font->glyphs[0].code, 0u) << c.name;
        // findGlyph gives an index, and index 0 is a valid glyph, so a missing code shows as a
        // negative result.
        for (Qv::u32 code : wanted)
            EXPECT_GE(font->findGlyph(code), 0) << c.name << " lacks U+" << std::hex << code;
    }
}

TEST_F(SampleDotMatrixContent, MoviesLoadWithTheirSharedFrames)
{
    struct Case {
        const char* name;
        int frames, width, height;
        // The bytes of frames that repeat an earlier one. A 128 x 32 frame has 4096 dots in 1024
        // bytes, four dots a byte, so 2 * 1024 stands for two repeated frames.
        Qv::s64 repeatedBytes;
    };
    const Case cases[] = {
        {"intro.txt", 12, 128, 32, 1024},
        {"arrows.txt", 8, 128, 32, 2 * 1024},
        {"selector.txt", 4, 8, 8, 0},
    };
    for (const Case& c : cases) {
        const dmdtest::Bytes bytes = buildTwice(c.name, false);
        DotMatrixDevice device;
        auto* movie = new (gameAllocator.allocate(sizeof(DotMatrixMovie)))
            DotMatrixMovie(device.playingDump, device.idleDump, 15);
        dmdtest::loadFrom(*movie, bytes, c.name);
        // A wrong count must end the test here, because the loop below indexes frames up to the
        // expected count.
        ASSERT_EQ(movie->frameCount, c.frames) << c.name;
        for (int i = 0; i < c.frames; ++i) {
            EXPECT_EQ(movie->frames[i].width, c.width) << c.name;
            EXPECT_EQ(movie->frames[i].height, c.height) << c.name;
        }
        EXPECT_EQ(dotMatrixImageRepository.requestedBytes - dotMatrixImageRepository.storedBytes, c.repeatedBytes)
            << c.name;
        // The image repository is global. Left filled, the 1024 bytes saved by the intro would be
        // added to the 2048 expected of the arrows.
        dotMatrixImageRepository.destroy();
    }
}

TEST_F(SampleDotMatrixContent, ThePackedTableLoadsThemThroughTheDevice)
{
    DotMatrixDevice device;
    device.pathPrefix = Qv::String(ZZ_SAMPLE_TABLE_PACKAGE "|dotmatrix/");
    DotMatrixFont* small = device.createFont(Qv::ConstString("font_small.dmf"), 1, 3, 0);
    DotMatrixFont* large = device.createFont(Qv::ConstString("font_large.dmf"), 2, 5, 0);
    DotMatrixMovie* intro = device.createMovie(Qv::ConstString("intro.dmv"), 15);
    DotMatrixMovie* arrows = device.createMovie(Qv::ConstString("arrows.dmv"), 15);
    DotMatrixMovie* selector = device.createMovie(Qv::ConstString("selector.dmv"), 15);
    // The create calls queue the five files, and load_ on the next line reads them, so heights and
    // counts are checked after it. The exact count needs a queue that was empty when the test
    // began.
    ASSERT_EQ(gameFlow.getLoadRepository().getCount(), 5);
    ASSERT_TRUE(gameFlow.getLoadRepository().load_(nullptr, false));
    EXPECT_EQ(small->height, 9);
    EXPECT_EQ(large->height, 16);
    // The font test asks for 78 codes (2 by number, 52 letters, 10 digits, 14 marks), so more than
    // 80 glyphs means that the font holds some beyond that set.
    EXPECT_GT(small->glyphCount, 80);
    EXPECT_EQ(large->glyphCount, small->glyphCount);
    EXPECT_EQ(intro->frameCount, 12);
    EXPECT_EQ(arrows->frameCount, 8);
    EXPECT_EQ(selector->frameCount, 4);
    // The shared frames: one of the intro, two of the arrows.
    EXPECT_EQ(dotMatrixImageRepository.requestedBytes - dotMatrixImageRepository.storedBytes, 3 * 1024);
}

} // namespace
