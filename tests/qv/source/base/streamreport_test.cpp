// End to end: a file with CRLF text lines, UTF-8 (a 4-byte character and an
// overlong sequence) and a record of mixed little- and big-endian fields is
// written next to the test program, opened by a relative name from another
// working directory, read back through the typed reads and readLine_utf8, and
// reported through the %n language into an EmbeddedString and a Ucs2.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "_linux/executablepath.h"
#include "base/embeddedstring.h"
#include "base/fileinputstream.h"
#include "base/filenamenormalizer.h"
#include "base/format.h"
#include "base/outputstream.h"
#include "base/qvstring.h"
#include "base/systemargs.h"
#include "base/ucs2.h"
#include "base/utf8util.h"

namespace {

void reportPutLE(std::string& out, Qv::u64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

void reportPutBE(std::string& out, Qv::u64 v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xFF);
}

Qv::u32 reportFloatBits(float f)
{
    Qv::u32 bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

std::string reportFileBytes()
{
    std::string b;
    b += "QVREPORT v1\r\n";
    b += "Caf\xc3\xa9 \xf0\x9f\x98\x80!\r\n";  // a 4-byte character
    b += "over\xc0\x80long\r\n";               // an overlong NUL
    reportPutLE(b, 3, 2);                       // u16 count
    reportPutLE(b, Qv::u32(-12), 4);            // s32 id
    reportPutBE(b, 0xDEADBEEFu, 4);             // be u32 flags
    reportPutLE(b, reportFloatBits(1.5f), 4);   // float scale
    reportPutBE(b, reportFloatBits(-2.25f), 4); // be float angle
    reportPutBE(b, Qv::u64(-1234567890123ll), 8); // be s64 time
    reportPutLE(b, ULLONG_MAX, 8);              // u64 size
    b += char(7);                               // u8 tag
    reportPutLE(b, 7, 4);                       // 4ln name
    b += "zoruzoz";
    return b;
}

const char* const kReportGolden = "header: QVREPORT v1\n"
                                  "line 2: Caf* *! (7 units)\n"
                                  "line 3: over*long (9 units)\n"
                                  "record: count=3 id=-12 flags=0xdeadbeef tag=7\n"
                                  "  scale=  1.500 angle=-2.250\n"
                                  "  time=-1234567890123 size=18446744073709551615\n"
                                  "  name=\"zoruzoz\" id fields=[  -12|00-12|-12  ]\n";

} // namespace

TEST(StreamReport, RelativeFileReadBackAndReported)
{
    // The process entry stores the absolute executable path the same way.
    Qv::System::setProgramPath(Qv::PureString(Qv::getExecutablePath()));
    ASSERT_FALSE(Qv::System::getProgramDirectory().isEmpty());

    const std::string name = "qvbase_report_" + std::to_string(::getpid()) + ".dat";
    const Qv::FilenameNormalizer absolute{Qv::PureString(name.c_str())};
    ASSERT_EQ(absolute.get()[0], '/');
    {
        Qv::FileOutputStream out;
        ASSERT_TRUE(out.create(Qv::PureString(absolute.get())));
        const std::string bytes = reportFileBytes();
        out.writeSafe(bytes.data(), Qv::s32(bytes.size()));
        out.close();
    }

    // Open by the relative name while the working directory is elsewhere.
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir("/"), 0);
    Qv::FileInputStream in;
    const bool opened = in.open(Qv::ConstString(name.c_str()));
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_TRUE(opened);
    in.allocateBuffer_(16384);

    Qv::String header;
    ASSERT_TRUE(in.readLine(header, 256));
    Qv::Ucs2 line2;
    Qv::Ucs2 line3;
    ASSERT_TRUE(in.readLine_utf8(line2, 256));
    ASSERT_TRUE(in.readLine_utf8(line3, 256));
    const Qv::u16 count = in.fread_u16();
    const Qv::s32 id = in.fread_s32();
    const Qv::u32 flags = in.fread_be_u32();
    const float scale = in.fread_float();
    const float angle = in.fread_be_float();
    const Qv::s64 time = in.fread_be_s64();
    const Qv::u64 size = in.fread_u64();
    const Qv::u8 tag = in.fread_u8();
    Qv::String recordName;
    in.fread_4ln(recordName);
    char rest;
    EXPECT_FALSE(in.read_char(rest));
    EXPECT_TRUE(in.close());
    std::remove(absolute.get());

    // The decoded lines: the 4-byte character and the overlong sequence are U+FFFD.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(line2.units()), size_t(line2.length())),
              u"Caf\u00e9 \ufffd!");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(line3.units()), size_t(line3.length())),
              u"over\ufffdlong");
    unsigned char utf8[64];
    const Qv::s32 n = Qv::Utf8Util::encode(line2.units(), line2.length(), utf8, sizeof utf8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(utf8), size_t(n)), "Caf\xc3\xa9 \xef\xbf\xbd!");

    // The 8-bit report.
    Qv::EmbeddedString<1024> report;
    Qv::EmbeddedString<128> part;
    std::string text;
    const auto append = [&text](const Qv::PureString& line) { text.append(line.chars(), size_t(line.length())); };
    append(report.format("header: %n\n", header));
    append(report.format("line %2: %1 (%3 units)\n", line2, 2, line2.length()));
    append(report.format("line %2: %1 (%3 units)\n", line3, 3, line3.length()));
    append(report.format("record: count=%n id=%n flags=0x%n tag=%n\n", count, id, Qv::fu32(flags, -1, 1, 16), tag));
    append(report.format("  scale=%n angle=%n\n", Qv::ffloat(scale, "7.3f"), Qv::ffloat(angle, ".3f")));
    append(report.format("  time=%n size=%n\n", time, size));
    part.format("[%n|%n|%n]", Qv::fs32(id, 5, Qv::FormatPad::before), Qv::fs32(id, 5, Qv::FormatPad::zero),
                Qv::fs32(id, 5, Qv::FormatPad::after));
    append(report.format("  name=\"%n\" id fields=%n\n", recordName, part));
    EXPECT_EQ(text, kReportGolden);

    // The UCS-2 report keeps the characters.
    Qv::Ucs2 wide;
    wide.format("%n | %n | %n", line2, line3, Qv::fs32(count, 3, Qv::FormatPad::zero));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.units()), size_t(wide.length())),
              u"Caf\u00e9 \ufffd! | over\ufffdlong | 003");
    Qv::EmbeddedUcs2<16> shortWide;
    shortWide.format("%2/%1", header, line2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(shortWide.units()), size_t(shortWide.length())),
              u"Caf\u00e9 \ufffd!/QVREPORT");
}
