// The game centre's account operations against the local game server, with
// the local game centre's player and friends set by the tests: the default
// name taken from the alias, the game-centre account link with the friends'
// ids, and the game object's hook that starts both when the player and
// the game server are signed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Process/MEK/ChangeDefaultNickNameToThirdPartyUserNameProcess.h"
#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/QanGameServer/QGSGameCenterProfileLinkSigninProcess.h"
#include "Game/MEK/MEKGame.h"
#include "Process/QanGameServer/QGSFacebookProfileLinkProcess.h"
#include "Process/Facebook/Session/FacebookHandler.h"
#include "game_center.h"
#include "_linux/LocalGameCenter.h"
#include "game_center_player.h"
#include "net.h"
#include "signedinfixture.h"
#include "accounttext.h"

namespace {

using PlatformLib::PPtr;
using DefaultName = cChangeDefaultNickNameToThirdPartyUserNameProcess;
using GameCenterLink = cQGSGameCenterProfileLinkSigninProcess;

using accounttest::Text;
using accounttest::Text16;
using accounttest::Ucs2;

// The count is of pieces, not bytes: a two-byte piece repeated 127 times gives 254 bytes. The
// length tests rely on this to compare a name in characters with a limit in bytes.
std::string Repeat(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// A one-byte length and the text.
std::string Short(const std::string& text)
{
    // One byte holds lengths up to 255, so the text must not be longer. "f255" becomes the byte 4
    // and its four characters.
    return std::string(1, char(text.size())) + text;
}

class GameCenterAccount : public accounttest::SignedInFixture {
protected:
    void SetUp() override
    {
        accounttest::SignedInFixture::SetUp();
        ResetGameCenter();
        // A social login makes the game-centre link end at its first check, so one left by another
        // test would stop the links tested here.
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(), Qv::PureString(), Qv::PureString());
        // The online name belongs to the shared facade, so it is kept here and put back in
        // TearDown.
        m_SavedName = net.GetUserOnlineName();
        SetPlayer("p1", "Ada", true);
    }
    void TearDown() override
    {
        cMEKGame::Get().Destroy();
        // Nothing may outlive the connection: the processes and their
        // transactions end first.
        std::vector<PPtr<PlatformLib::Process>> running;
        // The game object starts processes of its own, so they are gathered beside the test's.
        // Each process is listed with its transaction, which may still be null; the loops below
        // test for that.
        for (DefaultName* p : {m_Name.Get(), cMEKGame::Get().m_DefaultNickNameProcess.Get()})
            if (p)
                running.insert(running.end(), {p, p->m_SetUserNameTransaction.Get()});
        for (GameCenterLink* p : {m_Link.Get(), cMEKGame::Get().m_GameCenterLinkProcess.Get()})
            if (p)
                running.insert(running.end(),
                               {p, p->m_SetUniqueIDTransaction.Get(), p->m_UpdateFriendsTransaction.Get()});
        // The social link every sign-in starts.
        if (cMEKGame::Get().m_FacebookLinkProcess)
            running.push_back(PPtr<PlatformLib::Process>(cMEKGame::Get().m_FacebookLinkProcess.Get()));
        for (const PPtr<PlatformLib::Process>& p : running)
            if (p && !p->IsEnded())
                p->Cancel();
        // A cancel need not end a process on the spot, so frames are stepped until each listed one
        // reports its end. The fixture's pointers are cleared after that, and the connection goes
        // last, in the base TearDown.
        StepUntil([&] {
            for (const PPtr<PlatformLib::Process>& p : running)
                if (p && !p->IsEnded())
                    return false;
            return true;
        });
        running.clear();
        cMEKGame::Get().m_DefaultNickNameProcess = nullptr;
        cMEKGame::Get().m_GameCenterLinkProcess = nullptr;
        cMEKGame::Get().m_FacebookLinkProcess = nullptr;
        m_Name = nullptr;
        m_Link = nullptr;
        ResetGameCenter();
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(), Qv::PureString(), Qv::PureString());
        net.SetUserOnlineName(m_SavedName);
        accounttest::SignedInFixture::TearDown();
    }

    // The state lies in separate places: the local player, the player and friends the tests set,
    // and the game centre's own. Resetting just one would let a sign-in from one test or table row
    // show up in the next.
    static void ResetGameCenter()
    {
        cGameCenterLocalPlayer::localPlayer().Reset();
        LocalGameCenter::Get().Reset();
        GameCenter::Reset();
        // The facade keeps the game-centre player a sign-in told it of.
        net.OnUserLoggedOut(Qv::String());
    }
    // The lengths are passed in bytes, so a UTF-8 alias arrives whole: "Zo\xC3\xAB" counts 4 here
    // although it has three characters.
    static void SetPlayer(const std::string& id, const std::string& alias, bool signedIn)
    {
        LocalGameCenter::Get().SetPlayer(Qv::PureString(id.c_str(), Qv::s32(id.size())),
                                         Qv::PureString(alias.c_str(), Qv::s32(alias.size())), signedIn);
    }
    // The ids run from f0 to f(count - 1), in order. The upload tests name the ids they expect by
    // that order, so 300 friends give f0 to f299.
    static void SetFriends(int count)
    {
        Qv::DynamicArray<Qv::String> ids;
        for (int i = 0; i < count; ++i) {
            const std::string id = "f" + std::to_string(i);
            ids.add(Qv::String(Qv::PureString(id.c_str())));
        }
        LocalGameCenter::Get().SetFriends(ids);
    }

    // The transaction requests the clients sent, in order.
    std::vector<std::string> Requests() const
    {
        // The first body byte is the channel and the second the command; other messages, such as
        // those of a sign-in, are skipped. The list grows over the test, so tests note its size
        // first and look at what follows.
        std::vector<std::string> out;
        for (const zztest::GameServerReceivedMessage& m : m_TestServer->receivedMessages())
            if (m.body.size() > 2 && m.body[0] == 'T' && m.body[1] == GameServerTool::TxRequest)
                out.push_back(m.body);
        return out;
    }
    // Whether a request after the first `from` ones carries the bytes.
    bool SentAfter(size_t from, const std::string& bytes) const
    {
        // The index counts transaction requests, not raw messages, so it must come from the size
        // of Requests(). The bytes may stand anywhere in a request, which lets callers leave out
        // whatever precedes the body.
        const std::vector<std::string> requests = Requests();
        for (size_t i = from; i < requests.size(); ++i)
            if (requests[i].find(bytes) != std::string::npos)
                return true;
        return false;
    }
    // The body of a tie of the game centre's identity (type 1, flag set).
    static std::string TieBody(const std::string& identity)
    {
        // The identity's length takes two bytes, high byte first. {"Common":"p1"} has 15
        // characters, so 0x00 0x0F stands before it.
        return std::string("\x09\x06\x01", 3) + char(identity.size() >> 8) + char(identity.size() & 0xFF) + identity +
               '\x01';
    }
    // The head of a friends upload of the game centre (type 1) with its count.
    static std::string FriendsHead(int count) { return std::string("\x06\x00\x01", 3) + char(count); }
    // The ids "G:bea" and "G:cy" give 06 00 01 02, then 05 and the first id, then 04 and the
    // second. The head is built with an explicit length of 3 because its zero byte would otherwise
    // end the string. The count is one byte, so at most 255 ids fit.
    static std::string FriendsBody(const std::vector<std::string>& ids)
    {
        std::string body = FriendsHead(int(ids.size()));
        for (const std::string& id : ids)
            body += Short(id);
        return body;
    }

    // The identities the server holds for the signed-in account.
    std::vector<std::pair<int, std::string>> ServerIdentities()
    {
        // A query that fails or does not end gives an empty list, so a test that looks for an
        // identity then fails instead of passing by accident.
        PPtr<PlatformLib::GameServerGetUserUniqueIDList> list(new PlatformLib::GameServerGetUserUniqueIDList());
        std::vector<std::pair<int, std::string>> out;
        if (!StepUntil([&] { return Ended(list.Get()); }) || list->HasError())
            return out;
        for (const PlatformLib::UserUniqueID& id : list->GetList())
            out.emplace_back(id.m_AuthType, Text(id.m_UniqueID));
        return out;
    }
    // The name the server holds: signed in anew, the account answers with it.
    std::string ServerName()
    {
        // The connection's own name may come from the client's rename, so it proves nothing about
        // the server. Going idle and signing in again replaces it with the server's answer. The
        // account is signed in afterwards, on a new sign-in, so tests call this once their
        // processes have ended.
        Connection().Disconnect(false);
        if (!StepUntil(
                [&] { return Connection().GetInternalState() == PlatformLib::eGameServerInternalState_Idle; }) ||
            !SignIn())
            return "(no sign-in)";
        return Text(Connection().GetUserName());
    }

    // The server answers the next transaction request with the code.
    void RefuseNextRequest(int code)
    {
        zztest::GameServerFaultRule rule;
        rule.channel = 'T';
        rule.command = GameServerTool::TxRequest;
        rule.action.kind = GameServerTool::FaultAction::Kind::FinalResult;
        // The code travels as one byte, so it must lie between 0 and 255.
        rule.action.code = static_cast<Qv::u8>(code);
        // The rule is used up by one request, whichever transaction sends it. Set it after the
        // sign-in and just before the process under test; the requests after that get their normal
        // answers.
        rule.uses = 1;
        m_TestServer->addFault(rule);
    }

    // Back to no connection (the facade follows).
    void SignOut()
    {
        // The assertion below leaves just this helper when it fails; the calling test goes on.
        Connection().Disconnect(false);
        ASSERT_TRUE(StepUntil(
            [&] { return Connection().GetInternalState() == PlatformLib::eGameServerInternalState_Idle; }));
    }

    // For checks that something does not happen, where there is no condition to wait for.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }

    // Kept in the fixture and not in the tests, so that TearDown can still cancel them when a
    // failed assertion leaves a test early.
    PPtr<DefaultName> m_Name;
    PPtr<GameCenterLink> m_Link;
    Qv::Ucs2 m_SavedName;
};

// --- the default name from the alias

TEST_F(GameCenterAccount, TheDefaultNameSendsNothingWithoutBothSignIns)
{
    // The end state tells which check stopped the process. Without the game server it stops at the
    // sign-in check; with it, but without a player, it gets as far as reading the alias.
    struct Case {
        const char* name;
        bool playerSignedIn;
        bool gameServerSignedIn;
        int endState;
    } cases[] = {
        {"the game centre's player is signed out", false, true, DefaultName::StateReadAlias},
        {"the game server is not signed in", true, false, DefaultName::StateCheckSignIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPlayer("p1", "Ada", c.playerSignedIn);
        if (c.gameServerSignedIn) {
            ASSERT_TRUE(SignIn());
        } else {
            SignOut();
        }
        net.SetUserOnlineName(Ucs2(u"Before"));
        // Taken after the sign-in step, so that requests sent during it do not count against the
        // process.
        const size_t before = Requests().size();
        m_Name = new DefaultName();
        ASSERT_TRUE(StepUntil([&] { return Ended(m_Name.Get()); }));
        EXPECT_FALSE(m_Name->HasError());
        EXPECT_EQ(m_Name->m_State, c.endState);
        EXPECT_FALSE(m_Name->m_SetUserNameTransaction);
        EXPECT_EQ(Requests().size(), before);
        EXPECT_EQ(Text16(net.GetUserOnlineName()), u"Before");
    }
}

TEST_F(GameCenterAccount, TheAliasBecomesTheOnlineNameAndTheServersName)
{
    // The alias is UTF-8 on the way in and on the server, but UTF-16 in the facade: the ë is two
    // bytes in one and a single unit in the other. Both ends are compared to catch a wrong
    // conversion.
    SetPlayer("p1", "Zo\xC3\xAB", true);
    ASSERT_TRUE(SignIn());
    net.SetUserOnlineName(Ucs2(u"Guest"));
    m_Name = new DefaultName();
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Name.Get()); }));
    EXPECT_FALSE(m_Name->HasError()) << m_Name->GetErrorCode();
    EXPECT_EQ(Text16(net.GetUserOnlineName()), u"Zoë");
    EXPECT_EQ(ServerName(), "Zo\xC3\xAB");
    EXPECT_TRUE(m_ShownBoxes.empty()) << "the change is silent";
}

TEST_F(GameCenterAccount, AnAliasOfMoreThan256UnitsIsCutAndTheServersNameIsTheOnlineName)
{
    struct Case {
        const char* name;
        std::string unit;
        // What the request's one-byte length carries of 256 units.
        int sentUnits;
    } cases[] = {
        {"one byte a unit", "x", 255},
        // 256 units of two bytes are 512 bytes of UTF-8: they are encoded
        // whole, then cut between characters for the request.
        {"two bytes a unit", "\xC3\xA9", 127},
    };
    ASSERT_TRUE(SignIn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPlayer("p1", Repeat(c.unit, 300), true);
        m_Name = new DefaultName();
        ASSERT_TRUE(StepUntil([&] { return Ended(m_Name.Get()); }));
        EXPECT_FALSE(m_Name->HasError()) << m_Name->GetErrorCode();
        // Two limits apply in turn. The process first cuts the 300 units to 256; the request then
        // cuts the encoded text to what its length byte can carry.
        EXPECT_EQ(m_Name->m_NickName.length(), 256);
        ASSERT_TRUE(m_Name->m_SetUserNameTransaction);
        // With two-byte characters, 127 of them fill 254 bytes; the 255th byte would be half a
        // character, so it stays unused. With one-byte characters the limit of 255 is reached
        // exactly.
        const std::string sent = Repeat(c.unit, c.sentUnits);
        EXPECT_EQ(Text(m_Name->m_SetUserNameTransaction->GetUserName()), sent);
        // The connection and the facade take the name as it was sent, not the 256 units the
        // process holds, so the client shows the same name as the server.
        EXPECT_EQ(Text(Connection().GetUserName()), sent);
        EXPECT_EQ(net.GetUserOnlineName().length(), c.sentUnits);
    }
    // Asked after the loop, because it signs in anew; the server then holds the name of the last
    // row.
    EXPECT_EQ(ServerName(), Repeat("\xC3\xA9", 127));
}

TEST_F(GameCenterAccount, ANameTheServerRefusesLeavesTheOnlineName)
{
    ASSERT_TRUE(SignIn());
    net.SetUserOnlineName(Ucs2(u"Before"));
    // Armed after the sign-in, so the rename is the request that gets refused. Its code must come
    // out as the process's error, and the online name must not change before the server agrees.
    RefuseNextRequest(20);
    m_Name = new DefaultName();
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Name.Get()); }));
    EXPECT_EQ(m_Name->GetErrorCode(), 20);
    EXPECT_EQ(Text16(net.GetUserOnlineName()), u"Before");
}

// --- the game-centre account link

TEST_F(GameCenterAccount, TheLinkSendsNothingWhenItHasNothingToDo)
{
    // Each row has one reason to stop. The first has both sign-ins in place, so the social login
    // alone must hold the link back.
    struct Case {
        const char* name;
        bool socialLogin;
        bool playerSignedIn;
        bool gameServerSignedIn;
    } cases[] = {
        {"the social network's link goes first", true, true, true},
        {"the game centre's player is signed out", false, false, true},
        {"the game server is not signed in", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cFacebookHandler::Get()->SetLoginForTest(Qv::PureString(c.socialLogin ? "fb1" : ""), Qv::PureString("Fb"),
                                                 Qv::PureString("token"));
        SetPlayer("p1", "Ada", c.playerSignedIn);
        if (c.gameServerSignedIn) {
            ASSERT_TRUE(SignIn());
        } else {
            SignOut();
        }
        const size_t before = Requests().size();
        m_Link = new GameCenterLink();
        ASSERT_TRUE(StepUntil([&] { return Ended(m_Link.Get()); }));
        // The three reasons are found in the same first state, before the tie or the friends'
        // transaction is made.
        EXPECT_EQ(m_Link->m_State, GameCenterLink::StateCheck);
        EXPECT_FALSE(m_Link->m_SetUniqueIDTransaction);
        EXPECT_FALSE(m_Link->m_UpdateFriendsTransaction);
        EXPECT_EQ(Requests().size(), before);
    }
}

TEST_F(GameCenterAccount, TheLinkTiesTheIdentityThenSendsTheFriendsThatArriveLater)
{
    // Ids of different lengths show that each one carries its own length byte, which the uniform
    // ids of the fixture's helper would show less well.
    LocalGameCenter::Get().SetFriends([] {
        Qv::DynamicArray<Qv::String> ids;
        ids.add(Qv::String(Qv::PureString("G:bea")));
        ids.add(Qv::String(Qv::PureString("G:cy")));
        return ids;
    }());
    ASSERT_TRUE(SignIn());
    const size_t before = Requests().size();
    m_Link = new GameCenterLink();
    // The friends are asked for; their ids come on a later frame.
    ASSERT_TRUE(StepUntil([&] { return m_Link->m_State == GameCenterLink::StateWaitFriends || Ended(m_Link.Get()); }));
    // The wait above also stops when the link ends, so a link that skips the waiting state fails
    // here at once and not by running out of steps.
    ASSERT_EQ(m_Link->m_State, GameCenterLink::StateWaitFriends);
    // One load is still open and no upload exists yet: the upload is made from the ids that
    // arrive, not from an empty list.
    EXPECT_EQ(cGameCenterLocalPlayer::localPlayer().GetPendingFriendLoads(), 1);
    EXPECT_FALSE(m_Link->m_UpdateFriendsTransaction);
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Link.Get()); }));
    EXPECT_FALSE(m_Link->HasError()) << m_Link->GetErrorCode();
    EXPECT_EQ(m_Link->m_State, GameCenterLink::StateDone);
    EXPECT_TRUE(SentAfter(before, TieBody("{\"Common\":\"p1\"}")));
    EXPECT_TRUE(SentAfter(before, FriendsBody({"G:bea", "G:cy"})));
    const std::vector<std::pair<int, std::string>> expected = {{1, "{\"Common\":\"p1\"}"}};
    std::vector<std::pair<int, std::string>> held = ServerIdentities();
    // The account may hold identities of other types, which are no concern here. What remains must
    // be exactly one game-centre identity.
    held.erase(std::remove_if(held.begin(), held.end(), [](const auto& id) { return id.first != 1; }), held.end());
    EXPECT_EQ(held, expected);
    EXPECT_TRUE(m_ShownBoxes.empty()) << "the link is silent";
}

TEST_F(GameCenterAccount, TheFriendsUploadCarriesAtMost255IdsAndNoneWhenThereAreNone)
{
    // The upload's count is one byte, so of 300 friends the first 255 go out, f0 to f254, under
    // the count 0xFF. Without friends, or when the load fails, an upload with the count 0 is still
    // sent.
    struct Case {
        const char* name;
        int friends;
        bool failLoad;
        int sent;
    } cases[] = {
        {"300 friends", 300, false, 255},
        {"no friends", 0, false, 0},
        {"the load fails", 3, true, 0},
    };
    ASSERT_TRUE(SignIn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFriends(c.friends);
        LocalGameCenter::Get().m_FailLoads = c.failLoad;
        const size_t before = Requests().size();
        m_Link = new GameCenterLink();
        ASSERT_TRUE(StepUntil([&] { return Ended(m_Link.Get()); }));
        ASSERT_TRUE(m_Link->m_UpdateFriendsTransaction);
        std::vector<std::string> ids;
        for (int i = 0; i < c.sent; ++i)
            ids.push_back("f" + std::to_string(i));
        EXPECT_TRUE(SentAfter(before, FriendsBody(ids)));
        // SentAfter also matches a longer list that begins with the expected ids, so this rules
        // out a 256th id behind them. Taking off the four head bytes and putting the head back
        // gives the same body, now followed by f255.
        EXPECT_FALSE(SentAfter(before, FriendsHead(c.sent) + FriendsBody(ids).substr(4) + Short("f255")));
        LocalGameCenter::Get().m_FailLoads = false;
    }
}

TEST_F(GameCenterAccount, APlayerIdWithAQuoteArrivesAsValidJson)
{
    // The id is G:a"b\c. Both the quote and the backslash need a backslash in JSON, so the server
    // must receive {"Common":"G:a\"b\\c"}; unescaped, the quote would end the value early.
    SetPlayer("G:a\"b\\c", "Ada", true);
    ASSERT_TRUE(SignIn());
    const size_t before = Requests().size();
    m_Link = new GameCenterLink();
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Link.Get()); }));
    const std::string escaped = "{\"Common\":\"G:a\\\"b\\\\c\"}";
    EXPECT_EQ(Text(GameCenterLink::MakeIdentityText(Qv::PureString("G:a\"b\\c"))), escaped);
    EXPECT_EQ(Text(GameCenterLink::MakeIdentityText(Qv::PureString("G:1234"))), "{\"Common\":\"G:1234\"}");
    EXPECT_TRUE(SentAfter(before, TieBody(escaped)));
    bool held = false;
    for (const auto& id : ServerIdentities())
        held = held || (id.first == 1 && id.second == escaped);
    EXPECT_TRUE(held);
}

// Both links wait for friends at the same time, so a load's answer must reach the link that asked
// and not just the latest one.
TEST_F(GameCenterAccount, TwoLinksAtOnceEachGetTheirFriends)
{
    SetFriends(1);
    ASSERT_TRUE(SignIn());
    const size_t before = Requests().size();
    m_Link = new GameCenterLink();
    PPtr<GameCenterLink> second(new GameCenterLink());
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Link.Get()) && Ended(second.Get()); }));
    for (const GameCenterLink* link : {m_Link.Get(), second.Get()}) {
        EXPECT_EQ(link->m_State, GameCenterLink::StateDone);
        ASSERT_TRUE(link->m_UpdateFriendsTransaction);
        EXPECT_FALSE(link->m_UpdateFriendsTransaction->HasError());
    }
    // Counted, because a plain search would be content with one upload from either link.
    int uploads = 0;
    const std::vector<std::string> requests = Requests();
    for (size_t i = before; i < requests.size(); ++i)
        uploads += requests[i].find(FriendsBody({"f0"})) != std::string::npos ? 1 : 0;
    EXPECT_EQ(uploads, 2);
}

TEST_F(GameCenterAccount, ALinkThatEndsBeforeItsFriendsArriveCausesNothing)
{
    SetFriends(2);
    ASSERT_TRUE(SignIn());
    m_Link = new GameCenterLink();
    ASSERT_TRUE(StepUntil([&] { return m_Link->m_State == GameCenterLink::StateWaitFriends || Ended(m_Link.Get()); }));
    ASSERT_EQ(m_Link->m_State, GameCenterLink::StateWaitFriends);
    // Taken while the link waits for its friends, when the tie's request is already behind it. The
    // friends' upload is what it would send next.
    const size_t before = Requests().size();
    m_Link->Cancel();
    // The test lets go of the link while its load is still open, so the ids arrive with no link
    // waiting. The steps after the load give a late upload time to show.
    m_Link = nullptr;
    ASSERT_TRUE(StepUntil([&] { return cGameCenterLocalPlayer::localPlayer().GetPendingFriendLoads() == 0; }));
    Steps(30);
    EXPECT_FALSE(SentAfter(before, FriendsHead(2)));
    EXPECT_EQ(Requests().size(), before);
}

TEST_F(GameCenterAccount, AFailedTieStillSendsTheFriends)
{
    SetFriends(1);
    ASSERT_TRUE(SignIn());
    // The tie is the link's first request, so it takes the refusal, and the friends' upload gets a
    // normal answer. The link still reaches its last state but keeps the code 20.
    RefuseNextRequest(20);
    const size_t before = Requests().size();
    m_Link = new GameCenterLink();
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Link.Get()); }));
    EXPECT_EQ(m_Link->GetErrorCode(), 20) << "the tie's code stays with the link";
    EXPECT_EQ(m_Link->m_State, GameCenterLink::StateDone);
    EXPECT_TRUE(SentAfter(before, FriendsBody({"f0"})));
}

TEST_F(GameCenterAccount, ACanceledTransactionCancelsItsProcess)
{
    SetFriends(1);
    ASSERT_TRUE(SignIn());
    net.SetUserOnlineName(Ucs2(u"Before"));
    const size_t before = Requests().size();
    m_Name = new DefaultName();
    m_Link = new GameCenterLink();
    ASSERT_TRUE(StepUntil([&] { return m_Name->m_SetUserNameTransaction && m_Link->m_SetUniqueIDTransaction; }));
    // A cancel proves something only while the transactions still run, so both are checked before
    // they are canceled.
    ASSERT_FALSE(m_Name->m_SetUserNameTransaction->IsEnded());
    ASSERT_FALSE(m_Link->m_SetUniqueIDTransaction->IsEnded());
    m_Name->m_SetUserNameTransaction->Cancel();
    m_Link->m_SetUniqueIDTransaction->Cancel();
    ASSERT_TRUE(StepUntil([&] { return Ended(m_Name.Get()) && Ended(m_Link.Get()); }));
    EXPECT_TRUE(m_Name->IsCanceled());
    EXPECT_TRUE(m_Link->IsCanceled());
    EXPECT_EQ(Text16(net.GetUserOnlineName()), u"Before");
    // A canceled tie differs from a refused one: after a refusal the friends are still sent, after
    // a cancel the link stops without them.
    EXPECT_FALSE(m_Link->m_UpdateFriendsTransaction);
    Steps(10);
    EXPECT_FALSE(SentAfter(before, FriendsHead(1)));
}

// --- the game object

TEST_F(GameCenterAccount, TheGameObjectLinksAndNamesOnceBothAreSignedIn)
{
    struct Case {
        const char* name;
        bool playerFirst;
    } cases[] = {
        {"the game centre's player, then the game server", true},
        {"the game server, then the game centre's player", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The processes of the row before are dropped as well, or they would satisfy the checks
        // below without the game object having started anything.
        cMEKGame::Get().Destroy();
        cMEKGame::Get().m_DefaultNickNameProcess = nullptr;
        cMEKGame::Get().m_GameCenterLinkProcess = nullptr;
        ResetGameCenter();
        // Each row has its own id and alias, so a tie or name left on the server by the first row
        // cannot pass for the second's.
        SetPlayer(c.playerFirst ? "p1" : "p2", c.playerFirst ? "Ada" : "Bo", true);
        if (c.playerFirst)
            GameCenter::authenticateLocalPlayer();
        // In the first row the player signed in before the game object listened, so it must notice
        // a sign-in whose event it missed. Neither row starts a link yet, as the game server is
        // still signed out.
        cMEKGame::Get().ListenToSignIns();
        EXPECT_FALSE(cMEKGame::Get().m_GameCenterLinkProcess);
        ASSERT_TRUE(SignIn());
        if (!c.playerFirst)
            GameCenter::authenticateLocalPlayer();
        // In the second row no frame is stepped after the player's sign-in, so the processes must
        // have been started within that call.
        ASSERT_TRUE(cMEKGame::Get().m_DefaultNickNameProcess);
        ASSERT_TRUE(cMEKGame::Get().m_GameCenterLinkProcess);
        ASSERT_TRUE(StepUntil([&] {
            return Ended(cMEKGame::Get().m_DefaultNickNameProcess.Get()) &&
                   Ended(cMEKGame::Get().m_GameCenterLinkProcess.Get());
        }));
        const std::string alias = c.playerFirst ? "Ada" : "Bo";
        const std::string identity = c.playerFirst ? "{\"Common\":\"p1\"}" : "{\"Common\":\"p2\"}";
        EXPECT_EQ(Text(Connection().GetUserName()), alias);
        // The aliases are plain ASCII, so widening them byte by byte gives the right UTF-16 text.
        EXPECT_EQ(Text16(net.GetUserOnlineName()), std::u16string(alias.begin(), alias.end()));
        bool tied = false;
        for (const auto& id : ServerIdentities())
            tied = tied || (id.first == 1 && id.second == identity);
        EXPECT_TRUE(tied);
        EXPECT_EQ(ServerName(), alias);
        // The next row must begin without the game server, or its sign-in would not be the step
        // that matters.
        SignOut();
    }
}

TEST_F(GameCenterAccount, TheGameObjectStartsNothingWithoutTheGameCentresPlayer)
{
    SetPlayer("p1", "Ada", false);
    // The player is asked for but stays signed out, so the game server's sign-in alone must not
    // start the processes.
    GameCenter::authenticateLocalPlayer();
    cMEKGame::Get().ListenToSignIns();
    ASSERT_TRUE(SignIn());
    EXPECT_FALSE(cMEKGame::Get().IsThirdPartyUserSignedIn());
    EXPECT_FALSE(cMEKGame::Get().m_DefaultNickNameProcess);
    EXPECT_FALSE(cMEKGame::Get().m_GameCenterLinkProcess);
}

} // namespace
