// UCS-2 strings and the UTF-8 conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ucs2.h"
#include "base/utf8util.h"

namespace {

// Copies the units into a standard string for comparison. A length of zero or less gives an empty
// string, so null and empty look alike here and need isNull to tell them apart.
std::u16string u2Units(const Qv::PureUcs2& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.units()), size_t(s.length() > 0 ? s.length() : 0));
}

// The result points into s and owns nothing, so s must outlive it. A literal passed directly lives
// until the end of the full expression, which is long enough for a call on the view.
Qv::PureUcs2 u2View(const std::u16string& s)
{
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(s.data()), Qv::s32(s.size()));
}

} // namespace

TEST(Utf8Util, CheckedDecodeTable)
{
    struct Case {
        std::string bytes;
        Qv::s32 codePoint;
        int consumed;
    };
    // For the euro sign the bytes E2 82 AC give 0x2000 + 0x80 + 0x2C = 0x20AC. A bad sequence
    // gives -1 but still moves the pointer by at least one byte, so a caller's loop makes
    // progress.
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xc3\xa9", 0xE9, 2},
        {"\xe2\x82\xac", 0x20AC, 3},
        {"\xf0\x9f\x98\x80", 0x1F600, 4},
        {"\xed\xa0\x80", 0xD800, 3},         // surrogates are accepted
        {"\xc0\x80", -1, 2},                 // overlong two-byte
        {"\xe0\x80\x80", -1, 3},             // overlong three-byte
        {"\xf0\x80\x80\x80", -1, 4},         // below U+10000
        {"\xf4\x90\x80\x80", -1, 4},         // above U+10FFFF
        {"\xf8\x88\x80\x80\x80", -1, 1},     // lead 0xF8 or more
        {"\x80", -1, 1},                     // continuation byte as lead
        {"\xc3", -1, 1},                     // cut by the end
        {"\xe2\x82", -1, 2},                 // cut by the end
        {"\xf0\x9f\x98\x41", -1, 4},         // a following byte is no continuation
        {"\xc3\x41", -1, 2},
    };
    for (const Case& c : cases) {
        // The pointer is passed by reference and moved on, so the distance from the start is the
        // number of bytes consumed.
        const char* p = c.bytes.data();
        EXPECT_EQ(Qv::Utf8Util::getAndAdvance(p, c.bytes.data() + c.bytes.size()), c.codePoint) << c.bytes;
        EXPECT_EQ(p - c.bytes.data(), c.consumed) << c.bytes;
    }
    const char* empty = "";
    // With no bytes left, the result is -1 and nothing may be read.
    EXPECT_EQ(Qv::Utf8Util::getAndAdvance(empty, empty), -1);
}

TEST(Utf8Util, UncheckedDecodeAndAdvance)
{
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z";
    // This overload takes no end pointer, so the text must hold complete, valid sequences.
    const char* p = text.data();
    EXPECT_EQ(Qv::Utf8Util::getAndAdvance(p), 'a');
    EXPECT_EQ(Qv::Utf8Util::getAndAdvance(p), 0xE9);
    EXPECT_EQ(Qv::Utf8Util::getAndAdvance(p), 0x20AC);
    EXPECT_EQ(Qv::Utf8Util::getAndAdvance(p), 0x1F600);
    EXPECT_EQ(Qv::Utf8Util::getAndAdvance(p), 'z');
    // Four characters take 1 + 2 + 3 + 4 = 10 bytes.
    EXPECT_EQ(Qv::Utf8Util::advance(text.data(), 4), text.data() + 10);
    EXPECT_EQ(Qv::Utf8Util::advance(text.data() + 1), text.data() + 3);
}

TEST(Utf8Util, EncodeAndSize)
{
    // These need 1, 2, 3 and 3 bytes, nine together. The lone surrogate is encoded like any other
    // unit.
    const Qv::u16 units[] = {'A', 0xE9, 0x20AC, 0xD800};
    unsigned char out[16];
    ASSERT_EQ(Qv::Utf8Util::encode(units, 4, out, 16), 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 9), "A\xc3\xa9\xe2\x82\xac\xed\xa0\x80");
    EXPECT_EQ(Qv::Utf8Util::encodedSize(units, 4), 9);

    const Qv::u16 euro[] = {0x20AC};
    EXPECT_EQ(Qv::Utf8Util::encode(euro, 1, out, 2), -1);
    // The letter fits, but the second unit needs two bytes and one is left.
    EXPECT_EQ(Qv::Utf8Util::encode(units, 2, out, 2), -1);
    EXPECT_EQ(out[0], 'A'); // bytes already written stay
    EXPECT_EQ(Qv::Utf8Util::encode(units, 0, out, 0), 0);
}

TEST(Ucs2String, SetFromUtf8)
{
    Qv::Ucs2 s;
    // The length counts bytes, so two bytes make one unit here.
    EXPECT_TRUE(s.set("\xc3\xa9", 2));
    EXPECT_EQ(u2Units(s), u"\u00e9");

    // A character above U+FFFF or invalid UTF-8: false, the old text stays.
    EXPECT_FALSE(s.set("\xf0\x9f\x98\x80", 4));
    EXPECT_FALSE(s.set("\xc0\x80", 2));
    EXPECT_FALSE(s.set("ab\xe2\x82", 4));
    EXPECT_EQ(u2Units(s), u"\u00e9");

    EXPECT_TRUE(s.set("", 0));
    EXPECT_EQ(s.length(), 0);
    EXPECT_FALSE(s.isNull());
    // The cast selects the char overload. A null pointer makes the string null whatever the length
    // says, and this counts as success.
    EXPECT_TRUE(s.set(static_cast<const char*>(nullptr), 5));
    EXPECT_TRUE(s.isNull());

    // Copies own their units; assigning a view of itself is safe.
    EXPECT_TRUE(s.set("hello", 5));
    Qv::Ucs2 copy(s);
    // The source lies inside the buffer being replaced, so its units have to be copied before that
    // buffer is released.
    s = Qv::PureUcs2(s.units() + 1, 3);
    EXPECT_EQ(u2Units(s), u"ell");
    EXPECT_EQ(u2Units(copy), u"hello");
    s.allocate(3);
    EXPECT_EQ(u2Units(s), std::u16string(3, u'\0'));
}

TEST(Ucs2String, CompareIsUnsigned)
{
    // Named strings keep the units alive while the views are used. Taken as a signed byte, 0xE9
    // would be negative and sort before A.
    const std::u16string e = u"\u00e9", a = u"A", ab = u"ab", abc = u"abc";
    EXPECT_EQ(u2View(e).compare(u2View(a)), 1);
    EXPECT_EQ(u2View(a).compare(u2View(e)), -1);
    EXPECT_EQ(u2View(ab).compare(u2View(abc)), -1);
    EXPECT_EQ(u2View(abc).compare(u2View(abc)), 0);
    EXPECT_TRUE(u2View(ab) < u2View(abc));
    EXPECT_TRUE(u2View(e) > u2View(a));

    const Qv::u16 unit = 'x';
    EXPECT_TRUE(Qv::PureUcs2() == Qv::PureUcs2());
    // Null and empty both have length 0, yet they are not equal.
    EXPECT_FALSE(Qv::PureUcs2() == Qv::PureUcs2(&unit, 0));
    EXPECT_TRUE(Qv::PureUcs2(&unit, 1) == u2View(u"x"));
    EXPECT_TRUE(Qv::PureUcs2(&unit, 1) != u2View(u"y"));
}

TEST(Ucs2String, NumbersAndUpperCase)
{
    EXPECT_EQ(u2View(u"0x10").asS32(), 16);
    EXPECT_EQ(u2View(u" -42").asS32(), -42);
    EXPECT_EQ(Qv::PureUcs2().asS32(), 0);
    // A value too large for 32 bits is held at the largest one.
    EXPECT_EQ(u2View(u"99999999999").asS32(), 2147483647);
    EXPECT_FLOAT_EQ(u2View(u"2.5").asFloat(), 2.5f);
    EXPECT_FLOAT_EQ(Qv::PureUcs2().asFloat(), 0.0f);

    // The brace directly follows z in ASCII, so it catches a range check that goes one too far.
    // Letters outside ASCII stay as they are.
    std::u16string text = u"abz{\u00e9\u0101\uff41Q";
    Qv::PureStaticUcs2(reinterpret_cast<Qv::u16*>(text.data()), Qv::s32(text.size())).toUpperCase();
    EXPECT_EQ(text, u"ABZ{\u00e9\u0101\uff41Q");
}

TEST(Ucs2StringDeath, BadNumbersStop)
{
    EXPECT_DEATH(u2View(u"caf\u00e9").asS32(), "fatal stop");
    // Digits followed by anything else stop the program instead of giving the leading number.
    EXPECT_DEATH(u2View(u"12x").asS32(), "fatal stop");
    EXPECT_DEATH(u2View(u"1.5.2").asFloat(), "fatal stop");
}

TEST(Ucs2String, EmbeddedSetAsUtf8)
{
    Qv::EmbeddedUcs2<256> e;
    const std::string ascii(300, 'k');
    e.setAsUtf8(ascii.data(), 300);
    // The text is cut at the fixed capacity of 256 units.
    EXPECT_EQ(e.length(), 256);

    // A character above U+FFFF keeps its low 16 bits; a cut final sequence ends the text.
    Qv::EmbeddedUcs2<8> small;
    // U+1F600 becomes 0xF600, and the two bytes at the end lack their third, so three units
    // remain.
    const std::string text = "a\xf0\x9f\x98\x80\xc3\xa9\xe2\x82";
    small.setAsUtf8(text.data(), Qv::s32(text.size()));
    EXPECT_EQ(u2Units(small), u"a\uf600\u00e9");

    // Only the given bytes are read: the input is a heap block of exactly that size.
    std::vector<char> cut = {'x', '\xe2'};
    // The lead byte announces three bytes but is the last one given.
    small.setAsUtf8(cut.data(), 2);
    EXPECT_EQ(u2Units(small), u"x");
    small.setAsUtf8(nullptr, 4);
    EXPECT_EQ(small.length(), 0);
}
