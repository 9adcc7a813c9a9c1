/*
 * Bakes a TrueType font into a white texture with coverage in its alpha, and turns such an image
 * into the bytes of a font file. bakeTrueType chooses the characters and lays out their cells
 * before it allocates a pixel, then draws into a FontImage that writeFontFile can serialise as it
 * stands. The glyph order set during selection is kept through layout and file, which is how the
 * replacement glyph stays first. A refused bake sets the reason and leaves the caller's image
 * untouched.
 */
#include "guifontwriter.h"

#include <algorithm>
#include <cmath>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace GuiFontTool {

namespace {

// Splits the value by arithmetic, so the low byte comes first on any host: 0x1234 becomes 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

std::vector<std::uint8_t> writeFontFile(const FontImage& font)
{
    std::vector<std::uint8_t> out;
    put16(out, font.formatCode);
    put16(out, font.width);
    put16(out, font.height);
    // No byte count goes before the pixels, so a reader must work it out from format, width and
    // height; the vector has to hold exactly that many bytes.
    out.insert(out.end(), font.pixels.begin(), font.pixels.end());
    put16(out, font.lineHeight);
    put16(out, static_cast<std::uint16_t>(font.glyphs.size()));
    for (const Glyph& g : font.glyphs) {
        put16(out, g.code);
        put16(out, g.x);
        put16(out, g.y);
        put16(out, g.width);
    }
    return out;
}

bool bakeTrueType(const std::vector<std::uint8_t>& ttf, const BakeOptions& options, FontImage& out,
                  std::string& reason)
{
    stbtt_fontinfo info;
    // The size test must come first: the stb calls get a bare pointer and cannot tell where the
    // data ends.
    if (ttf.size() < 12 || stbtt_GetNumberOfFonts(ttf.data()) < 1 ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        reason = "not a TrueType font";
        return false;
    }
    if (options.lineHeight < 2 || options.lineHeight > 512 || options.atlasWidth < 16 || options.atlasWidth > 4096) {
        reason = "line height or texture width out of range";
        return false;
    }
    // The scale maps ascent minus descent to the line height. With ascent 1500, descent -500 and
    // 32 pixels it is 0.016, which puts the baseline 24 pixels below the top of the cell.
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(options.lineHeight));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const int baseline = static_cast<int>(std::lround(ascent * scale));

    // The replacement glyph first, then the others in the order asked.
    std::vector<std::uint32_t> codes;
    // Glyph index 0 means the font lacks the character. Without a replacement, the first accepted
    // code leads the list instead.
    if (stbtt_FindGlyphIndex(&info, options.replacement) != 0)
        codes.push_back(options.replacement);
    // Codes above 0xFFFF do not fit Glyph::code, and repeats are dropped. A space is taken even
    // without a glyph, because only its advance is needed.
    for (std::uint32_t c : options.codes)
        if (c <= 0xFFFF && c != options.replacement && std::find(codes.begin(), codes.end(), c) == codes.end() &&
            (c == ' ' || stbtt_FindGlyphIndex(&info, static_cast<int>(c)) != 0))
            codes.push_back(c);

    // Cells left to right, rows of one line height, one pixel apart.
    struct Cell {
        std::uint32_t code;
        int x, y, width;
    };
    std::vector<Cell> cells;
    int x = 1, y = 1;
    for (std::uint32_t c : codes) {
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(c), &advance, &lsb);
        // A character with no advance still gets a cell one pixel wide.
        const int width = std::max(1, static_cast<int>(std::lround(advance * scale)));
        // Counts a free pixel on both sides, so a 256-pixel texture takes widths up to 254. A
        // wider glyph would not fit even on a fresh row.
        if (width + 2 > options.atlasWidth) {
            reason = "a glyph is wider than the texture";
            return false;
        }
        // In a 64-pixel texture at x = 50, a width of 13 ends exactly at 64 and stays; a width of
        // 14 starts a new row.
        if (x + width + 1 > options.atlasWidth) {
            x = 1;
            y += options.lineHeight + 1;
        }
        cells.push_back({c, x, y, width});
        x += width + 1;
    }
    // Two rows of 32 pixels put y at 34, so 67 pixels are needed and the height becomes 128.
    const int needed = y + options.lineHeight + 1;
    int height = 16;
    while (height < needed)
        height *= 2;
    if (height > 4096) {
        reason = "the glyphs do not fit a 4096-pixel texture";
        return false;
    }

    out = FontImage{};
    out.formatCode = 2;
    out.width = static_cast<std::uint16_t>(options.atlasWidth);
    out.height = static_cast<std::uint16_t>(height);
    out.lineHeight = static_cast<std::uint16_t>(options.lineHeight);
    out.pixels.assign(static_cast<std::size_t>(options.atlasWidth) * static_cast<std::size_t>(height) * 4, 0);
    // Empty pixels are white as well, so blending neighbouring pixels changes the alpha but never
    // darkens an edge.
    for (std::size_t i = 0; i < out.pixels.size(); i += 4)
        out.pixels[i] = out.pixels[i + 1] = out.pixels[i + 2] = 255;

    for (const Cell& cell : cells) {
        out.glyphs.push_back({static_cast<std::uint16_t>(cell.code), static_cast<std::uint16_t>(cell.x),
                              static_cast<std::uint16_t>(cell.y), static_cast<std::uint16_t>(cell.width)});
        if (cell.code == ' ')
            continue;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* bitmap =
            stbtt_GetCodepointBitmap(&info, scale, scale, static_cast<int>(cell.code), &w, &h, &xoff, &yoff);
        // The glyph record is already stored, so a character without an image keeps its advance
        // and an empty cell.
        if (!bitmap)
            continue;
        // Ink outside the cell (overhangs) is cut: cells never overlap.
        for (int row = 0; row < h; ++row) {
            // yoff counts from the baseline and is negative above it: baseline 24 and yoff -20 put
            // the first bitmap row on cell row 4.
            const int ty = baseline + yoff + row;
            if (ty < 0 || ty >= options.lineHeight)
                continue;
            for (int col = 0; col < w; ++col) {
                const int tx = xoff + col;
                if (tx < 0 || tx >= cell.width)
                    continue;
                const std::size_t at =
                    (static_cast<std::size_t>(cell.y + ty) * options.atlasWidth + static_cast<std::size_t>(cell.x + tx)) * 4;
                out.pixels[at + 3] = std::max(out.pixels[at + 3], bitmap[row * w + col]);
            }
        }
        stbtt_FreeBitmap(bitmap, nullptr);
    }
    return true;
}

} // namespace GuiFontTool
