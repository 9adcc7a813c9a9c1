// State switches and state diverters.
#include <gtest/gtest.h>

#include <string>

#include "CFrond/Common/Flow/StateRouters.h"
#include "flowtest.h"

using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// Checks how state routers pick one output for an input by comparing a number node's value with
// their limits. A switch takes the highest numbered output whose limit the state reaches, a
// diverter the highest whose limit equals it, and both fall back to Else. Each table row gives the
// logic version, router type, limit lines and state, and checkRoutes builds a fresh graph from
// them and sends in 7. The last tests cover routers without a holder, other value types and the
// base type.
struct RouteCase {
    const char* name;
    int logicVersion;
    const char* type;
    std::vector<std::string> limits;
    float state;
    const char* sent; // for an input of 7
};

// Router r of the type, state from FloatNumber n, "Else" and outputs 1 .. 3
// wired to probes else, r1 .. r3.
void checkRoutes(const RouteCase& c)
{
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = {"n = FloatNumber('State')", "r = " + std::string(c.type) + "('Router')",
                                      "r.StateHolder = n", "r.connect('Else', else, 'int')"};
    // The limits are assignments to r and so have to follow the line that creates it.
    lines.insert(lines.end(), c.limits.begin(), c.limits.end());
    for (int i = 1; i <= 3; ++i)
        lines.push_back("r.connect('Signal" + std::to_string(i) + "', r" + std::to_string(i) + ", 'int')");
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine(c.logicVersion);
    ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes(lines, {"else", "r1", "r2", "r3"})));
    // The state must be in place before the input, since the router compares it while handling
    // that call.
    static_cast<FloatNumber*>(engine.node("n"))->value = c.state;
    callInt(engine, "r", "input", 7);
    // The probe's name tells the route and the number in brackets that the input passed through
    // unchanged; a second output firing would make the text longer.
    EXPECT_EQ(nodeSummary(log), c.sent);
}

} // namespace

TEST(FlowStateSwitch, RoutesToTheHighestLimitTheStateReaches)
{
    const std::vector<std::string> ranges = {"r.limit_1 = 0", "r.limit_2 = 10", "r.limit_3 = 20"};
    // With limits 0, 10 and 20, state 15 reaches outputs 1 and 2 and goes to 2, while exactly 20
    // already counts as reaching 3. An unset limit is skipped, so without limit 2 the same 15
    // falls back to output 1. A type without a count looks at no limit and sends to Else, though
    // three are set.
    const RouteCase cases[] = {
        {"between", 14, "StateSwitchINT3", ranges, 15.0f, "r2(7)"},
        {"on a limit", 14, "StateSwitchINT3", ranges, 20.0f, "r3(7)"},
        {"below all", 14, "StateSwitchINT3", ranges, -1.0f, "else(7)"},
        {"member 2 unset", 14, "StateSwitchINT3", {"r.limit_1 = 0", "r.limit_3 = 20"}, 15.0f, "r1(7)"},
        {"only the lowest float is unset", 14, "StateSwitchINT3", {"r.limit_1 = -3e38"}, -3e38f, "r1(7)"},
        {"no count", 14, "StateSwitchINT", ranges, 15.0f, "else(7)"},
        {"the alias", 14, "StateSwitchInt3", ranges, 10.0f, "r2(7)"},
    };
    for (const RouteCase& c : cases)
        checkRoutes(c);
}

TEST(FlowStateDiverter, RoutesToTheHighestLimitEqualToTheState)
{
    const std::vector<std::string> steps = {"r.limit_1 = 1", "r.limit_2 = 2", "r.limit_3 = 3"};
    // Only an exact match routes, so 2.5 between 2 and 3 goes to Else. When two limits are both 5,
    // the higher output wins. Under logic version 7 a limit of -1 counts as unset, so a state of
    // -1 finds no match; under version 8 the same -1 is a real limit. A limit of 0 is real even
    // under version 7.
    const RouteCase cases[] = {
        {"equal", 14, "StateDiverterINT3", steps, 2.0f, "r2(7)"},
        {"between", 14, "StateDiverterINT3", steps, 2.5f, "else(7)"},
        {"equal limits: the higher", 14, "StateDiverterINT2", {"r.limit_1 = 5", "r.limit_2 = 5"}, 5.0f, "r2(7)"},
        {"-1 under version 7", 7, "StateDiverterINT3", {"r.limit_1 = -1"}, -1.0f, "else(7)"},
        {"-1 under version 8", 8, "StateDiverterINT3", {"r.limit_1 = -1"}, -1.0f, "r1(7)"},
        {"0 under version 7", 7, "StateDiverterINT3", {"r.limit_1 = 0"}, 0.0f, "r1(7)"},
        {"no count", 14, "StateDiverterINT", steps, 1.0f, "else(7)"},
        {"the alias", 14, "StateDiverterInt3", steps, 3.0f, "r3(7)"},
    };
    for (const RouteCase& c : cases)
        checkRoutes(c);
}

// Else is wired on both routers, so the empty log shows that a missing holder is not treated as
// "no limit matched"; the input ends there.
TEST(FlowStateRouters, WithoutAStateHolderTheInputIsDropped)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"s = StateSwitchVOID2('S')", "d = StateDiverterVOID2('D')",
                                      "s.connect('Else', p, 'void')", "d.connect('Else', p, 'void')"},
                                     {"p"})));
    zztest::call(engine, "s", "input");
    zztest::call(engine, "d", "input");
    EXPECT_EQ(log.size(), 0u);
}

TEST(FlowStateRouters, VariantsPassTheirValuesAndBasesNeverRoute)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // The holder is an integer number here, so its 4 has to compare with the limits as a float
    // state does. The switch reaches limit 2, which is 3, the diverter matches its limit 1, which
    // is 4, and the VOID diverter has no limits and takes Else.
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"n = IntNumber('State')", "n.Number = 4", "s = StateSwitchSTRING2('S')",
                                      "d = StateDiverterFLOAT2('D')", "v = StateDiverterVOID1('V')",
                                      "s.StateHolder = n", "d.StateHolder = n", "v.StateHolder = n",
                                      "s.limit_2 = 3", "d.limit_1 = 4", "s.connect('Signal2', p, 'string')",
                                      "d.connect('Signal1', p, 'float')", "v.connect('Else', p, 'void')"},
                                     {"p"})));
    zztest::callText(engine, "s", "input", "up");
    zztest::callFloat(engine, "d", "input", 0.5f);
    zztest::call(engine, "v", "input");
    EXPECT_EQ(log.summary(), "string(up), float(0.5), void()");
    FRTarget* base = engine.add("StateDiverterBase3", "base");
    // Without a slot or a signal the base type can neither take an input nor send one; it only
    // carries the properties.
    EXPECT_EQ(base->GetDesc()->GetSlotCount(), 0);
    EXPECT_EQ(base->GetDesc()->GetSignalCount(), 0);
    // The count is 33 although the type's name ends in 3, so the suffix does not shorten the
    // property list.
    EXPECT_EQ(base->GetDesc()->GetPropertyCount(), 33);
}
