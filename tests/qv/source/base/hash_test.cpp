/*
 * Checks the CRC-32, SHA-256 and Jenkins hashes against known answers, against zlib and OpenSSL,
 * and against themselves. Most tests hash the same bytes in one call and again in pieces through
 * an accumulator object, and expect equal results whatever the split. Input comes from a generator
 * with fixed seeds, so a failure repeats on the next run. Where a reference library is available
 * the two helpers bring its digest and the tested one into the same form, a vector of eight words.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <openssl/sha.h>
#include <random>
#include <vector>
#include <zlib.h>

#include "base/crc32.h"
#include "base/jenkins.h"
#include "base/memoryinputstream.h"
#include "base/sha256.h"

namespace {

// Each byte is the low 8 bits of one draw. The standard fixes the sequence of mt19937 for a given
// seed, so the data is the same on every platform.
std::vector<Qv::u8> hashTestRandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<Qv::u8> v(n);
    for (auto& b : v) {
        b = Qv::u8(gen());
    }
    return v;
}

std::vector<Qv::u32> hashTestOpenSslSha256(const Qv::u8* data, size_t n)
{
    unsigned char md[32];
    SHA256(data, n, md);
    std::vector<Qv::u32> words(8);
    for (int i = 0; i < 8; ++i) {
        // OpenSSL delivers bytes, most significant first, while getValue delivers words. The bytes
        // ba 78 16 bf become the word 0xba7816bf.
        words[i] = (Qv::u32(md[4 * i]) << 24) | (Qv::u32(md[4 * i + 1]) << 16) | (Qv::u32(md[4 * i + 2]) << 8)
            | Qv::u32(md[4 * i + 3]);
    }
    return words;
}

// Takes the digest by const reference, so reading a value cannot be a step that finishes or resets
// it.
std::vector<Qv::u32> hashTestDigest(const Qv::Sha256& h)
{
    std::vector<Qv::u32> words(8);
    h.getValue(words.data());
    return words;
}

} // namespace

TEST(Crc32Check, StandardCheckValueAndNoBytes)
{
    const char* digits = "123456789";
    EXPECT_EQ(Qv::crc32(digits, 9), 0xCBF43926u);
    EXPECT_EQ(Qv::crc32b(digits, 9), 0xCBF43926u);
    // The kernel works on the raw register: the caller passes all ones to start and inverts the
    // result at the end.
    EXPECT_EQ(~Qv::crc32Kernel(digits, 9, 0xFFFFFFFFu), 0xCBF43926u);
    EXPECT_EQ(Qv::crc32(digits, 0), 0u);
    EXPECT_EQ(Qv::crc32b(digits, 0), 0u);
    // A negative length is treated as no bytes, giving the same 0 as an empty input.
    EXPECT_EQ(Qv::crc32(digits, -5), 0u);
    EXPECT_EQ(Qv::crc32(nullptr, 0), 0u);
    EXPECT_EQ(Qv::crc32Table[0], 0u);
    // In the reflected table, index 128 is shifted right seven times to 1, and the eighth step
    // shifts that bit out and leaves the polynomial alone.
    EXPECT_EQ(Qv::crc32Table[128], 0xEDB88320u);

    Qv::Crc32 acc;
    EXPECT_EQ(acc.getValue(), 0u);
    acc.add_u8('1');
    // The integer forms feed their low byte first, so '2' | '3' << 8 adds '2' and then '3'. The
    // four calls supply 1 + 2 + 4 + 2 = 9 bytes, the same digits as above.
    acc.add_u16(Qv::u16('2' | ('3' << 8)));
    acc.add_u32(Qv::u32('4') | (Qv::u32('5') << 8) | (Qv::u32('6') << 16) | (Qv::u32('7') << 24));
    acc.add("89", 2);
    EXPECT_EQ(acc.getValue(), 0xCBF43926u);
}

TEST(Crc32Check, MatchesZlibAtEveryAlignmentAndLength)
{
    // Large enough for the longest length at the highest offset: 65536 + 7 bytes.
    auto data = hashTestRandomBytes(70000, 1);
    for (int offset = 0; offset < 8; ++offset) {
        for (int length : {0, 1, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000, 4096, 65536}) {
            const Qv::u8* p = data.data() + offset;
            // The global crc32 is zlib's. It starts from 0 because it does both inversions itself.
            Qv::u32 expected = Qv::u32(::crc32(0L, p, uInt(length)));
            EXPECT_EQ(Qv::crc32(p, length), expected) << offset << " " << length;
            EXPECT_EQ(Qv::crc32b(p, length), expected) << offset << " " << length;
        }
    }
    // Folded in uneven pieces.
    Qv::u32 running = 0xFFFFFFFFu;
    Qv::Crc32 acc;
    size_t pos = 0;
    // Piece sizes run 1, 4, 13, 40, 121, 364, 84 and so on. The final + 1 keeps them from reaching
    // 0, which would loop forever, and the modulus keeps them at 1009 or less.
    for (int piece = 1; pos < data.size(); piece = piece * 3 % 1009 + 1) {
        int n = int(std::min<size_t>(size_t(piece), data.size() - pos));
        // The register is carried from piece to piece without inversion; inverting it once after
        // the last piece gives the usual value.
        running = Qv::crc32Kernel(data.data() + pos, n, running);
        acc.add(data.data() + pos, n);
        pos += size_t(n);
    }
    Qv::u32 whole = Qv::u32(::crc32(0L, data.data(), uInt(data.size())));
    EXPECT_EQ(~running, whole);
    EXPECT_EQ(acc.getValue(), whole);
}

TEST(Crc32Check, OverAStream)
{
    auto data = hashTestRandomBytes(10000, 6);
    Qv::MemoryInputStream stream(data.data(), Qv::s32(data.size()));
    // Starts at a value that is not the answer, so the 0 below proves that reading no bytes still
    // stores a result.
    Qv::u32 result = 1;
    EXPECT_TRUE(Qv::crc32(stream, 0, result));
    EXPECT_EQ(result, 0u);
    // More than one chunk, then the rest of the stream.
    EXPECT_TRUE(Qv::crc32(stream, 9000, result));
    EXPECT_EQ(result, Qv::u32(::crc32(0L, data.data(), 9000)));
    EXPECT_EQ(stream.position(), 9000);
    // Fewer bytes than asked: false and the result untouched.
    result = 7;
    // Only 1000 bytes are left after the first 9000, one fewer than asked.
    EXPECT_FALSE(Qv::crc32(stream, 1001, result));
    EXPECT_EQ(result, 7u);
}

TEST(Sha256Digest, KnownAnswers)
{
    struct Case {
        const char* text;
        Qv::u32 words[8];
    };
    // The third text is 56 bytes long. With one marker byte and the 8-byte length it no longer
    // fits a 64-byte block, so it exercises padding that spills into a second one.
    const Case cases[] = {
        {"abc", {0xba7816bfu, 0x8f01cfeau, 0x414140deu, 0x5dae2223u, 0xb00361a3u, 0x96177a9cu, 0xb410ff61u, 0xf20015adu}},
        {"", {0xe3b0c442u, 0x98fc1c14u, 0x9afbf4c8u, 0x996fb924u, 0x27ae41e4u, 0x649b934cu, 0xa495991bu, 0x7852b855u}},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         {0x248d6a61u, 0xd20638b8u, 0xe5c02693u, 0x0c3e6039u, 0xa33ce459u, 0x64ff2167u, 0xf6ecedd4u, 0x19db06c1u}},
    };
    for (const auto& c : cases) {
        Qv::s32 n = Qv::s32(std::strlen(c.text));
        Qv::u32 one[8];
        Qv::sha256(one, c.text, n);
        Qv::Sha256 bytewise;
        for (Qv::s32 i = 0; i < n; ++i) {
            bytewise.add_u8(Qv::u8(c.text[i]));
        }
        Qv::u32 two[8];
        bytewise.getValue(two);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(one[i], c.words[i]) << c.text << " word " << i;
            EXPECT_EQ(two[i], c.words[i]) << c.text << " word " << i;
        }
    }
}

TEST(Sha256Digest, PiecesOfAnySizeMatchOpenSsl)
{
    auto data = hashTestRandomBytes(5000, 2);
    // Padding takes at least 9 bytes, so 55 is the longest input that ends in its first block and
    // 56 the shortest that needs another; 119 and 120 are the same pair one block later.
    for (size_t length : {size_t(0), size_t(55), size_t(56), size_t(63), size_t(64), size_t(65), size_t(119),
                          size_t(120), size_t(128), size_t(5000)}) {
        auto expected = hashTestOpenSslSha256(data.data(), length);
        Qv::u32 one[8];
        Qv::sha256(one, data.data(), Qv::s32(length));
        EXPECT_EQ(std::vector<Qv::u32>(one, one + 8), expected) << length;
        // Sizes below, at and above the 64-byte block make pieces end inside a block, on its edge
        // and beyond it. For length 0 the loop adds nothing and the digest of no input is
        // compared.
        for (size_t piece : {size_t(1), size_t(7), size_t(63), size_t(64), size_t(100)}) {
            Qv::Sha256 h;
            for (size_t pos = 0; pos < length; pos += piece) {
                h.add(data.data() + pos, Qv::s32(std::min(piece, length - pos)));
            }
            EXPECT_EQ(hashTestDigest(h), expected) << length << " in pieces of " << piece;
        }
    }
}

TEST(Sha256Digest, ValueDoesNotEndTheRunningDigest)
{
    auto data = hashTestRandomBytes(300, 3);
    Qv::Sha256 h;
    h.add(data.data(), 100);
    // Reading the value must leave the running state unpadded; otherwise the 200 bytes added next
    // would not continue the first 100.
    EXPECT_EQ(hashTestDigest(h), hashTestOpenSslSha256(data.data(), 100));
    h.add(data.data() + 100, 200);
    EXPECT_EQ(hashTestDigest(h), hashTestOpenSslSha256(data.data(), 300));
}

TEST(JenkinsHash, StreamingEqualsOneBlockAndWordsAreLittleEndian)
{
    auto data = hashTestRandomBytes(200, 4);
    // The lengths lie around multiples of the 12-byte block, where a partly filled block turns
    // into a mixed one.
    for (Qv::s32 length : {0, 1, 11, 12, 13, 24, 25, 199}) {
        Qv::JenkinsHasher whole;
        whole.add(data.data(), length);
        Qv::JenkinsHasher bytes;
        for (Qv::s32 i = 0; i < length; ++i) {
            bytes.add_u8(data[size_t(i)]);
        }
        Qv::JenkinsHasher pieces;
        // Five does not divide 12, so pieces straddle block edges.
        for (Qv::s32 pos = 0; pos < length; pos += 5) {
            pieces.add(data.data() + pos, std::min(5, length - pos));
        }
        // The internal words are compared before any finishing step, so a difference in how blocks
        // are filled cannot hide behind the final mix.
        EXPECT_EQ(bytes.a, whole.a);
        EXPECT_EQ(bytes.b, whole.b);
        EXPECT_EQ(bytes.c, whole.c);
        EXPECT_EQ(pieces.getValue(), whole.getValue());
        EXPECT_EQ(whole.getTotal(), Qv::u32(length));
        Qv::u64 v64 = Qv::JenkinsHasher::value64(data.data(), length);
        // The low half of the 64-bit value is the 32-bit hash.
        EXPECT_EQ(Qv::u32(v64), whole.getValue()) << length;
    }
    Qv::JenkinsHasher w;
    w.add_u32(0x04030201u);
    Qv::JenkinsHasher b;
    const Qv::u8 seq[4] = {1, 2, 3, 4};
    b.add(seq, 4);
    EXPECT_EQ(w.a, b.a);
    // a starts at 0x9E3779B9 and takes the first four bytes, lowest first: 1, 2, 3, 4 add
    // 0x04030201.
    EXPECT_EQ(w.a, 0x9E3779B9u + 0x04030201u);
    EXPECT_EQ(w.getValue(), b.getValue());
}

TEST(JenkinsHash, FinishAddsLengthAndMixes)
{
    // Nine bytes: two words of a and b filled, one byte into c, no block mixed yet.
    const Qv::u8 bytes[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    Qv::JenkinsHasher h;
    h.add(bytes, 9);
    EXPECT_EQ(h.a, 0x9E3779B9u + 1);
    EXPECT_EQ(h.b, 0x9E3779B9u + 2);
    EXPECT_EQ(h.c, 3u);
    // The total length goes into the top byte of c, above the data: 3 + 0x09000000 = 0x09000003
    // before the last mix. The members of h are copied first because getValue is compared with
    // them below.
    Qv::u32 a = h.a, b = h.b, c = h.c + (9u << 24);
    Qv::JenkinsHasher::mix(a, b, c);
    EXPECT_EQ(h.getValue(), c);
    // The 64-bit form keeps b as the upper half instead of dropping it.
    EXPECT_EQ(Qv::JenkinsHasher::value64(bytes, 9), (Qv::u64(b) << 32) | c);
    // Twelve bytes mix the block as soon as it is full.
    Qv::JenkinsHasher full;
    const Qv::u8 twelve[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    full.add(twelve, 12);
    Qv::u32 x = 0x9E3779B9u + 1, y = 0x9E3779B9u + 2, z = 3;
    Qv::JenkinsHasher::mix(x, y, z);
    EXPECT_EQ(full.a, x);
    EXPECT_EQ(full.b, y);
    EXPECT_EQ(full.c, z);
}

TEST(JenkinsHash, FastHashDependsOnEveryByte)
{
    auto data = hashTestRandomBytes(64, 5);
    for (Qv::s32 length = 0; length <= 40; ++length) {
        Qv::u32 base = Qv::fastJenkinsHash(data.data(), length);
        // Unaligned data gives the same value.
        std::vector<Qv::u8> shifted(size_t(length) + 1);
        // Starting one byte into the buffer makes at least one of the two addresses unaligned for
        // word reads.
        std::memcpy(shifted.data() + 1, data.data(), size_t(length));
        EXPECT_EQ(Qv::fastJenkinsHash(shifted.data() + 1, length), base);
        for (Qv::s32 i = 0; i < length; ++i) {
            std::vector<Qv::u8> changed(data.begin(), data.begin() + length);
            // A single flipped bit in one byte at a time: a byte skipped by the tail handling
            // would leave the hash equal to base.
            changed[size_t(i)] ^= 0x01;
            EXPECT_NE(Qv::fastJenkinsHash(changed.data(), length), base) << "length " << length << " byte " << i;
        }
    }
    // The length takes part: trailing zero bytes change the value.
    const Qv::u8 zeros[8] = {};
    EXPECT_NE(Qv::fastJenkinsHash(zeros, 3), Qv::fastJenkinsHash(zeros, 4));
}
