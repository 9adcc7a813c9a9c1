// One frame of the table flow object on the packed sample table (single
// play, no graphics context): the time, and the heap allocations per frame
// after a warm-up, which should be none.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "Standins/GameFlow.h"
#include "base/system.h"
#include "render/flowmanager.h"
#include "table_flow.h"
#include "tests/support/allocationcount.h"

namespace {

// The engine shuts down (its exit hooks release the renderer's repositories)
// before the libraries' own objects go at exit.
struct EngineShutdown {
    ~EngineShutdown()
    {
        if (Qv::isSystemInitialized())
            Qv::shutdownSystem();
    }
} engineShutdown;

void BM_TableFlowFrame(benchmark::State& state)
{
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    const std::string root = std::string(ZZ_SAMPLE_TABLE_PACKAGE) + "|";
    TableInfo info;
    info.rootPath = Qv::String(root.c_str());
    info.gfxPath = Qv::String((root + "gfx/").c_str());
    info.version = 0;
    info.frondVersion = 13;
    info.contextId = 10;
    info.appVersion = 63;
    Qv::FlowManager flows;
    gameFlow.setFlowManager(&flows);
    auto* flow = new GameFlowObject_Table;
    flow->setMetaInfo(info, 0, Qv::PureString("table.qvm"), Qv::PureString("score.qvm"));
    flows.change(*flow);
    flow->FinishLoading();
    Qv::s32 result = Qv::FlowManager::Result_Changing;
    while ((result = flows.process()) == Qv::FlowManager::Result_Changing)
        std::this_thread::yield();
    if (result != Qv::FlowManager::Result_Changed) {
        state.SkipWithError("the sample table did not load");
        gameFlow.setFlowManager(nullptr);
        return;
    }
    for (int i = 0; i < 120; ++i)
        flow->process(1.0f / 60.0f);
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        flow->process(1.0f / 60.0f);
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
    flow->removeFrom();
    flow->destroy();
    delete flow;
    gameFlow.setFlowManager(nullptr);
}
BENCHMARK(BM_TableFlowFrame);

} // namespace
