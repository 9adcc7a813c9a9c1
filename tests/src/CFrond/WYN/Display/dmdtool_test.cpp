// Our authoring tool: the worked examples of the formats, text-art and PNG
// sources, what it refuses, and its command line.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>

#include "dmdtest.h"
#include "support/testsupport.h"

using dmdtest::art;
using dmdtest::Bytes;
using DmdTool::Glyph;

namespace {

// Runs the tool's main function inside the test process. The exit status goes to code and standard
// output is returned; err, when given, is overwritten on each run, so a message from an earlier
// run cannot satisfy a later check.
std::string run(const std::vector<std::string>& args, int& code, std::string* err = nullptr)
{
    std::string out, errors;
    code = zztest::runTool(DmdTool::dmdtoolMain, "dmdtool", args, out, errors);
    if (err)
        *err = errors;
    return out;
}

Bytes fileBytes(const std::string& path)
{
    const std::string s = zztest::readFile(path);
    return Bytes(s.begin(), s.end());
}

// The frame's first row holds the values 0, 1, 2, 3, which pack to 0 + 4 + 32 + 192 = 0xE4. The
// glyph's nine dots run on from row to row without padding, so they take three bytes and the last
// one holds a single dot.
TEST(DmdTool, WorkedExamplesOfTheFormats)
{
    // A 4x2 frame: row 0 off, half, full, transparent; row 1 transparent.
    EXPECT_EQ(dmdtest::movieFile({art({"o+#.", "...."})}), (Bytes{0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0xE4, 0xFF}));
    // The one-glyph '+' font of 13 bytes.
    EXPECT_EQ(dmdtest::fontFile({Glyph{0x2B, 3, art({".#.", "###", ".#."})}}),
              (Bytes{0x01, 0x00, 0x2B, 0x00, 0x03, 0x00, 0x03, 0x00, 0x03, 0x00, 0xBB, 0xBA, 0x03}));
    // The first dot sits in the lowest two bits: 3 + 2*4 + 3*16 + 2*64 = 187 = 0xBB. The fifth dot
    // starts a new byte, whose unused bits stay zero.
    EXPECT_EQ(DmdTool::packDots({3, 2, 3, 2, 2}), (Bytes{0xBB, 0x02}));
    // One byte holds four dots but six are asked for; those past the end of the data come out as
    // 3, transparent.
    EXPECT_EQ(DmdTool::unpackDots(Bytes{0xE4}.data(), 1, 6), (std::vector<uint8_t>{0, 1, 2, 3, 3, 3}));
}

// Each case fills either the font or the movie and leaves the other empty; the font flag picks the
// encoder. The multiple of 4 is demanded of movie frames only, since the nine-dot glyph in the
// test above encodes.
TEST(DmdTool, WhatTheEncodersRefuse)
{
    struct Case {
        const char* name;
        bool font;
        DmdTool::Font f;
        DmdTool::Movie m;
        const char* message;
    };
    DmdTool::Font unequal{{Glyph{0x41, 1, art({"#", "#"})}, Glyph{0x42, 1, art({"#"})}}};
    DmdTool::Font twice{{Glyph{0x41, 1, art({"#"})}, Glyph{0x41, 1, art({"#"})}}};
    DmdTool::Font wideCode{{Glyph{0x10000, 1, art({"#"})}}};
    DmdTool::Movie odd{{art({"###"})}};
    // Two rows of five make 10 dots, which would leave the third byte half filled.
    DmdTool::Movie oddRows{{art({"#####", "#####"})}};
    const Case cases[] = {
        {"no glyphs", true, {}, {}, "at least one glyph"},
        {"unequal heights", true, unequal, {}, "glyph U+0042: height 1, the first glyph's is 2"},
        {"a code twice", true, twice, {}, "glyph U+0041: the code comes twice"},
        {"code beyond 16 bits", true, wideCode, {}, "beyond U+FFFF"},
        {"3 dots", false, {}, odd, "frame 0: 3x1 dots are not a multiple of 4"},
        {"10 dots", false, {}, oddRows, "frame 0: 5x2 dots are not a multiple of 4"},
    };
    for (const Case& c : cases) {
        Bytes out;
        std::string error;
        const bool ok = c.font ? DmdTool::encodeFont(c.f, out, error) : DmdTool::encodeMovie(c.m, out, error);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// Takes each source through parse, encode, decode, dump, parse and encode. The two encoded files
// are compared rather than the texts, because a dump need not keep the comments and blank lines of
// its source. Every step feeds the next, hence the ASSERTs.
TEST(DmdTool, SourcesBuildDumpAndBuildAgainToTheSameBytes)
{
    const std::string fontSource =
        "; two glyphs\n"
        "glyph U+0000 advance 4\n"
        "###\n"
        "#.#\n"
        "###\n"
        "\n"
        "glyph U+00AB ; a comment\n"
        "+o+\n"
        "; between rows\n"
        "o#o\n"
        "...\n";
    DmdTool::Font font;
    std::string error;
    ASSERT_TRUE(DmdTool::parseFontText(fontSource, "", font, error)) << error;
    ASSERT_EQ(font.glyphs.size(), 2u);
    EXPECT_EQ(font.glyphs[0].advance, 4);
    EXPECT_EQ(font.glyphs[1].code, 0xABu);
    // This glyph's heading gives no advance, so it takes the width of its rows, 3. The first glyph
    // shows that a stated advance may differ from the width: 4 for three dots.
    EXPECT_EQ(font.glyphs[1].advance, 3);
    EXPECT_EQ(font.glyphs[1].image.dots, (std::vector<uint8_t>{1, 0, 1, 0, 2, 0, 3, 3, 3}));
    Bytes built, rebuilt;
    ASSERT_TRUE(DmdTool::encodeFont(font, built, error)) << error;
    DmdTool::Font decoded;
    std::string text;
    ASSERT_TRUE(DmdTool::decodeFont(built, decoded, error)) << error;
    ASSERT_TRUE(DmdTool::fontText(decoded, text, error)) << error;
    ASSERT_TRUE(DmdTool::parseFontText(text, "", decoded, error)) << error;
    ASSERT_TRUE(DmdTool::encodeFont(decoded, rebuilt, error)) << error;
    EXPECT_EQ(rebuilt, built);

    const std::string movieSource = "frame\n#+o.\n\nframe\n....\nframe copy 0\n";
    DmdTool::Movie movie;
    ASSERT_TRUE(DmdTool::parseMovieText(movieSource, "", movie, error)) << error;
    ASSERT_EQ(movie.frames.size(), 3u);
    EXPECT_EQ(movie.frames[2].dots, movie.frames[0].dots);
    ASSERT_TRUE(DmdTool::encodeMovie(movie, built, error)) << error;
    DmdTool::Movie decodedMovie;
    ASSERT_TRUE(DmdTool::decodeMovie(built, decodedMovie, error)) << error;
    ASSERT_TRUE(DmdTool::movieText(decodedMovie, text, error)) << error;
    // The dump finds by itself that frame 2 equals frame 0 and writes it as a copy, since it
    // starts from the decoded bytes and not from the source.
    EXPECT_NE(text.find("frame copy 0"), std::string::npos) << text;
    ASSERT_TRUE(DmdTool::parseMovieText(text, "", decodedMovie, error)) << error;
    ASSERT_TRUE(DmdTool::encodeMovie(decodedMovie, rebuilt, error)) << error;
    EXPECT_EQ(rebuilt, built);
}

TEST(DmdTool, SourceErrorsNameTheirLine)
{
    struct Case {
        bool font;
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {true, "glyph U+0041\n##\n#\n", "line 1: row 1 has 1 dots, row 0 has 2"},
        {true, "\n##\n", "line 2: dots outside a glyph or frame"},
        {true, "glyph 65\n#\n", "line 1: expected \"glyph U+XXXX"},
        {true, "glyph U+0041\nglyph U+0042\n#\n", "line 1: no rows of dots follow"},
        {true, "glyph U+0041 advance\n#\n", "line 1: \"advance\" needs a value"},
        {false, "frame\n#x#.\n", "line 2: 'x' is not a dot"},
        {false, "frame 2\n#.#.\n", "line 1: expected \"frame\""},
        {false, "frame copy 0\n", "line 1: copy of frame 0, which does not come before"},
        {false, "frame png missing.png\n", "line 1: missing.png"},
    };
    for (const Case& c : cases) {
        DmdTool::Font font;
        DmdTool::Movie movie;
        std::string error;
        const bool ok = c.font ? DmdTool::parseFontText(c.source, "", font, error)
                               : DmdTool::parseMovieText(c.source, "", movie, error);
        EXPECT_FALSE(ok) << c.source;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.source << " -> " << error;
    }
}

TEST(DmdTool, PngPixelsBecomeDots)
{
    struct Pixel {
        uint8_t r, g, b, a;
        uint8_t dot;
    };
    // The grey pairs pin the thresholds: 170 is full and 169 half, 85 is half and 84 off. Pure
    // green and pure red have the same channel average, 85, yet green gives half and red off, so
    // the channels are weighted. The last pixel is white but transparent, because its alpha
    // decides before its colour.
    const Pixel pixels[] = {
        {255, 255, 255, 255, 2}, {170, 170, 170, 255, 2}, {169, 169, 169, 255, 1}, {85, 85, 85, 255, 1},
        {84, 84, 84, 255, 0},    {0, 255, 0, 255, 1},     {255, 0, 0, 255, 0},     {255, 255, 255, 127, 3},
    };
    std::vector<uint8_t> rgba;
    for (const Pixel& p : pixels) {
        EXPECT_EQ(DmdTool::dotFromPixel(p.r, p.g, p.b, p.a), p.dot) << int(p.r) << "," << int(p.g) << ","
                                                                     << int(p.b) << "," << int(p.a);
        rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
    }
    zztest::TempDir dir;
    // Two rows of four pixels at 4 bytes each, hence the stride of 16. The movie source names the
    // picture without a folder, so it has to be found beside the source file.
    ASSERT_NE(stbi_write_png(dir.file("frame.png").c_str(), 4, 2, 4, rgba.data(), 16), 0);
    ASSERT_TRUE(zztest::writeFile(dir.file("movie.txt"), "frame png frame.png\n"));
    int code = 0;
    std::string err;
    run({"movie", "build", dir.file("movie.txt"), dir.file("movie.dmv")}, code, &err);
    ASSERT_EQ(code, 0) << err;
    DmdTool::Movie movie;
    std::string error;
    ASSERT_TRUE(DmdTool::decodeMovie(fileBytes(dir.file("movie.dmv")), movie, error)) << error;
    ASSERT_EQ(movie.frames.size(), 1u);
    EXPECT_EQ(movie.frames[0].dots, (std::vector<uint8_t>{2, 2, 1, 1, 0, 1, 0, 3}));
}

TEST(DmdTool, CommandLine)
{
    zztest::TempDir dir;
    ASSERT_TRUE(zztest::writeFile(dir.file("font.txt"), "glyph U+002B advance 3\n.#.\n###\n.#.\n"));
    ASSERT_TRUE(zztest::writeFile(dir.file("bad.txt"), "frame\n###\n"));
    int code = -1;
    std::string err;
    EXPECT_NE(run({"--help"}, code).find("Usage: dmdtool"), std::string::npos);
    EXPECT_EQ(code, 0);
    run({"font", "build", dir.file("font.txt")}, code, &err);
    // Status 2 stands for a wrong command line: here the output path is missing, then the kind is
    // unknown, then an option is.
    EXPECT_EQ(code, 2);
    run({"picture", "build", "a", "b"}, code, &err);
    EXPECT_EQ(code, 2);
    run({"font", "build", "--fast", dir.file("font.txt"), dir.file("font.dmf")}, code, &err);
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("unknown option --fast"), std::string::npos) << err;

    run({"font", "build", dir.file("font.txt"), dir.file("font.dmf")}, code, &err);
    ASSERT_EQ(code, 0) << err;
    // Ten bytes for the count, code, advance and size, and three for the nine dots.
    EXPECT_EQ(fileBytes(dir.file("font.dmf")).size(), 13u);
    const std::string dumped = run({"font", "dump", dir.file("font.dmf")}, code, &err);
    EXPECT_EQ(code, 0) << err;
    EXPECT_NE(dumped.find("glyph U+002B advance 3\n.#.\n###\n.#.\n"), std::string::npos) << dumped;

    // Wrong data: status 1 and the file's name with what is wrong.
    run({"movie", "build", dir.file("bad.txt"), dir.file("bad.dmv")}, code, &err);
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find(dir.file("bad.txt") + ": frame 0: 3x1 dots are not a multiple of 4"), std::string::npos)
        << err;
    // Read as a movie, the font's first six bytes announce one frame of 43 by 3, or 129 dots,
    // while the seven bytes left could hold only 28.
    run({"movie", "dump", dir.file("font.dmf")}, code, &err);
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find(dir.file("font.dmf") + ": "), std::string::npos) << err;
    run({"font", "dump", dir.file("missing.dmf")}, code, &err);
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("missing.dmf: cannot read"), std::string::npos) << err;
}

// --- pictures of the display (the engine's classes draw them)

class DmdToolPicture : public dmdtest::DotMatrixTest {};

struct Png {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    std::string pixel(int x, int y) const
    {
        // Rows follow one another without gaps, four bytes to a pixel: in a picture 390 wide,
        // pixel (2, 50) starts at byte (50 * 390 + 2) * 4 = 78008.
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
               std::to_string(p[3]);
    }
};

Png readPng(const std::string& path)
{
    Png png;
    int channels = 0;
    // The final 4 makes stb deliver RGBA whatever channels the file has, which pixel relies on.
    // The pixels are copied so that stb's buffer can be freed here; a file that does not load
    // leaves rgba empty.
    if (stbi_uc* pixels = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4)) {
        png.rgba.assign(pixels, pixels + size_t(png.width) * size_t(png.height) * 4);
        stbi_image_free(pixels);
    }
    return png;
}

TEST_F(DmdToolPicture, ScoreInTheLargeFontIsCentredOnTheDisplay)
{
    zztest::TempDir dir;
    DmdTool::Font font;
    Bytes built;
    std::string error;
    ASSERT_TRUE(DmdTool::parseFontText(zztest::readFile(std::string(ZZ_SAMPLE_DMD_DIR) + "/font_large.txt"), "", font,
                                       error) &&
                DmdTool::encodeFont(font, built, error))
        << error;
    ASSERT_TRUE(zztest::writeFile(dir.file("large.dmf"), std::string(built.begin(), built.end())));

    int code = -1;
    std::string err;
    run({"png", "text", dir.file("large.dmf"), "SCORE 1,000", dir.file("score.png")}, code, &err);
    ASSERT_EQ(code, 0) << err;
    const Png score = readPng(dir.file("score.png"));
    // Without --mode each dot is three pixels wide and high, inside a border of three: 128 * 3 + 6
    // = 390 and 32 * 3 + 6 = 102. Pixel (2, 50) is therefore still in the border's innermost
    // column.
    EXPECT_EQ(score.width, 390);
    EXPECT_EQ(score.height, 102);
    EXPECT_EQ(score.pixel(0, 0), "0,0,0,255");
    EXPECT_EQ(score.pixel(2, 50), "0,0,0,170");
    EXPECT_EQ(score.pixel(389, 101), "0,0,0,255");

    // In mode 1 every dot is one pixel of its level's shade C3; the lit dots
    // (yellow preset: full FF/99/33 C3 99 99 00 CC) sit in the middle.
    run({"png", "text", "--mode", "1", dir.file("large.dmf"), "SCORE 1,000", dir.file("one.png")}, code, &err);
    ASSERT_EQ(code, 0) << err;
    const Png one = readPng(dir.file("one.png"));
    ASSERT_EQ(one.width, 134);
    // The start values lie outside the display, so the first lit dot replaces them all. If none is
    // found, right stays -1 and the ASSERT below stops the test before the centring checks.
    int left = 999, right = -1, top = 999, bottom = -1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x)
            if (one.pixel(3 + x, 3 + y) == "153,153,0,204") {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    EXPECT_GT(right - left, 90);
    // The columns run from 0 to 127, so a centred text has left + right = 127, as with 10 and 117.
    // The tolerance of 2 allows it to sit one dot off; the rows work the same way with 31.
    EXPECT_NEAR(left + right, 127, 2) << left << ".." << right;
    EXPECT_NEAR(top + bottom, 31, 2) << top << ".." << bottom;
}

TEST_F(DmdToolPicture, MovieFramesAndWhatIsRefused)
{
    zztest::TempDir dir;
    std::vector<uint8_t> frame0(4096, 0), frame1(4096, 0);
    frame1[0] = 2;
    // Index 129 is 1 * 128 + 1, the dot in column 1 of row 1.
    frame1[129] = 1;
    const Bytes movie = dmdtest::movieFile({dmdtest::dots(128, 32, frame0), dmdtest::dots(128, 32, frame1)});
    ASSERT_TRUE(zztest::writeFile(dir.file("m.dmv"), std::string(movie.begin(), movie.end())));
    ASSERT_TRUE(zztest::writeFile(dir.file("bad.dmf"), "\x05"));
    ASSERT_TRUE(zztest::writeFile(dir.file("plus.txt"), "glyph U+002B advance 3\n.#.\n###\n.#.\n"));
    int code = -1;
    std::string err;
    run({"font", "build", dir.file("plus.txt"), dir.file("plus.dmf")}, code, &err);
    ASSERT_EQ(code, 0) << err;

    // Green preset, mode 2: dot (0, 0) full, dot (1, 1) half, in their blocks.
    run({"png", "movie", dir.file("m.dmv"), "1", dir.file("f.png"), "--preset", "3", "--mode", "2"}, code, &err);
    ASSERT_EQ(code, 0) << err;
    const Png f = readPng(dir.file("f.png"));
    // Mode 2 draws each dot as a block of two by two pixels: 128 * 2 + 6 = 262. Dot (0, 0) covers
    // pixels 3 and 4 both ways, dot (1, 1) covers 5 and 6, and pixel (7, 7) opens the unlit dot
    // (2, 2). A block's corners differ in shade, so two are checked.
    EXPECT_EQ(f.width, 262);
    EXPECT_EQ(f.pixel(3, 3), "0,255,102,255");
    EXPECT_EQ(f.pixel(4, 4), "0,51,17,204");
    EXPECT_EQ(f.pixel(5, 5), "0,153,51,255");
    EXPECT_EQ(f.pixel(6, 6), "0,0,0,204");
    EXPECT_EQ(f.pixel(7, 7), "0,51,17,255");

    // A text that starts with '-' after "--".
    run({"png", "text", "--border", "3", dir.file("plus.dmf"), "--", "-+", dir.file("t.png")}, code, &err);
    // The font has a glyph for '+' only, so this also shows that a character without one does not
    // fail the run.
    EXPECT_EQ(code, 0) << err;

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const std::string font = dir.file("plus.dmf"), out = dir.file("x.png");
    // Status 2 is for arguments that are wrong in themselves, status 1 for what shows only when
    // files or text are used. So frame "one" gives 2, but frame "2" gives 1, as the movie must be
    // read to know that it ends at frame 1. The byte 0xFF cannot occur in UTF-8, and the folder
    // "no" is never created. An option is judged per command: --mode is known to "png" but not to
    // "font build".
    const Case cases[] = {
        {{"png", "movie", dir.file("m.dmv"), "2", out}, 1, dir.file("m.dmv") + ": frame 2: the movie has 2 frames"},
        {{"png", "movie", dir.file("m.dmv"), "one", out}, 2, "the frame \"one\" is not a number"},
        {{"png", "text", dir.file("bad.dmf"), "A", out}, 1, dir.file("bad.dmf") + ": "},
        {{"png", "text", font, "\xff", out}, 1, "the text is not UTF-8"},
        {{"png", "text", dir.file("missing.dmf"), "A", out}, 1, "missing.dmf: cannot read"},
        {{"png", "text", font, "+", dir.file("no/x.png")}, 1, "x.png: cannot write"},
        {{"png", "text", font, "+", out, "--preset", "8"}, 2, "--preset needs a number from 0 to 7"},
        {{"png", "text", font, "+", out, "--mode"}, 2, "--mode needs a number from 1 to 3"},
        {{"png", "text", font, "+", out, "--fast", "1"}, 2, "unknown option --fast"},
        {{"font", "build", dir.file("plus.txt"), dir.file("p.dmf"), "--mode", "1"}, 2, "unknown option --mode"},
        {{"png", "picture", font, "+", out}, 2, "Usage: dmdtool"},
    };
    for (const Case& c : cases) {
        run(c.args, code, &err);
        EXPECT_EQ(code, c.code) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

} // namespace
