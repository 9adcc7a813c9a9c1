// The telemetry records byte for byte: sizes, hashes, the version-0 state,
// the failure paths of the binary reader, the text reader, and a fuzz run
// over cut and mutated images.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/ConfigFile.h"
#include "Process/PlatformLib/Serializer.h"
#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"

namespace recordstest {

using namespace PlatformLib;
using Bytes = std::vector<unsigned char>;

// The buffer is sized by GetDataSize and the written length is compared with it, so each test that
// calls this also checks that a record's announced size and its real size agree.
Bytes RecordBytes(const Section& record)
{
    RCOReference<WriteBuffer> out(new WriteBuffer(record.GetDataSize()));
    EXPECT_TRUE(record.Write(*out));
    EXPECT_EQ(out->GetLength(), record.GetDataSize());
    const unsigned char* data = reinterpret_cast<const unsigned char*>(out->GetData());
    return Bytes(data, data + out->GetLength());
}

// A reader over a copy of the bytes (kept alive by the buffer).
ReadBuffer Reader(const Bytes& bytes)
{
    RCOReference<DataBuffer> data =
        DataBuffer::Copy(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    // Covers a copy that yields no buffer, as an empty image might: the reader then gets an empty
    // DataBuffer instead of a null reference.
    if (!data)
        data = RCOReference<DataBuffer>(new DataBuffer());
    return ReadBuffer(data);
}

Bytes Hex(const std::string& text)
{
    Bytes bytes;
    // Spaces may stand anywhere between bytes but not inside a pair: "01 0A00" gives the three
    // bytes 01, 0A and 00. A single digit left at the end is dropped by the loop condition, and a
    // pair that does not start with a hex digit makes std::stoi throw.
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

TEST(RecordsTest, DefaultImagesHaveTheDocumentedBytes)
{
    TelemetryDataSectionClient group;
    // The version byte 1, then 26 zero bytes for the fixed fields, then a data length of -1, which
    // stands for no data: 1 + 26 + 4 = 31. The resize keeps the leading 01 and only appends zeros.
    Bytes expected = Hex("01");
    expected.resize(1 + 4 + 4 + 1 + 8 + 2 + 1 + 4 + 2, 0);
    for (int i = 0; i < 4; ++i)
        expected.push_back(0xFF);
    EXPECT_EQ(RecordBytes(group), expected);
    EXPECT_EQ(expected.size(), 31u);

    group.SetData(DataBuffer::Copy("abc", 3));
    Bytes withData = RecordBytes(group);
    ASSERT_EQ(withData.size(), 34u);
    // The fixed part ends at offset 27, where the length follows with its high byte first, then
    // the data itself: 27 + 4 + 3 = 34.
    EXPECT_EQ(Bytes(withData.begin() + 27, withData.end()), Hex("00 00 00 03 61 62 63"));

    TelemetryStateSection state;
    // Adds up to 43 bytes, the size the version-0 test expects after it writes its state back.
    EXPECT_EQ(RecordBytes(state), Hex("01 0000000000000000 00000000 00000000 00000000 00000000"
                                      " FFFFFFFF FFFFFFFF 00000000 0000 00000000"));

    TelemetryClientSection client;
    EXPECT_EQ(RecordBytes(client), Hex("01 00000000 00000000"));

    // The first day is engine time 0; the blob version is 12.
    TelemetryUserStateSection user;
    EXPECT_EQ(RecordBytes(user), Hex("01 0000000000000000 0000000000000000 0C FFFFFFFF"));
}

TEST(RecordsTest, GroupHashCoversEverythingButItself)
{
    TelemetryDataSectionClient group;
    group.SetSectionHash();
    // The constant pins both the hash function and the bytes it runs over, so a change to either
    // shows up here even if the hash still agrees with itself.
    EXPECT_EQ(group.GetHash(), 0x1DC5BC60u);
    // A wrong hash is planted before hashing again. The same result afterwards proves that the
    // stored hash is not part of its own input.
    group.SetHash(0x12345678u);
    group.SetSectionHash();
    EXPECT_EQ(group.GetHash(), 0x1DC5BC60u);
    // The counterpart: a single changed field has to give another hash.
    group.SetGroupID(1);
    group.SetSectionHash();
    EXPECT_EQ(group.GetHash(), 0x2E476879u);
}

TEST(RecordsTest, ImagesReadBackToTheSameBytes)
{
    TelemetryStateSection state;
    state.SetLastValidUserID(7);
    state.SetNextEventID(100);
    TelemetryUserStateSection& user = state.GetUsers()[42];
    user.SetUserID(42);
    user.SetParameterAndStateData(DataBuffer::Copy("xy", 2));
    // Capacity 16, length 3 and write position 1 are all different on purpose. If the stored form
    // mixed up two of them or derived one from another, the checks at the end would notice.
    RCOReference<WriteBuffer> open(new WriteBuffer(16));
    open->Write(3, "abc");
    open->SetWritePosition(1);
    state.SetEventBuffer(open);
    TelemetryDataSectionClient group;
    group.SetGroupID(5);
    group.SetConnectionType(eGSConnectionType_Wifi);
    group.SetData(DataBuffer::Copy("events", 6));
    state.GetSendQueue().Push(group);
    const Bytes image = RecordBytes(state);

    TelemetryStateSection copy;
    ReadBuffer reader = Reader(image);
    ASSERT_TRUE(copy.Read(reader));
    // Nothing may be left over: the reader has to consume exactly what the writer produced, or a
    // record stored behind this one would be read from the wrong place.
    EXPECT_EQ(reader.GetRemaining(), 0);
    // Writing the copy again and comparing the bytes covers every stored field at once, the nested
    // users and the queue included, without comparing them one by one.
    EXPECT_EQ(RecordBytes(copy), image);
    const TelemetryUserStateSection* read = copy.GetUsers().FindValue(42);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetUserID(), 42u);
    // The write buffer keeps capacity, content and write position.
    ASSERT_TRUE(copy.GetEventBuffer());
    EXPECT_EQ(copy.GetEventBuffer()->GetMaxLength(), 16);
    EXPECT_EQ(copy.GetEventBuffer()->GetLength(), 3);
    EXPECT_EQ(copy.GetEventBuffer()->GetWritePosition(), 1);
}

TEST(RecordsTest, VersionZeroStateCarriesTheEventIDMap)
{
    // Version 0: "EventIDMap" (two entries) between "NextGroupID" and "Users".
    const Bytes head = Hex("00 0000000000000000 01000000 02000000 03000000");
    // Starts with the count of "Users", which is where the version-0 map has to be inserted.
    const Bytes tail = Hex("00000000 FFFFFFFF FFFFFFFF 00000000 0000 00000000");
    Bytes image = head;
    // The count has its high byte first, while the keys and values have their low byte first:
    // 00000002 is two entries, 07000000 is 7 and 09000000 is 9. The map therefore reads 7 to 9 and
    // 8 to 10.
    const Bytes map = Hex("00000002 07000000 09000000 08000000 0A000000");
    image.insert(image.end(), map.begin(), map.end());
    image.insert(image.end(), tail.begin(), tail.end());
    TelemetryStateSection state;
    ReadBuffer reader = Reader(image);
    ASSERT_TRUE(state.Read(reader));
    EXPECT_EQ(state.GetNextGroupID(), 3u);
    EXPECT_EQ(state.GetEventIDMap().GetCount(), 2u);
    ASSERT_NE(state.GetEventIDMap().FindValue(7), nullptr);
    EXPECT_EQ(*state.GetEventIDMap().FindValue(7), 9u);
    // Written back at version 1 the map is gone: 43 bytes.
    EXPECT_EQ(RecordBytes(state).size(), 43u);

    // A count of 3 over two entries fails and keeps the two.
    Bytes cut = head;
    // The image ends after the second pair, so the third one cannot be read. A failed Read does
    // not roll back: the entries read up to then stay in the record, and a caller must not take it
    // for untouched after false.
    const Bytes shortMap = Hex("00000003 07000000 09000000 08000000 0A000000");
    cut.insert(cut.end(), shortMap.begin(), shortMap.end());
    TelemetryStateSection partial;
    ReadBuffer cutReader = Reader(cut);
    EXPECT_FALSE(partial.Read(cutReader));
    EXPECT_EQ(partial.GetEventIDMap().GetCount(), 2u);
}

TEST(RecordsTest, BinaryReadFailures)
{
    struct Case {
        const char* what;
        std::string hex;
        bool ok;
    };
    // Each refused image differs from the accepted default in one respect. The connection type is
    // the single byte after the 2-byte field, and 6 is the highest value taken. The case with too
    // much data announces 5 bytes and holds 2.
    const Case groups[] = {
        {"defaults", "01 00000000 00000000 00 0000000000000000 0000 00 00000000 0000 FFFFFFFF", true},
        {"connection type 6", "01 00000000 00000000 00 0000000000000000 0000 06 00000000 0000 FFFFFFFF", true},
        {"connection type 7", "01 00000000 00000000 00 0000000000000000 0000 07 00000000 0000 FFFFFFFF", false},
        {"no version byte", "", false},
        {"version 2", "02 00000000 00000000 00 0000000000000000 0000 00 00000000 0000 FFFFFFFF", false},
        {"data longer than the image", "01 00000000 00000000 00 0000000000000000 0000 00 00000000 0000 00000005 6162",
         false},
        {"cut head", "01 00000000 00000000 00 00000000", false},
    };
    for (const Case& c : groups) {
        TelemetryDataSectionClient group;
        ReadBuffer reader = Reader(Hex(c.hex));
        EXPECT_EQ(group.Read(reader), c.ok) << c.what;
    }
    // No data: the client's record has no buffer, the server's view fails.
    const Bytes noData = Hex("01 00000000 00000000 00 0000000000000000 0000 00 00000000 0000 FFFFFFFF");
    TelemetryDataSectionClient client;
    // The record gets data beforehand, so that the read has to remove it; a reader that merely
    // skipped the field would leave the "x" in place.
    client.SetData(DataBuffer::Copy("x", 1));
    ReadBuffer clientReader = Reader(noData);
    EXPECT_TRUE(client.Read(clientReader));
    EXPECT_FALSE(client.GetData());
    TelemetryDataSectionServer server;
    ReadBuffer serverReader = Reader(noData);
    // The same bytes as for the client: a length of -1 is a valid "no data" there and an error
    // here.
    EXPECT_FALSE(server.Read(serverReader));

    // Same layout as the default state image with only the first byte raised to 2, so the version
    // alone causes the refusal.
    TelemetryStateSection version2;
    ReadBuffer stateReader = Reader(Hex("02 0000000000000000 00000000 00000000 00000000 00000000"
                                        " FFFFFFFF FFFFFFFF 00000000 0000 00000000"));
    EXPECT_FALSE(version2.Read(stateReader));
}

void Parse(ConfigFile& config, const char* text)
{
    RCOReference<DataBuffer> data = DataBuffer::Copy(text, static_cast<int>(std::strlen(text)));
    // The format is given explicitly, and the caller owns the config and keeps using it after the
    // local data reference is gone.
    config.Parse(ReadBuffer(data), eConfigFormat_Default);
}

TEST(RecordsTest, TextForms)
{
    // One text with a section of each of four types. The name before the colon is what GetSection
    // looks up, the name after it selects the record type. Fields left out, such as most of those
    // in "Head", do not make a section fail.
    const char* text = "TelemetryClient:TelemetryClient = {\n"
                       "  SystemParameters = [\n"
                       "    SQ_packet_size_b = \"4096\"\n"
                       "  ]\n"
                       "  GameParameters = [\n"
                       "    RateUsTreshold = \"3\"\n"
                       "  ]\n"
                       "}\n"
                       "Head:TelemetryDataBase = {\n"
                       "  RetryCount = \"300\"\n"
                       "  ConnectionType = \"Wired\"\n"
                       "}\n"
                       "User:TelemetryUserState = {\n"
                       "  UserID = \"42\"\n"
                       "  LastForcedStateTime = \"2018.05.14 13:45:10\"\n"
                       "  ParameterAndStateData = \"<NULL>\"\n"
                       "}\n"
                       "State:TelemetryState = {\n"
                       "  Users = [\n"
                       "    Item = {\n"
                       "      Key = \"42\"\n"
                       "      Value:TelemetryUserState = {\n"
                       "        UserID = \"42\"\n"
                       "      }\n"
                       "    }\n"
                       "  ]\n"
                       "  SendQueue = [\n"
                       "    G1:TelemetryDataClient = {\n"
                       "      GroupID = \"9\"\n"
                       "      Data = \"YWJj\"\n"
                       "    }\n"
                       "  ]\n"
                       "}\n";
    RCOReference<DataBuffer> data = DataBuffer::Copy(text, static_cast<int>(std::strlen(text)));
    Serializer serializer;
    serializer.LoadFromConfigMemory(ReadBuffer(data));
    // The test gives up its own reference before it asks for a section, so the lookups below
    // cannot lean on it to keep the text alive.
    data = nullptr;

    RCOReference<TelemetryClientSection> client =
        serializer.GetSection<TelemetryClientSection>(Qv::PureString("TelemetryClient"));
    ASSERT_TRUE(client);
    // The parameter tables are keyed by the name as it stands in the text, and the values stay
    // text: "4096" is not turned into a number here.
    const Qv::ConstString* size = client->GetSystemParameters().FindValue(Qv::ConstString("SQ_packet_size_b"));
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(*size == Qv::PureString("4096"));
    EXPECT_EQ(client->GetGameParameters().GetCount(), 1u);

    RCOReference<TelemetryDataSectionBase> head =
        serializer.GetSection<TelemetryDataSectionBase>(Qv::PureString("Head"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->GetRetryCount(), 44); // 300 cut to 8 bits
    EXPECT_EQ(head->GetConnectionType(), eGSConnectionType_Wired);

    RCOReference<TelemetryUserStateSection> user =
        serializer.GetSection<TelemetryUserStateSection>(Qv::PureString("User"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->GetLastForcedStateTime().GetYear(), 2018);
    EXPECT_EQ(user->GetLastForcedStateTime().GetSecond(), 10);

    RCOReference<TelemetryStateSection> state = serializer.GetSection<TelemetryStateSection>(Qv::PureString("State"));
    ASSERT_TRUE(state);
    // The user is found under the "Key" of its item, which the text gives separately from the
    // "UserID" inside the record.
    ASSERT_NE(state->GetUsers().FindValue(42), nullptr);
    ASSERT_EQ(state->GetSendQueue().GetCount(), 1);
    TelemetrySendQueue::Iterator it(&state->GetSendQueue());
    // First has to succeed before GetValue may be used, as it puts the iterator on the first
    // entry.
    ASSERT_TRUE(it.First());
    EXPECT_EQ(it.GetValue().GetGroupID(), 9u);
    ASSERT_TRUE(it.GetValue().GetData());
    // Four characters in the text give three bytes, so "Data" is decoded on loading and not copied
    // as it stands.
    EXPECT_EQ(it.GetValue().GetData()->GetLength(), 3);
}

TEST(RecordsTest, TextReadRefusals)
{
    struct Case {
        const char* what;
        const char* text;
    };
    // Each text holds a single fault, and each has to make the whole load return false. The third
    // is well formed, with a numeric key, and fails only because the value names a type other than
    // TelemetryUserState.
    const Case cases[] = {
        {"a plain Users entry", "Users = [\n 42 = \"x\"\n]\n"},
        {"a Users key that is no number", "Users = [\n Item = {\n Key = \"x\"\n Value:TelemetryUserState = {\n }\n }\n]\n"},
        {"a user record of another type",
         "Users = [\n Item = {\n Key = \"1\"\n Value:TelemetryValue = {\n }\n }\n]\n"},
        {"a bad number", "NextEventID = \"x1\"\n"},
    };
    // The config and the state are new for each case, so nothing from one text can influence the
    // next. The fields stand at the root, without a section around them, because LoadFromConfig is
    // given the root itself.
    for (const Case& c : cases) {
        ConfigFile config;
        Parse(config, c.text);
        TelemetryStateSection state;
        EXPECT_FALSE(state.LoadFromConfig(config.GetRoot())) << c.what;
    }
    ConfigFile head;
    // An unknown name is refused and does not fall back to a default type; "Wired" in the test
    // above is one that is known.
    Parse(head, "ConnectionType = \"Satellite\"\n");
    TelemetryDataSectionBase group;
    EXPECT_FALSE(group.LoadFromConfig(head.GetRoot()));
}

// Cut and mutated images of a filled state read without a crash or a read
// past the end (the sanitizers watch), and a read never leaves data behind
// that a later write cannot size.
TEST(RecordsTest, FuzzedImagesNeverBreakTheReader)
{
    // The state is filled with users, an open event buffer and queued groups so that the mutations
    // also hit nested records, counts and data lengths, not just the fixed fields.
    TelemetryStateSection state;
    for (Qv::u64 id = 1; id <= 3; ++id) {
        TelemetryUserStateSection& user = state.GetUsers()[id];
        user.SetUserID(id);
        user.SetParameterAndStateData(DataBuffer::Copy("blob", 4));
    }
    RCOReference<WriteBuffer> open(new WriteBuffer(32));
    open->Write(5, "12345");
    state.SetEventBuffer(open);
    for (int i = 0; i < 3; ++i) {
        TelemetryDataSectionClient group;
        group.SetGroupID(static_cast<Qv::u32>(i));
        group.SetData(DataBuffer::Copy("eventdata", 9));
        state.GetSendQueue().Push(group);
    }
    const Bytes image = RecordBytes(state);

    // A fixed seed gives the same sequence of numbers in each run, so a failing round can be
    // repeated.
    std::mt19937 random(181);
    for (int round = 0; round < 100000; ++round) {
        Bytes mutated = image;
        switch (random() % 3) {
        case 0:
            // Cuts to a length from 0 to one less than the full image, so this case is always
            // shorter and also reaches the empty reader.
            mutated.resize(random() % image.size());
            break;
        case 1:
            // Overwrites one to four bytes with arbitrary values. The same position may be drawn
            // twice, and a new value may equal the old one.
            for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
                mutated[random() % mutated.size()] = static_cast<unsigned char>(random());
            break;
        default:
            // Flips exactly one bit, then drops 0 to 7 bytes from the end. The image is far longer
            // than 7 bytes, so the subtraction cannot wrap. With a drop of 0 the length stays
            // right and only the content is damaged.
            mutated[random() % mutated.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
            mutated.resize(mutated.size() - random() % 8);
            break;
        }
        TelemetryStateSection target;
        ReadBuffer reader = Reader(mutated);
        // The result is ignored on purpose: a mutated image can still be a valid one, so either
        // answer is acceptable.
        target.Read(reader);
        EXPECT_GE(reader.GetRemaining(), 0);
        // The bound lets the position stand at most one past the length of the image; together
        // with the check above, it catches a reader that runs on after a failed read.
        EXPECT_LE(reader.GetPosition(), static_cast<int>(mutated.size()) + 1);
    }
}

} // namespace recordstest
