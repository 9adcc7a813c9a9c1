// The profile service end to end: players signed in to the local game server
// (one connection and transaction manager each) change profile integers,
// store and read a storage slot (alone and in a complex transaction with a
// profile request), tie and look up unique ids, get a web token and delete
// their private data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerAccountTransactions.h"
#include "Process/PlatformLib/Net/GameServerComplexTransaction.h"
#include "Process/PlatformLib/Net/GameServerInventoryTransaction.h"
#include "Process/PlatformLib/Net/GameServerProfileRequest.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/datafolder.h"
#include "net_test_steps.h"
#include "support/gameserver/testgameserver.h"
#include "support/process_test_clock.h"
#include "support/telemetryevents.h"
#include "net_test_text.h"

using namespace PlatformLib;
using zztest::TestGameServer;

namespace {

using net_test::bytes;
using net_test::Text;

// Each test gets its own server and data folder, while the clock, the user cache, the link
// settings and the storage key belong to the whole process and are set up and put back around it.
// A test signs players in with SignIn and sends their transactions through Run, or adds them to
// owned by hand when they are parts of something larger.
class ProfileEndToEnd : public ::testing::Test {
protected:
    // The manager is built on the connection and is declared after it, so its reference is let go
    // first. It may be null, as for the player the deletion test builds by hand. The id has a
    // meaning once the connection has signed in.
    struct Player {
        std::string authId;
        RCOReference<GameServerConnection> connection;
        RCOReference<GameServerTransactionManager> manager;
        Qv::u64 id() const { return connection->GetUserID(); }
    };

    void SetUp() override
    {
        // This comes before the first assertion because googletest runs TearDown even after SetUp
        // has failed, and TearDown puts this folder back.
        m_previousDataFolder = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_dataFolder.path().c_str()));
        ASSERT_TRUE(server.isRunning()) << server.startError();
        process_test_clock::Install();
        // The cache outlives a connection, so entries left by an earlier test could lend a player
        // an old id and key.
        GameServerConnection::ClearUserInfoCache();
        zztest::RecordTelemetryEvents();
        // Most players here sign in with a password over a plain link, which has to be allowed
        // first. The TLS test takes this permission back.
        SetCredentialsOnUnencryptedLinks(true);
    }

    void TearDown() override
    {
        // The order matters: transactions are cancelled first, then the managers that run them,
        // then the connections are ended, and only after that are the references dropped.
        for (auto& t : owned)
            t->Cancel();
        for (auto& p : players)
            if (p->manager)
                p->manager->Cancel();
        std::vector<RCOReference<GameServerConnection>> connections;
        for (auto& p : players)
            connections.push_back(p->connection);
        net_test::EndConnections(connections);
        owned.clear();
        players.clear();
        SetCredentialsOnUnencryptedLinks(false);
        SetCAFile(Qv::PureString(""));
        // The storage test switches to another key, which would make later reads of stored data
        // fail if it stayed.
        ResetUserStorageKey();
        GameServerConnection::ClearUserInfoCache();
        process_test_clock::Remove();
        Qv::setDataFolder(m_previousDataFolder);
    }

    GameServerConnectionParams Params(const std::string& authId, eConnectionType type)
    {
        GameServerConnectionParams params;
        params.m_ConnectionType = type;
        params.m_MetricVersion = 3589;
        // The server listens for plain and TLS links at separate addresses, so the address has to
        // match the connection type set above.
        params.m_ServerAddress = Qv::String(
            server.address(type == CT_SSL ? GameServerTool::LinkType::Tls : GameServerTool::LinkType::Plain).c_str());
        params.m_TitleID = Qv::String("zoruzoz");
        params.m_AuthType = eGameServerAuthenticationType_DeviceID;
        params.m_AuthID = Qv::String(authId.c_str());
        params.m_AuthPassword = Qv::String("mivret");
        // The name is built from the id, so 5301 becomes Guest5301, which the lookup test expects
        // to get back. The user id and key stay unset here; a test that needs old ones fills them
        // in itself.
        params.m_UserName = Qv::String(("Guest" + authId).c_str());
        return params;
    }

    Player& SignIn(const std::string& authId, eConnectionType type = CT_Normal)
    {
        // Players are held by pointer because SignIn returns a reference that tests keep: when a
        // second sign-in makes the vector grow, the first player must not move.
        players.push_back(std::make_unique<Player>());
        Player& p = *players.back();
        p.authId = authId;
        p.connection = new GameServerConnection();
        p.manager = new GameServerTransactionManager(p.connection.Get());
        p.connection->Connect(Params(authId, type));
        // Small fake steps: a TLS handshake gets real time.
        EXPECT_TRUE(net_test::StepUntil(
            [&] { return p.connection->GetConnectionState() == eGameServerConnectionState_SignedIn; }, 20000, 0.002))
            << authId << " state " << int(p.connection->GetConnectionState());
        // A failed sign-in is only recorded, since a fatal assertion cannot be used in a function
        // that returns a value. The tests therefore check HasFailure() before they go on with the
        // player.
        return p;
    }

    // Runs the transaction to its end; the error code it ended with is checked.
    template <class T>
    RCOReference<T> Run(RCOReference<T> t, int expectedError = 0)
    {
        // The extra reference keeps the transaction until TearDown, which can then cancel it if it
        // never came to its end.
        owned.push_back(RCOReference<GameServerTransaction>(t.Get()));
        EXPECT_TRUE(net_test::StepUntil([&] { return t->IsEnded(); }));
        // An expected refusal is passed in as its error code, so a transaction that succeeds where
        // it should have failed is caught here too.
        EXPECT_EQ(t->GetErrorCode(), expectedError) << Text(t->GetName());
        return t;
    }

    RCOReference<ProfileRequestTransaction> Add(Player& p, long long value, eUserProfileOverflowHandling handling,
                                                int expectedError = 0)
    {
        RCOReference<ProfileRequestTransaction> t(
            new ProfileRequestTransaction(*p.manager, p.id(), Qv::PureString("Spend")));
        // The bounds are always 0 to 5, so the callers' values are chosen around these two
        // numbers.
        t->CreateIntOperation(Qv::PureString("Tokens"), eUserProfileOperation_Add, value, 0, 5, handling, false);
        return Run(t, expectedError);
    }

    static long long NewValue(const ProfileRequestTransaction& t, int item = 0)
    {
        // The item hands out an untyped pointer, so this cast fits only items made by
        // CreateIntOperation, and the value means something only after the transaction has ended.
        return *static_cast<const long long*>(t.GetItem(item)->GetNewValuePointer());
    }

    // Members are destroyed in reverse order, so the transactions and players go before the
    // server, and the temporary folder is removed last.
    zztest::TempDir m_dataFolder;
    Qv::String m_previousDataFolder;
    TestGameServer server;
    std::vector<std::unique_ptr<Player>> players;
    std::vector<RCOReference<GameServerTransaction>> owned;
};

TEST_F(ProfileEndToEnd, AddsWithinTheBoundsAndRefusedOrClampedOutsideThem)
{
    Player& a = SignIn("5001");
    ASSERT_FALSE(HasFailure());
    struct Step {
        long long value;
        eUserProfileOverflowHandling handling;
        long long expectedNew;
        int expectedOverflow;
    } steps[] = {
        {3, eUserProfileOverflowHandling_Refuse, 3, 0},  // 0 + 3 within 0..5
        {4, eUserProfileOverflowHandling_Refuse, 3, 1},  // 7 refused: stays 3
        {-1, eUserProfileOverflowHandling_Refuse, 2, 0}, // spending one
        {9, eUserProfileOverflowHandling_Clamp, 5, 1},   // granted up to the limit
        {-9, eUserProfileOverflowHandling_None, -4, 0},  // no bounds
    };
    // The steps build on one another, starting from a key that was never written and counts as 0:
    // 3, then still 3 because 3 + 4 = 7 is over 5, then 2, then 5 because 2 + 9 = 11 is clamped,
    // then -4 because 5 - 9 is taken without bounds.
    long long before = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        auto t = Add(a, s.value, s.handling);
        // Comparing the old value with the last expected one also proves that the refused step
        // stored nothing.
        EXPECT_EQ(*static_cast<const long long*>(t->GetItem(0)->GetOldValuePointer()), before);
        EXPECT_EQ(NewValue(*t), s.expectedNew);
        EXPECT_EQ(t->GetItem(0)->GetOverflowResult(), s.expectedOverflow);
        before = s.expectedNew;
    }
    // A read sees the stored value; another player's key is their own.
    RCOReference<ProfileRequestTransaction> read(new ProfileRequestTransaction(*a.manager, a.id(), Qv::PureString("R")));
    // The read passes 0 for the value and both bounds, and with no overflow handling the stored -4
    // comes back although it lies outside them.
    read->CreateIntOperation(Qv::PureString("Tokens"), eUserProfileOperation_Read, 0, 0, 0,
                             eUserProfileOverflowHandling_None, false);
    EXPECT_EQ(NewValue(*Run(read)), -4);
    Player& b = SignIn("5002");
    // The second player starts from 0 and gets 1. Had the key been shared with the first, 1 added
    // to -4 would have been refused.
    EXPECT_EQ(NewValue(*Add(b, 1, eUserProfileOverflowHandling_Refuse)), 1);
}

TEST_F(ProfileEndToEnd, AStorageReadReturnsTheUploadedBytesWhileTheServerHoldsOnlyTheirEncryption)
{
    Player& a = SignIn("5101");
    ASSERT_FALSE(HasFailure());
    const std::string plain = "meta-game state: 12 boosters, 3 tables";
    Run(RCOReference<GameServerUpdateUserStorageTransaction>(new GameServerUpdateUserStorageTransaction(
        *a.manager, 896, DataBuffer::Copy(plain.data(), int(plain.size())))));
    // What went to the server is the encryption, not the bytes.
    bool uploaded = false;
    // The upload is found by the first two bytes of its message, 'T' and 4, and the size is
    // checked before they are read. The flag makes sure that a loop which matches no message
    // cannot pass as proof.
    for (const auto& m : server.receivedMessages())
        if (m.body.size() > 2 && m.body[0] == 'T' && m.body[1] == 4) {
            uploaded = true;
            EXPECT_EQ(m.body.find(plain), std::string::npos);
        }
    EXPECT_TRUE(uploaded);

    auto read = Run(RCOReference<GameServerReadUserStorageTransaction>(
        new GameServerReadUserStorageTransaction(*a.manager, a.id(), 896)));
    EXPECT_EQ(bytes(read->GetData()), plain);
    // Any plausible current year passes, while a time that was never filled in would not.
    EXPECT_GE(read->GetTime().GetYear(), 2024);
    // The slot is keyed by its low byte: 128 is the same slot.
    auto same = Run(RCOReference<GameServerReadUserStorageTransaction>(
        new GameServerReadUserStorageTransaction(*a.manager, a.id(), 128)));
    // 896 is 3 * 256 + 128, so its low byte is 128 and both numbers reach the bytes uploaded
    // above.
    EXPECT_EQ(bytes(same->GetData()), plain);
    // The server cannot read it either: under another key it does not open.
    ASSERT_TRUE(SetUserStorageKeyFromText(Qv::PureString("00112233445566778899AABBCCDDEEFF")));
    // The transfer itself works, but the check after opening the data fails and becomes the
    // transaction's error. The changed key stays in place for the rest of the test and is reset in
    // TearDown.
    auto wrongKey = Run(RCOReference<GameServerReadUserStorageTransaction>(
                            new GameServerReadUserStorageTransaction(*a.manager, a.id(), 896)),
                        eGameServerErrorCode_HashMismatch);
    // After the mismatch no data is handed out at all, not even the bytes that came out wrong.
    EXPECT_FALSE(wrongKey->GetData());
    // An empty slot answers only its time.
    auto empty = Run(RCOReference<GameServerReadUserStorageTransaction>(
        new GameServerReadUserStorageTransaction(*a.manager, a.id(), 7)));
    // This read ends without an error even under the other key, because there is nothing stored in
    // the slot that would have to be opened.
    EXPECT_FALSE(empty->GetData());
}

TEST_F(ProfileEndToEnd, AComplexTransactionOfAStorageUpdateAndAProfileRequestIsAnsweredInParts)
{
    Player& a = SignIn("5201");
    ASSERT_FALSE(HasFailure());
    const std::string plain = "reward granted";
    RCOReference<GameServerUpdateUserStorageTransaction> update(new GameServerUpdateUserStorageTransaction(
        *a.manager, 896, DataBuffer::Copy(plain.data(), int(plain.size()))));
    RCOReference<ProfileRequestTransaction> grant(
        new ProfileRequestTransaction(*a.manager, a.id(), Qv::PureString("Grant")));
    grant->CreateIntOperation(Qv::PureString("Boosters"), eUserProfileOperation_Add, 2, 0, 10,
                              eUserProfileOverflowHandling_Clamp, false);
    // The two parts do not go through Run, since they are sent inside the complex transaction and
    // not alone. They are added to owned by hand so that TearDown still covers them.
    owned.push_back(RCOReference<GameServerTransaction>(update.Get()));
    owned.push_back(RCOReference<GameServerTransaction>(grant.Get()));
    RCOReference<GameServerComplexTransaction> complex(
        new GameServerComplexTransaction(*a.manager, Qv::PureString("GrantReward")));
    ASSERT_TRUE(complex->AddTransaction(GameServerTransactionReference(update.Get())));
    ASSERT_TRUE(complex->AddTransaction(GameServerTransactionReference(grant.Get())));
    // Only the outer transaction is waited for. Its end has to mean that both parts have received
    // their own answers, which the next lines check one by one.
    Run(complex);
    EXPECT_EQ(complex->GetPartCount(), 2);
    EXPECT_FALSE(update->HasError());
    EXPECT_FALSE(update->IsCanceled());
    EXPECT_FALSE(grant->HasError());
    // The key starts at 0, and 0 + 2 lies within 0 to 10, so the clamp has nothing to do.
    EXPECT_EQ(NewValue(*grant), 2);
    // A separate read shows that the update was really stored by the server and not merely
    // answered without an error.
    auto read = Run(RCOReference<GameServerReadUserStorageTransaction>(
        new GameServerReadUserStorageTransaction(*a.manager, a.id(), 896)));
    EXPECT_EQ(bytes(read->GetData()), plain);
}

// A one-time reward claimed from two devices of one account at once: both
// read the inventory without the claim, both send the credit and the claim
// marker in one token request; the server applies exactly one of them and
// refuses the other whole (36), so the account is credited once.
TEST_F(ProfileEndToEnd, AClaimMarkerSentFromTwoDevicesAtOnceIsAppliedOnce)
{
    Player& a = SignIn("5251");
    // The same id signs in a second time on its own connection, which gives two devices with one
    // account, as the comparison of the user ids confirms.
    Player& b = SignIn("5251");
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(a.id(), b.id());
    // Both devices read before either one claims, so each of them has seen an empty inventory. A
    // transaction without items of its own acts as this read.
    for (Player* p : {&a, &b}) {
        auto read = Run(RCOReference<GameServerInventoryTransaction>(new GameServerInventoryTransaction(*p->manager)));
        EXPECT_EQ(read->m_Items.getCount(), 0);
    }
    struct Claim {
        RCOReference<ProfileRequestTransaction> credit;
        RCOReference<GameServerInventoryTransaction> marker;
        RCOReference<GameServerComplexTransaction> complex;
    };
    std::vector<Claim> claims;
    // The token is counted up for each device, so the two requests carry different tokens and the
    // refusal cannot come from one token being used twice.
    Qv::u64 token = 0x5251000000000001ULL;
    for (Player* p : {&a, &b}) {
        Claim c;
        c.credit = new ProfileRequestTransaction(*p->manager, p->id(), Qv::PureString(""));
        c.credit->CreateIntOperation(Qv::PureString("Tokens"), eUserProfileOperation_Add, 3, 0, 99,
                                     eUserProfileOverflowHandling_Clamp, false);
        c.marker = new GameServerInventoryTransaction(*p->manager);
        // Adding an item turns the inventory transaction into a write, and this is the marker that
        // may be stored only once.
        c.marker->m_Items.add(GameServerInventoryItem(Qv::PureString("promo"), 0, 1, 0, true,
                                                      eUserProfileOverflowResult(0)));
        c.complex = new GameServerComplexTransaction(*p->manager, Qv::PureString(""));
        c.complex->SetTransactionToken(token++);
        // The credit and its marker travel in one transaction, so they are applied together or not
        // at all. Sent apart, the losing device could still have its credit added.
        ASSERT_TRUE(c.complex->AddTransaction(GameServerTransactionReference(c.credit.Get())));
        ASSERT_TRUE(c.complex->AddTransaction(GameServerTransactionReference(c.marker.Get())));
        owned.push_back(RCOReference<GameServerTransaction>(c.credit.Get()));
        owned.push_back(RCOReference<GameServerTransaction>(c.marker.Get()));
        owned.push_back(RCOReference<GameServerTransaction>(c.complex.Get()));
        claims.push_back(c);
    }
    // Run is not used here because it would finish the first claim before the second was stepped,
    // and the two have to be under way together.
    EXPECT_TRUE(net_test::StepUntil([&] { return claims[0].complex->IsEnded() && claims[1].complex->IsEnded(); }));
    std::vector<int> codes;
    for (const Claim& c : claims)
        codes.push_back(c.complex->GetErrorCode());
    // Which device wins is not fixed, so the codes are sorted before they are compared with one
    // success and one refusal.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{0, 36}));
    RCOReference<ProfileRequestTransaction> read(new ProfileRequestTransaction(*a.manager, a.id(), Qv::PureString("R")));
    read->CreateIntOperation(Qv::PureString("Tokens"), eUserProfileOperation_Read, 0, 0, 0,
                             eUserProfileOverflowHandling_None, false);
    // A single credit gives 0 + 3 = 3. Had both been applied the value would be 6, which the upper
    // bound of 99 would not have hidden.
    EXPECT_EQ(NewValue(*Run(read)), 3);
    // The inventory is read through the other device, and since both belong to one account the
    // marker must be there whichever of them won.
    auto inventory =
        Run(RCOReference<GameServerInventoryTransaction>(new GameServerInventoryTransaction(*b.manager)));
    ASSERT_EQ(inventory->m_Items.getCount(), 1);
    EXPECT_EQ(inventory->m_Items[0].GetFirstInt(), 1);
}

TEST_F(ProfileEndToEnd, UniqueIDsTieLookUpAndList)
{
    Player& a = SignIn("5301");
    Player& b = SignIn("5302");
    ASSERT_FALSE(HasFailure());
    Run(RCOReference<GameServerSetUserUniqueID>(new GameServerSetUserUniqueID(
        *a.manager, eGameServerAuthenticationType_GameCenter, Qv::PureString("G:ada"), true)));
    // Someone else's id cannot be tied to another account.
    Run(RCOReference<GameServerSetUserUniqueID>(new GameServerSetUserUniqueID(
            *b.manager, eGameServerAuthenticationType_GameCenter, Qv::PureString("G:ada"), true)),
        eGameServerErrorCode_UM_AlreadyRegistered);

    // The lookup by the wrapped form and by the plain one finds a.
    struct Lookup {
        // The expected owner is given as a flag because the user ids are handed out by the server
        // at sign-in and are not known in advance.
        eGameServerAuthenticationType type;
        const char* id;
        eUniqueIDListFormat format;
        int error;
        bool isA;
    } lookups[] = {
        {eGameServerAuthenticationType_GameCenter, "G:ada", eUniqueIDListFormat_Common, 0, true},
        {eGameServerAuthenticationType_GameCenter, "G:ada", eUniqueIDListFormat_Plain, 0, true},
        {eGameServerAuthenticationType_DeviceID, "5301", eUniqueIDListFormat_Common, 0, true},
        {eGameServerAuthenticationType_GameCenter, "G:bob", eUniqueIDListFormat_Common,
         eGameServerErrorCode_UM_NotRegistered, false},
    };
    // All lookups go through the second player's manager, so they show that an account can be
    // found by someone other than its owner.
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.id);
        auto t = Run(RCOReference<GameServerGetUserInfoByUniqueID>(
                         new GameServerGetUserInfoByUniqueID(*b.manager, l.type, Qv::PureString(l.id), l.format)),
                     l.error);
        // When nobody has the id, the transaction ends with its error and leaves the user id at 0
        // and the name empty.
        EXPECT_EQ(t->GetUserID(), l.isA ? a.id() : 0u);
        EXPECT_EQ(Text(t->GetUserName()), l.isA ? "Guest5301" : "");
    }

    auto list = Run(RCOReference<GameServerGetUserUniqueIDList>(new GameServerGetUserUniqueIDList(*a.manager)));
    std::vector<std::pair<int, std::string>> ids;
    for (const UserUniqueID& id : list->GetList())
        ids.emplace_back(id.m_AuthType, Text(id.m_UniqueID));
    // The device id used to sign in is listed as well, next to the tied one. The numbers are the
    // wire values, 1 for Game Center and 9 for the device id, and the list is expected in this
    // order although the device id was there first.
    const std::vector<std::pair<int, std::string>> expected = {{1, "G:ada"}, {9, "5301"}};
    EXPECT_EQ(ids, expected);
}

TEST_F(ProfileEndToEnd, ExtraDataAndUserName)
{
    Player& a = SignIn("5401");
    ASSERT_FALSE(HasFailure());
    // An account that never stored extra data answers without an error and with no bytes.
    auto none = Run(RCOReference<GameServerGetUserExtraData>(new GameServerGetUserExtraData(*a.manager)));
    EXPECT_EQ(bytes(none->GetData()), "");
    // The length 8 has to be given because the second byte is zero and would otherwise end the
    // text after one byte. It also checks that the data is carried as bytes and not as a string.
    const std::string extra("\x01\x00\x02 card", 8);
    Run(RCOReference<GameServerSetUserExtraData>(
        new GameServerSetUserExtraData(*a.manager, DataBuffer::Copy(extra.data(), int(extra.size())))));
    auto got = Run(RCOReference<GameServerGetUserExtraData>(new GameServerGetUserExtraData(*a.manager)));
    EXPECT_EQ(bytes(got->GetData()), extra);

    Run(RCOReference<GameServerSetUserName>(new GameServerSetUserName(*a.manager, Qv::PureString("Ada"))));
    // The player's own connection must take over the new name without signing in again; the lookup
    // by the second player then shows that the server stored it too.
    EXPECT_EQ(Text(a.connection->GetUserName()), "Ada");
    Player& b = SignIn("5402");
    auto found = Run(RCOReference<GameServerGetUserInfoByUniqueID>(new GameServerGetUserInfoByUniqueID(
        *b.manager, eGameServerAuthenticationType_DeviceID, Qv::PureString("5401"), eUniqueIDListFormat_Common)));
    EXPECT_EQ(Text(found->GetUserName()), "Ada");
}

TEST_F(ProfileEndToEnd, ATokenOverVerifiedTLSAndTheOldKeySignsInNoMoreAfterTheDeletion)
{
    // SetUp allowed passwords over plain links. Taking that back makes sure that this sign-in
    // depends on TLS, with the server's certificate checked against the CA file set next.
    SetCredentialsOnUnencryptedLinks(false);
    SetCAFile(Qv::PureString(server.clientSettings().caFile.c_str()));
    Player& a = SignIn("5501", CT_SSL);
    ASSERT_FALSE(HasFailure());
    const Qv::u64 oldId = a.id();
    // The id and key are kept now, because the deletion below removes them from the cache and the
    // test needs them for the returning client.
    const std::string oldKey = Text(a.connection->GetUserKey());

    auto token = Run(RCOReference<GameServerGetWebAuthenticationToken>(new GameServerGetWebAuthenticationToken(
        *a.manager, eGameServerAuthenticationType_DeviceID, Qv::PureString("5501"))));
    EXPECT_EQ(token->GetToken().length(), 64);
    auto other = Run(RCOReference<GameServerGetWebAuthenticationToken>(new GameServerGetWebAuthenticationToken(
        *a.manager, eGameServerAuthenticationType_DeviceID, Qv::PureString("5501"))));
    // Two requests with the same arguments must give different tokens, so a token is made anew for
    // each request.
    EXPECT_NE(Text(other->GetToken()), Text(token->GetToken()));
    // Nobody owns this id.
    Run(RCOReference<GameServerGetWebAuthenticationToken>(new GameServerGetWebAuthenticationToken(
            *a.manager, eGameServerAuthenticationType_DeviceID, Qv::PureString("9999"))),
        eGameServerErrorCode_UM_NotRegistered);
    // The token lets its holder in, so it must not appear in any line of the server's log.
    for (const std::string& line : server.logLines())
        EXPECT_EQ(line.find(Text(token->GetToken())), std::string::npos);

    RCOReference<Process> deletion =
        a.connection->DeletePrivateData(Qv::PureString("5501"), eGameServerAuthenticationType_DeviceID);
    ASSERT_TRUE(deletion);
    // DeletePrivateData hands out a plain Process, while owned holds transactions, so the pointer
    // has to be cast before TearDown can look after it.
    owned.push_back(RCOReference<GameServerTransaction>(dynamic_cast<GameServerTransaction*>(deletion.Get())));
    ASSERT_TRUE(net_test::StepUntil([&] { return deletion->IsEnded(); }));
    EXPECT_EQ(deletion->GetErrorCode(), 0);
    Qv::u64 cachedId = 0;
    Qv::String cachedKey;
    // The deletion has to clear the cached id and key on the client as well, or a later sign-in
    // could still pick them up.
    EXPECT_FALSE(GameServerConnection::GetUserInfo(Qv::PureString("5501"), cachedId, cachedKey));

    // A client that kept the old id and key is not let in: the account is gone.
    players.push_back(std::make_unique<Player>());
    Player& again = *players.back();
    // This player is built by hand, without a manager, because SignIn has no way to pass in the
    // old user id and key.
    again.connection = new GameServerConnection();
    GameServerConnectionParams params = Params("5501", CT_SSL);
    params.m_UserID = oldId;
    params.m_UserKey = Qv::String(oldKey.c_str());
    // The count is taken before connecting, so the search below skips the messages of the first
    // sign-in, which included a registration of its own.
    const size_t before = server.receivedMessages().size();
    again.connection->Connect(params);
    // It is told it is not registered and registers anew, as a new account.
    ASSERT_TRUE(net_test::StepUntil(
        [&] { return again.connection->GetConnectionState() == eGameServerConnectionState_SignedIn; }, 20000, 0.002));
    EXPECT_NE(again.connection->GetUserID(), oldId);
    bool registered = false;
    const auto messages = server.receivedMessages();
    // A registration is known by 'U' followed by a zero byte. Finding one after the saved position
    // shows that the client did register again, and that the new id did not come from the old
    // account.
    for (size_t i = before; i < messages.size(); ++i)
        if (messages[i].body.size() >= 2 && messages[i].body[0] == 'U' && messages[i].body[1] == 0)
            registered = true;
    EXPECT_TRUE(registered);
}

} // namespace
