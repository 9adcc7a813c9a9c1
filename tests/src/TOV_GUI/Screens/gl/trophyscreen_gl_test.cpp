// The trophy screen drawn headless in the program's sample main menu with
// the program's layers and texts, over the sample table's three trophies
// (its "meta/table.cfg" and pictures from its package), the first one
// unlocked, against a reference image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GUI/GUIScreen.h"
#include "achievement_handler.h"
#include "TOV_GUI/GUISkinHandler.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/TrophyScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/memoryinputstream.h"
#include "base/qvp.h"
#include "base/wholefile.h"
#include "TOV_GUI/gui_skin.h"
#include "string_table.h"
#include "screendrawingkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenservices.h"
#include "table_info.h"
#include "table_info_holder.h"

namespace {

using zzscreensgl::programData;
using zzscreensgl::readFile;

// Builds the file set on the first call and hands out that same object afterwards. It is never
// deleted, so the reference stays valid for the rest of the process. Later steps overwrite entries
// of the same name, so their order decides which text wins.
zzgui::GuiPackages& TrophyPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        // Each data file goes into both maps under its bare file name, so it can be found as a
        // graphic or as a config.
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR)) {
            p->graphics[entry.path().filename().string()] = readFile(entry.path());
            p->config[entry.path().filename().string()] = p->graphics[entry.path().filename().string()];
        }
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // Only ever raised: a manager already sized for 16 or more keeps its size.
        if (Qv::qvpManager.getSize() < 16)
            Qv::qvpManager.setSize(16);
        // Must follow the loop over the data directory: a config of the same name replaces the
        // copy made there, while the graphics entry stays.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["layers.cfg"] = readFile(std::string(ZZ_GUI_SOURCE_DIR) + "layers.cfg");
        // The program binds "TrophyScreen" to the product's list; this
        // screen keeps its own binding here.
        std::string menu = p->config["main_menu.cfg"];
        // Both names are swapped at each occurrence, in a copy, so "main_menu.cfg" itself keeps
        // its text. The search resumes behind the inserted text: a match at 100 is replaced by 17
        // characters and the next search starts at 117.
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"trophy_list_screen.cfg", "trophy_screen.cfg"},
                                       {"cLarkTrophyScreen", "cTrophyScreen"}})
            for (size_t at = menu.find(from); at != std::string::npos; at = menu.find(from, at + to.size()))
                menu.replace(at, from.size(), to);
        p->config["trophy_gl_menu.cfg"] = p->config["layers.cfg"] + "\n" + menu;
        // A failed write is recorded against the running test, yet the set is still returned; a
        // fatal assertion could not be used in a lambda that returns a value.
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(TrophyScreenDrawing, TheSampleTablesThreeTrophiesWithTheFirstUnlocked)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(TrophyPackages(), 320, 240, false, true);
    if (!driver->ok()) {
        // The skip returns from the test at once, so the string table has to be released here
        // first.
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    {
        // Lives in an inner block so that it is gone before the string table is destroyed.
        zzgui::TestCatalogue catalogue;
        // The active table described by the sample table's own description
        // and package.
        const std::string package = programData() + "tables/SampleTable.qvp|";
        Qv::String description;
        ASSERT_TRUE(Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString((package + "meta/table.cfg").c_str()),
                                       description));
        // Parsed into a scratch object; just the short name and the achievements are carried over,
        // leaving the catalogue's other values for the active table in place.
        TableInfo sample;
        Qv::MemoryInputStream stream(description.chars(), description.length());
        parseTableCfg(stream, sample);
        TableInfo& active = gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable)->local;
        active.shortName = sample.shortName;
        for (int i = 0; i < TableInfo::kAchievements; ++i)
            active.systemAchievements[i] = sample.systemAchievements[i];
        // The path keeps its closing bar, so a name inside the package can be appended directly,
        // as with "meta/table.cfg" above.
        active.rootPath = Qv::PureString(package.c_str());
        ASSERT_EQ(gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable)->GetAchivementNum(),
                  3);
        // The handler is shared by the whole process, so unlocks left by earlier tests are cleared
        // before the first trophy is unlocked.
        cZoruzozAchievementHandler::Get().Reset();
        cZoruzozAchievementHandler::Get().SetUnlocked(sample.systemAchievements[0]);

        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("trophy_gl_menu.cfg"));
        ASSERT_TRUE(driver->start(menu));
        ASSERT_TRUE(created);
        guiSkinInitialize();
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(screens, nullptr);
        screens->Activate(Qv::PureString("Main"), 0);
        driver->frames(3);
        screens->NavForward(Qv::PureString("TrophyScreen"), 0, 0);
        GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("TrophyScreen"));
        ASSERT_NE(screen, nullptr);
        // Waits at most 120 frames and stops early once the screen is active; the assertion that
        // follows tells the two endings apart.
        for (int i = 0; i < 120 && screen->GetState() != GUI::cGUIScreen::StateActive; ++i)
            driver->frame();
        ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);
        auto* trophies = dynamic_cast<cTrophyScreen*>(screen->GetHandler());
        ASSERT_NE(trophies, nullptr);
        driver->frames(90);
        ASSERT_EQ(trophies->GetShownCount(), 3);
        EXPECT_TRUE(trophies->GetShownIcon(0)->IsUnlocked());
        EXPECT_TRUE(trophies->GetShownIcon(0)->ShowsTrophyPicture());
        EXPECT_FALSE(trophies->GetShownIcon(1)->ShowsTrophyPicture());
        EXPECT_EQ(std::string(trophies->GetShownIcon(2)->GetNameKey().chars(),
                              size_t(trophies->GetShownIcon(2)->GetNameKey().length())),
                  "TRP_SAMPLE_03_NAME");
        // Taken before any key is sent, because moving the selection changes the texts shown.
        EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "tov_trophy_screen"));
        // The keys: the row of trophies has the focus; Right moves to the
        // next trophy, whose texts then show, Left back.
        ASSERT_EQ(trophies->GetSelectedIcon(), trophies->GetShownIcon(0));
        const Qv::u32 steps[] = {GUI::GUI_BUTTON_RIGHT, GUI::GUI_BUTTON_RIGHT, GUI::GUI_BUTTON_LEFT};
        // Starting from trophy 0: Right gives 1, Right gives 2, Left gives 1 again.
        const int selected[] = {1, 2, 1};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(driver->sendButton(steps[i])) << i;
            driver->frames(5);
            EXPECT_EQ(trophies->GetSelectedIcon(), trophies->GetShownIcon(selected[i])) << i;
        }
        // The skin is shut down while the driver still exists, and the last reset keeps this
        // test's unlock from reaching later ones.
        gGUISkinHandler.Shutdown();
        driver.reset();
        cZoruzozAchievementHandler::Get().Reset();
    }
    StringTable::destroyInstance();
}

} // namespace
