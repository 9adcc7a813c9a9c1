// A menu object's frame (process and pre-render of the GUI root) while its
// screen layer switches between two screens every 10 frames: screens of a
// movie of 40 nodes on a model from our model writer, built from packages
// our package writer makes, on the application's GUI environment. Goal:
// after the first round of switches no allocation in any frame (counted
// with the counting allocator); the CPU time per frame is reported.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "applet.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "display_manager.h"
#include "modelgen.h"
#include "qvpackwriter.h"
#include "render/uploadrepository.h"
#include "tests/support/countingnew.h"

namespace {

// Used for both the model and the movie: node N7 names rectangle R7, so the two lists must be
// built from the same count.
constexpr int kNodes = 40;
constexpr int kFramesPerScreen = 10;

// Makes the layer's screens from the menu's config. menu.cfg names this class as text, so it needs
// the RTI declaration here and the definition below to be created.
class cBenchScreenHandler : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cBenchScreenHandler)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        // An entry that is no structure, or has no Movie given as text, makes no screen. A = {
        // Movie = screen_a.cfg } gives a screen called A, the name Frame later navigates to.
        if (movie && movie->isText())
            GetLayer()->AddScreen(new GUI::cGUIScreen(nullptr, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cBenchScreenHandler)
void cBenchScreenHandler::InitClass(cClassRTIBase* rti, cBenchScreenHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

class BenchMenu : public cTOVMenuObject {};

using zzbench::Bytes;
using zzbench::Model;
using zzbench::WritePackage;

// The GUI environment on the bench's packages, and the menu, once.
struct Environment {
    // Writes the packages first, then starts the GUI on them and takes the menu through its
    // loading steps in order. An early return leaves menu and screens null, so callers must test
    // ok before using either.
    Environment()
    {
        zzbench::startGuiEngine();

        // The process id keeps two runs at the same time from writing over each other's packages.
        folder = (std::filesystem::temp_directory_path() / ("zzbench-tovgui." + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        std::string screenModel;
        std::string screenNodes;
        for (int i = 0; i < kNodes; ++i) {
            // The x positions run from -2.0 for R0 in steps of 0.1 to 1.9 for R39.
            screenModel += "rectangle R" + std::to_string(i) + " 0.2 0.2 at " + std::to_string(-2.0f + 0.1f * float(i)) +
                           " 0 0\n";
            screenNodes += "  N" + std::to_string(i) + " = { Class = cGUIQVRectangleAreaNode Rectangle = R" +
                           std::to_string(i) + " }\n";
        }
        const std::string screenMovie = "Root = { Class = cGUIQVModelNode File = screen.qvm\n" + screenNodes + "}\n";
        // Both screens get the same movie text, so a switch to A and a switch to B ask for the
        // same work.
        ok = WritePackage(folder + "/gui_cfg.qvp",
                          {{"preinit.cfg", Bytes("\n")},
                           {"background.cfg", Bytes("Root = { Class = cGUIQVModelNode File = background.qvm }\n")},
                           {"screen_a.cfg", Bytes(screenMovie)},
                           {"screen_b.cfg", Bytes(screenMovie)},
                           {"menu.cfg", Bytes("Screens = { Class = cTOVScreenLayer Handler = { Class = "
                                              "cBenchScreenHandler }\n"
                                              "  RenderToPrimary = 1 BackgroundMovie = background.cfg\n"
                                              "  A = { Movie = screen_a.cfg } B = { Movie = screen_b.cfg } }\n")}}) &&
             WritePackage(folder + "/gui.qvp",
                          {{"background.qvm", Model("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n")},
                           {"screen.qvm", Model(screenModel)}});
        if (!ok)
            return;
        // The slash is added because folder has none at its end. The path must be set before
        // menu.cfg is asked for by its bare name.
        gApplet.SetGameDataPath(Qv::PureString((folder + "/").c_str()));
        displayManager.m_Width = 320;
        displayManager.m_Height = 240;
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);
        menu = new BenchMenu;
        menu->CreateFrom(Qv::PureString("menu.cfg"));
        menu->addTo(load);
        menu->initialize(upload);
        menu->upload();
        menu->postInitialize();
        // The layer goes by its key in menu.cfg. A missing layer or one of another type gives
        // null, which turns ok false.
        screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ok = screens != nullptr;
    }

    std::string folder;
    bool ok = false;
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    BenchMenu* menu = nullptr;
    cTOVScreenLayer* screens = nullptr;
};

Environment& Env()
{
    // Built on the first call and never deleted, so repeated runs of the benchmark share one menu
    // and begin with the screen the last run left.
    static Environment* environment = new Environment;
    return *environment;
}

// One frame of the menu; every kFramesPerScreen frames the other screen.
void Frame(Environment& env, long frame)
{
    // Frame 0 asks for A, 10 for B, 20 for A. The request comes before process, so the switch is
    // part of the measured frame.
    if (frame % kFramesPerScreen == 0)
        env.screens->NavToEntryPoint(Qv::PureString((frame / kFramesPerScreen) % 2 == 0 ? "A" : "B"));
    env.menu->process(1.0f / 60.0f);
    env.menu->prerender();
}

void BM_ScreenSwitchFrame(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the bench's GUI packages could not be made");
        return;
    }
    // The counter runs on from the warm-up into the measured loop, so the first measured frame is
    // 30 and switches to B.
    long frame = 0;
    // The first round: A, B and A again, every screen shown once.
    for (; frame < 3 * kFramesPerScreen; ++frame) {
        Frame(env, frame);
        GUI::cGUIScreen* current = env.screens->GetCurrentScreen();
        const char* expected = (frame / kFramesPerScreen) % 2 == 0 ? "A" : "B";
        // Checked after every warm-up frame, the switching one included: the new screen must be
        // current and active within the frame that asked for it.
        if (!current || current->GetName() != Qv::PureString(expected) || !current->IsActive()) {
            state.SkipWithError("the screen layer does not switch its screens");
            return;
        }
    }
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        Frame(env, frame++);
    // Counting stops before the counters are filled in, as storing them may itself allocate.
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(zztest::allocationCount.load()), benchmark::Counter::kAvgIterations);
    // Whole ten-frame periods, the three of the warm-up included: 1000 measured frames end at
    // frame 1030 and give 103.
    state.counters["switches"] = double(frame / kFramesPerScreen);
}
BENCHMARK(BM_ScreenSwitchFrame)->Unit(benchmark::kMicrosecond);

} // namespace
