// Bitmap fonts: the glyph table of a font file (replacement glyph, space
// advance, duplicate codes), damaged files of the program's own (orderly
// stop naming the file) and from outside (refused with one log line), the
// font storage and embedded fonts.
#include <gtest/gtest.h>

#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"
#include "guitest.h"
#include "support/logcapture.h"

namespace {

using Codes = std::vector<std::uint16_t>;

class FontTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        StartInTempFolder();
    }
    // Writes the font into the temporary folder; its name there.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        guitest::writeTempFile(name, bytes);
        return name;
    }
    std::string Full(const std::string& name) { return guitest::tempFolder() + name; }
};

Qv::PureString View(const std::string& s) { return Qv::PureString(s.data(), static_cast<Qv::s32>(s.size())); }

} // namespace

TEST_F(FontTest, GlyphTableOfAFontFile)
{
    // 'A' twice: the second record wins; the file lists the space, which
    // still advances a third of the line height.
    GuiFontTool::FontImage image = guitest::fixedFont(20, 8, Codes{'?', 'A', ' ', 'B'});
    image.glyphs.push_back({'A', 24, 0, 4});
    const std::string path = Full(Write("table.fnt", guitest::fontBytes(image)));
    GUI::cGUIQVFont font;
    ASSERT_TRUE(font.Create_NoUpload(nullptr, View(path)));
    EXPECT_EQ(font.GetGlyphCount(), 5);
    EXPECT_FLOAT_EQ(font.m_LineHeight, 20.0f);
    EXPECT_EQ(font.m_Texture, &font.GetPlaneTexture());
    EXPECT_EQ(font.GetPlaneTexture().m_format, Qv::RGBA8);

    const GUI::sGlyphInfo& b = font.GetGlyphInfo('B');
    EXPECT_FLOAT_EQ(b.m_Advance, 8.0f);
    EXPECT_FLOAT_EQ(b.m_Left, 24.0f / 32.0f);
    EXPECT_FLOAT_EQ(b.m_Right, 32.0f / 32.0f);
    EXPECT_FLOAT_EQ(b.m_Top, 0.0f);
    EXPECT_FLOAT_EQ(b.m_Bottom, 1.0f);
    EXPECT_FLOAT_EQ(font.GetGlyphInfo('A').m_Advance, 4.0f) << "a code listed twice ends on its last record";
    EXPECT_FLOAT_EQ(font.GetGlyphInfo(' ').m_Advance, 6.0f) << "int(20 / 3), whatever the file says";
    EXPECT_FLOAT_EQ(font.GetGlyphInfo(0xA0).m_Advance, 6.0f);
    // A code the font lacks draws as the first glyph.
    EXPECT_EQ(&font.GetGlyphInfo(0x4E00), &font.GetGlyphInfo('?'));
    EXPECT_FALSE(font.HasGlyph(0x4E00));
    EXPECT_FALSE(font.HasGlyph('?')) << "the replacement glyph is the first record";
    EXPECT_TRUE(font.HasGlyph('B'));
    EXPECT_TRUE(font.HasGlyph(' '));
}

TEST_F(FontTest, SpaceAdvanceIsAThirdOfTheLineHeightTruncated)
{
    struct Case {
        int lineHeight;
        float space;
    };
    for (const Case c : {Case{20, 6.0f}, Case{2, 0.0f}, Case{3, 1.0f}, Case{32, 10.0f}}) {
        const std::string path =
            Full(Write("space.fnt", guitest::fontBytes(guitest::fixedFont(c.lineHeight, 2, Codes{'x'}))));
        GUI::cGUIQVFont font;
        ASSERT_TRUE(font.Create_NoUpload(nullptr, View(path)));
        EXPECT_FLOAT_EQ(font.GetGlyphInfo(' ').m_Advance, c.space) << c.lineHeight;
    }
    // No glyphs at all: every code is the space record.
    const std::string empty = Full(Write("empty.fnt", guitest::fontBytes(guitest::fixedFont(9, 2, Codes{}))));
    GUI::cGUIQVFont font;
    ASSERT_TRUE(font.Create_NoUpload(nullptr, View(empty)));
    EXPECT_FLOAT_EQ(font.GetGlyphInfo('Z').m_Advance, 3.0f);
}

namespace {

// Damaged variants of a good font file, with what the message says.
struct Damage {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* problem;
};

std::vector<Damage> DamagedFonts()
{
    const std::vector<std::uint8_t> good = guitest::fontBytes(guitest::fixedFont(8, 4, Codes{'a', 'b'}));
    std::vector<Damage> cases;
    cases.push_back({"short.fnt", std::vector<std::uint8_t>(good.begin(), good.begin() + 4), "ends inside its header"});
    cases.push_back({"pixels.fnt", std::vector<std::uint8_t>(good.begin(), good.begin() + 100),
                     "ends inside the texture"});
    cases.push_back({"table.fnt", std::vector<std::uint8_t>(good.begin(), good.end() - 3),
                     "glyph table does not fit the file"});
    GuiFontTool::FontImage outside = guitest::fixedFont(8, 4, Codes{'a', 'b'});
    outside.glyphs[1].x = 14; // 14 + 4 > 16
    cases.push_back({"outside.fnt", guitest::fontBytes(outside), "a glyph lies outside the texture"});
    GuiFontTool::FontImage tall = guitest::fixedFont(8, 4, Codes{'a'});
    tall.glyphs[0].y = 1; // 1 + 8 > 8
    cases.push_back({"tall.fnt", guitest::fontBytes(tall), "a glyph lies outside the texture"});
    std::vector<std::uint8_t> format4 = good;
    format4[0] = 4;
    cases.push_back({"format4.fnt", format4, "unknown texture format code"});
    std::vector<std::uint8_t> huge = good;
    huge[2] = huge[3] = huge[4] = huge[5] = 0xFF; // 65535 x 65535 RGBA8
    cases.push_back({"huge.fnt", huge, "the texture is too large"});
    // Code 5 reads as a format of 8 bits a pixel that no upload takes and
    // nothing decompresses.
    GuiFontTool::FontImage format5 = guitest::fixedFont(8, 4, Codes{'a', 'b'});
    format5.formatCode = 5;
    format5.pixels.assign(std::size_t(format5.width) * format5.height, 0);
    cases.push_back({"format5.fnt", guitest::fontBytes(format5), "pixel format cannot be drawn"});
    // Wider than any texture the upload takes (without a graphics context
    // the engine's own limit of 16384).
    GuiFontTool::FontImage wide = guitest::fixedFont(8, 4, Codes{'a'});
    wide.width = 16400;
    wide.pixels.assign(std::size_t(wide.width) * wide.height * 4, 0);
    cases.push_back({"wide.fnt", guitest::fontBytes(wide), "larger than the graphics driver takes"});
    return cases;
}

} // namespace

TEST_F(FontTest, DamagedFontFromOutsideIsRefusedWithOneLogLine)
{
    for (const Damage& d : DamagedFonts()) {
        const std::string path = Full(Write(d.name, d.bytes));
        zztest::LogCapture capture(GUI::log_gui);
        GUI::cGUIQVFont font;
        EXPECT_FALSE(font.Create_NoUpload(nullptr, View(path), true)) << d.name;
        EXPECT_FALSE(font.IsCreated());
        ASSERT_EQ(capture.lines.size(), 1u) << d.name;
        EXPECT_NE(capture.lines[0].find(path), std::string::npos) << capture.lines[0];
        EXPECT_NE(capture.lines[0].find(d.problem), std::string::npos) << capture.lines[0];
        EXPECT_EQ(font.GetGlyphInfo('a').m_Advance, 0.0f) << "nothing is kept";
    }
    zztest::LogCapture capture(GUI::log_gui);
    GUI::cGUIFontStorage storage;
    EXPECT_FALSE(storage.CreateQVFont(Qv::PureString("nothing-here.fnt"), true));
    EXPECT_EQ(storage.GetCount(), 0);
    EXPECT_EQ(capture.countContaining("nothing-here.fnt: the file is missing"), 1);
}

TEST_F(FontTest, DamagedBundledFontStopsNamingTheFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Damage& d : DamagedFonts()) {
        const std::string path = Full(Write(d.name, d.bytes));
        EXPECT_DEATH(
            {
                GUI::cGUIQVFont font;
                font.Create_NoUpload(nullptr, View(path));
            },
            std::string("GUI font .*") + d.name + ": .*" + d.problem)
            << d.name;
    }
    EXPECT_DEATH(
        {
            GUI::cGUIQVFont font;
            font.Create_NoUpload(nullptr, View(Full("absent.fnt")));
        },
        "absent.fnt: the file is missing");
}

// Format code 1 is a tiled block format the upload does not take: it is
// decompressed when read, so the font draws.
TEST_F(FontTest, TiledBlockFontsAreDecompressedWhenRead)
{
    GuiFontTool::FontImage image = guitest::fixedFont(8, 4, Codes{'?', 'a'});
    image.formatCode = 1;
    image.pixels.assign(std::size_t(image.width) * image.height, 0xFF);
    const std::string path = Full(Write("tiled.fnt", guitest::fontBytes(image)));
    GUI::cGUIQVFont font;
    ASSERT_TRUE(font.Create_NoUpload(nullptr, View(path), true));
    EXPECT_EQ(font.GetPlaneTexture().m_format, Qv::RGBA8);
    EXPECT_TRUE(Qv::isUploadablePixelFormat(font.GetPlaneTexture().m_format, false));
    EXPECT_EQ(font.GetPlaneTexture().m_width, 16);
    EXPECT_FLOAT_EQ(font.GetGlyphInfo('a').m_Advance, 4.0f);
}

// The driver's texture limit (here a small one in its place) is checked when
// the font is read, not left to the upload.
TEST_F(FontTest, TextureSidesAboveTheDriversLimitAreRefused)
{
    const std::string path = Full(Write("limit.fnt", guitest::fontBytes(guitest::fixedFont(8, 4, Codes{'a', 'b'}))));
    struct LimitOverride {
        explicit LimitOverride(Qv::s32 side) { Qv::PlaneTexture::m_maxTextureSizeForTests = side; }
        ~LimitOverride() { Qv::PlaneTexture::m_maxTextureSizeForTests = 0; }
    };
    {
        LimitOverride limit(16);
        GUI::cGUIQVFont font;
        EXPECT_TRUE(font.Create_NoUpload(nullptr, View(path), true)) << "16 x 8 fits a limit of 16";
    }
    LimitOverride limit(8);
    zztest::LogCapture capture(GUI::log_gui);
    GUI::cGUIQVFont font;
    EXPECT_FALSE(font.Create_NoUpload(nullptr, View(path), true));
    EXPECT_FALSE(font.IsCreated());
    EXPECT_EQ(capture.countContaining("limit.fnt: the texture is larger than the graphics driver takes"), 1);
}

TEST_F(FontTest, StorageRegistersEachFontOnceUnderItsFullName)
{
    Write("one.fnt", guitest::fontBytes(guitest::fixedFont(10, 4, Codes{'?', 'a'})));
    GUI::cGUIFontStorage& storage = GUI::gGUI.GetGraphicsLib().GetFonts();
    EXPECT_TRUE(storage.CreateQVFont(Qv::PureString("one.fnt")));
    EXPECT_TRUE(storage.CreateQVFont(Qv::PureString("one.fnt")));
    EXPECT_EQ(storage.GetCount(), 1);
    const int index = storage.ClaimFontIndex(Qv::PureString("one.fnt"));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(storage.FindFont(View(Full("one.fnt"))), 0) << "registered under the font path and the name";
    EXPECT_EQ(storage.ClaimFontIndex(Qv::PureString("two.fnt")), -1);
    EXPECT_EQ(storage.ClaimFont(-1), nullptr);
    EXPECT_EQ(storage.ClaimFont(5), nullptr);
    ASSERT_NE(storage.ClaimFont(index), nullptr);
    EXPECT_FALSE(storage.ClaimFont(index)->IsUploaded()) << "no graphics context: nothing uploaded";

    // An embedded font whose default file is missing has an index but no glyphs.
    EXPECT_TRUE(storage.CreateEmbeddedFont(Qv::PureString("main"), Qv::PureString("missing.fnt")));
    const int empty = storage.ClaimFontIndex(Qv::PureString("main"));
    ASSERT_EQ(empty, 1);
    GUI::cGUIBasicFont* slot = storage.ClaimFont(empty);
    EXPECT_FALSE(slot->HasGlyph('a'));
    EXPECT_FALSE(slot->IsUploaded());
    EXPECT_FLOAT_EQ(slot->GetTextWidth(Qv::PureUcs2(), 10), 0.0f);
    EXPECT_FLOAT_EQ(slot->GetGlyphInfo('a').m_Advance, 0.0f);

    // One whose default exists forwards to it.
    EXPECT_TRUE(storage.CreateEmbeddedFont(Qv::PureString("body"), Qv::PureString("one.fnt")));
    GUI::cGUIBasicFont* body = storage.ClaimFont(storage.ClaimFontIndex(Qv::PureString("body")));
    EXPECT_TRUE(body->HasGlyph('a'));
    EXPECT_FLOAT_EQ(body->m_LineHeight, 10.0f);
    EXPECT_FLOAT_EQ(body->GetGlyphInfo('a').m_Advance, 4.0f);
    EXPECT_NE(body->m_Texture, nullptr);
}

TEST_F(FontTest, ScaleMultiplierIsSizeOverLineHeightTimesPixelScaleOverHundred)
{
    const std::string path = Full(Write("forty.fnt", guitest::fontBytes(guitest::fixedFont(40, 2, Codes{'x'}))));
    GUI::cGUIQVFont font;
    ASSERT_TRUE(font.Create_NoUpload(nullptr, View(path)));
    EXPECT_FLOAT_EQ(font.GetScaleMultiplier(20), 0.5f);
    m_Holder->pixelScale = 200.0f;
    EXPECT_FLOAT_EQ(font.GetScaleMultiplier(20), 1.0f);
}
