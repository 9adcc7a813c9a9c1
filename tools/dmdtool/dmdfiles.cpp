// The binary fonts and movies of the dot-matrix display.
#include <set>

#include "dmdfiles.h"

namespace DmdTool {

namespace {

// Low byte first. Higher bits are dropped, so callers check the range beforehand.
void putU16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

// Takes 64 bits so that an int or a larger value arrives unchanged, negative ones included.
bool fitsU16(int64_t v)
{
    return v >= 0 && v <= 0xFFFF;
}

// What an image must be to go into a file; what names it in messages.
bool checkImage(const Image& image, const std::string& what, std::string& error)
{
    // Comes first because it also rejects negative sizes, which the products and casts below rely
    // on.
    if (!fitsU16(image.width) || !fitsU16(image.height)) {
        error = what + ": size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " does not fit 16 bits";
        return false;
    }
    // The product is taken in 64 bits, as 65535 x 65535 overflows an int.
    if (int64_t(image.width) * image.height > maxImageDots) {
        error = what + ": more than 2^24 dots";
        return false;
    }
    if (image.dots.size() != size_t(image.width) * size_t(image.height)) {
        error = what + ": the dots do not fill the size";
        return false;
    }
    // A dot has two bits in the file, and packDots would silently cut a larger value down to them.
    for (uint8_t d : image.dots)
        if (d > 3) {
            error = what + ": dot value " + std::to_string(d) + " is not 0 to 3";
            return false;
        }
    return true;
}

// Reads forward through a byte buffer that must outlive it. A read that fails sets the error and
// leaves the position where it was.
class Reader {
public:
    explicit Reader(const Bytes& bytes) : m_bytes(bytes) {}

    bool u16(int& v, const std::string& what, std::string& error)
    {
        // The position never passes the size, so this subtraction can't wrap. Comparing m_at + 2
        // with the size would be the same test written the other way.
        if (m_bytes.size() - m_at < 2) {
            error = what + ": the file ends at byte " + std::to_string(m_bytes.size());
            return false;
        }
        v = m_bytes[m_at] | (m_bytes[m_at + 1] << 8);
        m_at += 2;
        return true;
    }
    // The byte count and the dot count are separate because fonts round the bytes up and movies
    // round them down.
    bool dots(size_t byteCount, size_t count, std::vector<uint8_t>& out, const std::string& what,
              std::string& error)
    {
        if (m_bytes.size() - m_at < byteCount) {
            error = what + ": " + std::to_string(byteCount) + " bytes of dots, " +
                    std::to_string(m_bytes.size() - m_at) + " left in the file";
            return false;
        }
        out = unpackDots(m_bytes.data() + m_at, byteCount, count);
        m_at += byteCount;
        return true;
    }
    // Bytes left over count as an error, since they mean that the counts and sizes don't describe
    // the whole file.
    bool atEnd(std::string& error) const
    {
        if (m_at == m_bytes.size())
            return true;
        error = std::to_string(m_bytes.size() - m_at) + " bytes after the last record";
        return false;
    }

private:
    const Bytes& m_bytes;
    size_t m_at = 0;
};

// Prints the low 16 bits as four hex digits, so 0x41 becomes U+0041.
std::string codeName(uint32_t code)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "U+";
    for (int shift = 12; shift >= 0; shift -= 4)
        s += hex[(code >> shift) & 15];
    return s;
}

} // namespace

// Packs four dots into a byte, the first in the lowest bits. The dots 1, 2, 3, 0 give 1 + 8 + 48 =
// 57, and unused bits of a last partial byte stay 0.
Bytes packDots(const std::vector<uint8_t>& dots)
{
    Bytes out((dots.size() + 3) / 4, 0);
    for (size_t k = 0; k < dots.size(); ++k)
        out[k / 4] = uint8_t(out[k / 4] | ((dots[k] & 3) << (2 * (k % 4))));
    return out;
}

std::vector<uint8_t> unpackDots(const uint8_t* bytes, size_t byteCount, size_t count)
{
    // Dots that the bytes don't reach keep the value 3. This matters for movies, where decodeMovie
    // can ask for more dots than its bytes hold.
    std::vector<uint8_t> dots(count, 3);
    for (size_t k = 0; k < count && k / 4 < byteCount; ++k)
        dots[k] = uint8_t((bytes[k / 4] >> (2 * (k % 4))) & 3);
    return dots;
}

// Checks and writes glyph by glyph, so after a failure out may hold the start of a font and must
// not be used.
bool encodeFont(const Font& font, Bytes& out, std::string& error)
{
    out.clear();
    if (font.glyphs.empty()) {
        error = "a font needs at least one glyph";
        return false;
    }
    if (font.glyphs.size() > 0xFFFF) {
        error = "more than 65535 glyphs";
        return false;
    }
    // The first glyph sets the height for all. Reading front() relies on the check for an empty
    // font above.
    const int height = font.glyphs.front().image.height;
    std::set<uint32_t> codes;
    putU16(out, uint32_t(font.glyphs.size()));
    for (const Glyph& g : font.glyphs) {
        const std::string what = "glyph " + codeName(g.code);
        if (g.code > 0xFFFF) {
            error = what + ": the code is beyond U+FFFF";
            return false;
        }
        // insert() reports whether the code was new, so the check and the bookkeeping are one
        // step.
        if (!codes.insert(g.code).second) {
            error = what + ": the code comes twice";
            return false;
        }
        if (!fitsU16(g.advance)) {
            error = what + ": advance " + std::to_string(g.advance) + " is not 0 to 65535";
            return false;
        }
        if (!checkImage(g.image, what, error))
            return false;
        if (g.image.height != height) {
            error = what + ": height " + std::to_string(g.image.height) + ", the first glyph's is " +
                    std::to_string(height) + " (all glyphs of a font are equally high)";
            return false;
        }
        putU16(out, g.code);
        putU16(out, uint32_t(g.advance));
        putU16(out, uint32_t(g.image.width));
        putU16(out, uint32_t(g.image.height));
        const Bytes packed = packDots(g.image.dots);
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return true;
}

// Unlike a font, a movie may be empty and is then just the zero count. Frames may differ in size,
// as each one carries its own.
bool encodeMovie(const Movie& movie, Bytes& out, std::string& error)
{
    out.clear();
    if (movie.frames.size() > 0xFFFF) {
        error = "more than 65535 frames";
        return false;
    }
    putU16(out, uint32_t(movie.frames.size()));
    for (size_t i = 0; i < movie.frames.size(); ++i) {
        const Image& f = movie.frames[i];
        const std::string what = "frame " + std::to_string(i);
        if (!checkImage(f, what, error))
            return false;
        // The reader takes count / 4 bytes, rounded down, so a partial last byte would be read as
        // the start of the next frame. A 5x1 frame is refused, while 6x2 with its 12 dots is fine.
        if ((int64_t(f.width) * f.height) % 4 != 0) {
            error = what + ": " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                    " dots are not a multiple of 4 (the file keeps whole bytes only)";
            return false;
        }
        putU16(out, uint32_t(f.width));
        putU16(out, uint32_t(f.height));
        const Bytes packed = packDots(f.dots);
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return true;
}

bool decodeFont(const Bytes& bytes, Font& font, std::string& error)
{
    // Starts from an empty font, so after a failure it holds the glyphs read before the bad one.
    font = Font();
    Reader in(bytes);
    int n = 0;
    if (!in.u16(n, "glyph count", error))
        return false;
    for (int i = 0; i < n; ++i) {
        Glyph g;
        int code = 0;
        const std::string what = "glyph " + std::to_string(i) + " of " + std::to_string(n);
        if (!in.u16(code, what, error) || !in.u16(g.advance, what, error) ||
            !in.u16(g.image.width, what, error) || !in.u16(g.image.height, what, error))
            return false;
        g.code = uint32_t(code);
        // Rounds up to whole bytes: 5x7 is 35 dots in 9 bytes. Both factors are at most 65535, as
        // u16() gives nothing larger.
        const size_t count = size_t(g.image.width) * size_t(g.image.height);
        if (!in.dots((count + 3) / 4, count, g.image.dots, what, error))
            return false;
        font.glyphs.push_back(std::move(g));
    }
    return in.atEnd(error);
}

bool decodeMovie(const Bytes& bytes, Movie& movie, std::string& error)
{
    movie = Movie();
    Reader in(bytes);
    int n = 0;
    if (!in.u16(n, "frame count", error))
        return false;
    for (int i = 0; i < n; ++i) {
        Image f;
        const std::string what = "frame " + std::to_string(i) + " of " + std::to_string(n);
        if (!in.u16(f.width, what, error) || !in.u16(f.height, what, error))
            return false;
        const size_t count = size_t(f.width) * size_t(f.height);
        // Rounds down, unlike the font: a 5x1 frame takes one byte, and its fifth dot gets the
        // value 3 from unpackDots.
        if (!in.dots(count / 4, count, f.dots, what, error))
            return false;
        movie.frames.push_back(std::move(f));
    }
    return in.atEnd(error);
}

} // namespace DmdTool
