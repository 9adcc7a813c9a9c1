// The user extra data: the stored record read and written as bytes, the
// screens' view of it, and the handler against the local game server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QanGameServer/signedinfixture.h"
#include "Process/MEK/MEKStatHandler.h"
#include "Process/MEK/MEKUserData.h"
#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Utils.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "net.h"

namespace {

// Null data gives an empty string, so a player with nothing stored compares equal to "". The
// length is passed explicitly because the record holds zero bytes, at which a plain C string would
// end.
std::string Bytes(const PlatformLib::DataBuffer* data)
{
    return data ? std::string(data->GetData(), size_t(data->GetLength())) : std::string();
}

// A heap buffer of exactly these bytes, so a read past its end is caught.
PlatformLib::RCOReference<PlatformLib::DataBuffer> Buffer(const std::string& bytes)
{
    PlatformLib::RCOReference<PlatformLib::DataBuffer> buffer(new PlatformLib::DataBuffer(int(bytes.size())));
    // memcpy must not be given a null pointer even for zero bytes, so empty input never reaches
    // it.
    if (!bytes.empty())
        std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
    return buffer;
}

// Keeps the low byte of each UTF-16 unit, which is enough for the Latin names used here. A
// character above 0xFF would come out as another one: 0x0141 would read as 'A'.
std::string Narrow(const Qv::PureUcs2& text)
{
    std::string out;
    for (int i = 0; i < text.length(); ++i)
        out.push_back(char(text[i]));
    return out;
}

// The stored form as the record lays it out, built by hand.
std::string Stored(int communication, int show, const std::string& id, Qv::u32 seed, const std::string& name)
{
    // The length 2 is needed because the second byte is zero and would otherwise end the literal.
    std::string out("\x03\x00", 2);
    out.push_back(char(communication));
    out.push_back(char(show));
    out.push_back(char(id.size()));
    if (!id.empty()) {
        // RndXor works in place, so a copy is scrambled. The seed follows the identifier, low byte
        // first, and lets a reader undo the scrambling. An empty identifier has neither bytes nor
        // seed, just its length of 0.
        std::string scrambled = id;
        PlatformLib::RndXor(&scrambled[0], int(scrambled.size()), seed);
        out += scrambled;
        for (int i = 0; i < 4; ++i)
            out.push_back(char((seed >> (8 * i)) & 0xff));
    }
    out.push_back(char(name.size()));
    // Each character takes two bytes, the low one first, while the length byte in front counts
    // characters and not bytes.
    for (char c : name) {
        out.push_back(c);
        out.push_back('\0');
    }
    // Zeros fill the record to identifier length + 2 * name length + 23. With an identifier the
    // fixed fields take 10 bytes, which leaves 13 of filler. Without one the seed is absent and 17
    // zeros follow, so the formula for the total stays the same.
    out.append(id.size() + 2 * name.size() + 23 - out.size(), '\0');
    return out;
}

// Built from the stored length, so it does not depend on a terminating zero in the array.
std::string Identifier(const cMEKUserData& record)
{
    return std::string(record.m_Identifier, size_t(record.m_IdentifierLength));
}

TEST(UserExtraDataRecord, TheStoredFormIsLaidOutByteForByteAndReadsBack)
{
    cMEKUserData record;
    record.m_Communication = 0;
    record.m_ShowSocialName = 1;
    record.SetPictureID(Qv::PureString("100042"));
    const Qv::u16 name[] = {'K', 0x00E9, 'k'};
    record.m_Name.set(Qv::PureUcs2(name, 3));
    const PlatformLib::RCOReference<PlatformLib::DataBuffer> stored = record.Serialize(0x12345678u);
    ASSERT_TRUE(stored);
    std::string expected = Stored(0, 1, "100042", 0x12345678u, "Kxk");
    // Stored() was given 'x' in place of the accented letter. Its low byte lies at 18: 5 bytes of
    // header, 6 of identifier, 4 of seed, 1 of name length and 2 for the 'K'. The high byte is
    // zero already.
    expected[5 + 6 + 4 + 1 + 2] = char(0xE9);
    EXPECT_EQ(Bytes(stored.Get()), expected);
    EXPECT_EQ(stored->GetLength(), 6 + 2 * 3 + 23);
    // The record keeps its identifier plain.
    EXPECT_EQ(Identifier(record), "100042");

    cMEKUserData read;
    // Set before the read, so a read that reset the option would show.
    read.m_LocalOption = true;
    read.Read(stored.Get());
    EXPECT_EQ(read.m_Communication, 0);
    EXPECT_EQ(read.m_ShowSocialName, 1);
    EXPECT_EQ(Identifier(read), "100042");
    EXPECT_TRUE(read.m_Name.view() == Qv::PureUcs2(name, 3));
    EXPECT_TRUE(read.m_LocalOption) << "the local option is never stored";

    // No identifier: no seed either.
    cMEKUserData bare;
    // The seed 9 leaves no trace: both options at their default of 1, two zero lengths and the
    // filler make 23 bytes.
    EXPECT_EQ(Bytes(bare.Serialize(9).Get()), Stored(1, 1, "", 9, ""));
}

TEST(UserExtraDataRecord, DamagedRecordsAreReadNoFurtherThanTheirBytes)
{
    const std::string normal = Stored(0, 0, "abc", 77, "Nm");
    struct Case {
        const char* what;
        std::string bytes;
        int communication, show;
        std::string id;
        std::string name;
    };
    // All 40 characters are really there, 80 bytes of them, so what limits the name to 32 is the
    // record's room and not the end of the buffer. The letters start again after 26, hence the
    // expected end in ABCDEF.
    std::string longName = std::string("\x03\x00\x01\x01\x00", 5) + char(40);
    for (int i = 0; i < 40; ++i)
        longName += std::string(1, char('A' + i % 26)) + '\0';
    // A fresh record starts with both options at 1, so a 1 here is either stored or left
    // untouched. "Seed cut" has its three identifier bytes but two of the four seed bytes, and the
    // identifier stays empty. "Name cut" announces 5 characters, which need 10 bytes, and 5
    // follow.
    const Case cases[] = {
        {"empty", "", 1, 1, "", ""},
        {"one byte", std::string("\x03", 1), 1, 1, "", ""},
        {"only the version", std::string("\x03\x00", 2), 1, 1, "", ""},
        {"normal", normal, 0, 0, "abc", "Nm"},
        {"identifier length 200, 10 bytes follow", std::string("\x03\x00\x00\x00", 4) + char(200) + std::string(10, 'x'),
         0, 0, "", ""},
        {"seed cut", std::string("\x03\x00\x00\x01\x03", 5) + "abc" + std::string("\x01\x02", 2), 0, 1, "", ""},
        {"name length 40: the first 32", longName, 1, 1, "", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF"},
        {"name cut", std::string("\x03\x00\x01\x00\x00\x05", 6) + std::string("a\0b\0c", 5), 1, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cMEKUserData read;
        read.Read(Buffer(c.bytes).Get());
        EXPECT_EQ(read.m_Communication, c.communication);
        EXPECT_EQ(read.m_ShowSocialName, c.show);
        EXPECT_EQ(Identifier(read), c.id);
        EXPECT_EQ(Narrow(read.m_Name.view()), c.name);
    }
    // Over a record that was read before: the options in front of a bad
    // field are taken, the fields from it on keep their values, and a cut
    // name is never taken in part.
    struct Over {
        const char* what;
        std::string bytes;
        int communication, show;
        std::string id;
        std::string name;
    };
    // The two options are taken as a pair: "options cut" holds a 0 for the first and nothing for
    // the second, and both keep their 1. In "name cut" the identifier length is 0, which leaves
    // the earlier "old" in place, while the cut name leaves the name empty.
    const Over overs[] = {
        {"identifier of 129 bytes", std::string("\x03\x00\x00\x00", 4) + char(129) + std::string(140, 'x'), 0, 0,
         "old", "Old"},
        {"seed cut", std::string("\x03\x00\x00\x01\x03", 5) + "abc" + std::string("\x01\x02", 2), 0, 1, "old",
         "Old"},
        {"name cut", std::string("\x03\x00\x01\x00\x00\x05", 6) + std::string("a\0b\0c", 5), 1, 0, "old", ""},
        {"options cut", std::string("\x03\x00\x00", 3), 1, 1, "old", "Old"},
    };
    for (const Over& c : overs) {
        SCOPED_TRACE(c.what);
        cMEKUserData read;
        read.Read(Buffer(Stored(1, 1, "old", 5, "Old")).Get());
        ASSERT_EQ(Identifier(read), "old");
        read.Read(Buffer(c.bytes).Get());
        EXPECT_EQ(read.m_Communication, c.communication);
        EXPECT_EQ(read.m_ShowSocialName, c.show);
        EXPECT_EQ(Identifier(read), c.id);
        EXPECT_EQ(Narrow(read.m_Name.view()), c.name);
    }
    cMEKUserData none;
    none.Read(static_cast<const PlatformLib::DataBuffer*>(nullptr));
    EXPECT_EQ(none.m_Communication, 1);
}

TEST(UserExtraDataRecord, TheScreensSeeTheTwoOptionsAsShownOrHidden)
{
    struct Case {
        int communication, show;
        int avatar, name;
    };
    // The first option decides the avatar and the second the name, each giving 2 for shown and 0
    // for hidden. The picture identifier can be read in all four combinations, so hiding is left
    // to whoever asks for the visibility.
    for (const Case& c : {Case{1, 1, 2, 2}, Case{0, 1, 0, 2}, Case{1, 0, 2, 0}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.communication << c.show);
        cMEKUserData record;
        record.m_Communication = Qv::u8(c.communication);
        record.m_ShowSocialName = Qv::u8(c.show);
        record.SetPictureID(Qv::PureString("5550001"));
        cMEKUserData read;
        read.Read(record.Serialize(3).Get());
        EXPECT_EQ(read.AvatarVisibility(), c.avatar);
        EXPECT_EQ(read.NameVisibility(), c.name);
        EXPECT_EQ(std::string(read.PictureID().chars(), size_t(read.PictureID().length())), "5550001");
    }
    cMEKUserStatsData stats;
    const Qv::u16 sam[] = {'S', 'a', 'm'};
    stats.m_Record.m_Name.set(Qv::PureUcs2(sam, 3));
    EXPECT_FALSE(stats.CarriesSocialName()) << "not loaded";
    // The name is already in the record, yet it counts only once the data is marked as loaded, and
    // only while the option to show it is on.
    stats.m_Loaded = true;
    EXPECT_TRUE(stats.CarriesSocialName());
    EXPECT_EQ(Narrow(stats.SocialName()), "Sam");
    stats.m_Record.m_ShowSocialName = 0;
    EXPECT_FALSE(stats.CarriesSocialName());
}

// --- the handler against the local game server

class UserExtraDataServer : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the rest here
        // must be skipped by hand.
        if (HasFatalFailure())
            return;
        PlatformLib::SetCredentialsOnUnencryptedLinks(true);
        // The social login and the user stats are static and outlive a test, so they are reset
        // here and again in TearDown.
        cFacebookHandler::Get()->ResetForTest();
        cMEKStatHandler::ResetUserStatsForTest();
        ASSERT_TRUE(SignIn());
        m_Online.SetInternet(true);
        // Must follow SignIn, which provides the user id. The net.Update() below then lets net
        // take over the changed online state.
        m_Online.m_UserID = (long long)gQANGameServer.GetUserID();
        m_Online.SetState(4);
        net.Init();
        net.Update();
        ASSERT_TRUE(net.IsUserOnline());
    }
    void TearDown() override
    {
        // The handler is cancelled and stepped to its end before the stats it works on are reset
        // and before the base fixture closes the connection.
        if (m_Handler) {
            m_Handler->Cancel();
            StepUntil([&] { return m_Handler->IsEnded(); });
            m_Handler = nullptr;
        }
        cMEKStatHandler::ResetUserStatsForTest();
        cFacebookHandler::Get()->ResetForTest();
        m_Online.SetState(0);
        m_Online.SetInternet(false);
        net.Update();
        PlatformLib::SetCredentialsOnUnencryptedLinks(false);
        SignedInFixture::TearDown();
    }

    // Gives the handler a social session to compare the record with. A test that does not call
    // this runs without one, since SetUp has reset the login.
    static void Social(const char* id, const char* name)
    {
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(id), Qv::PureString(name), Qv::PureString("tok"));
    }
    cMEKUserStatsData& Stats() { return cMEKStatHandler::GetUserStatsData(); }

    // Starts the handler and steps until it idles.
    void RunUntilIdle()
    {
        // Taken once and kept, so a later call goes on with the same handler.
        if (!m_Handler)
            m_Handler = cMEKStatHandler::Get();
        ASSERT_TRUE(StepUntil([&] { return Stats().m_State == cMEKStatHandler::Idle; }));
    }
    // What the server keeps as the player's extra data.
    std::string OnServer()
    {
        // Asks the server with a transaction of its own, so the result does not depend on what the
        // handler holds in memory. EXPECT is used because ASSERT cannot return from a function
        // that has a result.
        PlatformLib::RCOReference<PlatformLib::GameServerGetUserExtraData> get(new PlatformLib::GameServerGetUserExtraData());
        EXPECT_TRUE(StepUntil([&] { return get->IsEnded(); }));
        EXPECT_FALSE(get->HasError());
        return Bytes(get->GetData().Get());
    }
    void Store(const std::string& bytes)
    {
        PlatformLib::RCOReference<PlatformLib::GameServerSetUserExtraData> set(
            new PlatformLib::GameServerSetUserExtraData(Buffer(bytes)));
        ASSERT_TRUE(StepUntil([&] { return set->IsEnded(); }));
        ASSERT_FALSE(set->HasError());
    }
    static Qv::u32 Seed(const std::string& stored, int n)
    {
        // The seed lies behind the 5 header bytes and the n identifier bytes: for n = 7 at 12 to
        // 15, low byte first. The string must hold at least 9 + n bytes and n must not be 0, as an
        // empty identifier has no seed. The cast to u8 keeps a byte from 0x80 up from being
        // sign-extended over the higher bits.
        Qv::u32 seed = 0;
        for (int i = 0; i < 4; ++i)
            seed |= Qv::u32(Qv::u8(stored[size_t(5 + n + i)])) << (8 * i);
        return seed;
    }
    // Counts the handler's writes as they start.
    int WritesWhile(int frames)
    {
        int writes = 0;
        for (int i = 0; i < frames; ++i) {
            // The state is compared before and after the step, so a write counts once however many
            // frames it lasts, and one already running at the call is not counted.
            const bool writing = Stats().m_State == cMEKStatHandler::Writing;
            Step();
            if (!writing && Stats().m_State == cMEKStatHandler::Writing)
                ++writes;
        }
        return writes;
    }

    // Held by the fixture so that TearDown can end the handler even when a test stops at a failed
    // ASSERT.
    PlatformLib::PPtr<cMEKStatHandler> m_Handler;
};

TEST_F(UserExtraDataServer, ANewSocialUserIsWrittenOnceWithTheIdentity)
{
    Social("5550001", "Sam Sample");
    m_Handler = cMEKStatHandler::Get();
    int writes = 0;
    ASSERT_TRUE(StepUntil([&] {
        const bool writing = Stats().m_State == cMEKStatHandler::Writing;
        // A flag and not a count, since the same write is seen in many steps. It keeps the wait
        // from ending at an Idle reached before the write.
        if (writing && m_Handler->GetTransaction())
            writes = 1;
        return writes == 1 && Stats().m_State == cMEKStatHandler::Idle;
    }));
    EXPECT_TRUE(Stats().m_Loaded);
    EXPECT_FALSE(m_Handler->IsUserExtraDataDirty());
    EXPECT_EQ(WritesWhile(30), 0) << "nothing more to write";
    const std::string stored = OnServer();
    ASSERT_EQ(stored.size(), size_t(7 + 2 * 10 + 23));
    // The handler picks the seed itself, so it is read out of the stored bytes and the expected
    // record is built with it.
    EXPECT_EQ(stored, Stored(1, 1, "5550001", Seed(stored, 7), "Sam Sample"));
}

TEST_F(UserExtraDataServer, AnotherSignedInUsersRecordIsReadAfresh)
{
    Store(Stored(0, 1, "5550001", 4242, "Sam"));
    RunUntilIdle();
    EXPECT_EQ(Stats().m_Record.m_Communication, 0);
    EXPECT_EQ(Identifier(Stats().m_Record), "5550001");
    // What the next user's record holds (the link's account stands for it).
    Store(Stored(1, 0, "5550002", 99, "Kim"));
    EXPECT_EQ(WritesWhile(10), 0);
    EXPECT_EQ(Identifier(Stats().m_Record), "5550001") << "one user: read once";
    // Only the reported user id changes and the connection stays, so the handler has to notice the
    // new id while it idles.
    m_Online.m_UserID += 1000;
    // Loaded and Idle both hold already before the switch, so the new identifier is what shows
    // that the second read has finished.
    ASSERT_TRUE(StepUntil([&] { return Stats().m_Loaded && Stats().m_State == cMEKStatHandler::Idle &&
                                       Identifier(Stats().m_Record) == "5550002"; }));
    EXPECT_EQ(Stats().m_Record.m_Communication, 1);
    EXPECT_EQ(Stats().m_Record.m_ShowSocialName, 0);
    EXPECT_EQ(Narrow(Stats().m_Record.m_Name.view()), "Kim");
}

TEST_F(UserExtraDataServer, AnUnchangedRecordIsNotWrittenAgain)
{
    Social("5550001", "Sam");
    // The session matches this record, so there is nothing to correct. As a write would pick a new
    // seed, finding the same bytes later also shows that none took place.
    const std::string before = Stored(0, 1, "5550001", 4242, "Sam");
    Store(before);
    m_Handler = cMEKStatHandler::Get();
    ASSERT_TRUE(StepUntil([&] { return Stats().m_Loaded; }));
    EXPECT_EQ(Stats().m_State, cMEKStatHandler::Idle);
    EXPECT_EQ(WritesWhile(30), 0);
    EXPECT_EQ(OnServer(), before);
    EXPECT_EQ(Stats().m_Record.m_Communication, 0);
}

TEST_F(UserExtraDataServer, EveryWriteOfTheSameIdentifierHasANewSeed)
{
    Social("5550001", "Sam");
    RunUntilIdle();
    const std::string first = OnServer();
    // Writes even though the record is not dirty, and returns the transaction so that the caller
    // can wait for it.
    PlatformLib::PPtr<PlatformLib::GameServerSetUserExtraData> again = m_Handler->ForceCommitUserExtraData();
    ASSERT_TRUE(again);
    ASSERT_TRUE(StepUntil([&] { return again->IsEnded(); }));
    const std::string second = OnServer();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(Seed(first, 7), Seed(second, 7));
    // Bytes 5 to 11 are the scrambled identifier. The name length begins at 16, after 5 + 7 + 4
    // bytes.
    EXPECT_NE(first.substr(5, 7), second.substr(5, 7));
    EXPECT_EQ(first.substr(16), second.substr(16)) << "the name and filler stay";
    EXPECT_EQ(second, Stored(1, 1, "5550001", Seed(second, 7), "Sam"));
}

TEST_F(UserExtraDataServer, ALongSocialIdIsNeverStoredAndNoSessionKeepsTheStoredIdentity)
{
    const std::string before = Stored(1, 0, "77", 5, "Old");
    Store(before);
    // No session: the identity is neither checked nor changed.
    RunUntilIdle();
    EXPECT_EQ(Identifier(Stats().m_Record), "77");
    EXPECT_EQ(OnServer(), before);
    // A forced write without a session sends the identity that was loaded, so only the seed may
    // differ from before.
    PlatformLib::PPtr<PlatformLib::GameServerSetUserExtraData> forced = m_Handler->ForceCommitUserExtraData();
    ASSERT_TRUE(StepUntil([&] { return forced->IsEnded(); }));
    std::string stored = OnServer();
    EXPECT_EQ(stored, Stored(1, 0, "77", Seed(stored, 2), "Old"));

    // A session id of 129 bytes: only the name is taken.
    const std::string longID(129, '9');
    Social(longID.c_str(), "Newer");
    // Compares the record with the session again. The refused id leaves "77" in place, while the
    // changed name alone is reason enough to write.
    m_Handler->UpdateFBInfo();
    ASSERT_TRUE(StepUntil([&] { return Stats().m_State == cMEKStatHandler::Idle; }));
    EXPECT_EQ(Identifier(Stats().m_Record), "77");
    stored = OnServer();
    EXPECT_EQ(stored, Stored(1, 0, "77", Seed(stored, 2), "Newer"));
}

TEST_F(UserExtraDataServer, ADirtyRecordIsWrittenWhenTheInternetReturns)
{
    Social("5550001", "Sam");
    RunUntilIdle();
    // The settings screen changed an option while the handler idles.
    Stats().m_Record.m_Communication = 0;
    // Marking the record dirty does not start a write by itself. The idle handler leaves it until
    // it passes through WaitOnline.
    Stats().m_Dirty = true;
    EXPECT_EQ(WritesWhile(10), 0);
    m_Online.SetInternet(false);
    net.Update();
    Steps(3);
    EXPECT_EQ(Stats().m_State, cMEKStatHandler::WaitOnline);
    m_Online.SetInternet(true);
    net.Update();
    // Both conditions are needed: the flag clears through the write, and Idle shows that the
    // handler has settled again.
    ASSERT_TRUE(StepUntil([&] { return !Stats().m_Dirty && Stats().m_State == cMEKStatHandler::Idle; }));
    const std::string stored = OnServer();
    // The server held 1 for the first option until now, so the 0 shows that the local change was
    // written and not replaced by a fresh read.
    EXPECT_EQ(stored, Stored(0, 1, "5550001", Seed(stored, 7), "Sam"));
}

TEST_F(UserExtraDataServer, ANewIdentityAfterALinkIsWritten)
{
    RunUntilIdle();
    // With no session and nothing stored, the handler reaches Idle without writing a default
    // record.
    EXPECT_EQ(OnServer(), "");
    Social("1234", "Linked");
    m_Handler->UpdateFBInfo();
    // UpdateFBInfo switches the state at once, without a step. The wait for Idle below relies on
    // this, or it could end before the write had begun.
    EXPECT_EQ(Stats().m_State, cMEKStatHandler::Writing);
    ASSERT_TRUE(StepUntil([&] { return Stats().m_State == cMEKStatHandler::Idle; }));
    const std::string stored = OnServer();
    EXPECT_EQ(stored, Stored(1, 1, "1234", Seed(stored, 4), "Linked"));
    EXPECT_FALSE(m_Handler->IsUserExtraDataDirty());
}

} // namespace
