// A menu screen's frame (process and pre-render of the GUI root, nothing
// drawn) on the program's own button, chooser and slider models: four menu
// buttons, a chooser and a slider in its pool, its menu set switching
// between two menus every 30 frames (all six shown, then two buttons and the
// chooser), each change waiting for the shown components' exit. Goal: after
// the first round of changes no allocation in any frame (counted with the
// counting allocator) over 3,000 frames; the CPU time per frame is reported.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"
#include "bench/tov_gui/guibenchlayers.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "applet.h"
#include "base/loadrepository.h"
#include "display_manager.h"
#include "render/uploadrepository.h"
#include "tests/support/allocationcount.h"

// The bench's menu screen: the chooser and the slider show and write its
// "Speed" and "Volume".
class cBenchMenuScreen : public cMenuScreen {
    RTI_DECLARE_CLASS(cBenchMenuScreen)
public:
    // Starts at 1, the UserData of the first option in kChooser.
    int m_Speed = 1;
    float m_Volume = 0.5f;

protected:
    // Defined further down, after the interface macros, because its body needs tGUIMenuInterface
    // for this class.
    cGUIMenuInterface* CreateMenuInterface() override;
};
GUI_MENU_INTERFACE_DECLARE(cBenchMenuScreen)

RTI_DEFINE_CLASS(cBenchMenuScreen)
void cBenchMenuScreen::InitClass(cClassRTIBase* rti, cBenchMenuScreen* p)
{
    rti->AddParent<cMenuScreen>(p);
    // "Speed" and "Volume" are the names the menu set gives after "Property =", and each is bound
    // to the address of a member of p. A name changed here has to be changed in kChooser or
    // MenuSet too.
    rti->AddProperty(RTIProperty("Speed", &p->m_Speed));
    rti->AddProperty(RTIProperty("Volume", &p->m_Volume));
}
GUI_MENU_INTERFACE_DEFINE(cBenchMenuScreen)

cGUIMenuInterface* cBenchMenuScreen::CreateMenuInterface() { return new tGUIMenuInterface<cBenchMenuScreen>(this); }

namespace {

// Half a second at 1/60 s per frame. Within it the old components must have left and the new menu
// must be fully shown, or the first round never sees its count of active components.
constexpr int kFramesPerMenu = 30;
// With 30 frames per menu this makes 100 menu changes in the measured loop.
constexpr int kFrames = 3000;

class BenchMenu : public cTOVMenuObject {};

// Gives one button node, named Menu01 to Menu04 for n from 1 to 4. The zero is fixed text, so n is
// meant to be a single digit.
std::string Button(int n)
{
    return "    Menu0" + std::to_string(n) +
           " = { Class = cGUIQVModelNode File = menubutton.qvm\n"
           "      Caption = { Class = cGUIQVDynamicTextNode Rectangle = CaptionRect Font = gui_sans.fnt HAlign = 2 "
           "ToUpperCase = 1 }\n"
           "      Anim = { Class = cGUIQVAnimNode File = menubutton_anim.qva }\n"
           "      Area = { Class = cGUIQVRectangleAreaNode Rectangle = AreaRect } }\n";
}

// One chooser and one slider, which with the four buttons make the six components the environment
// asks for. The text is indented to sit inside the Buttons group and closes only its own braces.
const char* const kValueWidgets = R"(    Chooser01 = { Class = cGUIQVModelNode File = chooser_sample.qvm
      Name = { Class = cGUIQVStaticTextNode Rectangle = ChooserNameRect Text = "CHOOSER_SAMPLE_NAME" Font = gui_sans.fnt FontSize = 24 HAlign = 4 }
      Option = { Class = cGUIQVDynamicTextNode Rectangle = ChooserNameRect Font = gui_sans.fnt FontSize = 24 }
      TopText = { Class = cGUIQVDynamicTextNode Rectangle = ChooserTopRect Font = gui_sans.fnt }
      Anim = { Class = cGUIQVAnimNode File = chooser_sample_clips.qva } }
    Slider01 = { Class = cGUIQVModelNode File = slider.qvm
      Caption = { Class = cGUIQVDynamicTextNode Rectangle = SliderCaptionRect Font = gui_sans.fnt FontSize = 24 HAlign = 4 }
      Anim = { Class = cGUIQVAnimNode File = slider_anim.qva }
      ScrollAnim = { Class = cGUIQVAnimNode File = slider_scroll.qva }
      SlideArea = { Class = cGUIQVRectangleAreaNode Rectangle = SliderArea } }
)";

// Used in both menus, so the chooser is the component they share besides two of the buttons. The
// two Options and the two NumericOptions are written in matching number.
const char* const kChooser = R"({ Class = cGUIMenuChooser Caption = CHOOSER_SAMPLE_NAME Target = cBenchMenuScreen
            Property = Speed
            Options = [ { Key = CHOOSER_SAMPLE_SLOW UserData = 1 } { Key = CHOOSER_SAMPLE_FAST UserData = 2 } ]
            NumericOptions = [ 1000 2500 ] })";

// The first list holds four buttons, the chooser and the slider, six in all; the second holds two
// buttons and the chooser, three in all. The benchmark recognizes each menu by these totals, so a
// changed list needs a changed test.
std::string MenuSet()
{
    std::string buttons;
    // The blank at the end of each entry separates it from the next one and from the chooser that
    // follows.
    for (const char* caption : {"PLAY", "HOWTOPLAY", "CONTINUE", "MBOK"})
        buttons += std::string("{ Class = cGUIMenuButton Caption = ") + caption + " Command = 4 } ";
    return std::string("MenuSet = { Class = cGUIMenuSet FirstDummy = 1 DummyNum = 8 DummyNumP = 8 AlignCenter = 0\n"
                       "        DummyNameFormat = \"Dummy0%n\"\n"
                       "        Menu = [ { Class = cGUIMenuList Options = [ ") +
           buttons + kChooser +
           " { Class = cGUIMenuSlider Caption = MENU_SAMPLE_VOLUME Target = cBenchMenuScreen Property = Volume } ] }\n"
           "          { Class = cGUIMenuList Options = [ { Class = cGUIMenuButton Caption = PLAY Command = 4 } "
           "{ Class = cGUIMenuButton Caption = MBOK Command = 4 } " +
           kChooser + " ] } ] }";
}

struct Environment {
    Environment()
    {
        zzbench::startGuiEngine();
        folder = (std::filesystem::temp_directory_path() / ("zzbench-menuscreen." + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        std::vector<std::pair<std::string, std::vector<Qv::u8>>> configs =
            zzbench::FolderMembers(std::string(ZZ_GUI_SOURCE_DIR) + "configs");
        configs.emplace_back("preinit.cfg", zzbench::Bytes("\n"));
        configs.emplace_back("bench_bg.cfg", zzbench::Bytes("Root = { Class = cGUIQVModelNode File = kor_collection_screen.qvm\n"
                                                            "  Home = { Class = cGUIQVGroupNode }\n"
                                                            "  Back = { Class = cGUIQVGroupNode } }\n"));
        // The movie is put together in nesting order: the root and the Buttons group are opened,
        // the four buttons and the two value widgets go in, and the last line closes both.
        std::string movie = "Root = { Class = cGUIQVModelNode File = kor_collection_screen.qvm\n"
                             "  Buttons = { Class = cGUIQVGroupNode\n";
        for (int n = 1; n <= 4; ++n)
            movie += Button(n);
        // The explicit std::string is needed because two plain character pointers cannot be added.
        movie += std::string(kValueWidgets) + "  } }\n";
        configs.emplace_back("bench_menu_screen.cfg", zzbench::Bytes(movie));
        // The closing braces after MenuSet end the handler, the Menu screen and the layer, in that
        // order; MenuSet closes its own.
        configs.emplace_back(
            "bench_menu.cfg",
            zzbench::Bytes("Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }\n"
                           "  RenderToPrimary = 1 BackgroundMovie = bench_bg.cfg\n"
                           "  Menu = { Movie = bench_menu_screen.cfg\n"
                           "    Handler = { Class = cBenchMenuScreen UseBackButton = 0 UseHomeButton = 0\n      " +
                           MenuSet() + " } } }\n"));
        std::error_code error;
        std::filesystem::copy_file(std::string(ZZ_PROGRAM_DATA_DIR) + "gui.qvp", folder + "/gui.qvp",
                                   std::filesystem::copy_options::overwrite_existing, error);
        // After a failed copy the package is not written at all, and the constructor returns
        // before it touches the GUI.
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
        // The handler is fetched before the screen is activated, and each step passes a null on,
        // so a missing layer, screen or handler ends as a null screen.
        GUI::cGUIScreen* shown = screens ? screens->GetScreenByName(Qv::PureString("Menu")) : nullptr;
        screen = shown ? dynamic_cast<cBenchMenuScreen*>(shown->GetHandler()) : nullptr;
        // This counts the whole pool of components, shown or not: four buttons, a chooser and a
        // slider. The screen is activated only if all six were found.
        ok = screen != nullptr && screen->GetComponents().getCount() == 6;
        if (ok)
            screens->Activate(Qv::PureString("Menu"), 0);
    }

    std::string folder;
    bool ok = false;
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    BenchMenu* menu = nullptr;
    cTOVScreenLayer* screens = nullptr;
    cBenchMenuScreen* screen = nullptr;
};

Environment& Env()
{
    // Built on the first call and never deleted, so the GUI is not torn down among the static
    // destructors at exit.
    static Environment* environment = new Environment;
    return *environment;
}

void Frame(Environment& env, long frame)
{
    // Frame 0 asks for no change, as the first menu is already up. After that frame 30 asks for
    // menu 1, frame 60 for menu 0 and frame 90 for menu 1. The request comes before process, so
    // the same frame already works on it.
    if (frame > 0 && frame % kFramesPerMenu == 0)
        env.screen->ActivateMenu(int((frame / kFramesPerMenu) % 2));
    env.menu->process(1.0f / 60.0f);
    env.menu->prerender();
}

// Counts the components active at this moment. During a change the number can match neither menu,
// since the old components are still on their way out.
int ActiveComponents(const cMenuScreen& screen)
{
    int n = 0;
    for (Qv::s32 i = 0; i < screen.GetComponents().getCount(); ++i)
        n += screen.GetComponents()[i]->IsActive() ? 1 : 0;
    return n;
}

void BM_MenuScreenChangingMenus(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the bench's menu screen could not be made");
        return;
    }
    // Runs on from the warm-up into the measured loop, so the rhythm of the changes is not broken:
    // the first measured frame is 120, which asks for menu 0 (120 / 30 = 4, an even number).
    long frame = 0;
    // The first round: menu 0, menu 1 and menu 0 again, each laid out.
    bool laidOut[2] = {false, false};
    // 120 frames with changes at 30, 60 and 90. Each flag stays set once its total has been seen,
    // because the frames in between may show other totals.
    for (; frame < 4 * kFramesPerMenu; ++frame) {
        Frame(env, frame);
        const int active = ActiveComponents(*env.screen);
        laidOut[0] = laidOut[0] || active == 6;
        laidOut[1] = laidOut[1] || active == 3;
    }
    // Without this test a screen that never changed its menu would still give a good time and no
    // allocations.
    if (!laidOut[0] || !laidOut[1]) {
        state.SkipWithError("the menus do not take their turns");
        return;
    }
    // Reset only now, so that building the screen and the first layouts of both menus stay out of
    // the count.
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        Frame(env, frame++);
    zztest::countAllocations = false;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(zztest::allocationCount.load()), benchmark::Counter::kAvgIterations);
    // Counted from frame 0 with the warm-up included: 3120 frames / 30 = 104.
    state.counters["menu_changes"] = double(frame / kFramesPerMenu);
}
// The fixed count gives every run the same 3000 frames, and so the same number of menu changes to
// compare.
BENCHMARK(BM_MenuScreenChangingMenus)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

} // namespace
