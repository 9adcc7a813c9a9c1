// The dmdtool command line (the library part, so tests can run it
// in-process).
#include <fstream>
#include <sstream>

#include "dmdfiles.h"

namespace DmdTool {

namespace {

// Runs the command line: dmdtoolMain sorts the arguments into picture options and plain ones, then
// hands over to build, dump or picture. Each of these reads its whole input into memory, converts
// it and writes the result last. Text goes into the out and err strings instead of the console,
// and the return value is the exit status. This text is printed on request through out, and after
// usage errors through err.
const char kUsage[] =
    "Usage: dmdtool font build INPUT OUTPUT\n"
    "       dmdtool font dump INPUT [OUTPUT]\n"
    "       dmdtool movie build INPUT OUTPUT\n"
    "       dmdtool movie dump INPUT [OUTPUT]\n"
    "       dmdtool png text FONT TEXT OUTPUT [PICTURE OPTIONS]\n"
    "       dmdtool png movie MOVIE FRAME OUTPUT [PICTURE OPTIONS]\n"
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
    "\"png\" draws the display as a table shows it into a PNG file: the TEXT\n"
    "(UTF-8) laid out in the built FONT and centred, or frame FRAME (from 0) of\n"
    "the built MOVIE at the top left, through a colour preset and a render mode.\n"
    "The picture is the display's texture without its unused part: (128 * mode\n"
    "+ 6) x (32 * mode + 6) pixels, the frame included, with the texture's alpha.\n"
    "Picture options:\n"
    "  --preset N   colours 0 yellow, 1 magenta, 2 cyan, 3 green, 4 blue,\n"
    "               5 orange, 6 lime, 7 red (default 0)\n"
    "  --mode N     pixels per dot side, 1 to 3 (default 3)\n"
    "  --spacing N  the font's letter spacing in dots, 0 to 128 (default 1)\n"
    "  --space N    the width of a space in dots, 0 to 128 (default 4)\n"
    "  --border N   the glyphs' outline: 0 off, 1 half, 2 full, 3 none (default 0)\n"
    "\n"
    "  -h, --help   print this text\n"
    "\n"
    "Exit status: 0 done, 1 when INPUT cannot be read or is wrong (the message\n"
    "names the file and what is wrong), 2 for bad usage.\n";

bool readWhole(const std::string& path, std::string& bytes, std::string& error)
{
    // Binary mode keeps the bytes as they are; line-end translation would damage font and movie
    // files.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
    std::ostringstream s;
    // An empty file adds nothing here and still counts as read, with empty bytes; judging the
    // content is left to the parsers and decoders.
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing before the test flushes the buffer, so a failure that shows up only then, such as a
    // full disk, is reported too. A file that could not be opened ends in the same test.
    out.close();
    if (!out) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    // "art/font.txt" gives "art"; a name without a slash gives an empty folder, and PNG names are
    // then used as written.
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
        // Encoding runs only after a successful parse, so error holds the message of the first
        // step that failed.
        ok = parseFontText(text, folderOf(input), f, error) && encodeFont(f, bytes, error);
    } else {
        Movie m;
        ok = parseMovieText(text, folderOf(input), m, error) && encodeMovie(m, bytes, error);
    }
    if (!ok) {
        err += "dmdtool: " + input + ": " + error + "\n";
        return 1;
    }
    // The output is opened only now, so a wrong source leaves an existing output file untouched.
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
    // Without an output file the text goes to the caller's out string; it is complete by now, so a
    // failed dump prints no partial text.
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

// A picture option's name, its place in the options and its range.
struct PictureOption {
    const char* name;
    // A pointer to member, so one loop can store any option without a branch for each name.
    int PictureOptions::*field;
    // Both bounds are allowed values.
    int low;
    int high;
};

// These ranges are what the drawing code relies on; the preset, for one, is used as a table index
// without another check. A new int option needs only a row here, a field in PictureOptions and a
// line in the usage text.
const PictureOption kPictureOptions[] = {
    {"--preset", &PictureOptions::preset, 0, 7},
    {"--mode", &PictureOptions::mode, 1, 3},
    {"--spacing", &PictureOptions::letterSpacing, 0, 128},
    {"--space", &PictureOptions::spaceWidth, 0, 128},
    {"--border", &PictureOptions::border, 0, 3},
};

const PictureOption* findPictureOption(const std::string& name)
{
    // Whole names are compared, so "--space" is never taken for "--spacing".
    for (const PictureOption& o : kPictureOptions)
        if (name == o.name)
            return &o;
    return nullptr;
}

// A whole decimal number, or false.
bool parseNumber(const std::string& text, int& value)
{
    // At most 9 characters means at most 999999999, which fits an int, so stoi below cannot go out
    // of range.
    if (text.empty() || text.size() > 9)
        return false;
    // A leading minus is accepted, but "-" alone is refused by the next test, and so is "+5" by
    // the loop.
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return false;
    value = std::stoi(text);
    return true;
}

int picture(const std::vector<std::string>& args, const PictureOptions& options, std::string& err)
{
    // args must hold five entries, which dmdtoolMain checks: "png", the kind, the input file, the
    // text or frame number, and the output file.
    const bool text = args[1] == "text";
    std::string raw, error;
    if (!readWhole(args[2], raw, error)) {
        err += "dmdtool: " + error + "\n";
        return 1;
    }
    const Bytes bytes(raw.begin(), raw.end());
    DisplayPicture drawn;
    bool ok;
    if (text) {
        ok = textPicture(bytes, args[3], options, drawn, error);
    } else {
        int frame = 0;
        // A frame that is no number is bad usage and gives 2; a number the movie does not have is
        // an error in the data and gives 1 through framePicture.
        if (!parseNumber(args[3], frame)) {
            err += "dmdtool: the frame \"" + args[3] + "\" is not a number\n" + kUsage;
            return 2;
        }
        ok = framePicture(bytes, frame, options, drawn, error);
    }
    if (!ok) {
        err += "dmdtool: " + args[2] + ": " + error + "\n";
        return 1;
    }
    if (!writePicturePng(args[4], drawn, error)) {
        err += "dmdtool: " + error + "\n";
        return 1;
    }
    return 0;
}

} // namespace

int dmdtoolMain(int argc, const char* const* argv, std::string& out, std::string& err)
{
    std::vector<std::string> args;
    // A std::string cannot be made from a null pointer, so a null entry becomes an empty argument.
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i] ? argv[i] : "");
    // This runs before the other checks, so "font --help" prints the text and returns 0 although
    // the command is incomplete.
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") {
            out += kUsage;
            return 0;
        }
    // Options: the picture options of "png" with their values; after "--"
    // every argument is a plain one (a text may start with '-').
    const bool png = !args.empty() && args[0] == "png";
    PictureOptions options;
    std::vector<std::string> plain;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty argument and a lone "-" are too short to be options and count as plain.
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            plain.push_back(a);
            continue;
        }
        if (png && a == "--") {
            optionsEnd = true;
            continue;
        }
        // Fonts and movies take no options, so with them any argument that looks like one is
        // refused here, "--" included.
        const PictureOption* option = png ? findPictureOption(a) : nullptr;
        if (!option) {
            err += "dmdtool: unknown option " + a + "\n" + kUsage;
            return 2;
        }
        int value = 0;
        // The value is taken whatever it starts with, so "--mode -1" reports the range 1 to 3 and
        // not an unknown option. The tests depend on their order: value is valid only once
        // parseNumber has succeeded.
        if (i + 1 >= args.size() || !parseNumber(args[i + 1], value) || value < option->low || value > option->high) {
            err += "dmdtool: " + a + " needs a number from " + std::to_string(option->low) + " to " +
                   std::to_string(option->high) + "\n" + kUsage;
            return 2;
        }
        // A repeated option overwrites the earlier value; the step after this skips the value just
        // used.
        options.*(option->field) = value;
        ++i;
    }
    if (png) {
        if (plain.size() == 5 && (plain[1] == "text" || plain[1] == "movie"))
            return picture(plain, options, err);
        err += kUsage;
        return 2;
    }
    // args can be used in place of plain here, since the loop let no option pass for these
    // commands and both lists are equal. The size test comes first and also covers the reads of
    // args[1] and args[2] below.
    const bool kindOk = args.size() >= 3 && (args[0] == "font" || args[0] == "movie");
    const bool font = kindOk && args[0] == "font";
    if (kindOk && args[1] == "build" && args.size() == 4)
        return build(font, args[2], args[3], err);
    // With three arguments there is no output file, and the null pointer tells dump to use out.
    if (kindOk && args[1] == "dump" && (args.size() == 3 || args.size() == 4))
        return dump(font, args[2], args.size() == 4 ? &args[3] : nullptr, out, err);
    // Reached by every other command line, including one without arguments.
    err += kUsage;
    return 2;
}

} // namespace DmdTool
