// An oriented screen of the screen layer drawn headless through the frame
// step, in landscape on a wide display and in portrait on a tall one: each
// time the layer's background of that orientation and the screen's movie
// of that orientation, against reference images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"
#include "support/testsupport.h"
#include "screendrawingkit.h"

namespace {

using zzscreensgl::readFile;
using zzscreensgl::Shot;
using zzscreensgl::Tint;

// Backgrounds: a camera fitted to each orientation over a dark panel.
// Screens: the landscape movie a wide bar with a square at its left, the
// portrait movie a tall bar with a square at its top.
zzgui::GuiPackages& OrientedPackages()
{
    // Built on the first call and shared by both orientations, so one menu holds the movies for
    // landscape and portrait and the choice between them is left to the layer and the screen.
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        p->graphics["gui_tint.fx"] = readFile(zztest::dataPath("gui_movie") + "/gui_tint.fx");
        // The camera's 1.333 fits the 160 x 120 display, and the portrait one's 0.75 fits 120 x
        // 160. The two panels also differ in tint, so a background of the wrong orientation shows
        // in the picture.
        p->graphics["osg_land.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n" +
                                                        Tint("back", "0.1 0.12 0.2") +
                                                        "quad Back back 3.8 2.8 rotate 90 0 0\n");
        p->graphics["osg_port.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 0.75 0.1 100 at 0 0 2\n" +
                                                        Tint("back", "0.2 0.12 0.1") +
                                                        "quad Back back 2.8 3.8 rotate 90 0 0\n");
        // The bar reaches from x -1.5 to 1.5 and the square from -1.4 to -0.8, just inside its
        // left end. The camera looks from z 2, so z 0.04 puts the square in front of the bar at
        // 0.02, and both in front of the panel at 0.
        p->graphics["osg_screen_l.qvm"] =
            zzgui::modelBytes(Tint("bar", "0.9 0.55 0.1") + Tint("mark", "0.2 0.6 0.95") +
                              "quad Bar bar 3.0 0.8 at 0 0 0.02 rotate 90 0 0\n"
                              "quad Mark mark 0.6 0.6 at -1.1 0 0.04 rotate 90 0 0\n");
        // The same layout turned upright: the bar ends at y 1.5 and the square spans 0.8 to 1.4.
        // Its own colours and the off-centre square give away a wrong movie or a picture that is
        // upside down.
        p->graphics["osg_screen_p.qvm"] =
            zzgui::modelBytes(Tint("bar", "0.2 0.8 0.3") + Tint("mark", "0.95 0.9 0.2") +
                              "quad Bar bar 0.8 3.0 at 0 0 0.02 rotate 90 0 0\n"
                              "quad Mark mark 0.6 0.6 at 0 1.1 0.04 rotate 90 0 0\n");
        p->config["osg_land.cfg"] = "Root = { Class = cGUIQVModelNode File = osg_land.qvm }\n";
        p->config["osg_port.cfg"] = "Root = { Class = cGUIQVModelNode File = osg_port.qvm }\n";
        p->config["osg_screen_l.cfg"] = "Root = { Class = cGUIQVModelNode File = osg_screen_l.qvm }\n";
        p->config["osg_screen_p.cfg"] = "Root = { Class = cGUIQVModelNode File = osg_screen_p.qvm }\n";
        // The layer has a pair of background movies and the screen a pair of its own, Movie for
        // landscape and MovieP for portrait. Both pairs must follow the orientation for the
        // reference to match.
        p->config["osg_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }\n"
            "  RenderToPrimary = 1 SupportOrientationChange = 1\n"
            "  LandscapeMovie = osg_land.cfg PortraitMovie = osg_port.cfg\n"
            "  Oriented = { Movie = osg_screen_l.cfg MovieP = osg_screen_p.cfg\n"
            "               Handler = { Class = cPopupScreenBase } } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// Holds no state; it exists to pass a Shot with orientation, display size and reference name to
// the test.
class OrientedScreenDrawing : public ::testing::TestWithParam<Shot> {};

TEST_P(OrientedScreenDrawing, TheScreenShowsTheMovieOfTheOrientation)
{
    const Shot shot = GetParam();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(OrientedPackages(), shot.width, shot.height, false, true);
    if (!driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    // Set before the menu is created, so the layer and the screen start out in this orientation
    // and no turn is played during the test.
    driver->setOrientation(shot.orientation);
    auto* menu = new zzgui::TestMenuObject;
    // The result is kept and asserted after start, so the driver is given the menu even when
    // creating it fails.
    const bool created = menu->CreateFrom(Qv::PureString("osg_menu.cfg"));
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    driver->frames(2);
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    ASSERT_NE(screens, nullptr);
    screens->Activate(Qv::PureString("Oriented"), 0);
    // A few frames are enough because these movies consist of a single model node and have no
    // entry clip to wait for. The state is asserted below, so too few frames would fail there and
    // not as a puzzling picture.
    driver->frames(3);
    auto* screen = dynamic_cast<cOrientedScreen*>(screens->GetCurrentScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);
    // The lowest bit of the orientation tells portrait from landscape: 0 & 1 is 0, landscape, and
    // 1 & 1 is 1, portrait. This separates a wrong choice of movie from a drawing fault.
    ASSERT_EQ(screen->IsPortraitCurrent(), (shot.orientation & 1) != 0);
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), shot.reference));
    driver.reset();
}

// The fields are orientation, width, height and reference name. Width and height are swapped along
// with the orientation, so each display has the shape its camera was made for.
INSTANTIATE_TEST_SUITE_P(Orientations, OrientedScreenDrawing,
                         ::testing::Values(Shot{0, 160, 120, "tov_oriented_screen_landscape"},
                                           Shot{1, 120, 160, "tov_oriented_screen_portrait"}),
                         [](const ::testing::TestParamInfo<Shot>& info) {
                             // The name becomes the last part of the test's name and must be
                             // unique in the suite. Any orientation other than 0 yields
                             // "Portrait", so a further non-zero entry needs a different naming
                             // rule.
                             return info.param.orientation ? std::string("Portrait") : std::string("Landscape");
                         });

} // namespace
