/*
 * Pins down, with GoogleTest, how property objects turn typed values into bytes, text, config
 * nodes and hashes and read them back, with much weight on short, oversized and malformed input. A
 * property describes the form, while the value is a separate object that it fills or writes. The
 * small helpers move bytes and strings between the library's types and standard ones, so that
 * results can be compared as plain lists. Many expectations build on what earlier lines left in a
 * value, so reordering statements within a test can change its meaning.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Process/PlatformLib/ConfigFile.h"
#include "Process/PlatformLib/Hash.h"
#include "Process/PlatformLib/LoggerSection.h"
#include "Process/PlatformLib/Properties.h"
#include "section_test_records.h"

using namespace PlatformLib;

namespace {

using PropBytes = std::vector<unsigned char>;

// Takes the bytes from the start up to GetLength(), wherever the write position stands. They are
// unsigned so that they compare directly with literals such as 0xFF.
PropBytes propBytes(const DataBuffer& buffer)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer.GetData());
    return PropBytes(p, p + buffer.GetLength());
}

// Tests pass temporary byte lists that die at the end of the statement, so the reader has to hold
// its own copy and not point into the vector.
ReadBuffer propReader(const PropBytes& bytes)
{
    return ReadBuffer(DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
}

// Goes by the stored length and not by a terminator. Null and empty strings both come out as "",
// so tests that need to tell them apart must use something else, such as IsValid.
std::string propStr(const Qv::PureString& s)
{
    return s.length() > 0 ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

// The bytes a property writes for a value.
template<class P>
PropBytes propWrite(const P& property, const typename P::ValueType& value)
{
    RCOReference<WriteBuffer> buffer(new WriteBuffer());
    property.Write(*buffer, value);
    // Checks on each write that GetSize announces exactly what Write produces. EXPECT is needed
    // here because a fatal ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(buffer->GetLength(), property.GetSize(value));
    return propBytes(*buffer);
}

// A data source of fixed texts that records what it is asked.
class PropFakeSource : public DataSource {
public:
    void BeginArray() override { ++begins; }
    void NextElement() override { ++nexts; }
    int GetCount() override { return count; }
    // A name in defaults is reported as defaulted. The question is not recorded in asked, which
    // lists GetText calls only.
    int IsDefault(const Qv::PureString& name) override { return defaults.count(propStr(name)) ? 1 : 0; }
    Qv::String GetText(const Qv::PureString& name) override
    {
        asked.push_back(propStr(name));
        // The map's operator[] adds an empty text for an unknown name, so a missing entry reads as
        // "" and does not fail.
        const std::string& text = texts[propStr(name)];
        return Qv::String(text.data(), static_cast<Qv::s32>(text.size()));
    }

    std::map<std::string, std::string> texts;
    std::set<std::string> defaults;
    std::vector<std::string> asked;
    // One by default, which is enough for a single section to load. Tests set it to zero for a
    // source without data, or higher for array elements.
    int count = 1;
    int begins = 0;
    int nexts = 0;
};

} // namespace

TEST(PlatformProperty, BoolTextsAlwaysParse)
{
    BoolProperty property;
    // Numbers other than zero count as true, letter case is ignored, and unknown words are false.
    // "true!" shows that the whole text must match, not just its start.
    const std::pair<const char*, bool> cases[] = {{"TRUE", true}, {"true", true}, {"tRuE", true}, {"2", true},
                                                   {"-1", true},   {"0", false},   {"yes", false}, {"", false},
                                                   {"true!", false}};
    for (const auto& c : cases) {
        // Starts from the opposite of the expected result, so a parse that returned true without
        // storing anything would be caught.
        bool value = !c.second;
        EXPECT_TRUE(property.ParseValue(c.first, value)) << c.first;
        EXPECT_EQ(value, c.second) << c.first;
    }
    Qv::DynamicArray<Qv::String> list;
    // The stale entry must be gone afterwards: the count of two below shows that the list is
    // replaced, not appended to.
    list.add(Qv::String("stale"));
    property.GetValueList(list);
    ASSERT_EQ(list.getCount(), 2);
    EXPECT_EQ(propStr(list[0]), "True");
    EXPECT_EQ(propStr(list[1]), "False");
    EXPECT_EQ(propStr(property.ToString(true)), "true");
    EXPECT_EQ(propWrite(property, true), (PropBytes{1}));
    bool read = false;
    // A byte other than 1 still reads as true, although writing true gives exactly 1.
    ReadBuffer reader = propReader({0x7F});
    EXPECT_TRUE(property.Read(reader, read));
    EXPECT_TRUE(read);
}

TEST(PlatformProperty, NumbersParseWholeTextsAndCutToTheirWidth)
{
    Int8Property int8;
    Qv::s8 small = 5;
    // 300 is 0x12C and its low byte 0x2C is 44, so an oversized number is cut to the width and
    // still counts as parsed.
    EXPECT_TRUE(int8.ParseValue("300", small));
    EXPECT_EQ(small, 44);
    // Digits followed by letters are refused as a whole, and the 44 from the parse before stays in
    // place.
    EXPECT_FALSE(int8.ParseValue("12abc", small));
    EXPECT_EQ(small, 44);
    EXPECT_FALSE(int8.IsValid(Qv::PureString("x")));
    EXPECT_TRUE(int8.IsValid(Qv::PureString("-7")));

    UInt16Property u16;
    Qv::u16 word = 0;
    // 70000 - 65536 = 4464 remains after the cut to sixteen bits.
    EXPECT_TRUE(u16.ParseValue("70000", word));
    EXPECT_EQ(word, 70000 & 0xFFFF);

    UInt64Property u64;
    Qv::u64 wide = 0;
    // The largest unsigned value must survive both ways, which a detour through a signed 64-bit
    // number would break.
    EXPECT_TRUE(u64.ParseValue("18446744073709551615", wide));
    EXPECT_EQ(wide, ~Qv::u64(0));
    EXPECT_EQ(propStr(u64.ToString(wide)), "18446744073709551615");

    Int64Property s64;
    EXPECT_EQ(propStr(s64.ToString(Qv::s64(-9))), "-9");

    Float32Property f32;
    float f = 0;
    EXPECT_TRUE(f32.ParseValue("2.5", f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_FALSE(f32.ParseValue("2.5x", f));
    EXPECT_EQ(propStr(f32.ToString(1.5f)), "1.500000");

    // Basic kinds compare a text with a value after parsing it.
    const Qv::s8 member = 44;
    // The text is cut in the same way before the comparison, so "300" equals a stored 44. A text
    // that does not parse equals nothing, as "nope" shows below.
    EXPECT_TRUE(int8.IsEqual(&member, "300"));
    EXPECT_FALSE(int8.IsEqual(&member, "45"));
    EXPECT_FALSE(int8.IsEqual(&member, "nope"));
    EXPECT_TRUE(int8.IsBasicProperty());
}

TEST(PlatformProperty, NumberBytesAndSignatures)
{
    // The LE kinds put the lowest byte first and the plain integer kinds the highest. Both report
    // the same signature, so a signature alone does not tell which byte order the data has.
    EXPECT_EQ(propWrite(UInt32LEProperty(), 1u), (PropBytes{1, 0, 0, 0}));
    EXPECT_EQ(propWrite(UInt32Property(), 1u), (PropBytes{0, 0, 0, 1}));
    EXPECT_EQ(propStr(UInt32LEProperty().GetSignature()), "UInt32");
    EXPECT_EQ(propStr(UInt32Property().GetSignature()), "UInt32");
    EXPECT_EQ(propWrite(UInt16LEProperty(), Qv::u16(0x0102)), (PropBytes{2, 1}));
    EXPECT_EQ(propWrite(UInt16Property(), Qv::u16(0x0102)), (PropBytes{1, 2}));
    EXPECT_EQ(propWrite(Int64Property(), Qv::s64(-2)), (PropBytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(propWrite(UInt64LEProperty(), Qv::u64(1)), (PropBytes{1, 0, 0, 0, 0, 0, 0, 0}));
    // 1.0f has the bit pattern 0x3F800000, and here its lowest byte comes first, unlike the plain
    // integer kinds.
    EXPECT_EQ(propWrite(Float32Property(), 1.0f), (PropBytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(propWrite(Int8Property(), Qv::s8(-1)), (PropBytes{0xFF}));

    // Too few bytes for the width: false, nothing consumed.
    UInt32Property u32;
    Qv::u32 value = 9;
    ReadBuffer reader = propReader({1, 2, 3});
    EXPECT_FALSE(u32.Read(reader, value));
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(reader.GetPosition(), 0);

    // Hashes take native order whatever the byte form.
    Hash a, b;
    UInt32Property().AddToHash(a, 0x01020304u);
    UInt32LEProperty().AddToHash(b, 0x01020304u);
    EXPECT_EQ(a.GetAsU32(), b.GetAsU32());
}

TEST(PlatformProperty, StringForms)
{
    StringProperty text;
    StringProperty2L text2;
    ConstStringProperty view;
    ConstStringProperty1L view1;
    ConstStringProperty2L view2;
    // Three layouts are in play: a closing zero, a two-byte length with the high byte first, and a
    // one-byte length. The length forms write no terminator.
    EXPECT_EQ(propWrite(text, Qv::String("ab")), (PropBytes{'a', 'b', 0}));
    EXPECT_EQ(propWrite(text2, Qv::String("ab")), (PropBytes{0, 2, 'a', 'b'}));
    EXPECT_EQ(propWrite(view, Qv::ConstString("ab")), (PropBytes{'a', 'b', 0}));
    EXPECT_EQ(propWrite(view1, Qv::ConstString("ab")), (PropBytes{2, 'a', 'b'}));
    EXPECT_EQ(propWrite(view2, Qv::ConstString("ab")), (PropBytes{0, 2, 'a', 'b'}));
    const std::string longText(300, 'x');
    // A one-byte length can count to 255 at most, so of 300 characters 255 are kept: 1 + 255 = 256
    // bytes.
    EXPECT_EQ(view1.GetSize(Qv::ConstString(longText.c_str())), 256);
    EXPECT_EQ(propWrite(view1, Qv::ConstString(longText.c_str())).size(), 256u);
    EXPECT_EQ(propStr(text.GetSignature()), "String");
    EXPECT_EQ(propStr(view1.GetSignature()), "ConstString");

    // A short buffer yields what is there.
    Qv::String read("old");
    ReadBuffer reader = propReader({'a', 'b'});
    EXPECT_TRUE(text.Read(reader, read));
    EXPECT_EQ(propStr(read), "ab");
    Qv::ConstString readView;
    // The length byte promises nine characters but two follow. The view is cut to those two, and
    // the read still succeeds.
    ReadBuffer cut = propReader({9, 'a', 'b'});
    EXPECT_TRUE(view1.Read(cut, readView));
    EXPECT_EQ(propStr(readView), "ab");

    // A default-constructed string is not a valid value, while an empty text is. This is a
    // difference that propStr would hide.
    EXPECT_FALSE(text.IsValid(Qv::String()));
    EXPECT_TRUE(text.IsValid(Qv::String("")));
    EXPECT_TRUE(view.HoldsViews());
    EXPECT_FALSE(text.HoldsViews());
}

TEST(PlatformProperty, DataBuffersAndTheirNullForm)
{
    DataProperty data;
    StaticDataProperty fixed;
    // Null is stored as a length of -1, which keeps it apart from an empty buffer with length
    // zero.
    const PropBytes nullBytes = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(propWrite(data, RCOReference<DataBuffer>()), nullBytes);

    // Starts out non-null so that the read has something to clear, which proves that null was
    // really stored.
    RCOReference<DataBuffer> value = DataBuffer::Copy("x", 1);
    ReadBuffer reader = propReader(nullBytes);
    EXPECT_TRUE(data.Read(reader, value));
    EXPECT_FALSE(value);
    value = DataBuffer::Copy("x", 1);
    ReadBuffer again = propReader(nullBytes);
    // The static kind refuses the null form and leaves the old buffer in place, where DataProperty
    // above accepts it.
    EXPECT_FALSE(fixed.Read(again, value));
    EXPECT_TRUE(value);

    // A length beyond the data fails; a fitting one copies (or, static,
    // views) the bytes.
    ReadBuffer longer = propReader({0, 0, 0, 3, 'a', 'b'});
    EXPECT_FALSE(data.Read(longer, value));
    // The length takes four bytes and the content two, so the position ends at 6 and the trailing
    // 'c' stays unread for whatever comes next.
    ReadBuffer fitting = propReader({0, 0, 0, 2, 'a', 'b', 'c'});
    ASSERT_TRUE(fixed.Read(fitting, value));
    EXPECT_EQ(fitting.GetPosition(), 6);
    EXPECT_EQ(std::string(value->GetData(), 2), "ab");
    // The value only refers to bytes held elsewhere, so it must not be used after the buffer
    // behind the reader is gone.
    EXPECT_FALSE(value->OwnsData());

    // Null and empty print differently, "NULL" against an empty text. Other content is printed as
    // Base64, three bytes to four characters.
    EXPECT_EQ(propStr(data.ToString(RCOReference<DataBuffer>())), "NULL");
    EXPECT_EQ(propStr(data.ToString(DataBuffer::Copy("", 0))), "");
    EXPECT_EQ(propStr(data.ToString(DataBuffer::Copy("abc", 3))), "YWJj");
    EXPECT_EQ(propStr(data.GetSignature()), "DataBuffer");
    EXPECT_FALSE(data.IsBasicProperty());

    // Hash: the bytes, one zero byte for null.
    Hash nullHash, zeroHash;
    data.AddToHash(nullHash, RCOReference<DataBuffer>());
    // The length has to be given explicitly, because the literal would count as empty if measured
    // up to its first zero.
    data.AddToHash(zeroHash, DataBuffer::Copy("\0", 1));
    EXPECT_EQ(nullHash.GetAsU32(), zeroHash.GetAsU32());

    // Raw text from a data source, not decoded.
    PropFakeSource source;
    source.texts["D"] = "YWJj";
    ASSERT_TRUE(data.LoadFromDataSource(&source, "D", value));
    EXPECT_EQ(std::string(value->GetData(), static_cast<size_t>(value->GetLength())), "YWJj");
}

TEST(PlatformProperty, WriteBufferHeaderIsChecked)
{
    WriteBufferProperty property;
    RCOReference<WriteBuffer> value;
    // All twelve header bytes are needed before any is read.
    ReadBuffer eleven = propReader(PropBytes(11, 0));
    EXPECT_FALSE(property.Read(eleven, value));
    EXPECT_EQ(eleven.GetPosition(), 0);

    // The header is three big-endian 32-bit numbers: capacity, length and write position, followed
    // by as many content bytes as the length says. A valid header keeps 0 <= position <= length <=
    // capacity, apart from the null form with -1 in the first two.
    struct Case {
        PropBytes bytes;
        bool ok;
    };
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, true}, // null
        {{0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 'a', 'b'}, true},
        {{0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 3, 'a', 'b'}, false},             // position past the length
        {{0, 0, 0, 4, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}, false}, // negative position
        {{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 'a', 'b'}, false},             // length above the capacity
        {{0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 0, 'a', 'b'}, false},             // length past the data
        {{0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0}, false},           // negative length
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        ReadBuffer reader = propReader(cases[i].bytes);
        EXPECT_EQ(property.Read(reader, value), cases[i].ok) << "case " << i;
    }
    // A huge stored capacity is not allocated.
    ReadBuffer huge = propReader({0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 1, 'z'});
    ASSERT_TRUE(property.Read(huge, value));
    EXPECT_EQ(value->GetLength(), 1);
    EXPECT_EQ(value->GetWritePosition(), 1);
    EXPECT_LE(value->GetMaxLength(), 1 + WriteBufferProperty::MaxSpareCapacity);

    RCOReference<WriteBuffer> original(new WriteBuffer(10));
    original->Write(3, "abc");
    // Moving the write position back does not shorten the buffer: length 3 and position 1 are
    // stored separately, and all three content bytes are written.
    original->SetWritePosition(1);
    const PropBytes bytes = propWrite(property, original);
    EXPECT_EQ(bytes, (PropBytes{0, 0, 0, 10, 0, 0, 0, 3, 0, 0, 0, 1, 'a', 'b', 'c'}));
    ReadBuffer reader = propReader(bytes);
    ASSERT_TRUE(property.Read(reader, value));
    EXPECT_EQ(value->GetMaxLength(), 10);
    EXPECT_EQ(value->GetLength(), 3);
    EXPECT_EQ(value->GetWritePosition(), 1);
    EXPECT_EQ(propWrite(property, RCOReference<WriteBuffer>()),
              (PropBytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST(PlatformProperty, EnumerationsByNameAndByte)
{
    EnumProperty<EnumeLogLevel> level;
    EXPECT_EQ(propStr(level.GetSignature()), "Enum<eLogLevel>");
    EXPECT_EQ(propStr(EnumProperty<EnumeLogChanelLevel>().GetSignature()), "Enum<eLogChanelLevel>");

    eLogLevel value = eLogLevel_Release;
    // 7 names no level. Read reports failure but has already stored the byte, so after a false
    // result the value must not be taken for the old one.
    ReadBuffer reader = propReader({7});
    EXPECT_FALSE(level.Read(reader, value));
    EXPECT_EQ(static_cast<int>(value), 7);
    EXPECT_FALSE(level.IsValid(value));
    EXPECT_EQ(propStr(level.ToString(value)), "");

    EXPECT_TRUE(level.ParseValue("Debug", value));
    EXPECT_EQ(value, eLogLevel_Debug);
    // Names are case-sensitive, unlike the texts for booleans. A failed parse sets the value to 0,
    // whereas a failed number parse leaves it alone.
    EXPECT_FALSE(level.ParseValue("debug", value));
    EXPECT_EQ(static_cast<int>(value), 0);
    EXPECT_EQ(propStr(level.ToString(eLogLevel_Test)), "Test");
    EXPECT_EQ(propWrite(level, eLogLevel_Debug), (PropBytes{2}));
    EXPECT_TRUE(level.IsBasicProperty());
    const eLogLevel member = eLogLevel_Test;
    EXPECT_TRUE(level.IsEqual(&member, "Test"));
    EXPECT_FALSE(level.IsEqual(&member, "Debug"));

    Qv::DynamicArray<Qv::String> names;
    level.GetValueList(names);
    // The third name belongs to the value 2, so here the list position matches the number.
    ASSERT_EQ(names.getCount(), 3);
    EXPECT_EQ(propStr(names[2]), "Debug");

    // The hash takes the value as four bytes.
    Hash a, b;
    level.AddToHash(a, eLogLevel_Debug);
    // Written data holds one byte per enumeration, but the hash takes the value widened to 32
    // bits, in the machine's own byte order.
    const Qv::s32 two = 2;
    b.Add(reinterpret_cast<const char*>(&two), 4);
    EXPECT_EQ(a.GetAsU32(), b.GetAsU32());

    EnumeLogLevel wrapper(eLogLevel_Debug);
    EXPECT_EQ(propStr(wrapper.ToString()), "Debug");
}

TEST(PlatformProperty, PairTextsSplitAtTheFirstColon)
{
    PairProperty<StringProperty, StringProperty> pair;
    Pair<Qv::String, Qv::String> value;
    // Only the first colon separates, so the second half may contain colons itself and joining the
    // halves gives the original text back.
    EXPECT_TRUE(pair.ParseValue("a:b:c", value));
    EXPECT_EQ(propStr(value.first), "a");
    EXPECT_EQ(propStr(value.second), "b:c");
    EXPECT_EQ(propStr(pair.ToString(value)), "a:b:c");
    // Without a colon the whole text becomes the first half and the second is parsed from an empty
    // text.
    EXPECT_TRUE(pair.ParseValue("alone", value));
    EXPECT_EQ(propStr(value.first), "alone");
    EXPECT_EQ(propStr(value.second), "");
    EXPECT_EQ(propStr(pair.GetSignature()), "Pair");

    // A failed second half keeps the first half that was copied.
    PairProperty<StringProperty, Int32Property> numbered;
    Pair<Qv::String, Qv::s32> n(Qv::String("old"), 5);
    EXPECT_FALSE(numbered.ParseValue("new:x", n));
    EXPECT_EQ(propStr(n.first), "new");
    EXPECT_EQ(n.second, 5);
    // The halves follow each other without a count or separator: 'k' with its closing zero, then 1
    // in four bytes.
    EXPECT_EQ(propWrite(numbered, Pair<Qv::String, Qv::s32>(Qv::String("k"), 1)), (PropBytes{'k', 0, 0, 0, 0, 1}));
    // The result is the second half's: a first half that does not parse keeps
    // its old value and does not fail the pair.
    PairProperty<Int32Property, StringProperty> keyed;
    Pair<Qv::s32, Qv::String> k(3, Qv::String("old"));
    EXPECT_TRUE(keyed.ParseValue("x:name", k));
    EXPECT_EQ(k.first, 3);
    EXPECT_EQ(propStr(k.second), "name");

    // Array and structure nodes of two children; fewer fail.
    ConfigFile config;
    const std::string text = "p = [ k 7 ] q = { a = m b = 8 } r = [ only ]";
    config.Parse(ReadBuffer(DataBuffer::Copy(text.data(), static_cast<int>(text.size()))));
    ConfigPosition p = config.GetRoot().GetFirstChild();
    EXPECT_TRUE(numbered.LoadFromConfig(p, n));
    EXPECT_EQ(propStr(n.first), "k");
    EXPECT_EQ(n.second, 7);
    // Children are taken by position, so the names a and b play no part: m becomes the first half
    // and 8 the second.
    EXPECT_TRUE(numbered.LoadFromConfig(p.GetNext(), n));
    EXPECT_EQ(propStr(n.first), "m");
    EXPECT_EQ(n.second, 8);
    EXPECT_FALSE(numbered.LoadFromConfig(p.GetNext().GetNext(), n));
}

TEST(PlatformProperty, ArrayCountsMustFitTheData)
{
    // Count FFFFFFFF with three bytes of strings: refused before reading.
    ArrayProperty<StringProperty> strings;
    Qv::DynamicArray<Qv::String> texts;
    texts.add(Qv::String("stale"));
    // Each string needs at least its terminator, so three bytes could never hold that many. The
    // unchanged capacity of 1 shows that nothing was allocated for the claimed count, though the
    // stale entry is cleared.
    ReadBuffer huge = propReader({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 0});
    EXPECT_FALSE(strings.Read(huge, texts));
    EXPECT_EQ(texts.getCount(), 0);
    EXPECT_EQ(texts.getCapacity(), 1);

    // Three UInt32 need twelve bytes, eight are there.
    ArrayProperty<UInt32Property> numbers;
    Qv::DynamicArray<Qv::u32> values;
    ReadBuffer shortData = propReader({0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2});
    EXPECT_FALSE(numbers.Read(shortData, values));
    EXPECT_EQ(values.getCount(), 0);

    // A failing element stays with those read before it.
    ArrayProperty<EnumProperty<EnumeLogLevel>> levels;
    Qv::DynamicArray<eLogLevel> read;
    // 1 is read, 7 is stored and then reported as bad, and 2 is never reached. That leaves two
    // elements, the last one being the invalid value.
    ReadBuffer bad = propReader({0, 0, 0, 3, 1, 7, 2});
    EXPECT_FALSE(levels.Read(bad, read));
    ASSERT_EQ(read.getCount(), 2);
    EXPECT_EQ(static_cast<int>(read[1]), 7);

    // A zero count is an empty array; fewer than four bytes fail.
    ReadBuffer empty = propReader({0, 0, 0, 0});
    EXPECT_TRUE(numbers.Read(empty, values));
    ReadBuffer three = propReader({0, 0, 0});
    EXPECT_FALSE(numbers.Read(three, values));

    values.add(5);
    values.add(6);
    EXPECT_EQ(propWrite(numbers, values), (PropBytes{0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6}));
    EXPECT_EQ(propStr(numbers.ToString(values)), "Array");
    // The count is not hashed.
    Hash withArray, elements;
    numbers.AddToHash(withArray, values);
    UInt32Property().AddToHash(elements, 5u);
    UInt32Property().AddToHash(elements, 6u);
    EXPECT_EQ(withArray.GetAsU32(), elements.GetAsU32());
}

TEST(PlatformProperty, EmbeddedArraysHoldAtMostTheirCapacity)
{
    using Slots = EmbeddedArrayProperty<UInt8Property, 8>;
    Slots slots(0, "Slots", -1, PropertySetter(), PropertyGetter(), 0, 65535, false, Slots::C());
    PropFakeSource source;
    // Element texts are looked up under the array name with an index appended: Slots0 holds 10 and
    // Slots7 holds 17.
    for (int i = 0; i < 8; ++i)
        source.texts["Slots" + std::to_string(i)] = std::to_string(10 + i);
    Slots::C value;
    // This old element must vanish; were it kept, the eight loaded ones would not fit.
    value.add(99);
    ASSERT_TRUE(slots.LoadFromDataSource(&source, "Slots", value));
    ASSERT_EQ(value.getCount(), 8);
    EXPECT_EQ(value[7], 17);
    // The texts are asked for in index order, once each, and nothing beyond the last slot is
    // requested.
    EXPECT_EQ(source.asked, (std::vector<std::string>{"Slots0", "Slots1", "Slots2", "Slots3", "Slots4", "Slots5",
                                                      "Slots6", "Slots7"}));

    // Nine elements in data or text fail.
    PropBytes nine = {0, 0, 0, 9};
    nine.insert(nine.end(), 9, 1);
    ReadBuffer reader = propReader(nine);
    EXPECT_FALSE(slots.Read(reader, value));
    EXPECT_EQ(value.getCount(), 0);
    ConfigFile config;
    const std::string text = "s = [ 1 2 3 4 5 6 7 8 9 ]";
    config.Parse(ReadBuffer(DataBuffer::Copy(text.data(), static_cast<int>(text.size()))));
    EXPECT_FALSE(slots.LoadFromConfig(config.GetRoot().GetFirstChild(), value));
    // The text form fails only on reaching the ninth element and keeps the eight before it. The
    // byte form above knows the count beforehand and leaves the array empty.
    EXPECT_EQ(value.getCount(), 8);
    PropBytes eight = {0, 0, 0, 8};
    eight.insert(eight.end(), 8, 2);
    ReadBuffer fits = propReader(eight);
    EXPECT_TRUE(slots.Read(fits, value));
    EXPECT_EQ(value.getCount(), 8);
}

TEST(PlatformProperty, HashMapsKeepDuplicatesAndTheirOrder)
{
    HashMapProperty<StringProperty, Int32Property> map;
    HashMap<Qv::String, Qv::s32> value;
    // Each entry takes six bytes, a one-letter key with its zero and a four-byte number. The key k
    // appears twice on purpose, and both entries must be kept.
    ReadBuffer reader = propReader({0, 0, 0, 3, 'k', 0, 0, 0, 0, 1, 'k', 0, 0, 0, 0, 2, 'j', 0, 0, 0, 0, 3});
    ASSERT_TRUE(map.Read(reader, value));
    EXPECT_EQ(value.GetCount(), 3u);
    Qv::s32 j = 0;
    EXPECT_TRUE(value.Find(Qv::String("j"), j));
    EXPECT_EQ(j, 3);
    // What a map writes reads back to the same bytes.
    const PropBytes written = propWrite(map, value);
    // 4 bytes of count plus 3 entries of 6 bytes make 22.
    EXPECT_EQ(written.size(), 22u);
    HashMap<Qv::String, Qv::s32> again;
    ReadBuffer second = propReader(written);
    ASSERT_TRUE(map.Read(second, again));
    // Equal bytes mean that the order of entries, duplicates included, does not change on a round
    // trip, so saving unchanged data gives identical output.
    EXPECT_EQ(propWrite(map, again), written);
    // The count is 256 but only six bytes follow, so the read is refused and the map from before
    // is emptied.
    ReadBuffer tooMany = propReader({0, 0, 1, 0, 'k', 0, 0, 0, 0, 1});
    EXPECT_FALSE(map.Read(tooMany, value));
    EXPECT_EQ(value.GetCount(), 0u);

    // Text: one line per entry.
    value.InsertElement(Qv::String("a")) = 1;
    ConfigFile out;
    out.SetOutput(RCOReference<WriteBuffer>(new WriteBuffer()));
    map.SaveToConfig(out, "M", value);
    const std::string text(out.GetOutput()->GetData(), static_cast<size_t>(out.GetOutput()->GetLength()));
    EXPECT_EQ(text, "M = [\n\ta = \"1\"\n]\n");
    ConfigFile in;
    const std::string more = "M = [ a = 1 b = 2 ]";
    in.Parse(ReadBuffer(DataBuffer::Copy(more.data(), static_cast<int>(more.size()))));
    ASSERT_TRUE(map.LoadFromConfig(in.GetRoot().GetFirstChild(), value));
    // The map already held an a from above. Since duplicates are kept, a count of two proves that
    // loading cleared the old entry first.
    EXPECT_EQ(value.GetCount(), 2u);
    Qv::s32 b = 0;
    EXPECT_TRUE(value.Find(Qv::String("b"), b));
    EXPECT_EQ(b, 2);
}

TEST(PlatformProperty, DataSourcesGiveDefaultsAndTexts)
{
    sectiontest::PlainSection plain("p", true);
    plain.m_First = 1;
    plain.m_Second = 2;
    PropFakeSource source;
    // With a count of zero the load succeeds without requesting a single text.
    source.count = 0;
    EXPECT_TRUE(plain.LoadFromDataSource(&source));
    EXPECT_TRUE(source.asked.empty());

    source.count = 1;
    // First held 1 and ends up as 10, so a defaulted member is reset to its property's default and
    // does not keep its current value.
    source.defaults.insert("First");
    source.texts["Second"] = "77";
    EXPECT_TRUE(plain.LoadFromDataSource(&source));
    EXPECT_EQ(plain.m_First, 10);
    EXPECT_EQ(plain.m_Second, 77);
    source.texts["Second"] = "x";
    EXPECT_FALSE(plain.LoadFromDataSource(&source));

    // Arrays: BeginArray, then one element per count, each followed by
    // NextElement.
    ArrayProperty<UInt8Property> bytes;
    Qv::DynamicArray<Qv::u8> value;
    source.count = 3;
    source.texts[""] = "4";
    ASSERT_TRUE(bytes.LoadFromDataSource(&source, "B", value));
    EXPECT_EQ(value.getCount(), 3);
    // The counters also ran during the section loads above, so these totals show that loading a
    // plain section neither begins an array nor steps through one.
    EXPECT_EQ(source.begins, 1);
    EXPECT_EQ(source.nexts, 3);
}

TEST(PlatformProperty, DateTimesInDataAndText)
{
    DateTimeProperty property;
    DateTime when;
    when.Set(2020, 2, 29, 23, 59, 58, 250);
    const PropBytes bytes = propWrite(property, when);
    ASSERT_EQ(bytes.size(), 8u);
    DateTime back;
    ReadBuffer reader = propReader(bytes);
    ASSERT_TRUE(property.Read(reader, back));
    EXPECT_TRUE(back == when);
    EXPECT_EQ(propStr(property.ToString(when)), "2020.02.29 23:59:58.250");
    // The stored time has 250 milliseconds, while a text without a fraction means zero
    // milliseconds, so the two differ. The whole-second time below matches the same text.
    EXPECT_TRUE(property.IsEqual(&back, "2020.02.29 23:59:58") == false);
    DateTime whole;
    whole.Set(2020, 2, 29, 23, 59, 58, 0);
    EXPECT_TRUE(property.IsEqual(&whole, "2020.02.29 23:59:58"));
    DateTime parsed;
    EXPECT_TRUE(property.ParseValue("2001.01.02 03:04:05", parsed));
    EXPECT_EQ(parsed.GetDay(), 2);
    EXPECT_FALSE(property.ParseValue("", parsed));
    EXPECT_EQ(propStr(property.GetSignature()), "DateTime");
}

TEST(PlatformPropertyDeathTest, ContainersHaveNoOneLineText)
{
    ArrayProperty<UInt8Property> bytes;
    // EXPECT_DEATH runs the call in a child process, so the abort does not end the test run, and
    // it looks for the message in that process's error output. Asking a container for its one-line
    // text is treated as a programming error, not as a false result.
    EXPECT_DEATH(bytes.IsValid(Qv::PureString("1")), "no one-line text form");
}
