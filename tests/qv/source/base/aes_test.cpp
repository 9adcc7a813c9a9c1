/*
 * Checks the AES-128 block and CBC functions against published example vectors and against
 * OpenSSL, which serves as an independent reference. The block tests first expand a key into
 * separate encrypt and decrypt schedules, then transform 16-byte blocks in place. The CBC tests
 * pass the raw key and a byte length, and work on buffers that may end in a partial block. Inputs
 * come from hex strings or from seeded generators, so a failure repeats with the same data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <openssl/evp.h>
#include <random>
#include <vector>

#include "base/aes.h"

namespace {

std::vector<Qv::u8> aesTestHex(const char* hex)
{
    std::vector<Qv::u8> out;
    // The second digit is tested after the first, so the loop stops at the terminator and drops an
    // unpaired last digit: "abc" gives the single byte 0xab.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        out.push_back(Qv::u8(std::strtoul(pair, nullptr, 16)));
    }
    return out;
}

std::vector<Qv::u8> aesTestRandomBytes(size_t n, unsigned seed)
{
    // The standard fixes the output sequence of mt19937, so a seed names the same bytes with any
    // standard library.
    std::mt19937 gen(seed);
    std::vector<Qv::u8> v(n);
    for (auto& b : v) {
        b = Qv::u8(gen());
    }
    return v;
}

// OpenSSL AES-128 without padding: CBC with an all-zero IV, or ECB.
std::vector<Qv::u8> aesTestOpenSsl(const std::vector<Qv::u8>& in, const Qv::u8* key, bool encrypt, bool cbc)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    unsigned char iv[16] = {};
    EVP_CipherInit_ex(ctx, cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb(), nullptr, key, cbc ? iv : nullptr,
                      encrypt ? 1 : 0);
    // With padding off the final call adds no block, so the output is as long as the input.
    // Callers must pass a multiple of 16 bytes, otherwise the final call fails.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // EVP_CipherUpdate may write up to one block more than its input length, hence the 16 spare
    // bytes that the resize below trims off.
    std::vector<Qv::u8> out(in.size() + 16);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), int(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(n + m));
    return out;
}

} // namespace

TEST(Aes128Block, Fips197AppendixC1)
{
    auto key = aesTestHex("000102030405060708090a0b0c0d0e0f");
    auto plain = aesTestHex("00112233445566778899aabbccddeeff");
    auto cipher = aesTestHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    Qv::u8 enc[Qv::AES128_SCHEDULE_SIZE];
    Qv::u8 dec[Qv::AES128_SCHEDULE_SIZE];
    Qv::aes128CalculateCryptKey(key.data(), enc);
    Qv::aes128CalculateDecryptKey(key.data(), dec);
    std::vector<Qv::u8> block = plain;
    Qv::aes128CryptWithCryptKey(block.data(), enc);
    EXPECT_EQ(block, cipher);
    // Decryption starts from the block just encrypted, so a failure in the first check usually
    // makes this one fail too.
    Qv::aes128DecryptWithDecryptKey(block.data(), dec);
    EXPECT_EQ(block, plain);
}

TEST(Aes128Block, KeyExpansionOfFips197AppendixA1)
{
    auto key = aesTestHex("2b7e151628aed2a6abf7158809cf4f3c");
    Qv::u8 enc[Qv::AES128_SCHEDULE_SIZE];
    Qv::aes128CalculateCryptKey(key.data(), enc);
    // The schedule is 11 round keys of 16 bytes, 176 in all. Round key 0 is the key itself, bytes
    // 16 to 19 are the first derived word, and bytes 160 to 175 are the last round key.
    EXPECT_EQ(std::vector<Qv::u8>(enc, enc + 16), key);
    EXPECT_EQ(std::vector<Qv::u8>(enc + 16, enc + 20), aesTestHex("a0fafe17"));
    EXPECT_EQ(std::vector<Qv::u8>(enc + 160, enc + 176), aesTestHex("d014f9a8c9ee2589e13f0cc8b6630ca6"));
}

TEST(Aes128Block, MatchesOpenSslEcbOnRandomKeysAndBlocks)
{
    for (unsigned seed = 0; seed < 20; ++seed) {
        // Keys use seeds 100 to 119 and data uses 200 to 219, so the two never share a byte
        // stream.
        auto key = aesTestRandomBytes(16, 100 + seed);
        auto data = aesTestRandomBytes(16 * 8, 200 + seed);
        auto expected = aesTestOpenSsl(data, key.data(), true, false);
        Qv::u8 enc[Qv::AES128_SCHEDULE_SIZE];
        Qv::u8 dec[Qv::AES128_SCHEDULE_SIZE];
        Qv::aes128CalculateCryptKey(key.data(), enc);
        Qv::aes128CalculateDecryptKey(key.data(), dec);
        std::vector<Qv::u8> work = data;
        // ECB treats blocks independently, so eight separate single-block calls must equal one
        // OpenSSL call over 128 bytes.
        for (size_t i = 0; i < work.size(); i += 16) {
            Qv::aes128CryptWithCryptKey(work.data() + i, enc);
        }
        EXPECT_EQ(work, expected);
        for (size_t i = 0; i < work.size(); i += 16) {
            Qv::aes128DecryptWithDecryptKey(work.data() + i, dec);
        }
        EXPECT_EQ(work, data);
    }
}

TEST(Aes128Cbc, PartialFinalBlockStaysUnchanged)
{
    auto key = aesTestHex("000102030405060708090a0b0c0d0e0f");
    auto data = aesTestRandomBytes(20, 7);
    std::vector<Qv::u8> work = data;
    Qv::aes128CbcCrypt(work.data(), 20, key.data());
    // With a zero IV the first block is plain AES.
    std::vector<Qv::u8> first(data.begin(), data.begin() + 16);
    // CBC XORs the first block with the IV, and XOR with zeros changes nothing, so ECB can supply
    // the expected value. The remaining 4 of the 20 bytes must come through as plain input.
    EXPECT_EQ(std::vector<Qv::u8>(work.begin(), work.begin() + 16), aesTestOpenSsl(first, key.data(), true, false));
    EXPECT_EQ(std::vector<Qv::u8>(work.begin() + 16, work.end()), std::vector<Qv::u8>(data.begin() + 16, data.end()));
    Qv::aes128CbcDecrypt(work.data(), 20, key.data());
    EXPECT_EQ(work, data);

    // Less than one block is left alone entirely.
    std::vector<Qv::u8> tiny(data.begin(), data.begin() + 15);
    Qv::aes128CbcCrypt(tiny.data(), 15, key.data());
    EXPECT_EQ(tiny, std::vector<Qv::u8>(data.begin(), data.begin() + 15));
}

TEST(Aes128Cbc, MatchesOpenSslOnRandomData)
{
    for (unsigned seed = 0; seed < 10; ++seed) {
        auto key = aesTestRandomBytes(16, 300 + seed);
        // Lengths run from 16 bytes (seed 0) to 5353 (seed 9). Seed 1 gives 16 * 38 + 1 = 609, of
        // which 608 bytes form whole blocks and one is the untouched tail.
        size_t length = 16 * (1 + seed * 37) + seed % 16;
        auto data = aesTestRandomBytes(length, 400 + seed);
        size_t whole = length / 16 * 16;
        std::vector<Qv::u8> blocks(data.begin(), data.begin() + long(whole));
        auto expected = aesTestOpenSsl(blocks, key.data(), true, true);

        std::vector<Qv::u8> work = data;
        Qv::aes128CbcCrypt(work.data(), Qv::s32(length), key.data());
        EXPECT_EQ(std::vector<Qv::u8>(work.begin(), work.begin() + long(whole)), expected);
        EXPECT_TRUE(std::equal(work.begin() + long(whole), work.end(), data.begin() + long(whole)));
        // Decrypting the reference output again confirms that the helper itself works in both
        // directions.
        EXPECT_EQ(aesTestOpenSsl(expected, key.data(), false, true), blocks);
        Qv::aes128CbcDecrypt(work.data(), Qv::s32(length), key.data());
        EXPECT_EQ(work, data);
    }
}
