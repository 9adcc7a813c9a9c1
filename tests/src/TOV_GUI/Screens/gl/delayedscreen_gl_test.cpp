// A menu screen on the screens' base drawn headless in the program's
// sample main menu with the program's layers: "Second" reached forward from
// "Main" dresses the Dusk layer with its title
// ("SAMPLE_SECOND_SCREEN_TITLE"), Back and Home, and shows the info pane
// beside it, against a reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/ButtonLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "base/qvstring.h"
#include "base/wholefile.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;

zzgui::GuiPackages& DelayedScreenPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            p->graphics[entry.path().filename().string()] = bytes;
        }
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        // Every configuration of the program's GUI as the sources give it.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs")) {
            std::ifstream in(entry.path(), std::ios::binary);
            p->config[entry.path().filename().string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        {
            std::ifstream in(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg", std::ios::binary);
            p->config["layers.cfg"] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        // The program's layers (the info-pane boxes among them) with the main
        // menu's.
        p->config["das_gl_menu.cfg"] = p->config["layers.cfg"] + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(DelayedScreenDrawing, ASecondScreenWithItsTitleBackAndHome)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(DelayedScreenPackages(), 320, 240, false, true);
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("das_gl_menu.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    guiSkinInitialize();
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("Main"), 0);
    driver->frames(3);
    screens->NavForward(Qv::PureString("Second"), 0, 0);
    for (int i = 0; i < 120; ++i) {
        GUI::cGUIScreen* current = screens->GetCurrentScreen();
        if (current && current->GetName() == Qv::PureString("Second") &&
            current->GetState() == GUI::cGUIScreen::StateActive)
            break;
        driver->frame();
    }
    GUI::cGUIScreen* second = screens->GetCurrentScreen();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetName(), Qv::PureString("Second"));
    ASSERT_NE(dynamic_cast<cDelayedActivationScreen*>(second->GetHandler()), nullptr);
    driver->frames(60); // the buttons', the title's and the info pane's clips play out
    auto* pane = GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane")).get();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsActive()) << "the info pane beside the screen";
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "tov_delayed_screen_second"));

    // The screen's own context buttons go to the program's button bar.
    auto* handler = static_cast<cDelayedActivationScreen*>(second->GetHandler());
    auto* bar = dynamic_cast<cButtonLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("ButtonLayer")).get());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(handler->GetButtonSet().AddButton(1, Qv::PureString("MBCANCEL")));
    handler->ActivateButtonLayer();
    driver->frames(5);
    EXPECT_EQ(bar->GetButtonSet(), &handler->GetButtonSet());
    EXPECT_TRUE(bar->IsActive());
    handler->DeactivateButtonLayer();
    driver->frames(60);
    EXPECT_FALSE(bar->IsActive());
    gGUISkinHandler.Shutdown();
    driver.reset();
    StringTable::destroyInstance();
}

} // namespace
