// A popup on the popup base drawn headless over a menu screen: the screen's
// picture under the popup's darkening, the popup's panel in the middle,
// once the popup's entry and the darkening's clips have played, against a
// reference image.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIScreen.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "screendrawingkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/offerpopups.h"
#include "support/gui/screenfixtures.h"

namespace {

// 30 frames a second: the panel rises in a third of a second, the shade
// slides over the screen in a quarter.
const char* const kPanelClips = "length 20\nrate 30\nclip in 0 10\nclip out 10 20\n"
                                "node space PanelPivot 1 linear-float\n  key 0 -3\n  key 10 0\n  key 20 -3\n";
const char* const kShadeClips = "length 16\nrate 30\nclip in 0 8\nclip out 8 16\n"
                                "node space ShadePivot 0 linear-float\n  key 0 -5\n  key 8 0\n  key 16 -5\n";

zzgui::GuiPackages& PopupPackages()
{
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, ZZ_GUI_DATA_DIR);
        p->graphics["pbgl_backdrop.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
        p->graphics["pbgl_screen.qvm"] = zzgui::modelBytes("material pic gui_picture.fx\n"
                                                           "param diffuseColor float4 1 1 1 1\n"
                                                           "param alpha float 1\n"
                                                           "param textureSampler texture main_menu_backdrop.qvt\n"
                                                           "quad Picture pic 3.2 2.4 rotate 90 0 0\n");
        p->graphics["pbgl_popup.qvm"] = zzgui::modelBytes("material shade gui_picture.fx\n"
                                                          "param diffuseColor float4 0 0 0 1\n"
                                                          "param alpha float 0.6\n"
                                                          "param textureSampler texture book_picture.qvt\n"
                                                          "material panel gui_picture.fx\n"
                                                          "param diffuseColor float4 1 1 1 1\n"
                                                          "param alpha float 1\n"
                                                          "param textureSampler texture button_face.qvt\n"
                                                          "node ShadePivot\n"
                                                          "quad Shade shade 8 6 at 0 0 0.2 rotate 90 0 0 parent ShadePivot\n"
                                                          "node PanelPivot\n"
                                                          "quad Panel panel 1.6 1.0 at 0 0 0.4 rotate 90 0 0 parent PanelPivot\n");
        p->graphics["pbgl_panel.qva"] = zzgui::animBytes(kPanelClips);
        p->graphics["pbgl_shade.qva"] = zzgui::animBytes(kShadeClips);
        p->config["pbgl_backdrop.cfg"] = "Root = { Class = cGUIQVModelNode File = pbgl_backdrop.qvm }\n";
        p->config["pbgl_screen.cfg"] = "Root = { Class = cGUIQVModelNode File = pbgl_screen.qvm }\n";
        p->config["pbgl_popup.cfg"] = "Root = { Class = cGUIQVModelNode File = pbgl_popup.qvm\n"
                                      "  Anim = { Class = cGUIQVAnimNode File = pbgl_panel.qva }\n"
                                      "  DarkenAnim = { Class = cGUIQVAnimNode File = pbgl_shade.qva } }\n";
        p->config["pbgl_menu.cfg"] =
            "Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler } Priority = 10\n"
            "  Camera = Cam_GUI BackgroundMovie = pbgl_backdrop.cfg\n"
            "  Under = { Movie = pbgl_screen.cfg Handler = { Class = cDelayedActivationScreen } } }\n"
            "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI SupportOrientationChange = 0\n"
            "  BackgroundMovie = pbgl_backdrop.cfg\n"
            "  Darkened = { Handler = { Class = cPopupScreenBase BackEnabled = 1 } Movie = pbgl_popup.cfg } }\n";
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The popup over the screen in a menu of its own on a new display; false
// when no OpenGL ES context is there.
bool DrawPopupOverScreen(zztest::gl::Image& picture)
{
    auto driver = std::make_unique<zzgui::GuiFrameDriver>(PopupPackages(), 160, 120, false, true);
    if (!driver->ok())
        return false;
    cGUIPopupScreenLayer* popups = zzgui::startPopupMenu(*driver, "pbgl_menu.cfg");
    EXPECT_NE(popups, nullptr);
    auto* screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
    EXPECT_NE(screens, nullptr);
    if (!popups || !screens)
        return true;
    screens->Activate(Qv::PureString("Under"), 0);
    driver->frames(10);
    PlatformLib::PPtr<cGUIPopupScreenMBoxInstance> box(new cGUIPopupScreenMBoxInstance(Qv::String("Darkened"), 0));
    cGUIMsgBoxHandler::Get()->OpenMsgBox(box.Get(), 0);
    EXPECT_TRUE(zzgui::untilPopupShown(*driver, *popups));
    driver->frames(2);
    picture = driver->screenshot();
    zzgui::endAllBoxes(*driver);
    driver.reset();
    return true;
}

TEST(PopupBaseDrawing, APopupWithItsDarkeningOverAScreen)
{
    zztest::gl::Image picture;
    if (!DrawPopupOverScreen(picture))
        GTEST_SKIP() << "no OpenGL ES context";
    EXPECT_TRUE(zztest::gl::matchesReference(picture, "gui_popup_darkening_over_screen"));
}

// A menu on a new display after another one in the same process, on the same
// packages: the pictures the first loaded (and uploaded to its own display)
// are loaded anew, so the second draws the same, not black.
TEST(PopupBaseDrawing, TheSameMenuAgainOnANewDisplayDrawsTheSamePicture)
{
    zztest::gl::Image first;
    zztest::gl::Image second;
    if (!DrawPopupOverScreen(first))
        GTEST_SKIP() << "no OpenGL ES context";
    ASSERT_TRUE(DrawPopupOverScreen(second));
    EXPECT_TRUE(zztest::gl::matchesReference(first, "gui_popup_darkening_over_screen"));
    EXPECT_TRUE(zztest::gl::matchesReference(second, "gui_popup_darkening_over_screen"));
}

} // namespace
