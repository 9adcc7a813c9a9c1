#pragma once
// Writes GUI bitmap font files: u16 little-endian format code, texture width
// and height, the texture's pixels, line height, glyph count, then per glyph
// code, x, y, width. Also bakes a TrueType font into such a file.
#include <cstdint>
#include <string>
#include <vector>

namespace GuiFontTool {

struct Glyph {
    std::uint16_t code = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
};

struct FontImage {
    std::uint16_t formatCode = 2; // RGBA8
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> pixels; // as many bytes as the format takes
    std::uint16_t lineHeight = 0;
    std::vector<Glyph> glyphs; // the first is the replacement glyph
};

std::vector<std::uint8_t> writeFontFile(const FontImage& font);

struct BakeOptions {
    int lineHeight = 32;         // pixels from the highest ascent to the lowest descent
    int atlasWidth = 256;        // texture width; the height grows to a power of two
    std::vector<std::uint32_t> codes; // characters to take (missing ones are left out)
    std::uint16_t replacement = '?';  // the first glyph of the file, when the font has it
};

// Renders the TrueType font's characters into a white RGBA8 texture whose
// alpha is the glyph coverage; one cell per glyph, as wide as its advance
// and as tall as the line. False with a reason when the bytes are no
// TrueType font or the glyphs do not fit a 4096-pixel texture.
bool bakeTrueType(const std::vector<std::uint8_t>& ttf, const BakeOptions& options, FontImage& out,
                  std::string& reason);

} // namespace GuiFontTool
