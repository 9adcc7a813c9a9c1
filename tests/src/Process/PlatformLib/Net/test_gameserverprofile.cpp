// The profile service 'P': request bytes of profile requests, user storage
// and the account transactions, and their replies read from scripted bodies
// (the body after the result byte, as the manager hands it on). The
// transactions sit on a manager whose connection never connects; their
// messages are built in buffers of their own. Random bodies check that no
// reader reads past the end of a reply.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/ProtectedBuffer.h"
#include "_linux/datafolder.h"
#include "net_test_bytes.h"
#include "support/process_test_clock.h"
#include "support/testsupport.h"
#include "net_test_text.h"

using namespace PlatformLib;
using nettest::be;
using nettest::s1;
using nettest::str;

namespace {

using nettest::body;
using nettest::feed;
using nettest::withExactBody;

// The zero byte is added as a string of length 1, because appending the literal "\0" would add
// nothing: it is read as an empty C string.
std::string z(const std::string& text)
{
    return text + std::string(1, '\0');
}

// A text with a two-byte length in front, high byte first: "t0k3n" becomes 00 05 and its five
// bytes.
std::string s2(const std::string& text)
{
    return be(text.size(), 2) + text;
}

using net_test::bytes;

// The payload of a protected buffer, decrypted from a copy (decryption works
// in place); empty when it does not decrypt.
std::string opened(const RCOReference<DataBuffer>& sealed, const Key128Bit& key)
{
    // A missing buffer also gives an empty text, so a test that cares about the difference checks
    // the reference itself.
    if (!sealed)
        return std::string();
    return bytes(DataBuffer::Decrypt(DataBuffer::Copy(sealed->GetData(), sealed->GetLength()), key));
}

// Holds a connection and a transaction manager on it, with no server behind them. Tests make their
// transactions through Make, which also notes them in owned, so that TearDown can cancel whatever
// a test leaves unfinished.
class ProfileService : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousDataFolder = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_dataFolder.path().c_str()));
        process_test_clock::Install();
        connection = new GameServerConnection();
        // The manager is made on the connection and so has to come second; DeletePrivateData later
        // finds this same manager through the connection.
        manager = new GameServerTransactionManager(connection.Get());
    }
    void TearDown() override
    {
        // Cancels from the inside out: the transactions, their manager, then the connection. The
        // steps that follow let the cancellations run their course while the objects are still
        // referenced; only then are the references dropped.
        for (auto& t : owned)
            t->Cancel();
        manager->Cancel();
        connection->Cancel();
        for (int i = 0; i < 5; ++i)
            process_test_clock::Step(0.01);
        owned.clear();
        manager = nullptr;
        connection = nullptr;
        // The storage key and the credentials switch are process-wide. Resetting them here, not at
        // the end of the tests that change them, also covers a test that stops halfway.
        ResetUserStorageKey();
        SetCredentialsOnUnencryptedLinks(false);
        process_test_clock::Remove();
        Qv::setDataFolder(m_previousDataFolder);
    }

    template <class T, class... A>
    RCOReference<T> Make(A&&... args)
    {
        // Puts the manager in front of the caller's arguments, so T needs a constructor that takes
        // it first.
        RCOReference<T> t(new T(*manager, std::forward<A>(args)...));
        // A second reference keeps the transaction alive when a test lets go of its own, and
        // TearDown reaches it through the base type.
        owned.push_back(RCOReference<GameServerTransaction>(t.Get()));
        return t;
    }

    // Declared first and so destroyed last, after everything that might still use the folder.
    zztest::TempDir m_dataFolder;
    Qv::String m_previousDataFolder;
    RCOReference<GameServerConnection> connection;
    RCOReference<GameServerTransactionManager> manager;
    std::vector<RCOReference<GameServerTransaction>> owned;
};

// ---------------------------------------------------------------------------
// Profile requests

TEST_F(ProfileService, ProfileRequestBytes)
{
    // One operation and the bytes it should add to the request. They are the flag, the operation,
    // the key with its zero byte, a 0 byte, then value, lower and upper bound as decimal texts
    // with a zero byte each, and the handling.
    struct Item {
        const char* key;
        eUserProfileOperation operation;
        long long value, lower, upper;
        eUserProfileOverflowHandling handling;
        bool flag;
        std::string expected;
    };
    // The second row, for instance, is 00 02, "Tokens" 00, 00, "-1" 00, "0" 00, "5" 00, 02. In the
    // other two the bounds are empty texts, so just their two zero bytes remain, even for the -7
    // and 7 of the third.
    const Item items[] = {
        // A read: the value 0, no bounds.
        {"GamesPlayed", eUserProfileOperation_Read, 0, 0, 0, eUserProfileOverflowHandling_None, false,
         std::string("\x00\x00", 2) + z("GamesPlayed") + '\0' + z("0") + std::string(2, '\0') + '\0'},
        // Spending one within 0 to 5, refused outside.
        {"Tokens", eUserProfileOperation_Add, -1, 0, 5, eUserProfileOverflowHandling_Refuse, false,
         std::string("\x00\x02", 2) + z("Tokens") + '\0' + z("-1") + z("0") + z("5") + '\x02'},
        // A set with the flag; bounds of handling 0 are not sent.
        {"Boost", eUserProfileOperation_Set, 9000000000000000000ll, -7, 7, eUserProfileOverflowHandling_None, true,
         std::string("\x01\x01", 2) + z("Boost") + '\0' + z("9000000000000000000") + std::string(2, '\0') + '\0'},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.key);
        auto t = Make<ProfileRequestTransaction>(Qv::u64(0), Qv::PureString("Stats"));
        t->CreateIntOperation(Qv::PureString(item.key), item.operation, item.value, item.lower, item.upper,
                              item.handling, item.flag);
        // The second byte tells the requests of this service apart: 00 here, 01 and 02 for the
        // user storage, higher values for the account transactions.
        EXPECT_EQ(body(t->CreateRequest()), std::string("\x09\x00", 2) + s1("Stats") + '\x01' + item.expected);
    }
}

TEST_F(ProfileService, AnItemsDataSizeCountsItsBoundsWhetherSentOrNot)
{
    auto t = Make<ProfileRequestTransaction>(Qv::u64(0), Qv::PureString("R"));
    ProfileRequestItemInt* item = t->CreateIntOperation(Qv::PureString("Key"), eUserProfileOperation_Add, -1, 0,
                                                        1000, eUserProfileOverflowHandling_None, false);
    // The size comes to 18, which is what this item would take with its bounds written out.
    // Because the handling is None, "0" and "1000" are left out and the item takes 13 bytes, so
    // the size is not the length sent.
    EXPECT_EQ(item->GetType(), 0);
    // "Key" + 5, "-1" + 1, "0" + 1, "1000" + 1.
    EXPECT_EQ(item->GetDataSize(), 3 + 5 + 3 + 2 + 5);
}

TEST_F(ProfileService, AReplyCountAboveTheItemsFillsOnlyThose)
{
    auto t = Make<ProfileRequestTransaction>(Qv::u64(0), Qv::PureString("R"));
    auto* a = t->CreateIntOperation(Qv::PureString("A"), eUserProfileOperation_Read, 0, 0, 0,
                                    eUserProfileOverflowHandling_None, false);
    auto* b = t->CreateIntOperation(Qv::PureString("B"), eUserProfileOperation_Add, 2, 0, 5,
                                    eUserProfileOverflowHandling_Clamp, false);
    // Three records for two items: 4 to 4 with result 0, 4 to 5 with result 1, and 8 to 9 with
    // result 0. The second is what adding 2 to 4 under an upper bound of 5 gives. The third has no
    // item to go to and must not disturb the others.
    feed(*t, std::string("\x03", 1) + z("4") + z("4") + '\0' + z("4") + z("5") + '\x01' + z("8") + z("9") + '\0');
    EXPECT_FALSE(t->HasError());
    // The value pointers are untyped; long long is the right type for items made by
    // CreateIntOperation.
    EXPECT_EQ(*static_cast<const long long*>(a->GetOldValuePointer()), 4);
    EXPECT_EQ(*static_cast<const long long*>(a->GetNewValuePointer()), 4);
    EXPECT_EQ(*static_cast<const long long*>(b->GetOldValuePointer()), 4);
    EXPECT_EQ(*static_cast<const long long*>(b->GetNewValuePointer()), 5);
    EXPECT_EQ(b->GetOverflowResult(), 1);
}

TEST_F(ProfileService, ProfileRepliesThatEndWith4)
{
    // An item takes its values only once its record has been read completely: with the overflow
    // result missing, the new value stays 0 although "2" was there. Items before the broken record
    // keep what they got, which is why the last case expects -3 next to the error.
    struct Case {
        const char* what;
        std::string reply;
        long long firstNew; // the first item's new value afterwards
    } cases[] = {
        {"no count", "", 0},
        {"a text without its zero byte", std::string("\x01", 1) + z("1") + "2", 0},
        {"a text that is no integer", std::string("\x01", 1) + z("1") + z("x2"), 0},
        {"no overflow result", std::string("\x01", 1) + z("1") + z("2"), 0},
        {"the second item cut short", std::string("\x02", 1) + z("1") + z("-3") + '\0' + z("7"), -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Make<ProfileRequestTransaction>(Qv::u64(0), Qv::PureString("R"));
        auto* a = t->CreateIntOperation(Qv::PureString("A"), eUserProfileOperation_Read, 0, 0, 0,
                                        eUserProfileOverflowHandling_None, false);
        t->CreateIntOperation(Qv::PureString("B"), eUserProfileOperation_Read, 0, 0, 0,
                              eUserProfileOverflowHandling_None, false);
        feed(*t, c.reply);
        EXPECT_EQ(t->GetErrorCode(), eGameServerErrorCode_InvalidPacket);
        EXPECT_EQ(*static_cast<const long long*>(a->GetNewValuePointer()), c.firstNew);
    }
}

TEST_F(ProfileService, GetPropertyPicksTheItemWithTheMatchingFlag)
{
    auto t = Make<ProfileRequestTransaction>(Qv::u64(0), Qv::PureString("R"));
    auto* plain = t->CreateIntOperation(Qv::PureString("Coins"), eUserProfileOperation_Read, 0, 0, 0,
                                        eUserProfileOverflowHandling_None, false);
    auto* flagged = t->CreateIntOperation(Qv::PureString("Coins"), eUserProfileOperation_Add, 3, 0, 10,
                                          eUserProfileOverflowHandling_Clamp, true);
    // The flagged item was added second, so a search that stopped at the first matching name would
    // return the wrong one.
    EXPECT_EQ(t->GetProperty(Qv::PureString("Coins"), true), flagged);
    EXPECT_EQ(t->GetProperty(Qv::PureString("Coins"), false), plain);
    EXPECT_EQ(t->SafeGetProperty(Qv::PureString("Coins"), true), flagged);
    // "Coin" is merely the beginning of a known key. Names have to match as a whole, and a miss
    // gives null.
    EXPECT_EQ(t->GetProperty(Qv::PureString("Coin"), false), nullptr);
}

// ---------------------------------------------------------------------------
// User storage

TEST_F(ProfileService, StorageRequestsCarryTheSlotsLowByteAndTheUploadIsTheEncryptedData)
{
    const std::string plain = "the meta-game's state";
    RCOReference<DataBuffer> data = DataBuffer::Copy(plain.data(), int(plain.size()));
    // Slot 896 is 0x380, so the one byte sent for it is 0x80. The user id goes out in eight bytes,
    // high byte first.
    auto update = Make<GameServerUpdateUserStorageTransaction>(Qv::u64(0x0102030405060708ull), 896, data);
    EXPECT_EQ(body(update->CreateRequest()), std::string("\x09\x01", 2) + be(0x0102030405060708ull, 8) + '\x80');
    const RCOReference<DataBuffer>& upload = update->GetUploadData();
    ASSERT_TRUE(upload);
    // The upload is longer than the plain data, by what GetProtectedBlockSize says; decrypting it
    // gives back the exact text, so the original length is recovered too.
    EXPECT_EQ(upload->GetLength(), GetProtectedBlockSize(int(plain.size())));
    EXPECT_EQ(opened(upload, GetUserStorageKey()), plain);
    // Shows that the text does not stand readable anywhere in the upload.
    EXPECT_EQ(bytes(upload).find(plain), std::string::npos);

    auto read = Make<GameServerReadUserStorageTransaction>(Qv::u64(42), 3);
    EXPECT_EQ(body(read->CreateRequest()), std::string("\x09\x02", 2) + be(42, 8) + '\x03');

    // No data, no upload; without a user id the connection's (none yet: 0).
    auto empty = Make<GameServerUpdateUserStorageTransaction>(1, RCOReference<DataBuffer>());
    EXPECT_FALSE(empty->GetUploadData());
    EXPECT_EQ(empty->GetUserID(), 0u);
}

TEST_F(ProfileService, StorageReadReplies)
{
    const std::string plain = "slot bytes";
    RCOReference<DataBuffer> data = DataBuffer::Copy(plain.data(), int(plain.size()));
    // Encrypted with the key in effect now, which the reading transactions below use as well.
    const std::string sealed = bytes(DataBuffer::Encrypt(data, GetUserStorageKey()));
    std::string tampered = sealed;
    // A single changed bit has to be enough for the slot to be refused. The position is counted
    // from the end, so the block must have at least 20 bytes.
    tampered[tampered.size() - 20] ^= 0x01;
    // 2026-12-15 12:00:00.5 as the engine's big time.
    DateTime when;
    when.Set(2026, 12, 15, 12, 0, 0, 500);
    // The reply carries the time as eight bytes, high byte first.
    const std::string time = be(Qv::u64(when.ToQvTime().getValue()), 8);
    // The time is read before the slot and stays set when the slot is refused, as in the last
    // case. A reply that ends after the time is a success without data, which is a null reference
    // and not an empty buffer.
    struct Case {
        const char* what;
        std::string reply;
        int error;
        std::string data;
        bool hasData;
        bool timeSet;
    } cases[] = {
        {"seven bytes", time.substr(0, 7), eGameServerErrorCode_InvalidPacket, "", false, false},
        {"the time alone", time, 0, "", false, true},
        {"the time and the slot", time + sealed, 0, plain, true, true},
        {"a tampered slot", time + tampered, eGameServerErrorCode_HashMismatch, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Make<GameServerReadUserStorageTransaction>(Qv::u64(1), 0);
        feed(*t, c.reply);
        EXPECT_EQ(t->GetErrorCode(), c.error);
        EXPECT_EQ(bool(t->GetData()), c.hasData);
        EXPECT_EQ(bytes(t->GetData()), c.data);
        // Where the reply was too short for a time there is nothing to compare, so the time is
        // left unchecked.
        if (c.timeSet) {
            EXPECT_EQ(t->GetTime().GetYear(), 2026);
            EXPECT_EQ(t->GetTime().GetDay(), 15);
            // The half second shows that the part below a second survives the conversion.
            EXPECT_EQ(t->GetTime().GetMilisec(), 500);
        }
    }
}

TEST_F(ProfileService, TheUserStorageKeyIsASettingThatRefusesBadText)
{
    const std::string plain = "x";
    RCOReference<DataBuffer> data = DataBuffer::Copy(plain.data(), 1);
    // The built-in key is the one stored slots were encrypted with.
    const Key128Bit builtIn(Qv::PureString("B7E0D2C83F6A1E59C4A07B3D9E81F26C"));
    auto before = Make<GameServerUpdateUserStorageTransaction>(Qv::u64(1), 1, data);
    EXPECT_EQ(opened(before->GetUploadData(), builtIn), plain);

    // Eight digits are too few. The next text has the right 32 characters but begins with two that
    // are no hexadecimal digits, so length and content are both checked.
    EXPECT_FALSE(SetUserStorageKeyFromText(Qv::PureString("00112233")));
    EXPECT_FALSE(SetUserStorageKeyFromText(Qv::PureString("ZZ112233445566778899AABBCCDDEEFF")));
    ASSERT_TRUE(SetUserStorageKeyFromText(Qv::PureString("00112233445566778899AABBCCDDEEFF")));
    auto after = Make<GameServerUpdateUserStorageTransaction>(Qv::u64(1), 1, data);
    // With the wrong key the decryption yields no data at all, not garbled bytes, and opened()
    // turns that into an empty text.
    EXPECT_EQ(opened(after->GetUploadData(), builtIn), "");
    EXPECT_EQ(opened(after->GetUploadData(), GetUserStorageKey()), plain);
}

// ---------------------------------------------------------------------------
// Account transactions

TEST_F(ProfileService, AccountRequestBytes)
{
    // This switch is process-wide. TearDown turns it off again, and the test further down that
    // expects a refusal on a plain link relies on that.
    SetCredentialsOnUnencryptedLinks(true);
    // The length is given because of the zero byte inside. In the expected bytes the literal is
    // split before "ab", since a and b are hexadecimal digits and would otherwise become part of
    // the escape \x04.
    RCOReference<DataBuffer> extra = DataBuffer::Copy("ab\0c", 4);
    // An empty buffer is a valid request with the length 00 00; a null reference is not, as a
    // later test shows.
    RCOReference<DataBuffer> none(new DataBuffer(0));
    // 300 does not fit a one-byte length, so this id proves the two-byte one: 01 2C.
    const std::string longId(300, 'i');
    // Format 0 wraps the id in an object: {"Common":"abc"} has 16 bytes, hence 00 10. A quote
    // inside the id is escaped, which lengthens the text. Format 1 sends the caller's text as it
    // stands.
    struct Case {
        const char* what;
        // Built from the raw pointer of a temporary reference. The transaction does not vanish
        // with the temporary, because Make has put another reference into owned.
        RCOReference<GameServerTransaction> transaction;
        std::string expected;
    } cases[] = {
        {"set extra data", Make<GameServerSetUserExtraData>(extra).Get(),
         std::string("\x09\x03\x00\x04" "ab\0c", 8)},
        {"set empty extra data", Make<GameServerSetUserExtraData>(none).Get(), std::string("\x09\x03\x00\x00", 4)},
        {"get extra data", Make<GameServerGetUserExtraData>().Get(), std::string("\x09\x04", 2)},
        {"set user name", Make<GameServerSetUserName>(Qv::PureString("Ada")).Get(),
         std::string("\x09\x05", 2) + s1("Ada")},
        {"set unique id", Make<GameServerSetUserUniqueID>(eGameServerAuthenticationType_GameCenter,
                                                          Qv::PureString(longId.c_str()), true).Get(),
         std::string("\x09\x06\x01", 3) + s2(longId) + '\x01'},
        {"user by id, format 0", Make<GameServerGetUserInfoByUniqueID>(eGameServerAuthenticationType_DeviceID,
                                                                        Qv::PureString("abc"),
                                                                        eUniqueIDListFormat_Common).Get(),
         std::string("\x09\x09\x09\x00\x10", 5) + "{\"Common\":\"abc\"}"},
        {"user by id, format 0 escapes", Make<GameServerGetUserInfoByUniqueID>(eGameServerAuthenticationType_DeviceID,
                                                                                Qv::PureString("a\"b"),
                                                                                eUniqueIDListFormat_Common).Get(),
         std::string("\x09\x09\x09", 3) + s2("{\"Common\":\"a\\\"b\"}")},
        {"user by id, format 1", Make<GameServerGetUserInfoByUniqueID>(eGameServerAuthenticationType_Facebook,
                                                                        Qv::PureString("[\"1\",\"2\"]"),
                                                                        eUniqueIDListFormat_Plain).Get(),
         std::string("\x09\x09\x02", 3) + s2("[\"1\",\"2\"]")},
        {"unique id list", Make<GameServerGetUserUniqueIDList>().Get(), std::string("\x09\x0C", 2)},
        {"web token", Make<GameServerGetWebAuthenticationToken>(eGameServerAuthenticationType_DeviceID,
                                                                 Qv::PureString("1234")).Get(),
         std::string("\x09\x15\x09", 3) + s1("1234")},
        {"delete private data", Make<GameServerDeletePrivateDataTransaction>(eGameServerAuthenticationType_DeviceID,
                                                                              Qv::PureString("1234")).Get(),
         std::string("\x09\x16\x09", 3) + s1("1234")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.transaction->GetService(), 'P');
        EXPECT_EQ(c.transaction->GetStartUserID(), 0u);
        EXPECT_TRUE(c.transaction->IsSuccessOnly());
        EXPECT_EQ(body(c.transaction->CreateRequest()), c.expected);
    }
}

TEST_F(ProfileService, AccountTransactionsNamesAndWhatTheyNeed)
{
    // The names follow no common pattern: some begin with GameServer, others do not, and some lack
    // the ending Transaction. That is why they are spelled out and not derived from the class. No
    // request is built here, so the arguments are mere placeholders.
    struct Case {
        RCOReference<GameServerTransaction> transaction;
        const char* name;
        bool needsSignin;
    } cases[] = {
        {Make<GameServerSetUserExtraData>(RCOReference<DataBuffer>(new DataBuffer(1))).Get(),
         "SetUserExtraDataTransaction", true},
        {Make<GameServerGetUserExtraData>().Get(), "GetUserExtraDataTransaction", true},
        {Make<GameServerSetUserName>(Qv::PureString("n")).Get(), "GameServerSetUserNameTransaction", false},
        {Make<GameServerSetUserUniqueID>(eGameServerAuthenticationType_GameCenter, Qv::PureString("u"), true).Get(),
         "SetUserUniqueIDTransaction", true},
        {Make<GameServerGetUserUniqueIDList>().Get(), "GetUserUniqueIDListTransaction", true},
        {Make<GameServerGetUserInfoByUniqueID>(eGameServerAuthenticationType_GameCenter, Qv::PureString("u"),
                                               eUniqueIDListFormat_Plain).Get(),
         "GetUserInfoByUniqueIDTransaction", true},
        {Make<GameServerGetWebAuthenticationToken>(eGameServerAuthenticationType_DeviceID, Qv::PureString("1")).Get(),
         "GetWebAuthenticationToken", false},
        {Make<GameServerDeletePrivateDataTransaction>(eGameServerAuthenticationType_DeviceID, Qv::PureString("1")).Get(),
         "GameServerDeletePrivateData", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(str(c.transaction->GetName()), c.name);
        EXPECT_EQ(c.transaction->NeedsSignin(), c.needsSignin);
    }
}

TEST_F(ProfileService, ExtraDataReplies)
{
    // The reply is a two-byte length and that many bytes. 00 0A announces 10, and with 9 present
    // the reply is refused instead of giving a shorter buffer.
    struct Case {
        const char* what;
        std::string reply;
        int error;
        // Needed beside the text, because an empty buffer and no buffer both compare as "".
        bool hasData;
        std::string data;
    } cases[] = {
        {"00 00 is an empty buffer", std::string("\x00\x00", 2), 0, true, ""},
        {"three bytes", std::string("\x00\x03xyz", 5), 0, true, "xyz"},
        {"10 announced, 9 present", std::string("\x00\x0A", 2) + std::string(9, 'd'), eGameServerErrorCode_InvalidPacket,
         false, ""},
        {"one byte", std::string("\x00", 1), eGameServerErrorCode_InvalidPacket, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Make<GameServerGetUserExtraData>();
        feed(*t, c.reply);
        EXPECT_EQ(t->GetErrorCode(), c.error);
        EXPECT_EQ(bool(t->GetData()), c.hasData);
        EXPECT_EQ(bytes(t->GetData()), c.data);
    }
}

TEST_F(ProfileService, ASuccessfulSetUserNameStoresTheNameOnTheConnectionAndAnErrorDoesNot)
{
    auto refused = Make<GameServerSetUserName>(Qv::PureString("Mallory"));
    // HandleResponse is called directly so that the result code can be chosen. The body is empty
    // in both halves: the stored name comes from the transaction, not from the reply.
    withExactBody("", [&](ReadBuffer& r) { refused->HandleResponse(r, eGameServerErrorCode_InvalidParameter); });
    EXPECT_EQ(str(connection->GetUserName()), "");
    auto accepted = Make<GameServerSetUserName>(Qv::PureString("Ada Lovelace"));
    withExactBody("", [&](ReadBuffer& r) { accepted->HandleResponse(r, eGameServerErrorCode_OK); });
    EXPECT_FALSE(accepted->HasError());
    EXPECT_EQ(str(connection->GetUserName()), "Ada Lovelace");
}

TEST_F(ProfileService, AUserNameOfMoreThan255BytesIsCutBetweenCharacters)
{
    auto repeat = [](const std::string& piece, int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += piece;
        return out;
    };
    // The limit counts bytes, but the cut falls between characters. 127 characters of two bytes
    // make 254, and a 128th would need 256, so one byte stays unused. 85 characters of three bytes
    // make exactly 255.
    struct Case {
        const char* what;
        std::string name;
        std::string kept;
    } cases[] = {
        {"255 bytes fit", repeat("x", 255), repeat("x", 255)},
        {"one byte a character", repeat("x", 300), repeat("x", 255)},
        {"two bytes a character", repeat("\xC3\xA9", 200), repeat("\xC3\xA9", 127)},
        {"three bytes a character", repeat("\xE2\x82\xAC", 100), repeat("\xE2\x82\xAC", 85)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made with an explicit byte count, so the text handed in has the full length under test.
        auto t = Make<GameServerSetUserName>(Qv::PureString(c.name.c_str(), Qv::s32(c.name.size())));
        EXPECT_EQ(str(t->GetUserName()), c.kept);
        EXPECT_EQ(body(t->CreateRequest()), std::string("\x09\x05", 2) + s1(c.kept));
        withExactBody("", [&](ReadBuffer& r) { t->HandleResponse(r, eGameServerErrorCode_OK); });
        // The connection gets the shortened name too, so it agrees with what was sent.
        EXPECT_EQ(str(connection->GetUserName()), c.kept);
    }
}

TEST_F(ProfileService, UniqueIDListReplies)
{
    // Records read before the broken one stay in the list, so an error does not mean an empty
    // list: the second case ends with two. A reply of a single 00 is a valid empty list, while one
    // without any byte lacks its count and is refused.
    struct Case {
        const char* what;
        std::string reply;
        int error;
        std::vector<std::pair<int, std::string>> records;
    } cases[] = {
        {"two records", std::string("\x02\x01", 2) + s1("G:1") + '\x09' + s1("77"), 0, {{1, "G:1"}, {9, "77"}}},
        {"three announced, the third starts with 1 byte left",
         std::string("\x03\x01", 2) + s1("a") + '\x02' + s1("bc") + '\x04', eGameServerErrorCode_InvalidPacket,
         {{1, "a"}, {2, "bc"}}},
        {"an id running past the end", std::string("\x01\x01\x05", 3) + "abc", eGameServerErrorCode_InvalidPacket, {}},
        {"no count", "", eGameServerErrorCode_InvalidPacket, {}},
        {"none", std::string("\x00", 1), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Make<GameServerGetUserUniqueIDList>();
        feed(*t, c.reply);
        EXPECT_EQ(t->GetErrorCode(), c.error);
        std::vector<std::pair<int, std::string>> got;
        for (const UserUniqueID& id : t->GetList())
            got.emplace_back(id.m_AuthType, str(id.m_UniqueID));
        EXPECT_EQ(got, c.records);
    }
}

TEST_F(ProfileService, UserInfoAndTokenReplies)
{
    // Here a reply counts as a whole: when the name is missing or cut short, the user id stays 0
    // although its eight bytes were complete. The last literal is split because A and d would
    // otherwise be read as part of the escape \x05.
    struct UserCase {
        const char* what;
        std::string reply;
        int error;
        Qv::u64 user;
        std::string name;
    } users[] = {
        {"id and name", be(77, 8) + s1("Ada"), 0, 77, "Ada"},
        {"eight bytes", be(77, 8), eGameServerErrorCode_InvalidPacket, 0, ""},
        {"a name past the end", be(77, 8) + "\x05" "Ad", eGameServerErrorCode_InvalidPacket, 0, ""},
    };
    for (const UserCase& c : users) {
        SCOPED_TRACE(c.what);
        auto t = Make<GameServerGetUserInfoByUniqueID>(eGameServerAuthenticationType_GameCenter, Qv::PureString("g"),
                                                       eUniqueIDListFormat_Plain);
        feed(*t, c.reply);
        EXPECT_EQ(t->GetErrorCode(), c.error);
        EXPECT_EQ(t->GetUserID(), c.user);
        EXPECT_EQ(str(t->GetUserName()), c.name);
    }
    // The token has a two-byte length, so a single byte is already too short; in the last case 9
    // bytes are announced and 5 are there.
    struct TokenCase {
        const char* what;
        std::string reply;
        int error;
        std::string token;
    } tokens[] = {
        {"a token", s2("t0k3n"), 0, "t0k3n"},
        {"one byte", std::string("\x00", 1), eGameServerErrorCode_InvalidPacket, ""},
        {"a token past the end", std::string("\x00\x09", 2) + "t0k3n", eGameServerErrorCode_InvalidPacket, ""},
    };
    for (const TokenCase& c : tokens) {
        SCOPED_TRACE(c.what);
        auto t = Make<GameServerGetWebAuthenticationToken>(eGameServerAuthenticationType_DeviceID, Qv::PureString("1"));
        feed(*t, c.reply);
        EXPECT_EQ(t->GetErrorCode(), c.error);
        EXPECT_EQ(str(t->GetToken()), c.token);
    }
}

TEST_F(ProfileService, TransactionsThatCannotCarryTheirRequestEndWith10BeforeTheStart)
{
    // The connection's type is TLS until a connect says otherwise; plain and
    // AES links refuse the two requests that carry only a user text.
    GameServerConnectionParams params;
    // A plain link is what makes the first two transactions below fail; the other two fail because
    // of their data.
    params.m_ConnectionType = CT_Normal;
    connection->Connect(params);
    const std::string longName(256, 'n');
    // The last two are a null buffer and one of 65536 bytes, one more than the two-byte length of
    // the request can say.
    RCOReference<GameServerTransaction> refused[] = {
        Make<GameServerGetWebAuthenticationToken>(eGameServerAuthenticationType_DeviceID, Qv::PureString("1")).Get(),
        Make<GameServerDeletePrivateDataTransaction>(eGameServerAuthenticationType_DeviceID, Qv::PureString("1")).Get(),
        Make<GameServerSetUserExtraData>(RCOReference<DataBuffer>()).Get(),
        Make<GameServerSetUserExtraData>(RCOReference<DataBuffer>(new DataBuffer(65536))).Get(),
    };
    // The refusal comes while the transactions are being run, not from their constructors, so a
    // few steps are needed first.
    for (int i = 0; i < 3; ++i)
        process_test_clock::Step(0.01);
    for (auto& t : refused) {
        SCOPED_TRACE(str(t->GetName()));
        EXPECT_TRUE(t->IsEnded());
        EXPECT_EQ(t->GetErrorCode(), eGameServerErrorCode_InvalidParameter);
        // An id of 0 shows that they ended before a start gave them one.
        EXPECT_EQ(t->GetTransactionID(), 0u);
    }
    // A refused transaction must not stay behind as the pending one.
    EXPECT_EQ(manager->GetPendingTransaction(), nullptr);
}

TEST_F(ProfileService, DeletePrivateDataForgetsTheCachedUserAndMakesTheDeletionOnTheConnectionsManager)
{
    GameServerConnection::ClearUserInfoCache();
    // Gives the deletion an entry to remove; without it the lookup at the end would fail anyway
    // and prove nothing.
    GameServerConnection::SetUserInfo(Qv::PureString("device-1"), 17, Qv::PureString("key"));
    RCOReference<Process> p = connection->DeletePrivateData(Qv::PureString("device-1"), eGameServerAuthenticationType_DeviceID);
    ASSERT_TRUE(p);
    // The connection returns a plain Process, so the cast also checks which kind of transaction
    // was made.
    auto* deletion = dynamic_cast<GameServerDeletePrivateDataTransaction*>(p.Get());
    ASSERT_NE(deletion, nullptr);
    // This one did not come from Make, so it is added by hand for TearDown to cancel.
    owned.push_back(RCOReference<GameServerTransaction>(deletion));
    EXPECT_EQ(deletion->GetManager(), manager.Get());
    SetCredentialsOnUnencryptedLinks(true);
    EXPECT_EQ(body(deletion->CreateRequest()), std::string("\x09\x16\x09", 3) + s1("device-1"));
    Qv::u64 id = 0;
    Qv::String key;
    // No reply has arrived, so the entry is dropped when the deletion is made and not when it
    // succeeds.
    EXPECT_FALSE(GameServerConnection::GetUserInfo(Qv::PureString("device-1"), id, key));
    GameServerConnection::ClearUserInfoCache();
}

// ---------------------------------------------------------------------------
// Random replies

std::string RandomBody(std::mt19937& random)
{
    // Mostly short bodies of small bytes (counts and lengths that nearly fit),
    // sometimes digits and zero bytes (decimal texts), sometimes any bytes.
    const int kind = int(random() % 3);
    // Lengths run from 0 to 47, so empty replies occur as well.
    std::string b(size_t(random() % 48), '\0');
    for (char& c : b) {
        // One random number per byte serves the choice and the value. Kind 0 gives 0 to 5, so a
        // 16-bit length such as 00 03 comes up often and may fit. Kind 1 makes a quarter of the
        // bytes zero, which ends texts, and takes the rest from the eleven characters of a decimal
        // number.
        const unsigned r = unsigned(random());
        if (kind == 0)
            c = char(r % 6);
        else if (kind == 1)
            c = (r % 4 == 0) ? '\0' : char("-0123456789"[r % 11]);
        else
            c = char(r & 0xFF);
    }
    return b;
}

// What a reply with a 16-bit length (high byte first) and that many bytes
// carries; nothing when the length does not fit the reply.
bool Lengthed(const std::string& b, std::string& carried)
{
    // Also protects the unsigned subtraction below, which would wrap for a body of fewer than two
    // bytes.
    if (b.size() < 2)
        return false;
    // The casts matter where char is signed: a byte such as 0xFF would otherwise be widened to a
    // huge number.
    const size_t length = (size_t(Qv::u8(b[0])) << 8) | Qv::u8(b[1]);
    if (length > b.size() - 2)
        return false;
    // Bytes behind the announced ones are ignored: 00 02 "abc" carries "ab" and still counts as
    // fitting.
    carried = b.substr(2, length);
    return true;
}

// The unique-id list of a reply: a count, then per entry a type byte and a
// text with a one-byte length; false when an entry does not fit.
bool IDList(const std::string& b, std::vector<std::pair<int, std::string>>& list)
{
    if (b.empty())
        return false;
    const size_t count = Qv::u8(b[0]);
    size_t at = 1;
    for (size_t i = 0; i < count; ++i) {
        // An entry needs at least its type and its length. The position never passes the end,
        // because the check below bounds each advance, so this subtraction cannot wrap.
        if (b.size() - at < 2)
            return false;
        const int type = Qv::u8(b[at]);
        const size_t length = Qv::u8(b[at + 1]);
        if (length > b.size() - at - 2)
            return false;
        // Entries before a broken one stay in the list even though the result is false, so the
        // caller compares the list only after true.
        list.emplace_back(type, b.substr(at + 2, length));
        // With 02 01 01 "a" 09 00 the position goes from 1 to 4 and then to 6, the end: the
        // entries are (1, "a") and (9, "").
        at += 2 + length;
    }
    return true;
}

TEST_F(ProfileService, RandomRepliesNeitherCrashNorReadPastTheEnd)
{
    constexpr int kBodies = 100000;
    // The fixed seed gives the same bodies on each run, so the index shown by SCOPED_TRACE is
    // enough to find a failing one again.
    std::mt19937 random(20261215);
    auto profile = Make<ProfileRequestTransaction>(Qv::u64(0), Qv::PureString("R"));
    // Three items, so that a reply's count can be below, equal to or above the number of items.
    for (int i = 0; i < 3; ++i)
        profile->CreateIntOperation(Qv::PureString("K"), eUserProfileOperation_Add, 1, 0, 9,
                                    eUserProfileOverflowHandling_Clamp, false);
    auto storage = Make<GameServerReadUserStorageTransaction>(Qv::u64(1), 1);
    auto extra = Make<GameServerGetUserExtraData>();
    auto user = Make<GameServerGetUserInfoByUniqueID>(eGameServerAuthenticationType_GameCenter, Qv::PureString("g"),
                                                      eUniqueIDListFormat_Plain);
    auto token = Make<GameServerGetWebAuthenticationToken>(eGameServerAuthenticationType_DeviceID, Qv::PureString("1"));
    // Each reply is either taken whole (what was read is what the bytes
    // say) or refused as an invalid packet; both happen.
    int taken = 0;
    int refused = 0;
    for (int i = 0; i < kBodies; ++i) {
        const std::string b = RandomBody(random);
        SCOPED_TRACE(i);
        // For these three the results are not compared; they are here for how they read. The two
        // lengthed replies and the id list are checked against the simple readers above.
        feed(*profile, b);
        feed(*storage, b);
        feed(*user, b);
        std::string carried;
        const bool fits = Lengthed(b, carried);
        (fits ? taken : refused) += 1;
        // The transaction is used for all bodies, so the error of an earlier one has to be cleared
        // before HasError can speak for this one.
        extra->ClearError();
        feed(*extra, b);
        ASSERT_EQ(extra->HasError(), !fits);
        if (fits) {
            ASSERT_EQ(bytes(extra->GetData()), carried);
        } else {
            ASSERT_EQ(extra->GetErrorCode(), eGameServerErrorCode_InvalidPacket);
        }
        token->ClearError();
        feed(*token, b);
        ASSERT_EQ(token->HasError(), !fits);
        if (fits) {
            ASSERT_EQ(str(token->GetToken()), carried);
        }
        std::vector<std::pair<int, std::string>> expected;
        const bool listFits = IDList(b, expected);
        // An ASSERT inside the lambda leaves just the lambda: the failure is recorded, and the
        // loop goes on with the next body.
        withExactBody(b, [&](ReadBuffer& r) {
            // A fresh list for each body, so entries from an earlier one cannot be counted.
            Qv::DynamicArray<UserUniqueID> list;
            const int result = ReadUniqueIDList(r, list);
            ASSERT_EQ(result, listFits ? int(eGameServerErrorCode_OK) : int(eGameServerErrorCode_InvalidPacket));
            // What a refused reply has left in the list is not compared here.
            if (!listFits)
                return;
            ASSERT_EQ(list.getCount(), int(expected.size()));
            for (int k = 0; k < list.getCount(); ++k) {
                EXPECT_EQ(list[k].m_AuthType, expected[size_t(k)].first);
                EXPECT_EQ(str(list[k].m_UniqueID), expected[size_t(k)].second);
            }
        });
    }
    // Without these two, a generator whose bodies all fit, or never fit, would leave half of the
    // comparisons above untried without anyone noticing.
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
