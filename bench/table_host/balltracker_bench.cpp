// The ball tracker on the packed sample table: a frame of the recording
// (counting heap allocations after a warm-up: the frame loop makes none; the
// count also holds the worker's few per segment it sends meanwhile, one
// segment in 1600 frames) and the worker's time for a segment of 1000
// frames (encoding, compression at level 9 and the event), from the
// hand-over until it is sent.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "CFrond/WYN/Balls/BallTracker.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "game_flow.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "base/system.h"
#include "support/table/sampleflow.h"
#include "tests/support/allocationcount.h"

namespace {

struct TrackedTable {
    TableInfo info = zztest::packageTableInfo(ZZ_SAMPLE_TABLE_PACKAGE);
    std::unique_ptr<FRTable> host;
    BallTracker* tracker = nullptr;
    Physics::Ball* ball = nullptr;

    explicit TrackedTable(int length)
    {
        if (!Qv::isSystemInitialized())
            Qv::initializeSystem(0, nullptr);
        host = std::make_unique<FRTable>(&info, 0, WYNTweaks(), 13, 0, -1);
        host->AddToLoadRepository("table.qvm", "score.qvm");
        gameFlow.getLoadRepository().load_(nullptr, false);
        host->Initialize();
        tracker = new BallTracker(length);
        host->SetBallTracker(tracker);
        ball = host->GetRegisteredBall(0);
    }
    ~TrackedTable() { host->Shutdown(); }

    // The ball on a circle over the playfield, a new place each frame.
    void Move(int frame)
    {
        const float a = float(frame) * 0.05f;
        ball->m_position = {0.2f * std::cos(a), 0.0135f, 0.3f * std::sin(a)};
    }
};

void BM_BallTrackerFrame(benchmark::State& state)
{
    TrackedTable t(BallTracker::kMaxLength);
    if (!t.ball) {
        state.SkipWithError("the sample table has no ball 0");
        return;
    }
    // Two whole segments first: the hand-over's lists have their room.
    int frame = 0;
    for (; frame < 2 * BallTracker::kMaxLength + 10; ++frame) {
        t.Move(frame);
        t.tracker->Process();
    }
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        t.Move(++frame);
        t.tracker->Process();
    }
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
    t.tracker->WaitUntilSent();
    PlatformLib::GameServerTelemetry::Get()->ClearRecordedEvents();
}
BENCHMARK(BM_BallTrackerFrame);

void BM_BallTrackerSegmentOnTheWorker(benchmark::State& state)
{
    TrackedTable t(1000);
    if (!t.ball) {
        state.SkipWithError("the sample table has no ball 0");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 999; ++i) {
            t.Move(++frame);
            t.tracker->Process();
        }
        t.Move(++frame);
        state.ResumeTiming();
        // The thousandth frame hands the segment over.
        t.tracker->Process();
        t.tracker->WaitUntilSent();
    }
    PlatformLib::GameServerTelemetry::Get()->ClearRecordedEvents();
}
BENCHMARK(BM_BallTrackerSegmentOnTheWorker)->Unit(benchmark::kMicrosecond);

} // namespace
