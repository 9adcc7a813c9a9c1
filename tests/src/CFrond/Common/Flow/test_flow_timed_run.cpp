// Delayers, tasks, delayed calls and a far sender of one logic file driven
// frame by frame, with the graph stored and restored into a fresh engine
// half way; hot-seat snapshots of the same file.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Flow/Delayer.h"
#include "CFrond/Common/Flow/Task.h"
#include "support/logic/logictext.h"

using zztest::call;
using zztest::TestLogicEngine;

namespace {

// The tables of logic version 19 and later cancel a released delay.
const int kTimedVersion = 19;

DelayerBase* delayer(TestLogicEngine& engine, const char* name)
{
    return static_cast<DelayerBase*>(engine.node(name));
}

// What the rest of the table does each frame. No delayed call is called
// from here in frame 50, where the state is stored (the host's pending calls
// never travel with a stored state).
void timedScript(TestLogicEngine& engine, long long frame)
{
    switch (frame % 20) {
    case 1:
        call(engine, "lo", "activate");
        break;
    case 6:
        call(engine, "hi", "activate");
        break;
    case 12:
        call(engine, "hi", "deactivate");
        break;
    case 16:
        call(engine, "lo", "deactivate");
        break;
    }
    if (frame % 20 == 3 || frame % 40 == 33)
        zztest::callInt(engine, "d1", "input", frame);
    if (frame % 9 == 2)
        zztest::callFloat(engine, "d2", "input", static_cast<float>(frame) * 0.5f);
    if (frame % 10 == 7)
        call(engine, "d2", "pause");
    if (frame % 10 == 9)
        call(engine, "d2", "cont");
    // A running d2 is now and then forced out.
    if (frame % 6 == 0 && delayer(engine, "d2")->GetState() == 1)
        call(engine, "d2", "force");
    if (frame % 13 == 5)
        call(engine, "d3", "input");
    if (frame % 11 == 3)
        call(engine, "tB", "Start");
    if (frame % 11 == 8)
        call(engine, "tU", "Start");
    if (frame % 17 == 9)
        call(engine, "tA", "Stop");
    if (frame % 23 == 10)
        call(engine, "tU", "Stop");
    if (frame % 29 == 20)
        call(engine, "tm", "stopAll");
    if (frame % 7 == 4) {
        call(engine, "dc2", "call");
        call(engine, "dc2", "call");
    }
}

void startTimed(TestLogicEngine& engine)
{
    ASSERT_TRUE(zztest::loadLogic(engine, zztest::logicFixture("flow/timed.py")));
}

} // namespace

TEST(FlowTimedRun, TheTraceSurvivesAStoredState)
{
    zztest::SignalLog whole;
    {
        zztest::ProbeLogScope scope(whole);
        TestLogicEngine engine(kTimedVersion);
        startTimed(engine);
        zztest::LogicFrameRunner frames(engine);
        frames.setScript([&engine](long long frame) { timedScript(engine, frame); });
        frames.step(100);
    }
    const std::string trace = zztest::traceOf(whole);
    // Every kind of node took part.
    for (const char* output : {"d1out", "d2out", "dc2out", "far1", "far2", "loPaused", "loContinued", "tAStarted",
                               "tAStopped", "tBPause", "tBContinue", "tUStarted", "tUInterrupt", "tUStopped",
                               "tmEmpty"})
        EXPECT_NE(trace.find(std::string(":") + output + "."), std::string::npos) << output << " in " << trace;
    zztest::SignalLog later;
    for (const zztest::SignalLog::Entry& e : whole.entries())
        if (e.frame > 50)
            later.record(e.node, e.input, e.value, e.frame);
    ASSERT_GT(later.size(), 10u);

    zztest::SignalLog split;
    zztest::ProbeLogScope scope(split);
    RCOReference<DataBuffer> state;
    {
        TestLogicEngine first(kTimedVersion);
        startTimed(first);
        zztest::LogicFrameRunner frames(first);
        frames.setScript([&first](long long frame) { timedScript(first, frame); });
        frames.step(50);
        state = zztest::storeLogicState(first);
    }
    split.clear();
    TestLogicEngine second(kTimedVersion);
    startTimed(second);
    ASSERT_EQ(zztest::restoreLogicState(second, state), zztest::LogicRestore::Restored);
    zztest::LogicFrameRunner frames(second);
    frames.setFrame(50);
    frames.setScript([&second](long long frame) { timedScript(second, frame); });
    frames.step(50);
    EXPECT_EQ(zztest::traceOf(split), zztest::traceOf(later));
}

TEST(FlowTimedRun, AHotseatSnapshotLeavesOutASkippingDelayerAndItsTimer)
{
    TestLogicEngine engine(kTimedVersion);
    startTimed(engine);
    // d2 and d3 (skipHotseat) both wait when the player's snapshot is taken.
    zztest::callFloat(engine, "d2", "input", 1.5f);
    call(engine, "d3", "input");
    engine.hotseatSaveMode = true;
    for (const char* name : {"d3", "d3._Timer"})
        EXPECT_EQ(engine.node(name)->GetSerializableProprtyNum(44), 0) << name;
    EXPECT_GT(engine.node("d2")->GetSerializableProprtyNum(44), 0);
    RCOReference<DataBuffer> player = zztest::storeLogicState(engine);

    // The next player's turn: both delays are cancelled; restoring the first
    // player brings back d2's delay and leaves d3 as it is.
    call(engine, "d2", "cancel");
    call(engine, "d3", "cancel");
    ASSERT_EQ(zztest::restoreLogicState(engine, player), zztest::LogicRestore::Restored);
    EXPECT_EQ(delayer(engine, "d2")->GetState(), 1);
    EXPECT_EQ(delayer(engine, "d3")->GetState(), 0);
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::LogicFrameRunner frames(engine);
    frames.step(40);
    EXPECT_EQ(zztest::traceOf(log), "32:d2out.float(1.5)");

    // The whole table's state (the flag clear) holds d3 as well.
    engine.hotseatSaveMode = false;
    call(engine, "d3", "input");
    RCOReference<DataBuffer> table = zztest::storeLogicState(engine);
    call(engine, "d3", "cancel");
    ASSERT_EQ(zztest::restoreLogicState(engine, table), zztest::LogicRestore::Restored);
    EXPECT_EQ(delayer(engine, "d3")->GetState(), 1);
}

TEST(FlowTimedRun, AManagerSkippingHotseatSnapshotsTakesItsPausableTasksAlong)
{
    TestLogicEngine engine(kTimedVersion);
    startTimed(engine);
    static_cast<TaskManager*>(engine.node("tm"))->SkipHotseat = true;
    call(engine, "tB", "Start");
    engine.hotseatSaveMode = true;
    EXPECT_EQ(engine.node("tm")->GetSerializableProprtyNum(44), 0);
    EXPECT_EQ(engine.node("tB")->GetSerializableProprtyNum(44), 0);
    EXPECT_EQ(engine.node("tA")->GetSerializableProprtyNum(44), 1); // a plain task's priority
    engine.hotseatSaveMode = false;
    EXPECT_EQ(engine.node("tm")->GetSerializableProprtyNum(44), 3); // Queue, Active, SkipHotseat
    EXPECT_EQ(engine.node("tB")->GetSerializableProprtyNum(44), 2);
}
