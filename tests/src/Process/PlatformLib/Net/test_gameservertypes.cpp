// The game server's name tables (error codes, platforms, authentication
// types with their metric ids, the two descriptors) and the location and
// inventory records read from short, long and exact replies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerTypes.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "net_test_text.h"

using namespace PlatformLib;

namespace {

using net_test::Text;

// Passes the length explicitly, so zero bytes inside the string reach the reader instead of ending
// the data early.
ReadBuffer ReaderOf(const std::string& bytes)
{
    return ReadBuffer(DataBuffer::Copy(bytes.data(), static_cast<int>(bytes.size())));
}

TEST(GameServerNames, ErrorCodeNamesAndGaps)
{
    struct Case {
        int code;
        const char* name;
    };
    // The codes sit on the edges of each named group and just past them: 36 is the last of the
    // first group and 37 is already a gap, as 70 and 71 are for the second. -1 and 256 lie outside
    // the range of a byte.
    for (const Case& c : {Case{0, "OK"}, Case{13, "Timeout"}, Case{14, "Token_AlreadyUsed"}, Case{36, "AlreadyExists"},
                          Case{37, ""}, Case{63, ""}, Case{64, "UM_AlreadyRegistered"}, Case{70, "UM_Disabled"},
                          Case{71, ""}, Case{97, "SB_Closed"}, Case{98, ""}, Case{112, "EM_EMailMismatch"},
                          Case{115, "EM_AlreadyActivated"}, Case{176, "Store_UnknownCurrency"},
                          Case{179, "Store_AlreadyOwned"}, Case{200, ""}, Case{255, "Unknown"}, Case{-1, ""},
                          Case{256, ""}}) {
        SCOPED_TRACE(c.code);
        // A gap gives an empty text, not "Unknown"; that name belongs to code 255 alone.
        EXPECT_EQ(Text(GetGSErrorName(c.code)), c.name);
    }
}

TEST(GameServerNames, DescriptorsListTheirNamesInOrder)
{
    const EnumDescriptor& errors = EnumErrorCode::GetDescriptorStatic();
    // One term for each group of codes: 0 to 36, 64 to 70, two ending at 97, 112 to 115, 176 to
    // 179, and 255, which makes 55. A new code must raise its group's term. The counts are
    // asserted because the checks below index both arrays.
    ASSERT_EQ(errors.m_Values.getCount(), 37 + 7 + 2 + 4 + 4 + 1);
    ASSERT_EQ(errors.m_Names.getCount(), errors.m_Values.getCount());
    // Ascending values: each group in order, the groups in order.
    for (int i = 1; i < errors.m_Values.getCount(); ++i)
        EXPECT_LT(errors.m_Values[i - 1], errors.m_Values[i]);
    // The first group fills indexes 0 to 36, so index 37 holds the first code after the gap.
    EXPECT_EQ(errors.m_Values[37], 64);
    EXPECT_EQ(Text(errors.m_Names[37]), "UM_AlreadyRegistered");
    EXPECT_EQ(Text(errors.m_Names[errors.m_Names.getCount() - 1]), "Unknown");
    // Both calls must return the same object, so the addresses are compared, not the contents.
    EXPECT_EQ(&errors, &EnumErrorCode::GetDescriptorStatic());
    EXPECT_EQ(Text(EnumErrorCode(eGameServerErrorCode_NoInternetConnection).ToString()), "NoInternetConnection");

    const EnumDescriptor& states = EnumConnectionState::GetDescriptorStatic();
    const std::vector<std::string> expected = {"Disconnected", "Connecting", "Connected", "SigningIn", "SignedIn"};
    ASSERT_EQ(states.m_Names.getCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < states.m_Names.getCount(); ++i) {
        // These values have no gaps, so a state's value is also its index in the expected names.
        EXPECT_EQ(states.m_Values[i], i);
        EXPECT_EQ(Text(states.m_Names[i]), expected[static_cast<size_t>(i)]);
    }
}

TEST(GameServerNames, Platforms)
{
    // A name's position is its platform id, so the order matters: iOS at index 5 is the id set
    // again at the end of this test.
    const std::vector<std::string> names = {"Windows", "Xbox",    "Steam", "Linux",  "Android", "iOS",
                                            "Amazon",  "OSX",     "AppleTV", "PS4", "Oculus",  "Switch"};
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        EXPECT_EQ(Text(GetPlatformName(i)), names[static_cast<size_t>(i)]);
    EXPECT_EQ(Text(GetPlatformName(12)), "");
    EXPECT_EQ(Text(GetPlatformName(255)), "");
    EXPECT_EQ(Text(GetPlatformName(-1)), "");

    // Relies on iOS being the platform in force when the test starts.
    EXPECT_EQ(GetGSPlatform(), eGSPlatform_iOS);
    EXPECT_EQ(Text(GetPlatformName(GetGSPlatform())), "iOS");
    // The setting takes another platform of the table and refuses the rest.
    EXPECT_TRUE(SetPlatformIdSetting(3));
    EXPECT_EQ(GetGSPlatform(), eGSPlatform_Linux);
    EXPECT_FALSE(SetPlatformIdSetting(12));
    EXPECT_FALSE(SetPlatformIdSetting(-1));
    // The refused 12 and -1 must leave the last accepted platform in place.
    EXPECT_EQ(GetGSPlatform(), eGSPlatform_Linux);
    // The setting outlives this test, so iOS is put back; otherwise a repeated run in the same
    // process would fail at its first check of the platform.
    EXPECT_TRUE(SetPlatformIdSetting(5));
}

TEST(GameServerNames, AuthenticationTypesAndTheirMetricIds)
{
    struct Case {
        int type;
        const char* name;
        int metric;
    };
    // Metric ids don't follow the type numbers and aren't unique: types 2 and 11 share 3, while 9,
    // 12 and every unnamed type here give 19. A type therefore can't be recovered from its metric
    // id.
    const Case cases[] = {{0, "Google", 0},          {1, "GameCenter", 2},       {2, "Facebook", 3},
                          {3, "Xbox", 4},            {4, "Steam", 5},            {5, "Swarm", 6},
                          {6, "Debug", 7},           {7, "Qan", 8},              {8, "Amazon", 9},
                          {9, "DeviceID", 19},       {10, "GooglePlayGames", 1}, {11, "FacebookPerPlatf", 3},
                          {12, "Free", 19},          {13, "PS4", 15},            {14, "Oculus", 14},
                          {15, "ZoruzozCab", 17},    {16, "Random", 18},         {17, "", 19},
                          {255, "", 19},             {-1, "", 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Text(GetAuthTypeName(c.type)), c.name);
        EXPECT_EQ(static_cast<int>(MetricSYSIDFromAuthType(c.type)), c.metric);
    }
}

TEST(GameServerRecords, LocationFromShortExactAndLongReplies)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string country;
        std::string region;
    };
    const std::string region70(70, 'r');
    // Each text is a length byte followed by its characters. A missing text becomes "-", while a
    // present text of length 0 stays empty. The 7-byte country is cut to 4 characters, yet all 7
    // must be consumed or the region would start in the wrong place. Length 0x30 asks for 48 bytes
    // where 5 remain, and those 5 are kept. The literals are split because "\x02DE" would be read
    // as a single hex escape.
    const Case cases[] = {
        {"no bytes", "", "-", "-"},
        {"country only", std::string("\x02") + "DE", "DE", "-"},
        {"both", std::string("\x02") + "AT" + "\x06" + "Vienna", "AT", "Vienna"},
        {"empty texts", std::string("\x00\x00", 2), "", ""},
        {"long country, region of 70", std::string("\x07") + "COUNTRY" + "\x46" + region70, "COUN", region70.substr(0, 64)},
        {"region length past the data", std::string("\x02") + "FR" + "\x30" + "Paris", "FR", "Paris"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from other values, so a field that Read left untouched would show up as "XX" or
        // "before".
        GeoLocation location(Qv::PureString("XX"), Qv::PureString("before"));
        ReadBuffer reader = ReaderOf(c.bytes);
        location.Read(reader);
        EXPECT_EQ(Text(location.GetCountry()), c.country);
        EXPECT_EQ(Text(location.GetRegion()), c.region);
    }
    // The constructor applies the same limits as Read: 4 characters for the country and 64 for the
    // region.
    const GeoLocation made(Qv::PureString("ABCDEF"), Qv::PureString(region70.c_str()));
    EXPECT_EQ(Text(made.GetCountry()), "ABCD");
    EXPECT_EQ(Text(made.GetRegion()).size(), 64u);
}

std::string InventoryBytes(const std::string& name, const std::string& fields)
{
    // The length is a single byte, so a name passed here must be at most 255 bytes long.
    return std::string(1, static_cast<char>(name.size())) + name + fields;
}

// The flag is true in a default item, unlike the other fields, which are zero or empty.
void ExpectDefault(const GameServerInventoryItemStatic& item)
{
    EXPECT_EQ(Text(item.GetName()), "");
    EXPECT_EQ(item.GetAmount(), 0u);
    EXPECT_EQ(item.GetFirstInt(), 0);
    EXPECT_EQ(item.GetSecondInt(), 0);
    EXPECT_TRUE(item.GetFlag());
    EXPECT_EQ(item.GetOverflowResult(), 0);
}

TEST(GameServerRecords, InventoryItemNeedsAllItsFieldBytes)
{
    // Big-endian fields after the name: 8 bytes of amount (0x102), two signed 4-byte integers (3
    // and 0xfffffffe, which is -2), then one byte each for the flag and the overflow result.
    const std::string fields = std::string("\x00\x00\x00\x00\x00\x00\x01\x02", 8) + std::string("\x00\x00\x00\x03", 4) +
                               std::string("\xff\xff\xff\xfe", 4) + std::string("\x00\x02", 2);
    ASSERT_EQ(fields.size(), 18u);
    {
        SCOPED_TRACE("18 bytes after the name");
        ReadBuffer reader = ReaderOf(InventoryBytes("Coins", fields));
        GameServerInventoryItemStatic item;
        item.Read(reader);
        EXPECT_EQ(Text(item.GetName()), "Coins");
        EXPECT_EQ(item.GetAmount(), 0x102u);
        EXPECT_EQ(item.GetFirstInt(), 3);
        EXPECT_EQ(item.GetSecondInt(), -2);
        EXPECT_FALSE(item.GetFlag());
        EXPECT_EQ(item.GetOverflowResult(), 2);
        EXPECT_EQ(reader.GetRemaining(), 0);
    }
    // In turn: one field byte too few, a name with no fields, no data, and a name length of 64
    // with 5 bytes behind it. Even where the name itself is complete, the whole item must fall
    // back to its defaults.
    for (const std::string& bytes : {InventoryBytes("Coins", fields.substr(0, 17)), InventoryBytes("Coins", ""),
                                     std::string(), std::string("\x40") + "short"}) {
        SCOPED_TRACE(bytes.size());
        ReadBuffer reader = ReaderOf(bytes);
        // Every field differs from its default, so ExpectDefault notices any old value that
        // survives the failed read.
        GameServerInventoryItem item(Qv::PureString("Old"), 9, 9, 9, false, eUserProfileOverflowResult(1));
        item.Read(reader);
        ExpectDefault(item);
    }
}

TEST(GameServerRecords, InventoryItemWriteThenReadAndItsOwnName)
{
    WriteBuffer writer;
    // The amount fills all 8 bytes and has its top bit set, so a narrowed or reordered value would
    // not survive the round trip.
    const GameServerInventoryItem first(Qv::PureString("Ticket"), 0xfedcba9876543210ull, -5, 77, false,
                                        eUserProfileOverflowResult(2));
    const GameServerInventoryItem second(Qv::PureString("Ball"), 1, 2, 3, true, eUserProfileOverflowResult_None);
    first.Write(writer);
    second.Write(writer);
    // Per item, a length byte, the name and 18 field bytes: 25 for "Ticket" and 23 for "Ball", 48
    // in all.
    EXPECT_EQ(writer.GetLength(), 1 + 6 + 18 + 1 + 4 + 18);

    GameServerInventoryItem copies[2];
    {
        RCOReference<DataBuffer> bytes = DataBuffer::Copy(writer.GetData(), writer.GetLength());
        ReadBuffer reader(bytes);
        // Nothing separates the records, so the second read works only if the first stops exactly
        // at the end of its item.
        copies[0].Read(reader);
        copies[1].Read(reader);
        EXPECT_EQ(reader.GetRemaining(), 0);
        // The reply goes; the items keep their names.
        std::memset(bytes->GetData(), 'x', static_cast<size_t>(bytes->GetLength()));
    }
    // A name still pointing into the reply would now read as a run of 'x'.
    EXPECT_EQ(Text(copies[0].GetName()), "Ticket");
    EXPECT_EQ(copies[0].GetAmount(), 0xfedcba9876543210ull);
    EXPECT_EQ(copies[0].GetFirstInt(), -5);
    EXPECT_EQ(copies[0].GetSecondInt(), 77);
    EXPECT_FALSE(copies[0].GetFlag());
    EXPECT_EQ(copies[0].GetOverflowResult(), 2);
    EXPECT_EQ(Text(copies[1].GetName()), "Ball");
    EXPECT_TRUE(copies[1].GetFlag());

    // A copy owns its name too.
    GameServerInventoryItem assigned;
    {
        // The temporary is gone before the checks, so the assigned name can't depend on its
        // lifetime.
        GameServerInventoryItem temporary(copies[0]);
        assigned = temporary;
    }
    EXPECT_EQ(Text(assigned.GetName()), "Ticket");
    // Compares the pointers, not the text: equal names must lie in separate storage.
    EXPECT_NE(assigned.GetName().chars(), copies[0].GetName().chars());
}

} // namespace
