// The product's trophy screen as the program's main menu binds it
// ("TrophyScreen"), drawn headless over three trophy groups of this test
// with three trophies unlocked and then scrolled by the arrow keys, and the
// social-account link warning with its checkbox ticked, each against a
// reference image and with every text inside its box.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "achievement_handler.h"
#include "TOV_GUI/Screens/FacebookLinkWarning.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/FacebookLinkWarning.h"
#include "TOV_GUI/Screens/MEK/LarkTrophyScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/qvp.h"
#include "TOV_GUI/gui_skin.h"
#include "render/bitmaprepository.h"
#include "string_table.h"
#include "support/engineenvironment.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/gui/screenlayout.h"
#include "user_profile.h"

namespace larktrophygl {

::testing::Environment* const engine = ::testing::AddGlobalTestEnvironment(new zztest::EngineEnvironment());

// Reads the bytes unchanged, without line-end conversion. An unreadable path yields an empty
// string rather than an error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Drops the closing "gui/" (four characters) from the data directory, so the macro must end
// exactly that way, slash included.
std::string ProgramData()
{
    const std::string gui = ZZ_GUI_DATA_DIR;
    return gui.substr(0, gui.size() - std::string("gui/").size());
}

// Filled on the first call and kept for the rest of the run, so the trophy test and the warning
// test share one set of files. Each of them picks its own menu configuration out of it.
zzgui::GuiPackages& Packages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        // Each built file is entered under its bare name in both packages, so a configuration
        // lying among the pictures can be found as one. The loop over the source configs comes
        // later and replaces entries of the same name.
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            p->graphics[entry.path().filename().string()] = ReadFile(entry.path());
            p->config[entry.path().filename().string()] = p->graphics[entry.path().filename().string()];
        }
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = ReadFile(entry.path());
        const std::string layers = ReadFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
        // main_menu.cfg is taken from the map, so this line has to follow the loops that fill it.
        // With no such entry the map would hand back an empty string and the menu would hold the
        // layers alone.
        p->config["lark_trophy_gl_menu.cfg"] = layers + "\n" + p->config["main_menu.cfg"];
        // The popup layer over a plain backdrop with the program's binding of
        // the warning.
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        // The node loads the model stored one line above. That model's camera is named Cam_GUI,
        // the name the popup layer below asks for in its Camera setting, so the two names must
        // stay the same.
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        std::string binding;
        // Finds the one line that binds the warning's popup. If it isn't there, the expectation
        // fails and the binding stays empty, but the packages are still written so that the other
        // test can use them.
        const size_t at = layers.find("PopupScreens.FacebookLinkWarningPopupScreen = ");
        EXPECT_NE(at, std::string::npos);
        // The length includes the line's own newline: a binding starting at 100 with its newline
        // at 180 gives 81 characters, 100 to 180. A single line is copied, so a binding spread
        // over several lines would be cut off after the first.
        if (at != std::string::npos)
            binding = layers.substr(at, layers.find('\n', at) - at + 1);
        p->config["linkwarn_gl_menu.cfg"] =
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI SupportOrientationChange = 0\n"
            "  BackgroundMovie = backdrop.cfg }\n" + binding;
        // Written once both maps are complete; entries added to them afterwards would need another
        // write.
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The sample table's three trophies (the third without an unlocked text,
// so its description stands in), the two friends' trophies and the base
// tables' trophy; the first two and the fifth unlocked, the second with
// one of the program's medal pictures.
void ThreeGroups()
{
    cZoruzozAchievementHandler& achievements = cZoruzozAchievementHandler::Get();
    // The reset removes unlocks left by earlier tests, which would otherwise change the picture.
    // It comes before the groups are assigned and the three ids unlocked.
    achievements.Reset();
    cZoruzozAchievementHandler::sSocialTrophyGroup sample;
    sample.m_Id = 1;
    sample.m_Trophies = {
        {11, "TRP_SAMPLE_01_NAME", "TRP_SAMPLE_01_DESC", "TRP_SAMPLE_01_DONE", "icon_kor.qvt"},
        {12, "TRP_SAMPLE_02_NAME", "TRP_SAMPLE_02_DESC", "TRP_SAMPLE_02_DONE", "gui_rank_gold.pxt"},
        {13, "TRP_SAMPLE_03_NAME", "TRP_SAMPLE_03_DESC", "TRP_SAMPLE_03_DESC", "icon_kor.qvt"}};
    cZoruzozAchievementHandler::sSocialTrophyGroup friends;
    friends.m_Id = 2;
    friends.m_Trophies = {{21, "TRP_SOCIAL_01_NAME", "TRP_SOCIAL_01_DESC", "TRP_SOCIAL_01_DONE", "icon_cnd.qvt"},
                          {22, "TRP_SOCIAL_02_NAME", "TRP_SOCIAL_02_DESC", "TRP_SOCIAL_02_DONE", "icon_cnd.qvt"}};
    cZoruzozAchievementHandler::sSocialTrophyGroup tables;
    tables.m_Id = 3;
    tables.m_Trophies = {{31, "TRP_SOCIAL_03_NAME", "TRP_SOCIAL_03_DESC", "TRP_SOCIAL_03_DONE", "icon_hol.qvt"}};
    achievements.m_SocialTrophyGroups = {sample, friends, tables};
    // The list order is 11, 12, 13, 21, 22, 31, so these calls unlock rows one, two and five.
    achievements.SetUnlocked(11);
    achievements.SetUnlocked(12);
    achievements.SetUnlocked(22);
}

// There is no fixture here, so the test sets up and takes down its own globals. The groups have to
// be in place before the trophy screen is entered, because the size of its list is checked against
// them.
TEST(LarkTrophyDrawing, TheListOfThreeGroupsWithThreeTrophiesUnlocked)
{
    gApplet.SetGameDataPath(Qv::PureString(ProgramData().c_str()));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(Packages(), 320, 240, false, true);
    if (!driver->ok()) {
        // The skip leaves the function at once, so the string table created above is destroyed
        // here and not by the end of the test.
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    {
        ThreeGroups();
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("lark_trophy_gl_menu.cfg"));
        ASSERT_TRUE(driver->start(menu));
        ASSERT_TRUE(created);
        guiSkinInitialize();
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(screens, nullptr);
        // Main is activated first so that the forward navigation starts from a current screen, as
        // it does for a player. The few frames between let it come up.
        screens->Activate(Qv::PureString("Main"), 0);
        driver->frames(3);
        screens->NavForward(Qv::PureString("TrophyScreen"), 0, 0);
        GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("TrophyScreen"));
        ASSERT_NE(screen, nullptr);
        // Waits at most 120 frames for the entry to end. The assertion after the loop turns a
        // timeout into a failure.
        for (int i = 0; i < 120 && screen->GetState() != GUI::cGUIScreen::StateActive; ++i)
            driver->frame();
        ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);
        auto* trophies = dynamic_cast<cLarkTrophyScreen*>(screen->GetHandler());
        ASSERT_NE(trophies, nullptr) << "the program binds TrophyScreen to the product's list";
        driver->frames(60);
        // Three, two and one trophies in the groups make six rows; group boundaries add no rows of
        // their own.
        ASSERT_EQ(trophies->GetData()->GetDataSize(), 6);
        // The misfits are compared as text with an empty string, so a failure prints which texts
        // leave their boxes.
        EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*screen->GetMovie())), "");
        EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "lark_trophy_screen"));

        // A keyboard player in the program's menu: Down shows the six
        // trophies a row a press (three rows show) while the focus stays
        // where it is; past the last one the key is the navigation's, and
        // Up comes back a row.
        cGUIListBox* list = trophies->GetListBox();
        ASSERT_NE(list, nullptr);
        // Remembered before the first key, to show that the arrow keys scroll the list and leave
        // the focus alone.
        GUI::cGUINavigationNode* focused = screen->GetNavigationLayout().GetFocusedNode();
        // With six rows and three in view the greatest top row is 6 - 3 = 3, so exactly three
        // presses can scroll: the top goes 1, 2, 3.
        for (int press = 1; press <= 3; ++press) {
            driver->pressKey(SDLK_DOWN);
            driver->frames(30);
            EXPECT_EQ(list->GetTop(), press);
            EXPECT_EQ(screen->GetNavigationLayout().GetFocusedNode(), focused);
        }
        // The fourth press finds the list at its end, and the top stays at 3.
        driver->pressKey(SDLK_DOWN);
        driver->frames(30);
        EXPECT_EQ(list->GetTop(), 3);
        // One press up takes the top from 3 to 2, so the press at the end wasn't stored up as a
        // further step.
        driver->pressKey(SDLK_UP);
        driver->frames(30);
        EXPECT_EQ(list->GetTop(), 2);
        gGUISkinHandler.Shutdown();
        // The driver goes after the skins and before the bitmaps and the string table, so the
        // menus no longer exist when the things they draw with are released.
        driver.reset();
        Qv::bitmapRepository.cleanup();
        // The handler is a singleton, so the sample groups are removed along with their unlocks,
        // or later tests would find them.
        cZoruzozAchievementHandler::Get().m_SocialTrophyGroups.clear();
        cZoruzozAchievementHandler::Get().Reset();
    }
    StringTable::destroyInstance();
}

// Uses the small menu with just the popup layer; the main menu isn't needed, because the box is
// opened straight through the message box handler.
TEST(LinkWarningDrawing, TheWarningWithItsCheckboxTicked)
{
    gApplet.SetGameDataPath(Qv::PureString(ProgramData().c_str()));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(Packages(), 320, 240, false, true);
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    {
        // The stored flag is what ticks the checkbox, so it is set before the box is opened. The
        // profile is global, and the end of the test puts the flag back to 0.
        userProfile.m_Facebook.socialLinkWarningSeen = 1;
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("linkwarn_gl_menu.cfg")));
        ASSERT_TRUE(driver->start(menu));
        auto* popups = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
        ASSERT_NE(popups, nullptr);
        // Two frames run before the box is handed over, so that the menu has been worked at least
        // once when it arrives.
        driver->frames(2);
        // The test keeps its own reference, so the instance stays alive until the end of this
        // block even after the handler has let go of it.
        PlatformLib::PPtr<cMEKFacebookLinkWarningMBoxInstance> warning(new cMEKFacebookLinkWarningMBoxInstance());
        cGUIMsgBoxHandler::Get()->OpenMsgBox(warning.Get(), 0);
        ASSERT_TRUE(zzgui::untilPopupShown(*driver, *popups));
        // The popup counts as shown before it has come to rest, so 30 more frames pass before the
        // picture is taken.
        driver->frames(30);
        GUI::cGUIScreen* current = popups->GetCurrentScreen();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*current->GetMovie())), "");
        EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "linkwarn_popup"));
        // Closing the boxes needs running frames, so it has to happen while the driver still
        // exists.
        zzgui::endAllBoxes(*driver);
        driver.reset();
        Qv::bitmapRepository.cleanup();
        userProfile.m_Facebook.socialLinkWarningSeen = 0;
    }
    StringTable::destroyInstance();
}

} // namespace larktrophygl
