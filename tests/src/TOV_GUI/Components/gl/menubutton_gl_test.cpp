// Menu buttons drawn headless through the frame step on the program's own
// sample movie: a default, a focused, a disabled (dimmed and grey) and an
// icon button, against a small reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "base/config.h"
#include "base/ucs2.h"
#include "drawingtest.h"
#include "support/gui/guiframedriver.h"
#include "support/testsupport.h"

namespace {

// The driver's display gets this size, so changing either number changes the screenshot that is
// compared with the reference image.
constexpr int kMenuButtonWidth = 160;
constexpr int kMenuButtonHeight = 120;

// Makes a screen of every screen node ("Movie" names its movie).
class cMenuButtonShotHandler : public cTOVScreenLayerHandler {
    // The menu configuration below picks this handler by its class name in text, so renaming the
    // class means changing that string too.
    RTI_DECLARE_CLASS(cMenuButtonShotHandler)
public:
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        const Qv::Config* keys = node.value.getStruct();
        // A node that holds no struct, or whose "Movie" is missing or not text, adds no screen.
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (movie && movie->isText())
            GetLayer()->AddScreen(new GUI::cGUIScreen(nullptr, node.name, movie->getText(), GetLayer()));
    }
};
RTI_DEFINE_CLASS(cMenuButtonShotHandler)
void cMenuButtonShotHandler::InitClass(cClassRTIBase* rti, cMenuButtonShotHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

using drawingtest::FileText;

// The program's built GUI data with the sample movie's configuration, and a
// menu whose screen layer shows it.
zzgui::GuiPackages& MenuButtonPackages()
{
    // The lambda runs on the first call only; later calls get the same packages, which are never
    // deleted.
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            const std::string bytes = FileText(entry.path());
            // The loop does not sort files by kind: each one goes into both packages under its
            // bare file name.
            p->config[entry.path().filename().string()] = bytes;
            p->graphics[entry.path().filename().string()] = bytes;
        }
        // Three steps up from the test data folder, then down into the program's sources:
        // R/tests/data/gui would lead to R/data/gui/configs.
        const std::filesystem::path configs =
            std::filesystem::path(zztest::dataPath("gui")) / ".." / ".." / ".." / "data" / "gui" / "configs";
        p->config["menubutton.cfg"] = FileText(configs / "menubutton.cfg");
        // FileText gives an empty string for a file it cannot read, so a wrong path shows up here.
        EXPECT_FALSE(p->config["menubutton.cfg"].empty());
        p->config["menubutton_shot_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = menubutton_screen.qvm }\n";
        // The node name "Buttons" is the one the test passes to Activate.
        p->config["menubutton_shot.cfg"] = "Screens = { Class = cTOVScreenLayer Handler = { Class = cMenuButtonShotHandler }\n"
                                           "  RenderToPrimary = 1 BackgroundMovie = menubutton_shot_bg.cfg\n"
                                           "  Buttons = { Movie = menubutton.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

Qv::Ucs2 Ucs2(const char* text)
{
    // The length leaves out the closing zero: "Play" is set with 4 characters.
    Qv::Ucs2 u;
    u.set(text, static_cast<Qv::s32>(std::strlen(text)));
    return u;
}

TEST(MenuButtonDrawing, DefaultFocusedDisabledAndIconButtons)
{
    zzgui::GuiFrameDriver driver(MenuButtonPackages(), kMenuButtonWidth, kMenuButtonHeight, false, true);
    if (!driver.ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("menubutton_shot.cfg")));
    ASSERT_TRUE(driver.start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("Buttons"), 0);
    driver.frame();
    GUI::cGUIScreen* screen = screens->GetCurrentScreen();
    ASSERT_NE(screen, nullptr);
    Qv::SharedPointer<cGUIQVMovie> movie = screen->GetMovie();
    ASSERT_TRUE(movie);

    GUI::cGUIComponentGroup group;
    const char* captions[4] = {"Play", "Options", "Locked", "Store"};
    std::vector<cMenuButtonComponent*> buttons;
    for (int i = 0; i < 4; ++i) {
        // Index 0 to 3 gives the movie nodes Root.Button0 to Root.Button3, which the movie must
        // have.
        const std::string path = "Root.Button" + std::to_string(i);
        buttons.push_back(new cMenuButtonComponent(&group, movie, Qv::PureString(path.c_str()), i, 0.05f * float(i),
                                                   nullptr, true));
        ASSERT_FALSE(buttons.back()->IsInert()) << i;
    }
    buttons[2]->Disable();
    group.Activate();
    for (int i = 0; i < 4; ++i)
        buttons[i]->SetCaption(Ucs2(captions[i]), true);
    buttons[3]->SetIcon(true);
    // The group is the test's own, so the test updates it by hand before each frame; 60 steps of
    // 1/60 make one second.
    for (int frame = 0; frame < 60; ++frame) {
        group.Update(1.0f / 60.0f);
        driver.frame();
    }
    // Focus comes only after that first second, and the 30 steps below give the focused button
    // another half second.
    buttons[1]->OnFocused();
    for (int frame = 0; frame < 30; ++frame) {
        group.Update(1.0f / 60.0f);
        driver.frame();
    }
    // The picture is taken only once every button has reached its done phase, so that it does not
    // depend on a half-played state.
    for (auto* button : buttons)
        ASSERT_EQ(button->GetPhase(), cMenuButtonComponent::PhaseDone);
    EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), "menubutton_states", {12, 0.01}));
    group.Deactivated();
}

} // namespace
