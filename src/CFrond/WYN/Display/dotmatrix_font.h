#pragma once
// A dot-matrix font: glyph images by UCS-2 code, read from a font file of
// the table, and the layout of a string into a DotMatrixText.
//
// Font file: an unsigned 16-bit little-endian glyph count, then the glyph
// records in any order: code, advance, then an outlined image record (width
// w, height h, (w*h+3)/4 bytes of dots). Each glyph image gets a one-dot
// frame on every side; the font's border value outlines its dots.
#include "base/loadable.h"
#include "base/ucs2.h"
#include "dotmatrix_misc.h"

class DotMatrixImage;
class DotMatrixText;

class DotMatrixFont : public DmxSafeDump::Node, public Qv::Loadable {
public:
    struct Glyph {
        Qv::u32 code;
        DotMatrixImage* image;
        Qv::s32 advance;
    };

    // safeDump: the device's list that keeps the glyph images.
    DotMatrixFont(DmxSafeDump& safeDump, Qv::s32 letterSpacing, Qv::s32 spaceWidth, Qv::u8 border);
    // Frees the glyph array; the images go with the device's list.
    ~DotMatrixFont() override;

    // Reads the font file; always true. A short or damaged file is logged
    // with its name and keeps the glyphs read whole.
    bool loadableLoad(const Qv::PureString& name, Qv::InputStream& stream, Qv::LoadEvents* events) override;
    // Display resources go only with their device: the fatal stop.
    void loadableDestroy() override;

    // Lays the string out into the text: spaces (0x20, 0xA0) advance by the
    // space width, other characters place their glyph (the lowest-coded
    // glyph for a code the font lacks) and advance by the glyph's advance
    // plus the letter spacing, which the width takes back once at the end.
    // A font without glyphs lays out nothing.
    void getText(DotMatrixText& text, Qv::PureUcs2 string) const;

    // The glyph index of the code, or -1.
    Qv::s32 findGlyph(Qv::u32 code) const;

    DmxSafeDump* safeDump;
    Glyph* glyphs = nullptr;
    Qv::s32 glyphCount = 0;
    Qv::s32 height = 0;
    Qv::s32 letterSpacing;
    Qv::u8 border;
    Qv::s32 spaceWidth;
};
