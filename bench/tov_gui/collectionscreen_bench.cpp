// The table collection screen's frame (process and pre-render of the GUI
// root, nothing drawn) on the program's own sample movie with 50 owned
// tables in the dynamic grid, while the focus moves on to the next icon
// every frame (the player scrolling through the grid): the screen handles a
// selection every fifth frame (name voice, GUI skin, info pane). Goals:
// under 1 ms of CPU per frame and, after the first pass over the grid, no
// allocation in any frame (counted with the counting allocator).
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"
#include "bench/tov_gui/guibenchlayers.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "TOV_GUI/Components/TableCollectionComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/Collection/CollectionScreen.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "applet.h"
#include "base/loadrepository.h"
#include "display_manager.h"
#include "render/uploadrepository.h"
#include "table_info_holder.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int kTables = 50;

class BenchMenu : public cTOVMenuObject {};

// Built once and shared by every run of the benchmark. The constructor returns early when the
// packages cannot be written, so nothing but ok may be relied on until ok has been checked.
struct Environment {
    Environment()
    {
        zzbench::startGuiEngine();
        // The process id keeps two runs at the same time from overwriting each other's packages.
        folder = (std::filesystem::temp_directory_path() / ("zzbench-collection." + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        std::vector<std::pair<std::string, std::vector<Qv::u8>>> configs =
            zzbench::FolderMembers(std::string(ZZ_GUI_SOURCE_DIR) + "configs");
        configs.emplace_back("preinit.cfg", zzbench::Bytes("\n"));
        configs.emplace_back("bench_bg.cfg", zzbench::Bytes("Root = { Class = cGUIQVModelNode File = collection_screen.qvm\n"
                                                            "  Home = { Class = cGUIQVGroupNode }\n"
                                                            "  Back = { Class = cGUIQVGroupNode } }\n"));
        // The names here are tied to the code: "Screens" is looked up as a layer below,
        // "CollectionScreen" is what the benchmark activates, and bench_bg.cfg is the member added
        // just above.
        configs.emplace_back(
            "bench_menu.cfg",
            zzbench::Bytes("Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }\n"
                           "  RenderToPrimary = 1 BackgroundMovie = bench_bg.cfg\n"
                           "  CollectionScreen = { Movie = collection_screen.cfg\n"
                           "    Handler = { Class = cCollectionScreen UseBackButton = 0 UseHomeButton = 0\n"
                           "      CLC = { Class = cCollectionLayoutCreator UseDynamicMatrix = 1 } } } }\n"));
        // With an error_code the copy reports failure instead of throwing. The failure ends up in
        // ok, and the configuration package is then not written at all.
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
        // The catalogue is filled before the menu is created, so the tables are already there when
        // the screens are built.
        FillCatalogue();
        menu = new BenchMenu;
        menu->CreateFrom(Qv::PureString("bench_menu.cfg"));
        menu->addTo(load);
        menu->initialize(upload);
        menu->upload();
        menu->postInitialize();
        // The cast yields null for a missing layer as well as for one of another class, and both
        // clear ok.
        screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ok = screens != nullptr;
    }

    static void FillCatalogue()
    {
        // Starting from an empty list keeps the count at exactly kTables, which the benchmark
        // later checks against the grid.
        gTableInfoHolder.entries.removeAll();
        for (int i = 0; i < kTables; ++i) {
            // Table ids run from 100 to 149 while guiIndex runs from 0 to 49.
            auto* entry = new cTableInfoBase(100 + i);
            entry->guiIndex = i;
            entry->state = 6;
            entry->owned = true;
            gTableInfoHolder.entries.add(Qv::SharedPointer<cTableInfoBase>(entry));
        }
        // The entries are added directly, so the count is set by hand; it has to match them before
        // the change is announced.
        gTableInfoHolder.tableCount = kTables;
        gTableInfoHolder.OnTablesChanged();
        // The id of the first entry made above.
        gActiveTableID = 100;
        gActiveGroupID = -1;
    }

    std::string folder;
    bool ok = false;
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    BenchMenu* menu = nullptr;
    cTOVScreenLayer* screens = nullptr;
    // Set by the benchmark on each run once the screen is active; Frame dereferences it without a
    // check.
    cCollectionScreen* screen = nullptr;
};

Environment& Env()
{
    // Held by a pointer that is not deleted, so no destructor of the GUI objects runs at exit in
    // an order the engine's statics might not allow.
    static Environment* environment = new Environment;
    return *environment;
}

// One frame: the focus moves on to the next table's icon, then the GUI's
// frame.
void Frame(Environment& env, long frame)
{
    cTableCollectionComponent* grid = env.screen->GetGrid();
    const int cells = grid->GetCellCount();
    // An empty grid would make the modulo below divide by zero. With 50 cells, frame 49 focuses
    // the last icon and frame 50 the first again.
    if (cells > 0) {
        cCollectionIconComponent* icon = grid->GetIcon(int(frame % cells));
        grid->OnComponentEvent(cCollectionIconComponent::EventFocused, icon->GetId());
    }
    env.menu->process(1.0f / 60.0f);
    env.menu->prerender();
}

void BM_CollectionScreenScrollFrame(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the bench's GUI packages could not be made");
        return;
    }
    env.screens->Activate(Qv::PureString("CollectionScreen"), 0);
    // Activation takes several frames, so the GUI is run until the screen reports itself active,
    // for at most 240 frames, or four seconds of GUI time.
    for (int i = 0; i < 240; ++i) {
        GUI::cGUIScreen* current = env.screens->GetCurrentScreen();
        if (current && current->GetState() == GUI::cGUIScreen::StateActive)
            break;
        env.menu->process(1.0f / 60.0f);
        env.menu->prerender();
    }
    // Read again because the loop may also have run out without an active screen. A null current
    // leaves env.screen null, so the condition below stops before it dereferences current.
    GUI::cGUIScreen* current = env.screens->GetCurrentScreen();
    env.screen = current ? dynamic_cast<cCollectionScreen*>(current->GetHandler()) : nullptr;
    if (!env.screen || current->GetState() != GUI::cGUIScreen::StateActive ||
        env.screen->GetGrid()->GetTableCount() != kTables) {
        state.SkipWithError("the collection screen does not show the 50 tables");
        return;
    }
    // The index carries on from the warm-up into the measured loop, so the focus keeps its
    // sequence: the warm-up uses frames 0 to 99 and measuring starts at 100.
    long frame = 0;
    // A first pass over the whole grid.
    for (; frame < 2L * kTables; ++frame)
        Frame(env, frame);
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        Frame(env, frame++);
    // Counting stops before the counters are filled in, as adding them to the state's map
    // allocates too.
    zztest::countAllocations = false;
    // The total is divided by the iterations, so 5 allocations over 1000 frames show as 0.005;
    // anything above zero misses the goal.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(zztest::allocationCount.load()), benchmark::Counter::kAvgIterations);
    state.counters["cells"] = double(env.screen->GetGrid()->GetCellCount());
}
BENCHMARK(BM_CollectionScreenScrollFrame)->Unit(benchmark::kMicrosecond);

} // namespace
