// A menu object's frame (process and pre-render of the GUI root) while its
// screen layer, with the tablet handler's Home and Back, switches between
// two menu screens on the menu screens' base every 10 frames: each visit
// waits for the right menu spot, dresses Back and Home, takes the keyboard
// focus, holds the AVC count and reports its entry. Goal: after the first
// round of switches no allocation in any frame (counted with the counting
// allocator); the CPU time per frame is reported.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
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

constexpr int kFramesPerScreen = 10;

class BenchMenu : public cTOVMenuObject {};

using zzbench::Bytes;
using zzbench::Model;
using zzbench::WritePackage;

// The GUI environment on the bench's packages, and the menu, once.
struct Environment {
    Environment()
    {
        zzbench::startGuiEngine();
        folder = (std::filesystem::temp_directory_path() / ("zzbench-delayedscreen." + std::to_string(getpid())))
                     .string();
        std::filesystem::create_directories(folder);
        const char* screen = "{ Movie = das_screen.cfg Handler = { Class = cDelayedActivationScreen } }";
        ok = WritePackage(folder + "/gui_cfg.qvp",
                          {{"preinit.cfg", Bytes("\n")},
                           {"das_bg.cfg", Bytes("Root = { Class = cGUIQVModelNode File = das_bg.qvm\n"
                                                "  Home = { Class = cGUIQVGroupNode }\n"
                                                "  Back = { Class = cGUIQVGroupNode } }\n")},
                           {"das_screen.cfg", Bytes("Root = { Class = cGUIQVModelNode File = das_screen.qvm }\n")},
                           {"menu.cfg", Bytes(std::string("Screens = { Class = cTOVScreenLayer Handler = { Class = "
                                                          "cTabletScreenLayerHandler }\n"
                                                          "  RenderToPrimary = 1 BackgroundMovie = das_bg.cfg\n"
                                                          "  A = ") +
                                              screen + "\n  B = " + screen + " }\n")}}) &&
             WritePackage(folder + "/gui.qvp",
                          {{"das_bg.qvm", Model("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n")},
                           {"das_screen.qvm", Model("rectangle Area 1 1\n")}});
        if (!ok)
            return;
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
    static Environment* environment = new Environment;
    return *environment;
}

void Frame(Environment& env, long frame)
{
    if (frame % kFramesPerScreen == 0)
        env.screens->NavToEntryPoint(Qv::PureString((frame / kFramesPerScreen) % 2 == 0 ? "A" : "B"));
    env.menu->process(1.0f / 60.0f);
    env.menu->prerender();
}

void BM_DelayedScreenSwitchFrame(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the bench's GUI packages could not be made");
        return;
    }
    long frame = 0;
    // The first round: A, B and A again, every screen shown once.
    for (; frame < 3 * kFramesPerScreen; ++frame) {
        Frame(env, frame);
        if ((frame + 1) % kFramesPerScreen != 0)
            continue;
        GUI::cGUIScreen* current = env.screens->GetCurrentScreen();
        const char* expected = (frame / kFramesPerScreen) % 2 == 0 ? "A" : "B";
        auto* handler = current ? dynamic_cast<cDelayedActivationScreen*>(current->GetHandler()) : nullptr;
        if (!handler || current->GetName() != Qv::PureString(expected) ||
            current->GetState() != GUI::cGUIScreen::StateActive || !handler->HoldsMenuSpot()) {
            state.SkipWithError("the menu screens do not take their turns");
            return;
        }
    }
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        Frame(env, frame++);
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(zztest::allocationCount.load()), benchmark::Counter::kAvgIterations);
    state.counters["switches"] = double(frame / kFramesPerScreen);
}
BENCHMARK(BM_DelayedScreenSwitchFrame)->Unit(benchmark::kMicrosecond);

} // namespace
