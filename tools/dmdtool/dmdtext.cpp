// The text-art sources of fonts and movies.
#include <cctype>
#include <cstdio>
#include <sstream>

#include "dmdfiles.h"

namespace DmdTool {

namespace {

// Converts between text-art sources and fonts or movies in memory. For reading, SourceWalker cuts
// the text into header lines with their rows, walkSource hands each one to a callback of
// parseFontText or parseMovieText, and pictureImage makes the dots from rows, a PNG or an earlier
// frame. For writing, fontText and movieText print headers and rows that the same parser accepts.
// This table is indexed by dot value and must stay the inverse of dotOfChar, or a dump would not
// build the same file again.
const char artChars[4] = {'o', '+', '#', '.'};

int dotOfChar(char c)
{
    switch (c) {
    case 'o':
        return 0;
    case '+':
        return 1;
    case '#':
        return 2;
    case '.':
        return 3;
    default:
        return -1;
    }
}

bool isArtRow(const std::string& line)
{
    for (char c : line)
        if (dotOfChar(c) < 0)
            return false;
    // The loop lets an empty line through, so it is ruled out here; that is what makes a blank
    // line end a picture.
    return !line.empty();
}

// A line that starts like a row (keywords start with other letters) but
// holds a character that is no dot; its error message, or empty.
std::string badRow(const std::string& line, size_t number)
{
    if (line.empty() || dotOfChar(line[0]) < 0 || isArtRow(line))
        return std::string();
    for (char c : line)
        if (dotOfChar(c) < 0)
            return "line " + std::to_string(number) + ": '" + c + "' is not a dot ('#', '+', 'o' or '.')";
    return std::string();
}

std::string trimRight(std::string s)
{
    // This also removes the carriage return of CRLF files and turns a line of only spaces into a
    // blank one. The cast is needed because isspace is undefined for negative char values.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

bool parseNumber(const std::string& word, int base, int64_t limit, int64_t& value)
{
    // Nine digits stay far inside 64 bits even in base 16 (below 2^36), so the loop needs no
    // overflow check.
    if (word.empty() || word.size() > 9)
        return false;
    // The value is overwritten even when the word is refused later, so callers may use it only
    // after true.
    value = 0;
    for (char c : word) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * base + digit;
    }
    return value <= limit;
}

std::string joinPath(const std::string& baseDir, const std::string& name)
{
    // An absolute name stands by itself, and without a base folder the name is relative to the
    // working directory.
    if (baseDir.empty() || (!name.empty() && name[0] == '/'))
        return name;
    return baseDir + "/" + name;
}

// One picture of a source: its own rows, a PNG file or an earlier frame.
struct Picture {
    // The header's line number, counted from 1, for messages.
    int line = 0;
    std::string png;
    // -1 means no copy, since 0 is a valid frame number.
    int copyOf = -1;
    std::vector<std::string> rows;
};

// Walks the lines of a source: each header line (a keyword and its words)
// opens a picture whose rows follow up to a blank or the next header line.
class SourceWalker {
public:
    explicit SourceWalker(const std::string& text)
    {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            m_lines.push_back(trimRight(line));
    }

    // The next header's words and its picture's rows; false at the end or on
    // an error (then error is set).
    bool next(std::vector<std::string>& words, Picture& picture, std::string& error)
    {
        words.clear();
        picture = Picture();
        while (m_at < m_lines.size()) {
            // After the increment m_at is this line's number counted from 1, as the messages need
            // it, and also the index of the line after it.
            const std::string& line = m_lines[m_at++];
            if (line.empty() || line[0] == ';')
                continue;
            error = badRow(line, m_at);
            if (!error.empty())
                return false;
            // Catches rows cut off from their header, for example by a blank line in the middle of
            // a glyph, instead of dropping them.
            if (isArtRow(line)) {
                error = "line " + std::to_string(m_at) + ": dots outside a glyph or frame";
                return false;
            }
            // A header may end in a comment: "glyph U+0041 ; capital" gives two words. It follows
            // that a PNG name can contain neither ';' nor spaces. An indented comment line gives
            // no words at all, so callbacks must cope with an empty list.
            std::istringstream split(line.substr(0, line.find(';')));
            for (std::string w; split >> w;)
                words.push_back(w);
            picture.line = int(m_at);
            // The line that ends the picture is not consumed: m_at stays on it, so the next call
            // reads it as a header or skips it as blank. Comment lines between rows do not end the
            // picture.
            for (; m_at < m_lines.size(); ++m_at) {
                const std::string& row = m_lines[m_at];
                if (!row.empty() && row[0] == ';')
                    continue;
                // Here m_at is still the index of the row, so its line number is one more.
                error = badRow(row, m_at + 1);
                if (!error.empty())
                    return false;
                if (!isArtRow(row))
                    break;
                picture.rows.push_back(row);
            }
            return true;
        }
        return false;
    }

private:
    std::vector<std::string> m_lines;
    size_t m_at = 0;
};

// Calls each(words, picture, "line N: ") for every header of the source;
// false when the walk or a call fails (error set).
template<class F>
bool walkSource(const std::string& text, std::string& error, F&& each)
{
    SourceWalker walker(text);
    std::vector<std::string> words;
    Picture picture;
    while (walker.next(words, picture, error))
        if (!each(words, picture, "line " + std::to_string(picture.line) + ": "))
            return false;
    // next returns false both at the end and on failure, and only error tells them apart. A
    // callback that returns true must therefore leave error empty.
    return error.empty();
}

// The image of a picture; "line N: ..." on errors.
bool pictureImage(const Picture& p, const std::string& baseDir, const std::vector<Image>* earlier, Image& image,
                  std::string& error)
{
    const std::string at = "line " + std::to_string(p.line) + ": ";
    if (p.copyOf >= 0) {
        // earlier holds only the frames finished so far, so frame 2 may copy 0 or 1 but not
        // itself. Fonts pass null and have no copies.
        if (!earlier || size_t(p.copyOf) >= earlier->size()) {
            error = at + "copy of frame " + std::to_string(p.copyOf) + ", which does not come before";
            return false;
        }
        // The dots themselves are copied, so a copy of a copy works with no chain to follow.
        image = (*earlier)[size_t(p.copyOf)];
        return true;
    }
    if (!p.png.empty()) {
        // A picture has one source of dots; rows under a PNG header are refused, not ignored.
        if (!p.rows.empty()) {
            error = at + "dots after a PNG picture";
            return false;
        }
        if (!imageFromPng(joinPath(baseDir, p.png), image, error)) {
            error = at + error;
            return false;
        }
        return true;
    }
    if (p.rows.empty()) {
        error = at + "no rows of dots follow";
        return false;
    }
    if (!imageFromArt(p.rows, image, error)) {
        error = at + error;
        return false;
    }
    return true;
}

} // namespace

bool imageFromArt(const std::vector<std::string>& rows, Image& image, std::string& error)
{
    image = Image();
    if (rows.empty() || rows[0].empty()) {
        error = "a picture needs dots";
        return false;
    }
    // Row 0 sets the width that every later row must match. On failure the image is left partly
    // filled.
    image.width = int(rows[0].size());
    image.height = int(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != rows[0].size()) {
            error = "row " + std::to_string(r) + " has " + std::to_string(rows[r].size()) + " dots, row 0 has " +
                    std::to_string(rows[0].size());
            return false;
        }
        for (char c : rows[r]) {
            // Rows from a source were checked by the walker already, but this function is public
            // and takes rows from other callers too.
            const int d = dotOfChar(c);
            if (d < 0) {
                error = std::string("'") + c + "' is not a dot ('#', '+', 'o' or '.')";
                return false;
            }
            image.dots.push_back(uint8_t(d));
        }
    }
    return true;
}

std::string imageArt(const Image& image)
{
    std::string s;
    for (int y = 0; y < image.height; ++y) {
        // The mask keeps the index inside the four characters whatever the dot byte holds.
        for (int x = 0; x < image.width; ++x)
            s += artChars[image.at(x, y) & 3];
        s += '\n';
    }
    return s;
}

bool parseFontText(const std::string& text, const std::string& baseDir, Font& font, std::string& error)
{
    font = Font();
    return walkSource(text, error, [&](const std::vector<std::string>& words, Picture& picture, const std::string& at) {
        int64_t value = 0;
        // The tests run in this order so that words[1] is read only when it exists. A bare "U+"
        // leaves an empty number, which parseNumber refuses.
        if (words.size() < 2 || words[0] != "glyph" || words[1].compare(0, 2, "U+") != 0 ||
            !parseNumber(words[1].substr(2), 16, 0xFFFF, value)) {
            error = at + "expected \"glyph U+XXXX [png NAME] [advance N]\"";
            return false;
        }
        Glyph g;
        g.code = uint32_t(value);
        // -1 stands for "not given", because an advance of 0 is allowed.
        g.advance = -1;
        // The rest are pairs of a name and a value in either order; when a name is repeated the
        // last value counts.
        for (size_t i = 2; i < words.size(); i += 2) {
            if (i + 1 >= words.size()) {
                error = at + "\"" + words[i] + "\" needs a value";
                return false;
            }
            if (words[i] == "png") {
                picture.png = words[i + 1];
            } else if (words[i] == "advance" && parseNumber(words[i + 1], 10, 0xFFFF, value)) {
                g.advance = int(value);
            } else {
                error = at + "unknown \"" + words[i] + " " + words[i + 1] + "\"";
                return false;
            }
        }
        if (!pictureImage(picture, baseDir, nullptr, g.image, error))
            return false;
        // The default has to wait for pictureImage, since the width is unknown until the dots are
        // read.
        if (g.advance < 0)
            g.advance = g.image.width;
        font.glyphs.push_back(std::move(g));
        return true;
    });
}

bool parseMovieText(const std::string& text, const std::string& baseDir, Movie& movie, std::string& error)
{
    movie = Movie();
    return walkSource(text, error, [&](const std::vector<std::string>& words, Picture& picture, const std::string& at) {
        int64_t value = 0;
        const bool plain = words.size() == 1;
        const bool png = words.size() == 3 && words[1] == "png";
        const bool copy = words.size() == 3 && words[1] == "copy" && parseNumber(words[2], 10, 0xFFFF, value);
        if (words.empty() || words[0] != "frame" || !(plain || png || copy)) {
            error = at + "expected \"frame\", \"frame png NAME\" or \"frame copy K\"";
            return false;
        }
        if (png)
            picture.png = words[2];
        // pictureImage returns for a copy before it looks at the rows, so rows under a copy header
        // must be refused here.
        if (copy) {
            if (!picture.rows.empty()) {
                error = at + "dots after a copied frame";
                return false;
            }
            picture.copyOf = int(value);
        }
        Image frame;
        // The frame is added only after this call, so the list passed in holds exactly the frames
        // before it.
        if (!pictureImage(picture, baseDir, &movie.frames, frame, error))
            return false;
        movie.frames.push_back(std::move(frame));
        return true;
    });
}

bool fontText(const Font& font, std::string& text, std::string& error)
{
    std::ostringstream out;
    out << "; dot-matrix font, " << font.glyphs.size() << " glyphs: '#' full, '+' half, 'o' off, '.' transparent\n";
    for (const Glyph& g : font.glyphs) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(g.code));
        // Such a glyph would print no rows, and the parser refuses a header without rows.
        if (g.image.width == 0 || g.image.height == 0) {
            error = std::string("glyph ") + code + " has no dots; text-art cannot show it";
            return false;
        }
        // The advance is written even when it equals the width, so reading back never depends on
        // the default. The blank line ends the glyph before.
        out << "\nglyph " << code << " advance " << g.advance << "\n" << imageArt(g.image);
    }
    text = out.str();
    return true;
}

bool movieText(const Movie& movie, std::string& text, std::string& error)
{
    std::ostringstream out;
    out << "; dot-matrix movie, " << movie.frames.size()
        << " frames: '#' full, '+' half, 'o' off, '.' transparent\n";
    for (size_t i = 0; i < movie.frames.size(); ++i) {
        const Image& f = movie.frames[i];
        if (f.width == 0 || f.height == 0) {
            error = "frame " + std::to_string(i) + " has no dots; text-art cannot show it";
            return false;
        }
        // same == i means no match yet, and the search stops at the first one: frames A, B, A, A
        // become A, B, copy 0, copy 0. Equal widths and equal dots imply equal heights, so the
        // height needs no test.
        size_t same = i;
        for (size_t k = 0; k < i && same == i; ++k)
            if (movie.frames[k].width == f.width && movie.frames[k].dots == f.dots)
                same = k;
        out << "\n; frame " << i << "\n";
        if (same < i)
            out << "frame copy " << same << "\n";
        else
            out << "frame\n" << imageArt(f);
    }
    text = out.str();
    return true;
}

} // namespace DmdTool
