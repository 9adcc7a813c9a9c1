// The root screen of the program's sample main menu ("main_menu.cfg" and the
// program's layers, read from the sources) drawn headless: its menu set lays
// "Play" and "How to play" out on the screen model's dummies "Dummy01" and
// "Dummy03" against a reference image; choosing "Play" starts a single game
// of the active table through the menu screen's game start (the tutorial
// offer already answered, the start-game process records the start), and
// "How to play" opens the help book.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "Standins/Screens/KORTableCollectionScreen.h"
#include "Standins/StandinCalls.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSet.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "gui_skin.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "table_info_holder.h"
#include "user_profile.h"

namespace {

std::string programData()
{
    std::string gui = ZZ_GUI_DATA_DIR;
    return gui.substr(0, gui.size() - std::string("gui/").size());
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's GUI graphics as built, its GUI configurations as the
// sources give them, and one menu of the program's layers with the main
// menu's.
zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            p->graphics[entry.path().filename().string()] = ReadFile(entry.path());
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = ReadFile(entry.path());
        p->config["root_menu_gl.cfg"] =
            ReadFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg") + "\n" + p->config["main_menu.cfg"];
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

bool Recorded(const std::string& prefix)
{
    const Qv::DynamicArray<Qv::String> calls = Standins::recordedCalls();
    for (Qv::s32 i = 0; i < calls.getCount(); ++i) {
        const std::string call(calls[i].chars() ? calls[i].chars() : "", size_t(calls[i].length()));
        if (call.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

TEST(RootMenuDrawing, PlayIsLaidOutByTheMenuSetAndStartsAGame)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(Packages(), 320, 240, false, true);
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("root_menu_gl.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    guiSkinInitialize();
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("KORTableCollectionScreen"), 0);
    for (int i = 0; i < 120; ++i) {
        GUI::cGUIScreen* current = screens->GetCurrentScreen();
        if (current && current->GetState() == GUI::cGUIScreen::StateActive)
            break;
        driver->frame();
    }
    GUI::cGUIScreen* current = screens->GetCurrentScreen();
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->GetState(), GUI::cGUIScreen::StateActive);
    auto* root = dynamic_cast<cKORTableCollectionScreen*>(current->GetHandler());
    ASSERT_NE(root, nullptr);

    // The pool of the movie's two menu buttons; the menu's two options (two
    // dummies each) on the first and third of the four dummies (centred:
    // 1 + (4 + 1 - 4) / 2).
    cGUIMenuSet* set = root->GetMenuSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(root->GetMenuHost().GetPool().getCount(), 2);
    ASSERT_EQ(set->GetPlacements().getCount(), 2);
    EXPECT_EQ(set->GetPlacements()[0].m_DummyName.view(), Qv::PureString("Dummy01"));
    EXPECT_EQ(set->GetPlacements()[1].m_DummyName.view(), Qv::PureString("Dummy03"));
    auto* play = dynamic_cast<cMenuButtonComponent*>(root->GetMenuHost().GetPool()[0]);
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->IsInert());
    EXPECT_TRUE(play->IsActive());
    EXPECT_EQ(play->GetCaptionKey(), Qv::PureString("PLAY"));
    auto* help = dynamic_cast<cMenuButtonComponent*>(root->GetMenuHost().GetPool()[1]);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->IsActive());
    EXPECT_EQ(help->GetCaptionKey(), Qv::PureString("HOWTOPLAY"));
    EXPECT_EQ(root->GetDefaultFocused(), play);
    driver->frames(60); // the button's entry clip plays out
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "tov_root_screen_menu"));

    // "Play": command 3 to the screen's game start.
    userProfile.m_AA.m_Values.flags[UserProfileAASection::kFirstTutorialDone] = 1;
    Standins::clearRecordedCalls();
    play->GenerateEvent(0);
    EXPECT_EQ(root->GetGameType(), 0);
    driver->frames(3);
    EXPECT_TRUE(Recorded("cMEKStartGameBaseProcess::Create " + std::to_string(gActiveTableID) + " 0 "));

    // "How to play": the sample how-to-play book comes forward.
    help->GenerateEvent(0);
    for (int i = 0; i < 120; ++i) {
        current = screens->GetCurrentScreen();
        if (current && current->GetName() == Qv::PureString("BookScreen"))
            break;
        driver->frame();
    }
    current = screens->GetCurrentScreen();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetName(), Qv::PureString("BookScreen"));

    gGUISkinHandler.Shutdown();
    driver.reset();
    StringTable::destroyInstance();
}

} // namespace
