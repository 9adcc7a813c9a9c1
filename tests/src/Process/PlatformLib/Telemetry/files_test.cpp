// The telemetry files: the save stream's framing, the per-user blob of
// stored parameter and state values, and the streams older installations
// wrote (versions 0 to 11), built with the test writer of older streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Telemetry/GameServerParameter.h"
#include "Process/PlatformLib/Telemetry/GameServerState.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "Process/PlatformLib/Telemetry/TelemetryRecords.h"
#include "files_legacywriter.h"
#include "support/logcapture.h"
#include "telemetry_fixture.h"

namespace filestest {

using PlatformLib::DataBuffer;
using PlatformLib::GameServerStateBase;
using PlatformLib::GameServerTelemetry;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::TelemetryDataSectionClient;
using PlatformLib::TelemetryStateSection;
using PlatformLib::TelemetryUserStateSection;
using PlatformLib::WriteBuffer;
using zztest::Bytes;

constexpr int kNoDim = GameServerStateBase::kNoDim;

// Ids of the states these tests register; nothing else uses them.
constexpr int kTextID = 0x7E01;
constexpr int kFlagID = 0x7E02;
constexpr int kTablesID = 0x7E03;

// States registered for the tests of this file, made once.
struct FileStates {
    PlatformLib::GameServerStrState text{Qv::PureString("FilesTestText"), kTextID, Qv::PureString("account"), kNoDim,
                                         0, 999999, Qv::PureString("start")};
    PlatformLib::GameServerBoolState flag{Qv::PureString("FilesTestFlag"), kFlagID, Qv::PureString("account"),
                                          kNoDim, 0, 999999, false};
    PlatformLib::GameServerBoolCollectionState tables{Qv::PureString("FilesTestTables"), kTablesID,
                                                      Qv::PureString("account"), kNoDim, 0, 999999};
};

// Built on the first call and kept until the program ends, so the registered objects outlive each
// test. That is why their values need ResetStates between tests.
FileStates& States()
{
    static FileStates states;
    return states;
}

// Puts stored bytes into a state, as loading does.
void ReadInto(GameServerStateBase& state, const std::string& stored)
{
    ReadBuffer reader = ReadBuffer::Attach(stored.data(), int(stored.size()));
    state.Read(reader, 12);
}

// Puts back the starting values through the stored form: text "start", flag false, no tables. The
// explicit lengths are needed because the literals hold zero bytes, at which a plain C string
// would end; the text takes 1 + 2 + 5 = 8 bytes.
void ResetStates()
{
    FileStates& states = States();
    ReadInto(states.text, std::string("\x04\x00\x05start", 8));
    ReadInto(states.flag, std::string("\x03\x00", 2));
    ReadInto(states.tables, std::string("\x00\x00", 2));
}

std::string Text(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length()));
}

void PutBE(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Frames one value as the blob stores it: id, size, bytes, so id 99 with {1, 2, 3} gives 00 63 00
// 03 01 02 03. A statedSize of 0 or more replaces the real size in the frame, but the bytes still
// follow in full, which lets a case announce a wrong size.
Bytes BlobEntry(int id, const Bytes& stored, int statedSize = -1)
{
    Bytes out;
    PutBE(out, std::uint16_t(id), 2);
    PutBE(out, std::uint16_t(statedSize < 0 ? int(stored.size()) : statedSize), 2);
    Append(out, stored);
    return out;
}

// Stored form of a text: the byte 4, a 2-byte length, then the characters. With statedLength only
// the length field changes, so "deXY" with 2 gives 04 00 02 followed by all four characters.
Bytes StrStored(const std::string& text, int statedLength = -1)
{
    Bytes out{4};
    PutBE(out, std::uint16_t(statedLength < 0 ? int(text.size()) : statedLength), 2);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

RCOReference<DataBuffer> Buffer(const Bytes& bytes)
{
    RCOReference<DataBuffer> buffer(new DataBuffer(int(bytes.size())));
    for (size_t i = 0; i < bytes.size(); ++i)
        buffer->GetData()[i] = char(bytes[i]);
    return buffer;
}

// A file of the bytes as they are (protection level 0).
bool WritePlain(const std::string& path, const Bytes& bytes)
{
    RCOReference<DataBuffer> payload = Buffer(bytes);
    PlatformLib::eFileErrorCodes code = PlatformLib::FileError_None;
    PlatformLib::SaveFileJob::SaveData(Qv::PureString(path.c_str()), payload, PlatformLib::FileSecurityLevel_Plain,
                                       &code, nullptr);
    return code == PlatformLib::FileError_None;
}

// Applies the blob as the current user's, as a load or a user change does.
void ApplyBlob(const Bytes& blob, int version = 12)
{
    GameServerTelemetry& service = *GameServerTelemetry::Get();
    TelemetryUserStateSection& user = service.MakeCurrentUser(service.GetConnectionUserID());
    // The version and the bytes go onto the user before LoadParamsAndStates, which applies what
    // the current user holds; in the other order the new blob would not reach the states.
    user.SetParameterAndStateDataVersion(std::uint8_t(version));
    user.SetParameterAndStateData(Buffer(blob));
    service.LoadParamsAndStates();
}

// The registered states outlive a single test, so they are reset at both ends, and the packet size
// read in SetUp is restored in TearDown because tests overwrite it. The base class SetUp runs
// first and its TearDown last, since the steps between them use the service.
class FilesTest : public telemetrytest::TelemetryServiceTest {
protected:
    void SetUp() override
    {
        TelemetryServiceTest::SetUp();
        States();
        ResetStates();
        m_PacketSize = Service().m_PacketSize;
    }
    void TearDown() override
    {
        Service().m_PacketSize = m_PacketSize;
        ResetStates();
        TelemetryServiceTest::TearDown();
    }

    // Loads the bytes as a save stream.
    bool Load(const Bytes& stream)
    {
        RCOReference<DataBuffer> buffer = Buffer(stream);
        ReadBuffer reader(buffer);
        return Service().LoadFromStream(reader);
    }
    // The state written as a save stream.
    Bytes Saved()
    {
        GameServerTelemetry& service = Service();
        // GetDataSize leaves out the leading version byte, hence the extra 1; SaveStreamFraming
        // checks that the written length matches exactly.
        RCOReference<WriteBuffer> out(new WriteBuffer(service.m_State.GetDataSize() + 1));
        service.SaveToStream(*out);
        return Bytes(out->GetData(), out->GetData() + out->GetLength());
    }
    std::vector<TelemetryDataSectionClient> Groups()
    {
        std::vector<TelemetryDataSectionClient> groups;
        PlatformLib::TelemetrySendQueue& queue = Service().m_State.GetSendQueue();
        PlatformLib::TelemetrySendQueue::Iterator it(&queue);
        for (bool more = it.First(); more && it.IsValid(); more = it.Next())
            if (it.IsValid())
                groups.push_back(it.GetValue());
        return groups;
    }

    int m_PacketSize = 0;
};

// --- blob

TEST_F(FilesTest, BlobWrittenFromTheLiveValuesReadsBack)
{
    FileStates& states = States();
    // The literal is split before "de" because d and e are hex digits and would otherwise be taken
    // into the \x02 escape.
    ReadInto(states.text, std::string("\x04\x00\x02" "de", 5));
    states.tables.GetState(3)->Set(true);
    Service().SaveParamsAndStates();
    const TelemetryUserStateSection& user = *Service().m_CurrentUser;
    EXPECT_EQ(user.GetParameterAndStateDataVersion(), 12);
    ASSERT_TRUE(user.GetParameterAndStateData());

    ResetStates();
    EXPECT_EQ(Text(states.text.Get()), "start");
    Service().LoadParamsAndStates();
    EXPECT_EQ(Text(states.text.Get()), "de");
    ASSERT_NE(states.tables.FindState(3), nullptr);
    EXPECT_EQ(states.tables.GetElementCount(), 1);
}

TEST_F(FilesTest, BlobEntriesAreReadFromExactlyTheirBytes)
{
    FileStates& states = States();
    struct Case {
        const char* what;
        Bytes blob;
        std::string text;
        bool flag;
    };
    // A blob is a count of parameters and their entries, then a count of states and theirs. This
    // one has a single parameter, whose id must leave both test states alone, and no states.
    Bytes unknown;
    PutBE(unknown, 1, 2);
    Append(unknown, BlobEntry(99, {1, 2, 3}));
    PutBE(unknown, 0, 2);

    Bytes cutAfterCount;
    PutBE(cutAfterCount, 1, 2);

    // The text's length prefix says 2, the entry holds 4 bytes of it: the
    // entry is passed over as stored and the next one still applies.
    Bytes longer;
    PutBE(longer, 0, 2);
    PutBE(longer, 2, 2);
    Append(longer, BlobEntry(kTextID, StrStored("deXY", 2)));
    Append(longer, BlobEntry(kFlagID, {3, 1}));

    // A length of 60,000 in a 20-byte entry fails that entry only.
    Bytes hugeLength;
    PutBE(hugeLength, 0, 2);
    PutBE(hugeLength, 2, 2);
    // The byte 4, the 2-byte length and 17 characters make the 20 bytes. The entry's own size is
    // right, so the flag after it can still be found.
    Bytes huge = StrStored("0123456789abcdefg", 60000);
    Append(hugeLength, BlobEntry(kTextID, huge));
    Append(hugeLength, BlobEntry(kFlagID, {3, 1}));

    // Cut inside the second entry: the first stays applied.
    Bytes cut;
    PutBE(cut, 0, 2);
    PutBE(cut, 2, 2);
    Append(cut, BlobEntry(kFlagID, {3, 1}));
    Bytes partial = BlobEntry(kTextID, StrStored("zz"));
    partial.resize(partial.size() - 1);
    Append(cut, partial);

    // An entry shorter than what its state needs leaves it unchanged.
    Bytes shorter;
    PutBE(shorter, 0, 2);
    PutBE(shorter, 1, 2);
    // The frame covers only 04 00 03 and one character, although the length inside asks for three.
    Append(shorter, BlobEntry(kTextID, StrStored("abc"), 4));

    const Case cases[] = {
        {"unknown id", unknown, "start", false},   {"cut after the count", cutAfterCount, "start", false},
        {"longer entry", longer, "de", true},      {"huge text length", hugeLength, "start", true},
        {"cut inside an entry", cut, "start", true}, {"entry too short", shorter, "start", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from "start" and false, so those values in the table mean that the blob
        // left the state as it was.
        ResetStates();
        ApplyBlob(c.blob);
        EXPECT_EQ(Text(states.text.Get()), c.text);
        EXPECT_EQ(states.flag.Get(), c.flag);
    }
}

// --- save stream framing

TEST_F(FilesTest, SaveStreamFraming)
{
    const Bytes saved = Saved();
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[0], 0x0C);
    EXPECT_EQ(saved[1], 0x01);
    EXPECT_EQ(int(saved.size()), Service().m_State.GetDataSize() + 1);

    // The byte 0C alone has no record: the load fails.
    EXPECT_FALSE(Load({0x0C}));
    EXPECT_FALSE(Load({}));
    // 0D is read as the current layout.
    Bytes next = saved;
    // Only the version byte changes while the body stays as written, so the load passes only if 13
    // is read like 12. The stream version then keeps the number found in the file.
    next[0] = 0x0D;
    EXPECT_TRUE(Load(next));
    EXPECT_EQ(Service().m_StreamVersion, 13);
}

// --- older streams

TEST_F(FilesTest, Version8EmptyStreamGivesOnlyTheCurrentUser)
{
    zztest::LegacyStream stream;
    stream.version = 8;
    EXPECT_TRUE(Load(stream.Write()));
    EXPECT_TRUE(Groups().empty());
    EXPECT_EQ(Service().m_State.GetUsers().GetCount(), 1u);
    EXPECT_EQ(Service().m_CurrentUser->GetUserID(), Service().GetConnectionUserID());
}

TEST_F(FilesTest, Version4UserBlobRunsToTheEnd)
{
    Bytes blob;
    PutBE(blob, 0, 2);
    PutBE(blob, 1, 2);
    Append(blob, BlobEntry(kFlagID, {3, 1}));
    // Below version 8 a user's blob has no length in front, so no field may be set after it here:
    // its bytes would count as part of the blob. The expected length is 2 + 2 for the counts and 2
    // + 2 + 2 for the entry, 10 in all.
    zztest::LegacyStream stream;
    stream.version = 4;
    stream.users.push_back({Service().GetConnectionUserID(), blob});
    EXPECT_TRUE(Load(stream.Write()));
    const TelemetryUserStateSection& user = *Service().m_CurrentUser;
    EXPECT_EQ(user.GetParameterAndStateDataVersion(), 4);
    ASSERT_TRUE(user.GetParameterAndStateData());
    EXPECT_EQ(user.GetParameterAndStateData()->GetLength(), int(blob.size()));
    EXPECT_TRUE(States().flag.Get());
}

TEST_F(FilesTest, Version7EventsArePackedIntoGroups)
{
    // With a packet size of 40, the two 15-byte events share a group of 30 bytes. The 24-byte
    // event needs another, both for size (54) and for its different user.
    Service().m_PacketSize = 40;
    zztest::LegacyStream stream;
    stream.version = 7;
    stream.previousEventsStart = 100;
    stream.counters = {{300, 5}};
    const Bytes small = zztest::LegacyEventWire(300, 1, 0, 0, {});                 // 15 bytes
    const Bytes big = zztest::LegacyEventWire(300, 2, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, 9}); // 24 bytes
    stream.events = {{42, small}, {42, small}, {43, big}};
    // Without users the fields after them follow: the time of the last full
    // report, a group, the last valid user.
    stream.lastForcedStateTime = 0;
    zztest::LegacyGroupBlob trailing;
    trailing.version = 3;
    trailing.userID = 44;
    trailing.eventNum = 1;
    trailing.data = small;
    stream.trailingGroup = trailing;
    stream.lastValidUserID = 42;
    // First id for the packed groups: they get 7 and 8, leaving 9 as the next. The version 3
    // trailing group has no id in its blob and takes none from this count.
    Service().m_State.SetNextGroupID(7);
    EXPECT_TRUE(Load(stream.Write()));

    const std::vector<TelemetryDataSectionClient> groups = Groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].GetGroupID(), 7u);
    EXPECT_EQ(groups[0].GetEventNum(), 2);
    EXPECT_EQ(groups[0].GetUserID(), 42u);
    EXPECT_EQ(groups[0].GetPreviousEvents(), 100u);
    EXPECT_EQ(groups[0].GetData()->GetLength(), 30);
    EXPECT_EQ(groups[1].GetGroupID(), 8u);
    EXPECT_EQ(groups[1].GetEventNum(), 1);
    EXPECT_EQ(groups[1].GetUserID(), 43u);
    // The start value 100 plus the two events of the first group gives 102. The state ends with
    // that same number, without the last packed event.
    EXPECT_EQ(groups[1].GetPreviousEvents(), 102u);
    EXPECT_EQ(Service().m_State.GetPreviousEvents(), 102u);
    EXPECT_EQ(Service().m_State.GetNextGroupID(), 9u);
    EXPECT_EQ(groups[2].GetUserID(), 44u);
    EXPECT_EQ(groups[2].GetData()->GetLength(), 15);
    EXPECT_EQ(Service().m_State.GetLastValidUserID(), 42u);
    for (const TelemetryDataSectionClient& group : groups) {
        TelemetryDataSectionClient copy = group;
        copy.SetSectionHash();
        EXPECT_EQ(copy.GetHash(), group.GetHash());
    }
}

TEST_F(FilesTest, OlderEventLargerThanAGroupIsPassedOver)
{
    Service().m_PacketSize = 40;
    zztest::LegacyStream stream;
    stream.version = 6;
    const Bytes good = zztest::LegacyEventWire(300, 1, 0, 0, {});
    // 15 + 50 = 65 bytes do not fit in a group of 40. The two good events around it still share
    // one group, so passing it over neither ends the reading nor closes the open group.
    Bytes oversize = zztest::LegacyEventWire(300, 2, 0, 0, Bytes(50, 0x0C));
    stream.events = {{42, good}, {42, oversize}, {42, good}};
    EXPECT_TRUE(Load(stream.Write()));
    const std::vector<TelemetryDataSectionClient> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].GetEventNum(), 2);
    EXPECT_EQ(groups[0].GetData()->GetLength(), 30);
}

TEST_F(FilesTest, OlderStreamStopsAtALengthPastTheEnd)
{
    zztest::LegacyStream stream;
    stream.version = 9;
    zztest::LegacyGroupBlob group;
    group.groupID = 5;
    group.eventNum = 0;
    stream.groups = {group, group};
    stream.users.push_back({42, {0, 0, 0, 0}});
    // The record really takes 12 bytes, two unused words and a 4-byte blob, so 5000 runs far past
    // the end. The load still succeeds and keeps the groups read before it, even two with the same
    // id.
    stream.users[0].statedLength = 5000;
    EXPECT_TRUE(Load(stream.Write()));
    EXPECT_EQ(Groups().size(), 2u);
    // The user whose length runs past the end is not read.
    EXPECT_EQ(Service().m_State.GetUsers().FindValue(42), nullptr);

    zztest::LegacyStream cutGroup;
    cutGroup.version = 8;
    cutGroup.groups = {group};
    // A version 5 blob without data is 40 bytes and only the user count follows, so 200 cannot be
    // met. The group is dropped and the load still returns true.
    cutGroup.firstGroupStatedLength = 200;
    EXPECT_TRUE(Load(cutGroup.Write()));
    EXPECT_TRUE(Groups().empty());
}

TEST_F(FilesTest, Version11GroupBlob)
{
    zztest::LegacyStream stream;
    stream.version = 11;
    zztest::LegacyGroupBlob group;
    group.version = 5;
    group.groupID = 77;
    group.retryCount = 2;
    group.userID = 42;
    group.connectionType = 9; // outside the enumeration: kept as None
    group.previousEvents = 12;
    group.eventNum = 1;
    group.data = zztest::LegacyEventWire(300, 1, 0, 0, {});
    stream.groups = {group};
    // Four zero bytes are a complete blob: no parameters, no states. The length expected back is
    // 4, since the two unused words written in front of it are not part of the blob.
    stream.users.push_back({42, {0, 0, 0, 0}});
    EXPECT_TRUE(Load(stream.Write()));
    const std::vector<TelemetryDataSectionClient> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].GetGroupID(), 77u);
    EXPECT_EQ(groups[0].GetRetryCount(), 2);
    EXPECT_EQ(groups[0].GetUserID(), 42u);
    EXPECT_EQ(groups[0].GetTelemetryVersion(), 0x0E05);
    EXPECT_EQ(groups[0].GetConnectionType(), PlatformLib::eGSConnectionType_None);
    EXPECT_EQ(groups[0].GetPreviousEvents(), 12u);
    EXPECT_EQ(groups[0].GetData()->GetLength(), 15);
    const TelemetryUserStateSection* user = Service().m_State.GetUsers().FindValue(42);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetParameterAndStateDataVersion(), 11);
    EXPECT_EQ(user->GetParameterAndStateData()->GetLength(), 4);

    // Written back and read again, the stream is the same.
    const Bytes saved = Saved();
    EXPECT_TRUE(Load(saved));
    EXPECT_EQ(Saved(), saved);
}

TEST_F(FilesTest, OldLastForcedStateTimeIsUnixSeconds)
{
    // 2018-05-14 13:45:10 UTC.
    const std::uint64_t unix = 1526305510;
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        // No user is added, as a version 4 or 5 user blob has no length and would swallow the time
        // field after it.
        zztest::LegacyStream stream;
        stream.version = std::uint8_t(version);
        // Version 4 stores plain Unix seconds. Version 5 counts from year 1, 62135596800 seconds
        // earlier, and keeps the seconds above 24 lower bits; 63661902310 << 24 still fits in 64
        // bits.
        stream.lastForcedStateTime = version < 5 ? unix : (unix + 62135596800ULL) << 24;
        EXPECT_TRUE(Load(stream.Write()));
        const PlatformLib::DateTime& time = Service().m_CurrentUser->GetLastForcedStateTime();
        EXPECT_EQ(time.GetYear(), 2018);
        EXPECT_EQ(time.GetMonth(), 5);
        EXPECT_EQ(time.GetDay(), 14);
        EXPECT_EQ(time.GetHour(), 13);
        EXPECT_EQ(time.GetMinute(), 45);
    }
}

// --- the older file name

TEST_F(FilesTest, OlderStateFileMovesToTheProtectedOne)
{
    Connection().ForceUser(42);
    zztest::LegacyStream stream;
    stream.version = 8;
    zztest::LegacyGroupBlob group;
    group.groupID = 3;
    group.userID = 42;
    stream.groups = {group};
    const Bytes bytes = stream.Write();
    ASSERT_TRUE(WritePlain(CacheFile("Telemetry.dat"), bytes));
    ASSERT_TRUE(StartService());
    EXPECT_EQ(Groups().size(), 1u);
    EXPECT_EQ(Events("ME_StateLoaded").size(), 1u);
    // The very same bytes, now protected; no plain copy is left.
    bool loaded = false;
    const std::string saved = ReadProtected(CacheFile("GameStateCache.dat"), &loaded);
    EXPECT_TRUE(loaded);
    // The move keeps the old layout: the protected file still begins with version 8 and is not
    // rewritten as version 12.
    EXPECT_EQ(saved, std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(CacheFileExists("Telemetry.dat"));
}

TEST_F(FilesTest, OlderStateFileThatDoesNotLoadIsKeptAside)
{
    ASSERT_TRUE(WritePlain(CacheFile("Telemetry.dat"), {}));
    ASSERT_TRUE(StartService());
    EXPECT_FALSE(CacheFileExists("GameStateCache.dat"));
    EXPECT_FALSE(CacheFileExists("Telemetry.dat"));
    EXPECT_TRUE(CacheFileExists("Telemetry.dat.damaged"));
}

// --- fuzz

TEST_F(FilesTest, CutAndMutatedInputsNeverReadPastTheEnd)
{
    Service().m_PacketSize = 64;
    std::vector<Bytes> seeds;
    // The versions cover the layout's branches: 2 has no user ids, 4 and 6 differ in the event
    // header, 7 is the last with single events, 8 has groups and sized user records, and 11 adds a
    // second unused word per user.
    for (int version : {2, 4, 6, 7, 8, 11}) {
        zztest::LegacyStream stream;
        stream.version = std::uint8_t(version);
        stream.counters = {{300, 5}, {301, 1}};
        if (version < 8) {
            stream.events = {{42, zztest::LegacyEventWire(300, 1, 0, 0, {})}};
        } else {
            zztest::LegacyGroupBlob group;
            group.data = zztest::LegacyEventWire(300, 1, 0, 0, {});
            stream.groups = {group};
        }
        Bytes blob;
        PutBE(blob, 1, 2);
        Append(blob, BlobEntry(99, {1, 2, 3}));
        PutBE(blob, 2, 2);
        Append(blob, BlobEntry(kTextID, StrStored("abc")));
        Append(blob, BlobEntry(kTablesID, {0, 1, 0, 0, 0, 4, 3, 1}));
        stream.users.push_back({42, blob});
        // Streams and blobs alternate, so even indexes hold streams and odd ones blobs, and the
        // loops below rely on it. There are 12 seeds, an even count, so round % 12 keeps the
        // parity of round.
        seeds.push_back(stream.Write());
        seeds.push_back(blob);
    }
    // Every cut of a user's values is refused as such, with one line; what
    // came before the cut is read.
    for (size_t seed = 1; seed < seeds.size(); seed += 2) {
        const Bytes& blob = seeds[seed];
        for (size_t length = 0; length <= blob.size(); ++length) {
            SCOPED_TRACE(length);
            zztest::LogCapture log(PlatformLib::log_telemetry);
            ApplyBlob(Bytes(blob.begin(), blob.begin() + std::ptrdiff_t(length)), 12);
            // Neither end counts as a cut: an empty blob holds no values to lose, and the full
            // length is complete.
            const bool cut = length > 0 && length < blob.size();
            EXPECT_EQ(log.countContaining("stored values end early"), cut ? 1 : 0);
        }
    }
    // Whatever the bytes, the state read stays whole: every group carries
    // the hash of what it holds and the state saves and reads back.
    const auto expectWholeState = [this] {
        for (const TelemetryDataSectionClient& group : Groups())
            EXPECT_EQ(group.GetHash(), group.CalcHash()) << group.GetGroupID();
        EXPECT_TRUE(Load(Saved()));
    };
    // The seed is fixed and mt19937 gives the same numbers on every platform, so a failing round
    // can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 100000; ++round) {
        Bytes input = seeds[size_t(round) % seeds.size()];
        // Zero to three bytes are overwritten, then about half the inputs are cut to a shorter
        // length, possibly to nothing. Some seeds therefore go through whole.
        const int mutations = int(random() % 4);
        for (int m = 0; m < mutations && !input.empty(); ++m)
            input[random() % input.size()] = std::uint8_t(random());
        if (!input.empty() && random() % 2)
            input.resize(random() % input.size());
        if (round % 2 == 0) {
            // Even rounds hold streams. The version is forced into 0 to 11, the range of the older
            // layouts, which also lets a body be read under another version's rules, such as
            // version 8 groups as version 2 events.
            if (!input.empty())
                input[0] = std::uint8_t(random() % 12);
            // A load applies the tunables again: small groups every time.
            Service().m_PacketSize = 64;
            Load(input);
        } else {
            ApplyBlob(input, 12);
        }
        // Multiples of 100 are even, so the regular check follows a load. After a failure it runs
        // at once, with the round number in the trace, and the test stops there.
        if (round % 100 == 0 || HasFailure()) {
            SCOPED_TRACE(round);
            expectWholeState();
            if (HasFailure())
                return;
        }
    }
}

} // namespace filestest
