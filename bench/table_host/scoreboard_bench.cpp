// The score board's award (ScoreBoard::AddScore) at 200 awards a second:
// the log is first filled with 60 s of game time, then each measured award
// comes 5 ms of game time after the one before, so the last minute always
// holds about 12,000 awards. The goal is under 5 us per award.
#include <benchmark/benchmark.h>

#include <memory>

#include "CFrond/WYN/Balls/ScoreBoard.h"
#include "CFrond/WYN/WYN.h"
#include "base/system.h"
#include "support/table/hosttable.h"

namespace {

constexpr float kAwardStep = 1.0f / 200.0f;
constexpr int kWindowAwards = 60 * 200;

void BM_ScoreBoardAddScore(benchmark::State& state)
{
    // The host reads its logic file through the engine's file system.
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    zztest::TableFolder folder;
    folder.addLogic("game/FR", "skeleton_00.py", {"sb = ScoreBoard('ScoreBoard')"});
    std::unique_ptr<FRTable> host = zztest::makeHost(folder);
    ScoreBoard* board = host->scoreBoard;
    if (!board) {
        state.SkipWithError("the table has no score board");
        return;
    }
    host->lastGameStartTime = 0.0f;
    board->StartScoreLog();
    double now = 0.0;
    for (int i = 0; i < kWindowAwards; ++i) {
        now += kAwardStep;
        host->SetTime(float(now));
        board->AddScore(100 + i % 7, nullptr, false);
    }
    Qv::s64 points = 0;
    for (auto _ : state) {
        now += kAwardStep;
        if (now > 3000.0) {
            // Start a fresh window far from float rounding.
            state.PauseTiming();
            now = 0.0;
            board->StartScoreLog();
            for (int i = 0; i < kWindowAwards; ++i) {
                now += kAwardStep;
                host->SetTime(float(now));
                board->AddScore(100, nullptr, false);
            }
            state.ResumeTiming();
        }
        host->SetTime(float(now));
        FRUcs2 text = board->AddScore(100 + (++points & 7), nullptr, false);
        benchmark::DoNotOptimize(text);
    }
    board->CompactScoreList();
    state.counters["entries"] = double(board->ScoreList.getCount());
    state.counters["best_minute"] = double(board->BestOneMinute);
    host->Shutdown();
}

} // namespace

BENCHMARK(BM_ScoreBoardAddScore)->Unit(benchmark::kMicrosecond);
