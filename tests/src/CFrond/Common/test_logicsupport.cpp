/*
 * Checks the helpers that the logic tests lean on: a string table that logs its lookups, a
 * fixed-step frame driver feeding a signal log, and conversion between hex text and buffers. Each
 * test uses its helpers alone, without an engine.
 */
#include <gtest/gtest.h>

#include "support/logic/logicsupport.h"

TEST(LogicSupportTest, StringTableFallsBackToEnglishThenKey)
{
    zztest::LogicStringTable table;
    table.setEnglish("Million", "million");
    table.setEnglish("Million_s", "millions");
    table.setLocal("Million", "Million\xC3\xA9");

    EXPECT_EQ(zztest::utf8Of(table.lookup("Point2Str", "Million", false)), "Million\xC3\xA9");
    EXPECT_EQ(zztest::utf8Of(table.lookup("Point2Str", "Million", true)), "million");
    EXPECT_EQ(zztest::utf8Of(table.lookup("Point2Str", "Million_s", false)), "millions");
    EXPECT_EQ(zztest::utf8Of(table.lookup("Point2Str", "Missing", false)), "Missing");
    EXPECT_EQ(table.lookup("Point2Str", "", false).GetLength(), 0u);

    FRUcs2 key;
    key.Set("Million");
    EXPECT_EQ(zztest::utf8Of(table.lookup("node", key.View(), false)), "Million\xC3\xA9");
    // Each lookup is logged, including the miss and the empty key: five from Point2Str and one
    // from node.
    ASSERT_EQ(table.requests().size(), 6u);
    EXPECT_EQ(table.requests().back().first, "node");
}

TEST(LogicSupportTest, SignalLogAndFrameStepper)
{
    zztest::SignalLog log;
    zztest::FrameStepper stepper(0.25f);
    stepper.setFrame([&](float dt) { log.record("probe", "tick", std::to_string(dt), stepper.frame()); });
    stepper.step(2);
    stepper.stepSeconds(0.5);
    EXPECT_EQ(stepper.frame(), 4);
    EXPECT_DOUBLE_EQ(stepper.time(), 1.0);
    EXPECT_EQ(log.count("tick"), 4u);
    // The callback sees the number of the running frame, counted from 0, so the fourth call
    // records 3 while frame() ends at 4.
    EXPECT_EQ(log.entries()[3].frame, 3);
    log.clear();
    log.record("probe", "set", "1");
    log.record("probe", "reset", "");
    EXPECT_EQ(log.summary(), "set(1), reset()");
}

TEST(LogicSupportTest, HexRoundTrip)
{
    RCOReference<DataBuffer> buffer = zztest::bufferFromHex("03 61 62 63");
    EXPECT_EQ(buffer->GetSize(), 4u);
    // A count beyond the buffer's size is cut to its 4 bytes.
    EXPECT_EQ(zztest::hexBytes(buffer, 100), "03 61 62 63");
    EXPECT_EQ(zztest::bytesFromHex("00ff").size(), 2u);
}
