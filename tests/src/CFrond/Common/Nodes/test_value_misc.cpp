// String nodes, variable testers, counter filters and the sine box.
#include <gtest/gtest.h>

#include <cmath>

#include "CFrond/Common/Nodes/CounterFilters.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/Common/Nodes/SineBox.h"
#include "CFrond/Common/Nodes/StringNode.h"
#include "CFrond/Common/Nodes/VariableTesters.h"
#include "support/logic/logictext.h"

using zztest::call;
using zztest::callFloat;
using zztest::callInt;
using zztest::callText;

namespace {

// Gives both string classes the same text. Only s is wired to probes; b is there to compare what a
// reset does to each class.
std::vector<std::string> stringLines(const std::string& value)
{
    return {"s = String('S')",
            "b = StringBase('B')",
            "pSet = LogicProbe('setted')",
            "pCh = LogicProbe('changed')",
            "pChar = LogicProbe('char')",
            "pLen = LogicProbe('length')",
            "pOut = LogicProbe('out')",
            "s.Value = \"" + value + "\"",
            "b.Value = \"" + value + "\"",
            "s.connect('setted', pSet, 'string')",
            "s.connect('changed', pCh, 'string')",
            "s.connect('char', pChar, 'string')",
            "s.connect('length', pLen, 'int')",
            "s.connect('outOfRange', pOut, 'void')"};
}

// Empties the string it is connected to on its first call.
class ValueTstEmptier : public FRTarget {
    FR_NODE(ValueTstEmptier, FRTarget);
    // Not owned. The test sets it after loading, because the string node does not exist earlier;
    // while it is null, "hit" does nothing.
    FRString* victim = nullptr;
    // The character received does not matter. Onset runs while the victim is still inside the
    // signal that called this slot.
    void Onhit(const FRUcs2&)
    {
        if (victim)
            victim->Onset(FRUcs2());
    }
};

} // namespace

#include "CFrond/Common/FRDeclare.h"
// Registers the class under the name used in the logic text and offers "hit" as a target for
// connect.
FR_NODE_BEGIN(ValueTstEmptier, "ValueTstEmptier")
    FR_SLOT("hit", Onhit);
FR_NODE_END()

TEST(ValueString, SetAddAndChanges)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(8);
    // The last argument leaves out the reset after loading. A reset empties a String, so "abc"
    // would be gone before the first call.
    ASSERT_TRUE(zztest::loadLogic(e, stringLines("abc"), false));
    callText(e, "s", "set", "abc");
    callText(e, "s", "add", "");
    callText(e, "s", "add", "def");
    // "setted" fires for each call, even when the text stays the same, as with set("abc") and
    // add(""). "changed" follows only when the text differs, here for "abcdef".
    EXPECT_EQ(zztest::nodeSummary(log), "setted(abc), setted(abc), setted(abcdef), changed(abcdef)");
    e.Reset();
    // The reset clears the String, while the StringBase keeps the value from the logic text.
    EXPECT_TRUE(static_cast<FRString*>(e.node("s"))->Get().IsEmpty());
    EXPECT_EQ(zztest::utf8Of(static_cast<FRStringBase*>(e.node("b"))->Get().View()), "abc");
}

TEST(ValueString, CharactersAndLength)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(e, stringLines("abc"), false));
    // Valid indices run from 0 to length - 1, so -1 and 3 both give outOfRange for "abc" and 0
    // gives "a".
    for (long long i : {-1LL, 3LL, 0LL})
        callInt(e, "s", "getChar", i);
    call(e, "s", "getAllChars");
    EXPECT_EQ(zztest::nodeSummary(log), "out(), out(), char(a), char(a), char(b), char(c)");
    // A character outside the basic plane is two units.
    const FRUcs2::Unit pair[2] = {0xD83D, 0xDE00};
    FRUcs2 emoji;
    emoji.Set(pair, 2);
    call(e, "s", "set", emoji);
    log.clear();
    call(e, "s", "getLength");
    EXPECT_EQ(zztest::nodeSummary(log), "length(2)");
    log.clear();
    // Setting the text sends signals of its own; the log is cleared again so that only the two
    // reads below are compared.
    callText(e, "s", "set", "");
    log.clear();
    call(e, "s", "getAllChars");
    callInt(e, "s", "getChar", 0);
    // With an empty string getAllChars sends nothing at all. The single out() comes from
    // getChar(0), as index 0 is already past the end.
    EXPECT_EQ(zztest::nodeSummary(log), "out()");
}

TEST(ValueString, HandlerThatEmptiesEndsTheLoop)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(e, {"s = String('S')", "x = ValueTstEmptier('X')", "s.Value = \"abc\"",
                                  "s.connect('char', x, 'hit')"},
                              false));
    static_cast<ValueTstEmptier*>(e.node("x"))->victim = static_cast<FRString*>(e.node("s"));
    // The handler empties the string on the first character, in the middle of the loop. The loop
    // has to look at the current length again after each signal; with the old length 3 it would
    // read past the end of the new text.
    call(e, "s", "getAllChars");
    EXPECT_TRUE(static_cast<FRString*>(e.node("s"))->Get().IsEmpty());
}

TEST(ValueString, LongTextSavesAsAValidState)
{
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(e, std::vector<std::string>{"s = String('S')", "t = IntNumber('T')", "t.Number = 9"}));
    // Builds 300 characters, more than the 255 that come back after the restore below.
    for (int i = 0; i < 30; ++i)
        callText(e, "s", "add", "0123456789");
    RCOReference<DataBuffer> state = zztest::storeLogicState(e);
    zztest::TestLogicEngine f(8);
    ASSERT_TRUE(zztest::loadLogic(f, std::vector<std::string>{"s = String('S')", "t = IntNumber('T')", "t.Number = 9"}));
    // Wipes the 9 that the logic text set, so that it can only come back from the stored state.
    static_cast<IntNumber*>(f.node("t"))->value = 0;
    ASSERT_EQ(zztest::restoreLogicState(f, state), zztest::LogicRestore::Restored);
    EXPECT_EQ(static_cast<FRString*>(f.node("s"))->Get().GetLength(), 255u);
    // The number shows that the cut string did not shift the data of the other node: the stored
    // length and the stored characters agree.
    EXPECT_EQ(static_cast<IntNumber*>(f.node("t"))->value, 9);
}

// ---------------------------------------------------------------------------

TEST(ValueVariableTester, ComparesTheWatchedState)
{
    struct Case {
        const char* type;
        // Passed to the engine as its version; it decides the limit a tester has when the logic
        // text gives none.
        int version;
        const char* limit; // null: none given
        const char* watched;
        const char* number;
        const char* trace;
    };
    // Without a limit, 0 counts as over in version 9 but as equal in version 8, so the default
    // lies below 0 in one and at 0 in the other. 4294967301 is 2^32 + 5 and is compared as its low
    // 32 bits, 5. The float testers compare before cutting to int: 2.9 is over 2.5 but is sent as
    // 2. The last row watches a counter filter, whose state 0 is under 1.
    const Case cases[] = {
        {"VariableTesterINT_INT", 9, "10", "IntNumber", "5", "u(5), n(5)"},
        {"VariableTesterINT_INT", 9, "10", "IntNumber", "10", "e(10)"},
        {"VariableTesterINT_INT", 9, "10", "IntNumber", "11", "o(11), n(11)"},
        {"VariableTesterINT_INT", 9, nullptr, "IntNumber", "0", "o(0), n(0)"},
        {"VariableTesterINT_INT", 8, nullptr, "IntNumber", "0", "e(0)"},
        {"VariableTesterINT_INT", 9, "5", "IntNumber", "4294967301", "e(5)"},
        {"VariableTesterFLOAT_INT", 9, "2.5", "FloatNumber", "2.9", "o(2), n(2)"},
        {"VariableTesterFLOAT_INT", 9, "2.5", "FloatNumber", "2.5", "e(2)"},
        {"VariableTesterFLOAT_VOID", 9, "2.5", "FloatNumber", "-1", "u(), n()"},
        {"VariableTesterINT_VOID", 9, "1", "CounterFilterVOID", nullptr, "u(), n()"},
    };
    for (const Case& c : cases) {
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(c.version);
        // The end of the type name tells what the outputs carry. The connections must name that
        // same type, "void" or "int".
        const bool isVoid = std::string(c.type).find("VOID") != std::string::npos;
        const std::string kind = isVoid ? "void" : "int";
        std::vector<std::string> lines = {"w = " + std::string(c.watched) + "('W')",
                                          "t = " + std::string(c.type) + "('T')",
                                          "u = LogicProbe('u')", "o = LogicProbe('o')",
                                          "q = LogicProbe('e')", "n = LogicProbe('n')", "t.Number = w"};
        // A null limit adds no line, so the node's own default is what gets tested.
        if (c.limit)
            lines.push_back(std::string("t.limit = ") + c.limit);
        if (c.number)
            lines.push_back(std::string("w.Number = ") + c.number);
        // Each entry is "output:variable", split at the colon. The variable q holds the probe
        // named 'e', which is why equals shows as e(...) in the traces.
        for (const char* s : {"under:u", "over:o", "equals:q", "notEquals:n"}) {
            const std::string w(s);
            lines.push_back("t.connect('" + w.substr(0, w.find(':')) + "', " + w.substr(w.find(':') + 1) + ", '" +
                            kind + "')");
        }
        ASSERT_TRUE(zztest::loadLogic(e, lines));
        call(e, "t", "test");
        EXPECT_EQ(zztest::nodeSummary(log), c.trace) << c.type << " " << c.version << " " << (c.number ? c.number : "");
    }
}

TEST(ValueVariableTester, HandlerChangingTheLimitAndNoWatchedNode)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(9);
    // Wires a loop back into the tester: under triggers k, which sends its constant 5 to t's
    // setLimit while t is still in its test. z gets no node to watch.
    ASSERT_TRUE(zztest::loadLogic(e, {"w = IntNumber('W')", "t = VariableTesterINT_INT('T')", "k = ConstINT('K')",
                                  "z = VariableTesterINT_INT('Z')", "q = LogicProbe('e')", "n = LogicProbe('n')",
                                  "t.Number = w", "w.Number = 5", "t.limit = 10", "k.Const = 5",
                                  "t.connect('under', k, 'get')", "k.connect('number', t, 'setLimit')",
                                  "t.connect('equals', q, 'int')", "t.connect('notEquals', n, 'int')",
                                  "z.connect('notEquals', n, 'int')"}));
    call(e, "t", "test");
    call(e, "z", "test");
    // 5 is under 10, so the handler lowers the limit to 5. The later comparisons use the new
    // limit: 5 equals 5, and notEquals stays silent. z sends nothing.
    EXPECT_EQ(zztest::nodeSummary(log), "e(5)");
    e.Reset();
    // The reset brings back the limit 10 of the logic text; the 5 set by the handler is lost.
    EXPECT_EQ(static_cast<VariableTesterINT_INT*>(e.node("t"))->limit, 10);
}

// ---------------------------------------------------------------------------

TEST(ValueCounterFilter, ExpressionsTable)
{
    struct Case {
        const char* expression; // null: the default
        long long limit;
        const char* passes; // per input 1..7
    };
    // The limit stands on the left of the comparison: ">= Occurrence" with 2 passes while 2 >=
    // count, so for inputs 1 and 2. The mod form ignores the sign of the limit and passes nothing
    // for 0. The default passes only when count and limit are equal. A label that is not in the
    // list passes nothing.
    const Case cases[] = {
        {nullptr, 1, "TFFFFFF"},
        {"Every Occurrence (mod)", 3, "FFTFFTF"},
        {"Every Occurrence (mod)", -3, "FFTFFTF"},
        {"Every Occurrence (mod)", 0, "FFFFFFF"},
        {"Every Occurrence (mod)", -1, "TTTTTTT"},
        {">= Occurrence", 2, "TTFFFFF"},
        {"> Occurrence", 2, "TFFFFFF"},
        {"< Occurrence", 2, "FFTTTTT"},
        {"<= Occurrence", 2, "FTTTTTT"},
        {"first occurrence (=)", 1, "FFFFFFF"},
    };
    for (const Case& c : cases) {
        zztest::SignalLog log;
        zztest::ProbeLogScope scope(log);
        zztest::TestLogicEngine e(8);
        std::vector<std::string> lines = {"f = CounterFilterINT('F')", "t = LogicProbe('T')", "x = LogicProbe('F')",
                                          "f.limit = " + std::to_string(c.limit), "f.connect('true', t, 'int')",
                                          "f.connect('false', x, 'int')"};
        if (c.expression)
            lines.push_back(std::string("f.expression = \"") + c.expression + "\"");
        ASSERT_TRUE(zztest::loadLogic(e, lines));
        std::string got;
        for (long long i = 1; i <= 7; ++i) {
            // The value is ten times the input's number, so a filter that sent its count instead
            // of the value would be noticed.
            callInt(e, "f", "input", i * 10);
            // The probes are named T and F, so the name of the last entry is the letter to
            // compare.
            got += log.entries().back().node;
            EXPECT_EQ(log.entries().back().value, std::to_string(i * 10));
        }
        EXPECT_EQ(got, c.passes) << (c.expression ? c.expression : "default") << " " << c.limit;
    }
}

TEST(ValueCounterFilter, CountResetsAndLimits)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(8);
    ASSERT_TRUE(zztest::loadLogic(e, {"f = CounterFilterVOID('F')", "c = LogicProbe('count')", "t = LogicProbe('T')",
                                  "x = LogicProbe('F')", "g = CounterFilterVOID('G')", "f.expression = \">= Occurrence\"",
                                  "f.limit = 3000000000", "g.limit = 2", "f.connect('count', c, 'int')",
                                  "f.connect('true', t, 'void')", "f.connect('false', x, 'void')"}));
    CounterFilterVOID* f = static_cast<CounterFilterVOID*>(e.node("f"));
    CounterFilterVOID* g = static_cast<CounterFilterVOID*>(e.node("g"));
    // The logic file's limit holds until the first reset; the test loader
    // has reset once already, so set it again as the file would.
    f->limit = 3000000000LL;
    call(e, "f", "input");
    call(e, "f", "input");
    EXPECT_EQ(zztest::nodeSummary(log), "count(1), T(), count(2), T()");
    // Sets only the count back to 0. The large limit stays, so the next input is number 1 and
    // passes again.
    call(e, "f", "resetCounter");
    log.clear();
    call(e, "f", "input");
    EXPECT_EQ(zztest::nodeSummary(log), "count(1), T()");
    // After a reset the limit is its low 32 bits: negative, nothing passes,
    // and "setLimit" holds only until the next reset.
    callInt(e, "f", "setLimit", 9);
    call(e, "f", "reset");
    // 3000000000 - 4294967296 = -1294967296. The reset has taken the limit from the logic text
    // again, so the 9 set just before is gone, and a negative limit is never >= a count of 1 or
    // more.
    EXPECT_EQ(f->limit, 3000000000LL - 4294967296LL);
    EXPECT_EQ(f->counter, 0);
    log.clear();
    call(e, "f", "input");
    EXPECT_EQ(zztest::nodeSummary(log), "count(1), F()");
    // The state is whether the current count passes.
    EXPECT_EQ(g->GetState(), 0);
    call(e, "g", "input");
    EXPECT_EQ(g->GetState(), 0);
    call(e, "g", "input");
    EXPECT_EQ(g->GetState(), 1);
    EXPECT_EQ(g->GetStateF(), 1.0f);
}

TEST(ValueCounterFilter, ExpressionProvider)
{
    FRExpressionPVP provider;
    EXPECT_EQ(provider.ToString(nullptr, 1), "\"Every Occurrence (mod)\"");
    // The smallest int stands for "no expression". It is written as a subtraction because
    // 2147483648 does not fit into an int literal. An unknown label parses to the same value and
    // sets the error.
    EXPECT_EQ(provider.ToString(nullptr, -2147483647 - 1), "None");
    EXPECT_EQ(provider.ParseValue(nullptr, Qv::PureString("nope")), -2147483647 - 1);
    EXPECT_TRUE(provider.HasError());
    EXPECT_EQ(provider.Compare(4, 4), 0);
}

// ---------------------------------------------------------------------------

TEST(ValueSinusBox, SineAndCosine)
{
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    zztest::TestLogicEngine e(8);
    // a keeps the default scales and offset and so gives the plain sine and cosine. b computes
    // sin(2 * x) * 0.5 + 0.5, which moves the output from -1..1 to 0..1.
    ASSERT_TRUE(zztest::loadLogic(e, {"a = SinusBox('A')", "b = SinusBox('B')", "p = LogicProbe('p')",
                                  "b.input_scale = 2", "b.output_scale = 0.5", "b.output_offset = 0.5",
                                  "a.connect('output', p, 'float')", "b.connect('output', p, 'float')"}));
    callFloat(e, "a", "sin", 0.0f);
    callFloat(e, "a", "cos", 0.0f);
    callFloat(e, "a", "cos", 3.14159265f);
    // The input scale 2 turns a quarter of pi into half of pi, where the sine is 1: 1 * 0.5 + 0.5
    // = 1.
    callFloat(e, "b", "sin", 3.14159265f / 4.0f);
    EXPECT_EQ(zztest::nodeSummary(log), "p(0), p(1), p(-1), p(1)");
}
