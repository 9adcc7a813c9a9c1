// The info-pane layer over five panes, each processed every frame: the
// menu object's frame (process and pre-render of the GUI root) for 1,000
// frames after the layer has come in and turned one page, on packages our
// package and model writers make. Goal: no allocation in any of those
// frames (counted with the counting allocator); the CPU time per frame is
// reported.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "TOV_GUI/InfoPane/InfoPane.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "applet.h"
#include "base/loadrepository.h"
#include "display_manager.h"
#include "modelgen.h"
#include "qvpackwriter.h"
#include "render/uploadrepository.h"
#include "tests/support/allocationcount.h"

namespace {

// WriteContent writes this many pane entries, and the benchmark stops unless the layer reports the
// same count. Paging to index 1 below needs at least two.
constexpr int kPanes = 5;

// A pane that counts its frames and always has something to show.
class cBenchInfoPane : public cInfoPane {
    RTI_DECLARE_CLASS(cBenchInfoPane)
public:
    void Activate(int flags) override { ActivatePane(static_cast<unsigned int>(flags)); }
    void Deactivate(int flags) override { DeActivatePane(static_cast<unsigned int>(flags)); }
    // Adding to a counter allocates nothing, so an allocation in a counted frame does not come
    // from this call.
    void ProcessPane(bool, int, int) override { ++m_Calls; }
    Qv::PureUcs2 GetHeaderText() override { return Qv::PureUcs2(); }
    long m_Calls = 0;
};
// WriteContent gives this class name as plain text after "Handler =", so renaming the class means
// changing that text too; the compiler does not compare them.
RTI_DEFINE_CLASS(cBenchInfoPane)
void cBenchInfoPane::InitClass(cClassRTIBase* rti, cBenchInfoPane* p) { rti->AddParent<cInfoPane>(p); }

class BenchMenu : public cTOVMenuObject {};

using zzbench::Bytes;
using zzbench::Model;
using zzbench::WritePackage;

// Names tie the two packages together: menu.cfg points to box.cfg and pane.cfg, those point to the
// models in gui.qvp, and the touch area's DialRect is a rectangle of box.qvm. The second package
// is written only if the first one succeeded.
bool WriteContent(const std::string& folder)
{
    std::string panes;
    for (int i = 0; i < kPanes; ++i)
        panes += "  P" + std::to_string(i) + " = { Handler = cBenchInfoPane Movie = pane.cfg }\n";
    return WritePackage(folder + "/gui_cfg.qvp",
                        {{"preinit.cfg", Bytes("\n")},
                         {"box.cfg", Bytes("Root = { Class = cGUIQVModelNode File = root.qvm\n"
                                           "  PaneBox = { Class = cGUIQVModelNode File = box.qvm\n"
                                           "    TouchArea = { Class = cGUIQVGroupNode\n"
                                           "      Area = { Class = cGUIQVRectangleAreaNode Rectangle = DialRect } } } }\n")},
                         {"pane.cfg", Bytes("Root = { Class = cGUIQVModelNode File = pane.qvm }\n")},
                         {"menu.cfg", Bytes("InfoPane = { Class = cInfoPaneLayer Movie = box.cfg\n" + panes + "}\n")}}) &&
           WritePackage(folder + "/gui.qvp",
                        {{"root.qvm", Model("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n")},
                         {"box.qvm", Model("node dummy_list\nnode dummy_list_left at -4 0 0\n"
                                           "node dummy_list_right at 4 0 0\nrectangle DialRect 4 3\n")},
                         {"pane.qvm", Model("node Body\n")}});
}

void BM_InfoPaneLayerFrame(benchmark::State& state)
{
    zzbench::startGuiEngine();
    // The process id keeps two runs at the same time out of each other's folder.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("zzbench-infopane." + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    if (!WriteContent(folder)) {
        state.SkipWithError("the bench's GUI packages could not be made");
        return;
    }
    gApplet.SetGameDataPath(Qv::PureString((folder + "/").c_str()));
    displayManager.m_Width = 320;
    displayManager.m_Height = 240;
    GUI::gGUI.Initialize(new cTOVGUIParamHolder);
    {
        // Both live in this inner block, so on the normal path they are gone before the Shutdown
        // that follows it, and the menu that was handed them is deleted earlier still.
        Qv::LoadRepository load;
        Qv::UploadRepository upload;
        auto* menu = new BenchMenu;
        menu->CreateFrom(Qv::PureString("menu.cfg"));
        menu->addTo(load);
        menu->initialize(upload);
        menu->upload();
        menu->postInitialize();
        auto* layer = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane")).get());
        // The cast gives null both for a missing layer and for one of another type, so this one
        // test covers either case.
        if (!layer || layer->GetPaneCount() != kPanes) {
            state.SkipWithError("the info-pane layer was not built");
            delete menu;
            GUI::gGUI.Shutdown();
            return;
        }
        auto frame = [menu] {
            menu->process(1.0f / 60.0f);
            menu->prerender();
        };
        // In, then one page turned and settled: every list has its size.
        layer->Activate();
        // At most 600 frames of 1/60 s, ten seconds of GUI time. Running out is not reported here;
        // the state test after the page turn catches it.
        for (int i = 0; i < 600 && layer->GetState() != cInfoPaneLayer::StateShown; ++i)
            frame();
        layer->OnNextPane(true);
        for (int i = 0; i < 600 && layer->GetState() != cInfoPaneLayer::StateShown; ++i)
            frame();
        // The layer starts on pane 0, so one turn has to end on index 1. The null test comes
        // before GetIndex because there may be no current pane.
        if (layer->GetState() != cInfoPaneLayer::StateShown || !layer->GetCurrentPane() ||
            layer->GetCurrentPane()->GetIndex() != 1) {
            state.SkipWithError("the layer did not come in and page");
            delete menu;
            GUI::gGUI.Shutdown();
            return;
        }
        // Pane 0 is watched although pane 1 is the current one, so the counter shows that a pane
        // off the page is processed too. The calls made while settling are subtracted: 90 before
        // and 1090 after 1000 iterations would give 1 per frame.
        auto* first = dynamic_cast<cBenchInfoPane*>(layer->GetPane(0));
        const long callsBefore = first ? first->m_Calls : 0;
        zztest::allocationCount = 0;
        zztest::countAllocations = true;
        for (auto _ : state)
            frame();
        // Counting stops before the counters are filled in, since adding entries to that map
        // allocates.
        zztest::countAllocations = false;
        const long allocations = zztest::allocationCount.load();
        state.counters["allocations"] = static_cast<double>(allocations);
        state.counters["valid_panes"] = static_cast<double>(layer->GetValidPanes().getCount());
        // Every pane is processed once a frame.
        state.counters["pane_calls_per_frame"] = benchmark::Counter(
            static_cast<double>(first ? first->m_Calls - callsBefore : 0), benchmark::Counter::kAvgIterations);
        if (allocations != 0)
            state.SkipWithError("a frame allocated");
        layer->Deactivate();
        menu->removeFrom();
        menu->destroy();
        delete menu;
    }
    GUI::gGUI.Shutdown();
    // The error code makes a failed removal return quietly instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
// The fixed count keeps the library from calling the function again with growing counts, each of
// which would build the packages and the GUI anew.
BENCHMARK(BM_InfoPaneLayerFrame)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
