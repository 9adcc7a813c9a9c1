// Transactions, the transaction manager and complex transactions: against
// the local game server over a plain link (the connection connected without
// signing in), with replies put straight into the manager where a test needs
// bytes the server never sends, on the fake clock.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <optional>
#include <vector>

#include "Process/PlatformLib/Net/GameServerComplexTransaction.h"
#include "Process/PlatformLib/Net/GameServerTransaction.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "_linux/datafolder.h"
#include "support/countingnew.h"
#include "support/gameserver/testgameserver.h"
#include "support/process_test_clock.h"
#include "support/telemetryevents.h"

using namespace PlatformLib;
using GameServerTool::FaultAction;
using zztest::TestGameServer;

namespace {

// One service byte shared by both ends: SetUp scripts the server for it and ScriptedTransaction
// sends its requests under it.
constexpr char kScripted = 'X';

// A transaction of the scripted service: its request carries a payload
// (u16 length, bytes); it keeps every reply part it is given.
class ScriptedTransaction : public GameServerTransaction {
public:
    // The code is the transaction's error code at the moment of the call, so a reply in several
    // parts leaves one entry per part, each with its own code.
    struct Result {
        int code;
        std::string bytes;
    };

    // The name given to the base class is what ErrorReports looks for in recorded telemetry, so
    // the two strings must stay equal.
    ScriptedTransaction(GameServerTransactionManager& manager, std::string payload, bool needsSignin = false,
                        bool successOnly = false)
        : GameServerTransaction(manager, kScripted, Qv::PureString("ScriptedTransaction"), 0, needsSignin,
                                successOnly),
          m_Payload(std::move(payload))
    {
    }

    bool CanStart() override { return canStart; }
    bool HasRequest() override { return hasRequest; }
    void Initialize() override { ++initializeCalls; }
    // The buffer is sized for the two length bytes plus the payload, so a change to the layout
    // must change the size too. The length is a u16, which limits a payload to 65535 bytes.
    RCOReference<WriteBuffer> CreateRequest() override
    {
        RCOReference<WriteBuffer> b =
            CreateSpecSendBuffer(eGSTransactionCommand_Request, GetService(), 2 + int(m_Payload.size()));
        b->WriteUInt16(static_cast<Qv::u16>(m_Payload.size()));
        b->Write(static_cast<int>(m_Payload.size()), m_Payload.data());
        return b;
    }
    // Takes everything from the current position on, so whatever the callers consumed before this
    // point is not in the recorded bytes. The position is then moved to the end, leaving the reply
    // fully read.
    void ProcessResult(ReadBuffer& reply) override
    {
        results.push_back({GetErrorCode(), std::string(reply.GetData() + reply.GetPosition(),
                                                       static_cast<size_t>(reply.GetRemaining()))});
        reply.SetPosition(reply.GetLength());
    }
    // Lets a test place the transaction in a waiting state without a server taking it there.
    void Force(eGSTransactionState state) { SetTransactionState(state); }

    bool canStart = true;
    bool hasRequest = true;
    int initializeCalls = 0;
    std::vector<Result> results;

private:
    std::string m_Payload;
};

using Scripted = RCOReference<ScriptedTransaction>;

// Inherits the constructors unchanged and adds only a way to set the state from outside, which the
// part limit and random reply tests use in place of a connection.
class TestComplex : public GameServerComplexTransaction {
public:
    using GameServerComplexTransaction::GameServerComplexTransaction;
    void Force(eGSTransactionState state) { SetTransactionState(state); }
};

// Big-endian bytes of the low part of the value, highest byte first: be(65000, 2) gives FD E8, and
// be(5, 8) gives seven zero bytes and then 05. Higher bits that do not fit are dropped.
std::string be(Qv::u64 v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// A reply body after 'T' for the transaction.
std::string replyFor(const GameServerTransaction& t, int code, const std::string& body, int command = 1)
{
    // One command byte, eight of id, eight of nonce and one result code, 18 bytes before the body.
    // Id and nonce are read from the transaction now, so it must have had its start reply for them
    // to match. Command 1 answers a request and 4 an upload chunk.
    return std::string(1, char(command)) + be(t.GetTransactionID(), 8) + be(t.GetNonce(), 8) +
           std::string(1, char(code)) + body;
}

// A six-byte header and then the data. The stated length is passed separately from the bytes so
// that a test can make the two disagree.
std::string piece(Qv::u32 total, Qv::u16 stated, const std::string& bytes)
{
    return be(total, 4) + be(stated, 2) + bytes;
}

// Runs the manager on the calling thread, past the connection and its link, so a test picks the
// exact moment at which a reply arrives. The channel byte is left out because the manager is given
// only what follows it.
void deliver(GameServerTransactionManager& manager, const std::string& afterChannel)
{
    ReadBuffer in = ReadBuffer::Attach(afterChannel.data(), static_cast<int>(afterChannel.size()));
    manager.OnDataReceived(in);
}

// Each test gets its own server, connection and manager on a fake clock. Nothing moves on the
// client unless Step is called, so tests create transactions, step until a state is reached, and
// then check. Transactions made through Make stay referenced in the owned list until TearDown has
// cancelled them.
class Transactions : public ::testing::Test {
protected:
    // The data folder is switched before the connection exists, and the clock and telemetry
    // recording are in place before the first transaction. If the server did not start, the
    // assertion returns early with connection and manager still null.
    void SetUp() override
    {
        // The connection's cache file goes to a folder of the test's own.
        m_previousDataFolder = Qv::getDataFolder();
        Qv::setDataFolder(Qv::PureString(m_dataFolder.path().c_str()));
        ASSERT_TRUE(server.isRunning()) << server.startError();
        server.scriptService(kScripted);
        process_test_clock::Install();
        zztest::RecordTelemetryEvents();
        connection = new GameServerConnection();
        manager = new GameServerTransactionManager(connection.Get());
    }

    // GoogleTest runs this even after SetUp stopped early, and one test lets its manager go
    // itself, hence the null checks. Cancelling goes from the transactions through the manager to
    // the connection, and the references are dropped in the same order.
    void TearDown() override
    {
        for (auto& t : owned)
            t->Cancel();
        if (manager)
            manager->Cancel();
        if (connection)
            connection->Cancel();
        // Cancelled objects get 0.2 s of fake time to wind up before the connection is checked.
        for (int i = 0; i < 20; ++i)
            Step();
        // A cancel that meets the connection waiting for its link's start
        // ends only the link, and the connection carries on (to reconnect in
        // a later test): cancelled again until it has ended.
        if (connection) {
            EXPECT_TRUE(StepUntil([&] {
                // The condition itself cancels again on each round, so it has a side effect every
                // time StepUntil asks it. 200 steps allow 2 s of fake time.
                if (!connection->IsEnded())
                    connection->Cancel();
                return connection->IsEnded();
            }, 0.01, 200)) << "state " << int(connection->GetConnectionState());
        }
        owned.clear();
        manager = nullptr;
        connection = nullptr;
        process_test_clock::Remove();
        // The stream limit is global to the process, and one test lowers it to 100 bytes. Setting
        // 16 MiB here keeps that from reaching the next test.
        SetGameServerStreamLimit(16ll * 1024 * 1024);
        Qv::setDataFolder(m_previousDataFolder);
    }

    // An ASSERT inside a helper returns only from the helper, so a test goes on after a failed
    // connect and its later checks fail as well.
    void ConnectPlain()
    {
        connection->Connect(Qv::PureString(server.address(GameServerTool::LinkType::Plain).c_str()),
                            Qv::PureString("zoruzoz"), 3589, CT_Normal);
        ASSERT_TRUE(StepUntil([&] { return connection->GetConnectionState() == eGameServerConnectionState_Connected; }))
            << "state " << int(connection->GetConnectionState());
    }

    // Moves the fake clock, then sleeps for a short real time, because the server and the link
    // work on threads of their own that the fake clock does not drive.
    static void Step(double dt = 0.01)
    {
        process_test_clock::Step(dt);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }

    template <class F>
    static bool StepUntil(F done, double dt = 0.01, int maxSteps = 4000)
    {
        // Two limits apply: a number of steps, which bounds fake time, and 20 real seconds, which
        // bounds a slow machine. The defaults allow 4000 steps of 0.01 s, or 40 s of fake time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < maxSteps && std::chrono::steady_clock::now() < deadline; ++i) {
            if (done())
                return true;
            Step(dt);
        }
        // Asked once more after the loop, so that the effect of the last step still counts.
        return done();
    }

    // No start call is needed: the transaction moves on by itself as the clock is stepped. The
    // owned list keeps a reference, so TearDown can cancel it even when the test has dropped its
    // own.
    Scripted Make(std::string payload, bool needsSignin = false, bool successOnly = false)
    {
        Scripted t(new ScriptedTransaction(*manager, std::move(payload), needsSignin, successOnly));
        owned.push_back(t);
        return t;
    }

    static bool Ended(const GameServerTransaction& t) { return t.IsEnded(); }

    // Error reports the test's transactions made so far (each is recorded
    // as a telemetry event naming the operation, the code and the details).
    static int ErrorReports(const char* code = nullptr)
    {
        int n = 0;
        // The parameter count is tested before the second parameter is read. A null code counts
        // every report under this name; reports of complex transactions carry another name and are
        // left out.
        for (const auto& e : GameServerTelemetry::Get()->GetRecordedEvents())
            if (e.typeName == Qv::PureString("GameServerError") && e.parameters.getCount() >= 2 &&
                e.parameters[0].GetText() == Qv::PureString("ScriptedTransaction") &&
                (!code || e.parameters[1].GetText() == Qv::PureString(code)))
                ++n;
        return n;
    }

    // Messages the client sent on 'T' with this command, in order.
    std::vector<std::string> Sent(int command) const
    {
        // Bodies are returned whole, with 'T' at offset 0 and the command at 1, so offsets in the
        // tests count from there: the id, for example, is at 2 to 9.
        std::vector<std::string> out;
        for (const auto& m : server.receivedMessages())
            if (m.body.size() >= 2 && m.body[0] == 'T' && m.body[1] == char(command))
                out.push_back(m.body);
        return out;
    }

    // The rule acts on client messages with this command: 0 is a start, 1 a request and 4 an
    // upload chunk. It is used up after the given number of matches, so a test with two waiting
    // transactions must ask for two.
    void AddFault(int command, FaultAction::Kind kind, int code = 0, size_t bytes = 0, int uses = 1)
    {
        zztest::GameServerFaultRule rule;
        rule.channel = 'T';
        rule.command = command;
        rule.action.kind = kind;
        rule.action.code = static_cast<Qv::u8>(code);
        rule.action.bytes = bytes;
        rule.uses = uses;
        server.addFault(rule);
    }

    zztest::TempDir m_dataFolder;
    Qv::String m_previousDataFolder;
    TestGameServer server;
    RCOReference<GameServerConnection> connection;
    RCOReference<GameServerTransactionManager> manager;
    // Held by base class, so plain and complex transactions share one list.
    std::vector<RCOReference<GameServerTransaction>> owned;
};

TEST(GameServerTransactionNames, StatesAndInvalid)
{
    // Checks both ends of the name table: 7 is the last state with a name, and 8 and -1 must give
    // the placeholder rather than read outside it.
    EXPECT_EQ(GetGSTransactionStateName(0), Qv::PureString("Initialize"));
    EXPECT_EQ(GetGSTransactionStateName(6), Qv::PureString("WaitForResponse"));
    EXPECT_EQ(GetGSTransactionStateName(7), Qv::PureString("Finish"));
    EXPECT_EQ(GetGSTransactionStateName(8), Qv::PureString("<INVALID>"));
    EXPECT_EQ(GetGSTransactionStateName(-1), Qv::PureString("<INVALID>"));
}

TEST_F(Transactions, RequestAndReplyAgainstTheServer)
{
    ConnectPlain();
    Scripted t = Make("hello");
    ASSERT_TRUE(StepUntil([&] { return Ended(*t); }));
    EXPECT_EQ(t->GetErrorCode(), 0);
    ASSERT_EQ(t->results.size(), 1u);
    EXPECT_EQ(t->results[0].bytes, zztest::scriptedDefaultReply("hello", ""));
    // Initialize must run once for the whole life of the transaction, not once per step spent in
    // that state.
    EXPECT_EQ(t->initializeCalls, 1);
    EXPECT_NE(t->GetTransactionID(), 0u);
    // An ended transaction has to leave the started list, or later replies could still be matched
    // to it.
    EXPECT_TRUE(manager->GetStartedTransactions().isEmpty());
    // Not signed in: no finish message.
    EXPECT_TRUE(Sent(2).empty());
}

TEST_F(Transactions, TheSecondWaitsInInitializeUntilTheFirstHasItsStartReply)
{
    ConnectPlain();
    Scripted a = Make("a");
    Scripted b = Make("b");
    bool sawOverlap = false;
    // The checks sit inside the condition so that they run on every step while the first
    // transaction waits for its start, not just at the end.
    ASSERT_TRUE(StepUntil([&] {
        if (a->GetTransactionState() == eGSTransactionState_WaitForStart) {
            EXPECT_EQ(b->GetTransactionState(), eGSTransactionState_Initialize);
            EXPECT_EQ(manager->GetPendingTransaction(), a.Get());
            sawOverlap = true;
        }
        return Ended(*a) && Ended(*b);
    }));
    // Without this the test would pass even if the steps had never caught the first one waiting.
    EXPECT_TRUE(sawOverlap);
    EXPECT_EQ(a->GetErrorCode(), 0);
    EXPECT_EQ(b->GetErrorCode(), 0);
    // The server numbers starts in order, so consecutive ids show that the second start was the
    // very next one.
    EXPECT_EQ(b->GetTransactionID(), a->GetTransactionID() + 1);
}

TEST_F(Transactions, UploadGoesInChunksEachAfterThePreviousReply)
{
    ConnectPlain();
    // 130001 bytes: two full chunks of 65000 and a last one of a single byte, which tests the
    // remainder at its smallest.
    const int size = 2 * 65000 + 1;
    RCOReference<DataBuffer> upload(new DataBuffer(size));
    // The pattern repeats every 256 bytes, and 65000 leaves 232 over, so the second chunk begins
    // at another point of the pattern. A chunk sent twice or from the wrong offset therefore
    // changes the result.
    for (int i = 0; i < size; ++i)
        upload->GetData()[i] = static_cast<char>(i * 13 + 5);
    Scripted t = Make("up");
    t->SetUploadData(upload);
    // The server takes the first chunk but its reply goes to another id: no
    // second chunk goes out until the test hands the reply over.
    AddFault(4, FaultAction::Kind::ForeignReply);
    ASSERT_TRUE(StepUntil([&] { return t->GetTransactionState() == eGSTransactionState_WaitForUpload; }));
    for (int i = 0; i < 100; ++i)
        Step();
    EXPECT_EQ(Sent(4).size(), 1u);
    // The position already counts the chunk that is sent but not yet answered.
    EXPECT_EQ(t->GetUploadPosition(), 65000);
    // An empty success under command 4 with the right id and nonce stands in for the reply that
    // went astray, and lets the second chunk go.
    deliver(*manager, replyFor(*t, 0, "", 4));
    ASSERT_TRUE(StepUntil([&] { return Ended(*t); }, 0.01, 8000));
    EXPECT_EQ(t->GetErrorCode(), 0);
    const auto chunks = Sent(4);
    ASSERT_EQ(chunks.size(), 3u);
    const int expected[] = {65000, 65000, 1};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Stops before substr, which throws when its start lies past the end of a short message.
        ASSERT_GE(chunks[i].size(), 25u);
        // Bytes 19 to 22 carry the size of the whole upload, the same in each chunk; 23 and 24
        // carry this chunk's length, and its data starts at 25.
        EXPECT_EQ(chunks[i].substr(19, 4), be(size, 4));
        EXPECT_EQ(chunks[i].substr(23, 2), be(expected[i], 2));
        EXPECT_EQ(chunks[i].size(), 25u + size_t(expected[i]));
    }
    EXPECT_GT(Sent(1).size(), 0u);
    ASSERT_EQ(t->results.size(), 1u);
    EXPECT_EQ(t->results[0].bytes,
              zztest::scriptedDefaultReply("up", std::string(upload->GetData(), static_cast<size_t>(size))));
}

TEST_F(Transactions, MoreDataThenSuccessCallsProcessResultTwice)
{
    ConnectPlain();
    // One queued entry holds both replies to a single request. Code 23 says that more follows, so
    // the transaction stays open until the 0.
    server.queueServiceReplies(kScripted, {{23, "one"}, {0, "two"}});
    Scripted t = Make("m");
    ASSERT_TRUE(StepUntil([&] { return Ended(*t); }));
    ASSERT_EQ(t->results.size(), 2u);
    EXPECT_EQ(t->results[0].code, 23);
    EXPECT_EQ(t->results[0].bytes, "one");
    EXPECT_EQ(t->results[1].code, 0);
    EXPECT_EQ(t->results[1].bytes, "two");
    EXPECT_EQ(t->GetErrorCode(), 0);
}

TEST_F(Transactions, StreamPiecesThenSuccessHandOverTheWholeStream)
{
    ConnectPlain();
    // 150000 bytes at 60000 a piece take three pieces, the last one of 30000, so both full and
    // partial pieces are joined.
    std::string whole(150000, '\0');
    for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = static_cast<char>(i * 7);
    server.queueServiceReplies(kScripted, zztest::streamedReplies(whole, 60000));
    Scripted t = Make("s");
    ASSERT_TRUE(StepUntil([&] { return Ended(*t); }, 0.01, 8000));
    EXPECT_EQ(t->GetErrorCode(), 0);
    // Pieces are collected without a call to ProcessResult; the one call comes with the final
    // success and sees the joined bytes.
    ASSERT_EQ(t->results.size(), 1u);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 150000 bytes from each side.
    EXPECT_TRUE(t->results[0].bytes == whole);
}

TEST_F(Transactions, ErrorRepliesReachProcessResultUnlessSuccessOnly)
{
    ConnectPlain();
    // Each call queues the answer to one request, so the first transaction gets 20 and the second
    // 208.
    server.queueServiceReplies(kScripted, {{20, "details"}});
    server.queueServiceReplies(kScripted, {{208, "odd"}});
    Scripted plain = Make("e");
    ASSERT_TRUE(StepUntil([&] { return Ended(*plain); }));
    EXPECT_EQ(plain->GetErrorCode(), 20);
    ASSERT_EQ(plain->results.size(), 1u);
    EXPECT_EQ(plain->results[0].bytes, "details");

    Scripted strict = Make("f", false, true);
    ASSERT_TRUE(StepUntil([&] { return Ended(*strict); }));
    EXPECT_EQ(strict->GetErrorCode(), 208);
    EXPECT_TRUE(strict->results.empty());
    // 208 is reported.
    EXPECT_EQ(ErrorReports(), 1);
}

TEST_F(Transactions, AReplyWithAWrongNonceIsDropped)
{
    ConnectPlain();
    AddFault(1, FaultAction::Kind::WrongNonce);
    Scripted t = Make("n");
    ASSERT_TRUE(StepUntil([&] { return t->GetTransactionState() == eGSTransactionState_WaitForResponse; }));
    // The server answers with a wrong nonce; give the reply time to arrive.
    for (int i = 0; i < 100; ++i)
        Step();
    // The reply is ignored rather than treated as an error: the transaction keeps waiting and can
    // still succeed.
    EXPECT_TRUE(t->results.empty());
    EXPECT_EQ(t->GetTransactionState(), eGSTransactionState_WaitForResponse);
    // Same id, this time with the nonce the transaction really has, so the manager accepts it.
    deliver(*manager, replyFor(*t, 0, "right"));
    ASSERT_TRUE(StepUntil([&] { return Ended(*t); }));
    ASSERT_EQ(t->results.size(), 1u);
    EXPECT_EQ(t->results[0].bytes, "right");

    // The first listed transaction with the id answers for it, even when a
    // later entry would match the nonce.
    EXPECT_EQ(manager->FindTransaction(t->GetTransactionID(), t->GetNonce()), nullptr); // off the list now
}

TEST_F(Transactions, RefusedOrShortStartsEndAtOnceWithTheirCode)
{
    ConnectPlain();
    struct Case {
        const char* what;
        FaultAction::Kind kind;
        int code;
        size_t bytes;
        int expected;
    };
    // A whole start reply is a command byte, an id and a nonce, 17 bytes, so 12 cannot hold both
    // numbers and gives 4. A start answered with a result code gives 14.
    const Case cases[] = {
        {"refused", FaultAction::Kind::ResultCode, 0, 0, 14},
        {"short", FaultAction::Kind::ShortReply, 0, 12, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddFault(0, c.kind, c.code, c.bytes);
        Scripted t = Make("r");
        const double started = process_test_clock::Now();
        ASSERT_TRUE(StepUntil([&] { return Ended(*t); }));
        EXPECT_EQ(t->GetErrorCode(), c.expected);
        // Well below the 30 s time-out, so it was the reply that ended the transaction and not the
        // clock.
        EXPECT_LT(process_test_clock::Now() - started, 5.0);
        // The pending place must be free again, or the next transaction would wait in Initialize
        // behind one that has ended.
        EXPECT_EQ(manager->GetPendingTransaction(), nullptr);
        EXPECT_TRUE(manager->GetStartedTransactions().isEmpty());
    }
    // No time-out report for either.
    EXPECT_EQ(ErrorReports(), 0);
}

TEST_F(Transactions, ThirtySecondsWithoutProgressTimeOutWithAReport)
{
    ConnectPlain();
    AddFault(1, FaultAction::Kind::Silence);
    Scripted t = Make("quiet");
    ASSERT_TRUE(StepUntil([&] { return t->GetTransactionState() == eGSTransactionState_WaitForResponse; }));
    // Taken when the wait is first seen, which may be slightly after the timer began. That and the
    // 0.5 s steps are why the bounds below are 29 and 31.5 rather than exactly 30.
    const double waiting = process_test_clock::Now();
    ASSERT_TRUE(StepUntil([&] { return Ended(*t); }, 0.5, 200));
    EXPECT_EQ(t->GetErrorCode(), 13);
    EXPECT_GE(process_test_clock::Now() - waiting, 29.0);
    EXPECT_LE(process_test_clock::Now() - waiting, 31.5);
    EXPECT_EQ(ErrorReports("Timeout"), 1);
}

TEST_F(Transactions, TransactionsOutliveTheirManagerAndEndAsNotConnected)
{
    // The game server lets its manager go (a new connection) while one
    // transaction waits for its reply and another for its turn; the process
    // manager still steps both.
    ConnectPlain();
    AddFault(1, FaultAction::Kind::Silence);
    Scripted waiting = Make("quiet");
    ASSERT_TRUE(StepUntil([&] { return waiting->GetTransactionState() == eGSTransactionState_WaitForResponse; }));
    Scripted queued = Make("next");
    // Cancelling the manager alone must not end these two with its own result; they are stepped a
    // little before the reference is dropped.
    manager->Cancel();
    for (int i = 0; i < 5; ++i)
        Step();
    manager = nullptr;
    // The transactions must see null here. They are stepped again below, and a pointer kept to the
    // old manager would then be used after its end.
    EXPECT_EQ(waiting->GetManager(), nullptr);
    EXPECT_EQ(queued->GetManager(), nullptr);
    ASSERT_TRUE(StepUntil([&] { return Ended(*waiting) && Ended(*queued); }, 0.1, 100));
    EXPECT_EQ(waiting->GetErrorCode(), eGameServerErrorCode_NotConnected);
    EXPECT_EQ(queued->GetErrorCode(), eGameServerErrorCode_NotConnected);
}

TEST_F(Transactions, WaitsAtMostTwoSecondsForADownConnectionAndNotWhileConnecting)
{
    // Never connected: a grace of 2 s, then 2.
    const double created = process_test_clock::Now();
    Scripted down = Make("d");
    ASSERT_TRUE(StepUntil([&] { return Ended(*down); }, 0.1, 100));
    EXPECT_EQ(down->GetErrorCode(), 2);
    EXPECT_GE(process_test_clock::Now() - created, 2.0);
    EXPECT_LE(process_test_clock::Now() - created, 2.5);
    // The same missing connection, but a transaction that needs a sign-in reports 3 in place of 2.
    Scripted signin = Make("s", true);
    ASSERT_TRUE(StepUntil([&] { return Ended(*signin); }, 0.1, 100));
    EXPECT_EQ(signin->GetErrorCode(), 3);

    // Connecting: at once.
    connection->Connect(Qv::PureString(server.address(GameServerTool::LinkType::Plain).c_str()),
                        Qv::PureString("zoruzoz"), 3589, CT_Normal);
    // Checked before any step, while the connection is certain to be still on its way.
    ASSERT_EQ(connection->GetConnectionState(), eGameServerConnectionState_Connecting);
    Scripted hurried = Make("h");
    // Two steps are 0.02 s, far less than the 2 s grace, so ending here shows that no grace is
    // given.
    Step(0.01);
    Step(0.01);
    EXPECT_TRUE(Ended(*hurried));
    EXPECT_EQ(hurried->GetErrorCode(), 2);
    // Covers all three transactions: none got as far as sending a start.
    EXPECT_TRUE(Sent(0).empty());
}

TEST_F(Transactions, SignedInTransactionsFinishAndFailWith3WhenTheConnectionFallsBackToConnected)
{
    // This switch is global to the process, and signing in over the plain link depends on it.
    SetCredentialsOnUnencryptedLinks(true);
    GameServerConnectionParams params;
    params.m_ConnectionType = CT_Normal;
    params.m_MetricVersion = 3589;
    params.m_ServerAddress = Qv::String(server.address(GameServerTool::LinkType::Plain).c_str());
    params.m_TitleID = Qv::String("zoruzoz");
    params.m_AuthType = eGameServerAuthenticationType_DeviceID;
    params.m_AuthID = Qv::String("4242");
    params.m_AuthPassword = Qv::String("mivret");
    params.m_UserName = Qv::String("Guest4242");
    connection->Connect(params);
    // The outcome is kept in a variable so that the switch is turned back before an ASSERT can
    // leave the test.
    const bool signedIn =
        StepUntil([&] { return connection->GetConnectionState() == eGameServerConnectionState_SignedIn; });
    SetCredentialsOnUnencryptedLinks(false);
    ASSERT_TRUE(signedIn) << "state " << int(connection->GetConnectionState());

    // Signed in: a finished transaction tells the server.
    Scripted done = Make("d", true);
    ASSERT_TRUE(StepUntil([&] { return Ended(*done); }));
    EXPECT_EQ(done->GetErrorCode(), 0);
    ASSERT_TRUE(StepUntil([&] { return Sent(2).size() == 1; }));
    EXPECT_EQ(Sent(2)[0].substr(2, 8), be(done->GetTransactionID(), 8));

    // Two uses, one for each of the transactions below, so that both are still waiting when the
    // sign-in is given up.
    AddFault(1, FaultAction::Kind::Silence, 0, 0, 2);
    Scripted t = Make("s", true);
    Scripted plain = Make("p");
    ASSERT_TRUE(StepUntil([&] {
        return t->GetTransactionState() == eGSTransactionState_WaitForResponse &&
               plain->GetTransactionState() == eGSTransactionState_WaitForResponse;
    }));
    connection->Signout();
    ASSERT_EQ(connection->GetConnectionState(), eGameServerConnectionState_Connected);
    // Five steps are 0.05 s, so it is the lost sign-in that ends the transaction, not a time-out.
    ASSERT_TRUE(StepUntil([&] { return Ended(*t); }, 0.01, 5));
    EXPECT_EQ(t->GetErrorCode(), 3);
    // One that needs only a connection goes on.
    EXPECT_FALSE(Ended(*plain));
}

TEST_F(Transactions, ADroppedLinkEndsAWaitingTransactionAtOnce)
{
    ConnectPlain();
    AddFault(1, FaultAction::Kind::Silence);
    Scripted t = Make("x");
    ASSERT_TRUE(StepUntil([&] { return t->GetTransactionState() == eGSTransactionState_WaitForResponse; }));
    connection->Disconnect(false);
    // At most 50 steps, or 0.5 s: shorter than both the 2 s grace before a start and the 30 s
    // time-out, so neither can explain the end.
    ASSERT_TRUE(StepUntil([&] { return Ended(*t); }, 0.01, 50));
    EXPECT_EQ(t->GetErrorCode(), 2);
}

// Streams the client cannot take: each ends the transaction with 4, and
// none makes room for what it announces.
TEST_F(Transactions, BadStreamsFailWithoutALargeAllocation)
{
    ConnectPlain();
    // The allocation limit covers the delivery of all the pieces and the final reply together. It
    // is 0 where the first piece must be refused before any memory is taken.
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        long maxAllocations;
    };
    const std::string ten(10, 'p');
    // The second total is 16777217, one byte over 16 MiB. In the third case 10 of 15 bytes are
    // taken, then a piece states 20 and holds 10, though 10 + 20 would have filled the total of
    // 30. In the fifth, 10 + 10 passes 12. The last holds 3 of the 6 header bytes, and its length
    // is given because a literal would end at the first zero.
    const Case cases[] = {
        {"4 GiB announced", {piece(0xFFFFFFFFu, 10, ten)}, 0},
        {"just over the cap", {piece((16u << 20) + 1, 10, ten)}, 0},
        {"a piece longer than stated is cut; one stating more than it holds fails",
         {piece(30, 10, ten + "extra"), piece(30, 20, ten)}, 4},
        {"pieces of another total", {piece(20, 10, ten), piece(40, 10, ten)}, 4},
        {"a piece beyond the total", {piece(12, 10, ten), piece(12, 10, ten)}, 4},
        {"a piece without its header", {std::string("\x00\x00\x00", 3)}, 0},
    };
    // The link's and the server's threads run on beside the delivery: only
    // this thread's allocations count, until the cases end.
    struct OwnThreadOnly {
        // The flags are cleared by the destructor, so a failed ASSERT that leaves the test early
        // does not keep them set for later tests.
        OwnThreadOnly() { zztest::countThisThread = true, zztest::countOwnThreadsOnly = true; }
        ~OwnThreadOnly() { zztest::countOwnThreadsOnly = false, zztest::countThisThread = false; }
    };
    // Kept in an optional so that it can be ended before the rest of the test.
    std::optional<OwnThreadOnly> ownThreadOnly(std::in_place);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddFault(1, FaultAction::Kind::Silence);
        Scripted t = Make("s");
        ASSERT_TRUE(StepUntil([&] { return t->GetTransactionState() == eGSTransactionState_WaitForResponse; }));
        // The replies are built before counting starts, so the test's own strings are not charged
        // to the manager.
        std::vector<std::string> bodies;
        for (const std::string& p : c.pieces)
            bodies.push_back(replyFor(*t, 26, p));
        // A success after the bad stream must not rescue it: the code stays 4.
        bodies.push_back(replyFor(*t, 0, "final"));
        zztest::allocationCount = 0;
        zztest::countAllocations = true;
        for (const std::string& b : bodies)
            deliver(*manager, b);
        zztest::countAllocations = false;
        EXPECT_LE(zztest::allocationCount.load(), c.maxAllocations);
        ASSERT_TRUE(StepUntil([&] { return Ended(*t); }));
        EXPECT_EQ(t->GetErrorCode(), 4);
    }
    ownThreadOnly.reset();
    // A smaller cap holds too.
    ASSERT_TRUE(SetGameServerStreamLimit(100));
    AddFault(1, FaultAction::Kind::Silence);
    Scripted t = Make("c");
    ASSERT_TRUE(StepUntil([&] { return t->GetTransactionState() == eGSTransactionState_WaitForResponse; }));
    // It announces 101 bytes against a limit of 100. The piece itself holds only ten, so it is the
    // announced total that is refused.
    deliver(*manager, replyFor(*t, 26, piece(101, 10, ten)));
    ASSERT_TRUE(StepUntil([&] { return Ended(*t); }));
    EXPECT_EQ(t->GetErrorCode(), 4);
    // Zero is not accepted as a limit.
    EXPECT_FALSE(SetGameServerStreamLimit(0));
}

TEST_F(Transactions, AnIncompleteStreamFailsTheFinalReplyWith4)
{
    ConnectPlain();
    for (bool successOnly : {false, true}) {
        SCOPED_TRACE(successOnly);
        AddFault(1, FaultAction::Kind::Silence);
        Scripted t = Make("i", false, successOnly);
        ASSERT_TRUE(StepUntil([&] { return t->GetTransactionState() == eGSTransactionState_WaitForResponse; }));
        // Ten bytes of an announced twenty, followed by a final success that comes too early.
        deliver(*manager, replyFor(*t, 26, piece(20, 10, std::string(10, 'a'))));
        deliver(*manager, replyFor(*t, 0, "final"));
        ASSERT_TRUE(StepUntil([&] { return Ended(*t); }));
        EXPECT_EQ(t->GetErrorCode(), 4);
        // The error is still handed to an ordinary transaction through ProcessResult, once; one
        // that wants successes only is not called.
        EXPECT_EQ(t->results.size(), successOnly ? 0u : 1u);
    }
}

TEST_F(Transactions, ManagerDropsShortAndUnknownReplies)
{
    // An empty message and a lone unknown command are dropped without marking the manager as
    // failed.
    deliver(*manager, std::string());
    deliver(*manager, std::string("\x07", 1));
    EXPECT_FALSE(manager->HasError());
    // A known command with 10 bytes behind it, where id and nonce need 16. Unlike the two above,
    // this one sets an error.
    deliver(*manager, std::string("\x01") + std::string(10, '\0'));
    EXPECT_EQ(manager->GetErrorCode(), 4);
    // A start reply with nobody pending changes nothing.
    deliver(*manager, std::string(1, '\0') + be(5, 8) + be(6, 8));
    EXPECT_EQ(manager->GetPendingTransaction(), nullptr);
}

// --- complex transactions

class ComplexTransactions : public Transactions {
protected:
    // The order of the list becomes the index by which the server addresses each part. No step is
    // taken between making the subs and adding them here, so they have not begun by themselves.
    RCOReference<TestComplex> MakeComplex(const std::vector<Scripted>& subs)
    {
        RCOReference<TestComplex> c(
            new TestComplex(*manager, Qv::PureString("Grant")));
        owned.push_back(RCOReference<GameServerTransaction>(c.Get()));
        for (const Scripted& s : subs)
            EXPECT_TRUE(c->AddTransaction(GameServerTransactionReference(s.Get())));
        return c;
    }
};

TEST_F(ComplexTransactions, BothAnsweredInParts)
{
    ConnectPlain();
    Scripted a = Make("first");
    Scripted b = Make("second");
    a->SetUploadData(DataBuffer::Copy("AAA", 3));
    b->SetUploadData(DataBuffer::Copy("BB", 2));
    auto c = MakeComplex({a, b});
    ASSERT_TRUE(StepUntil([&] { return Ended(*c); }));
    EXPECT_EQ(c->GetErrorCode(), 0);
    ASSERT_EQ(a->results.size(), 1u);
    EXPECT_EQ(a->results[0].bytes, zztest::scriptedDefaultReply("first", "AAA"));
    ASSERT_EQ(b->results.size(), 1u);
    EXPECT_EQ(b->results[0].bytes, zztest::scriptedDefaultReply("second", "BB"));
    EXPECT_FALSE(a->IsCanceled());
    EXPECT_FALSE(b->IsCanceled());
    // The sub-transactions never ran by themselves.
    EXPECT_EQ(a->initializeCalls, 0);
    // One start serves the whole group, while the server still sees a separate request for each
    // sub.
    EXPECT_EQ(Sent(0).size(), 1u);
    const auto requests = server.serviceRequests(kScripted);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].upload, "BB");
}

TEST_F(ComplexTransactions, OnlyPartZeroCancelsTheOthers)
{
    ConnectPlain();
    // One queue entry per sub, in order: the first is answered and the other two get nothing.
    server.queueServiceReplies(kScripted, {{0, "zero"}});
    server.queueServiceReplies(kScripted, {});
    server.queueServiceReplies(kScripted, {});
    Scripted a = Make("a"), b = Make("b"), d = Make("d");
    auto c = MakeComplex({a, b, d});
    ASSERT_TRUE(StepUntil([&] { return Ended(*c); }));
    EXPECT_EQ(c->GetErrorCode(), 0);
    ASSERT_EQ(a->results.size(), 1u);
    EXPECT_EQ(a->results[0].bytes, "zero");
    EXPECT_FALSE(a->IsCanceled());
    // A sub that got no part is cancelled even though the whole ends with 0, so its owner can tell
    // it was never answered.
    EXPECT_TRUE(b->IsCanceled());
    EXPECT_TRUE(d->IsCanceled());
}

TEST_F(ComplexTransactions, AFinalErrorMarksASuccessfulSubWith22)
{
    ConnectPlain();
    // The parts are answered as usual and only the closing result is replaced by 6.
    AddFault(1, FaultAction::Kind::FinalResult, 6);
    Scripted a = Make("a");
    auto c = MakeComplex({a});
    ASSERT_TRUE(StepUntil([&] { return Ended(*c); }));
    EXPECT_EQ(c->GetErrorCode(), 6);
    ASSERT_EQ(a->results.size(), 1u);
    // The sub had already received its own success, but the whole failed, so that success must not
    // stand.
    EXPECT_EQ(a->GetErrorCode(), 22);
}

TEST_F(ComplexTransactions, APartForAnIndexBeyondTheSubsFailsWith4)
{
    ConnectPlain();
    AddFault(1, FaultAction::Kind::Silence);
    Scripted a = Make("a"), b = Make("b");
    auto c = MakeComplex({a, b});
    ASSERT_TRUE(StepUntil([&] { return c->GetTransactionState() == eGSTransactionState_WaitForResponse; }));
    // A part is an index byte, a code byte and then its body. The literals contain zeros, so their
    // length of 2 is given explicitly.
    deliver(*manager, replyFor(*c, 23, std::string("\x00\x00", 2) + "ok"));
    // Index 5 with only two subs. The success that follows does not undo the failure.
    deliver(*manager, replyFor(*c, 23, std::string("\x05\x00", 2) + "x"));
    deliver(*manager, replyFor(*c, 0, ""));
    ASSERT_TRUE(StepUntil([&] { return Ended(*c); }));
    EXPECT_EQ(c->GetErrorCode(), 4);
    // Part 0 came before the bad part; nothing is cancelled.
    EXPECT_EQ(a->results.size(), 1u);
    EXPECT_FALSE(b->IsCanceled());
}

TEST_F(ComplexTransactions, ATimeOutLeavesNoSubLookingAnswered)
{
    ConnectPlain();
    AddFault(1, FaultAction::Kind::Silence);
    Scripted a = Make("a"), b = Make("b");
    auto c = MakeComplex({a, b});
    ASSERT_TRUE(StepUntil([&] { return c->GetTransactionState() == eGSTransactionState_WaitForResponse; }));
    deliver(*manager, replyFor(*c, 23, std::string("\x00\x00", 2) + "ok"));
    ASSERT_TRUE(StepUntil([&] { return Ended(*c); }, 0.5, 200));
    EXPECT_EQ(c->GetErrorCode(), 13);
    // Sub 0 had a good part before the time-out and is marked 22; sub 1 had none and is cancelled.
    EXPECT_EQ(a->GetErrorCode(), 22);
    EXPECT_FALSE(a->IsCanceled());
    EXPECT_TRUE(b->IsCanceled());
}

TEST_F(ComplexTransactions, SeventeenthSubAndPartAreNotKept)
{
    std::vector<Scripted> subs;
    for (int i = 0; i < 16; ++i)
        subs.push_back(Make("s"));
    auto c = MakeComplex(subs);
    EXPECT_EQ(c->GetTransactionCount(), 16);
    Scripted extra = Make("17");
    EXPECT_FALSE(c->AddTransaction(GameServerTransactionReference(extra.Get())));
    EXPECT_EQ(c->GetTransactionCount(), 16);
    // The refused one was not stopped.
    EXPECT_FALSE(extra->IsEnded());

    // There is no connection in this test, so the state is set by hand and the parts go straight
    // to HandleResponse.
    c->Force(eGSTransactionState_WaitForResponse);
    // Indexes 0 to 16, each with code 0 and no body, under 23 so that the transaction keeps
    // expecting more. The seventeenth must not be stored.
    for (int i = 0; i < 17; ++i) {
        std::string part{char(i), '\0'};
        ReadBuffer r = ReadBuffer::Attach(part.data(), 2);
        c->HandleResponse(r, 23);
    }
    EXPECT_EQ(c->GetPartCount(), 16);
}

// --- fuzz: random reply bodies at transactions in every waiting state

TEST_F(Transactions, RandomRepliesOnlyEverGiveResultCodes)
{
    // The fixed seed repeats the same sequence on each run of the same build, so a reported round
    // number can be reached again.
    std::mt19937 random(20261215);
    std::vector<Scripted> targets;
    RCOReference<TestComplex> complex(
        new TestComplex(*manager, Qv::PureString("Fuzz")));
    owned.push_back(RCOReference<GameServerTransaction>(complex.Get()));
    for (int i = 0; i < 2; ++i) {
        Scripted s = Make("sub");
        complex->AddTransaction(GameServerTransactionReference(s.Get()));
    }
    for (int i = 0; i < 3; ++i)
        targets.push_back(Make("t", false, i == 1));
    const eGSTransactionState states[] = {
        eGSTransactionState_Initialize,    eGSTransactionState_WaitForStart, eGSTransactionState_Upload,
        eGSTransactionState_WaitForUpload, eGSTransactionState_WaitForResponse, eGSTransactionState_Finish,
    };
    const int codes[] = {0, 0, 4, 13, 14, 22, 23, 23, 26, 26, 26, 208, 255};
    std::string body;
    // The clock is never stepped in this loop, so no time-out interferes and only the replies
    // change the transactions.
    for (int round = 0; round < 100000; ++round) {
        // Every fourth round goes to the complex transaction, the rest to one of the three plain
        // ones: round 7 is complex and round 8 takes the plain one at index 2.
        GameServerTransaction* t = round % 4 == 3 ? static_cast<GameServerTransaction*>(complex.Get())
                                                  : targets[round % 3].Get();
        const eGSTransactionState state = states[random() % 6];
        // A transaction without an id is given one first, since replies could not be aimed at it.
        // Ids are drawn from 1 to 5 for four transactions, so two of them often share an id and
        // differ only in the nonce.
        if (round % 64 == 0 || t->GetTransactionID() == 0) {
            manager->AddStartedTransaction(t);
            t->OnStartAccepted(random() % 5 + 1, random());
        }
        if (t == complex.Get())
            complex->Force(state);
        else
            static_cast<ScriptedTransaction*>(t)->Force(state);
        // May list a transaction that is already on the list, so lookups also meet duplicates.
        if (state == eGSTransactionState_WaitForStart && random() % 2)
            manager->AddStartedTransaction(t);
        body.clear();
        // One time in eight any byte at all. Otherwise a third are 0, and the rest are 1 or 4,
        // from 1 + 0 * 3 and 1 + 1 * 3, so that most messages get past the command check.
        const int command = random() % 8 == 0 ? int(random() % 256) : (random() % 3 == 0 ? 0 : 1 + (random() % 2) * 3);
        body.push_back(char(command));
        // Three in four replies carry the real id and nonce; purely random ones would nearly all
        // be dropped before reaching the code under test.
        const bool ours = random() % 4 != 0;
        body += be(ours ? t->GetTransactionID() : random(), 8);
        body += be(ours ? t->GetNonce() : random(), 8);
        // Values that lead into the stream and more-data paths are listed several times, which
        // makes them more frequent: 26 has 3 places of 13.
        body.push_back(char(codes[random() % (sizeof codes / sizeof codes[0])]));
        if (random() % 2) {
            // A piece header, often near the truth.
            body += be(random() % 4 == 0 ? random() : random() % 200, 4);
            body += be(random() % 300, 2);
        } else if (t == complex.Get() && random() % 2) {
            // A part header with index 0 to 3 for two subs, so half of them point past the end.
            body.push_back(char(random() % 4));
            body.push_back(char(codes[random() % (sizeof codes / sizeof codes[0])]));
        }
        const int extra = random() % 40;
        for (int i = 0; i < extra; ++i)
            body.push_back(char(random()));
        // The remainder runs from 0 to the full size, so both an empty message and an uncut one
        // can occur.
        body.resize(random() % (body.size() + 1)); // cut anywhere
        deliver(*manager, body);
        // The complex transaction is checked in every round, because a reply with a shared id can
        // change it even when another one was the target.
        for (GameServerTransaction* x : {t, static_cast<GameServerTransaction*>(complex.Get())}) {
            const int code = x->GetErrorCode();
            ASSERT_TRUE(code >= 0 && code <= 255) << "round " << round << " code " << code;
        }
    }
    for (const Scripted& s : targets)
        for (const auto& r : s->results)
            ASSERT_TRUE(r.code >= 0 && r.code <= 255);
}

} // namespace
