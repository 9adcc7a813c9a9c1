// Score texts: one getScoreString call per iteration over scores of every
// size, below and above the millions limit ("allocations" per call, expected
// 0), and the user-id text.
#include <benchmark/benchmark.h>

#include "score_text.h"
#include "tests/support/allocationcount.h"

namespace {

void scoreString(benchmark::State& state)
{
    Qv::u16 units[32];
    long long score = 1;
    long allocations = 0;
    for (auto _ : state) {
        Qv::StaticUcs2 out(units, 32);
        const long before = zztest::allocationCount.load();
        zztest::countAllocations = true;
        getScoreString(score, out, 10000000000ll);
        zztest::countAllocations = false;
        allocations += zztest::allocationCount.load() - before;
        benchmark::DoNotOptimize(out.length());
        score = score < 100000000000000ll ? score * 7 + 3 : 1;
    }
    state.counters["allocations"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(scoreString);

void userIdString(benchmark::State& state)
{
    Qv::u16 units[32];
    unsigned long long id = 1;
    for (auto _ : state) {
        Qv::StaticUcs2 out(units, 32);
        getUserIDString(id, out);
        benchmark::DoNotOptimize(out.length());
        id = id < 1000000000000000ull ? id * 13 + 1 : 1;
    }
}
BENCHMARK(userIdString);

} // namespace
