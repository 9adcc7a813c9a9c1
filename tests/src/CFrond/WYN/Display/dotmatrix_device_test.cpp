// The device: drawing, the objects it makes and loads, movies per frame and
// their state in the stored table state.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "Process/PlatformLib/BlockAllocator.h"
#include "game_flow.h"
#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_display.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "CFrond/WYN/Display/dotmatrix_palette.h"
#include "CFrond/WYN/Display/dotmatrix_text.h"
#include "support/logcapture.h"
#include "support/testsupport.h"
#include "table_path.h"

using dmdtest::art;
using dmdtest::Bytes;
using DmdTool::Glyph;

namespace {

// An image over packed dots of exactly its own size.
class OwnedImage {
public:
    // The packed bytes are ready before the body takes their address, since members are
    // initialised first. The image only points into m_bytes, so it can be drawn only while this
    // object lives.
    explicit OwnedImage(const DmdTool::Image& source) : m_bytes(DmdTool::packDots(source.dots))
    {
        image.dots = m_bytes.data();
        image.width = source.width;
        image.height = source.height;
    }
    DotMatrixImage image;

private:
    Bytes m_bytes;
};

// Writes the values from the start of the buffer, which must have room for them; an empty list
// leaves it as it was.
void fill(Qv::u8* buffer, const std::vector<Qv::u8>& values)
{
    std::copy(values.begin(), values.end(), buffer);
}

// The drawing rule dot by dot: every image dot that lands inside the clip
// rectangle fitted to the screen, unless it is transparent.
void referenceDraw(Qv::u8* buffer, const DmdTool::Image& image, int x, int y, int cx, int cy, int cw, int ch)
{
    // A negative start shortens the clip by the part that hangs over before it moves to 0, so the
    // far edge stays put: cy = -2 with ch = 4 becomes rows 0 and 1, not 0 to 3.
    if (cy < 0) {
        ch += cy;
        cy = 0;
    }
    // A clip that starts at or below the last row ends up with no height: cy = 32 with ch = 5
    // gives ch = 0, and cy = 35 gives -3. Both make the test in the loop fail for each dot.
    if (cy + ch > 32)
        ch = 32 - cy;
    if (cx < 0) {
        cw += cx;
        cx = 0;
    }
    if (cx + cw > 128)
        cw = 128 - cx;
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c) {
            const int X = x + c, Y = y + r;
            const Qv::u8 v = image.at(c, r);
            // Dot value 3 is the transparent one. As the clip now lies within 128 x 32, this test
            // also keeps the write inside the 4096 dots of the buffer.
            if (v != 3 && X >= cx && X < cx + cw && Y >= cy && Y < cy + ch)
                buffer[Y * 128 + X] = v;
        }
}

TEST(DotMatrixDrawing, ByteWiseDrawingEqualsTheDotRuleOnRandomImages)
{
    // The fixed seed repeats the same rounds on each run with the same standard library, so the
    // round number in a failure message is enough to find the case again.
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 4000; ++round) {
        DmdTool::Image source;
        // Both ends of pick's range can come up, so some images have width or height 0 and hold no
        // dots; drawing them must change nothing.
        source.width = pick(0, 40);
        source.height = pick(0, 12);
        // Mostly opaque, mostly transparent, or mixed; whole transparent bytes too.
        const int mode = pick(0, 2);
        for (int k = 0; k < source.width * source.height; ++k) {
            const int t = pick(0, 9);
            // Mode 0 makes about one dot in ten transparent, mode 1 about nine in ten, mode 2
            // half. With four dots to a byte, mode 1 gives fully transparent bytes about 66 times
            // in 100 (0.9 to the fourth).
            const bool transparent = mode == 0 ? t == 0 : mode == 1 ? t != 0 : t < 5;
            source.dots.push_back(transparent ? 3 : Qv::u8(pick(0, 2)));
        }
        OwnedImage owned(source);
        // The ranges put images wholly off each side as well as across the edges: x = -50 with the
        // greatest width, 40, ends at column -11. The clip sizes go down to -5, which must draw
        // nothing.
        const int x = pick(-50, 140), y = pick(-20, 40);
        const int cx = pick(-20, 130), cy = pick(-10, 35), cw = pick(-5, 150), ch = pick(-5, 40);
        std::vector<Qv::u8> start(4096);
        // The background holds 0 to 2 but not 3, so a transparent dot that gets written by mistake
        // shows up in the comparison.
        for (Qv::u8& v : start)
            v = Qv::u8(pick(0, 2));
        std::vector<Qv::u8> expected = start, dotWise = start, byteWise = start;
        referenceDraw(expected.data(), source, x, y, cx, cy, cw, ch);
        // The last argument picks the way of drawing: false goes dot by dot, true byte by byte.
        // Each is held against the reference and not just against the other, so a mistake common
        // to both would still show.
        drawDotMatrixImage(dotWise.data(), owned.image, x, y, cx, cy, cw, ch, false);
        drawDotMatrixImage(byteWise.data(), owned.image, x, y, cx, cy, cw, ch, true);
        ASSERT_EQ(dotWise, expected) << "round " << round;
        ASSERT_EQ(byteWise, expected) << "round " << round;
    }
}

TEST(DotMatrixDrawing, ClippingAndTransparencyCases)
{
    struct Case {
        const char* name;
        DmdTool::Image image;
        int x, y, cx, cy, cw, ch;
        std::vector<Qv::u8> before; // the first dots of row 0
        int wx, wy, ww, wh;         // the window compared
        const char* expected;
    };
    // In the images '.' is a transparent dot, 'o' is 0, '+' is 1 and '#' is 2; in the expected
    // text '.' is 0 and '-' is 1. The first case draws at column 126 under a clip of columns 0 to
    // 126, so one column lands, at index 2 of a window that starts at 124.
    const Case cases[] = {
        {"one column of overlap", art({"###", "###"}), 126, 0, 0, 0, 127, 32, {}, 124, 0, 4, 3,
         "..#.\n..#.\n....\n"},
        {"one row of overlap", art({"##", "##", "##"}), 0, 31, 0, 0, 128, 32, {}, 0, 29, 3, 3, "...\n...\n##.\n"},
        {"off the top left", art({"#+#", "+#+", "#+#"}), -1, -1, 0, 0, 128, 32, {}, 0, 0, 3, 3,
         "#-.\n-#.\n...\n"},
        {"past the bottom right", art({"#+", "+#"}), 127, 31, 0, 0, 128, 32, {}, 125, 30, 3, 2, "...\n..#\n"},
        {"negative clip x shrinks the clip", art({"####"}), 0, 0, -2, 0, 4, 32, {}, 0, 0, 5, 1, "##...\n"},
        {"clip of width 0", art({"####"}), 0, 0, 0, 0, 0, 32, {}, 0, 0, 5, 1, ".....\n"},
        {"clip below the screen", art({"####"}), 0, 0, 0, 32, 128, 5, {}, 0, 0, 5, 1, ".....\n"},
        // A byte of four transparent dots, then transparent dots over 0, 1, 2.
        {"transparent dots", art({"....o.+.", ".#.o...."}), 0, 0, 0, 0, 128, 32, {0, 1, 2, 0, 1, 2, 2, 0}, 0, 0, 8,
         2, ".-#..#-.\n.#......\n"},
        // Width 5: the second row starts at bit 2 of the second byte.
        {"rows not aligned to bytes", art({"#+o#+", "o#+o#"}), 3, 1, 0, 0, 128, 32, {}, 3, 1, 5, 2,
         "#-.#-\n.#-.#\n"},
    };
    std::vector<Qv::u8> buffer(4096);
    for (const Case& c : cases) {
        std::fill(buffer.begin(), buffer.end(), 0);
        fill(buffer.data(), c.before);
        OwnedImage owned(c.image);
        // The last argument is left at its default here and forced to false below. The two whole
        // buffers must agree, so a stray dot outside the small window is noticed when only one way
        // writes it.
        drawDotMatrixImage(buffer.data(), owned.image, c.x, c.y, c.cx, c.cy, c.cw, c.ch);
        EXPECT_EQ(dmdtest::bufferArt(buffer.data(), c.wx, c.wy, c.ww, c.wh), c.expected) << c.name;
        std::vector<Qv::u8> dotWise(4096, 0);
        fill(dotWise.data(), c.before);
        drawDotMatrixImage(dotWise.data(), owned.image, c.x, c.y, c.cx, c.cy, c.cw, c.ch, false);
        EXPECT_EQ(dotWise, buffer) << c.name;
    }
}

class DotMatrixDeviceTest : public dmdtest::DotMatrixTest {
protected:
    void SetUp() override
    {
        m_device = std::make_unique<DotMatrixDevice>();
        // Tests compare dots they did not draw, so each starts from a buffer of zeros.
        m_device->clearPresentBuffer(0);
    }
    void TearDown() override
    {
        m_device.reset();
        // The repository belongs to the global gameFlow and outlives the test. Loads registered
        // but not run would otherwise still be counted by a later test that checks getCount.
        gameFlow.getLoadRepository().removeAll();
        dmdtest::DotMatrixTest::TearDown();
    }
    // A movie of the device loaded from bytes, as createMovie makes it.
    DotMatrixMovie& movie(const Bytes& bytes, float rate)
    {
        // The movie is built on the device's own playing and idle lists, so starting and stopping
        // it relinks it there and process can find it. Its bytes are loaded directly, without a
        // file or the load repository.
        auto* m = new (gameAllocator.allocate(sizeof(DotMatrixMovie)))
            DotMatrixMovie(m_device->playingDump, m_device->idleDump, rate);
        m_device->movies.add(m);
        dmdtest::loadFrom(*m, bytes);
        return *m;
    }
    std::string state() const { return dmdtest::savedState(*m_device); }

    std::unique_ptr<DotMatrixDevice> m_device;
};

TEST_F(DotMatrixDeviceTest, ItKeepsWhatItMakes)
{
    DotMatrixDisplay* displays[3] = {m_device->createDisplay(), m_device->createDisplay(), m_device->createDisplay()};
    DotMatrixPalette* palette = m_device->createPalette();
    EXPECT_EQ(m_device->palette, nullptr);
    // Newest first.
    EXPECT_EQ(m_device->safeDump.head, palette);
    EXPECT_EQ(palette->next, displays[2]);
    EXPECT_EQ(displays[2]->next, displays[1]);
    EXPECT_EQ(displays[0]->next, nullptr);
    for (int i = 0; i < DotMatrixPalette::size; ++i)
        EXPECT_EQ(palette->colours[i], 0);
    // Only the low byte of the value reaches the dots, so 0x102 fills with 2. Index 4095 is the
    // last of the 128 x 32 dots.
    m_device->clearPresentBuffer(0x102);
    EXPECT_EQ(m_device->presentBuffer[0], 2);
    EXPECT_EQ(m_device->presentBuffer[4095], 2);
}

TEST_F(DotMatrixDeviceTest, TextGlyphsAreDrawnOneDotUpAndLeftOfTheirFrame)
{
    DotMatrixFont* font = m_device->createFont(Qv::ConstString("none.dmf"), 1, 3, 0);
    // No file is needed for this font, as its one glyph, a single lit dot, comes from bytes.
    dmdtest::loadFrom(*font, dmdtest::fontFile({Glyph{0x41, 1, art({"#"})}}));
    DotMatrixText text;
    // Filling with 1 sets the background apart from both the glyph's 2 and its black outline of 0.
    // The empty text drawn first must leave all of it.
    m_device->clearPresentBuffer(1);
    font->getText(text, Qv::PureUcs2(nullptr, 0));
    m_device->drawText(text, 0, 0, 0, 0, 128, 32);
    EXPECT_EQ(dmdtest::bufferArt(m_device->presentBuffer, 0, 0, 3, 2), "---\n---\n");
    const Qv::u16 a[2] = {0x41, 0x41};
    font->getText(text, Qv::PureUcs2(a, 2));
    m_device->drawText(text, 0, 0, 0, 0, 128, 32);
    // The outline reaches one dot beyond the glyph on each side, and at (0, 0) its top and left
    // parts fall off the screen. The lit dots land in columns 0 and 2, with outline in columns 1
    // and 3 and below each lit dot; the diagonal dots in row 1 keep the background.
    EXPECT_EQ(dmdtest::bufferArt(m_device->presentBuffer, 0, 0, 4, 2), "#.#.\n.-.-\n");
    // Far off the screen: nothing, and no overflow.
    m_device->clearPresentBuffer(0);
    m_device->drawText(text, 0x7FFFFFFF, -0x7FFFFFFF, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
    // A null image must be accepted and draw nothing; the comparison below covers this call and
    // the one before it.
    m_device->drawImage(nullptr, 0, 0, 0, 0, 128, 32);
    EXPECT_EQ(std::vector<Qv::u8>(m_device->presentBuffer, m_device->presentBuffer + 4096),
              std::vector<Qv::u8>(4096, 0));
}

TEST_F(DotMatrixDeviceTest, AMovieThatStopsDuringProcessLeavesTheOthersAdvanced)
{
    const Bytes one = dmdtest::movieFile({art({"####"})});
    const Bytes ten = dmdtest::movieFile(std::vector<DmdTool::Image>(10, art({"####"})));
    DotMatrixMovie& a = movie(ten, 10);
    DotMatrixMovie& b = movie(one, 10);
    DotMatrixMovie& c = movie(ten, 10);
    DotMatrixMovie& idle = movie(ten, 10);
    // Each started movie goes to the head of the playing list, so process meets c, then b, then a.
    // The stopping movie has to be in the middle: a is reached only if the walk survives b leaving
    // the list.
    a.playForward(0);
    b.playForward(0);
    c.playForward(0);
    // 0.15 seconds at 10 frames a second is 1.5 frames. That runs past the end of b, which has one
    // frame, and it stops with its position left at 1.5; the others have ten frames and play on.
    m_device->process(0.15f);
    EXPECT_FLOAT_EQ(a.position, 1.5f);
    EXPECT_FLOAT_EQ(b.position, 1.5f);
    EXPECT_FLOAT_EQ(c.position, 1.5f);
    EXPECT_EQ(idle.position, 0);
    EXPECT_FALSE(b.playing);
    EXPECT_EQ(m_device->playingDump.head, &c);
    EXPECT_EQ(c.next, &a);
    EXPECT_EQ(a.next, nullptr);
}

TEST_F(DotMatrixDeviceTest, TheStoredStateIsTheMovieRecordsInCreationOrder)
{
    const Bytes ten = dmdtest::movieFile(std::vector<DmdTool::Image>(10, art({"####"})));
    DotMatrixMovie& a = movie(ten, 25);
    DotMatrixMovie& b = movie(ten, 10);
    b.playForward(4);
    b.loopStart = 2;
    b.loopEnd = 5;
    b.loopCount = 3;
    const std::string saved = state();
    // The stopped movie a was made first and takes 5 bytes, the last four being its rate:
    // 0x41C80000 is 25.0 as a big-endian float. The length is passed because the literal holds
    // zero bytes. The playing movie b takes the other 21.
    EXPECT_EQ(saved.substr(0, 5), std::string("\x04\x41\xC8\x00\x00", 5));
    EXPECT_EQ(saved.size(), 5u + 21u);

    // Both movies are put in the opposite condition to the saved one, so that even a partly
    // applied load would change the state.
    a.playForward(3);
    b.stop();
    b.loopCount = 0;
    const std::string changed = state();
    // A state cut short changes no movie.
    for (size_t length = 0; length < saved.size(); ++length) {
        Qv::MemoryInputStream cut(saved.data(), Qv::s32(length));
        EXPECT_FALSE(m_device->loadState(cut)) << length;
        EXPECT_EQ(state(), changed) << length;
    }
    Qv::MemoryInputStream in(saved.data(), Qv::s32(saved.size()));
    EXPECT_TRUE(m_device->loadState(in));
    EXPECT_EQ(state(), saved);
    EXPECT_FALSE(a.playing);
    EXPECT_TRUE(b.playing);
    EXPECT_EQ(b.loopCount, 3);
    // Loading also relinks the lists: b is back in the playing list and a has left it.
    EXPECT_EQ(m_device->playingDump.head, &b);
    EXPECT_EQ(b.next, nullptr);
}

// The small font of the golden: a box for missing characters, 'A' and 'B'.
std::vector<Glyph> goldenGlyphs()
{
    return {
        Glyph{0x0000, 5, art({"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"})},
        Glyph{0x0041, 5, art({".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"})},
        Glyph{0x0042, 5, art({"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."})},
    };
}

// Frame k: a full block of 4 x 6 dots at column 4k, row 8, and a half line
// along row 15; frame 7 repeats frame 4.
std::vector<DmdTool::Image> goldenFrames()
{
    std::vector<DmdTool::Image> frames;
    for (int k = 0; k < 10; ++k) {
        DmdTool::Image f = dmdtest::dots(128, 32, std::vector<uint8_t>(4096, 0));
        // Frames 4 and 7 both start their block at column 16, which makes them equal dot for dot,
        // as the check for shared frames needs.
        const int at = 4 * (k == 7 ? 4 : k);
        for (int r = 8; r < 14; ++r)
            for (int c = at; c < at + 4; ++c)
                f.dots[size_t(r * 128 + c)] = 2;
        for (int c = 0; c < 128; ++c)
            f.dots[size_t(15 * 128 + c)] = 1;
        frames.push_back(f);
    }
    return frames;
}

TEST_F(DotMatrixDeviceTest, TextOverAMovieFrameLoadedFromTheTableFolder)
{
    zztest::TempDir table;
    ASSERT_TRUE(std::filesystem::create_directory(table.file("dotmatrix")));
    const Bytes font = dmdtest::fontFile(goldenGlyphs());
    const Bytes frames = dmdtest::movieFile(goldenFrames());
    ASSERT_TRUE(zztest::writeFile(table.file("dotmatrix/small.dmf"), std::string(font.begin(), font.end())));
    ASSERT_TRUE(zztest::writeFile(table.file("dotmatrix/blocks.dmv"), std::string(frames.begin(), frames.end())));
    // The prefix must be set before anything is created, because createFont and createMovie
    // already look for the file; a missing one is not even registered for loading.
    m_device->pathPrefix = Qv::String(table.file("dotmatrix/").c_str());

    DotMatrixFont* small = m_device->createFont(Qv::ConstString("small.dmf"), 1, 3, 0);
    DotMatrixMovie* blocks = m_device->createMovie(Qv::ConstString("blocks.dmv"), 15);
    // Creating the objects only registers their loads. Glyphs and frames are there once load_ has
    // run.
    EXPECT_EQ(gameFlow.getLoadRepository().getCount(), 2);
    ASSERT_TRUE(gameFlow.getLoadRepository().load_(nullptr, false));
    ASSERT_EQ(small->glyphCount, 3);
    ASSERT_EQ(blocks->frameCount, 10);
    // The repeated frame is kept once.
    EXPECT_EQ(dotMatrixImageRepository.requestedBytes - dotMatrixImageRepository.storedBytes, 1024);
    EXPECT_EQ(blocks->frames[7].dots, blocks->frames[4].dots);

    blocks->playForward(3);
    // Frame 3 has its block in columns 12 to 15. The frame is opaque, so it must be drawn before
    // the text or it would cover it.
    m_device->drawImage(blocks->currentFrame(), 0, 0, 0, 0, 128, 32);
    DotMatrixText text;
    const Qv::u16 ab[3] = {'A', 'B', '?'};
    small->getText(text, Qv::PureUcs2(ab, 3));
    // Three glyphs of 5 dots and two gaps of 1 make 17. '?' has no glyph of its own and takes the
    // box, which is just as wide.
    EXPECT_EQ(text.width, 17);
    EXPECT_EQ(text.height, 9);
    m_device->drawText(text, 2, 3, 0, 0, 128, 32);
    // In row 10 the block shows only in columns 12 and 13: they lie diagonally below the corners
    // of the B and the box, while the outline under the box covers 14 and 15.
    const std::string golden = dmdtest::bufferArt(m_device->presentBuffer, 0, 0, 24, 16);
    // The glyphs' black outline covers the block where they meet it; the
    // outline's diagonals leave it.
    EXPECT_EQ(golden,
              "........................\n"
              "........................\n"
              "........................\n"
              "...###..####..#####.....\n"
              "..#...#.#...#.#...#.....\n"
              "..#...#.#...#.#...#.....\n"
              "..#####.####..#...#.....\n"
              "..#...#.#...#.#...#.....\n"
              "..#...#.#...#.#...#.....\n"
              "..#...#.####..#####.....\n"
              "............##..........\n"
              "............####........\n"
              "............####........\n"
              "............####........\n"
              "........................\n"
              "------------------------\n");
    for (int r = 0; r < 32; ++r) {
        const std::string rest = dmdtest::bufferArt(m_device->presentBuffer, 24, r, 104, 1);
        EXPECT_EQ(rest, std::string(104, r == 15 ? '-' : '.') + "\n") << r;
    }
}

TEST_F(DotMatrixDeviceTest, NamesOfNoFileOrOutsideTheFolderLeaveTheirObjectsEmpty)
{
    zztest::TempDir table;
    ASSERT_TRUE(std::filesystem::create_directory(table.file("dotmatrix")));
    const Bytes font = dmdtest::fontFile(goldenGlyphs());
    // A font in the table's own folder, beside its display folder.
    ASSERT_TRUE(zztest::writeFile(table.file("outside.dmf"), std::string(font.begin(), font.end())));
    m_device->pathPrefix = Qv::String(table.file("dotmatrix/").c_str());
    struct Case {
        const char* name;
        Qv::Log& channel;
    };
    // A name inside the folder without a file is reported on the display's channel, the other
    // names on the table's. The fourth goes into sub and climbs two levels, which again ends at
    // the outside font.
    const Case cases[] = {
        {"missing.dmf", log_dotmatrix},
        {"../outside.dmf", log_table},
        {"/etc/passwd", log_table},
        {"sub/../../outside.dmf", log_table},
        {"other.qvp|font.dmf", log_table},
        {"", log_table},
    };
    for (const Case& c : cases) {
        zztest::LogCapture log(c.channel);
        DotMatrixFont* f = m_device->createFont(Qv::ConstString(c.name), 1, 3, 0);
        DotMatrixMovie* m = m_device->createMovie(Qv::ConstString(c.name), 15);
        EXPECT_EQ(gameFlow.getLoadRepository().getCount(), 0) << c.name;
        // The font and the movie together give two lines, and neither is left waiting in the load
        // repository.
        EXPECT_EQ(log.lines.size(), 2u) << c.name;
        EXPECT_EQ(f->glyphCount, 0);
        EXPECT_EQ(m->frameCount, 0);
        DotMatrixText text;
        const Qv::u16 a[1] = {'A'};
        f->getText(text, Qv::PureUcs2(a, 1));
        // A font without glyphs has no box to fall back on either, so the text stays empty.
        EXPECT_EQ(text.count, 0);
    }
    // The device keeps a movie object for each of the six names, so callers get an object even
    // when nothing could be loaded.
    EXPECT_EQ(m_device->movies.getCount(), 6);
}

} // namespace
