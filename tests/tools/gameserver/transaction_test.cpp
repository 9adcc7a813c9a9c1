// The transaction channel 'T' over a plain link: starts, upload chunks,
// requests to the scripted service and to the complex service, finishes,
// messages for transactions the link does not hold, and scripted faults.
#include <gtest/gtest.h>

#include "support/gameserver/rawclient.h"
#include "support/gameserver/testgameserver.h"

using namespace GameServerTool;
using zztest::RawClient;
using zztest::TestGameServer;

namespace {

// Both of these services are scripted in SetUp. The tests use 'Q' for a service that is not, and
// kTransactionChannel in the service field to address the complex service.
constexpr uint8_t kScripted = 'X';
constexpr uint8_t kOther = 'Y';

// A start reply as far as it could be read. The id may already be filled in while ok is still
// false, because ok is set only after both id and nonce have been read. A reply that ends right
// after the nonce is ok with accepted left at -1.
struct Started {
    uint64_t id = 0;
    uint64_t nonce = 0;
    int accepted = -1; // -1: no accepted byte
    bool ok = false;
};

// A reply to an upload, request or finish. A Reply that was not received has result 0 just like
// one that carries 0, so ok is what tells a timeout or a cut reply from an answer.
struct Reply {
    uint8_t command = 0;
    uint64_t id = 0;
    uint64_t nonce = 0;
    uint8_t result = 0;
    std::string body;
    bool ok = false;
};

// Each test gets a new fixture, and with it its own server and link, so ids, queued replies,
// faults and recorded requests do not pass from one test to the next. The static helpers take the
// link as a parameter because several tests open a second one; ask always uses the fixture's
// client.
class TransactionChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server is already started by its construction. A fatal failure here makes gtest skip
        // the test body, so the tests can rely on a running server and a connected client.
        ASSERT_TRUE(server.isRunning()) << server.startError();
        server.scriptService(kScripted);
        server.scriptService(kOther);
        ASSERT_TRUE(client.connect(server.address(LinkType::Plain), LinkType::Plain)) << client.error();
    }

    // Takes the next message on the link as a start reply. A timeout, another channel or command,
    // or a message that ends before the nonce all come back with ok false.
    static Started readStart(RawClient& c)
    {
        Started s;
        const auto body = c.receiveMessage();
        if (!body)
            return s;
        ByteReader r(*body);
        uint8_t channel = 0, command = 0, accepted = 0;
        if (!r.u8(channel) || channel != kTransactionChannel || !r.u8(command) || command != TxStart ||
            !r.u64(s.id) || !r.u64(s.nonce))
            return s;
        // The accepted byte is read apart from the rest, so that its absence shows as -1 and does
        // not make the whole reply unreadable.
        if (r.u8(accepted))
            s.accepted = accepted;
        s.ok = true;
        return s;
    }

    // Opens a transaction on the given link and returns what the server answered. Replies are
    // matched by order alone, so earlier replies on this link must have been read before the call.
    static Started start(RawClient& c)
    {
        ByteWriter w;
        w.u8(kTransactionChannel);
        w.u8(TxStart);
        w.u64(0);
        if (!c.sendMessage(w.bytes()))
            return Started();
        return readStart(c);
    }

    // The 19 bytes that uploads, requests and finishes share: 1 channel, 1 command, 8 id, 8 nonce
    // and 1 service. A finish is this header and nothing more.
    static std::string header(uint8_t command, uint64_t id, uint64_t nonce, uint8_t service)
    {
        ByteWriter w;
        w.u8(kTransactionChannel);
        w.u8(command);
        w.u64(id);
        w.u64(nonce);
        w.u8(service);
        return w.take();
    }

    // An upload chunk is the header, the total size of the whole upload, the length of this chunk
    // and its bytes: "abc" gives 19 + 4 + 2 + 3 = 28 bytes. The total is not checked against the
    // chunk, which lets tests announce sizes that do not add up. The chunk must fit the 16-bit
    // length.
    static std::string chunkMessage(const Started& t, uint32_t total, std::string_view chunk, uint8_t service = kScripted)
    {
        ByteWriter w;
        w.raw(header(TxUpload, t.id, t.nonce, service));
        w.u32(total);
        w.u16(static_cast<uint16_t>(chunk.size()));
        w.raw(chunk);
        return w.take();
    }

    // The body follows the header without a length of its own and runs to the end of the message.
    static std::string requestMessage(const Started& t, uint8_t service, std::string_view body)
    {
        return header(TxRequest, t.id, t.nonce, service) + std::string(body);
    }

    // Reads one reply. An answer in several parts needs one call per part, and a part left unread
    // would be taken for the answer to the next request.
    static Reply readReply(RawClient& c, int timeoutMs = 5000)
    {
        Reply reply;
        const auto body = c.receiveMessage(timeoutMs);
        if (!body)
            return reply;
        ByteReader r(*body);
        uint8_t channel = 0;
        if (!r.u8(channel) || channel != kTransactionChannel || !r.u8(reply.command) || !r.u64(reply.id) ||
            !r.u64(reply.nonce) || !r.u8(reply.result))
            return reply;
        // Whatever is left after the 19 fixed bytes is the body. In a 24-byte message 5 bytes are
        // left, so the body starts at 24 - 5 = 19; it may be empty.
        reply.body = body->substr(body->size() - r.left());
        reply.ok = true;
        return reply;
    }

    // Sends a scripted request on the fixture's link and returns the first reply to it. EXPECT is
    // used because gtest's ASSERT macros need a function returning void.
    Reply ask(const Started& t, std::string_view payload, uint8_t service = kScripted)
    {
        EXPECT_TRUE(client.sendMessage(requestMessage(t, service, zztest::scriptedRequestBody(payload))));
        return readReply(client);
    }

    // Members are destroyed in reverse order, so the client goes before the server it is connected
    // to.
    TestGameServer server;
    RawClient client;
};

TEST_F(TransactionChannel, StartsTakeIdsFromTheDatabaseSequenceAndRandomNonces)
{
    const Started a = start(client);
    const Started b = start(client);
    // A second link shows that the ids come from one sequence for the whole server and not from a
    // counter per link.
    RawClient other;
    ASSERT_TRUE(other.connect(server.address(LinkType::Plain), LinkType::Plain));
    const Started c = start(other);
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    EXPECT_EQ(a.accepted, 1);
    EXPECT_NE(a.id, 0u);
    // Exact steps of one can be expected because nothing else starts transactions on this server.
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_EQ(c.id, b.id + 1);
    EXPECT_NE(a.nonce, 0u);
    EXPECT_NE(a.nonce, b.nonce);
    EXPECT_NE(b.nonce, c.nonce);

    // The sequence goes on across a restart: no id is handed out twice.
    client.close();
    other.close();
    server.stop();
    ASSERT_TRUE(server.start());
    // The address is asked for again after the restart instead of being kept from before.
    ASSERT_TRUE(client.connect(server.address(LinkType::Plain), LinkType::Plain));
    // Any higher id will do, so the restart may skip some. A failed start has id 0 and fails here
    // too.
    EXPECT_GT(start(client).id, c.id);
}

TEST_F(TransactionChannel, RequestIsCommittedBeforeItsReplyAndAnsweredByItsService)
{
    const Started t = start(client);
    const Reply reply = ask(t, "hello");
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.command, TxRequest);
    EXPECT_EQ(reply.id, t.id);
    EXPECT_EQ(reply.nonce, t.nonce);
    EXPECT_EQ(reply.result, TxResultOk);
    // Nothing was uploaded for this transaction, so the upload part of the default reply is empty.
    EXPECT_EQ(reply.body, zztest::scriptedDefaultReply("hello", ""));
    // Read on another database connection as soon as the reply is here.
    EXPECT_EQ(server.recordedRequests(t.id), 1);

    // A request for a service the server does not know is answered with an error, and the
    // transaction is named by the same valid id and nonce as before.
    const Reply unknown = ask(t, "x", 'Q');
    ASSERT_TRUE(unknown.ok);
    EXPECT_EQ(unknown.result, TxResultUnknownOperation);
}

TEST_F(TransactionChannel, UploadChunksAreAssembledPerTransaction)
{
    // The pattern starts 7, 38, 69 and repeats only after 256 bytes, since 31 is odd. Bytes lost
    // or shifted by less than that change the content, which a constant fill would hide.
    std::string upload(130001, '\0');
    for (size_t i = 0; i < upload.size(); ++i)
        upload[i] = static_cast<char>(i * 31 + 7);
    const Started t = start(client);
    const Started u = start(client); // a second transaction's upload stays apart
    // Every chunk states the full total of 130001, and each is acknowledged before the next is
    // sent. substr shortens the last chunk to what is left.
    for (size_t at = 0; at < upload.size(); at += kMaxUploadChunk) {
        const std::string_view chunk = std::string_view(upload).substr(at, kMaxUploadChunk);
        ASSERT_TRUE(client.sendMessage(chunkMessage(t, static_cast<uint32_t>(upload.size()), chunk)));
        const Reply r = readReply(client);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.command, TxUpload);
        EXPECT_EQ(r.id, t.id);
        EXPECT_EQ(r.result, TxResultOk);
    }
    // This arrives between the last chunk of t and the request of t. If uploads were kept per
    // link, it would disturb the one that t is about to use.
    ASSERT_TRUE(client.sendMessage(chunkMessage(u, 3, "abc")));
    EXPECT_EQ(readReply(client).result, TxResultOk);

    const Reply reply = ask(t, "up");
    EXPECT_EQ(reply.body, zztest::scriptedDefaultReply("up", upload));
    EXPECT_EQ(ask(u, "u").body, zztest::scriptedDefaultReply("u", "abc"));
    const auto requests = server.serviceRequests(kScripted);
    // Two requests although many messages were sent: upload chunks are not passed to the service
    // as requests of their own.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].upload, upload);
}

TEST_F(TransactionChannel, UploadsThatDoNotAddUpAreRefused)
{
    // lastResult is the result expected for the last chunk only; the replies to earlier chunks of
    // a case are read but not compared.
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, std::string>> chunks; // total, chunk
        uint8_t lastResult;
    };
    // 16u << 20 is 16,777,216, so the first case announces one byte more than that. Both oversized
    // cases send a single byte, so it is the announced total that is refused, not the amount
    // received. In the last case "ab" opens an upload of 4 bytes and the next chunk claims a total
    // of 5.
    const std::vector<Case> cases = {
        {"a total above the cap", {{(16u << 20) + 1, "a"}}, TxResultOverflow},
        {"4 GiB announced", {{0xFFFFFFFFu, "a"}}, TxResultOverflow},
        {"a chunk beyond the total", {{2, "abc"}}, TxResultInvalidParameter},
        {"chunks of another total", {{4, "ab"}, {5, "cd"}}, TxResultInvalidParameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new transaction per case, because a failed upload also spoils the request that follows
        // it.
        const Started t = start(client);
        Reply r;
        for (const auto& [total, chunk] : c.chunks) {
            ASSERT_TRUE(client.sendMessage(chunkMessage(t, total, chunk)));
            r = readReply(client);
        }
        EXPECT_EQ(r.result, c.lastResult);
        // The request of a failed upload is refused too.
        EXPECT_EQ(ask(t, "r").result, TxResultInvalidParameter);
    }
    // A chunk whose stated length is longer than its bytes.
    const Started t = start(client);
    std::string cut = chunkMessage(t, 10, "0123456789");
    // The full message has 19 + 6 + 10 = 35 bytes. Without the last 3, the length field still says
    // 10 while only 7 bytes follow.
    cut.resize(cut.size() - 3);
    ASSERT_TRUE(client.sendMessage(cut));
    EXPECT_EQ(readReply(client).result, TxResultInvalidPacket);
    // An incomplete upload is not a request's upload.
    const Started v = start(client);
    // Five of the ten announced bytes: the chunk is fine by itself, and only the request made too
    // early is refused.
    ASSERT_TRUE(client.sendMessage(chunkMessage(v, 10, "01234")));
    EXPECT_EQ(readReply(client).result, TxResultOk);
    EXPECT_EQ(ask(v, "r").result, TxResultInvalidParameter);
    // None of the refused requests above got as far as the service.
    EXPECT_TRUE(server.serviceRequests(kScripted).empty());
}

TEST_F(TransactionChannel, MessagesForTransactionsTheLinkDoesNotHoldGetAnErrorReply)
{
    const Started t = start(client);
    RawClient other;
    ASSERT_TRUE(other.connect(server.address(LinkType::Plain), LinkType::Plain));
    const Started o = start(other);

    Started wrongNonce = t;
    // Flipping one bit gives a nonce that is certain to differ, while the id stays one the link
    // holds. That is why the result names the nonce and not the id.
    wrongNonce.nonce ^= 1;
    Reply r = ask(wrongNonce, "a");
    EXPECT_EQ(r.result, TxResultInvalidTransactionNonce);
    EXPECT_EQ(r.id, t.id);
    // The id and nonce of o are both genuine, but transactions are looked up per link, so here the
    // id counts as unknown.
    r = ask(o, "b"); // the other link's transaction
    EXPECT_EQ(r.result, TxResultInvalidTransactionId);
    ASSERT_TRUE(client.sendMessage(chunkMessage(o, 1, "c")));
    r = readReply(client);
    EXPECT_EQ(r.command, TxUpload);
    EXPECT_EQ(r.result, TxResultInvalidTransactionId);
    // This has to be checked before the next request, which is valid and does reach the service.
    EXPECT_TRUE(server.serviceRequests(kScripted).empty());
    // The other link's transaction is untouched.
    ASSERT_TRUE(other.sendMessage(requestMessage(o, kScripted, zztest::scriptedRequestBody("d"))));
    EXPECT_EQ(readReply(other).result, TxResultOk);

    // A finish for the other link's transaction is answered too and closes
    // nothing there.
    ASSERT_TRUE(client.sendMessage(header(TxFinish, o.id, o.nonce, kScripted)));
    r = readReply(client);
    EXPECT_EQ(r.command, TxFinish);
    EXPECT_EQ(r.result, TxResultInvalidTransactionId);
    ASSERT_TRUE(other.sendMessage(requestMessage(o, kScripted, zztest::scriptedRequestBody("e"))));
    // The transaction still answers on its own link, so the finish sent from the wrong link did
    // not close it.
    EXPECT_EQ(readReply(other).result, TxResultOk);

    // After its finish the id is no longer the link's.
    ASSERT_TRUE(client.sendMessage(header(TxFinish, t.id, t.nonce, kScripted)));
    // A finish for a transaction the link holds gets no reply, so none is read here. The next
    // message is already the answer to the request, which now names an unknown id.
    EXPECT_EQ(ask(t, "e").result, TxResultInvalidTransactionId);
}

TEST_F(TransactionChannel, ScriptedRepliesComeInOrder)
{
    const std::string whole(150000, 'w');
    // 150000 bytes in pieces of 60000 make 60000, 60000 and 30000, and a closing reply is the
    // fourth.
    auto streamed = zztest::streamedReplies(whole, 60000);
    ASSERT_EQ(streamed.size(), 4u);
    // Each call queues the replies for one request, and the scripts are used in the order queued:
    // "s" gets the stream, "m" the three parts and "o" the odd result.
    server.queueServiceReplies(kScripted, streamed);
    server.queueServiceReplies(kScripted, {{TxResultMoreData, "one"}, {TxResultMoreData, "two"}, {0, "end"}});
    server.queueServiceReplies(kScripted, {{208, "odd"}});

    const Started t = start(client);
    ASSERT_TRUE(client.sendMessage(requestMessage(t, kScripted, zztest::scriptedRequestBody("s"))));
    std::string assembled;
    for (int i = 0; i < 3; ++i) {
        const Reply r = readReply(client);
        ASSERT_EQ(r.result, TxResultStream);
        ByteReader br(r.body);
        uint32_t total = 0;
        uint16_t length = 0;
        std::string_view piece;
        // A stream piece is the total size, the length of the piece and its bytes. The reads must
        // keep this order, and && stops at the first that fails.
        ASSERT_TRUE(br.u32(total) && br.u16(length) && br.raw(length, piece));
        EXPECT_EQ(total, whole.size());
        assembled += piece;
    }
    EXPECT_EQ(readReply(client).result, TxResultOk);
    EXPECT_EQ(assembled, whole);

    // ask returns only the first part. The other two must be read before the next request, or
    // "two" would be taken for its answer.
    EXPECT_EQ(ask(t, "m").body, "one");
    EXPECT_EQ(readReply(client).body, "two");
    const Reply end = readReply(client);
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.body, "end");
    const Reply odd = ask(t, "o");
    // The result byte of a script reaches the client unchanged, whatever its value.
    EXPECT_EQ(odd.result, 208);
    EXPECT_EQ(odd.body, "odd");
}

TEST_F(TransactionChannel, ScriptedStartFaults)
{
    // Adds a fault that applies to start messages only. With uses set to 1 it is spent on the next
    // start, so the starts after it behave normally again.
    auto rule = [&](FaultAction::Kind kind, uint8_t code = 0, size_t bytes = 0) {
        zztest::GameServerFaultRule r;
        r.channel = kTransactionChannel;
        r.command = TxStart;
        r.action.kind = kind;
        r.action.code = code;
        r.action.bytes = bytes;
        r.uses = 1;
        server.addFault(r);
    };
    rule(FaultAction::Kind::ResultCode, 0);
    Started refused = start(client);
    ASSERT_TRUE(refused.ok);
    // For a start, the scripted code lands in the accepted byte. The reply is still complete, so
    // ok is true while accepted is 0.
    EXPECT_EQ(refused.accepted, 0);

    // Twelve bytes hold the channel, the command, the id and 2 of the 8 nonce bytes. The message
    // is sent by hand because start would report only ok false and not the size.
    rule(FaultAction::Kind::ShortReply, 0, 12);
    ByteWriter w;
    w.u8(kTransactionChannel);
    w.u8(TxStart);
    w.u64(0);
    ASSERT_TRUE(client.sendMessage(w.bytes()));
    const auto shortReply = client.receiveMessage();
    ASSERT_TRUE(shortReply);
    EXPECT_EQ(shortReply->size(), 12u);

    rule(FaultAction::Kind::ForeignReply);
    const Started foreign = start(client);
    ASSERT_TRUE(foreign.ok);
    // The foreign reply parses like any other start reply. Only using its id shows that the link
    // holds no such transaction.
    EXPECT_EQ(ask(foreign, "f").result, TxResultInvalidTransactionId); // nothing was opened

    rule(FaultAction::Kind::Silence);
    ASSERT_TRUE(client.sendMessage(w.bytes()));
    // A short wait, since the silence is expected and the default timeout would be spent in full.
    EXPECT_FALSE(client.receiveMessage(300));
    EXPECT_TRUE(start(client).ok); // the link goes on
}

TEST_F(TransactionChannel, ScriptedRequestFaults)
{
    // The same one-use fault as for starts, but matched on requests. Each must be added just
    // before the request it is meant for.
    auto rule = [&](FaultAction::Kind kind, uint8_t code = 0) {
        zztest::GameServerFaultRule r;
        r.channel = kTransactionChannel;
        r.command = TxRequest;
        r.action.kind = kind;
        r.action.code = code;
        r.uses = 1;
        server.addFault(r);
    };
    const Started t = start(client);
    rule(FaultAction::Kind::WrongNonce);
    Reply r = ask(t, "a");
    // Only the nonce is changed; the id still matches, so a client that compares ids alone would
    // accept this reply.
    EXPECT_EQ(r.id, t.id);
    EXPECT_NE(r.nonce, t.nonce);
    rule(FaultAction::Kind::ForeignReply);
    EXPECT_NE(ask(t, "b").id, t.id);
    rule(FaultAction::Kind::ResultCode, 14);
    r = ask(t, "c");
    EXPECT_EQ(r.result, 14);
    // The scripted code replaces the whole answer: the service's default body is not sent along.
    EXPECT_TRUE(r.body.empty());
    rule(FaultAction::Kind::Silence);
    ASSERT_TRUE(client.sendMessage(requestMessage(t, kScripted, zztest::scriptedRequestBody("d"))));
    EXPECT_FALSE(readReply(client, 300).ok);
    // An empty script leaves the request unanswered as well.
    server.queueServiceReplies(kScripted, {});
    ASSERT_TRUE(client.sendMessage(requestMessage(t, kScripted, zztest::scriptedRequestBody("e"))));
    EXPECT_FALSE(readReply(client, 300).ok);
    // The fault and the empty script are both used up, and the two unanswered requests have not
    // closed the transaction.
    EXPECT_EQ(ask(t, "f").result, TxResultOk);
}

// Builds the body of a complex request: a byte 1, the text "Grant" behind its length byte, the
// count, then the sub-requests. Each has 23 fixed bytes before its own body and no length, so its
// end follows only from that body. Passing count writes a number that need not match subs;
// SIZE_MAX stands for the real one.
std::string complexBody(const std::vector<std::tuple<uint8_t, uint32_t, std::string>>& subs, size_t count = SIZE_MAX)
{
    ByteWriter w;
    w.u8(1);
    w.s1("Grant");
    w.u8(static_cast<uint8_t>(count == SIZE_MAX ? subs.size() : count));
    for (const auto& [service, uploadLength, payload] : subs) {
        w.u8(0);
        w.u32(uploadLength);
        w.u8(TxRequest);
        w.u64(0);
        w.u64(0);
        w.u8(service);
        w.raw(zztest::scriptedRequestBody(payload));
    }
    return w.take();
}

TEST_F(TransactionChannel, ComplexRequestAnswersEachSubRequestInAPartThenAFinalReply)
{
    // kOther answers with an error, to show that one failing sub-request stops neither the others
    // nor the final reply.
    server.queueServiceReplies(kOther, {{20, "missing"}});
    const Started t = start(client);
    // The sub-requests' uploads arrive as one.
    ASSERT_TRUE(client.sendMessage(chunkMessage(t, 5, "AAABB", kTransactionChannel)));
    // The five bytes are dealt out by the upload lengths in the request, in order: 3 give "AAA" to
    // the first service and 2 give "BB" to the second.
    ASSERT_EQ(readReply(client).result, TxResultOk);
    ASSERT_TRUE(client.sendMessage(requestMessage(
        t, kTransactionChannel, complexBody({{kScripted, 3, "first"}, {kOther, 2, "second"}}))));
    Reply part = readReply(client);
    ASSERT_EQ(part.result, TxResultMoreData);
    // A part starts with the index of the sub-request and its result. The explicit length of 2 is
    // needed because the zero bytes would otherwise end the string at once.
    EXPECT_EQ(part.body, std::string("\x00\x00", 2) + zztest::scriptedDefaultReply("first", "AAA"));
    part = readReply(client);
    ASSERT_EQ(part.result, TxResultMoreData);
    // Index 1 and result 20, which is 0x14. The error stays inside its part; the outer result is
    // still TxResultMoreData.
    EXPECT_EQ(part.body, std::string("\x01\x14", 2) + "missing");
    const Reply final = readReply(client);
    EXPECT_EQ(final.result, TxResultOk);
    EXPECT_EQ(server.serviceRequests(kOther).at(0).upload, "BB");
    // The complex request is recorded once as a whole, not once per sub-request.
    EXPECT_EQ(server.recordedRequests(t.id), 1);

    // A scripted final error comes after the parts.
    zztest::GameServerFaultRule r;
    r.channel = kTransactionChannel;
    r.command = TxRequest;
    // This kind of fault changes only the closing reply: the part before it still arrives as
    // usual.
    r.action.kind = FaultAction::Kind::FinalResult;
    r.action.code = 6;
    r.uses = 1;
    server.addFault(r);
    ASSERT_TRUE(client.sendMessage(requestMessage(t, kTransactionChannel, complexBody({{kScripted, 0, "x"}}))));
    EXPECT_EQ(readReply(client).result, TxResultMoreData);
    EXPECT_EQ(readReply(client).result, 6);
}

TEST_F(TransactionChannel, ComplexRequestsThatDoNotParseAreRefusedWhole)
{
    const Started t = start(client);
    struct Case {
        const char* what;
        std::string body;
        uint8_t result;
    };
    // One valid sub-request repeated 17 times, so that only their number can be the reason for the
    // refusal.
    std::vector<std::tuple<uint8_t, uint32_t, std::string>> seventeen(17, {kScripted, 0, "s"});
    std::string cut = complexBody({{kScripted, 0, "abcdef"}});
    cut.resize(cut.size() - 2);
    // In the third case the count says 2 but one sub-request follows. The case with uploads
    // announces 4 bytes for a transaction that has received no chunk.
    const std::vector<Case> cases = {
        {"17 sub-requests", complexBody(seventeen), TxResultInvalidParameter},
        {"a sub-request cut short", cut, TxResultInvalidParameter},
        {"fewer sub-requests than counted", complexBody({{kScripted, 0, "a"}}, 2), TxResultInvalidParameter},
        {"an unknown service", complexBody({{'Q', 0, "a"}}), TxResultUnknownOperation},
        {"a complex inside a complex", complexBody({{kTransactionChannel, 0, "a"}}), TxResultUnknownOperation},
        {"uploads announced but not sent", complexBody({{kScripted, 4, "a"}}), TxResultInvalidParameter},
        {"empty", std::string(), TxResultInvalidParameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one transaction. A refusal therefore leaves it open, or the later cases
        // would get an error about the id instead.
        ASSERT_TRUE(client.sendMessage(requestMessage(t, kTransactionChannel, c.body)));
        const Reply r = readReply(client);
        EXPECT_EQ(r.result, c.result);
    }
    // Several of the refused bodies hold a valid sub-request for this service, and not even that
    // one was run.
    EXPECT_TRUE(server.serviceRequests(kScripted).empty());
}

TEST_F(TransactionChannel, OpenTransactionsPerLinkAreCapped)
{
    zztest::GameServerTestOptions options;
    // A limit of two on a server of its own, since the fixture's server is already running with
    // its own settings.
    options.settings.maxOpenTransactionsPerLink = 2;
    TestGameServer small(options);
    RawClient c;
    ASSERT_TRUE(c.connect(small.address(LinkType::Plain), LinkType::Plain));
    const Started a = start(c);
    EXPECT_EQ(start(c).accepted, 1);
    // The third start is refused by a reply with accepted 0, and the link stays open.
    EXPECT_EQ(start(c).accepted, 0);
    ASSERT_TRUE(c.sendMessage(header(TxFinish, a.id, a.nonce, kScripted)));
    // Finishing a freed its place. The finish sends no reply, so the next message read is the one
    // for this start.
    EXPECT_EQ(start(c).accepted, 1);
}

TEST_F(TransactionChannel, MalformedTransactionMessagesCloseTheLink)
{
    // A channel byte alone, two messages cut inside their fields, and a complete 19-byte header
    // with command 9, which fails for its command and not for its length.
    for (const std::string& body : {std::string("T"), zztest::wireBytes({'T', 0, 1, 2}),
                                    zztest::wireBytes({'T', 1, 0, 0, 0}), header(9, 1, 1, kScripted)}) {
        // Each message needs a new link, because the server closes the one it came on.
        RawClient c;
        ASSERT_TRUE(c.connect(server.address(LinkType::Plain), LinkType::Plain));
        ASSERT_TRUE(c.sendMessage(body));
        EXPECT_TRUE(c.waitClosed());
    }
    // The fixture's link was open all the while, so the server drops only the link that sent the
    // bad message.
    EXPECT_TRUE(start(client).ok);
}

} // namespace
