// The dmdtool command line (the library part, so tests can run it
// in-process).
#include <fstream>
#include <sstream>

#include "dmdfiles.h"

namespace DmdTool {

namespace {

const char kUsage[] =
    "Usage: dmdtool font build INPUT OUTPUT\n"
    "       dmdtool font dump INPUT [OUTPUT]\n"
    "       dmdtool movie build INPUT OUTPUT\n"
    "       dmdtool movie dump INPUT [OUTPUT]\n"
    "\n"
    "Builds the dot-matrix display's font and movie files from text-art sources\n"
    "and dumps them back to text-art (to standard output without OUTPUT). The\n"
    "dump of a file builds the same file again.\n"
    "\n"
    "Text-art dots: '#' full, '+' half, 'o' off, '.' transparent. Lines that\n"
    "start with ';' are comments; a blank line ends a picture.\n"
    "  font:   glyph U+0041 [advance N]     followed by the glyph's rows\n"
    "          glyph U+0041 png NAME [advance N]\n"
    "          The advance is the glyph's width unless given. All glyphs have\n"
    "          the same height; put a fallback glyph at U+0000 (the display\n"
    "          shows the lowest-coded glyph for a character the font lacks).\n"
    "  movie:  frame                        followed by the frame's rows\n"
    "          frame png NAME\n"
    "          frame copy K                 the dots of frame K (from 0)\n"
    "          A frame's dot count must be a multiple of 4.\n"
    "PNG names are relative to the source's folder; a pixel with alpha below\n"
    "128 is transparent, otherwise its grey level (0.299 R + 0.587 G +\n"
    "0.114 B) from 170 is full, from 85 half, else off.\n"
    "\n"
    "  -h, --help   print this text\n"
    "\n"
    "Exit status: 0 done, 1 when INPUT cannot be read or is wrong (the message\n"
    "names the file and what is wrong), 2 for bad usage.\n";

bool readWhole(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int build(bool font, const std::string& input, const std::string& output, std::string& err)
{
    std::string text, error;
    if (!readWhole(input, text, error)) {
        err += "dmdtool: " + error + "\n";
        return 1;
    }
    Bytes bytes;
    bool ok;
    if (font) {
        Font f;
        ok = parseFontText(text, folderOf(input), f, error) && encodeFont(f, bytes, error);
    } else {
        Movie m;
        ok = parseMovieText(text, folderOf(input), m, error) && encodeMovie(m, bytes, error);
    }
    if (!ok) {
        err += "dmdtool: " + input + ": " + error + "\n";
        return 1;
    }
    if (!writeWhole(output, std::string(bytes.begin(), bytes.end()), error)) {
        err += "dmdtool: " + error + "\n";
        return 1;
    }
    return 0;
}

int dump(bool font, const std::string& input, const std::string* output, std::string& out, std::string& err)
{
    std::string raw, error, text;
    if (!readWhole(input, raw, error)) {
        err += "dmdtool: " + error + "\n";
        return 1;
    }
    const Bytes bytes(raw.begin(), raw.end());
    bool ok;
    if (font) {
        Font f;
        ok = decodeFont(bytes, f, error) && fontText(f, text, error);
    } else {
        Movie m;
        ok = decodeMovie(bytes, m, error) && movieText(m, text, error);
    }
    if (!ok) {
        err += "dmdtool: " + input + ": " + error + "\n";
        return 1;
    }
    if (!output) {
        out += text;
        return 0;
    }
    if (!writeWhole(*output, text, error)) {
        err += "dmdtool: " + error + "\n";
        return 1;
    }
    return 0;
}

} // namespace

int dmdtoolMain(int argc, const char* const* argv, std::string& out, std::string& err)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i] ? argv[i] : "");
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") {
            out += kUsage;
            return 0;
        }
    for (const std::string& a : args)
        if (a.size() > 1 && a[0] == '-') {
            err += "dmdtool: unknown option " + a + "\n" + kUsage;
            return 2;
        }
    const bool kindOk = args.size() >= 3 && (args[0] == "font" || args[0] == "movie");
    const bool font = kindOk && args[0] == "font";
    if (kindOk && args[1] == "build" && args.size() == 4)
        return build(font, args[2], args[3], err);
    if (kindOk && args[1] == "dump" && (args.size() == 3 || args.size() == 4))
        return dump(font, args[2], args.size() == 4 ? &args[3] : nullptr, out, err);
    err += kUsage;
    return 2;
}

} // namespace DmdTool
