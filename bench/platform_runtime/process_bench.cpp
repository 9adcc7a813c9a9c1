// Cost of one process-manager update, which runs every frame: with 10, 100
// and 1000 registered processes that are idle (working, nothing to do) or
// sleeping. Includes the clock reading of the update.
#include <benchmark/benchmark.h>

#include <vector>

#include "Process/PlatformLib/Process.h"
#include "Process/PlatformLib/ProcessManager.h"

namespace {

struct ProcessBenchIdle : public PlatformLib::Process {
    ProcessBenchIdle() : Process("idle", true) {}
    bool OnWork(double) override { return false; }
};

// Registers n idle processes and steps them into Work; cancels them at the end.
class ProcessBenchSet {
public:
    explicit ProcessBenchSet(int n, bool sleeping)
    {
        for (int i = 0; i < n; ++i)
            m_Processes.emplace_back(new ProcessBenchIdle());
        PlatformLib::gProcessManager.Update();
        if (sleeping)
            for (auto& p : m_Processes)
                p->Sleep(1.0e9);
    }
    ~ProcessBenchSet()
    {
        for (auto& p : m_Processes)
            p->Cancel();
        for (int i = 0; i < 4; ++i)
            PlatformLib::gProcessManager.Update();
    }

private:
    std::vector<PlatformLib::RCOReference<ProcessBenchIdle>> m_Processes;
};

void BM_ProcessManager_Update_Idle(benchmark::State& state)
{
    ProcessBenchSet set(int(state.range(0)), false);
    for (auto _ : state)
        PlatformLib::gProcessManager.Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProcessManager_Update_Idle)->Arg(10)->Arg(100)->Arg(1000);

void BM_ProcessManager_Update_Sleeping(benchmark::State& state)
{
    ProcessBenchSet set(int(state.range(0)), true);
    for (auto _ : state)
        PlatformLib::gProcessManager.Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProcessManager_Update_Sleeping)->Arg(10)->Arg(100)->Arg(1000);

} // namespace
