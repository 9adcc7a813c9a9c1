// The client's side of a leaderboard refresh: reading a query reply of 255
// entries, then the scoreboard cache's Read of the finished query, with the
// allocations each refresh takes once the pools have warmed up (none is the
// goal). Entries without attached data show the entries' pool alone; with
// data, every entry's extra data and every cached row's score data is a
// buffer of its own, from the small buffers' pool.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Process/PlatformLib/Net/GameServerScoreboard.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "tests/support/allocationcount.h"

namespace {

using namespace PlatformLib;

std::string be(Qv::u64 v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// 255 entries with names of 12 to 30 bytes; with data, 16 bytes of score
// data and 24 bytes of extra data each.
std::string makeReply(bool withData)
{
    std::string reply(1, char(255));
    for (int i = 0; i < 255; ++i) {
        const std::string name = "player-" + std::string(size_t(5 + i % 19), char('a' + i % 26));
        const std::string data = withData ? std::string(16, 'd') : std::string();
        const std::string extra = withData ? std::string(24, 'e') : std::string();
        double value = i * 0.5;
        std::string f64(8, '\0');
        std::memcpy(f64.data(), &value, 8);
        reply += be(Qv::u32(i + 1), 4) + be(900000 + Qv::u64(i), 8) + char(name.size()) + name +
                 be(5000000 - Qv::u64(i), 8) + be(Qv::u32(i % 4), 4) + f64 + char(data.size()) + data +
                 be(extra.size(), 2) + extra;
    }
    return reply + be(10000, 4);
}

struct Refresh {
    Refresh()
        : manager(new GameServerTransactionManager(nullptr)),
          query(new GSScoreboardQueryTransaction(*manager, eScoreboardTaskType_QueryRange, 1, 0, 1, 255,
                                                 int(0x80000000u), 7)),
          cache(new ScoreboardCache())
    {
    }
    ~Refresh()
    {
        query->Cancel();
        manager->Cancel();
    }
    RCOReference<GameServerTransactionManager> manager;
    RCOReference<GSScoreboardQueryTransaction> query;
    RCOReference<ScoreboardCache> cache;
};

void report(benchmark::State& state, long before)
{
    zztest::countAllocations = false;
    state.counters["allocations"] =
        benchmark::Counter(double(zztest::allocationCount.load() - before) / double(state.iterations()));
}

void BM_ScoreboardQuery_ReadReply(benchmark::State& state)
{
    const std::string reply = makeReply(state.range(0) != 0);
    Refresh refresh;
    // Warm-up: the entry pool and the buffers' pool hold what one reply needs.
    for (int i = 0; i < 2; ++i) {
        ReadBuffer in = ReadBuffer::Attach(reply.data(), int(reply.size()));
        refresh.query->ProcessResult(in);
        refresh.query->ReleaseEntries();
    }
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        ReadBuffer in = ReadBuffer::Attach(reply.data(), int(reply.size()));
        refresh.query->ProcessResult(in);
        benchmark::DoNotOptimize(refresh.query->GetEntryCount());
        refresh.query->ReleaseEntries();
    }
    report(state, before);
}
BENCHMARK(BM_ScoreboardQuery_ReadReply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ScoreboardCache_Read(benchmark::State& state)
{
    const std::string reply = makeReply(state.range(0) != 0);
    Refresh refresh;
    ReadBuffer in = ReadBuffer::Attach(reply.data(), int(reply.size()));
    refresh.query->ProcessResult(in);
    for (int i = 0; i < 2; ++i)
        refresh.cache->Read(*refresh.query);
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state) {
        refresh.cache->Read(*refresh.query);
        benchmark::DoNotOptimize(refresh.cache->GetEntryCount());
    }
    report(state, before);
}
BENCHMARK(BM_ScoreboardCache_Read)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
