// Images, the image store, fonts and their layout.
#include <gtest/gtest.h>

#include <memory>

#include "Process/PlatformLib/BlockAllocator.h"
#include "base/log.h"
#include "dmdtest.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "CFrond/WYN/Display/dotmatrix_text.h"
#include "support/logcapture.h"

using dmdtest::art;
using dmdtest::Bytes;
using DmdTool::Glyph;

namespace {

// Builds small font, image and movie files in memory, loads them through the real readers and
// compares the result as text art, one character per dot. The fixture's font() makes a font on the
// game allocator, puts it in the shared list and then loads it, so a test may load many fonts and
// use the references until TearDown empties the list. The tests cover glyph outlines, record
// order, text layout, the sharing of equal dots in the image store, and what is kept of damaged
// files.
class DotMatrixFiles : public dmdtest::DotMatrixTest {
protected:
    // A font read from the bytes, with its glyph images in the list.
    DotMatrixFont& font(const Bytes& bytes, int letterSpacing = 1, int spaceWidth = 3, Qv::u8 border = 0,
                        const char* name = "test.dmf")
    {
        auto* f = new (gameAllocator.allocate(sizeof(DotMatrixFont)))
            DotMatrixFont(m_list, letterSpacing, spaceWidth, border);
        m_list.addNode(*f);
        dmdtest::loadFrom(*f, bytes, name);
        return *f;
    }
    void TearDown() override
    {
        // The list is emptied before the base teardown, while the fixture the fonts were loaded
        // under is still up.
        m_list.liquidateNodes();
        dmdtest::DotMatrixTest::TearDown();
    }

    DmxSafeDump m_list;
};

std::string glyphArt(const DotMatrixFont& f, Qv::u32 code)
{
    const Qv::s32 i = f.findGlyph(code);
    return i < 0 ? std::string("<none>") : dmdtest::imageArt(*f.glyphs[i].image);
}

TEST_F(DotMatrixFiles, OutlinedGlyphsGainAFrameAndTheirBorder)
{
    struct Case {
        const char* name;
        DmdTool::Image glyph;
        Qv::u8 border;
        const char* expected;
    };
    // The image grows by one dot on each side, and the border goes only to the direct neighbours
    // of a drawn dot, not the diagonal ones: "##" of 2 x 1 becomes 4 x 3 with empty corners. The
    // expected art shows border 0 as "o", 1 as "+", 2 as "#" and 3 as ".".
    const Case cases[] = {
        {"1x1 full, border off", art({"#"}), 0, ".o.\no#o\n.o.\n"},
        // The outline written right of the first dot is replaced by the second.
        {"two adjacent dots", art({"##"}), 1, ".++.\n+##+\n.++.\n"},
        {"transparent border", art({"#.", ".+"}), 3, "....\n.#..\n..+.\n....\n"},
        // A glyph dot of value off still outlines (and is drawn).
        {"off dot, border full", art({"o"}), 2, ".#.\n#o#\n.#.\n"},
        {"plus", art({".#.", "###", ".#."}), 0, "..o..\n.o#o.\no###o\n.o#o.\n..o..\n"},
    };
    for (const Case& c : cases) {
        DotMatrixFont& f = font(dmdtest::fontFile({Glyph{0x41, 1, c.glyph}}), 1, 3, c.border);
        EXPECT_EQ(glyphArt(f, 0x41), c.expected) << c.name;
        EXPECT_EQ(f.height, c.glyph.height + 2) << c.name;
    }
}

TEST_F(DotMatrixFiles, WorkedPlusFontReadsItsThirteenBytes)
{
    const Bytes bytes = {0x01, 0x00, 0x2B, 0x00, 0x03, 0x00, 0x03, 0x00, 0x03, 0x00, 0xBB, 0xBA, 0x03};
    // The helper's output is held against bytes written by hand, because the other font tests
    // build their files with it. The size is 2 for the count, 8 for the record's header and 3 for
    // nine dots at four to a byte.
    EXPECT_EQ(dmdtest::fontFile({Glyph{0x2B, 3, art({".#.", "###", ".#."})}}), bytes);
    DotMatrixFont& f = font(bytes);
    ASSERT_EQ(f.glyphCount, 1);
    // The outline widens the image but not the advance, which stays as stored; the height does
    // grow, from 3 to 5.
    EXPECT_EQ(f.glyphs[0].advance, 3);
    EXPECT_EQ(f.height, 5);
    EXPECT_EQ(glyphArt(f, 0x2B), "..o..\n.o#o.\no###o\n.o#o.\n..o..\n");
}

TEST_F(DotMatrixFiles, GlyphRecordsFollowEachOtherAndAreSortedByCode)
{
    // A 3x3 glyph takes 3 bytes (the upper six bits of the last carry no
    // dots); the next record starts right after. Records come in any order;
    // the line height is the lowest-coded glyph's.
    const Bytes bytes = dmdtest::fontFile({Glyph{0x43, 4, art({"###", "#..", "###"})},
                                           Glyph{0x41, 3, art({".#.", "#.#", "###"})},
                                           Glyph{0x42, 5, art({"##.", "###", "##."})}});
    ASSERT_EQ(bytes.size(), 2u + 3 * (8 + 3));
    DotMatrixFont& f = font(bytes);
    ASSERT_EQ(f.glyphCount, 3);
    EXPECT_EQ(f.glyphs[0].code, 0x41u);
    EXPECT_EQ(f.glyphs[1].code, 0x42u);
    EXPECT_EQ(f.glyphs[2].code, 0x43u);
    EXPECT_EQ(f.glyphs[2].advance, 4);
    EXPECT_EQ(glyphArt(f, 0x43), ".ooo.\no###o\no#oo.\no###o\n.ooo.\n");
    EXPECT_EQ(f.height, 5);
}

// A literal passed here becomes a temporary string that lives until the end of the full
// expression, long enough for the getText call around it. Keeping the view in a variable would not
// be covered by that.
Qv::PureUcs2 ucs2View(const std::u16string& s)
{
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(s.data()), Qv::s32(s.size()));
}

TEST_F(DotMatrixFiles, GetTextPlacesGlyphsSpacesAndFallbacks)
{
    // Glyph 0 (code 0x10, the lowest) stands in for missing codes.
    DotMatrixFont& f = font(dmdtest::fontFile({Glyph{0x42, 5, art({"#####"})}, Glyph{0x41, 4, art({"####"})},
                                               Glyph{0x10, 2, art({"##"})}}),
                            1, 3);
    const DotMatrixImage* a = f.glyphs[f.findGlyph(0x41)].image;
    const DotMatrixImage* b = f.glyphs[f.findGlyph(0x42)].image;
    const DotMatrixImage* fallback = f.glyphs[0].image;
    struct Case {
        std::u16string text;
        std::vector<std::pair<const DotMatrixImage*, int>> placed;
        int width;
    };
    // Each glyph moves x on by its advance plus the letter spacing of 1, a space by 3, and one
    // spacing is taken off the final width. For "A B", B lands at 4 + 1 + 3 = 8, and the width is
    // 8 + 5 + 1 - 1 = 13. An empty text has nothing to take it from and ends at -1. The no-break
    // space counts as a space.
    const Case cases[] = {
        {u"A B", {{a, 0}, {b, 4 + 1 + 3}}, 8 + 5},
        {u"", {}, -1},
        {u"A\u00A0", {{a, 0}}, 4 + 1 + 3 - 1},
        {u"?B", {{fallback, 0}, {b, 3}}, 3 + 5},
        {u"\u0010", {{fallback, 0}}, 2},
    };
    DotMatrixText text;
    for (const Case& c : cases) {
        f.getText(text, ucs2View(c.text));
        ASSERT_EQ(text.count, Qv::s32(c.placed.size()));
        for (size_t i = 0; i < c.placed.size(); ++i) {
            EXPECT_EQ(text.entries[i].image, c.placed[i].first);
            EXPECT_EQ(text.entries[i].x, c.placed[i].second);
            EXPECT_EQ(text.entries[i].y, 0);
        }
        EXPECT_EQ(text.width, c.width);
        // One row of dots plus the outline; the height comes from the font, so the empty text has
        // it too.
        EXPECT_EQ(text.height, 3);
    }
    // The entries are kept for shorter texts and grow for longer ones.
    EXPECT_EQ(text.capacity, 3u);
    f.getText(text, ucs2View(u"ABABA"));
    EXPECT_EQ(text.capacity, 5u);
    EXPECT_EQ(text.count, 5);
}

TEST_F(DotMatrixFiles, AFontWithoutGlyphsLaysOutNothing)
{
    DotMatrixFont& f = font(Bytes{0x00, 0x00});
    EXPECT_EQ(f.glyphCount, 0);
    EXPECT_EQ(f.height, 0);
    DotMatrixText text;
    f.getText(text, ucs2View(u"AB C"));
    EXPECT_EQ(text.count, 0);
    // Here the width is 0, unlike the -1 of an empty text in a font with glyphs. There is also no
    // glyph 0 to fall back on, so the letters place nothing.
    EXPECT_EQ(text.width, 0);
    EXPECT_EQ(text.height, 0);
}

TEST_F(DotMatrixFiles, TheStoreKeepsEqualDotsOnce)
{
    const Qv::u8 one[3] = {1, 2, 3};
    const Qv::u8 same[3] = {1, 2, 3};
    const Qv::u8 other[3] = {1, 2, 4};
    Qv::u8* a = dotMatrixImageRepository.add(one, 3);
    EXPECT_NE(a, one);
    EXPECT_EQ(dotMatrixImageRepository.add(same, 3), a);
    EXPECT_NE(dotMatrixImageRepository.add(other, 3), a);
    // The length is part of the comparison: the first two bytes of a stored image are not the same
    // entry.
    EXPECT_NE(dotMatrixImageRepository.add(one, 2), a);
    // Requested counts every add, 3 + 3 + 3 + 2 = 11; stored leaves out the repeated one, giving
    // 8.
    EXPECT_EQ(dotMatrixImageRepository.requestedBytes, 11);
    EXPECT_EQ(dotMatrixImageRepository.storedBytes, 8);
    dotMatrixImageRepository.destroy();
    EXPECT_EQ(dotMatrixImageRepository.requestedBytes, 0);
    EXPECT_EQ(dotMatrixImageRepository.storedBytes, 0);
    EXPECT_NE(dotMatrixImageRepository.add(same, 3), nullptr);
    EXPECT_EQ(dotMatrixImageRepository.storedBytes, 3);
}

TEST_F(DotMatrixFiles, FontFilesThatEndEarlyKeepTheirWholeGlyphs)
{
    const Bytes whole = dmdtest::fontFile(
        {Glyph{0x41, 3, art({"#.#", "###"})}, Glyph{0x42, 2, art({"##", "#+"})}, Glyph{0x43, 1, art({"#", "#"})}});
    // Record ends: 2 + (8 + 2), + (8 + 1), + (8 + 1).
    const size_t ends[] = {12, 21, 30};
    ASSERT_EQ(whole.size(), ends[2]);
    // The full length is left out, so every cut is damaged and at most two glyphs survive. Even a
    // cut at exactly 12, after one whole record, is damage, since the count still promises three.
    for (size_t length = 0; length < whole.size(); ++length) {
        zztest::LogCapture log(log_dotmatrix);
        DotMatrixFont& f = font(Bytes(whole.begin(), whole.begin() + long(length)), 1, 3, 0, "cut.dmf");
        int whole_glyphs = 0;
        for (size_t e : ends)
            whole_glyphs += length >= e ? 1 : 0;
        EXPECT_EQ(f.glyphCount, whole_glyphs) << length;
        EXPECT_EQ(log.countContaining("cut.dmf: damaged"), 1) << length;
        DotMatrixText text;
        f.getText(text, ucs2View(u"ABC"));
        // One surviving glyph is enough to place all three characters, because glyph 0 stands in
        // for the lost codes.
        EXPECT_EQ(text.count, whole_glyphs == 0 ? 0 : 3) << length;
    }
}

TEST_F(DotMatrixFiles, OversizedCountsAndImagesAreDamage)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int glyphs;
    };
    Bytes moreGlyphs = dmdtest::fontFile({Glyph{0x41, 1, art({"#"})}});
    // The count becomes 65535 while the one record stays whole, so that glyph is kept.
    moreGlyphs[0] = 0xFF;
    moreGlyphs[1] = 0xFF;
    // 65535 x 65535 dots: a size that overflows 32-bit arithmetic.
    const Bytes huge = {0x01, 0x00, 0x41, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // 4095 x 4095 glyph dots make an image of 4097 x 4097, over 2^24.
    const Bytes large = {0x01, 0x00, 0x41, 0x00, 0x01, 0x00, 0xFF, 0x0F, 0xFF, 0x0F, 0x00};
    const Case cases[] = {
        {"count beyond the file", moreGlyphs, 1},
        {"65535 square glyph", huge, 0},
        {"glyph over 2^24 dots", large, 0},
    };
    for (const Case& c : cases) {
        zztest::LogCapture log(log_dotmatrix);
        DotMatrixFont& f = font(c.bytes, 1, 3, 0, "big.dmf");
        EXPECT_EQ(f.glyphCount, c.glyphs) << c.name;
        EXPECT_EQ(log.countContaining("big.dmf: damaged"), 1) << c.name;
    }
}

TEST_F(DotMatrixFiles, APlainImageOfAnOddDotCountKeepsItsMissingDotsTransparent)
{
    // 5 x 1: the file holds one byte (four dots); the fifth dot has no data.
    // The next record must start right after that one byte.
    const Bytes bytes = {0x02, 0x00, 0x05, 0x00, 0x01, 0x00, 0x24, 0x04, 0x00, 0x01, 0x00, 0x06};
    DmxProcessDump playing, idle;
    auto* movie = new (gameAllocator.allocate(sizeof(DotMatrixMovie))) DotMatrixMovie(playing, idle, 10);
    dmdtest::loadFrom(*movie, bytes);
    ASSERT_EQ(movie->frameCount, 2);
    EXPECT_EQ(dmdtest::imageArt(movie->frames[0]), "o+#o.\n");
    EXPECT_EQ(dmdtest::imageArt(movie->frames[1]), "#+oo\n");
    idle.liquidateNodes();
}

} // namespace
