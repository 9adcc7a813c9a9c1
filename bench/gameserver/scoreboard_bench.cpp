// The scoreboard service answering queries on a board of 10,000 scores:
// the top 100 (task 2, from the first rank and from the middle) and 100 rows
// around the caller (task 5, the caller at the top, the middle and the end).
// Each query runs inside a request transaction, as the server runs it. The
// setup stops when SQLite's plan for the range query does not walk the rank
// index.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "accountstore.h"
#include "scoreboards.h"

using namespace GameServerTool;

namespace {

constexpr int kRows = 10000;
constexpr uint32_t kBoard = 1;
constexpr uint32_t kEvery = 0x80000000u;

struct Board {
    std::string folder;
    AccountStore store;
    std::unique_ptr<ScoreboardService> service;
    std::vector<uint64_t> users; // users[i] has rank i + 1
    std::string error;

    Board()
    {
        char name[] = "/tmp/zz-scoreboard-bench-XXXXXX";
        if (!::mkdtemp(name)) {
            error = "no temporary folder";
            return;
        }
        folder = name;
        if (!store.open(folder + "/accounts.db", error))
            return;
        service = std::make_unique<ScoreboardService>(store);
        if (!service->open(error))
            return;
        if (service->rangeQueryPlan(false).find("USING COVERING INDEX scores_by_rank") == std::string::npos ||
            service->rangeQueryPlan(true).find("USING COVERING INDEX scores_by_group_rank") == std::string::npos) {
            error = "the range query does not use the rank index";
            return;
        }
        int64_t clock = 0;
        service->setClock([&clock] { return ++clock; });
        for (int i = 0; i < kRows; ++i) {
            uint64_t id = 0;
            if (store.registerIdentity(9, std::to_string(i), "Player" + std::to_string(i), id) ==
                AccountStore::Outcome::Failed) {
                error = "a register failed: " + store.lastError();
                return;
            }
            users.push_back(id);
        }
        store.beginRequest();
        for (int i = 0; i < kRows; ++i) {
            const uint64_t id = users[i];
            ByteWriter w;
            w.u8(6);
            w.u8(TaskSetScore);
            w.u32(kBoard);
            w.u64(id);
            w.u64(uint64_t(kRows - i) * 10); // descending: rank i + 1
            w.u32(static_cast<uint32_t>(i % 4));
            w.u8(16);
            w.raw(std::string(16, 'd'));
            if (service->handle(id, w.bytes()).result != TxResultOk) {
                error = "a score was refused: " + service->lastError();
                return;
            }
        }
        store.commitRequest();
    }

    ~Board()
    {
        service.reset();
        store.close();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};

Board& board()
{
    static Board b;
    return b;
}

void run(benchmark::State& state, uint64_t user, const std::string& request)
{
    Board& b = board();
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        b.store.beginRequest();
        const ServiceReply reply = b.service->handle(user, request);
        b.store.commitRequest();
        if (reply.result != TxResultOk || reply.body.empty() || static_cast<uint8_t>(reply.body[0]) != 100) {
            state.SkipWithError("the query did not answer 100 rows");
            return;
        }
        bytes = reply.body.size();
        benchmark::DoNotOptimize(reply);
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}

void BM_RangeOf100(benchmark::State& state)
{
    ByteWriter w;
    w.u8(6);
    w.u8(TaskRange);
    w.u32(kBoard);
    w.u32(static_cast<uint32_t>(state.range(0)));
    w.u32(100);
    w.u32(state.range(1) ? 1u : kEvery);
    w.u8(7);
    run(state, 1, w.bytes());
}
// First rank, every group and group 1; from rank 5,000.
BENCHMARK(BM_RangeOf100)->Args({1, 0})->Args({1, 1})->Args({5000, 0})->Unit(benchmark::kMicrosecond);

void BM_AroundCaller100(benchmark::State& state)
{
    Board& b = board();
    ByteWriter w;
    w.u8(6);
    w.u8(TaskAroundCaller);
    w.u32(kBoard);
    w.u32(100);
    w.u32(kEvery);
    w.u8(7);
    const size_t rank = static_cast<size_t>(state.range(0));
    run(state, rank <= b.users.size() ? b.users[rank - 1] : 0, w.bytes());
}
// The caller at rank 1, 5,000 and 10,000.
BENCHMARK(BM_AroundCaller100)->Arg(1)->Arg(5000)->Arg(kRows)->Unit(benchmark::kMicrosecond);

} // namespace
