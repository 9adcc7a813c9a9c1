// qvtpicture: writes an engine plane texture file (".qvt", pixel format
// RGBA8, one mip level) from a text picture.
//
// The picture, one statement per line ('#' starts a comment line):
//   colour C RRGGBB[AA]   the colour of the pixel character C (alpha FF
//                         when left out)
//   row PIXELS            one row of pixels, top row first; every row has
//                         the same number of characters
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "Usage: qvtpicture PICTURE OUTPUT\n"
    "\n"
    "Writes OUTPUT, an engine texture file (.qvt: plane texture, pixel format RGBA8,\n"
    "one mip level), from the text picture PICTURE:\n"
    "\n"
    "  # a comment line\n"
    "  colour C RRGGBB[AA]   the colour of the pixel character C (alpha FF if left out)\n"
    "  row PIXELS            one row of pixel characters, top row first; all rows\n"
    "                        have the same length\n"
    "\n"
    "Pictures are at most 4096 by 4096 pixels.\n"
    "\n"
    "Exit status: 0 done, 1 the picture cannot be read or used, 2 bad usage.\n";

constexpr std::uint32_t kContainerMagic = 0xCD1A5651u; // 'Q', 'V', 0x1A, 0xCD
constexpr std::uint32_t kPlaneTexture = 16;
constexpr std::uint32_t kFormatRgba8 = 22;
constexpr std::size_t kMaxSide = 4096;

bool parseHexColour(const std::string& text, std::uint32_t& rgba)
{
    if ((text.size() != 6 && text.size() != 8) || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return false;
    const std::uint32_t value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    rgba = text.size() == 6 ? (value << 8) | 0xFFu : value;
    return true;
}

void putU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Reads the statement of one line; an empty text, or what is wrong.
std::string readStatement(const std::string& line, std::map<char, std::uint32_t>& colours,
                          std::vector<std::string>& rows)
{
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#')
        return std::string();
    std::string a, b, extra;
    words >> a >> b;
    if (words >> extra)
        return "unexpected text after the statement";
    if (keyword == "colour") {
        std::uint32_t rgba = 0;
        if (a.size() != 1 || b.empty())
            return "a colour needs one pixel character and RRGGBB[AA]";
        if (!parseHexColour(b, rgba))
            return "the colour \"" + b + "\" is not RRGGBB or RRGGBBAA";
        if (colours.count(a[0]))
            return std::string("the pixel character '") + a[0] + "' has a colour already";
        colours[a[0]] = rgba;
        return std::string();
    }
    if (keyword != "row")
        return "unknown statement \"" + keyword + "\"";
    if (a.empty() || !b.empty())
        return "a row is one word of pixel characters";
    if (!rows.empty() && a.size() != rows[0].size())
        return "this row has " + std::to_string(a.size()) + " pixels, the first one " + std::to_string(rows[0].size());
    for (char c : a)
        if (!colours.count(c))
            return std::string("the pixel character '") + c + "' has no colour";
    if (rows.size() >= kMaxSide || a.size() > kMaxSide)
        return "the picture is larger than 4096 by 4096 pixels";
    rows.push_back(a);
    return std::string();
}

// The texture file of the picture; false with a message naming file and line.
bool convert(const std::string& name, std::istream& in, std::vector<unsigned char>& out, std::string& error)
{
    std::map<char, std::uint32_t> colours;
    std::vector<std::string> rows;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string problem = readStatement(line, colours, rows);
        if (!problem.empty()) {
            error = name + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    if (rows.empty()) {
        error = name + ": the picture has no rows";
        return false;
    }
    putU32(out, kContainerMagic);
    putU32(out, kPlaneTexture);
    putU32(out, kFormatRgba8);
    putU32(out, static_cast<std::uint32_t>(rows[0].size()));
    putU32(out, static_cast<std::uint32_t>(rows.size()));
    putU32(out, 1);
    for (const std::string& row : rows)
        for (char c : row) {
            const std::uint32_t rgba = colours[c];
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<unsigned char>(rgba >> shift));
        }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qvtpicture: %s: cannot be opened\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes;
    std::string error;
    if (!convert(argv[1], in, bytes, error)) {
        std::fprintf(stderr, "qvtpicture: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "qvtpicture: %s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
