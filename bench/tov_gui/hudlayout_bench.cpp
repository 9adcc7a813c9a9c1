// The in-game HUD's layout, as every frame over a running table places it:
// the program's HUD movie on a 2048 x 1536 display, a four-player game
// with a score goal whose arrows keep moving along the multiplayer bar, the
// dot matrix, the icons and their touch squares, and the resume countdown
// running through its digits. Goal: no allocation in any frame (counted
// with the counting allocator); the CPU time of one layout is reported.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/fourplayerhud.h"
#include "bench/tov_gui/guibenchengine.h"

#include <cstdlib>

#include "GUI/GUI.h"
#include "GUI/Components/GUIComponent.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "TOV_GUI/Components/InGameHudTable.h"
#include "TOV_GUI/Components/TableGUILayoutComponent.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/loadrepository.h"
#include "display_manager.h"
#include "render/bitmaprepository.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "tests/support/allocationcount.h"

namespace {

class HudGroup : public GUI::cGUIComponentGroup {
public:
    void OnComponentEvent(int, int) override {}
};

// The GUI on the program's packages and the HUD on its movie, once.
struct Environment {
    Environment()
    {
        zzbench::startGuiEngine();
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
        displayManager.m_Width = 2048;
        displayManager.m_Height = 1536;
        displayManager.m_HudScale1 = 512;
        displayManager.m_HudScale2 = 512;
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);
        cInGameHudTable::Set(&game.table);

        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString("ingame_hud.cfg")));
        movie->Initialize(load, &lib, &scene);
        lib.Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        lib.Upload();
        movie->PostInitialize();
        movie->Show();
        movie->Process(0.0f);
        hud = new cTableGUILayoutComponent(&group, movie, Qv::PureString("Root"), 4);
        group.Initialize();
        group.PostInitialize();
        group.Activate();
        ok = !hud->IsInert() && hud->GetTable() == &game.table;
    }
    ~Environment() { cInGameHudTable::Set(nullptr); }

    bool ok = false;
    zzbench::FourPlayerTable game;
    Qv::LoadRepository load;
    Qv::Fp::Scene scene;
    HudGroup group;
    Qv::SharedPointer<cGUIQVMovie> movie;
    cTableGUILayoutComponent* hud = nullptr;
};

Environment* s_Environment = nullptr;

Environment& Env()
{
    if (!s_Environment) {
        s_Environment = new Environment;
        // As the program ends: the HUD, its movie and the GUI, then the
        // materials while the engine's statics are still there.
        std::atexit([] {
            delete s_Environment;
            GUI::gGUI.Shutdown();
            Qv::MaterialRepository::shutdown();
        });
    }
    return *s_Environment;
}

void BM_HudLayoutFourPlayers(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the HUD layout did not come up on the program's HUD movie");
        return;
    }
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    long frames = 0;
    for (auto _ : state) {
        env.game.step(frames);
        env.hud->UpdateLayout();
        ++frames;
    }
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    state.counters["players"] = 4;
    // Where the first player's arrow stands on the bar (0 to 1) at the end.
    state.counters["arrow0"] = env.hud->GetArrowProgress(0);
    if (allocations != 0)
        state.SkipWithError("a frame of the HUD layout allocated");
}
BENCHMARK(BM_HudLayoutFourPlayers)->Unit(benchmark::kMicrosecond);

} // namespace
