// qvtpicture: writes an engine plane texture file (".qvt", pixel format
// RGBA8, one mip level) from a text picture.
//
// One item per line, '#' starts a comment:
//   colour C RRGGBB[AA]   the colour of the pixel character C (alpha FF
//                         when left out)
//   row PIXELS            one row of pixels, top row first; every row has
//                         the same number of characters
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "textdescription.h"

namespace {

// Turns a text picture into an engine texture file in two phases: main first feeds each item to
// readItem, which fills a colour map and a list of rows, and then writes header and pixels from
// them. readItem admits a row only when its characters have colours and its length matches the
// first row, so the writing phase needs no checks of its own. Colours must therefore stand above
// the rows that use them. The output is opened after the whole picture has been accepted, so bad
// input leaves an existing file alone.
constexpr std::uint32_t kContainerMagic = 0xCD1A5651u; // 'Q', 'V', 0x1A, 0xCD
constexpr std::uint32_t kPlaneTexture = 16;
constexpr std::uint32_t kFormatRgba8 = 22;
constexpr std::size_t kMaxSide = 4096;

void printUsage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: qvtpicture PICTURE.txt OUTPUT.qvt\n"
                 "\n"
                 "Writes OUTPUT, an engine texture file (plane texture, pixel format RGBA8, one\n"
                 "mip level), from the text picture PICTURE, one item per line ('#' starts a\n"
                 "comment):\n"
                 "  colour C RRGGBB[AA]   the colour of the pixel character C (alpha FF if left out)\n"
                 "  row PIXELS            one row of pixel characters, top row first; all rows\n"
                 "                        have the same length\n"
                 "Pictures are at most 4096 by 4096 pixels.\n"
                 "Exit status: 0 done, 1 bad input, 2 bad usage.\n");
}

// Colours are held as 0xRRGGBBAA: "FF8000" becomes 0xFF8000FF and "FF800040" stays 0xFF800040. On
// failure rgba is not touched.
bool parseHexColour(const std::string& text, std::uint32_t& rgba)
{
    // The digits are checked first because strtoul alone would also take a sign, leading blanks or
    // a prefix: "0x12AB" has six characters but fails on its x.
    if ((text.size() != 6 && text.size() != 8) || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return false;
    const std::uint32_t value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    rgba = text.size() == 6 ? (value << 8) | 0xFFu : value;
    return true;
}

// Appends the lowest byte first on any host, so 22 is written as 16 00 00 00 in hex.
void putU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Takes one item; an empty text, or what is wrong with it.
std::string readItem(const std::string& kind, std::istringstream& words, std::map<char, std::uint32_t>& colours,
                     std::vector<std::string>& rows)
{
    // Words that are missing leave their strings empty, which the tests below use to tell one word
    // from two.
    std::string a, b, extra;
    words >> a >> b;
    if (words >> extra)
        return "unexpected text after the item";
    if (kind == "colour") {
        std::uint32_t rgba = 0;
        if (a.size() != 1 || b.empty())
            return "a colour needs one pixel character and RRGGBB[AA]";
        if (!parseHexColour(b, rgba))
            return "the colour \"" + b + "\" is not RRGGBB or RRGGBBAA";
        // A second colour for the same character is an error rather than a replacement, as earlier
        // rows would silently change with it.
        if (colours.count(a[0]))
            return std::string("the pixel character '") + a[0] + "' has a colour already";
        colours[a[0]] = rgba;
        return std::string();
    }
    if (kind != "row")
        return "unknown item \"" + kind + "\"";
    if (a.empty() || !b.empty())
        return "a row is one word of pixel characters";
    // The first row sets the width for the picture.
    if (!rows.empty() && a.size() != rows[0].size())
        return "this row has " + std::to_string(a.size()) + " pixels, the first one " + std::to_string(rows[0].size());
    for (char c : a)
        if (!colours.count(c))
            return std::string("the pixel character '") + c + "' has no colour";
    // Tested before the row is added: with 4096 rows present the next one is refused, so neither
    // side exceeds the limit.
    if (rows.size() >= kMaxSide || a.size() > kMaxSide)
        return "the picture is larger than 4096 by 4096 pixels";
    rows.push_back(a);
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    std::ifstream in;
    // A status of 0 or more ends the program; a negative one means go on. The code below uses
    // argv[1] and argv[2] unchecked, so it relies on both being present by then.
    if (const int status = TextDescription::openInput(argc, argv, "qvtpicture", printUsage, in); status >= 0)
        return status;
    std::map<char, std::uint32_t> colours;
    std::vector<std::string> rows;
    std::istringstream words;
    std::string kind;
    int lineNumber = 0;
    while (TextDescription::nextItem(in, words, kind, lineNumber)) {
        const std::string problem = readItem(kind, words, colours, rows);
        if (!problem.empty()) {
            std::fprintf(stderr, "qvtpicture: %s:%d: %s\n", argv[1], lineNumber, problem.c_str());
            return 1;
        }
    }
    if (rows.empty()) {
        std::fprintf(stderr, "qvtpicture: %s: the picture has no rows\n", argv[1]);
        return 1;
    }
    // The header is six 32-bit words, 24 bytes, followed by 4 bytes per pixel: a 2x2 picture gives
    // 24 + 16 = 40 bytes.
    std::vector<unsigned char> bytes;
    putU32(bytes, kContainerMagic);
    putU32(bytes, kPlaneTexture);
    putU32(bytes, kFormatRgba8);
    putU32(bytes, static_cast<std::uint32_t>(rows[0].size()));
    putU32(bytes, static_cast<std::uint32_t>(rows.size()));
    putU32(bytes, 1);
    for (const std::string& row : rows)
        for (char c : row) {
            // readItem has made sure the character is in the map, so this lookup never adds an
            // entry.
            const std::uint32_t rgba = colours[c];
            // Highest byte first, unlike putU32, to get the order red, green, blue, alpha:
            // 0xFF8000FF is written as FF 80 00 FF.
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<unsigned char>(rgba >> shift));
        }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test so that a failure while flushing is noticed as well; a failed open
    // also shows there.
    out.close();
    if (!out) {
        std::fprintf(stderr, "qvtpicture: %s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
