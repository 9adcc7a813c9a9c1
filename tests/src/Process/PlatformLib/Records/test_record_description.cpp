// Records described through the record helper: what the description holds,
// the accessors, reset, creation by name, the binary and text round trips,
// and the order in which the game-server records register.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Records/GameServerDataSections.h"
#include "records_test_support.h"

using namespace recordtest;

namespace recordtest {

// Each line gives a field's name, its property type and its default. Both the class body and the
// definition expand this list, which keeps members and descriptors in step. The lowest 32-bit
// number is written as a subtraction because 2147483648 does not fit an int before the minus is
// applied.
#define RECORDTEST_ITEM_FIELDS(F)                                                                                      \
    F(Kind, EnumProperty<EnumScoreboardType>, eScoreboardType_Highest)                                                 \
    F(Label, ConstStringProperty2L, Qv::ConstString(PropertyEmptyText()))                                             \
    F(Group, Int32Property, -2147483647 - 1)

// A list element: one of each of the common kinds.
class TestItemSection : public Section {
    PLATFORMLIB_RECORD_BODY(TestItemSection, RECORDTEST_ITEM_FIELDS)
};

// The order of these lines is the order of the descriptors and of the written bytes. Difficulty
// stands last on purpose of the checks that look at the final byte, so a field added after it
// would break them.
#define RECORDTEST_HOLDER_FIELDS(F)                                                                                    \
    F(Priority, UInt32Property, 1000000u)                                                                              \
    F(Name, ConstStringProperty1L, Qv::ConstString(PropertyEmptyText()))                                               \
    F(When, DateTimeProperty, DateTime::GetUTCTime())                                                                  \
    F(IntProperties, Int64ArrayProperty8, {})                                                                          \
    F(StrProperties, StringArrayProperty4, {})                                                                         \
    F(Order, ByteListProperty, {})                                                                                     \
    F(Data, DataProperty, {})                                                                                          \
    F(Items, ArrayProperty<ObjectProperty<TestItemSection>>, {})                                                       \
    F(Difficulty, EnumProperty<EnumMatchupDifficulty>, eMatchupDifficulty_Normal)

// Holds one field of many property kinds, including a list of nested records, so that one round
// trip exercises them together.
class TestHolderSection : public Section {
    PLATFORMLIB_RECORD_BODY(TestHolderSection, RECORDTEST_HOLDER_FIELDS)
};

// The quoted text is the name used for creation and in configuration text. It differs from the
// class name, so the tests can tell which of the two is in use.
PLATFORMLIB_RECORD_DEFINE(TestItemSection, "TestGameServerItem", RECORDTEST_ITEM_FIELDS)
PLATFORMLIB_RECORD_DEFINE(TestHolderSection, "TestGameServerHolder", RECORDTEST_HOLDER_FIELDS)

} // namespace recordtest

TEST(RecordDescription, OneDescriptorPerFieldInOrder)
{
    const SectionDesc& desc = TestHolderSection::GetDescStatic();
    EXPECT_EQ(str(desc.m_TypeName), "TestGameServerHolder");
    EXPECT_EQ(desc.m_Version, 1);
    EXPECT_TRUE(TestHolderSection::m_TestHolderSectionRegistered);
    EXPECT_TRUE(TestItemSection::m_TestItemSectionRegistered);
    const std::vector<std::string> names = {"Priority", "Name", "When", "IntProperties", "StrProperties",
                                            "Order",    "Data", "Items", "Difficulty"};
    // Fixed arrays, the byte list and the item list all report "Array", while an enum field also
    // carries the name of its enum.
    const std::vector<std::string> signatures = {"UInt32", "ConstString", "DateTime", "Array", "Array",
                                                 "Array",  "DataBuffer",  "Array",    "Enum<MatchupDifficulty>"};
    // The loop indexes both expected lists by descriptor position, so a differing count has to
    // stop the test first.
    ASSERT_EQ(desc.m_Properties.getCount(), static_cast<Qv::s32>(names.size()));
    TestHolderSection holder;
    for (Qv::s32 i = 0; i < desc.m_Properties.getCount(); ++i) {
        const PropertyBase& p = *desc.m_Properties[i];
        EXPECT_EQ(p.GetIndex(), i);
        EXPECT_EQ(str(p.GetName()), names[static_cast<size_t>(i)]);
        EXPECT_EQ(str(p.GetSignature()), signatures[static_cast<size_t>(i)]);
        EXPECT_EQ(p.GetMinVersion(), 0);
        EXPECT_EQ(p.GetMaxVersion(), 65535);
        EXPECT_FALSE(p.IsOptional());
        EXPECT_TRUE(p.GetSetter().IsSet());
        // The getter gives the member the descriptor stands for.
        EXPECT_EQ(p.GetGetter()._Call(&holder), holder.GetMemberAddress(p)) << names[static_cast<size_t>(i)];
        // Looking a field up by its name must lead back to the same position.
        EXPECT_EQ(holder.FindProperty(p.GetName()), i);
    }
}

TEST(RecordDescription, ConstructionResetsThroughTheSetters)
{
    TestHolderSection holder;
    EXPECT_EQ(holder.GetPriority(), 1000000u);
    EXPECT_EQ(holder.GetDifficulty(), eMatchupDifficulty_Normal);
    // The default text is empty but not null: its pointer is set and its length is 0. A record
    // built without reset has a null pointer here instead.
    EXPECT_NE(holder.GetName().chars(), nullptr);
    EXPECT_EQ(holder.GetName().length(), 0);
    EXPECT_FALSE(holder.GetData());
    EXPECT_EQ(holder.GetIntProperties().getCount(), 0);
    // The instance name stays the section's own.
    TestHolderSection named(Qv::PureString("first"), true);
    // The record has a field called Name, whose GetName hides the one inherited from Section. The
    // qualified call is needed to reach the instance name.
    EXPECT_EQ(str(named.Section::GetName()), "first");

    // Without reset every field starts zero, empty or null.
    TestHolderSection bare(Qv::PureString("bare"), false);
    // Zero instead of the default 1000000 shows that the reset really was skipped.
    EXPECT_EQ(bare.GetPriority(), 0u);
    EXPECT_EQ(static_cast<int>(bare.GetDifficulty()), 0);
    EXPECT_EQ(bare.GetName().chars(), nullptr);
    EXPECT_EQ(bare.GetOrder().getCount(), 0);

    // Reset puts changed fields back; the date default was taken once, when
    // the description was built.
    holder.SetPriority(5);
    holder.SetDifficulty(eMatchupDifficulty_Hard);
    // The container type belongs to the property and has a fixed number of slots, unlike the
    // growing list used for the order below.
    Int64ArrayProperty8::C numbers;
    numbers.add(3);
    holder.SetIntProperties(numbers);
    DateTime later;
    later.Set(2031, 1, 2, 3, 4, 5, 0);
    holder.SetWhen(later);
    Qv::DynamicArray<Qv::s8> order;
    order.add(1);
    holder.SetOrder(order);
    holder.Reset();
    // A capacity of 0 means the list's storage was released, not just its count set to zero.
    EXPECT_EQ(holder.GetOrder().getCapacity(), 0);
    EXPECT_EQ(holder.GetPriority(), 1000000u);
    EXPECT_EQ(holder.GetDifficulty(), eMatchupDifficulty_Normal);
    EXPECT_EQ(holder.GetIntProperties().getCount(), 0);
    TestHolderSection other;
    // The other record is built after the reset, so equal dates mean that both took the same
    // stored default. The next check makes sure the date set above is really gone.
    EXPECT_TRUE(holder.GetWhen() == other.GetWhen());
    EXPECT_FALSE(holder.GetWhen() == later);

    TestItemSection item;
    EXPECT_EQ(item.GetGroup(), -2147483647 - 1);
    EXPECT_EQ(item.GetKind(), eScoreboardType_Highest);
}

TEST(RecordDescription, AFixedArraySetterCopiesAtMostItsCapacity)
{
    TestHolderSection holder;
    StringArrayProperty4::C texts;
    for (const char* t : {"a", "b", "c", "d"})
        texts.add(Qv::String(t));
    holder.SetStrProperties(texts);
    ASSERT_EQ(holder.GetStrProperties().getCount(), 4);
    // Differing pointers show that the setter gave the record its own copy of the characters
    // instead of sharing the caller's.
    EXPECT_NE(holder.GetStrProperties()[0].chars(), texts[0].chars());

    // An array whose count claims more than its slots.
    Int64ArrayProperty8::C numbers;
    for (int i = 0; i < 8; ++i)
        numbers.add(i);
    // The count is set directly, bypassing add. Trusting 12 would make the setter read four
    // elements past the eight slots; it copies 8, the last of them being 7.
    numbers.m_count = 12;
    holder.SetIntProperties(numbers);
    EXPECT_EQ(holder.GetIntProperties().getCount(), 8);
    EXPECT_EQ(holder.GetIntProperties()[7], 7);
    // A negative count is treated as an empty array, so the eight numbers stored before it are
    // dropped.
    numbers.m_count = -3;
    holder.SetIntProperties(numbers);
    EXPECT_EQ(holder.GetIntProperties().getCount(), 0);
    // Makes the count agree with the eight numbers in the array again before it is destroyed.
    numbers.m_count = 8;
}

TEST(RecordDescription, RecordsRoundTripAndAreCreatedByName)
{
    // The reference holds the record for the whole test, while the pointer from the cast below
    // merely gives access to the fields.
    RCOReference<Section> made = Section::Create("TestGameServerHolder", "made", true, nullptr);
    ASSERT_TRUE(made);
    TestHolderSection* holder = dynamic_cast<TestHolderSection*>(made.Get());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetPriority(), 1000000u);
    // In field order: version 1, priority 4, name length 1, date 8, four bytes for each of the
    // five empty arrays and buffers, and difficulty 1, together 35.
    EXPECT_EQ(holder->GetDataSize(), 1 + 4 + 1 + 8 + 4 + 4 + 4 + 4 + 4 + 1);

    const std::string name = "board";
    holder->SetName(Qv::ConstString(name.data(), static_cast<Qv::s32>(name.size())));
    holder->SetPriority(7);
    Qv::DynamicArray<Qv::s8> order;
    order.add(-1);
    holder->SetOrder(order);
    holder->SetData(DataBuffer::Copy("xyz", 3));
    Qv::DynamicArray<TestItemSection> items;
    // Calling add without an argument returns the new element, which is then changed in place. The
    // two items differ in separate fields, so mixing them up would alter the bytes.
    items.add().SetGroup(12);
    items.add().SetKind(eScoreboardType_Latest);
    holder->SetItems(items);
    holder->SetDifficulty(eMatchupDifficulty_Hard);
    // Whole seconds: the text form holds no milliseconds.
    DateTime when;
    when.Set(2030, 6, 7, 8, 9, 10, 0);
    holder->SetWhen(when);

    const Bytes bytes = recordBytes(*holder);
    // The announced size must follow the contents, not the defaults, since texts, lists and data
    // have grown the record by now.
    EXPECT_EQ(static_cast<int>(bytes.size()), holder->GetDataSize());
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes.back(), 2);
    // Built without reset, so the values checked below must have come from the bytes and not from
    // defaults.
    TestHolderSection back(Qv::PureString("back"), false);
    ReadBuffer reader = readerOf(bytes);
    ASSERT_TRUE(back.Read(reader));
    // Writing the copy again and comparing the bytes covers all fields at once, including those
    // without a check of their own below.
    EXPECT_EQ(recordBytes(back), bytes);
    EXPECT_EQ(str(back.GetName()), "board");
    ASSERT_EQ(back.GetItems().getCount(), 2);
    EXPECT_EQ(back.GetItems()[0].GetGroup(), 12);

    // A number beyond a byte set through the setter is written as its low
    // eight bits.
    TestHolderSection wide;
    // The setter accepts the number as it is. 300 is 0x12C, so the single byte written is 0x2C.
    wide.SetDifficulty(static_cast<eMatchupDifficulty>(300));
    EXPECT_EQ(recordBytes(wide).back(), 0x2C);

    // A difficulty byte that is not listed fails the whole record.
    Bytes badLast = bytes;
    // Hard is 2, so 3 is the first number past it. Everything in front of this byte is valid,
    // which shows that one bad value in the last field is enough to fail the read.
    badLast.back() = 3;
    ReadBuffer bad = readerOf(badLast);
    EXPECT_FALSE(back.Read(bad));

    // Configuration text loads back to the same bytes.
    ConfigFile out;
    out.SetOutput(RCOReference<WriteBuffer>(new WriteBuffer()));
    // The name given here becomes the part of the section heading before the colon, with the
    // registered type name after it.
    holder->SaveToConfig(out, Qv::PureString("h"));
    const std::string text(out.GetOutput()->GetData(), static_cast<size_t>(out.GetOutput()->GetLength()));
    EXPECT_NE(text.find("h:TestGameServerHolder"), std::string::npos) << text;
    // The enum is saved as the name of its value, not as the number 2.
    EXPECT_NE(text.find("Difficulty = \"Hard\""), std::string::npos) << text;
    ParsedConfig parsed(text);
    // This record starts from defaults that differ from the saved values, so equal bytes at the
    // end show that the text carried them.
    TestHolderSection loaded(Qv::PureString(), true);
    ASSERT_TRUE(loaded.LoadFromConfig(parsed.First())) << text;
    EXPECT_EQ(recordBytes(loaded), bytes) << text;
}

TEST(RecordDescription, GameServerRecordsRegisterInTheirOrder)
{
    int count = 0;
    const Qv::PureString* names = GameServerRecordNames(count);
    // The checks below use fixed positions up to 24, so a shorter list must stop the test here.
    ASSERT_EQ(count, 25);
    EXPECT_EQ(str(names[0]), "ScoreboardFilter");
    EXPECT_EQ(str(names[7]), "ScoreboardGetAllScoreResponse");
    EXPECT_EQ(str(names[8]), "MatchupGetUserInfoRequest");
    EXPECT_EQ(str(names[19]), "MatchupSeasonInfoResponse");
    EXPECT_EQ(str(names[20]), "ScorePool");
    EXPECT_EQ(str(names[24]), "NewsFeedData");
    // Names must differ pairwise, or the search for a type's position below would be ambiguous.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            EXPECT_FALSE(names[i] == names[j]) << str(names[i]);

    // Of the registered record types, those named in the list appear in the
    // list's order.
    Section::GetRegistry();
    const STypeInitializer& types = *STypeInitializer::Get();
    // Holds the lowest position the following listed type may have. After position 7 it is 8:
    // position 9 passes, while 5 or a second 7 fails. Gaps are accepted, so a missing type goes
    // unnoticed by this loop.
    int next = 0;
    for (int g = 0; g < types.m_Count; ++g) {
        const Qv::PureString typeName = types.m_Getters[g]().m_TypeName;
        int at = -1;
        for (int i = 0; i < count; ++i)
            if (names[i] == typeName)
                at = i;
        // Types that are not on the list may register anywhere in between and leave the expected
        // position unchanged.
        if (at < 0)
            continue;
        EXPECT_GE(at, next) << str(typeName) << " registers out of order";
        next = at + 1;
    }
}
