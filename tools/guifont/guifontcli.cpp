/*
 * Parses the command line, bakes the chosen characters of a font and writes the result.
 * guifontMain first collects the options and two file names, completes the character list once all
 * arguments are known, and only then touches files: read, bake, write, where a failure ends the
 * run with 1.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "guifont.h"
#include "guifontwriter.h"

namespace GuiFontTool {

namespace {

const char* const kUsage =
    "Usage: guifont [options] FONT.ttf OUTPUT\n"
    "Renders the TrueType font FONT.ttf into a GUI bitmap font file OUTPUT: a white\n"
    "RGBA8 texture whose alpha is the glyph coverage, one cell per character as wide\n"
    "as its advance and as tall as the line, and the glyph table. The first glyph\n"
    "is '?' (the font's substitute for characters it lacks); the space advances a\n"
    "third of the line height whatever the font says.\n"
    "\n"
    "  -s, --size N          line height in pixels (2 to 512; default 32)\n"
    "  -w, --width N         texture width in pixels (16 to 4096; default 256); the\n"
    "                        height grows to the next power of two\n"
    "  -r, --range A-B       characters A to B (decimal or 0x hex; repeatable;\n"
    "                        default 32-126)\n"
    "      --latin1          also the characters 0xA0 to 0xFF\n"
    "  -h, --help            show this help\n"
    "\n"
    "Exit status: 0 done, 1 when a file cannot be read, is no TrueType font, does\n"
    "not fit or cannot be written, 2 for bad usage.\n";

// Accepts text only if strtol uses all of it and the number lies within low to high; base 0 lets
// 0x41 mean 65. value may be changed even when the answer is false.
bool parseNumber(const std::string& text, long low, long high, long& value)
{
    // Without this an empty text would pass as 0: strtol reads nothing and end already points at
    // the final zero.
    if (text.empty())
        return false;
    // strtol sets errno on overflow but never clears it, so an old error would fail a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0' && value >= low && value <= high;
}

bool parseRange(const std::string& text, std::vector<std::uint32_t>& codes)
{
    // The search starts at the second character, so a leading minus stays with the first number
    // and "-5" is refused as negative.
    const std::size_t dash = text.find('-', 1);
    long a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!parseNumber(text, 0, 0xFFFF, a))
            return false;
        b = a;
    } else if (!parseNumber(text.substr(0, dash), 0, 0xFFFF, a) ||
               !parseNumber(text.substr(dash + 1), 0, 0xFFFF, b) || b < a) {
        return false;
    }
    // Reached only when both ends passed, so a refused range adds nothing.
    for (long c = a; c <= b; ++c)
        codes.push_back(static_cast<std::uint32_t>(c));
    return true;
}

int usage(std::string& err, const std::string& problem)
{
    err += "guifont: " + problem + "\nTry 'guifont --help'.\n";
    return 2;
}

} // namespace

int guifontMain(int argc, const char* const* argv, std::string& out, std::string& err)
{
    BakeOptions options;
    std::vector<std::uint32_t> codes;
    bool latin1 = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, even if it starts
        // with a dash.
        const auto value = [&](std::string& v) {
            if (i + 1 >= argc)
                return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        long n = 0;
        if (arg == "-h" || arg == "--help") {
            out += kUsage;
            return 0;
        } else if (arg == "-s" || arg == "--size") {
            if (!value(v) || !parseNumber(v, 2, 512, n))
                return usage(err, "--size takes a line height from 2 to 512");
            options.lineHeight = static_cast<int>(n);
        } else if (arg == "-w" || arg == "--width") {
            if (!value(v) || !parseNumber(v, 16, 4096, n))
                return usage(err, "--width takes a texture width from 16 to 4096");
            options.atlasWidth = static_cast<int>(n);
        } else if (arg == "-r" || arg == "--range") {
            if (!value(v) || !parseRange(v, codes))
                return usage(err, "--range takes A-B with 0 <= A <= B <= 0xFFFF");
        } else if (arg == "--latin1") {
            latin1 = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(err, "unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
        return usage(err, "expected FONT.ttf and OUTPUT");
    // The default has to go in before the Latin-1 characters, or --latin1 alone would leave codes
    // non-empty and lose 32-126. This way it gives 95 + 96 = 191 characters.
    if (codes.empty())
        parseRange("32-126", codes);
    if (latin1)
        parseRange("0xA0-0xFF", codes);
    options.codes = codes;

    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        err += "guifont: " + files[0] + ": cannot be read\n";
        return 1;
    }
    const std::vector<std::uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FontImage image;
    std::string reason;
    if (!bakeTrueType(ttf, options, image, reason)) {
        err += "guifont: " + files[0] + ": " + reason + "\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes = writeFontFile(image);
    // Opened only after the bake succeeded, because trunc empties an existing file at once.
    std::ofstream file(files[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // One test after close covers the open, the write and the final flush, since a stream error
    // stays set.
    if (!file) {
        err += "guifont: " + files[1] + ": cannot be written\n";
        return 1;
    }
    return 0;
}

} // namespace GuiFontTool
