// The table-unlock progress record: building it (the hash over its 87 bytes
// and the returned buffer), and a game end on a table whose first two steps
// are done, which changes nothing and so saves nothing. "allocations" per
// call after a warm-up: one buffer for the record, 0 for the game end.
#include <benchmark/benchmark.h>

#include <string>

#include "Process/MEK/KOREggUnlockProgressHandler.h"
#include "tests/support/allocationcount.h"
#include "base/jenkins.h"
#include "user_profile.h"

namespace {

// A loaded handler holding table 1 with steps 1 and 2 done.
void Load(cKOREggUnlockProgressHandlerImpl& handler)
{
    std::string body;
    auto put = [&](unsigned long long value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            body.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(1, 4);
    put(3, 2);
    const int states[3] = {0x83, 0x80, 0};
    for (int i = 0; i < 3; ++i) {
        put(static_cast<unsigned long long>(i + 1), 2);
        put(static_cast<unsigned long long>(states[i]), 1);
        put(2000000, 8);
        put(700000, 8);
        put(12000000, 8);
    }
    std::string bytes;
    const Qv::u64 hash = Qv::JenkinsHasher::value64(body.data(), int(body.size()));
    for (int i = 7; i >= 0; --i)
        bytes.push_back(static_cast<char>(hash >> (8 * i)));
    bytes += body;
    userProfile.m_EggUnlock.ResetToDefault();
    handler.SetProgress(0, PlatformLib::DataBuffer::Copy(bytes.data(), int(bytes.size())));
}

void eggGetSaveData(benchmark::State& state)
{
    cKOREggUnlockProgressHandlerImpl handler;
    Load(handler);
    Qv::u64 hash = 0;
    for (int i = 0; i < 10; ++i)
        benchmark::DoNotOptimize(handler.GetSaveData(false, hash));
    long allocations = 0;
    for (auto _ : state) {
        const long before = zztest::allocationCount.load();
        zztest::countAllocations = true;
        PlatformLib::PPtr<PlatformLib::DataBuffer> record = handler.GetSaveData(false, hash);
        zztest::countAllocations = false;
        allocations += zztest::allocationCount.load() - before;
        benchmark::DoNotOptimize(record.Get());
    }
    state.counters["allocations"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(eggGetSaveData);

void eggUnchangedGameEnd(benchmark::State& state)
{
    cKOREggUnlockProgressHandlerImpl handler;
    Load(handler);
    for (int i = 0; i < 10; ++i)
        handler.OnSingleGameEnd(1, 100);
    long allocations = 0;
    for (auto _ : state) {
        const long before = zztest::allocationCount.load();
        zztest::countAllocations = true;
        handler.OnSingleGameEnd(1, 100);
        zztest::countAllocations = false;
        allocations += zztest::allocationCount.load() - before;
    }
    state.counters["allocations"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(eggUnchangedGameEnd);

} // namespace
