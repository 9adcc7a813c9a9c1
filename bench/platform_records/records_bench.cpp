// The game-server records: writing and reading a list of 1,000 score entries,
// with the allocations each takes. A second read into the same record keeps
// the list's storage, so it allocates only for what the entries own (their
// attached data).
#include <benchmark/benchmark.h>

#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Records/GameServerDataSections.h"
// Counts the allocations of the whole program.
#include "tests/support/countingnew.h"

namespace {

using namespace PlatformLib;

constexpr int kEntries = 1000;

// A reply of 1,000 entries; with data, each carries 16 bytes.
ScoreboardGetAllScoreResponseSection makeReply(bool withData)
{
    ScoreboardGetAllScoreResponseSection reply;
    Qv::DynamicArray<ScoreEntrySection> scores;
    scores.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        ScoreEntrySection& entry = scores.add();
        entry.SetScoreboardID(77);
        entry.SetRank(static_cast<Qv::u32>(i + 1));
        entry.SetScore(static_cast<Qv::u64>(1000000 - i));
        entry.SetScoreGroup(i % 4);
        if (withData)
            entry.SetData(DataBuffer::Copy("0123456789abcdef", 16));
    }
    reply.SetScores(scores);
    return reply;
}

void countAllocations(benchmark::State& state, long before)
{
    zztest::countAllocations = false;
    const double allocations = static_cast<double>(zztest::allocationCount.load() - before);
    state.counters["allocations"] = benchmark::Counter(allocations / static_cast<double>(state.iterations()));
}

void BM_ScoreList_Write(benchmark::State& state)
{
    const ScoreboardGetAllScoreResponseSection reply = makeReply(state.range(0) != 0);
    RCOReference<WriteBuffer> buffer(new WriteBuffer(reply.GetDataSize()));
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        buffer->SetWritePosition(0);
        benchmark::DoNotOptimize(reply.Write(*buffer));
    }
    countAllocations(state, before);
    state.counters["bytes"] = static_cast<double>(buffer->GetLength());
}
BENCHMARK(BM_ScoreList_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Each read into the same record: the list keeps its storage.
void BM_ScoreList_ReadAgain(benchmark::State& state)
{
    const ScoreboardGetAllScoreResponseSection reply = makeReply(state.range(0) != 0);
    RCOReference<WriteBuffer> buffer(new WriteBuffer(reply.GetDataSize()));
    reply.Write(*buffer);
    ScoreboardGetAllScoreResponseSection target;
    ReadBuffer reader(buffer);
    target.Read(reader);
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        reader.SetPosition(0);
        if (!target.Read(reader))
            state.SkipWithError("the reply does not read");
    }
    countAllocations(state, before);
    state.counters["capacity"] = static_cast<double>(target.GetScores().getCapacity());
}
BENCHMARK(BM_ScoreList_ReadAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Each read into a new record: the list's storage is taken once, at the
// size the count asks for.
void BM_ScoreList_ReadFresh(benchmark::State& state)
{
    const ScoreboardGetAllScoreResponseSection reply = makeReply(state.range(0) != 0);
    RCOReference<WriteBuffer> buffer(new WriteBuffer(reply.GetDataSize()));
    reply.Write(*buffer);
    ReadBuffer reader(buffer);
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        ScoreboardGetAllScoreResponseSection target;
        reader.SetPosition(0);
        if (!target.Read(reader))
            state.SkipWithError("the reply does not read");
    }
    countAllocations(state, before);
}
BENCHMARK(BM_ScoreList_ReadFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
