// The store channel 'S' (one request at a time, the 30-second time-out,
// packets without a current request, waiting for the link) against the local
// game server, which echoes 'S' messages back as their replies; and the
// inventory transaction's request, its reply reader and its refusals, with
// replies handed straight to the transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process/PlatformLib/Net/GameServerInventoryTransaction.h"
#include "Process/PlatformLib/Net/GameServerStoreManager.h"
#include "_linux/datafolder.h"
#include "support/gameserver/testgameserver.h"
#include "net_test_steps.h"
#include "support/process_test_clock.h"
#include "net_test_text.h"

using namespace PlatformLib;

namespace {

using net_test::Step;

using net_test::Text;

// A store request whose message is 'S' and a text; it keeps its reply.
class TestStoreRequest : public GameServerStoreRequest {
public:
    TestStoreRequest(GameServerStoreManager& manager, std::string text)
        : GameServerStoreRequest(Qv::PureString("TestStoreRequest"), manager), m_Text(std::move(text))
    {
    }
    std::vector<std::string> replies;

protected:
    RCOReference<WriteBuffer> CreateMessage() override
    {
        RCOReference<WriteBuffer> b = GetManager().CreateSendBuffer(static_cast<int>(m_Text.size()));
        b->Write(static_cast<int>(m_Text.size()), m_Text.data());
        return b;
    }
    void ReadReply(ReadBuffer& in) override
    {
        replies.emplace_back(in.GetData() + in.GetPosition(), static_cast<size_t>(in.GetRemaining()));
        in.SetPosition(in.GetLength());
    }

private:
    std::string m_Text;
};

using Request = RCOReference<TestStoreRequest>;

class StoreChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousDataFolder = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_dataFolder.path().c_str()));
        ASSERT_TRUE(server.isRunning()) << server.startError();
        server.echoChannel('S');
        process_test_clock::Install();
        connection = new GameServerConnection();
        manager = new GameServerStoreManager(connection.Get());
    }
    void TearDown() override
    {
        for (auto& r : requests)
            r->Cancel();
        manager->Cancel();
        connection->Cancel();
        for (int i = 0; i < 20; ++i)
            Step();
        requests.clear();
        manager = nullptr;
        connection = nullptr;
        process_test_clock::Remove();
        Qv::setDataFolder(m_previousDataFolder);
    }

    // Paced while the link connects or waits on an answer (see
    // LinkWaitPace), so that its time limits hold on a slow machine.
    template<class F>
    bool StepUntil(F done, int maxSteps = 4000, double dt = 0.01)
    {
        return net_test::StepUntil(done, maxSteps, dt, connection.Get());
    }

    void ConnectPlain()
    {
        connection->Connect(Qv::PureString(server.address(GameServerTool::LinkType::Plain).c_str()),
                            Qv::PureString("zoruzoz"), 3589, CT_Normal);
        ASSERT_TRUE(StepUntil([&] { return connection->GetConnectionState() == eGameServerConnectionState_Connected; }));
    }
    Request Make(const std::string& text)
    {
        Request r(new TestStoreRequest(*manager, text));
        requests.push_back(r);
        return r;
    }
    // The 'S' messages the server received, in order.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const auto& m : server.receivedMessages())
            if (!m.body.empty() && m.body[0] == 'S')
                out.push_back(m.body.substr(1));
        return out;
    }

    zztest::TempDir m_dataFolder;
    Qv::String m_previousDataFolder;
    zztest::TestGameServer server;
    RCOReference<GameServerConnection> connection;
    RCOReference<GameServerStoreManager> manager;
    std::vector<Request> requests;
};

TEST_F(StoreChannel, RequestsGoOutOneAtATimeEachAfterTheReplyToThePrevious)
{
    ConnectPlain();
    Request first = Make("one");
    Request second = Make("two");
    EXPECT_EQ(manager->GetQueuedCount(), 2);
    bool secondSentBeforeFirstEnded = false;
    ASSERT_TRUE(StepUntil([&] {
        if (!first->IsEnded() && Sent().size() > 1)
            secondSentBeforeFirstEnded = true;
        return first->IsEnded() && second->IsEnded();
    }));
    EXPECT_FALSE(secondSentBeforeFirstEnded);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"one", "two"}));
    // Each got its own echo as its reply, and no error.
    EXPECT_EQ(first->replies, std::vector<std::string>{"one"});
    EXPECT_EQ(second->replies, std::vector<std::string>{"two"});
    EXPECT_FALSE(first->HasError());
    EXPECT_FALSE(second->HasError());
    EXPECT_EQ(manager->GetCurrentRequest(), nullptr);
    EXPECT_EQ(manager->GetState(), eProcessState::Work);
}

TEST_F(StoreChannel, AnUnansweredRequestTimesOutAfterThirtySecondsAndTheNextGoes)
{
    ConnectPlain();
    // The first 'S' message goes unanswered, later ones are echoed.
    server.clearFaults();
    zztest::GameServerFaultRule silence;
    silence.channel = 'S';
    silence.action.kind = GameServerTool::FaultAction::Kind::Silence;
    silence.uses = 1;
    server.addFault(silence);
    server.echoChannel('S');
    Request first = Make("lost");
    // The clock stands while the server reads it: its 30 s run from the
    // queueing, however long the server takes.
    ASSERT_TRUE(net_test::WaitUntil([&] { return Sent().size() == 1 && first->GetState() == eProcessState::Work; }));
    // 29 s of fake time in which the link's keep-alives are answered:
    // nothing else goes out; the second request is queued half-way.
    net_test::StepKeepingLink(*connection, 15.0, 0.25);
    Request second = Make("next");
    net_test::StepKeepingLink(*connection, 14.0, 0.25);
    EXPECT_FALSE(first->IsEnded());
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(second->GetState(), eProcessState::Start);
    ASSERT_TRUE(StepUntil([&] { return first->IsEnded(); }, 40, 0.25));
    EXPECT_EQ(first->GetErrorCode(), eGameServerErrorCode_Timeout);
    EXPECT_TRUE(first->replies.empty());
    ASSERT_TRUE(StepUntil([&] { return second->IsEnded(); }));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"lost", "next"}));
    EXPECT_EQ(second->replies, std::vector<std::string>{"next"});
    EXPECT_FALSE(second->HasError());
    // The request's error stays the request's.
    EXPECT_FALSE(manager->HasError());
}

TEST_F(StoreChannel, RequestsWaitWhileTheLinkIsDownAndStrayPacketsChangeNothing)
{
    Request r = Make("waits");
    for (int i = 0; i < 200; ++i)
        Step(0.1);
    EXPECT_FALSE(r->IsStarted());
    EXPECT_EQ(r->GetState(), eProcessState::Start);
    EXPECT_EQ(manager->GetCurrentRequest(), nullptr);
    // A packet while no request is current: dropped, the queue unchanged.
    for (const std::string& stray : {std::string(), std::string("reply"), std::string(70000, 'x')}) {
        ReadBuffer in = ReadBuffer::Attach(stray.data(), static_cast<int>(stray.size()));
        manager->OnDataReceived(in);
    }
    EXPECT_TRUE(r->replies.empty());
    EXPECT_EQ(manager->GetQueuedCount(), 1);
    EXPECT_TRUE(Sent().empty());

    ConnectPlain();
    ASSERT_TRUE(StepUntil([&] { return r->IsEnded(); }));
    EXPECT_EQ(Sent(), std::vector<std::string>{"waits"});
    EXPECT_EQ(r->replies, std::vector<std::string>{"waits"});
}

TEST_F(StoreChannel, AQueuedRequestTimesOutThirtySecondsAfterItWasQueued)
{
    // The link never comes up: the request is never sent, yet it ends.
    Request r = Make("never sent");
    for (int i = 0; i < 29 * 4; ++i)
        Step(0.25);
    EXPECT_FALSE(r->IsEnded());
    ASSERT_TRUE(StepUntil([&] { return r->IsEnded(); }, 20, 0.25));
    EXPECT_EQ(r->GetErrorCode(), eGameServerErrorCode_Timeout);
    EXPECT_FALSE(r->IsStarted());
    // Sent nothing once the link is up, and the channel still works.
    ConnectPlain();
    Request next = Make("after");
    ASSERT_TRUE(StepUntil([&] { return next->IsEnded(); }));
    EXPECT_EQ(Sent(), std::vector<std::string>{"after"});
    EXPECT_EQ(next->replies, std::vector<std::string>{"after"});
}

TEST_F(StoreChannel, ACancelledRequestEndsAloneAndTheChannelGoesOn)
{
    ConnectPlain();
    // The first 'S' message goes unanswered, so the first request is the
    // current one when it is cancelled.
    server.clearFaults();
    zztest::GameServerFaultRule silence;
    silence.channel = 'S';
    silence.action.kind = GameServerTool::FaultAction::Kind::Silence;
    silence.uses = 1;
    server.addFault(silence);
    server.echoChannel('S');
    Request current = Make("cancelled while sent");
    Request queued = Make("cancelled while queued");
    Request last = Make("last");
    ASSERT_TRUE(StepUntil([&] { return Sent().size() == 1 && current->GetState() == eProcessState::Work; }));
    queued->Cancel();
    current->Cancel();
    ASSERT_TRUE(StepUntil([&] { return last->IsEnded(); }));
    EXPECT_TRUE(current->IsEnded());
    EXPECT_TRUE(queued->IsEnded());
    // The request cancelled in the queue never went out.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"cancelled while sent", "last"}));
    EXPECT_EQ(last->replies, std::vector<std::string>{"last"});
    EXPECT_FALSE(last->HasError());
    EXPECT_FALSE(manager->IsCanceled());
    EXPECT_EQ(manager->GetState(), eProcessState::Work);
}

// ---------------------------------------------------------------------------
// The inventory transaction

// Inventory bytes built item by item.
struct InventoryBytes {
    std::string bytes;
    InventoryBytes& u8(unsigned v)
    {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    InventoryBytes& be(unsigned long long v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    InventoryBytes& item(const std::string& name, unsigned long long amount, unsigned first = 0, unsigned second = 0,
                         unsigned flag = 1)
    {
        u8(static_cast<unsigned>(name.size()));
        bytes += name;
        return be(amount, 8).be(first, 4).be(second, 4).u8(flag).u8(0);
    }
};

struct InventoryCase {
    const char* what;
    std::string reply;
    int result;
    std::vector<std::string> names; // the items kept
};

TEST(GameServerInventory, ReadsOnlyWholeItemsAgainstTheBytesLeft)
{
    const std::string two = InventoryBytes().item("coin", 5).item("gem", 1).bytes;
    const std::string cutName = std::string("\x10") + "abc";
    const InventoryCase cases[] = {
        {"empty", "", 4, {}},
        {"none", std::string(1, '\0'), 0, {}},
        {"two of two", InventoryBytes().u8(2).bytes + two, 0, {"coin", "gem"}},
        {"two of three", InventoryBytes().u8(3).bytes + two, 4, {"coin", "gem"}},
        // The third item's name is there but 17 of its 18 field bytes.
        {"one field byte short", InventoryBytes().u8(3).bytes + two + InventoryBytes().item("x", 1).bytes.substr(0, 19),
         4, {"coin", "gem"}},
        {"a name longer than the bytes", InventoryBytes().u8(3).bytes + two + cutName, 4, {"coin", "gem"}},
        // Bytes after the announced items are left alone.
        {"one of two announced as one", InventoryBytes().u8(1).bytes + two, 0, {"coin"}},
        {"an empty name", InventoryBytes().u8(1).item("", 3).bytes, 0, {""}},
    };
    for (const InventoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReadBuffer in = ReadBuffer::Attach(c.reply.data(), static_cast<int>(c.reply.size()));
        GameServerInventoryItemList items;
        EXPECT_EQ(ReadInventory(in, items), c.result);
        ASSERT_EQ(items.getCount(), static_cast<int>(c.names.size()));
        for (int i = 0; i < items.getCount(); ++i)
            EXPECT_EQ(Text(items[i].GetName()), c.names[static_cast<size_t>(i)]);
        EXPECT_LE(in.GetPosition(), in.GetLength());
    }
}

TEST(GameServerInventory, ItemsOwnTheirNamesAndFields)
{
    const std::string reply = InventoryBytes().u8(1).item("ticket", 0xFFFFFFFFFFFFFFFFull, 7, 0xFFFFFFFF, 0).bytes;
    GameServerInventoryItemList items;
    {
        RCOReference<DataBuffer> data = DataBuffer::Copy(reply.data(), static_cast<int>(reply.size()));
        ReadBuffer in{PPtr<DataBuffer>(data)};
        ASSERT_EQ(ReadInventory(in, items), 0);
    }
    ASSERT_EQ(items.getCount(), 1);
    EXPECT_EQ(Text(items[0].GetName()), "ticket");
    EXPECT_EQ(items[0].GetAmount(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(items[0].GetFirstInt(), 7);
    EXPECT_EQ(items[0].GetSecondInt(), -1);
    EXPECT_FALSE(items[0].GetFlag());
}

class InventoryTransaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        process_test_clock::Install();
        manager = new GameServerTransactionManager(nullptr);
        t = new GameServerInventoryTransaction(*manager);
    }
    void TearDown() override
    {
        t->Cancel();
        manager->Cancel();
        for (int i = 0; i < 5; ++i)
            process_test_clock::Step(0.01);
        t = nullptr;
        manager = nullptr;
        process_test_clock::Remove();
    }
    void Reply(const std::string& body, int code)
    {
        ReadBuffer in = ReadBuffer::Attach(body.data(), static_cast<int>(body.size()));
        t->HandleResponse(in, code);
    }

    RCOReference<GameServerTransactionManager> manager;
    RCOReference<GameServerInventoryTransaction> t;
};

TEST_F(InventoryTransaction, TheRequestCarriesTheItemsAndEmptiesTheList)
{
    EXPECT_EQ(t->GetService(), 'R');
    EXPECT_EQ(t->GetName(), Qv::PureString("GameServerInventory"));
    EXPECT_TRUE(t->NeedsSignin());
    EXPECT_FALSE(t->IsSuccessOnly());
    t->m_Items.add(GameServerInventoryItem(Qv::PureString("coin"), 25, 1, -2, true, eUserProfileOverflowResult_None));
    t->m_Items.add(GameServerInventoryItem(Qv::PureString(std::string(300, 'n').c_str()), 1, 0, 0, false,
                                           eUserProfileOverflowResult_None));
    RCOReference<WriteBuffer> request = t->CreateRequest();
    EXPECT_TRUE(t->m_Items.isEmpty());
    const std::string bytes(request->GetData(), static_cast<size_t>(request->GetLength()));
    // 'T', command 1, id and nonce (0 before a start), 'R', then the body.
    const std::string header = std::string("T\x01", 2) + std::string(16, '\0') + "R";
    const std::string body = std::string("\x01\x05\x02", 3) +
                             InventoryBytes().item("coin", 25, 1, 0xFFFFFFFE, 1).bytes +
                             InventoryBytes().item(std::string(255, 'n'), 1, 0, 0, 0).bytes;
    EXPECT_EQ(bytes, header + body);
    EXPECT_LE(request->GetLength(), request->GetMaxLength());
}

TEST_F(InventoryTransaction, RepliesFillTheListAndShortOnesFailWithFour)
{
    struct Case {
        const char* what;
        int code;
        std::string body;
        int error;
        int items;
    } const cases[] = {
        {"whole", 0, InventoryBytes().u8(2).item("a", 1).item("b", 2).bytes, 0, 2},
        {"three announced, two present", 0, InventoryBytes().u8(3).item("a", 1).item("b", 2).bytes, 4, 2},
        {"no byte", 0, "", 4, 0},
        // An error reply's body is read too; the server's code stays.
        {"error with a body", 30, InventoryBytes().u8(1).item("a", 1).bytes, 30, 1},
        {"error without a body", 30, "", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->m_Items.removeAll();
        Reply(c.body, c.code);
        EXPECT_EQ(t->GetErrorCode(), c.error);
        EXPECT_EQ(t->m_Items.getCount(), c.items);
    }
}

TEST_F(InventoryTransaction, ListsTheRequestCannotCarryAreRefusedBeforeTheStart)
{
    struct Case {
        int count;
        int nameLength;
        bool refused;
    } const cases[] = {
        {256, 1, true},
        {1000, 0, true},
        {255, 1, false},
        // 255 items of 255-byte names are more than one packet holds.
        {255, 255, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SCOPED_TRACE(c.nameLength);
        RCOReference<GameServerInventoryTransaction> x(new GameServerInventoryTransaction(*manager));
        const std::string name(static_cast<size_t>(c.nameLength), 'i');
        for (int i = 0; i < c.count; ++i)
            x->m_Items.add(GameServerInventoryItem(Qv::PureString(name.c_str()), 1, 0, 0, true,
                                                   eUserProfileOverflowResult_None));
        for (int i = 0; i < 20 && !x->IsEnded(); ++i)
            process_test_clock::Step(0.01);
        if (c.refused) {
            EXPECT_TRUE(x->IsEnded());
            EXPECT_EQ(x->GetErrorCode(), eGameServerErrorCode_InvalidParameter);
            EXPECT_EQ(x->GetTransactionState(), eGSTransactionState_Initialize);
            EXPECT_EQ(manager->GetPendingTransaction(), nullptr);
        } else {
            // Without a link it waits for its grace, then fails for the link.
            EXPECT_FALSE(x->IsEnded());
        }
        x->Cancel();
        for (int i = 0; i < 3; ++i)
            process_test_clock::Step(0.01);
    }
}

} // namespace
