// Switches: the highest member whose set limit Value reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "CFrond/Common/Flow/Switch.h"
#include "flowtest.h"

using zztest::callFloat;
using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// A switch of the type with the limit lines, its first three outputs wired
// to probes s1 .. s3, Value set from the file when given.
std::vector<std::string> limitSwitchLines(const std::string& type, const std::vector<std::string>& extra)
{
    // The extra lines set limits on sw by name, so they have to follow the line that creates it.
    std::vector<std::string> lines = {"sw = " + type + "('Switch')"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    // Three outputs are wired whatever the type: a SwitchINT4 keeps Signal4 without a connection,
    // which AChosenUnconnectedOutputEndsTheSearch relies on.
    for (int i = 1; i <= 3; ++i)
        lines.push_back("sw.connect('Signal" + std::to_string(i) + "', s" + std::to_string(i) + ", 'int')");
    return flowtest::withProbes(lines, {"s1", "s2", "s3"});
}

} // namespace

// Each case loads a fresh engine, sets Value through its slot and then sends 7 to the input. The
// probe named in the log tells which member was chosen, and an empty expectation means that none
// was.
TEST(FlowSwitch, RoutesByValueAgainstTheLimits)
{
    struct Case {
        const char* name;
        std::vector<std::string> limits;
        float value;
        const char* sent; // for an input of 7
    };
    const std::vector<std::string> ranges = {"sw.limit_1 = 0", "sw.limit_2 = 10", "sw.limit_3 = 20"};
    // With limits 0, 10 and 20 and Value 15, members 1 and 2 qualify and 20 is out of reach, so
    // the higher of the two, member 2, sends. With limits 5 and 1 and Value 6 both qualify, and
    // member 2 still wins although its limit is the lower one: the member number decides, not the
    // size of the limit. In the last case 0 is above -2e38, yet nothing is sent, because a limit
    // under kFRUnsetLimitBound counts as unset.
    const Case cases[] = {
        {"between", ranges, 15.0f, "s2(7)"},
        {"below all", ranges, -1.0f, ""},
        {"on a limit", ranges, 20.0f, "s3(7)"},
        {"above all", ranges, 1000.0f, "s3(7)"},
        {"unset member skipped", {"sw.limit_1 = 0", "sw.limit_3 = 100"}, 50.0f, "s1(7)"},
        {"highest wins whatever the order", {"sw.limit_1 = 5", "sw.limit_2 = 1"}, 6.0f, "s2(7)"},
        {"equal limits: the higher", {"sw.limit_1 = 4", "sw.limit_2 = 4"}, 4.0f, "s2(7)"},
        {"below the bound is unset", {"sw.limit_1 = -2e38"}, 0.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignalLog log;
        ProbeLogScope scope(log);
        TestLogicEngine engine;
        ASSERT_TRUE(zztest::loadLogic(engine, limitSwitchLines("SwitchINT3", c.limits)));
        // The input is routed by the Value held at that moment, so Value has to be set first.
        callFloat(engine, "sw", "setValue", c.value);
        callInt(engine, "sw", "input", 7);
        EXPECT_EQ(nodeSummary(log), c.sent);
    }
}

TEST(FlowSwitch, TheUnsetBoundItselfTakesPart)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, limitSwitchLines("SwitchINT3", {})));
    // An unchecked cast: the SwitchINT3 node is handled as a SwitchINT to reach limit_ and Value
    // directly.
    auto* sw = static_cast<SwitchINT*>(engine.node("sw"));
    EXPECT_EQ(kFRUnsetLimitBound, -1.70141173319264429905852091742258462720e38f); // -(2^127 - 2^103)
    sw->limit_[0] = kFRUnsetLimitBound;
    // Limit and Value both equal the bound, so input 1 passes only if both comparisons include
    // equality.
    sw->Value = kFRUnsetLimitBound;
    callInt(engine, "sw", "input", 1);
    // The next float down is -2^127, one step under the bound, and already counts as unset. Value
    // 0 is far above it, so the silence for input 2 can come only from the limit.
    sw->limit_[0] = std::nextafter(kFRUnsetLimitBound, -3e38f);
    sw->Value = 0.0f;
    callInt(engine, "sw", "input", 2);
    EXPECT_EQ(nodeSummary(log), "s1(1)");
}

// A comparison with NaN is false, so a NaN Value reaches no limit. A NaN limit only takes its own
// member out: the search goes on to member 1, which sends the 2.
TEST(FlowSwitch, NaNValuesAndLimitsNeverQualify)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, limitSwitchLines("SwitchINT3", {"sw.limit_1 = 0"})));
    auto* sw = static_cast<SwitchINT*>(engine.node("sw"));
    sw->Value = std::numeric_limits<float>::quiet_NaN();
    callInt(engine, "sw", "input", 1);
    sw->Value = 5.0f;
    // limit_ counts from 0, so this is the limit that the logic file calls limit_2.
    sw->limit_[1] = std::numeric_limits<float>::quiet_NaN();
    callInt(engine, "sw", "input", 2);
    EXPECT_EQ(nodeSummary(log), "s1(2)");
}

// The type name carries no number, so the member count is 0. The limit can be set and the outputs
// connected all the same, but no member takes part.
TEST(FlowSwitch, WithoutACountItNeverSends)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, limitSwitchLines("SwitchINT", {"sw.limit_1 = 0"})));
    EXPECT_EQ(engine.node("sw")->GetMemberCount(), 0);
    callInt(engine, "sw", "input", 3);
    EXPECT_EQ(log.size(), 0u);
}

TEST(FlowSwitch, AChosenUnconnectedOutputEndsTheSearch)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // Member 4 qualifies and has no connection: member 3 is not tried.
    ASSERT_TRUE(zztest::loadLogic(engine, limitSwitchLines("SwitchINT4", {"sw.limit_3 = 0", "sw.limit_4 = 0"})));
    // Value is not set and is 0, which reaches both limits. Probe s3 is connected and would show
    // the 3 if the search went on past member 4.
    callInt(engine, "sw", "input", 3);
    EXPECT_EQ(log.size(), 0u);
}

TEST(FlowSwitch, SettersResetAndVariants)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(
        engine, flowtest::withProbes({"sw = SwitchFLOAT2('Switch')", "sw.Value = 1.5", "sw.limit_1 = 0",
                                      "sw.limit_2 = 2", "v = SwitchVOID1('Plain')", "v.limit_1 = 0",
                                      "s = SwitchString2('Text')", "s.limit_2 = 0",
                                      "sw.connect('Signal1', p, 'float')", "sw.connect('Signal2', p, 'float')",
                                      "v.connect('Signal1', p, 'void')", "s.connect('Signal2', p, 'string')"},
                                     {"p"})));
    auto* sw = static_cast<SwitchFLOAT*>(engine.node("sw"));
    // The nearest float.
    callInt(engine, "sw", "intSetValue", 16777217);
    // 16777217 is 2^24 + 1, which a float cannot hold. It lies halfway between 16777216 and
    // 16777218 and is rounded to the even one.
    EXPECT_EQ(sw->Value, 16777216.0f);
    callFloat(engine, "sw", "input", 0.25f);
    callFloat(engine, "sw", "setValue", 1.0f);
    callFloat(engine, "sw", "input", 0.5f);
    // A reset restores the Value of the logic file; the limits stay.
    callFloat(engine, "sw", "setValue", 3.0f);
    engine.Reset();
    EXPECT_EQ(sw->Value, 1.5f);
    EXPECT_EQ(sw->limit_[1], 2.0f);
    // Value is unset and therefore 0 in both v and s, which reaches their limits of 0. In s only
    // limit_2 is set, so its text leaves by Signal2.
    zztest::call(engine, "v", "input");
    zztest::callText(engine, "s", "input", "on");
    EXPECT_EQ(log.summary(), "float(0.25), float(0.5), void(), string(on)");
    // The base has the setters only.
    FRTarget* base = engine.add("SwitchBase4", "base");
    EXPECT_EQ(base->GetDesc()->GetSignalCount(), 0);
    EXPECT_EQ(base->GetDesc()->GetSlotCount(), 2);
}

TEST(FlowSwitch, OnlyValueIsSaved)
{
    const std::vector<std::string> lines = limitSwitchLines("SwitchINT3", {"sw.limit_1 = 0"});
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, lines));
    auto* sw = static_cast<SwitchINT*>(engine.node("sw"));
    sw->Value = 12.0f;
    sw->limit_[1] = 5.0f;
    const RCOReference<DataBuffer> state = zztest::storeLogicState(engine);
    TestLogicEngine fresh;
    // The state is put into a graph that is already loaded, so the fresh engine needs the same
    // lines first. The limit of 5 written at run time is in neither the lines nor the state and is
    // lost.
    ASSERT_TRUE(zztest::loadLogic(fresh, lines));
    ASSERT_EQ(zztest::restoreLogicState(fresh, state), zztest::LogicRestore::Restored);
    auto* restored = static_cast<SwitchINT*>(fresh.node("sw"));
    EXPECT_EQ(restored->Value, 12.0f);
    EXPECT_EQ(restored->limit_[1], kFRLowestFloat);
    // Reset returns to what initialisation took, not to the loaded value.
    fresh.Reset();
    EXPECT_EQ(restored->Value, 0.0f);
}

TEST(FlowSwitch, GetLimitReadsTheMembers)
{
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, {"sw = SwitchInt3('S')", "sw.limit_2 = 2.5", "b = SwitchBase3('B')"}));
    auto* sw = static_cast<SwitchBase*>(engine.node("sw"));
    // GetLimit counts from 0: index 1 is limit_2. An unset member, an index outside the members
    // and a plain base all give kFRLowestFloat.
    EXPECT_EQ(sw->GetLimit(1), 2.5f);
    EXPECT_EQ(sw->GetLimit(0), kFRLowestFloat);
    EXPECT_EQ(sw->GetLimit(32), kFRLowestFloat);
    EXPECT_EQ(static_cast<SwitchBase*>(engine.node("b"))->GetLimit(1), kFRLowestFloat);
}
