// The loading screen drawn headless through the frame step with the
// program's own movie and texts: the sample table's picture from its
// package's "meta/loading.qvt", the first tip of a fixed draw and the
// "Loading" label, against a reference image.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/LoadingScreen.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/random.h"
#include "base/wholefile.h"
#include "string_table.h"
#include "screendrawingkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenlayout.h"
#include "support/gui/screenservices.h"
#include "table_info_holder.h"

namespace {

// Runs the loading screen inside a small menu, once against a reference picture and once per
// window size to measure its layout. Both tests take the same path: string table, driver, table
// catalogue with the sample table's path, fixed random state, menu, then activation and frames
// until the screen has settled. The layout test then projects the right edges of the texts and the
// picture through the movie's camera and compares them with the pane's left edge. The driver is
// taken down before the string table.
zzgui::GuiPackages& LoadingPackages()
{
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        Qv::String bytes;
        // The part before the bar is the package and the part after it the entry. The movie is
        // copied out under the same name, so the menu below can load it from the test's packages.
        Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(ZZ_GUI_DATA_DIR "../gui_cfg.qvp|loading_screen.cfg"), bytes);
        EXPECT_GT(bytes.length(), 0);
        // The length is passed along so that the copy doesn't stop at a zero byte in the data.
        p->config["loading_screen.cfg"] = std::string(bytes.chars(), size_t(bytes.length()));
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
        // Three tips are offered, so which one appears depends on the random state that the tests
        // set beforehand.
        p->config["loading_gl_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler } Priority = 10\n"
            "  Camera = Cam_GUI BackgroundMovie = backdrop.cfg\n"
            "  LoadingScreen = { Movie = loading_screen.cfg Handler = { Class = cLoadingScreen\n"
            "    Tips = [ \"LOAD_TIP_01\" \"LOAD_TIP_02\" \"LOAD_TIP_06\" ] } } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

TEST(LoadingScreenDrawing, TheSampleTablesPictureWithATip)
{
    gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
    StringTable::createInstance();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(LoadingPackages(), 160, 120, false, true);
    if (!driver->ok()) {
        StringTable::destroyInstance();
        GTEST_SKIP() << "no OpenGL ES context";
    }
    zzgui::TestCatalogue catalogue;
    // The result is used without a null check, so the catalogue must exist by now and contain
    // ActiveTable. The path ends in the bar that divides package from entry, ready for an entry
    // name such as "meta/loading.qvt" to follow.
    gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable)->local.rootPath =
        Qv::PureString(ZZ_GUI_DATA_DIR "../tables/SampleTable.qvp|");
    // Set before the menu is created, and so before the screen can draw its tip. Another state
    // could pick a different tip, and the picture would no longer match.
    Qv::fastRandom.setState(77);
    auto* menu = new zzgui::TestMenuObject;
    ASSERT_TRUE(menu->CreateFrom(Qv::PureString("loading_gl_menu.cfg")));
    ASSERT_TRUE(driver->start(menu));
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("LoadingScreen"), 0);
    GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("LoadingScreen"));
    // Activation takes several frames. The limit of 120 turns a screen that never becomes active
    // into a failed assertion below instead of an endless loop.
    for (int i = 0; i < 120 && screen->GetState() != GUI::cGUIScreen::StateActive; ++i)
        driver->frame();
    ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);
    auto* loading = dynamic_cast<cLoadingScreen*>(screen->GetHandler());
    ASSERT_NE(loading, nullptr);
    // Checked apart from the image, so that a picture that didn't load is reported as such and not
    // just as a mismatch.
    EXPECT_NE(loading->GetPicture(), nullptr);
    // The tip's fade settles.
    driver->frames(30);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "gui_loading_screen"));
    driver.reset();
    StringTable::destroyInstance();
}

// In the program's window and a wide screen's, the picture, the tip and
// "Loading" stand whole in the window's left part, beside the menus' info
// pane: its box (1.6 units wide at x 1.05, at the camera's depth of 2) takes
// the window's right part from an eighth of its half-width right of the
// centre.
TEST(LoadingScreenLayout, ThePictureAndTipStandBesideTheInfoPane)
{
    // In projected x, 0 is the window's centre and 1 its right edge. The pane's left edge is at
    // 1.05 - 0.8 = 0.25 units; at depth 2 the 90 degree camera sees 2 units to each side, which
    // gives 0.25 / 2 = 0.125.
    constexpr float kPaneStart = 0.125f;
    // Both windows are wider than the camera's 1.333 (800 / 480 is about 1.67, 1280 / 720 about
    // 1.78). The string table, driver and menu are built anew for each size, while the packages
    // are shared.
    for (const auto& size : {std::pair<int, int>{800, 480}, std::pair<int, int>{1280, 720}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        gApplet.SetGameDataPath(Qv::PureString(ZZ_GUI_DATA_DIR "../"));
        StringTable::createInstance();
        auto driver = std::make_unique<zzgui::GuiFrameDriver>(LoadingPackages(), size.first, size.second, false, true);
        if (!driver->ok()) {
            StringTable::destroyInstance();
            GTEST_SKIP() << "no OpenGL ES context";
        }
        zzgui::TestCatalogue catalogue;
        gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable)->local.rootPath =
            Qv::PureString(ZZ_GUI_DATA_DIR "../tables/SampleTable.qvp|");
        // Set again in each pass, since the previous one has used up random numbers; both sizes
        // then start their draw from the same state.
        Qv::fastRandom.setState(77);
        auto* menu = new zzgui::TestMenuObject;
        ASSERT_TRUE(menu->CreateFrom(Qv::PureString("loading_gl_menu.cfg")));
        ASSERT_TRUE(driver->start(menu));
        auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(screens, nullptr);
        screens->Activate(Qv::PureString("LoadingScreen"), 0);
        GUI::cGUIScreen* screen = screens->GetScreenByName(Qv::PureString("LoadingScreen"));
        for (int i = 0; i < 120 && screen->GetState() != GUI::cGUIScreen::StateActive; ++i)
            driver->frame();
        driver->frames(30);
        const cGUIQVMovie* movie = screen->GetMovie().get();
        ASSERT_NE(movie, nullptr);
        // Comparing the list with an empty string makes a failure print the texts that don't fit.
        EXPECT_EQ(zzgui::listed(zzgui::misfitTexts(*movie)), "");
        for (const char* path : {"Root.Panel.Tip", "Root.Panel.Loading", "Root.Panel.InfoBar"}) {
            EXPECT_TRUE(zzgui::areaInsideWindow(*movie, path)) << path;
            // The cast gives null both for a missing node and for one that isn't a text, so the
            // assertion below covers the two cases.
            const auto* text = dynamic_cast<const cGUIQVTextNode*>(movie->GetNode(Qv::PureString(path)));
            ASSERT_TRUE(text && text->GetRectangle()) << path;
            const Qv::Fp::Transformable_MaxRectangle& box = *text->GetRectangle();
            // The extent is the full width, so half of it from the box's middle is the right edge:
            // a box 1.0 wide is measured at local x 0.5. The world matrix brings in the node's
            // placement before the camera projects the point.
            const Qv::Point3_float right = zzgui::cameraOf(*movie)->project(
                box.getWorldMatrix().transformPoint(Qv::Point3_float(box.m_extentX / 2.0f, 0.0f, 0.0f)));
            EXPECT_LT(right.x, kPaneStart) << path << " reaches under the info pane";
        }
        // The picture's middle stands in the left part too, its right edge
        // (half its 1.6 units) short of the pane.
        const auto* logo = dynamic_cast<const cGUIQVPlaneNode*>(movie->GetNode(Qv::PureString("Root.Panel.Logo")));
        ASSERT_TRUE(logo && logo->GetSpace());
        const auto& world = static_cast<const Qv::Fp::Transformable*>(logo->GetSpace())->getWorldMatrix();
        // 0.8 is half the picture's 1.6 units. For an unscaled picture at depth 2, the edge stays
        // below 0.125 when its middle is left of x = 0.25 - 0.8 = -0.55.
        const Qv::Point3_float edge =
            zzgui::cameraOf(*movie)->project(world.transformPoint(Qv::Point3_float(0.8f, 0.0f, 0.0f)));
        EXPECT_LT(edge.x, kPaneStart) << "the picture reaches under the info pane";
        // Taken down inside the loop, so the next size starts with no driver or string table left
        // from this one.
        driver.reset();
        StringTable::destroyInstance();
    }
}

} // namespace
