// The message boxes at rest, as every frame of the menus and of a table
// has them: the handler's five channels with nothing to show (their work in
// the process manager's update) and the message-box and popup-screen layers
// hidden (the GUI root's process and pre-render over both). Goal: no
// allocation in any frame (counted with the counting allocator); the CPU
// time per frame is reported.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchlayers.h"

#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/Time.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "tests/support/allocationcount.h"

namespace {

double s_Now = 1000.0;
double Now() { return s_Now; }

void BM_IdleMessageBoxes(benchmark::State& state)
{
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    PlatformLib::Time::SetClock(&Now);
    GUI::gGUI.Shutdown();
    zzbench::AddMessageBoxLayers();
    cGUIMsgBoxHandler* handler = cGUIMsgBoxHandler::Get();
    const auto frame = [] {
        s_Now += 1.0 / 60.0;
        PlatformLib::gProcessManager.Update();
        GUI::gGUI.Process(1.0f / 60.0f);
        GUI::gGUI.PreRender();
    };
    // The channels start working on their first updates.
    for (int i = 0; i < 10; ++i)
        frame();
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        frame();
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    if (allocations != 0)
        state.SkipWithError("an idle frame allocated");
    if (handler->IsActive())
        state.SkipWithError("a channel shows something");
    for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
        handler->GetChannel(i)->Cancel();
    delete handler;
    frame();
    GUI::gGUI.Shutdown();
    PlatformLib::Time::SetClock(nullptr);
}
BENCHMARK(BM_IdleMessageBoxes);

} // namespace
