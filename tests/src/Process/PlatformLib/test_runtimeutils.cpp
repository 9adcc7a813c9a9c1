/*
 * Tests the platform library's helpers for byte order, tokens, hex, rounding and XOR, then its
 * MD5, Hash and zlib stream classes. The small functions are checked against literal values, while
 * the digests and compressed data are also compared with what OpenSSL and zlib produce. The util
 * functions at the top turn library strings and buffers into std::string so that results can be
 * compared directly. The stream tests follow one order: add input, mark the last buffer, call
 * Process, then read the output buffer.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Hash.h"
#include "Process/PlatformLib/MD5.h"
#include "Process/PlatformLib/Utils.h"
#include "Process/PlatformLib/ZLibStream.h"
#include "base/random.h"

using PlatformLib::DataBuffer;
using PlatformLib::PPtr;
using PlatformLib::RCOReference;
using PlatformLib::ReadBuffer;
using PlatformLib::WriteBuffer;
using PlatformLib::ZLibStream;

namespace {

// Copies by length and does not look for a terminator. An empty string takes the other branch, so
// chars() is not used for it.
std::string utilText(const Qv::PureString& s)
{
    return s.length() > 0 ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

// Runs Tokenize and copies the tokens out, so that a whole result can be compared with one
// expected vector.
std::vector<std::string> utilTokens(const char* text, const char* separators, char quote)
{
    Qv::DynamicArray<Qv::PureString> tokens;
    PlatformLib::Tokenize(Qv::PureString(text), Qv::PureString(separators), quote, tokens);
    std::vector<std::string> out;
    for (const Qv::PureString& t : tokens)
        out.push_back(utilText(t));
    return out;
}

// Relies on the MD5 object's conversion to a string, which gives 32 uppercase hex digits.
std::string utilMd5Hex(const std::string& data)
{
    PlatformLib::MD5 md5;
    md5.CalcDigest(data.data(), static_cast<int>(data.size()));
    return utilText(static_cast<Qv::String>(md5));
}

// Compressible bytes: words from a small vocabulary in a random order.
std::string utilSampleData(size_t size)
{
    // The fixed seed gives the same data on every run, so a failure can be repeated. Whole words
    // are added until the size is reached and the resize cuts the last one, so the result has
    // exactly the requested length.
    static const char* const kWords[] = {"flipper ", "bumper ", "ramp ", "spinner ", "0123 ", "magnet\n"};
    Qv::GoodRandom random(99);
    std::string data;
    while (data.size() < size)
        data += kWords[random.getU32(5)];
    data.resize(size);
    return data;
}

std::string utilBufferText(const DataBuffer& buffer)
{
    return std::string(buffer.GetData(), static_cast<size_t>(buffer.GetLength()));
}

RCOReference<DataBuffer> utilBuffer(const std::string& bytes)
{
    return DataBuffer::Copy(bytes.data(), static_cast<int>(bytes.size()));
}

// Feeds all the input as one final buffer and inflates it in one call. A failure comes back as the
// text <failed>, which differs from all the sample data, so callers can compare either outcome
// with EXPECT_EQ.
std::string utilInflateAll(const std::string& compressed, bool raw)
{
    RCOReference<ZLibStream> stream(new ZLibStream(false, 0, raw));
    stream->AddInputBuffer(utilBuffer(compressed));
    stream->SetLastInput(true);
    RCOReference<WriteBuffer> out(new WriteBuffer());
    if (!stream->Process(out, false))
        return "<failed>";
    return utilBufferText(*out);
}

} // namespace

TEST(PlatformUtils, ByteOrder)
{
    // The swapped values hold on a little-endian host, where network order reverses the bytes.
    EXPECT_EQ(PlatformLib::ToNBOUI32(0x04030201u), 0x01020304u);
    EXPECT_EQ(PlatformLib::FromNBOUI32(0x04030201u), 0x01020304u);
    EXPECT_EQ(PlatformLib::ToNBOUI16(0x0102), 0x0201);
    // As 16 bits, -2 is 0xFFFE, and swapping its two bytes gives 0xFEFF.
    EXPECT_EQ(PlatformLib::ToNBOI16(-2), static_cast<Qv::s16>(0xFEFF));
    EXPECT_EQ(PlatformLib::ToNBOI32(1), 0x01000000);
    EXPECT_EQ(PlatformLib::ToNBOUI64(0x0807060504030201ull), 0x0102030405060708ull);
    EXPECT_EQ(PlatformLib::FromNBOI64(PlatformLib::ToNBOI64(-5)), -5);
    // The floating-point versions hand the value back unchanged. With its bytes swapped, 1.0f
    // (0x3F800000) would become 0x0000803F, a tiny number.
    EXPECT_EQ(PlatformLib::ToNBOF32(1.0f), 1.0f);
    EXPECT_EQ(PlatformLib::FromNBOF64(2.5), 2.5);
    // Little-endian conversions are the identity on such a host.
    EXPECT_EQ(PlatformLib::ToLEUI64(0x1122334455667788ull), 0x1122334455667788ull);
    EXPECT_EQ(PlatformLib::FromLEUI16(0x1234), 0x1234);
}

TEST(PlatformUtils, TokenizeCases)
{
    // Adjacent separators yield no empty token between them.
    EXPECT_EQ(utilTokens("a,,b", ",", '"'), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(utilTokens("\"x,y\",z", ",", '"'), (std::vector<std::string>{"x,y", "z"}));
    EXPECT_EQ(utilTokens("plain", ",", '"'), (std::vector<std::string>{"plain"}));
    EXPECT_TRUE(utilTokens("", ",", '"').empty());
    EXPECT_EQ(utilTokens("a b\tc", " \t", '"'), (std::vector<std::string>{"a", "b", "c"}));
    // Quotes inside a token stay; an unbalanced quote takes the rest.
    EXPECT_EQ(utilTokens("a\"b\"c,d", ",", '"'), (std::vector<std::string>{"a\"b\"c", "d"}));
    EXPECT_EQ(utilTokens("a,\"b,c", ",", '"'), (std::vector<std::string>{"a", "\"b,c"}));
    // A lone quote is not stripped into nothing.
    EXPECT_EQ(utilTokens("\"", ",", '"'), (std::vector<std::string>{"\""}));
    // With no separators the whole text is one token.
    EXPECT_EQ(utilTokens("a,b", "", '"'), (std::vector<std::string>{"a,b"}));

    // The output is emptied first.
    Qv::DynamicArray<Qv::PureString> tokens;
    PlatformLib::Tokenize(Qv::PureString("1,2"), Qv::PureString(","), '"', tokens);
    PlatformLib::Tokenize(Qv::PureString("3"), Qv::PureString(","), '"', tokens);
    ASSERT_EQ(tokens.getCount(), 1);
    EXPECT_EQ(utilText(tokens[0]), "3");
}

TEST(PlatformUtils, HexParsingAndPrinting)
{
    EXPECT_EQ(PlatformLib::ParseHex("0xff"), 255u);
    EXPECT_EQ(PlatformLib::ParseHex("FF"), 255u);
    EXPECT_EQ(PlatformLib::ParseHex("0x"), 0u);
    EXPECT_EQ(PlatformLib::ParseHex(""), 0u);
    EXPECT_EQ(PlatformLib::ParseHex("0"), 0u);
    // Only the lowercase 0x is skipped as a prefix. An uppercase X is taken as a digit worth 40,
    // since its code 88 less 48 is 40, so the result is 10256 and not 16.
    EXPECT_EQ(PlatformLib::ParseHex("0X10"), ((0u * 16 + 40) * 16 + 1) * 16 + 0);
    EXPECT_EQ(PlatformLib::ParseHex("123456789abcdef0"), 0x123456789abcdef0ull);
    // Seventeen digits overflow 64 bits: the leading 1 is shifted out and only the last digit
    // remains.
    EXPECT_EQ(PlatformLib::ParseHex("10000000000000001"), 1u);
    EXPECT_EQ(PlatformLib::ParseHexChr('X'), 40);
    EXPECT_EQ(PlatformLib::ParseHexChr('f'), 15);
    // Characters that are not hex digits are not refused. A space gives 32 - 48 = -16, which wraps
    // to 240 in a byte.
    EXPECT_EQ(PlatformLib::ParseHexChr(' '), static_cast<Qv::u8>(32 - 48));

    const char bytes[] = {0x0A, static_cast<char>(0xFF)};
    EXPECT_EQ(utilText(PlatformLib::PrintHex(bytes, 2, false)), "0AFF");
    // In spaced form each byte is followed by a space, the last one included, so two bytes give
    // six characters.
    EXPECT_EQ(utilText(PlatformLib::PrintHex(bytes, 2, true)), "0A FF ");
    EXPECT_EQ(PlatformLib::PrintHex(bytes, 0, false).length(), 0);
    EXPECT_EQ(PlatformLib::PrintHex(bytes, -3, true).length(), 0);
}

TEST(PlatformUtils, ReplaceStrLeftAndRound)
{
    char text[] = "a.b.c";
    // The replacement is made in the caller's array, which must therefore be writable; the result
    // is the number of characters changed.
    EXPECT_EQ(PlatformLib::Replace(Qv::PureString(text, 5), '.', '/'), 2);
    EXPECT_STREQ(text, "a/b/c");

    EXPECT_EQ(utilText(PlatformLib::StrLeft("abc", 5)), "abc");
    EXPECT_EQ(utilText(PlatformLib::StrLeft("abc", 2)), "ab");
    EXPECT_EQ(PlatformLib::StrLeft("abc", -1).length(), 0);

    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Values beyond the 64-bit
    // range stop at its limits, and NaN gives 0.
    const struct {
        double value;
        Qv::s64 expected;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {0.0, 0}, {0.4, 0}, {-0.4, 0}, {1.49, 1}, {1e30, INT64_MAX}, {-1e30, INT64_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(PlatformLib::Round(c.value), c.expected) << c.value;
    EXPECT_EQ(PlatformLib::Round(std::nan("")), 0);
}

TEST(PlatformUtils, RndXorUsesTheKeyStreamAndUndoesItself)
{
    const std::string original = "stored secret bytes!!";
    std::string data = original;
    PlatformLib::RndXor(data.data(), static_cast<int>(data.size()), 0x1234u);
    EXPECT_NE(data, original);

    // A generator with the same seed shows which bytes were used: the first 32-bit output is
    // applied lowest byte first, so data[0] meets bits 0 to 7 and data[3] bits 24 to 31.
    Qv::GoodRandom random;
    random.setSeed(0x1234u);
    const Qv::u32 first = random.getU32();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<unsigned char>(data[i] ^ original[i]), static_cast<unsigned char>(first >> (8 * i)));

    // The same seed produces the same key stream again, and a second XOR with it cancels the
    // first. The text is 21 bytes long, so this also covers a length that is not a multiple of
    // four.
    PlatformLib::RndXor(data.data(), static_cast<int>(data.size()), 0x1234u);
    EXPECT_EQ(data, original);
}

TEST(PlatformMD5, KnownDigestsAndOpenSslAgreement)
{
    EXPECT_EQ(utilMd5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(utilMd5Hex("a"), "0CC175B9C0F1B6A831C399E269772661");
    EXPECT_EQ(utilMd5Hex("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
    EXPECT_EQ(utilMd5Hex("abcdefghijklmnopqrstuvwxyz"), "C3FCD3D76192E4007DFB496CCA67E13B");
    EXPECT_EQ(utilMd5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57EDF4A22BE3C955AC49DA2E2107B67A");

    // Lengths around the padding boundaries, against OpenSSL.
    const std::string data = utilSampleData(1000);
    // MD5 padding needs one marker byte and eight length bytes. At 55 bytes that makes exactly one
    // 64-byte block, while 56 needs a second block; 119 and 120 repeat this one block later.
    for (int length : {55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
        unsigned char digest[16];
        unsigned int size = 0;
        ASSERT_EQ(EVP_Digest(data.data(), static_cast<size_t>(length), digest, &size, EVP_md5(), nullptr), 1);
        PlatformLib::MD5 md5;
        md5.CalcDigest(data.data(), length);
        EXPECT_EQ(std::memcmp(md5.GetDigest(), digest, 16), 0) << length;
    }

    // The 64-bit fold of the empty digest.
    PlatformLib::MD5 empty;
    empty.CalcDigest(nullptr, 0);
    // The fold adds the two halves of the digest, each read as a little-endian 64-bit number:
    // D41D8CD98F00B204 becomes 0x04B2008FD98C1DD4.
    EXPECT_EQ(static_cast<unsigned long long>(empty), 0x04B2008FD98C1DD4ull + 0x7E42F8EC980980E9ull);
}

TEST(PlatformHash, ValueIsTheRunningDigestAndStoresWordsLittleEndian)
{
    PlatformLib::Hash hash;
    // With nothing added, the folded value is 0 and not the digest of empty input.
    EXPECT_EQ(hash.GetAsU32(), 0u);
    hash.Add("ab", 2);
    hash.Add("c", 1);
    // These words are the SHA-256 digest of "abc". The text was added in two parts, so the split
    // must not affect the value.
    const Qv::u32 expected[8] = {0xba7816bf, 0x8f01cfea, 0x414140de, 0x5dae2223,
                                 0xb00361a3, 0x96177a9c, 0xb410ff61, 0xf20015ad};
    EXPECT_EQ(std::memcmp(hash.GetValue(), expected, sizeof(expected)), 0);
    // The 32-bit form is the XOR of all eight words.
    Qv::u32 folded = 0;
    for (Qv::u32 w : expected)
        folded ^= w;
    EXPECT_EQ(hash.GetAsU32(), folded);

    char bytes[32];
    hash.GetBytes(bytes);
    // The first word, 0xba7816bf, is stored lowest byte first as bf 16 78 ba.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xbf);
    EXPECT_EQ(static_cast<unsigned char>(bytes[3]), 0xba);

    // Read takes the stored form back; Add then changes nothing.
    RCOReference<DataBuffer> stored = DataBuffer::Copy(bytes, 32);
    ReadBuffer reader(stored);
    PlatformLib::Hash read;
    read.Read(reader);
    EXPECT_TRUE(read.IsRead());
    EXPECT_EQ(reader.GetPosition(), 32);
    EXPECT_EQ(PlatformLib::Hash::Compare(read, hash), 0);
    read.Add("more", 4);
    EXPECT_EQ(PlatformLib::Hash::Compare(read, hash), 0);

    PlatformLib::Hash other;
    other.Add("abd", 3);
    const int order = PlatformLib::Hash::Compare(hash, other);
    EXPECT_NE(order, 0);
    EXPECT_EQ(PlatformLib::Hash::Compare(other, hash), -order);
    // Compare returns exactly 1 or -1 here, decided by the first words as numbers and not by their
    // stored bytes.
    EXPECT_EQ(order, hash.GetValue()[0] > other.GetValue()[0] ? 1 : -1);

    // A short reader leaves the missing bytes zero.
    ReadBuffer shortReader = ReadBuffer::Attach("\x01\x02", 2);
    PlatformLib::Hash partial;
    partial.Read(shortReader);
    // The bytes 01 02 fill the low half of the first word, giving 0x0201.
    EXPECT_EQ(partial.GetValue()[0], 0x0201u);
    EXPECT_EQ(partial.GetValue()[7], 0u);
}

TEST(PlatformZLib, MegabyteRoundTripAtLevel9)
{
    const std::string original = utilSampleData(1 << 20);
    RCOReference<PlatformLib::ZLibCompressStream> compressor(new PlatformLib::ZLibCompressStream(9));
    compressor->AddInputBuffer(utilBuffer(original));
    compressor->SetLastInput(true);
    // Sixteen bytes is far too small for the packed data, so Process has to grow the buffer as it
    // writes.
    RCOReference<WriteBuffer> packed(new WriteBuffer(16));
    ASSERT_TRUE(compressor->Process(packed, false));
    EXPECT_TRUE(compressor->IsFinished());
    EXPECT_FALSE(compressor->HasFailed());
    EXPECT_EQ(packed->GetWritePosition(), packed->GetLength());
    EXPECT_LT(packed->GetLength(), static_cast<int>(original.size()) / 4);
    compressor->Close();
    // Closing a stream that is already closed must be allowed.
    compressor->Close();

    // zlib itself reads it.
    std::string check(original.size(), '\0');
    uLongf size = static_cast<uLongf>(check.size());
    // The uncompress function expects a complete zlib stream, so this proves that the header, data
    // and checksum are all there.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(check.data()), &size,
                         reinterpret_cast<const Bytef*>(packed->GetData()), static_cast<uLong>(packed->GetLength())),
              Z_OK);
    EXPECT_EQ(size, original.size());

    EXPECT_EQ(utilInflateAll(utilBufferText(*packed), false), original);
}

TEST(PlatformZLib, StreamedInputWithFlushesAndRawData)
{
    const std::string original = utilSampleData(50000);
    RCOReference<ZLibStream> compressor(new ZLibStream(true, 6, false));
    RCOReference<WriteBuffer> step(new WriteBuffer());
    std::string packed;
    for (int part = 0; part < 3; ++part) {
        const size_t from = part * 20000;
        // The substr call stops at the end of the text, so the parts are 20000, 20000 and 10000
        // bytes.
        compressor->AddInputBuffer(utilBuffer(original.substr(from, 20000)));
        if (part == 2)
            compressor->SetLastInput(true);
        // Only the middle part asks for a flush. The result is appended after each call, so
        // Process must replace the contents of step; if old output stayed there, packed would hold
        // it twice.
        compressor->Process(step, part == 1);
        EXPECT_FALSE(compressor->HasFailed());
        packed += utilBufferText(*step);
    }
    EXPECT_TRUE(compressor->IsFinished());
    EXPECT_EQ(utilInflateAll(packed, false), original);

    // Raw deflate data (no zlib header).
    z_stream z{};
    // Negative window bits make zlib write bare deflate data, without header or checksum.
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The output must have room for everything, because a single deflate call with Z_FINISH has to
    // reach Z_STREAM_END.
    std::string raw(compressBound(static_cast<uLong>(original.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(original.data()));
    z.avail_in = static_cast<uInt>(original.size());
    z.next_out = reinterpret_cast<Bytef*>(raw.data());
    z.avail_out = static_cast<uInt>(raw.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    raw.resize(z.total_out);
    deflateEnd(&z);
    EXPECT_EQ(utilInflateAll(raw, true), original);
    // Read as a zlib stream, the same bytes fail because there is no valid header, so the caller
    // must know which form it has.
    EXPECT_EQ(utilInflateAll(raw, false), "<failed>");
}

TEST(PlatformZLib, FailuresAreReported)
{
    const std::string original = utilSampleData(10000);
    RCOReference<ZLibStream> compressor(new ZLibStream(true, 9, false));
    compressor->AddInputBuffer(utilBuffer(original));
    compressor->SetLastInput(true);
    RCOReference<WriteBuffer> packed(new WriteBuffer());
    ASSERT_TRUE(compressor->Process(packed, false));
    const std::string good = utilBufferText(*packed);

    // Truncated input after the last buffer: the stream cannot finish.
    RCOReference<ZLibStream> truncated(new ZLibStream(false, 0, false));
    truncated->AddInputBuffer(utilBuffer(good.substr(0, good.size() / 2)));
    truncated->SetLastInput(true);
    RCOReference<WriteBuffer> out(new WriteBuffer());
    EXPECT_FALSE(truncated->Process(out, false));
    EXPECT_TRUE(truncated->HasFailed());
    EXPECT_FALSE(truncated->IsFinished());

    // A damaged header.
    std::string damaged = good;
    // The low four bits of the first byte name the method, which is 8 for deflate. XOR with 5
    // turns that into 13, which zlib refuses.
    damaged[0] = static_cast<char>(damaged[0] ^ 0x55);
    RCOReference<ZLibStream> broken(new ZLibStream(false, 0, false));
    broken->AddInputBuffer(utilBuffer(damaged));
    // This input is not marked as last, so the failure comes from the header and not from a
    // missing end.
    EXPECT_FALSE(broken->Process(out, true));
    EXPECT_TRUE(broken->HasFailed());
    EXPECT_EQ(broken->GetLastResult(), Z_DATA_ERROR);
    // The buffer was also the output of the truncated stream, so a length of 0 shows that earlier
    // contents are dropped even when Process fails.
    EXPECT_EQ(out->GetLength(), 0);

    // An invalid level.
    RCOReference<ZLibStream> badLevel(new ZLibStream(true, 12, false));
    EXPECT_TRUE(badLevel->HasFailed());
    badLevel->AddInputBuffer(utilBuffer(original));
    EXPECT_FALSE(badLevel->Process(out, true));
    EXPECT_TRUE(badLevel->Init(true, 1));
    EXPECT_FALSE(badLevel->HasFailed());

    // A null output buffer is reported as a failure.
    EXPECT_FALSE(compressor->Process(PPtr<WriteBuffer>(), false));
}
