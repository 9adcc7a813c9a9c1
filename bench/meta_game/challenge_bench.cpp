// The per-frame cost of challenges: a logic of 20 challenges with 5 tasks
// each (clocks running, every task stepping once every 50 frames) against
// the same logic without them, 1000 frames per iteration, counting heap
// allocations after a warm-up (there should be none).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CFrond/Common/FREngine.h"
#include "CFrond/WYN3/Challenge.h"
#include "tests/support/allocationcount.h"
#include "tests/support/countingnew.h"

namespace {

// The host's queue order of a logic step.
const int kQueues[] = {5, 7, 6, 4, 0, 2, 3};
const float kDt = 1.0f / 60.0f;

void Frame(FREngine& engine)
{
    engine.AddTime(kDt);
    for (int queue : kQueues)
        engine.ProcessQueue(queue, kDt);
}

// The table's other logic: a few timers that keep running.
void AddBase(FREngine& engine, std::vector<Timer*>& timers)
{
    for (int i = 0; i < 20; ++i) {
        const std::string name = "Base" + std::to_string(i);
        timers.push_back(static_cast<Timer*>(engine.AddObject("Timer", name.c_str(), name.c_str(), false)));
    }
}

void BM_ChallengeFrames(benchmark::State& state)
{
    const bool withChallenges = state.range(0) != 0;
    FREngine engine(1000, 44, 0, "bench");
    std::vector<Timer*> timers;
    AddBase(engine, timers);
    std::vector<ChallengeTask*> tasks;
    if (withChallenges) {
        for (int c = 0; c < 20; ++c) {
            const std::string name = "Goal" + std::to_string(c);
            auto* goal = static_cast<Challenge*>(engine.AddObject("Challenge", name.c_str(), name.c_str(), false));
            goal->Timeout = 100000.0f;
            for (int t = 0; t < 5; ++t) {
                const std::string taskName = name + "_" + std::to_string(t);
                auto* task = static_cast<ChallengeTask*>(
                    engine.AddObject("ChallengeTask", taskName.c_str(), taskName.c_str(), false));
                task->Parent = goal;
                task->Count = Qv::s64(1) << 40;
                task->BonusTime = t == 0 ? 1.0f : 0.0f;
                tasks.push_back(task);
            }
        }
    }
    engine.PreInitialize();
    engine.InitializeGeometry();
    engine.Initialize();
    engine.PostInitialize();
    engine.Reset();
    for (Timer* timer : timers)
        timer->OnsetAlarmDelta(100000.0f);
    for (ChallengeTask* task : tasks)
        task->OnActivate();
    long frame = 0;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i, ++frame) {
            Frame(engine);
            for (size_t k = static_cast<size_t>(frame % 50); k < tasks.size(); k += 50)
                tasks[k]->OnProgress();
        }
    };
    run(200); // warm-up: queues and event stacks at their size
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        run(1000);
    const long allocations = zztest::allocationCount.load() - before;
    zztest::countAllocations = false;
    state.counters["allocs"] = static_cast<double>(allocations);
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1000.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ChallengeFrames)->Arg(0)->Arg(1)->ArgNames({"challenges"})->Unit(benchmark::kMillisecond);

} // namespace
