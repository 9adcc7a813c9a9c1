// The controls screen drawn headless in the program's sample main menu with
// the program's layers and texts: its choosers, sliders and default button
// over the player's settings, and the warning about vibration with the tilt
// nudge, against a reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/ControlsScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "gui_skin.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/testsupport.h"
#include "Process/ProfileFileIO.h"
#include "user_profile.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

zzgui::GuiPackages& ControlsPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        // The program's built GUI data in both packages, then the sources of
        // its configurations.
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["layers.cfg"] = readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
        p->config["controls_gl_menu.cfg"] = p->config["layers.cfg"] + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(ControlsDrawing, TheControlsScreenWithTheWarning)
{
    zztest::TempDir profileDir;
    setProfileFolder(Qv::PureString(profileDir.path().c_str()));
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(ControlsPackages(), 320, 240, false, true);
    if (!driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("controls_gl_menu.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    guiSkinInitialize();
    // The player's settings (the start of the menus reads the profile).
    userProfile.setDefaultValues();
    userProfile.setControl_nudge(18);
    userProfile.setUseRumble(true);
    userProfile.SetControl_nudgeSensitivity(0.5f);
    userProfile.SetControl_armSensitivity(0.05f);
    userProfile.SetControl_rumbleSensitivity(0.25f);
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("Main"), 0);
    driver->frames(3);
    screens->NavForward(Qv::PureString("ControlsScreen"), 0, 0);
    for (int i = 0; i < 120; ++i) {
        GUI::cGUIScreen* current = screens->GetCurrentScreen();
        if (current && current->GetName() == Qv::PureString("ControlsScreen") &&
            current->GetState() == GUI::cGUIScreen::StateActive)
            break;
        driver->frame();
    }
    GUI::cGUIScreen* current = screens->GetCurrentScreen();
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->GetName(), Qv::PureString("ControlsScreen"));
    auto* controls = dynamic_cast<cControlsScreen*>(current->GetHandler());
    ASSERT_NE(controls, nullptr);
    driver->frames(60);
    EXPECT_TRUE(controls->IsWarningShown());
    EXPECT_NE(controls->GetArmSlider(), nullptr);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "tov_controls_screen"));
    gGUISkinHandler.Shutdown();
    driver.reset();
    StringTable::destroyInstance();
    userProfile.setDefaultValues();
}

} // namespace
