// Route tables: the closure on its own (no edges, cheaper and equal edges,
// chains against direct edges, the 99-second bound, queries outside), and
// the tables a resolver builds from its toy's clips: "Solution" with clip
// durations, "SpecialSolution" with weights and a selector, and the
// possibilities it leaves out.
#include <gtest/gtest.h>

#include "CFrond/WYN/Resolver.h"
#include "CFrond/WYN/RouteFinder.h"
#include "toytest.h"

namespace {

using toytest::ToyTable;

struct Edge {
    int from;
    int to;
    float cost;
};

RouteFinder closed(int n, const std::vector<Edge>& edges)
{
    RouteFinder table;
    table.SetVertexNum(n);
    for (size_t i = 0; i < edges.size(); ++i)
        table.AddEdge(edges[i].from, edges[i].to, edges[i].cost, static_cast<int>(i));
    table.GetRouteMatrix();
    return table;
}

TEST(ElementsRouteFinder, WithoutEdgesEveryStateReachesOnlyItself)
{
    const RouteFinder table = closed(3, {});
    EXPECT_EQ(table.GetSize(), 3);
    for (int from = 0; from < 3; ++from) {
        for (int to = 0; to < 3; ++to) {
            EXPECT_EQ(table.GetRoute(from, to), -1);
            EXPECT_EQ(table.GetDistance(from, to), from == to ? 0.0f : 99.0f);
        }
    }
}

TEST(ElementsRouteFinder, TheCheapestRouteNamesItsFirstPossibility)
{
    struct Case {
        const char* what;
        std::vector<Edge> edges;
        int from;
        int to;
        int route;
        float cost;
    };
    const Case cases[] = {
        {"1.0 s against 0.5 s", {{0, 1, 1.0f}, {0, 1, 0.5f}}, 0, 1, 1, 0.5f},
        {"two of 1.0 s: the first", {{0, 1, 1.0f}, {0, 1, 1.0f}}, 0, 1, 0, 1.0f},
        {"A-B-C against a direct 3.0 s", {{0, 1, 1.0f}, {1, 2, 1.0f}, {0, 2, 3.0f}}, 0, 2, 0, 2.0f},
        {"A-B-C against an equal direct one", {{0, 2, 2.0f}, {0, 1, 1.0f}, {1, 2, 1.0f}}, 0, 2, 0, 2.0f},
        {"a chain of three", {{2, 3, 1.0f}, {1, 2, 1.0f}, {0, 1, 1.0f}}, 0, 3, 2, 3.0f},
        {"a total of 99 s is none", {{0, 1, 50.0f}, {1, 2, 49.0f}}, 0, 2, -1, 99.0f},
        {"98.5 s is a route", {{0, 1, 49.5f}, {1, 2, 49.0f}}, 0, 2, 0, 98.5f},
        {"no way back", {{0, 1, 1.0f}}, 1, 0, -1, 99.0f},
        {"outside the table", {{0, 1, 1.0f}}, 0, 7, -1, 99.0f},
        {"a negative state", {{0, 1, 1.0f}}, -1, 1, -1, 99.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RouteFinder table = closed(4, c.edges);
        EXPECT_EQ(table.GetRoute(c.from, c.to), c.route);
        EXPECT_FLOAT_EQ(table.GetDistance(c.from, c.to), c.cost);
    }
}

TEST(ElementsRouteFinder, TheClosureRunsOverTheNamedStatesOnly)
{
    struct Case {
        const char* what;
        std::vector<Edge> edges;
        int used;
        int from;
        int to;
        int route;
        float cost;
    };
    // A table of 1024 states used to cost 1024^3 steps whatever the edges.
    const Case cases[] = {
        {"0 to 1023", {{0, 1023, 2.0f}}, 2, 0, 1023, 0, 2.0f},
        {"0 to 1023 to 5", {{0, 1023, 2.0f}, {1023, 5, 1.0f}}, 3, 0, 5, 0, 3.0f},
        {"the way back through 1023", {{0, 1023, 2.0f}, {1023, 5, 1.0f}, {5, 0, 1.0f}}, 3, 1023, 0, 1, 2.0f},
        {"a state no edge names", {{0, 1023, 2.0f}}, 2, 7, 7, -1, 0.0f},
        {"from a state no edge names", {{0, 1023, 2.0f}}, 2, 7, 1023, -1, 99.0f},
        {"equal chains: the lower state first", {{900, 1, 1.0f}, {3, 1, 1.0f}, {0, 900, 1.0f}, {0, 3, 1.0f}},
         4, 0, 1, 3, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RouteFinder table = closed(1024, c.edges);
        EXPECT_EQ(table.GetSize(), 1024);
        EXPECT_EQ(table.GetUsedStates(), c.used);
        EXPECT_EQ(table.GetRoute(c.from, c.to), c.route);
        EXPECT_FLOAT_EQ(table.GetDistance(c.from, c.to), c.cost);
    }
}

// A four-state toy: A-B 1 s, B-C 1 s, A-C 3 s and C-A 1 s, read by the
// resolver "r" as possibilities 0 to 3 over A = 0, B = 1, C = 2.
std::vector<std::string> routeLogic(const std::vector<std::string>& extra)
{
    std::vector<std::string> lines = toytest::toyLines("MechanicsX4", 4);
    const int moves[4][2] = {{0, 1}, {1, 2}, {0, 2}, {2, 0}};
    lines.push_back("r = AbstractResolver_4('Resolver')");
    lines.push_back("r.mechanics = t");
    lines.push_back("t.state = 3");
    for (int i = 0; i < 4; ++i) {
        const std::string p = "r.possibility_" + std::to_string(i);
        lines.push_back(p + "_START_state = " + std::to_string(moves[i][0]));
        lines.push_back(p + "_END_state = " + std::to_string(moves[i][1]));
    }
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

const std::vector<zztest::ToyClip> kRouteClips = {{"s0", 30.0f}, {"s1", 30.0f}, {"s2", 90.0f}, {"s3", 30.0f}};

struct RouteTable : ToyTable {
    explicit RouteTable(const std::vector<std::string>& extra = {}) : ToyTable(routeLogic(extra), kRouteClips)
    {
        EXPECT_TRUE(loaded);
        resolver = static_cast<SemiAbstractResolver_*>(host.node("r"));
    }
    Solution& solution() { return *resolver->specialSolution; }
    SemiAbstractResolver_* resolver = nullptr;
};

TEST(ElementsRouteFinder, ASolutionCostsTheClipDurations)
{
    RouteTable t;
    ASSERT_NE(t.resolver->specialSolution, nullptr);
    // Made for the resolver and named after it.
    EXPECT_TRUE(t.resolver->specialSolution->GetName() == "Resolver_Solution");
    EXPECT_TRUE(t.solution().IsSetUp());
    EXPECT_EQ(t.solution().GetSize(), 3);
    EXPECT_EQ(t.solution().GetSolution(0, 2), 0);
    EXPECT_EQ(t.solution().GetSolution(1, 0), 1);
    EXPECT_EQ(t.solution().GetSolution(2, 1), 3);
    EXPECT_EQ(t.solution().GetSolution(0, 3), -1);
    // One edge per possibility, START low, END high.
    ASSERT_EQ(t.resolver->GetEdgeCount(), 4);
    EXPECT_EQ(t.resolver->EdgeStart(2), 0);
    EXPECT_EQ(t.resolver->EdgeEnd(2), 2);
    EXPECT_EQ(t.resolver->State(), 0);
}

TEST(ElementsRouteFinder, ASpecialSolutionAnswersFromTheTableItsSelectorPicks)
{
    struct Case {
        const char* selector;
        int route;
    };
    // Table 0 makes the direct A-C cheap; table 1 takes the clip durations
    // (a weight of -1073741824.0, and items the array lacks).
    for (const Case c : {Case{"sel.Number = 5", 0}, Case{"sel.Number = -2", 2}, Case{"sel.Number = 0", 2},
                         Case{"s.solutionSelector = None", 2}}) {
        SCOPED_TRACE(c.selector);
        RouteTable t({"s = SpecialSolution2('Weighted')", "r.specialSolution = s", "sel = IntNumber('Selector')",
                      "s.solutionSelector = sel", "w0 = ArrayFLOAT4('Cheap')", "w0.Item0 = 1.0", "w0.Item1 = 1.0",
                      "w0.Item2 = 0.5", "w1 = ArrayFLOAT2('Durations')", "w1.Item0 = -1073741824.0",
                      "s.weights_0 = w0", "s.weights_1 = w1", c.selector});
        ASSERT_EQ(t.resolver->specialSolution, t.host.node("s"));
        EXPECT_EQ(t.solution().GetSolution(0, 2), c.route);
        EXPECT_EQ(t.solution().GetSize(), 3);
        // The edge list holds one table's edges.
        EXPECT_EQ(t.resolver->GetEdgeCount(), 4);
    }
}

TEST(ElementsRouteFinder, PossibilitiesOutsideTheTablesAreLeftOut)
{
    // Possibility 1 ends at -1, possibility 3 starts at 5000: neither is an
    // edge, and 5000 makes no table of 25 million cells. The list keeps the
    // toy's state numbers.
    RouteTable t({"r.possibility_1_END_state = -1", "r.possibility_3_START_state = 5000"});
    EXPECT_EQ(t.capture.countContaining("possibility 1 names a state outside 0 to 1023"), 1);
    EXPECT_EQ(t.capture.countContaining("possibility 3 names a state outside 0 to 1023"), 1);
    EXPECT_EQ(t.solution().GetSize(), 3);
    EXPECT_EQ(t.solution().GetSolution(0, 2), 2);
    EXPECT_EQ(t.solution().GetSolution(1, 2), -1);
    ASSERT_EQ(t.resolver->GetEdgeCount(), 4);
    EXPECT_EQ(t.resolver->EdgeEnd(1), -1);
    EXPECT_EQ(t.resolver->EdgeEnd(2), 2);
    // The toy stands in state 3, which no longer names a move.
    EXPECT_EQ(t.resolver->State(), -1);
}

TEST(ElementsRouteFinder, PossibilitiesEndAtTheFirstUnsetStart)
{
    RouteTable t({"r.possibility_2_START_state = -4"});
    EXPECT_EQ(t.resolver->GetEdgeCount(), 2);
    EXPECT_EQ(t.solution().GetSolution(0, 2), 0);
    EXPECT_EQ(t.solution().GetSolution(2, 0), -1);
    EXPECT_TRUE(t.capture.lines.empty());
}

} // namespace
