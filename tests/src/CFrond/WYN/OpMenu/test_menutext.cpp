// Menu texts on the dot buffer in the sample table's small font (placement
// codes, blinking, scrolling) and full-screen animation frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "src/CFrond/WYN/Display/dmdtest.h"
#include "CFrond/Common/FRStr.h"
#include "CFrond/WYN/OpMenu/GUIDisplay.h"
#include "base/ucs2.h"
#include "CFrond/WYN/Display/dotmatrix_device.h"
#include "CFrond/WYN/Display/dotmatrix_font.h"
#include "CFrond/WYN/Display/dotmatrix_movie.h"
#include "CFrond/WYN/Display/dotmatrix_text.h"
#include "CFrond/WYN/FRFont.h"
#include "menutest.h"
#include "play_table.h"
#include "support/testsupport.h"

namespace {

class MenuText : public dmdtest::DotMatrixTest {
protected:
    // The fatal assertion leaves SetUp before the font exists, so a broken font source is reported
    // as a parse error and not as a null font in each test.
    void SetUp() override
    {
        DmdTool::Font parsed;
        std::string error;
        const std::string source = zztest::readFile(std::string(ZZ_SAMPLE_DMD_DIR) + "/font_small.txt");
        ASSERT_TRUE(DmdTool::parseFontText(source, ZZ_SAMPLE_DMD_DIR, parsed, error)) << error;
        font = device.createFont(Qv::ConstString("menu.dmf"), 1, 3, 0);
        dmdtest::loadFrom(*font, dmdtest::fontFile(parsed.glyphs));
        device.clearPresentBuffer(0);
    }
    // Draws the UTF-8 (ASCII) text as TextAt does; the next column.
    int draw(const char* h, const char* v, const std::string& text, bool blinkText = false, bool shown = true,
             float minLeft = 0.0f, int ticks = 0)
    {
        // Each byte becomes one 16-bit unit, so only ASCII text comes through unchanged.
        std::vector<Qv::u16> units(text.begin(), text.end());
        // Capitals are made before the layout, so the returned column belongs to the capital
        // letters: "ab" is measured as "AB".
        const FRUcs2 capitals = MenuCapitals(Qv::PureUcs2(units.data(), Qv::s32(units.size())));
        DotMatrixText laid;
        font->getText(laid, capitals.View());
        return DrawMenuText(&device, &laid, Qv::PureString(h), Qv::PureString(v), blinkText, shown, minLeft, ticks);
    }
    // Measures the text as given, without the capitals that draw() makes. The two agree only for
    // texts already written in capitals, so tests that combine them must use such texts.
    int width(const std::string& text)
    {
        std::vector<Qv::u16> units(text.begin(), text.end());
        DotMatrixText laid;
        font->getText(laid, Qv::PureUcs2(units.data(), Qv::s32(units.size())));
        return laid.width;
    }
    std::string art(int x = 0, int y = 0, int w = 128, int h = 32)
    {
        return dmdtest::bufferArt(device.presentBuffer, x, y, w, h);
    }
    // The whole buffer against a reference under tests/data/opmenu.
    void expectArt(const std::string& name)
    {
        const std::string path = zztest::dataPath("opmenu/" + name);
        // With this variable set, the reference is rewritten from the current buffer and then
        // compared with itself, so such a run proves nothing about the drawing.
        if (std::getenv("ZZ_WRITE_MENU_ART"))
            zztest::writeFile(path, art());
        EXPECT_EQ(art(), zztest::readFile(path)) << name;
    }

    // The device goes before the display's memory.
    void TearDown() override
    {
        holder.reset();
        dmdtest::DotMatrixTest::TearDown();
    }

    // Must stay declared above the reference, which binds to the object it owns; members are
    // initialised in declaration order. After TearDown has reset it, neither the reference nor the
    // font may be used.
    std::unique_ptr<DotMatrixDevice> holder = std::make_unique<DotMatrixDevice>();
    DotMatrixDevice& device = *holder;
    DotMatrixFont* font = nullptr;
};

} // namespace

TEST_F(MenuText, TextsAtEachCode)
{
    struct Case {
        const char* h;
        const char* v;
        const char* text;
        int next;
    } cases[] = {
        {"L", "T", "ab", 14},  {"c", "T", "ct", 72}, {"R", "u", "rt", 129}, {"C", "C", "Ok", 72},
        {"L", "B", "lb", 14},  {"40", "D", "40", 54}, {"r", "b", "rb", 129}, {"Q", "12", "q", 8},
        {"L", "Q", "hidden", 36},
    };
    // The next column is the left edge plus the width plus 3. "ab" is 11 dots wide, so at the left
    // it gives 0 + 11 + 3 = 14. Centred in 126 dots, "ct" starts at 57.5, rounded up to 58, and
    // gives 72. The last case has an unknown row code: it still answers 33 + 3 = 36 but must leave
    // no dots. All cases share one buffer, which is compared once at the end.
    for (const Case& c : cases)
        EXPECT_EQ(draw(c.h, c.v, c.text), c.next) << c.h << " " << c.v;
    expectArt("codes.txt");
}

TEST_F(MenuText, BlinkingTextsShowInTheShownPhaseOnly)
{
    const std::string empty = art();
    // Hidden phase: nothing, but the next column as ever.
    EXPECT_EQ(draw("C", "C", "Blink", true, false), draw("C", "C", "Blink", false, false, 0.0f, 7));
    // The comparison above also drew a text that does not blink, so its dots must go before the
    // hidden phase can be checked against an empty buffer.
    device.clearPresentBuffer(0);
    EXPECT_EQ(draw("C", "C", "Blink", true, false), 80);
    EXPECT_EQ(art(), empty);
    draw("C", "C", "Blink", true, true);
    expectArt("blink.txt");
}

TEST_F(MenuText, WideTextsFitUpTo126DotsAndScrollBeyond)
{
    const std::string fits = "AAAAAAAAAAAAAAAAAA IIII";
    const std::string wide = "AAAAAAAAAAAAAAAAAAAAII";
    ASSERT_EQ(width(fits), 126);
    ASSERT_EQ(width(wide), 127);
    // 126 dots fit and blink; 127 scroll and never blink.
    draw("L", "T", fits, true, false);
    draw("L", "B", wide, true, false);
    // Rows 9 to 17 lie between the two texts and serve as the blank sample. The top band matching
    // it shows that the 126-dot text was hidden; the bottom band differing shows that the 127-dot
    // text was drawn although the phase was hidden.
    EXPECT_EQ(art(0, 0, 128, 9), art(0, 9, 128, 9));
    EXPECT_NE(art(0, 23, 128, 9), art(0, 9, 128, 9));
    // The scroll of a long text at its two ends (ticks 0 and 120) and half-way.
    // An even overflow: half-way is a whole shift at 60 and 180 ticks.
    const std::string line = "THE QUICK BROWN FOX:  0123456789";
    ASSERT_EQ((126 - width(line)) % 2, 0);
    struct Case {
        int ticks;
        const char* reference;
    } cases[] = {{0, "scroll_0.txt"}, {60, "scroll_60.txt"}, {120, "scroll_120.txt"}, {180, "scroll_60.txt"}};
    for (const Case& c : cases) {
        device.clearPresentBuffer(0);
        // The next column counts the whole text width, whatever the scroll position. Blinking is
        // requested in its hidden phase here too, so the references also show that a scrolling
        // text ignores it. 180 ticks is the way back through the half-way point of 60.
        EXPECT_EQ(draw("L", "C", line, true, false, 0.0f, c.ticks), width(line) + 3);
        expectArt(c.reference);
    }
}

TEST_F(MenuText, RightAlignedTextKeepsItsMinimumEdge)
{
    const std::string text = "RIGHT ALIGNED WIDE TEXT";
    const int w = width(text);
    // These two checks keep the text 87 to 125 dots wide: its natural left edge must lie below the
    // minimum of 40, or the minimum would have no effect, and above 0, so that it still fits
    // without one. Held at 40, the text runs past column 126 and the next column moves with it.
    ASSERT_LT(126 - w, 40);
    ASSERT_GT(126 - w, 0);
    EXPECT_EQ(draw("R", "T", text, false, true, 40.0f), 40 + w + 3);
    EXPECT_EQ(draw("R", "B", text, false, true, 0.0f), 126 + 3);
    expectArt("minimum_edge.txt");
}

TEST_F(MenuText, WithoutTextOrDeviceNothingIsDrawn)
{
    DotMatrixText laid;
    const Qv::u16 units[] = {'A', 'B'};
    font->getText(laid, Qv::PureUcs2(units, 2));
    const std::string empty = art();
    // A missing text counts as zero dots wide: 12 + 0 + 3 = 15.
    EXPECT_EQ(DrawMenuText(&device, nullptr, "12", "T", false, true, 0.0f, 0), 15);
    // Without a device the text's width is ignored as well: the centre is 63, so the answer is 63
    // + 0 + 3 = 66, where the 11 dots of "AB" would have given 72.
    EXPECT_EQ(DrawMenuText(nullptr, &laid, "C", "T", false, true, 0.0f, 0), 66);
    // 1024 letters of 4 dots each, less the gap after the last one, plus the usual 3.
    EXPECT_EQ(art(), empty);
    // A text longer than 1024 units is cut there.
    EXPECT_EQ(draw("L", "T", std::string(3000, 'I')), 4 * 1024 - 1 + 3);
}

TEST_F(MenuText, AnimationFramesCoverTheDisplay)
{
    // Three frames: a frame around the display, a bar, a checked corner.
    std::vector<Qv::u8> border(128 * 32, 0), bar(128 * 32, 3), corner(128 * 32, 3);
    for (int x = 0; x < 128; ++x)
        border[x] = border[31 * 128 + x] = 2;
    for (int y = 0; y < 32; ++y)
        border[y * 128] = border[y * 128 + 127] = 2;
    // Bar and corner are filled with 3, the value that leaves the dot below unchanged, so only the
    // dots set here and in the corner loop replace what is already in the buffer.
    for (int x = 10; x < 118; ++x)
        bar[15 * 128 + x] = bar[16 * 128 + x] = 1;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            corner[y * 128 + x] = Qv::u8((x + y) % 2 ? 2 : 0);
    DotMatrixMovie* movie = device.createMovie(Qv::ConstString("anim.dmv"), 10.0f);
    dmdtest::loadFrom(*movie, dmdtest::movieFile({dmdtest::dots(128, 32, border), dmdtest::dots(128, 32, bar),
                                                  dmdtest::dots(128, 32, corner)}));
    ASSERT_EQ(movie->frameCount, 3);
    struct Case {
        float position;
        int frame;
    } cases[] = {{-2.0f, 0}, {0.9f, 0}, {1.7f, 1}, {2.0f, 2}, {7.0f, 2}};
    std::string frames[3];
    // Whole positions give the reference picture of each frame; the cases below are compared with
    // these. A position is cut to its whole part, so 1.7 shows frame 1, and is held within the
    // first and last frame, so -2 shows frame 0 and 7 shows frame 2.
    for (int f = 0; f < 3; ++f) {
        device.clearPresentBuffer(0);
        movie->position = float(f);
        EXPECT_FALSE(DrawMenuFrame(&device, movie));
        frames[f] = art();
    }
    for (const Case& c : cases) {
        device.clearPresentBuffer(0);
        movie->position = c.position;
        DrawMenuFrame(&device, movie);
        EXPECT_EQ(art(), frames[c.frame]) << c.position;
    }
    // The bar over the border, the corner's transparent dots keeping both.
    device.clearPresentBuffer(0);
    // No clearing between the frames: the order matters, as each is laid over the ones before it.
    for (float position : {0.0f, 1.0f, 2.0f}) {
        movie->position = position;
        DrawMenuFrame(&device, movie);
    }
    expectArt("anim_frames.txt");
    // The result tells whether the movie is playing, not whether something was drawn: the same
    // call returned false for the stopped movie above.
    movie->playForward(0);
    EXPECT_TRUE(DrawMenuFrame(&device, movie));

    // Without frames, device or movie: nothing, and stopped.
    DotMatrixMovie* none = device.createMovie(Qv::ConstString("none.dmv"), 10.0f);
    // Started on purpose, so that the false answer below comes from the lack of frames and not
    // from a movie at rest.
    none->playForward(0);
    device.clearPresentBuffer(0);
    const std::string empty = art();
    EXPECT_FALSE(DrawMenuFrame(&device, none));
    EXPECT_FALSE(DrawMenuFrame(&device, nullptr));
    EXPECT_FALSE(DrawMenuFrame(nullptr, movie));
    EXPECT_EQ(art(), empty);
}

TEST_F(MenuText, TheMenuDrawsWithItsFontNodeOnTheTablesDisplay)
{
    // The menu's font is a table font node; the page blinks a text and shows
    // an animation's frame through the menu's drawing context.
    DmdTool::Font parsed;
    std::string error;
    ASSERT_TRUE(DmdTool::parseFontText(zztest::readFile(std::string(ZZ_SAMPLE_DMD_DIR) + "/font_small.txt"),
                                       ZZ_SAMPLE_DMD_DIR, parsed, error));
    std::vector<Qv::u8> bar(128 * 32, 3);
    for (int x = 0; x < 128; ++x)
        bar[31 * 128 + x] = 2;
    {
        menutest::MenuTable t({"fn = Font('MenuFont')", "fn.font_file = 'small.dmf'", "fn.space1 = 1",
                               "fn.space2 = 3", "om.font = fn", "p = MenuTestPage('Page')", "p.text = 'Blink'",
                               "om.connect('Childs', p, 'parent')", "an = DotmatrixAnimation('Anim')",
                               "an.filename = 'bar.dmv'", "q = MenuTestPage('Anim page')", "q.anim = an"});
        FRFont& fontNode = *t.node<FRFont>("fn");
        ASSERT_EQ(t.menu()->Getfont(), &fontNode);
        ASSERT_NE(fontNode.deviceFont, nullptr);
        // The glyphs go into the device font the node already holds, and must be there before the
        // menu opens and draws its first text.
        dmdtest::loadFrom(*fontNode.deviceFont, dmdtest::fontFile(parsed.glyphs));
        DotmatrixAnimation& anim = *t.node<DotmatrixAnimation>("an");
        ASSERT_NE(anim.movie, nullptr);
        dmdtest::loadFrom(*anim.movie, dmdtest::movieFile({dmdtest::dots(128, 32, bar)}));
        // Points into the table's own display memory, so it is valid only while the table of this
        // block lives.
        const Qv::u8* dots = t.host->scene->m_dotMatrixDevice.presentBuffer;

        t.host->StartOpMenu();
        t.step(0.0f);
        // The same column as in the direct drawing test, because the node's spacing of 1 and 3
        // equals the fixture's; this is also why both can share one reference picture.
        EXPECT_EQ(t.page("p")->lastNext, 80);
        EXPECT_EQ(dmdtest::bufferArt(dots), zztest::readFile(zztest::dataPath("opmenu/blink.txt")));
        // The half tick keeps the clock clear of the tick boundary: 22.5 gives 22, the first
        // hidden tick, with half a tick left over. The next step of 22 brings it to 44, where the
        // text shows again.
        t.step(22.5f / 60.0f);
        EXPECT_EQ(t.menu()->GetTicks(), 22);
        std::string blank;
        for (int row = 0; row < 32; ++row)
            blank += std::string(128, '.') + "\n";
        EXPECT_EQ(dmdtest::bufferArt(dots), blank);
        t.step(22.0f / 60.0f);
        EXPECT_EQ(dmdtest::bufferArt(dots), zztest::readFile(zztest::dataPath("opmenu/blink.txt")));

        t.page("q")->OnsetFocus();
        // A step of zero time redraws the newly focused page without moving the menu clock.
        t.step(0.0f);
        EXPECT_FALSE(t.page("q")->animPlaying);
        // Only row 31 of the bar is set, so row 30 must stay dark.
        EXPECT_EQ(dmdtest::bufferArt(dots, 0, 30, 128, 2), std::string(128, '.') + "\n" + std::string(128, '#') + "\n");
        anim.movie->playForward(0);
        t.step(0.0f);
        EXPECT_TRUE(t.page("q")->animPlaying);
    }
}
