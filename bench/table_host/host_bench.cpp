// The logic host's step of one 1/60 s frame (ProcessCoreFR) over a graph of
// 2,000 processable nodes spread over the seven queues the host runs, each
// node doing a little arithmetic; and one pass of each queue alone, for the
// time per queue. Counts the heap allocations per frame after a warm-up
// (there should be none).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FRProcessable.h"
#include "CFrond/WYN/WYN.h"
#include "base/system.h"
#include "support/table/hosttable.h"
#include "tests/support/allocationcount.h"

namespace {

template<int N>
const char* workerName()
{
    static const char names[9][16] = {"BenchWorker0", "BenchWorker1", "BenchWorker2", "BenchWorker3", "BenchWorker4",
                                      "BenchWorker5", "BenchWorker6", "BenchWorker7", "BenchWorker8"};
    return names[N];
}

} // namespace

// A node of queue N that accumulates its frame times.
template<int N>
class BenchWorker : public FRProcessableTarget<N> {
    FR_NODE(BenchWorker, FRProcessableTarget<N>);
    void Initialize() override { this->EnableProcess(); }
    void Reset() override
    {
        FRProcessableTarget<N>::Reset();
        this->EnableProcess();
    }
    void Process(float dt) override { total = total * 0.5f + dt; }
    float total = 0.0f;
};

FR_NODE_TEMPLATE_BEGIN((int N), BenchWorker, (N), workerName<N>())
FR_NODE_END()
FR_NODE_TEMPLATE_INSTANCE(BenchWorker, (0))
FR_NODE_TEMPLATE_INSTANCE(BenchWorker, (2))
FR_NODE_TEMPLATE_INSTANCE(BenchWorker, (3))
FR_NODE_TEMPLATE_INSTANCE(BenchWorker, (4))
FR_NODE_TEMPLATE_INSTANCE(BenchWorker, (5))
FR_NODE_TEMPLATE_INSTANCE(BenchWorker, (6))
FR_NODE_TEMPLATE_INSTANCE(BenchWorker, (7))

namespace {

constexpr int kQueues[7] = {5, 7, 6, 4, 0, 2, 3};

struct BenchTable {
    zztest::TableFolder folder;
    std::unique_ptr<FRTable> host;

    BenchTable()
    {
        // The host reads its logic file through the engine's file system.
        if (!Qv::isSystemInitialized())
            Qv::initializeSystem(0, nullptr);
        std::vector<std::string> lines;
        for (int i = 0; i < 2000; ++i) {
            const std::string n = std::to_string(i);
            lines.push_back("w" + n + " = BenchWorker" + std::to_string(kQueues[i % 7]) + "('W" + n + "')");
        }
        folder.addLogic("game/FR", "skeleton_00.py", lines);
        host = zztest::makeHost(folder);
        for (int i = 0; i < 120; ++i)
            host->ProcessCoreFR(1.0f / 60.0f);
    }
};

void BM_ProcessCoreFR(benchmark::State& state)
{
    BenchTable table;
    if (table.host->GetObjectCount() < 2000)
        state.SkipWithError("the logic file was not read");
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        table.host->ProcessCoreFR(1.0f / 60.0f);
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] =
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations());
    state.counters["objects"] = table.host->GetObjectCount();
}
BENCHMARK(BM_ProcessCoreFR);

void BM_ProcessQueue(benchmark::State& state)
{
    BenchTable table;
    if (table.host->GetObjectCount() < 2000)
        state.SkipWithError("the logic file was not read");
    const int queue = static_cast<int>(state.range(0));
    for (auto _ : state)
        table.host->ProcessQueue(queue, 1.0f / 60.0f);
    state.SetLabel("queue " + std::to_string(queue));
}
BENCHMARK(BM_ProcessQueue)->Arg(5)->Arg(7)->Arg(6)->Arg(4)->Arg(0)->Arg(2)->Arg(3);

} // namespace
