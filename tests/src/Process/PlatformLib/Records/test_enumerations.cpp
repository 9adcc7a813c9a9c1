// The seven enumerations of the game-server records: their tables in list
// order, the one-byte form, names in and out, hashing and signatures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records_test_support.h"

using namespace recordtest;

namespace {

// Gets the names through a property object. The list starts with one old entry, so GetValueList
// has to replace the contents: if it appended, "stale" would come first and each comparison with a
// full table would fail.
template<class W>
std::vector<std::string> valueList()
{
    Qv::DynamicArray<Qv::String> names;
    names.add(Qv::String("stale"));
    EnumProperty<W>().GetValueList(names);
    std::vector<std::string> out;
    for (Qv::s32 i = 0; i < names.getCount(); ++i)
        out.push_back(str(names[i]));
    return out;
}

// Copies the numbers in table order, so that entry i here belongs to name i of valueList.
template<class W>
std::vector<int> numbers()
{
    const EnumDescriptor& table = W::GetDescriptorStatic();
    return std::vector<int>(table.m_Values.begin(), table.m_Values.end());
}

} // namespace

TEST(RecordEnumerations, TablesInListOrder)
{
    EXPECT_EQ(valueList<EnumScoreboardType>(), (std::vector<std::string>{"Highest", "Latest", "Cumulative"}));
    // List order is not number order: Highest comes first with 1 and Latest second with 0.
    EXPECT_EQ(numbers<EnumScoreboardType>(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(valueList<EnumScoreboardFilterOperator>(),
              (std::vector<std::string>{"Equal", "NotEqual", "Greater", "GreaterOrEqual", "Smaller", "SmallerOrEqual"}));
    EXPECT_EQ(numbers<EnumScoreboardFilterOperator>(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(valueList<EnumScoreboardVisibility>(), (std::vector<std::string>{"Public", "Friends"}));
    EXPECT_EQ(numbers<EnumScoreboardVisibility>(), (std::vector<int>{0, 1}));
    EXPECT_EQ(valueList<EnumScoreboardResetType>(),
              (std::vector<std::string>{"Permanent", "Periodic", "Tournament", "Matchup"}));
    EXPECT_EQ(numbers<EnumScoreboardResetType>(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(valueList<EnumScoreboardStatusFilter>(),
              (std::vector<std::string>{"Finished", "Active", "FinishedOrActive", "Upcoming", "ActiveOrUpcoming", "All"}));
    // The numbers combine as bits: 3 is Finished (1) with Active (2), 6 is Active with Upcoming
    // (4), and 7 is all three. The combination 5, Finished with Upcoming, is not in the table.
    EXPECT_EQ(numbers<EnumScoreboardStatusFilter>(), (std::vector<int>{1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(valueList<EnumMatchupDifficulty>(), (std::vector<std::string>{"Easy", "Normal", "Hard"}));
    EXPECT_EQ(numbers<EnumMatchupDifficulty>(), (std::vector<int>{0, 1, 2}));

    const std::vector<std::string> properties = valueList<EnumScoreboardProperty>();
    // Stops the test on a wrong size, since the indexing below needs the entries to exist.
    ASSERT_EQ(properties.size(), 21u);
    EXPECT_EQ(properties.front(), "Name");
    EXPECT_EQ(properties[2], "Type");
    // A position is not the number: IntProperty0 stands at position 8 with number 11, and
    // StrProperty0 at 16 with number 19. From position 3 on, the number is the position plus 3.
    EXPECT_EQ(properties[8], "IntProperty0");
    EXPECT_EQ(properties[16], "StrProperty0");
    EXPECT_EQ(properties.back(), "Size");
    EXPECT_EQ(numbers<EnumScoreboardProperty>(), (std::vector<int>{0,  1,  4,  6,  7,  8,  9,  10, 11, 12, 13,
                                                                   14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
    // The gaps: not members, no name.
    EnumProperty<EnumScoreboardProperty> property;
    // 2, 3 and 5 lie between listed numbers, 24 is one past the last, and 255 is the largest
    // number a byte can bring in.
    for (int gap : {2, 3, 5, 24, 255}) {
        const eScoreboardProperty value = static_cast<eScoreboardProperty>(gap);
        EXPECT_FALSE(property.IsValid(value)) << gap;
        EXPECT_EQ(str(property.ToString(value)), "") << gap;
        EXPECT_EQ(str(EnumScoreboardProperty(value).ToString()), "") << gap;
    }
    EXPECT_EQ(str(property.ToString(eScoreboardProperty_ResetInterval)), "ResetInterval");
    EXPECT_EQ(str(EnumScoreboardProperty(eScoreboardProperty_Size).ToString()), "Size");
    // Compares addresses: the object and the static call must hand out the same table, not equal
    // copies.
    EXPECT_EQ(&EnumScoreboardProperty(eScoreboardProperty_Size).GetDescriptor(),
              &EnumScoreboardProperty::GetDescriptorStatic());
}

TEST(RecordEnumerations, OneByteHoldsTheNumber)
{
    EnumProperty<EnumScoreboardType> type;
    // Latest is second in the list but has number 0, so this tells the number from the list
    // position.
    EXPECT_EQ(written(type, eScoreboardType_Latest), (Bytes{0x00}));
    EXPECT_EQ(written(type, eScoreboardType_Highest), (Bytes{0x01}));
    EXPECT_EQ(type.GetSize(eScoreboardType_Cumulative), 1);

    // Status bytes: 5 fails and keeps 5; 7 is "All"; 0 fails.
    EnumProperty<EnumScoreboardStatusFilter> status;
    struct Case {
        unsigned char byte;
        bool ok;
    };
    for (const Case& c : {Case{5, false}, Case{7, true}, Case{0, false}, Case{6, true}, Case{0xFF, false}}) {
        // Starts as 2, which is none of the bytes tried, so the check below proves that the read
        // stored something.
        eScoreboardStatusFilter value = eScoreboardStatusFilter_Active;
        ReadBuffer reader = readerOf({c.byte});
        EXPECT_EQ(status.Read(reader, value), c.ok) << int(c.byte);
        // An unlisted byte is stored and consumed even though the read returns false. Callers must
        // look at the result, because the field has already lost its old value.
        EXPECT_EQ(static_cast<int>(value), c.byte);
        EXPECT_EQ(reader.GetPosition(), 1);
    }
    eScoreboardStatusFilter all = eScoreboardStatusFilter_Active;
    ReadBuffer seven = readerOf({7});
    ASSERT_TRUE(status.Read(seven, all));
    EXPECT_EQ(str(status.ToString(all)), "All");

    // No byte left: false and the field as it was.
    eScoreboardStatusFilter kept = eScoreboardStatusFilter_Upcoming;
    ReadBuffer empty = readerOf({});
    // This failure differs from the one above: with nothing to consume, the field keeps its value.
    EXPECT_FALSE(status.Read(empty, kept));
    EXPECT_EQ(kept, eScoreboardStatusFilter_Upcoming);

    // A number beyond a byte is written as its low eight bits; the size
    // stays 1.
    EnumProperty<EnumMatchupDifficulty> difficulty;
    // 300 is 0x12C, so the byte written is 0x2C, or 44.
    const eMatchupDifficulty wide = static_cast<eMatchupDifficulty>(300);
    EXPECT_EQ(written(difficulty, wide), (Bytes{0x2C}));
    EXPECT_EQ(difficulty.GetSize(wide), 1);
}

TEST(RecordEnumerations, NamesAreExact)
{
    EnumProperty<EnumScoreboardFilterOperator> op;
    // Starts as a member that neither parse below gives, so each success has to change it.
    eScoreboardFilterOperator value = eScoreboardFilterOperator_Smaller;
    EXPECT_TRUE(op.ParseValue("Equal", value));
    EXPECT_EQ(value, eScoreboardFilterOperator_Equal);
    EXPECT_TRUE(op.ParseValue("SmallerOrEqual", value));
    EXPECT_EQ(value, eScoreboardFilterOperator_SmallerOrEqual);

    // A name in another case, with blanks, a digit text or the empty text:
    // refused, the output 0.
    EnumProperty<EnumMatchupDifficulty> difficulty;
    for (const char* text : {"normal", "NORMAL", " Normal", "Normal ", "1", "0", ""}) {
        // Starts as Hard, number 2, so the 0 found afterwards was written by the refused parse. As
        // 0 is also the number of Easy, the return value is the way to tell a refusal from that
        // name.
        eMatchupDifficulty out = eMatchupDifficulty_Hard;
        EXPECT_FALSE(difficulty.ParseValue(Qv::PureString(text), out)) << '"' << text << '"';
        EXPECT_EQ(static_cast<int>(out), 0) << '"' << text << '"';
        EXPECT_FALSE(difficulty.IsValid(Qv::PureString(text))) << '"' << text << '"';
    }
    EXPECT_TRUE(difficulty.IsValid(Qv::PureString("Hard")));

    // Equality with a text: the name parses to the field's number.
    const eMatchupDifficulty normal = eMatchupDifficulty_Normal;
    EXPECT_TRUE(difficulty.IsEqual(&normal, "Normal"));
    EXPECT_FALSE(difficulty.IsEqual(&normal, "Hard"));
    EXPECT_FALSE(difficulty.IsEqual(&normal, "normal"));
    EXPECT_TRUE(difficulty.IsBasicProperty());
    // Membership of numbers.
    EXPECT_TRUE(difficulty.IsValid(eMatchupDifficulty_Hard));
    // 3 is one past Hard, the last listed number.
    EXPECT_FALSE(difficulty.IsValid(static_cast<eMatchupDifficulty>(3)));
}

TEST(RecordEnumerations, SignaturesHashAndConfiguration)
{
    EnumProperty<EnumScoreboardFilterOperator> op;
    const Qv::PureString first = op.GetSignature();
    const Qv::PureString second = EnumProperty<EnumScoreboardFilterOperator>().GetSignature();
    EXPECT_EQ(str(first), "Enum<ScoreboardFilterOperator>");
    // Compares the character pointers, so two separate property objects must share one signature
    // text and not build their own.
    EXPECT_EQ(first.chars(), second.chars());
    EXPECT_EQ(str(EnumProperty<EnumScoreboardProperty>().GetSignature()), "Enum<ScoreboardProperty>");
    EXPECT_EQ(str(EnumProperty<EnumScoreboardVisibility>().GetSignature()), "Enum<ScoreboardVisibility>");
    EXPECT_EQ(str(EnumProperty<EnumScoreboardType>().GetSignature()), "Enum<ScoreboardType>");
    EXPECT_EQ(str(EnumProperty<EnumScoreboardResetType>().GetSignature()), "Enum<ScoreboardResetType>");
    EXPECT_EQ(str(EnumProperty<EnumScoreboardStatusFilter>().GetSignature()), "Enum<ScoreboardStatusFilter>");
    EXPECT_EQ(str(EnumProperty<EnumMatchupDifficulty>().GetSignature()), "Enum<MatchupDifficulty>");

    // The hash adds the number as four bytes, least significant first,
    // listed or not.
    EnumProperty<EnumScoreboardStatusFilter> status;
    // Both sides go through the same helper, so the bytes fed between the markers are what is
    // compared.
    EXPECT_EQ(hashedBetweenMarkers(status, eScoreboardStatusFilter_ActiveOrUpcoming),
              hashedBetweenMarkers(Bytes{6, 0, 0, 0}));
    // 0x105 gives 5, 1, 0, 0. The hash keeps the second byte, which the one-byte binary form would
    // drop.
    EXPECT_EQ(hashedBetweenMarkers(status, static_cast<eScoreboardStatusFilter>(0x105)),
              hashedBetweenMarkers(Bytes{5, 1, 0, 0}));

    // Configuration: the name, or an empty text for an unlisted number,
    // which does not load back.
    EXPECT_EQ(savedText(status, "SBStatus", eScoreboardStatusFilter_All), "SBStatus = \"All\"\n");
    // 5 is the gap in the status table, so there is no name to save.
    EXPECT_EQ(savedText(status, "SBStatus", static_cast<eScoreboardStatusFilter>(5)), "SBStatus = \"\"\n");
    // The second node holds the empty text that an unlisted number is saved as, and the last check
    // shows that it is refused.
    ParsedConfig config("SBStatus = \"Upcoming\" Other = \"\"");
    eScoreboardStatusFilter loaded = eScoreboardStatusFilter_Active;
    EXPECT_TRUE(status.LoadFromConfig(config.First(), loaded));
    EXPECT_EQ(loaded, eScoreboardStatusFilter_Upcoming);
    EXPECT_FALSE(status.LoadFromConfig(config.First().GetNext(), loaded));
}
