// The field kinds the game-server records use, held to the records' cases:
// binary forms and sizes, short and odd buffers, texts written and accepted,
// configuration lines, hash bytes and data-source loads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "records_test_support.h"

using namespace recordtest;

namespace {

// A data source of fixed texts that records which names it was asked for.
class FakeSource : public DataSource {
public:
    // Counts the calls, so a test can tell which loads open an array and how often.
    void BeginArray() override { ++begins; }
    // Does not move on to other texts, so each element of a list gets the same answer for the same
    // name.
    void NextElement() override {}
    int GetCount() override { return count; }
    // A name counts as absent only when a test puts it in missing. One that is merely not in texts
    // is reported as present.
    int IsDefault(const Qv::PureString& name) override { return missing.count(str(name)) ? 1 : 0; }
    Qv::String GetText(const Qv::PureString& name) override
    {
        // Logged here and not in IsDefault, so the log holds the names whose text was fetched and
        // not those answered with a default.
        asked.push_back(str(name));
        // The map's index operator adds an empty text for an unknown name, so such a name gives an
        // empty text and no failure.
        const std::string& text = texts[str(name)];
        return Qv::String(text.data(), static_cast<Qv::s32>(text.size()));
    }

    std::map<std::string, std::string> texts;
    std::set<std::string> missing;
    std::vector<std::string> asked;
    int count = 0;
    int begins = 0;
};

// Writes the value, checks the bytes and the size, reads the bytes back.
template<class P>
void expectBinaryForm(const P& property, const typename P::ValueType& value, const Bytes& bytes)
{
    // The expected bytes are spelled out by the caller and used for both directions. A mistake
    // made alike in writing and reading would pass a plain round trip, but fails here.
    EXPECT_EQ(written(property, value), bytes) << str(property.GetSignature());
    EXPECT_EQ(property.GetSize(value), static_cast<int>(bytes.size())) << str(property.GetSignature());
    typename P::ValueType back{};
    ReadBuffer reader = readerOf(bytes);
    EXPECT_TRUE(property.Read(reader, back));
    EXPECT_EQ(back, value) << str(property.GetSignature());
    // The read must consume exactly what the write produced, or the next field of a record would
    // start at the wrong byte.
    EXPECT_EQ(reader.GetPosition(), static_cast<int>(bytes.size()));
}

} // namespace

TEST(RecordFieldKinds, NumbersAreBigEndianAndFloatsLittleEndian)
{
    // Integers go out most significant byte first, so 0x1234 becomes 12 34, and negative ones in
    // two's complement, so -2 as 32 bits becomes FF FF FF FE.
    expectBinaryForm(UInt8Property(), Qv::u8(0xAB), {0xAB});
    expectBinaryForm(UInt16Property(), Qv::u16(0x1234), {0x12, 0x34});
    expectBinaryForm(UInt32Property(), Qv::u32(1), {0, 0, 0, 1});
    expectBinaryForm(UInt64Property(), Qv::u64(0x0102030405060708ull), {1, 2, 3, 4, 5, 6, 7, 8});
    expectBinaryForm(Int8Property(), Qv::s8(-2), {0xFE});
    expectBinaryForm(Int32Property(), Qv::s32(-2), {0xFF, 0xFF, 0xFF, 0xFE});
    expectBinaryForm(Int64Property(), Qv::s64(-2), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
    // 1.0f has the bits 0x3F800000. Its bytes go out least significant first, the reverse of the
    // integers.
    expectBinaryForm(Float32Property(), 1.0f, {0x00, 0x00, 0x80, 0x3F});
    EXPECT_EQ(str(Float32Property().ToString(1.0f)), "1.000000");

    // The kinds of the date, data and bool fields.
    expectBinaryForm(BoolProperty(), true, {1});
    // A missing buffer is written as the length -1 with nothing after it, while a buffer writes
    // its length as four bytes and then its contents.
    EXPECT_EQ(written(DataProperty(), RCOReference<DataBuffer>()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(written(DataProperty(), DataBuffer::Copy("ab", 2)), (Bytes{0, 0, 0, 2, 'a', 'b'}));
    EXPECT_EQ(DateTimeProperty().GetSize(DateTime()), 8);

    // The array owns these objects. Different kinds may share a signature: both view texts are
    // "ConstString" and all arrays are "Array", so a signature does not tell the width of the
    // length or the element type.
    const std::pair<const PropertyBase*, const char*> signatures[] = {
        {new UInt8Property(), "UInt8"},         {new UInt16Property(), "UInt16"},
        {new UInt32Property(), "UInt32"},       {new UInt64Property(), "UInt64"},
        {new Int8Property(), "Int8"},           {new Int32Property(), "Int32"},
        {new Int64Property(), "Int64"},         {new Float32Property(), "Float32"},
        {new BoolProperty(), "Bool"},           {new ConstStringProperty1L(), "ConstString"},
        {new ConstStringProperty2L(), "ConstString"}, {new StringProperty2L(), "String"},
        {new DateTimeProperty(), "DateTime"},   {new DataProperty(), "DataBuffer"},
        {new ByteListProperty(), "Array"},      {new Int64ArrayProperty8(), "Array"},
        {new ConstStringArrayProperty4(), "Array"}, {new StringArrayProperty4(), "Array"},
    };
    for (const auto& s : signatures) {
        // This check does not leave the test when it fails, so the delete below still runs for
        // each object. The delete goes through the base type and relies on its virtual destructor.
        EXPECT_EQ(str(s.first->GetSignature()), s.second);
        delete s.first;
    }
}

TEST(RecordFieldKinds, ANumberWithoutItsBytesFailsWithoutMoving)
{
    Int32Property int32;
    Qv::s32 value = 77;
    // One byte short of the four needed. The read is all or nothing: it does not take the three
    // bytes, and both the value and the position stay as they were, so a caller could still try
    // something else there.
    ReadBuffer reader = readerOf({1, 2, 3});
    EXPECT_FALSE(int32.Read(reader, value));
    EXPECT_EQ(value, 77);
    EXPECT_EQ(reader.GetPosition(), 0);

    Int64Property int64;
    Qv::s64 wide = 5;
    // The same rule at eight bytes, again one short.
    ReadBuffer seven = readerOf({1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(int64.Read(seven, wide));
    EXPECT_EQ(wide, 5);
    EXPECT_EQ(seven.GetPosition(), 0);

    UInt8Property byte;
    Qv::u8 small = 9;
    ReadBuffer none = readerOf({});
    EXPECT_FALSE(byte.Read(none, small));
    EXPECT_EQ(small, 9);
}

TEST(RecordFieldKinds, StringForms)
{
    // Two kinds differ in the width of the length, one byte or two, and two in ownership: the
    // views refer to characters held elsewhere, the String kind holds a copy.
    ConstStringProperty1L view1;
    ConstStringProperty2L view2;
    StringProperty2L owned;

    EXPECT_EQ(written(view1, view("abc")), (Bytes{3, 'a', 'b', 'c'}));
    EXPECT_EQ(view1.GetSize(view("abc")), 4);
    EXPECT_EQ(written(view2, view("abc")), (Bytes{0, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(view2.GetSize(view("abc")), 5);
    EXPECT_EQ(written(owned, Qv::String("abc")), (Bytes{0, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(owned.GetSize(Qv::String("abc")), 5);
    // A null text is written as a bare length of zero, in as many bytes as the kind's length
    // takes.
    EXPECT_EQ(written(view2, Qv::ConstString()), (Bytes{0, 0}));
    EXPECT_EQ(written(view1, Qv::ConstString()), (Bytes{0}));

    // A 300-byte text in the one-byte form: FF and its first 255 bytes, and
    // the size is what is written.
    std::string longText(300, 'x');
    // Marks the two sides of the cut: 'y' is the last byte that fits into 255 and 'z' the first
    // one dropped.
    longText[254] = 'y';
    longText[255] = 'z';
    const Bytes longBytes = written(view1, view(longText.c_str()));
    ASSERT_EQ(longBytes.size(), 256u);
    EXPECT_EQ(longBytes[0], 0xFF);
    // Index 255 here is index 254 of the text, because the length byte comes first.
    EXPECT_EQ(longBytes[255], 'y');
    // The size has to count the cut text, 1 + 255, and not the 300 bytes given. A size taken from
    // the full text would disagree with what is written.
    EXPECT_EQ(view1.GetSize(view(longText.c_str())), 256);

    // A view reads without copying: it points into the read data.
    ReadBuffer reader = readerOf({0, 3, 'a', 'b', 'c'});
    Qv::ConstString readView;
    ASSERT_TRUE(view2.Read(reader, readView));
    EXPECT_EQ(str(readView), "abc");
    // The two bytes skipped are the length. As the view points into the read data, it may be used
    // only while that data lives.
    EXPECT_EQ(readView.chars(), reader.GetData() + 2);
    ReadBuffer again = readerOf({0, 3, 'a', 'b', 'c'});
    Qv::String readCopy;
    ASSERT_TRUE(owned.Read(again, readCopy));
    EXPECT_EQ(str(readCopy), "abc");
    // The owned text has its characters elsewhere, so it does not depend on the read data.
    EXPECT_NE(readCopy.chars(), again.GetData() + 2);

    // A length of 5 with 2 bytes left reads those 2 and ends at the end.
    ReadBuffer cut = readerOf({5, 'h', 'i'});
    ASSERT_TRUE(view1.Read(cut, readView));
    EXPECT_EQ(str(readView), "hi");
    EXPECT_EQ(cut.GetPosition(), 3);
    // A two-byte length with one byte left: the empty text at the end.
    ReadBuffer half = readerOf({0});
    // The old text is put back before each of these reads, so an empty result must come from the
    // read itself.
    readView = view("old");
    ASSERT_TRUE(view2.Read(half, readView));
    EXPECT_EQ(readView.length(), 0);
    // Allows 0 or 1: whether the lone byte is consumed is left open, but the position may not pass
    // the end.
    EXPECT_LE(half.GetPosition(), 1);

    // 00 00 is the null text, which is not valid; the records' empty default
    // is.
    ReadBuffer zero = readerOf({0, 0});
    readView = view("old");
    ASSERT_TRUE(view2.Read(zero, readView));
    // The pointer itself is null, which is more than a length of zero. IsValid depends on this
    // difference, as the next checks show.
    EXPECT_EQ(readView.chars(), nullptr);
    EXPECT_EQ(readView.length(), 0);
    EXPECT_FALSE(view2.IsValid(readView));
    EXPECT_TRUE(view2.IsValid(Qv::ConstString(PropertyEmptyText())));
    ReadBuffer zeroOwned = readerOf({0, 0});
    readCopy = Qv::String("old");
    ASSERT_TRUE(owned.Read(zeroOwned, readCopy));
    EXPECT_TRUE(readCopy.isNull());
    EXPECT_FALSE(owned.IsValid(readCopy));

    // At the end of the data a read succeeds with the empty text and
    // consumes nothing.
    ReadBuffer end = readerOf({});
    readView = view("old");
    // Succeeding with no bytes left means that a missing text cannot be noticed from the result
    // alone; numbers fail in the same place.
    EXPECT_TRUE(view1.Read(end, readView));
    EXPECT_EQ(readView.chars(), nullptr);
    EXPECT_EQ(end.GetPosition(), 0);
    readCopy = Qv::String("old");
    EXPECT_TRUE(owned.Read(end, readCopy));
    EXPECT_TRUE(readCopy.isNull());
    EXPECT_EQ(end.GetPosition(), 0);

    // Text: the text itself; a null text gives a null string. Any text
    // parses; equality is by bytes, and null equals only null.
    EXPECT_EQ(str(view1.ToString(view("abc"))), "abc");
    EXPECT_TRUE(view1.ToString(Qv::ConstString()).isNull());
    EXPECT_TRUE(view1.IsValid(Qv::PureString("")));
    const Qv::ConstString member = view("abc");
    EXPECT_TRUE(view1.IsEqual(&member, "abc"));
    EXPECT_FALSE(view1.IsEqual(&member, "ABC"));
    const Qv::ConstString nullMember;
    EXPECT_TRUE(view1.IsEqual(&nullMember, Qv::PureString()));
    // A text of length zero with a real pointer is empty but not null, so it does not equal the
    // null member. The owned kind below is held to all four pairings of null and empty.
    EXPECT_FALSE(view1.IsEqual(&nullMember, Qv::PureString("", 0)));
    const Qv::String ownedMember("abc");
    EXPECT_TRUE(owned.IsEqual(&ownedMember, "abc"));
    EXPECT_FALSE(owned.IsEqual(&ownedMember, "ab"));
    const Qv::String nullOwned;
    const Qv::String emptyOwned("");
    EXPECT_TRUE(owned.IsEqual(&nullOwned, Qv::PureString()));
    EXPECT_FALSE(owned.IsEqual(&nullOwned, Qv::PureString("", 0)));
    EXPECT_TRUE(owned.IsEqual(&emptyOwned, Qv::PureString("", 0)));
    EXPECT_FALSE(owned.IsEqual(&emptyOwned, Qv::PureString()));
    // Kept in a named string because the view parsed from it points straight at these characters
    // and would dangle once they were gone.
    const std::string source = "parsed";
    Qv::ConstString parsedView;
    EXPECT_TRUE(view2.ParseValue(Qv::PureString(source.c_str()), parsedView));
    EXPECT_EQ(parsedView.chars(), source.c_str());
    Qv::String parsedCopy;
    EXPECT_TRUE(owned.ParseValue(Qv::PureString(source.c_str()), parsedCopy));
    // The owned kind makes its own copy, so the source may go away after parsing.
    EXPECT_NE(parsedCopy.chars(), source.c_str());
    EXPECT_EQ(str(parsedCopy), "parsed");
}

TEST(RecordFieldKinds, ByteListsAndFixedArrays)
{
    ByteListProperty bytes;
    Qv::DynamicArray<Qv::s8> list;
    list.add(1);
    list.add(-1);
    // Four bytes of count, then one byte for each element, 6 in all. An empty list still writes
    // its count.
    EXPECT_EQ(written(bytes, list), (Bytes{0, 0, 0, 2, 0x01, 0xFF}));
    EXPECT_EQ(bytes.GetSize(list), 6);
    EXPECT_EQ(written(bytes, Qv::DynamicArray<Qv::s8>()), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(bytes.GetSize(Qv::DynamicArray<Qv::s8>()), 4);
    Qv::DynamicArray<Qv::s8> back;
    ReadBuffer listReader = readerOf({0, 0, 0, 2, 0x01, 0xFF});
    ASSERT_TRUE(bytes.Read(listReader, back));
    ASSERT_EQ(back.getCount(), 2);
    EXPECT_EQ(back[1], -1);

    Int64ArrayProperty8 numbers;
    Int64ArrayProperty8::C three;
    three.add(1);
    three.add(-1);
    three.add(0x0102030405060708ll);
    // 4 bytes of count and three elements of 8 give 28. The count is that of the elements held,
    // not the capacity of 8, and unused places are not written.
    EXPECT_EQ(numbers.GetSize(three), 28);
    const Bytes threeBytes = written(numbers, three);
    ASSERT_EQ(threeBytes.size(), 28u);
    // The first twelve bytes are the count, 3, and the first element, 1, both most significant
    // byte first.
    EXPECT_EQ(Bytes(threeBytes.begin(), threeBytes.begin() + 12), (Bytes{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1}));

    ConstStringArrayProperty4 views;
    ConstStringArrayProperty4::C texts;
    texts.add(view("a"));
    texts.add(view("bc"));
    // Count 4, then "a" with its two-byte length 3, and "bc" with its own 4: 11 together.
    EXPECT_EQ(views.GetSize(texts), 4 + 3 + 4);
    EXPECT_EQ(written(views, texts), (Bytes{0, 0, 0, 2, 0, 1, 'a', 0, 2, 'b', 'c'}));
    StringArrayProperty4 owned;
    StringArrayProperty4::C ownedTexts;
    ownedTexts.add(Qv::String("a"));
    ownedTexts.add(Qv::String("bc"));
    EXPECT_EQ(owned.GetSize(ownedTexts), 11);
    StringArrayProperty4::C ownedBack;
    ReadBuffer ownedReader = readerOf(written(owned, ownedTexts));
    ASSERT_TRUE(owned.Read(ownedReader, ownedBack));
    ASSERT_EQ(ownedBack.getCount(), 2);
    EXPECT_EQ(str(ownedBack[1]), "bc");

    // Counts: 0 succeeds empty; a 3-byte tail fails and empties an array
    // that held elements; 9 for an Int64 array of 8 fails, empty, even when
    // the bytes are there.
    Int64ArrayProperty8::C held = three;
    // The array is refilled from three before each case, so a count of 0 afterwards shows that the
    // read emptied it, whether it succeeded or failed.
    ReadBuffer zero = readerOf({0, 0, 0, 0});
    EXPECT_TRUE(numbers.Read(zero, held));
    EXPECT_EQ(held.getCount(), 0);
    held = three;
    ReadBuffer tail = readerOf({0, 0, 0});
    EXPECT_FALSE(numbers.Read(tail, held));
    EXPECT_EQ(held.getCount(), 0);
    Bytes nine = {0, 0, 0, 9};
    // All 72 bytes of nine elements are present, so the refusal comes from the capacity of 8 and
    // not from missing data.
    nine.insert(nine.end(), 9 * 8, 0x11);
    held = three;
    ReadBuffer tooMany = readerOf(nine);
    EXPECT_FALSE(numbers.Read(tooMany, held));
    EXPECT_EQ(held.getCount(), 0);
    // A count the bytes left cannot hold fails before anything is appended.
    Qv::DynamicArray<Qv::s8> stale;
    stale.add(4);
    // The count is 4294967295 with two bytes left. Trusting it would mean a huge loop or
    // allocation, and taken as a signed number it would be -1.
    ReadBuffer huge = readerOf({0xFF, 0xFF, 0xFF, 0xFF, 1, 2});
    EXPECT_FALSE(bytes.Read(huge, stale));
    EXPECT_EQ(stale.getCount(), 0);
    ConstStringArrayProperty4::C strings;
    // Five empty texts of two bytes each, all present, against a capacity of 4. Here too the count
    // is what fails.
    ReadBuffer fiveStrings = readerOf({0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(views.Read(fiveStrings, strings));
    EXPECT_EQ(strings.getCount(), 0);

    // An array's text is "Array" whatever it holds; it compares equal to no
    // text, and is not a basic kind.
    EXPECT_EQ(str(bytes.ToString(list)), "Array");
    EXPECT_EQ(str(numbers.ToString(three)), "Array");
    EXPECT_EQ(str(owned.ToString(StringArrayProperty4::C())), "Array");
    // Not equal even to its own text, so IsEqual on an array says nothing about its contents.
    EXPECT_FALSE(numbers.IsEqual(&three, "Array"));
    EXPECT_FALSE(numbers.IsBasicProperty());
    EXPECT_TRUE(UInt32Property().IsBasicProperty());
    EXPECT_TRUE(ConstStringProperty1L().IsBasicProperty());
}

TEST(RecordFieldKinds, NumberTextsParseWholeAndCutToTheWidth)
{
    struct Case {
        const char* text;
        bool ok;
        Qv::u64 expected; // the value's bits (unchanged 0xEE.. on failure)
    };
    // A value that no row below expects from a successful parse, so a failed parse that still
    // wrote something would show.
    const Qv::u32 keep32 = 0xEEEEEEEEu;
    // The prefix picks the base, so "010" is 8. A blank is accepted in front but not behind. A
    // number too large for the field is not an error: 4294967296 is 2 to the power of 32 and
    // leaves 0, and a text beyond 64 bits gives all ones.
    const Case u32Cases[] = {
        {"0x1F", true, 31},          {"-1", true, 4294967295u}, {"0x10", true, 16},  {"010", true, 8},
        {"12 ", false, keep32},      {"", false, keep32},       {" 7", true, 7},     {"abc", false, keep32},
        {"1e3", false, keep32},      {"4294967296", true, 0},   {"+5", true, 5},     {"0x", false, keep32},
        {"99999999999999999999999", true, 0xFFFFFFFFu},
    };
    UInt32Property u32;
    for (const Case& c : u32Cases) {
        Qv::u32 value = keep32;
        EXPECT_EQ(u32.ParseValue(Qv::PureString(c.text), value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, static_cast<Qv::u32>(c.expected)) << '"' << c.text << '"';
        // IsValid must agree with ParseValue on each row, so text it accepts can also be parsed.
        EXPECT_EQ(u32.IsValid(Qv::PureString(c.text)), c.ok) << '"' << c.text << '"';
    }

    Qv::u8 byte = 1;
    EXPECT_TRUE(UInt8Property().ParseValue("300", byte));
    // 300 - 256 = 44. The cut is silent, so a successful parse does not prove that the number
    // fitted.
    EXPECT_EQ(byte, 44);
    Qv::s8 signedByte = 1;
    EXPECT_TRUE(Int8Property().ParseValue("200", signedByte));
    // 200 is above 127, so its byte reads as 200 - 256 = -56.
    EXPECT_EQ(signedByte, -56);
    Qv::u16 word = 1;
    EXPECT_TRUE(UInt16Property().ParseValue("70000", word));
    EXPECT_EQ(word, 70000 - 65536);
    Qv::s32 int32 = 1;
    EXPECT_TRUE(Int32Property().ParseValue("4294967295", int32));
    // 4294967295 is 32 one-bits, which a signed field reads as -1.
    EXPECT_EQ(int32, -1);
    EXPECT_FALSE(Int32Property().ParseValue("12 ", int32));
    EXPECT_EQ(int32, -1);
    Qv::s64 int64 = 1;
    // The smallest value has no positive counterpart in 64 bits, so parsing the digits as a signed
    // number and negating them would overflow.
    EXPECT_TRUE(Int64Property().ParseValue("-9223372036854775808", int64));
    EXPECT_EQ(int64, std::numeric_limits<Qv::s64>::min());
    Qv::u64 u64 = 1;
    EXPECT_TRUE(UInt64Property().ParseValue("18446744073709551615", u64));
    EXPECT_EQ(u64, std::numeric_limits<Qv::u64>::max());

    Float32Property f32;
    float f = 2.0f;
    // The exponent form that the integer kinds refuse is accepted here, but trailing blanks and an
    // empty text are refused by both.
    EXPECT_TRUE(f32.ParseValue("1e3", f));
    EXPECT_EQ(f, 1000.0f);
    EXPECT_FALSE(f32.ParseValue("abc", f));
    // Still the 1000 from the earlier parse, so a refusal leaves the field alone.
    EXPECT_EQ(f, 1000.0f);
    EXPECT_FALSE(f32.ParseValue("1.5 ", f));
    EXPECT_FALSE(f32.ParseValue("", f));
    EXPECT_EQ(f, 1000.0f);
    EXPECT_TRUE(f32.ParseValue("-inf", f));
    EXPECT_TRUE(std::isinf(f));
}

TEST(RecordFieldKinds, NumberTextsAndEquality)
{
    EXPECT_EQ(str(Int8Property().ToString(Qv::s8(-5))), "-5");
    // The lowest values are tried at 8, 32 and 64 bits because negating them within their own
    // width overflows.
    EXPECT_EQ(str(Int8Property().ToString(Qv::s8(-128))), "-128");
    EXPECT_EQ(str(UInt8Property().ToString(Qv::u8(255))), "255");
    EXPECT_EQ(str(UInt64Property().ToString(std::numeric_limits<Qv::u64>::max())), "18446744073709551615");
    EXPECT_EQ(str(Int64Property().ToString(std::numeric_limits<Qv::s64>::min())), "-9223372036854775808");
    EXPECT_EQ(str(Int32Property().ToString(std::numeric_limits<Qv::s32>::min())), "-2147483648");
    EXPECT_EQ(str(UInt32Property().ToString(0u)), "0");

    Float32Property f32;
    EXPECT_EQ(str(f32.ToString(0.5f)), "0.500000");
    EXPECT_EQ(str(f32.ToString(-2.0f)), "-2.000000");
    // Large values are written out in full with six decimals and no exponent. This one can be held
    // exactly by a float, so the digits are exact too.
    EXPECT_EQ(str(f32.ToString(1e10f)), "10000000000.000000");
    EXPECT_EQ(str(f32.ToString(std::numeric_limits<float>::infinity())), "inf");
    EXPECT_EQ(str(f32.ToString(std::numeric_limits<float>::quiet_NaN())), "nan");
    // An infinity's exponent with a nonzero fraction whose top bit is clear, which makes it a
    // signalling NaN. The bits are copied in with memcpy, since no float literal gives them.
    const std::uint32_t specialBits = 0x7F800001u;
    float special;
    std::memcpy(&special, &specialBits, 4);
    EXPECT_EQ(str(f32.ToString(special)), "specNaN");

    const float half = 0.5f;
    // The numbers are compared, not the texts: the field itself would print as "0.500000".
    EXPECT_TRUE(f32.IsEqual(&half, "0.50"));
    EXPECT_FALSE(f32.IsEqual(&half, "0.51"));
    const float negativeZero = -0.0f;
    // Negative zero equals zero under floating-point comparison.
    EXPECT_TRUE(f32.IsEqual(&negativeZero, "0"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN is unequal to everything, itself included, so the field does not match its own text.
    EXPECT_FALSE(f32.IsEqual(&nan, "nan"));
    const Qv::s32 ten = 10;
    EXPECT_TRUE(Int32Property().IsEqual(&ten, "0xA"));
    // The trailing blank makes the parse fail, and a text that does not parse equals no value.
    EXPECT_FALSE(Int32Property().IsEqual(&ten, "0xA "));
    const Qv::u8 fortyFour = 44;
    // The text is cut to the field's width before the comparison, 300 - 256 = 44, so different
    // texts can equal the same field.
    EXPECT_TRUE(UInt8Property().IsEqual(&fortyFour, "300"));
}

TEST(RecordFieldKinds, ConfigurationLines)
{
    EXPECT_EQ(savedText(UInt32Property(), "Priority", 5u), "Priority = \"5\"\n");
    EXPECT_EQ(savedText(Int8Property(), "Small", Qv::s8(-5)), "Small = \"-5\"\n");
    EXPECT_EQ(savedText(ConstStringProperty1L(), "Name", view("a b")), "Name = \"a b\"\n");
    // A null text is saved as a bare NULL without quotes and an empty one as a pair of quotes, so
    // the configuration keeps them apart.
    EXPECT_EQ(savedText(ConstStringProperty2L(), "Name", Qv::ConstString()), "Name = NULL\n");
    EXPECT_EQ(savedText(StringProperty2L(), "Name", Qv::String()), "Name = NULL\n");
    EXPECT_EQ(savedText(ConstStringProperty2L(), "Name", Qv::ConstString(PropertyEmptyText())), "Name = \"\"\n");

    // Arrays: one quoted line per element at one more level; an empty array
    // is the opening and the closing line.
    Int64ArrayProperty8::C numbers;
    numbers.add(-1);
    numbers.add(2);
    // Each element has a line of its own, indented by one tab, with neither an index nor a
    // separator.
    EXPECT_EQ(savedText(Int64ArrayProperty8(), "IntProperty", numbers), "IntProperty = [\n\t\"-1\"\n\t\"2\"\n]\n");
    EXPECT_EQ(savedText(StringArrayProperty4(), "StrProperties", StringArrayProperty4::C()), "StrProperties = [\n]\n");

    // Loading: a number or a string parses the node's text; a view then
    // points into the configuration's text.
    ParsedConfig config("Priority = \"7\" Name = \"abc\" Bad = \"7x\" IntProperty = [ \"3\" \"-4\" ] "
                        "Strings = [ \"x\" \"y\" \"z\" \"w\" \"v\" ] Bytes = [ 1 x ]");
    ConfigPosition priority = config.First();
    Qv::u32 number = 0;
    EXPECT_TRUE(UInt32Property().LoadFromConfig(priority, number));
    EXPECT_EQ(number, 7u);
    Qv::ConstString name;
    EXPECT_TRUE(ConstStringProperty1L().LoadFromConfig(priority.GetNext(), name));
    EXPECT_EQ(str(name), "abc");
    // Third node: "7x" starts with a digit but does not parse as a whole, so it is refused.
    EXPECT_FALSE(UInt32Property().LoadFromConfig(priority.GetNext().GetNext(), number));
    EXPECT_EQ(number, 7u);
    ConfigPosition array = priority.GetNext().GetNext().GetNext();
    Int64ArrayProperty8::C loaded;
    ASSERT_TRUE(Int64ArrayProperty8().LoadFromConfig(array, loaded));
    ASSERT_EQ(loaded.getCount(), 2);
    EXPECT_EQ(loaded[1], -4);
    // More children than a fixed array holds: refused, never stored past
    // its capacity.
    ConstStringArrayProperty4::C strings;
    // Five children against a capacity of 4.
    EXPECT_FALSE(ConstStringArrayProperty4().LoadFromConfig(array.GetNext(), strings));
    // Only the upper bound is checked, as what a refused load leaves in the array is not fixed
    // here.
    EXPECT_LE(strings.getCount(), 4);
    // An element that does not parse fails the load.
    Qv::DynamicArray<Qv::s8> bytes;
    EXPECT_FALSE(ByteListProperty().LoadFromConfig(array.GetNext().GetNext(), bytes));
    // A missing node loads the empty array.
    loaded.add(9);
    // A default position stands for a node that is not there. The load succeeds and drops the old
    // elements, including the 9 just added, so the result alone does not tell a missing node from
    // an empty array.
    EXPECT_TRUE(Int64ArrayProperty8().LoadFromConfig(ConfigPosition(), loaded));
    EXPECT_EQ(loaded.getCount(), 0);
    bytes.add(1);
    EXPECT_TRUE(ByteListProperty().LoadFromConfig(ConfigPosition(), bytes));
    EXPECT_EQ(bytes.getCount(), 0);
}

TEST(RecordFieldKinds, HashBytesAreTheValuesInMemoryOrder)
{
    // Least significant byte first, the opposite of the binary form: 0x1234 hashes as 34 12 but is
    // written as 12 34. Hashing the written bytes would therefore give another result.
    EXPECT_EQ(hashedBetweenMarkers(UInt32Property(), 1u), hashedBetweenMarkers(Bytes{1, 0, 0, 0}));
    EXPECT_EQ(hashedBetweenMarkers(UInt16Property(), Qv::u16(0x1234)), hashedBetweenMarkers(Bytes{0x34, 0x12}));
    EXPECT_EQ(hashedBetweenMarkers(Int64Property(), Qv::s64(-2)),
              hashedBetweenMarkers(Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(hashedBetweenMarkers(Float32Property(), 1.0f), hashedBetweenMarkers(Bytes{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(hashedBetweenMarkers(BoolProperty(), true), hashedBetweenMarkers(Bytes{1}));

    // Texts: their bytes, no length; the empty text adds nothing.
    EXPECT_EQ(hashedBetweenMarkers(ConstStringProperty1L(), view("ab")), hashedBetweenMarkers(Bytes{'a', 'b'}));
    EXPECT_EQ(hashedBetweenMarkers(StringProperty2L(), Qv::String("ab")), hashedBetweenMarkers(Bytes{'a', 'b'}));
    // A null text and an empty one both add nothing, so the hash cannot tell them apart.
    EXPECT_EQ(hashedBetweenMarkers(ConstStringProperty2L(), Qv::ConstString()), hashedBetweenMarkers(Bytes{}));
    EXPECT_EQ(hashedBetweenMarkers(StringProperty2L(), Qv::String("")), hashedBetweenMarkers(Bytes{}));

    // Arrays: the elements, no count; an empty array adds nothing.
    Qv::DynamicArray<Qv::s8> list;
    list.add(1);
    list.add(-1);
    EXPECT_EQ(hashedBetweenMarkers(ByteListProperty(), list), hashedBetweenMarkers(Bytes{1, 0xFF}));
    EXPECT_EQ(hashedBetweenMarkers(ByteListProperty(), Qv::DynamicArray<Qv::s8>()), hashedBetweenMarkers(Bytes{}));
    ConstStringArrayProperty4::C texts;
    texts.add(view("a"));
    texts.add(view("bc"));
    // With no lengths or count between them, "a" and "bc" feed the same three bytes as "ab" and
    // "c" would.
    EXPECT_EQ(hashedBetweenMarkers(ConstStringArrayProperty4(), texts), hashedBetweenMarkers(Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(hashedBetweenMarkers(Int64ArrayProperty8(), Int64ArrayProperty8::C()), hashedBetweenMarkers(Bytes{}));

    // Data: the bytes, or one zero byte without a buffer.
    EXPECT_EQ(hashedBetweenMarkers(DataProperty(), RCOReference<DataBuffer>()), hashedBetweenMarkers(Bytes{0}));
    EXPECT_EQ(hashedBetweenMarkers(DataProperty(), DataBuffer::Copy("xy", 2)), hashedBetweenMarkers(Bytes{'x', 'y'}));
}

TEST(RecordFieldKinds, DataSourcesGiveDefaultsTextsAndNumberedElements)
{
    FakeSource source;
    // The last constructor argument is the default that a load gives for an absent name, as the
    // 1000000 below shows.
    UInt32Property priority(0, "Priority", -1, PropertySetter(), PropertyGetter(), 0, 65535, false, 1000000u);
    Qv::u32 value = 5;
    source.missing.insert("Priority");
    EXPECT_TRUE(priority.LoadFromDataSource(&source, "Priority", value));
    EXPECT_EQ(value, 1000000u);
    source.missing.clear();
    source.texts["Priority"] = "0x10";
    EXPECT_TRUE(priority.LoadFromDataSource(&source, "Priority", value));
    EXPECT_EQ(value, 16u);
    source.texts["Priority"] = "x";
    EXPECT_FALSE(priority.LoadFromDataSource(&source, "Priority", value));
    // Still the 16 from the load before: a text that does not parse fails the load and is not
    // replaced by the default.
    EXPECT_EQ(value, 16u);

    // Texts: an owned text copies the source's text; a view takes only its
    // default, since the source's text does not outlive the call.
    StringProperty2L owned(0, "Title", -1, PropertySetter(), PropertyGetter(), 0, 65535, false, Qv::String("t"));
    Qv::String title;
    source.texts["Title"] = "board";
    EXPECT_TRUE(owned.LoadFromDataSource(&source, "Title", title));
    EXPECT_EQ(str(title), "board");
    ConstStringProperty1L viewed(0, "Title", -1, PropertySetter(), PropertyGetter(), 0, 65535, false,
                                 Qv::ConstString("t"));
    Qv::ConstString titleView;
    // Refused although the source has a text for "Title". A view of it would point into the
    // temporary string that GetText returned.
    EXPECT_FALSE(viewed.LoadFromDataSource(&source, "Title", titleView));
    source.missing.insert("Title");
    EXPECT_TRUE(viewed.LoadFromDataSource(&source, "Title", titleView));
    // The default is a literal, so a view of it stays valid.
    EXPECT_EQ(str(titleView), "t");
    source.missing.clear();

    // A fixed array loads exactly its capacity of numbered names; a name the
    // source lacks gives the element's default.
    Int64ArrayProperty8 numbers(0, "IntProperties", -1, PropertySetter(), PropertyGetter(), 0, 65535, false,
                                Int64ArrayProperty8::C());
    for (int i = 0; i < 8; ++i)
        source.texts["IntProperties" + std::to_string(i)] = std::to_string(i * 10);
    source.missing.insert("IntProperties3");
    // Clears the names logged by the loads above, so the count below covers this array alone.
    source.asked.clear();
    Int64ArrayProperty8::C loaded;
    // An old element that has to go: if it stayed, the count would not be 8.
    loaded.add(99);
    ASSERT_TRUE(numbers.LoadFromDataSource(&source, "IntProperties", loaded));
    ASSERT_EQ(loaded.getCount(), 8);
    // The absent fourth element becomes the default 0 instead of 30 and keeps its place, so the
    // later ones do not move up.
    EXPECT_EQ(loaded[3], 0);
    EXPECT_EQ(loaded[7], 70);
    // Eight names less the absent one, because its default is used without fetching a text.
    EXPECT_EQ(source.asked.size(), 7u);

    // The byte list: one element per entry the source offers.
    source.count = 3;
    source.texts[""] = "-3";
    Qv::DynamicArray<Qv::s8> list;
    ASSERT_TRUE(ByteListProperty().LoadFromDataSource(&source, "Order", list));
    ASSERT_EQ(list.getCount(), 3);
    EXPECT_EQ(list[2], -3);
    // One call for the whole list, not one for each element. The counter was not reset, so this
    // also shows that the fixed array above loaded without BeginArray.
    EXPECT_EQ(source.begins, 1);
}
