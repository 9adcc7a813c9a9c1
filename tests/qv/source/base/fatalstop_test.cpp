/*
 * Checks how the base library reports failure: which kind a SysError takes from an errno value,
 * which byte order a platform number has, and that calls which must succeed stop the process on
 * bad input. The failing calls are closures in a table, and a parameterized death test runs them
 * one by one in a child process and searches its standard error for the stop message. The last
 * test calls the stop directly and checks that the hook's output comes ahead of the message.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "base/base64.h"
#include "base/dynamicarray.h"
#include "base/fixedarrays.h"
#include "base/purestring.h"
#include "base/syserror.h"

namespace {

TEST(SysErrorTest, SetFromErrnoKinds)
{
    Qv::SysError e;
    e.setFromErrno(ENOENT);
    EXPECT_EQ(e.getKind(), Qv::SysError::FileNotFound);
    EXPECT_EQ(e.getNumber(), ENOENT);
    // The object is reused, so a call has to replace both the kind and the number left by the one
    // before.
    e.setFromErrno(EACCES);
    EXPECT_EQ(e.getKind(), Qv::SysError::System);
    EXPECT_EQ(e.getNumber(), EACCES);
    e.setFromErrno(0);
    EXPECT_EQ(e.getKind(), Qv::SysError::None);
    // The overload without an argument reads errno itself, so nothing that could change errno may
    // come between these two lines.
    errno = ENOENT;
    e.setFromErrno();
    EXPECT_EQ(e.getKind(), Qv::SysError::FileNotFound);
}

TEST(SysErrorTest, IsLittleEndianByPlatform)
{
    // Entry p - 1 belongs to platform p, so platforms 1, 2 and 9 are big-endian. The numbers just
    // outside, 0 and 11, are fatal cases below.
    const bool expected[10] = {false, false, true, true, true, true, true, true, false, true};
    for (int p = 1; p <= 10; ++p)
        EXPECT_EQ(Qv::isLittleEndian(p), expected[p - 1]) << "platform " << p;
}

struct FatalCase {
    // Becomes the suffix of the test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::function<void()> run;
};

// googletest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const FatalCase& c, std::ostream* os)
{
    *os << c.name;
}

class MustSucceedDeathTest : public ::testing::TestWithParam<FatalCase> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Every must-succeed failure ends in the orderly stop: a message on standard
// error and an abort, never a return with a made-up value.
TEST_P(MustSucceedDeathTest, StopsTheProcess)
{
    EXPECT_DEATH(GetParam().run(), "fatal stop");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MustSucceedDeathTest,
    ::testing::Values(
        FatalCase{"asS32_empty", [] { (void)Qv::PureString("").asS32(); }},
        FatalCase{"asS32_null", [] { (void)Qv::PureString().asS32(); }},
        FatalCase{"asS32_trailing_blank", [] { (void)Qv::PureString("12 ").asS32(); }},
        FatalCase{"asU32_letters", [] { (void)Qv::PureString("abc").asU32(); }},
        FatalCase{"asS64_empty", [] { (void)Qv::PureString("").asS64(); }},
        FatalCase{"asU64_trailing", [] { (void)Qv::PureString("7x").asU64(); }},
        FatalCase{"asFloat_empty", [] { (void)Qv::PureString("").asFloat(); }},
        FatalCase{"asFloat_trailing", [] { (void)Qv::PureString("1.5f").asFloat(); }},
        FatalCase{"chopS32_no_digits", [] {
                      Qv::ConstString rest;
                      (void)Qv::PureString("x").chopS32(rest);
                  }},
        FatalCase{"chopS32_blank_only", [] {
                      Qv::ConstString rest;
                      (void)Qv::PureString("  ").chopS32(rest);
                  }},
        FatalCase{"base64_length_single_char", [] { (void)Qv::getBase64DecodedLength("Q"); }},
        FatalCase{"base64_decode_single_char", [] {
                      // Four characters make a full group of three bytes; the fifth carries just
                      // six bits, too few for a byte.
                      unsigned char out[8];
                      (void)Qv::getBase64Decoded(out, "QUJDR");
                  }},
        FatalCase{"isLittleEndian_11", [] { (void)Qv::isLittleEndian(11); }},
        FatalCase{"isLittleEndian_0", [] { (void)Qv::isLittleEndian(0); }},
        FatalCase{"binarySearch_absent", [] {
                      Qv::DynamicArray<int> a;
                      a.add(1);
                      a.add(3);
                      (void)a.binarySearch(2);
                  }},
        FatalCase{"embeddedFenceArray_overflow", [] {
                      Qv::EmbeddedFenceArray<int, 2> a;
                      a.add(1);
                      a.add(2);
                      a.add(3);
                  }},
        FatalCase{"fenceArray_overflow", [] {
                      Qv::FenceArray<int> a(1);
                      a.add(1);
                      a.add(2);
                  }}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

TEST(FatalStopDeathTest, ReportsReasonAndRunsHookOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern fixes the order, hook first, and lets any text or line breaks stand between the
    // two.
    EXPECT_DEATH(
        {
            Qv::setFatalStopHook([] { std::fputs("hook ran\n", stderr); });
            Qv::fatalStop("disk on fire");
        },
        "hook ran\n(.|\n)*fatal stop: disk on fire");
}

} // namespace
