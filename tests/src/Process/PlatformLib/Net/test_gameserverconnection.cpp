// The game-server connection's state names, connect parameters, the
// authentication info made from an id, and the user-info cache with its file
// layout: versions 1 and 2, files cut short at every byte, and more users
// than the one-byte count can hold.
#include <gtest/gtest.h>

#include <string>

#include "Process/PlatformLib/Net/GameServerConnection.h"
#include "net_test_text.h"

using namespace PlatformLib;

namespace {

using net_test::Text;

// Cache-file bytes built field by field.
struct CacheBytes {
    std::string bytes;
    // Keeps the low eight bits of the value, so u8(255) writes one 0xff byte. Returning the same
    // object lets a whole file be written as one chain.
    CacheBytes& u8(unsigned v)
    {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    CacheBytes& u64(unsigned long long v)
    {
        // Highest byte first: the shift runs 56, 48 and so on down to 0, so the value 5 becomes
        // seven zero bytes and then 05.
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((v >> shift) & 0xff));
        return *this;
    }
    // Writes one length byte and then the raw characters, with no cut. A text of 300 characters
    // would get the length byte 44 (300 - 256) and still add 300 characters, so texts given here
    // must stay below 256.
    CacheBytes& s1(const std::string& s)
    {
        u8(static_cast<unsigned>(s.size()));
        bytes += s;
        return *this;
    }
    // One user as the file stores it: id, eight-byte user number, key. For "alice", 5, "key-a"
    // that is 6 + 8 + 6 = 20 bytes.
    CacheBytes& entry(const std::string& id, unsigned long long user, const std::string& key)
    {
        return s1(id).u64(user).s1(key);
    }
};

// Feeds the bytes to the loader without clearing the cache, so loaded users join those already
// there. A test that wants to see nothing but the file's users clears the cache first.
void Load(const std::string& bytes)
{
    ReadBuffer reader(DataBuffer::Copy(bytes.data(), static_cast<int>(bytes.size())));
    GameServerConnection::LoadUserInfoCache(reader);
}

std::string Saved()
{
    RCOReference<WriteBuffer> out = GameServerConnection::SaveUserInfoCache();
    // The length is passed along because the data holds zero bytes, for example in user numbers,
    // and a plain C string would end at the first one.
    return std::string(out->GetData(), static_cast<size_t>(out->GetLength()));
}

// The cache is reached through static functions and so is shared by the whole process. Clearing it
// on both sides of each test keeps users and the last user id from leaking into the next one.
class UserInfoCache : public ::testing::Test {
protected:
    void SetUp() override { GameServerConnection::ClearUserInfoCache(); }
    void TearDown() override { GameServerConnection::ClearUserInfoCache(); }

    // True when the id is found and both the number and the key match. A false result can
    // therefore mean a missing user or a different value, which is why tests also check the count.
    static bool Has(const char* id, unsigned long long user, const char* key)
    {
        Qv::u64 gotUser = 0;
        Qv::String gotKey;
        return GameServerConnection::GetUserInfo(id, gotUser, gotKey) && gotUser == user && Text(gotKey) == key;
    }
};

TEST(GameServerConnectionNames, PublicAndInternalStates)
{
    const char* const publicNames[] = {"Disconnected", "Connecting", "Connected", "SigningIn", "SignedIn"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Text(GetConnectionStateName(i)), publicNames[i]);
        // Compares the stored length with the real character count, since a name's text and its
        // length are separate things to get right.
        EXPECT_EQ(ConnectionStateNames[i].length(), static_cast<int>(std::string(publicNames[i]).size()));
    }
    const char* const internalNames[] = {"Idle",       "Connecting", "SettingTitleID", "SettingTitleIDFinished",
                                         "Connected",  "Registering", "Registered",    "Signingin",
                                         "Signedin",   "Working",     "CheckingInternetConnection",
                                         "Disconnecting", "Disconnected"};
    // The bound comes from the enum while the array above holds 13 names, so a new state needs its
    // name added there or the loop reads past the end.
    for (int i = 0; i < eGameServerInternalState_Count; ++i)
        EXPECT_EQ(Text(GetInternalConnectionStateName(i)), internalNames[i]);
    // The values next to the valid range 0 to 4 on either side, plus a far one, give an empty
    // name.
    for (int outside : {-1, 5, 255})
        EXPECT_EQ(Text(GetConnectionStateName(outside)), "");
    for (int outside : {-1, 13, 255})
        EXPECT_EQ(Text(GetInternalConnectionStateName(outside)), "");
}

TEST(GameServerConnectionParams, Defaults)
{
    const GameServerConnectionParams p;
    EXPECT_EQ(p.m_ConnectionType, CT_SSL);
    EXPECT_EQ(p.m_MetricVersion, -1);
    EXPECT_EQ(Text(p.m_TitleVersion), "Alpha");
    EXPECT_EQ(p.m_AuthType, eGameServerAuthenticationType_Google);
    EXPECT_EQ(p.m_SigninAuthType, eGameServerAuthenticationType_Qan);
    EXPECT_FALSE(p.m_ClientFlag);
    EXPECT_FALSE(p.m_OneShotFlag);
    EXPECT_EQ(p.m_UserID, 0u);
    EXPECT_TRUE(p.m_ServerAddress.length() == 0 && p.m_UserKey.length() == 0 && p.m_AuthInfo.length() == 0);
}

TEST(GameServerAuthenticationInfo, CommonObjectEscapesTheId)
{
    struct Case {
        std::string id;
        std::string expected;
    } const cases[] = {
        {"12345", "{\"Common\":\"12345\"}"},
        {"", "{\"Common\":\"\"}"},
        {"a\"b", "{\"Common\":\"a\\\"b\"}"},
        {"a\\b\nc", "{\"Common\":\"a\\\\b\\nc\"}"},
        {std::string("x\x01y", 3), "{\"Common\":\"x\\u0001y\"}"},
        // An id made to close the object and add a field stays one value.
        {"\",\"Admin\":\"1", "{\"Common\":\"\\\",\\\"Admin\\\":\\\"1\"}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(MakeCommonAuthenticationInfo(Qv::String(c.id.data(), static_cast<int>(c.id.size())))),
                  c.expected)
            << c.id;
}

TEST_F(UserInfoCache, SetGetReplaceRemove)
{
    // Marker values: a failed lookup must leave both outputs as the caller set them.
    Qv::u64 user = 7;
    Qv::String key("untouched");
    EXPECT_FALSE(GameServerConnection::GetUserInfo("nobody", user, key));
    EXPECT_EQ(user, 7u);
    EXPECT_EQ(Text(key), "untouched");

    // The second "alice" replaces the first instead of adding a user, so the count ends at 2, and
    // being set last makes her the last user.
    GameServerConnection::SetUserInfo("alice", 11, "k1");
    GameServerConnection::SetUserInfo("bob", 22, "k2");
    GameServerConnection::SetUserInfo("alice", 33, "k3");
    EXPECT_TRUE(Has("alice", 33, "k3"));
    EXPECT_TRUE(Has("bob", 22, "k2"));
    EXPECT_EQ(GameServerConnection::GetCachedUserCount(), 2);
    EXPECT_EQ(Text(GameServerConnection::GetLastUserAuthID()), "alice");

    EXPECT_TRUE(GameServerConnection::RemoveUserInfo("bob"));
    EXPECT_FALSE(GameServerConnection::RemoveUserInfo("bob"));
    EXPECT_FALSE(Has("bob", 22, "k2"));
}

TEST_F(UserInfoCache, SaveWritesVersionTwoAndLoadsBack)
{
    // Eight different byte values, so a byte lost or moved between saving and loading changes the
    // number. Setting "alice" afterwards makes her the last user.
    GameServerConnection::SetUserInfo("bob", 0x0102030405060708ull, "key-b");
    GameServerConnection::SetUserInfo("alice", 5, "key-a");
    const std::string bytes = Saved();
    // Stops the test here on a shorter result, because the next lines index bytes 0 and 1: the
    // version and the number of entries.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 2);
    // The last user comes first and closes the file.
    EXPECT_EQ(bytes.substr(2, 6), std::string("\x05" "alice"));
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\x05" "alice"));
    // Built just for its size, so bob's number can be 1: any number takes eight bytes. The sum is
    // 2 + 20 + 18 + 6 = 46.
    const std::string expectedSize =
        CacheBytes().u8(2).u8(2).entry("alice", 5, "key-a").entry("bob", 1, "key-b").s1("alice").bytes;
    EXPECT_EQ(bytes.size(), expectedSize.size());

    // Without this the checks below would pass on the users set above, even if loading did
    // nothing.
    GameServerConnection::ClearUserInfoCache();
    Load(bytes);
    EXPECT_TRUE(Has("alice", 5, "key-a"));
    EXPECT_TRUE(Has("bob", 0x0102030405060708ull, "key-b"));
    EXPECT_EQ(Text(GameServerConnection::GetLastUserAuthID()), "alice");
}

TEST_F(UserInfoCache, VersionOneHasNoLastUser)
{
    // Trailing bytes after a version-1 list are not a last user.
    Load(CacheBytes().u8(1).u8(2).entry("a", 1, "ka").entry("b", 2, "kb").s1("b").bytes);
    EXPECT_TRUE(Has("a", 1, "ka"));
    EXPECT_TRUE(Has("b", 2, "kb"));
    EXPECT_EQ(Text(GameServerConnection::GetLastUserAuthID()), "");
}

TEST_F(UserInfoCache, LoadReplacesEqualIdsAndKeepsOthers)
{
    GameServerConnection::SetUserInfo("a", 1, "old");
    GameServerConnection::SetUserInfo("keep", 9, "k9");
    // The file names "a" twice, and the later entry wins: "old" becomes "new" and then "newer".
    // "keep" is not in the file and stays, which gives two users.
    Load(CacheBytes().u8(2).u8(2).entry("a", 2, "new").entry("a", 3, "newer").s1("a").bytes);
    EXPECT_TRUE(Has("a", 3, "newer"));
    EXPECT_TRUE(Has("keep", 9, "k9"));
    EXPECT_EQ(GameServerConnection::GetCachedUserCount(), 2);
}

TEST_F(UserInfoCache, FileCutShortKeepsWhatWasRead)
{
    const std::string full = CacheBytes().u8(2).u8(2).entry("first", 1, "k1").entry("second", 2, "k2").s1("second").bytes;
    // Header 2, id 1 + 5, number 8, key 1 + 2: the first entry ends at byte 19. By the same sums
    // the second id ends at 26, its entry at 37 and the file at 44.
    const size_t firstEnd = 2 + 6 + 8 + 3;
    const size_t secondIdEnd = firstEnd + 7;
    const size_t secondEnd = secondIdEnd + 8 + 3;
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        // Each cut starts from an empty cache, so users read at an earlier cut can't be counted
        // again.
        GameServerConnection::ClearUserInfoCache();
        Load(full.substr(0, cut));
        SCOPED_TRACE(cut);
        // An entry counts once its id and the 9 bytes after it are there;
        // a key cut short is read as far as it goes.
        const bool haveFirst = cut >= 2 + 6 + 9;
        // The 9 bytes are the number and the key's length byte, so the second user counts from cut
        // 35. Its key is whole from 37, which is why the value checks below start later than the
        // count.
        const bool haveSecond = cut >= secondIdEnd + 9;
        EXPECT_EQ(GameServerConnection::GetCachedUserCount(), (haveFirst ? 1 : 0) + (haveSecond ? 1 : 0));
        if (cut >= firstEnd) {
            EXPECT_TRUE(Has("first", 1, "k1"));
        }
        if (cut >= secondEnd) {
            EXPECT_TRUE(Has("second", 2, "k2"));
        }
        // The last user's length byte alone reads as an empty id.
        EXPECT_EQ(Text(GameServerConnection::GetLastUserAuthID()).empty(), cut <= secondEnd + 1);
    }
}

TEST_F(UserInfoCache, CountLargerThanTheEntriesStopsQuietly)
{
    std::string bytes = CacheBytes().u8(2).u8(255).entry("only", 4, "k").bytes;
    Load(bytes);
    EXPECT_TRUE(Has("only", 4, "k"));
    EXPECT_EQ(GameServerConnection::GetCachedUserCount(), 1);
    // Garbage of every length never reads outside its bytes.
    for (int n = 0; n < 64; ++n) {
        // By the layout above, the first id would claim 255 characters while at most 60 bytes
        // follow its length byte. The length n = 0 covers an empty file.
        std::string junk(static_cast<size_t>(n), static_cast<char>(0xff));
        Load(junk);
    }
}

TEST_F(UserInfoCache, MoreThan255UsersWrite255KeepingTheLastUser)
{
    for (int i = 0; i < 300; ++i)
        GameServerConnection::SetUserInfo(Qv::String(("user" + std::to_string(i)).c_str()), 1000 + i, "key");
    // The last user is one the table order would not reach first.
    GameServerConnection::SetUserInfo("user150", 1150, "key");
    const std::string bytes = Saved();
    // The count is capped, not wrapped: 300 squeezed into one byte would be 44.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 255);

    GameServerConnection::ClearUserInfoCache();
    Load(bytes);
    EXPECT_EQ(GameServerConnection::GetCachedUserCount(), 255);
    EXPECT_TRUE(Has("user150", 1150, "key"));
    EXPECT_EQ(Text(GameServerConnection::GetLastUserAuthID()), "user150");
}

TEST_F(UserInfoCache, LongIdsAndKeysAreCutToTheLengthByte)
{
    const std::string longId(300, 'i');
    const std::string longKey(400, 'k');
    GameServerConnection::SetUserInfo(Qv::String(longId.c_str()), 77, Qv::String(longKey.c_str()));
    const std::string bytes = Saved();
    GameServerConnection::ClearUserInfoCache();
    Load(bytes);
    // After loading, the user is found under the first 255 characters of the id, not the full 300.
    // Ids that differ only after that point would share one entry once saved and loaded.
    EXPECT_TRUE(Has(longId.substr(0, 255).c_str(), 77, longKey.substr(0, 255).c_str()));
    EXPECT_EQ(Text(GameServerConnection::GetLastUserAuthID()), longId.substr(0, 255));
}

} // namespace
