// The program's two fonts as the build makes them hold a glyph of every
// character of the English texts it ships, and of the ellipsis that a
// shortened name ends with: none of them draws as the font's '?'.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "GUI/Font/GUIFont.h"
#include "guitest.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The characters (UTF-8 of at most three bytes) of the texts between
// braces; a broken sequence is left out (the list reader's own test covers
// those).
void addCharacters(const std::string& bytes, std::set<Qv::u16>& codes)
{
    bool inText = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '{' || c == '}') {
            inText = c == '{';
            continue;
        }
        if (!inText || c == '\n' || c == '\r')
            continue;
        if (c < 0x80) {
            codes.insert(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < bytes.size()) {
            codes.insert(static_cast<Qv::u16>(((c & 0x1F) << 6) | (bytes[i + 1] & 0x3F)));
            i += 1;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < bytes.size()) {
            codes.insert(static_cast<Qv::u16>(((c & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F)));
            i += 2;
        }
    }
}

std::set<Qv::u16> shippedCharacters()
{
    std::set<Qv::u16> codes = {0x2026};
    for (const char* folder : {"data/txt", "data/sample_table"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZZ_SOURCE_ROOT) / folder))
            if (entry.path().extension() == ".lst" && entry.path().stem().string().find("_eng") != std::string::npos)
                addCharacters(readFile(entry.path()), codes);
    return codes;
}

class ShippedFonts : public guitest::GuiTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedFonts, HoldEveryCharacterOfTheEnglishTexts)
{
    const std::string bytes = readFile(std::string(ZZ_GUI_DATA_DIR) + GetParam());
    ASSERT_FALSE(bytes.empty()) << GetParam();
    GUI::cGUIQVFont font;
    ASSERT_TRUE(font.CreateFromBytes(Qv::PureString(GetParam()), reinterpret_cast<const Qv::u8*>(bytes.data()),
                                     static_cast<Qv::s64>(bytes.size()), true));
    const std::set<Qv::u16> codes = shippedCharacters();
    ASSERT_GT(codes.size(), 60u);
    std::string missing;
    // The space and '?' (the first glyph, which stands in for the others)
    // have no entry of their own in the glyph table.
    for (Qv::u16 code : codes)
        if (code != ' ' && code != '?' && !font.HasGlyph(code)) {
            char name[16];
            std::snprintf(name, sizeof name, " U+%04X", code);
            missing += name;
        }
    EXPECT_EQ(missing, "") << GetParam() << " lacks these characters";
}

INSTANTIATE_TEST_SUITE_P(Fonts, ShippedFonts, ::testing::Values("gui_sans.fnt", "gui_sans_small.fnt"));

} // namespace
