// The info-pane box drawn headless through the frame step over a screen of
// the screen layer, in landscape on a wide display and in portrait on a
// tall one: the box's movie of that orientation with its pane (the pane's
// movie of that orientation) settled on the box's main place, against
// reference images.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/InfoPane/InfoPane.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"
#include "support/testsupport.h"
#include "screendrawingkit.h"

namespace {

// A pane that always has something to show.
class cDrawnInfoPane : public cInfoPane {
    // The run-time type information lets the menu configuration name this class as the pane's
    // handler.
    RTI_DECLARE_CLASS(cDrawnInfoPane)
public:
    // Both calls go straight to the base's pane versions, which take the flags unsigned; nothing
    // else is done on showing or hiding.
    void Activate(int flags) override { ActivatePane(static_cast<unsigned int>(flags)); }
    void Deactivate(int flags) override { DeActivatePane(static_cast<unsigned int>(flags)); }
    // Nothing depends on a table or a game, so the picture comes from the pane's movie alone.
    void ProcessPane(bool, int, int) override {}
    Qv::PureUcs2 GetHeaderText() override { return Qv::PureUcs2(); }
};
// InitClass below adds cInfoPane as the parent, which makes the class count as an info pane in the
// type system.
RTI_DEFINE_CLASS(cDrawnInfoPane)
void cDrawnInfoPane::InitClass(cClassRTIBase* rti, cDrawnInfoPane* p) { rti->AddParent<cInfoPane>(p); }

using zzscreensgl::readFile;
using zzscreensgl::Shot;
using zzscreensgl::Tint;

// The screen layer's backgrounds give the cameras. The box: a frame panel
// with the three places of the panes (landscape at the right, portrait at
// the bottom). The pane: a bar with a mark, wide in landscape, tall in
// portrait.
zzgui::GuiPackages& InfoPanePackages()
{
    // Written once and shared by both orientations; the menu holds the movies for each, and the
    // driver's orientation picks between them.
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        p->graphics["gui_tint.fx"] = readFile(zztest::dataPath("gui_movie") + "/gui_tint.fx");
        // The aspect 1.333 is that of the 160 by 120 shot, and 0.75 in the next model that of the
        // 120 by 160 one. The two backs differ in tint, so a background of the wrong orientation
        // shows in the image.
        p->graphics["ipg_land.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n" +
                                                        Tint("back", "0.1 0.12 0.2") +
                                                        "quad Back back 3.8 2.8 rotate 90 0 0\n");
        p->graphics["ipg_port.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 0.75 0.1 100 at 0 0 2\n" +
                                                        Tint("back", "0.2 0.12 0.1") +
                                                        "quad Back back 2.8 3.8 rotate 90 0 0\n");
        // Holds nothing but the node that the box names as its PosDummy; the two names must stay
        // the same.
        p->graphics["ipg_root.qvm"] = zzgui::modelBytes("node Slider\n");
        // The three places lie 2.0 apart, at x -1.0, 1.0 and 3.0, while the frame is 1.6 wide, so
        // neighbouring places do not share the frame. The middle one has the frame's centre, a
        // little in front of it, and DialRect covers the frame exactly.
        p->graphics["ipg_box_l.qvm"] = zzgui::modelBytes(
            Tint("frame", "0.3 0.3 0.35") + "quad Frame frame 1.6 1.8 at 1.0 0 0.02 rotate 90 0 0\n"
            "node dummy_list at 1.0 0 0.04\nnode dummy_list_left at -1.0 0 0.04\nnode dummy_list_right at 3.0 0 0.04\n"
            "rectangle DialRect 1.6 1.8 at 1.0 0 0.05\n");
        // The same node names as in landscape, because both boxes use one configuration text. Here
        // the places run along y -1.1 at x -2.0, 0 and 2.0, again further apart than the frame's
        // 1.8 width.
        p->graphics["ipg_box_p.qvm"] = zzgui::modelBytes(
            Tint("frame", "0.3 0.35 0.3") + "quad Frame frame 1.8 1.2 at 0 -1.1 0.02 rotate 90 0 0\n"
            "node dummy_list at 0 -1.1 0.04\nnode dummy_list_left at -2.0 -1.1 0.04\n"
            "node dummy_list_right at 2.0 -1.1 0.04\nrectangle DialRect 1.8 1.2 at 0 -1.1 0.05\n");
        // Bar and mark fit inside the 1.6 by 1.8 frame: the bar reaches from y 0.05 to 0.55 and
        // the mark from -0.6 to -0.2.
        p->graphics["ipg_pane_l.qvm"] = zzgui::modelBytes(Tint("bar", "0.9 0.55 0.1") + Tint("mark", "0.2 0.6 0.95") +
                                                          "quad Bar bar 1.2 0.5 at 0 0.3 0 rotate 90 0 0\n"
                                                          "quad Mark mark 0.4 0.4 at 0 -0.4 0.01 rotate 90 0 0\n");
        // Shape and tints both differ from the landscape pane, so a pane that kept the wrong movie
        // cannot match the reference.
        p->graphics["ipg_pane_p.qvm"] = zzgui::modelBytes(Tint("bar", "0.2 0.8 0.3") + Tint("mark", "0.95 0.9 0.2") +
                                                          "quad Bar bar 0.5 0.9 at -0.4 0 0 rotate 90 0 0\n"
                                                          "quad Mark mark 0.4 0.4 at 0.4 0 0.01 rotate 90 0 0\n");
        p->config["ipg_land.cfg"] = "Root = { Class = cGUIQVModelNode File = ipg_land.qvm }\n";
        p->config["ipg_port.cfg"] = "Root = { Class = cGUIQVModelNode File = ipg_port.qvm }\n";
        p->config["ipg_screen.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
        // A format with one gap, the model's file name, so the two boxes have the same node tree
        // and differ only in geometry.
        const char* box = "Root = { Class = cGUIQVModelNode File = ipg_root.qvm\n"
                          "  PaneBox = { Class = cGUIQVModelNode File = %s PosDummy = Slider\n"
                          "    TouchArea = { Class = cGUIQVGroupNode\n"
                          "      Area = { Class = cGUIQVRectangleAreaNode Rectangle = DialRect } } } }\n";
        char text[512];
        // The text is some 250 characters long and fits the buffer; snprintf would cut a longer
        // one short without failing. The buffer is used again below once its content is stored.
        std::snprintf(text, sizeof text, box, "ipg_box_l.qvm");
        p->config["ipg_box_l.cfg"] = text;
        std::snprintf(text, sizeof text, box, "ipg_box_p.qvm");
        p->config["ipg_box_p.cfg"] = text;
        p->config["ipg_pane_l.cfg"] = "Root = { Class = cGUIQVModelNode File = ipg_pane_l.qvm }\n";
        p->config["ipg_pane_p.cfg"] = "Root = { Class = cGUIQVModelNode File = ipg_pane_p.qvm }\n";
        // Orientation is handled at three places: the screen layer's background, the box, and the
        // pane, which names its portrait movie as MovieP. Both layers need
        // SupportOrientationChange for their pair of movies.
        p->config["ipg_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }\n"
            "  RenderToPrimary = 1 SupportOrientationChange = 1\n"
            "  LandscapeMovie = ipg_land.cfg PortraitMovie = ipg_port.cfg\n"
            "  Menu = { Movie = ipg_screen.cfg } }\n"
            "InfoPane = { Class = cInfoPaneLayer SupportOrientationChange = 1 Priority = 20\n"
            "  LandscapeMovie = ipg_box_l.cfg PortraitMovie = ipg_box_p.cfg\n"
            "  Drawn = { Handler = cDrawnInfoPane Movie = ipg_pane_l.cfg MovieP = ipg_pane_p.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

class InfoPaneDrawing : public ::testing::TestWithParam<Shot> {};

TEST_P(InfoPaneDrawing, TheBoxShowsItsPaneInTheMovieOfTheOrientation)
{
    const Shot shot = GetParam();
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(InfoPanePackages(), shot.width, shot.height, false, true);
    if (!driver->ok())
        GTEST_SKIP() << "no OpenGL ES context";
    // Comes before the menu is created, so the layers start out in this orientation instead of
    // turning to it later.
    driver->setOrientation(shot.orientation);
    auto* menu = new zzgui::TestMenuObject;
    const bool created = menu->CreateFrom(Qv::PureString("ipg_menu.cfg"));
    // Starting comes before the check of created, so the menu has been handed to the driver even
    // when that check ends the test.
    ASSERT_TRUE(driver->start(menu));
    ASSERT_TRUE(created);
    driver->frames(2);
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    auto* layer = dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InfoPane")).get());
    ASSERT_NE(screens, nullptr);
    ASSERT_NE(layer, nullptr);
    // The screen below is activated first, and the box then opens over it.
    screens->Activate(Qv::PureString("Menu"), 0);
    layer->Activate();
    // The box opens over several frames. The limit of 120 keeps a box that never settles from
    // hanging the test, and the assertion after the loop reports it.
    for (int i = 0; i < 120 && layer->GetState() != cInfoPaneLayer::StateShown; ++i)
        driver->frame();
    ASSERT_EQ(layer->GetState(), cInfoPaneLayer::StateShown);
    driver->frames(2);
    ASSERT_NE(layer->GetCurrentPane(), nullptr);
    // An odd orientation is portrait: 0 expects the landscape movie and 1 the portrait one.
    // Comparing the pointers tells a wrong choice of movie from a mere difference in drawing.
    EXPECT_EQ(layer->GetMovie().get(),
              (shot.orientation & 1) != 0 ? layer->m_PortraitMovie.get() : layer->m_LandscapeMovie.get());
    EXPECT_TRUE(zztest::gl::matchesReference(driver->screenshot(), shot.reference));
    driver.reset();
}

// Each shot gives orientation, width, height and reference name. The size has to suit the camera
// of that orientation, so the values change together.
INSTANTIATE_TEST_SUITE_P(Orientations, InfoPaneDrawing,
                         ::testing::Values(Shot{0, 160, 120, "tov_infopane_landscape"},
                                           Shot{1, 120, 160, "tov_infopane_portrait"}),
                         [](const ::testing::TestParamInfo<Shot>& info) {
                             // The name becomes the end of the test's name, so it must be unique
                             // within the suite; a further shot of the same orientation would need
                             // a name of its own.
                             return info.param.orientation ? std::string("Portrait") : std::string("Landscape");
                         });

} // namespace
