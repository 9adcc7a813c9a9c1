// Input and output streams, the file streams and relative file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/arrayoutputstream.h"
#include "base/fileinputstream.h"
#include "base/filenamenormalizer.h"
#include "base/istring.h"
#include "base/memoryinputstream.h"
#include "base/outputstream.h"
#include "base/qvstring.h"
#include "base/staticstring.h"
#include "base/systemargs.h"
#include "base/ucs2.h"
#include "support/testsupport.h"

namespace {

// Copies by length, so embedded NULs survive. Null characters become "" and a negative length
// counts as zero, because std::string accepts neither.
std::string stStr(const Qv::PureString& s)
{
    return std::string(s.chars() ? s.chars() : "", size_t(s.length() > 0 ? s.length() : 0));
}

// Views the 16-bit units as char16_t so that results can be compared with u"" literals.
std::u16string stUnits(const Qv::PureUcs2& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.units()), size_t(s.length() > 0 ? s.length() : 0));
}

// A low-level stream over a byte string that records its calls. Each entry of
// `script` limits one lread call; a 0 there returns 0 without an error, as a
// decompressing stream does when it postpones a block.
class StScriptedStream : public Qv::InputStream {
public:
    explicit StScriptedStream(std::string bytes) : m_data(std::move(bytes)) {}

    bool getSize(Qv::s64& size) override
    {
        size = Qv::s64(m_data.size());
        return true;
    }
    void ldestroy() override {}
    Qv::s32 lread(void* destination, Qv::s32 count, Qv::SysError& error) override
    {
        // Logged before any limit applies, so m_reads holds what the base class asked for, not
        // what it received.
        m_reads.push_back(count);
        Qv::s64 n = Qv::s64(m_data.size()) - m_pos;
        if (n > count)
            n = count;
        if (m_next < m_script.size()) {
            // Each call uses up one entry, a 0 included. Once the script has run out, only the
            // remaining data limits a read.
            const Qv::s64 limit = m_script[m_next++];
            // The error stays untouched, which is how the caller tells a pause from the end of the
            // data.
            if (limit == 0)
                return 0;
            if (n > limit)
                n = limit;
        }
        // lseekSet accepts any position, so n is negative after a seek past the end; that is
        // reported like the exact end.
        if (n <= 0) {
            error.set(Qv::SysError::EndOfData);
            return 0;
        }
        std::memcpy(destination, m_data.data() + m_pos, size_t(n));
        m_pos += n;
        return Qv::s32(n);
    }
    bool lseekSet(Qv::s64 position, Qv::SysError&) override
    {
        // Counted so that tests can tell a seek inside the buffer window, which does not come
        // here, from one that leaves it.
        ++m_seeks;
        m_pos = position;
        return true;
    }
    // Lifts the limit that setArea puts on low-level reads.
    void lsetWholeArea() override { m_areaEnd = INT64_MAX; }

    std::string m_data;
    // The low-level position. It runs ahead of the stream's own position while buffered bytes are
    // still unread.
    Qv::s64 m_pos = 0;
    std::vector<Qv::s32> m_reads;
    std::vector<Qv::s64> m_script;
    size_t m_next = 0;
    int m_seeks = 0;
};

// The letters repeat every 26 bytes, so data shifted by any distance that is not a multiple of 26
// shows up in a comparison. There is no line end in it, so it can also serve as one long text
// line.
std::string stPattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + i % 26);
    return s;
}

// Counts onError calls and says so on standard error, so that a death test
// can see that the handler ran before the stop.
class StCountingHandler : public Qv::InputStreamErrorHandler {
public:
    void onError() override
    {
        ++m_calls;
        std::fprintf(stderr, "error handler call %d\n", m_calls);
        // A death test runs in a child process, whose m_calls is lost with it; the text on
        // standard error is what the parent can check.
        std::fflush(stderr);
    }
    int m_calls = 0;
};

// Records every write as one entry.
class StRecordingStream : public Qv::OutputStream {
public:
    void close() override {}
    Qv::s32 writeRaw(const void* data, Qv::s32 count) override
    {
        // Reports the full count, so a caller sees no short writes.
        writeSafe(data, count);
        return count;
    }
    void writeSafe(const void* data, Qv::s32 count) override
    {
        // One entry per call keeps the write boundaries visible, which the buffering tests
        // compare.
        m_writes.emplace_back(static_cast<const char*>(data), size_t(count));
    }
    // Adds up the recorded entries, so clearing m_writes also takes the position back to 0.
    Qv::s32 position() const override
    {
        Qv::s32 n = 0;
        for (const std::string& w : m_writes)
            n += Qv::s32(w.size());
        return n;
    }
    std::vector<std::string> m_writes;
};

} // namespace

TEST(InputStreamMemory, ShortReadAndSeeks)
{
    // Each byte equals its index, so a value read back tells the position it came from.
    const char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Qv::MemoryInputStream in(bytes, 10);
    char out[16];
    // A short read returns what was there and sets the end-of-data error as well.
    EXPECT_EQ(in.read_(out, 16), 10);
    EXPECT_EQ(in.getLastError().getKind(), Qv::SysError::EndOfData);
    EXPECT_EQ(in.read_(out, 16), 0);

    // Any position inside the block stays in the window.
    EXPECT_TRUE(in.seekSet(3));
    EXPECT_EQ(in.fread_u8(), 3);
    // The end of the block is itself a valid position, although nothing can be read there.
    EXPECT_TRUE(in.seekSet(10));
    EXPECT_EQ(in.position(), 10);
    // The low-level seek puts the window back around a position in the block.
    EXPECT_TRUE(in.seekSet_(7));
    EXPECT_EQ(in.fread_u8(), 7);
    // Reading 7 left the position at 8; skipping one byte makes 9 the next value.
    EXPECT_TRUE(in.skip(1));
    EXPECT_EQ(in.fread_u8(), 9);
    // Beyond the block reads end with end of data.
    EXPECT_TRUE(in.seekSet_(40));
    // Cleared first, so that the end-of-data error below must come from this read and not from the
    // earlier one.
    in.clearLastError();
    EXPECT_EQ(in.read_(out, 1), 0);
    EXPECT_EQ(in.getLastError().getKind(), Qv::SysError::EndOfData);
    in.lsetWholeArea();
    // Selecting the whole area also moves the stream back from 40 to the start.
    EXPECT_EQ(in.position(), 0);
    Qv::s64 size = 0;
    EXPECT_TRUE(in.getSize(size));
    EXPECT_EQ(size, 10);
}

TEST(InputStreamBuffered, WindowSeeksAndLargeReads)
{
    const std::string data = stPattern(2000);
    StScriptedStream in(data);
    in.allocateBuffer_(256);

    char out[2000];
    ASSERT_EQ(in.read(out, 10), 10);
    // Ten bytes were wanted, but the refill asks for the whole 256-byte buffer.
    EXPECT_EQ(in.m_reads, std::vector<Qv::s32>({256}));
    // Inside the window only the cursor moves.
    EXPECT_TRUE(in.seekSet(2));
    // 255 is the last byte of the window that the first refill loaded.
    EXPECT_TRUE(in.seekSet(255));
    EXPECT_EQ(in.m_seeks, 0);
    EXPECT_TRUE(in.seekSet(0));
    EXPECT_EQ(in.fread_u8(), 'a');
    // 300 lies outside the window 0 to 255, so this one needs a low-level seek.
    EXPECT_TRUE(in.seekSet(300));
    EXPECT_EQ(in.m_seeks, 1);
    EXPECT_EQ(in.position(), 300);

    // A large read goes straight to the destination in multiples of 64 bytes;
    // the rest comes through a refill of the buffer.
    in.m_reads.clear();
    ASSERT_EQ(in.read(out, 1000), 1000);
    // 1000 splits into 960, which is 15 times 64, and 40 bytes taken from a 256-byte refill.
    EXPECT_EQ(in.m_reads, std::vector<Qv::s32>({960, 256}));
    EXPECT_EQ(std::string(out, 1000), data.substr(300, 1000));
    // The low-level position is already 300 + 960 + 256 = 1516; the stream counts only what the
    // caller has received.
    EXPECT_EQ(in.position(), 1300);

    // Low-level reads never pass the area end.
    StScriptedStream limited(data);
    limited.allocateBuffer_(256);
    limited.setArea(0, 50);
    EXPECT_EQ(limited.read(out, 100), 50);
    // The request itself is cut to 50, below both the 100 bytes wanted and the buffer size. The
    // source has 2000 bytes, so the end of data reported next comes from the area.
    EXPECT_EQ(limited.m_reads, std::vector<Qv::s32>({50}));
    EXPECT_EQ(limited.getLastError().getKind(), Qv::SysError::EndOfData);
    limited.clearLastError();
    EXPECT_EQ(limited.read(out, 1), 0);
    EXPECT_EQ(limited.getLastError().getKind(), Qv::SysError::EndOfData);
}

TEST(InputStreamBuffered, RefillContinuesAfterAnEmptyCallWithoutError)
{
    const std::string data = stPattern(200);
    StScriptedStream in(data);
    in.allocateBuffer_(64);
    // The first refill yields 10 bytes, the second none and the third up to 64. Taking the empty
    // call for the end would leave the read at 10 of its 40 bytes.
    in.m_script = {10, 0, 64};
    char out[40];
    ASSERT_EQ(in.read(out, 40), 40);
    EXPECT_EQ(std::string(out, 40), data.substr(0, 40));
    EXPECT_EQ(in.position(), 40);
    EXPECT_EQ(in.fread_u8(), data[40]);
}

TEST(InputStreamBuffered, UnbufferedAndTinyBufferedStreams)
{
    const std::string data = stPattern(300);
    StScriptedStream unbuffered(data);
    char out[300];
    ASSERT_EQ(unbuffered.read(out, 150), 150);
    // Without a buffer the request goes down unchanged, not rounded to a multiple of 64.
    EXPECT_EQ(unbuffered.m_reads, std::vector<Qv::s32>({150}));
    EXPECT_EQ(unbuffered.fread_u8(), data[150]);

    StScriptedStream tiny(data);
    // This buffer is smaller than the 64-byte unit of direct reads, and the 100 bytes must still
    // arrive complete and in order.
    tiny.allocateBuffer_(16);
    ASSERT_EQ(tiny.read(out, 100), 100);
    EXPECT_EQ(std::string(out, 100), data.substr(0, 100));
    // The position must be exact after the mixed reads. Converting to u8 before widening keeps a
    // negative char from spreading its sign into the higher bytes.
    EXPECT_EQ(tiny.fread_u32(), Qv::u32(Qv::u8(data[100])) | Qv::u32(Qv::u8(data[101])) << 8 |
                                    Qv::u32(Qv::u8(data[102])) << 16 | Qv::u32(Qv::u8(data[103])) << 24);
}

TEST(InputStreamTyped, LittleAndBigEndianReads)
{
    const unsigned char bytes[] = {
        0x81,                                           // u8
        0x34, 0x12,                                     // u16
        0xFE, 0xFF, 0xFF, 0xFF,                         // s32 -2
        0x78, 0x56, 0x34, 0x12,                         // u32
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // u64
        0x00, 0x00, 0xC0, 0x3F,                         // float 1.5
        0x12, 0x34,                                     // be u16
        0xFF, 0xFF, 0xFF, 0xFD,                         // be s32 -3
        0x12, 0x34, 0x56, 0x78,                         // be u32
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, // be s64 -4
        0xC0, 0x20, 0x00, 0x00,                         // be float -2.5
    };
    Qv::MemoryInputStream in(bytes, sizeof bytes);
    EXPECT_EQ(in.fread_u8(), 0x81);
    EXPECT_EQ(in.fread_u16(), 0x1234);
    EXPECT_EQ(in.fread_s32(), -2);
    EXPECT_EQ(in.fread_u32(), 0x12345678u);
    EXPECT_EQ(in.fread_u64(), 0x0102030405060708ull);
    // The four bytes form 0x3FC00000: exponent 0 and fraction one half, which is 1.5.
    EXPECT_EQ(in.fread_float(), 1.5f);
    EXPECT_EQ(in.fread_be_u16(), 0x1234);
    EXPECT_EQ(in.fread_be_s32(), -3);
    EXPECT_EQ(in.fread_be_u32(), 0x12345678u);
    EXPECT_EQ(in.fread_be_s64(), -4);
    // 0xC0200000 has the sign bit set, exponent 1 and fraction one quarter: -(1.25 * 2) = -2.5.
    EXPECT_EQ(in.fread_be_float(), -2.5f);
    char c;
    // Nothing is left, so the typed reads together consumed exactly the width of the table.
    EXPECT_FALSE(in.read_char(c));
}

TEST(InputStreamDeath, ShortMustSucceedReadsCallTheHandlerFirst)
{
    // One byte fewer than fread_u32 needs.
    const unsigned char three[] = {1, 2, 3};
    EXPECT_DEATH(
        {
            StCountingHandler handler;
            Qv::MemoryInputStream in(three, 3);
            in.setErrorHandler(&handler);
            in.fread_u32();
        },
        "error handler call 1\n.*fatal stop");

    // A negative length other than -1 is corrupt data.
    const unsigned char minusTwo[] = {0xFE, 0xFF, 0xFF, 0xFF, 'x'};
    EXPECT_DEATH(
        {
            StCountingHandler handler;
            Qv::MemoryInputStream in(minusTwo, 5);
            in.setErrorHandler(&handler);
            Qv::IString s;
            in.fread_4ln(s);
        },
        "error handler call 1\n.*fatal stop");
    // The stop does not depend on a handler being set, and it applies to String as well as
    // IString.
    EXPECT_DEATH(
        {
            Qv::MemoryInputStream in(minusTwo, 5);
            Qv::String s;
            in.fread_4ln(s);
        },
        "fatal stop");
}

TEST(InputStreamStrings, LengthPrefixedForms)
{
    std::string bytes;
    // As a one-byte length, 0xFF stands for -1 and means a null string without any characters
    // after it.
    bytes += '\xff';                                  // fread_1ln: null
    // The literal is split because a, b and c are hex digits and would otherwise be taken into the
    // escape. The explicit size matters in the entries below that contain NUL bytes.
    bytes += std::string("\x03" "abc", 4);            // fread_1l
    bytes += std::string("\xff\xff\xff\xff", 4);      // fread_4ln: null
    bytes += std::string("\x00\x00\x00\x00", 4);      // fread_4ln: empty
    bytes += std::string("\x05\x00\x00\x00" "hello", 9);
    const std::string longText = stPattern(1500);     // staged on the heap
    // 0x05DC is 1500, stored low byte first.
    bytes += std::string("\xdc\x05\x00\x00", 4) + longText;
    bytes += std::string("\x06" "static", 7);         // read_1l into 4 bytes of room
    bytes += std::string("\x02" "ok", 3);             // read_1l into String
    // Promises five characters but supplies two.
    bytes += std::string("\x05" "ab", 3);             // short

    Qv::MemoryInputStream in(bytes.data(), Qv::s32(bytes.size()));
    // Starts with text, so the null state checked below must have been set by the read.
    Qv::IString i("old", 3);
    in.fread_1ln(i);
    EXPECT_TRUE(i.isNull());
    EXPECT_EQ(in.position(), 1);
    in.fread_1l(i);
    EXPECT_TRUE(i == Qv::PureString("abc"));
    in.fread_4ln(i);
    EXPECT_TRUE(i.isNull());
    // One length byte, then 1 + 3 for "abc", then a four-byte length: 9.
    EXPECT_EQ(in.position(), 9);
    Qv::String s("x");
    in.fread_4ln(s);
    // Length 0 gives an empty string, which is kept distinct from the null string of length -1.
    EXPECT_FALSE(s.isNull());
    EXPECT_EQ(s.length(), 0);
    in.fread_4ln(i);
    EXPECT_TRUE(i == Qv::PureString("hello"));
    in.fread_4ln(s);
    EXPECT_EQ(stStr(s), longText);

    char room[4];
    Qv::StaticString fixed(room, 4);
    EXPECT_TRUE(in.read_1l(fixed));
    // Only four of the six characters fit. The rest are consumed all the same, as the next read
    // finds "ok" in its place.
    EXPECT_EQ(stStr(fixed), "stat");
    EXPECT_TRUE(in.read_1l(s));
    EXPECT_EQ(stStr(s), "ok");
    // Short data makes read_1l return false where the fread forms end the process; a further call
    // fails in the same way.
    EXPECT_FALSE(in.read_1l(s));
    EXPECT_FALSE(in.read_1l(s));
}

TEST(InputStreamText, ReadLine)
{
    const std::string text = "ab\r\ncd";
    Qv::MemoryInputStream in(text.data(), Qv::s32(text.size()));
    Qv::String line;
    EXPECT_TRUE(in.readLine(line, 100));
    EXPECT_EQ(stStr(line), "ab");
    // A last line without a line end still counts as a line; false comes only once nothing is
    // left.
    EXPECT_TRUE(in.readLine(line, 100));
    EXPECT_EQ(stStr(line), "cd");
    EXPECT_FALSE(in.readLine(line, 100));

    const std::string longer = "abcdef\nxy\n\nlast";
    Qv::MemoryInputStream in2(longer.data(), Qv::s32(longer.size()));
    char room[8];
    Qv::StaticString fixed(room, 8);
    EXPECT_TRUE(in2.readLine(fixed, 2));
    // The limit drops "cdef" but still moves past the line end, so the next call starts at "xy".
    EXPECT_EQ(stStr(fixed), "ab");
    EXPECT_TRUE(in2.readLine(fixed, 2));
    // A line exactly as long as the limit must not leave its line end behind as an extra empty
    // line.
    EXPECT_EQ(stStr(fixed), "xy");
    // An empty line returns true with length 0, unlike the end of the input.
    EXPECT_TRUE(in2.readLine(fixed, 2));
    EXPECT_EQ(fixed.length(), 0);
    // The string's capacity bounds the line as well.
    EXPECT_TRUE(in2.readLine(fixed, 100));
    EXPECT_EQ(stStr(fixed), "last");

    const std::string big = stPattern(1500) + "\nz";
    Qv::MemoryInputStream in3(big.data(), Qv::s32(big.size()));
    EXPECT_TRUE(in3.readLine(line, 2000));
    EXPECT_EQ(stStr(line), stPattern(1500));
    EXPECT_TRUE(in3.readLine(line, 2000));
    // Reading "z" shows that the line end after the 1500 characters was consumed with them.
    EXPECT_EQ(stStr(line), "z");

    const std::string onlyCr = "\r";
    Qv::MemoryInputStream in4(onlyCr.data(), 1);
    // The lone carriage return is dropped and no line feed follows, so this counts as no line.
    EXPECT_FALSE(in4.readLine(line, 10));
}

TEST(InputStreamText, ReadUtf8)
{
    struct Case {
        std::string bytes;
        bool result;
        Qv::s32 codePoint;
    };
    // The result says whether a sequence could be read, and -1 marks a malformed one. The table
    // covers overlong forms, U+110000 just above the Unicode limit, a stray continuation byte and
    // a bad last byte. The surrogate 0xD800 is passed through, while a sequence cut off by the end
    // of input returns false.
    const Case cases[] = {
        {"\xc0\x80", true, -1},         {"\xe0\x80\x80", true, -1},       {"\xf4\x90\x80\x80", true, -1},
        {"\xed\xa0\x80", true, 0xD800}, {"\xf0\x9f\x98\x80", true, 0x1F600}, {"\xf0\x9f\x98\x41", true, -1},
        {"\x80", true, -1},             {"\xf8\x80", true, -1},           {"\xc3\xa9", true, 0xE9},
        {"\xe2\x82", false, 0},         {"", false, 0},                   {"Z", true, 'Z'},
    };
    for (const Case& c : cases) {
        Qv::MemoryInputStream in(c.bytes.data(), Qv::s32(c.bytes.size()));
        Qv::s32 cp = 0;
        EXPECT_EQ(in.read_utf8(cp), c.result) << c.bytes;
        // The code point is not checked after a failed read.
        if (c.result) {
            EXPECT_EQ(cp, c.codePoint) << c.bytes;
        }
    }

    const std::string lines = "a\xf0\x9f\x98\x80\xc0\x80\xc3\xa9\r\nlong line\n";
    Qv::MemoryInputStream in(lines.data(), Qv::s32(lines.size()));
    Qv::Ucs2 u;
    EXPECT_TRUE(in.readLine_utf8(u, 100));
    // U+1F600 does not fit in one 16-bit unit and becomes U+FFFD, as does the overlong sequence.
    EXPECT_EQ(stUnits(u), u"a\ufffd\ufffd\u00e9");
    EXPECT_TRUE(in.readLine_utf8(u, 4));
    // The limit of 4 counts units; " line" is discarded, so the next call finds nothing.
    EXPECT_EQ(stUnits(u), u"long");
    EXPECT_FALSE(in.readLine_utf8(u, 4));
}

TEST(OutputStreamBuffered, LineFlushSequence)
{
    StRecordingStream target;
    Qv::BufferedOutputStream out;
    out.attach(&target, 16, true);
    out.write("x", 1);
    EXPECT_TRUE(target.m_writes.empty());
    out.write("y\n", 2);
    // The newline first sends out the pending "x", then the new text as a write of its own, which
    // keeps the order.
    EXPECT_EQ(target.m_writes, std::vector<std::string>({"x", "y\n"}));

    // Without line flushing: the buffer fills, then goes out whole.
    target.m_writes.clear();
    out.attach(&target, 4, false);
    out.write("abc", 3);
    out.write("defghij", 7);
    // The "d" completes the buffer, which goes out as "abcd". The remaining six bytes exceed the
    // buffer size and are written directly in one piece.
    EXPECT_EQ(target.m_writes, std::vector<std::string>({"abcd", "efghij"}));
    out.write("kl", 2);
    out.fill('-', 6);
    // Two dashes complete "kl--" and the other four fill the buffer once more, so nothing stays
    // pending.
    EXPECT_EQ(target.m_writes, std::vector<std::string>({"abcd", "efghij", "kl--", "----"}));
    // Three bytes do not fill the buffer of four, so they wait for the flush.
    out.fill('=', 3);
    out.flush();
    EXPECT_EQ(target.m_writes.back(), "===");
    out.detach();
    out.write("dropped", 7);
    // The write after detach was discarded, leaving the five entries recorded before it.
    EXPECT_EQ(target.m_writes.size(), 5u);
}

TEST(OutputStreamWrappers, WidenBySignExtension)
{
    Qv::u16 units[8];
    Qv::ArrayOutputStream<Qv::StaticArrayBase<Qv::u16>> wide(Qv::StaticArrayBase<Qv::u16>(units, 8));
    Qv::CharToUcs2_OutputStream_OutputStreamWrapper wrapper(&wide);
    wrapper.writeSafe("A\xe9", 2);
    wrapper.fill('.', 2);
    EXPECT_EQ(wide.getCount(), 4);
    EXPECT_EQ(units[0], 'A');
    // The byte 0xE9 is negative as a signed char, so widening fills the upper half with ones.
    EXPECT_EQ(units[1], 0xFFE9);
    EXPECT_EQ(units[3], '.');
    // The position is that of the stream underneath: units here, but bytes for the buffered
    // wrapper below, where two characters give 4.
    EXPECT_EQ(wrapper.position(), 4);
    // An odd byte count is rounded down to whole units.
    wide.writeSafe("\x01\x02\x03", 3);
    EXPECT_EQ(wide.getCount(), 5);
    // The first two bytes form one little-endian unit and the third is dropped.
    EXPECT_EQ(units[4], 0x0201);

    StRecordingStream target;
    Qv::BufferedOutputStream buffered;
    buffered.attach(&target, 64, false);
    Qv::CharToUcs2_BufferedOutputStream_OutputStreamWrapper bufferedWrapper(&buffered);
    bufferedWrapper.writeSafe("\xe9z", 2);
    EXPECT_EQ(bufferedWrapper.position(), 4);
    buffered.flush();
    // Each unit goes out low byte first: E9 FF, then 7A 00. The explicit length keeps the final
    // NUL.
    EXPECT_EQ(target.m_writes.back(), std::string("\xe9\xff" "z\x00", 4));
    buffered.detach();
}

TEST(OutputStreamArrays, FixedArraysAreNeverOverrun)
{
    // The guard follows the text directly in memory, so a write past the fourth character would
    // change its '#' bytes.
    struct {
        char text[4];
        char guard[4];
    } area;
    std::memset(&area, '#', sizeof area);
    Qv::ArrayOutputStream<Qv::StaticArrayBase<char>> span(Qv::StaticArrayBase<char>(area.text, 4));
    span.writeSafe("abc", 3);
    span.writeSafe("def", 3);
    span.fill('!', 10);
    // "abc" leaves room for one more character, so only the "d" of "def" is kept and the fill adds
    // nothing.
    EXPECT_EQ(std::string(area.text, 4), "abcd");
    EXPECT_EQ(std::string(area.guard, 4), "####");
    EXPECT_TRUE(span.isCut());
    // Dropped characters do not count towards the position; isCut is what tells that some were
    // lost.
    EXPECT_EQ(span.position(), 4);

    Qv::EmbeddedFenceArray<char, 4> fence;
    Qv::ArrayOutputStream<Qv::EmbeddedFenceArray<char, 4>> fenceOut(fence);
    fenceOut.writeSafe("xyz", 3);
    fenceOut.writeSafe("xyz", 3);
    // The count is read from the array itself, so the stream must fill this object and not a copy.
    EXPECT_EQ(fence.getCount(), 4);
    EXPECT_EQ(std::string(fence.getItems(), 4), "xyzx");

    Qv::FixedArrayOutputStream fixed(5);
    fixed.writeSafe("hello world", 11);
    EXPECT_EQ(std::string(fixed.getData(), size_t(fixed.getCount())), "hello");

    // 3000 characters exceed the 1024 of the template argument, so the array has to grow. copyTo
    // then gathers the contents into one contiguous block for the comparison.
    Qv::CompoundArray<char, 1024> compound;
    Qv::ArrayOutputStream<Qv::CompoundArray<char, 1024>> grows(compound);
    const std::string big = stPattern(3000);
    grows.writeSafe(big.data(), 3000);
    std::string back(3000, '\0');
    compound.copyTo(back.data());
    EXPECT_EQ(back, big);
    EXPECT_EQ(grows.position(), 3000);
}

TEST(OutputStreamDeath, UnsupportedOperationsStop)
{
    char bytes[4];
    Qv::ArrayOutputStream<Qv::StaticArrayBase<char>> span(Qv::StaticArrayBase<char>(bytes, 4));
    // These calls end the process instead of returning an error that a caller could overlook.
    EXPECT_DEATH(span.seekSet(0), "fatal stop");
    EXPECT_DEATH(span.writeRaw("a", 1), "fatal stop");
    Qv::CharToUcs2_OutputStream_OutputStreamWrapper wrapper(&span);
    EXPECT_DEATH(wrapper.close(), "fatal stop");
}

TEST(FileStreams, WriteThenReadBack)
{
    zztest::TempDir dir;
    const std::string path = dir.file("data.bin");
    Qv::FileOutputStream out;
    ASSERT_TRUE(out.create(Qv::PureString(path.c_str())));
    EXPECT_EQ(out.write("hello ", 6), 6);
    out.writeSafe("world", 5);
    EXPECT_EQ(out.position(), 11);
    // Writing after the seek replaces one byte and keeps the rest: "hello world" becomes "Jello
    // world".
    out.seekSet(0);
    out.writeSafe("J", 1);
    out.close();
    EXPECT_FALSE(out.isOpened());
    // A closed stream reports a system error without a number.
    EXPECT_EQ(out.write("x", 1), 0);
    EXPECT_EQ(out.getError().getKind(), Qv::SysError::System);
    EXPECT_EQ(out.getError().getNumber(), 0);
    // Opening an existing file keeps its contents and starts at 0, so moving on by 11 reaches the
    // end and the "!" makes 12 bytes.
    ASSERT_TRUE(out.open(Qv::PureString(path.c_str())));
    out.seekCurrent(11);
    out.writeSafe("!", 1);
    out.close();

    Qv::FileInputStream in;
    ASSERT_TRUE(in.open(Qv::ConstString(path.c_str())));
    in.allocateBuffer_(64);
    Qv::s64 size = 0;
    EXPECT_TRUE(in.getSize(size));
    EXPECT_EQ(size, 12);
    Qv::String line;
    EXPECT_TRUE(in.readLine(line, 100));
    EXPECT_EQ(stStr(line), "Jello world!");
    char c;
    EXPECT_FALSE(in.read_char(c));
    EXPECT_EQ(in.getLastError().getKind(), Qv::SysError::EndOfData);
    // Having met the end of data does not prevent a later seek and read; index 6 is the "w".
    EXPECT_TRUE(in.seekSet(6));
    EXPECT_EQ(in.fread_u8(), 'w');
    EXPECT_TRUE(in.close());
    // Closing a stream that is already closed succeeds too.
    EXPECT_TRUE(in.close());

    EXPECT_FALSE(in.open(Qv::ConstString(dir.file("missing.bin").c_str())));
    EXPECT_EQ(in.getLastError().getKind(), Qv::SysError::FileNotFound);
    // A missing directory on the way is reported with the same kind as a missing file.
    EXPECT_FALSE(out.create(Qv::PureString(dir.file("no/such/dir.bin").c_str())));
    EXPECT_EQ(out.getError().getKind(), Qv::SysError::FileNotFound);
}

TEST(FileStreamsDeath, MustSucceedOpenStops)
{
    EXPECT_DEATH(
        {
            StCountingHandler handler;
            Qv::FileInputStream in;
            in.setErrorHandler(&handler);
            in.fopen(Qv::ConstString("/nonexistent/qv/file.bin"));
        },
        "error handler call 1\n.*fatal stop");
}

TEST(FilenameNormalizerTest, RelativeNamesUseTheProgramDirectory)
{
    const char* args[] = {"/opt/game/bin/zoruzoz", "-x"};
    Qv::System::setArguments(2, args);
    // The directory is cut from argument 0 and keeps its final slash, so a name can be appended
    // directly.
    EXPECT_EQ(stStr(Qv::System::getProgramDirectory()), "/opt/game/bin/");
    EXPECT_STREQ(Qv::FilenameNormalizer(Qv::PureString("data/a.cfg")).get(), "/opt/game/bin/data/a.cfg");
    // An absolute name gets no directory in front, but the suffix is still added.
    EXPECT_STREQ(Qv::FilenameNormalizer(Qv::PureString("/abs/a"), Qv::PureString(".bak")).get(), "/abs/a.bak");

    const std::string longName(300, 'n');
    // The result has 14 + 300 = 314 characters and must come back whole.
    EXPECT_EQ(std::string(Qv::FilenameNormalizer(Qv::PureString(longName.c_str())).get()), "/opt/game/bin/" + longName);

    // The argument array is reused when the count is unchanged.
    const char* other[] = {"zoruzoz", "-y"};
    Qv::System::setArguments(2, other);
    EXPECT_EQ(stStr(Qv::System::getArgument(1)), "-y");
    // Argument 0 has no slash here, so the directory is empty and relative names stay as they are.
    EXPECT_EQ(stStr(Qv::System::getProgramDirectory()), "");
    EXPECT_STREQ(Qv::FilenameNormalizer(Qv::PureString("a.cfg")).get(), "a.cfg");
    // An index beyond the argument count gives a null string.
    EXPECT_TRUE(Qv::System::getArgument(5).isNull());

    // Replaces the program path alone; the two arguments stay, as the count below confirms.
    Qv::System::setProgramPath(Qv::PureString("/usr/games/zz"));
    EXPECT_EQ(stStr(Qv::System::getProgramDirectory()), "/usr/games/");
    EXPECT_EQ(Qv::System::getArgumentCount(), 2);
    // The arguments live in static state shared with the other tests of the process, so they are
    // emptied at the end. With a count of 0 a null array is accepted.
    Qv::System::setArguments(0, nullptr);
    EXPECT_EQ(Qv::System::getArgumentCount(), 0);
}
