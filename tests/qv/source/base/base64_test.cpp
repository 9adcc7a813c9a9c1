/*
 * Checks the Base64 encoder and decoder with known texts, line-break positions and round trips.
 * Two small wrappers convert between std::string and the library's string types, and the decode
 * wrapper also checks the reported length and the end of the buffer on each call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"

namespace {

std::string encode(const std::string& bytes, int lineLength = 76)
{
    const Qv::String s = Qv::getBase64Encoded(bytes.data(), static_cast<Qv::s32>(bytes.size()), lineLength);
    // A null result, which empty input gives, becomes an empty std::string.
    return s.isNull() ? std::string() : std::string(s.chars(), static_cast<size_t>(s.length()));
}

std::string decode(const std::string& text)
{
    const Qv::PureString view(text.data(), static_cast<Qv::s32>(text.size()));
    // One extra byte holds the marker 0xEE behind the decoded data. If it changes, the decoder
    // wrote more than getBase64DecodedLength announced.
    std::vector<unsigned char> out(static_cast<size_t>(Qv::getBase64DecodedLength(view)) + 1, 0xEE);
    const Qv::s32 n = Qv::getBase64Decoded(out.data(), view);
    EXPECT_EQ(n, Qv::getBase64DecodedLength(view));
    EXPECT_EQ(out[static_cast<size_t>(n)], 0xEE) << "wrote past the decoded length";
    return std::string(out.begin(), out.begin() + n);
}

TEST(Base64Test, KnownTexts)
{
    EXPECT_EQ(encode("abc"), "YWJj");
    EXPECT_EQ(encode("ab"), "YWI=");
    EXPECT_EQ(encode("a"), "YQ==");
    // The bits 11111011 11111111 split into 62, 63 and 60, which covers both non-alphanumeric
    // symbols.
    EXPECT_EQ(encode("\xFB\xFF"), "+/8=");
    EXPECT_TRUE(Qv::getBase64Encoded("", 0, 76).isNull());

    EXPECT_EQ(decode("YWJj"), "abc");
    EXPECT_EQ(decode("YWI="), "ab");
    EXPECT_EQ(decode("YWI"), "ab");
    EXPECT_EQ(decode("YQ"), "a");
    EXPECT_EQ(decode("YW Jj"), "abc");
    // Characters outside the alphabet are skipped, including '-', which is not read as a symbol.
    EXPECT_EQ(decode("Y\r\nW-J*j"), "abc");
    EXPECT_EQ(decode("YQ==YWJj"), "a"); // stops at the first '='
    EXPECT_EQ(decode(""), "");
    EXPECT_EQ(decode("=Q"), "");
}

TEST(Base64Test, LineBreaksEverySeventySixCharacters)
{
    // 57 bytes are 19 groups of three, exactly 76 symbols, and a full last line gets no break.
    const std::string e57 = encode(std::string(57, 'x'));
    EXPECT_EQ(e57.size(), 76u);
    EXPECT_EQ(e57.find('\r'), std::string::npos);

    // 58 bytes need 20 groups, so 80 symbols plus one two-character break give 82.
    const std::string e58 = encode(std::string(58, 'x'));
    ASSERT_EQ(e58.size(), 82u);
    EXPECT_EQ(e58.substr(76, 2), "\r\n");
    EXPECT_EQ(e58.find('\r', 77), std::string::npos);

    const std::string e114 = encode(std::string(114, 'x'));
    EXPECT_EQ(e114.size(), 152u + 2u); // two full lines, one break between
    EXPECT_EQ(encode(std::string(6, 'x'), 4).size(), 8u + 2u);
}

TEST(Base64Test, RoundTripsForLengthsUpTo300)
{
    for (int n = 0; n <= 300; ++n) {
        std::string bytes;
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<char>((i * 37 + n) & 0xFF));
        const std::string text = encode(bytes);
        const size_t symbols = 4u * ((static_cast<size_t>(n) + 2) / 3);
        // Breaks stand between lines, hence the minus one: 300 bytes give 400 symbols and 399 / 76
        // = 5 breaks, 410 characters in all. Zero is handled apart because the unsigned
        // subtraction would wrap.
        const size_t breaks = symbols == 0 ? 0 : (symbols - 1) / 76;
        ASSERT_EQ(text.size(), symbols + 2 * breaks) << n;
        ASSERT_EQ(decode(text), bytes) << n;
    }
}

} // namespace
