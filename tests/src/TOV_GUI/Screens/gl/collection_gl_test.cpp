// The table collection screens drawn headless on the program's own sample
// movie over the test catalogue (every table with the sample table
// picture), through the main menu's camera as the program's menus show
// them: the collection screen with its top level (single tables and the
// group entry) and its row of menu buttons, in a landscape and a portrait
// window, and the group screen with the
// group's tables and its row starting at the area's start, against
// reference images.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/Collection/CollectionScreen.h"
#include "applet.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenlayout.h"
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
        // The fonts of the buttons' captions, as the program packs them.
        p->config["preinit.cfg"] = readFile(std::string(ZZ_GUI_DATA_DIR) + "preinit.cfg");
        EXPECT_FALSE(p->config["preinit.cfg"].empty());
        p->config["collection_shot_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = main_menu_bg.qvm\n"
                                              "  Home = { Class = cGUIQVGroupNode }\n"
                                              "  Back = { Class = cGUIQVGroupNode } }\n";
        p->config["collection_shot_bg_p.cfg"] = "Root = { Class = cGUIQVModelNode File = main_menu_bg_p.qvm\n"
                                                "  Home = { Class = cGUIQVGroupNode }\n"
                                                "  Back = { Class = cGUIQVGroupNode } }\n";
        p->config["collection_shot.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }\n"
            "  RenderToPrimary = 1 SupportOrientationChange = 1\n"
            "  LandscapeMovie = collection_shot_bg.cfg PortraitMovie = collection_shot_bg_p.cfg\n"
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

// Whether the shown screen's movie is laid out in its window (below).
void LaidOut(const cGUIQVMovie& movie);

// The screen in a window of that size: its picture against the reference,
// or, without one, its layout.
void Shoot(const char* screenName, int group, const char* reference, int width = kWidth, int height = kHeight)
{
    gApplet.SetGameDataPath(Qv::PureString(programData().c_str()));
    StringTable::createInstance();
    {
        zzgui::GuiFrameDriver driver(CollectionPackages(), width, height, false, true);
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
        if (reference)
            EXPECT_TRUE(zztest::gl::matchesReference(driver.screenshot(), reference, {12, 0.01}));
        else if (current->GetMovie())
            LaidOut(*current->GetMovie());
        zzgui::endAllBoxes(driver);
    }
    gActiveGroupID = -1;
    gGroupSelected = false;
    StringTable::destroyInstance();
}

TEST(CollectionScreenDrawing, TopLevelWithTheRowOfButtons) { Shoot("CollectionScreen", -1, "tov_collection_screen"); }

TEST(CollectionScreenDrawing, TopLevelInAPortraitWindow)
{
    Shoot("CollectionScreen", -1, "tov_collection_screen_portrait", kHeight, kWidth);
}

TEST(CollectionGroupScreenDrawing, TheGroupsTablesWithTheRowAtItsStart)
{
    Shoot("CollectionGroupScreen", zzgui::TestCatalogue::Category, "tov_collection_group_screen");
}

// The menus' info pane: its box (1.6 by 1.8 units at x 1.05 in its root's
// place at x 0.29, y -0.02, scaled by 0.86) takes x 0.5 to 1.88 and y -0.79
// to 0.75 at the camera's depth. The grid and the buttons above it stand
// left of it with a gap, the row of menu buttons below it, all inside the
// window, and every caption fits its button without a word broken.
const Qv::Point3_float kInfoPaneBottomLeft(0.5f, -0.79f, 0.0f);
constexpr float kGap = 0.02f; // in the window's half-width

// The corners of a rectangle in the window (normalised device coordinates).
struct WindowBox {
    float left = 1, right = -1, bottom = 1, top = -1;
};
WindowBox BoxOf(const cGUIQVMovie& movie, const Qv::Fp::Transformable_MaxRectangle& rectangle)
{
    WindowBox box;
    const float w = rectangle.m_extentX / 2.0f, h = rectangle.m_extentY / 2.0f;
    for (const float x : {-w, w})
        for (const float y : {-h, h}) {
            const Qv::Point3_float p = zzgui::cameraOf(movie)->project(
                rectangle.getWorldMatrix().transformPoint(Qv::Point3_float(x, y, 0.0f)));
            box.left = std::min(box.left, p.x);
            box.right = std::max(box.right, p.x);
            box.bottom = std::min(box.bottom, p.y);
            box.top = std::max(box.top, p.y);
        }
    return box;
}

const Qv::Fp::Transformable_MaxRectangle* AreaOf(const cGUIQVMovie& movie, const char* path)
{
    const auto* area = dynamic_cast<const cGUIQVRectangleAreaNode*>(movie.GetNode(Qv::PureString(path)));
    return area ? area->GetRectangle() : nullptr;
}

void LaidOut(const cGUIQVMovie& movie)
{
    EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(movie)), "");
    ASSERT_NE(zzgui::cameraOf(movie), nullptr);
    const Qv::Point3_float pane = zzgui::cameraOf(movie)->project(kInfoPaneBottomLeft);
    const float paneLeft = pane.x - kGap;
    const float paneBottom = pane.y;
    for (const char* path : {"Root.Matrix.IconArea", "Root.Buttons.FBButton.Area", "Root.Buttons.TwitterButton.Area",
                             "Root.Buttons.FeedbackButton.Area"}) {
        const auto* rectangle = AreaOf(movie, path);
        ASSERT_NE(rectangle, nullptr) << path;
        EXPECT_TRUE(zzgui::areaInsideWindow(movie, path)) << path;
        EXPECT_LT(BoxOf(movie, *rectangle).right, paneLeft) << path << " reaches under the info pane";
    }
    const auto* row = AreaOf(movie, "Root.Buttons.Area");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(zzgui::areaInsideWindow(movie, "Root.Buttons.Area"));
    EXPECT_LT(BoxOf(movie, *row).top, paneBottom) << "the row reaches under the info pane";
}

TEST(CollectionScreenLayout, TheGridCaptionsAndButtonsStandBesideTheInfoPaneInTheWindow)
{
    for (const auto& size : {std::pair<int, int>{800, 480}, std::pair<int, int>{1280, 720}, std::pair<int, int>{480, 800}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        Shoot("CollectionScreen", -1, nullptr, size.first, size.second);
        Shoot("CollectionGroupScreen", zzgui::TestCatalogue::Category, nullptr, size.first, size.second);
    }
}

} // namespace
