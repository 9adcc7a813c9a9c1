// Players' names fitted to a font (a test font of fixed glyphs): what the
// font cannot draw becomes '?', the cut's ellipsis stays as it is.
#include <gtest/gtest.h>

#include <string>

#include "GUI/Font/GUIFontUserName.h"

namespace {

std::u16string u16(const Qv::PureUcs2& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.units()), size_t(s.length()));
}

// A font that draws only the characters it was given.
class FixedGlyphFont : public GUI::cGUIBasicFont {
public:
    explicit FixedGlyphFont(std::u16string glyphs) : m_Glyphs(std::move(glyphs)) {}
    bool IsUploaded() const override { return false; }
    void Upload(Qv::GraphicsContext&, bool) override {}
    void RemoveFrom(Qv::GraphicsContext&) override {}
    void Destroy(Qv::Graphics*) override {}
    bool HasGlyph(Qv::u16 code) const override { return m_Glyphs.find(char16_t(code)) != std::u16string::npos; }
    const GUI::sGlyphInfo& GetGlyphInfo(Qv::u16) const override { return m_Info; }

private:
    std::u16string m_Glyphs;
    GUI::sGlyphInfo m_Info;
};

TEST(FontUserName, CharactersTheFontCannotDrawBecomeQuestionMarks)
{
    const std::u16string ell(1, u'\u2026');
    FixedGlyphFont font(u"abcdefghijklmnopqrstuvwxyz");
    struct Case {
        const char* what;
        std::string utf8;
        const GUI::cGUIBasicFont* font;
        std::u16string expected;
    };
    const Case cases[] = {
        {"an accent, a capital and a space", "ab\xC3\xA9" "c D", &font, u"ab?c??"},
        {"a long name of undrawable characters keeps its ellipsis", std::string(30, 'Z'), &font,
         std::u16string(23, u'?') + ell},
        {"beyond UCS-2", "a\xF0\x9F\x98\x80z", &font, u"a?z"},
        {"a bad sequence still ends the name", "ab\xC3" "c", &font, u"ab" + ell},
        {"without a font nothing is replaced", "ab\xC3\xA9" "c D", nullptr, u"ab\u00e9c D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Qv::PureString name(c.utf8.data(), Qv::s32(c.utf8.size()));
        EXPECT_EQ(u16(GUI::tFontUserNameString<24>(name, c.font)), c.expected);
    }
    // A UCS-2 name likewise; the ellipsis of the cut is added as it is.
    const char16_t mixed[] = {u'a', 0x65E5, u'b'};
    const Qv::PureUcs2 mixedView(reinterpret_cast<const Qv::u16*>(mixed), 3);
    EXPECT_EQ(u16(GUI::tFontUserNameString<24>(mixedView, &font)), u"a?b");
    EXPECT_EQ(u16(GUI::tFontUserNameString<3>(mixedView, &font)), u"a?" + ell);
}

} // namespace
