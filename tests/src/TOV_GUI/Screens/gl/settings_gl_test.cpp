// The audio settings screen drawn headless in the program's sample main menu
// with the program's layers and texts, reached through the options screen:
// its sliders show the profile's volumes and its chooser the score display's
// size, against a reference image; a slider moved writes the profile and the
// sound manager's level at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "Process/ProfileFileIO.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuChooser.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSlider.h"
#include "TOV_GUI/Screens/ZIR2/SettingsScreens.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "gui_skin.h"
#include "sfx_manager.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/testsupport.h"
#include "user_profile.h"

namespace {

std::string programData()
{
    std::string gui = ZZ_GUI_DATA_DIR;
    return gui.substr(0, gui.size() - std::string("gui/").size());
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["settings_gl_menu.cfg"] =
            readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Frames until the named screen is the active current one (two seconds at
// most); the handler, or null.
GUI::cGUIScreenHandler* WaitFor(zzgui::GuiFrameDriver& driver, cTOVScreenLayer& screens, const char* name)
{
    for (int i = 0; i < 120; ++i) {
        GUI::cGUIScreen* current = screens.GetCurrentScreen();
        if (current && current->GetName() == Qv::PureString(name) &&
            current->GetState() == GUI::cGUIScreen::StateActive)
            return current->GetHandler();
        driver.frame();
    }
    return nullptr;
}

TEST(SettingsDrawing, TheAudioSettingsOverTheProfilesVolumes)
{
    zztest::TempDir profileDir;
    setProfileFolder(Qv::PureString(profileDir.path().c_str()));
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(Packages(), 320, 240, false, true);
    if (!driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("settings_gl_menu.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    guiSkinInitialize();
    userProfile.setDefaultValues();
    userProfile.setSfxVolume(0.25f);
    userProfile.setPhysicalSfxVolume(0.5f);
    userProfile.setMusicVolume(0.75f);
    userProfile.setTableHudLayout(0x6018);
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("Main"), 0);
    driver->frames(3);
    screens->NavForward(Qv::PureString("OptionsScreen"), 0, 0);
    auto* options = dynamic_cast<cMenuScreen*>(WaitFor(*driver, *screens, "OptionsScreen"));
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->GetMenuSet()->GetPlacements().getCount(), 3);
    driver->frames(30);
    // "Audio", the first option.
    options->GetMenuSet()->GetPlacements()[0].m_Component->GenerateEvent(0);
    auto* audio = dynamic_cast<cAudioSettingsScreen*>(WaitFor(*driver, *screens, "AudioSettingsScreen"));
    ASSERT_NE(audio, nullptr);
    driver->frames(60);
    cGUIMenuList* list = audio->GetMenuSet()->GetMenu(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_Options.getCount(), 5);
    const float volumes[] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i) {
        auto* option = dynamic_cast<cGUIMenuSlider*>(list->m_Options[i]);
        ASSERT_NE(option, nullptr);
        ASSERT_NE(option->GetSlider(), nullptr) << i;
        EXPECT_FLOAT_EQ(option->GetSlider()->GetValue(), volumes[i]) << i;
    }
    auto* size = dynamic_cast<cGUIMenuChooser*>(list->m_Options[3]);
    ASSERT_NE(size, nullptr);
    ASSERT_NE(size->GetChooser(), nullptr);
    EXPECT_EQ(size->GetChooser()->GetSelectedData(), 3);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "tov_audio_settings_screen"));

    cGUISlider* music = dynamic_cast<cGUIMenuSlider*>(list->m_Options[2])->GetSlider();
    music->SetValue(0.4f);
    music->GenerateEvent(4);
    EXPECT_FLOAT_EQ(userProfile.musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(SfxManager::current().getVolume(SfxManager::VoiceMusic), 0.4f);

    gGUISkinHandler.Shutdown();
    driver.reset();
    StringTable::destroyInstance();
    userProfile.setDefaultValues();
}

} // namespace
