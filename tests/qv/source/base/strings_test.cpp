/*
 * Exercises number parsing, comparison, searching, hashing, ownership and zero termination of the
 * string types, plus a filename ordering. The tests build their own small values and share no
 * state, so they don't depend on the order they run in. Many expectations pin exact results at the
 * edges, such as -1, 0 or 1 from a comparison or a full hash value, so a changed rule shows up as
 * a changed number. The difference between null and empty runs through most of the groups.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/djbhash.h"
#include "base/embeddedstring.h"
#include "base/filenamecompare.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/staticstring.h"
#include "base/stringzeroterminator.h"

namespace {

using Qv::ConstString;
using Qv::PureString;
using Qv::String;

// One text with the expected answer of each test. Rows are filled by position, so the order of the
// flags must match the columns of the table.
struct ParseCase {
    const char* text;
    bool isS32, isU32, isS64, isU64, isFloat;
};

TEST(PureStringParseTest, IsTestsAcceptWholeNumbersOnly)
{
    // A leading blank is accepted but a trailing one is not, because the parse has to end exactly
    // where the view ends. That also rejects "0x", where a number could only be read up to the 0.
    // A minus sign passes the unsigned tests too; the matching values are pinned in the next test.
    const ParseCase cases[] = {
        {"0x1A", true, true, true, true, true},
        {"010", true, true, true, true, true},
        {" 12", true, true, true, true, true},
        {"12 ", false, false, false, false, false},
        {"", false, false, false, false, false},
        {"1e3", false, false, false, false, true},
        {"-5", true, true, true, true, true},
        {"+7", true, true, true, true, true},
        {"1.5", false, false, false, false, true},
        {"abc", false, false, false, false, false},
        {"0x", false, false, false, false, false},
        {"09", false, false, false, false, true}, // not octal; a float parse reads it
    };
    for (const ParseCase& c : cases) {
        const PureString s(c.text);
        // The quoted text names the failing row, and the quotes make blanks and the empty text
        // visible.
        EXPECT_EQ(s.isS32(), c.isS32) << '"' << c.text << '"';
        EXPECT_EQ(s.isU32(), c.isU32) << '"' << c.text << '"';
        EXPECT_EQ(s.isS64(), c.isS64) << '"' << c.text << '"';
        EXPECT_EQ(s.isU64(), c.isU64) << '"' << c.text << '"';
        EXPECT_EQ(s.isFloat(), c.isFloat) << '"' << c.text << '"';
    }
    // A null view is no number, the same answer as for the empty row. The literal in the check
    // after it is written in two pieces because "\03" would be read as one octal escape; its
    // length of 4 counts the NUL.
    EXPECT_FALSE(PureString().isS32());
    // An embedded NUL ends the parse early, so the whole view did not parse.
    EXPECT_FALSE(PureString("12\0" "3", 4).isS32());
}

TEST(PureStringParseTest, ValuesAndThirtyTwoBitSaturation)
{
    EXPECT_EQ(PureString("0x1A").asS32(), 26);
    EXPECT_EQ(PureString("010").asS32(), 8);
    EXPECT_EQ(PureString(" -42").asS32(), -42);
    // One above the largest value clamps instead of wrapping to a negative number, and one below
    // the smallest clamps likewise. The twenty-digit text shows that the clamp still holds when
    // the value doesn't fit 64 bits either.
    EXPECT_EQ(PureString("2147483648").asS32(), INT32_MAX);
    EXPECT_EQ(PureString("-2147483649").asS32(), INT32_MIN);
    EXPECT_EQ(PureString("99999999999999999999").asS32(), INT32_MAX);

    EXPECT_EQ(PureString("4294967295").asU32(), 0xFFFFFFFFu);
    EXPECT_EQ(PureString("4294967296").asU32(), 0xFFFFFFFFu);
    // Small negative values wrap, larger ones clamp. The -2 case rules out clamping a 64-bit
    // result, which would give 0xFFFFFFFF, and the -4294967296 case rules out simply keeping the
    // low 32 bits, which would give 0.
    EXPECT_EQ(PureString("-1").asU32(), 0xFFFFFFFFu);
    EXPECT_EQ(PureString("-2").asU32(), 0xFFFFFFFEu);
    EXPECT_EQ(PureString("-4294967296").asU32(), 0xFFFFFFFFu);
    EXPECT_EQ(PureString("0xFFFFFFFF").asU32(), 0xFFFFFFFFu);

    EXPECT_EQ(PureString("-9223372036854775808").asS64(), INT64_MIN);
    EXPECT_EQ(PureString("0xFFFFFFFFFFFFFFFF").asU64(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(PureString("4294967296").asS64(), 4294967296ll);
    EXPECT_FLOAT_EQ(PureString("1e3").asFloat(), 1000.0f);
    EXPECT_FLOAT_EQ(PureString("-0.25").asFloat(), -0.25f);
}

TEST(PureStringParseTest, LongTextsUseTheHeapPathAlike)
{
    // Blanks add length without changing the number: the text has 603 characters and its value is
    // still 123, so the answers must match those for a short text.
    std::string longNumber(600, ' ');
    longNumber += "123";
    const PureString s(longNumber.c_str());
    EXPECT_TRUE(s.isS32());
    EXPECT_EQ(s.asS32(), 123);
    // The x is the very last character, so a parse that looked at a shortened copy would miss it
    // and wrongly accept the text.
    longNumber += "x";
    EXPECT_FALSE(PureString(longNumber.c_str()).isS32());
}

TEST(PureStringParseTest, ChopS32LeavesTheRest)
{
    ConstString rest;
    EXPECT_EQ(PureString("12abc").chopS32(rest), 12);
    EXPECT_TRUE(rest == "abc");
    EXPECT_EQ(PureString("-7").chopS32(rest), -7);
    // When the number uses up the text, the rest is empty but not null.
    EXPECT_EQ(rest.length(), 0);
    EXPECT_FALSE(rest.isNull());
    EXPECT_EQ(PureString("0x10,5").chopS32(rest), 16);
    EXPECT_TRUE(rest == ",5");
}

TEST(PureStringCompareTest, NullAndEmpty)
{
    const PureString null1;
    const PureString null2;
    // A pointer with length 0 gives an empty view that is not null. The two are unequal, and null
    // sorts before empty.
    const PureString empty("", 0);
    EXPECT_TRUE(null1 == null2);
    EXPECT_FALSE(null1 == empty);
    EXPECT_TRUE(null1 != empty);
    EXPECT_TRUE(empty == "");
    EXPECT_FALSE(null1 == "");
    EXPECT_EQ(null1.compare(null2), 0);
    EXPECT_EQ(null1.compare(empty), -1);
    EXPECT_EQ(empty.compare(null1), 1);
    EXPECT_TRUE(null1 < empty);
    EXPECT_FALSE(null1 < null2);
}

TEST(PureStringCompareTest, SignedByteOrder)
{
    EXPECT_EQ(PureString("abc").compare("abd"), -1);
    EXPECT_EQ(PureString("abd").compare("abc"), 1);
    // When one text is a prefix of the other, the shorter one comes first.
    EXPECT_EQ(PureString("ab").compare("abc"), -1);
    EXPECT_EQ(PureString("abc").compare("ab"), 1);
    EXPECT_EQ(PureString("abc").compare(String("abc")), 0);
    // Bytes compare as signed: 0xE9 counts as -23 and sorts before 'A', which is 65. As an
    // unsigned byte it would be 233 and sort after it.
    EXPECT_TRUE(PureString("\xE9t\xE9").compare("A") < 0);
    EXPECT_TRUE(PureString("Z") > PureString("A"));
}

TEST(PureStringCompareTest, IgnoreCaseFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(PureString("abc").compareIgnoreCase("ABC"), 0);
    EXPECT_EQ(PureString("abc").compareIgnoreCase("ABD"), -1);
    EXPECT_EQ(PureString("abcd").compareIgnoreCase("ABC"), 1);
    EXPECT_TRUE(PureString("Hello").equalsIgnoreCase("hELLO"));
    // These two bytes differ only in bit 0x20, just like an ASCII letter pair, so folding by that
    // bit without checking for a letter would make them equal.
    EXPECT_FALSE(PureString("\xE9").equalsIgnoreCase("\xC9"));
    EXPECT_FALSE(PureString("ab").equalsIgnoreCase("abc"));
    EXPECT_FALSE(PureString().equalsIgnoreCase(PureString("", 0)));
}

TEST(PureStringSearchTest, IndexOfAndEndsWith)
{
    const PureString s("abcabc");
    EXPECT_EQ(s.firstIndexOf("bc"), 1);
    EXPECT_EQ(s.lastIndexOf("bc"), 4);
    EXPECT_EQ(s.firstIndexOf("x"), -1);
    EXPECT_EQ(s.firstIndexOf("abcabcabc"), -1);
    // An empty search text matches at both ends: the last match is at the length, 3, and the first
    // at 0.
    EXPECT_EQ(PureString("abc").lastIndexOf(""), 3);
    EXPECT_EQ(PureString("abc").firstIndexOf(""), 0);
    EXPECT_TRUE(PureString("abc").endsWith(""));
    EXPECT_TRUE(PureString("abc").endsWith("bc"));
    EXPECT_FALSE(PureString("abc").endsWith("ab"));
    // A null view has no position to report, not even for an empty search text, yet it does end
    // with one.
    EXPECT_EQ(PureString().firstIndexOf(""), -1);
    EXPECT_EQ(PureString().lastIndexOf(""), -1);
    EXPECT_TRUE(PureString().endsWith(""));
    EXPECT_FALSE(PureString().endsWith("a"));
}

TEST(PureStringHashTest, HashcodeFastDependsOnEveryByteAndTheLength)
{
    const PureString a("table_01");
    // The temporary std::string holds the same characters at another address, so the hash must
    // come from the bytes and not from the pointer.
    EXPECT_EQ(a.hashcode_fast(), PureString(std::string("table_01").c_str()).hashcode_fast());
    EXPECT_NE(a.hashcode_fast(), PureString("table_02").hashcode_fast());
    // Both texts hold nothing but NUL bytes, so the length has to enter the hash to tell them
    // apart.
    EXPECT_NE(PureString("\0", 1).hashcode_fast(), PureString("\0\0", 2).hashcode_fast());
    // Null and empty hash alike although they compare unequal, so equal hashes don't imply equal
    // strings.
    EXPECT_EQ(PureString().hashcode_fast(), PureString("", 0).hashcode_fast());
}

// Other programs compare these values, so they are pinned, worked out from
// the algorithm alone. The empty text only runs the length steps:
// 7F45A324 (+ 0) ^ <<3 = 8568BA04, + >>7 = 86738B78, ^ <<2 = 9FBDA698,
// + >>17 = 9FBDF676, ^ <<23 = A4BDF676, + >>4 = AF09D5DD.
TEST(PureStringHashTest, HashcodeFastKnownAnswers)
{
    EXPECT_EQ(PureString().hashcode_fast(), 0xAF09D5DDu);
    EXPECT_EQ(PureString("a").hashcode_fast(), 0xCEC8B026u);
    EXPECT_EQ(PureString("abc").hashcode_fast(), 0xA14DA293u);
    EXPECT_EQ(PureString("table.cfg").hashcode_fast(), 0x6B6BFE36u);
    // Bytes above 127 count as unsigned.
    EXPECT_EQ(PureString("\xFF").hashcode_fast(), 0xF4C4699Bu);
    EXPECT_EQ(PureString("\x80\xC3\xA9\xFF").hashcode_fast(), 0x835769ADu);
}

TEST(DjbHashTest, KnownValues)
{
    EXPECT_EQ(Qv::djbHash("", 0), 5381u);
    // The step is hash * 31 + byte, starting from 5381: 5381 * 31 = 166811, plus 97 for 'a' gives
    // 166908. The next check shows that bytes above 127 are added as unsigned values.
    EXPECT_EQ(Qv::djbHash("a", 1), 166908u);
    EXPECT_EQ(Qv::djbHash("\xFF", 1), 5381u * 31u + 255u);
}

TEST(ConstStringTest, RemoveLeadingBlanksLinesAndComments)
{
    ConstString s(" \t\r\n# comment\n\n  value # tail");
    int lines = 0;
    s.removeLeading_wsnlhc(lines);
    // The line ends after the first blanks, after the comment and of the empty line make 3.
    // Removal stops at the first content, so the comment behind the value stays.
    EXPECT_EQ(lines, 3);
    EXPECT_TRUE(s == "value # tail");

    ConstString onlyComment("# to the end");
    lines = 0;
    onlyComment.removeLeading_wsnlhc(lines);
    EXPECT_EQ(onlyComment.length(), 0);
    EXPECT_EQ(lines, 0);

    // Vertical tab and form feed don't count as blanks here, so nothing is removed.
    ConstString vt("\v\fx");
    vt.removeLeading_wsnlhc(lines);
    EXPECT_EQ(vt.length(), 3);
}

TEST(StringTest, OwnershipAndNullRules)
{
    String null;
    EXPECT_TRUE(null.isNull());
    String emptyCopy(PureString("", 0));
    EXPECT_FALSE(emptyCopy.isNull());
    EXPECT_EQ(emptyCopy.length(), 0);
    String copyOfEmpty(emptyCopy);
    EXPECT_FALSE(copyOfEmpty.isNull());

    String s("hello");
    // A null pointer wins over the length: the result is null with length 0, not five characters.
    s.set(nullptr, 5);
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(s.length(), 0);
    s.set("abc");
    s.set(static_cast<const char*>(nullptr));
    EXPECT_TRUE(s.isNull());

    String t("abc");
    t += PureString("", 0);
    EXPECT_TRUE(t == "abc");
    // The source lies in the buffer being appended to, so its characters must still be readable if
    // that buffer is replaced while growing.
    t += t; // appending itself
    EXPECT_TRUE(t == "abcabc");
    t = t.sub(2, 3); // assigning a view of itself
    EXPECT_TRUE(t == "cab");
    t += 'x';
    EXPECT_TRUE(t == "cabx");
    EXPECT_EQ(t.length(), 4);

    String moved(std::move(t));
    EXPECT_TRUE(moved == "cabx");
    // Reading t after the move is intended: a moved-from string is null.
    EXPECT_TRUE(t.isNull());
}

TEST(FixedStringTest, StaticAndEmbeddedStringsCutAtCapacity)
{
    char buffer[4];
    Qv::StaticString st(buffer, 4);
    EXPECT_EQ(st.length(), 0);
    // All four bytes go to characters, which leaves no room for a terminator; only the length
    // marks the end.
    st.set("abcdef");
    EXPECT_TRUE(st == "abcd");
    st.setLength(99);
    EXPECT_EQ(st.length(), 4);

    Qv::EmbeddedString<8> e("0123456789");
    EXPECT_EQ(e.length(), 8);
    EXPECT_TRUE(e == "01234567");
    e.set("xy");
    EXPECT_TRUE(e.view() == "xy");
}

TEST(StringZeroTerminatorTest, InlineHeapAndPassThrough)
{
    const char raw[] = "abcdef";
    // The byte after the view is 'd', not NUL, so the text must be copied; three characters and
    // the terminator just fill the inline 4 bytes. The next case needs 7 bytes and can't fit
    // there.
    Qv::StringZeroTerminator<4> small(PureString(raw, 3));
    EXPECT_STREQ(small.get(), "abc");
    EXPECT_NE(small.get(), raw);
    Qv::StringZeroTerminator<4> heap(PureString(raw, 6));
    EXPECT_STREQ(heap.get(), "abcdef");
    // With length 7 the view includes the literal's own NUL, so the original pointer is handed
    // back without a copy.
    Qv::StringZeroTerminator<4> terminated(PureString(raw, 7));
    EXPECT_EQ(terminated.get(), raw);
    // The extra parentheses keep this from being parsed as a function declaration. A null view
    // yields an empty C string rather than a null pointer.
    Qv::StringZeroTerminator<4> null((PureString()));
    EXPECT_STREQ(null.get(), "");
}

TEST(FilenameCompareTest, DirectoryThenExtensionThenName)
{
    using Qv::directoryExtensionFilenameCompare;
    // The directory decides first, although z.png would sort after a.png by name. In the next
    // check the extension decides before the name: dds comes before png.
    EXPECT_EQ(directoryExtensionFilenameCompare("a/z.png", "b/a.png"), -1);
    EXPECT_EQ(directoryExtensionFilenameCompare("x/b.dds", "x/a.png"), -1);
    EXPECT_EQ(directoryExtensionFilenameCompare("x/a.png", "x/b.png"), -1);
    EXPECT_EQ(directoryExtensionFilenameCompare("x/a.png", "x/a.png"), 0);
    EXPECT_EQ(directoryExtensionFilenameCompare("x\\b.png", "x/a.png"), 1); // '\' after '/'
    EXPECT_EQ(directoryExtensionFilenameCompare("noext", "a.cfg"), 1);     // whole rest as extension
    EXPECT_EQ(directoryExtensionFilenameCompare("pkg.qvp|m/a.cfg", "pkg.qvp|m/a.cfg"), 0);
}

} // namespace
