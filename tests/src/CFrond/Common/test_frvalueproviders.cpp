// Value providers of the basic types: print, parse, binary logic-file form,
// snapshot form and compare.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRStreamReader.h"
#include "CFrond/Common/FRValueProviders.h"
#include "base/memoryinputstream.h"
#include "support/logic/logicengine.h"

namespace {

// Copies by length and not up to a terminator, so a text that is not zero-terminated or holds a
// zero byte still compares correctly.
std::string pvpStr(const FRStr& s)
{
    return std::string(s.GetText(), s.GetLength());
}

// Saves a value into a buffer of the given capacity and returns the bytes.
template<class P, class T>
std::string pvpSaved(P& provider, const T& value, unsigned capacity = 64)
{
    // SaveValue takes an untyped pointer, so T must be exactly the provider's value type; the
    // compiler cannot catch a mismatch here. The const_cast is there because the parameter is not
    // const.
    RCOReference<DataBuffer> buffer(new DataBuffer(capacity));
    DataBufferIOHandler handler(buffer);
    provider.SaveValue(handler, const_cast<void*>(static_cast<const void*>(&value)), 44);
    // Shows the bytes up to the handler's position and not the whole capacity, so a save that
    // wrote nothing gives the empty text the short-buffer checks expect.
    return zztest::hexBytes(buffer->GetData(), handler.GetPosition());
}

// Loads a value of the provider's type from the given bytes.
template<class P>
typename P::ValueType pvpLoaded(P& provider, FREngine* engine, const std::string& hex)
{
    // The buffer reference ends with this function, so a text returned from here must own its
    // characters; the snapshot test checks that through the pooled storage.
    RCOReference<DataBuffer> buffer = zztest::bufferFromHex(hex);
    DataBufferIOHandler handler(buffer);
    // Value-initialised, so the result is defined even when a load leaves it untouched.
    typename P::ValueType value{};
    provider.LoadValue(engine, handler, static_cast<void*>(&value), 44);
    return value;
}

// Decodes UTF-8: the two bytes C3 A9 become one unit, 0xE9. The providers' own Parse and
// SetDefaultValue widen a char text byte by byte instead, so the two routes differ beyond ASCII.
FRUcs2 pvpUcs2(const char* utf8)
{
    FRUcs2 text;
    text.Set(utf8);
    return text;
}

class FRValueProviderTest : public ::testing::Test {
protected:
    zztest::TestLogicEngine engine;
};

} // namespace

// Runs all seven providers through their common base, then pins the invalid values that the print
// and parse tests rely on.
TEST_F(FRValueProviderTest, DefinitionsSignaturesDefaultsInvalids)
{
    FRBoolPVP b;
    FRIntPVP i;
    FRInt64PVP l;
    FRFloatPVP f;
    FRUcs2PVP u;
    FRStringPVP s;
    FRVoidPVP v;
    struct Row {
        FRPropertyValueProviderBase* provider;
        const char* definition;
        const char* signature;
    };
    // The 32-bit and the 64-bit provider share the definition "int" and differ in the signature,
    // so the definition alone does not tell them apart.
    const Row rows[] = {
        {&b, "BoolProvider()", "bool"}, {&i, "int", "int"},     {&l, "int", "s64"},   {&f, "float", "float"},
        {&u, "str", "FRUcs2"},          {&s, "str", "FRStr"},   {&v, "None", "void"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(pvpStr(r.provider->GetDefinition(0)), r.definition);
        EXPECT_EQ(pvpStr(r.provider->GetSignature()), r.signature);
        EXPECT_TRUE(r.provider->GetAdditionalDependency().IsEmpty());
        EXPECT_FALSE(r.provider->IsObject());
        // Equal values compare 0 for every provider.
        EXPECT_EQ(r.provider->Compare(r.provider->GetDefaultValue(), r.provider->GetDefaultValue()), 0);
        EXPECT_EQ(r.provider->Compare(r.provider->GetInvalidValue(), r.provider->GetInvalidValue()), 0);
    }
    // Spelled as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int literal.
    EXPECT_EQ(i.GetInvalid(), -2147483647 - 1);
    EXPECT_EQ(l.GetInvalid(), Qv::s64(-9223372036854775807LL - 1));
    Qv::u32 bits;
    // Compared as bits to pin the exact value: 0xFF7FFFFF is the lowest finite float, about
    // -3.4e38, and neither an infinity nor a NaN.
    std::memcpy(&bits, &f.GetInvalid(), 4);
    EXPECT_EQ(bits, 0xFF7FFFFFu);
    EXPECT_EQ(f.GetDefault(), 0.0f);
    EXPECT_TRUE(u.GetInvalid().IsEmpty());
}

// Pins the printed form of each type. The invalid value prints as None, except for bool, whose
// invalid value is an ordinary false.
TEST_F(FRValueProviderTest, PrintTable)
{
    FRBoolPVP b;
    FRIntPVP i;
    FRInt64PVP l;
    FRFloatPVP f;
    FRUcs2PVP u;
    FRStringPVP s;
    FRVoidPVP v;
    EXPECT_EQ(pvpStr(b.ToString(&engine, true)), "True");
    EXPECT_EQ(pvpStr(b.ToString(&engine, false)), "False"); // false is also the invalid value
    EXPECT_EQ(pvpStr(i.ToString(&engine, -17)), "-17");
    EXPECT_EQ(pvpStr(i.ToString(&engine, -2147483647 - 1)), "None");
    // This is 2 to the power 53 plus 1, which a double cannot hold; printing by way of a double
    // would end in 2.
    EXPECT_EQ(pvpStr(l.ToString(&engine, Qv::s64(9007199254740993LL))), "9007199254740993");
    EXPECT_EQ(pvpStr(l.ToString(&engine, Qv::s64(-9223372036854775807LL - 1))), "None");
    EXPECT_EQ(pvpStr(f.ToString(&engine, 2.5f)), "2.500");
    // Three decimals are printed, and a negative value that rounds to zero keeps its sign.
    EXPECT_EQ(pvpStr(f.ToString(&engine, -0.0004f)), "-0.000");
    EXPECT_EQ(pvpStr(f.ToString(&engine, f.GetInvalid())), "None");
    // None covers a range and not just the exact invalid value: -1.8e38 already prints as None,
    // while -1.6e38 below still prints as a number.
    EXPECT_EQ(pvpStr(f.ToString(&engine, -1.8e38f)), "None");
    EXPECT_NE(pvpStr(f.ToString(&engine, -1.6e38f)), "None");
    // An empty text prints as None without quotes, so it cannot be told from a missing one in
    // print.
    EXPECT_EQ(pvpStr(u.ToString(&engine, FRUcs2())), "None");
    EXPECT_EQ(pvpStr(u.ToString(&engine, pvpUcs2("ab"))), "\"ab\"");
    EXPECT_EQ(pvpStr(u.ToString(&engine, pvpUcs2("\xC3\xA9t\xC3\xA9"))), "\"\xC3\xA9t\xC3\xA9\"");
    EXPECT_EQ(pvpStr(s.ToString(&engine, FRStr())), "None");
    EXPECT_EQ(pvpStr(s.ToString(&engine, FRStr::Ref("x y"))), "\"x y\"");
    EXPECT_EQ(pvpStr(v.ToString(&engine, FRVoid())), "None");
    // Formatted texts live in the engine's blocks; without an engine they
    // are pooled copies.
    EXPECT_EQ(i.ToString(&engine, 5).GetStorage(), FRStorage_Borrowed);
    const FRStr pooled = i.ToString(nullptr, 5);
    EXPECT_EQ(pvpStr(pooled), "5");
    EXPECT_EQ(pooled.GetStorage(), FRStorage_Pooled);
}

// Parses through the untyped interface: each result is a void pointer that has to be cast to the
// provider's own value type. A null text means None and is no error; a malformed number gives the
// invalid value and sets the error.
TEST_F(FRValueProviderTest, ParseTable)
{
    FRBoolPVP b;
    struct BoolCase {
        const char* text; // null: the word None
        bool value;
    };
    // True is "1" or any beginning of "true" in either case. The empty text counts as such a
    // beginning, so it is true, while null is false. Longer texts such as "trueX" and "01" are
    // false.
    const BoolCase bools[] = {{"TRUE", true},   {"t", true},     {"tr", true},  {"1", true},  {"", true},
                              {"0", false},     {"false", false}, {"yes", false}, {"trueX", false},
                              {nullptr, false}, {"01", false}};
    for (const BoolCase& c : bools)
        EXPECT_EQ(*static_cast<bool*>(b.Parse(&engine, Qv::PureString(c.text))), c.value) << (c.text ? c.text : "null");

    struct IntCase {
        const char* text;
        Qv::s64 value;
        bool error;
    };
    const Qv::s64 invalid64 = Qv::s64(-9223372036854775807LL - 1);
    // The prefix picks the base: 0x1A is 26 and 010 is octal 8. That makes 08 an error, as 8 is no
    // octal digit. Trailing characters, as in 12abc, reject the whole text.
    const IntCase ints[] = {
        {"42", 42, false},  {"-7", -7, false},           {"0x1A", 26, false},       {"010", 8, false},
        {"08", invalid64, true}, {"abc", invalid64, true}, {"", invalid64, true},  {"12abc", invalid64, true},
        {nullptr, invalid64, false},
    };
    FRInt64PVP l;
    FRIntPVP i;
    for (const IntCase& c : ints) {
        // Both providers serve every row, so an error left by one row must be cleared before the
        // next is judged.
        l.ClearError();
        i.ClearError();
        const char* label = c.text ? c.text : "null";
        EXPECT_EQ(*static_cast<Qv::s64*>(l.Parse(&engine, Qv::PureString(c.text))), c.value) << label;
        EXPECT_EQ(l.HasError(), c.error) << label;
        // The table holds 64-bit results; the 64-bit invalid value stands for the 32-bit one here,
        // and the other values fit an int.
        const int expected32 = c.value == invalid64 ? -2147483647 - 1 : static_cast<int>(c.value);
        EXPECT_EQ(*static_cast<int*>(i.Parse(&engine, Qv::PureString(c.text))), expected32) << label;
        EXPECT_EQ(i.HasError(), c.error) << label;
    }
    l.ClearError();
    // The error text quotes the rejected input, and clearing the error empties the text as well.
    l.Parse(&engine, Qv::PureString("08"));
    EXPECT_EQ(pvpStr(l.GetErrorText()), "Invalid int value : 08");
    l.ClearError();
    EXPECT_FALSE(l.HasError());
    EXPECT_TRUE(l.GetErrorText().IsEmpty());

    FRFloatPVP f;
    EXPECT_EQ(*static_cast<float*>(f.Parse(&engine, "2.5")), 2.5f);
    EXPECT_EQ(*static_cast<float*>(f.Parse(&engine, "-1e3")), -1000.0f);
    EXPECT_EQ(*static_cast<float*>(f.Parse(&engine, Qv::PureString())), f.GetInvalid());
    EXPECT_FALSE(f.HasError());
    EXPECT_EQ(*static_cast<float*>(f.Parse(&engine, "1.5.2")), f.GetInvalid());
    EXPECT_TRUE(f.HasError());

    // Texts: copied into the engine; no None test beyond the null text.
    FRUcs2PVP u;
    // Copied out of the provider's result at once, since a later parse may reuse the place the
    // pointer leads to.
    const FRUcs2 none = *static_cast<FRUcs2*>(u.Parse(&engine, Qv::PureString()));
    EXPECT_TRUE(none.IsEmpty());
    // A lone E9 byte is not valid UTF-8. It becomes the unit 0xE9, which shows that each byte is
    // widened to one unit without decoding.
    const FRUcs2 widened = *static_cast<FRUcs2*>(u.Parse(&engine, "a\xE9"));
    ASSERT_EQ(widened.GetLength(), 2u);
    EXPECT_EQ(widened.GetText()[1], 0xE9);
    // The word None is an ordinary text here; whoever reads a logic file has to turn it into a
    // null text beforehand.
    EXPECT_EQ(zztest::utf8Of(static_cast<FRUcs2*>(u.Parse(&engine, "None"))->View()), "None");
    FRStringPVP s;
    EXPECT_EQ(pvpStr(*static_cast<FRStr*>(s.Parse(&engine, "abc"))), "abc");
    EXPECT_TRUE(static_cast<FRStr*>(s.Parse(&engine, Qv::PureString()))->IsEmpty());
    FRVoidPVP v;
    // Even the void provider returns a usable address, so a caller need not treat it apart.
    EXPECT_NE(v.Parse(&engine, "anything"), nullptr);
}

// Printing and parsing are inverse only with the caller's help: None must become a null text, and
// the quotes around a text must be taken off.
TEST_F(FRValueProviderTest, PrintThenParseRoundTrips)
{
    FRInt64PVP l;
    for (Qv::s64 value : {Qv::s64(0), Qv::s64(-1), Qv::s64(123456789012345LL), Qv::s64(-9223372036854775807LL - 1)}) {
        const FRStr text = l.ToString(&engine, value);
        // Parsing the word None as a number would set an error. Null gives the same invalid value
        // without one, so the lowest value also survives the trip.
        const Qv::PureString parsed = text == "None" ? Qv::PureString() : text.View();
        EXPECT_EQ(*static_cast<Qv::s64*>(l.Parse(&engine, parsed)), value) << pvpStr(text);
    }
    FRIntPVP i;
    // -2147483647 is one above the invalid value and must still print and parse as a number.
    for (int value : {0, 7, -2147483647, -2147483647 - 1}) {
        const FRStr text = i.ToString(&engine, value);
        const Qv::PureString parsed = text == "None" ? Qv::PureString() : text.View();
        EXPECT_EQ(*static_cast<int*>(i.Parse(&engine, parsed)), value) << pvpStr(text);
    }
    FRFloatPVP f;
    // The ordinary values are exact in three decimals, which is what lets them compare equal;
    // 12.1255 would lose its last digit in print.
    for (float value : {0.0f, 2.5f, -12.125f, f.GetInvalid()}) {
        const FRStr text = f.ToString(&engine, value);
        const Qv::PureString parsed = text == "None" ? Qv::PureString() : text.View();
        EXPECT_EQ(*static_cast<float*>(f.Parse(&engine, parsed)), value) << pvpStr(text);
    }
    FRBoolPVP b;
    for (bool value : {true, false})
        EXPECT_EQ(*static_cast<bool*>(b.Parse(&engine, b.ToString(&engine, value).View())), value);
    // Texts print quoted; the logic file hands the text between the quotes
    // to the parse.
    FRStringPVP s;
    for (const char* value : {"a", "two words", "\xC3\xA9"}) {
        const FRStr text = s.ToString(&engine, FRStr::Ref(value));
        // Skips the opening quote and drops both from the length: "a" prints as 3 characters,
        // leaving 1. The view points into text, which must outlive the parse.
        const Qv::PureString inner(text.GetText() + 1, static_cast<Qv::s32>(text.GetLength()) - 2);
        EXPECT_EQ(pvpStr(*static_cast<FRStr*>(s.Parse(&engine, inner))), value);
    }
    FRUcs2PVP u;
    // ASCII only, unlike the list above: this provider prints UTF-8 but widens bytes when parsing,
    // so C3 A9 would come back as two units.
    for (const char* value : {"a", "two words"}) {
        const FRStr text = u.ToString(&engine, pvpUcs2(value));
        const Qv::PureString inner(text.GetText() + 1, static_cast<Qv::s32>(text.GetLength()) - 2);
        EXPECT_EQ(zztest::utf8Of(static_cast<FRUcs2*>(u.Parse(&engine, inner))->View()), value);
    }
}

// Both calls return the same address, so the second parse overwrites the first result. A caller
// that needs a value for longer must copy it before parsing again.
TEST_F(FRValueProviderTest, UntypedParseResultLastsUntilTheNextParse)
{
    FRInt64PVP l;
    Qv::s64* first = static_cast<Qv::s64*>(l.Parse(&engine, "1"));
    EXPECT_EQ(*first, 1);
    Qv::s64* second = static_cast<Qv::s64*>(l.Parse(&engine, "2"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(*first, 2);
}

// Fixes the stored bytes, so a change of layout fails here even if save and load still agree with
// each other. Numbers are little-endian, and texts are one length byte followed by UTF-8.
TEST_F(FRValueProviderTest, SnapshotGoldenBytesRoundTrip)
{
    FRBoolPVP b;
    FRIntPVP i;
    FRInt64PVP l;
    FRFloatPVP f;
    FRUcs2PVP u;
    FRStringPVP s;
    FRVoidPVP v;
    EXPECT_EQ(pvpSaved(b, true), "01");
    EXPECT_EQ(pvpSaved(b, false), "00");
    EXPECT_EQ(pvpSaved(i, -2), "FE FF FF FF");
    EXPECT_EQ(pvpSaved(l, Qv::s64(0x0102030405060708LL)), "08 07 06 05 04 03 02 01");
    EXPECT_EQ(pvpSaved(f, 1.0f), "00 00 80 3F");
    EXPECT_EQ(pvpSaved(u, pvpUcs2("ab")), "02 61 62");
    // The length byte counts bytes and not characters: one character, two bytes, so 02.
    EXPECT_EQ(pvpSaved(u, pvpUcs2("\xC3\xA9")), "02 C3 A9");
    EXPECT_EQ(pvpSaved(s, FRStr::Ref("abc")), "03 61 62 63");
    EXPECT_EQ(pvpSaved(v, FRVoid()), "");

    EXPECT_TRUE(pvpLoaded(b, &engine, "01"));
    // A stored byte other than 1 also loads as true.
    EXPECT_TRUE(pvpLoaded(b, &engine, "07"));
    EXPECT_FALSE(pvpLoaded(b, &engine, ""));
    EXPECT_EQ(pvpLoaded(i, &engine, "FE FF FF FF"), -2);
    EXPECT_EQ(pvpLoaded(l, &engine, "08 07 06 05 04 03 02 01"), Qv::s64(0x0102030405060708LL));
    EXPECT_EQ(pvpLoaded(f, &engine, "00 00 80 3F"), 1.0f);
    EXPECT_EQ(zztest::utf8Of(pvpLoaded(u, &engine, "02 C3 A9").View()), "\xC3\xA9");
    EXPECT_EQ(pvpStr(pvpLoaded(s, &engine, "03 61 62 63")), "abc");
    // Loaded texts are pooled copies, independent of the buffer.
    EXPECT_EQ(pvpLoaded(s, &engine, "01 61").GetStorage(), FRStorage_Pooled);

    // Short buffers: nothing is written; missing data loads as zero, false,
    // 0.0 and empty.
    EXPECT_EQ(pvpSaved(f, 1.0f, 3), "");
    // An s64 needs 8 bytes and 7 are there; the save is dropped whole, leaving no partial value
    // behind.
    EXPECT_EQ(pvpSaved(l, Qv::s64(5), 7), "");
    EXPECT_EQ(pvpSaved(b, true, 0), "");
    EXPECT_EQ(pvpLoaded(f, &engine, "00 00 80"), 0.0f);
    EXPECT_EQ(pvpLoaded(l, &engine, "01 02"), 0);
    EXPECT_TRUE(pvpLoaded(u, &engine, "").IsEmpty());
}

// The single length byte limits a text to 255 bytes. At two bytes a character, 127 characters make
// 254, and the last free byte stays unused rather than hold half a character.
TEST_F(FRValueProviderTest, LongTextsAreCutToWholeCharacters)
{
    // 200 two-byte characters: 400 bytes of UTF-8, cut to the 127 whole
    // characters that fit 255 bytes.
    std::string utf8;
    for (int k = 0; k < 200; ++k)
        utf8 += "\xC3\xA9";
    FRUcs2PVP u;
    // Large enough for the uncut text, so the cut comes from the length byte and not from the
    // buffer's capacity.
    RCOReference<DataBuffer> buffer(new DataBuffer(1024));
    DataBufferIOHandler writer(buffer);
    FRUcs2 text = pvpUcs2(utf8.c_str());
    u.SaveValue(writer, static_cast<void*>(&text), 44);
    // A number saved right behind the text shows that the text's length byte matches what was
    // really written; otherwise the reader would pick the number up at the wrong place.
    const Qv::s64 after = 12345;
    FRInt64PVP l;
    l.SaveValue(writer, const_cast<Qv::s64*>(&after), 44);
    EXPECT_EQ(buffer->GetData()[0], 254);
    // A second handler on the same buffer reads from the start, independent of the writer's
    // position.
    DataBufferIOHandler reader(buffer);
    FRUcs2 loaded;
    u.LoadValue(&engine, reader, static_cast<void*>(&loaded), 44);
    EXPECT_EQ(loaded.GetLength(), 127u);
    Qv::s64 next = 0;
    l.LoadValue(&engine, reader, static_cast<void*>(&next), 44);
    EXPECT_EQ(next, after);
}

// The sign runs in opposite directions: for bool and numbers a smaller first value gives a
// positive result, for texts a negative one. Code that sorts by Compare depends on this.
TEST_F(FRValueProviderTest, CompareSigns)
{
    FRBoolPVP b;
    FRIntPVP i;
    FRInt64PVP l;
    FRFloatPVP f;
    FRUcs2PVP u;
    FRStringPVP s;
    FRVoidPVP v;
    EXPECT_GT(b.Compare(false, true), 0);
    EXPECT_LT(b.Compare(true, false), 0);
    EXPECT_GT(i.Compare(1, 2), 0);
    // The difference of these two does not fit an int, so a plain subtraction would wrap and turn
    // the sign round.
    EXPECT_LT(i.Compare(2147483647, -2147483647 - 1), 0); // no overflow
    EXPECT_GT(i.Compare(-2147483647 - 1, 2147483647), 0);
    EXPECT_EQ(l.Compare(Qv::s64(1), Qv::s64(2)), 1);
    EXPECT_EQ(l.Compare(Qv::s64(2), Qv::s64(1)), -1);
    EXPECT_EQ(f.Compare(1.0f, 2.0f), 1);
    EXPECT_EQ(f.Compare(2.0f, 1.0f), -1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is neither smaller nor larger, so it compares as equal to any number; 0 is therefore no
    // proof of equal floats.
    EXPECT_EQ(f.Compare(nan, 1.0f), 0);
    EXPECT_EQ(u.Compare(pvpUcs2("a"), pvpUcs2("b")), -1);
    // The same two characters order differently by type: as units 0xE9 is 233 and above z at 122,
    // while as a signed byte C3 is -61 and below it.
    EXPECT_EQ(u.Compare(pvpUcs2("\xC3\xA9"), pvpUcs2("z")), 1); // units unsigned
    EXPECT_EQ(u.Compare(pvpUcs2("ab"), pvpUcs2("a")), 1);
    EXPECT_EQ(s.Compare(FRStr::Ref("\xC3\xA9"), FRStr::Ref("z")), -1); // bytes signed
    EXPECT_EQ(s.Compare(FRStr::Ref("a"), FRStr::Ref("ab")), -1);
    EXPECT_EQ(v.Compare(FRVoid(), FRVoid()), 0);
}

// One reader walks the whole array, so the parse calls must keep the order of the entries; a call
// that took too many or too few bytes would shift all that follow.
TEST_F(FRValueProviderTest, BinaryLogicFileForms)
{
    const unsigned char bytes[] = {
        0x02,                                           // bool
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // s64
        0x00, 0x00, 0x80, 0x3F,                         // float 1.0
        0x02, 0x61, 0x00, 0xE9, 0x00,                   // UCS-2 "a", U+00E9
        0x03, 0x61, 0x62, 0x63,                         // "abc"
        0xFF,                                           // null UCS-2 text
        0x78, 0x56, 0x34, 0x12,                         // unsigned int
        0x01,                                           // cut short
    };
    Qv::MemoryInputStream stream(bytes, sizeof bytes);
    FRStreamReader reader(stream);
    FRBoolPVP b;
    FRInt64PVP l;
    FRFloatPVP f;
    FRUcs2PVP u;
    FRStringPVP s;
    FRIntPVP i;
    // The targets start with values other than the expected ones, so a parse that wrote nothing
    // would show.
    bool flag = false;
    b.Parse(&engine, reader, static_cast<void*>(&flag));
    EXPECT_TRUE(flag);
    Qv::s64 big = 0;
    l.Parse(&engine, reader, static_cast<void*>(&big));
    EXPECT_EQ(big, Qv::s64(0x0102030405060708LL));
    float ratio = 0;
    f.Parse(&engine, reader, static_cast<void*>(&ratio));
    EXPECT_EQ(ratio, 1.0f);
    FRUcs2 title;
    u.Parse(&engine, reader, static_cast<void*>(&title));
    EXPECT_EQ(zztest::utf8Of(title.View()), "a\xC3\xA9");
    EXPECT_EQ(title.GetStorage(), FRStorage_Borrowed); // in the engine's blocks
    FRStr tag;
    s.Parse(&engine, reader, static_cast<void*>(&tag));
    EXPECT_EQ(pvpStr(tag), "abc");
    // Starts filled, to show that a null text clears the target and does not just leave it alone.
    FRUcs2 none = pvpUcs2("x");
    u.Parse(&engine, reader, static_cast<void*>(&none));
    EXPECT_TRUE(none.IsEmpty());
    unsigned raw = 0;
    // This overload fills an unsigned reference with the 4 raw bytes, unlike the untyped one
    // below.
    i.Parse(&engine, reader, raw);
    EXPECT_EQ(raw, 0x12345678u);
    // The 32-bit provider has no binary form of its own: the invalid value.
    int small = 5;
    // It takes no bytes from the stream either: the last byte is still there for the float that
    // follows.
    i.Parse(&engine, reader, static_cast<void*>(&small));
    EXPECT_EQ(small, -2147483647 - 1);
    // Checked before the cut value, as reading past the end is what sets the failure.
    EXPECT_FALSE(reader.HasFailed());
    // A value cut by the end of the data reads its missing bytes as zeros.
    float cut = 7.0f;
    f.Parse(&engine, reader, static_cast<void*>(&cut));
    Qv::u32 bits;
    std::memcpy(&bits, &cut, 4);
    // The one byte left is the lowest of the four, so the bits are 01 00 00 00 in little-endian
    // order, which is 1.
    EXPECT_EQ(bits, 1u);
    EXPECT_TRUE(reader.HasFailed());
}

TEST_F(FRValueProviderTest, DefaultsOfTextProviders)
{
    FRUcs2PVP u;
    // Widened byte by byte like a parsed text: three bytes give three units.
    u.SetDefaultValue("Hi\xE9");
    const FRUcs2& d = *static_cast<FRUcs2*>(u.GetDefaultValue());
    ASSERT_EQ(d.GetLength(), 3u);
    EXPECT_EQ(d.GetText()[2], 0xE9);
    // The cast picks the char overload; a bare nullptr would not say which one is meant.
    u.SetDefaultValue(static_cast<const char*>(nullptr));
    EXPECT_TRUE(static_cast<FRUcs2*>(u.GetDefaultValue())->IsEmpty());
    const FRUcs2 units = pvpUcs2("ok");
    u.SetDefaultValue(units.View());
    EXPECT_EQ(zztest::utf8Of(static_cast<FRUcs2*>(u.GetDefaultValue())->View()), "ok");
    FRStringPVP s;
    static const char kLiteral[] = "literal";
    s.SetDefaultValue(kLiteral);
    // Compares addresses and not characters: the default refers to the caller's array without
    // copying it, so the array must outlive the provider. Hence the static literal.
    EXPECT_EQ(static_cast<FRStr*>(s.GetDefaultValue())->GetText(), kLiteral);
}
