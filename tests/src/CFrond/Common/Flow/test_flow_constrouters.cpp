// Constant switches and diverters, the collector and the selectable diverter.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "CFrond/Common/Flow/ConstRouters.h"
#include "flowtest.h"

using zztest::callFloat;
using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// One row of the routing table. The limits are whole script lines, run after router r exists. The
// input is a double so one field serves both kinds: it is cast to float for FLOAT types and to
// long long for the rest. The expected text is the log summary, so "r2()" means output 2 fired
// without a value and "else(15)" means the input was passed on through "Else".
struct ConstCase {
    const char* name;
    const char* type;
    std::vector<std::string> limits; // "r.limit_n = ..." lines
    double input;
    const char* sent;
};

// Router r of the type, "Else" into probe else (of the kind the type sends),
// outputs 1 .. 3 into probes r1 .. r3 (no value).
void checkConstRoutes(const ConstCase& c)
{
    SCOPED_TRACE(c.name);
    // The probe input for "Else" follows from the type name. VOID is looked for first, then FLOAT,
    // and what is left sends an integer. The kind has to fit what "Else" sends, since a float
    // signal wired to an "int" input would be refused and the row would record nothing.
    const std::string type = c.type;
    const bool isFloat = type.find("FLOAT") != std::string::npos;
    const char* elseSlot = type.find("VOID") != std::string::npos ? "void" : isFloat ? "float" : "int";
    std::vector<std::string> lines = {"r = " + type + "('Router')",
                                      "r.connect('Else', else, '" + std::string(elseSlot) + "')"};
    lines.insert(lines.end(), c.limits.begin(), c.limits.end());
    // All three outputs are wired even for types with two members or no count, so an output beyond
    // the member count would show up in the log if it fired.
    for (int i = 1; i <= 3; ++i)
        lines.push_back("r.connect('Signal" + std::to_string(i) + "', r" + std::to_string(i) + ", 'void')");
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // A failed load returns from this function only, so the rows after it still run.
    ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes(lines, {"else", "r1", "r2", "r3"})));
    if (isFloat)
        callFloat(engine, "r", "input", static_cast<float>(c.input));
    else
        callInt(engine, "r", "input", static_cast<long long>(c.input));
    EXPECT_EQ(nodeSummary(log), c.sent);
}

} // namespace

// A switch picks the highest-numbered member whose limit is at or below the input. With limits 0,
// 10 and 20, input 15 reaches members 1 and 2 and leaves by r2, while 20 is on the third limit and
// leaves by r3. Limits 5 and 1 with input 6 give r2 although its limit is the smaller. A diverter
// needs equality instead, and again the higher number wins. Without a count in the type name no
// member takes part, whatever limits are set.
TEST(FlowConstRouters, RouteTheInputAgainstTheirLimits)
{
    const std::vector<std::string> tens = {"r.limit_1 = 0", "r.limit_2 = 10", "r.limit_3 = 20"};
    const std::vector<std::string> steps = {"r.limit_1 = 1", "r.limit_2 = 2", "r.limit_3 = 3"};
    // This is -2^63, the smallest 64-bit integer. Doubles of this size are more than a thousand
    // apart, so both the literal and the subtraction round to exactly -2^63, and the cast to long
    // long stays in range.
    const double lowest = -9223372036854775807.0 - 1.0;
    const ConstCase cases[] = {
        {"switch: between", "ConstSwitchINT3", tens, 15, "r2()"},
        {"switch: on a limit", "ConstSwitchINT3", tens, 20, "r3()"},
        {"switch: below all", "ConstSwitchINT3", tens, -5, "else(-5)"},
        {"switch: member 2 unset", "ConstSwitchINT3", {"r.limit_1 = 0", "r.limit_3 = 20"}, 15, "r1()"},
        {"switch: highest wins whatever the order", "ConstSwitchINT2", {"r.limit_1 = 5", "r.limit_2 = 1"}, 6, "r2()"},
        {"switch: no count", "ConstSwitchINT", tens, 15, "else(15)"},
        {"float switch: on a limit", "ConstSwitchFLOAT2", {"r.limit_1 = 0.5", "r.limit_2 = 1.5"}, 1.5, "r2()"},
        {"float switch: below all", "ConstSwitchFLOAT2", {"r.limit_1 = 0.5", "r.limit_2 = 1.5"}, 0.25,
         "else(0.25)"},
        {"float switch: limits below the lowest float are unset", "ConstSwitchFLOAT2", {"r.limit_1 = -35e37"},
         -3e38, "else(-3e+38)"},
        {"diverter: equal", "ConstDiverterINT3", steps, 2, "r2()"},
        {"diverter: none equal", "ConstDiverterINT3", steps, 4, "else(4)"},
        {"void diverter: none equal", "ConstDiverterVOID3", steps, 4, "else()"},
        {"void diverter: equal", "ConstDiverterVOID3", steps, 3, "r3()"},
        {"diverter: equal limits, the higher", "ConstDiverterINT2", {"r.limit_1 = 7", "r.limit_2 = 7"}, 7, "r2()"},
        {"diverter: negative limits are set", "ConstDiverterINT2", {"r.limit_1 = -1"}, -1, "r1()"},
        {"diverter: the unset marker never matches", "ConstDiverterINT2", {}, lowest,
         "else(-9223372036854775808)"},
        {"diverter: no count", "ConstDiverterINT", steps, 1, "else(1)"},
    };
    for (const ConstCase& c : cases)
        checkConstRoutes(c);
}

// The three inputs share one log that is not cleared in between, so the summary at the end shows
// them in order. A NaN input compares false with limit_1 = 0 and goes to "Else" with its value.
TEST(FlowConstRouters, NaNAndTheUnsetFloatLimit)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes({"r = ConstSwitchFLOAT2('Router')", "r.limit_1 = 0",
                                                                "r.connect('Else', else, 'float')",
                                                                "r.connect('Signal1', r1, 'void')",
                                                                "r.connect('Signal2', r2, 'void')"},
                                                               {"else", "r1", "r2"})));
    // limit_ counts from 0 while the script names count from 1, so limit_[1] is limit_2. The test
    // writes it directly because the script lines set limit_1 only.
    auto* router = static_cast<ConstSwitchFLOAT*>(engine.node("r"));
    callFloat(engine, "r", "input", std::numeric_limits<float>::quiet_NaN());
    // A NaN limit is unset; so is the lowest float itself.
    router->limit_[1] = std::numeric_limits<float>::quiet_NaN();
    // With limit_2 unset, 5 reaches only limit_1 = 0 and leaves by r1.
    callFloat(engine, "r", "input", 5.0f);
    router->limit_[1] = kFRLowestFloat;
    // The input equals limit_[1] exactly, and a limit that was set would match here, because
    // switches include the limit itself. It still goes to "Else", as this value marks the member
    // as unset.
    callFloat(engine, "r", "input", kFRLowestFloat);
    EXPECT_EQ(nodeSummary(log), "else(nan), r1(), else(-3.40282e+38)");
}

TEST(FlowConstRouters, SignalsAndTheirKinds)
{
    TestLogicEngine engine;
    FRTarget* sw = engine.add("ConstSwitchFLOAT3", "sw");
    FRTarget* dv = engine.add("ConstDiverterVOID3", "dv");
    ASSERT_TRUE(sw && dv);
    // "Else" first, then "Signal1" .. "Signal32"; the limits only as
    // properties.
    EXPECT_EQ(sw->FindSignal("Else"), 0);
    // "Else" has index 0, so a numbered signal's index equals its number. All 32 exist although
    // the type name asks for three members: the count bounds routing, not the signal table.
    EXPECT_EQ(sw->FindSignal("Signal1"), 1);
    EXPECT_EQ(sw->FindSignal("Signal32"), 32);
    EXPECT_EQ(sw->GetSignal(0).m_ArgType, "float");
    EXPECT_EQ(sw->GetSignal(1).m_ArgType, "void");
    EXPECT_EQ(dv->GetSignal(0).m_ArgType, "void");
    EXPECT_EQ(sw->GetDesc()->GetPropertyCount(), 32);
    // Properties have no "Else" in front, so limit_n is at index n - 1.
    EXPECT_EQ(sw->GetProperty(31).m_Name, "limit_32");
    EXPECT_EQ(sw->GetProperty(0).m_TypeText, "float");
    EXPECT_EQ(dv->GetProperty(0).m_TypeText, "s64");
    EXPECT_EQ(sw->GetSlot(0).m_ArgType, "float");
    EXPECT_EQ(dv->GetSlot(0).m_ArgType, "Qv::s64");
}

// Each Select slot carries no argument; its number becomes the integer sent from "Output". Both
// collectors feed the same probe, so the summary shows one sequence across them.
TEST(FlowCollector, EverySelectFiresItsNumber)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes({"c4 = Collector4('Four')", "c = Collector('Plain')",
                                                                "c4.connect('Output', p, 'int')",
                                                                "c.connect('Output', p, 'int')"},
                                                               {"p"})));
    EXPECT_EQ(engine.node("c")->GetMemberCount(), 2);
    zztest::call(engine, "c4", "Select_3");
    zztest::call(engine, "c4", "Select_0");
    // Slots above the member count work as well.
    zztest::call(engine, "c", "Select_100");
    zztest::call(engine, "c", "Select_127");
    EXPECT_EQ(nodeSummary(log), "p(3), p(0), p(100), p(127)");
    // A negative index means not found: the slots end at Select_127.
    EXPECT_LT(engine.node("c")->FindSlot("Select_128"), 0);
    EXPECT_EQ(engine.node("c")->GetSlot(0).m_Name, "Select_0");
}

// The selected number must be at least 0 and below the member count, which is 2 without a number
// in the type name and goes no higher than 256. DiverterX300 therefore still sends 255 but not
// 256. The value 4294967296 is 2^32, whose low 32 bits are 0: cut to 32 bits before the range
// test, it would fire "Value_0" instead of "Else".
TEST(FlowDiverterX, SelectsAnOutputByNumber)
{
    struct Case {
        const char* type;
        long long select;
        const char* sent;
    };
    const Case cases[] = {
        {"DiverterX8", 0, "v0()"},
        {"DiverterX8", 7, "v7()"},
        {"DiverterX8", 8, "else()"},
        {"DiverterX8", -1, "else()"},
        {"DiverterX8", 4294967296LL, "else()"},
        {"DiverterX", 1, "v1()"},
        {"DiverterX", 2, "else()"},
        {"DiverterX300", 255, "v255()"},
        {"DiverterX300", 256, "else()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.select));
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        std::vector<std::string> lines = {"d = " + std::string(c.type) + "('Diverter')",
                                          "d.connect('Else', else, 'void')"};
        // Outputs past the count of the smaller types are wired too, so 8 on DiverterX8 would
        // reach v8 if the bound were not applied.
        for (int v : {0, 1, 2, 7, 8, 255})
            lines.push_back("d.connect('Value_" + std::to_string(v) + "', v" + std::to_string(v) + ", 'void')");
        ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes(lines, {"else", "v0", "v1", "v2", "v7", "v8",
                                                                          "v255"})));
        callInt(engine, "d", "select", c.select);
        EXPECT_EQ(nodeSummary(log), c.sent);
    }
    // "Value_0" .. "Value_255" come first, then "Else".
    TestLogicEngine engine;
    // The order is the reverse of the constant routers: here "Else" follows the numbered outputs,
    // so "Value_n" has index n.
    FRTarget* d = engine.add("DiverterX", "d");
    EXPECT_EQ(d->FindSignal("Value_0"), 0);
    EXPECT_EQ(d->FindSignal("Value_255"), 255);
    EXPECT_EQ(d->FindSignal("Else"), 256);
}
