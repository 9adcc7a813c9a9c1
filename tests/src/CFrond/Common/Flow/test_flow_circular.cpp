// Circular random switches: shuffled cycles over the connected outputs, no
// repeat within the last picks, draws from the engine's generator.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CFrond/Common/Flow/CircularRandomSwitch.h"
#include "flowtest.h"

using zztest::callInt;
using zztest::nodeSummary;
using zztest::ProbeLogScope;
using zztest::SignalLog;
using zztest::TestLogicEngine;

namespace {

// The switch sw of the type with the outputs given (by number) wired to
// probes s<number>, the extra lines after its creation.
std::vector<std::string> switchLines(const std::string& type, const std::vector<int>& outputs,
                                     const std::vector<std::string>& extra = {})
{
    const std::string kind = type.find("INT") != std::string::npos ? "int" : "void";
    std::vector<std::string> lines = {"sw = " + type + "('Switch')"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    std::vector<std::string> probes;
    for (int o : outputs) {
        const std::string probe = "s" + std::to_string(o);
        probes.push_back(probe);
        lines.push_back("sw.connect('Signal" + std::to_string(o) + "', " + probe + ", '" + kind + "')");
    }
    return flowtest::withProbes(lines, probes);
}

// The output numbers the probes received, in order.
std::vector<int> picksOf(const SignalLog& log)
{
    std::vector<int> picks;
    for (const SignalLog::Entry& e : log.entries())
        picks.push_back(std::stoi(e.node.substr(1)));
    return picks;
}

// Feeds inputs to sw of an engine loaded with the lines and seeded.
std::vector<int> run(const std::vector<std::string>& lines, int seed, int inputs)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    EXPECT_TRUE(zztest::loadLogic(engine, lines));
    engine.SetRandomSeed(seed);
    for (int i = 0; i < inputs; ++i)
        zztest::call(engine, "sw", "input");
    return picksOf(log);
}

// Every block of count picks from the start holds each output once.
void expectCycles(const std::vector<int>& picks, const std::vector<int>& outputs)
{
    const size_t count = outputs.size();
    for (size_t start = 0; start + count <= picks.size(); start += count) {
        const std::set<int> cycle(picks.begin() + static_cast<long>(start),
                                  picks.begin() + static_cast<long>(start + count));
        EXPECT_EQ(cycle, std::set<int>(outputs.begin(), outputs.end())) << "cycle from pick " << start;
    }
}

} // namespace

TEST(FlowCircularRandomSwitch, CyclesSendEveryConnectedOutputOnceWithoutRecentRepeats)
{
    struct Case {
        const char* type;
        std::vector<int> outputs;
        int minDistance;
    };
    const Case cases[] = {
        {"CircularRandomSwitchVOID4", {1, 2, 3, 4}, 0}, {"CircularRandomSwitchVOID4", {1, 2, 3, 4}, 1},
        {"CircularRandomSwitchVOID4", {1, 2, 3, 4}, 2}, {"CircularRandomSwitchVOID4", {1, 2, 3, 4}, 3},
        {"CircularRandomSwitchVOID8", {2, 3, 5, 7, 8}, 2}, {"CircularRandomSwitchVOID32", {1, 9, 17, 25, 32}, 4},
        {"CircularRandomSwitchINT12", {1, 2, 3}, -5}, // a negative distance acts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " minDistance " + std::to_string(c.minDistance));
        const std::vector<int> picks =
            run(switchLines(c.type, c.outputs, {"sw.minDistance = " + std::to_string(c.minDistance)}), 7, 200);
        ASSERT_EQ(picks.size(), 200u);
        expectCycles(picks, c.outputs);
        const size_t window = static_cast<size_t>(c.minDistance > 0 ? c.minDistance : 0) + 1;
        for (size_t i = 0; i + window <= picks.size(); ++i) {
            const std::set<int> recent(picks.begin() + static_cast<long>(i),
                                       picks.begin() + static_cast<long>(i + window));
            EXPECT_EQ(recent.size(), window) << "picks " << i << " ..";
        }
    }
}

TEST(FlowCircularRandomSwitch, AFixedSeedRepeatsTheOutputs)
{
    const std::vector<std::string> lines = switchLines("CircularRandomSwitchVOID8", {1, 2, 3, 4, 5, 6, 7, 8},
                                                       {"sw.minDistance = 3"});
    const std::vector<int> first = run(lines, 1234, 64);
    EXPECT_EQ(run(lines, 1234, 64), first);
    EXPECT_NE(run(lines, 4321, 64), first);
    // minDistance 0: a fresh cycle of four is any order of the four outputs.
    std::set<std::vector<int>> orders;
    for (int seed = 0; seed < 40; ++seed) {
        const std::vector<int> picks = run(switchLines("CircularRandomSwitchVOID4", {1, 2, 3, 4}), seed, 4);
        expectCycles(picks, {1, 2, 3, 4});
        orders.insert(picks);
    }
    EXPECT_GT(orders.size(), 10u);
}

TEST(FlowCircularRandomSwitch, ADistanceAtOrAboveTheConnectedCountNeverHangs)
{
    // Every output left is among the recent picks from the second cycle on:
    // the first draw is taken, so each input still sends one output.
    for (int minDistance : {3, 4, 31, 1000}) {
        SCOPED_TRACE(minDistance);
        const std::vector<int> picks = run(switchLines("CircularRandomSwitchVOID4", {1, 2, 3, 4},
                                                       {"sw.minDistance = " + std::to_string(minDistance)}),
                                           3, 100);
        ASSERT_EQ(picks.size(), 100u);
        expectCycles(picks, {1, 2, 3, 4});
    }
}

TEST(FlowCircularRandomSwitch, OnlyConnectedOutputsBelowTheCountAreChosen)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // No count: two outputs, so "Signal3" never fires even though connected.
    ASSERT_TRUE(zztest::loadLogic(engine, switchLines("CircularRandomSwitchINT", {2, 3})));
    EXPECT_EQ(engine.node("sw")->GetMemberCount(), 2);
    for (int i = 0; i < 6; ++i)
        callInt(engine, "sw", "input", 42);
    EXPECT_EQ(nodeSummary(log), "s2(42), s2(42), s2(42), s2(42), s2(42), s2(42)");
    // Nothing connected: inputs are dropped.
    TestLogicEngine bare;
    ASSERT_TRUE(zztest::loadLogic(bare, switchLines("CircularRandomSwitchVOID4", {})));
    log.clear();
    zztest::call(bare, "sw", "input");
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(static_cast<CircularRandomSwitchBase*>(bare.node("sw"))->Cases.getCount(), 0);
}

TEST(FlowCircularRandomSwitch, ListsAsTheLogicFileAndResetsLeaveThem)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    // "Cases" from the file is replaced at initialisation; a "LastCases"
    // longer than minDistance keeps its length: outputs 1 .. 3 (from 0) are
    // blocked, so the order is fixed.
    ASSERT_TRUE(zztest::loadLogic(engine, switchLines("CircularRandomSwitchVOID4", {1, 2, 3, 4},
                                                      {"sw.Cases = '{9, 9}'", "sw.LastCases = '{1, 2, 3}'"})));
    auto* sw = static_cast<CircularRandomSwitchVOID*>(engine.node("sw"));
    EXPECT_EQ(sw->Cases.getCount(), 4);
    for (int i = 0; i < 6; ++i)
        zztest::call(engine, "sw", "input");
    EXPECT_EQ(nodeSummary(log), "s1(), s2(), s3(), s4(), s1(), s2()");
    EXPECT_EQ(sw->LastCases.getCount(), 3);
    // "reset" in the middle of a cycle refills it and keeps the memory.
    zztest::call(engine, "sw", "reset");
    EXPECT_EQ(sw->Cases.getCount(), 4);
    EXPECT_EQ(sw->LastCases.getCount(), 3);
    log.clear();
    zztest::call(engine, "sw", "input");
    EXPECT_EQ(nodeSummary(log), "s3()");
}

TEST(FlowCircularRandomSwitch, EntriesThatNameNoOutputSendNothing)
{
    SignalLog log;
    ProbeLogScope scope(log);
    TestLogicEngine engine;
    ASSERT_TRUE(zztest::loadLogic(engine, switchLines("CircularRandomSwitchINT4", {1, 2})));
    auto* sw = static_cast<CircularRandomSwitchINT*>(engine.node("sw"));
    // As a damaged stored state could leave them: two entries out of range,
    // and one whose low 32 bits name output 1 ("Signal2").
    sw->Cases.removeAll();
    for (Qv::s64 entry : {Qv::s64(40), Qv::s64(-1), (Qv::s64(1) << 32) + 1})
        sw->Cases.add(entry);
    for (int i = 0; i < 3; ++i)
        callInt(engine, "sw", "input", 5);
    EXPECT_EQ(nodeSummary(log), "s2(5)");
    EXPECT_EQ(sw->Cases.getCount(), 0);
    // The next input starts a new cycle of the connected outputs.
    callInt(engine, "sw", "input", 6);
    EXPECT_EQ(log.size(), 2u);
}
