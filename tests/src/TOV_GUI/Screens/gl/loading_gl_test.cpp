// The loading screen drawn headless through the frame step with the
// program's own movie and texts: the sample table's picture from its
// package's "meta/loading.qvt", the first tip of a fixed draw and the
// "Loading" label, against a reference image.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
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
#include "support/gui/screenservices.h"
#include "table_info_holder.h"

namespace {

zzgui::GuiPackages& LoadingPackages()
{
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        Qv::String bytes;
        Qv::ereadWholeFile(*Qv::fileSystem, Qv::PureString(ZZ_GUI_DATA_DIR "../gui_cfg.qvp|loading_screen.cfg"), bytes);
        EXPECT_GT(bytes.length(), 0);
        p->config["loading_screen.cfg"] = std::string(bytes.chars(), size_t(bytes.length()));
        p->graphics["backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->config["backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = backdrop.qvm }\n";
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
    gTableInfoHolder.FindTableInfoPtrByContextID(zzgui::TestCatalogue::ActiveTable)->local.rootPath =
        Qv::PureString(ZZ_GUI_DATA_DIR "../tables/SampleTable.qvp|");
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
    ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);
    auto* loading = dynamic_cast<cLoadingScreen*>(screen->GetHandler());
    ASSERT_NE(loading, nullptr);
    EXPECT_NE(loading->GetPicture(), nullptr);
    // The tip's fade settles.
    driver->frames(30);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), "gui_loading_screen"));
    driver.reset();
    StringTable::destroyInstance();
}

} // namespace
