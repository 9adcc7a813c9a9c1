// The leaderboard screen's frame (process and pre-render of the GUI root,
// nothing drawn) on the program's own leaderboard movie with three
// categories over viewers of 40 fixed rows, while the category dial keeps
// turning (a new turn as soon as the last one rests): three list boxes of
// eight rows are laid out, clipped and filled as they slide. Goals: under
// 1 ms of CPU per frame and, after the first turns, no allocation in any
// frame (counted with the counting allocator).
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "Process/PlatformLib/Net/ScoreboardCache.h"
#include "TOV_GUI/Screens/ZIR2/ScoreboardViewer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/LBScreen.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "applet.h"
#include "base/loadrepository.h"
#include "display_manager.h"
#include "render/uploadrepository.h"
#include "tests/support/allocationcount.h"
#include "tests/support/fixedscoreboardviewer.h"

namespace {

class BenchMenu : public cTOVMenuObject {};

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<Qv::u8> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<Qv::u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Environment {
    Environment()
    {
        zzbench::startGuiEngine();
        // Installed before the menu is created, so the screen finds it when it asks for viewers.
        // The argument is ignored: whatever category asks, it gets a new viewer made with the same
        // values.
        cZoruzozScoreboardViewerBase::SetFactoryForTest(
            [](int) {
                return PlatformLib::PPtr<cZoruzozScoreboardViewerBase>(
                    new testsupport::FixedScoreboardViewer(40, 250000LL, "Player number "));
            });
        folder = (std::filesystem::temp_directory_path() / ("zzbench-lbscreen." + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        std::vector<std::pair<std::string, std::vector<Qv::u8>>> configs;
        // Each file goes into the package under its bare name, without its folder, which is how
        // the movies and the menu below refer to one another.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            configs.emplace_back(entry.path().filename().string(), FileBytes(entry.path()));
        configs.emplace_back("preinit.cfg", zzbench::Bytes("\n"));
        configs.emplace_back("bench_bg.cfg", zzbench::Bytes("Root = { Class = cGUIQVModelNode File = lb_screen.qvm\n"
                                                            "  Home = { Class = cGUIQVGroupNode }\n"
                                                            "  Back = { Class = cGUIQVGroupNode } }\n"));
        // "Screens" and "LBScreen" are looked up by name later, and A, B and C are the three
        // categories the benchmark insists on. Adding one here means changing that test as well.
        configs.emplace_back(
            "bench_menu.cfg",
            zzbench::Bytes("Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }\n"
                           "  RenderToPrimary = 1 BackgroundMovie = bench_bg.cfg\n"
                           "  LBScreen = { Movie = lb_screen.cfg\n"
                           "    Handler = { Class = cLBScreen UseBackButton = 0 UseHomeButton = 0 TableSwitch = \"\"\n"
                           "      A = { Class = cOnlineHighscoreData Type = 4 LBID = 5 DataRow = cPSOnlineLBDataRow }\n"
                           "      B = { Class = cOnlineHighscoreData Type = 4 LBID = 6 DataRow = cPSOnlineLBDataRow }\n"
                           "      C = { Class = cOnlineHighscoreData Superscore = 1 DataRow = cMEKOnlineLBDataRow } } } }\n"));
        // The graphics package has to stand beside the configuration package written next, because
        // the data path names a single folder. Overwriting lets a folder left with the same
        // process id be used again.
        std::error_code error;
        std::filesystem::copy_file(std::string(ZZ_PROGRAM_DATA_DIR) + "gui.qvp", folder + "/gui.qvp",
                                   std::filesystem::copy_options::overwrite_existing, error);
        ok = !error && zzbench::WritePackage(folder + "/gui_cfg.qvp", configs);
        if (!ok)
            return;
        gApplet.SetGameDataPath(Qv::PureString((folder + "/").c_str()));
        displayManager.m_Width = 320;
        displayManager.m_Height = 240;
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);
        menu = new BenchMenu;
        menu->CreateFrom(Qv::PureString("bench_menu.cfg"));
        menu->addTo(load);
        menu->initialize(upload);
        menu->upload();
        menu->postInitialize();
        screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        // From here on ok means that the screen layer exists; until now it only meant that the
        // packages were written.
        ok = screens != nullptr;
    }

    std::string folder;
    bool ok = false;
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    BenchMenu* menu = nullptr;
    cTOVScreenLayer* screens = nullptr;
    // Stays null until the benchmark has activated the screen. Frame uses it without a test, so it
    // must not be called earlier.
    cLBScreen* screen = nullptr;
};

Environment& Env()
{
    // The library may call the benchmark several times with different iteration counts, and all
    // calls share this one GUI. It is never deleted, so no teardown runs among the static
    // destructors at exit.
    static Environment* environment = new Environment;
    return *environment;
}

// One frame; a resting dial starts its next turn as the screen's own
// turns do (a turn by the player also sends the metric event).
void Frame(Environment& env)
{
    // The test comes before process, so a turn that comes to rest during one frame is followed by
    // a new one only in the next. That is why the turning share can stay a little below 1.
    if (!env.screen->IsScrolling()) {
        env.screen->OnScrollStarted();
        env.screen->GetDial()->Next();
    }
    env.menu->process(1.0f / 60.0f);
    env.menu->prerender();
}

void BM_LBScreenTurningFrame(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the bench's GUI packages could not be made");
        return;
    }
    env.screens->Activate(Qv::PureString("LBScreen"), 0);
    // Two seconds of plain frames for the screen to come in. Frame cannot be used yet, as
    // env.screen is only set below.
    for (int i = 0; i < 120; ++i) {
        env.menu->process(1.0f / 60.0f);
        env.menu->prerender();
    }
    GUI::cGUIScreen* current = env.screens->GetCurrentScreen();
    env.screen = current ? dynamic_cast<cLBScreen*>(current->GetHandler()) : nullptr;
    // A missing current screen leaves env.screen null, so the first test also protects the calls
    // on current after it.
    if (!env.screen || current->GetState() != GUI::cGUIScreen::StateActive || env.screen->GetCategoryCount() != 3) {
        state.SkipWithError("the leaderboard screen did not come up");
        return;
    }
    // Warm-up: every category turned to at least twice.
    for (int i = 0; i < 600; ++i)
        Frame(env);
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    long frames = 0;
    long turning = 0;
    long lists = 0;
    // The two reads after Frame run while allocations are counted, so they are held to the same
    // goal as the frame itself.
    for (auto _ : state) {
        Frame(env);
        ++frames;
        turning += env.screen->IsScrolling() ? 1 : 0;
        lists += env.screen->GetActiveCount();
    }
    zztest::countAllocations = false;
    // Shares of the measured frames only: 900 turning frames out of 1000 give 0.9. The test avoids
    // a division by zero.
    state.counters["turning_share"] = frames > 0 ? double(turning) / double(frames) : 0.0;
    state.counters["lists_per_frame"] = frames > 0 ? double(lists) / double(frames) : 0.0;
    // Divided by the iterations, so 5 allocations in 1000 frames show as 0.005. A value above 0 is
    // reported but does not fail the run.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(zztest::allocationCount.load()), benchmark::Counter::kAvgIterations);
}
// The iteration count is left to the library, so activation and warm-up are repeated on every
// call, outside the timed loop.
BENCHMARK(BM_LBScreenTurningFrame)->Unit(benchmark::kMicrosecond);

} // namespace
