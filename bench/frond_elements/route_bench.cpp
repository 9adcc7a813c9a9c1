// Route tables of a resolver at their largest: 150 possibilities over 151
// states (a chain 0 -> 1 -> ... -> 150 of clips of the toy of different
// lengths), built with the cubic closure as a resolver's initialisation
// does, a table of a few states with large numbers, and the one array read
// a route query is during play (about half the pairs have a route: those up
// the chain).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CFrond/WYN/Resolver.h"
#include "CFrond/WYN/RouteFinder.h"
#include "support/logic/logichost.h"
#include "support/table/tablehost.h"
#include "support/table/toyanimation.h"

namespace {

constexpr int kPossibilities = 150;

struct RouteTable {
    RouteTable() : host(13, Qv::Vector3_float(0.0f, 0.0f, 0.0f))
    {
        std::vector<zztest::ToyClip> clips;
        std::vector<std::string> lines = {"t = MechanicsX150('Toy')", "t.Animation = 'toy'",
                                          "r = SemiAbstractResolver_150('Resolver')", "r.mechanics = t"};
        for (int i = 0; i < kPossibilities; ++i) {
            const std::string n = std::to_string(i);
            clips.push_back({"s" + n, 3.0f + float(i % 7)});
            lines.push_back("t.clip" + n + " = 's" + n + "'");
            lines.push_back("r.possibility_" + n + "_START_state = " + n);
            lines.push_back("r.possibility_" + n + "_END_state = " + std::to_string(i + 1));
        }
        host.addNode("toy", Qv::Point3_float(0.0f, 0.0f, 0.0f));
        host.addAnimation("toy", zztest::toyAnimation("toy", clips));
        loaded = host.loadLogic(lines);
        resolver = static_cast<SemiAbstractResolver_*>(host.node("r"));
    }

    zztest::TestTableHost host;
    bool loaded = false;
    SemiAbstractResolver_* resolver = nullptr;
};

void BM_SetupSolution(benchmark::State& state)
{
    RouteTable table;
    if (!table.loaded || !table.resolver || !table.resolver->specialSolution) {
        state.SkipWithError("the logic does not load");
        return;
    }
    Solution& solution = *table.resolver->specialSolution;
    for (auto _ : state)
        solution.SetupSolution(*table.resolver, kPossibilities + 1, kPossibilities);
    state.counters["states"] = solution.GetSize();
}
BENCHMARK(BM_SetupSolution)->Unit(benchmark::kMillisecond);

// A table whose few states have large numbers (0, 256, 512, 768, 1023 in a
// ring): the closure runs over the five states, not over 1024.
void BM_SparseStates(benchmark::State& state)
{
    const int states[] = {0, 256, 512, 768, 1023};
    RouteFinder table;
    for (auto _ : state) {
        table.SetVertexNum(1024);
        for (int i = 0; i < 5; ++i)
            table.AddEdge(states[i], states[(i + 1) % 5], 1.0f + float(i), i);
        table.GetRouteMatrix();
        benchmark::DoNotOptimize(table.GetRoute(0, 1023));
    }
    state.counters["states"] = table.GetUsedStates();
}
BENCHMARK(BM_SparseStates)->Unit(benchmark::kMicrosecond);

void BM_GetSolution(benchmark::State& state)
{
    RouteTable table;
    if (!table.loaded || !table.resolver || !table.resolver->specialSolution) {
        state.SkipWithError("the logic does not load");
        return;
    }
    Solution& solution = *table.resolver->specialSolution;
    const int n = solution.GetSize();
    int from = 0;
    int to = n - 1;
    long long found = 0;
    for (auto _ : state) {
        const int p = solution.GetSolution(from, to);
        found += p >= 0;
        benchmark::DoNotOptimize(p);
        from = (from + 7) % n;
        to = (to + 13) % n;
    }
    state.counters["routes"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GetSolution);

} // namespace
