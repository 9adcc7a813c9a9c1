// The table logic's gameplay event as the play table sends it
// (PlayTable::SendMetricEvent: the event built over the logic's texts and
// triggered) with one recording handler and the metric library's table
// source installed: time per event and allocations per event (none once
// warm). It runs inside the table's frame.
#include <benchmark/benchmark.h>

#include "Events/Vocabulary/TableEventSource.h"
#include "Events/Vocabulary/TableEvents.h"
#include "GUI/RTISystem/SQVM.h"
#include "base/system.h"
// The counting operators are defined by another source of this program.
#include "tests/support/allocationcount.h"

namespace {

struct Recorder {
    long heard = 0;
    long long params = 0;
    void On(cObjectPtr object)
    {
        ++heard;
        params += object.Cast<cWYNGameplayEvent>()->m_ParamCount;
    }
};

void BM_GameplayEvent(benchmark::State& state)
{
    static bool ready = false;
    if (!ready) {
        Qv::initializeSystem(0, nullptr);
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        ready = true;
    }
    InstallTableEventSource();
    Recorder recorder;
    auto& event = cWYNGameplayEvent::s_ClassRTI.GetEvent();
    event.RegisterEventHandler(Qv::Delegate<void(cObjectPtr)>::create<&Recorder::On>(&recorder));
    const Qv::PureString name("Ramp");
    const Qv::PureString value("Hit");
    // Warm: the thread's trigger stack has its room.
    cWYNGameplayEvent("FrondEvent", name, value, Qv::PureString(), Qv::PureString()).Trigger();
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        cWYNGameplayEvent("FrondEvent", name, value, Qv::PureString(), Qv::PureString()).Trigger();
    zztest::countAllocations = false;
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations()));
    event.UnregisterEventHandler(&recorder);
    cTableEventSource::Install(nullptr);
    benchmark::DoNotOptimize(recorder.params);
}
BENCHMARK(BM_GameplayEvent);

} // namespace
