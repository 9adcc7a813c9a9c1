// The weighted choice over an array's weights, with and without a memory of
// picks, and the array set-up from a switch's limits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "CFrond/Common/FRLoadReport.h"
#include "CFrond/Common/Flow/ArraySetup.h"
#include "CFrond/Common/Flow/FlowValues.h"
#include "CFrond/Common/Flow/WeightedChoice.h"
#include "base/memoryinputstream.h"
#include "base/random.h"
#include "flowtest.h"

using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// Seeds both the shared generator and its twin, so the two give the same sequence and every run
// repeats the last one exactly.
const Qv::u32 kSeed = 20260514;

// The draw of the node from a generator in step with Qv::goodRandom: the
// top 23 bits as a fraction, scaled by the total; the first option whose
// running sum is not below it (-1 when none is).
int drawFrom(Qv::GoodRandom& twin, const std::vector<float>& sums)
{
    // The shift leaves 23 bits, 0 to 8388607, so the quotient is exact in a float and stays below
    // 1.
    const float u = static_cast<float>(twin.getU32() >> 9) / 8388608.0f;
    // The last running sum is the total of the weights, so sums must not be empty.
    const float r = sums.back() * u;
    for (size_t i = 0; i < sums.size(); ++i) {
        // With <= the first of several equal sums wins. For sums 1, 1, 4 a value of 1 or less
        // stops at option 0 and a larger one at option 2, so option 1, which adds nothing, never
        // comes. For sums 0, 0 the value is 0 and option 0 comes.
        if (r <= sums[i])
            return static_cast<int>(i);
    }
    // A finite total that is not negative returns from the loop, since the fraction is below 1; a
    // NaN fails every comparison and ends here.
    return -1;
}

// Choice c over the weights w (of the type), memory m when given, "option"
// and "noOtherOption" into probe p.
std::vector<std::string> choiceLines(const std::string& weightsType, const std::vector<std::string>& weights,
                                     const std::string& memoryType = "", const std::vector<std::string>& extra = {})
{
    std::vector<std::string> lines = {"w = " + weightsType + "('Weights')", "c = WeightedChoice('Choice')",
                                      "c.field = w", "c.connect('option', p, 'int')",
                                      "c.connect('noOtherOption', p, 'void')"};
    for (size_t i = 0; i < weights.size(); ++i) {
        // An empty string writes no line, so that item keeps the value its node type gives it; the
        // ArrayINT3 case needs this to leave item 1 unset.
        if (!weights[i].empty())
            lines.push_back("w.Item" + std::to_string(i) + " = " + weights[i]);
    }
    // Without a memory type no node m is made and c.memory stays unset.
    if (!memoryType.empty()) {
        lines.push_back("m = " + memoryType + "('Memory')");
        lines.push_back("c.memory = m");
    }
    // The extra lines come last because they refer to nodes made above, such as m.Item0 or
    // c.memoryLength.
    lines.insert(lines.end(), extra.begin(), extra.end());
    return flowtest::withProbes(lines, {"p"});
}

// The options a number of draws sent, as the probe recorded them.
std::string draws(TestLogicEngine& engine, int count, const std::function<void()>& before = nullptr)
{
    std::string sent;
    // The log and its scope are local, so the returned string covers these draws alone.
    SignalLog log;
    ProbeLogScope scope(log);
    for (int i = 0; i < count; ++i) {
        if (before)
            before();
        zztest::call(engine, "c", "setDifferentRandom");
    }
    // Values are joined without a separator. One character stands for one draw as long as options
    // stay below 10, and a signal without a value, as noOtherOption sends, shows as "-".
    for (const SignalLog::Entry& e : log.entries())
        sent += e.value.empty() ? "-" : e.value;
    return sent;
}

// What the same draws give by the running sums, from a twin generator.
std::string expectedDraws(Qv::GoodRandom& twin, const std::vector<float>& sums, int count)
{
    std::string sent;
    // The twin is taken by reference and moves on by one value per draw, just as the shared
    // generator is expected to.
    for (int i = 0; i < count; ++i)
        sent += std::to_string(drawFrom(twin, sums));
    return sent;
}

} // namespace

// Each case draws 200 times and compares the whole string with what the twin generator gives for
// the expected sums, so a single differing draw fails it.
TEST(FlowWeightedChoice, DrawsFollowTheRunningSums)
{
    struct Case {
        const char* name;
        int logicVersion;
        const char* type;
        std::vector<std::string> weights;
        int remembered; // an option kept in the memory before every draw, or -1
        // Running totals of the effective weights, not the weights themselves. Weights 2, 5, 3
        // with option 1 remembered give 2, 2, 5 when it weighs 0, and 2, 4, 7 when it takes the 2
        // of option 0.
        std::vector<float> sums;
        const char* never; // an option that must not come
    };
    const Case cases[] = {
        {"a weight of 0 is never chosen", 20, "ArrayFLOAT3", {"1", "0", "3"}, -1, {1, 1, 4}, "1"},
        {"all weights 0: option 0", 20, "ArrayFLOAT2", {"0", "0"}, -1, {0, 0}, "1"},
        {"a remembered option weighs 0", 20, "ArrayFLOAT3", {"2", "5", "3"}, 1, {2, 2, 5}, "1"},
        {"older tables: it weighs the one before", 19, "ArrayFLOAT3", {"2", "5", "3"}, 1, {2, 4, 7}, ""},
        {"a remembered option 0 weighs 0 in older tables", 19, "ArrayFLOAT2", {"4", "1"}, 0, {0, 1}, "0"},
        {"an empty integer weight is negative", 20, "ArrayINT3", {"1", "", "1"}, -1, {1, 1, 2}, "1"},
        {"the eight items of a plain array", 20, "ArrayFLOAT", {"1", "1", "1", "1", "1", "1", "1", "1"}, -1,
         {1, 2, 3, 4, 5, 6, 7, 8}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLogicEngine engine(c.logicVersion);
        ASSERT_TRUE(zztest::loadLogic(engine, choiceLines(c.type, c.weights, c.remembered >= 0 ? "ArrayINT" : "")));
        auto* memory = static_cast<ArrayINT*>(engine.node("m"));
        // Both generators start from the seed right before the draws. The strings agree only while
        // each draw takes one value from the shared generator.
        Qv::goodRandom.setSeed(kSeed);
        Qv::GoodRandom twin(kSeed);
        // The memory is rewritten before each draw because the choice stores its own picks there;
        // otherwise the latest pick would drop out too and the sums would change from draw to
        // draw. Cases without a memory have a null pointer here and are left alone.
        const std::string sent = draws(engine, 200, [&] {
            if (!memory)
                return;
            for (Qv::s64& item : memory->Item)
                item = kFREmptyInt;
            memory->Item[0] = c.remembered;
        });
        EXPECT_EQ(sent, expectedDraws(twin, c.sums, 200));
        // An empty string means that each option may come, so there is nothing to rule out.
        if (*c.never) {
            EXPECT_EQ(sent.find(c.never), std::string::npos);
        }
    }
}

// Checks the shares themselves, without the twin generator. Under version 19 the weights act as 2,
// 2, 3 out of 7, under version 20 as 2, 0, 3 out of 5.
TEST(FlowWeightedChoice, ProportionsOverManyDraws)
{
    // Weights 2, 5, 3 with option 1 remembered: 2/5 and 3/5 under version 20,
    // option 1 at 2/7 under version 19.
    for (int version : {19, 20}) {
        SCOPED_TRACE(version);
        TestLogicEngine engine(version);
        ASSERT_TRUE(zztest::loadLogic(engine, choiceLines("ArrayFLOAT3", {"2", "5", "3"}, "ArrayINT")));
        auto* memory = static_cast<ArrayINT*>(engine.node("m"));
        Qv::goodRandom.setSeed(kSeed);
        const int n = 7000;
        const std::string sent = draws(engine, n, [&] {
            // Puts option 1 back as the one remembered pick: item 0 is overwritten and item 1
            // emptied, so the pick of the draw before is forgotten.
            memory->Item[0] = 1;
            memory->Item[1] = kFREmptyInt;
        });
        int counts[3] = {};
        // Each character is an option digit from 0 to 2 and serves directly as the index.
        for (char ch : sent)
            ++counts[ch - '0'];
        const double expected1 = version == 19 ? 2.0 / 7.0 : 0.0;
        // 2/7 of 7000 draws is 2000, and the tolerance of 0.02 allows 140 either way. The fixed
        // seed makes the outcome the same on each run.
        EXPECT_NEAR(counts[1] / double(n), expected1, 0.02);
        EXPECT_NEAR(counts[0] / double(n), version == 19 ? 2.0 / 7.0 : 2.0 / 5.0, 0.02);
    }
}

TEST(FlowWeightedChoice, NoOtherOption)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    // Being remembered is not the same as weighing 0: two weights of 0 still give option 0 in the
    // test of the running sums, while two remembered options leave nothing to choose. The memory
    // of that case has a gap between items 0 and 3, so an empty item must not end the search.
    const Case cases[] = {
        {"every weight negative", choiceLines("ArrayFLOAT2", {"-1", "-2"})},
        {"every option remembered", choiceLines("ArrayFLOAT2", {"1", "1"}, "ArrayINT", {"m.Item0 = 1", "m.Item3 = 0"})},
        {"no field", flowtest::withProbes({"c = WeightedChoice('Choice')", "c.connect('option', p, 'int')",
                                           "c.connect('noOtherOption', p, 'void')"},
                                          {"p"})},
        {"a bare ArrayBase has no items", choiceLines("ArrayBase", {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLogicEngine engine(20);
        ASSERT_TRUE(zztest::loadLogic(engine, c.lines));
        Qv::goodRandom.setSeed(kSeed);
        // Three draws give three signals without a value, one "-" each.
        EXPECT_EQ(draws(engine, 3), "---");
        // Nothing was drawn from the shared generator.
        EXPECT_EQ(Qv::goodRandom.getU32(), Qv::GoodRandom(kSeed).getU32());
    }
}

// After six draws, checks both what the memory contains and its effect: a pick still in it must
// not come again.
TEST(FlowWeightedChoice, TheMemoryKeepsTheLatestPicks)
{
    struct Case {
        const char* name;
        const char* memoryLength;
        size_t apart;            // every pick differs from this many picks before it
        const char* memoryItems; // the memory's items after the draws
    };
    // Eight weights of 1, a memory array of 8 items, 6 draws.
    const Case cases[] = {
        {"length 1: never the previous pick", "1", 1, "x _ _ _ _ _ _ _"},
        {"length 0: nothing is kept", "0", 0, "_ _ _ _ _ _ _ _"},
        {"length 3", "3", 3, "x x x _ _ _ _ _"},
        {"negative: the memory holds the last eight", "-1", 8, "x x x x x x _ _"},
        {"256 and more: the same", "256", 8, "x x x x x x _ _"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLogicEngine engine(20);
        ASSERT_TRUE(zztest::loadLogic(engine, choiceLines("ArrayFLOAT", {"1", "1", "1", "1", "1", "1", "1", "1"},
                                                          "ArrayINT",
                                                          {std::string("c.memoryLength = ") + c.memoryLength})));
        Qv::goodRandom.setSeed(kSeed);
        const std::string sent = draws(engine, 6);
        // The comparison with the memory further down indexes the string from its sixth character
        // backwards, so the length must be right before going on.
        ASSERT_EQ(sent.size(), 6u);
        for (size_t i = 1; i < sent.size(); ++i) {
            // The bound back <= i keeps the index from going below the first draw. With apart 3,
            // draw 2 is compared with draws 1 and 0, and draw 5 with 4, 3 and 2.
            for (size_t back = 1; back <= c.apart && back <= i; ++back)
                EXPECT_NE(sent[i], sent[i - back]) << sent;
        }
        auto* memory = static_cast<ArrayINT*>(engine.node("m"));
        std::string items;
        // The marks are separated by a space, so item k stands at character 2 * k. The loop below
        // relies on that and pairs item k with draw 5 - k: item 0 holds the sixth draw, item 1 the
        // fifth.
        for (int k = 0; k < 8; ++k)
            items += std::string(k ? " " : "") + (memory->Item[k] == kFREmptyInt ? "_" : "x");
        EXPECT_EQ(items, c.memoryItems);
        // Most recent first.
        for (size_t k = 0; k < 8 && items[2 * k] == 'x'; ++k)
            EXPECT_EQ(std::to_string(memory->Item[k]), sent.substr(5 - k, 1));
    }
}

TEST(FlowWeightedChoice, WeightsThatAreNotFiniteStillGiveAnOption)
{
    struct Case {
        const char* name;
        std::vector<float> weights;
    };
    // A NaN weight makes each running sum from there on NaN, and comparisons with NaN are false.
    // As floats, 3e38 + 3e38 exceeds the largest value of about 3.4e38 and becomes infinite.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"NaN first", {nan, 1.0f}},
        {"NaN last", {1.0f, nan}},
        {"infinite", {inf, 1.0f}},
        {"huge sums", {3e38f, 3e38f, 3e38f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLogicEngine engine(20);
        // The number of weights selects the type, so two weights make an ArrayFLOAT2 and three an
        // ArrayFLOAT3.
        ASSERT_TRUE(zztest::loadLogic(engine, choiceLines("ArrayFLOAT" + std::to_string(c.weights.size()), {})));
        auto* weights = static_cast<ArrayFLOAT*>(engine.node("w"));
        // The weights are written straight into the loaded node, so the logic text need not spell
        // NaN or infinity.
        for (size_t i = 0; i < c.weights.size(); ++i)
            weights->Item[i] = c.weights[i];
        Qv::goodRandom.setSeed(kSeed);
        const std::string sent = draws(engine, 50);
        ASSERT_EQ(sent.size(), 50u);
        for (char ch : sent)
            EXPECT_LT(ch - '0', static_cast<int>(c.weights.size()));
    }
}

// One switch is copied into an integer, a float and a text array, to show how each item type
// converts the same limits. Limits count from 1 and items from 0, so limit_1 lands in item 0.
TEST(FlowArraySetup, CopiesTheSwitchLimitsIntoTheArray)
{
    TestLogicEngine engine;
    // autoCopy is off in all three copy nodes, so the explicit copy calls are what fills the
    // arrays.
    ASSERT_TRUE(zztest::loadLogic(
        engine, {"sw = SwitchFLOAT4('Limits')", "sw.limit_1 = 10", "sw.limit_2 = 2.5", "sw.limit_3 = -2.5",
                 "a = ArrayINT('Ints')", "a.Item5 = 9", "f = ArrayFLOAT('Floats')", "t = ArraySTRING('Texts')",
                 "ci = SetupArrayFromSwitchForLooter('ToInts')", "ci.switch = sw", "ci.array = a",
                 "ci.autoCopy = False", "cf = SetupArrayFromSwitchForLooter('ToFloats')", "cf.switch = sw",
                 "cf.array = f", "cf.autoCopy = False", "ct = SetupArrayFromSwitchForLooter('ToTexts')",
                 "ct.switch = sw", "ct.array = t", "ct.autoCopy = False"}));
    auto* ints = static_cast<ArrayINT*>(engine.node("a"));
    // Set to a value other than 0 so that the check after the copy can tell whether the pointer
    // was left alone.
    ints->Pointer = 2;
    for (const char* node : {"ci", "cf", "ct"})
        zztest::call(engine, node, "copy");
    EXPECT_EQ(ints->Item[0], 10);
    // Halves round upwards, not away from zero: 2.5 becomes 3 and -2.5 becomes -2.
    EXPECT_EQ(ints->Item[1], 3);
    EXPECT_EQ(ints->Item[2], -2);
    // The unset limit_4 saturates to the empty integer item.
    EXPECT_EQ(ints->Item[3], kFREmptyInt);
    // The switch has four limits, so items from 4 on keep what they had.
    EXPECT_EQ(ints->Item[5], 9);
    EXPECT_EQ(ints->Pointer, 2);
    auto* floats = static_cast<ArrayFLOAT*>(engine.node("f"));
    EXPECT_EQ(floats->Item[1], 2.5f);
    // The float array takes the unset limit as it is, the lowest float, which is also its mark for
    // an empty item.
    EXPECT_EQ(floats->Item[3], kFRLowestFloat);
    // Text items get the number with six decimals.
    EXPECT_EQ(zztest::utf8Of(static_cast<ArraySTRING*>(engine.node("t"))->Item[2].View()), "-2.500000");

    // The unset limit in an ArrayFLOAT reads as empty.
    SignalLog log;
    ProbeLogScope scope(log);
    // The probe is added only now, after the copies, and connected through the engine instead of
    // the logic text.
    const FRTarget* probe = engine.add("LogicProbe", "p");
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(engine.connect("f", "noItem", "p", "void"));
    zztest::callInt(engine, "f", "idx", 3);
    // Asking for item 3 fires noItem, which carries no value, hence the empty brackets.
    EXPECT_EQ(nodeSummary(log), "p()");
}

// The outcome depends on the order in which nodes are made, because the engine reset reaches them
// in that order. An array made first goes back to 1 and is then overwritten with 4; one made after
// the copy node receives 4 and then goes back to 1.
TEST(FlowArraySetup, ResetsCopyWhileAutoCopyIsSet)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Qv::s64 item0AfterReset;
    };
    const std::vector<std::string> limits = {"sw = SwitchINT2('Limits')", "sw.limit_1 = 4", "sw.limit_2 = 8"};
    // Puts the switch lines in front, so sw exists before a line refers to it.
    auto with = [&limits](std::vector<std::string> lines) {
        lines.insert(lines.begin(), limits.begin(), limits.end());
        return lines;
    };
    const Case cases[] = {
        {"array made first: the copy survives",
         with({"a = ArrayINT('Ints')", "a.Item0 = 1", "c = SetupArrayFromSwitchForLooter('Copy')", "c.switch = sw",
               "c.array = a"}),
         4},
        {"array made after: its own reset wins",
         with({"c = SetupArrayFromSwitchForLooter('Copy')", "a = ArrayINT('Ints')", "a.Item0 = 1", "c.switch = sw",
               "c.array = a"}),
         1},
        {"autoCopy off",
         with({"a = ArrayINT('Ints')", "a.Item0 = 1", "c = SetupArrayFromSwitchForLooter('Copy')", "c.switch = sw",
               "c.array = a", "c.autoCopy = False"}),
         1},
        {"no switch",
         {"a = ArrayINT('Ints')", "a.Item0 = 1", "c = SetupArrayFromSwitchForLooter('Copy')", "c.array = a"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLogicEngine engine;
        // Initialisation copies nothing.
        ASSERT_TRUE(zztest::loadLogic(engine, c.lines, false));
        auto* ints = static_cast<ArrayINT*>(engine.node("a"));
        EXPECT_EQ(ints->Item[0], 1);
        // The reset is the one step between the two checks, so a change of item 0 comes from it.
        engine.Reset();
        EXPECT_EQ(ints->Item[0], c.item0AfterReset);
        // A copy on request must also run in each set-up, including the one without a switch;
        // nothing is checked after it.
        zztest::call(engine, "c", "copy");
    }
}

// The switch has 300 limits and the array 256 items, so limits 257 to 300 have no place to go.
TEST(FlowArraySetup, ACopyStopsAtTheEndOfTheStore)
{
    TestLogicEngine engine;
    // Item 255 starts at 1, so finding the lowest float there later proves that the copy reached
    // the last item. The array is made before the copy node, so its own reset does not undo the
    // copy.
    ASSERT_TRUE(zztest::loadLogic(engine, {"sw = SwitchBase300('Wide')", "a = ArrayFLOAT256('Floats')",
                                           "a.Item255 = 1", "c = SetupArrayFromSwitchForLooter('Copy')",
                                           "c.switch = sw", "c.array = a",
                                           "n = SetupArrayFromSwitchForLooter('None')"}));
    EXPECT_EQ(engine.node("sw")->GetMemberCount(), 300);
    // A bare switch's limits are all unset; the copy stops at item 255.
    EXPECT_EQ(static_cast<ArrayFLOAT*>(engine.node("a"))->Item[255], kFRLowestFloat);
    // This node has neither switch nor array, and the call must simply return.
    zztest::call(engine, "n", "copy");
}

TEST(FlowArraySetup, ReferencesTakeArraysAndSwitchesOnly)
{
    // At check level 2 a node of another type is refused with a message;
    // nodes of derived types are taken.
    TestLogicEngine engine(20, 2);
    // Two references are of the wrong kind: a switch as c.field and an array as s.switch. The
    // other three fit, with ArrayINT and ArrayFLOAT accepted as ArrayBase and SwitchFloat2 as
    // SwitchBase.
    const std::string text = zztest::logicText(
        {"a = ArrayINT('Ints')", "f = ArrayFLOAT('Floats')", "sw = SwitchFloat2('Limits')",
         "c = WeightedChoice('Choice')", "c.field = sw", "c.memory = a", "s = SetupArrayFromSwitchForLooter('Copy')",
         "s.switch = a", "s.array = f", "t = SetupArrayFromSwitchForLooter('Copy2')", "t.switch = sw"});
    Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
    FRLoadReport report;
    // A refused reference counts as a value error and does not make the parse fail.
    ASSERT_TRUE(engine.ParseTxt(stream, false, &report));
    const std::string messages(report.GetMessages().chars(), static_cast<size_t>(report.GetMessages().length()));
    EXPECT_EQ(report.GetValueErrorCount(), 2) << messages;
    EXPECT_NE(messages.find("Type mismatch !\nExpected type : ArrayBase\nActual type : SwitchFloat"),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find("Type mismatch !\nExpected type : SwitchBase\nActual type : ArrayINT"), std::string::npos)
        << messages;
    auto* choice = static_cast<WeightedChoice*>(engine.node("c"));
    auto* copy = static_cast<SetupArrayFromSwitchForLooter*>(engine.node("s"));
    // A refused reference stays null, while the accepted ones on the same nodes are set.
    EXPECT_EQ(choice->field, nullptr);
    EXPECT_EQ(choice->memory, engine.node("a"));
    EXPECT_EQ(copy->m_Switch, nullptr);
    EXPECT_EQ(copy->m_Array, engine.node("f"));
    EXPECT_EQ(static_cast<SetupArrayFromSwitchForLooter*>(engine.node("t"))->m_Switch, engine.node("sw"));

    // The properties as a logic file and a stored state know them.
    struct Layout {
        const char* node;
        // The order counts as well, since the whole list is compared at once.
        std::vector<std::string> properties; // "name:type text:definition"
    };
    const Layout layouts[] = {
        {"c",
         {"field:ArrayBase:ObjectSelector(ArrayBase,True)", "memoryLength:s64:",
          "memory:ArrayBase:ObjectSelector(ArrayBase,True)"}},
        {"s",
         {"autoCopy:bool:", "switch:SwitchBase:ObjectSelector(SwitchBase,True)",
          "array:ArrayBase:ObjectSelector(ArrayBase,True)"}},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.node);
        FRTarget* node = engine.node(l.node);
        std::vector<std::string> got;
        for (const FRPropertyDesc& p : node->GetDesc()->m_Properties) {
            EXPECT_TRUE(p.IsSaved());
            // Only object properties have a selector definition; for others the last part stays
            // empty, which gives "memoryLength:s64:" with its closing colon.
            const FRStr definition = p.m_Provider->IsObject() ? p.m_Provider->GetDefinition(0) : FRStr();
            got.push_back(std::string(p.m_Name.GetText(), p.m_Name.GetLength()) + ":" +
                          std::string(p.m_TypeText.GetText(), p.m_TypeText.GetLength()) + ":" +
                          std::string(definition.GetText(), definition.GetLength()));
        }
        EXPECT_EQ(got, l.properties);
    }
}
