// The table collection grid on the program's own sample movie and icons,
// over a catalogue of owned tables and two unowned packs of three: a
// rebuild of 63 tables (the table list and the layout, as on activation and
// on a catalogue change) with the dynamic matrix and with fixed layouts,
// and the grid's frame with 64 active icons and a selected pack. Goal: no
// allocation in a frame (counted with the counting allocator; a rebuild's
// allocations are counted and reported); the CPU time per rebuild and per
// frame is reported.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"


#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Components/CollectionLayoutCreator.h"
#include "TOV_GUI/Components/TableCollectionComponent.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "table_info_holder.h"
#include "tests/support/allocationcount.h"

namespace {

// The GUI shell on the program's built packages and the grid on the sample
// movie with 64 icons, for one benchmark.
struct GridBench {
    GridBench()
    {
        zzbench::startGuiEngine();
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
        holder = new cTOVGUIParamHolder;
        GUI::gGUI.Initialize(holder);
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString("collectiongrid.cfg")));
        movie->Initialize(repository, &lib, &scene);
        grid = new cTableCollectionComponent(&group, movie, Qv::PureString("Root.Matrix"), &creator, 14);
        grid->Initialize();
        grid->CreateIconComponents(repository, lib, scene, cTableCollectionComponent::MaxCells);
        lib.Initialize(false);
        lib.Upload();
        movie->PostInitialize();
        grid->PostInitialize();
        movie->Show();
    }

    // A catalogue of owned tables with two unowned packs of three (the 2nd
    // and the 12th run of three), then the grid activated and focused on
    // the first table.
    void Start(int tables, bool dynamic, const char* layouts)
    {
        group.Deactivate();
        group.Deactivated();
        gTableInfoHolder.entries.removeAll();
        for (int i = 0; i < tables; ++i) {
            const bool pack = (i / 3) % 10 == 1;
            auto* entry = new cTableInfoBase(1000 + i);
            entry->guiIndex = i;
            entry->state = pack ? 3 : 6;
            entry->owned = !pack;
            entry->purchaseGroup = pack ? static_cast<Qv::s8>(i / 3) : -1;
            gTableInfoHolder.entries.add(Qv::SharedPointer<cTableInfoBase>(entry));
        }
        gTableInfoHolder.tableCount = gTableInfoHolder.entries.getCount();
        gTableInfoHolder.OnTablesChanged();
        gActiveTableID = 1000;
        gActiveGroupID = -1;
        creator = cCollectionLayoutCreator();
        creator.m_UseDynamicMatrix = dynamic;
        if (layouts) {
            Qv::Config config;
            Qv::TextFileMessages messages;
            config.load(Qv::PureString(layouts), messages);
            creator.ReadLayouts(config, Qv::PureString("bench"));
        }
        grid->OnFocused();
        group.Activate();
    }

    ~GridBench()
    {
        group.Deactivate();
        group.Deactivated();
        movie->Hide();
        // The grid (with its icons) goes before the GUI does.
        group.m_Members.removeAll();
        delete grid;
        grid = nullptr;
        movie = Qv::SharedPointer<cGUIQVMovie>();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
        gActiveTableID = -1;
        GUI::gGUI.Shutdown();
        // The materials the icons copied go now, while the strings they
        // name still exist.
        Qv::materialRepository.releaseAll();
    }

    cTOVGUIParamHolder* holder = nullptr;
    cCollectionLayoutCreator creator;
    GUI::cGUIComponentGroup group;
    Qv::SharedPointer<cGUIQVMovie> movie;
    cTableCollectionComponent* grid = nullptr;
    Qv::LoadRepository repository;
    Qv::Fp::Scene scene;
};

// A rebuild shows every cell's icon movie again (its animation instances
// are made anew) and looks up each owned table's friends' board, both of
// which allocate: the count per rebuild is reported, not held to zero.
void Rebuild(benchmark::State& state, bool dynamic, const char* layouts)
{
    GridBench bench;
    bench.Start(63, dynamic, layouts);
    bench.grid->CreateMatrix();
    if (bench.grid->GetTableCount() != 63)
        state.SkipWithError("the grid does not show the 63 tables");
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    long long rebuilds = 0;
    for (auto _ : state) {
        bench.grid->CreateMatrix();
        ++rebuilds;
    }
    zztest::countAllocations = false;
    state.counters["cells"] = bench.grid->GetColumns() * bench.grid->GetRows();
    state.counters["allocations_per_rebuild"] =
        rebuilds ? static_cast<double>(zztest::allocationCount.load()) / static_cast<double>(rebuilds) : 0.0;
}

void BM_RebuildDynamic(benchmark::State& state) { Rebuild(state, true, nullptr); }
BENCHMARK(BM_RebuildDynamic)->Unit(benchmark::kMicrosecond);

void BM_RebuildFixed(benchmark::State& state)
{
    Rebuild(state, false, "Landscape = [ { X = 4 Y = 3 } { X = 7 Y = 7 } { X = 8 Y = 8 } ]");
}
BENCHMARK(BM_RebuildFixed)->Unit(benchmark::kMicrosecond);

void BM_FrameWith64Icons(benchmark::State& state)
{
    GridBench bench;
    bench.Start(64, true, nullptr);
    if (bench.grid->GetCellCount() != 64)
        state.SkipWithError("the grid has not 64 cells");
    // A pack selected, its background stretched; the selection's clips run
    // out before the measurement.
    const int pack = bench.grid->FindComponentByCtxID(1004);
    bench.grid->OnComponentEvent(cCollectionIconComponent::EventFocused, bench.grid->GetIcon(pack)->GetId());
    if (bench.grid->GetSelectionCount() != 3)
        state.SkipWithError("the pack is not selected");
    for (int i = 0; i < 120; ++i)
        bench.group.Update(1.0f / 60.0f);
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        bench.group.Update(1.0f / 60.0f);
    zztest::countAllocations = false;
    const long long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    if (allocations != 0)
        state.SkipWithError("a frame allocated");
}
BENCHMARK(BM_FrameWith64Icons)->Unit(benchmark::kMicrosecond);

} // namespace
