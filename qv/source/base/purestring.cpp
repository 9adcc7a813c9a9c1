/*
 * Implements searching, comparing, hashing and number parsing on string views that carry a length
 * but no terminator. The C parsers need a terminated text, so each numeric method first copies its
 * view into a NumberText, parses the copy and uses the end pointer to see how much was consumed.
 * Comparisons and searches work on the viewed bytes directly and allocate nothing. The ConstString
 * methods move only the view's start and length, never the text.
 */
#include "base/purestring.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/syserror.h"

namespace Qv {

namespace {

// A NUL-terminated copy of a view for the C number parsers: inline for texts
// under 512 bytes, heap beyond.
class NumberText {
public:
    // A negative length counts as empty. The terminator needs one byte too, so 511 characters
    // still fit inline and 512 go to the heap.
    explicit NumberText(const PureString& s)
    {
        m_length = s.length() > 0 ? s.length() : 0;
        char* buffer = m_inline;
        if (m_length + 1 > static_cast<s32>(sizeof(m_inline))) {
            m_heap = new char[static_cast<std::size_t>(m_length) + 1];
            buffer = m_heap;
        }
        if (m_length > 0)
            std::memcpy(buffer, s.chars(), static_cast<std::size_t>(m_length));
        buffer[m_length] = '\0';
        m_text = buffer;
    }
    ~NumberText() { delete[] m_heap; }
    // m_text may point into this object's own m_inline, and the destructor frees m_heap, so a
    // memberwise copy would leave a dangling pointer or free twice.
    NumberText(const NumberText&) = delete;
    NumberText& operator=(const NumberText&) = delete;

    const char* text() const { return m_text; }
    s32 length() const { return m_length; }
    // The length test matters because a parser that finds no number sets end to the start, which
    // for an empty text is also its end. Leading white space passes since the parsers skip it, but
    // "12 " fails: end stops at 2 of 3. An embedded NUL also ends parsing early and fails.
    bool parsedWhole(const char* end) const { return m_length > 0 && end == m_text + m_length; }

private:
    char m_inline[512];
    char* m_heap = nullptr;
    const char* m_text = nullptr;
    s32 m_length = 0;
};

// strtol as on a platform whose long is 32 bits: saturates to the s32 range.
s32 strtol32(const char* text, char** end)
{
    // Base 0 lets the prefix choose the radix: "0x10" gives 16, "010" gives 8. Where long has 64
    // bits, "3000000000" arrives intact and the tests below clamp it to 2147483647.
    const long v = std::strtol(text, end, 0);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<s32>(v);
}

// strtoul as on a platform whose long is 32 bits: the magnitude saturates at
// 0xFFFFFFFF, and a leading minus negates it modulo 2^32.
u32 strtoul32(const char* text, char** end)
{
    const char* p = text;
    // Skips the same white space as strtoul in the C locale, so that the sign test looks at the
    // first character the parser uses.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    // strtoul sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // otherwise look like a failure.
    errno = 0;
    const unsigned long v = std::strtoul(text, end, 0);
    if (errno == ERANGE)
        return 0xFFFFFFFFu;
    if (!negative)
        return v > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<u32>(v);
    // strtoul has already negated in the width of unsigned long; negating again recovers the
    // magnitude. For "-2" this is 2, and the return below gives 0xFFFFFFFE.
    const unsigned long magnitude = 0ul - v;
    if (magnitude > 0xFFFFFFFFul)
        return 0xFFFFFFFFu;
    return 0u - static_cast<u32>(magnitude);
}

// Returns on the first differing pair. memcmp would not do here, as it compares unsigned bytes:
// 0x80 is -128 in this order and comes before 'A'.
int compareBytes(const char* a, const char* b, s32 n)
{
    for (s32 i = 0; i < n; ++i) {
        const signed char ca = static_cast<signed char>(a[i]);
        const signed char cb = static_cast<signed char>(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

char foldUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

PureString PureString::sub(s32 start, s32 count) const
{
    // Start is clamped first so that m_length - start cannot go negative in the count test, which
    // subtracts rather than adds to avoid overflow. On "hello", sub(3, 10) gives "lo" and sub(9,
    // 1) an empty view at the end. A negative start moves to 0 without shortening count.
    if (start < 0)
        start = 0;
    if (start > m_length)
        start = m_length;
    if (count < 0)
        count = 0;
    if (count > m_length - start)
        count = m_length - start;
    return PureString(m_chars ? m_chars + start : nullptr, count);
}

// Tests syntax, not range: "99999999999" passes, and asS32 then returns the saturated 2147483647.
bool PureString::isS32() const
{
    NumberText t(*this);
    char* end = nullptr;
    strtol32(t.text(), &end);
    return t.parsedWhole(end);
}

// A leading minus is accepted, so "-1" passes and asU32 gives 0xFFFFFFFF.
bool PureString::isU32() const
{
    NumberText t(*this);
    char* end = nullptr;
    strtoul32(t.text(), &end);
    return t.parsedWhole(end);
}

bool PureString::isS64() const
{
    NumberText t(*this);
    char* end = nullptr;
    std::strtoll(t.text(), &end, 0);
    return t.parsedWhole(end);
}

bool PureString::isU64() const
{
    NumberText t(*this);
    char* end = nullptr;
    std::strtoull(t.text(), &end, 0);
    return t.parsedWhole(end);
}

bool PureString::isFloat() const
{
    NumberText t(*this);
    char* end = nullptr;
    std::strtof(t.text(), &end);
    return t.parsedWhole(end);
}

s32 PureString::asS32() const
{
    NumberText t(*this);
    char* end = nullptr;
    const s32 v = strtol32(t.text(), &end);
    fatalUnless(t.parsedWhole(end), "asS32: not a number");
    return v;
}

u32 PureString::asU32() const
{
    NumberText t(*this);
    char* end = nullptr;
    const u32 v = strtoul32(t.text(), &end);
    fatalUnless(t.parsedWhole(end), "asU32: not a number");
    return v;
}

s64 PureString::asS64() const
{
    NumberText t(*this);
    char* end = nullptr;
    const s64 v = std::strtoll(t.text(), &end, 0);
    fatalUnless(t.parsedWhole(end), "asS64: not a number");
    return v;
}

u64 PureString::asU64() const
{
    NumberText t(*this);
    char* end = nullptr;
    const u64 v = std::strtoull(t.text(), &end, 0);
    fatalUnless(t.parsedWhole(end), "asU64: not a number");
    return v;
}

float PureString::asFloat() const
{
    NumberText t(*this);
    char* end = nullptr;
    const float v = std::strtof(t.text(), &end);
    fatalUnless(t.parsedWhole(end), "asFloat: not a number");
    return v;
}

s32 PureString::chopS32(ConstString& rest) const
{
    NumberText t(*this);
    char* end = nullptr;
    const s32 v = strtol32(t.text(), &end);
    const s32 consumed = static_cast<s32>(end - t.text());
    fatalUnless(consumed > 0, "chopS32: no number");
    // The new view is built completely before the assignment, so rest may be this same string,
    // letting a parser chop numbers off in a loop. For "12,7" the result is 12 and rest is ",7".
    rest = ConstString(m_chars + consumed, m_length - consumed);
    return v;
}

// Each byte is mixed in as unsigned, so the result does not depend on the signedness of char. The
// length and a final run of shifts follow, spreading the last bytes over the word. Equal contents
// hash alike wherever they are stored, and null hashes like empty although the two are not equal.
u32 PureString::hashcode_fast() const
{
    const u8* p = reinterpret_cast<const u8*>(m_chars);
    const s32 n = m_length > 0 ? m_length : 0;
    u32 h = 0x7F45A324u;
    for (s32 i = 0; i < n; ++i) {
        h += p[i];
        h ^= h << 13;
        h += h >> 2;
    }
    h += static_cast<u32>(n);
    h ^= h << 3;
    h += h >> 7;
    h ^= h << 2;
    h += h >> 17;
    h ^= h << 23;
    h += h >> 4;
    return h;
}

bool PureString::equals(const PureString& other) const
{
    if (m_length != other.m_length)
        return false;
    // Lengths match here, so this separates null from a non-null empty string; two nulls are
    // equal.
    if (!m_chars || !other.m_chars)
        return m_chars == other.m_chars;
    return m_length <= 0 || std::memcmp(m_chars, other.m_chars, static_cast<std::size_t>(m_length)) == 0;
}

bool PureString::equalsCString(const char* other) const
{
    // Callers pass non-null text; a null one is taken as the null string.
    return equals(other ? PureString(other, static_cast<s32>(std::strlen(other))) : PureString());
}

s32 PureString::compare(const PureString& other) const
{
    if (m_chars == other.m_chars && m_length == other.m_length)
        return 0;
    if (!m_chars)
        return -1;
    if (!other.m_chars)
        return 1;
    const s32 common = m_length < other.m_length ? m_length : other.m_length;
    const int c = compareBytes(m_chars, other.m_chars, common);
    if (c != 0)
        return c;
    // The common part is equal, so the shorter string sorts first: "ab" before "abc".
    if (m_length == other.m_length)
        return 0;
    return m_length < other.m_length ? -1 : 1;
}

s32 PureString::compareIgnoreCase(const char* other) const
{
    const s32 otherLength = static_cast<s32>(std::strlen(other));
    if (!m_chars)
        return -1;
    const s32 common = m_length < otherLength ? m_length : otherLength;
    for (s32 i = 0; i < common; ++i) {
        // Folding to upper case decides where the characters between 'Z' and 'a' sort: '_' (0x5F)
        // comes after every letter.
        const signed char a = static_cast<signed char>(foldUpper(m_chars[i]));
        const signed char b = static_cast<signed char>(foldUpper(other[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (m_length == otherLength)
        return 0;
    return m_length < otherLength ? -1 : 1;
}

bool PureString::equalsIgnoreCase(const PureString& other) const
{
    if (m_length != other.m_length)
        return false;
    if (!m_chars || !other.m_chars)
        return m_chars == other.m_chars;
    for (s32 i = 0; i < m_length; ++i)
        if (foldUpper(m_chars[i]) != foldUpper(other.m_chars[i]))
            return false;
    return true;
}

s32 PureString::firstIndexOf(const PureString& text) const
{
    // The null test comes before the empty-text test, so a null string gives -1 even for an empty
    // text, whereas startsWith and endsWith accept an empty text on any string.
    if (!m_chars || text.m_length > m_length)
        return -1;
    if (text.m_length <= 0)
        return 0;
    for (s32 i = 0; i + text.m_length <= m_length; ++i)
        if (std::memcmp(m_chars + i, text.m_chars, static_cast<std::size_t>(text.m_length)) == 0)
            return i;
    return -1;
}

s32 PureString::lastIndexOf(const PureString& text) const
{
    if (!m_chars || text.m_length > m_length)
        return -1;
    if (text.m_length <= 0)
        return m_length;
    // Starts at the last place where the text still fits and walks back, so overlapping matches
    // count: "aa" in "aaa" is found at 1.
    for (s32 i = m_length - text.m_length; i >= 0; --i)
        if (std::memcmp(m_chars + i, text.m_chars, static_cast<std::size_t>(text.m_length)) == 0)
            return i;
    return -1;
}

bool PureString::endsWith(const PureString& text) const
{
    if (text.m_length <= 0)
        return true;
    if (!m_chars || text.m_length > m_length)
        return false;
    return std::memcmp(m_chars + m_length - text.m_length, text.m_chars, static_cast<std::size_t>(text.m_length)) == 0;
}

bool PureString::startsWith(const PureString& text) const
{
    if (text.m_length <= 0)
        return true;
    if (!m_chars || text.m_length > m_length)
        return false;
    return std::memcmp(m_chars, text.m_chars, static_cast<std::size_t>(text.m_length)) == 0;
}

void ConstString::advance(s32 n)
{
    // Clamping keeps the start from passing the end of the text; zero or negative counts leave the
    // view unchanged.
    if (n > m_length)
        n = m_length;
    if (n <= 0)
        return;
    m_chars += n;
    m_length -= n;
}

// Adds to lines without resetting it, so a parser can keep one running count over many calls. From
// " #a\n\nx" it adds 2 and leaves "x".
void ConstString::removeLeading_wsnlhc(int& lines)
{
    while (m_length > 0) {
        const char c = *m_chars;
        if (c == ' ' || c == '\t' || c == '\r') {
            advance(1);
        } else if (c == '\n') {
            advance(1);
            ++lines;
        } else if (c == '#') {
            while (m_length > 0 && *m_chars != '\n')
                advance(1);
            // A comment that runs to the end of the text has no line feed to consume, so it adds
            // no line.
            if (m_length > 0) {
                advance(1);
                ++lines;
            }
        } else {
            break;
        }
    }
}

} // namespace Qv
