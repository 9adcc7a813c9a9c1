// The achievements service's frame with 200 known achievements, all marked
// so that the game centre's check walk has passed them (the idle frame of a
// signed-in player), with its allocations per frame; and the look-up of an
// id in those 200 (the last one, the longest search).
#include <benchmark/benchmark.h>

#include "Process/ZoruzozAchievementHandler.h"
#include "net.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int kAchievements = 200;

cZoruzozAchievementService& Prepared()
{
    cZoruzozAchievementService& service = *cZoruzozAchievementService::Get();
    service.ResetForTest();
    service.InitFullGame(true);
    for (int i = 0; i < kAchievements; ++i)
        service.SetUnlocked(1000 + i);
    net.m_GameServerUser = PlatformLib::OnlineID(Qv::PureString("42"), 42);
    service.OnUserEvent(Net::UserSignedIn);
    for (int i = 0; i < kAchievements; ++i)
        service.SetUnlocked(1000 + i);
    // Past the delay and through the walk.
    for (int i = 0; i < 2 * kAchievements + 10; ++i)
        service.OnWork(0.1);
    return service;
}

void BM_AchievementServiceIdleFrame(benchmark::State& state)
{
    cZoruzozAchievementService& service = Prepared();
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(service.OnWork(1.0 / 60.0));
    const long allocations = zztest::allocationCount.load() - before;
    zztest::countAllocations = false;
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    if (service.GetCheckIndex() != kAchievements)
        state.SkipWithError("the walk has not passed every achievement");
}
BENCHMARK(BM_AchievementServiceIdleFrame);

void BM_AchievementLookup(benchmark::State& state)
{
    cZoruzozAchievementService& service = Prepared();
    for (auto _ : state)
        benchmark::DoNotOptimize(service.IsAchivementUnlocked(1000 + kAchievements - 1));
}
BENCHMARK(BM_AchievementLookup);

} // namespace
