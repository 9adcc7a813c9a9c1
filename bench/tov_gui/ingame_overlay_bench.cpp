// The in-game overlay, as every frame over a running table has it on top of
// the table's physics: the in-game layer ("InGameGUI", the program's HUD
// movie on a 2048 x 1536 display) whose pre-render lays out a four-player
// HUD, the operator-menu layer at rest, the message-box and popup-screen
// layers hidden, and the message-box handler's five channels working with
// nothing to show. The GUI root's process and pre-render over all of them,
// and the process manager's update for the channels. The competition text
// of the notify window changes once a second. Goals: under 0.2 ms of CPU
// per frame and no allocation in any frame after the warm-up (counted with
// the counting allocator). The GUI root is the process's one: run it alone
// (--benchmark_filter=InGameOverlay), or the layers of the benchmarks run
// before it are in its frames too.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/fourplayerhud.h"
#include "bench/tov_gui/guibenchengine.h"
#include "bench/tov_gui/guibenchlayers.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/Time.h"
#include "TOV_GUI/Components/TableGUILayoutComponent.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/InGameGUILayer.h"
#include "TOV_GUI/Layers/OpMenuModeLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "applet.h"
#include "base/loadrepository.h"
#include "display_manager.h"
#include "render/uploadrepository.h"
#include "scene/materialrepository.h"
#include "tests/support/allocationcount.h"
#include "user_profile.h"

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;

double s_Now = 1000.0;
double Now() { return s_Now; }

class BenchMenu : public cTOVMenuObject {};

// The standings the competition text cycles through.
const std::array<std::u16string, 4> kStandings = {u"1ST 400000", u"2ND 310000", u"3RD 205000", u"4TH 101000"};

Qv::PureUcs2 View(const std::u16string& text)
{
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(text.data()), static_cast<Qv::s32>(text.size()));
}

// The GUI on the program's configurations (as the sources give them) and its
// packed graphics, with the in-game layers as the pause menu's configuration
// gives them; the message boxes beside them; once.
struct Environment {
    Environment()
    {
        zzbench::startGuiEngine();
        PlatformLib::Time::SetClock(&Now);
        folder = (std::filesystem::temp_directory_path() / ("zzbench-overlay." + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        std::vector<std::pair<std::string, std::vector<Qv::u8>>> configs =
            zzbench::FolderMembers(std::string(ZZ_GUI_SOURCE_DIR) + "configs");
        configs.emplace_back("preinit.cfg", zzbench::Bytes("\n"));
        configs.emplace_back("bench_ingame.cfg",
                             zzbench::Bytes("InGameGUI = { Class = cInGameGUILayer2 Priority = 1\n"
                                            "  HandlerClass = cInGameGUIHandler SupportOrientationChange = 0\n"
                                            "  ClearDepthBuffer = 1 BackgroundMovie = ingame_hud.cfg }\n"
                                            "OpMenuLayer = { Class = cOpMenuModeLayer Priority = 8 }\n"));
        std::error_code error;
        std::filesystem::copy_file(std::string(ZZ_PROGRAM_DATA_DIR) + "gui.qvp", folder + "/gui.qvp",
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error || !zzbench::WritePackage(folder + "/gui_cfg.qvp", configs))
            return;
        gApplet.SetGameDataPath(Qv::PureString((folder + "/").c_str()));
        displayManager.m_Width = 2048;
        displayManager.m_Height = 1536;
        displayManager.m_HudScale1 = 512;
        displayManager.m_HudScale2 = 512;
        userProfile.setCompetitionNotifyEnabled(true);
        cInGameHudTable::Set(&game.table);
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);
        menu = new BenchMenu;
        menu->CreateFrom(Qv::PureString("bench_ingame.cfg"));
        menu->addTo(load);
        menu->initialize(upload);
        menu->upload();
        menu->postInitialize();

        zzbench::AddMessageBoxLayers();
        messageBoxes = cGUIMsgBoxHandler::Get();

        layer = dynamic_cast<cInGameGUILayer2*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InGameGUI")).get());
        opMenu = dynamic_cast<cOpMenuModeLayer*>(
            GUI::gGUI.GetGUILayerByName(Qv::PureString(cOpMenuModeLayer::LayerName)).get());
        if (!layer || !opMenu)
            return;
        layer->Activate();
        for (int i = 0; i < 120 && layer->GetState() != cBasicGUILayer::StateActive; ++i)
            frame();
        cInGameGUIHandler* handler = layer->GetInGameHandler();
        ok = layer->GetState() == cBasicGUILayer::StateActive && handler && handler->GetHudLayout() &&
             !handler->GetHudLayout()->IsInert() && handler->GetHudLayout()->GetTable() == &game.table;
    }
    ~Environment()
    {
        for (int i = 0; i < cGUIMsgBoxInstance::ChannelCount; ++i)
            messageBoxes->GetChannel(i)->Cancel();
        delete messageBoxes;
        PlatformLib::gProcessManager.Update();
        cInGameHudTable::Set(nullptr);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // One frame of the overlay, then the table's change for the next one.
    void frame()
    {
        s_Now += kFrameTime;
        PlatformLib::gProcessManager.Update();
        menu->process(kFrameTime);
        menu->prerender();
        game.step(frames);
        if (frames % 60 == 0) {
            game.table.competitionText = View(kStandings[size_t(frames / 60) % kStandings.size()]);
            ++game.table.competitionUpdates;
        }
        ++frames;
    }

    std::string folder;
    bool ok = false;
    long frames = 0;
    zzbench::FourPlayerTable game;
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    BenchMenu* menu = nullptr;
    cInGameGUILayer2* layer = nullptr;
    cOpMenuModeLayer* opMenu = nullptr;
    cGUIMsgBoxHandler* messageBoxes = nullptr;
};

Environment* s_Environment = nullptr;

Environment& Env()
{
    if (!s_Environment) {
        s_Environment = new Environment;
        // As the program ends: the handler and the HUD's table, then the GUI,
        // then the materials while the engine's statics are still there.
        std::atexit([] {
            delete s_Environment;
            GUI::gGUI.Shutdown();
            PlatformLib::Time::SetClock(nullptr);
            Qv::MaterialRepository::shutdown();
        });
    }
    return *s_Environment;
}

void BM_InGameOverlayFrame(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the in-game layer did not come up with its HUD on the program's packages");
        return;
    }
    // The competition text opens on its first update; a few of them pass.
    env.game.table.competitionActive = true;
    for (int i = 0; i < 300; ++i)
        env.frame();
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        env.frame();
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    cInGameGUIHandler* handler = env.layer->GetInGameHandler();
    // The competition text shows (kind 3); the layer's pre-render laid the
    // HUD out: where the first player's arrow stands on the bar (0 to 1).
    state.counters["notify_kind"] = handler->GetNotifyKind();
    state.counters["arrow0"] = handler->GetHudLayout()->GetArrowProgress(0);
    if (allocations != 0)
        state.SkipWithError("a frame of the in-game overlay allocated");
    if (env.messageBoxes->IsActive())
        state.SkipWithError("a message-box channel shows something");
    if (env.opMenu->IsActive())
        state.SkipWithError("the operator-menu layer is active");
}
BENCHMARK(BM_InGameOverlayFrame)->Unit(benchmark::kMicrosecond);

// The same frame while the table's operator menu is open (mode 1): the
// operator-menu layer is active with the HUD's four icons bound as its
// buttons, the notify window is gone.
void BM_InGameOverlayOperatorMenuFrame(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the in-game layer did not come up with its HUD on the program's packages");
        return;
    }
    env.game.table.opMode = 1;
    env.opMenu->Activate(0);
    for (int i = 0; i < 60; ++i)
        env.frame();
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        env.frame();
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    const bool bound = env.opMenu->IsBound();
    state.counters["icons_bound"] = bound ? 1 : 0;
    env.opMenu->Deactivate(0);
    env.game.table.opMode = 0;
    env.frame();
    if (allocations != 0)
        state.SkipWithError("a frame of the in-game overlay allocated");
    if (!bound)
        state.SkipWithError("the operator-menu layer did not bind the HUD's icons");
}
BENCHMARK(BM_InGameOverlayOperatorMenuFrame)->Unit(benchmark::kMicrosecond);

} // namespace
