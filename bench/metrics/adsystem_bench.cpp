// The ad system's frame while an advertisement runs (state 2): the check of
// the showing provider and of the three silenced voices, every frame of a
// show. Time and allocations per frame (none): nothing on this path builds a
// text, takes a lock or touches the providers' list.
#include <benchmark/benchmark.h>

#include "AdSystem/AdSystemManager.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "base/system.h"
// The counters of the program's counting allocation operators (defined
// once, by metrics_bench.cpp).
#include "tests/support/allocationcount.h"

// A provider that always has an advertisement and never ends its show.
class cEndlessAdProvider : public cAdProviderBase {
    RTI_DECLARE_CLASS_WITH(cEndlessAdProvider, tAdProviderRTIClass)
public:
    bool IsInterstitialAdAvailable() override { return true; }
    bool IsRewardedAdAvailable() override { return true; }
    void ShowInterstitialAd() override {}
    void ShowRewardedAd() override {}
};
RTI_DEFINE_CLASS_WITH(cEndlessAdProvider, tAdProviderRTIClass)
void cEndlessAdProvider::InitClass(cClassRTIBase* rti, cEndlessAdProvider* p) { rti->AddParent<cAdProviderBase>(p); }

namespace {

class cBenchOnlineConfig : public cQGSOnlineConfigBase {
public:
    Qv::String GetAdSystemConfig() override
    {
        return Qv::String("A = { Class = cEndlessAdProvider Name = A }\nB = { Class = cEndlessAdProvider Name = B }\n");
    }
    long long GetAdProviderPriority(const Qv::String&) override { return 100; }
};

void BM_AdSystemShowingFrame(benchmark::State& state)
{
    static cBenchOnlineConfig config;
    static bool ready = false;
    if (!ready) {
        Qv::initializeSystem(0, nullptr);
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        ready = true;
    }
    cQGSOnlineConfigBase::SetCurrent(&config);
    cAdSystemManagerImpl* manager = cAdSystemManagerImpl::Install();
    manager->OnOnlineConfigChanged(PlatformLib::Serializer(), PlatformLib::eTitleConfigSource(0));
    // The configuration applies, then the providers start.
    for (int i = 0; i < 3; ++i)
        manager->OnWork(1.0 / 60.0);
    // The continue's placement needs no played-games gate.
    manager->ShowRewardedAd(1);
    manager->OnWork(1.0 / 60.0);
    manager->OnWork(1.0 / 60.0);
    if (manager->GetState() != cAdSystemManagerImpl::StateShowing) {
        state.SkipWithError("the advertisement did not start");
        return;
    }
    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->OnWork(1.0 / 60.0));
    zztest::countAllocations = false;
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(zztest::allocationCount.load() - before) / static_cast<double>(state.iterations()));
    // The show ends so that a later run starts from the idle state.
    manager->GetCurrentProvider()->SetFinished(true);
    manager->OnWork(1.0 / 60.0);
    manager->OnWork(1.0 / 60.0);
    cQGSOnlineConfigBase::SetCurrent(nullptr);
}
BENCHMARK(BM_AdSystemShowingFrame);

} // namespace
