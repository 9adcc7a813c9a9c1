// The table collection screens drawn headless on the program's own sample
// movie over the test catalogue (every table with the sample table
// picture): the collection screen with its top level (single tables and the
// group entry) and its row of menu buttons, and the group screen with the
// group's tables and its row starting at the area's start, against
// reference images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/Collection/CollectionScreen.h"
#include "applet.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::kHeight;
using zzscreensgl::kWidth;
using zzscreensgl::programData;
using zzscreensgl::readFile;

// The program's built GUI data, its GUI configurations as the sources give
// them, and a menu of the two screens on a plain background.
zzgui::GuiPackages& CollectionPackages()
{
    static zzgui::GuiPackages* packages = [] {
        auto* p = new zzgui::GuiPackages;
        for (const auto& entry : std::filesystem::directory_iterator(ZZ_GUI_DATA_DIR))
            if (entry.is_regular_file())
                p->graphics[entry.path().filename().string()] = readFile(entry.path());
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZZ_GUI_SOURCE_DIR) + "configs"))
            p->config[entry.path().filename().string()] = readFile(entry.path());
        p->config["collection_shot_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = main_menu_bg.qvm\n"
                                              "  Home = { Class = cGUIQVGroupNode }\n"
                                              "  Back = { Class = cGUIQVGroupNode } }\n";
        p->config["collection_shot.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }\n"
            "  RenderToPrimary = 1 LandscapeMovie = collection_shot_bg.cfg PortraitMovie = collection_shot_bg.cfg\n"
            "  CollectionScreen = { Movie = collection_screen.cfg MovieP = collection_screen.cfg\n"
            "    Handler = { Class = cCollectionScreen UseBackButton = 0 UseHomeButton = 0 Padding = 3\n"
            "                CLCConfig = \"collectiongrid_layout.cfg\" } }\n"
            "  CollectionGroupScreen = { Movie = collection_screen.cfg MovieP = collection_screen.cfg\n"
            "    Handler = { Class = cCollectionGroupScreen Padding = 3 CLCConfig = \"collectiongrid_layout.cfg\" } } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The test catalogue, each table with the sample table picture.
void DressCatalogue()
{
    for (const Qv::SharedPointer<cTableInfoBase>& entry : gTableInfoHolder.entries) {
        entry->icon.Destroy();
        entry->icon.Create(Qv::PureString("collectionicon_table.qvt"), true);
        entry->icon.Upload();
    }
    gTableInfoHolder.OnTablesChanged();
}

void Shoot(const char* screenName, int group, const char* reference)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    {
        zzgui::GuiFrameDriver driver(CollectionPackages(), kWidth, kHeight, false, true);
        if (!driver.ok()) {
            StringTable::destroyInstance();
            GTEST_SKIP() << "no OpenGL ES context";
        }
        zzgui::TestCatalogue catalogue;
        zzgui::FreshProfile profile;
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("collection_shot.cfg"));
        ASSERT_TRUE(driver.start(menu));
        ASSERT_TRUE(created);
        DressCatalogue();
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(screens, nullptr);
        gActiveGroupID = group;
        screens->Activate(Qv::PureString(screenName), 0);
        for (int i = 0; i < 180; ++i) {
            GUI::cGUIScreen* current = screens->GetCurrentScreen();
            if (current && current->GetState() == GUI::cGUIScreen::StateActive)
                break;
            driver.frame();
        }
        GUI::cGUIScreen* current = screens->GetCurrentScreen();
        ASSERT_NE(current, nullptr);
        ASSERT_EQ(current->GetState(), GUI::cGUIScreen::StateActive);
        driver.frames(60); // the buttons' entry clips play out
        EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), reference, {12, 0.01}));
        zzgui::endAllBoxes(driver);
    }
    gActiveGroupID = -1;
    gGroupSelected = false;
    StringTable::destroyInstance();
}

TEST(CollectionScreenDrawing, TopLevelWithTheRowOfButtons) { Shoot("CollectionScreen", -1, "tov_collection_screen"); }

TEST(CollectionGroupScreenDrawing, TheGroupsTablesWithTheRowAtItsStart)
{
    Shoot("CollectionGroupScreen", zzgui::TestCatalogue::Category, "tov_collection_group_screen");
}

} // namespace
