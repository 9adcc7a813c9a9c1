/*
 * Parses, compares, copies and decodes strings of 16-bit units that carry a length and no
 * terminator. Views only point at units, while Ucs2 owns an array and frees it with delete[]. Both
 * its set forms build the new array first and hand it to adopt, which frees the old one. UTF-8
 * enters through Ucs2::set, which checks it, or through decodeUtf8Into, which only guards against
 * a sequence cut by the end.
 */
#include "base/ucs2.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/syserror.h"
#include "base/utf8util.h"

namespace Qv {

namespace {

// The units of a number as NUL-terminated ASCII for the C parsers: inline for
// texts under 512 units, heap beyond. A unit of 128 or more stops the system.
class AsciiNumberText {
public:
    explicit AsciiNumberText(const PureUcs2& s)
    {
        m_length = s.length() > 0 ? s.length() : 0;
        char* buffer = m_inline;
        // The terminator counts too: 511 units fit inline, 512 go to the heap.
        if (m_length + 1 > s32(sizeof m_inline))
            buffer = m_heap = new char[static_cast<std::size_t>(m_length) + 1];
        for (s32 i = 0; i < m_length; ++i) {
            const u16 u = s.units()[i];
            if (u >= 128) {
                delete[] m_heap;
                fatalStop("number text holds a non-ASCII character");
            }
            buffer[i] = static_cast<char>(u);
        }
        buffer[m_length] = '\0';
        m_text = buffer;
    }
    ~AsciiNumberText() { delete[] m_heap; }
    AsciiNumberText(const AsciiNumberText&) = delete;
    AsciiNumberText& operator=(const AsciiNumberText&) = delete;

    const char* text() const { return m_text; }
    // Also false for a text with a zero unit inside, since the C parser stops there, short of
    // m_length.
    bool parsedWhole(const char* end) const { return end == m_text + m_length; }

private:
    char m_inline[512];
    char* m_heap = nullptr;
    const char* m_text = nullptr;
    s32 m_length = 0;
};

} // namespace

s32 PureUcs2::asS32() const
{
    if (m_length <= 0)
        return 0;
    AsciiNumberText text(*this);
    char* end = nullptr;
    // Base 0 reads the prefix: "0x10" gives 16 and "010" gives 8. Leading white space passes,
    // trailing white space is fatal.
    const long v = std::strtol(text.text(), &end, 0);
    if (!text.parsedWhole(end))
        fatalStop("not a number");
    // As on a platform whose long is 32 bits.
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<s32>(v);
}

float PureUcs2::asFloat() const
{
    if (m_length <= 0)
        return 0.0f;
    AsciiNumberText text(*this);
    char* end = nullptr;
    const double v = std::strtod(text.text(), &end);
    if (!text.parsedWhole(end))
        fatalStop("not a number");
    return static_cast<float>(v);
}

s32 PureUcs2::compare(const PureUcs2& other) const
{
    const s32 n = m_length < other.m_length ? m_length : other.m_length;
    for (s32 i = 0; i < n; ++i) {
        // Whole units, not bytes: on a little-endian machine memcmp would put 0x0100 before
        // 0x00FF.
        if (m_units[i] != other.m_units[i])
            return m_units[i] < other.m_units[i] ? -1 : 1;
    }
    if (m_length == other.m_length)
        return 0;
    return m_length < other.m_length ? -1 : 1;
}

bool PureUcs2::equals(const PureUcs2& other) const
{
    if (m_length != other.m_length)
        return false;
    // A null text and an empty one with a buffer differ here, although compare returns 0 for them.
    if (!m_units || !other.m_units)
        return m_units == other.m_units;
    return m_length <= 0 || std::memcmp(m_units, other.m_units, static_cast<std::size_t>(m_length) * 2) == 0;
}

void PureStaticUcs2::toUpperCase()
{
    u16* p = data();
    for (s32 i = 0; i < m_length; ++i)
        if (p[i] >= 'a' && p[i] <= 'z')
            p[i] = static_cast<u16>(p[i] - ('a' - 'A'));
}

void ConstUcs2::advance(s32 n)
{
    if (n <= 0)
        return;
    if (n > m_length)
        n = m_length;
    m_units += n;
    m_length -= n;
}

// ---------------------------------------------------------------------------
// Ucs2

Ucs2::~Ucs2()
{
    delete[] m_units;
}

Ucs2& Ucs2::operator=(Ucs2&& other) noexcept
{
    if (this != &other) {
        delete[] m_units;
        m_units = other.m_units;
        m_length = other.m_length;
        other.m_units = nullptr;
        other.m_length = 0;
    }
    return *this;
}

void Ucs2::set(const u16* units, s32 length)
{
    u16* fresh = nullptr;
    if (length < 0 || !units)
        length = 0;
    if (units) {
        // A non-null source of length 0 still gets an array, which keeps the result empty rather
        // than null.
        fresh = new u16[static_cast<std::size_t>(length)];
        if (length > 0)
            std::memcpy(fresh, units, static_cast<std::size_t>(length) * 2);
    }
    // The old array is freed only after the copy, so units may point into this very string, as in
    // a self-assignment.
    adopt(fresh, length);
}

bool Ucs2::set(const char* utf8, s32 byteLength)
{
    if (!utf8) {
        adopt(nullptr, 0);
        return true;
    }
    const char* end = utf8 + (byteLength > 0 ? byteLength : 0);
    // The first pass checks and counts, so a bad text returns before anything is allocated or
    // replaced. The bytes C3 A9 count as one unit.
    s32 count = 0;
    for (const char* p = utf8; p < end; ++count) {
        const s32 c = Utf8Util::getAndAdvance(p, end);
        if (c < 0 || c > 0xFFFF)
            return false;
    }
    u16* fresh = new u16[static_cast<std::size_t>(count)];
    const char* p = utf8;
    for (s32 i = 0; i < count; ++i)
        fresh[i] = static_cast<u16>(Utf8Util::getAndAdvance(p, end));
    adopt(fresh, count);
    return true;
}

void Ucs2::allocate(s32 n)
{
    if (n < 0)
        n = 0;
    // Unlike set, this frees first: the old units are lost and pointers into them dangle.
    delete[] m_units;
    m_units = new u16[static_cast<std::size_t>(n)]();
    m_length = n;
}

void Ucs2::adopt(u16* units, s32 length)
{
    // The argument must not be the array already held, which is freed here.
    delete[] m_units;
    m_units = units;
    m_length = units ? length : 0;
}

// ---------------------------------------------------------------------------

namespace Private {

s32 decodeUtf8Into(u16* units, s32 capacity, const char* utf8, s32 byteLength)
{
    if (!utf8 || byteLength <= 0)
        return 0;
    const char* p = utf8;
    const char* end = utf8 + byteLength;
    s32 n = 0;
    while (p < end && n < capacity) {
        // The lead byte tells the sequence length; a sequence cut by the end
        // of the input is not read.
        if (Utf8Util::sequenceLength(static_cast<u8>(*p)) > end - p)
            break;
        // This form of getAndAdvance is given no end, hence the check above. The cast keeps the
        // low 16 bits: U+1F600 is stored as 0xF600.
        units[n++] = static_cast<u16>(Utf8Util::getAndAdvance(p));
    }
    return n;
}

} // namespace Private

} // namespace Qv
