// Math nodes and variable interfaces: the arithmetic of both number kinds,
// wrapping and trap-free at the 64-bit limits, NaN and signed zeros.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "CFrond/Common/Flow/MathNodes.h"
#include "CFrond/Common/Flow/VariableInterface.h"
#include "flowrows.h"
#include "flowtest.h"

using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// Drives single math nodes and variable interfaces through their slots and compares the signals
// they send, as text, with a fixed expectation. nodeLines writes a small logic file around a node
// m and wires its signals to named probes; the engine loads it, the slot calls run in order and
// nodeSummary renders what the probes logged. The log scope has to be in place before the engine
// loads and runs. Further tests cover a const that was never set, across logic versions and
// restores, and the exact member lists of the types.
const long long kMin = std::numeric_limits<long long>::min();
const long long kMax = std::numeric_limits<long long>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Both spellings are needed: the math types are written with FLOAT, the variable interface with
// Float. Plain VariableInterface matches neither and counts as an integer type.
bool isFloatType(const std::string& type)
{
    return type.find("FLOAT") != std::string::npos || type.find("Float") != std::string::npos;
}

// The node m of the type, the extra lines, and every signal of m wired to a
// probe: out, dbz, unk (math); set, chg, eq, numAbove (Number_above_N),
// argAbove (N_above_Number), num (variable interfaces). A number n, when
// the lines make one, has its own "setted" wired to own.
std::vector<std::string> nodeLines(const std::string& type, const std::vector<std::string>& extra)
{
    // Serves as the probe's slot name, so it must fit the argument type of the signal being wired.
    const std::string kind = isFloatType(type) ? "float" : "int";
    std::vector<std::string> lines = {"m = " + type + "('M')"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    // Appends to lines by reference, so the connections come after m and the extra nodes they
    // refer to.
    auto wire = [&lines](const std::string& node, const std::string& signal, const std::string& probe,
                         const std::string& slot) {
        lines.push_back(node + ".connect('" + signal + "', " + probe + ", '" + slot + "')");
    };
    if (type.find("Math") != std::string::npos) {
        wire("m", "output", "out", kind);
        wire("m", "divisionByZero", "dbz", "void");
        // MathFLOAT has no unknownOperation signal, as its row in MembersOfEachType shows, so the
        // line is written for these two types alone.
        if (type == "BaseMathFLOAT" || type == "ConstMathFLOAT")
            wire("m", "unknownOperation", "unk", "void");
    } else {
        wire("m", "setted", "set", kind);
        wire("m", "changed", "chg", kind);
        wire("m", "equals", "eq", "void");
        wire("m", "Number_above_N", "numAbove", "void");
        wire("m", "N_above_Number", "argAbove", "void");
        wire("m", "number", "num", kind);
    }
    for (const std::string& l : extra) {
        // rfind with position 0 is a prefix test: "n = IntNumber('N')" matches, while "n.Number =
        // 4" does not.
        if (l.rfind("n = ", 0) == 0)
            wire("n", "setted", "own", kind);
    }
    // The probe named other is wired to nothing here; a case that needs it connects it in its own
    // extra lines.
    return flowtest::withProbes(lines, {"out", "dbz", "unk", "set", "chg", "eq", "numAbove", "argAbove", "num",
                                        "own", "other"});
}

// Slot calls on m (or the node named).
flowrows::SlotCall I(const char* slot, long long v, const char* node = "m")
{
    // Passing "n" as the node changes the number behind m's back, as the rows do that set the
    // operand to 0 between two operations.
    return flowrows::callInt(node, slot, v);
}
flowrows::SlotCall F(const char* slot, float v, const char* node = "m")
{
    return flowrows::callFloat(node, slot, v);
}
flowrows::SlotCall V(const char* slot)
{
    // For slots without an argument, such as inc1, dec1 and get.
    return flowrows::callNone("m", slot);
}

} // namespace

TEST(FlowMath, OperationsOfMathNodesAndVariableInterfaces)
{
    struct Case {
        const char* name;
        const char* type;
        std::vector<std::string> extra;
        std::vector<flowrows::SlotCall> calls;
        // The complete summary in sending order, so a signal too many fails the row just like a
        // missing one. An empty string means that nothing was sent.
        const char* sent;
    };
    // Math nodes call the reference number, variable interfaces call it Number; the two spellings
    // are not interchangeable in the lists below.
    const std::vector<std::string> number4 = {"n = IntNumber('N')", "n.Number = 4", "m.number = n"};
    // With n at 3, test 5 sends N_above_Number, test 1 sends Number_above_N and test 3 sends
    // equals. A set reports the number's own setted first, then the interface's setted, and
    // changed last and only if the value differs: set 3 on a held 3 gives own(3), set(3) and no
    // chg.
    const std::vector<std::string> vi3 = {"n = IntNumber('N')", "n.Number = 3", "m.Number = n"};
    // Float comparison decides what counts as a change. Going from -0 to 0 sends no changed
    // because the two compare equal, while setting NaN over NaN does send it. A test with NaN ends
    // in equals, since neither side is greater.
    const std::vector<std::string> vf3 = {"n = FloatNumber('N')", "n.Number = 3", "m.Number = n"};
    // With argument x and operand c, the plain slots compute x op c and the inv_ slots c op x. For
    // c = 10, pow 2 is 2^10 = 1024 and inv_pow 2 is 10^2 = 100. Integer powers add 0.5 and
    // truncate: 10^-1 gives 0.6 and so 0, 2^-1 gives 1, and (-3)^1 gives -2.5 and so -2. Sums and
    // products wrap at 64 bits, but powers saturate at the 32-bit limits, so 2^40 becomes
    // 2147483647.
    const Case cases[] = {
        // Constant operand, integers.
        {"truncating division and remainder", "ConstMathINT", {"m.const = 3"},
         {I("div", -7), I("mod", -7), I("inv_mod", 2), I("inv_div", 0), I("mod", 7), I("inv_div", -2)},
         "out(-2), out(-1), out(1), dbz(), out(1), out(-1)"},
        {"the remainder takes the dividend's sign", "BaseMathINT", {"m.const = -3"}, {I("mod", 7), I("inv_mod", 7)},
         "out(1), out(-3)"},
        {"zero divisors", "BaseMathINT", {"m.const = 0"}, {I("div", 5), I("mod", 5), I("inv_div", 0), I("inv_mod", 0)},
         "dbz(), dbz(), dbz(), dbz()"},
        {"wrapping", "BaseMathINT", {"m.const = 1"}, {I("add", kMax), I("sub", kMin), I("inv_sub", kMin)},
         "out(-9223372036854775808), out(9223372036854775807), out(-9223372036854775807)"},
        {"the most negative value over -1", "BaseMathINT", {"m.const = -1"},
         {I("div", kMin), I("mod", kMin), I("mul", kMin), I("abs", kMin), I("abs", -5), I("abs", 0)},
         "out(-9223372036854775808), out(0), out(-9223372036854775808), out(-9223372036854775808), out(5), out(0)"},
        {"the most negative value as the operand", "BaseMathINT", {"m.const = -9223372036854775808"},
         {I("inv_div", -1), I("inv_mod", -1), I("inv_sub", 1)},
         "out(-9223372036854775808), out(0), out(9223372036854775807)"},
        {"powers", "BaseMathINT", {"m.const = 10"}, {I("pow", 2), I("inv_pow", 2)}, "out(1024), out(100)"},
        {"a power above 32 bits saturates", "BaseMathINT", {"m.const = 40"}, {I("pow", 2), I("pow", -2)},
         "out(2147483647), out(2147483647)"},
        {"infinite powers saturate", "BaseMathINT", {"m.const = 201"}, {I("pow", -2), I("pow", 2), I("inv_pow", 0)},
         "out(-2147483648), out(2147483647), out(1)"},
        {"powers round half up", "BaseMathINT", {"m.const = -1"}, {I("pow", 10), I("pow", 2), I("pow", 0)},
         "out(0), out(1), out(2147483647)"},
        {"a negative power truncates after the half", "BaseMathINT", {"m.const = 1"}, {I("pow", -3)}, "out(-2)"},
        // Constant operand, floats.
        {"logarithms", "BaseMathFLOAT", {"m.const = 10"},
         {F("log_const", 1000), F("log_const", 0), F("log_const", -5), F("log_const", kNaN), F("log_const", 0.01f)},
         "out(3), unk(), unk(), unk(), out(-2)"},
        {"logarithms to bases out of the domain", "ConstMathFLOAT", {"m.const = -2"}, {F("log_const", 4)}, "unk()"},
        {"a base of 1", "BaseMathFLOAT", {"m.const = 1"}, {F("log_const", 5)}, "out(inf)"},
        {"float remainders", "BaseMathFLOAT", {"m.const = 3"}, {F("mod", -7.5f), F("inv_mod", 2), F("inv_mod", -0.0f)},
         "out(-1.5), out(1), dbz()"},
        {"signed zeros and NaN divisors", "BaseMathFLOAT", {"m.const = -0.0"},
         {F("div", 1), F("mod", 1), F("inv_div", -0.0f), F("inv_div", kNaN), F("add", 2)},
         "dbz(), dbz(), dbz(), out(nan), out(2)"},
        {"float powers and abs", "ConstMathFLOAT", {"m.const = 2"},
         {F("pow", 3), F("inv_pow", 3), F("abs", -0.0f), F("abs", -2.5f), F("mul", kNaN)},
         "out(9), out(8), out(0), out(2.5), out(nan)"},
        // Number operand.
        {"over an IntNumber", "MathINT", number4,
         {I("inv_sub", 10), I("mod", -7), I("inv_div", 3), I("set", 0, "n"), I("div", 5), I("add", 5)},
         "out(-6), out(-3), out(1), own(0), dbz(), out(5)"},
        {"over a FloatNumber", "MathFLOAT", {"n = FloatNumber('N')", "n.Number = 4", "m.number = n"},
         {F("inv_sub", 10), F("inv_mod", 3), F("abs", -1), F("set", -0.0f, "n"), F("div", 1)},
         "out(-6), out(1), own(-0), dbz()"},
        {"without a number", "MathINT", {}, {I("add", 1), I("div", 0)}, ""},
        {"without a float number", "MathFLOAT", {}, {F("add", 1), F("div", 0)}, ""},
        // Variable interfaces.
        {"a set of the held value", "VariableInterfaceInt", vi3, {I("set", 3), I("add", 0)},
         "own(3), set(3), own(3), set(3)"},
        {"a set that changes", "VariableInterfaceInt", vi3, {I("set", 8), I("sub", 10), I("mul", -4)},
         "own(8), set(8), chg(8), own(-2), set(-2), chg(-2), own(8), set(8), chg(8)"},
        {"tests", "VariableInterfaceInt", vi3, {I("test", 5), I("test", 1), I("test", 3), V("get")},
         "argAbove(), numAbove(), eq(), num(3)"},
        {"divisions", "VariableInterfaceInt", vi3, {I("div", 0), I("div", -2), I("div", 2)},
         "own(-1), set(-1), chg(-1), own(0), set(0), chg(0)"},
        {"the most negative value", "VariableInterfaceInt",
         {"n = IntNumber('N')", "n.Number = -9223372036854775808", "m.Number = n"},
         {I("div", -1), V("dec1"), V("inc1"), I("mul", -1)},
         "own(-9223372036854775808), set(-9223372036854775808), own(9223372036854775807), "
         "set(9223372036854775807), chg(9223372036854775807), own(-9223372036854775808), "
         "set(-9223372036854775808), chg(-9223372036854775808), own(-9223372036854775808), "
         "set(-9223372036854775808)"},
        {"wrapping products", "VariableInterface", {"n = IntNumber('N')", "n.Number = 4611686018427387904", "m.Number = n"},
         {I("mul", 4), I("add", kMin)}, "own(0), set(0), chg(0), own(-9223372036854775808), set(-9223372036854775808), "
                                         "chg(-9223372036854775808)"},
        {"two interfaces on one number", "VariableInterfaceInt",
         {"n = IntNumber('N')", "n.Number = 3", "m.Number = n", "m2 = VariableInterfaceInt('M2')", "m2.Number = n",
          "m2.connect('setted', other, 'int')", "m2.connect('changed', other, 'int')"},
         {I("set", 9)}, "own(9), set(9), chg(9)"},
        {"without a number", "VariableInterfaceInt", {"n = IntNumber('N')", "m.Number = m"},
         {I("set", 1), I("test", 1), I("add", 1), I("div", 1), V("inc1"), V("dec1"), V("get")}, ""},
        {"floats", "VariableInterfaceFloat", vf3,
         {F("div", 0), F("div", -0.0f), F("div", 2), V("inc1"), V("dec1"), F("set", -0.0f), F("set", 0)},
         "own(1.5), set(1.5), chg(1.5), own(2.5), set(2.5), chg(2.5), own(1.5), set(1.5), chg(1.5), "
         "own(-0), set(-0), chg(-0), own(0), set(0)"},
        {"a float NaN", "VariableInterfaceFloat", vf3,
         {F("div", kNaN), F("test", 1), F("test", kNaN), F("set", kNaN), V("get")},
         "own(nan), set(nan), chg(nan), eq(), eq(), own(nan), set(nan), chg(nan), num(nan)"},
        {"float tests", "VariableInterfaceFloat", vf3, {F("test", 5), F("test", 1), F("test", 3), F("test", kNaN)},
         "argAbove(), numAbove(), eq(), eq()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.name);
        // Declared in this order so that destruction runs backwards: the engine goes first, then
        // the scope, and the log that both rely on goes last.
        SignalLog log;
        ProbeLogScope scope(log);
        // Logic version 14. The rows with a const operand all set it, so the version-dependent
        // value of an unset const does not come into play here.
        TestLogicEngine engine(14);
        ASSERT_TRUE(zztest::loadLogic(engine, nodeLines(c.type, c.extra)));
        // The calls share one engine, so later ones see the earlier results: set 8, sub 10, mul -4
        // takes the number through 8, -2 and 8.
        for (const flowrows::SlotCall& call : c.calls)
            flowrows::apply(engine, call);
        EXPECT_EQ(nodeSummary(log), c.sent);
    }
}

// An unset const is 0 up to logic version 6, so 5 + 0 is 5 and the division reports zero. From
// version 7 on it holds a marker equal to the lowest value of its type: 5 + (-9223372036854775808)
// is -9223372036854775803, and 5 divided by it truncates to 0. Loading a state turns the integer
// marker into 0.
TEST(FlowMath, TheUnsetConstByLogicVersionAndAfterALoad)
{
    struct Case {
        const char* type;
        int logicVersion;
        bool restored; // from a state stored by an engine like it
        const char* sent; // "add" 5, then "div" 5
    };
    // In the float rows adding 5 to about -3.40282e+38 vanishes in rounding, so the marker itself
    // is sent; 5 divided by it is about -1.46937e-38.
    const Case cases[] = {
        {"ConstMathINT", 6, false, "out(5), dbz()"},
        {"ConstMathINT", 7, false, "out(-9223372036854775803), out(0)"},
        {"BaseMathINT", 7, true, "out(5), dbz()"},
        {"ConstMathINT", 20, true, "out(5), dbz()"},
        {"ConstMathFLOAT", 6, false, "out(5), dbz()"},
        {"BaseMathFLOAT", 7, false, "out(-3.40282e+38), out(-1.46937e-38)"},
        // No step after a load for floats: the marker stays.
        {"ConstMathFLOAT", 7, true, "out(-3.40282e+38), out(-1.46937e-38)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " version " + std::to_string(c.logicVersion) +
                     (c.restored ? " restored" : ""));
        SignalLog log;
        ProbeLogScope scope(log);
        const std::vector<std::string> lines = nodeLines(c.type, {});
        TestLogicEngine engine(c.logicVersion);
        ASSERT_TRUE(zztest::loadLogic(engine, lines));
        if (c.restored) {
            const RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
            // The state goes back into the engine that wrote it. That is enough, because it is the
            // loading that replaces the integer marker.
            ASSERT_EQ(zztest::restoreLogicState(engine, state), zztest::LogicRestore::Restored);
        }
        const bool isFloat = isFloatType(c.type);
        flowrows::apply(engine, isFloat ? F("add", 5) : I("add", 5));
        // The add left the const as it was, so this division meets the same operand.
        flowrows::apply(engine, isFloat ? F("div", 5) : I("div", 5));
        EXPECT_EQ(nodeSummary(log), c.sent);
    }
    // A given "const" stays through resets, stores and restores.
    TestLogicEngine engine(20);
    ASSERT_TRUE(zztest::loadLogic(engine, nodeLines("ConstMathINT", {"m.const = 12"})));
    // Resetting before the store makes the final check cover the reset too: a const lost here
    // would reach the state as something other than 12.
    engine.Reset();
    const RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
    TestLogicEngine fresh(20);
    // These lines give no const, so the 12 read at the end can only come from the restored state.
    // It also shows that the load replaces the marker and leaves a given value alone.
    ASSERT_TRUE(zztest::loadLogic(fresh, nodeLines("ConstMathINT", {})));
    ASSERT_EQ(zztest::restoreLogicState(fresh, state), zztest::LogicRestore::Restored);
    EXPECT_EQ(static_cast<BaseMathINT*>(fresh.node("m"))->m_const, 12);
}

// The lists are compared as whole strings, so the order of members counts as well as their names.
// The index lookups at the end depend on that order.
TEST(FlowMath, MembersOfEachType)
{
    struct Members {
        const char* type;
        const char* properties; // "name:type text:saved" joined by blanks
        const char* slots;
        const char* signals;
    };
    const Members members[] = {
        {"BaseMathINT", "const:s64:1", "add sub inv_sub mul div inv_div pow inv_pow mod inv_mod abs",
         "output divisionByZero"},
        {"ConstMathFLOAT", "const:float:1", "add sub inv_sub mul div inv_div pow log_const inv_pow mod inv_mod abs",
         "output divisionByZero unknownOperation"},
        {"MathINT", "number:IntNumber:1", "add sub inv_sub mul div inv_div mod inv_mod abs", "output divisionByZero"},
        {"MathFLOAT", "number:FloatNumber:1", "add sub inv_sub mul div inv_div mod inv_mod abs",
         "output divisionByZero"},
        {"VariableInterface", "Number:IntNumber:0", "set test add sub mul div inc1 dec1 get",
         "changed setted equals Number_above_N N_above_Number number"},
        {"VariableInterfaceFloat", "Number:FloatNumber:0", "set test add sub mul div inc1 dec1 get",
         "changed setted equals Number_above_N N_above_Number number"},
    };
    TestLogicEngine engine;
    for (const Members& m : members) {
        SCOPED_TRACE(m.type);
        // The type name doubles as the node name, which lets the checks after the loop fetch a
        // node by its type.
        FRTarget* node = engine.add(m.type, m.type);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(flowrows::propertyList(*node), m.properties);
        EXPECT_EQ(flowrows::slotList(*node), m.slots);
        EXPECT_EQ(flowrows::signalList(*node), m.signals);
    }
    // Arguments of the variable interfaces: the number kind, "void" for the
    // steps, "get" and "equals".
    FRTarget* vf = engine.node("VariableInterfaceFloat");
    // Indices follow the member lists above: slot 0 is set and slot 6 is inc1, signal 5 is number
    // and signal 2 is equals.
    EXPECT_EQ(vf->GetSlot(0).m_ArgType, "float");
    EXPECT_EQ(vf->GetSlot(6).m_ArgType, "void");
    EXPECT_EQ(vf->GetSignal(5).m_ArgType, "float");
    EXPECT_EQ(vf->GetSignal(2).m_ArgType, "void");
}
