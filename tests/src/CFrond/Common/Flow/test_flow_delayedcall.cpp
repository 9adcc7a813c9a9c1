// Delayed calls: the end-of-step pass, the two limiting flags, chains within
// one pass, other engines' entries, resets, restores and the bound of a pass.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Flow/DelayedCall.h"
#include "flowtest.h"

using zztest::callInt;
using zztest::LogicFrameRunner;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;
using zztest::traceOf;

namespace {

// How many entries of the list belong to the engine.
int pendingOf(const FREngine& engine)
{
    // The list is static and holds the entries of all engines in one sequence, so they are told
    // apart by their engine. Null entries are skipped, and a node that is queued twice counts
    // twice.
    int n = 0;
    for (DelayedCallBase* entry : DelayedCallBase::m_DelayedCalls)
        n += entry && entry->GetEngine() == &engine;
    return n;
}

} // namespace

// The value is stored on the node and not with each entry. With both flags off, the calls with 5
// and 7 queue two runs, and both send 7 because the second call overwrote the first value.
// maxOncePerTime alone merges them into one run with the latest value, 7. maxOncePerFrame refuses
// the second call altogether, so 5 stays, whatever the other flag says.
TEST(FlowDelayedCall, TheTwoFlagsDecideRunsAndValues)
{
    struct Case {
        bool perFrame;
        bool perTime;
        const char* trace; // for calls with 5, then 7, before frame 1
    };
    const Case cases[] = {
        {false, true, "1:p.int(7)"},
        {true, true, "1:p.int(5)"},
        {true, false, "1:p.int(5)"},
        {false, false, "1:p.int(7) 1:p.int(7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("maxOncePerFrame ") + (c.perFrame ? "True" : "False") + ", maxOncePerTime " +
                     (c.perTime ? "True" : "False"));
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(
            engine, flowtest::withProbes({"d = DelayedCallINT('Call')",
                                          std::string("d.maxOncePerFrame = ") + (c.perFrame ? "True" : "False"),
                                          std::string("d.maxOncePerTime = ") + (c.perTime ? "True" : "False"),
                                          "d.connect('delayedCall', p, 'int')"},
                                         {"p"})));
        // Both calls come before the first frame, so they wait together for the pass of frame 1. A
        // trace entry reads frame, node, input and value: "1:p.int(7)".
        callInt(engine, "d", "call", 5);
        callInt(engine, "d", "call", 7);
        EXPECT_EQ(log.size(), 0u); // nothing before the pass
        LogicFrameRunner frames(engine);
        // The second frame has no calls of its own. It would show an entry that was run but not
        // taken off the list.
        frames.step(2);
        EXPECT_EQ(traceOf(log), c.trace);
        EXPECT_EQ(pendingOf(engine), 0);
    }
}

// The run of a calls b while the pass is under way. The pass goes on to entries added in the
// meantime, so b also runs in frame 1. The three calls of v give one run, in the place of the
// first call, ahead of a.
TEST(FlowDelayedCall, ChainsRunInTheSamePassAndVoidCallsCollapse)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"a = DelayedCallINT('A')", "b = DelayedCallINT('B')",
                                      "v = DelayedCallVOID('V')", "fan = ReplicatorINT('Fan')",
                                      "a.connect('delayedCall', fan, 'input')", "fan.connect('Signal1', pa, 'int')",
                                      "fan.connect('Signal2', b, 'call')", "b.connect('delayedCall', pb, 'int')",
                                      "v.connect('delayedCall', pv, 'void')"},
                                     {"pa", "pb", "pv"})));
    zztest::call(engine, "v", "call");
    callInt(engine, "a", "call", 3);
    zztest::call(engine, "v", "call");
    zztest::call(engine, "v", "call");
    LogicFrameRunner frames(engine);
    frames.step(2);
    EXPECT_EQ(traceOf(log), "1:pv.void() 1:pa.int(3) 1:pb.int(3)");
}

// The run sends 1 to the probe and then calls d again through the fan. That call is refused
// because d has already had its turn in this pass; if it were accepted, the node would go on
// calling itself.
TEST(FlowDelayedCall, OncePerFrameIgnoresItsOwnChainUntilThePassEnds)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // The emission calls the node again, with its own value.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"d = DelayedCallINT('Call')", "d.maxOncePerFrame = True",
                                      "fan = ReplicatorINT('Fan')", "d.connect('delayedCall', fan, 'input')",
                                      "fan.connect('Signal1', p, 'int')", "fan.connect('Signal2', d, 'call')"},
                                     {"p"})));
    callInt(engine, "d", "call", 1);
    LogicFrameRunner frames(engine);
    // The script runs after the pass of its frame. By then the limit of frame 1 is lifted, so the
    // call with 2 is accepted and waits for frame 3. Frames 2 and 4 leave no trace.
    frames.setScript([&engine](long long frame) {
        if (frame == 2)
            callInt(engine, "d", "call", 2); // after frame 2's pass: runs in frame 3
    });
    frames.step(4);
    EXPECT_EQ(traceOf(log), "1:p.int(1) 3:p.int(2)");
}

// The calls of the two engines are interleaved in the shared list as 1, 2, 3, 4. A pass for the
// first engine takes out 2 and 4 and must leave 1 and 3 in their order, which the pass for the
// second engine then shows.
TEST(FlowDelayedCall, AnotherEnginesEntriesKeepTheirOrder)
{
    SignalLog log;
    ProbeLogScope scope(log);
    const std::vector<std::string> lines = flowtest::withProbes(
        {"x = DelayedCallINT('X')", "y = DelayedCallINT('Y')", "x.connect('delayedCall', p, 'int')",
         "y.connect('delayedCall', p, 'int')"},
        {"p"});
    TestLogicEngine first;
    TestLogicEngine second;
    ASSERT_TRUE(zztest::loadLogic(first, lines));
    ASSERT_TRUE(zztest::loadLogic(second, lines));
    callInt(second, "y", "call", 1);
    callInt(first, "x", "call", 2);
    callInt(second, "x", "call", 3);
    callInt(first, "y", "call", 4);
    // The pass is called directly, without a frame runner, so the engine to be served is chosen
    // here and the other one has no step in between.
    DelayedCallBase::ProcessDelayedCalls(&first);
    EXPECT_EQ(log.summary(), "int(2), int(4)");
    ASSERT_EQ(pendingOf(first), 0);
    ASSERT_EQ(pendingOf(second), 2);
    log.clear();
    DelayedCallBase::ProcessDelayedCalls(&second);
    EXPECT_EQ(log.summary(), "int(1), int(3)");
}

TEST(FlowDelayedCall, ResetsAndRestoresDropPendingCalls)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(
        engine,
        flowtest::withProbes({"d = DelayedCallINT('Call')", "d.Data = 9", "d.maxOncePerFrame = True",
                              "d.connect('delayedCall', p, 'int')"},
                             {"p"}),
        false));
    auto* node = static_cast<DelayedCallINT*>(engine.node("d"));
    EXPECT_EQ(node->Data, 0); // the file's value is gone once initialised

    // The call with 1 is still pending when the engine is reset. The reset takes the entry off the
    // list, though the stored value remains.
    callInt(engine, "d", "call", 1);
    engine.Reset();
    EXPECT_EQ(pendingOf(engine), 0);
    EXPECT_EQ(node->Data, 1); // a reset keeps the value
    callInt(engine, "d", "call", 2); // taken again: the reset cleared the flags
    // The state is stored while the call with 2 is pending. Restoring it gives an empty list: a
    // pending call is not carried over by a saved state.
    RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
    ASSERT_EQ(zztest::restoreLogicState(engine, state), zztest::LogicRestore::Restored);
    EXPECT_EQ(pendingOf(engine), 0);
    LogicFrameRunner frames(engine);
    frames.step(2);
    EXPECT_EQ(log.size(), 0u);
    // The node accepts calls again after the restore, even with maxOncePerFrame set. The runner
    // has done two frames already, so this one is frame 3, and the trace "3:p.int(3)" has the
    // frame first and the value last.
    callInt(engine, "d", "call", 3);
    frames.step(1);
    EXPECT_EQ(traceOf(log), "3:p.int(3)");
}

// Each run of a puts a back at the end of the list, behind b. The order in frame 1 is therefore a,
// b, a, a and so on until the bound. The bound counts the runs of all nodes together: b uses one
// of them and a gets the rest. In frame 2 only a is left and uses them all.
TEST(FlowDelayedCall, ACallCycleStopsAtTheBoundAndGoesOnNextFrame)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // a calls itself from its own emission for ever; b was called once, after
    // a, and is not starved.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"a = DelayedCallVOID('A')", "b = DelayedCallVOID('B')",
                                      "fan = ReplicatorVOID('Fan')", "a.connect('delayedCall', fan, 'input')",
                                      "fan.connect('Signal1', pa, 'void')", "fan.connect('Signal2', a, 'call')",
                                      "b.connect('delayedCall', pb, 'void')"},
                                     {"pa", "pb"})));
    zztest::call(engine, "a", "call");
    zztest::call(engine, "b", "call");
    LogicFrameRunner frames(engine);
    frames.step(2);
    // The index is the frame number, so slot 0 stays unused. The range test below keeps entries of
    // other frames out of the array.
    long long runs[3] = {};
    size_t bRuns = 0;
    for (const SignalLog::Entry& e : log.entries()) {
        if (e.node == "pb")
            ++bRuns;
        else if (e.frame >= 1 && e.frame <= 2)
            ++runs[e.frame];
    }
    EXPECT_EQ(bRuns, 1u);
    EXPECT_EQ(runs[1], DelayedCallBase::kMaxRunsPerPass - 1);
    EXPECT_EQ(runs[2], DelayedCallBase::kMaxRunsPerPass);
    EXPECT_EQ(pendingOf(engine), 1); // the cycle waits for the next pass
}

TEST(FlowDelayedCall, ANodeLeavesTheListWhenItsEngineGoes)
{
    // A bare engine: no host step drops anything for it.
    const int before = DelayedCallBase::m_DelayedCalls.getCount();
    {
        // The inner block ends the engine's life while the call is still queued. No pass runs, so
        // only the destruction of the node can take the entry off the static list, which would
        // otherwise keep a pointer to a destroyed node.
        FREngine engine(16, 0, 0, "plain");
        FRTarget* node = engine.AddObject("DelayedCallINT", "d", "d", true);
        ASSERT_NE(node, nullptr);
        const Qv::s64 value = 4;
        // The handler takes an untyped pointer to the argument, so the variable must have the
        // slot's exact type, a 64-bit integer. The cast only removes const to fit the parameter.
        node->GetSlot(0).m_Handler._Call(node, const_cast<Qv::s64*>(&value));
        EXPECT_EQ(DelayedCallBase::m_DelayedCalls.getCount(), before + 1);
    }
    // The count is compared with the one taken at the start, not with 0, because the list is
    // shared by the whole process.
    EXPECT_EQ(DelayedCallBase::m_DelayedCalls.getCount(), before);
}
