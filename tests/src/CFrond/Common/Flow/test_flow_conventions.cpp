// What the flow-control node types share: connections by argument type,
// node references, the hot-seat rule, and the bound on nested emissions.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/Common/Flow/Case.h"
#include "CFrond/Common/Flow/StateRouters.h"
#include "base/memoryinputstream.h"
#include "flowtest.h"

using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// Loads the lines into the engine, keeping the loader's report.
bool loadReported(TestLogicEngine& engine, const std::vector<std::string>& lines, FRLoadReport& report)
{
    // The text stays in a local variable so that the pointer given to the stream is valid for the
    // whole parse.
    const std::string text = zztest::logicText(lines);
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    report.SetSource("flow.py");
    // The result says whether parsing succeeded, not whether the report is empty: a refused
    // connection or a reference of the wrong type leaves it true and is only counted in the
    // report. Tests have to look at both.
    const bool created = engine.ParseTxt(stream, false, &report);
    engine.Initialize();
    // Initialising and resetting follow the parse in this order, whatever the parse returned, so
    // the tests see nodes in the state they have at the start of a run.
    engine.Reset();
    return created;
}

std::string messagesOf(const FRLoadReport& report)
{
    return std::string(report.GetMessages().chars(), static_cast<size_t>(report.GetMessages().length()));
}

} // namespace

TEST(FlowConventions, ConnectionsFollowTheArgumentTypes)
{
    struct Pair {
        const char* signal; // a probe output
        const char* slot;   // a probe input
        bool connects;
        const char* received; // what the slot records for a fired signal
    };
    // Equal types; anything into "void"; "void" into the four value kinds
    // with a zeroed value; nothing else.
    const Pair pairs[] = {
        {"outInt", "int", true, "int(7)"},
        {"outInt", "void", true, "void()"},
        {"outString", "void", true, "void()"},
        {"outVoid", "int", true, "int(0)"},
        {"outVoid", "float", true, "float(0)"},
        {"outVoid", "bool", true, "bool(false)"},
        {"outVoid", "string", true, "string()"},
        {"outInt", "string", false, ""},
        {"outFloat", "int", false, ""},
        {"outBool", "int", false, ""},
        {"outString", "float", false, ""},
        {"outInt", "float", false, ""},
    };
    // Each pair gets its own engine, report and log, so the error count and the log size belong to
    // that one connection.
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.signal) + " -> " + p.slot);
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        FRLoadReport report;
        ASSERT_TRUE(loadReported(engine,
                                 {"a = LogicProbe('a')", "b = LogicProbe('b')",
                                  std::string("a.connect('") + p.signal + "', b, '" + p.slot + "')"},
                                 report));
        auto* a = static_cast<zztest::LogicProbe*>(engine.node("a"));
        // The connection table is checked as well as the log, which separates a connection that
        // was never made from one that was made but delivered nothing.
        EXPECT_EQ(a->GetConnectionEntry(static_cast<unsigned>(a->FindSignal(p.signal))) != FRTarget::kUnconnected,
                  p.connects);
        EXPECT_EQ(report.GetErrorCount(), p.connects ? 0 : 1);
        // All five outputs fire although one at most is wired, so the log holds one entry or none.
        // It also shows that a connection reacts to its own signal only: for "outInt" into "void"
        // just the 7 arrives, and its value is dropped.
        a->emitVoid();
        a->emitBool(true);
        a->emitInt(7);
        a->emitFloat(2.5f);
        a->emitString("x");
        EXPECT_EQ(log.size(), p.connects ? 1u : 0u);
        // The size is tested again because a failed EXPECT goes on, and entry 0 must not be read
        // from an empty log.
        if (p.connects && log.size() == 1) {
            EXPECT_EQ(log.entries()[0].input + "(" + log.entries()[0].value + ")", p.received);
        }
    }
}

// The refusal concerns one line only: the load succeeds, and the connection after it is made. The
// message gives the argument types of both ends, here a 64-bit integer against a string. Input 4
// then reaches the probe once, through Signal2.
TEST(FlowConventions, ARefusedConnectionIsReportedAndLeftOut)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    FRLoadReport report;
    ASSERT_TRUE(loadReported(engine,
                             {"r = ReplicatorINT('Fan')", "p = LogicProbe('p')", "r.connect('Signal1', p, 'string')",
                              "r.connect('Signal2', p, 'int')"},
                             report));
    EXPECT_EQ(report.GetErrorCount(), 1);
    EXPECT_NE(messagesOf(report).find("'r'.Signal1 (Qv::s64) cannot feed 'p'.string (FRUcs2)"), std::string::npos)
        << messagesOf(report);
    callInt(engine, "r", "input", 4);
    EXPECT_EQ(log.summary(), "int(4)");
}

TEST(FlowConventions, ReferencesResolveCheckSaveAndCompare)
{
    // Check level 2 reports a node of another type, which stays unset.
    TestLogicEngine engine(0, 2);
    FRLoadReport report;
    // Four nodes get a reference: sc, ss and b to the number n, which is accepted, and bad to the
    // replicator r, which is not a StateHolder. The value error count of 1 therefore comes from
    // bad alone.
    ASSERT_TRUE(loadReported(engine,
                             {"n = IntNumber('Number')", "r = ReplicatorINT('Fan')", "sc = StateCaseINT8('Routed')",
                              "bad = StateCaseINT8('Wrong')", "ss = StateSwitchINT3('Ranges')", "b = FlowBump('Bump')",
                              "sc.StateHolder = n", "bad.StateHolder = r", "ss.StateHolder = n", "b.Number = n"},
                             report));
    auto* sc = static_cast<StateCaseINT*>(engine.node("sc"));
    auto* bad = static_cast<StateCaseINT*>(engine.node("bad"));
    auto* ss = static_cast<StateSwitchINT*>(engine.node("ss"));
    FRTarget* n = engine.node("n");
    EXPECT_EQ(sc->m_StateHolder, n);
    EXPECT_EQ(ss->m_StateHolder, n);
    EXPECT_EQ(static_cast<flowtest::FlowBump*>(engine.node("b"))->Number, n);
    EXPECT_EQ(bad->m_StateHolder, nullptr);
    EXPECT_EQ(report.GetValueErrorCount(), 1);
    EXPECT_NE(messagesOf(report).find("Type mismatch !\nExpected type : StateHolder\nActual type : ReplicatorINT"),
              std::string::npos)
        << messagesOf(report);

    // The text form is the node's name; "None" for none.
    FRPropertyDesc& holder = sc->GetProperty(static_cast<unsigned>(sc->FindProperty("StateHolder")));
    EXPECT_EQ(holder.m_TypeText, "StateHolder");
    // The provider takes the address of the field that holds the reference, not the referenced
    // node. The name given is the one passed to the constructor, "Number", not the script variable
    // n.
    EXPECT_EQ(holder.m_Provider->ToString(&engine, &sc->m_StateHolder), "Number");
    EXPECT_EQ(holder.m_Provider->ToString(&engine, &bad->m_StateHolder), "None");
    StateHolder* none = nullptr;
    StateHolder* some = sc->m_StateHolder;
    // An empty reference compares as greater than a set one, and two equal ones give 0, also when
    // both are empty.
    EXPECT_EQ(holder.m_Provider->Compare(&none, &some), 1);
    EXPECT_EQ(holder.m_Provider->Compare(&some, &none), -1);
    EXPECT_EQ(holder.m_Provider->Compare(&some, &some), 0);
    EXPECT_EQ(holder.m_Provider->Compare(&none, &none), 0);

    // A state case saves its reference (a router's is not saved); a fresh
    // engine restores it by index.
    bad->m_StateHolder = static_cast<StateHolder*>(n);
    // The two references are swapped against what the script sets: bad now has n and sc has none.
    // The fresh engine loads the same script and starts with the opposite, so the values checked
    // after the restore can come only from the saved state.
    sc->m_StateHolder = nullptr;
    const RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
    TestLogicEngine fresh(0, 2);
    FRLoadReport again;
    // The same lines in the same order give every node the same index as in the first engine,
    // which a reference saved by index depends on.
    ASSERT_TRUE(loadReported(fresh,
                             {"n = IntNumber('Number')", "r = ReplicatorINT('Fan')", "sc = StateCaseINT8('Routed')",
                              "bad = StateCaseINT8('Wrong')", "ss = StateSwitchINT3('Ranges')", "b = FlowBump('Bump')",
                              "sc.StateHolder = n", "bad.StateHolder = r", "ss.StateHolder = n", "b.Number = n"},
                             again));
    ASSERT_EQ(zztest::restoreLogicState(fresh, state), zztest::LogicRestore::Restored);
    // The comparison is with the node of the fresh engine: the restored index has to lead to its
    // own n, not to the one in the engine that was saved.
    EXPECT_EQ(static_cast<StateCaseINT*>(fresh.node("bad"))->m_StateHolder, fresh.node("n"));
    EXPECT_EQ(static_cast<StateCaseINT*>(fresh.node("sc"))->m_StateHolder, nullptr);
    EXPECT_EQ(static_cast<StateSwitchINT*>(fresh.node("ss"))->m_StateHolder, fresh.node("n"));
}

// The property expects a StateHolder and n is an IntNumber. The type check accepts derived types,
// so the report stays clean even at check level 2, where a mismatch would be listed.
TEST(FlowConventions, AReferenceToADerivedTypeIsAccepted)
{
    TestLogicEngine engine(0, 2);
    FRLoadReport report;
    ASSERT_TRUE(loadReported(engine,
                             {"n = IntNumber('Number')", "sc = StateCaseINT('Routed')", "sc.StateHolder = n"},
                             report));
    EXPECT_TRUE(report.IsClean()) << messagesOf(report);
    EXPECT_EQ(static_cast<StateCaseINT*>(engine.node("sc"))->m_StateHolder, engine.node("n"));
}

// All four combinations run, because only skip together with a hot-seat save leaves the values
// out. Case is 3 when the state is stored and 1 when it is restored. A result of 3 means it was
// saved and brought back; a result of 1 means the restore did not touch it.
TEST(FlowConventions, CaseFollowsTheHotSeatRule)
{
    const std::vector<std::string> lines = {"c = CaseINT8('Case')"};
    for (const bool skip : {false, true}) {
        for (const bool hotseat : {false, true}) {
            SCOPED_TRACE(std::string(skip ? "skip" : "keep") + (hotseat ? ", hot seat" : ", whole state"));
            TestLogicEngine engine;
            ASSERT_TRUE(zztest::loadLogic(engine, lines));
            auto* c = static_cast<CaseINT*>(engine.node("c"));
            c->SkipHotseat = skip;
            c->Case = 3;
            // The mode belongs to the engine and the skip flag to the node. The mode stays set for
            // both the store and the restore.
            engine.hotseatSaveMode = hotseat;
            // Both properties count in the layout whatever the rule says.
            EXPECT_EQ(c->GetSerializableProprtyNum(44), skip && hotseat ? 0 : 2);
            const RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
            c->Case = 1;
            ASSERT_EQ(zztest::restoreLogicState(engine, state), zztest::LogicRestore::Restored);
            // A skipping node keeps its values across a change of player.
            EXPECT_EQ(c->Case, skip && hotseat ? 1 : 3);
        }
    }
}

// Signal1 is sent before Signal2, so each pass reaches the probe before it enters the input again.
// This makes the number of records equal to the number of passes, which is the nesting bound.
TEST(FlowConventions, AReplicatorFeedingItsOwnInputEnds)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Each pass records, then feeds the input again: the chain is cut at the
    // nesting bound, the passes below it all record.
    ASSERT_TRUE(zztest::loadLogic(engine, {"r = ReplicatorINT('Loop')", "p = LogicProbe('p')",
                                           "r.connect('Signal1', p, 'int')", "r.connect('Signal2', r, 'input')"}));
    callInt(engine, "r", "input", 9);
    EXPECT_EQ(log.size(), static_cast<size_t>(FREmissionNesting::kMaxDepth));
    // The depth is a global counter and must be back at 0 once the outermost call returns;
    // otherwise later emissions would start part of the way to the bound.
    EXPECT_EQ(g_FREmissionNesting.m_Depth, 0);

    // Once the outermost call has returned, signals run again.
    log.clear();
    // The same count as before shows that a cut chain leaves nothing behind that shortens the next
    // one.
    callInt(engine, "r", "input", 9);
    EXPECT_EQ(log.size(), static_cast<size_t>(FREmissionNesting::kMaxDepth));
}

// Two ways back into the input double the passes at each level, so a bound on depth alone would
// still allow about 2^depth of them. Signal1 goes down to the bound first, and from then on
// sending stops on every level. Signal3 comes after both loops in the order, so its turn comes
// only when nothing is sent any more and the probe records nothing.
TEST(FlowConventions, AFanOutCycleEndsAtTheBound)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Two outputs back into the input would branch for ever; once the bound
    // is reached nothing more is sent until the outermost emission returns.
    ASSERT_TRUE(zztest::loadLogic(engine, {"src = LogicProbe('src')", "r = ReplicatorSTRING('Loop')",
                                           "p = LogicProbe('p')", "src.connect('outString', r, 'input')",
                                           "r.connect('Signal1', r, 'input')", "r.connect('Signal2', r, 'input')",
                                           "r.connect('Signal3', p, 'string')"}));
    // Starting from a probe's output makes that emission the outermost one, and the block on
    // sending lasts until it returns.
    static_cast<zztest::LogicProbe*>(engine.node("src"))->emitString("loop");
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(g_FREmissionNesting.m_Depth, 0);
    // An ordinary emission after it.
    TestLogicEngine other;
    // The nesting counter is shared by all engines, so a second engine also shows that the block
    // was lifted. Its one record is the first in the shared log.
    ASSERT_TRUE(zztest::loadLogic(other, {"r = ReplicatorSTRING('Fan')", "p = LogicProbe('p')",
                                          "r.connect('Signal3', p, 'string')"}));
    zztest::callText(other, "r", "input", "once");
    EXPECT_EQ(nodeSummary(log), "p(once)");
}
