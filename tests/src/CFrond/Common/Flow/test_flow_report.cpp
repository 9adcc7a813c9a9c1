// Report boxes and reporters; assert boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrond/Common/Flow/AssertBox.h"
#include "CFrond/Common/Flow/ReportBox.h"
#include "flowrows.h"
#include "flowtest.h"

using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

// Checks that a value given to a reporter comes out of the report box it refers to, within the
// same call, and that assert boxes take input without sending anything on. Reporters hold a
// ReportBox reference, several may share one box, and the box sends its Report signal to whatever
// is connected. Since delivery is a direct nested call, a report made while another is being
// delivered runs to its end first, and a cycle is stopped only by the emission depth bound. Most
// tests read the outcome from a SignalLog filled by probes.
TEST(FlowReport, ReportsArriveInCallOrderEachBeforeItsSlotReturns)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"box = ReportBoxINT('Box')", "a = ReporterINT('A')", "b = ReporterINT('B')",
                                      "c = ReporterINT('C')", "a.ReportBox = box", "b.ReportBox = box",
                                      "c.ReportBox = box", "box.connect('Report', p, 'int')"},
                                     {"p"})));
    const char* reporters[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        callInt(engine, reporters[i], "report", i + 1);
        // The log is checked inside the loop because a queued delivery would give the same final
        // order; a size of i + 1 right after the call shows that the report has already reached
        // the probe.
        EXPECT_EQ(log.size(), static_cast<size_t>(i + 1));
    }
    EXPECT_EQ(nodeSummary(log), "p(1), p(2), p(3)");
}

TEST(FlowReport, EveryVariantCarriesItsValue)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    std::vector<std::string> lines;
    // Each pair holds the suffix of the node types and the name of the probe slot that takes the
    // value, such as ReportBoxBOOL with "bool".
    const char* variants[][2] = {{"VOID", "void"}, {"BOOL", "bool"}, {"FLOAT", "float"}, {"STRING", "string"}};
    for (const auto& v : variants) {
        const std::string variant = v[0];
        lines.push_back("box" + variant + " = ReportBox" + variant + "('Box" + variant + "')");
        for (const char* r : {"1", "2"}) {
            const std::string reporter = "r" + variant + r;
            lines.push_back(reporter + " = Reporter" + variant + "('" + reporter + "')");
            lines.push_back(reporter + ".ReportBox = box" + variant);
        }
        // All four boxes report to the one probe p, so a report's variant is told by the slot type
        // in the log, not by the probe's name.
        lines.push_back("box" + variant + ".connect('Report', p, '" + v[1] + "')");
    }
    ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes(lines, {"p"})));
    // Five reports through either of two VOID reporters count five.
    for (const char* r : {"rVOID1", "rVOID2", "rVOID2", "rVOID1", "rVOID2"})
        zztest::call(engine, r, "report");
    EXPECT_EQ(log.count("void"), 5u);
    // The five void entries are dropped so that the summary below holds just the reports that
    // carry a value.
    log.clear();
    zztest::call(engine, "rBOOL2", "report", true);
    zztest::callFloat(engine, "rFLOAT1", "report", 1.5f);
    zztest::callText(engine, "rSTRING2", "report", "tilt");
    EXPECT_EQ(log.summary(), "bool(true), float(1.5), string(tilt)");
}

TEST(FlowReport, ANestedReportFinishesFirst)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Behind the box: p, then a test against n (5) that reports again (a 0)
    // for values above it, then q.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"box = ReportBoxINT('Box')", "a = ReporterINT('A')", "b = ReporterINT('B')",
                                      "a.ReportBox = box", "b.ReportBox = box", "fan = ReplicatorINT('Fan')",
                                      "n = IntNumber('N')", "n.Number = 5", "t = VariableInterfaceInt('Test')",
                                      "t.Number = n", "box.connect('Report', fan, 'input')",
                                      "fan.connect('Signal1', p, 'int')", "fan.connect('Signal2', t, 'test')",
                                      "fan.connect('Signal3', q, 'int')", "t.connect('N_above_Number', b, 'report')"},
                                     {"p", "q"})));
    // The 7 goes through the box to the fan, which logs p(7) and then runs the test. As 7 is above
    // 5, reporter b sends 0 through the same box: p(0), a test that fails, q(0). Only then does
    // the outer fan go on to its third output and log q(7).
    callInt(engine, "a", "report", 7);
    EXPECT_EQ(nodeSummary(log), "p(7), p(0), q(0), q(7)");
}

TEST(FlowReport, ReportsWithoutAReachableBoxDoNothing)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine(14, 2);
    // A box of another variant fails the reference check; the quiet box has
    // no connection; the last reporter names none.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"boxF = ReportBoxFLOAT('BoxF')", "quiet = ReportBoxINT('Quiet')",
                                      "wrong = ReporterINT('Wrong')", "wrong.ReportBox = boxF",
                                      "silent = ReporterINT('Silent')", "silent.ReportBox = quiet",
                                      "none = ReporterINT('None')", "boxF.connect('Report', p, 'float')"},
                                     {"p"})));
    // The load succeeds although the reference is refused, and the pointer stays null, so report
    // has to cope with a null box.
    EXPECT_EQ(static_cast<ReporterINT*>(engine.node("wrong"))->m_ReportBox, nullptr);
    for (const char* r : {"wrong", "silent", "none"})
        callInt(engine, r, "report", 1);
    // The FLOAT box is wired to the probe, so a report that got through the mismatched reference
    // would show up here.
    EXPECT_EQ(log.size(), 0u);
    // The reference is not part of the stored state.
    FRTarget* reporter = engine.node("silent");
    // Each entry reads name, type and a stored flag; the 0 marks a property that is left out of
    // the stored state.
    EXPECT_EQ(flowrows::propertyList(*reporter), "ReportBox:ReportBoxINT:0");
    EXPECT_EQ(flowrows::slotList(*reporter), "report");
    EXPECT_EQ(flowrows::signalList(*engine.node("quiet")), "Report");
    EXPECT_EQ(ReportBoxINT::SignalReportIndex(), 0);
}

TEST(FlowReport, AReportCycleEndsAtTheEmissionBound)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Every report reports again to its own box.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"box = ReportBoxINT('Box')", "r = ReporterINT('R')", "r.ReportBox = box",
                                      "fan = ReplicatorINT('Fan')", "box.connect('Report', fan, 'input')",
                                      "fan.connect('Signal1', p, 'int')", "fan.connect('Signal2', r, 'report')"},
                                     {"p"})));
    // Each round logs p once and then calls the reporter again from inside the fan's second
    // output, so the calls nest deeper until the bound refuses a further emission.
    callInt(engine, "r", "report", 3);
    EXPECT_GT(log.size(), 100u);
    // A round nests the box's Report and the fan's Signal2 but logs one entry, so the log has to
    // stay shorter than the depth limit. The exact length is left open, as it depends on how many
    // emissions a round takes.
    EXPECT_LT(log.size(), static_cast<size_t>(FREmissionNesting::kMaxDepth));
    // Later reports run again.
    log.clear();
    callInt(engine, "r", "report", 4);
    // A second long run shows that the depth count was unwound after the first one; if it stayed
    // at the bound, this report would be cut off at once.
    EXPECT_GT(log.size(), 100u);
}

TEST(FlowAssertBox, AcceptsEverythingAndKeepsItsText)
{
    const std::vector<std::string> lines = {
        "v = AssertBoxVOID('V')", "i = AssertBoxINT('I')", "f = AssertBoxFLOAT('F')", "s = AssertBoxSTRING('S')",
        "b = AssertBoxBase('B')", "i.haFalse_akkor_megall = 'score < 1000'"};
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, lines));
    zztest::call(engine, "v", "input");
    // The text on this node says 'score < 1000', yet values on both sides of 1000 are accepted,
    // including one that needs more than 32 bits. The text is kept, not used to refuse input.
    for (long long value : {0LL, -1LL, 1LL << 40})
        callInt(engine, "i", "input", value);
    zztest::callFloat(engine, "f", "input", -0.0f);
    zztest::callText(engine, "s", "input", "");
    // With no signal on any of these nodes, there is nothing to log; accepting an input means just
    // that the call returns.
    for (const char* node : {"v", "i", "f", "s", "b"})
        EXPECT_EQ(engine.node(node)->GetDesc()->GetSignalCount(), 0) << node;
    // Here the flag is 1, so unlike a reporter's box reference the text takes part in storing and
    // restoring.
    EXPECT_EQ(flowrows::propertyList(*engine.node("s")), "haFalse_akkor_megall:FRUcs2:1");
    // The base type has the text but no input slot, which is why it is not called above.
    EXPECT_EQ(engine.node("b")->GetDesc()->GetSlotCount(), 0);
    EXPECT_EQ(engine.node("f")->GetSlot(0).m_ArgType, "float");

    // The text is stored with the graph and restored into a fresh engine.
    const RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
    TestLogicEngine fresh;
    ASSERT_TRUE(zztest::loadLogic(fresh, lines));
    auto* box = static_cast<AssertBoxBase*>(fresh.node("i"));
    // The script lines already gave this engine the same text, so without a change the check below
    // would pass even if the restore did nothing.
    box->haFalse_akkor_megall.Set("changed");
    ASSERT_EQ(zztest::restoreLogicState(fresh, state), zztest::LogicRestore::Restored);
    EXPECT_EQ(zztest::utf8Of(box->haFalse_akkor_megall.View()), "score < 1000");
    EXPECT_EQ(zztest::utf8Of(static_cast<AssertBoxBase*>(fresh.node("v"))->haFalse_akkor_megall.View()), "");
}
