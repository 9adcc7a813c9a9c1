// A table's logic from its text file, run frame by frame in the host's
// queue order, stored mid-game and restored into a fresh engine; and the
// host refusing stored states that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRHash.h"
#include "base/memoryinputstream.h"
#include "frprocessnodes.h"
#include "support/logic/logicengine.h"
#include "support/logic/logichost.h"

namespace {

using zztest::LogicFrameRunner;
using zztest::LogicRestore;
using zztest::TestLogicEngine;

// A clock in queue 7 that expires every 0.2 s into a tally that signals its
// seventh count to a probe.
const char kCountdownLogic[] = "# countdown feeding a tally\n"
                               "bd = 'countdown_demo'\n"
                               "setupTypeTable([\n"
                               "'TstCountdown',\n"
                               "'TstTally',\n"
                               "'LogicProbe',\n"
                               "])\n"
                               "def setup():\n"
                               "    c = f(0, 'Clock')\n"
                               "    t = f(1, 'Tally')\n"
                               "    p = f(2, 'Probe')\n"
                               "    c.Period = 0.2\n"
                               "    c.processEnabled = True\n"
                               "    t.Target = 7\n"
                               "    c.connect('expired', t, 'increment')\n"
                               "    t.connect('reached', p, 'void')\n"
                               "    return\n";

// The same graph with the probe created first: another layout.
const char kReorderedLogic[] = "setupTypeTable([\n"
                               "'TstCountdown',\n"
                               "'TstTally',\n"
                               "'LogicProbe',\n"
                               "])\n"
                               "p = f(2, 'Probe')\n"
                               "c = f(0, 'Clock')\n"
                               "t = f(1, 'Tally')\n"
                               "c.Period = 0.2\n"
                               "c.processEnabled = True\n"
                               "t.Target = 7\n"
                               "c.connect('expired', t, 'increment')\n"
                               "t.connect('reached', p, 'void')\n";

const float kFrame = 1.0f / 60.0f;

// Loads the text and starts the table as the host does.
void runLoadLogic(TestLogicEngine& engine, const char* text)
{
    Qv::MemoryInputStream stream(text, static_cast<Qv::s32>(std::strlen(text)));
    ASSERT_TRUE(engine.ParseTxt(stream, false));
    engine.Initialize();
}

// The frame in which the seventh expiry happens: 0.2 s counted down in
// float steps of 1/60 s, as the clock does.
long long runExpectedFrame()
{
    float remaining = 0.2f;
    int expiries = 0;
    for (long long frame = 1; frame < 1000; ++frame) {
        remaining -= kFrame;
        if (remaining <= 0.0f) {
            remaining += 0.2f;
            if (++expiries == 7)
                return frame;
        }
    }
    return -1;
}

Qv::s64 runCount(TestLogicEngine& engine)
{
    return static_cast<frproc::TstTally*>(engine.node("t"))->Count;
}

TEST(FRLogicRun, CountdownFiresAtItsFrameAlsoAfterARestore)
{
    const long long expected = runExpectedFrame();
    ASSERT_GT(expected, 50);
    ASSERT_LE(expected, 100);

    zztest::SignalLog logA;
    TestLogicEngine a;
    runLoadLogic(a, kCountdownLogic);
    RCOReference<DataBuffer> stored;
    {
        zztest::ProbeLogScope scope(logA);
        LogicFrameRunner run(a, kFrame);
        run.step(50);
        EXPECT_EQ(logA.size(), 0u);
        stored = zztest::storeLogicState(a);
        ASSERT_TRUE(stored->IsFilled());
        run.step(50);
    }
    ASSERT_EQ(logA.size(), 1u);
    EXPECT_EQ(logA.entries()[0].node, "Probe");
    EXPECT_EQ(logA.entries()[0].frame, expected);

    zztest::SignalLog logB;
    TestLogicEngine b;
    runLoadLogic(b, kCountdownLogic);
    EXPECT_EQ(FRHash::Compare(a.GetSaveGameHash(44), b.GetSaveGameHash(44)), 0);
    ASSERT_STREQ(zztest::toString(zztest::restoreLogicState(b, stored)), "Restored");
    EXPECT_FLOAT_EQ(b.GetTime(), 50 * kFrame);
    {
        zztest::ProbeLogScope scope(logB);
        LogicFrameRunner run(b, kFrame);
        run.setFrame(50);
        run.step(50);
    }
    ASSERT_EQ(logB.size(), 1u);
    EXPECT_EQ(logB.entries()[0].frame, expected);
    EXPECT_EQ(runCount(a), runCount(b));
}

TEST(FRLogicRun, HashFollowsASavedFlagAndRefusesAMismatch)
{
    TestLogicEngine a;
    runLoadLogic(a, kCountdownLogic);
    LogicFrameRunner run(a, kFrame);
    run.step(30);
    RCOReference<DataBuffer> stored = zztest::storeLogicState(a);
    const FRHash before = a.GetSaveGameHash(44);

    // A graph of the same nodes in another order is refused and untouched.
    TestLogicEngine other;
    runLoadLogic(other, kReorderedLogic);
    EXPECT_NE(FRHash::Compare(before, other.GetSaveGameHash(44)), 0);
    EXPECT_STREQ(zztest::toString(zztest::restoreLogicState(other, stored)), "HashMismatch");
    EXPECT_FLOAT_EQ(other.GetTime(), 0.0f);

    // A class that stops saving a property changes the hash; states stored
    // before are refused until it saves it again.
    TestLogicEngine fresh;
    runLoadLogic(fresh, kCountdownLogic);
    FRTarget* tally = fresh.node("t");
    FRPropertyDesc& count = tally->GetProperty(static_cast<unsigned>(tally->FindProperty("Count")));
    const int flags = count.m_Flags;
    count.m_Flags = flags & ~FRPropertyDesc::kFlagSaved;
    const FRHash changed = fresh.GetSaveGameHash(44);
    const LogicRestore refused = zztest::restoreLogicState(fresh, stored);
    count.m_Flags = flags;
    EXPECT_NE(FRHash::Compare(before, changed), 0);
    EXPECT_STREQ(zztest::toString(refused), "HashMismatch");
    EXPECT_EQ(runCount(fresh), 0);
    EXPECT_STREQ(zztest::toString(zztest::restoreLogicState(fresh, stored)), "Restored");
    EXPECT_EQ(runCount(fresh), runCount(a));
}

TEST(FRLogicRun, IncompleteStatesAreRefusedOrReset)
{
    TestLogicEngine a;
    runLoadLogic(a, kCountdownLogic);
    LogicFrameRunner runA(a, kFrame);
    runA.step(40); // three expiries
    ASSERT_EQ(runCount(a), 3);

    // Too small to hold the state: never marked filled.
    RCOReference<DataBuffer> small = zztest::storeLogicState(a, 50);
    EXPECT_FALSE(small->IsFilled());

    // A state from a later version.
    RCOReference<DataBuffer> stored = zztest::storeLogicState(a);
    RCOReference<DataBuffer> newer(new DataBuffer(stored->GetSize()));
    std::memcpy(newer->GetData(), stored->GetData(), stored->GetSize());
    newer->GetData()[32] = 45;
    newer->SetFilled(true);

    // The snapshot cut in its last record.
    RCOReference<DataBuffer> cut(new DataBuffer(stored->GetSize() - 1));
    std::memcpy(cut->GetData(), stored->GetData(), stored->GetSize() - 1);
    cut->SetFilled(true);

    TestLogicEngine b;
    runLoadLogic(b, kCountdownLogic);
    LogicFrameRunner runB(b, kFrame);
    runB.step(20);
    ASSERT_EQ(runCount(b), 1);
    EXPECT_STREQ(zztest::toString(zztest::restoreLogicState(b, small)), "NotFilled");
    EXPECT_STREQ(zztest::toString(zztest::restoreLogicState(b, newer)), "NewerVersion");
    EXPECT_EQ(runCount(b), 1);
    EXPECT_EQ(b.resetCount, 0);

    EXPECT_STREQ(zztest::toString(zztest::restoreLogicState(b, cut)), "Truncated");
    EXPECT_EQ(b.resetCount, 1);
    EXPECT_EQ(runCount(b), 0);
    EXPECT_FLOAT_EQ(b.GetTime(), 0.0f);
    // The reset table runs on from the start: the clock is queued once.
    ProcessableQueue* clocks = b.GetProcessableQueue(7);
    ASSERT_EQ(clocks->GetCount(), 1);
    runB.step(13);
    EXPECT_EQ(runCount(b), 1);
}

} // namespace
