// The metric events: a trigger with 0, 1 and 5 handlers (time and
// allocations per trigger; none once warm), and the metric system's Init on
// the program's own listener configuration.
#include <benchmark/benchmark.h>

#include "Events/MetricEventListener.h"
#include "Events/Vocabulary/SessionEvents.h"
#include "GUI/RTISystem/SQVM.h"
#include "Events/MetricSystem.h"
#include "applet.h"
#include "base/system.h"
// Counts the allocations of the whole program.
#include "tests/support/countingnew.h"

namespace {

// Runs after the timed loop, when state.iterations() is final. The counter is a mean per
// iteration: 500 allocations over 1000 iterations report 0.5.
void countAllocations(benchmark::State& state, long before)
{
    // Counting stops first, so that the library's own work after this point stays out of the
    // total.
    zztest::countAllocations = false;
    const double allocations = static_cast<double>(zztest::allocationCount.load() - before);
    state.counters["allocations"] = benchmark::Counter(allocations / static_cast<double>(state.iterations()));
}

struct Handler {
    long heard = 0;
    void On(cObjectPtr) { ++heard; }
};

void BM_Trigger(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Handler handlers[5];
    // Only the first count entries are registered. The array holds five, so an Arg above 5 would
    // run past it.
    for (int i = 0; i < count; ++i)
        cSessionEndEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&Handler::On>(&handlers[i]));
    // Warm: the thread's trigger stack has its room.
    cSessionEndEvent().Trigger();
    // Built once outside the loop, so that the time is the trigger's alone, without the event's
    // construction.
    const cSessionEndEvent event;
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        const_cast<cSessionEndEvent&>(event).Trigger();
    countAllocations(state, before);
    // The delegates hold addresses into this local array, so they have to go before the function
    // returns.
    for (Handler& h : handlers)
        cSessionEndEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&h);
}
BENCHMARK(BM_Trigger)->Arg(0)->Arg(1)->Arg(5);

void BM_MetricSystemInit(benchmark::State& state)
{
    // The library may enter this function several times while it looks for an iteration count. The
    // static flag keeps the start-up to one run per process.
    static bool ready = false;
    if (!ready) {
        Qv::initializeSystem(0, nullptr);
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR "/"));
        ready = true;
    }
    long listeners = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Each iteration takes a new system, so that Init starts from the same point.
            // Construction and deletion happen while the timer is paused.
            MetricSystem* system = new MetricSystem;
            state.ResumeTiming();
            system->Init();
            state.PauseTiming();
            // Read before the delete; the counter shows the last iteration's number.
            listeners = system->m_Listeners.getCount();
            delete system;
        }
        state.ResumeTiming();
    }
    state.counters["listeners"] = static_cast<double>(listeners);
}
BENCHMARK(BM_MetricSystemInit)->Unit(benchmark::kMicrosecond);

} // namespace
