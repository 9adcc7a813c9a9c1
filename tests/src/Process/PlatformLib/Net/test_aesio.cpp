// The AES layer's block functions against FIPS-197 and OpenSSL, and the
// channel-key setting.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Process/PlatformLib/Net/AESIO.h"
#include "Process/PlatformLib/Net/NetSettings.h"
#include "net_test_layers.h"

using PlatformLib::AESIO;
using PlatformLib::Key128Bit;
using PlatformLib::RCOReference;

namespace {

// Each byte gives two lower-case digits, high half first, so expected texts must be written in
// lower case. Reading through unsigned char matters: 0xe0 as a negative char would index before
// the start of digits.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Reads the digits in pairs: "0a1b" gives the bytes 0x0a and 0x1b. The i + 1 test drops an odd
// last digit, and std::stoi throws on a pair that does not start as a number.
std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Restores the built-in channel key after each test.
class NetAes : public testing::Test {
protected:
    // A failed ASSERT leaves a test body early, so the reset stands here and not just at the end
    // of the test that changes the key.
    void TearDown() override { PlatformLib::ResetChannelKey(); }
};

} // namespace

TEST_F(NetAes, Fips197Example)
{
    const std::string keyBytes = FromHex("000102030405060708090a0b0c0d0e0f");
    RCOReference<AESIO> aes(new AESIO(nullptr, nullptr));
    aes->Create(Key128Bit(reinterpret_cast<const Qv::u8*>(keyBytes.data())));
    std::string block = FromHex("00112233445566778899aabbccddeeff");
    EXPECT_EQ(aes->Encrypt(block.data(), 16), 16);
    EXPECT_EQ(Hex(block), "69c4e0d86a7b0430d8cdb78070b4c55a");
    EXPECT_EQ(aes->Decrypt(block.data(), 16), 16);
    EXPECT_EQ(Hex(block), "00112233445566778899aabbccddeeff");
}

TEST_F(NetAes, BlocksAgreeWithOpenSSLEcb)
{
    // The fixed seed gives the same keys and lengths on each run, so a failing round can be
    // repeated.
    std::mt19937 random(1197u);
    for (int round = 0; round < 50; ++round) {
        Qv::u8 keyBytes[16];
        for (Qv::u8& b : keyBytes)
            b = Qv::u8(random());
        const Key128Bit key(keyBytes);
        RCOReference<AESIO> aes(new AESIO(nullptr, nullptr));
        aes->Create(key);
        // Lengths run from 0 to 199, so some rounds may have no whole block at all.
        const int len = int(random() % 200);
        std::string data(size_t(len), '\0');
        for (char& c : data)
            c = char(random());
        const std::string original = data;
        // Only whole blocks are worked on: a length of 37 gives 32, and the last 5 bytes must come
        // through unchanged.
        const int whole = len / 16 * 16;
        EXPECT_EQ(aes->Encrypt(data.data(), len), whole);
        EXPECT_EQ(data.substr(0, size_t(whole)), net_test::OpenSSLEcb(original.substr(0, size_t(whole)), key, true));
        EXPECT_EQ(data.substr(size_t(whole)), original.substr(size_t(whole))) << "the tail stays";
        // Decrypt gets the full length again and must leave the same plain tail alone; otherwise
        // data would differ from original.
        EXPECT_EQ(aes->Decrypt(data.data(), len), whole);
        EXPECT_EQ(data, original);
    }
}

TEST_F(NetAes, DefaultKeyIsTheChannelKeySetting)
{
    const Key128Bit builtIn(Qv::PureString("7C29D0E4B81A6F35C0E97D2A4B6F1358"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(AESIO::DefaultKey().GetBytes()), 16),
              std::string(reinterpret_cast<const char*>(builtIn.GetBytes()), 16));

    const char* other = "00112233445566778899aabbccddeeff";
    // This key differs from the built-in one, so the refusals below can tell a kept key from one
    // that was reset.
    ASSERT_TRUE(PlatformLib::SetChannelKeyFromText(other));
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(AESIO::DefaultKey().GetBytes()), 16)), other);

    // Other text is refused and the key stays.
    const char* refused[] = {"", "00112233445566778899aabbccddeef", "00112233445566778899aabbccddeeff0",
                             "0011223344556677889 aabbccddeeff", "G0112233445566778899aabbccddeeff",
                             "0x112233445566778899aabbccddeeff"};
    // Among the refused texts are 31 and 33 digits, and texts of 32 characters that hold a space,
    // a G or an x: the length and the characters both count.
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PlatformLib::SetChannelKeyFromText(text));
        EXPECT_TRUE(AESIO::DefaultKey().IsValid());
        EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(AESIO::DefaultKey().GetBytes()), 16)), other);
    }
    PlatformLib::ResetChannelKey();
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(AESIO::DefaultKey().GetBytes()), 16)),
              "7c29d0e4b81a6f35c0e97d2a4b6f1358");
}

TEST_F(NetAes, SendRefusesBytesThatAreNotWholeBlocks)
{
    RCOReference<AESIO> aes(new AESIO(nullptr, nullptr));
    aes->Create(AESIO::DefaultKey());
    std::string data(20, 'p');
    // 20 is not a multiple of 16, so the call answers 5 and leaves the data as it was. The 16
    // bytes below pass that check and get as far as the absent lower layer, which answers 4.
    EXPECT_EQ(aes->NIOSend(data.data(), 20), 5);
    EXPECT_EQ(data, std::string(20, 'p'));
    EXPECT_EQ(aes->NIOSend(data.data(), 16), 4) << "no lower neighbour";
}
