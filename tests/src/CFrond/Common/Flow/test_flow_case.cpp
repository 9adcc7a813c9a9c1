// Cases and state cases.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Flow/Case.h"
#include "flowtest.h"

using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// The node c of the type with outputs 1 .. outputs wired to probes c1 ..
std::vector<std::string> caseLines(const std::string& type, int outputs, const std::string& kind,
                                   const std::vector<std::string>& extra = {})
{
    // The extra lines come straight after the node is created, so they can set its members, such
    // as Case.
    std::vector<std::string> lines = {"c = " + type + "('Case')"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    std::vector<std::string> probes;
    for (int i = 1; i <= outputs; ++i) {
        // The probe carries the number of its output, so an expected c5(7) shows both the route
        // taken and the value passed.
        probes.push_back("c" + std::to_string(i));
        lines.push_back("c.connect('Signal" + std::to_string(i) + "', c" + std::to_string(i) + ", '" + kind + "')");
    }
    return flowtest::withProbes(lines, probes);
}

} // namespace

// Case counts from 0 and the outputs from 1: the value 1 selects Signal2, and the slot case5
// selects Signal5. All 32 outputs are wired, so the numbered slots can be followed well past the
// count that limits the case slot.
TEST(FlowCase, TheCaseSlotIsBoundedByTheCountTheNumberedSlotsAreNot)
{
    struct Step {
        const char* slot; // "case" with the value, or a numbered slot
        long long value;
        const char* sent; // for an input of 7 afterwards
    };
    // The rows run in order on one engine and build on each other. The two ignored values expect
    // c2(7) only because the row before them selected the second output.
    const Step steps[] = {
        {"", 0, "c1(7)"},       // a fresh case sends to the first output
        {"case", 1, "c2(7)"},   // below the count 2
        {"case", 2, "c2(7)"},   // not below the count: ignored
        {"case", -1, "c2(7)"},  // negative: ignored
        {"case5", 0, "c5(7)"},  // numbered slots take their number - 1
        {"case32", 0, "c32(7)"},
        {"case", 0, "c1(7)"},
    };
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, caseLines("CaseINT", 32, "int")));
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.slot) + " " + std::to_string(s.value));
        log.clear();
        // Only the case slot takes the value. An empty slot name makes no selection at all, so the
        // first row shows where a newly loaded node sends its input.
        if (std::string(s.slot) == "case")
            callInt(engine, "c", "case", s.value);
        else if (*s.slot)
            zztest::call(engine, "c", s.slot);
        callInt(engine, "c", "input", 7);
        EXPECT_EQ(nodeSummary(log), s.sent);
    }
    // A reset sends to the first output again.
    engine.Reset();
    log.clear();
    callInt(engine, "c", "input", 8);
    EXPECT_EQ(nodeSummary(log), "c1(8)");
}

TEST(FlowCase, ACaseVoidWithoutACountOnlyFollowsItsNumberedSlots)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, caseLines("CaseVOID", 16, "void")));
    callInt(engine, "c", "case", 0);
    // Had this 3 been accepted, the next input would come out as c4(). It comes out as c1(), so
    // without a count the slot ignores it, while case16 below still selects its output.
    callInt(engine, "c", "case", 3);
    zztest::call(engine, "c", "input");
    zztest::call(engine, "c", "case16");
    zztest::call(engine, "c", "input");
    EXPECT_EQ(nodeSummary(log), "c1(), c16()");
}

TEST(FlowCase, ACaseNamingNoOutputDropsEveryInput)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // The file may set any case; 40 names no output until a slot moves it.
    ASSERT_TRUE(zztest::loadLogic(engine, caseLines("CaseINT8", 8, "int", {"c.Case = 40"}), false));
    EXPECT_EQ(static_cast<CaseINT*>(engine.node("c"))->Case, 40);
    callInt(engine, "c", "input", 1);
    // Writing the member directly gets round the case slot, which would ignore a negative value.
    static_cast<CaseINT*>(engine.node("c"))->Case = -3;
    callInt(engine, "c", "input", 2);
    callInt(engine, "c", "case", 4);
    // The inputs 1, 2 and 3 differ so that the summary tells which one got through: only the last,
    // after the slot selected output 5.
    callInt(engine, "c", "input", 3);
    EXPECT_EQ(nodeSummary(log), "c5(3)");
}

TEST(FlowCase, AnOutputReceivesTheSendersOwnValue)
{
    // A number's "setted" hands over the number's own field; the case passes
    // that very object on.
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, {"n = IntNumber('Number')", "c = CaseINT('Case')",
                                           "a = FlowAddress('Address')", "n.connect('setted', c, 'input')",
                                           "c.connect('Signal1', a, 'int')"}));
    // Setting the number sends setted into the case's input, and the case, still on its first
    // output, passes it on through Signal1 to the address node.
    callInt(engine, "n", "set", 5);
    // Compares addresses and not values: a copy made on the way would also hold 5 but would live
    // elsewhere, and the check would fail.
    EXPECT_EQ(static_cast<flowtest::FlowAddress*>(engine.node("a"))->Last,
              &static_cast<IntNumber*>(engine.node("n"))->value);
}

TEST(FlowCase, OtherVariantsRouteTheirValues)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Both cases start from the script, counted from 0, so 3 means Signal4 and 1 means Signal2.
    // The load skips the reset to keep them. One probe takes both types, since the summary lists
    // signals by type.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"f = CaseFLOAT4('F')", "s = CaseSTRING('S')", "f.Case = 3", "s.Case = 1",
                                      "f.connect('Signal4', p, 'float')", "s.connect('Signal2', p, 'string')"},
                                     {"p"}),
        false));
    zztest::callFloat(engine, "f", "input", 0.5f);
    zztest::callText(engine, "s", "input", "two");
    EXPECT_EQ(log.summary(), "float(0.5), string(two)");
}

// --- state cases

TEST(FlowStateCase, RoutesByTheStateClampedOrCheckedAgainstTheCount)
{
    struct Case {
        const char* type;
        bool rangeCheck;
        long long state;
        const char* sent; // for an input of 7
    };
    // Outputs count from 0 here, unlike those of the plain cases. Unchecked, 9 is clamped to 7 and
    // -2 to 0, but the state is first cut to its low 32 bits: (1LL << 32) + 2 goes to s2 and not
    // to s7. Checked, 7 is the last state accepted. StateCaseINT acts as if it had one output, so
    // a checked 1 is already out of range.
    const Case cases[] = {
        {"StateCaseINT8", false, 3, "s3(7)"},
        {"StateCaseINT8", false, 9, "s7(7)"},
        {"StateCaseINT8", false, -2, "s0(7)"},
        {"StateCaseINT8", false, (1LL << 32) + 2, "s2(7)"},
        {"StateCaseINT8", true, 3, "s3(7)"},
        {"StateCaseINT8", true, 7, "s7(7)"},
        {"StateCaseINT8", true, 9, "out()"},
        {"StateCaseINT8", true, -2, "out()"},
        {"StateCaseINT", false, 5, "s0(7)"},
        {"StateCaseINT", true, 0, "s0(7)"},
        {"StateCaseINT", true, 1, "out()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.rangeCheck ? " checked " : " ") + std::to_string(c.state));
        // outOfRange is wired in the unchecked rows too, so a stray out() would show up there.
        std::vector<std::string> lines = {"n = IntNumber('State')", "sc = " + std::string(c.type) + "('Routed')",
                                          "sc.StateHolder = n", "sc.connect('outOfRange', out, 'void')"};
        // Rows without the check leave RangeCheck unset and so rely on its default.
        if (c.rangeCheck)
            lines.push_back("sc.RangeCheck = True");
        std::vector<std::string> probes = {"out"};
        // Eight outputs are wired for StateCaseINT as well, so that a state of 5 going to s5
        // instead of s0 would be seen.
        for (int i = 0; i < 8; ++i) {
            probes.push_back("s" + std::to_string(i));
            lines.push_back("sc.connect('Signal" + std::to_string(i) + "', s" + std::to_string(i) + ", 'int')");
        }
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes(lines, probes)));
        static_cast<IntNumber*>(engine.node("n"))->value = c.state;
        callInt(engine, "sc", "input", 7);
        EXPECT_EQ(nodeSummary(log), c.sent);
    }
}

TEST(FlowStateCase, UnconnectedOutOfRangeOrNoStateHolderSendsNothing)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Each wired signal is the one a wrong route would use: clamping the 9 would reach Signal7,
    // and reading a missing holder as 0 would reach Signal0.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"n = IntNumber('State')", "n.Number = 9", "sc = StateCaseVOID8('Checked')",
                                      "sc.StateHolder = n", "sc.RangeCheck = True", "none = StateCaseVOID8('None')",
                                      "sc.connect('Signal7', p, 'void')", "none.connect('Signal0', p, 'void')"},
                                     {"p"})));
    zztest::call(engine, "sc", "input");
    zztest::call(engine, "none", "input");
    EXPECT_EQ(log.size(), 0u);
    // Without a count every input goes to "Signal0".
    TestLogicEngine other;
    // The second engine reports to the same log, which the check above has just shown to be empty.
    ASSERT_TRUE(zztest::loadLogic(
        other, flowtest::withProbes({"n = IntNumber('State')", "n.Number = 9", "sc = StateCaseVOID('Plain')",
                                     "sc.StateHolder = n", "sc.connect('Signal0', p, 'void')"},
                                    {"p"})));
    zztest::call(other, "sc", "input");
    EXPECT_EQ(nodeSummary(log), "p()");
}

TEST(FlowStateCase, StringAndFloatVariantsPassTheirValue)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Both nodes read their state from the same number, so its 1 sends each input to Signal1 of
    // its own node.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"n = IntNumber('State')", "n.Number = 1", "s = StateCaseSTRING4('S')",
                                      "f = StateCaseFLOAT4('F')", "s.StateHolder = n", "f.StateHolder = n",
                                      "s.connect('Signal1', p, 'string')", "f.connect('Signal1', p, 'float')"},
                                     {"p"})));
    zztest::callText(engine, "s", "input", "one");
    zztest::callFloat(engine, "f", "input", 0.75f);
    EXPECT_EQ(log.summary(), "string(one), float(0.75)");
}
