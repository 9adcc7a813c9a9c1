// The packet layer's frames and its receive loop, over the plain and the AES
// layer, in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Process/PlatformLib/Net/CommunicationBuffer.h"
#include "net_test_layers.h"

using namespace net_test;
using PlatformLib::AESIO;
using PlatformLib::CommunicationBuffer;
using PlatformLib::Key128Bit;

namespace {

// The same n and seed give the same bytes again, so a test can rebuild an expected body. The bytes
// take any value, zero included, so a layer that treated a body as a C string would be caught.
std::string Body(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string body(size_t(n), '\0');
    for (char& c : body)
        c = char(random());
    return body;
}

// A length from 1 to max with every order of magnitude equally likely.
int LogUniform(std::mt19937& random, int max)
{
    // The exponent lies in [0, ln(max + 1)), so exp gives a value in [1, max + 1) that truncates
    // to 1..max. With max 65000 the length 1 alone comes up in about ln 2 / ln 65001, or 6
    // percent, of the draws. The clamp below covers rounding at both ends.
    std::uniform_real_distribution<double> exponent(0.0, std::log(double(max) + 1.0));
    const int n = int(std::exp(exponent(random)));
    return n < 1 ? 1 : (n > max ? max : n);
}

} // namespace

// A frame is a two-byte big-endian length L, one byte P for the padding count, the body, and P
// zero bytes; L counts body and padding but not the three header bytes. The plain layer needs no
// padding. Under AES the whole frame must fill 16-byte blocks: a body of 14 makes 17 bytes with
// its header, so P is 15, the frame 32 and L 29.
TEST(NetFraming, SentFramesByteForByte)
{
    struct Case {
        bool aes;
        int body;
        int frame; // bytes on the wire
        int length;
        int pad;
    };
    // The large cases sit at the limits of the 16-bit length. A plain body may use all 65,535.
    // Under AES 65,533 is the largest, since with its header it fills 65,536 bytes exactly; 65,520
    // reaches the same frame size through 13 bytes of padding.
    const Case cases[] = {
        {false, 2, 5, 2, 0},         {true, 2, 16, 13, 11},          {true, 13, 16, 13, 0},
        {true, 14, 32, 29, 15},      {false, 1, 4, 1, 0},            {true, 1, 16, 13, 12},
        {false, 65535, 65538, 65535, 0}, {true, 65533, 65536, 65533, 0}, {true, 65520, 65536, 65533, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.aes ? "AES" : "plain") << " body " << c.body);
        SendChain chain(c.aes);
        const std::string body = Body(c.body, unsigned(c.body));
        ASSERT_EQ(chain.Send(body), 0);
        // Fatal on a mismatch, because the header reads and substr calls below rely on a frame of
        // this size.
        ASSERT_EQ(int(chain.wire->wire.size()), c.frame);
        // The frame is decrypted with OpenSSL directly instead of by a receiving AESIO, so a
        // mistake made alike in both directions of the layer can't cancel itself out.
        const std::string plain = c.aes ? OpenSSLEcb(chain.wire->wire, AESIO::DefaultKey(), false) : chain.wire->wire;
        // Plain char may be signed; without the casts a length byte of 0xFF would count as -1.
        EXPECT_EQ((unsigned char)plain[0] * 256 + (unsigned char)plain[1], c.length);
        EXPECT_EQ((unsigned char)plain[2], c.pad);
        EXPECT_EQ(plain.substr(3, size_t(c.body)), body);
        // Taking the rest of the string, not just c.pad bytes, also shows that nothing follows the
        // padding.
        EXPECT_EQ(plain.substr(3 + size_t(c.body)), std::string(size_t(c.pad), '\0'));
    }
}

// The header is written out by hand here: under AES 3 + 2 = 5 bytes need 11 (0x0B) of padding to
// fill a block, and L is 2 + 11 = 13 (0x0D).
TEST(NetFraming, TwoByteBodyMatchesTheWireTables)
{
    SendChain plain(false);
    ASSERT_EQ(plain.Send("UX"), 0);
    EXPECT_EQ(plain.wire->wire, Bytes({0x00, 0x02, 0x00, 'U', 'X'}));

    SendChain aes(true);
    ASSERT_EQ(aes.Send("UX"), 0);
    const std::string expected = Bytes({0x00, 0x0D, 0x0B, 'U', 'X'}) + std::string(11, '\0');
    EXPECT_EQ(aes.wire->wire, OpenSSLEcb(expected, AESIO::DefaultKey(), true));
}

TEST(NetFraming, MessagesThatCannotBeFramedAreRefused)
{
    struct Case {
        bool aes;
        int body;
    };
    // No body; L would exceed 65,535.
    const Case cases[] = {{false, 0}, {true, 0}, {false, 65536}, {true, 65534}, {true, 70000}};
    // Under AES the limit comes earlier than the body's own size suggests: 65,534 + 3 = 65,537
    // bytes need 15 of padding, which makes L 65,549. The refusal must come before any byte is
    // handed down, as half a frame on the wire would put the receiver out of step.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.aes ? "AES" : "plain") << " body " << c.body);
        SendChain chain(c.aes);
        EXPECT_EQ(chain.Send(std::string(size_t(c.body), 'x')), 5);
        EXPECT_TRUE(chain.wire->wire.empty());
    }
    SendChain chain(false);
    // A null body is refused even with a valid length. The send counter is checked here, so an
    // empty send to the wire would show as well.
    EXPECT_EQ(chain.qan->NIOSend(nullptr, 10), 5);
    EXPECT_EQ(chain.wire->sends, 0);
}

TEST(NetFraming, SizesPassDownTheChain)
{
    SendChain plain(false);
    // The packet layer adds its three header bytes to the body, 2 + 3 = 5, and takes the same
    // three off the largest size it reports.
    EXPECT_EQ(plain.qan->NIOGetSendBufferSize(2), 5);
    EXPECT_EQ(plain.qan->NIOCanSend(10), 1);
    EXPECT_EQ(plain.qan->NIOGetMaxSendSize(), (1 << 20) - 3);
    EXPECT_EQ(plain.qan->NIOIsConnected(), 0);
    SendChain aes(true);
    // With AES below, header and body are rounded up to whole blocks: 5 becomes 16, and 14 + 3 =
    // 17 becomes 32.
    EXPECT_EQ(aes.qan->NIOGetSendBufferSize(2), 16);
    EXPECT_EQ(aes.qan->NIOGetSendBufferSize(14), 32);
    EXPECT_EQ(aes.qan->NIOCreateSendBuffer(14)->GetMaxLength(), 32);
    // Writing starts at 3, behind the room kept for the header, so the body doesn't have to be
    // moved when the header is filled in.
    EXPECT_EQ(aes.qan->NIOCreateSendBuffer(14)->GetWritePosition(), 3);
    // Without a lower neighbour there is nothing to send to.
    RCOReference<PlatformLib::QanIO> alone(new PlatformLib::QanIO(nullptr, nullptr));
    EXPECT_EQ(alone->NIOGetMaxSendSize(), 0);
    EXPECT_EQ(alone->NIOIsConnected(), 4);
}

TEST(NetFraming, ReaderAcceptsAndRejectsHeaders)
{
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        std::vector<std::string> delivered;
    };
    // L must be above zero, P at most 15 and P less than L, so that at least one body byte
    // remains. "pad 16" would leave 4 body bytes (0x14 - 0x10) and is still refused, while "P 15,
    // L 16" leaves exactly one. A frame that is merely incomplete is no error: the result is 0 and
    // nothing is delivered yet. Frames ahead of a bad header still go up.
    const Case cases[] = {
        {"pad 16", Bytes({0x00, 0x14, 0x10}) + std::string(20, 'a'), 5, {}},
        {"L = P", Bytes({0x00, 0x03, 0x03, 'a', 'b', 'c'}), 5, {}},
        {"L = 0", Bytes({0x00, 0x00, 0x00, 'a'}), 5, {}},
        {"P 15, L 16", Bytes({0x00, 0x10, 0x0F, 'z'}) + std::string(15, '\0'), 0, {"z"}},
        {"header only", Bytes({0x00, 0x05}), 0, {}},
        {"incomplete body", Bytes({0x00, 0x05, 0x00, 'a', 'b'}), 0, {}},
        {"two frames", Bytes({0x00, 0x01, 0x00, 'a', 0x00, 0x02, 0x00, 'b', 'c'}), 0, {"a", "bc"}},
        {"good then bad", Bytes({0x00, 0x01, 0x00, 'a', 0x00, 0x01, 0x01, 'b'}), 5, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own chain, because a bad header leaves the chain failing for good.
        ReceiveChain chain(false);
        EXPECT_EQ(chain.Feed(c.bytes), c.result);
        EXPECT_EQ(chain.sink->messages, c.delivered);
    }
}

TEST(NetFraming, BadHeaderStopsEveryLaterDelivery)
{
    ReceiveChain chain(false);
    // The second header has L = 1 and P = 1, so no body. A bad length gives no way to find where
    // the next frame begins, so the valid frame fed afterwards is refused too.
    EXPECT_EQ(chain.Feed(Bytes({0x00, 0x01, 0x00, 'a', 0x00, 0x01, 0x01})), 5);
    EXPECT_EQ(chain.Feed(Bytes({0x00, 0x01, 0x00, 'b'})), 5);
    EXPECT_EQ(chain.sink->messages, std::vector<std::string>{"a"});
    EXPECT_EQ(chain.qan->GetBufferedCount(), 7);
}

TEST(NetFraming, SplitFrameIsDeliveredWhenItsLastByteArrives)
{
    const std::string frames = Bytes({0x00, 0x03, 0x00, 'a', 'b', 'c', 0x00, 0x01, 0x00, 'd'});
    // The first frame takes 6 bytes and the second 4, so the cuts 1 to 9 fall inside either
    // header, inside either body and, at 6, exactly between the frames. From 6 on, the first
    // message must already be out after the first feed.
    for (size_t cut = 1; cut < frames.size(); ++cut) {
        SCOPED_TRACE(cut);
        ReceiveChain chain(false);
        EXPECT_EQ(chain.Feed(frames.substr(0, cut)), 0);
        EXPECT_EQ(chain.sink->messages.size(), cut < 6 ? 0u : 1u);
        EXPECT_EQ(chain.Feed(frames.substr(cut)), 0);
        EXPECT_EQ(chain.sink->messages, (std::vector<std::string>{"abc", "d"}));
        EXPECT_EQ(chain.qan->GetBufferedCount(), 0);
    }
}

TEST(NetFraming, AesCarriesBytesAfterTheLastWholeBlock)
{
    // 1,448 bytes decrypt 90 blocks at once and carry 8; 8 more give the 91st.
    RCOReference<MemoryWire> wire(new MemoryWire());
    RCOReference<AESIO> aes(new AESIO(wire, nullptr));
    aes->Create(AESIO::DefaultKey());
    // The sink sits right on the AES layer with no packet layer between, so each piece of
    // plaintext handed up is recorded as one message.
    RCOReference<MessageSink> top(new MessageSink(aes));
    const std::string plain = Body(91 * 16, 7);
    std::string cipher = OpenSSLEcb(plain, AESIO::DefaultKey(), true);
    EXPECT_EQ(aes->NIOReceive(cipher.data(), 1448), 0);
    ASSERT_EQ(top->messages.size(), 1u);
    EXPECT_EQ(top->messages[0], plain.substr(0, 1440));
    EXPECT_EQ(aes->GetCarryCount(), 8);
    EXPECT_EQ(aes->NIOReceive(cipher.data() + 1448, 8), 0);
    ASSERT_EQ(top->messages.size(), 2u);
    // The last block was decrypted from 8 carried bytes and 8 new ones.
    EXPECT_EQ(top->messages[1], plain.substr(1440, 16));
    EXPECT_EQ(aes->GetCarryCount(), 0);
}

TEST(NetFraming, AesHandsUpPiecesOfAtMost64KiB)
{
    RCOReference<MemoryWire> wire(new MemoryWire());
    RCOReference<AESIO> aes(new AESIO(wire, nullptr));
    aes->Create(AESIO::DefaultKey());
    RCOReference<MessageSink> top(new MessageSink(aes));
    const std::string plain = Body(200000, 9);
    // Cut down to whole blocks, 12,499 * 16 = 199,984 bytes, so that no carry is left at the end
    // and all the plaintext can be compared.
    std::string cipher = OpenSSLEcb(plain.substr(0, 199997 / 16 * 16), AESIO::DefaultKey(), true);
    // A carry first, so that the gathered path and the in-place path both run.
    EXPECT_EQ(aes->NIOReceive(cipher.data(), 5), 0);
    EXPECT_EQ(aes->NIOReceive(cipher.data() + 5, int(cipher.size()) - 5), 0);
    std::string joined;
    for (const std::string& piece : top->messages) {
        // At 65,536 bytes a piece, the data must come up in four pieces or more. Their sizes are
        // multiples of 16 since decryption works on whole blocks.
        EXPECT_LE(piece.size(), 65536u);
        EXPECT_EQ(piece.size() % 16, 0u);
        joined += piece;
    }
    EXPECT_EQ(joined, plain.substr(0, cipher.size()));
}

// Random messages through the sending chain come back whole and in order
// from the receiving chain, however the byte stream is cut.
class NetFramingSplit : public testing::TestWithParam<bool> {};

TEST_P(NetFramingSplit, RandomMessagesInRandomPiecesComeBackInOrder)
{
    const bool aes = GetParam();
    // The seeds are fixed so that a failure can be repeated; each layer has its own.
    std::mt19937 random(aes ? 20261215u : 19700101u);
    SendChain sender(aes);
    std::vector<std::string> sent;
    sent.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        // The limit of 65,000 stays below the largest AES body of 65,533, so every send must
        // succeed.
        std::string body(size_t(LogUniform(random, 65000)), '\0');
        for (char& c : body)
            c = char(random());
        ASSERT_EQ(sender.Send(body), 0);
        sent.push_back(std::move(body));
    }
    ReceiveChain receiver(aes);
    const std::string& wire = sender.wire->wire;
    size_t at = 0;
    while (at < wire.size()) {
        // Pieces run from single bytes to 64 KiB, so a piece may end inside a header or a cipher
        // block, or hold many frames at once. The last one is cut to what is left.
        const size_t piece = std::min(size_t(LogUniform(random, 65536)), wire.size() - at);
        ASSERT_EQ(receiver.Feed(wire.data() + at, int(piece)), 0);
        at += piece;
    }
    // The count comes first, since the loop below indexes the received messages by the sent ones.
    ASSERT_EQ(receiver.sink->messages.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(receiver.sink->messages[i], sent[i]) << "message " << i;
    EXPECT_EQ(receiver.qan->GetBufferedCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layers, NetFramingSplit, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "AES" : "Plain"; });

// A handler that makes more bytes arrive through the same chain sees them
// after it returns, after the bytes of the outer delivery, all of them.
class NetFramingNested : public testing::TestWithParam<bool> {};

TEST_P(NetFramingNested, BytesFedFromAHandlerAreReadAfterItReturns)
{
    const bool aes = GetParam();
    SendChain outer(aes);
    for (const char* body : {"m1", "m2", "m3"})
        ASSERT_EQ(outer.Send(body), 0);
    // More than a staging buffer holds, so none of it may be dropped.
    SendChain nested(aes);
    std::vector<std::string> nestedBodies;
    for (int i = 0; i < 4; ++i) {
        nestedBodies.push_back(Body(60000, unsigned(100 + i)));
        ASSERT_EQ(nested.Send(nestedBodies.back()), 0);
    }
    // Checks the premise of the test: four bodies of 60,000 bytes must exceed the 131,104 of one
    // staging buffer.
    ASSERT_GT(nested.wire->wire.size(), size_t(CommunicationBuffer::Capacity));

    ReceiveChain chain(aes);
    bool handlerRunning = false;
    bool seenInsideHandler = false;
    // Feeding the chain from its own handler re-enters the receive loop. The nested call must just
    // keep the bytes: a message that arrives while handlerRunning is set was delivered inside the
    // handler.
    chain.sink->onMessage = [&](const std::string& message) {
        if (handlerRunning)
            seenInsideHandler = true;
        if (message == "m1") {
            handlerRunning = true;
            // In two parts, the cut inside a block and inside a frame.
            const std::string& bytes = nested.wire->wire;
            // The plain frames are 60,003 bytes long and the AES ones 60,016, so byte 70,001 falls
            // in the second frame either way. It also lies one byte into a cipher block, as 70,000
            // is 4,375 * 16.
            chain.Feed(bytes.data(), 70001);
            chain.Feed(bytes.data() + 70001, int(bytes.size()) - 70001);
            handlerRunning = false;
        }
    };
    ASSERT_EQ(chain.Feed(outer.wire->wire), 0);
    EXPECT_FALSE(seenInsideHandler);
    EXPECT_EQ(chain.sink->maxDepth, 1);
    // m2 and m3 came in with the outer feed, so they go before the nested bodies although those
    // were fed before m2 was handled.
    std::vector<std::string> expected{"m1", "m2", "m3"};
    expected.insert(expected.end(), nestedBodies.begin(), nestedBodies.end());
    ASSERT_EQ(chain.sink->messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(chain.sink->messages[i], expected[i]) << "message " << i;
    EXPECT_EQ(chain.qan->GetBufferedCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layers, NetFramingNested, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "AES" : "Plain"; });

TEST(NetFraming, DeliveryNeedingAHundredRoundsFails)
{
    // Every round copies at most a staging buffer; frames of 65,000 bytes
    // leave an incomplete one behind each time.
    SendChain sender(false);
    const std::string body(65000, 'q');
    // 110 buffers are 14,421,440 bytes, which takes 222 frames of 65,003. Two frames fill 130,006
    // of a buffer's 131,104 bytes, so the first round leaves 1,098 bytes of a third behind.
    while (sender.wire->wire.size() < size_t(110) * CommunicationBuffer::Capacity)
        ASSERT_EQ(sender.Send(body), 0);
    ReceiveChain receiver(false);
    // Everything goes in through a single call, since the limit on rounds holds for one delivery.
    // Many messages go up before the call gives up, but not all 222.
    EXPECT_EQ(receiver.Feed(sender.wire->wire), 5);
    const size_t delivered = receiver.sink->messages.size();
    EXPECT_GT(delivered, 100u);
    EXPECT_LT(delivered, sender.wire->wire.size() / 65003);
}

TEST(NetFraming, RandomBytesNeverBreakTheReceiveLoop)
{
    // The plain chain passes the receive loop's result through; the AES layer
    // answers 0 whatever the layer above made of the plaintext.
    std::mt19937 random(424242u);
    for (int group = 0; group < 1000; ++group) {
        // Even groups run the plain chain and odd ones the AES chain.
        const bool aes = group % 2 == 1;
        ReceiveChain chain(aes);
        bool failed = false;
        size_t deliveredAtFailure = 0;
        for (int i = 0; i < 100; ++i) {
            std::string bytes(size_t(1 + random() % 300), '\0');
            for (char& c : bytes)
                c = char(random());
            // L is 0 to 63 and P is 0 to 16, so both valid headers and those with L = 0, P >= L or
            // P = 16 come up. The bytes act as a header just where the previous frame ended with
            // the previous piece.
            if (random() % 2 == 0 && bytes.size() >= 3) {
                // Often a plausible header, so that frames get through.
                bytes[0] = 0;
                bytes[1] = char(random() % 64);
                bytes[2] = char(random() % 17);
            }
            const int result = chain.Feed(bytes);
            if (aes) {
                ASSERT_EQ(result, 0);
                continue;
            }
            ASSERT_TRUE(result == 0 || result == 2 || result == 5) << result;
            // Once a feed has answered 5, later ones must answer 5 as well and deliver nothing
            // more. A result of 2 is let through but doesn't count as that lasting failure.
            if (failed) {
                EXPECT_EQ(result, 5);
                EXPECT_EQ(chain.sink->messages.size(), deliveredAtFailure);
            } else if (result == 5) {
                failed = true;
                deliveredAtFailure = chain.sink->messages.size();
            }
        }
    }
}

TEST(NetFraming, StagingBufferOperations)
{
    RCOReference<CommunicationBuffer> buffer(new CommunicationBuffer());
    EXPECT_EQ(CommunicationBuffer::Capacity, 131104);
    // The pooled object is 56 bytes larger than its capacity; a new field in the class can change
    // this number.
    EXPECT_EQ(CommunicationBuffer::GetObjectPool().GetObjectSize(), 131160);
    std::string big(200000, 'b');
    // Copy takes both variables by reference and moves them past what it took, so the caller can
    // go on with the rest: here 68,896 bytes.
    char* data = big.data();
    int len = int(big.size());
    EXPECT_EQ(buffer->Copy(data, len), 131104);
    EXPECT_EQ(len, 200000 - 131104);
    EXPECT_EQ(data, big.data() + 131104);
    EXPECT_EQ(buffer->Write("x", 1), 0);
    // Scroll drops bytes from the front and makes their room free again: the four left over stay
    // in order and the next write lands behind them.
    EXPECT_EQ(buffer->Scroll(131100), 131100);
    EXPECT_EQ(buffer->GetFill(), 4);
    EXPECT_EQ(buffer->Write("xyz", 3), 3);
    EXPECT_EQ(std::string(buffer->GetData(), 7), "bbbbxyz");
    // A scroll beyond the fill is cut to the 7 bytes held, and a negative one does nothing.
    EXPECT_EQ(buffer->Scroll(100), 7);
    EXPECT_EQ(buffer->Scroll(-1), 0);
    EXPECT_EQ(buffer->GetFill(), 0);
}

TEST(NetFraming, StagingBuffersAreHeldOnlyWhileTheyHoldBytes)
{
    auto& pool = CommunicationBuffer::GetObjectPool();
    // The pool is shared by the whole process, so the test compares with the count at its start
    // instead of with zero.
    const int before = pool.GetCount();
    ReceiveChain chain(false);
    // One of the two body bytes is missing, so the chain must keep a buffer; once the frame is
    // complete it goes back to the pool.
    chain.Feed(Bytes({0x00, 0x02, 0x00, 'a'}));
    EXPECT_EQ(pool.GetCount(), before + 1);
    chain.Feed(Bytes({'b'}));
    EXPECT_EQ(chain.sink->messages, std::vector<std::string>{"ab"});
    EXPECT_EQ(pool.GetCount(), before);
}
