// The graph snapshot of a table-sized engine (save, load, savegame hash) and
// one pass of a processing queue.
#include <benchmark/benchmark.h>

#include <string>

#include "CFrond/Common/DataBuffer.h"
#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/FRHash.h"
#include "CFrond/Common/FRProcessable.h"

namespace {

// A node with a typical mix of saved values; every other one is changed.
class BenchSnapNode : public FRTarget {
    FR_NODE(BenchSnapNode, FRTarget);
    bool Enabled = false;
    Qv::s64 Count = 0;
    Qv::s64 Limit = 10;
    float Level = 0.0f;
    int Mode = 0;
    FRUcs2 Label;
};

// The value given with each property repeats the member's initialiser, as with the 10 of Limit, so
// change the two together.
FR_NODE_BEGIN(BenchSnapNode, "BenchSnapNode")
    FR_PROP(Enabled, FRBoolPVP, false, 2);
    FR_PROP(Count, FRInt64PVP, 0, 2);
    FR_PROP(Limit, FRInt64PVP, 10, 2);
    FR_PROP(Level, FRFloatPVP, 0.0f, 2);
    FR_PROP(Mode, FRIntPVP, 0, 2);
    FR_PROP(Label, FRUcs2PVP, "", 2);
FR_NODE_END()

// A queue-2 processable that counts its frames.
class BenchWorker : public FRProcessableTarget<2> {
    FR_NODE(BenchWorker, FRProcessableTarget<2>);
    Qv::s64 Frames = 0;
    // Ignores the elapsed time and does next to nothing, which leaves the cost of the queue itself
    // as the bulk of a pass.
    void Process(float) override { ++Frames; }
};

// The enabled flag is inherited, not declared in BenchWorker, and is registered under a name that
// differs from the member's, hence the separate macro for it.
FR_NODE_BEGIN(BenchWorker, "BenchWorker")
    FR_PROP(Frames, FRInt64PVP, 0, 2);
    FR_PROP_NAMED("processEnabled", m_ProcessEnabled, FRBoolPVP, false, 2);
FR_NODE_END()

constexpr int kSnapshotNodes = 10000;
// 1,048,576 in all, roughly 104 for each of the 10000 nodes. Adding properties or nodes may call
// for more, and BM_FRSnapshotSave reports an error when Save fails.
constexpr unsigned kSnapshotCapacity = 1u << 20;

// Builds the same graph for the save, load and hash benchmarks, so their times refer to equal
// content. Each of them constructs it before its timed loop.
class BenchTable {
public:
    BenchTable() : engine(kSnapshotNodes, 0, 0, "bench")
    {
        // BM_FRSaveGameHash asks for its hash with this same number, 44.
        engine.SetSaveVersion(44);
        for (int i = 0; i < kSnapshotNodes; ++i) {
            const std::string name = "n" + std::to_string(i);
            auto* node =
                static_cast<BenchSnapNode*>(engine.AddObject("BenchSnapNode", name.c_str(), name.c_str(), false));
            // Node 4 gets Count 4 and Level 2.0. Node 0 is an exception: its Count and Level are
            // set to 0, their initial value, so of these three only Enabled really changes.
            if (i % 2 == 0) {
                node->Enabled = true;
                node->Count = i;
                node->Level = 0.5f * static_cast<float>(i);
            }
            // Multiples of ten are even, so the 1000 labels fall on nodes already changed above
            // and the odd nodes keep all their initial values.
            if (i % 10 == 0)
                node->Label.Set("lamp");
        }
        engine.Initialize();
    }
    FREngine engine;
};

void BM_FRSnapshotSave(benchmark::State& state)
{
    BenchTable table;
    RCOReference<DataBuffer> buffer(new DataBuffer(kSnapshotCapacity));
    unsigned bytes = 0;
    for (auto _ : state) {
        // Every pass writes through a new handler over the one buffer, so a save does not continue
        // where the last one stopped and the buffer's allocation stays out of the timing.
        DataBufferIOHandler out(buffer);
        if (!table.engine.Save(out))
            state.SkipWithError("the snapshot did not fit");
        bytes = out.GetPosition();
    }
    state.SetItemsProcessed(state.iterations() * kSnapshotNodes);
    // The size of the last save stands for all of them, since nothing changes the graph between
    // passes.
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * bytes);
    state.counters["snapshot_bytes"] = bytes;
}
BENCHMARK(BM_FRSnapshotSave)->Unit(benchmark::kMicrosecond);

void BM_FRSnapshotLoad(benchmark::State& state)
{
    BenchTable table;
    RCOReference<DataBuffer> buffer(new DataBuffer(kSnapshotCapacity));
    DataBufferIOHandler out(buffer);
    // Saved once before the timing. Each load then puts back the values the graph already holds,
    // so all passes do the same work.
    table.engine.Save(out);
    const unsigned bytes = out.GetPosition();
    for (auto _ : state) {
        DataBufferIOHandler in(buffer);
        if (!table.engine.Load(in, true))
            state.SkipWithError("the snapshot did not load");
    }
    state.SetItemsProcessed(state.iterations() * kSnapshotNodes);
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * bytes);
    state.counters["snapshot_bytes"] = bytes;
}
BENCHMARK(BM_FRSnapshotLoad)->Unit(benchmark::kMicrosecond);

void BM_FRSaveGameHash(benchmark::State& state)
{
    BenchTable table;
    for (auto _ : state)
        benchmark::DoNotOptimize(table.engine.GetSaveGameHash(44).AsInt());
    state.SetItemsProcessed(state.iterations() * kSnapshotNodes);
}
BENCHMARK(BM_FRSaveGameHash)->Unit(benchmark::kMicrosecond);

// One pass of 2000 queue-2 processables, a tenth of them switched off and
// on again around every pass, so that the pass drops and the next
// re-enabling appends.
void BM_FRQueuePass2000(benchmark::State& state)
{
    constexpr int kWorkers = 2000;
    FREngine engine(kWorkers, 0, 0, "bench");
    BenchWorker* workers[kWorkers];
    for (int i = 0; i < kWorkers; ++i) {
        const std::string name = "w" + std::to_string(i);
        workers[i] = static_cast<BenchWorker*>(engine.AddObject("BenchWorker", name.c_str(), name.c_str(), false));
    }
    engine.Initialize();
    // Enabling comes after engine.Initialize(), which has dealt with the whole graph by then; the
    // steady variant calls CheckInitialized on each worker instead.
    for (BenchWorker* worker : workers)
        worker->EnableProcess();
    // Shifts the tenth that is switched: round 3 takes workers 3, 13, 23 up to 1993, 200 in all,
    // and after ten rounds each worker has had its turn once.
    int round = 0;
    for (auto _ : state) {
        for (int i = round % 10; i < kWorkers; i += 10)
            workers[i]->DisableProcess();
        engine.ProcessQueue(2, 1.0f / 60.0f);
        for (int i = round % 10; i < kWorkers; i += 10)
            workers[i]->EnableProcess();
        ++round;
    }
    // Counts all 2000 workers, although 200 of them are switched off while the pass runs.
    state.SetItemsProcessed(state.iterations() * kWorkers);
    // Each round ends with its workers enabled again, so the queue must be back at 2000; a lost or
    // doubled entry shows up here.
    if (engine.GetProcessableQueue(2)->GetCount() != kWorkers)
        state.SkipWithError("workers went missing");
}
BENCHMARK(BM_FRQueuePass2000)->Unit(benchmark::kMicrosecond);

// The same pass with nothing switched.
void BM_FRQueuePass2000Steady(benchmark::State& state)
{
    constexpr int kWorkers = 2000;
    FREngine engine(kWorkers, 0, 0, "bench");
    for (int i = 0; i < kWorkers; ++i) {
        const std::string name = "w" + std::to_string(i);
        auto* worker =
            static_cast<BenchWorker*>(engine.AddObject("BenchWorker", name.c_str(), name.c_str(), false));
        worker->CheckInitialized();
        worker->EnableProcess();
    }
    // The difference to BM_FRQueuePass2000 is the price of dropping and appending 200 entries,
    // together with the switching calls.
    for (auto _ : state)
        engine.ProcessQueue(2, 1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * kWorkers);
}
BENCHMARK(BM_FRQueuePass2000Steady)->Unit(benchmark::kMicrosecond);

} // namespace
