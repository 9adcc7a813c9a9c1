#pragma once
// Our writer and reader of the dot-matrix display's files (the engine only
// reads them): fonts and movies, their text-art form and PNG frames.
//
// Dots are values 0 off, 1 half, 2 full and 3 transparent. Files hold
// unsigned 16-bit little-endian numbers and dots packed four to a byte,
// lowest bits first, rows not padded.
//   font:  glyph count, then per glyph: code, advance, width w, height h,
//          (w*h+3)/4 bytes of dots
//   movie: frame count, then per frame: width, height, width*height/4 bytes
//          of dots
// Text-art: '#' full, '+' half, 'o' off, '.' transparent.
#include <cstdint>
#include <string>
#include <vector>

namespace DmdTool {

using Bytes = std::vector<uint8_t>;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> dots; // width * height values, row by row

    uint8_t at(int x, int y) const { return dots[size_t(y) * size_t(width) + size_t(x)]; }
};

struct Glyph {
    uint32_t code = 0;
    int advance = 0;
    Image image;
};

struct Font {
    std::vector<Glyph> glyphs; // in file order
};

struct Movie {
    std::vector<Image> frames;
};

// The engine's limit of one image.
constexpr int64_t maxImageDots = int64_t(1) << 24;

// Four dots a byte, lowest bits first; a last partial byte has its unused
// bits 0. count dots are unpacked (missing bytes give transparent dots).
Bytes packDots(const std::vector<uint8_t>& dots);
std::vector<uint8_t> unpackDots(const uint8_t* bytes, size_t byteCount, size_t count);

// The binary files. Encoding refuses what the engine cannot show as
// authored: a font without glyphs, glyphs of unequal height or with equal
// codes, frames whose dot count is not a multiple of 4, numbers beyond 16
// bits, images over 2^24 dots. Decoding refuses short files and bytes after
// the last record. error says what is wrong.
bool encodeFont(const Font& font, Bytes& out, std::string& error);
bool encodeMovie(const Movie& movie, Bytes& out, std::string& error);
bool decodeFont(const Bytes& bytes, Font& font, std::string& error);
bool decodeMovie(const Bytes& bytes, Movie& movie, std::string& error);

// One image from rows of text-art (all of one length).
bool imageFromArt(const std::vector<std::string>& rows, Image& image, std::string& error);
// The rows of an image, each ended by a line feed.
std::string imageArt(const Image& image);
// A dot from a pixel: alpha below 128 transparent; otherwise the grey level
// (0.299 r + 0.587 g + 0.114 b) from 170 full, from 85 half, else off.
uint8_t dotFromPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// An image from a PNG file (any colour type), one dot a pixel.
bool imageFromPng(const std::string& path, Image& image, std::string& error);

// The text sources ("line N: ..." in error). PNG names are relative to
// baseDir.
//   font:  "glyph U+0041 [advance N]" then the rows of its dots, or
//          "glyph U+0041 png NAME [advance N]"; the advance is the width
//          unless given
//   movie: "frame" then the rows of its dots, "frame png NAME", or
//          "frame copy K" (the dots of frame K, counted from 0)
// Lines starting with ';' are comments; blank lines end a picture.
bool parseFontText(const std::string& text, const std::string& baseDir, Font& font, std::string& error);
bool parseMovieText(const std::string& text, const std::string& baseDir, Movie& movie, std::string& error);
// The text sources of decoded files; they build the same files again.
bool fontText(const Font& font, std::string& text, std::string& error);
bool movieText(const Movie& movie, std::string& text, std::string& error);

// The display as a picture: the dot buffer drawn by the engine's device and
// converted through a colour preset and a render mode as the table's
// display textures are, cut to the display's used area ((128 * mode + 6) x
// (32 * mode + 6) pixels, the frame included) and widened to RGBA8 with the
// textures' alpha.
struct PictureOptions {
    int preset = 0;        // 0..7
    int mode = 3;          // 1..3
    int letterSpacing = 1; // dots after every glyph
    int spaceWidth = 4;    // dots of a space
    int border = 0;        // the glyphs' outline dot value, 3 for none
};

struct DisplayPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // top row first
};

// A text (UTF-8) laid out in the font file and centred on the display;
// false with the error for a damaged font or text that is not UTF-8.
bool textPicture(const Bytes& fontFile, const std::string& utf8, const PictureOptions& options, DisplayPicture& picture,
                 std::string& error);
// The movie file's frame (from 0) at the display's top left; false for a
// damaged movie or a frame it does not have.
bool framePicture(const Bytes& movieFile, int frame, const PictureOptions& options, DisplayPicture& picture,
                  std::string& error);
bool writePicturePng(const std::string& path, const DisplayPicture& picture, std::string& error);

// The command line; out and err get what it prints. 0 done, 1 failed on
// data, 2 bad usage.
int dmdtoolMain(int argc, const char* const* argv, std::string& out, std::string& err);

} // namespace DmdTool
