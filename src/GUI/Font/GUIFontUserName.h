#pragma once
// Players' names fitted to a font: tZoruzozUserNameString's cut, where every
// kept character the font cannot draw becomes '?' (the ellipsis is added as
// it is). Without a font nothing is replaced.
#include "GUI/Font/GUIFont.h"
#include "Process/PlatformLib/Net/UserNameString.h"

namespace GUI {

// The characters a font draws (every one without a font).
class cFontUserNameCharacters : public PlatformLib::UserNameCharacters {
public:
    explicit cFontUserNameCharacters(const cGUIBasicFont* font) : m_Font(font) {}
    bool CanShow(Qv::u16 unit) const override { return !m_Font || m_Font->HasGlyph(unit); }

private:
    const cGUIBasicFont* m_Font;
};

template<int N>
class tFontUserNameString : public PlatformLib::tZoruzozUserNameString<N> {
public:
    tFontUserNameString(const Qv::PureString& utf8, const cGUIBasicFont* font)
        : PlatformLib::tZoruzozUserNameString<N>(utf8, cFontUserNameCharacters(font))
    {
    }
    tFontUserNameString(const Qv::PureUcs2& text, const cGUIBasicFont* font)
        : PlatformLib::tZoruzozUserNameString<N>(text, cFontUserNameCharacters(font))
    {
    }
};

} // namespace GUI
