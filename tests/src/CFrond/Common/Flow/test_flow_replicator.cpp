// Replicators and start signals.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/FRReplicator.h"
#include "CFrond/Common/Flow/Case.h"
#include "flowtest.h"

using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

// Loads small logic graphs from script lines and checks how one input fans out to many outputs and
// what fires when a game starts. The replicator tests open a ProbeLogScope, load the lines, call a
// slot by node name and compare the SignalLog with the expected text. The start signal tests go
// through startGame instead, which returns a snapshot. That snapshot is then restored into a
// second engine loaded from the same lines, because the state belongs to that graph.
TEST(FlowReplicator, OutputsGoInOrderWhateverTheCount)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Count 4, yet outputs 17 and 32 are sent; 3 before 17.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"r = ReplicatorINT4('Fan')", "r.connect('Signal17', p17, 'int')",
                                      "r.connect('Signal3', p3, 'int')", "r.connect('Signal32', p32, 'int')"},
                                     {"p3", "p17", "p32"})));
    EXPECT_EQ(engine.node("r")->GetMemberCount(), 4);
    callInt(engine, "r", "input", 5);
    // The connections were made in the order 17, 3, 32, so p3 in front shows that the signal
    // number decides the order, not the order of the connect lines.
    EXPECT_EQ(nodeSummary(log), "p3(5), p17(5), p32(5)");
}

TEST(FlowReplicator, EveryOutputGetsTheValueThatCameIn)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // The number's "setted" hands the replicator the number's own value;
    // the first output changes that value behind the replicator's back.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"n = IntNumber('Number')", "r = ReplicatorINT('Fan')", "b = FlowBump('Bump')",
                                      "b.Number = n", "n.connect('setted', r, 'input')",
                                      "r.connect('Signal1', b, 'bump')", "r.connect('Signal2', p, 'int')"},
                                     {"p"})));
    // Setting 7 sends "setted" into r, whose Signal1 reaches the bump first and leaves 107 in n.
    // Signal2 goes out after that and must still carry 7, so the replicator needs its own copy of
    // the input; a reference to n's value would give p(107).
    callInt(engine, "n", "set", 7);
    EXPECT_EQ(static_cast<IntNumber*>(engine.node("n"))->value, 107);
    EXPECT_EQ(nodeSummary(log), "p(7)");
}

TEST(FlowReplicator, EachVariantPassesItsValue)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes(
                    {"v = ReplicatorVOID('V')", "b = ReplicatorBOOL('B')", "f = ReplicatorFLOAT('F')",
                     "s = ReplicatorSTRING('S')", "v.connect('Signal1', pv, 'void')",
                     "v.connect('Signal2', pv, 'int')", "b.connect('Signal1', pb, 'bool')",
                     "f.connect('Signal1', pf, 'float')", "s.connect('Signal1', ps, 'string')",
                     "s.connect('Signal2', ps, 'string')"},
                    {"pv", "pb", "pf", "ps"})));
    zztest::call(engine, "v", "input");
    zztest::call(engine, "b", "input", true);
    zztest::callFloat(engine, "f", "input", 1.5f);
    // A borrowed text: both outputs get the replicator's own copy.
    FRUcs2 text;
    text.Set("gate");
    zztest::call(engine, "s", "input", FRUcs2::Ref(text.View()));
    // The VOID replicator carries no value, so its second output, wired to an int slot, arrives as
    // int(0). This summary names slot types instead of probes, which is why pv shows up under two
    // types.
    EXPECT_EQ(log.summary(), "void(), int(0), bool(true), float(1.5), string(gate), string(gate)");
}

TEST(FlowReplicator, StartSignalsFireAtTheStartOfAGameBeforeTheSnapshot)
{
    // Two start nodes: each adds one to the number and reports; the start
    // node has no slot, so only the game start fires it.
    const std::vector<std::string> lines = flowtest::withProbes(
        {"n = IntNumber('Number')", "n.Number = 0", "s1 = StartSignal('First')", "s2 = StartSignal('Second')",
         "r1 = ReplicatorVOID('R1')", "r2 = ReplicatorVOID('R2')", "s1.connect('Start', r1, 'input')",
         "s2.connect('Start', r2, 'input')", "r1.connect('Signal1', n, 'inc1')", "r1.connect('Signal2', p1, 'void')",
         "r2.connect('Signal1', n, 'inc1')", "r2.connect('Signal2', p2, 'void')"},
        {"p1", "p2"});
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, lines));
    EXPECT_EQ(engine.node("s1")->GetDesc()->GetSlotCount(), 0);
    // Loading alone must send nothing; a start signal fired here would be counted again by the
    // game start below.
    EXPECT_EQ(log.size(), 0u);

    const RCOReference<DataBuffer> snapshot = zztest::startGame(engine, 1);
    EXPECT_EQ(nodeSummary(log), "p1(), p2()");
    EXPECT_FALSE(engine.hotseatSaveMode);

    // What the start signals set up is part of the snapshot.
    TestLogicEngine player;
    ASSERT_TRUE(zztest::loadLogic(player, lines));
    ASSERT_EQ(zztest::restoreLogicState(player, snapshot), zztest::LogicRestore::Restored);
    // This engine was never started and its own lines set the number to 0, so the 2 can only come
    // from the snapshot: two inc1 calls took it from 0 to 1 to 2 before the state was stored.
    EXPECT_EQ(static_cast<IntNumber*>(player.node("n"))->value, 2);
}

TEST(FlowReplicator, ASnapshotForSeveralPlayersIsAHotSeatSnapshot)
{
    // A start signal moves a case that skips hot-seat saves and one that
    // does not.
    const std::vector<std::string> lines = {"s = StartSignal('Start')",  "r = ReplicatorVOID('R')",
                                            "keep = CaseINT8('Keep')",    "skip = CaseINT8('Skip')",
                                            "skip.SkipHotseat = True",    "s.connect('Start', r, 'input')",
                                            "r.connect('Signal1', keep, 'case3')", "r.connect('Signal2', skip, 'case3')"};
    for (const int players : {1, 2}) {
        SCOPED_TRACE(players);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(engine, lines));
        const RCOReference<DataBuffer> snapshot = zztest::startGame(engine, players);
        // startGame itself switches the engine's mode: off for one player, on for two.
        EXPECT_EQ(engine.hotseatSaveMode, players > 1);
        TestLogicEngine next;
        ASSERT_TRUE(zztest::loadLogic(next, lines));
        // The reading engine is put in the same mode as the storing one before the restore, so
        // both agree on whether skip takes part.
        next.hotseatSaveMode = players > 1;
        // The 5 differs from the 2 that case3 leaves, so the value after the restore tells whether
        // the snapshot wrote to this node.
        static_cast<CaseINT*>(next.node("skip"))->Case = 5;
        ASSERT_EQ(zztest::restoreLogicState(next, snapshot), zztest::LogicRestore::Restored);
        // The case slots count from one and the field from zero, so case3 is stored as 2.
        EXPECT_EQ(static_cast<CaseINT*>(next.node("keep"))->Case, 2);
        // With one player skip is restored like keep and becomes 2; with two players it is left
        // out and the 5 stays.
        EXPECT_EQ(static_cast<CaseINT*>(next.node("skip"))->Case, players > 1 ? 5 : 2);
    }
}
