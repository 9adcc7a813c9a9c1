/*
 * Checks that three bytes, including a NUL, survive being written to a temporary file and read
 * back.
 */
#include <gtest/gtest.h>

#include "support/testsupport.h"

TEST(TestSupport, TempDirRoundTrip)
{
    zztest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_TRUE(zztest::writeFile(dir.file("a.bin"), std::string("x\0y", 3)));
    EXPECT_EQ(zztest::readFile(dir.file("a.bin")), std::string("x\0y", 3));
}
