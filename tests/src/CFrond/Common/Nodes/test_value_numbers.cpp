// Constants, number bases, number nodes and ranged random numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "CFrond/Common/Nodes/Constants.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/Common/Nodes/RangedRandom.h"
#include "support/logic/logictext.h"

using zztest::call;
using zztest::callFloat;
using zztest::callInt;

namespace {

// Each probe is logged under the text given to its constructor, not under its script variable, so
// pEq shows up as "equals" in the expected strings. numberLines puts these lines ahead of its
// connect lines, because a connect line refers to the probe variable.
const std::vector<std::string> kNumberProbes = {
    "pOld = LogicProbe('old')",         "pSetted = LogicProbe('setted')",   "pChanged = LogicProbe('changed')",
    "pEq = LogicProbe('equals')",       "pNe = LogicProbe('notEquals')",    "pAbove = LogicProbe('above')",
    "pBelow = LogicProbe('below')",     "pMax = LogicProbe('max')",         "pMin = LogicProbe('min')",
    "pOver = LogicProbe('overflow')",   "pUnder = LogicProbe('underflow')", "pNum = LogicProbe('number')",
};

// A number node n of the type (int or float probes by kind) wired to the
// probes above.
std::vector<std::string> numberLines(const std::string& type, const std::string& kind,
                                     const std::vector<std::string>& props)
{
    // The order of the lines matters: the node comes first, then the probes, then the caller's
    // property settings, and the wires last. Values given in props are therefore in place before a
    // probe is connected.
    std::vector<std::string> lines = {"n = " + type + "('N')"};
    lines.insert(lines.end(), kNumberProbes.begin(), kNumberProbes.end());
    lines.insert(lines.end(), props.begin(), props.end());
    // The probes for the two comparison signals are named from the side of the stored number. With
    // Number 4, testing 9 fires N_above_Number, which is logged as "below", since 4 lies below 9.
    const std::vector<std::pair<std::string, std::string>> wires = {
        {"old", "pOld"},         {"setted", "pSetted"}, {"changed", "pChanged"},      {"equals", "pEq"},
        {"notEquals", "pNe"},    {"max", "pMax"},       {"min", "pMin"},              {"number", "pNum"},
        {"Number_above_N", "pAbove"}, {"N_above_Number", "pBelow"}};
    for (const auto& w : wires) {
        // Searching for "above" catches both Number_above_N and N_above_Number. These and the two
        // equality signals carry no value and log as "equals()", while the rest pass an int or a
        // float as kind says.
        const bool isVoid = w.first == "equals" || w.first == "notEquals" || w.first.find("above") != std::string::npos;
        lines.push_back("n.connect('" + w.first + "', " + w.second + ", '" + (isVoid ? "void" : kind) + "')");
    }
    // The choice rests on the type's name. For a plain number pOver and pUnder are still created
    // but stay unwired, so they can't add entries to the log.
    if (type.find("Ranged") != std::string::npos) {
        lines.push_back("n.connect('overflow', pOver, 'void')");
        lines.push_back("n.connect('underflow', pUnder, 'void')");
    }
    return lines;
}

// The cast is unchecked, so the script must have made "n" an IntNumber or a type derived from it.
Qv::s64 intValue(zztest::TestLogicEngine& e)
{
    return static_cast<IntNumber*>(e.node("n"))->value;
}

} // namespace

TEST(ValueConstants, GetEmitsTheValueOrTheDefault)
{
    // The log is declared before the scope and the engine, so it is destroyed after both of them.
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(8);
    // a, d and s get no value and so show the defaults 0, false and empty text. b is set through
    // Number but t and c through Const, which covers both property names.
    ASSERT_TRUE(zztest::loadLogic(
        e, {"a = ConstINT('A')", "b = IntConst('B')", "c = ConstFLOAT('C')", "d = ConstBOOL('D')",
            "s = ConstSTRING('S')", "t = ConstSTRING('T')", "p = LogicProbe('p')", "a.connect('number', p, 'int')",
            "b.connect('number', p, 'int')", "c.connect('number', p, 'float')", "d.connect('number', p, 'bool')",
            "s.connect('number', p, 'string')", "t.connect('number', p, 'string')", "b.Number = -12",
            "t.Const = \"Million\"", "c.Const = 2.5"}));
    // "a" is asked twice because get has to emit on each call, even when the value is the same as
    // before.
    for (const char* n : {"a", "a", "b", "c", "d", "s", "t"})
        call(e, n, "get");
    EXPECT_EQ(zztest::nodeSummary(log), "p(0), p(0), p(-12), p(2.5), p(false), p(), p(Million)");
    // Not restored by a reset: the property keeps its value.
    static_cast<IntConst*>(e.node("b"))->value = 3;
    e.Reset();
    EXPECT_EQ(static_cast<IntConst*>(e.node("b"))->value, 3);
}

TEST(ValueConstants, NumberBasesSitInTheTypeChain)
{
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(e, {"i = IntNumber('I')", "f = FloatNumber('F')", "b = NumberBaseINT('B')"}));
    FRTarget* i = e.node("i");
    FRTarget* f = e.node("f");
    // The checks go by type name through both levels of bases. The two concrete types share
    // NumberBase and StateHolder, but neither may pass for the other's typed base, which the two
    // EXPECT_FALSE lines below pin down.
    for (const char* t : {"NumberBaseINT", "NumberBase", "StateHolder"})
        EXPECT_TRUE(i->IsInstanceOf(t)) << t;
    for (const char* t : {"NumberBaseFLOAT", "NumberBase", "StateHolder"})
        EXPECT_TRUE(f->IsInstanceOf(t)) << t;
    EXPECT_FALSE(i->IsInstanceOf("NumberBaseFLOAT"));
    EXPECT_FALSE(f->IsInstanceOf("NumberBaseINT"));
    StateHolder* b = static_cast<StateHolder*>(e.node("b"));
    // The bare base can be created from a script, but it offers no slots or signals and reports a
    // state of zero in both the integer and the float form.
    EXPECT_EQ(b->GetDesc()->GetSlotCount(), 0);
    EXPECT_EQ(b->GetDesc()->GetSignalCount(), 0);
    EXPECT_EQ(b->GetState(), 0);
    EXPECT_EQ(b->GetStateF(), 0.0f);
}

TEST(ValueIntNumber, SetSignalsOldSettedChanged)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(14);
    ASSERT_TRUE(zztest::loadLogic(e, numberLines("IntNumber", "int", {})));
    // LLONG_MIN marks an integer number that was never set. It is an ordinary value for
    // arithmetic, though: inc1 turns it into -9223372036854775807. No "old" is signalled for that
    // step, because there was no earlier value to report.
    EXPECT_EQ(intValue(e), LLONG_MIN);
    call(e, "n", "inc1");
    EXPECT_EQ(zztest::nodeSummary(log), "setted(-9223372036854775807), changed(-9223372036854775807)");
    log.clear();
    // The first call changes the value and emits old, setted and changed. The second finds 5
    // already stored and emits only setted.
    callInt(e, "n", "set", 5);
    callInt(e, "n", "set", 5);
    EXPECT_EQ(zztest::nodeSummary(log),
              "old(-9223372036854775807), setted(5), changed(5), setted(5)");
    // Engine reset restores the value of initialisation (unset), silently.
    log.clear();
    e.Reset();
    EXPECT_EQ(intValue(e), LLONG_MIN);
    EXPECT_EQ(log.size(), 0u);
}

TEST(ValueIntNumber, ArithmeticTable)
{
    // emits is true when more than one signal is expected. False covers two outcomes, a lone
    // "setted" for an unchanged value and complete silence, so the table does not tell these
    // apart.
    struct Case {
        long long start;
        const char* slot;
        long long n;
        long long expected;
        bool emits;
    };
    // mod takes the sign of the divisor: -7 mod 3 is 2 and 7 mod -3 is -2. div truncates toward
    // zero, so -7 / 2 is -3. A zero divisor leaves the value alone. add, sub and mul wrap around
    // at 64 bits, while pow stops at LLONG_MAX and gives 0 for 2 to the power -1. The result for 3
    // to the power 20 is 3486784401 rounded to float precision, where neighbours are 256 apart,
    // hence 3486784512.
    const Case cases[] = {
        {-7, "mod", 3, 2, true},
        {7, "mod", -3, -2, true},
        {7, "mod", 3, 1, true},
        {-6, "mod", 3, 0, true},
        {LLONG_MIN, "div", -1, LLONG_MIN, false}, // unchanged value: only "setted"
        {LLONG_MIN, "mod", -1, 0, true},
        {LLONG_MIN, "mod", LLONG_MAX, LLONG_MAX - 1, true},
        {LLONG_MAX, "mod", LLONG_MIN, -1, true},
        {-7, "div", 2, -3, true},
        {5, "div", 0, 5, false},
        {5, "mod", 0, 5, false},
        {LLONG_MAX, "add", 1, LLONG_MIN, true},
        {LLONG_MIN, "sub", 1, LLONG_MAX, true},
        {LLONG_MAX, "mul", 2, -2, true},
        {3, "pow", 20, 3486784512LL, true},
        {10, "pow", 30, LLONG_MAX, true},
        {2, "pow", -1, 0, true},
    };
    for (const Case& c : cases) {
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(14);
        ASSERT_TRUE(zztest::loadLogic(e, numberLines("IntNumber", "int", {})));
        // Writing the field directly sets the start value without going through a slot, so the log
        // holds only what the tested slot emits. It also allows LLONG_MIN as a start value.
        static_cast<IntNumber*>(e.node("n"))->value = c.start;
        callInt(e, "n", c.slot, c.n);
        EXPECT_EQ(intValue(e), c.expected) << c.start << " " << c.slot << " " << c.n;
        EXPECT_EQ(log.size() > 1, c.emits) << c.start << " " << c.slot << " " << c.n;
    }
}

TEST(ValueIntNumber, TestCopiesOperandsFromLogicVersion14)
{
    for (int version : {13, 14}) {
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(version);
        std::vector<std::string> lines = numberLines("IntNumber", "int", {"n.Number = 4"});
        // A handler of "equals" sets the number to 10 before "max" and "min".
        lines.push_back("k = ConstINT('K')");
        lines.push_back("k.Const = 10");
        lines.push_back("r = CounterFilterVOID('R')");
        ASSERT_TRUE(zztest::loadLogic(e, lines));
        // This connection takes the place of the probe wired to "equals" by numberLines, which is
        // why "equals()" is absent from both expected strings. It must therefore come after
        // loadLogic.
        FRTarget::Connect(e.node("n"), "equals", e.node("k"), "get");
        FRTarget::Connect(e.node("k"), "number", e.node("n"), "set");
        callInt(e, "n", "test", 4);
        // Both runs begin by comparing 4 with 4, and the handler then stores 10. Version 13 reads
        // the number again for the later comparisons, so 10 against 4 gives above(), max(10) and
        // min(4). Version 14 goes on with the operands copied at the start, so it still sees 4 and
        // 4 and reports 4 for both max and min.
        if (version == 13)
            EXPECT_EQ(zztest::nodeSummary(log), "old(4), setted(10), changed(10), above(), max(10), min(4)");
        else
            EXPECT_EQ(zztest::nodeSummary(log), "old(4), setted(10), changed(10), max(4), min(4)");
    }
}

TEST(ValueIntNumber, TestSignals)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(14);
    ASSERT_TRUE(zztest::loadLogic(e, numberLines("IntNumber", "int", {"n.Number = 4"})));
    // The three calls cover equal, larger and smaller arguments. max and min are emitted in each
    // case, after the equality and order signals, and the stored number stays 4 throughout.
    callInt(e, "n", "test", 4);
    callInt(e, "n", "test", 9);
    callInt(e, "n", "test", -1);
    EXPECT_EQ(zztest::nodeSummary(log), "equals(), max(4), min(4), "
                                     "notEquals(), below(), max(9), min(4), "
                                     "notEquals(), above(), max(4), min(-1)");
}

TEST(ValueFloatNumber, ModNaNAndState)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(14);
    ASSERT_TRUE(zztest::loadLogic(e, numberLines("FloatNumber", "float", {"n.Number = -0.5"})));
    FloatNumber* n = static_cast<FloatNumber*>(e.node("n"));
    // As with integers, the result takes the divisor's sign: -0.5 mod 2 is 1.5, not -0.5.
    callFloat(e, "n", "mod", 2.0f);
    EXPECT_EQ(n->value, 1.5f);
    log.clear();
    // Negative zero counts as a zero divisor too, so nothing is emitted, not even "setted".
    callFloat(e, "n", "div", -0.0f);
    EXPECT_EQ(log.size(), 0u);
    // NaN is unequal to 1.5 but neither above nor below it, so no order signal fires. max and min
    // both fall back to the stored number instead of passing NaN on.
    callFloat(e, "n", "test", NAN);
    EXPECT_EQ(zztest::nodeSummary(log), "notEquals(), max(1.5), min(1.5)");
    // GetState rounds down, so -2.5 becomes -3 rather than -2. A value too large for 32 bits keeps
    // its low 32 bits: 3.0e10f is stored as 30000001024, which comes out as -64770048.
    n->value = -2.5f;
    EXPECT_EQ(n->GetState(), -3);
    n->value = 3.0e10f;
    EXPECT_EQ(n->GetState(), static_cast<Qv::s32>(static_cast<Qv::u32>(30000001024LL)));
}

TEST(ValueIntNumber, HotseatSkipLeavesPropertiesOut)
{
    zztest::TestLogicEngine e(14);
    ASSERT_TRUE(zztest::loadLogic(e, {"n = IntNumber('N')", "m = IntNumber('M')", "n.skipHotseat = True",
                                  "n.Number = 3", "m.Number = 3"}));
    IntNumber* n = static_cast<IntNumber*>(e.node("n"));
    IntNumber* m = static_cast<IntNumber*>(e.node("m"));
    const FRPropertyDesc& number = n->GetProperty(static_cast<unsigned>(n->FindProperty("Number")));
    EXPECT_TRUE(n->IsPropertySerializable(number));
    // Leaving the property out takes both the node's skipHotseat and the engine's save mode. n is
    // still serializable before this line, and m, which lacks the flag, remains so after it.
    e.hotseatSaveMode = true;
    EXPECT_FALSE(n->IsPropertySerializable(number));
    EXPECT_TRUE(m->IsPropertySerializable(number));
}

// ---------------------------------------------------------------------------

TEST(ValueRangedNumber, ClampsWithOverflowAndUnderflow)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(14);
    ASSERT_TRUE(zztest::loadLogic(e, numberLines("IntRangedNumber", "int", {"n.Min = 1", "n.Max = 6", "n.Number = 3"})));
    // 9 is clamped to 6 and overflow follows the value signals. The repeat leaves the value at 6,
    // so only overflow is emitted. 0 is then clamped to 1 and reports underflow.
    callInt(e, "n", "set", 9);
    callInt(e, "n", "set", 9);
    callInt(e, "n", "set", 0);
    EXPECT_EQ(zztest::nodeSummary(log), "old(3), setted(6), changed(6), overflow(), overflow(), "
                                     "old(6), setted(1), changed(1), underflow()");
    log.clear();
    callInt(e, "n", "set", 3);
    // A new minimum above the current maximum pulls the maximum up with it, so both become 8. The
    // stored 3 is then below the range and moves to 8 with underflow.
    callInt(e, "n", "setMinValue", 8);
    IntRangedNumber* n = static_cast<IntRangedNumber*>(e.node("n"));
    EXPECT_EQ(n->Min, 8);
    EXPECT_EQ(n->Max, 8);
    EXPECT_EQ(zztest::nodeSummary(log), "old(1), setted(3), changed(3), old(3), setted(8), changed(8), underflow()");
    log.clear();
    // Reset brings back the bounds as well as the value, undoing the change made by setMinValue.
    e.Reset();
    EXPECT_EQ(n->Min, 1);
    EXPECT_EQ(n->Max, 6);
    EXPECT_EQ(n->value, 3);
    callInt(e, "n", "set", 5);
    log.clear();
    callInt(e, "n", "setMaxValue", 2);
    EXPECT_EQ(zztest::nodeSummary(log), "old(5), setted(2), changed(2), overflow()");
}

TEST(ValueRangedNumber, UnsetValueClampsOnFirstSet)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(14);
    ASSERT_TRUE(zztest::loadLogic(e, numberLines("IntRangedNumber", "int", {"n.Min = 1", "n.Max = 6"})));
    // Number is left out of the script, so inc1 starts from the unset marker LLONG_MIN. The result
    // lies far below Min and is clamped to 1, without "old" since nothing had been set before.
    call(e, "n", "inc1");
    EXPECT_EQ(zztest::nodeSummary(log), "setted(1), changed(1), underflow()");
}

TEST(ValueRangedNumber, CrossedBoundsClampToMaxWithoutRecursion)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(14);
    ASSERT_TRUE(zztest::loadLogic(e, numberLines("IntRangedNumber", "int", {"n.Min = 10", "n.Max = 2", "n.Number = 5"})));
    // With Min 10 above Max 2, 7 breaks both bounds; the upper one wins, giving 2 and overflow. 1
    // is below Min and reports underflow, but the clamped value is again 2, so no value signal is
    // emitted.
    callInt(e, "n", "set", 7);
    callInt(e, "n", "set", 1);
    EXPECT_EQ(zztest::nodeSummary(log), "old(5), setted(2), changed(2), overflow(), underflow()");
    // Here it is enough that a float node with crossed bounds loads at all; no slot is called on
    // it.
    ASSERT_TRUE(zztest::loadLogic(e, numberLines("FloatRangedNumber", "float", {"n.Min = 10", "n.Max = 2"})));
}

namespace {

// The engine's generator, by the published formulas.
struct RefTausworthe {
    Qv::u32 z1, z2, z3, z4;
    // The bits 2, 8, 16 and 128 are the lowest ones that the masks in next() keep for each word.
    // Setting them means no word starts out as zero in its kept bits, even with seed 0; such a
    // word would stay zero and add nothing to the output.
    explicit RefTausworthe(Qv::u32 seed) : z1(2u | (seed << 16)), z2(8u | seed), z3(16u), z4(128u)
    {
        // The first 32 outputs are thrown away. The count has to match the engine's, or every
        // later comparison would be shifted.
        for (int i = 0; i < 32; ++i)
            next();
    }
    Qv::u32 next()
    {
        z1 = ((z1 & 0xFFFFFFFEu) << 18) ^ (((z1 << 6) ^ z1) >> 13);
        z2 = ((z2 & 0xFFFFFFF8u) << 2) ^ (((z2 << 2) ^ z2) >> 27);
        z3 = ((z3 & 0xFFFFFFF0u) << 7) ^ (((z3 << 13) ^ z3) >> 21);
        z4 = ((z4 & 0xFFFFFF80u) << 13) ^ (((z4 << 3) ^ z4) >> 12);
        return z1 ^ z2 ^ z3 ^ z4;
    }
    Qv::u64 u64(Qv::u64 bound)
    {
        // The loop copies the highest set bit of bound into all lower positions, giving the
        // smallest mask of ones that covers it. A bound of 5 gives 7, so 6 and 7 can still turn up
        // and are drawn again below.
        Qv::u64 mask = bound;
        for (int s = 1; s < 64; s <<= 1)
            mask |= mask >> s;
        for (;;) {
            // Two separate statements fix the order of the calls, low half first. A pair is used
            // per attempt even for a tiny bound, so a bound of 0 also advances the generator by
            // two.
            const Qv::u64 lo = next();
            const Qv::u64 hi = next();
            const Qv::u64 r = (lo | (hi << 32)) & mask;
            if (r <= bound)
                return r;
        }
    }
};

} // namespace

TEST(ValueRangedNumber, SeededDrawsFollowTheGenerator)
{
    zztest::TestLogicEngine e(14);
    ASSERT_TRUE(zztest::loadLogic(e, {"n = IntRangedNumber('N')", "f = FloatRangedNumber('F')", "n.Min = 1", "n.Max = 6",
                                  "f.Min = -2", "f.Max = 3", "w = IntRangedNumber('W')",
                                  "w.Min = -9223372036854775808", "w.Max = 9223372036854775807"}));
    e.SetRandomSeed(1234);
    RefTausworthe ref(1234);
    IntRangedNumber* n = static_cast<IntRangedNumber*>(e.node("n"));
    FloatRangedNumber* f = static_cast<FloatRangedNumber*>(e.node("f"));
    IntRangedNumber* w = static_cast<IntRangedNumber*>(e.node("w"));
    // The three nodes share the engine's single generator, so the calls here and the draws from
    // ref must keep the same order. A rejected draw uses up another pair on both sides.
    for (int i = 0; i < 5; ++i) {
        call(e, "n", "setRandom");
        EXPECT_EQ(n->value, 1 + static_cast<Qv::s64>(ref.u64(5)));
        call(e, "f", "setRandom");
        // A float draw takes one 32-bit output and keeps its top 23 bits. Dividing by 8388608,
        // which is 2 to the power 23, gives a value from 0 up to but not including 1.
        const float u = static_cast<float>(ref.next() >> 9) / 8388608.0f;
        const float span = 5.0f * u;
        EXPECT_EQ(f->value, -2.0f + span);
        call(e, "w", "setRandom");
        // The width of the full range does not fit a signed 64-bit integer, so the sum is done in
        // unsigned arithmetic, where wrapping is defined, and converted back at the end.
        EXPECT_EQ(w->value, static_cast<Qv::s64>(static_cast<Qv::u64>(LLONG_MIN) + ref.u64(~0ull)));
    }
    // Different draws never repeat the current value.
    for (int i = 0; i < 20; ++i) {
        const Qv::s64 before = n->value;
        call(e, "n", "setDifferentRandom");
        EXPECT_NE(n->value, before);
    }
}

TEST(ValueRangedNumber, EqualBoundsDrawAndDifferentDoesNothing)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(14);
    ASSERT_TRUE(zztest::loadLogic(e, numberLines("IntRangedNumber", "int", {"n.Min = 4", "n.Max = 4", "n.Number = 4"})));
    e.SetRandomSeed(7);
    RefTausworthe ref(7);
    // Only the value 4 is possible, so a different one can't be found. The slot returns without a
    // signal and without touching the generator.
    call(e, "n", "setDifferentRandom");
    EXPECT_EQ(log.size(), 0u);
    call(e, "n", "setRandom");
    EXPECT_EQ(zztest::nodeSummary(log), "setted(4)");
    // setRandom still draws with equal bounds and uses one pair of outputs. Skipping two values
    // here and then matching the next one also proves that setDifferentRandom used none.
    ref.next();
    ref.next();
    EXPECT_EQ(e.GetRandom().getU32(), ref.next());
}
