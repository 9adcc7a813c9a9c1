// The controls tutorial while a box waits for the player, as most of its
// frames are: the layer's running frame places the fifteen dummies from the
// camera and the player's HUD layout, the blend stands at its end (so no
// material parameter is written) and the marks' changer rests; the movie's
// pre-render step follows. On the program's own tutorial movie. Goal: no
// allocation in any frame (counted with the counting allocator); the CPU
// time per frame is reported.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <cstdlib>

#include "GUI/GUI.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUIMsgBoxProcess.h"
#include "TOV_GUI/Screens/ZIR2/TutorialLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/loadrepository.h"
#include "display_manager.h"
#include "render/bitmaprepository.h"
#include "scene/materialrepository.h"
#include "tests/support/allocationcount.h"

namespace {

struct Environment {
    Environment()
    {
        zzbench::startGuiEngine();
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
        displayManager.m_Width = 320;
        displayManager.m_Height = 240;
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);
        layer = new cTutorialLayer;
        layer->SetLayerName(Qv::PureString("Tutorial"));
        layer->SetLandscapeMovie(Qv::String("tutorial.cfg"));
        layer->SetPortraitMovie(Qv::String("tutorial_p.cfg"));
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        layer->Initialize(load, &lib);
        lib.Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        lib.Upload();
        layer->PostInitialize();
        GUI::gGUI.AddGUILayer(layer);
        layer->Activate(Qv::PureString("Button"));
        // Until the first box waits.
        for (int i = 0; i < 10; ++i)
            Frame();
        const cGUIQVMovieNodeOwner& plunger =
            layer->GetHandler().m_Nodes[cTutorialLayerHandler::NodeDummyPlunger];
        ok = layer->GetState() == cTutorialLayer::StateRunning &&
             layer->GetHandler().m_Step == cTutorialLayerHandler::StepWaiting && layer->GetCamera() &&
             plunger.IsValid() && plunger.AsSpace();
    }

    void Frame()
    {
        layer->Process(1.0f / 60.0f);
        layer->PreRender();
    }

    bool ok = false;
    Qv::LoadRepository load;
    cTutorialLayer* layer = nullptr;
};

Environment* s_Environment = nullptr;

Environment& Env()
{
    if (!s_Environment) {
        s_Environment = new Environment;
        std::atexit([] {
            s_Environment->layer->Destroy();
            PlatformLib::gProcessManager.Update();
            delete cGUIMsgBoxHandler::GetIfCreated();
            delete s_Environment;
            GUI::gGUI.Shutdown();
            Qv::MaterialRepository::shutdown();
        });
    }
    return *s_Environment;
}

void BM_TutorialWaitingFrame(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the tutorial did not come up on the program's tutorial movie");
        return;
    }
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        env.Frame();
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    if (allocations != 0)
        state.SkipWithError("a waiting frame of the tutorial allocated");
    if (env.layer->GetHandler().m_Step != cTutorialLayerHandler::StepWaiting)
        state.SkipWithError("the tutorial left its box");
}
BENCHMARK(BM_TutorialWaitingFrame)->Unit(benchmark::kMicrosecond);

} // namespace
