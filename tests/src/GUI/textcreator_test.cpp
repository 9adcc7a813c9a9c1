// Text layout with a font of fixed advances (line height 10, every glyph
// 10 pixels wide): at size 100 and 100 pixels per unit a glyph is 1 unit
// wide, a space 0.3 and a line 1 unit high.
#include <gtest/gtest.h>

#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"
#include "GUI/GUITextCreator.h"
#include "guitest.h"
#include "support/logcapture.h"

namespace {

using TC = GUI::cGUITextCreator;

// Every test works on the one text creator of GUI::gGUI, so the order of calls matters: a wrap
// leaves the lines there, SetAlign then places them, and CreateRenderable turns them into quads.
// Line and GetTextInfo report on whatever was laid out last.
class TextCreatorTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        StartInTempFolder();
        std::vector<std::uint16_t> codes{'?'};
        for (std::uint16_t c = 'A'; c <= 'Z'; ++c)
            codes.push_back(c);
        for (std::uint16_t c = 'a'; c <= 'z'; ++c)
            codes.push_back(c);
        codes.push_back('-');
        m_Font = RegisterFixedFont("fixed.fnt", 10, 10, codes);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_Font
        // without checking it.
        ASSERT_NE(m_Font, nullptr);
    }
    TC& Creator() { return GUI::gGUI.GetTextCreator(); }
    // Fixes the size at 100 with size-is-final set and no line spacing, so the expected numbers
    // can be read in whole glyph units.
    void Wrap(const Qv::PureUcs2& text, float boxWidth, bool trim = true, float boxHeight = 10.0f)
    {
        Creator().WrapText(text, m_Font, 100, boxWidth, boxHeight, 0.0f, trim, 0.0f, true);
    }
    // Copies the m_Count units from m_First, which points into the text given to the wrap. That
    // text must therefore still be alive, which is why the tests hold it in a local. Units from
    // 0x80 up become '#', so a no-break space shows in the expected strings.
    std::string Line(int i)
    {
        const TC::sTextLine& line = Creator().GetLines()[i];
        std::string s;
        for (int c = 0; c < line.m_Count; ++c)
            s += static_cast<char>(line.m_First[c] < 0x80 ? line.m_First[c] : '#');
        return s;
    }
    GUI::cGUIBasicFont* m_Font = nullptr;
};

} // namespace

TEST_F(TextCreatorTest, ScaleAndSpaceWidth)
{
    const Qv::Ucs2 text = guitest::ucs2("A");
    Wrap(text, 100.0f);
    // 0.1 units per font pixel turns the 10 pixel advance into 1 unit.
    EXPECT_FLOAT_EQ(Creator().GetGlyphScale(), 0.1f);
    EXPECT_FLOAT_EQ(Creator().GetSpaceWidth(), 0.3f);
    EXPECT_FLOAT_EQ(Creator().GetLetterSpacing(), 0.0f);
    // Without size-is-final the font scale applies first.
    m_Holder->fontScale = 0.5f;
    // 100 times the font scale 0.5 gives size 50, and half the size halves the glyph scale.
    Creator().WrapText(text, m_Font, 100, 100.0f, 10.0f, 0.0f, true, 0.0f, false);
    EXPECT_EQ(Creator().GetFontSize(), 50);
    EXPECT_FLOAT_EQ(Creator().GetGlyphScale(), 0.05f);
}

// The layout keeps its size in 16 bits: a larger one is held at the end of
// the range with one log line, never wrapped to a negative size.
TEST_F(TextCreatorTest, FontSizesBeyondSixteenBitsAreClampedWithOneLogLine)
{
    const Qv::Ucs2 text = guitest::ucs2("A");
    struct Case {
        int size;
        int expected;
        int lines;
    };
    // Both ends of the range pass without a log line, and one step past an end is held there. Cut
    // to 16 bits instead, 32768 would become -32768, 40000 would become -25536 and 1 << 30 would
    // become 0.
    for (const Case c : {Case{32767, 32767, 0}, Case{32768, 32767, 1}, Case{40000, 32767, 1}, Case{1 << 30, 32767, 1},
                         Case{-32768, -32768, 0}, Case{-40000, -32768, 1}}) {
        // Made anew for each case, so the count covers a single WrapText call.
        zztest::LogCapture capture(GUI::log_gui);
        Creator().WrapText(text, m_Font, c.size, 100.0f, 10.0f, 0.0f, true, 0.0f, true);
        EXPECT_EQ(Creator().GetFontSize(), c.expected) << c.size;
        EXPECT_EQ(capture.countContaining("GUI font size"), c.lines) << c.size;
        if (c.size > 0) {
            EXPECT_GT(Creator().GetGlyphScale(), 0.0f) << c.size;
        }
    }
}

TEST_F(TextCreatorTest, WrappingCases)
{
    struct Case {
        const char* text;
        float box;
        bool trim;
        std::vector<std::string> lines;
        std::vector<float> widths;
        bool forced;
    };
    // Widths add 1 per glyph and 0.3 per space: "Hello world" is 5 + 0.3 + 5 = 10.3, and a box of
    // exactly that width still holds it. The no-break space also counts 0.3, so "AAA#B" is 4.3 and
    // a second B would reach 5.3, past the box of 5. The forced flag is set where a word had to be
    // cut, not where a line broke at a space or a line feed.
    const Case cases[] = {
        // "Hello world" is 10.3 wide: a box just narrower breaks at the space,
        // which stays on the first line unless trimmed.
        {"Hello world", 10.2f, true, {"Hello", "world"}, {5.0f, 5.0f}, false},
        {"Hello world", 10.2f, false, {"Hello ", "world"}, {5.3f, 5.0f}, false},
        {"Hello world", 10.3f, true, {"Hello world"}, {10.3f}, false},
        // A word wider than the box is cut before the character that overflows.
        {"ABCDEFG", 4.5f, true, {"ABCD", "EFG"}, {4.0f, 3.0f}, true},
        {"ABCDEFGHIJ", 3.5f, true, {"ABC", "DEF", "GHI", "J"}, {3.0f, 3.0f, 3.0f, 1.0f}, true},
        // Line feeds: an empty middle line; a final line feed makes no line.
        {"A\n\nB", 10.0f, true, {"A", "", "B"}, {1.0f, 0.0f, 1.0f}, false},
        {"A\n", 10.0f, true, {"A"}, {1.0f}, false},
        {"", 10.0f, true, {}, {}, false},
        // Only 0x20 breaks: a no-break space keeps its word together.
        {"AAA\xC2\xA0" "BBB", 5.0f, true, {"AAA#B", "BB"}, {4.3f, 2.0f}, true},
        // Trailing spaces of a trimmed line are all removed.
        {"AB   CD", 3.0f, true, {"AB", "CD"}, {2.0f, 2.0f}, false},
    };
    for (const Case& c : cases) {
        const Qv::Ucs2 text = guitest::ucs2(c.text);
        Wrap(text, c.box, c.trim);
        // Fatal, because the loop below indexes the creator's lines by the expected count.
        ASSERT_EQ(Creator().GetLines().getCount(), static_cast<int>(c.lines.size())) << c.text;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(Line(static_cast<int>(i)), c.lines[i]) << c.text;
            // The widths are sums of fractions such as 0.3, so they are compared with a tolerance
            // rather than almost bit for bit.
            EXPECT_NEAR(Creator().GetLines()[static_cast<int>(i)].m_Width, c.widths[i], 1e-4) << c.text << " " << i;
            EXPECT_FLOAT_EQ(Creator().GetLines()[static_cast<int>(i)].m_Height, 1.0f) << "every line full height";
        }
        TC::sTextInfo info;
        Creator().GetTextInfo(info);
        EXPECT_EQ(info.m_Forced, c.forced) << c.text;
        EXPECT_EQ(info.m_LineCount, static_cast<int>(c.lines.size()));
    }
}

TEST_F(TextCreatorTest, LineSpacingIsAddedToEveryLineButTheLast)
{
    const Qv::Ucs2 text = guitest::ucs2("A\nB\nC");
    Creator().WrapText(text, m_Font, 100, 10.0f, 10.0f, 0.0f, true, 2.0f, true);
    ASSERT_EQ(Creator().GetLines().getCount(), 3);
    EXPECT_FLOAT_EQ(Creator().GetLineSpacing(), 0.2f);
    EXPECT_FLOAT_EQ(Creator().GetLines()[0].m_Height, 1.2f);
    EXPECT_FLOAT_EQ(Creator().GetLines()[2].m_Height, 1.0f);
}

TEST_F(TextCreatorTest, Alignments)
{
    struct Case {
        const char* text;
        TC::eAlign vertical, horizontal;
        float boxWidth, boxHeight;
        std::vector<float> x, y;
    };
    // Two lines are 2 high in a box of 4, so centring starts them at (4 - 2) / 2 = 1 and the
    // bottom at 4 - 2 = 2. To the right, "AB" starts at 10 - 2 = 8. Plain centring treats each
    // line by itself: (10 - 3) / 2 = 3.5 and (10 - 5) / 2 = 2.5. With ALIGN_NONE the lines are not
    // even stacked, both stay at 0.
    const Case cases[] = {
        {"AB\nCD", TC::ALIGN_CENTER, TC::ALIGN_LEFT, 10.0f, 4.0f, {0.0f, 0.0f}, {1.0f, 2.0f}},
        {"AB\nCD", TC::ALIGN_TOP, TC::ALIGN_LEFT, 10.0f, 4.0f, {0.0f, 0.0f}, {0.0f, 1.0f}},
        {"AB\nCD", TC::ALIGN_BOTTOM, TC::ALIGN_RIGHT, 10.0f, 4.0f, {8.0f, 8.0f}, {2.0f, 3.0f}},
        {"AB\nCD", TC::ALIGN_NONE, TC::ALIGN_NONE, 10.0f, 4.0f, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"ABC\nABCDE", TC::ALIGN_TOP, TC::ALIGN_CENTER, 10.0f, 4.0f, {3.5f, 2.5f}, {0.0f, 1.0f}},
        // Block centre: every line at (box - widest) / 2.
        {"ABC\nABCDE", TC::ALIGN_TOP, TC::ALIGN_BLOCK_CENTER, 10.0f, 4.0f, {2.5f, 2.5f}, {0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        const Qv::Ucs2 text = guitest::ucs2(c.text);
        Wrap(text, c.boxWidth);
        Creator().SetAlign(c.vertical, c.horizontal, c.boxWidth, c.boxHeight, Qv::PureUcs2(), 0.0f);
        for (size_t i = 0; i < c.x.size(); ++i) {
            EXPECT_FLOAT_EQ(Creator().GetLines()[static_cast<int>(i)].m_X, c.x[i]) << c.text << " line " << i;
            EXPECT_FLOAT_EQ(Creator().GetLines()[static_cast<int>(i)].m_Y, c.y[i]) << c.text << " line " << i;
        }
    }
    // The measurement of the block-centred lines.
    TC::sTextInfo info;
    // Reads the layout left by the last entry of the table, so a case added after it would change
    // these numbers.
    Creator().GetTextInfo(info);
    EXPECT_FLOAT_EQ(info.m_X, 2.5f);
    EXPECT_FLOAT_EQ(info.m_Width, 5.0f);
    EXPECT_FLOAT_EQ(info.m_Height, 2.0f);
}

TEST_F(TextCreatorTest, BulletAlignmentIndentsContinuationLinesUntilAnEmptyLine)
{
    // "- AB CD" wraps into "- AB" and "CD"; an empty line ends the item.
    const Qv::Ucs2 text = guitest::ucs2("- AB CD\n\nEF");
    const Qv::Ucs2 bullet = guitest::ucs2("- ");
    // "- AB" is 1 + 0.3 + 2 = 3.3 wide. The next space and C would make 4.6, just over 4.5, so the
    // line breaks there.
    Wrap(text, 4.5f);
    ASSERT_EQ(Creator().GetLines().getCount(), 4);
    EXPECT_EQ(Line(0), "- AB");
    EXPECT_EQ(Line(1), "CD");
    // Taken before SetAlign, which widens the bullet's line by the indent. The indent of 1.3 is
    // the width of "- ", a glyph and a space.
    const float before = Creator().GetLines()[0].m_Width;
    Creator().SetAlign(TC::ALIGN_TOP, TC::ALIGN_BULLET, 10.0f, 10.0f, bullet, 1.3f);
    EXPECT_FLOAT_EQ(Creator().GetLines()[0].m_X, 0.0f);
    EXPECT_FLOAT_EQ(Creator().GetLines()[0].m_Width, before + 1.3f);
    EXPECT_FLOAT_EQ(Creator().GetLines()[1].m_X, 1.3f) << "the continuation hangs at the indent";
    EXPECT_FLOAT_EQ(Creator().GetLines()[2].m_X, 0.0f);
    EXPECT_FLOAT_EQ(Creator().GetLines()[3].m_X, 0.0f) << "the empty line closed the item";
}

TEST_F(TextCreatorTest, MeshOfGlyphQuads)
{
    const Qv::Ucs2 text = guitest::ucs2("AB C");
    Wrap(text, 100.0f);
    Creator().SetAlign(TC::ALIGN_TOP, TC::ALIGN_LEFT, 100.0f, 10.0f, Qv::PureUcs2(), 0.0f);
    // Room for 80 vertices and 120 indices is room for 20 characters, at 4 vertices and 6 indices
    // each.
    TC::cRenderable target(nullptr, 80, 120, nullptr);
    Creator().CreateRenderable(target, m_Font);
    EXPECT_EQ(target.m_VertexCount, 12) << "three visible characters";
    EXPECT_EQ(target.m_IndexCount, 18);
    EXPECT_EQ(target.m_VertexCapacity, 80) << "kept when large enough";
    // Each quad starts at its top left corner, v[1] lies on the lower edge and v[2] is the bottom
    // right one. The space has no quad but still moves the pen, so the third quad, from v[8],
    // starts at 1 + 1 + 0.3 = 2.3.
    const TC::sVertex* v = Creator().GetBuiltVertices();
    const GUI::sGlyphInfo& a = m_Font->GetGlyphInfo('A');
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
    EXPECT_FLOAT_EQ(v[0].u, a.m_Left);
    EXPECT_FLOAT_EQ(v[0].v, a.m_Top);
    EXPECT_FLOAT_EQ(v[1].y, -1.0f) << "y grows upward in the mesh";
    EXPECT_FLOAT_EQ(v[2].x, 1.0f);
    EXPECT_FLOAT_EQ(v[2].u, a.m_Right);
    EXPECT_FLOAT_EQ(v[2].v, a.m_Bottom);
    EXPECT_FLOAT_EQ(v[8].x, 2.3f) << "C after the space";
    const Qv::u16* index = Creator().GetBuiltIndices();
    // The second quad owns vertices 4 to 7, and its two triangles are the fixed pattern 1, 2, 0,
    // 2, 3, 0 raised by 4.
    const Qv::u16 expected[6] = {5, 6, 4, 6, 7, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(index[6 + i], expected[i]);

    // A text that needs more room: re-created exactly at its size.
    const Qv::Ucs2 longer = guitest::ucs2(std::string(30, 'A'));
    Wrap(longer, 100.0f);
    Creator().CreateRenderable(target, m_Font);
    EXPECT_EQ(target.m_VertexCapacity, 120);
    EXPECT_EQ(target.m_IndexCapacity, 180);
}

TEST_F(TextCreatorTest, TextsBeyondSixteenHundredVisibleCharactersStopThere)
{
    zztest::LogCapture capture(GUI::log_gui);
    std::string long_text;
    // Every tenth character is a space, which leaves 1800 visible ones, 200 over the limit. The
    // mesh stops at 1600 quads: 1600 * 4 = 6400 vertices and 1600 * 6 = 9600 indices.
    for (int i = 0; i < 2000; ++i)
        long_text += (i % 10 == 9) ? ' ' : 'A';
    const Qv::Ucs2 text = guitest::ucs2(long_text);
    Wrap(text, 50.0f);
    TC::cRenderable target(nullptr, 80, 120, nullptr);
    Creator().CreateRenderable(target, m_Font);
    EXPECT_EQ(target.m_VertexCount, 6400);
    EXPECT_EQ(target.m_IndexCount, 9600);
    EXPECT_EQ(capture.countContaining("longer than 1600 visible characters"), 1);
}

TEST_F(TextCreatorTest, ListTextKeepsBulletsAndShrinksToFit)
{
    // Two items; at size 100 "CCC DDD" does not fit 6 units beside the
    // bullet, so the text shrinks.
    const Qv::Ucs2 text = guitest::ucs2("- AAA\n- BB CCC DDD");
    const Qv::Ucs2 bullet = guitest::ucs2("- ");
    TC::cRenderable target(nullptr, 80, 120, nullptr);
    // One call wraps, aligns and builds the mesh, so the lines, their positions and the vertex
    // count can all be read afterwards.
    Creator().CreateListText(text, bullet, target, m_Font, 100, 50, 8.0f, 10.0f, TC::ALIGN_TOP, TC::ALIGN_BULLET,
                             true, 0.0f);
    const auto& lines = Creator().GetLines();
    ASSERT_GE(lines.getCount(), 2);
    EXPECT_EQ(lines[0].m_First, text.units()) << "the first line points at its bullet in the caller's text";
    EXPECT_EQ(Line(0), "- AAA");
    EXPECT_FLOAT_EQ(lines[0].m_X, 0.0f);
    // Bullet lines at 0, continuation lines indented.
    bool indented = false;
    // Searching backwards from position 0 matches a bullet only at the start of the line. One
    // indented continuation line is enough, since the number of lines depends on the size the
    // fitting settles on.
    for (int i = 1; i < lines.getCount(); ++i)
        if (Line(i).rfind("- ", 0) != 0)
            indented = indented || lines[i].m_X > 0.0f;
    EXPECT_TRUE(indented);
    TC::sTextInfo info;
    Creator().GetTextInfo(info);
    EXPECT_LT(info.m_X + info.m_Width - 0.01f, 8.0f);
    // "-AAA" gives 4 quads and "-BBCCCDDD" gives 9.
    EXPECT_EQ(target.m_VertexCount / 4, 13) << "every visible character, bullets included";
}

TEST_F(TextCreatorTest, MakeUpperFollowsLatin1AndTheDestinationLength)
{
    // 0xE9 drops by 0x20 to its capital 0xC9. The others past 'z' must stay: 0xDF and 0xFF have no
    // single capital within Latin-1, 0xF7 is the division sign amid the small letters, and 0x4E00
    // lies outside Latin-1.
    const Qv::u16 source[] = {'a', 'z', 0xE9, 0xDF, 0xFF, 0xF7, 0x4E00, 'Q'};
    Qv::u16 buffer[16] = {};
    Qv::StaticUcs2 destination(buffer, 16);
    destination.setLength(16);
    TC::MakeUpper(Qv::PureUcs2(source, 8), destination);
    ASSERT_EQ(destination.length(), 8);
    const Qv::u16 expected[] = {'A', 'Z', 0xC9, 0xDF, 0xFF, 0xF7, 0x4E00, 'Q'};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buffer[i], expected[i]) << i;
    Qv::u16 small[16] = {};
    Qv::StaticUcs2 limited(small, 16);
    // The length on entry is the limit, not the 16 units of the buffer, and on return it holds the
    // number written. The zeroed buffer shows whether a fourth unit was touched.
    limited.setLength(3);
    TC::MakeUpper(Qv::PureUcs2(source, 8), limited);
    EXPECT_EQ(limited.length(), 3);
    EXPECT_EQ(small[3], 0) << "nothing past the length on entry";
}

TEST_F(TextCreatorTest, AlignmentsOutsideTheTableStop)
{
    const Qv::Ucs2 text = guitest::ucs2("A");
    Wrap(text, 10.0f);
    // EXPECT_DEATH runs the call in a child process, so the creator here survives for the next
    // check. That one passes a valid vertical value, so the horizontal check is the one that stops
    // it.
    EXPECT_DEATH(Creator().SetAlign(TC::ALIGN_LEFT, TC::ALIGN_LEFT, 1, 1, Qv::PureUcs2(), 0), "vertical alignment");
    EXPECT_DEATH(Creator().SetAlign(TC::ALIGN_TOP, TC::ALIGN_TOP, 1, 1, Qv::PureUcs2(), 0), "horizontal alignment");
}
