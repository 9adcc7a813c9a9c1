// The multi-offer popup's tiles, one frame at a time, with four watch-ad
// tiles counting down on a synchronised server clock that moves on a frame
// each time (their waiting times formatted into their fixed buffers, the
// local-time conversion, the enabled checks) and a fifth tile in its slide.
// No movie: the tiles' own work without the renderer. Goal: no allocation
// in any frame (counted with the counting allocator); the CPU time per frame
// is reported (the operators count in the program's other file).
#include <benchmark/benchmark.h>

#include "Process/MEK/KOROnlineConfig.h"
#include "TOV_GUI/Screens/MEK/MEKOfferComponent.h"
#include "tests/support/allocationcount.h"

namespace {

PlatformLib::DateTime s_Now;

const cMEKAdOfferComponent::sClock kClock = {[] { return true; }, [] { return s_Now; }};

void BM_MultiOfferTilesCountingDown(benchmark::State& state)
{
    s_Now.Set(2026, 12, 18, 6, 30, 0, 0);
    cMEKAdOfferComponent::SetClock(&kClock);
    const Qv::s64 local = s_Now.ToLocalTime().ToQvTime().getValue();
    cMEKAdOfferComponent tiles[4];
    for (int i = 0; i < 4; ++i) {
        cKOROnlineConfig::sBoosterOffer offer;
        offer.m_Kind = cKOROnlineConfig::sBoosterOffer::KindWatchAd;
        offer.m_Amount = 3;
        offer.m_AvailableFrom = Qv::BigTime(local + Qv::BigTime::fromSeconds(3600 * (i + 1)).getValue());
        tiles[i].Activate();
        tiles[i].Setup(0, offer, i);
    }
    cMEKIncrementalPurchaseOfferComponent step;
    step.Activate();
    const PlatformLib::DateTimeSpan frame = PlatformLib::DateTimeSpan::FromSeconds(1.0 / 60.0);
    auto restartSlide = [&step] {
        step.m_LayoutAnimating = 1;
        step.m_LayoutProgress = 0.0f;
    };
    restartSlide();
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        s_Now += frame;
        for (cMEKAdOfferComponent& tile : tiles)
            tile.Update(1.0f / 60.0f);
        if (!step.m_LayoutAnimating)
            restartSlide();
        step.Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(tiles[3].GetTimerText().length());
    }
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    if (allocations != 0)
        state.SkipWithError("a frame allocated");
    cMEKAdOfferComponent::SetClock(nullptr);
}
BENCHMARK(BM_MultiOfferTilesCountingDown);

} // namespace
