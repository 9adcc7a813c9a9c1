// The %n formatting language, its layout items and the format members of the
// string classes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "base/arrayoutputstream.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/istring.h"
#include "base/outputstream.h"
#include "base/qvstring.h"
#include "base/staticstring.h"
#include "base/ucs2.h"

namespace {

std::string fmtStr(const Qv::PureString& s)
{
    // The length ends the copy, not a NUL, because a view need not be terminated. A null string
    // reads as empty.
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// The units of an ASCII text.
std::u16string fmtWide(const char* ascii)
{
    std::u16string out;
    // The cast through unsigned char keeps a byte above 127 from being sign-extended into a unit
    // such as 0xFFE9.
    for (const char* p = ascii; *p; ++p)
        out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

std::u16string fmtUnits(const Qv::PureUcs2& s)
{
    // Both types are 16 bits wide, so the units are copied as they are, without decoding.
    return std::u16string(reinterpret_cast<const char16_t*>(s.units()), size_t(s.length()));
}

// Formats one parameter into a heap string.
std::string fmtOne(const char* pattern, const Qv::FormatParameter& p)
{
    // The heap string grows with the result, so no expected text here is cut by a capacity.
    Qv::String s;
    s.format(pattern, p);
    return fmtStr(s);
}

struct FmtPoint {
    int x;
    int y;
};

} // namespace

// Another subsystem's printable type.
template<>
struct Qv::PrintObject<FmtPoint> {
    // The value arrives as an untyped pointer, and the specialization alone tells its type. The
    // coordinates go through a nested pattern with a parameter list of its own, so the numbering
    // of the outer pattern is not touched.
    static void print(Qv::OutputStream& stream, const void* value)
    {
        const FmtPoint& p = *static_cast<const FmtPoint*>(value);
        const Qv::FormatParameter params[] = {p.x, p.y};
        Qv::print(stream, "(%n,%n)", 2, params);
    }
    static void printUcs2(Qv::OutputStream& stream, const void* value)
    {
        // The wrapper widens the characters on their way to the stream, so the text layout stays
        // in print alone. The buffered overload below does the same with the wrapper for its
        // stream type.
        Qv::CharToUcs2_OutputStream_OutputStreamWrapper wide(&stream);
        print(wide, value);
    }
    static void printUcs2(Qv::BufferedOutputStream& stream, const void* value)
    {
        Qv::CharToUcs2_BufferedOutputStream_OutputStreamWrapper wide(&stream);
        print(wide, value);
    }
};

TEST(FormatLanguage, ParameterReferences)
{
    Qv::String s;
    EXPECT_EQ(fmtStr(s.format("%n %n", 5, 7)), "5 7");
    EXPECT_EQ(fmtStr(s.format("%n:%n: %n\n", "file.cfg", 12, "syntax error")), "file.cfg:12: syntax error\n");
    EXPECT_EQ(fmtStr(s.format("%2 %1", "a", "b")), "b a");
    // A numbered reference also moves the position of %n: after %2 the next %n takes the third
    // parameter.
    EXPECT_EQ(fmtStr(s.format("%2 %n", "a", "b", "c")), "b c");
    EXPECT_EQ(fmtStr(s.format("%3 %n", "a", "b", "c", "d")), "c d");
    // A percent sign right after the digits closes the reference and is used up, so the n that
    // follows is plain text.
    EXPECT_EQ(fmtStr(s.format("%3%n", "a", "b", "c")), "cn");
    EXPECT_EQ(fmtStr(s.format("%1%2", "a", "b")), "a2");
    // The first percent sign closes %1 and the second opens %2. With a single one, as in the line
    // before, the 2 is printed as text.
    EXPECT_EQ(fmtStr(s.format("%1%%2", "a", "b")), "ab");
    EXPECT_EQ(fmtStr(s.format("100%%", 0)), "100%");
    EXPECT_EQ(fmtStr(s.format("%%n%n", "x")), "%nx");
    const char* p[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "twelve"};
    // Both digits belong to the number. With eight parameters %12 is out of range and prints
    // nothing; it is not read as %1 followed by a 2.
    EXPECT_EQ(fmtStr(s.format("<%12>", p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7])), "<>");
    const Qv::FormatParameter twelve[] = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]};
    EXPECT_EQ(fmtStr(s.formatv("<%12>", 12, twelve)), "<twelve>");
}

TEST(FormatLanguage, MalformedPatternsPrintNothingForTheBadPart)
{
    Qv::String s;
    // Past the parameters, %0, a lone '%' at the end, an unknown character.
    EXPECT_EQ(fmtStr(s.format("[%n][%n][%5]", "a")), "[a][][]");
    // The bad reference uses up no parameter, so %n still gets the first one.
    EXPECT_EQ(fmtStr(s.format("[%0]%n", "a")), "[]a");
    EXPECT_EQ(fmtStr(s.format("end%", "a")), "end");
    // The unknown character disappears together with its percent sign.
    EXPECT_EQ(fmtStr(s.format("%x%n", "a")), "a");
    // The number is far beyond any integer type and must count as out of range, not wrap to a
    // valid index. The next percent sign closes it, which leaves the n as text.
    EXPECT_EQ(fmtStr(s.format("%99999999999999999999%n", "a")), "n");
    // A pattern view that is not NUL-terminated is never read past its length.
    const char raw[] = {'a', '%', 'n', '%', '1'};
    // The view ends after the first %n. Reading on into %1 would give abb.
    EXPECT_EQ(fmtStr(s.format(Qv::PureString(raw, 3), "b")), "ab");
}

TEST(FormatItems, Numbers)
{
    struct Case {
        Qv::FormatParameter param;
        const char* expected;
    };
    const Qv::fs32 n12(-12, 5, Qv::FormatPad::before);
    // Zeros fill the field in front of the sign, so -12 in five places is 00-12, where printf
    // would give -0012.
    const Qv::fs32 z12(-12, 5, Qv::FormatPad::zero);
    const Qv::fs32 a12(-12, 5, Qv::FormatPad::after);
    // The magnitude of INT_MIN does not fit in an int, so the digits cannot come from plain
    // negation. The 64-bit minimum below has the same trap.
    const Qv::fs32 minDec(INT_MIN);
    const Qv::fs32 minHex(INT_MIN, -1, 1, 16);
    const Qv::fs32 wide(7, 3);
    // A width is a minimum: five digits stay whole in a field of two.
    const Qv::fs32 narrow(12345, 2);
    const Qv::fu32 ffHex(255, -1, 1, 16);
    const Qv::fu32 maxDec(UINT_MAX);
    const Qv::fu32 bin5(5, -1, 1, 2);
    // In base 2 the unsigned item prints as a signed number: 0x80000001 is -2147483647, a minus
    // sign and 31 ones.
    const Qv::fu32 binTop(0x80000001u, -1, 1, 2);
    const Qv::fu32 zeroPad(42, 4, Qv::FormatPad::zero);
    const Qv::fs64 min64(LLONG_MIN);
    // A last argument of 3 also selects hexadecimal, so -255 gives -ff and not base-three digits.
    const Qv::fs64 hex64(-255, -1, 1, 3);
    const Qv::fu64 max64(ULLONG_MAX);
    // Twelve hexadecimal digits in a field of sixteen get four leading zeros.
    const Qv::fu64 hexu64(0xDEADBEEFCAFEull, 16, Qv::FormatPad::zero, 16);
    const Qv::fs32 zero(0);
    const Case cases[] = {
        {n12, "  -12"},
        {z12, "00-12"},
        {a12, "-12  "},
        {minDec, "-2147483648"},
        {minHex, "-80000000"},
        {wide, "  7"},
        {narrow, "12345"},
        {ffHex, "ff"},
        {maxDec, "4294967295"},
        {bin5, "101"},
        {binTop, "-1111111111111111111111111111111"},
        {zeroPad, "0042"},
        {min64, "-9223372036854775808"},
        {hex64, "-ff"},
        {max64, "18446744073709551615"},
        {hexu64, "0000deadbeefcafe"},
        {zero, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmtOne("%n", c.param), c.expected);
}

TEST(FormatItems, PlainValuesMapToTheirItems)
{
    Qv::String s;
    // Signed and unsigned char print as numbers, while plain char, tested further down, prints as
    // a character.
    const signed char sc = -5;
    const unsigned char uc = 200;
    const short sh = -300;
    const unsigned short us = 60000;
    const long long ll = -1234567890123ll;
    const unsigned long long ull = 1234567890123ull;
    const Qv::s64 s64v = -42;
    const Qv::u64 u64v = 42;
    s.format("%n %n %n %n %n %n %n %n", sc, uc, sh, us, ll, ull, s64v, u64v);
    EXPECT_EQ(fmtStr(s), "-5 200 -300 60000 -1234567890123 1234567890123 -42 42");

    const char* cstr = "text";
    // A null C string prints as empty text, which shows as two bars in a row in the expected
    // result.
    const char* nullText = nullptr;
    char mutableText[] = "mut";
    const Qv::String owned("owned");
    Qv::EmbeddedString<16> embedded("emb");
    char buffer[8];
    Qv::StaticString fixed(buffer, 8);
    fixed.set("fix");
    s.format("%n|%n|%n|%n|%n|%n|%n|%n", 'c', true, false, cstr, nullText, mutableText, owned, embedded);
    EXPECT_EQ(fmtStr(s), "c|true|false|text||mut|owned|emb");
    s.format("%n", fixed);
    EXPECT_EQ(fmtStr(s), "fix");

    const Qv::IString interned("interned", 8);
    const FmtPoint point{3, -4};
    s.format("%n %n", interned, point);
    EXPECT_EQ(fmtStr(s), "interned (3,-4)");
    Qv::Ucs2 wide;
    // UCS-2 output of the same type takes the printUcs2 path of the specialization above.
    wide.format("%n", point);
    EXPECT_EQ(fmtUnits(wide), fmtWide("(3,-4)"));

    // A character array that is not NUL-terminated stops at its end.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(fmtOne("%n!", unterminated), "xyz!");
}

TEST(FormatItems, PointersPrintAtLeastEightHexDigits)
{
    EXPECT_EQ(fmtOne("%n", Qv::fpointer(reinterpret_cast<const void*>(0x1234))), "0x00001234");
    // Eight digits are the minimum and not a limit, so this address keeps its twelve.
    EXPECT_EQ(fmtOne("%n", Qv::fpointer(reinterpret_cast<const void*>(0x7f12345678ab))), "0x7f12345678ab");
    // A null pointer to int is an address and prints as zeros, unlike a null char pointer, which
    // counts as text.
    const int* none = nullptr;
    EXPECT_EQ(fmtOne("%n", none), "0x00000000");
}

TEST(FormatItems, Floats)
{
    EXPECT_EQ(fmtOne("%n", 1.5f), "1.500000");
    // The conversion is written without its percent sign; the item supplies that itself.
    EXPECT_EQ(fmtOne("%n", Qv::ffloat(3.14159f, ".3f")), "3.142");
    EXPECT_EQ(fmtOne("%n", Qv::ffloat(3.5f, Qv::PureString("06.2f"))), "003.50");
    EXPECT_EQ(fmtOne("%n", Qv::ffloat(1e10f, ".2e")), "1.00e+10");
    EXPECT_EQ(fmtOne("%n", Qv::ffloat(-2.5f, "+lf")), "-2.500000");
    float specNaN;
    // All exponent bits are set, the top mantissa bit is clear and the rest is not zero. This NaN
    // prints as a name of its own, while the quiet NaN below comes out as nan.
    const Qv::u32 bits = 0x7F800001u;
    // Copying the bytes sets the exact bit pattern without any arithmetic on it.
    std::memcpy(&specNaN, &bits, 4);
    EXPECT_EQ(fmtOne("%n", specNaN), "specNaN");
    float otherNaN;
    const Qv::u32 otherBits = 0x7FC00000u;
    std::memcpy(&otherNaN, &otherBits, 4);
    EXPECT_EQ(fmtOne("%n", otherNaN), "nan");

    // Only float conversions reach snprintf; anything else prints with "%f".
    const char* refused[] = {"n", "s", "p", "d", ".3fs", "*f", "5$f", "hf", "Lf", "", "0000000000f", "%f", "x"};
    // With s or n, snprintf would take the value for a pointer, and with an asterisk it would
    // fetch a width that nobody passed. The row of zeros ending in f is refused for its length of
    // eleven characters.
    for (const char* conversion : refused)
        EXPECT_EQ(fmtOne("%n", Qv::ffloat(2.0f, conversion)), "2.000000") << conversion;
    EXPECT_EQ(fmtOne("%n", Qv::ffloat(2.0f, static_cast<const char*>(nullptr))), "2.000000");
    // At most ten characters.
    EXPECT_EQ(fmtOne("%n", Qv::ffloat(2.0f, "000000010f")), "002.000000");
}

TEST(FormatItems, TextAndUcs2IntoEightBitOutput)
{
    // The width pads but does not cut, so three characters stay whole in a field of two.
    EXPECT_EQ(fmtOne("[%n]", Qv::fstring(Qv::PureString("abc"), 2)), "[abc]");
    EXPECT_EQ(fmtOne("[%n]", Qv::fstring(Qv::PureString("abc"), 6)), "[abc   ]");
    EXPECT_EQ(fmtOne("[%n]", Qv::fstring(Qv::PureString("abc"), 6, Qv::FormatAlign::right)), "[   abc]");
    EXPECT_EQ(fmtOne("[%n]", Qv::fstring(nullptr, 0, 3)), "[   ]");

    // The last unit is outside ASCII and becomes a single asterisk in 8-bit output. Padding counts
    // units, so four units in a field of six get two blanks.
    const Qv::u16 units[] = {'c', 'a', 'f', 0x00E9};
    const Qv::PureUcs2 cafe(units, 4);
    EXPECT_EQ(fmtOne("[%n]", cafe), "[caf*]");
    EXPECT_EQ(fmtOne("[%n]", Qv::fucs2(cafe, 6, Qv::FormatAlign::right)), "[  caf*]");
    EXPECT_EQ(fmtOne("[%n]", Qv::fucs2(cafe, 6)), "[caf*  ]");
    // Longer than one conversion chunk.
    Qv::u16 many[300];
    for (Qv::u16& u : many)
        u = 'w';
    EXPECT_EQ(fmtOne("%n", Qv::PureUcs2(many, 300)), std::string(300, 'w'));
}

TEST(FormatFixedStrings, CutAtTheCapacity)
{
    Qv::EmbeddedString<8> e;
    // The full text would be abcdef-12345; the first eight characters are kept.
    e.format("%n-%n", "abcdef", 12345);
    EXPECT_EQ(fmtStr(e), "abcdef-1");
    // The padding goes through the same cut: the digit would stand in place 40, so just zeros fit.
    e.format("%n", Qv::fs32(1, 40, Qv::FormatPad::zero));
    EXPECT_EQ(fmtStr(e), "00000000");
    e.format("%n", Qv::fstring(Qv::PureString("x"), 300, Qv::FormatAlign::right));
    EXPECT_EQ(fmtStr(e), "        ");
    // Eight characters fill the string completely, so the capacity gives up no place to a
    // terminator.
    e.format("%n%n%n%n%n%n%n%n", 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(fmtStr(e), "12345678");

    // The bytes after the capacity stay untouched.
    struct {
        char text[6];
        char guard[4];
    } area;
    // The guard lies directly behind the text, so a write past six characters would change a hash
    // sign.
    std::memset(&area, '#', sizeof area);
    Qv::StaticString fixed(area.text, 6);
    // The equals sign is the sixth character, so nothing of the number fits.
    fixed.format("%n=%n", "width", 1.0f);
    EXPECT_EQ(fmtStr(fixed), "width=");
    EXPECT_EQ(std::string(area.guard, 4), "####");
    fixed.format("%n", "ab");
    EXPECT_EQ(fmtStr(fixed), "ab");
    EXPECT_EQ(fixed.capacity(), 6);
}

TEST(FormatOwnedStrings, LongResultsAndSelfReference)
{
    Qv::String s("start");
    // The string is its own first parameter, so its old text must stay readable until the new
    // result is complete.
    s.format("%n/%n", s, "tail");
    EXPECT_EQ(fmtStr(s), "start/tail");

    const std::string big(3000, 'q');
    s.format("<%n>", Qv::fstring(big.data(), Qv::s32(big.size())));
    EXPECT_EQ(fmtStr(s), "<" + big + ">");

    s.format("%n", "");
    EXPECT_EQ(s.length(), 0);
    // An empty result is still a string, distinct from a null one.
    EXPECT_FALSE(s.isNull());
}

TEST(FormatUcs2, PatternsAndParameters)
{
    const Qv::u16 eAcute[] = {0x00E9, 't', 0x00E9};
    const Qv::PureUcs2 ete(eAcute, 3);

    Qv::Ucs2 u;
    u.format("%n: %n", "Score", Qv::fs32(42, 5, Qv::FormatPad::zero));
    EXPECT_EQ(fmtUnits(u), fmtWide("Score: 00042"));
    u.format("<%n>", ete);
    EXPECT_EQ(fmtUnits(u), u"<\u00e9t\u00e9>");
    // An 8-bit pattern of Ucs2 is UTF-8.
    u.format("\xc3\xa9%n", 1);
    // The two bytes C3 A9 are decoded into the single unit 00E9.
    EXPECT_EQ(fmtUnits(u), u"\u00e91");
    // A UCS-2 pattern.
    const Qv::u16 pattern[] = {0x00E9, '%', '2', ' ', '%', '1', ' ', '%', '%'};
    // %2 takes ete and %1 takes the letter, and the closing pair of percent signs gives one.
    u.format(Qv::PureUcs2(pattern, 9), "a", ete);
    EXPECT_EQ(fmtUnits(u), u"\u00e9\u00e9t\u00e9 a %");
    // Self-reference and 8-bit bytes widened by sign extension.
    u.format("%n%n", u, Qv::fchar(char(0xE9)));
    // Where char is signed, the byte E9 is -23 and widens to FFE9. Parameters of this kind are not
    // decoded as UTF-8, unlike the pattern.
    EXPECT_EQ(fmtUnits(u), u"\u00e9\u00e9t\u00e9 a %\uffe9");

    Qv::EmbeddedUcs2<6> e;
    e.format("%n=%n", "abc", 12345);
    EXPECT_EQ(fmtUnits(e), fmtWide("abc=12"));
    // One unit, three from ete, a blank and the letter make six, so the rest is cut. Parameters
    // the pattern does not mention are ignored.
    e.format(Qv::PureUcs2(pattern, 9), "a", ete, 3, 4);
    EXPECT_EQ(fmtUnits(e), u"\u00e9\u00e9t\u00e9 a");

    Qv::u16 buffer[10];
    Qv::StaticUcs2 fixed(buffer, 4);
    // Before the first format the length is the whole size passed in, not zero.
    EXPECT_EQ(fixed.length(), 4);
    fixed.format("%n%n", 123, 456);
    EXPECT_EQ(fmtUnits(fixed), fmtWide("1234"));
    fixed.format("%n", "x");
    EXPECT_EQ(fmtUnits(fixed), fmtWide("x"));
    // The number fills all four units, so nothing of the second parameter appears.
    fixed.format("%n%n", Qv::ffloat(0.25f, ".2f"), true);
    EXPECT_EQ(fmtUnits(fixed), fmtWide("0.25"));
}

TEST(FormatUcs2Death, WidthOfUcs2TextInUcs2OutputStops)
{
    const Qv::u16 units[] = {'a'};
    Qv::Ucs2 u;
    // The same item with a width is fine in 8-bit output, as tested above; in UCS-2 output it is a
    // fatal stop.
    EXPECT_DEATH(u.format("%n", Qv::fucs2(Qv::PureUcs2(units, 1), 4)), "fatal stop");
}

TEST(FormatStreams, PrintIntoBufferedAndWrappedStreams)
{
    // UCS-2 printing into a buffered stream goes through its byte buffer.
    char bytes[64];
    Qv::ArrayOutputStream<Qv::StaticArrayBase<char>> target(Qv::StaticArrayBase<char>(bytes, 64));
    Qv::BufferedOutputStream buffered;
    buffered.attach(&target, 16, false);
    const Qv::u16 units[] = {'h', 0x00E9};
    const Qv::PureUcs2 text(units, 2);
    const int seven = 7;
    const Qv::FormatParameter_Ucs2 texts[] = {text, seven};
    texts[0].print(buffered);
    texts[1].print(buffered);
    // Six bytes fit into the 16-byte buffer, so the target can be checked only after the flush.
    buffered.flush();
    // Three units of two bytes: the two of the text and the digit 7.
    ASSERT_EQ(target.getCount(), 6);
    const Qv::u16 expected[] = {'h', 0x00E9, '7'};
    EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
    buffered.detach();

    // A plain print of text writes it unchanged.
    char plain[8];
    Qv::ArrayOutputStream<Qv::StaticArrayBase<char>> out(Qv::StaticArrayBase<char>(plain, 8));
    // Without a parameter list the percent signs mean nothing. Read as a pattern, this text would
    // shrink to one percent sign.
    Qv::print(out, Qv::PureString("%n%%"));
    EXPECT_EQ(std::string(plain, size_t(out.getCount())), "%n%%");
}
