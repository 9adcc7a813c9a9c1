// The stored table state: writing it (GetStoredState) and reading it back
// (SetStoredState) on the packed sample table during a game, and on a logic
// graph of 2,000 number objects in a four-player game whose four player
// slots hold their states. Goals: under 1 ms each on the sample table, under
// 10 ms each on the large graph.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/WYN.h"
#include "base/system.h"
#include "numbergraph.h"
#include "support/table/hosttable.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"

namespace {

// The sample table's host during a game, or null (reported) when it did not
// load.
FRTable* sampleGame(benchmark::State& state, zztest::SampleFlow& sample)
{
    GameFlowObject_Table* flow = sample.flow();
    FRTable* host = flow ? flow->getHost() : nullptr;
    if (!host || !host->ballManager) {
        state.SkipWithError("the sample table did not load");
        return nullptr;
    }
    for (int i = 0; i < 60; ++i)
        flow->process(1.0f / 60.0f);
    host->ballManager->OnstartGame(1);
    for (int i = 0; i < 120; ++i)
        flow->process(1.0f / 60.0f);
    return host;
}

// A four-player game over 2,000 number objects, every player's slot filled.
std::unique_ptr<FRTable> largeGame(benchmark::State& state, zztest::TableFolder& folder)
{
    folder.addLogic("game/FR", "skeleton_00.py", numberGraphLines(2000));
    auto host = zztest::makeHost(folder, 4);
    if (!host->ballManager || host->GetObjectCount() < 2000) {
        state.SkipWithError("the logic file was not read");
        return nullptr;
    }
    host->ballManager->noBalls = 1000000000;
    host->ballManager->OnstartGame(4);
    for (int i = 0; i < 4; ++i) {
        host->ballManager->OnballoutFinished();
        host->ballManager->Process(1.0f / 60.0f);
    }
    return host;
}

void writeLoop(benchmark::State& state, FRTable& host)
{
    RCOReference<DataBuffer> buffer(new DataBuffer(4u << 20));
    for (auto _ : state) {
        DataBufferIOHandler out(buffer);
        if (!host.GetStoredState(out, false)) {
            state.SkipWithError("the state did not fit");
            return;
        }
        state.counters["state_kib"] = double(out.GetPosition()) / 1024.0;
    }
}

void readLoop(benchmark::State& state, FRTable& host)
{
    RCOReference<DataBuffer> buffer(new DataBuffer(4u << 20));
    DataBufferIOHandler out(buffer);
    if (!host.GetStoredState(out, false)) {
        state.SkipWithError("the state did not fit");
        return;
    }
    for (auto _ : state) {
        DataBufferIOHandler in(buffer);
        if (!host.SetStoredState(in, false)) {
            state.SkipWithError("the state was refused");
            return;
        }
    }
}

void BM_SampleTableGetStoredState(benchmark::State& state)
{
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, nullptr);
    if (FRTable* host = sampleGame(state, sample))
        writeLoop(state, *host);
}
BENCHMARK(BM_SampleTableGetStoredState)->Unit(benchmark::kMicrosecond);

void BM_SampleTableSetStoredState(benchmark::State& state)
{
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, nullptr);
    if (FRTable* host = sampleGame(state, sample))
        readLoop(state, *host);
}
BENCHMARK(BM_SampleTableSetStoredState)->Unit(benchmark::kMicrosecond);

void BM_LargeGraphGetStoredState(benchmark::State& state)
{
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    zztest::TableFolder folder;
    if (auto host = largeGame(state, folder)) {
        writeLoop(state, *host);
        host->Shutdown();
    }
}
BENCHMARK(BM_LargeGraphGetStoredState)->Unit(benchmark::kMicrosecond);

void BM_LargeGraphSetStoredState(benchmark::State& state)
{
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    zztest::TableFolder folder;
    if (auto host = largeGame(state, folder)) {
        readLoop(state, *host);
        host->Shutdown();
    }
}
BENCHMARK(BM_LargeGraphSetStoredState)->Unit(benchmark::kMicrosecond);

} // namespace
