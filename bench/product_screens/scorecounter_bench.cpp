// The super-score digit row, one frame at a time while it settles and while
// it shrinks, with allocations counted (the frames after the row is shown
// allocate nothing); and the result screen's per-frame update while its
// counts run.
#include <benchmark/benchmark.h>

#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "TOV_GUI/Screens/MEK/KORSingleResultScreen.h"
#include "TOV_GUI/Screens/MEK/SLFScoreCounter.h"
#include "tests/support/countingnew.h"

namespace {

// frames: 0 settling (the first 100 updates), 1 shrinking (the 41 after).
void BM_DigitRowFrame(benchmark::State& state)
{
    const bool shrinking = state.range(0) == 1;
    cSLFScoreCounter row;
    int frame = 0;
    auto restart = [&] {
        row.Show(12345678901LL, 24.0f);
        frame = 0;
        if (shrinking)
            for (; frame < 101; ++frame)
                row.Update();
    };
    restart();
    const int last = shrinking ? 101 + 41 : 100;
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        if (frame >= last) {
            state.PauseTiming();
            zztest::countAllocations = false;
            restart();
            zztest::countAllocations = true;
            state.ResumeTiming();
        }
        row.Update();
        ++frame;
        benchmark::DoNotOptimize(row.GetChunkCount());
    }
    zztest::countAllocations = false;
    state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
}
BENCHMARK(BM_DigitRowFrame)->Arg(0)->Arg(1);

class FinishedGame : public cZoruzozFinishSingleGameProcess {
public:
    FinishedGame() : cZoruzozFinishSingleGameProcess(2, 60000000, 0, true, false)
    {
        SetState(PlatformLib::eProcessState::Finished);
    }
};

// The screen's update while its counts run (no movie: the sequence alone).
void BM_ResultScreenUpdateWhileCounting(benchmark::State& state)
{
    PlatformLib::PPtr<FinishedGame> game(new FinishedGame);
    game->GetScoreCounter().m_Score = 60000000;
    game->GetScoreCounter().m_Total = 12345678901LL;
    auto screen = std::make_unique<cKORSingleResultScreen>();
    screen->OnGameEnd(game.Get(), nullptr);
    for (auto _ : state) {
        if (screen->GetSetupPhase() == 1 && !screen->GetEvents().HasCurrentEvent()) {
            state.PauseTiming();
            screen = std::make_unique<cKORSingleResultScreen>();
            screen->OnGameEnd(game.Get(), nullptr);
            state.ResumeTiming();
        }
        screen->OnUpdate(1.0f / 60.0f);
    }
}
BENCHMARK(BM_ResultScreenUpdateWhileCounting);

} // namespace
