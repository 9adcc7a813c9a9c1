/*
 * Makes the display tests' fonts and movies with the dmdtool encoders and turns dot buffers and
 * images back into text that a test can compare. Failures are raised as gtest expectations, so a
 * fixture that does not encode marks the test as failed but lets it run on. The engine environment
 * is registered during static initialisation, before the tests start.
 */
#include "dmdtest.h"

#include <cstring>

#include "Process/PlatformLib/BlockAllocator.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "support/engineenvironment.h"

namespace dmdtest {

namespace {

// The engine's file system for the tests that load through the repository.
::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

Bytes encodedOrFail(bool ok, const Bytes& bytes, const std::string& error)
{
    EXPECT_TRUE(ok) << error;
    return bytes;
}

} // namespace

DmdTool::Image art(std::initializer_list<const char*> rows)
{
    DmdTool::Image image;
    std::string error;
    EXPECT_TRUE(DmdTool::imageFromArt(std::vector<std::string>(rows.begin(), rows.end()), image, error)) << error;
    return image;
}

DmdTool::Image dots(int width, int height, const std::vector<uint8_t>& values)
{
    DmdTool::Image image;
    image.width = width;
    image.height = height;
    image.dots = values;
    return image;
}

Bytes fontFile(const std::vector<DmdTool::Glyph>& glyphs)
{
    DmdTool::Font font;
    font.glyphs = glyphs;
    Bytes out;
    std::string error;
    const bool ok = DmdTool::encodeFont(font, out, error);
    return encodedOrFail(ok, out, error);
}

Bytes movieFile(const std::vector<DmdTool::Image>& frames)
{
    DmdTool::Movie movie;
    movie.frames = frames;
    Bytes out;
    std::string error;
    const bool ok = DmdTool::encodeMovie(movie, out, error);
    return encodedOrFail(ok, out, error);
}

std::string bufferArt(const Qv::u8* buffer, int x, int y, int width, int height)
{
    std::string s;
    for (int r = y; r < y + height; ++r) {
        for (int c = x; c < x + width; ++c) {
            // Rows are always 128 dots apart, however narrow the region: dot (5, 2) is at index
            // 261.
            const Qv::u8 v = buffer[r * 128 + c];
            s += v == 0 ? '.' : v == 1 ? '-' : v == 2 ? '#' : '?';
        }
        s += '\n';
    }
    return s;
}

std::string imageArt(const DotMatrixImage& image)
{
    // Indexed by the dot's value, so an off dot is 'o' here and '.' means transparent, whereas
    // bufferArt writes '.' for off.
    static const char chars[4] = {'o', '+', '#', '.'};
    std::string s;
    for (int r = 0; r < image.height; ++r) {
        for (int c = 0; c < image.width; ++c)
            s += chars[image.dotAt(c, r)];
        s += '\n';
    }
    return s;
}

void DotMatrixTest::TearDown()
{
    dotMatrixImageRepository.destroy();
    gameAllocator.destroy();
}

} // namespace dmdtest
