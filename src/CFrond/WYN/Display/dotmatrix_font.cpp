/*
 * Reads a font's glyphs from a stream and lays strings out as positioned glyph images. Loading
 * ends by sorting the glyphs by code, and the layout depends on that order for its binary search
 * and for its fallback glyph. The glyph array belongs to the font, while the images are handed to
 * the device's list as they are created.
 */
#include "dotmatrix_font.h"

#include <new>

#include "Process/PlatformLib/BlockAllocator.h"
#include "base/staticarray.h"
#include "base/syserror.h"
#include "dotmatrix_image.h"
#include "dotmatrix_text.h"

namespace {

struct ByCode {
    bool operator()(const DotMatrixFont::Glyph& a, const DotMatrixFont::Glyph& b) const { return a.code < b.code; }
};

// Code, advance, width and height: the least a glyph record takes.
constexpr Qv::s64 glyphHeadBytes = 8;

} // namespace

DotMatrixFont::DotMatrixFont(DmxSafeDump& safeDump, Qv::s32 letterSpacing, Qv::s32 spaceWidth, Qv::u8 border)
    : safeDump(&safeDump), letterSpacing(letterSpacing), border(border), spaceWidth(spaceWidth)
{
}

DotMatrixFont::~DotMatrixFont()
{
    delete[] glyphs;
}

bool DotMatrixFont::loadableLoad(const Qv::PureString& name, Qv::InputStream& stream, Qv::LoadEvents*)
{
    DotMatrixFileReader reader(stream, name);
    Qv::s32 n = 0;
    if (!reader.readU16(n))
        n = 0;
    // Limits the allocation to what the file could hold: with 80 bytes left, a stated count of
    // 60000 is cut to 10.
    const Qv::s64 fit = reader.bytesLeft() / glyphHeadBytes;
    if (n > fit) {
        reader.noteDamage("glyph count beyond the end of the file:", n);
        n = Qv::s32(fit);
    }
    delete[] glyphs;
    glyphs = n > 0 ? new Glyph[n] : nullptr;
    // Counts only glyphs read whole, so a break in the loop leaves a shorter but consistent array.
    glyphCount = 0;
    for (Qv::s32 i = 0; i < n; ++i) {
        Qv::s32 code = 0;
        Qv::s32 advance = 0;
        if (!reader.readU16(code) || !reader.readU16(advance))
            break;
        DotMatrixImage* image = new (gameAllocator.allocate(sizeof(DotMatrixImage))) DotMatrixImage();
        // The image joins the list before it is read, so one whose record turns out damaged still
        // has an owner.
        safeDump->addNode(*image);
        image->border = border;
        if (!image->readRecord(reader))
            break;
        glyphs[glyphCount++] = Glyph{Qv::u32(code), image, advance};
    }
    // findGlyph needs ascending codes, and getText uses glyph 0, the lowest code, for characters
    // the font lacks.
    if (glyphCount > 1)
        Qv::StaticArrayBase<Glyph>(glyphs, glyphCount).quickSort(0, glyphCount - 1, ByCode());
    height = glyphCount > 0 ? glyphs[0].image->height : 0;
    return true;
}

void DotMatrixFont::loadableDestroy()
{
    Qv::fatalStop("a dot-matrix font is destroyed only with its device");
}

Qv::s32 DotMatrixFont::findGlyph(Qv::u32 code) const
{
    Qv::s32 low = 0;
    Qv::s32 high = glyphCount - 1;
    // Halves the range low..high until the code is found or the range is empty. If a code occurs
    // twice, either glyph may be returned.
    while (low <= high) {
        const Qv::s32 mid = low + (high - low) / 2;
        if (glyphs[mid].code == code)
            return mid;
        if (glyphs[mid].code < code)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

void DotMatrixFont::getText(DotMatrixText& text, Qv::PureUcs2 string) const
{
    const Qv::s32 n = string.length() > 0 ? string.length() : 0;
    // One entry per character is enough, as spaces move the pen without taking an entry.
    if (unsigned(n) > text.capacity)
        text.setBufferSize(unsigned(n));
    if (glyphCount == 0) {
        text.count = 0;
        text.width = 0;
        text.height = 0;
        return;
    }
    // The pen in 64 bits: long texts of wide glyphs must not overflow it.
    Qv::s64 pen = 0;
    Qv::s32 count = 0;
    for (Qv::s32 i = 0; i < n; ++i) {
        const Qv::u16 ch = string[i];
        if (ch == 0x20 || ch == 0xA0) {
            pen += spaceWidth;
            continue;
        }
        Qv::s32 g = findGlyph(ch);
        if (g < 0)
            g = 0;
        text.entries[count++] = DotMatrixText::Entry{glyphs[g].image, dotMatrixClampToS32(pen), 0};
        pen += Qv::s64(glyphs[g].advance) + letterSpacing;
    }
    text.count = count;
    // The last glyph has no successor to be spaced from: two glyphs of advance 10 with letter
    // spacing 2 leave the pen at 24 and give a width of 22.
    text.width = dotMatrixClampToS32(pen - letterSpacing);
    text.height = height;
}
