// The social friends: the merge of the game server's records (digests of
// the wrong length or with other characters, duplicates, other types), the
// refresh requests of the sign-in events, the wait for the game server's
// sign-in, and the cut at 100 friends.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Process/Facebook/FacebookLog.h"
#include "crypto.h"
#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "socialfixture.h"
#include "support/logcapture.h"

namespace {

using socialtest::SocialFixture;

// Checks how the friends handler gets its list and how the game server's answer is merged into it.
// Two tests work on the handler directly: one feeds hand-made records to the merge, the other
// swaps in a bare platform to watch the refresh request. The other two run the whole path: the
// scripted client list is loaded, its ids are uploaded once the game server is signed in, and the
// returned records raise the version number. The handler, client and session come from the fixture
// and keep their state within a test, so the order of the steps matters.
class SocialFriends : public SocialFixture {};

// The digest is copied with its explicit length, so strings of the wrong length reach the merge
// unchanged. The defaults describe a record that can match: type 11 is the session's own
// authentication type, and the name is not empty.
PlatformLib::GSFriend FriendRecord(Qv::u64 user, const std::string& digest, const char* name = "n", int type = 11)
{
    PlatformLib::GSFriend f;
    f.m_UserID = user;
    f.m_Name = Qv::String(name);
    f.m_UniqueID = Qv::String(Qv::PureString(digest.data(), Qv::s32(digest.size())));
    f.m_AuthType = static_cast<PlatformLib::eGameServerAuthenticationType>(type);
    return f;
}

// Puts friends into the handler without a client or a refresh. Each id doubles as the name, since
// the merge tests look at nothing but ids and digests.
void SetFriends(cFacebookFriendsHandler& handler, std::initializer_list<const char*> ids)
{
    Qv::DynamicArray<Qv::String> list;
    Qv::DynamicArray<Qv::String> names;
    for (const char* id : ids) {
        list.add(Qv::String(id));
        names.add(Qv::String(id));
    }
    handler.SetSocialFriends(list, names);
}

TEST_F(SocialFriends, OnlyWellFormedDigestsOfSocialRecordsMatchAndTheLaterRecordWins)
{
    SetFriends(Friends(), {"2001", "2002"});
    // A friend is recognised by the SHA-256 of its id, a bar and the platform name, written as 64
    // hex digits. Cutting to 63 or adding a digit therefore misses the length by exactly one.
    const std::string good = GameServerTool::sha256Hex("2001|" + Platform());
    std::string upper = good;
    for (char& c : upper)
        c = char(toupper(c));
    struct Case {
        const char* name;
        PlatformLib::GSFriend record;
        long long matched; // the first friend's id afterwards
        int logLines;
    };
    // Malformed digests cost one warning each, while a well-formed digest that simply does not
    // match stays quiet. The "not hex" row swaps the last digit for a g, so the length is still 64
    // and the characters alone decide.
    const Case cases[] = {
        {"well formed", FriendRecord(7, good), 7, 0},
        {"upper case digits", FriendRecord(8, upper), 8, 0},
        {"63 digits", FriendRecord(9, good.substr(0, 63)), -1, 1},
        {"65 digits", FriendRecord(9, good + "0"), -1, 1},
        {"not hex", FriendRecord(9, good.substr(0, 63) + "g"), -1, 1},
        {"empty", FriendRecord(9, ""), -1, 1},
        {"another type", FriendRecord(9, good, "n", 9), -1, 0},
        {"no name", FriendRecord(9, good, ""), -1, 0},
        {"nobody's", FriendRecord(9, GameServerTool::sha256Hex("2999|" + Platform())), -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is set anew for each row. Without this the id 8 matched by the second row would
        // still be there when the third row expects -1.
        SetFriends(Friends(), {"2001", "2002"});
        zztest::LogCapture capture(log_social);
        Qv::DynamicArray<PlatformLib::GSFriend> records;
        records.add(c.record);
        FacebookFriends::Merge(Friends(), records);
        EXPECT_EQ(Friends().GetFriend(0).m_ID.GetID(), c.matched);
        EXPECT_EQ(Friends().GetFriend(1).m_ID.GetID(), -1);
        EXPECT_EQ(int(capture.linesAtLeast(Qv::LogWarning).size()), c.logLines);
    }

    // The same digest twice: matched twice, the later record wins.
    SetFriends(Friends(), {"2001", "2002"});
    Qv::DynamicArray<PlatformLib::GSFriend> twice;
    twice.add(FriendRecord(11, good));
    twice.add(FriendRecord(12, good));
    // Just the second record carries data, so the two bytes found afterwards show that id and data
    // come from the same, later record.
    twice[1].m_ExtraData = PlatformLib::DataBuffer::Copy("xy", 2);
    FacebookFriends::Merge(Friends(), twice);
    EXPECT_EQ(Friends().GetFriend(0).m_ID.GetID(), 12);
    ASSERT_TRUE(Friends().GetFriend(0).m_UserData);
    EXPECT_EQ(Friends().GetFriend(0).m_UserData->GetLength(), 2);
    EXPECT_EQ(Friends().FindFriendByHash(Qv::String(good.c_str())), &Friends().GetFriend(0));
    // A lookup needs the whole digest; its first 40 digits find nobody.
    EXPECT_EQ(Friends().FindFriendByHash(Qv::String(good.substr(0, 40).c_str())), nullptr);
}

TEST_F(SocialFriends, SigningInRequestsARefreshAndSigningOutDoesNot)
{
    struct Case {
        const char* userID;
        bool requested;
    };
    // No refresh runs here, so a request stays to be seen.
    cFacebookFriendsHandler::sPlatform idle;
    idle.PlatformName = Qv::String(Platform().c_str());
    cFacebookFriendsHandler::Install(idle);
    LogInAs(Person("1001", "Ada", "Lee", "tok"));
    // The rows build on each other: 1002 replaces 1001 and asks for a refresh, 1002 again changes
    // nothing, and the last row signs out. Clearing the request first keeps each row from seeing
    // the one before it, including that of the login of 1001 above.
    for (const Case& c : {Case{"1002", true}, Case{"1002", false}, Case{"", false}}) {
        SCOPED_TRACE(c.userID);
        Friends().ClearRefreshRequestForTest();
        if (*c.userID)
            LogInAs(Person(c.userID, "Bo", "Ng", "tok"));
        else
            Session().Disconnect();
        EXPECT_EQ(Friends().IsRefreshRequested(), c.requested);
    }
}

TEST_F(SocialFriends, WithTheServerConnectedButNotSignedInTheUploadWaitsForTheSignIn)
{
    Client().ScriptFriends({{"2001", "Ann"}});
    Qv::DynamicArray<PlatformLib::OnlineID> list;
    Friends().GetFriendList(list);
    EXPECT_EQ(list.getCount(), 0);
    gQANGameServer.m_State = 2;
    LogInAs(Person("1001", "Ada", "Lee", "tok"));
    ASSERT_TRUE(StepUntil([&] { return Friends().m_State == 2; }));
    // Ten more steps show that state 2 is a real wait and not a state passed through. The client's
    // friend is already counted by then, but GetFriendList stays empty until a merge.
    Steps(10);
    EXPECT_EQ(Friends().m_State, 2);
    EXPECT_EQ(Friends().GetFriendCount(), 1);
    Friends().GetFriendList(list);
    EXPECT_EQ(list.getCount(), 0) << "nothing merged yet";
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(StepUntil([&] { return Friends().GetVersion() == 1; }));
    Friends().GetFriendList(list);
    // No account is registered for 2001 in this test, and the friend is listed all the same once
    // the merge has run.
    EXPECT_EQ(list.getCount(), 1);
}

TEST_F(SocialFriends, AHundredAndOneSocialFriendsKeepTheFirstHundred)
{
    std::vector<std::pair<std::string, std::string>> many;
    // The ids run from 3000 to 3100, so index 99 holds 3099 and the one entry cut is 3100.
    for (int i = 0; i < 101; ++i)
        many.emplace_back(std::to_string(3000 + i), "f" + std::to_string(i));
    Client().ScriptFriends(many);
    ASSERT_TRUE(SignIn());
    LogInAs(Person("1001", "Ada", "Lee", "tok"));
    // State 3 is the moment when m_Transaction holds the upload; its ids are read here, before the
    // steps that bring the version to 1.
    ASSERT_TRUE(StepUntil([&] { return Friends().m_State == 3; }));
    auto* upload = dynamic_cast<PlatformLib::GSUpdateFriendsTransaction*>(Friends().m_Transaction.Get());
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->GetIDs().getCount(), 100);
    ASSERT_TRUE(StepUntil([&] { return Friends().GetVersion() == 1; }));
    EXPECT_EQ(Friends().GetFriendCount(), 100);
    EXPECT_EQ(Str(Friends().GetFriend(99).m_SocialID), "3099");

    // An empty friend list next time: still a refresh, nobody left.
    Client().ScriptFriends({});
    Friends().RequestRefresh();
    ASSERT_TRUE(StepUntil([&] { return Friends().GetVersion() == 2; }));
    EXPECT_EQ(Friends().GetFriendCount(), 0) << "an empty list still counts as a refresh";
}

} // namespace
