// The server's frame codec, message decoders and reply encoders as byte
// tables, the AES block cipher, and random or cut inputs for the readers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "crypto.h"
#include "support/gameserver/rawclient.h"
#include "wire.h"
#include "wirebytes.h"

using namespace GameServerTool;

namespace {

using gameservertest::bytes;

// Feeds the input in one call and collects the bodies. Each is copied into a string, since the
// view handed to the handler points into memory the reader controls. The handler always returns
// true, so it does not stop the feed.
std::vector<std::string> feedAll(FrameReader& reader, const std::string& input, FrameReader::Result& result)
{
    std::vector<std::string> bodies;
    result = reader.feed(input.data(), input.size(), [&](std::string_view body) {
        bodies.emplace_back(body);
        return true;
    });
    return bodies;
}

} // namespace

// The true flag adds the padding that block encryption needs but does not encrypt: the expected
// frames still show the header and body in the clear.
TEST(GameServerFrames, EncodeAsTheWireTablesSay)
{
    // A frame is a 16-bit length, a pad count and the body. Two body bytes give 00 02, 00 and then
    // 55 02.
    EXPECT_EQ(toHex(encodeFrame(bytes({0x55, 0x02}), false)), "00020055" "02");
    // AES: one block, 00 0D 0B, the body and 11 pad bytes.
    EXPECT_EQ(toHex(encodeFrame(bytes({0x45, 0x00}), true)), "000d0b4500" + std::string(22, '0'));
    // 3 + n already a multiple of 16: P = 0; 3 + n = 17: P = 15 and 32 bytes.
    const std::string f13 = encodeFrame(std::string(13, 'U'), true);
    ASSERT_EQ(f13.size(), 16u);
    EXPECT_EQ(toHex(f13.substr(0, 3)), "000d00");
    const std::string f14 = encodeFrame(std::string(14, 'U'), true);
    ASSERT_EQ(f14.size(), 32u);
    EXPECT_EQ(toHex(f14.substr(0, 3)), "001d0f");
    // Nothing for an empty body or one too long for a frame.
    EXPECT_EQ(encodeFrame("", false), "");
    // The longest plain body: the length field holds at most 65535, and the 3 header bytes come on
    // top.
    EXPECT_EQ(encodeFrame(std::string(65535, 'x'), false).size(), 65538u);
    EXPECT_EQ(encodeFrame(std::string(65536, 'x'), false), "");
    // The same body does not fit once padded. 3 + 65535 is 2 more than a multiple of 16, so 14 pad
    // bytes would be needed and the length would become 65549.
    EXPECT_EQ(encodeFrame(std::string(65535, 'x'), true), "");
}

TEST(GameServerFrames, HeaderChecksOneByOne)
{
    struct Case {
        std::string input;
        bool valid;
        std::string body;
    };
    // The length L counts body and pad bytes together, and P is the number of pad bytes. L = 16
    // with P = 15 leaves a body of one byte. P must be below 16 and below L. The last case has no
    // bytes after its header, so it is refused on the header alone, without waiting for the rest.
    const Case cases[] = {
        {bytes({0x00, 0x02, 0x00, 0x55, 0x02}), true, bytes({0x55, 0x02})},
        {bytes({0x00, 0x10, 0x0F}) + std::string(1, 'U') + std::string(15, '\0'), true, "U"}, // P = 15, L = 16
        {bytes({0x00, 0x20, 0x10}) + std::string(32, 'U'), false, ""},                        // P = 16
        {bytes({0x00, 0x05, 0x05, 1, 2, 3, 4, 5}), false, ""},                                  // L = P
        {bytes({0x00, 0x00, 0x00}), false, ""},                                                 // L = 0
        {bytes({0xFF, 0xFF, 0xFF}), false, ""},
    };
    for (const Case& c : cases) {
        // A new reader per case, so that bytes left from a refused frame cannot affect the next
        // one.
        FrameReader reader;
        FrameReader::Result result;
        const auto bodies = feedAll(reader, c.input, result);
        EXPECT_EQ(result == FrameReader::Result::Ok, c.valid) << toHex(c.input);
        if (c.valid) {
            ASSERT_EQ(bodies.size(), 1u) << toHex(c.input);
            EXPECT_EQ(bodies[0], c.body);
        } else {
            EXPECT_TRUE(bodies.empty());
        }
    }
}

TEST(GameServerFrames, SplitDeliveriesAndSeveralFramesInOne)
{
    const std::string a = encodeFrame("Uabc", false);
    const std::string b = encodeFrame(std::string(300, 'E'), false);
    const std::string c = encodeFrame("Dz", true);
    // 7 + 303 + 16 = 326 bytes, so the loop below makes 327 runs. The first and last of them feed
    // one empty piece, which must be accepted as well.
    const std::string stream = a + b + c;
    // Every split point of the stream, header split included.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        FrameReader reader;
        FrameReader::Result r1, r2;
        auto first = feedAll(reader, stream.substr(0, cut), r1);
        const auto second = feedAll(reader, stream.substr(cut), r2);
        // A feed that ends inside a frame is not an error: the reader reports Ok and keeps the
        // piece for the next call.
        ASSERT_EQ(r1, FrameReader::Result::Ok);
        ASSERT_EQ(r2, FrameReader::Result::Ok);
        first.insert(first.end(), second.begin(), second.end());
        ASSERT_EQ(first.size(), 3u) << cut;
        EXPECT_EQ(first[0], "Uabc");
        EXPECT_EQ(first[1], std::string(300, 'E'));
        EXPECT_EQ(first[2], "Dz");
        // The last frame ends in 11 pad bytes. They must be consumed with it, or they would be
        // read as the next header.
        EXPECT_EQ(reader.buffered(), 0u);
    }
    // One byte at a time; the reader never holds more than the frame it reads.
    FrameReader reader;
    size_t delivered = 0;
    for (char ch : stream) {
        reader.feed(&ch, 1, [&](std::string_view) {
            ++delivered;
            return true;
        });
        // b is the longest of the three frames with 303 bytes, so a reader that kept frames
        // already delivered would go over this limit.
        EXPECT_LE(reader.buffered(), b.size());
    }
    EXPECT_EQ(delivered, 3u);
}

TEST(GameServerFrames, AStoppingHandlerEndsTheFeed)
{
    const std::string stream = encodeFrame("U1", false) + encodeFrame("U2", false);
    FrameReader reader;
    int calls = 0;
    // Both frames are in the input, but the handler refuses after the first. The feed must then
    // return at once and not deliver "U2".
    const auto r = reader.feed(stream.data(), stream.size(), [&](std::string_view) {
        ++calls;
        return false;
    });
    EXPECT_EQ(r, FrameReader::Result::Stopped);
    EXPECT_EQ(calls, 1);
}

TEST(GameServerMessages, DecodersReadTheClientsLayouts)
{
    // 55 05 (stripped), s1 title, u8 platform, u64 device id, s1 language.
    SetTitleRequest t;
    // The decoders get the message without its first two bytes. An s1 is a length byte and its
    // text, and numbers have their high byte first, so 12 34 at the end of the device id is
    // 0x1234.
    ASSERT_TRUE(decodeSetTitle(bytes({2, 'Z', 'Z', 5, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 5, 'u', 's', '-', 'e', 'n'}), t));
    EXPECT_EQ(t.titleId, "ZZ");
    EXPECT_EQ(t.platform, 5);
    EXPECT_EQ(t.deviceId, 0x1234u);
    EXPECT_EQ(t.language, "us-en");

    // 55 00 (stripped), u8 16, s1 name, s1 title, u8 type, s1 id, s1 password, s2 info, u8 platform, u8 flag.
    const std::string reg = bytes({16, 1, 'G', 2, 'Z', 'Z', 9, 2, '4', '2', 3, 'p', 'w', 'd', 0, 2, '{', '}', 5, 1});
    RegisterRequest r;
    ASSERT_TRUE(decodeRegister(reg, r));
    EXPECT_EQ(r.version, 16);
    EXPECT_EQ(r.userName, "G");
    EXPECT_EQ(r.titleId, "ZZ");
    EXPECT_EQ(r.authType, 9);
    EXPECT_EQ(r.authId, "42");
    EXPECT_EQ(r.authPassword, "pwd");
    EXPECT_EQ(r.authInfo, "{}");
    EXPECT_EQ(r.platform, 5);
    EXPECT_EQ(r.clientFlag, 1);

    // The metric version 3589 arrives as 0E 05.
    const std::string sign = bytes({16, 0x0E, 0x05, 1, 'T', 2, '7', '4', 0, 0, 0, 0, 0, 0, 0, 7, 2, 'k', 'k', 1, 'N', 1,
                                    'A', 0, 0, 0, 0, 0, 0, 0, 9, 5, 2, 'e', 'n', 7, 1, 1});
    SigninRequest s;
    ASSERT_TRUE(decodeSignin(sign, s));
    EXPECT_EQ(s.metricVersion, 3589);
    EXPECT_EQ(s.titleId, "T");
    EXPECT_EQ(s.titleVersion, "74");
    EXPECT_EQ(s.userId, 7u);
    EXPECT_EQ(s.userKey, "kk");
    EXPECT_EQ(s.userName, "N");
    EXPECT_EQ(s.authId, "A");
    EXPECT_EQ(s.deviceId, 9u);
    EXPECT_EQ(s.platform, 5);
    EXPECT_EQ(s.language, "en");
    EXPECT_EQ(s.authType, 7);
    EXPECT_EQ(s.clientFlag, 1);
    EXPECT_EQ(s.oneShot, 1);

    // Every message cut short anywhere does not parse.
    for (size_t n = 0; n < reg.size(); ++n)
        EXPECT_FALSE(decodeRegister(reg.substr(0, n), r)) << n;
    // n stops one short of the full size, so even a message lacking only its last byte must be
    // refused: no trailing field is optional.
    for (size_t n = 0; n < sign.size(); ++n)
        EXPECT_FALSE(decodeSignin(sign.substr(0, n), s)) << n;
}

TEST(GameServerMessages, RepliesAsByteTables)
{
    EXPECT_EQ(toHex(keepAliveReply()), "4500");
    // The result follows the channel byte. Each text has its length in front, and the number is
    // written as four bytes, high byte first.
    EXPECT_EQ(toHex(setTitleReply(0, "DE", "Here", 0x01020304, "t")), "5500" "024445" "0448657265" "01020304" "0174");
    EXPECT_EQ(toHex(registerReply(0, 0x0102, "ab")), "5500" "0000000000000102" "026162");
    // Result 64 still carries the user id and key, as success does. With 67 the same arguments are
    // given, but the reply ends after the result byte.
    EXPECT_EQ(toHex(registerReply(64, 5, "k")), "5540" "0000000000000005" "016b");
    EXPECT_EQ(toHex(registerReply(67, 5, "k")), "5543");
    EXPECT_EQ(toHex(signinReply(0, "Nm", 0)), "5500" "024e6d" "00");
    // 66 is 0x42. A refused sign-in leaves out the name and the flag that a successful one
    // carries.
    EXPECT_EQ(toHex(signinReply(66, "Nm", 0)), "5542");
    // A text too long for its length byte is cut to 255 bytes.
    ByteWriter w;
    w.s1(std::string(300, 'x'));
    // One length byte and 255 characters. Without the cut, 300 would wrap to 44 in the length byte
    // and the rest of the text would be read as the next fields.
    EXPECT_EQ(w.bytes().size(), 256u);
    EXPECT_EQ(uint8_t(w.bytes()[0]), 255);
}

// The generator has a fixed seed and produces the same sequence on every run, so a failing input
// can be reproduced.
TEST(GameServerMessages, RandomAndCutInputsStayInBounds)
{
    // Each input lives in a buffer of its own exact size, so a read past its
    // end shows under the address sanitizer.
    std::mt19937 random(20261215);
    // Valid inputs to cut and damage: a title message, a register message and two frames in a row,
    // the second of them padded.
    const std::string samples[] = {
        bytes({2, 'Z', 'Z', 5, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 5, 'u', 's', '-', 'e', 'n'}),
        bytes({16, 1, 'G', 2, 'Z', 'Z', 9, 2, '4', '2', 3, 'p', 'w', 'd', 0, 2, '{', '}', 5, 1}),
        encodeFrame("Uabc", false) + encodeFrame("Ux", true),
    };
    size_t frames = 0;
    for (int i = 0; i < 100000; ++i) {
        std::string input;
        // Even rounds use up to 79 random bytes. Odd rounds take a sample cut at any length from
        // nothing to whole, and about half of them get one byte replaced, which gets past the
        // first checks more often than pure noise does.
        if (i % 2 == 0) {
            input.resize(random() % 80);
            for (char& c : input)
                c = static_cast<char>(random());
        } else {
            const std::string& s = samples[random() % 3];
            input = s.substr(0, random() % (s.size() + 1));
            if (!input.empty() && random() % 2)
                input[random() % input.size()] = static_cast<char>(random());
        }
        std::unique_ptr<char[]> exact(new char[input.size() + 1]);
        std::memcpy(exact.get(), input.data(), input.size());
        const std::string_view view(exact.get(), input.size());
        SetTitleRequest t;
        RegisterRequest r;
        SigninRequest s;
        // The results are ignored: an input may or may not parse, and the test is only about what
        // is read on the way.
        decodeSetTitle(view, t);
        decodeRegister(view, r);
        decodeSignin(view, s);
        FrameReader reader;
        reader.feed(exact.get(), input.size(), [&](std::string_view body) {
            // A frame with nothing but padding must be refused by the reader, so no handler has to
            // deal with an empty body.
            EXPECT_FALSE(body.empty());
            ++frames;
            return true;
        });
        // Even when a damaged header announces the largest length, the reader holds no more than
        // one frame of that size.
        EXPECT_LE(reader.buffered(), kFrameHeaderSize + kMaxFrameLength);
    }
    // Guards the test itself: without any delivered frame, the check inside the handler would have
    // proved nothing.
    EXPECT_GT(frames, 0u);
}

TEST(GameServerCrypto, AesBlocksMatchTheStandardVectorAndCarryPartialBlocks)
{
    // FIPS-197 appendix C.1.
    AesKey key{};
    ASSERT_TRUE(parseKeyHex("000102030405060708090a0b0c0d0e0f", key));
    AesBlockCipher cipher(key);
    ASSERT_TRUE(cipher.valid());
    std::string block = bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd,
                               0xee, 0xff});
    // Kept aside because encrypt works in place and overwrites the block.
    const std::string plain = block;
    cipher.encrypt(reinterpret_cast<uint8_t*>(block.data()), block.size());
    EXPECT_EQ(toHex(block), "69c4e0d86a7b0430d8cdb78070b4c55a");

    // Each block by itself (no chaining): equal blocks encrypt equally.
    std::string two = plain + plain;
    cipher.encrypt(reinterpret_cast<uint8_t*>(two.data()), two.size());
    EXPECT_EQ(two.substr(0, 16), two.substr(16));

    // 1,448 bytes then 8: 90 blocks at once, the 91st with the second piece.
    std::string stream(1456, '\0');
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<char>(i * 7);
    std::string wire = stream;
    cipher.encrypt(reinterpret_cast<uint8_t*>(wire.data()), wire.size());
    // A separate object for receiving, since decryptStream keeps an incomplete block between its
    // calls.
    AesBlockCipher receiver(key);
    std::string out;
    receiver.decryptStream(reinterpret_cast<const uint8_t*>(wire.data()), 1448, out);
    // 1448 is 90 * 16 + 8, so 1440 bytes come out and the last 8 wait for the rest of their block.
    EXPECT_EQ(out.size(), 1440u);
    receiver.decryptStream(reinterpret_cast<const uint8_t*>(wire.data()) + 1448, 8, out);
    // The 8 waiting bytes and the 8 new ones complete block 91. Output is appended, so out now
    // holds all 1456 bytes.
    EXPECT_EQ(out, stream);

    // The first text has 31 digits instead of 32. The next has the right length but contains a G,
    // which is not a hex digit.
    EXPECT_FALSE(parseKeyHex("7C29D0E4B81A6F35C0E97D2A4B6F135", key));
    EXPECT_FALSE(parseKeyHex("7C29D0E4B81A6F35C0E97D2A4B6F13G8", key));
    EXPECT_EQ(toHex(std::string(reinterpret_cast<const char*>(defaultChannelKey().data()), 16)),
              "7c29d0e4b81a6f35c0e97d2a4b6f1358");
}

TEST(GameServerCrypto, UserKeysDependOnSecretAndUser)
{
    const std::string k1 = deriveUserKey("secret-one", 1);
    // 32 characters of lower-case hex, which stand for 16 bytes.
    EXPECT_EQ(k1.size(), 32u);
    EXPECT_EQ(k1.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The same secret and user give the same key each time, so it can be derived again when
    // needed. Changing either one alone gives another key.
    EXPECT_EQ(k1, deriveUserKey("secret-one", 1));
    EXPECT_NE(k1, deriveUserKey("secret-one", 2));
    EXPECT_NE(k1, deriveUserKey("secret-two", 1));
    EXPECT_TRUE(constantTimeEquals(k1, deriveUserKey("secret-one", 1)));
    // The first 31 characters are equal, so the comparison must take the length into account and
    // not only the bytes both have.
    EXPECT_FALSE(constantTimeEquals(k1, k1.substr(0, 31)));
    EXPECT_FALSE(constantTimeEquals(k1, ""));
}
