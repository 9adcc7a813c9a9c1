// The in-game HUD's layout, as every frame over a running table places it:
// the program's HUD movie on a 2048 x 1536 display, a four-player game
// with a score goal whose arrows keep moving along the multiplayer bar, the
// dot matrix, the icons and their touch squares, and the resume countdown
// running through its digits. Goal: no allocation in any frame (counted
// with the counting allocator); the CPU time of one layout is reported.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <cstdlib>

#include "GUI/GUI.h"
#include "GUI/Components/GUIComponent.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "Standins/MetaGame.h"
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
#include "tests/support/gui/fakehudtable.h"

namespace {

class FourPlayers : public cZoruzozMetaGame {
public:
    bool IsMultiplayLike() const override { return true; }
    Qv::s32 GetPlayersPresenceMask() const override { return 0xF; }
    int GetMemberNum() const override { return 4; }
    Qv::s64 GetScoreOf(int member) const override { return scores[member]; }
    Qv::s64 GetLeaderScore() const override { return scores[0]; }

    Qv::s64 scores[4] = {400000, 300000, 200000, 100000};
};

class FourPlayerView : public cZoruzozMetaGameInterface {
public:
    bool IsValid() const override { return true; }
    int GetMyColor() const override { return 1; }
    int GetPlayerColor(int player) const override { return player; }
    bool IsMe(int member) const override { return member == 1; }
};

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
        meta.m_MatchSettings.goal = 1000000;
        table.gameType = 2;
        table.counterNotice = true;
        table.digitScale = 0.4f;
        table.metaGame = &meta;
        table.metaInterface = &view;
        cInGameHudTable::Set(&table);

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
        ok = !hud->IsInert() && hud->GetTable() == &table;
    }
    ~Environment() { cInGameHudTable::Set(nullptr); }

    bool ok = false;
    FourPlayers meta;
    FourPlayerView view;
    Qv::LoadRepository load;
    Qv::Fp::Scene scene;
    zzgui::FakeHudTable table;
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
        // The countdown shows each digit for 64 frames, then rests.
        const long phase = frames % 256;
        env.table.digit = phase < 192 ? 3 - int(phase / 64) : -1;
        // The scores move round the goal, so the arrows never settle.
        Qv::s64& score = env.meta.scores[frames & 3];
        score = (score + 1000) % 1000000;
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
