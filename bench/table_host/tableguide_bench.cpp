// The table guide opened and closed over the packed sample table during a
// game, as the guide screen does it: the game's state saved into memory,
// the table's guide mode with its three pages (a frame of the table each),
// the guide mode ended and the state put back. Reported: the time per
// open-close and the saved state's size in bytes.
#include <benchmark/benchmark.h>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/TableStateJobs.h"
#include "sampleflowbench.h"
#include "table_flow.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kGuidePages = 3;

void BM_TableGuideOpenClose(benchmark::State& state)
{
    zzbench::SampleTableFlow sample(state);
    GameFlowObject_Table* flow = sample.flow();
    if (!flow)
        return;
    FRTable& host = *flow->getHost();
    zzbench::startGameWithBalls(host, 1);
    for (int frame = 0; frame < 120; ++frame)
        host.Process(kDt);
    // The screen's table operations (the guide screen's base).
    cDelayedActivationScreen screen;
    const Qv::PureString queue("Default");
    double bytes = 0.0;
    for (auto _ : state) {
        RCOReference<SaveTableJob> save(new SaveTableJob);
        save->Start(queue);
        RCOReference<DataBuffer> saved = save->GetBuffer();
        if (!saved.Get()) {
            state.SkipWithError("the sample table's game was not saved");
            break;
        }
        bytes = double(saved->GetSize());
        flow->HoldTableGuideState(saved.Get());
        screen.StartTableGuide();
        for (int page = 0; page < kGuidePages; ++page) {
            screen.SetActiveGuidePage(page);
            host.Process(kDt);
        }
        screen.StopTableGuide();
        flow->HoldTableGuideState(nullptr);
        RCOReference<LoadTableJob> load(new LoadTableJob(saved));
        load->Start(queue);
        if (!load->WasRestored()) {
            state.SkipWithError("the sample table refused its saved game");
            break;
        }
    }
    state.counters["state_bytes"] = bytes;
}
BENCHMARK(BM_TableGuideOpenClose)->Unit(benchmark::kMicrosecond);

} // namespace
