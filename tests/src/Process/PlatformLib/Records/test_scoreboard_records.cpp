// The eight scoreboard records: their registration, their defaults and bytes,
// version bytes, short data and small buffers, and round trips of filled
// records through the binary form and configuration text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "matchup_test_records.h"

using namespace recordtest;

namespace {

// Holds the scoreboard records to sizes, field lists and bytes written out by hand, so a change in
// field order, width or default fails a test. A table of type name, default size and description
// drives the two loops that build records through Section::Create; the other tests construct the
// classes directly. recordBytes turns a record into bytes, and readBytes feeds bytes back in
// whole, cut short or with another version byte. The tests change no shared state and can run in
// any order, but they rely on one description per class, whose date defaults stay fixed for the
// run.
struct RecordCase {
    const char* typeName;
    // Bytes of a reset record including its version byte, so an empty list still counts its 4-byte
    // count: ScoreboardResultList is 1 + 2 (TotalSize) + 4 = 7.
    int defaultSize;
    // A function rather than a reference, so building the table does not ask for any description;
    // the loops call it when they reach the row.
    const SectionDesc& (*desc)();
};

// Gives the classes' static getters one common signature, so that rows for unrelated classes fit
// in the same table.
template<class S>
const SectionDesc& descOf()
{
    return S::GetDescStatic();
}

// The table is built on the first call and shared by the tests that loop over it. A new record
// also needs an entry in the field table and a roundTrip call, which do not read this list.
const std::vector<RecordCase>& scoreboardRecords()
{
    static const std::vector<RecordCase> cases = {
        {"ScoreboardFilter", 5, &descOf<ScoreboardFilterSection>},
        {"ScoreboardListRequest", 46, &descOf<ScoreboardListRequestSection>},
        {"ScoreboardResult", 93, &descOf<ScoreboardResultSection>},
        {"ScoreboardResultList", 7, &descOf<ScoreboardResultListSection>},
        {"ScoreboardCreateRequest", 42, &descOf<ScoreboardCreateRequestSection>},
        {"ScoreboardCreateResponse", 5, &descOf<ScoreboardCreateResponseSection>},
        {"ScoreEntry", 25, &descOf<ScoreEntrySection>},
        {"ScoreboardGetAllScoreResponse", 5, &descOf<ScoreboardGetAllScoreResponseSection>},
    };
    return cases;
}


} // namespace

TEST(ScoreboardRecords, RegisteredByNameWithTheirDescriptions)
{
    for (const RecordCase& c : scoreboardRecords()) {
        SCOPED_TRACE(c.typeName);
        RCOReference<Section> made = Section::Create(Qv::PureString(c.typeName), Qv::PureString("made"), true, nullptr);
        // Stops the test before the dereferences below when the name is not registered.
        ASSERT_TRUE(made);
        // Compares addresses: the record made by name must use the very description object its
        // class returns, not an equal one.
        EXPECT_EQ(made->GetDesc(), &c.desc());
        EXPECT_EQ(str(made->Section::GetName()), "made");
        EXPECT_EQ(str(made->GetTypeName()), c.typeName);
        EXPECT_EQ(made->GetDesc()->m_Version, 1);
        EXPECT_EQ(made->GetDataSize(), c.defaultSize);
        // GetDataSize is computed apart from the writing, so the bytes really produced are counted
        // too; the two must agree because buffers are allocated from the computed size.
        EXPECT_EQ(static_cast<int>(recordBytes(*made).size()), c.defaultSize);
        for (Qv::s32 i = 0; i < c.desc().m_Properties.getCount(); ++i) {
            const PropertyBase& p = *c.desc().m_Properties[i];
            EXPECT_EQ(p.GetIndex(), i);
            // The range 0 to 65535 puts every field in every version, which is why data with
            // version byte 0 carries the same fields as version 1.
            EXPECT_EQ(p.GetMinVersion(), 0);
            EXPECT_EQ(p.GetMaxVersion(), 65535);
            EXPECT_FALSE(p.IsOptional());
            // The getter hands out the address of the member inside the record, not of a copy, and
            // must agree with the address worked out from the property.
            EXPECT_EQ(p.GetGetter()._Call(made.Get()), made->GetMemberAddress(p)) << str(p.GetName());
        }
    }
    // Each class by its own name.
    EXPECT_NE(dynamic_cast<ScoreboardFilterSection*>(Section::Create("ScoreboardFilter", "", true, nullptr).Get()),
              nullptr);
    // The reference returned by Create is a temporary that lives to the end of the full
    // expression, so the raw pointer is compared while the record is still held. Do not keep such
    // a pointer for a later statement.
    EXPECT_NE(dynamic_cast<ScoreboardListRequestSection*>(
                  Section::Create("ScoreboardListRequest", "", true, nullptr).Get()),
              nullptr);
    EXPECT_NE(dynamic_cast<ScoreboardResultSection*>(Section::Create("ScoreboardResult", "", true, nullptr).Get()),
              nullptr);
    EXPECT_NE(dynamic_cast<ScoreboardResultListSection*>(
                  Section::Create("ScoreboardResultList", "", true, nullptr).Get()),
              nullptr);
    EXPECT_NE(dynamic_cast<ScoreboardCreateRequestSection*>(
                  Section::Create("ScoreboardCreateRequest", "", true, nullptr).Get()),
              nullptr);
    EXPECT_NE(dynamic_cast<ScoreboardCreateResponseSection*>(
                  Section::Create("ScoreboardCreateResponse", "", true, nullptr).Get()),
              nullptr);
    EXPECT_NE(dynamic_cast<ScoreEntrySection*>(Section::Create("ScoreEntry", "", true, nullptr).Get()), nullptr);
    EXPECT_NE(dynamic_cast<ScoreboardGetAllScoreResponseSection*>(
                  Section::Create("ScoreboardGetAllScoreResponse", "", true, nullptr).Get()),
              nullptr);
    EXPECT_TRUE(ScoreboardFilterSection::m_ScoreboardFilterSectionRegistered);
    EXPECT_TRUE(ScoreboardListRequestSection::m_ScoreboardListRequestSectionRegistered);
    EXPECT_TRUE(ScoreboardResultSection::m_ScoreboardResultSectionRegistered);
    EXPECT_TRUE(ScoreboardResultListSection::m_ScoreboardResultListSectionRegistered);
    EXPECT_TRUE(ScoreboardCreateRequestSection::m_ScoreboardCreateRequestSectionRegistered);
    EXPECT_TRUE(ScoreboardCreateResponseSection::m_ScoreboardCreateResponseSectionRegistered);
    EXPECT_TRUE(ScoreEntrySection::m_ScoreEntrySectionRegistered);
    EXPECT_TRUE(ScoreboardGetAllScoreResponseSection::m_ScoreboardGetAllScoreResponseSectionRegistered);
}

// Pins the order as well as the names: fields are written in this order, and tests pick properties
// by position, such as IntProperty at 13.
TEST(ScoreboardRecords, FieldNamesAndKindsInOrder)
{
    struct Fields {
        // A reference member is fine here because the descriptions are static; it leaves Fields
        // copyable, as the vector's initializer list needs, but not assignable.
        const SectionDesc& desc;
        std::vector<std::string> names;
        // Must be as long as names, since the loop below indexes both with the bound taken from
        // names.
        std::vector<std::string> signatures;
    };
    const std::vector<Fields> records = {
        {ScoreboardFilterSection::GetDescStatic(),
         {"PropertyID", "Operator", "Parameter"},
         {"Enum<ScoreboardProperty>", "Enum<ScoreboardFilterOperator>", "ConstString"}},
        {ScoreboardListRequestSection::GetDescStatic(),
         {"OwnerID", "Visibility", "Type", "ResetType", "SBStatus", "From", "To", "Priority", "Filter",
          "PropertyFilters", "Order", "Offset", "Limit"},
         {"UInt64", "Enum<ScoreboardVisibility>", "Enum<ScoreboardType>", "Enum<ScoreboardResetType>",
          "Enum<ScoreboardStatusFilter>", "DateTime", "DateTime", "UInt32", "UInt8", "Array", "Array", "UInt16",
          "UInt16"}},
        {ScoreboardResultSection::GetDescStatic(),
         {"ScoreboardID", "ScoreboardName", "OwnerID", "OwnerName", "Creator", "Visibility", "Type", "ResetType",
          "ResetInterval", "NextResetDate", "ValidFrom", "ValidTo", "Priority", "IntProperty", "StrProperty", "Size",
          "Season", "TopUserID", "TopUserName", "TopUserScore", "UserRank", "UserScore"},
         {"UInt32", "ConstString", "UInt64", "ConstString", "ConstString", "Enum<ScoreboardVisibility>",
          "Enum<ScoreboardType>", "Enum<ScoreboardResetType>", "ConstString", "DateTime", "DateTime", "DateTime",
          "UInt32", "Array", "Array", "UInt32", "UInt32", "UInt64", "ConstString", "Int64", "UInt32", "Int64"}},
        {ScoreboardResultListSection::GetDescStatic(), {"TotalSize", "ScoreboardList"}, {"UInt16", "Array"}},
        {ScoreboardCreateRequestSection::GetDescStatic(),
         {"Name", "Visibility", "Type", "ResetType", "ResetInterval", "NextResetDate", "ValidFrom", "ValidTo",
          "Priority", "IntProperties", "StrProperties"},
         {"ConstString", "Enum<ScoreboardVisibility>", "Enum<ScoreboardType>", "Enum<ScoreboardResetType>",
          "ConstString", "DateTime", "DateTime", "DateTime", "UInt32", "Array", "Array"}},
        {ScoreboardCreateResponseSection::GetDescStatic(), {"ScoreboardID"}, {"UInt32"}},
        {ScoreEntrySection::GetDescStatic(),
         {"ScoreboardID", "Rank", "Score", "ScoreGroup", "Data"},
         {"UInt32", "UInt32", "UInt64", "Int32", "DataBuffer"}},
        {ScoreboardGetAllScoreResponseSection::GetDescStatic(), {"Scores"}, {"Array"}},
    };
    for (const Fields& r : records) {
        SCOPED_TRACE(str(r.desc.m_TypeName));
        // An ASSERT, because a description with fewer fields than expected would otherwise be
        // indexed past its end.
        ASSERT_EQ(r.desc.m_Properties.getCount(), static_cast<Qv::s32>(r.names.size()));
        for (size_t i = 0; i < r.names.size(); ++i) {
            EXPECT_EQ(str(r.desc.m_Properties[static_cast<Qv::s32>(i)]->GetName()), r.names[i]);
            EXPECT_EQ(str(r.desc.m_Properties[static_cast<Qv::s32>(i)]->GetSignature()), r.signatures[i]);
        }
    }
}

TEST(ScoreboardRecords, DefaultBytes)
{
    EXPECT_EQ(recordBytes(ScoreboardFilterSection()), (Bytes{0x01, 0x04, 0x00, 0x00, 0x00}));
    // Version 1, then 16 zero bytes for ScoreboardID, Rank and Score (4 + 4 + 8), the lowest Int32
    // as 80 00 00 00, and FF FF FF FF in the place of Data: 1 + 16 + 4 + 4 = 25.
    EXPECT_EQ(recordBytes(ScoreEntrySection()),
              (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    const Bytes request = recordBytes(ScoreboardListRequestSection());
    // 1 version + 8 OwnerID + 4 enumerations + 16 for two dates + 4 Priority + 1 Filter + 4 + 4
    // list counts + 2 Offset + 2 Limit = 46. The slices below use these offsets and skip OwnerID
    // and the dates.
    ASSERT_EQ(request.size(), 46u);
    // OwnerID, four enumerations (Public, Highest, Permanent, Active), two dates,
    // then Priority.
    EXPECT_EQ((Bytes(request.begin() + 9, request.begin() + 13)), (Bytes{0x00, 0x01, 0x00, 0x02}));
    // 00 0F 42 40 is 1000000, the default Priority, high byte first.
    EXPECT_EQ((Bytes(request.begin() + 29, request.begin() + 33)), (Bytes{0x00, 0x0F, 0x42, 0x40}));
    // Filter, two empty lists, Offset and Limit.
    EXPECT_EQ((Bytes(request.begin() + 33, request.end())), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    ScoreboardCreateResponseSection created;
    // 258 is 0x0102, so its two low bytes differ and a swapped byte order would show.
    created.SetScoreboardID(258);
    EXPECT_EQ(recordBytes(created), (Bytes{0x01, 0x00, 0x00, 0x01, 0x02}));

    ScoreboardGetAllScoreResponseSection all;
    Qv::DynamicArray<ScoreEntrySection> scores;
    scores.add();
    scores.add();
    all.SetScores(scores);
    const Bytes entry = recordBytes(ScoreEntrySection());
    // Version byte and a count of 2. The elements follow as whole records, each with a version
    // byte of its own, giving 5 + 2 * 25 = 55 bytes.
    Bytes expected = {0x01, 0x00, 0x00, 0x00, 0x02};
    expected.insert(expected.end(), entry.begin(), entry.end());
    expected.insert(expected.end(), entry.begin(), entry.end());
    EXPECT_EQ(recordBytes(all), expected);
    EXPECT_EQ(expected.size(), 55u);

    ScoreboardResultListSection list;
    // The largest UInt16 fills both bytes of TotalSize; the four zeros after it are the empty
    // list's count.
    list.SetTotalSize(65535);
    EXPECT_EQ(recordBytes(list), (Bytes{0x01, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));

    // An integer array of 3 values takes 4 + 3 * 8 bytes.
    ScoreboardResultSection result;
    const int emptySize = result.GetDataSize();
    Int64ArrayProperty8::C numbers;
    for (int i = 0; i < 3; ++i)
        numbers.add(i);
    result.SetIntProperty(numbers);
    // Only the values add to the size, 3 * 8 = 24, because the 4-byte count is already part of the
    // empty record.
    EXPECT_EQ(result.GetDataSize(), emptySize + 24);
    // Position 13 is IntProperty in the field order checked above; inserting a field before it
    // means changing this index.
    const PropertyBase& intProperty = *ScoreboardResultSection::GetDescStatic().m_Properties[13];
    EXPECT_EQ(intProperty.GetSize(&result.GetIntProperty()), 28);
    EXPECT_EQ(intProperty.GetSize(&ScoreboardResultSection().GetIntProperty()), 4);
}

TEST(ScoreboardRecords, DefaultsAndConstructionWithoutReset)
{
    const ScoreboardListRequestSection request;
    EXPECT_EQ(request.GetType(), eScoreboardType_Highest);
    EXPECT_EQ(request.GetSBStatus(), eScoreboardStatusFilter_Active);
    EXPECT_EQ(request.GetPriority(), 1000000u);
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type.
    EXPECT_EQ(ScoreEntrySection().GetScoreGroup(), -2147483647 - 1);
    EXPECT_EQ(ScoreboardFilterSection().GetPropertyID(), eScoreboardProperty_Type);
    // A reset view points at some text even when nothing was set, unlike the null view of a record
    // built without reset, checked below.
    EXPECT_NE(ScoreboardFilterSection().GetParameter().chars(), nullptr);

    // Without reset everything is zero, empty or null.
    const ScoreboardListRequestSection bare(Qv::PureString("bare"), false);
    EXPECT_EQ(bare.GetPriority(), 0u);
    EXPECT_EQ(static_cast<int>(bare.GetType()), 0);
    EXPECT_EQ(bare.GetPropertyFilters().getCount(), 0);
    // No capacity either: the list has not allocated any storage.
    EXPECT_EQ(bare.GetPropertyFilters().getCapacity(), 0);
    const ScoreEntrySection bareEntry(Qv::PureString(), false);
    // Zero here against the lowest Int32 after a reset, so the two ways of construction can be
    // told apart by this field.
    EXPECT_EQ(bareEntry.GetScoreGroup(), 0);
    EXPECT_FALSE(bareEntry.GetData());
    const ScoreboardCreateRequestSection bareCreate(Qv::PureString(), false);
    EXPECT_EQ(bareCreate.GetName().chars(), nullptr);
    EXPECT_EQ(bareCreate.GetStrProperties().getCount(), 0);
}

TEST(ScoreboardRecords, DateDefaultsAreTakenOnceForTheRun)
{
    ScoreboardResultSection first;
    // Long enough for the clock to move on: if each record took the time for itself, the dates
    // compared below would differ.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ScoreboardResultSection second;
    EXPECT_TRUE(first.GetNextResetDate() == second.GetNextResetDate());
    EXPECT_TRUE(first.GetValidFrom() == second.GetValidFrom());
    EXPECT_TRUE(first.GetValidTo() == second.GetValidTo());
    // Moves the date away first, so the equality after Reset shows that the shared default was put
    // back and not merely left in place.
    second.SetValidTo(dateOf(2035, 5, 5, 5, 5, 5));
    second.Reset();
    EXPECT_TRUE(first.GetValidTo() == second.GetValidTo());
    // The description was built before either record: its default is no later
    // than now.
    EXPECT_LE(first.GetValidFrom().ToQvTime(), DateTime::GetUTCTime().ToQvTime());
}

TEST(ScoreboardRecords, VersionBytes)
{
    for (const RecordCase& c : scoreboardRecords()) {
        SCOPED_TRACE(c.typeName);
        RCOReference<Section> record = Section::Create(Qv::PureString(c.typeName), Qv::PureString(), true, nullptr);
        ASSERT_TRUE(record);
        // Dates on whole seconds: a date read back loses the sub-millisecond
        // part its milliseconds are stored with.
        const DateTime whole = dateOf(2030, 3, 3, 3, 3, 3);
        // Finds the date fields through the description, so the loop serves records with and
        // without dates alike.
        for (Qv::s32 i = 0; i < c.desc().m_Properties.getCount(); ++i) {
            const PropertyBase& p = *c.desc().m_Properties[i];
            if (str(p.GetSignature()) == "DateTime")
                p.GetSetter()._Call(record.Get(), &whole);
        }
        Bytes bytes = recordBytes(*record);
        // Built without reset, so defaults such as a Priority of 1000000 cannot hide a field that
        // the read skipped.
        RCOReference<Section> back = Section::Create(Qv::PureString(c.typeName), Qv::PureString(), false, nullptr);
        bytes[0] = 0;
        EXPECT_TRUE(readBytes(*back, bytes));
        // Writing puts version 1 in front whatever version was read, so the byte is set back
        // before the comparison.
        bytes[0] = 1;
        EXPECT_EQ(recordBytes(*back), bytes);
        bytes[0] = 2;
        EXPECT_FALSE(readBytes(*back, bytes));
        // Empty data has no version byte to read and fails as well.
        EXPECT_FALSE(readBytes(*back, Bytes{}));
    }

    // Version 0 reads every field as version 1 does.
    ScoreboardCreateResponseSection created;
    EXPECT_TRUE(readBytes(created, Bytes{0x00, 0x00, 0x00, 0x01, 0x02}));
    EXPECT_EQ(created.GetScoreboardID(), 258u);
    // The rejected data holds 259 (01 03); the ID staying 258 shows that the version is checked
    // before any field is touched.
    EXPECT_FALSE(readBytes(created, Bytes{0x02, 0x00, 0x00, 0x01, 0x03}));
    EXPECT_EQ(created.GetScoreboardID(), 258u);
}

TEST(ScoreboardRecords, ShortDataAndSmallBuffers)
{
    ScoreboardCreateResponseSection created;
    // The version byte and two of the four ID bytes.
    EXPECT_FALSE(readBytes(created, Bytes{0x01, 0x00, 0x00}));

    // Every record fails on each cut of its filled bytes.
    ScoreboardListRequestSection request;
    fill(request);
    const Bytes bytes = recordBytes(request);
    // Runs from no bytes to all but the last one. The full length is left out because that read
    // succeeds; Limit, the last field, is required, so even a cut of one byte must fail.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // A fresh record for each cut, so nothing read from a longer or shorter piece carries
        // over.
        ScoreboardListRequestSection back;
        EXPECT_FALSE(readBytes(back, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)))) << cut;
    }

    // A field that fails keeps the earlier fields read and the later ones as
    // they were.
    ScoreEntrySection entry;
    fill(entry, 1);
    Bytes entryBytes = recordBytes(entry);
    // Keeps the version, ScoreboardID, Rank, Score and two of ScoreGroup's four bytes: 19 in all,
    // so the read breaks off inside ScoreGroup.
    entryBytes.resize(1 + 4 + 4 + 8 + 2);
    ScoreEntrySection partial;
    EXPECT_FALSE(readBytes(partial, entryBytes));
    EXPECT_EQ(partial.GetRank(), entry.GetRank());
    // Still the reset default: the half-read value is not stored.
    EXPECT_EQ(partial.GetScoreGroup(), -2147483647 - 1);

    // A reset entry needs 25 free bytes.
    const ScoreEntrySection reset;
    // One byte short. The write must fail as a whole, with length and write position still 0, so a
    // caller does not find part of a record in the buffer.
    RCOReference<WriteBuffer> small(new WriteBuffer(24));
    EXPECT_FALSE(reset.Write(*small));
    EXPECT_EQ(small->GetLength(), 0);
    EXPECT_EQ(small->GetWritePosition(), 0);
    RCOReference<WriteBuffer> exact(new WriteBuffer(25));
    EXPECT_TRUE(reset.Write(*exact));
    EXPECT_EQ(exact->GetLength(), 25);
}

// The class and the name in each call must belong together, as in the table at the top.
TEST(ScoreboardRecords, FilledRecordsRoundTrip)
{
    roundTrip<ScoreboardFilterSection>("ScoreboardFilter");
    roundTrip<ScoreboardListRequestSection>("ScoreboardListRequest");
    roundTrip<ScoreboardResultSection>("ScoreboardResult");
    roundTrip<ScoreboardResultListSection>("ScoreboardResultList");
    roundTrip<ScoreboardCreateRequestSection>("ScoreboardCreateRequest");
    roundTrip<ScoreboardCreateResponseSection>("ScoreboardCreateResponse");
    roundTrip<ScoreEntrySection>("ScoreEntry");
    roundTrip<ScoreboardGetAllScoreResponseSection>("ScoreboardGetAllScoreResponse");
}

TEST(ScoreboardRecords, SettersCopy)
{
    // Owned texts are copies; views point at the caller's text.
    ScoreboardCreateRequestSection create;
    StringArrayProperty4::C texts;
    texts.add(Qv::String("abc"));
    create.SetStrProperties(texts);
    ASSERT_EQ(create.GetStrProperties().getCount(), 1);
    // Different addresses show that the characters themselves were copied, so the caller's strings
    // may go away.
    EXPECT_NE(create.GetStrProperties()[0].chars(), texts[0].chars());
    // A literal lives for the whole run. Text given to a view field must outlive the record's use
    // of it, since the record keeps just the pointer.
    const char* text = "viewed";
    create.SetName(view(text));
    EXPECT_EQ(create.GetName().chars(), text);
    // The field named Name leaves the instance name alone.
    EXPECT_EQ(create.Section::GetName().length(), 0);

    // A data buffer is shared, not copied.
    ScoreEntrySection entry;
    RCOReference<DataBuffer> data = DataBuffer::Copy("xy", 2);
    entry.SetData(data);
    // The same object on both sides: a change made through one reference would be seen through the
    // other.
    EXPECT_EQ(entry.GetData().Get(), data.Get());

    // A list is copied element by element.
    ScoreboardGetAllScoreResponseSection all;
    Qv::DynamicArray<ScoreEntrySection> scores;
    // Filling with index 3 gives Rank 4; changing the source to 1 after the set must leave the
    // stored element at 4.
    fill(scores.add(), 3);
    all.SetScores(scores);
    scores[0].SetRank(1);
    ASSERT_EQ(all.GetScores().getCount(), 1);
    EXPECT_EQ(all.GetScores()[0].GetRank(), 4u);
}
