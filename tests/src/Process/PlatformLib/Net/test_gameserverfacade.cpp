// The game-server facade against the local game server: what it creates and
// in which order, connecting only after its set-up and with exactly its
// parameters, error reports without a connection, and, signed in through it,
// the inventory service (granting items and reading them back) and events
// the server pushes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServer.h"
#include "Process/PlatformLib/Net/GameServerInventoryTransaction.h"
#include "Process/PlatformLib/Net/HTTP.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Online.h"
#include "Process/PlatformLib/System.h"
#include "Process/PlatformLib/Net/GameServerConfig.h"
#include "_linux/datafolder.h"
#include "_linux/filekey.h"
#include "_linux/systeminfo.h"
#include "base/filesystem.h"
#include "support/gameserver/testgameserver.h"
#include "net_test_steps.h"
#include "support/process_test_clock.h"
#include "net_test_text.h"

using namespace PlatformLib;

namespace {

using net_test::Step;
using net_test::StepUntil;

using net_test::Text;

// ObservingFactory writes these two values and the first test reads them. They sit outside the
// fixture because the factory is a free function with no state of its own, and they keep their
// values between tests, so a test that uses them resets them first.
bool gConfigBeforeConnection = false;
int gConnectionsMade = 0;

RCOReference<GameServerConnection> ObservingFactory()
{
    // Looks for the configuration at the very moment the connection is asked for. A check after
    // GameServer::Get() has returned could not tell which of the two was made first.
    gConfigBeforeConnection = GameServerConfig::GetIfCreated() != nullptr;
    ++gConnectionsMade;
    return RCOReference<GameServerConnection>(new GameServerConnection());
}

// Keeps the bodies of one event id.
class EventRecorder : public GameServerEventHandler {
public:
    explicit EventRecorder(Qv::u8 id) : GameServerEventHandler(id) {}
    void OnDataReceived(ReadBuffer& in) override
    {
        // Copies from the read position to the end, so the bytes outlive the buffer. An event with
        // an empty body still adds an entry, an empty string, which lets a test count it.
        bodies.emplace_back(in.GetData() + in.GetPosition(), static_cast<size_t>(in.GetRemaining()));
        // Leaves nothing unread. Handlers of one id share the read position, so a second handler
        // of this id would find an empty body.
        in.SetPosition(in.GetLength());
    }
    std::vector<std::string> bodies;
};

// Gives each test a local server, a temporary data folder and no facade yet. Much of what SetUp
// changes is process-wide, so TearDown has to put it back for the tests that follow.
class Facade : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dataBefore = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_dir.path().c_str()));
        // Comes after the folder switch, so a System made from here on starts with the temporary
        // folder. Deleting a null pointer does nothing, so no check is needed when none exists.
        delete System::GetIfCreated();
        // Sets a limit only while it is 0; a limit already in place in this process is kept.
        if (Qv::fileSystem_default.getNMaxOpenedFiles() == 0)
            Qv::fileSystem_default.setNMaxOpenedFiles(16);
        // A failed ASSERT in SetUp skips the test body, but gtest still runs TearDown.
        ASSERT_TRUE(Qv::setFileKeyFromText("00112233445566778899aabbccddeeff"));
        process_test_clock::Install();
        // The server is a member, so its construction is over before SetUp runs; here its outcome
        // is checked, before any address is taken from it.
        ASSERT_TRUE(server.isRunning()) << server.startError();
        settings = server.clientSettings();
        SetCAFile(Qv::PureString(settings.caFile.c_str()));
        SetErrorReportHost(Qv::PureString(server.server().errorReportHost().c_str()));
        ASSERT_TRUE(Qv::setForcedNetworkType(2));
        // Called after the type is forced so that Online picks up the forced value. TearDown
        // repeats the pair with -1.
        Online::Get()->UpdateNetworkType();
        // The cache is static and outlives any connection, so entries of an earlier test would
        // otherwise still be there at the sign-in.
        GameServerConnection::ClearUserInfoCache();
        // Each test starts from a facade of its own.
        DestroyFacade();
    }
    void TearDown() override
    {
        // The facade goes first, while the clock, the certificate setting and the server it uses
        // are still in place.
        DestroyFacade();
        // Without this, later tests would still make their connections through ObservingFactory.
        GameServer::SetConnectionFactory(nullptr);
        GameServerConnection::ClearUserInfoCache();
        SetErrorReportHost(Qv::PureString(""));
        SetCAFile(Qv::PureString(""));
        Qv::setForcedNetworkType(-1);
        Online::Get()->UpdateNetworkType();
        process_test_clock::Remove();
        delete System::GetIfCreated();
        Qv::setDataFolder(m_dataBefore);
        Qv::resetFileKey();
    }

    static void DestroyFacade() { net_test::DestroyFacade(); }

    // Returns the parameters by value, so a test can change single fields before handing them to
    // Setup. The device id is an argument because the report test looks for its own id in the
    // stored report.
    GameServerConnectionParams Params(const std::string& authID = "facade-device-1")
    {
        GameServerConnectionParams p;
        // Has to match the address below, which is the server's TLS one.
        p.m_ConnectionType = CT_SSL;
        p.m_MetricVersion = 3589;
        p.m_ServerAddress = Qv::PureString(settings.tlsAddress.c_str());
        p.m_TitleID = Qv::PureString("ZoruzozTitle");
        p.m_TitleVersion = Qv::PureString("1.0");
        p.m_UserName = Qv::PureString("Guest0001");
        p.m_AuthID = Qv::PureString(authID.c_str());
        p.m_AuthPassword = Qv::PureString("mivret");
        p.m_AuthType = eGameServerAuthenticationType_DeviceID;
        return p;
    }

    // Sets the facade up, connects and waits until it is signed in.
    GameServer& SignedIn(const GameServerConnectionParams& p)
    {
        // Setup has to come before Connect: a Connect without it leaves the connection idle, as a
        // test below checks.
        GameServer& facade = *GameServer::Get();
        facade.Setup(p);
        facade.Connect();
        // Small fake steps: the TLS handshake gets real time.
        EXPECT_TRUE(StepUntil(
            [&] { return facade.GetConnection()->GetInternalState() == eGameServerInternalState_Working; }, 20000,
            0.002));
        // A timeout is recorded as a failure but does not stop the caller, since gtest's ASSERT
        // macros need a function that returns void. The facade is handed back even when it is not
        // signed in.
        return facade;
    }

    // Runs an inventory transaction with these items to its end.
    RCOReference<GameServerInventoryTransaction> Inventory(GameServer& facade,
                                                           const std::vector<std::pair<std::string, Qv::u64>>& items)
    {
        // Nothing starts the transaction explicitly: it is made on the facade's manager and then
        // run by the steps. The items are added before the first step, so they are in place when
        // the request is built.
        RCOReference<GameServerInventoryTransaction> t(
            new GameServerInventoryTransaction(*facade.GetTransactionManager()));
        for (const auto& [name, amount] : items)
            t->m_Items.add(GameServerInventoryItem(Qv::PureString(name.c_str()), amount, 4, 5, true,
                                                   eUserProfileOverflowResult_None));
        EXPECT_TRUE(StepUntil([&] { return t->IsEnded(); }));
        return t;
    }
    // Turns the list into pairs so that a whole inventory can be compared at once, order included.
    // After a reply the list holds what the server sent back, not what was asked for.
    static std::vector<std::pair<std::string, Qv::u64>> Held(const GameServerInventoryTransaction& t)
    {
        std::vector<std::pair<std::string, Qv::u64>> out;
        for (const GameServerInventoryItem& item : t.m_Items)
            out.emplace_back(Text(item.GetName()), item.GetAmount());
        return out;
    }
    // Transaction starts the server received so far.
    int Starts() const
    {
        int n = 0;
        // The size test comes first and keeps both index accesses within the body. The whole chain
        // is the condition, so n grows by 1 or by 0.
        for (const auto& m : server.receivedMessages())
            n += m.body.size() >= 2 && m.body[0] == 'T' && m.body[1] == 0 ? 1 : 0;
        return n;
    }
    // Inventory requests (service 'R') the server received so far: the
    // transaction message's service letter follows its id and nonce. Other
    // services' transactions (the title configuration's, which a sign-in
    // may start at any moment) do not count.
    int InventoryRequests() const
    {
        int n = 0;
        // Byte 0 is the channel, byte 1 the message kind, and the id and nonce fill bytes 2 to 17,
        // which puts the service letter at 18. A body therefore needs at least 19 bytes.
        for (const auto& m : server.receivedMessages())
            n += m.body.size() > 18 && m.body[0] == 'T' && m.body[1] == 1 && m.body[18] == 'R' ? 1 : 0;
        return n;
    }

    // Members are destroyed from the last to the first, so the folder declared here is removed
    // only after the server is gone.
    zztest::TempDir m_dir;
    Qv::String m_dataBefore;
    zztest::TestGameServer server;
    zztest::GameServerClientSettings settings;
};

TEST_F(Facade, MakesTheConfigurationFirstThenTheConnectionAndItsChannels)
{
    gConfigBeforeConnection = false;
    gConnectionsMade = 0;
    // Has to happen before the first Get(), which makes the connection. SetUp has already
    // destroyed any earlier facade.
    GameServer::SetConnectionFactory(&ObservingFactory);
    GameServer* facade = GameServer::Get();
    EXPECT_EQ(GameServer::Get(), facade);
    EXPECT_EQ(gConnectionsMade, 1);
    EXPECT_TRUE(gConfigBeforeConnection);
    ASSERT_NE(facade->GetConnection(), nullptr);
    ASSERT_NE(facade->GetTransactionManager(), nullptr);
    ASSERT_NE(facade->GetStoreManager(), nullptr);
    ASSERT_NE(facade->GetEventManager(), nullptr);
    // The managers are the connection's channels 'T', 'S' and 'E', in the
    // order they were made.
    const auto& channels = facade->GetConnection()->GetChannels();
    // Asserted, not just expected, because the next lines index the list.
    ASSERT_EQ(channels.getCount(), 3);
    EXPECT_EQ(channels[0]->GetChannelID(), 'T');
    EXPECT_EQ(channels[1]->GetChannelID(), 'S');
    EXPECT_EQ(channels[2]->GetChannelID(), 'E');
    EXPECT_EQ(facade->GetTransactionManager()->GetConnection(), facade->GetConnection());
    EXPECT_FALSE(facade->IsSetup());
}

TEST_F(Facade, ConnectsOnlyAfterSetupAndWithExactlyTheKeptParameters)
{
    GameServer& facade = *GameServer::Get();
    GameServerConnection& connection = *facade.GetConnection();
    facade.Connect();
    // Fifty steps of 0.1 make 5 seconds of fake time, so a connect that was merely delayed would
    // show as well.
    for (int i = 0; i < 50; ++i)
        Step(0.1);
    EXPECT_EQ(connection.GetInternalState(), eGameServerInternalState_Idle);
    EXPECT_EQ(connection.GetConnectionState(), eGameServerConnectionState_Disconnected);
    EXPECT_TRUE(connection.GetServerAddress().isEmpty());
    EXPECT_EQ(Starts(), 0);
    EXPECT_EQ(server.receivedMessages().size(), 0u);

    // Fields that Params() leaves at their defaults get values of their own here, so one that is
    // dropped on the way shows up as a difference.
    GameServerConnectionParams p = Params();
    p.m_AuthInfo = Qv::PureString("{\"Common\":\"given\"}");
    p.m_UserName = Qv::PureString("Facade Player");
    p.m_ClientFlag = true;
    p.m_SigninAuthType = eGameServerAuthenticationType_Debug;
    facade.Setup(p);
    EXPECT_TRUE(facade.IsSetup());
    // Changing the caller's copy afterwards changes nothing kept.
    const GameServerConnectionParams kept = p;
    p.m_TitleID = Qv::PureString("Other");
    facade.Connect();
    // Read right after Connect with no step in between, so the parameters have to be handed over
    // within the call itself.
    const GameServerConnectionParams& got = connection.GetParams();
    EXPECT_EQ(got.m_ConnectionType, kept.m_ConnectionType);
    EXPECT_EQ(got.m_MetricVersion, kept.m_MetricVersion);
    EXPECT_EQ(Text(got.m_ServerAddress), Text(kept.m_ServerAddress));
    // Compared with the literal because p says "Other" by now; a facade that only referred to the
    // caller's object would fail here.
    EXPECT_EQ(Text(got.m_TitleID), "ZoruzozTitle");
    EXPECT_EQ(Text(got.m_TitleVersion), Text(kept.m_TitleVersion));
    EXPECT_EQ(Text(got.m_UserName), "Facade Player");
    EXPECT_EQ(Text(got.m_AuthID), Text(kept.m_AuthID));
    EXPECT_EQ(Text(got.m_AuthPassword), Text(kept.m_AuthPassword));
    EXPECT_EQ(Text(got.m_AuthInfo), "{\"Common\":\"given\"}");
    EXPECT_EQ(got.m_AuthType, kept.m_AuthType);
    EXPECT_EQ(got.m_SigninAuthType, eGameServerAuthenticationType_Debug);
    EXPECT_TRUE(got.m_ClientFlag);
    EXPECT_EQ(got.m_OneShotFlag, kept.m_OneShotFlag);
    EXPECT_EQ(connection.GetConnectionState(), eGameServerConnectionState_Connecting);
    // And the link comes up with them.
    EXPECT_TRUE(StepUntil([&] { return connection.GetInternalState() == eGameServerInternalState_Working; }, 20000,
                          0.002));
}

TEST_F(Facade, AReportWithoutAConnectionCarriesTheFacadeConnectionsFields)
{
    GameServer& facade = SignedIn(Params("facade-report-1"));
    const GameServerConnection& connection = *facade.GetConnection();
    // The null last argument is the point of the test: the fields checked below have to come from
    // the facade's connection.
    RCOReference<HTTPBase> report = ReportError(Qv::PureString("FacadeCheck"), eGameServerErrorCode_Busy,
                                                Qv::PureString("no connection given"), nullptr);
    ASSERT_TRUE(report);
    ASSERT_TRUE(StepUntil([&] { return report->IsEnded(); }, 20000, 0.002));
    EXPECT_FALSE(report->HasError());
    std::string stored;
    // Picks the report by its operation name, since the server may hold others; of several matches
    // the last one stays.
    for (const std::string& r : server.server().storedErrorReports())
        if (r.find("\"Operation\":\"FacadeCheck\"") != std::string::npos)
            stored = r;
    ASSERT_FALSE(stored.empty());
    // Each field is searched as a piece of text, so their order in the report does not matter.
    // Numbers are expected in quotes too, such as "3589".
    for (const std::string& field :
         {"\"GameServerURL\":\"" + settings.tlsAddress + "\"", "\"UserID\":\"" + std::to_string(connection.GetUserID()) + "\"",
          std::string("\"TitleID\":\"ZoruzozTitle\""), std::string("\"TitleVersion\":\"1.0\""),
          std::string("\"MetricVersion\":\"3589\""), std::string("\"AuthID\":\"facade-report-1\""),
          std::string("\"AuthType\":\"DeviceID\""), std::string("\"ConnectionState\":\"SignedIn\""),
          std::string("\"ErrorMessage\":\"Busy\"")})
        EXPECT_NE(stored.find(field), std::string::npos) << field << " in " << stored;
    // Makes the UserID check above meaningful: a connection without a user would have matched a
    // report that says "0".
    EXPECT_NE(connection.GetUserID(), 0u);
}

TEST_F(Facade, GrantsInventoryItemsAndReadsThemBack)
{
    GameServer& facade = SignedIn(Params("facade-inventory-1"));
    using Items = std::vector<std::pair<std::string, Qv::u64>>;

    auto granted = Inventory(facade, {{"coin", 5}, {"gem", 2}});
    EXPECT_EQ(granted->GetErrorCode(), 0);
    EXPECT_EQ(Held(*granted), (Items{{"coin", 5}, {"gem", 2}}));
    ASSERT_EQ(granted->m_Items.getCount(), 2);
    EXPECT_EQ(granted->m_Items[0].GetFirstInt(), 4);
    EXPECT_EQ(granted->m_Items[0].GetSecondInt(), 5);

    // The same name twice in one request adds up: 5 held, plus 3, plus 1 gives 9 coins. The new
    // ticket comes after the items already held.
    auto more = Inventory(facade, {{"coin", 3}, {"ticket", 1}, {"coin", 1}});
    EXPECT_EQ(more->GetErrorCode(), 0);
    EXPECT_EQ(Held(*more), (Items{{"coin", 9}, {"gem", 2}, {"ticket", 1}}));

    // An empty list reads the inventory as it stands.
    auto read = Inventory(facade, {});
    EXPECT_EQ(read->GetErrorCode(), 0);
    EXPECT_EQ(Held(*read), (Items{{"coin", 9}, {"gem", 2}, {"ticket", 1}}));

    // 256 items never leave the client: no inventory request reaches the server.
    const int requestsBefore = InventoryRequests();
    // Two grants and one read have run so far, with one request each.
    EXPECT_EQ(requestsBefore, 3);
    Items many;
    for (int i = 0; i < 256; ++i)
        many.emplace_back("item" + std::to_string(i), 1);
    auto refused = Inventory(facade, many);
    EXPECT_EQ(refused->GetErrorCode(), eGameServerErrorCode_InvalidParameter);
    // Gives a request that was sent by mistake time to arrive before the count is taken.
    for (int i = 0; i < 20; ++i)
        Step(0.01);
    EXPECT_EQ(InventoryRequests(), requestsBefore);

    // 255 go out; more different items than the server keeps per player are
    // refused there as a whole, and its error reply carries the inventory
    // unchanged.
    many.pop_back();
    auto tooMany = Inventory(facade, many);
    EXPECT_EQ(tooMany->GetErrorCode(), 30); // LimitReached
    EXPECT_EQ(Held(*tooMany), (Items{{"coin", 9}, {"gem", 2}, {"ticket", 1}}));
    EXPECT_EQ(InventoryRequests(), requestsBefore + 1);

    // An amount past the 64-bit range is refused, nothing changed.
    auto overflow = Inventory(facade, {{"gem", 1}, {"coin", 0xFFFFFFFFFFFFFFFFull}});
    EXPECT_EQ(overflow->GetErrorCode(), 11); // Overflow
    // The gem stands first in the request and would have fitted, yet 2 gems remain: one bad
    // amount, here 9 more than the largest 64-bit value can take, refuses the request as a whole.
    EXPECT_EQ(Held(*overflow), (Items{{"coin", 9}, {"gem", 2}, {"ticket", 1}}));
}

TEST_F(Facade, EventsTheServerPushesReachTheirHandlers)
{
    GameServer& facade = SignedIn(Params("facade-events-1"));
    EventRecorder news(9), other(10);
    facade.GetEventManager()->AddHandler(&news);
    facade.GetEventManager()->AddHandler(&other);
    server.pushEvent(9, "hello");
    server.pushEvent(11, "nobody listens");
    server.pushEvent(9, "");
    // Event 11 was pushed between the two of id 9, so waiting for the second of them covers the
    // unhandled one too.
    ASSERT_TRUE(StepUntil([&] { return news.bodies.size() >= 2; }));
    // Further steps, so that a wrong or repeated delivery would show in the lists.
    for (int i = 0; i < 20; ++i)
        Step(0.01);
    EXPECT_EQ(news.bodies, (std::vector<std::string>{"hello", ""}));
    EXPECT_TRUE(other.bodies.empty());
    // An event without a handler must not cost the connection.
    EXPECT_EQ(facade.GetConnection()->GetInternalState(), eGameServerInternalState_Working);
    facade.GetEventManager()->RemoveHandler(&news);
    facade.GetEventManager()->RemoveHandler(&other);
}

} // namespace
