// State arrays: the item at a state holder's state.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "CFrond/Common/Flow/StateArrays.h"
#include "flowtest.h"
#include "support/logic/logicinterface.h"

using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

// Checks which of three signals a state array sends when its get slot is called: the item at the
// state, noItem when that place is empty, or outOfRange. The state comes from the number node
// named as StateHolder and must be set before get is called. A table of cases builds one graph per
// row, with a separate probe on each signal, so the log shows which one fired and with what value.
// Two further tests cover NaN and localized texts, and arrays that have no holder.
TEST(FlowStateArrays, GetSendsTheItemAtTheState)
{
    struct Case {
        const char* name;
        const char* type;
        std::vector<std::string> items;
        long long state;
        // The whole expected log, so a second signal sent by the same get would fail the row.
        const char* sent;
    };
    // Items 0 to 2 are set and item 3 is not, so a count of 4 has one place that is in range but
    // empty.
    const std::vector<std::string> tens = {"a.Item0 = 10", "a.Item1 = 20", "a.Item2 = 30"};
    // The integer state is cut to its low 32 bits and read as signed: 4294967297 is 2^32 + 1 and
    // selects item 1, while 4294967295 becomes -1 and is out of range. An INT array without a
    // count has no valid state, not even 0, whereas FLOAT and STRING arrays without one still
    // reach items 5 and 30.
    const Case cases[] = {
        {"int: an item", "StateArrayINT4", tens, 1, "item(20)"},
        {"int: unassigned", "StateArrayINT4", tens, 3, "none()"},
        {"int: at the count", "StateArrayINT4", tens, 4, "out()"},
        {"int: negative", "StateArrayINT4", tens, -1, "out()"},
        {"int: no count", "StateArrayINT", tens, 0, "out()"},
        {"int: the low 32 bits of the state", "StateArrayINT4", tens, 4294967297LL, "item(20)"},
        {"int: a negative low word", "StateArrayINT4", tens, 4294967295LL, "out()"},
        {"float: no count, item 5", "StateArrayFLOAT", {"a.Item5 = 2.5"}, 5, "item(2.5)"},
        {"float: state 31 is in range", "StateArrayFLOAT", {}, 31, "none()"},
        {"float: state 32", "StateArrayFLOAT", {"a.Item5 = 2.5"}, 32, "out()"},
        {"float: below the bound is empty", "StateArrayFLOAT2", {"a.Item0 = -2e38"}, 0, "none()"},
        {"string: a set empty text is none", "StateArraySTRING", {"a.Item0 = \"\""}, 0, "none()"},
        {"string: a text", "StateArraySTRING", {"a.Item30 = \"thirty\""}, 30, "item(thirty)"},
        {"string: negative", "StateArraySTRING", {}, -5, "out()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string type = c.type;
        // The probe slot has to match the array's value type; whatever is neither FLOAT nor STRING
        // is taken as int.
        const std::string kind = type.find("FLOAT") != std::string::npos    ? "float"
                                 : type.find("STRING") != std::string::npos ? "string"
                                                                            : "int";
        std::vector<std::string> lines = {"n = IntNumber('State')", "a = " + type + "('Table')",
                                          "a.StateHolder = n", "a.connect('item', item, '" + kind + "')",
                                          "a.connect('noItem', none, 'void')",
                                          "a.connect('outOfRange', out, 'void')"};
        // The item lines assign to node a, so they must come after the line that creates it.
        lines.insert(lines.end(), c.items.begin(), c.items.end());
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes(lines, {"item", "none", "out"})));
        // The field is written directly, which lets a row use states wider than 32 bits; get reads
        // it when called.
        static_cast<IntNumber*>(engine.node("n"))->value = c.state;
        zztest::call(engine, "a", "get");
        EXPECT_EQ(nodeSummary(log), c.sent);
    }
}

TEST(FlowStateArrays, NaNIsNoItemAndTextsAreDisplayTexts)
{
    zztest::TestInterfaceScope host;
    host->strings.setEnglish("key", "Shown");
    // Even with localization off, the item "key" must come out as its English text "Shown".
    host->strings.setLocalizationEnabled(false);
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"n = IntNumber('State')", "f = StateArrayFLOAT('Floats')",
                                      "s = StateArraySTRING('Texts')", "s.Item1 = \"key\"", "f.StateHolder = n",
                                      "s.StateHolder = n", "f.connect('noItem', none, 'void')",
                                      "s.connect('item', item, 'string')"},
                                     {"item", "none"})));
    // NaN compares false with every number, so a plain "below the bound" test would take it for a
    // real item. It has to end in noItem all the same.
    static_cast<StateArrayFLOAT*>(engine.node("f"))->Item[1] = std::numeric_limits<float>::quiet_NaN();
    static_cast<IntNumber*>(engine.node("n"))->value = 1;
    zztest::call(engine, "f", "get");
    zztest::call(engine, "s", "get");
    EXPECT_EQ(nodeSummary(log), "none(), item(Shown)");
    // The lookup is made with the node's name and the raw item text, so renaming the node in the
    // script changes the request.
    EXPECT_EQ(host->strings.requests().back(), std::make_pair(std::string("Texts"), std::string("key")));
}

// All three signals lead to the same probe, so an empty log means that a missing holder is not
// even reported as outOfRange. The bare base array takes the same call and stays silent too.
TEST(FlowStateArrays, WithoutAStateHolderNothingIsSent)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, flowtest::withProbes({"a = StateArrayINT4('Table')", "a.Item0 = 1",
                                                                "a.connect('item', p, 'int')",
                                                                "a.connect('noItem', p, 'void')",
                                                                "a.connect('outOfRange', p, 'void')",
                                                                "b = StateArrayBase('Bare')"},
                                                               {"p"})));
    zztest::call(engine, "a", "get");
    zztest::call(engine, "b", "get");
    EXPECT_EQ(log.size(), 0u);
}
