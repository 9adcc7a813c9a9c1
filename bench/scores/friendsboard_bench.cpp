// The friends' board as a fetch fills it: a cache of 128 rows from the
// server (ties among them) of which the first 101 are copied with their
// names fitted to 32 characters and sorted, and a local score of the player merged into a
// board of 100 rows. Neither allocates once the board exists.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Process/FriendsLBInfoHolder.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
// The program's allocation counters (the counting operators are defined
// once, in the achievements benchmark).
#include "tests/support/allocationcount.h"

namespace {

struct ServerRow {
    long long id;
    long long score;
    int rank;
    std::string name;
};

std::vector<ServerRow> Rows(int count)
{
    std::vector<ServerRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({1000 + i, 50000 - (i / 3) * 100, i + 1, "Friend number " + std::to_string(i) + " of the board"});
    return rows;
}

void BM_FriendsBoardFromOneHundredTwentyEightRows(benchmark::State& state)
{
    const std::vector<ServerRow> rows = Rows(128);
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> cache(new PlatformLib::ScoreboardCache());
    cache->Create(int(rows.size()), int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        cache->SetEntry(unsigned(i), PlatformLib::OnlineID(rows[i].id), rows[i].rank, rows[i].name.c_str(),
                        rows[i].score);
    Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
    data->m_ViewID = 1;
    const PlatformLib::OnlineID player(1050);
    zztest::countAllocations = true;
    const long long before = zztest::allocationCount.load();
    for (auto _ : state) {
        data->Update(*cache, player, false);
        benchmark::DoNotOptimize(data->m_OwnIndex);
    }
    zztest::countAllocations = false;
    const double allocations = static_cast<double>(zztest::allocationCount.load() - before);
    state.counters["allocations_per_fill"] = benchmark::Counter(allocations / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FriendsBoardFromOneHundredTwentyEightRows);

void BM_LocalScoreIntoABoardOfOneHundred(benchmark::State& state)
{
    Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
    for (int i = 0; i < 100; ++i)
        data->Add(PlatformLib::OnlineID(1000 + i), 100000 - i * 10, i + 1, Qv::PureUcs2());
    const PlatformLib::OnlineID player(1099);
    data->FindOwnIndex(player.GetID());
    const Qv::u16 me[] = {'M', 'e'};
    long long score = 0;
    zztest::countAllocations = true;
    const long long before = zztest::allocationCount.load();
    for (auto _ : state) {
        // The player climbs to the top and starts again from the bottom.
        score = score >= 100010 ? 0 : score + 1000;
        if (score == 0)
            data->m_Entries[data->m_OwnIndex].m_Score = 0;
        benchmark::DoNotOptimize(data->UpdateUserScore(score, player, Qv::PureUcs2(me, 2), false));
    }
    zztest::countAllocations = false;
    const double allocations = static_cast<double>(zztest::allocationCount.load() - before);
    state.counters["allocations_per_score"] = benchmark::Counter(allocations / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LocalScoreIntoABoardOfOneHundred);

} // namespace
