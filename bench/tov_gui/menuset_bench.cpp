// A menu set of twelve command buttons laid out again and again on a pool of
// twelve menu buttons without movies (the layout's own work: activity,
// component choice, dummy names, entry delays, the default focus), and a
// component event routed to its option. Goal: once the first layout has run
// the menu set allocates nothing of its own: a layout allocates only the two
// key copies (caption, tooltip) each placed menu button keeps, and an event
// nothing (counted with the counting allocator); the CPU time per layout and
// per event is reported.
#include <benchmark/benchmark.h>

#include <string>

#include "GUI/RTISystem/ConfigSerializer.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuButton.h"
#include "base/config.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int kButtons = 12;

class BenchButton : public cMenuButtonComponent {
public:
    explicit BenchButton(int id) { m_Id = id; }
    void Activate() override { SetFlags(FlagActive); }
    void Deactivated() override { ClearFlags(FlagActive | FlagProcessing); }
};

class BenchHost : public cGUIMenuInterface {
public:
    cClassRTIBase* GetClass() const override { return &cGUIMenuInterface::s_ClassRTI; }
    void SetDefaultFocused(cBasicGUIComponent* component) override { focused = component; }
    int CheckOnline(cGUIMenuOption*) override { return 1; }
    int CheckTable() override { return 1; }
    void NavToScreen(const Qv::PureString&, int) override {}
    void NavBack(int) override {}
    void StartPurchase(int) override {}
    void StartGame(int param) override { games += param; }
    void OpenEula() override {}
    void OpenPrivacyPolicy() override {}
    void OpenCodeOfConduct() override {}
    void RestorePurchases() override {}
    void ManagePersonalData() override {}
    cBasicGUIComponent* focused = nullptr;
    long games = 0;
};

struct Bench {
    Bench()
    {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        std::string text = "Set = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 30 DummyNumP = 30 AlignCenter = 1 "
                           "DummyNameFormat = \"Dummy%n\" Menu = [ { Class = cGUIMenuList DefaultSelected = 3 "
                           "Options = [ ";
        for (int i = 0; i < kButtons; ++i)
            text += "{ Class = cGUIMenuButton Command = 3 Param = 1 } ";
        text += "] } ] }";
        Qv::Config config;
        Qv::TextFileMessages messages;
        config.load(Qv::PureString(text.c_str(), static_cast<Qv::s32>(text.size())), messages);
        cConfigSerializer serializer;
        serializer.SetRefusing(true);
        serializer.Create(config);
        root = serializer.GetRoots()[0];
        set = root.Cast<cGUIMenuSet>();
        set->m_MenuInterface = &host;
        for (int i = 0; i < kButtons; ++i)
            pool.add(new BenchButton(i));
    }
    ~Bench()
    {
        root.Delete();
        for (Qv::s32 i = 0; i < pool.getCount(); ++i)
            delete pool[i];
    }
    cObjectPtr root;
    cGUIMenuSet* set = nullptr;
    BenchHost host;
    Qv::DynamicArray<cBasicGUIComponent*> pool;
};

// Allocations per iteration against the allowance per iteration.
void Report(benchmark::State& state, long long allocations, long long allowance)
{
    const double iterations = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["allocations_per_iteration"] = benchmark::Counter(static_cast<double>(allocations) / iterations);
    if (allocations > allowance * static_cast<long long>(state.iterations()))
        state.SkipWithError("the menu set allocated beyond its buttons' keys");
}

void BM_MenuLayout(benchmark::State& state)
{
    Bench bench;
    bench.set->ActivateMenu(0, 0, bench.pool);
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        bench.set->ActivateMenu(0, 0, bench.pool);
        benchmark::DoNotOptimize(bench.host.focused);
    }
    zztest::countAllocations = false;
    Report(state, zztest::allocationCount.load(), 2 * kButtons);
}
BENCHMARK(BM_MenuLayout);

void BM_MenuEvent(benchmark::State& state)
{
    Bench bench;
    bench.set->ActivateMenu(0, 0, bench.pool);
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        bench.set->OnEvent(kButtons - 1, 0);
    zztest::countAllocations = false;
    benchmark::DoNotOptimize(bench.host.games);
    Report(state, zztest::allocationCount.load(), 0);
}
BENCHMARK(BM_MenuEvent);

} // namespace
